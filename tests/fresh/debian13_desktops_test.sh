#!/usr/bin/env bash
# The game on Debian 13's desktops: a fresh Debian 13 (trixie) minbase root,
# made as fresh_root_test.sh makes its Debian 12 one (mmdebstrap, the
# machine's own Debian mirrors with bookworm read as trixie, git added), gets
# the committed tree as a clone; there `scripts/setup.sh tests` installs
# Debian 13's packages, the game and the end-to-end tests are built, and the
# suites of the stage, the shapes, the menu and its picks, the clicks and
# the waggle run on mutter 48 (Wayland, its own pointer; the screen through
# its ScreenCast API), KWin 6 with plasmashell (its fake input; the floating
# panel in a picture of KWin nested in sway), XFCE 4.20 with its compositor
# and i3 4.24 with i3bar. The package built on Debian 12 (the Release
# build's, tests/package) is installed with apt first, into the bare root,
# and at the end a normal user gets its
# version and its stage on a private desktop.
#
#   tests/fresh/debian13_desktops_test.sh <source dir> <work dir> <package dir> <version>
#
# <package dir> holds dosukoi_<version>_<arch>.deb.
# Needs root, mmdebstrap and an apt source for bookworm from which trixie
# can be had; the root is <work dir>/root, by the rules of root_common.sh.
# Each step's output is kept in <work dir>/<step>.log.
set -euo pipefail

if [[ ${1:-} == --inside ]]; then
  inside=1
  shift
else
  inside=0
