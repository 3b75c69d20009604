#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64: installs what is missing
# (scripts/setup.sh build windows), builds the windows preset (Release, into
# build/windows, with cmake/mingw-w64-x86_64.cmake; CMAKE_BUILD_PARALLEL_LEVEL
# jobs, default the cores) and packs
# build/windows/dosukoi-<version>-win64.zip (dosukoi.exe and a read-me).
# The tests of that build run under Wine:
#   ctest --test-dir build/windows --output-on-failure
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/setup.sh build windows

build=build/windows
cmake --preset windows >/dev/null
cmake --build --preset windows --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
zip=$build/dosukoi-$version-win64.zip
if [[ -z $version || ! -f $zip ]]; then
  echo "build-windows: no archive was made (is src/platform/win32 there?)" >&2
  exit 1
fi
echo "build-windows: $root/$zip"
