#!/usr/bin/env bash
# Runs a command in a private KDE Plasma-like Wayland session: KWin's virtual
# backend with one 1280x800 output, its XWayland, its own D-Bus session bus
# and a private XDG_RUNTIME_DIR, with a native Wayland terminal (foot)
# (weston-terminal) fullscreen over the whole output. Returns the command's exit status.
#
#   tests/e2e/with_kwin.sh --pointer PATH command [args...]
#
# PATH is the pointer driver (kwin_pointer.c): a desktop file written here
# names it with X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input, which is
# how KWin decides to offer that protocol to a program.
#
# The command sees DISPLAY (KWin's XWayland), WAYLAND_DISPLAY,
# DBUS_SESSION_BUS_ADDRESS, DOSUKOI_WM=kwin, DOSUKOI_INPUT=0 (XTEST input
# would bypass the compositor) and DOSUKOI_PANEL=none.
#
# kwin_wayland carries a file capability (cap_sys_resource); where the
# machine cannot grant it (a container), executing it fails, so the session
# runs a copy of the binary without it.
set -euo pipefail

readonly WIDTH=1280 HEIGHT=800
self=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")

source "$(dirname "${BASH_SOURCE[0]}")/desktop_common.sh"

if [[ ${1:-} == --inside ]]; then
  # Started by KWin, which has set DISPLAY and WAYLAND_DISPLAY.
  shift
  tmp=$1
  shift
  wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
  if ! wait_for 30 wm_up; then
    echo "with_kwin: KWin's XWayland did not answer on $DISPLAY" >"$tmp/failure"
    echo 1 >"$tmp/status"
    exit 0
  fi
  # foot divides by the virtual output's physical size, which is 0.
  printf '#!/bin/sh\ntouch "%s/native-up"\nexec sleep 100000\n' "$tmp" >"$tmp/native-shell"
  chmod +x "$tmp/native-shell"
  weston-terminal --fullscreen --shell="$tmp/native-shell" >"$tmp/native.log" 2>&1 &
  native_pid=$!
  if ! wait_for 20 test -e "$tmp/native-up"; then
    echo "with_kwin: weston-terminal did not start:" >"$tmp/failure"
    cat "$tmp/native.log" >>"$tmp/failure"
    kill "$native_pid" 2>/dev/null || true
    echo 1 >"$tmp/status"
    exit 0
  fi
  export QT_QPA_PLATFORM=xcb DOSUKOI_WM=kwin DOSUKOI_INPUT=0 DOSUKOI_PANEL=none DOSUKOI_PANEL_HEIGHT=0
  set +e
  # KWin keeps the session command's output to itself: the outer script shows it.
  "$@" >"$tmp/output" 2>&1
  echo $? >"$tmp/status"
  set -e
  kill "$native_pid" 2>/dev/null || true
  wait "$native_pid" 2>/dev/null || true
  exit 0
fi

if [[ ${1:-} != --pointer || $# -lt 3 ]]; then
  echo "usage: $0 --pointer PATH command [args...]" >&2
  exit 2
fi
pointer=$(realpath "$2")
shift 2
require_tools with_kwin kwin_wayland Xwayland weston-terminal dbus-run-session xprop

tmp=$(mktemp -d "${TMPDIR:-/tmp}/dosukoi-kwin.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM
export XDG_RUNTIME_DIR="$tmp/runtime" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" \
  XDG_DATA_HOME="$tmp/data"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME/applications"
cat >"$XDG_DATA_HOME/applications/dosukoi-kwin-pointer.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=dosukoi test pointer
Exec=$pointer
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
DESKTOP
cp /usr/bin/kwin_wayland "$tmp/kwin_wayland"  # cp drops the file capability
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS
# KWin ends when the session command it started ends.
dbus-run-session -- "$tmp/kwin_wayland" --virtual --xwayland --width "$WIDTH" --height "$HEIGHT" \
  --socket "dosukoi-$$" --no-lockscreen --no-global-shortcuts --no-kactivities \
  --exit-with-session "$self --inside $tmp $*" 2>"$tmp/kwin.log" || true
if [[ -e $tmp/output ]]; then
  cat "$tmp/output"
fi
if [[ -s $tmp/failure ]]; then
  cat "$tmp/failure" >&2
fi
if [[ ! -s $tmp/status ]]; then
  echo "with_kwin: the session did not run the command:" >&2
  cat "$tmp/kwin.log" >&2
  exit 1
fi
exit "$(cat "$tmp/status")"
