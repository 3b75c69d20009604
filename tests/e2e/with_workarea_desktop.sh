#!/usr/bin/env bash
# Runs a command on a private desktop whose work area the window manager
# does not describe for a whole screen, and returns its exit status:
#
#   tests/e2e/with_workarea_desktop.sh --wm monitors|herbstluftwm|xfce|i3docks command [args...]
#
# monitors      Xvfb with a 3200x1080 framebuffer (modes 2560x800 and
#               3200x1080) and openbox; the command lays out the monitors
#               itself (xrandr --setmonitor) and starts the panels.
# herbstluftwm  Xvfb 1280x800, herbstluftwm (which publishes no work area)
#               and a 30-pixel tint2 panel at the bottom; the command sees
#               DOSUKOI_PANEL_PID and DOSUKOI_TINT2RC_BOTTOM to replace it.
# xfce          Xvfb 1280x800 on a D-Bus session of its own: xfwm4 and
#               xfce4-panel with the layout Debian gives a new user (a top
#               panel and a bottom dock that reserves no strut), from a
#               private XDG_CONFIG_HOME.
# i3docks      Xvfb 1280x800, i3 (which publishes no work area) with i3bar
#               at the bottom, and a 30-pixel tint2 panel started after it,
#               which i3 stacks under the bar in its dock area; the command
#               sees DOSUKOI_PANEL_PID and DOSUKOI_TINT2RC_BOTTOM.
#
# Every desktop has 96 dpi, a solid desktop colour and a free display
# number; the command sees DISPLAY and DOSUKOI_WM, and DOSUKOI_INPUT=1.
set -euo pipefail

wm=
if [[ ${1:-} == --wm ]]; then
  wm=${2:-}
  shift 2 || true
fi
case $wm in
  monitors | herbstluftwm | xfce | i3docks) ;;
  *)
    echo "with_workarea_desktop: --wm must be monitors, herbstluftwm, xfce or i3docks, not '$wm'" >&2
    exit 2
    ;;
esac
if (($# == 0)); then
  echo "usage: $0 --wm monitors|herbstluftwm|xfce|i3docks command [args...]" >&2
  exit 2
fi

readonly PANEL_HEIGHT=30 DESKTOP_COLOUR='#3a6ea5'
tools=(Xvfb xprop xsetroot xrandr)
case $wm in
  monitors) tools+=(openbox tint2) ;;
  herbstluftwm) tools+=(herbstluftwm herbstclient tint2) ;;
  xfce) tools+=(xfwm4 xfce4-panel xfconf-query dbus-run-session dbus-update-activation-environment) ;;
  i3docks) tools+=(i3 i3bar tint2 xwininfo) ;;
esac
source "$(dirname "${BASH_SOURCE[0]}")/desktop_common.sh"
require_tools with_workarea_desktop "${tools[@]}"

# The XFCE desktop lives on a D-Bus session of its own (xfconfd, the panel's
# plugins): the script runs itself again inside one, which ends with it.
if [[ $wm == xfce && -z ${DOSUKOI_IN_DBUS_SESSION:-} ]]; then
  DOSUKOI_IN_DBUS_SESSION=1 exec dbus-run-session -- "$0" --wm "$wm" "$@"
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/dosukoi-workarea.XXXXXX")
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "with_workarea_desktop: $1" >&2
  shift
  cat "$@" >&2 || true
  exit 1
}

framebuffer=1280x800
[[ $wm == monitors ]] && framebuffer=3200x1080
readonly SCREEN_HEIGHT=${framebuffer#*x}
start_xvfb with_workarea_desktop "$framebuffer"
if [[ $wm == monitors ]]; then
  # Two 1280x800 monitors side by side, or a 1920x1080 beside a 1280x800.
  xrandr --newmode 2560x800 100 2560 2600 2640 2700 800 803 809 831 -hsync +vsync
  xrandr --addmode screen 2560x800
fi
xsetroot -solid "$DESKTOP_COLOUR"

export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" XDG_DATA_HOME="$tmp/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

write_tint2rc "$tmp/tint2rc-bottom" bottom
export DOSUKOI_TINT2RC_BOTTOM=$tmp/tint2rc-bottom DOSUKOI_PANEL_PID=

case $wm in
  monitors)
    cat >"$tmp/openbox.xml" <<'RC'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard></keyboard><mouse></mouse>
