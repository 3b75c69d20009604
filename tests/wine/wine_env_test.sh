#!/usr/bin/env bash
# scripts/wine-env.sh: a command runs in a throwaway prefix that is gone
# afterwards, with its exit status kept and the user's own ~/.wine never made;
# commands started at once on a shared prefix that is not there yet all run,
# in one prefix made once.
set -euo pipefail

env_sh=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/wine-env.sh
tmp=$(mktemp -d "${TMPDIR:-/tmp}/wine-env-test.XXXXXX")
trap '"$env_sh" --destroy "$tmp/shared" >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/tmp"
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

status=0
HOME=$tmp/home TMPDIR=$tmp/tmp "$env_sh" cmd.exe /c "exit 7" || status=$?
((status == 7)) || fail "a throwaway prefix's command ended with status $status, not 7"
[[ ! -e $tmp/home/.wine ]] || fail "the user's ~/.wine was made"
leftover=$(ls -A "$tmp/tmp")
[[ -z $leftover ]] || fail "the throwaway prefix was left behind: $leftover"

pids=()
for i in 1 2 3; do
  HOME=$tmp/home "$env_sh" --prefix "$tmp/shared" cmd.exe /c "echo run $i" >"$tmp/out$i" 2>&1 &
  pids+=($!)
done
for i in 0 1 2; do
  status=0
  wait "${pids[i]}" || status=$?
  ((status == 0)) || fail "concurrent command $((i + 1)) on a new shared prefix ended with status $status"
  grep -qx "run $((i + 1))" "$tmp/out$((i + 1))" ||
    fail "concurrent command $((i + 1)) printed '$(cat "$tmp/out$((i + 1))")', not 'run $((i + 1))' on a line of its own"
done
[[ -f $tmp/shared/.dosukoi-prefix-ready ]] || fail "the shared prefix is not marked complete"
[[ ! -e $tmp/home/.wine ]] || fail "the user's ~/.wine was made by the shared prefix's commands"
"$env_sh" --destroy "$tmp/shared"
[[ ! -e $tmp/shared ]] || fail "--destroy left the shared prefix"

((failures == 0)) && echo "wine-env: all checks passed"
exit $((failures > 0))
