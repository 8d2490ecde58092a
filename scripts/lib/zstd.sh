# Sourced by scripts/setup: Zstandard for the Windows programs and the kit makers. Debian builds libzstd for
# Linux only, and its static library without threads, so its source package is fetched with apt (from the
# machine's own mirror and release, through a source list of our own: the machine's sources stay as they were;
# apt checks the signed index and the files' hashes) and built as static libraries, once per target, outside the
# work tree in UPDATER_ZSTD_CACHE (default /var/cache/updater-zstd):
#   <target>/decoder   decoding only, no legacy formats, no threads: what update.exe links
#   <target>/threaded  the whole library, compressing on threads: what the kit makers and the tests link
# where <target> is i686-w64-mingw32 or x86_64-w64-mingw32 (built with the mingw compilers), or x86_64-linux-gnu
# (the kit maker for this machine, threaded only). CMake finds them through UPDATER_ZSTD_CACHE too.

source "$(dirname "${BASH_SOURCE[0]}")/own-apt.sh"

ZSTD_CACHE="${UPDATER_ZSTD_CACHE:-/var/cache/updater-zstd}"

# The machine's own Debian mirror and release, as its deb lines name them.
zstd_source_line() {
  local mirror release
  mirror="$(sed -n 's/^URIs: *\(http[^ ]*\/debian\)\/\?$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
    head -n 1)"
  release="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${mirror:-http://deb.debian.org/debian} $release main"
}

zstd_fetch_source() {
  [ -f "$ZSTD_CACHE/source/.complete" ] && return 0
  echo "setup: fetching Debian's source of libzstd into $ZSTD_CACHE"
  local state
  state="$(own_apt_folder "$(zstd_source_line)")"
  mkdir -p "$ZSTD_CACHE"
  own_apt "$state" update >"$state/apt.log" 2>&1 || { cat "$state/apt.log" >&2; return 1; }
  (cd "$state" && own_apt "$state" source --download-only libzstd >>"$state/apt.log" 2>&1) ||
    { cat "$state/apt.log" >&2; return 1; }
  rm -rf "$ZSTD_CACHE/source" "$ZSTD_CACHE/source.partial"
  # Unpacked with Debian's patches applied, as Debian builds it.
  dpkg-source -x "$state"/libzstd_*.dsc "$ZSTD_CACHE/source.partial" >>"$state/apt.log" 2>&1 ||
    { cat "$state/apt.log" >&2; return 1; }
  touch "$ZSTD_CACHE/source.partial/.complete"
  mv "$ZSTD_CACHE/source.partial" "$ZSTD_CACHE/source"
  rm -rf "$state"
}

# $1: the target (see above); $2: decoder or threaded. With the library's own Makefile, whose switches leave out
# what the program does not need.
zstd_build() {
  local target="$1" kind="$2"
  local prefix="$ZSTD_CACHE/$target/$kind"
  [ -f "$prefix/lib/libzstd.a" ] && return 0
  echo "setup: building libzstd ($kind) for $target into $prefix"
  local work="$ZSTD_CACHE/build-$target-$kind"
  local compiler=(CC="$target-gcc-posix" AR="$target-ar")
  [ "$target" = x86_64-linux-gnu ] && compiler=(CC=gcc AR=ar)
  local switches=("${compiler[@]}" CFLAGS="-Os -ffunction-sections -fdata-sections"
    ZSTD_LEGACY_SUPPORT=0 ZSTD_NO_ASM=1 ZSTD_LIB_DEPRECATED=0)
  if [ "$kind" = decoder ]; then
    switches+=(ZSTD_LIB_COMPRESSION=0 ZSTD_LIB_DICTBUILDER=0)
  else
    # Threads: on Windows its own, on Linux POSIX's.
    switches+=(CPPFLAGS_STATLIB=-DZSTD_MULTITHREAD)
  fi
  rm -rf "$work" "$prefix"
  mkdir -p "$work" "$prefix/lib" "$prefix/include"
  cp -r "$ZSTD_CACHE/source/lib" "$work/"
  make -C "$work/lib" -j 2 libzstd.a "${switches[@]}" >"$ZSTD_CACHE/build-$target-$kind.log" 2>&1 ||
    { echo "building libzstd failed, see $ZSTD_CACHE/build-$target-$kind.log" >&2; rm -rf "$prefix"; return 1; }
  cp "$work/lib/zstd.h" "$work/lib/zstd_errors.h" "$prefix/include/"
  [ "$kind" = decoder ] || cp "$work/lib/zdict.h" "$prefix/include/"
  cp "$work/lib/libzstd.a" "$prefix/lib/libzstd.a"
  rm -rf "$work"
}

prepare_zstd() {
  zstd_fetch_source
  local target kind
  for target in i686-w64-mingw32 x86_64-w64-mingw32; do
    for kind in decoder threaded; do zstd_build "$target" "$kind"; done
  done
  zstd_build x86_64-linux-gnu threaded
}
