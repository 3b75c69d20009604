#!/usr/bin/env bash
# Runs a command in a private GNOME-like Wayland session: mutter's headless
# backend with one 1280x800 virtual monitor, its XWayland, its own D-Bus
# session bus (which carries mutter's RemoteDesktop API) and a private
# XDG_RUNTIME_DIR, with a native Wayland terminal (foot) fullscreen over the
# whole monitor. Returns the command's exit status.
#
#   tests/e2e/with_mutter.sh command [args...]
#
# The command sees DISPLAY (mutter's XWayland) and XAUTHORITY, WAYLAND_DISPLAY,
# DBUS_SESSION_BUS_ADDRESS, DOSUKOI_WM=mutter, DOSUKOI_INPUT=0 (XTEST input
# would bypass the compositor: move the pointer through RemoteDesktop, see
# mutter_pointer.py) and DOSUKOI_PANEL=none. Where PipeWire and GStreamer's
# PipeWire source are installed the session runs a PipeWire daemon, and the
# command sees DOSUKOI_SCREENSHOT, which saves the monitor as the PPM file
# named after it through mutter's ScreenCast API (mutter_screenshot.py).
#
# mutter starts XWayland only where /tmp/.X11-unix has mode 1777. Where it
# has not (and we are root), the session runs in a mount namespace of its own
# with a private /tmp/.X11-unix; XWayland's lock files stay in the shared
# /tmp, so its display number still collides with no other server.
set -euo pipefail

readonly WIDTH=1280 HEIGHT=800
self=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")

source "$(dirname "${BASH_SOURCE[0]}")/desktop_common.sh"

case ${1:-} in
  --inside)
    # Started by mutter, which has set DISPLAY, XAUTHORITY and WAYLAND_DISPLAY.
    shift
    tmp=$1
    shift
    wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
    if ! wait_for 30 wm_up; then
      echo "with_mutter: mutter's XWayland did not answer on $DISPLAY" >&2
      echo 1 >"$tmp/status"
      exit 0
    fi
    foot --fullscreen --app-id=dosukoi-native sh -c "touch '$tmp/foot-up'; exec sleep 100000" \
      >"$tmp/foot.log" 2>&1 &
    foot_pid=$!
    if ! wait_for 20 test -e "$tmp/foot-up"; then
      echo "with_mutter: foot did not start:" >&2
      cat "$tmp/foot.log" >&2
      kill "$foot_pid" 2>/dev/null || true
      echo 1 >"$tmp/status"
      exit 0
    fi
    # Where PipeWire is installed, mutter's screen casts give the screen.
    screencast_pids=()
    if command -v pipewire >/dev/null && command -v wireplumber >/dev/null &&
      /usr/bin/python3 -c 'import gi; gi.require_version("Gst", "1.0")' 2>/dev/null; then
      pipewire >"$tmp/pipewire.log" 2>&1 &
      screencast_pids+=($!)
      wait_for 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" || {
        echo "with_mutter: pipewire did not start:" >&2
        cat "$tmp/pipewire.log" >&2
      }
      wireplumber >"$tmp/wireplumber.log" 2>&1 &
      screencast_pids+=($!)
      export DOSUKOI_SCREENSHOT="$(dirname "$self")/mutter_screenshot.py"
    fi
    export QT_QPA_PLATFORM=xcb DOSUKOI_WM=mutter DOSUKOI_INPUT=0 DOSUKOI_PANEL=none DOSUKOI_PANEL_HEIGHT=0
    set +e
    # mutter's standard error is its log; the command's goes to the output.
    "$@" 2>&1
    echo $? >"$tmp/status"
    set -e
    kill "$foot_pid" "${screencast_pids[@]}" 2>/dev/null || true
    wait "$foot_pid" "${screencast_pids[@]}" 2>/dev/null || true
    exit 0
    ;;
  --private-x11)
    shift
    mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
    ;;
  *)
    if (($# == 0)); then
      echo "usage: $0 command [args...]" >&2
      exit 2
    fi
    for tool in mutter Xwayland foot dbus-run-session xprop; do
      if ! command -v "$tool" >/dev/null; then
        echo "with_mutter: $tool is missing; run scripts/setup.sh" >&2
        exit 1
      fi
    done
    if ! /usr/bin/python3 -c 'import dbus' 2>/dev/null; then
      echo "with_mutter: Debian's python3-dbus is missing; run scripts/setup.sh" >&2
      exit 1
    fi
    [[ -d /tmp/.X11-unix ]] || mkdir -m 1777 /tmp/.X11-unix
    if [[ $(stat -c %a /tmp/.X11-unix) != 1777 ]]; then
      if ((EUID != 0)) || ! command -v unshare >/dev/null; then
        echo "with_mutter: /tmp/.X11-unix has mode $(stat -c %a /tmp/.X11-unix), and mutter starts XWayland" \
          "only where it is 1777; run as root or fix the mode" >&2
        exit 1
      fi
      exec unshare --mount --propagation private "$self" --private-x11 "$@"
    fi
    ;;
esac

tmp=$(mktemp -d "${TMPDIR:-/tmp}/dosukoi-mutter.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM
export XDG_RUNTIME_DIR="$tmp/runtime" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS
# mutter ends when the command it started ends.
dbus-run-session -- mutter --wayland --headless --virtual-monitor "${WIDTH}x${HEIGHT}" \
  --wayland-display="dosukoi-$$" -- "$self" --inside "$tmp" "$@" 2>"$tmp/mutter.log" || true
if [[ ! -s $tmp/status ]]; then
  echo "with_mutter: the session did not run the command:" >&2
  cat "$tmp/mutter.log" >&2
  exit 1
fi
exit "$(cat "$tmp/status")"
