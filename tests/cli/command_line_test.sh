#!/usr/bin/env bash
# The command line without a display: what each argument prints, where, and
# the exit status.
#
#   tests/cli/command_line_test.sh <dosukoi executable> <version>
set -uo pipefail

if (($# != 2)); then
  echo "usage: $0 <dosukoi executable> <version>" >&2
  exit 2
fi
exe=$1 version=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/dosukoi-cli.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

usage='Usage: dosukoi \[--help \| --version\]'
help_out='^Usage: dosukoi \[options\]
.*  -h, --help .*
  -v, --version .*$'
version_out="^dosukoi ${version//./\\.}\$"

# Runs dosukoi with the arguments and checks the exit status and both outputs
# (extended regular expressions over the whole text; empty: no output).
check() {
  local status=$1 want_out=$2 want_err=$3 display
  shift 3
  # Unset, and naming a server that is not there: neither may matter.
  for display in unset :97; do
    local -a env_args=(-u WAYLAND_DISPLAY -u DISPLAY)
    [[ $display == unset ]] || env_args=(-u WAYLAND_DISPLAY DISPLAY="$display")
    env "${env_args[@]}" "$exe" "$@" >"$tmp/out" 2>"$tmp/err"
    local got=$? what="dosukoi ${*:-(no arguments)} (DISPLAY $display)"
    ((got == status)) || fail "$what: exit status $got, expected $status"
    local stream want text
    for stream in out err; do
      want=want_$stream
      want=${!want}
      text=$(<"$tmp/$stream")
      if [[ -z $want ]]; then
        [[ -z $text ]] || fail "$what: unexpected std$stream: $text"
      elif ! [[ $text =~ $want ]]; then
        fail "$what: std$stream does not match /$want/:"$'\n'"$text"
      fi
    done
    if [[ -n $want_err && $(wc -l <"$tmp/err") -ne 1 ]]; then
      fail "$what: the error is not one line"
    fi
    cases=$((cases + 1))
  done
}

cases=0
check 0 "$help_out" "" --help
check 0 "$help_out" "" -h
check 0 "$help_out" "" --version --help
check 0 "$version_out" "" --version
check 0 "$version_out" "" -v
check 2 "" "^dosukoi: Unknown option 'frobnicate'\. $usage\$" --frobnicate
check 2 "" "^dosukoi: Unknown option 'platform'\. $usage\$" -platform xcb
check 2 "" "^dosukoi: Unknown option 'hv'\. $usage\$" -hv
check 2 "" "^dosukoi: Unknown option 'help-all'\. $usage\$" --help-all
check 2 "" "^dosukoi: Unexpected argument 'stray'\. $usage\$" stray
check 2 "" "^dosukoi: Unexpected argument 'stray'\. $usage\$" --help stray
# Without arguments the game starts, and without a display it says which
# display it tried.
for display in unset :97; do
  env_args=(-u WAYLAND_DISPLAY -u DISPLAY)
  want='^dosukoi: no X display to play on: DISPLAY is not set$'
  if [[ $display != unset ]]; then
    env_args=(-u WAYLAND_DISPLAY DISPLAY="$display")
    want="^dosukoi: cannot open the X display '$display' \\(is an X server running there\\?\\)\$"
  fi
  env "${env_args[@]}" "$exe" >"$tmp/out" 2>"$tmp/err"
  got=$?
  ((got == 2)) || fail "dosukoi without arguments (DISPLAY $display): exit status $got, expected 2"
  [[ -z $(<"$tmp/out") ]] || fail "dosukoi without arguments (DISPLAY $display): unexpected stdout"
  [[ $(<"$tmp/err") =~ $want && $(wc -l <"$tmp/err") -eq 1 ]] ||
    fail "dosukoi without arguments (DISPLAY $display): stderr does not match /$want/:"$'\n'"$(<"$tmp/err")"
  cases=$((cases + 1))
done

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "command line: $cases runs answered as expected"
