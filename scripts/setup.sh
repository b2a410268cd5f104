#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when they are missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev libsdl2-dev libopenal-dev libenet-dev libtinyxml-dev libglew-dev libglu1-mesa-dev
  libgl1-mesa-dev libgl1-mesa-dri libcurl4-openssl-dev libvorbis-dev libogg-dev libsodium-dev libx11-dev
  libfreetype-dev fonts-dejavu-core
  xvfb xauth x11-utils imagemagick python3 openssl
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "error: the packages ${missing[*]} are missing and neither root nor sudo is available to install them." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq || { echo "error: apt-get update failed" >&2; exit 1; }
"${SUDO[@]}" apt-get install -y -qq "${missing[@]}" || { echo "error: apt-get install failed" >&2; exit 1; }
