#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libsdl2-dev
  clang libclang-rt-14-dev llvm
  lua5.4
  dos2unix xvfb xauth
  binutils ccache
  # screen, scene and images: GL 1.x + GLU on Mesa, tests under Xvfb, reference images by ImageMagick
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri mesa-utils xdotool imagemagick
  libfreeimage-dev libtiff-dev
  # fonts: FreeType + fontconfig, the system fonts, the console charset source, metrics checks
  libfreetype-dev libfontconfig-dev fontconfig fonts-liberation fonts-ebgaramond python3-fonttools
  console-setup-linux
  # sound, music and speech
  libsdl2-mixer-dev timgm6mb-soundfont sox libespeak-ng-dev espeak-ng
  # database, models for the container and matrix tests, real word list and XML files
  libsqlite3-dev sqlite3 python3-numpy wamerican libwayland-dev
  # FTP servers on loopback for the network tests
  python3-pyftpdlib vsftpd
  # the studio and its printing checks
  qt6-base-dev qt6-base-dev-tools poppler-utils
  # benchmarks against Lua
  luajit
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
