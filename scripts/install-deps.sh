#!/usr/bin/env bash
# Installs the Debian packages Tarvex needs to build, run and test; does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
  qt6-serialport-dev qt6-multimedia-dev
  libbenchmark-dev
  clang-14 libclang-rt-14-dev llvm-14 clang-format-14
  libgsf-1-dev python3-xlrd poppler-utils
  libxlsxwriter-dev libminizip-dev python3-openpyxl
  socat pulseaudio pulseaudio-utils util-linux
  xvfb xauth x11-apps imagemagick
  fonts-wqy-zenhei qt6-translations-l10n
  lintian appstream dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
