#!/usr/bin/env bash
# Makes, or finds already made, the sysroot of each Debian architecture
# given: a directory of that architecture's bookworm packages, extracted by
# mmdebstrap --variant=extract, that the cross compiler builds against
# (--sysroot) and qemu-user runs the programs from (-L). Prints each one's
# path, one a line, in the order given; fails if any could not be made.
#   scripts/sysroot.sh ARCH...
# The host's own package database never sees these packages, so a foreign
# architecture that the security archive no longer serves cannot hold back,
# or be held back by, the host's own updated libraries.
#
# A sysroot is made once per machine and reused while its recipe is the same:
# it lives in VEXA_SYSROOT_CACHE, else /var/cache/vexa/sysroots as root,
# else ~/.cache/vexa/sysroots, named for its architecture and a hash of the
# architecture and this script (which holds the suite, the packages and every
# step). It is made in a directory beside it and renamed into place only when
# whole, under a lock, so that a killed run leaves nothing that looks made and
# two runs at once make it once.
set -euo pipefail
self=$(realpath "$0")

suite=bookworm
# What the builds and their tests need of each architecture: the C and C++
# libraries for GCC 12, bookworm's cross compilers; GLUT, GLU and GL with
# Mesa's drivers, which the i386 GL tests draw with; GoogleTest; and libpng,
# MPFR and GMP for vexa_render.
packages=(libc6-dev libstdc++-12-dev freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri
          libgtest-dev libpng-dev libmpfr-dev libgmp-dev)

if [ $# -eq 0 ]; then
  echo "usage: scripts/sysroot.sh ARCH..." >&2
  exit 2
fi
if [ -n "${VEXA_SYSROOT_CACHE:-}" ]; then
  cache=$VEXA_SYSROOT_CACHE
elif [ "$(id -u)" -eq 0 ]; then
  cache=/var/cache/vexa/sysroots
else
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/vexa/sysroots
fi
for tool in mmdebstrap dpkg-deb flock; do
  if ! command -v "$tool" >/dev/null; then
    echo "sysroot: FAILED: $tool is not installed (scripts/setup.sh --cross installs it)" >&2
    exit 1
  fi
done
mkdir -p "$cache"

# The directories that merged /usr makes links into /usr, as debootstrap lays
# them out for each architecture; the extract variant makes no links itself,
# and a bookworm system has them.
mergedDirs() {
  case $1 in
    i386) echo bin sbin lib lib64 libx32 ;;
    mips64el) echo bin sbin lib lib32 lib64 libo32 ;;
    mipsel) echo bin sbin lib lib32 lib64 ;;
    ppc64el) echo bin sbin lib lib64 ;;
    s390x) echo bin sbin lib lib32 ;;
    *) echo bin sbin lib ;;
  esac
}

