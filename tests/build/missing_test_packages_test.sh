#!/usr/bin/env bash
# With the tests on and a package only they need made unfindable, configuring
# stops in the configure step with one message that names the missing Debian
# packages and what to run, and generates nothing.
#
#   tests/build/missing_test_packages_test.sh <source dir> <work dir> <generator>
set -euo pipefail

if (($# != 3)); then
  echo "usage: $0 <source dir> <work dir> <generator>" >&2
  exit 2
fi
src=$1 work=$2 generator=$3
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# An empty include path and library count as searched and not found.
no_gtest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
no_xtest="-DX11_Xtst_INCLUDE_PATH= -DX11_Xtst_LIB="
no_zlib=-DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON
# GoogleTest without GoogleMock, as libgtest-dev installs it alone: its
# package files and libraries in a prefix of links, without GoogleMock's.
config=$(ls /usr/lib/*/cmake/GTest/GTestConfig.cmake | head -1)
multiarch=$(basename "$(dirname "$(dirname "$(dirname "$config")")")")
gtest_only=$work.gtest-only
rm -rf "$gtest_only"
mkdir -p "$gtest_only/lib/$multiarch/cmake/GTest"
ln -s /usr/include "$gtest_only/include"
ln -s /usr/lib/"$multiarch"/libgtest{,_main}.a "$gtest_only/lib/$multiarch/"
ln -s "$(dirname "$config")"/GTest{Config,ConfigVersion,Targets,Targets-none}.cmake "$gtest_only/lib/$multiarch/cmake/GTest/"
no_gmock=-DGTest_DIR=$gtest_only/lib/$multiarch/cmake/GTest
# case | configure options | the Debian packages the message must name
cases=(
  "GoogleTest|$no_gtest|libgtest-dev libgmock-dev"
  "GoogleMock|$no_gmock|libgmock-dev"
  "XTest|$no_xtest|libxtst-dev"
  "zlib|$no_zlib|zlib1g-dev"
  "all three|$no_gtest $no_xtest $no_zlib|libgtest-dev libgmock-dev libxtst-dev zlib1g-dev"
)
all_packages=(libgtest-dev libgmock-dev libxtst-dev zlib1g-dev)

for entry in "${cases[@]}"; do
  IFS='|' read -r name options packages <<<"$entry"
  rm -rf "$work"
  read -ra args <<<"$options"
  status=0
  cmake -S "$src" -B "$work" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON "${args[@]}" \
    >"$work.log" 2>&1 || status=$?
  # CMake wraps the message; read it as one line.
  text=$(tr -s ' \n' '  ' <"$work.log")
  what="without $name" before=$failures
  ((status != 0)) || fail "$what: configuring succeeded"
  [[ $(grep -c 'CMake Error' "$work.log") == 1 ]] || fail "$what: not exactly one error"
  grep -q 'Configuring incomplete' "$work.log" || fail "$what: not stopped in the configure step"
  ! grep -qiE 'generat(e|ing)' "$work.log" || fail "$what: the generate step ran"
  [[ ! -e $work/build.ninja && ! -e $work/Makefile ]] || fail "$what: build files were written"
  message='The tests need Debian packages that are not installed: '
  [[ $text == *"$message"* ]] || fail "$what: no message naming the missing packages"
  missing=${text#*"$message"}
  missing=${missing%%. Install*}
  for pkg in "${all_packages[@]}"; do
    if [[ " $packages " == *" $pkg "* ]]; then
      grep -qw -- "$pkg" <<<"$missing" || fail "$what: the message does not name $pkg: $missing"
    else
      ! grep -qw -- "$pkg" <<<"$missing" || fail "$what: the message names $pkg, which is there: $missing"
    fi
  done
  [[ $text == *"scripts/setup.sh tests"* && $text == *"-DBUILD_TESTING=OFF"* ]] ||
    fail "$what: the message does not say what to run"
  ((failures == before)) || cat "$work.log" >&2
done

rm -rf "$work" "$work.log" "$gtest_only"
if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "missing_test_packages: each missing test package stops the configure with one message naming it"
