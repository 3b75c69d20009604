#!/usr/bin/env bash
# Runs a command on a private desktop: Xvfb (1280x800, 96 dpi), openbox and a
# tint2 panel that reserves a 30-pixel strip at the bottom of the screen (at
# the top with DOSUKOI_PANEL=top). Returns the command's exit status.
#
#   tests/e2e/with_desktop.sh [--panel bottom|top] command [args...]
#
# The command sees DISPLAY, DOSUKOI_PANEL and DOSUKOI_PANEL_HEIGHT.
set -euo pipefail

panel=${DOSUKOI_PANEL:-bottom}
if [[ ${1:-} == --panel ]]; then
  panel=$2
  shift 2
fi
if [[ $panel != bottom && $panel != top ]]; then
  echo "with_desktop: panel must be bottom or top, not '$panel'" >&2
  exit 2
fi
if (($# == 0)); then
  echo "usage: $0 [--panel bottom|top] command [args...]" >&2
  exit 2
fi

readonly WIDTH=1280 HEIGHT=800 PANEL_HEIGHT=30 DESKTOP_COLOUR='#3a6ea5'

for tool in Xvfb openbox tint2 xprop xsetroot; do
  if ! command -v "$tool" >/dev/null; then
    echo "with_desktop: $tool is missing; run scripts/setup.sh" >&2
    exit 1
  fi
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/dosukoi-desktop.XXXXXX")
pids=()
cleanup() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits up to $1 seconds for the command "${@:2}" to succeed.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" 2>/dev/null; do
    if ((SECONDS >= deadline)); then
      return 1
    fi
    sleep 0.05
  done
}

# Xvfb picks a free display number itself and writes it to the pipe.
mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 "${WIDTH}x${HEIGHT}x24" -dpi 96 -nolisten tcp \
  -noreset 3>"$tmp/displayfd" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
if ! read -r -t 20 display <"$tmp/displayfd"; then
  echo "with_desktop: Xvfb did not start:" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

xsetroot -solid "$DESKTOP_COLOUR"

export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
# No mouse bindings: a click that falls through a shaped window onto the
# desktop must not open the window manager's own menu.
cat >"$tmp/openbox.xml" <<'RC'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <mouse><dragThreshold>8</dragThreshold></mouse>
  <keyboard></keyboard>
</openbox_config>
RC
openbox --sm-disable --config-file "$tmp/openbox.xml" >"$tmp/openbox.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
if ! wait_for 20 wm_running; then
  echo "with_desktop: openbox did not start:" >&2
  cat "$tmp/openbox.log" >&2
  exit 1
fi

cat >"$tmp/tint2rc" <<RC
rounded = 0
border_width = 0
background_color = #202020 100
border_color = #000000 0

panel_items = TC
panel_position = $panel center horizontal
panel_size = 100% $PANEL_HEIGHT
panel_margin = 0 0
panel_padding = 4 2 4
panel_background_id = 1
panel_layer = top
panel_dock = 0
wm_menu = 0
strut_policy = follow_size
autohide = 0

taskbar_mode = single_desktop
task_text = 1
task_maximum_size = 160 24
task_font_color = #ffffff 100

time1_format = %H:%M
clock_font_color = #ffffff 100
RC
tint2 -c "$tmp/tint2rc" >"$tmp/tint2.log" 2>&1 &
pids+=($!)

# The desktop is ready when the window manager has taken the panel's strut
# out of the work area.
strut_in_workarea() {
  local area
  area=$(xprop -root -notype _NET_WORKAREA) || return 1
  [[ $area =~ =\ ([0-9]+),\ ([0-9]+),\ ([0-9]+),\ ([0-9]+) ]] || return 1
  local x=${BASH_REMATCH[1]} y=${BASH_REMATCH[2]} w=${BASH_REMATCH[3]} h=${BASH_REMATCH[4]}
  ((x == 0 && w == WIDTH)) || return 1
  if [[ $panel == bottom ]]; then
    ((y == 0 && y + h == HEIGHT - PANEL_HEIGHT))
  else
    ((y == PANEL_HEIGHT && y + h == HEIGHT))
  fi
}
if ! wait_for 20 strut_in_workarea; then
  echo "with_desktop: the panel's strut never reached _NET_WORKAREA:" >&2
  xprop -root _NET_WORKAREA >&2 || true
  cat "$tmp/tint2.log" >&2
  exit 1
fi

export DOSUKOI_PANEL=$panel DOSUKOI_PANEL_HEIGHT=$PANEL_HEIGHT
set +e
"$@"
status=$?
set -e
exit "$status"