fi
if (($# != 4)); then
  echo "usage: $0 <source dir> <work dir> <package dir> <version>" >&2
  exit 2
fi
src=$1 work=$2 package=$3/dosukoi_$4_$(dpkg --print-architecture).deb version=$4
root=$work/root
me=$(realpath "${BASH_SOURCE[0]}")

source "$(dirname "$me")/root_common.sh"

# The end-to-end entries run in the root: CTest's names in the Release build.
# The menu in every phase runs on KWin's session; on mutter's the menu and its
# picks are those of OnePressOnWayland in e2e_mutter (the host's mutter runs
# every phase).
readonly SUITES='^(e2e_mutter|e2e_compositor_mutter_wayland|e2e_menu_phases_kwin|e2e_plasma_panel|e2e_workarea_xfce|e2e_compositor_xfwm4|e2e_i3|e2e_workarea_i3)$'
# Each of them must be there: a desktop whose packages are missing leaves
# its entry out of the build.
readonly SUITE_COUNT=8

# --- inside the private mount and PID namespace ------------------------------
if ((inside)); then
  mapfile -t sources < <(find "$work/sources" -type f | sort)
  echo "--- mmdebstrap (trixie minbase and git, from ${sources[*]})"
  started=$SECONDS
  mmdebstrap --mode=root --variant=minbase --include=git --skip=chroot/mount \
    trixie "$root" "${sources[@]}" >"$work/mmdebstrap.log" 2>&1 || {
    tail -n 40 "$work/mmdebstrap.log" >&2
    echo "FAIL: mmdebstrap could not make the root" >&2
    exit 1
  }
  echo "    $((SECONDS - started)) s"
  [[ -s $root/etc/resolv.conf ]] || cp /etc/resolv.conf "$root/etc/resolv.conf"
  # A root thrown away at the end: dpkg need not sync every file, nor man-db
  # index every manual page it installs.
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
  chroot "$root" /bin/sh -c 'echo "man-db man-db/auto-update boolean false" | debconf-set-selections' || true
  for node in null zero full random urandom tty; do
    [[ -c $root/dev/$node && ! -L $root/dev/$node ]] || {
      echo "FAIL: this machine cannot make a fresh root: mmdebstrap made no device $root/dev/$node (no mknod here?)" >&2
      exit 1
    }
  done
  trap 'unmount_all; [[ -z $(mounts_under_root) ]] || exit 3' EXIT
  mount_root_filesystems

  status=0
  git -C "$src" bundle create "$root/root/dosukoi.bundle" HEAD 2>"$work/bundle.log" || {
    cat "$work/bundle.log" >&2
    echo "FAIL: cannot bundle the committed tree" >&2
    status=1
  }
  cp "$package" "$root/root/"
  ((status)) || step clone 'git -c advice.detachedHead=false clone dosukoi.bundle dosukoi' || status=1
  # The package of Debian 12 first, so that apt finds its dependencies among
  # Debian 13's packages in a root that has none of them yet (mmdebstrap
  # leaves no package lists: apt reads them first, as on a user's machine).
  ((status)) || step install "apt-get update -q && apt-get install -y ./$(basename "$package")" || status=1
  ((status)) || step setup 'cd dosukoi && scripts/setup.sh tests' || status=1
  # What the suites need: the program, the test program and its helpers.
  ((status)) || step build 'cd dosukoi && cmake --preset release >/dev/null &&
    cmake --build --preset release --target dosukoi e2e_tests e2e_no_shape kwin_pointer' || status=1
  ((status)) || step suites "cd dosukoi && ctest --preset release -N -R '$SUITES' | grep -c '^ *Test *#' | grep -qx $SUITE_COUNT &&
    ctest --preset release -R '$SUITES' -j 2 --output-on-failure" || status=1
  if ((status == 0)); then
    grep -E '^ *[0-9]+/[0-9]+ Test' "$work/suites.log" | sed 's/^/    /'
  fi
  # The package of Debian 12, run by a normal user of Debian 13.
  cat >"$root/root/stage-as-user.sh" <<'SH'
set -euo pipefail
dosukoi --version
/root/dosukoi/tests/e2e/with_desktop.sh bash -c '
  dosukoi &
  game=$!
  trap "kill $game 2>/dev/null || true" EXIT
  for i in $(seq 150); do
    if xwininfo -root -tree | grep -q "\"Form1\": (\"dosukoi\""; then break; fi
    sleep 0.2
  done
  sleep 2
  import -window root "$HOME/stage.png"'
SH
  ((status)) || step user 'useradd --create-home player && chmod 755 /root &&
    runuser --login player --command "id -u; bash /root/stage-as-user.sh"' || status=1
  if ((status == 0)); then
    [[ $(sed -n 1p "$work/user.log") != 0 ]] || { echo "FAIL: the package ran as root" >&2; status=1; }
    grep -qx "dosukoi $version" "$work/user.log" ||
      { echo "FAIL: dosukoi --version printed: $(sed -n '2p' "$work/user.log")" >&2; status=1; }
  fi
  shot=$root/home/player/stage.png
  if [[ -f $shot && ! -L $shot ]]; then cp "$shot" "$work/stage.png"; fi

  trap - EXIT
  unmount_all
  if [[ -n $(mounts_under_root) ]]; then
    echo "FAIL: still mounted under the root: $(mounts_under_root | tr '\n' ' ')" >&2
    exit 3
  fi
  exit "$status"
fi

# --- on the host --------------------------------------------------------------
host_checks convert dpkg
[[ -f $package ]] || cannot "no package $package (the Release build's package test writes it)"
package=$(realpath "$package")
# The machine's Debian sources, bookworm read as trixie: the same mirrors and
# keys (Debian's keyring holds trixie's).
rm -rf "$work/sources"
mkdir -p "$work/sources"
n=0
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [[ -f $file ]] && grep -qw bookworm "$file" || continue
  n=$((n + 1))
  sed 's/\bbookworm\b/trixie/g' "$file" >"$work/sources/$n-${file##*/}"
done
((n)) || cannot "no apt source for bookworm (Debian 12) to read as trixie in /etc/apt"
rm -f "$work/stage.png"
clear_old_root

started=$SECONDS
status=0
unshare --mount --propagation private --pid --fork -- bash "$me" --inside "$src" "$work" "$(dirname "$package")" "$version" ||
  status=$?

remove_root "$status" "the game on Debian 13's desktops"

if ((status == 0)); then
  if [[ ! -f $work/stage.png ]]; then
    fail "the user's game left no screenshot"
  else
    while read -r problem; do fail "the Debian 12 package on Debian 13: $problem"; done < <(stage_picture_problems "$work/stage.png")
  fi
fi

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "debian13_desktops: on a fresh Debian 13 root the suites pass on mutter 48, KWin 6 with plasmashell," \
  "XFCE 4.20 and i3 4.24, and the Debian 12 package runs for a user ($((SECONDS - started)) s)"
