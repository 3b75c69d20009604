#!/usr/bin/env bash
# Builds and tests everything: the Windows program cross-built with
# MinGW-w64 (build/windows, its tests under Wine), Release (build/release),
# Debug (build/debug) and AddressSanitizer + UndefinedBehaviorSanitizer
# (build/asan). Each Linux build runs its unit tests and its end-to-end tests
# on a private X desktop; Release also runs the Windows program's end-to-end
# tests under Wine there. Stops at the first failure; the last lines are
# CTest's summary.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/setup.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
export ASAN_OPTIONS="abort_on_error=0:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  ninja -C "$dir" -j "$jobs"
}

run_tests() {
  local dir=$1
  echo "=== ctest $dir"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900
}

scripts/build-windows.sh
run_tests build/windows
configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DDOSUKOI_DPKG_BUILDFLAGS=ON -DDOSUKOI_WIN_EXE="$root/build/windows/src/platform/win32/dosukoi.exe"
run_tests build/release
configure_and_build build/debug -DCMAKE_BUILD_TYPE=Debug -DDOSUKOI_BENCH=OFF
run_tests build/debug
configure_and_build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOSUKOI_SANITIZE=ON -DDOSUKOI_BENCH=OFF
run_tests build/asan
