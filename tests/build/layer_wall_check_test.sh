#!/usr/bin/env bash
# The source check of the layer wall (layer_wall_test.sh) on a small tree:
# each way a compiler accepts to include a game file from a platform file,
# other than through the include roots, is refused, and ordinary includes,
# comments and strings that only look like includes pass.
#
#   tests/build/layer_wall_check_test.sh WORK_DIR
set -euo pipefail

check=$(dirname "$(realpath "$0")")/layer_wall_test.sh
work=$(realpath -m "$1")
tree=$work/tree
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# file under src/platform | text (printf %b: \n a new line, \\ a backslash) | refused or passes
cases=(
  'qt/x.cpp|#include "../../game/bout/rules.h"|refused'
  'x.cpp|#include "../game/bout/rules.h"|refused'
  'qt/x.h|#pragma once\n#include "../../game/bout/rules.h"|refused'
  'qt/x.cpp|#include <platform/../game/bout/rules.h>|refused'
  'qt/x.cpp|#include "../game/stage/identity.h"|refused'
  'qt/x.cpp|#include <../game/stage/identity.h>|refused'
  'qt/x.cpp|#define H "../../game/sprites/outlines.h"\n#include H|refused'
  'qt/x.cpp|#define S(x) #x\n#define T(x) S(x)\n#include T(platform/platform.h)|refused'
  'qt/x.cpp|#include_next "../../game/bout/rules.h"|refused'
  'qt/x.cpp|#import "../../game/bout/rules.h"|refused'
  'qt/x.cpp|  %:  include "../../game/bout/rules.h"|refused'
  'qt/x.cpp|#/* a comment */include "../../game/bout/rules.h"|refused'
  'qt/x.cpp|#include /* a comment */ "../../game/bout/rules.h"|refused'
  'qt/x.cpp|#inc\\\nlude "../../game/bout/rules.h"|refused'
  'qt/x.cpp|#include "../..\\\n/game/bout/rules.h"|refused'
  'qt/x.cpp|#include "..\\..\\game\\bout\\rules.h"|refused'
  'qt/x.cpp|#include "@TREE@/src/game/bout/rules.h"|refused'
  'qt/x.cpp|#include <@TREE@/src/game/bout/rules.h>|refused'
  'qt/x.cpp|#include "stage/stage.h"|refused'
  'qt/x.cpp|#include "stage/identity.h"|refused'
  'qt/x.cpp|#include <game/stage/stage.h>|refused'
  'win32/x.inl|#include "../../game/bout/rules.h"|refused'
  'qt/x.cpp|const char* a = "/*";\n#include "../../game/bout/rules.h"\nconst char* b = "*/";|refused'
  'qt/x.cpp|int n = 1\x27000;\n#include "../../game/bout/rules.h"\nchar c = \x27/\x27;|refused'
  'qt/x.cpp|const char* r = R"(a"/*)";\n#include "../../game/bout/rules.h"\n// */|refused'
  'qt/x.cpp|#include "platform/platform.h"\n#include "platform/qt/x11.h"\n#include <vector>|passes'
  'qt/x.cpp|// #include "../../game/bout/rules.h"\n/* #include H\n#include "../game/x.h" */|passes'
  'qt/x.cpp|const char* a = "#include \\"../game/x.h\\"";\n#if __has_include(<vector>)\n#endif|passes'
)

run_check() {
  "$check" "$tree" >"$work/out.txt" 2>&1
}

make_tree() {
  rm -rf "$tree"
  mkdir -p "$tree/src/game/bout" "$tree/src/game/sprites" "$tree/src/game/stage" "$tree/src/platform/qt" \
    "$tree/src/platform/win32"
  touch "$tree/src/game/bout/rules.h" "$tree/src/game/sprites/outlines.h" "$tree/src/game/stage/stage.h" \
    "$tree/src/game/stage/identity.h.in" "$tree/src/platform/platform.h" "$tree/src/platform/qt/x11.h"
}

for entry in "${cases[@]}"; do
  IFS='|' read -r file text expected <<<"$entry"
  make_tree
  printf '%b\n' "${text//@TREE@/$tree}" >"$tree/src/platform/$file"
  what="$file: $(head -c 200 "$tree/src/platform/$file" | tr '\n' ' ')"
  if run_check; then
    [[ $expected == passes ]] || fail "not refused: $what"
  elif [[ $expected == passes ]]; then
    fail "refused: $what: $(cat "$work/out.txt")"
  elif ! grep -q "platform/$file" "$work/out.txt"; then
    fail "refused without naming platform/$file: $what: $(cat "$work/out.txt")"
  fi
done

# A link in the layer that leads to the game.
make_tree
ln -s ../game/bout/rules.h "$tree/src/platform/rules.h"
! run_check || fail "not refused: a link src/platform/rules.h to the game's bout/rules.h"

rm -rf "$work"
if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "layer wall check: every way round the include roots is refused, and ordinary includes pass"
