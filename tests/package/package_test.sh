#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree and checks it:
# lintian, its contents and control fields, the desktop entry and AppStream
# metadata as installed, and the program run from a throwaway root made by
# dpkg -x: its command line, and the stage on a private X desktop.
#
#   tests/package/package_test.sh <build dir> <app id> <version> <hardened: 0|1>
#
# With hardened 1 (a build with Debian's flags) lintian may show no hardening
# tag either. Two packagings of the same tree must be the same bytes.
set -euo pipefail

if (($# != 4)); then
  echo "usage: $0 <build dir> <app id> <version> <hardened: 0|1>" >&2
  exit 2
fi
build=$(realpath "$1") id=$2 version=$3 hardened=$4
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$build/package-test
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Time stamps from the last commit, as scripts/package.sh sets them.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || echo 1797768000)}

echo "--- cpack"
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
deb=$work/dosukoi_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { echo "FAIL: cpack wrote no $deb" >&2; ls "$work" >&2; exit 1; }

echo "--- lintian"
# Errors and warnings fail; the informational tags are shown too.
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1 || fail "lintian reports errors or warnings"
grep -v 'running with root privileges' "$work/lintian.log" || true
if ((hardened)) && grep -q 'hardening-' "$work/lintian.log"; then
  fail "lintian reports hardening tags on a build with Debian's flags"
fi

echo "--- the same bytes again"
cpack --config "$build/CPackConfig.cmake" -B "$work/again" >"$work/cpack-again.log" 2>&1 || {
  cat "$work/cpack-again.log" >&2
  exit 1
}
cmp "$deb" "$work/again/$(basename "$deb")" || fail "a second packaging of the same tree gives other bytes"

echo "--- contents"
dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
expected=(
  /usr/games/dosukoi
  "/usr/share/applications/$id.desktop"
  "/usr/share/metainfo/$id.metainfo.xml"
  /usr/share/man/man6/dosukoi.6.gz
  /usr/share/doc/dosukoi/copyright
  /usr/share/doc/dosukoi/changelog.gz
)
for px in 16 32 48 64 128 256; do expected+=("/usr/share/icons/hicolor/${px}x${px}/apps/$id.png"); done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == dosukoi && $(field Version) == "$version" ]] || fail "package name or version"
[[ $(field Section) == games ]] || fail "Section is '$(field Section)', not games"
[[ $(field Depends) == *fonts-ipafont-mincho* ]] || fail "Depends lacks the Mincho font: $(field Depends)"
[[ $(field Depends) == *libqt6widgets6* ]] || fail "Depends lacks the computed Qt library: $(field Depends)"
[[ $(field Recommends) == *fonts-liberation* ]] || fail "Recommends lacks the Liberation fonts: $(field Recommends)"
[[ $(field Maintainer) == *@* ]] || fail "no maintainer address"
(($(field Description | wc -l) > 3)) || fail "the description has no long part"

echo "--- installed into a throwaway root"
root=$work/root
dpkg -x "$deb" "$root"
desktop=$root/usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
# What the entry names is in the package.
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[[ -x $root/usr/games/$exec_name ]] || fail "Exec=$exec_name is not the packaged program"
[[ $(sed -n 's/^Icon=//p' "$desktop") == "$id" ]] || fail "Icon= is not $id"
zcat "$root/usr/share/man/man6/dosukoi.6.gz" | grep -q '^\.TH DOSUKOI 6 ' || fail "the manual page is not in section 6"
# A menu and a software centre show the same name: the entry's untranslated
# name and comment are the metainfo's, and so are their Japanese ones.
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
entry_key() { sed -n "s/^$1=//p" "$desktop"; }
meta_text() { sed -n "s|^ *<$1$2>\\(.*\\)</$1>\$|\\1|p" "$metainfo"; }
for pair in "Name name" "Comment summary"; do
  read -r key element <<<"$pair"
  [[ -n $(entry_key "$key") && $(entry_key "$key") == "$(meta_text "$element" "")" ]] ||
    fail "$key= '$(entry_key "$key")' is not the metainfo's $element '$(meta_text "$element" "")'"
  [[ -n $(entry_key "$key\\[ja\\]") && $(entry_key "$key\\[ja\\]") == "$(meta_text "$element" ' xml:lang="ja"')" ]] ||
    fail "$key[ja]= is not the metainfo's Japanese $element"
done
# The manual page reads in any locale: formatted for ASCII the menu items
# keep their readings and no empty brackets stand where Japanese would.
man_ascii=$(zcat "$root/usr/share/man/man6/dosukoi.6.gz" | groff -man -Tascii -ww 2>&1 | col -b)
man_utf8=$(zcat "$root/usr/share/man/man6/dosukoi.6.gz" | groff -man -Tutf8 -ww 2>&1 | col -b)
for reading in "Ima no seiseki" "Baajon jouhou" "Shuuryou"; do
  grep -qF "$reading" <<<"$man_ascii" || fail "the ASCII manual page lacks the reading $reading"
done
! grep -qE '\( *\)|warning' <<<"$man_ascii" || fail "the ASCII manual page has empty brackets or groff warnings"
for name in 今の成績 バージョン情報 終了; do
  grep -qF "($name)" <<<"$man_utf8" || fail "the UTF-8 manual page lacks $name"
done
cmp -s <(sed -n '/^ Permission/,$p' "$root/usr/share/doc/dosukoi/copyright" | sed 's/^ \.\?//') \
  <(sed -n '/^Permission/,$p' "$src/LICENSE") || fail "the copyright file does not carry LICENSE"

game=$root/usr/games/dosukoi
"$src/tests/cli/command_line_test.sh" "$game" "$version" || fail "the installed program's command line"

echo "--- the installed program on a private desktop"
export GAME=$game SHOT=$work/stage.png
"$src/tests/e2e/with_desktop.sh" bash -c '
  set -euo pipefail
  cd /
  "$GAME" &
  game_pid=$!
  trap "kill $game_pid 2>/dev/null || true; wait $game_pid 2>/dev/null || true" EXIT
  # role [shaped]: a window of that role is mapped (and cut to a shape).
  viewable() {
    local id
    for id in $(xwininfo -root -tree | grep -o "^ *0x[0-9a-f]*"); do
      if xprop -id "$id" WM_WINDOW_ROLE 2>/dev/null | grep -q "= \"$1\"" &&
         xwininfo -id "$id" | grep -q "Map State: IsViewable"; then
        [[ -z ${2:-} ]] || xwininfo -shape -id "$id" | grep -q "Window shape extents"
        return
      fi
    done
    return 1
  }
  deadline=$((SECONDS + 30))
  until viewable FrmMbox && viewable FrmBase shaped && viewable frmPlayer shaped; do
    kill -0 $game_pid 2>/dev/null || { echo "the installed game ended before the stage appeared" >&2; exit 1; }
    ((SECONDS < deadline)) || { echo "the stage did not appear within 30 s" >&2; exit 1; }
    sleep 0.2
  done
  sleep 0.5
  import -window root "$SHOT"
  kill -0 $game_pid
' || fail "the installed program did not show the stage"

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "package: $(basename "$deb") built, lint-clean, installs and runs (screenshot: $SHOT)"
