#!/usr/bin/env bash
# Fails when a file of the platform layer includes a file by a path that
# climbs ("../game/...", <platform/../game/...>) or starts at the root, through
# a macro (#include NAME), or by a game header's own name ("stage/stage.h",
# which a game file's include roots would find); or when a link in the layer
# leads out of it. The include roots stop the rest
# (PlatformCodeCannotIncludeGameHeaders). Directives are read as the compiler
# reads them: lines spliced, comments a space, "%:" for "#", and #include_next
# and #import as includes.
#
#   tests/build/layer_wall_test.sh SOURCE_DIR
set -euo pipefail

src=$(realpath "$1/src")
bad=0
while IFS= read -r -d '' link; do
  target=$(realpath -m "$link")
  if [[ $target != "$src/platform" && $target != "$src/platform"/* ]]; then
    echo "layer wall: ${link#"$src"/} is a link out of the platform layer, to $target" >&2
    bad=1
  fi
done < <(find "$src/platform" -type l -print0)

find "$src/platform" -type f ! -name CMakeLists.txt ! -name '*.cmake' -print0 |
  xargs -0 -r perl -e '
use strict;
use warnings;
use File::Basename qw(dirname);
my $src = shift @ARGV;
my $game = "$src/game";
my $bad = 0;
for my $file (@ARGV) {
  open(my $in, "<", $file) or die "$file: $!";
  my $text = do { local $/; <$in> };
  close($in);
  $text =~ s/\\\r?\n//g;
  # Literals are kept whole, so that a "/*" or "//" in one starts no comment;
  # names and numbers too, so that a digit separator starts no character.
  $text =~ s{
    ( (?:u8|[uUL])?R"([^()\\\s]{0,16})\(.*?\)\2"
    | [A-Za-z_]\w* | \d[\w.\x27]*
    | "(?:\\.|[^"\\\n])*" | \x27(?:\\.|[^\x27\\\n])*\x27 )
    | /\*.*?\*/ | //[^\n]*
  }{defined $1 ? $1 : " "}gsex;
  my $name = substr($file, length($src) + 1);
  while ($text =~ /^[ \t]*(?:#|%:)[ \t]*(include|include_next|import)\b[ \t]*([^\n]*)/mg) {
    my ($directive, $operand) = ($1, $2);
    $operand =~ s/[ \t]+$//;
    my $why;
    if ($operand !~ /^(?:"([^"]*)"|<([^>]*)>)/) {
      $why = "names its file through a macro";
    } else {
      my $path = defined $1 ? $1 : $2;
      if ($path =~ m{^(?:[/\\]|[A-Za-z]:)}) {
        $why = "starts at the root";
      } elsif ($path =~ m{(?:^|[/\\])\.\.(?:[/\\]|$)}) {
        $why = "climbs out of a folder";
      } elsif ($path =~ m{^(?:src/)?game/} || -e "$game/$path" || -e "$game/$path.in") {
        $why = "names a file of the game";
      }
    }
    if (defined $why) {
      print STDERR "layer wall: $name: #$directive $operand $why\n";
      $bad = 1;
    }
  }
}
exit $bad;
' "$src" || bad=1

if ((bad)); then
  exit 1
fi
echo "layer wall: no platform file includes by a climbing path, from the root, through a macro or a game name"
