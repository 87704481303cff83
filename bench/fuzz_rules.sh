#!/usr/bin/env bash
# Builds the value-rule fuzz target with clang (libFuzzer, address and
# undefined-behaviour sanitizers) and runs it for a bounded time.
#   bash bench/fuzz_rules.sh [seconds]      (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
out=build-fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fPIC \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc $(pkg-config --cflags Qt6Core) \
  bench/fuzz/fuzz_rules.cpp src/core/domain/ValueRules.cpp src/core/base/Win1252.cpp \
  $(pkg-config --libs Qt6Core) -o "$out/fuzz_rules"
# Seeds: the shapes of real values.
printf '123456789010000' > "$out/corpus/cns"
printf '52998224725' > "$out/corpus/cpf"
printf '29/02/2024' > "$out/corpus/date"
printf '3513200000002' > "$out/corpus/aut"
printf 'JOS\xc9 D\x27\xc1VILA' > "$out/corpus/name"
"$out/fuzz_rules" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 "$out/corpus"
