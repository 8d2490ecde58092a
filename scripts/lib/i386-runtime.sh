# Sourced by scripts/setup and scripts/test: what runs the shipped 32-bit program on this machine.
# The kernel here starts no 32-bit code, so 32-bit processes run under qemu-i386 (registered with
# binfmt_misc), in a Debian root of our own whose Wine runs them under WoW64 in a 64-bit prefix.
# Nothing i386 is installed on the machine itself: its own wine64 keeps serving the 64-bit build.

I386_CACHE="${UPDATER_I386_CACHE:-/var/cache/updater-i386}"
I386_QEMU="$I386_CACHE/qemu-i386"
I386_ROOT="$I386_CACHE/root"
source "$(dirname "${BASH_SOURCE[0]}")/wine-root.sh"

# Bookworm's own qemu-user (7.2) ignores MAP_FIXED_NOREPLACE and cannot start Wine; backports' can.
i386_fetch_qemu() {
  [ -x "$I386_QEMU" ] && return 0
  echo "setup: fetching qemu-i386 from bookworm-backports into $I386_CACHE"
  local state
  state="$(mktemp -d)"
  mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$I386_CACHE"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $WINE_ROOT_MIRROR bookworm-backports main" \
    >"$state/sources.list"
  local apt=(apt-get -q -o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache" -o APT::Sandbox::User=root)
  "${apt[@]}" update >/dev/null
  (cd "$state" && "${apt[@]}" download qemu-user >/dev/null)
  dpkg-deb -x "$state"/qemu-user_*.deb "$state/unpacked"
  install -m 755 "$state/unpacked/usr/bin/qemu-i386" "$I386_QEMU.partial"
  mv "$I386_QEMU.partial" "$I386_QEMU"
  rm -rf "$state"
}

# F: the kernel opens the interpreter now, so i386 programs start inside the root too.
i386_register_binfmt() {
  local binfmt=/proc/sys/fs/binfmt_misc
  mountpoint -q "$binfmt" || mount -t binfmt_misc binfmt_misc "$binfmt"
  if [ -e "$binfmt/updater-i386" ]; then
    grep -qx "interpreter $I386_QEMU" "$binfmt/updater-i386" && return 0
    echo -1 >"$binfmt/updater-i386"
  fi
  echo "setup: registering qemu-i386 for 32-bit programs (binfmt_misc)"
  local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":updater-i386:M::$magic:$mask:$I386_QEMU:OCF" >"$binfmt/register"
}

# What the root must hold; a change here installs again.
# shellcheck disable=SC2207 # package names hold no spaces
I386_PACKAGES=(wine wine64 wine32:i386 fonts-wine fonts-ipafont-gothic locales xdotool x11-utils
  $(wine_root_x_libraries amd64 i386))

prepare_i386_runtime() {
  i386_fetch_qemu
  i386_register_binfmt
  build_wine_root "$I386_ROOT" bookworm "$I386_CACHE" "32-bit and 64-bit Wine" i386 "${I386_PACKAGES[@]}"
}

use_i386_root() { use_wine_root "$I386_ROOT"; }
