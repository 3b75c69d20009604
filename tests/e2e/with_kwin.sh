#!/usr/bin/env bash
# Runs a command in a private KDE Plasma-like Wayland session: KWin with one
# 1280x800 output, its XWayland, its own D-Bus session bus and a private
# XDG_RUNTIME_DIR, with a native Wayland terminal (weston-terminal)
# fullscreen over the whole output. Returns the command's exit status.
#
#   tests/e2e/with_kwin.sh [--plasma] [--in-sway] [--no-native] --pointer PATH command [args...]
#
# PATH is the pointer driver (kwin_pointer.c): a desktop file written here
# names it with X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input, which is
# how KWin 5 decides to offer that protocol to a program; KWin 6 runs with
# its permission checks off (KWIN_WAYLAND_NO_PERMISSION_CHECKS).
#
# --plasma: Plasma's shell too (plasmashell and its activity manager, as
# Wayland clients, in a session that names itself KDE), with the desktop and
# panels a new user gets; the command starts once KWin publishes the panel's
# work area. --in-sway: KWin's Wayland backend in a window of sway's headless
# output instead of its virtual backend, which composites with QPainter and
# refuses screencasts; the command sees DOSUKOI_SCREENSHOT, which saves
# sway's output as the PPM file named after it (grim). --no-native: no native
# window.
#
# The command sees DISPLAY (KWin's XWayland), WAYLAND_DISPLAY,
# DBUS_SESSION_BUS_ADDRESS, DOSUKOI_WM=kwin, DOSUKOI_INPUT=0 (XTEST input
# would bypass the compositor), DOSUKOI_PANEL=none and DOSUKOI_PLASMA (1 with
# --plasma, else 0).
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
  fail() {
    echo "with_kwin: $1" >"$tmp/failure"
    [[ -z ${2:-} ]] || cat "$2" >>"$tmp/failure"
    echo 1 >"$tmp/status"
    exit 0
  }
  # What this part started ends with it; the scratch directory is the outer part's.
  trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
  wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
  wait_for 30 wm_up || fail "KWin's XWayland did not answer on $DISPLAY"
  if [[ $(cat "$tmp/plasma") == 1 ]]; then
    export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true
    # D-Bus would start the activity manager through systemd, which is not there.
    QT_QPA_PLATFORM=wayland /usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd >"$tmp/kactivitymanagerd.log" 2>&1 &
    pids+=($!)
    QT_QPA_PLATFORM=wayland plasmashell --no-respawn >"$tmp/plasmashell.log" 2>&1 &
    pids+=($!)
    # Plasma starts with a panel of its own default size and then loads its
    # layout: ready once KWin's work area leaves out the configured thickness.
    panel_reserved() {
      local thickness
      thickness=$(awk -F= '$1 == "thickness" {print $2; exit}' "$XDG_CONFIG_HOME/plasmashellrc")
      [[ -n $thickness && $(xprop -root -notype _NET_WORKAREA) =~ =\ 0,\ 0,\ $WIDTH,\ ([0-9]+) ]] &&
        ((BASH_REMATCH[1] == HEIGHT - thickness))
    }
    wait_for 60 panel_reserved || fail "plasmashell's panel never reached the work area:" "$tmp/plasmashell.log"
  fi
  if [[ $(cat "$tmp/native") == 1 ]]; then
    # foot divides by the virtual output's physical size, which is 0.
    printf '#!/bin/sh\ntouch "%s/native-up"\nexec sleep 100000\n' "$tmp" >"$tmp/native-shell"
    chmod +x "$tmp/native-shell"
    weston-terminal --fullscreen --shell="$tmp/native-shell" >"$tmp/native.log" 2>&1 &
    pids+=($!)
    wait_for 20 test -e "$tmp/native-up" || fail "weston-terminal did not start:" "$tmp/native.log"
  fi
  export QT_QPA_PLATFORM=xcb DOSUKOI_WM=kwin DOSUKOI_INPUT=0 DOSUKOI_PANEL=none DOSUKOI_PANEL_HEIGHT=0
  DOSUKOI_PLASMA=$(cat "$tmp/plasma")
  export DOSUKOI_PLASMA
  set +e
  # KWin keeps the session command's output to itself: the outer script shows it.
  "$@" >"$tmp/output" 2>&1
  echo $? >"$tmp/status"
  set -e
  exit 0
fi

plasma=0 in_sway=0 native=1
while (($# > 0)); do
  case $1 in
    --plasma) plasma=1 ;;
    --in-sway) in_sway=1 ;;
    --no-native) native=0 ;;
    *) break ;;
  esac
  shift
done
if [[ ${1:-} != --pointer || $# -lt 3 ]]; then
  echo "usage: $0 [--plasma] [--in-sway] [--no-native] --pointer PATH command [args...]" >&2
  exit 2
fi
pointer=$(realpath "$2")
shift 2
tools=(kwin_wayland Xwayland weston-terminal dbus-run-session xprop)
((plasma == 0)) || tools+=(plasmashell /usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd)
((in_sway == 0)) || tools+=(sway grim xhost)
require_tools with_kwin "${tools[@]}"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/dosukoi-kwin.XXXXXX")
trap cleanup EXIT
trap 'exit 130' INT TERM
echo "$plasma" >"$tmp/plasma"
echo "$native" >"$tmp/native"
backend=(--virtual)
if ((in_sway)); then
  readonly DESKTOP_COLOUR='#3a6ea5'
  source "$(dirname "${BASH_SOURCE[0]}")/compositors.sh"
  start_sway
  # KWin's window fills sway's output; its output is the window.
  backend=(--wayland-display "$tmp/sway/wayland-1")
  export DOSUKOI_SCREENSHOT
fi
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
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM
# KWin ends when the session command it started ends.
# KWin 6 looks the program up through KService and did not find it by that
# desktop file; in this private session its permission checks are off.
KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 dbus-run-session -- "$tmp/kwin_wayland" "${backend[@]}" --xwayland --width "$WIDTH" --height "$HEIGHT" \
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
