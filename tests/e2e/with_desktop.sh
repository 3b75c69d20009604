#!/usr/bin/env bash
# Runs a command on a private desktop: Xvfb (1280x800, 96 dpi), openbox and a
# tint2 panel that reserves a 30-pixel strip at the bottom of the screen (at
# the top with DOSUKOI_PANEL=top). Returns the command's exit status.
#
#   tests/e2e/with_desktop.sh [--panel bottom|top] [--resizable]
#                             [--wm openbox|i3|none|weston|sway|mutter|marco|xfwm4] command [args...]
#
# --wm: the window manager. openbox (the default) comes with the panel; i3
# (a tiling manager, no bar) and none have no panel; weston runs the
# command on the X display of weston's XWayland (headless backend, no
# panel, no input device: the command sees DOSUKOI_INPUT=0); sway likewise
# on sway's XWayland (headless, no input device). Both give DOSUKOI_SCREENSHOT,
# a command that saves the compositor's output as the PPM file named after it;
# mutter, marco and xfwm4 are compositing window managers on Xvfb
# (tests/e2e/compositors.sh). monitors, herbstluftwm, xfce and i3docks are
# started by with_workarea_desktop.sh.
#
# --resizable: the screen can change its resolution with RandR (xrandr
# --output screen --mode 1024x768|1280x800|1920x1080 --dpi 96); it starts at
# 1280x800 on a 1920x1080 framebuffer.
#
# The command sees DISPLAY, DOSUKOI_WM, DOSUKOI_INPUT (0 or 1), DOSUKOI_PANEL
# (bottom, top or none) and DOSUKOI_PANEL_HEIGHT (0 without a panel), and what
# it needs to replace the panel: DOSUKOI_PANEL_PID (the panel started here)
# and DOSUKOI_TINT2RC_BOTTOM / DOSUKOI_TINT2RC_TOP (configurations of the
# same panel along the bottom and the top: tint2 -c FILE); DOSUKOI_RESIZABLE
# is 1 with --resizable.
set -euo pipefail

panel=${DOSUKOI_PANEL:-bottom}
resizable=0
wm=openbox
while (($# > 0)); do
  case $1 in
    --wm)
      wm=$2
      shift 2
      ;;
    --panel)
      panel=$2
      shift 2
      ;;
    --resizable)
      resizable=1
      shift
      ;;
    *) break ;;
  esac
done
if [[ $panel != bottom && $panel != top ]]; then
  echo "with_desktop: panel must be bottom or top, not '$panel'" >&2
  exit 2
fi
case $wm in
  openbox | i3 | none | weston | sway | mutter | marco | xfwm4) ;;
  # Desktops without a usable work area for the primary monitor.
  monitors | herbstluftwm | xfce | i3docks) exec "$(dirname "${BASH_SOURCE[0]}")/with_workarea_desktop.sh" --wm "$wm" "$@" ;;
  *)
    echo "with_desktop: wm must be openbox, i3, none, weston, sway, mutter, marco, xfwm4, monitors, herbstluftwm, xfce or i3docks, not '$wm'" >&2
    exit 2
    ;;
esac
if [[ $wm == weston || $wm == sway ]] && ((resizable)); then
  echo "with_desktop: --resizable needs Xvfb, not $wm" >&2
  exit 2
fi
if (($# == 0)); then
  echo "usage: $0 [--panel bottom|top] [--resizable] [--wm openbox|i3|none|weston|sway|mutter|marco|xfwm4] command [args...]" >&2
  exit 2
fi

readonly WIDTH=1280 HEIGHT=800 PANEL_HEIGHT=30 DESKTOP_COLOUR='#3a6ea5'

tools=(xprop xsetroot xrandr)
case $wm in
  openbox) tools+=(Xvfb openbox tint2) ;;
  i3) tools+=(Xvfb i3) ;;
  none) tools+=(Xvfb) ;;
  weston) tools+=(weston Xwayland) ;;
  sway) tools+=(sway Xwayland grim xhost) ;;
  mutter | marco) tools+=(Xvfb "$wm" hsetroot dbus-daemon gsettings) ;;
  xfwm4) tools+=(Xvfb xfwm4 hsetroot dbus-daemon) ;;
esac
source "$(dirname "${BASH_SOURCE[0]}")/desktop_common.sh"
require_tools with_desktop "${tools[@]}"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/dosukoi-desktop.XXXXXX")
trap cleanup EXIT
trap 'exit 130' INT TERM

