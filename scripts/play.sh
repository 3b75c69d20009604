#!/usr/bin/env bash
# Builds the game (the game preset: the release build without the tests, in
# build/game; CMAKE_BUILD_PARALLEL_LEVEL jobs, default the cores) and starts it
# on the current display.
#
#   scripts/play.sh                      play on $DISPLAY
#   scripts/play.sh --virtual [FILE]     start it on a private virtual desktop,
#                                        wait for the stage, save a screenshot
#                                        (default build/stage.png) and quit
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

virtual=0
shot=$root/build/stage.png
case ${1:-} in
  --virtual)
    virtual=1
    if [[ -n ${2:-} ]]; then shot=$(realpath -m "$2"); fi
    ;;
  "") ;;
  *)
    echo "usage: scripts/play.sh [--virtual [screenshot.png]]" >&2
    exit 2
    ;;
esac

if ((!virtual)) && ! { [[ -n ${DISPLAY:-} ]] && xprop -root >/dev/null 2>&1; }; then
  echo "play: no X display to play on (DISPLAY='${DISPLAY:-}'); try scripts/play.sh --virtual" >&2
  exit 1
fi

groups=(build)
((!virtual)) || groups+=(desktop)
scripts/setup.sh "${groups[@]}"
cmake --preset game >/dev/null
cmake --build --preset game --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target dosukoi >/dev/null
game=$root/build/game/dosukoi

if ((!virtual)); then
  exec "$game"
fi

mkdir -p "$(dirname "$shot")"
export GAME=$game SHOT=$shot
exec tests/e2e/with_desktop.sh bash -c '
  set -euo pipefail
  "$GAME" &
  game_pid=$!
  trap "kill $game_pid 2>/dev/null || true; wait $game_pid 2>/dev/null || true" EXIT

  viewable_role() {
    local id
    for id in $(xwininfo -root -tree | grep -o "^ *0x[0-9a-f]*"); do
      if xprop -id "$id" WM_WINDOW_ROLE 2>/dev/null | grep -q "= \"$1\"" &&
         xwininfo -id "$id" | grep -q "Map State: IsViewable"; then
        return 0
      fi
    done
    return 1
  }
  deadline=$((SECONDS + 30))
  until viewable_role FrmMbox && viewable_role frmPlayer; do
    if ! kill -0 $game_pid 2>/dev/null; then
      echo "play: the game ended before the stage appeared" >&2
      exit 1
    fi
    if ((SECONDS >= deadline)); then
      echo "play: the stage did not appear within 30 s" >&2
      exit 1
    fi
    sleep 0.2
  done
  sleep 0.5  # let the windows paint
  import -window root "$SHOT"
  echo "play: the stage is up; screenshot saved to $SHOT"
'
