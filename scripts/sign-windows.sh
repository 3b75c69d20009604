#!/usr/bin/env bash
# Signs the dosukoi.exe of a Windows zip with Authenticode (Debian's
# osslsigncode, SHA-256) and packs the zip again with the signed program, the
# other files and their order unchanged:
#
#   scripts/sign-windows.sh [ZIP]     (default: the zip of build/windows)
#
# What to sign with comes from the environment, never from the command line:
#   DOSUKOI_SIGN_PKCS12         the certificate, its chain and its key (.p12/.pfx)
#   DOSUKOI_SIGN_PASSWORD       the PKCS#12 file's password; handed to
#                               osslsigncode in a file only this user can
#                               read (-readpass), never as an argument, and
#                               never printed
#   DOSUKOI_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamp server; without a time
#                               stamp the signature dies with the certificate
#   DOSUKOI_SIGN_NO_TIMESTAMP=1 signs without one (tests only)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fail() {
  echo "sign-windows: $*" >&2
  exit 1
}

zip=${1:-}
if [[ -z $zip ]]; then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$root/build/windows/CMakeCache.txt" 2>/dev/null || true)
  [[ -n $version ]] || fail "no Windows build (scripts/build-windows.sh makes one), and no zip named"
  zip=$root/build/windows/dosukoi-$version-win64.zip
fi
[[ -f $zip ]] || fail "no zip $zip"
zip=$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")
command -v osslsigncode >/dev/null || fail "osslsigncode is missing (scripts/setup.sh windows installs it)"
[[ -n ${DOSUKOI_SIGN_PKCS12:-} ]] || fail "DOSUKOI_SIGN_PKCS12 names no PKCS#12 file"
[[ -r $DOSUKOI_SIGN_PKCS12 ]] || fail "cannot read the PKCS#12 file $DOSUKOI_SIGN_PKCS12"
[[ -n ${DOSUKOI_SIGN_PASSWORD+set} ]] || fail "DOSUKOI_SIGN_PASSWORD is not set"
timestamp=()
if [[ -n ${DOSUKOI_SIGN_TIMESTAMP_URL:-} ]]; then
  timestamp=(-ts "$DOSUKOI_SIGN_TIMESTAMP_URL")
elif [[ ${DOSUKOI_SIGN_NO_TIMESTAMP:-} != 1 ]]; then
  fail "DOSUKOI_SIGN_TIMESTAMP_URL names no time-stamp server (DOSUKOI_SIGN_NO_TIMESTAMP=1 signs without one)"
fi

umask 077
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
(cd "$work/files" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
mapfile -t files < <(cd "$work/files" && cmake -E tar tf "$zip")
[[ -f $work/files/dosukoi.exe ]] || fail "$zip holds no dosukoi.exe"

# printf is the shell's own: the password is on no process's command line.
printf '%s' "$DOSUKOI_SIGN_PASSWORD" >"$work/password"
if ! osslsigncode sign -pkcs12 "$DOSUKOI_SIGN_PKCS12" -readpass "$work/password" -h sha256 -n "どすこい栗之助" \
  "${timestamp[@]}" -in "$work/files/dosukoi.exe" -out "$work/signed.exe" >"$work/log" 2>&1; then
  cat "$work/log" >&2
  fail "osslsigncode could not sign dosukoi.exe; $zip is unchanged"
fi
rm -f "$work/password"
mv "$work/signed.exe" "$work/files/dosukoi.exe"
(cd "$work/files" && cmake -E tar cf "$work/signed.zip" --format=zip "${files[@]}") || fail "cannot pack the zip"
mv "$work/signed.zip" "$zip"
echo "sign-windows: signed dosukoi.exe in $zip"
