#!/usr/bin/env bash
# Fails when a file of the platform layer names a file of the game by a path
# relative to itself ("../game/...", "../../game/stage/stage.h"), which no
# include root can stop.
#
#   tests/build/layer_wall_test.sh SOURCE_DIR
set -euo pipefail

src=$(realpath "$1/src")
game=$src/game
bad=0
while IFS= read -r -d '' file; do
  dir=$(dirname "$file")
  while IFS= read -r name; do
    target=$(realpath -m "$dir/$name")
    if [[ $target == "$game" || $target == "$game"/* ]]; then
      echo "layer wall: ${file#"$src"/} includes \"$name\", a file of the game" >&2
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src/platform" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.rc' -o -name '*.in' \) -print0)
if ((bad)); then
  exit 1
fi
echo "layer wall: no platform file names a game file by a relative path"
