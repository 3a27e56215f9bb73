#!/usr/bin/env bash
# Runs CI (.ci/run) on a brand-new minimal Debian 12 with nothing installed
# but what the project's own scripts install: the check that no package the
# project needs was only ever installed by hand.
#
# The minimal root (debootstrap --variant=minbase) is built once and kept in
# ~/.cache/orvane-fresh/base; every run works on a fresh copy of it holding a
# clean clone of the current commit (uncommitted changes are not checked).
# Downloaded packages are kept between runs in ~/.cache/orvane-fresh/apt so a
# rerun does not fetch them again; they are installed afresh every time.
#
# Usage: scripts/fresh-check.sh        (as root, or with sudo rights)
# Exits with .ci/run's status.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
cache="${ORVANE_FRESH_CACHE:-$HOME/.cache/orvane-fresh}"
base="$cache/base"
suite=bookworm

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=ORVANE_FRESH_CACHE bash "$0" "$@"
fi

# The Debian archive apt on this machine already uses (no other host is asked).
debian_archive() {
  local uri
  uri="$(grep -rhs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' | grep -m1 '/debian/\?$' || true)"
  if [ -z "$uri" ]; then
    uri="$(grep -hs '^deb ' /etc/apt/sources.list | awk '{print $2}' | grep -m1 '/debian/\?$' || true)"
  fi
  [ -n "$uri" ] || { echo "fresh-check: no Debian archive in apt's sources" >&2; exit 1; }
  printf '%s\n' "$uri"
}

build_base() {
  [ -f "$base/.complete" ] && return
  command -v debootstrap >/dev/null || {
    echo "==> installing debootstrap"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
  }
  local archive
  archive="$(debian_archive)"
  echo "==> building a minimal Debian 12 root in $base from $archive (once)"
  rm -rf "$base"
  mkdir -p "$base"
  debootstrap --variant=minbase "$suite" "$base" "$archive"
  # The same suites as a normal Debian 12: the release, its updates and security.
  local security="${archive%/debian*}/debian-security"
  rm -f "$base/etc/apt/sources.list"
  cat >"$base/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $archive
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  # Keep downloaded packages in the archive folder (bind-mounted from the cache).
  rm -f "$base/etc/apt/apt.conf.d/docker-clean"
  touch "$base/.complete"
}

build_base

run="$(mktemp -d "$cache/run.XXXXXX")"
root="$run/root"
mounted=()

cleanup() {
  local status=$? i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  # Never delete through a mount that is still there.
  if grep -qsF " $root" /proc/mounts; then
    echo "fresh-check: $root still has mounts; left in place" >&2
  else
    rm -rf "$run"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mount_at() {  # mount_at TARGET MOUNT-ARGS...
  local target="$1"
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}

echo "==> copying the root and a clean clone of $(git -C "$repo" rev-parse --short HEAD)"
cp -a "$base" "$root"
git clone -q --no-hardlinks "$repo" "$root/work/project"
git -C "$root/work/project" checkout -q --detach "$(git -C "$repo" rev-parse HEAD)"
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

# The root as a mount of its own, so the mount table inside has a "/" and
# disk-space queries work; then what programs expect of a running system.
mount_at "$root" --bind "$root"
mount_at "$root/proc" -t proc proc
mount_at "$root/dev" --bind /dev
mount_at "$root/dev/pts" --bind /dev/pts
mkdir -p "$cache/apt"
mount_at "$root/var/cache/apt/archives" --bind "$cache/apt"

echo "==> running .ci/run in the fresh root"
set +e
env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 TERM=dumb \
  chroot "$root" bash -c 'cd /work/project && bash .ci/run'
status=$?
set -e
echo "==> fresh-check: .ci/run exited with $status"
exit "$status"
