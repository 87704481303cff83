#!/usr/bin/env bash
# Builds the Debian package of Quiral into ./dist: a Release build of the two
# programs only (no tests, no benchmarks) in ./build-release, packed by cpack.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Debian's hardening flags (fortified calls, stack protector, full RELRO and
# immediate binding), as a package built by Debian's own tools would get;
# read by cmake when build-release is first configured.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"  # cmake reads no CPPFLAGS
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release \
  -DQUIRAL_TESTS=OFF -DQUIRAL_BENCH=OFF -DQUIRAL_PACKAGE=ON >/dev/null
cmake --build build-release -j2
rm -f build-release/quiral_*.deb
(cd build-release && cpack -G DEB)
mkdir -p dist
rm -f dist/quiral_*.deb
cp build-release/quiral_*.deb dist/
ls dist/quiral_*.deb