# The symbols and shlibs files of every extracted package, gathered where
# dpkg-shlibdeps looks for those of libraries that no installed package
# owns: DEBIAN/ at the root of the tree they are found in. A soname given
# twice would leave the choice between them to the order of the files.
gatherSharedLibraryInfo() {
  local root=$1 deb control
  control=$(mktemp -d)
  mkdir "$root/DEBIAN"
  : >"$root/DEBIAN/symbols"
  : >"$root/DEBIAN/shlibs"
  for deb in "$root"/var/cache/apt/archives/*.deb; do
    rm -rf "${control:?}"/*
    dpkg-deb --control "$deb" "$control"
    [ -f "$control/symbols" ] && sed -e '$a\' "$control/symbols" >>"$root/DEBIAN/symbols"
    [ -f "$control/shlibs" ] && sed -e '$a\' "$control/shlibs" >>"$root/DEBIAN/shlibs"
    dpkg-deb --show --showformat '${Package} ${Version}\n' "$deb" >>"$root/DEBIAN/packages"
  done
  rm -rf "$control"
  local twice
  twice=$(grep -h '^[^ #|*]' "$root/DEBIAN/symbols" | cut -d' ' -f1 | sort | uniq -d)
  if [ -n "$twice" ]; then
    echo "sysroot: FAILED: more than one package's symbols file holds: $twice" >&2
    return 1
  fi
}

# Absolute links point into the host once the tree is a sysroot: the
# compiler would link against the host's files and qemu would find no
# loader (ppc64el's /lib64/ld64.so.2 -> /lib/powerpc64le-linux-gnu/ld64.so.2).
# Each becomes the same link relative to where it stands.
relativeLinks() {
  local root=$1 link target
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -s -m --relative-to="$(dirname "/${link#"$root"/}")" "$target")" "$link"
  done < <(find "$root" -type l -lname '/*' -print0)
  if [ -n "$(find "$root" -type l -lname '/*' -print -quit)" ]; then
    echo "sysroot: FAILED: absolute links left in $root" >&2
    return 1
  fi
}

# apt's own lines when the archive cannot give a package, naming it.
unavailable() {
  grep -E "^E: (Unable to locate package|Package '.*' has no installation candidate|Unable to correct problems)|^ +[^ ]+ : (Pre)?Depends: .* (is not installable|is not going to be installed)|^E: Version '.*' for '.*' was not found" "$1"
}

# One architecture's sysroot, made into PARTIAL: mmdebstrap extracts the
# packages and keeps the .deb files for their symbols and shlibs, which then
# go; any device nodes go too, so that /dev is the host's under qemu. The
# extract variant runs no maintainer script, so no chroot is needed
# (chrootless), and a user without root or subordinate ids can make it too.
# Network failures are tried again; a package the archive lacks is not.
extract() {
  local arch=$1 partial=$2 log=$3 try dirs
  dirs=$(mergedDirs "$arch")
  for try in 1 2 3; do
    rm -rf "$partial"
    mkdir "$partial"
    if mmdebstrap --mode=chrootless --variant=extract --architectures="$arch" --include="${packages[*]}" \
        --skip=cleanup/apt/cache \
        --setup-hook="for d in $dirs; do ln -s usr/\$d \"\$1/\$d\"; mkdir -p \"\$1/usr/\$d\"; done" \
        "$suite" "$partial" >"$log" 2>&1; then
      return 0
    fi
    if unavailable "$log" >/dev/null; then
      echo "sysroot: FAILED: $arch: the $suite archive cannot give every package of ${packages[*]}; apt said:" >&2
      unavailable "$log" | sed 's/^/  /' >&2
      rm -rf "$partial"
      return 1
    fi
    [ "$try" -lt 3 ] && echo "sysroot: $arch: mmdebstrap failed; trying again in $((try * 10)) s" >&2 && sleep $((try * 10))
  done
  echo "sysroot: FAILED: $arch: mmdebstrap failed three times; its last lines:" >&2
  tail -n 20 "$log" | sed 's/^/  /' >&2
  rm -rf "$partial"
  return 1
}

# ARCH: the path of its sysroot, made first where missing.
sysroot() {
  local arch=$1 key dir multiarch lock
  if ! multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null); then
    echo "sysroot: FAILED: $arch is not a Debian architecture" >&2
    return 1
  fi
  key=$( (echo "$arch"; cat "$self") | sha256sum | cut -c1-16)
  dir=$cache/$arch-$key
  exec {lock}>"$dir.lock"
  flock "$lock"
  if [ ! -d "$dir" ]; then
    local begun downloaded partial=$dir.partial log=$dir.log
    begun=$(date +%s)
    echo "sysroot: making $dir ($arch: ${packages[*]})" >&2
    extract "$arch" "$partial" "$log"
    gatherSharedLibraryInfo "$partial"
    downloaded=$(du -sh "$partial/var/cache/apt/archives" | cut -f1)
    rm -rf "$partial/var/cache/apt/archives/"*.deb "$partial/dev"
    relativeLinks "$partial"
    if [ ! -e "$partial/usr/lib/$multiarch/libc.so.6" ]; then
      echo "sysroot: FAILED: $arch: no usr/lib/$multiarch/libc.so.6 in the extracted packages" >&2
      return 1
    fi
    mv -T "$partial" "$dir"
    rm -f "$log"
    echo "sysroot: $arch made in $(($(date +%s) - begun)) s from $downloaded of packages: $(du -sh "$dir" | cut -f1)" >&2
  fi
  exec {lock}>&-
  echo "$dir"
}

# As many at once as there are cores: one download waits on the network
# while another extracts. The paths come out in the order given.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
running=0 failed=0
for arch in "$@"; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  sysroot "$arch" >"$out/$arch" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
[ "$failed" -eq 0 ] || exit 1
for arch in "$@"; do
  cat "$out/$arch"
done
