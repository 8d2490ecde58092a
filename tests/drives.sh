#!/usr/bin/env bash
# The real drives that the drive tests install onto, each mounted at a folder of its own under DIR:
#   fat32, exfat, ntfs   the file systems, through Debian's FUSE drivers, on small images
#   full                 a drive with 1 MiB of room (tmpfs)
#   slow                 a medium that serves 1 MiB a second, holding the update files of slow-files
#   crash                a drive on which a run can be stopped at any file operation, by a kill or a power cut,
#                        serving crash-files, commanded through crash-control (tests/crash_point_fs.py), its
#                        own messages in crash-point.log
#   readonly             a read-only drive holding an installation in readonly/install (a tmpfs made read-only
#                        as a whole, so that the view of it in the 32-bit leg's root is read-only too)
# Usage: tests/drives.sh mount|unmount DIR. Mount first undoes what an earlier run left.
set -euo pipefail
action="$1"
dir="$2"
kinds=(fat32 exfat ntfs full readonly slow crash)

unmount_all() {
  for kind in "${kinds[@]}"; do
    while mountpoint -q "$dir/$kind" 2>/dev/null; do umount "$dir/$kind" || umount -l "$dir/$kind"; done
  done
  losetup -j "$dir/images/exfat.img" -O NAME -n 2>/dev/null | xargs -r -n1 losetup -d
  losetup -j "$dir/images/ntfs.img" -O NAME -n 2>/dev/null | xargs -r -n1 losetup -d
  rm -rf "$dir/images" "$dir/slow-files" "$dir/crash-files" "$dir/crash-control"
}

# Each drive gets a file naming it at its root: the tests check it is there.
mark() {
  mountpoint -q "$dir/$1" || { echo "the $1 drive did not mount" >&2; exit 1; }
  echo "$1" >"$dir/$1/drive"
}

loop_device() {
  truncate -s "$2" "$1"
  losetup -f --show "$1"
}

mount_all() {
  [ -c /dev/fuse ] || { echo "the drive tests need /dev/fuse, which this machine lacks" >&2; exit 1; }
  mkdir -p "$dir/images"
  for kind in "${kinds[@]}"; do mkdir -p "$dir/$kind"; done

  truncate -s 40M "$dir/images/fat32.img"
  mkfs.vfat -F 32 "$dir/images/fat32.img" >/dev/null
  fusefat -o rw+ "$dir/images/fat32.img" "$dir/fat32" >"$dir/images/fusefat.log" 2>&1
  mark fat32

  local device
  device="$(loop_device "$dir/images/exfat.img" 16M)"
  mkfs.exfat "$device" >/dev/null
  mount.exfat-fuse "$device" "$dir/exfat" >/dev/null
  mark exfat

  device="$(loop_device "$dir/images/ntfs.img" 16M)"
  mkntfs -F -Q "$device" >/dev/null 2>&1
  ntfs-3g "$device" "$dir/ntfs"
  mark ntfs

  mount -t tmpfs -o size=1M updater-full "$dir/full"
  mark full

  mount -t tmpfs -o size=1M updater-readonly "$dir/readonly"
  mkdir -p "$dir/readonly/install"
  printf 'old SCR' >"$dir/readonly/install/SCR.ifx"
  printf 'old MSG' >"$dir/readonly/install/MSG.dat"
  mark readonly
  mount -o remount,ro "$dir/readonly"

  mkdir -p "$dir/slow-files"
  head -c 3M /dev/urandom >"$dir/slow-files/SCR.ifx"
  head -c 3M /dev/urandom >"$dir/slow-files/MSG.dat"
  "$(dirname "$0")/slow_medium.py" "$dir/slow-files" "$dir/slow" $((1024 * 1024))
  mountpoint -q "$dir/slow" || { echo "the slow medium did not mount" >&2; exit 1; }

  mkdir -p "$dir/crash-files" "$dir/crash-control"
  "$(dirname "$0")/crash_point_fs.py" "$dir/crash-files" "$dir/crash" "$dir/crash-control" "$dir/crash-point.log"
  mark crash
}

case "$action" in
  mount) unmount_all; mount_all ;;
  unmount) unmount_all ;;
  *) echo "usage: $0 mount|unmount DIR" >&2; exit 2 ;;
esac
