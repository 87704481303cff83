#!/usr/bin/env bash
# Builds the production file reader fuzz target with clang (libFuzzer,
# address and undefined-behaviour sanitizers) and runs it for a bounded time.
#   bash bench/fuzz_production.sh [seconds]      (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
out=build-fuzz
corpus="$out/corpus-production"
mkdir -p "$corpus"
clang++ -std=c++20 -g -O1 -fPIC \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc $(pkg-config --cflags Qt6Core) \
  bench/fuzz/fuzz_production.cpp src/core/exchange/ProductionReader.cpp src/core/domain/ValueRules.cpp \
  src/core/base/Win1252.cpp \
  $(pkg-config --libs Qt6Core) -o "$out/fuzz_production"
# Seeds: a header with one line of each type, at both layouts, LF and CRLF.
python3 - "$corpus" <<'PY'
import os, sys

def campo(v, n):
    return v[:n].ljust(n, b' ')

cab = (b'01#QOX#202406000002' + b'1500' + campo(b'PREFEITURA', 30) + campo(b'SMS', 6) + campo(b'12345678000199', 14)
       + campo(b'SECRETARIA', 40) + b'M' + b'20240701' + campo(b'02.35', 15) + b' 202406')
def linha(tipo, n, chave=b'35202406123456770000000000000120240601'):
    return campo(tipo + chave, n)
ad = linha(b'04', 377)
acao = linha(b'05', 124)
psi = linha(b'15', 406)
acao_psi = linha(b'16', 110)
curto = linha(b'04', 304) + b'\r\n' + linha(b'05', 114)
seeds = {
    'crlf': b'\r\n'.join([cab, ad, acao, psi, acao_psi]) + b'\r\n',
    'lf': b'\n'.join([cab, ad, acao, psi, acao_psi]) + b'\n',
    'curto': cab + b'\r\n' + curto + b'\r\n',
    'acentos': cab + b'\r\n' + ad[:60] + b'JO\xc3O' + ad[64:] + b'\r\n',
}
for nome, dados in seeds.items():
    with open(os.path.join(sys.argv[1], nome), 'wb') as f:
        f.write(dados)
PY
"$out/fuzz_production" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 "$corpus"
