#!/usr/bin/env bash
# Builds the DBF reader fuzz target with clang (libFuzzer, address and
# undefined-behaviour sanitizers) and runs it for a bounded time.
#   bash bench/fuzz_dbf.sh [seconds]      (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
out=build-fuzz
corpus="$out/corpus-dbf"
mkdir -p "$corpus"
clang++ -std=c++20 -g -O1 -fPIC \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc $(pkg-config --cflags Qt6Core) \
  bench/fuzz/fuzz_dbf.cpp src/core/reference/DbfReader.cpp src/core/base/Win1252.cpp \
  $(pkg-config --libs Qt6Core) -o "$out/fuzz_dbf"
# Seeds: tiny tables of both header versions, a deleted record, lower-case
# names, a numeric field, no records, and a file shorter than its count.
python3 - "$corpus" <<'PY'
import struct, sys, os

def dbf(fields, rows, version=0x03, deleted=(), count=None, eof=True):
    block = 263 if version == 0x30 else 0
    header_len = 32 + 32 * len(fields) + 1 + block
    rec_len = 1 + sum(f[2] for f in fields)
    n = len(rows) if count is None else count
    out = struct.pack('<B3BIHH20x', version, 124, 6, 1, n, header_len, rec_len)
    for name, kind, width, dec in fields:
        out += name.encode().ljust(11, b'\0') + kind.encode() + b'\0' * 4 + bytes([width, dec]) + b'\0' * 14
    out += b'\r' + b'\0' * block
    for i, row in enumerate(rows):
        out += b'*' if i in deleted else b' '
        for (name, kind, width, dec), v in zip(fields, row):
            out += v.rjust(width) if kind == 'N' else v.ljust(width)
    if eof:
        out += b'\x1a'
    return out

pa = [('PA_CMP', 'C', 6, 0), ('PA_ID', 'C', 9, 0), ('PA_TOTAL', 'N', 12, 2), ('PA_DC', 'C', 20, 0)]
rows = [(b'202406', b'030101007', b'12.50', b'CONSULTA M\xc9DICA'),
        (b'202405', b'030101008', b'', b'AFERI\xc7\xc3O'),
        (b'202404', b'030101009', b'1234.56', b'')]
seeds = {
    'v03': dbf(pa, rows),
    'v30': dbf(pa, rows, version=0x30),
    'deleted': dbf(pa, rows, deleted={1}),
    'lower': dbf([(n.lower(), k, w, d) for n, k, w, d in pa], rows[:1]),
    'empty': dbf(pa, []),
    'cdn': dbf([('CDN_TB', 'C', 2, 0), ('CDN_IT', 'C', 8, 0), ('CDN_DSCR', 'C', 40, 0)],
               [(b'55', b'00000001', b'202406 VERS\xc3O 01')]),
    'short': dbf(pa, rows, count=4, eof=False),
}
for name, data in seeds.items():
    with open(os.path.join(sys.argv[1], name), 'wb') as f:
        f.write(data)
PY
"$out/fuzz_dbf" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 "$corpus"
