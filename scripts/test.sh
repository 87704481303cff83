#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Quiral and runs every test: the
# embedded-engine suites, the window suites offscreen, and the server suite
# against a Firebird server started here on 127.0.0.1; then the README's
# steps for several seats on that server (scripts/server-check.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh firebird3.0-server
bash scripts/build.sh

# The server: Debian's package leaves it stopped where no init system runs.
if ! (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
  su -s /bin/sh firebird -c "/usr/sbin/fbguard -daemon -forever"
  for _ in $(seq 1 50); do
    (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null && break
    sleep 0.2
  done
fi
# The administrator password Debian generated for this server.
ISC_PASSWORD=""
if [ -r /etc/firebird/3.0/SYSDBA.password ]; then
  # shellcheck disable=SC1091
  . /etc/firebird/3.0/SYSDBA.password
fi
export QUIRAL_TEST_SERVER=127.0.0.1
export QUIRAL_TEST_SERVER_PASSWORD="$ISC_PASSWORD"
export QT_QPA_PLATFORM=offscreen

(cd build && ctest --output-on-failure --timeout 300 -j1)
bash scripts/server-check.sh build/src/cli/quiral-cli
