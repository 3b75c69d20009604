#!/usr/bin/env bash
# A build for players: configured with the preset that scripts/play.sh and
# scripts/package.sh build (BUILD_TESTING off) and with GoogleTest, Google
# Benchmark, XTest and zlib made unfindable, as on a machine with the build
# group alone, the game still configures and builds, and nothing in the build
# links XTest or zlib or names a test, a benchmark or an asset tool.
#
#   tests/build/no_testing_test.sh <source dir> <work dir> <generator>
set -euo pipefail

if (($# != 3)); then
  echo "usage: $0 <source dir> <work dir> <generator>" >&2
  exit 2
fi
src=$1 work=$2 generator=$3
rm -rf "$work"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# An empty XTest include path and library count as searched and not found.
(cd "$src" && cmake --preset game -B "$work" -G "$generator" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON -DX11_Xtst_INCLUDE_PATH= -DX11_Xtst_LIB=) >"$work.configure.log" 2>&1 || {
  cat "$work.configure.log" >&2
  echo "FAIL: the configure without tests needs a package that only the tests need" >&2
  exit 1
}
cmake --build "$work" --target dosukoi >"$work.build.log" 2>&1 || {
  cat "$work.build.log" >&2
  echo "FAIL: the game does not build without the tests" >&2
  exit 1
}
[[ -x $work/dosukoi ]] || fail "no program $work/dosukoi"

targets=$(cmake --build "$work" --target help 2>/dev/null)
for target in unit_tests e2e_tests asset_tool pixmap platform_sim pose_bench bench_probe; do
  ! grep -qw "$target" <<<"$targets" || fail "the build without tests still has the target $target"
done
! grep -rqE -- '-lXtst|libXtst|-lz([^a-z]|$)|libz\.' "$work/build.ninja" || fail "something in the build links XTest or zlib"
grep -q '^BUILD_TESTING:BOOL=OFF$' "$work/CMakeCache.txt" || fail "BUILD_TESTING is not off in the cache"

rm -rf "$work" "$work.configure.log" "$work.build.log"
if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "no_testing: the game builds with BUILD_TESTING off and needs nothing the tests need"
