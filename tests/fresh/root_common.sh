# shellcheck shell=bash
# Shared by the tests that make a fresh Debian root (fresh_root_test.sh,
# debian13_desktops_test.sh); sourced, not run. They need $root (the root)
# and $work (where the logs go).
#
# The rules for a root: everything runs in a private mount and PID namespace
# of its own; only new instances are mounted into the root (proc, sysfs, a
# tmpfs on /dev/shm, a private devpts), each on a directory of the root that
# is no symbolic link, and no bind mount at all; the root is removed only
# when /proc/self/mountinfo shows nothing mounted under it.

# Mount points under the root, from this process's mount table (the fifth
# field, with octal escapes as the kernel writes them).
mounts_under_root() {
  local escaped=${root//\\/\\134}
  escaped=${escaped// /\\040}
  escaped=${escaped//$'\t'/\\011}
  escaped=${escaped//$'\n'/\\012}
  ROOT=$escaped awk '$5 == ENVIRON["ROOT"] || index($5, ENVIRON["ROOT"] "/") == 1 {print $5}' /proc/self/mountinfo
}

# Runs a command in the root as root, with the environment of a new login
# and nothing of this one's but the number of build jobs.
in_root() {
  local -a env_args=(HOME=/root TERM=dumb LANG=C.UTF-8 LOGNAME=root USER=root
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
  [[ -z ${CMAKE_BUILD_PARALLEL_LEVEL:-} ]] || env_args+=("CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL")
  chroot "$root" /usr/bin/env -i "${env_args[@]}" /bin/bash -c "cd /root && $1"
}

# step NAME COMMAND: runs COMMAND in the root, its output in <work>/NAME.log;
# on failure shows the end of the log.
step() {
  local name=$1 started=$SECONDS
  echo "--- $name"
  if ! in_root "$2" >"$work/$name.log" 2>&1; then
    tail -n 60 "$work/$name.log" >&2
    echo "FAIL: $name (the whole log: $work/$name.log)" >&2
    return 1
  fi
  echo "    $((SECONDS - started)) s"
}

# New instances only, on directories of the root itself: a symbolic link
# there could lead the mount out of it.
mounted=()
mount_new() {
  local type=$1 options=$2 dir=$root/$3
  if [[ -L $dir || ! -d $dir ]]; then
    echo "FAIL: $dir is not a directory of the root" >&2
    return 1
  fi
  mount -t "$type" -o "$options" "$type" "$dir"
  mounted+=("$dir")
}
unmount_all() {
  local i dir pid left=()
  # Whatever the commands left running in the root (its /proc shows this
  # namespace's processes only, and this shell is 1).
  for dir in "$root"/proc/[0-9]*; do
    pid=${dir##*/}
    [[ ! -d $dir ]] || ((pid == 1)) || left+=("$pid")
  done
  if ((${#left[@]})); then
    echo "ending processes left in the root: ${left[*]}" >&2
    kill -TERM "${left[@]}" 2>/dev/null || true
    sleep 1
    kill -KILL "${left[@]}" 2>/dev/null || true
  fi
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" || echo "FAIL: cannot unmount ${mounted[i]}" >&2
  done
  mounted=()
}

# Mounts what the commands in the root need, by the rules above.
mount_root_filesystems() {
  mount_new proc nosuid,nodev,noexec proc
  mount_new sysfs ro,nosuid,nodev,noexec sys
  mount_new tmpfs nosuid,nodev,mode=1777 dev/shm
  mount_new devpts newinstance,ptmxmode=0666,mode=0620,gid=5,nosuid,noexec dev/pts
}

# What is wrong with a screenshot of the stage on with_desktop.sh's desktop
# (1280x800, a 30-pixel panel at the bottom), one line each: the ring must
# stand centred on the work area's bottom edge and the message box above
# it, with the desktop colour everywhere far from it.
stage_picture_problems() {
  local shot=$1 desktop='#3a6ea5'
  # share X Y W H: the share of the rectangle's pixels that are not the
  # desktop colour.
  share() {
    convert "$shot" -crop "$3x$4+$1+$2" +repage -fill white +opaque "$desktop" -fill black -opaque "$desktop" \
      -colorspace gray -format '%[fx:mean]' info:
  }
  if [[ $(identify -format '%wx%h' "$shot") != 1280x800 ]]; then
    echo "the screenshot is $(identify -format '%wx%h' "$shot"), not the 1280x800 desktop"
    return
  fi
  awk -v s="$(share 0 0 400 400)" 'BEGIN {exit !(s == 0)}' || echo "the screenshot's top left is not the desktop"
  awk -v s="$(share 620 764 40 6)" 'BEGIN {exit !(s == 1)}' || echo "no ring at the bottom centre of the work area"
  awk -v s="$(share 540 630 200 140)" 'BEGIN {exit !(s > 0.05)}' || echo "no stage above the ring"
}

# remove_root STATUS WHAT: after the namespace has ended with STATUS (3: an
# unmount failed), removes the root by the rule above and reports, through
# the caller's fail, a root left in place or commands that failed.
remove_root() {
  local status=$1 what=$2
  echo "--- removing the root"
  if [[ -n $(mounts_under_root) ]]; then
    fail "still mounted under $root, which is left in place: $(mounts_under_root | tr '\n' ' ')"
  elif ((status == 3)); then
    fail "an unmount failed; $root is left in place"
  elif [[ -e $root ]]; then
    rm -rf --one-file-system "$root" || fail "cannot remove $root"
  fi
  ((status == 0 || status == 3)) || fail "$what (status $status)"
}

# --- on the host --------------------------------------------------------------
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
cannot() {
  echo "FAIL: this machine cannot make a fresh root: $*" >&2
  exit 1
}

# host_checks TOOL...: what making a root needs of the machine (root, the
# tools, $src a checkout with a commit); then $src and $work are made whole
# paths, $root set in $work.
host_checks() {
  local tool
  ((EUID == 0)) || cannot "it needs root (mmdebstrap in root mode, chroot and mount)"
  for tool in mmdebstrap unshare chroot git "$@"; do
    command -v "$tool" >/dev/null || cannot "$tool is not on the PATH (scripts/setup.sh tests installs mmdebstrap)"
  done
  git -C "$src" rev-parse --verify -q HEAD >/dev/null || cannot "$src is not a git checkout with a commit"
  src=$(realpath "$src")
  mkdir -p "$work"
  work=$(realpath "$work")
  root=$work/root
}

# A root left by an earlier run goes first, by the rule above; then the
# machine must have room for a new one.
clear_old_root() {
  if [[ -e $root ]]; then
    [[ -z $(mounts_under_root) ]] || cannot "$root is left from an earlier run with something mounted under it"
    rm -rf --one-file-system "$root" || cannot "cannot remove $root, left from an earlier run"
  fi
  local free_kib
  free_kib=$(df --output=avail -k "$work" | tail -1)
  ((free_kib > 10 * 1024 * 1024)) || cannot "less than 10 GiB free in $work"
}
