# Sourced by the runtime scripts of the Debian roots that hold a Wine of their own (i386-runtime.sh,
# wine10-runtime.sh): building a root once, idempotently, and using it for a run.

WINE_ROOT_MIRROR=http://deb.debian.org/debian

# Wine's X11 driver loads these at run time; --no-install-recommends leaves them out.
wine_root_x_libraries() {
  local arch lib
  for arch in "$@"; do
    for lib in libxcomposite1 libxcursor1 libxfixes3 libxi6 libxinerama1 libxrandr2 libxrender1 libxxf86vm1; do
      echo "$lib:$arch"
    done
  done
}

# build_wine_root ROOT SUITE LOG_FOLDER DESCRIPTION FOREIGN_ARCH|- PACKAGES...
# Makes ROOT with debootstrap (minbase, SUITE) and installs PACKAGES into it; a change of PACKAGES
# installs again, nothing else is redone.
build_wine_root() {
  local root="$1" suite="$2" logs="$3" what="$4" foreign="$5"
  shift 5
  local stamp="$root/.updater-packages"
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$*" ] && return 0
  mkdir -p "$logs"
  local partial="$root.partial"
  if [ ! -f "$root/.updater-base" ]; then
    echo "setup: building a Debian $suite root for $what in $root (debootstrap, a few minutes, once)"
    rm -rf "$partial" "$root"
    debootstrap --variant=minbase "$suite" "$partial" "$WINE_ROOT_MIRROR" >"$logs/debootstrap.log" 2>&1 ||
      { echo "debootstrap failed, see $logs/debootstrap.log" >&2; return 1; }
    touch "$partial/.updater-base"
    mv "$partial" "$root"
  fi
  echo "setup: installing $what into the root (a few minutes, once)"
  # A mount namespace of its own: whatever happens, no mount outlives the install.
  unshare --mount --propagation private bash -euo pipefail -c '
    root=$1 foreign=$2; shift 2
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    [ "$foreign" = - ] || chroot "$root" dpkg --add-architecture "$foreign"
    chroot "$root" apt-get update -q
    DEBIAN_FRONTEND=noninteractive chroot "$root" apt-get install -y -q --no-install-recommends "$@"
    chroot "$root" apt-get clean
    sed -i "s/^# *\(ja_JP.UTF-8 UTF-8\)/\1/" "$root/etc/locale.gen"
    chroot "$root" locale-gen
  ' wine-root "$root" "$foreign" "$@" >"$logs/packages.log" 2>&1 ||
    { echo "installing into the root failed, see $logs/packages.log" >&2; return 1; }
  echo "$*" >"$stamp"
}

# use_wine_root ROOT
# Mounts what Wine in ROOT needs of this machine (the kernel's views, devices, a /dev/shm of its own, the
# X socket and the project folder at the same path) and puts the root's wine first in PATH. Call it from
# the project folder, in a mount namespace of its own (unshare --mount), so the mounts end with it.
use_wine_root() {
  local root="$1"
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
