# shellcheck shell=bash
# Shared by the scripts that start a private desktop (with_desktop.sh,
# with_workarea_desktop.sh, with_mutter.sh); sourced, not run.
#
# pids: the processes a script started, ended in reverse order by cleanup,
# which also removes the script's scratch directory $tmp. A script that
# starts processes installs it: trap cleanup EXIT.
pids=()
cleanup() {
  local i pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [[ -n ${tmp:-} ]]; then rm -rf "$tmp"; fi
}

# Ends the script with a message naming it ($1) unless every tool "${@:2}"
# is on the PATH.
require_tools() {
  local script=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$script: $tool is missing; run scripts/setup.sh tests" >&2
      exit 1
    fi
  done
}

# Starts Xvfb with a framebuffer of $2 (WxH), 96 dpi, on a display number it
# picks itself, and exports DISPLAY for an X-only desktop; ends the script
# with Xvfb's log, naming the script ($1), when it does not come up. -noreset
# also keeps modes added later: the server would drop them when their last
# client goes. Needs $tmp.
start_xvfb() {
  local script=$1 framebuffer=$2 display
  mkfifo "$tmp/displayfd"
  Xvfb -displayfd 3 -screen 0 "${framebuffer}x24" -dpi 96 -nolisten tcp -noreset 3>"$tmp/displayfd" \
    >"$tmp/xvfb.log" 2>&1 &
  pids+=($!)
  if ! read -r -t 20 display <"$tmp/displayfd"; then
    echo "$script: Xvfb did not start:" >&2
    cat "$tmp/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$display"
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
}

# Writes to $1 the configuration of a tint2 panel $PANEL_HEIGHT pixels high
# along the whole $2 edge (bottom or top) of every monitor, with a task list
# and a clock, which reserves its height as a strut.
write_tint2rc() {
  cat >"$1" <<RC
rounded = 0
border_width = 0
background_color = #202020 100
border_color = #000000 0

panel_items = TC
panel_position = $2 center horizontal
panel_size = 100% $PANEL_HEIGHT
panel_margin = 0 0
panel_padding = 4 2 4
panel_background_id = 1
panel_monitor = all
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
}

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
