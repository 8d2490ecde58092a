# Sourced by the scripts that run the program under Wine: a display and a Wine prefix of their own.

export WINEDEBUG=-all
# No Mono or Gecko install prompts in a fresh prefix: the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Starts Xvfb on a free display and exports DISPLAY.
start_xvfb() {
  local n=90
  while [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; do n=$((n + 1)); done
  Xvfb ":${n}" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":${n}"
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "Xvfb did not start on ${DISPLAY}" >&2
  return 1
}

# Creates a new Wine prefix at $1 and keeps a wineserver running for it.
make_prefix() {
  export WINEPREFIX="$1"
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wine wineboot -i >/dev/null 2>&1
  # The virtual desktop draws the caption buttons with Marlett, which a new prefix here lacks (an "r"
  # stands in for the close box's cross); Wine's own copy comes with fonts-wine.
  cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  # "ＭＳ Ｐゴシック" is not on this machine; IPAPGothic is its metric-compatible stand-in.
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /t REG_SZ /d IPAPGothic /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS UI Gothic' /t REG_SZ /d IPAPGothic /f >/dev/null 2>&1
}

stop_wine_session() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" >/dev/null 2>&1 || true
}

# Every program of the prefix runs in one virtual desktop that Wine draws itself, with caption bars.
# $2, a program that shows nothing, keeps it open from now on, so it is not closed and made anew
# between two programs.
use_virtual_desktop() {
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d "$1" /f >/dev/null 2>&1
  # The desktop that wineboot opened is not a virtual one: start afresh.
  wineserver -k
  wineserver -p
  wine "$2" >/dev/null 2>&1 &
  for _ in $(seq 100); do
    # Known by its program and size: its title is translated ("Wine デスクトップ" under Wine 10).
    # Not grep -q: under pipefail, xwininfo cut short by the closed pipe would count as not found.
    xwininfo -root -children 2>/dev/null | grep -a "(\"explorer.exe\" \"explorer.exe\")  $1+" >/dev/null && return 0
    sleep 0.2
  done
  echo "Wine's virtual desktop did not open" >&2
  return 1
}
