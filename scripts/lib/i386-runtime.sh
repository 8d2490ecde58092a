# Sourced by scripts/setup and scripts/test: what runs the shipped 32-bit program on this machine.
# The kernel here starts no 32-bit code, so 32-bit processes run under qemu-i386 (registered with
# binfmt_misc), in a Debian root of our own whose Wine runs them under WoW64 in a 64-bit prefix.
# Nothing i386 is installed on the machine itself: its own wine64 keeps serving the 64-bit build.

I386_CACHE="${UPDATER_I386_CACHE:-/var/cache/updater-i386}"
I386_QEMU="$I386_CACHE/qemu-i386"
I386_ROOT="$I386_CACHE/root"
readonly I386_MIRROR=http://deb.debian.org/debian

# Bookworm's own qemu-user (7.2) ignores MAP_FIXED_NOREPLACE and cannot start Wine; backports' can.
i386_fetch_qemu() {
  [ -x "$I386_QEMU" ] && return 0
  echo "setup: fetching qemu-i386 from bookworm-backports into $I386_CACHE"
  local state
  state="$(mktemp -d)"
  mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$I386_CACHE"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $I386_MIRROR bookworm-backports main" \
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

# What the root must hold; a change here rebuilds it.
I386_PACKAGES=(
  wine wine64 wine32:i386 fonts-wine fonts-ipafont-gothic locales xdotool x11-utils
)
# Wine's X11 driver loads these at run time; the 32-bit processes need their own.
for arch in amd64 i386; do
  for lib in libxcomposite1 libxcursor1 libxfixes3 libxi6 libxinerama1 libxrandr2 libxrender1 libxxf86vm1; do
    I386_PACKAGES+=("$lib:$arch")
  done
done
unset arch lib

i386_build_root() {
  local stamp="$I386_ROOT/.updater-packages"
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${I386_PACKAGES[*]}" ] && return 0
  local partial="$I386_ROOT.partial"
  if [ ! -f "$I386_ROOT/.updater-base" ]; then
    echo "setup: building a Debian root for 32-bit Wine in $I386_ROOT (debootstrap, a few minutes, once)"
    rm -rf "$partial" "$I386_ROOT"
    debootstrap --variant=minbase bookworm "$partial" "$I386_MIRROR" >"$I386_CACHE/debootstrap.log" 2>&1 ||
      { echo "debootstrap failed, see $I386_CACHE/debootstrap.log" >&2; return 1; }
    touch "$partial/.updater-base"
    mv "$partial" "$I386_ROOT"
  fi
  echo "setup: installing 32-bit and 64-bit Wine into the root (a few minutes, once)"
  # A mount namespace of its own: whatever happens, no mount outlives the install.
  unshare --mount --propagation private bash -euo pipefail -c '
    root=$1; shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    chroot "$root" dpkg --add-architecture i386
    chroot "$root" apt-get update -q
    DEBIAN_FRONTEND=noninteractive chroot "$root" apt-get install -y -q --no-install-recommends "$@"
    chroot "$root" apt-get clean
    sed -i "s/^# *\(ja_JP.UTF-8 UTF-8\)/\1/" "$root/etc/locale.gen"
    chroot "$root" locale-gen
  ' i386-root "$I386_ROOT" "${I386_PACKAGES[@]}" >"$I386_CACHE/packages.log" 2>&1 ||
    { echo "installing into the root failed, see $I386_CACHE/packages.log" >&2; return 1; }
  echo "${I386_PACKAGES[*]}" >"$stamp"
}

prepare_i386_runtime() {
  i386_fetch_qemu
  i386_register_binfmt
  i386_build_root
}

# Mounts what Wine in the root needs of this machine (the kernel's views, devices, a /dev/shm of its own,
# the X socket and the project folder at the same path) and puts the root's wine first in PATH. Call it
# from the project folder, in a mount namespace of its own (unshare --mount), so the mounts end with it.
use_i386_root() {
  mount -t proc proc "$I386_ROOT/proc"
  mount --rbind /sys "$I386_ROOT/sys"
  mount --rbind /dev "$I386_ROOT/dev"
  mount -t tmpfs shm "$I386_ROOT/dev/shm"
  mkdir -p /tmp/.X11-unix "$I386_ROOT/tmp/.X11-unix" "$I386_ROOT$PWD"
  mount --bind /tmp/.X11-unix "$I386_ROOT/tmp/.X11-unix"
  # The project folder shared with its view in the root, so that drives the tests mount under it later
  # appear there too.
  mount --bind "$PWD" "$PWD"
  mount --make-shared "$PWD"
  mount --bind "$PWD" "$I386_ROOT$PWD"
  export PATH="$PWD/scripts/lib/i386-root:$PATH"
}
