#!/usr/bin/env bash
# scripts/sign-windows.sh on a copy of the Windows zip, with a throw-away
# self-signed code-signing certificate made here and no time stamp:
# osslsigncode must accept the signature against that certificate, the
# unsigned program must fail the same check, the program's name read back
# from the signature must be the desktop entry's ASCII name, the zip must
# keep its other files byte for byte and be the unsigned zip plus the
# signature, the password must show nowhere in the output, and a wrong
# password must leave the zip as it was.
#
#   tests/sign/sign_windows_test.sh ZIP
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
zip=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
check() {
  echo "FAIL: $*" >&2
  failed=1
}

export PASS
PASS=$(openssl rand -hex 16)
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 -subj "/CN=dosukoi test signer" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
openssl pkcs12 -export -inkey key.pem -in cert.pem -out signer.p12 -passout env:PASS

mkdir before after
cp "$zip" dosukoi.zip
(cd before && cmake -E tar xf "$zip")
osslsigncode verify -CAfile cert.pem -in before/dosukoi.exe >verify-unsigned.log 2>&1 &&
  check "the unsigned program passes the check"

# A wrong password: a clear failure, the zip unchanged.
if DOSUKOI_SIGN_PKCS12=signer.p12 DOSUKOI_SIGN_PASSWORD=wrong-$PASS DOSUKOI_SIGN_NO_TIMESTAMP=1 \
  "$root/scripts/sign-windows.sh" dosukoi.zip >wrong.log 2>&1; then
  check "a wrong password signed"
fi
cmp -s dosukoi.zip "$zip" || check "a failed signing changed the zip"

DOSUKOI_SIGN_PKCS12=signer.p12 DOSUKOI_SIGN_PASSWORD=$PASS DOSUKOI_SIGN_NO_TIMESTAMP=1 \
  "$root/scripts/sign-windows.sh" dosukoi.zip >sign.log 2>&1 || {
  cat sign.log >&2
  check "signing failed"
}
if grep -qF -- "$PASS" sign.log wrong.log; then check "the password was printed"; fi
(cd after && cmake -E tar xf ../dosukoi.zip)
osslsigncode verify -CAfile cert.pem -in after/dosukoi.exe >verify.log 2>&1 || {
  cat verify.log >&2
  check "osslsigncode does not accept the signature"
}
# The name Windows shows in its prompt for an administrator (an IA5String:
# ASCII only).
want=$(sed -n 's/^Name=//p' "$root/packaging/dosukoi.desktop.in")
said=$(sed -n 's/^[[:space:]]*Text description: //p' verify.log)
[[ -n $want && $said == "$want" ]] || check "the signature's program name reads '$said', not '$want'"
LC_ALL=C grep -q '[^ -~]' <<<"$said" && check "the signature's program name is not ASCII"
# Without its signature the program is the unsigned one, and packed again it
# gives the unsigned zip's bytes.
osslsigncode remove-signature -in after/dosukoi.exe -out stripped.exe >remove.log 2>&1 || {
  cat remove.log >&2
  check "the signature cannot be removed"
}
cmp -s stripped.exe before/dosukoi.exe || check "the signed program is not the unsigned one plus its signature"
/usr/bin/python3 "$root/tools/windows_zip.py" --out stripped.zip --replace dosukoi.exe=stripped.exe dosukoi.zip &&
  cmp -s stripped.zip "$zip" || check "the signed zip is not the unsigned zip with the signed program"
[[ "$(cd before && cmake -E tar tf "$zip")" == "$(cmake -E tar tf dosukoi.zip)" ]] ||
  check "the signed zip does not hold the same files in the same order"
for f in before/*; do
  name=$(basename "$f")
  [[ $name == dosukoi.exe ]] && continue
  cmp -s "$f" "after/$name" || check "$name changed"
done
cmp -s before/dosukoi.exe after/dosukoi.exe && check "dosukoi.exe was not signed"
((failed == 0)) && echo "signed and verified"
exit "$failed"
