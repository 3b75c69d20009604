#!/usr/bin/env bash
# Builds Release (build/release) and writes the downloads into build/package:
#
#   dosukoi_<version>_<arch>.deb    the Debian package (CPack, from cmake --install)
#   dosukoi-<version>-win64.zip     the Windows download, when a Windows build
#                                   exists (build/windows/dosukoi.exe, made by
#                                   scripts/build-windows.sh)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# What the package installs; the tests are not needed for it.
ninja -C build/release -j "$(nproc)" dosukoi compressed_docs >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
out=$root/build/package
mkdir -p "$out"

cpack --config build/release/CPackConfig.cmake -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  exit 1
}
rm -rf "$out/_CPack_Packages"
deb=$out/dosukoi_${version}_$(dpkg --print-architecture).deb
echo "package: wrote $deb"
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" 2>/dev/null || echo "package: lintian reports problems in $deb" >&2
fi

# The Windows download: the program, a read-me in Japanese and English and
# the licence, as text with Windows line ends.
exe=build/windows/dosukoi.exe
winzip=build/windows/dosukoi-$version-win64.zip
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [[ ! -f $exe && -f $winzip ]]; then
  unzip -q -j "$winzip" '*dosukoi.exe' -d "$tmp" && exe=$tmp/dosukoi.exe
fi
if [[ -f $exe ]]; then
  zip=$out/dosukoi-$version-win64.zip
  mkdir "$tmp/dosukoi-$version"
  cp "$exe" "$tmp/dosukoi-$version/dosukoi.exe"
  sed "s/@VERSION@/$version/" packaging/windows/README.txt | sed 's/$/\r/' >"$tmp/dosukoi-$version/README.txt"
  sed 's/$/\r/' LICENSE >"$tmp/dosukoi-$version/LICENSE.txt"
  touch -d "@$(git log -1 --format=%ct 2>/dev/null || date +%s)" "$tmp/dosukoi-$version"/*
  rm -f "$zip"
  (cd "$tmp" && zip -q -X -r "$zip" "dosukoi-$version")
  echo "package: wrote $zip"
else
  echo "package: no Windows build ($exe); skipping the Windows zip (scripts/build-windows.sh makes one)"
fi