</openbox_config>
RC
    openbox --sm-disable --config-file "$tmp/openbox.xml" >"$tmp/openbox.log" 2>&1 &
    pids+=($!)
    wait_for 20 wm_running || fail "openbox did not start:" "$tmp/openbox.log"
    ;;
  herbstluftwm)
    # No panel, keys or rules of its own: only what the tests need.
    cat >"$tmp/autostart" <<'RC'
#!/bin/sh
herbstclient set focus_follows_mouse 0
RC
    chmod +x "$tmp/autostart"
    herbstluftwm --autostart "$tmp/autostart" >"$tmp/herbstluftwm.log" 2>&1 &
    pids+=($!)
    wait_for 20 wm_running || fail "herbstluftwm did not start:" "$tmp/herbstluftwm.log"
    tint2 -c "$tmp/tint2rc-bottom" >"$tmp/tint2.log" 2>&1 &
    pids+=($!)
    DOSUKOI_PANEL_PID=$!
    panel_mapped() { xprop -root _NET_CLIENT_LIST >/dev/null && xwininfo -root -tree | grep -q '"tint2"'; }
    wait_for 20 panel_mapped || fail "the panel did not start:" "$tmp/tint2.log"
    ;;
  i3docks)
    cat >"$tmp/i3.config" <<RC
# i3 config file (v4)
font pango:monospace 8
focus_follows_mouse no
ipc-socket $tmp/i3-ipc
bar {
  position bottom
  tray_output none
}
RC
    i3 -c "$tmp/i3.config" >"$tmp/i3.log" 2>&1 &
    pids+=($!)
    wait_for 20 wm_running || fail "i3 did not start:" "$tmp/i3.log"
    # The row on the root where the window of a WM_CLASS ("instance" "class",
    # matched by the pattern) starts: "+x+y" ends xwininfo's line.
    top_of() { xwininfo -root -tree | grep -F "$1" | grep -o '+[0-9-]*+[0-9-]*$' | head -1 | cut -d+ -f3; }
    i3bar='"i3bar")' tint2='("tint2" '
    bar_at_bottom() { (($(top_of "$i3bar") > SCREEN_HEIGHT / 2)); }
    wait_for 20 bar_at_bottom || fail "i3bar did not show at the bottom:" "$tmp/i3.log"
    # Started after the bar, the panel goes under it.
    tint2 -c "$tmp/tint2rc-bottom" >"$tmp/tint2.log" 2>&1 &
    pids+=($!)
    DOSUKOI_PANEL_PID=$!
    stacked() {
      local panel_top=$((SCREEN_HEIGHT - PANEL_HEIGHT))
      (($(top_of "$tint2") == panel_top && $(top_of "$i3bar") < panel_top))
    }
    wait_for 20 stacked || fail "i3 did not stack the panel under i3bar:" "$tmp/tint2.log"
    ;;
  xfce)
    # Services the bus starts (xfconfd) must keep to the private settings.
    dbus-update-activation-environment DISPLAY XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
    xfwm4 --compositor=off >"$tmp/xfwm4.log" 2>&1 &
    pids+=($!)
    wait_for 20 wm_running || fail "xfwm4 did not start:" "$tmp/xfwm4.log"
    # A first start takes the packaged layout without asking.
    XFCE_PANEL_MIGRATE_DEFAULT=1 xfce4-panel >"$tmp/xfce4-panel.log" 2>&1 &
    pids+=($!)
    panels_mapped() { (($(xwininfo -root -tree | grep -c '"xfce4-panel"') >= 2)); }
    wait_for 30 panels_mapped || fail "xfce4-panel did not show its panels:" "$tmp/xfce4-panel.log"
    ;;
esac

export DOSUKOI_WM=$wm DOSUKOI_INPUT=1
set +e
"$@"
status=$?
set -e
exit "$status"
