#!/usr/bin/env bash
# Installs everything the build, the tests and the game need on Debian 12.
# Safe to run again: when every package is present it returns at once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build
  qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev libxext-dev libxcb-shape0-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb openbox tint2 xdotool x11-utils x11-xserver-utils imagemagick
  i3-wm weston xwayland libxtst-dev
  fonts-ipafont-mincho fonts-liberation fontconfig
  # the icon files (tools/png.cpp) and the Debian package with its checks
  zlib1g-dev
  dpkg-dev file lintian desktop-file-utils appstream zip
  # the Windows program: cross compiler, and Wine with what it needs of X
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 fonts-wine
  libxrandr2 libxinerama1 libxrender1 libxcursor1 libxi6 libxcomposite1 libxfixes3
  # compositors the e2e tests read the stage from: sway's and mutter's and marco's
  sway swaybg grim mutter marco mate-settings-daemon-common hsetroot dbus-daemon libglib2.0-bin
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == installed ]] || missing+=("$pkg")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${missing[*]}"
if ((EUID == 0)); then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "setup: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
