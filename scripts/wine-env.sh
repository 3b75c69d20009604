#!/usr/bin/env bash
# Runs a Windows program (or any command that starts Wine) in a private Wine
# prefix, never the user's own: no Mono or Gecko installers, no Wine debug
# output, no menu entries in the user's home, and the faces the forms name
# ("ＭＳ Ｐ明朝", "Arial", "Times New Roman") substituted by the free fonts
# installed by scripts/setup.sh; so is "MS UI Gothic", where Wine's system
# font links look for Japanese glyphs (the popup menu's text).
#
#   scripts/wine-env.sh COMMAND [ARGS...]
#       a temporary prefix for this one command; its wineserver is shut
#       down and the prefix deleted afterwards
#   scripts/wine-env.sh --prefix DIR COMMAND [ARGS...]
#       the shared prefix DIR, created first if it is missing (safe when
#       several commands start at once); it and its wineserver are left for
#       the next command
#   scripts/wine-env.sh --create DIR     create the shared prefix DIR
#   scripts/wine-env.sh --destroy DIR    shut its wineserver down, delete it
#   scripts/wine-env.sh --bare --create DIR (or --bare --prefix DIR ...)
#       a shared prefix DIR like a Windows without the faces the forms
#       name: no font substitutes, and every command in it sees none of the
#       system's fonts, only Wine's own
#
# A COMMAND ending in .exe is started with wine; anything else runs as it is
# with WINEPREFIX set. The exit status is the command's. Carriage returns at
# the ends of a program's output lines are dropped.
set -euo pipefail

usage() {
  sed -n "8,24p" "${BASH_SOURCE[0]}" | sed "s/^# \{0,1\}//" >&2
  exit 2
}

# Marks a prefix as completely set up; a prefix without it is made again.
readonly kReady=.dosukoi-prefix-ready
# In a bare prefix: the fontconfig setup that lists no font directory.
readonly kBareFonts=bare-fonts.conf
bare=false

export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINELOADERNOEXEC

for tool in wine wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "wine-env: $tool not found; scripts/setup.sh windows installs Wine" >&2
    exit 1
  fi
done

# The font substitutes as a registry file: regedit wants UTF-16 with a BOM.
write_font_substitutes() {
  local key='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
  {
    printf '\xff\xfe'
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[%s]\r\n' "$key" |
      iconv -f UTF-8 -t UTF-16LE
    printf '"%s"="%s"\r\n' \
      'ＭＳ Ｐ明朝' IPAPMincho \
      Arial 'Liberation Sans' \
      'Times New Roman' 'Liberation Serif' \
      'MS UI Gothic' IPAPMincho | iconv -f UTF-8 -t UTF-16LE
  } >"$1"
}

# create_prefix DIR: a new prefix in DIR (removed first if half made).
create_prefix() {
  local dir=$1
  remove_prefix "$dir"
  mkdir -p "$dir"
  if $bare; then
    printf '<?xml version="1.0"?>\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n' \
      "$dir/fontconfig-cache" >"$dir/$kBareFonts"
  fi
  # Independent of the caller's display: the prefix is made without one.
  (
    unset DISPLAY WAYLAND_DISPLAY
    export WINEPREFIX=$dir
    use_prefix_fonts "$dir"
    if ! wineboot --init >"$dir/wineboot.log" 2>&1; then
      echo "wine-env: wineboot failed in $dir:" >&2
      cat "$dir/wineboot.log" >&2
      exit 1
    fi
    [[ -f $dir/$kBareFonts ]] && exit 0
    write_font_substitutes "$dir/drive_c/font-substitutes.reg"
    if ! wine regedit /S 'C:\font-substitutes.reg' >>"$dir/wineboot.log" 2>&1; then
      echo "wine-env: could not write the font substitutes in $dir" >&2
      exit 1
    fi
  )
  # The first program of a server's session fixes the display of the whole
  # session: the next command starts a session of its own.
  stop_server "$dir"
  touch "$dir/$kReady"
}

# A bare prefix's programs see no font of the system (fontconfig's).
use_prefix_fonts() {
  if [[ -f $1/$kBareFonts ]]; then
    export FONTCONFIG_FILE=$1/$kBareFonts
  fi
}

# ensure_prefix DIR: DIR is a complete prefix when this returns. The first
# of several concurrent callers makes it; the others wait on the lock.
ensure_prefix() {
  local dir=$1
  [[ -f $dir/$kReady ]] && return 0
  mkdir -p "$(dirname "$dir")"
  exec 9>"$dir.lock"
  flock 9
  [[ -f $dir/$kReady ]] || create_prefix "$dir"
  exec 9>&-
}

stop_server() {
  WINEPREFIX=$1 wineserver -k 2>/dev/null || true
  WINEPREFIX=$1 wineserver -w 2>/dev/null || true
}

# A wineserver keeps its socket in $TMPDIR/wine-*/server-<device>-<inode of
# the prefix>, which stays behind when the prefix goes.
server_key() {
  printf 'server-%s-%x' "$(stat -c %D "$1")" "$(stat -c %i "$1")"
}

remove_prefix() {
  local dir=$1 key sockets
  [[ -d $dir ]] || return 0
  key=$(server_key "$dir")
  stop_server "$dir"
  rm -rf "$dir"
  for sockets in "${TMPDIR:-/tmp}"/wine-*/"$key"; do
    [[ -d $sockets ]] || continue
    rm -rf "$sockets"
    rmdir "$(dirname "$sockets")" 2>/dev/null || true
  done
}

destroy_prefix() {
  remove_prefix "$1"
  rm -f "$1.lock"
}

run() {
  local status=0
  case ${1,,} in
    *.exe)
      wine "$@" | sed -u 's/\r$//' || status=$?
      ;;
    *)
      "$@" || status=$?
      ;;
  esac
  return "$status"
}

(($#)) || usage
if [[ $1 == --bare ]]; then
  bare=true
  shift
  (($#)) || usage
fi
case $1 in
  --create)
    (($# == 2)) || usage
    ensure_prefix "$(realpath -m "$2")"
    ;;
  --destroy)
    (($# == 2)) || usage
    destroy_prefix "$(realpath -m "$2")"
    ;;
  --prefix)
    (($# >= 3)) || usage
    dir=$(realpath -m "$2")
    shift 2
    [[ $1 == -- ]] && shift
    ensure_prefix "$dir"
    export WINEPREFIX=$dir
    use_prefix_fonts "$dir"
    run "$@"
    ;;
  -h | --help)
    usage
    ;;
  *)
    [[ $1 == -- ]] && shift
    (($#)) || usage
    dir=$(mktemp -d "${TMPDIR:-/tmp}/dosukoi-wine.XXXXXX")
    trap 'destroy_prefix "$dir"' EXIT
    trap 'exit 130' INT TERM
    create_prefix "$dir"
    export WINEPREFIX=$dir
    run "$@"
    ;;
esac
