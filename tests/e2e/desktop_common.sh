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
