#!/usr/bin/env bash
# Two builds of one commit give the same Windows zip, byte for byte: the zip
# of this build against one built from a copy of the source tree in another
# folder (the program alone, without the tests, as a release is built).
# Every time in the zip is the last commit's (SOURCE_DATE_EPOCH).
#
#   tests/build/windows_zip_again_test.sh SOURCE_DIR ZIP
set -euo pipefail

src=$(realpath "$1")
zip=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/dosukoi-zip-again.XXXXXX")
trap 'rm -rf "$work"' EXIT
started=$SECONDS

# The copy has no history: it gets the time this build took from it.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null || true)
  [[ -n $SOURCE_DATE_EPOCH ]] || unset SOURCE_DATE_EPOCH
fi
[[ -n ${SOURCE_DATE_EPOCH:-} ]] && export SOURCE_DATE_EPOCH

mkdir "$work/src"
tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/src" -xf -
if ! cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/mingw-w64-x86_64.cmake" >"$work/configure.log" 2>&1; then
  cat "$work/configure.log" >&2
  exit 1
fi
if ! cmake --build "$work/build" --target windows_zip --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" \
  >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  exit 1
fi
again=$work/build/$(basename "$zip")
if ! cmp -s "$zip" "$again"; then
  echo "FAIL: $zip and the one built in another folder differ" >&2
  mkdir "$work/a" "$work/b"
  (cd "$work/a" && cmake -E tar xf "$zip")
  (cd "$work/b" && cmake -E tar xf "$again")
  for f in "$work/a"/*; do
    name=$(basename "$f")
    cmp -s "$f" "$work/b/$name" || { echo "  $name differs, first bytes (offset, here, there):" >&2; cmp -l "$f" "$work/b/$name" | head -5 >&2 || true; }
  done
  /usr/bin/python3 -c 'import sys, zipfile
for p in sys.argv[1:]:
    print(p, [(i.filename, i.date_time, i.external_attr) for i in zipfile.ZipFile(p).infolist()])' "$zip" "$again" >&2
  exit 1
fi
echo "the same $(stat -c %s "$zip") bytes from another folder (${SOURCE_DATE_EPOCH:-no commit time}; $((SECONDS - started)) s)"
