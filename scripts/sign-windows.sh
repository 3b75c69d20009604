#!/usr/bin/env bash
# Signs the dosukoi.exe of a Windows zip with Authenticode (Debian's
# osslsigncode, SHA-256) and packs the zip again with the signed program, the
# other files, their order and every entry's time unchanged: the signed zip
# is the reproducible one plus its signature. The program's name in the
# signature, which Windows shows when it asks for an administrator, is the
# desktop entry's ASCII name:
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
# The build's own interpreter packs the zip, so that the entries' bytes are the build's.
python=/usr/bin/python3
[[ -x $python ]] || python=$(command -v python3) || fail "python3 is missing (scripts/setup.sh windows installs it)"
# osslsigncode writes the name as an IA5String, which holds ASCII only.
name=$(sed -n 's/^Name=//p' "$root/packaging/dosukoi.desktop.in")
if [[ -z $name ]] || LC_ALL=C grep -q '[^ -~]' <<<"$name"; then
  fail "packaging/dosukoi.desktop.in gives no ASCII Name for the signature"
fi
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
(cd "$work/files" && cmake -E tar xf "$zip" dosukoi.exe) || fail "$zip holds no dosukoi.exe"

# printf is the shell's own: the password is on no process's command line.
printf '%s' "$DOSUKOI_SIGN_PASSWORD" >"$work/password"
if ! osslsigncode sign -pkcs12 "$DOSUKOI_SIGN_PKCS12" -readpass "$work/password" -h sha256 -n "$name" \
  "${timestamp[@]}" -in "$work/files/dosukoi.exe" -out "$work/signed.exe" >"$work/log" 2>&1; then
  cat "$work/log" >&2
  fail "osslsigncode could not sign dosukoi.exe; $zip is unchanged"
fi
rm -f "$work/password"
"$python" "$root/tools/windows_zip.py" --out "$work/signed.zip" --replace "dosukoi.exe=$work/signed.exe" "$zip" ||
  fail "cannot pack the zip; $zip is unchanged"
mv "$work/signed.zip" "$zip"
echo "sign-windows: signed dosukoi.exe in $zip"
