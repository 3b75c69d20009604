#!/usr/bin/env bash
# Runs a Windows program (or a command that starts one) in the Wine prefix on
# a private X desktop (tests/e2e/with_desktop.sh), with a wineserver of its
# own: Wine's desktop process, started by the first program of a server's
# session, fixes the display for every later one, so a server already
# running (perhaps without a display) is stopped first, and this one is
# stopped after. With --dpi the prefix's screen density (LogPixels) is that
# for the command and 96 again afterwards. Tests that use it hold the CTest
# lock wine_server.
#
#   tests/win32/wine_desktop.sh PREFIX [--dpi N] [--panel bottom|top] COMMAND [ARGS...]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
(($# >= 2)) || { sed -n 11p "${BASH_SOURCE[0]}" | sed 's/^# *//' >&2; exit 2; }
prefix=$1
shift
dpi=
if [[ $1 == --dpi ]]; then
  dpi=$2
  shift 2
fi
panel=()
if [[ $1 == --panel ]]; then
  panel=(--panel "$2")
  shift 2
fi

stop_server() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
}
log_pixels() {
  "$root/scripts/wine-env.sh" --prefix "$prefix" wine reg add 'HKCU\Control Panel\Desktop' \
    /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
  stop_server
}
finish() {
  stop_server
  if [[ -n $dpi ]]; then log_pixels 96; fi
}
"$root/scripts/wine-env.sh" --create "$prefix"
stop_server
trap finish EXIT
if [[ -n $dpi ]]; then log_pixels "$dpi"; fi
"$root/tests/e2e/with_desktop.sh" "${panel[@]}" "$root/scripts/wine-env.sh" --prefix "$prefix" "$@"
