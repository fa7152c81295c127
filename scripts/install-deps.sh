#!/usr/bin/env bash
# Installs every Debian package that building, running and testing invdesk needs.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq \
  g++ cmake ninja-build pkg-config \
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n \
  libssl-dev openssl zlib1g-dev libcurl4-openssl-dev libcpp-httplib-dev liblog4cplus-dev \
  libxlsxwriter-dev libsodium-dev libgtest-dev libbenchmark-dev \
  libsqlite3-dev fonts-noto-cjk fonts-droid-fallback xvfb xauth imagemagick poppler-utils sqlite3 \
  postgresql python3 \
  librsvg2-bin dpkg-dev lintian desktop-file-utils appstream openbox >/dev/null