source "$(dirname "${BASH_SOURCE[0]}")/compositors.sh"

# weston starts XWayland on the first X client and says on which display.
start_weston() {
  export XDG_RUNTIME_DIR="$tmp/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  cat >"$tmp/weston.ini" <<RC
[core]
xwayland=true
idle-time=0
[shell]
panel-position=none
background-color=0xff${DESKTOP_COLOUR#\#}
RC
  # pixman renders the output (the default renderer draws nothing), and
  # --debug lets a client take a screenshot of it.
  weston --backend=headless-backend.so --use-pixman --debug --xwayland --width="$WIDTH" --height="$HEIGHT" \
    --socket=dosukoi-wayland --config="$tmp/weston.ini" --log="$tmp/weston.log" >/dev/null 2>&1 &
  pids+=($!)
  xwayland_display() { grep -q 'xserver listening on display :[0-9]*' "$tmp/weston.log"; }
  if ! wait_for 20 xwayland_display; then
    echo "with_desktop: weston did not start XWayland:" >&2
    cat "$tmp/weston.log" >&2
    exit 1
  fi
  DISPLAY=$(grep -o 'xserver listening on display :[0-9]*' "$tmp/weston.log" | head -1 | grep -o ':[0-9]*')
  export DISPLAY
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
  weston_screenshots
  # weston's X window manager is up once it has announced itself.
  wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
  if ! wait_for 20 wm_up; then
    echo "with_desktop: weston's XWayland did not answer:" >&2
    cat "$tmp/weston.log" >&2
    exit 1
  fi
}

if [[ $wm == weston ]]; then
  start_weston
elif [[ $wm == sway ]]; then
  start_sway
else
  framebuffer=${WIDTH}x${HEIGHT}
  if ((resizable)); then
    framebuffer=1920x1080
  fi
  start_xvfb with_desktop "$framebuffer"

  if ((resizable)); then
    # Xvfb knows only its framebuffer's own mode; the others are CVT timings.
    xrandr --newmode 1280x800 83.50 1280 1352 1480 1680 800 803 809 831 -hsync +vsync
    xrandr --addmode screen 1280x800
    xrandr --newmode 1024x768 63.50 1024 1072 1176 1328 768 771 775 798 -hsync +vsync
    xrandr --addmode screen 1024x768
    # --dpi keeps 96 dpi: the millimetres would otherwise be rounded anew.
    xrandr --output screen --mode "${WIDTH}x${HEIGHT}" --dpi 96
  fi

  xsetroot -solid "$DESKTOP_COLOUR"
fi

export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
panel_pid=
input=1
case $wm in
  i3)
    # A minimal i3: no bar, its IPC socket in here.
    cat >"$tmp/i3.config" <<RC
# i3 config file (v4)
font pango:monospace 8
focus_follows_mouse no
ipc-socket $tmp/i3-ipc
RC
    i3 -c "$tmp/i3.config" >"$tmp/i3.log" 2>&1 &
    pids+=($!)
    if ! wait_for 20 wm_running; then
      echo "with_desktop: i3 did not start:" >&2
      cat "$tmp/i3.log" >&2
      exit 1
    fi
    ;;
  openbox)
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
    if ! wait_for 20 wm_running; then
      echo "with_desktop: openbox did not start:" >&2
      cat "$tmp/openbox.log" >&2
      exit 1
    fi

    write_tint2rc "$tmp/tint2rc-bottom" bottom
    write_tint2rc "$tmp/tint2rc-top" top
    tint2 -c "$tmp/tint2rc-$panel" >"$tmp/tint2.log" 2>&1 &
    pids+=($!)
    panel_pid=$!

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
    ;;
  none) ;;
  weston | sway) input=0 ;;
  mutter | marco | xfwm4) start_x_compositor "$wm" ;;
esac

if [[ $wm == openbox ]]; then
  export DOSUKOI_PANEL=$panel DOSUKOI_PANEL_HEIGHT=$PANEL_HEIGHT
else
  export DOSUKOI_PANEL=none DOSUKOI_PANEL_HEIGHT=0
fi
export DOSUKOI_WM=$wm DOSUKOI_INPUT=$input DOSUKOI_PANEL_PID=$panel_pid
export DOSUKOI_TINT2RC_BOTTOM=$tmp/tint2rc-bottom DOSUKOI_TINT2RC_TOP=$tmp/tint2rc-top DOSUKOI_RESIZABLE=$resizable
set +e
"$@"
status=$?
set -e
exit "$status"
