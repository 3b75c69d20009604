#!/usr/bin/env bash
# The read-me's commands on a machine that has nothing yet: a fresh Debian 12
# minbase root (mmdebstrap, from this machine's own apt sources, with git
# added) gets the committed tree as a clone, and there, as a newcomer types
# them, `scripts/play.sh --virtual` must save a screenshot that shows the
# stage and `scripts/package.sh` must write the package; apt then installs
# the package in the same root and a normal user starts `dosukoi --version`.
# The package is left in <work dir> for debian13_desktops_test.sh.
#
#   tests/fresh/fresh_root_test.sh <source dir> <work dir> <version>
#
# Needs root, mmdebstrap and apt sources for bookworm; without them it fails
# and says why. The root is <work dir>/root. What is mounted into it is made
# new for it (proc, sysfs, a tmpfs on /dev/shm, a private devpts), in a
# mount namespace of its own, so nothing reaches the host's mount table and
# nothing of the host, /dev least of all, is mounted into it. The root is
# removed only when /proc/self/mountinfo shows nothing mounted under it, with
# rm --one-file-system; an unmount that fails leaves it in place and fails
# the test. The host's downloaded packages are copied into the root's apt
# cache, so that apt downloads only what the host has not.
set -euo pipefail

if [[ ${1:-} == --inside ]]; then
  inside=1
  shift
else
  inside=0
fi
if (($# != 3)); then
  echo "usage: $0 <source dir> <work dir> <version>" >&2
  exit 2
fi
src=$1 work=$2 version=$3
root=$work/root
me=$(realpath "${BASH_SOURCE[0]}")

source "$(dirname "$me")/root_common.sh"

# --- inside the private mount and PID namespace ------------------------------
if ((inside)); then
  mapfile -t sources <"$work/sources"
  echo "--- mmdebstrap (minbase and git, from ${sources[*]})"
  started=$SECONDS
  # mmdebstrap mounts nothing (it would bind the host's /dev/shm); the host's
  # downloaded packages that the root will install seed its cache, which is
  # kept.
  mmdebstrap --mode=root --variant=minbase --include=git \
    --skip=chroot/mount --skip=download/empty --skip=cleanup/apt/cache \
    --setup-hook="mkdir -p \"\$1/var/cache/apt/archives\" &&
      { [ ! -s '$work/cached-debs' ] || xargs -a '$work/cached-debs' cp -t \"\$1/var/cache/apt/archives\"; }" \
    bookworm "$root" "${sources[@]}" >"$work/mmdebstrap.log" 2>&1 || {
    tail -n 40 "$work/mmdebstrap.log" >&2
    echo "FAIL: mmdebstrap could not make the root" >&2
    exit 1
  }
  echo "    $((SECONDS - started)) s"
  [[ -s $root/etc/resolv.conf ]] || cp /etc/resolv.conf "$root/etc/resolv.conf"
  # /dev is the root's own: the device nodes mmdebstrap makes where mknod works.
  for node in null zero full random urandom tty; do
    [[ -c $root/dev/$node && ! -L $root/dev/$node ]] || {
      echo "FAIL: this machine cannot make a fresh root: mmdebstrap made no device $root/dev/$node (no mknod here?)" >&2
      exit 1
    }
  done

  trap 'unmount_all; [[ -z $(mounts_under_root) ]] || exit 3' EXIT
  mount_root_filesystems

  status=0
  # The tree as committed, cloned the way a newcomer clones it.
  git -C "$src" bundle create "$root/root/dosukoi.bundle" HEAD 2>"$work/bundle.log" || {
    cat "$work/bundle.log" >&2
    echo "FAIL: cannot bundle the committed tree" >&2
    status=1
  }
  ((status)) || step clone 'git -c advice.detachedHead=false clone dosukoi.bundle dosukoi' || status=1
  ((status)) || step play 'cd dosukoi && scripts/play.sh --virtual' || status=1
  ((status)) || step package 'cd dosukoi && scripts/package.sh' || status=1
  ((status)) || step install "cd dosukoi && apt-get install -y ./build/package/dosukoi_${version}_\$(dpkg --print-architecture).deb" ||
    status=1
  ((status)) || step version 'useradd --create-home player && runuser --login player --command "id -u; dosukoi --version"' ||
    status=1
  if ((status == 0)); then
    [[ $(sed -n 1p "$work/version.log") != 0 ]] || { echo "FAIL: dosukoi --version ran as root" >&2; status=1; }
    [[ $(sed -n 2p "$work/version.log") == "dosukoi $version" ]] ||
      { echo "FAIL: dosukoi --version printed: $(sed -n '2,$p' "$work/version.log")" >&2; status=1; }
  fi
  shot=$root/root/dosukoi/build/stage.png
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
host_checks convert
[[ -z $(git -C "$src" status --porcelain --untracked-files=no) ]] ||
  echo "note: the tree has uncommitted changes; the root gets the last commit"
# apt's own sources: sources.list and the .list and .sources files beside it.
sources=()
if [[ -f /etc/apt/sources.list ]] && grep -qE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list; then
  sources+=(/etc/apt/sources.list)
fi
for file in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [[ -f $file ]] && sources+=("$file")
done
((${#sources[@]})) || cannot "no apt sources in /etc/apt/sources.list or /etc/apt/sources.list.d"
grep -qw bookworm "${sources[@]}" || cannot "no apt source for bookworm (Debian 12) in ${sources[*]}"
printf '%s\n' "${sources[@]}" >"$work/sources"
# The packages of the host's apt cache that the root's commands will install:
# copying all of it would take longer than fetching what it saves.
wanted=$(bash -c "source <(sed -n '/^BUILD=(/,/^)/p; /^DESKTOP=(/,/^)/p; /^PACKAGE=(/,/^)/p' '$src/scripts/setup.sh')
  echo git \${BUILD[*]} \${DESKTOP[*]} \${PACKAGE[*]}")
# shellcheck disable=SC2086 # a list of package names
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces --no-enhances \
  $wanted 2>/dev/null | grep -v '^ ' | tr -d '<>' | sort -u >"$work/wanted" || true
find /var/cache/apt/archives -maxdepth 1 -name '*.deb' |
  awk 'NR == FNR {wanted[$0]; next} {name = $0; sub(/.*\//, "", name); sub(/_.*/, "", name)} name in wanted' \
    "$work/wanted" - >"$work/cached-debs"

rm -f "$work/stage.png"
clear_old_root

started=$SECONDS
status=0
unshare --mount --propagation private --pid --fork -- bash "$me" --inside "$src" "$work" "$version" || status=$?

remove_root "$status" "the read-me's commands in the fresh root"

if ((status == 0)); then
  # The stage in the screenshot: the ring stands centred on the work area's
  # bottom edge, just above the 30-pixel panel of the 1280x800 desktop, and
  # the message box above it; the desktop colour everywhere far from it.
  if [[ ! -f $work/stage.png ]]; then
    fail "scripts/play.sh --virtual saved no screenshot"
  else
    while read -r problem; do fail "$problem"; done < <(stage_picture_problems "$work/stage.png")
  fi
fi

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "fresh_root: on a fresh Debian 12 root the read-me's commands play, package and install the game" \
  "($((SECONDS - started)) s)"
