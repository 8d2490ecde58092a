# Sourced by scripts/setup and scripts/test: Wine 10, Debian 13's, in a root of its own, for the test leg
# of the 64-bit build. Wine 10 holds programs to Windows' rules where this machine's Wine 8 forgives
# (the manifest's DPI awareness, file times). Nothing installed on the machine itself changes.

WINE10_CACHE="${UPDATER_WINE10_CACHE:-/var/cache/updater-wine10}"
WINE10_ROOT="$WINE10_CACHE/root"
source "$(dirname "${BASH_SOURCE[0]}")/wine-root.sh"

# What the root must hold; a change here installs again.
# shellcheck disable=SC2207 # package names hold no spaces
WINE10_PACKAGES=(wine wine64 fonts-wine fonts-ipafont-gothic fontconfig locales xdotool x11-utils
  $(wine_root_x_libraries amd64))

prepare_wine10_runtime() {
  build_wine_root "$WINE10_ROOT" trixie "$WINE10_CACHE" "Wine 10" - "${WINE10_PACKAGES[@]}"
}

use_wine10_root() { use_wine_root "$WINE10_ROOT"; }
