#!/usr/bin/env bash
# Installs what a command needs on Debian 12 (or 13), by group:
#
#   scripts/setup.sh [GROUP...]     (no group: build)
#
#   build     compiler, CMake, Ninja, Qt 6 and Xlib, the fonts the game shows
#   desktop   a private virtual desktop (Xvfb, openbox, a tint2 panel) and the
#             X tools that look at it: scripts/play.sh --virtual, the tests
#   package   the Debian package and its checks: scripts/package.sh
#   tests     everything the test command runs: GoogleTest, Google Benchmark,
#             XTest, the other desktops and compositors (with desktop and
#             package); on Debian 13 also Plasma's shell and PipeWire
#   windows   the MinGW-w64 cross compiler and Wine, for the Windows program
#             and its tests
#
# Each script asks only for its groups, so playing or packaging pulls no
# Wine, compositors or cross compiler onto the machine. Safe to run again:
# when every package is present it returns at once.
set -euo pipefail

BUILD=(
  build-essential cmake ninja-build
  qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev libxext-dev libxcb-shape0-dev
  # the work area read from the monitors and docks; the compositing manager
  # watched through XFixes
  libxrandr-dev libx11-xcb-dev libxfixes-dev
  fonts-ipafont-mincho fonts-liberation fontconfig
)
DESKTOP=(
  xvfb openbox tint2 x11-utils x11-xserver-utils imagemagick
)
PACKAGE=(
  dpkg-dev file lintian desktop-file-utils appstream zip groff-base
)
TESTS=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xdotool libxtst-dev i3-wm weston xwayland
  # a fresh Debian root for the read-me's commands (tests/fresh)
  mmdebstrap
  # the icon files (tools/png.cpp)
  zlib1g-dev
  # desktops without a work area, and XFCE as Debian installs it
  herbstluftwm xfwm4 xfce4-panel xfconf dbus
  # mutter's headless Wayland session, a Wayland terminal, the compositor's
  # pointer driven over D-Bus (the cursor's name is read through XFixes, of
  # the build group)
  mutter foot dbus-daemon python3-dbus
  # compositors the e2e tests read the stage from: sway's and mutter's and marco's
  sway swaybg grim marco mate-settings-daemon-common hsetroot libglib2.0-bin
  # a desktop font DPI published as Xft/DPI in XSETTINGS
  xsettingsd
  # KWin's Wayland session (virtual backend; weston's terminal is its native
  # window) and its fake-input protocol for the compositor's pointer, whose
  # client code wayland-scanner generates
  kwin-wayland libwayland-dev plasma-wayland-protocols pkg-config
)
# Debian 13's desktops that the tests also run on there: Plasma's shell and
# its desktop (with the activity manager it insists on), and PipeWire with
# GStreamer's source for mutter's screen casts.
TESTS_DEBIAN13=(
  plasma-workspace plasma-desktop kactivitymanagerd
  pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-plugins-base python3-gi gir1.2-gstreamer-1.0
)
WINDOWS=(
  # cross compiler, GoogleTest's sources and zlib for the Windows test program
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev googletest
  # Wine with what it needs of X, and its own fonts
  wine wine64 fonts-wine
  libxrandr2 libxinerama1 libxrender1 libxcursor1 libxi6 libxcomposite1 libxfixes3
  # the Mincho that dosukoi.exe carries, cut from this font at build time
  fonts-morisawa-bizud-mincho python3-fonttools
  # the release's Authenticode signature (scripts/sign-windows.sh) and its test's certificate
  osslsigncode openssl
)

groups=("$@")
((${#groups[@]})) || groups=(build)
packages=()
for group in "${groups[@]}"; do
  case $group in
    build) packages+=("${BUILD[@]}") ;;
    desktop) packages+=("${DESKTOP[@]}") ;;
    package) packages+=("${PACKAGE[@]}") ;;
    tests)
      packages+=("${BUILD[@]}" "${DESKTOP[@]}" "${PACKAGE[@]}" "${TESTS[@]}")
      if [[ $(. /etc/os-release && echo "${VERSION_CODENAME:-}") == trixie ]]; then packages+=("${TESTS_DEBIAN13[@]}"); fi
      ;;
    windows) packages+=("${WINDOWS[@]}") ;;
    *)
      echo "setup: unknown group '$group' (build, desktop, package, tests, windows)" >&2
      exit 2
      ;;
  esac
done

missing=()
for pkg in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == installed ]] || missing+=("$pkg")
done
# Each package once, in the order first asked for.
if ((${#missing[@]})); then
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
fi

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
