#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config clang-format
  clang libclang-rt-14-dev  # the sanitizer build: Clang and its sanitizer runtimes
  llvm                      # llvm-symbolizer, for the sanitizers' stack traces
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libfreetype-dev libpng-dev
  libsdl2-ttf-dev  # the asset tools only
  nlohmann-json3-dev libsqlite3-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth python3
  libgl1-mesa-dri  # OpenGL in software under Xvfb: the accelerated renderer's window test
  mono-mcs mono-runtime  # the C# peer that checks the cloud save's format against .NET's own
  xdg-utils             # xdg-open, which opens addresses in the browser
  fontconfig            # finds a font when the shipped one is missing
  desktop-file-utils appstream dpkg-dev  # the install test: the entry's and metainfo's checkers, the .deb
  x11-utils             # xprop: the window test reads the window's icon
)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: every package is installed"
  exit 0
fi
echo "setup: installing ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
