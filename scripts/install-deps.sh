#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test Ведарис, and
# the further packages a script names (the fuzzers, the package build).
#   scripts/install-deps.sh [PACKAGE...]
set -euo pipefail
pkgs=(cmake g++ ninja-build qt6-base-dev qt6-base-dev-tools
      libfreexl-dev libzip-dev libgl1-mesa-dev qt6-translations-l10n xdotool xvfb xauth imagemagick python3-xlwt python3-openpyxl libxml2-utils time fonts-dejavu-core
      xdg-utils libxlsxwriter-dev libzstd-dev zstd poppler-utils unzip "$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
