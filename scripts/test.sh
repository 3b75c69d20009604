#!/usr/bin/env bash
# Builds and tests everything: the Windows program cross-built with
# MinGW-w64 (build/windows, its tests under Wine), Release (build/release),
# Debug (build/debug) and AddressSanitizer + UndefinedBehaviorSanitizer
# (build/asan): the presets of CMakePresets.json. Each Linux build runs its
# unit tests and its end-to-end tests on a private X desktop; Release also
# runs the Windows program's end-to-end tests under Wine there. Stops at the
# first failure; the last lines are CTest's summary.
#
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of jobs (default: the cores).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/setup.sh tests windows

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

configure_and_build() {
  local preset=$1
  shift
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs"
}

run_tests() {
  echo "=== ctest build/$1"
  ctest --preset "$1" -j "$jobs"
}

scripts/build-windows.sh
run_tests windows
configure_and_build release -DDOSUKOI_WIN_EXE="$root/build/windows/dosukoi.exe"
run_tests release
configure_and_build debug
run_tests debug
configure_and_build asan
run_tests asan
