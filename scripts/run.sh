#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Quiral and starts it on its
# embedded database (in QUIRAL_HOME, or the per-user data folder).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec ./build/src/quiral "$@"
