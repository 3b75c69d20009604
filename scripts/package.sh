#!/usr/bin/env bash
# Builds the game preset (the release build without the tests, in build/game:
# Debian's hardening flags from dpkg-buildflags; CMAKE_BUILD_PARALLEL_LEVEL
# jobs, default the cores) and writes the downloads into build/package, the
# same bytes for the same commit (SOURCE_DATE_EPOCH, the last commit's time,
# unless set):
#
#   dosukoi_<version>_<arch>.deb    the Debian package (CPack, from cmake --install)
#   dosukoi-<version>-win64.zip     the Windows download, copied from the
#                                   Windows build when there is one (made by
#                                   scripts/build-windows.sh)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/setup.sh build package
# The same commit gives the same package: every time stamp in it is the last
# commit's.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]] && git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi
cmake --preset game >/dev/null
# What the package installs.
cmake --build --preset game --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target dosukoi compressed_docs >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/game/CMakeCache.txt)
out=$root/build/package
mkdir -p "$out"

cpack --config build/game/CPackConfig.cmake -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  exit 1
}
rm -rf "$out/_CPack_Packages"
deb=$out/dosukoi_${version}_$(dpkg --print-architecture).deb
echo "package: wrote $deb"
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" 2>/dev/null || echo "package: lintian reports problems in $deb" >&2
fi

# The Windows download is the archive the Windows build makes and tests
# (the program, a read-me in Japanese and English, the licence).
winzip=build/windows/dosukoi-$version-win64.zip
if [[ -f $winzip ]]; then
  cp "$winzip" "$out/"
  echo "package: wrote $out/$(basename "$winzip")"
else
  echo "package: no Windows build ($winzip); skipping the Windows zip (scripts/build-windows.sh makes one)"
fi
