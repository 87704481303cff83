#!/usr/bin/env bash
# Installs the Debian 12 packages Quiral needs to build, run and be tested.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake pkg-config dpkg-dev file \
  qt6-translations-l10n \
  qt6-base-dev qt6-base-dev-tools libgl-dev \
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils \
  libzip-dev libxlsxwriter-dev libshp-dev libssl-dev \
  fonts-dejavu-core poppler-utils python3-openpyxl \
  "$@" >/dev/null
