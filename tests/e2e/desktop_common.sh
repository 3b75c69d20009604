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
