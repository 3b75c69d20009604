# Compositing desktops for with_desktop.sh, which sources this file and
# provides tmp, pids, wait_for, WIDTH, HEIGHT and DESKTOP_COLOUR.
#
#   start_sway            sway's headless backend and its XWayland; exports
#                         DISPLAY and DOSUKOI_SCREENSHOT (a command that writes
#                         a PPM of the output to the file named after it)
#   weston_screenshots    exports DOSUKOI_SCREENSHOT for the weston started
#                         by with_desktop.sh (--debug: weston-screenshooter)
#   start_x_compositor W  mutter, marco or xfwm4 as compositing window manager
#                         on the running Xvfb, over a root pixmap in the
#                         desktop colour

# Serves sway and its XWayland: run as an unprivileged user, since sway
# refuses root, and lets this user's clients in.
start_sway() {
  local user=() runtime="$tmp/sway"
  mkdir -m 700 "$runtime"
  if ((EUID == 0)); then
    # The runtime directory lies inside $tmp: let the user through.
    chmod 711 "$tmp"
    chown nobody "$runtime"
    user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  cat >"$runtime/config" <<RC
xwayland enable
output * resolution ${WIDTH}x${HEIGHT} position 0 0 bg $DESKTOP_COLOUR solid_color
default_border none
exec sh -c 'xhost +si:localuser:$(id -un) >/dev/null && echo "\$DISPLAY" >$runtime/display.new && mv $runtime/display.new $runtime/display'
RC
  env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman "${user[@]}" sway --config "$runtime/config" >"$tmp/sway.log" 2>&1 &
  pids+=($!)
  display_written() { [[ -s $runtime/display ]]; }
  if ! wait_for 20 display_written; then
    echo "with_desktop: sway did not start its XWayland:" >&2
    cat "$tmp/sway.log" >&2
    exit 1
  fi
  DISPLAY=$(cat "$runtime/display")
  export DISPLAY
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
  export DOSUKOI_SCREENSHOT="env XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=wayland-1 grim -t ppm"
  # sway's X window manager is up once it has announced itself.
  wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
  if ! wait_for 20 wm_up; then
    echo "with_desktop: sway's XWayland did not answer:" >&2
    cat "$tmp/sway.log" >&2
    exit 1
  fi
}

# weston-screenshooter saves a PNG named after the time in the current directory.
weston_screenshots() {
  mkdir "$tmp/shots"
  cat >"$tmp/screenshot" <<SH
#!/bin/sh
set -e
cd "$tmp/shots"
rm -f wayland-screenshot-*.png
XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY=dosukoi-wayland weston-screenshooter
convert wayland-screenshot-*.png ppm:"\$1"
SH
  chmod +x "$tmp/screenshot"
  export DOSUKOI_SCREENSHOT=$tmp/screenshot
}

# A compositor paints the root from its pixmap, not from its background colour.
start_x_compositor() {
  local wm=$1
  hsetroot -solid "$DESKTOP_COLOUR" >/dev/null
  # A session bus of its own, which both want.
  local address bus_pid
  { read -r address && read -r bus_pid; } < <(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
  pids+=("$bus_pid")
  export DBUS_SESSION_BUS_ADDRESS=$address
  # Their settings live in $tmp.
  export GSETTINGS_BACKEND=keyfile
  case $wm in
    marco)
      gsettings set org.mate.Marco.general compositing-manager true
      marco --composite --replace --sm-disable >"$tmp/$wm.log" 2>&1 &
      ;;
    mutter) mutter --x11 --replace --sm-disable >"$tmp/$wm.log" 2>&1 & ;;
    xfwm4) xfwm4 --compositor=on --replace --sm-client-disable >"$tmp/$wm.log" 2>&1 & ;;
  esac
  pids+=($!)
  # The tests wait for the compositing manager selection themselves.
  wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
  if ! wait_for 30 wm_up; then
    echo "with_desktop: $wm did not start:" >&2
    cat "$tmp/$wm.log" >&2
    exit 1
  fi
}
