# Sourced by scripts/setup, scripts/test and scripts/demo: Wine 10, Debian 13's, in a root of our own, where
# the shipped 32-bit program runs as users run it, under WoW64 in a 64-bit prefix. Wine 10 holds programs
# to Windows' rules where this machine's Wine 8 forgives (the manifest's DPI awareness, file times).
# The kernel here starts no 32-bit code, so the root's 32-bit processes run under qemu-i386, registered
# with binfmt_misc. Nothing i386 is installed on the machine itself: its own Wine 8 serves the 64-bit build.

source "$(dirname "${BASH_SOURCE[0]}")/own-apt.sh"

WINE10_CACHE="${UPDATER_WINE10_CACHE:-/var/cache/updater-wine10}"
WINE10_ROOT="$WINE10_CACHE/root"
WINE10_QEMU="$WINE10_CACHE/qemu-i386"
WINE10_MIRROR=http://deb.debian.org/debian

# Bookworm's own qemu-user (7.2) ignores MAP_FIXED_NOREPLACE and cannot start Wine; backports' (10.0),
# a static program, can.
wine10_fetch_qemu() {
  [ -x "$WINE10_QEMU" ] && return 0
  echo "setup: fetching qemu-i386 from bookworm-backports into $WINE10_CACHE"
  local state
  state="$(own_apt_folder \
    "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $WINE10_MIRROR bookworm-backports main")"
  mkdir -p "$WINE10_CACHE"
  own_apt "$state" update >/dev/null
  (cd "$state" && own_apt "$state" download qemu-user >/dev/null)
  dpkg-deb -x "$state"/qemu-user_*.deb "$state/unpacked"
  install -m 755 "$state/unpacked/usr/bin/qemu-i386" "$WINE10_QEMU.partial"
  mv "$WINE10_QEMU.partial" "$WINE10_QEMU"
  rm -rf "$state"
}

# F: the kernel opens the interpreter now, so i386 programs start inside the root too.
wine10_register_binfmt() {
  local binfmt=/proc/sys/fs/binfmt_misc
  mountpoint -q "$binfmt" || mount -t binfmt_misc binfmt_misc "$binfmt"
  if [ -e "$binfmt/updater-i386" ]; then
    grep -qx "interpreter $WINE10_QEMU" "$binfmt/updater-i386" && return 0
    echo -1 >"$binfmt/updater-i386"
  fi
  echo "setup: registering qemu-i386 for 32-bit programs (binfmt_misc)"
  local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":updater-i386:M::$magic:$mask:$WINE10_QEMU:OCF" >"$binfmt/register"
}

# Wine's X11 driver and font code load these at run time; --no-install-recommends leaves them out.
wine10_runtime_libraries() {
  local arch lib
  for arch in amd64 i386; do
    for lib in libxcomposite1 libxcursor1 libxfixes3 libxi6 libxinerama1 libxrandr2 libxrender1 libxxf86vm1 \
      libfreetype6 libfontconfig1; do
      echo "$lib:$arch"
    done
  done
}

# What the root must hold; a change here installs again.
# shellcheck disable=SC2207 # package names hold no spaces
WINE10_PACKAGES=(wine wine64 wine32:i386 fonts-wine fonts-ipafont-gothic fontconfig locales xdotool x11-utils
  $(wine10_runtime_libraries))

# Makes the root with debootstrap (minbase) and installs WINE10_PACKAGES into it; a change of the packages
# installs again, nothing else is redone.
wine10_build_root() {
  local stamp="$WINE10_ROOT/.updater-packages"
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${WINE10_PACKAGES[*]}" ] && return 0
  local partial="$WINE10_ROOT.partial"
  mkdir -p "$WINE10_CACHE"
  if [ ! -f "$WINE10_ROOT/.updater-base" ]; then
    echo "setup: building a Debian 13 root for Wine 10 in $WINE10_ROOT (debootstrap, a few minutes, once)"
    rm -rf "$partial" "$WINE10_ROOT"
    debootstrap --variant=minbase trixie "$partial" "$WINE10_MIRROR" >"$WINE10_CACHE/debootstrap.log" 2>&1 ||
      { echo "debootstrap failed, see $WINE10_CACHE/debootstrap.log" >&2; return 1; }
    touch "$partial/.updater-base"
    mv "$partial" "$WINE10_ROOT"
  fi
  echo "setup: installing 64-bit and 32-bit Wine 10 into the root (a few minutes, once)"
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
  ' wine10-root "$WINE10_ROOT" "${WINE10_PACKAGES[@]}" >"$WINE10_CACHE/packages.log" 2>&1 ||
    { echo "installing into the root failed, see $WINE10_CACHE/packages.log" >&2; return 1; }
  echo "${WINE10_PACKAGES[*]}" >"$stamp"
}

# The 32-bit root that earlier versions built beside this one (Debian 12, Wine 8) serves nothing now.
wine10_remove_old_root() {
  local old=/var/cache/updater-i386
  [ -z "${UPDATER_I386_CACHE:-}" ] && [ -d "$old" ] || return 0
  echo "setup: removing $old, the Debian 12 root that no test uses any more"
  rm -rf "$old"
}

prepare_wine10_root() {
  wine10_fetch_qemu
  wine10_register_binfmt
  wine10_build_root
  wine10_remove_old_root
}

# Mounts what Wine in the root needs of this machine (the kernel's views, devices, a /dev/shm of its own,
# the X socket and the project folder at the same path) and puts the root's wine first in PATH. Call it from
# the project folder, in a mount namespace of its own (unshare --mount), so the mounts end with it.
use_wine10_root() {
  local root="$WINE10_ROOT"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs shm "$root/dev/shm"
  mkdir -p /tmp/.X11-unix "$root/tmp/.X11-unix" "$root$PWD"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  # The project folder shared with its view in the root, so that drives the tests mount under it later
  # appear there too.
  mount --bind "$PWD" "$PWD"
  mount --make-shared "$PWD"
  mount --bind "$PWD" "$root$PWD"
  export UPDATER_WINE_ROOT="$root"
  export PATH="$PWD/scripts/lib/in-root:$PATH"
}
