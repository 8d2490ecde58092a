# Sourced by the scripts that run the program under Wine: a display and a Wine prefix of their own.

export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko install prompts in a fresh prefix: the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Runs a preparation step with its output kept aside; if it fails, says which step, with its own words and
# status. A file, not a pipe: the Wine programs that a step leaves running would hold a pipe open.
step() {
  local output status=0
  output="$(mktemp)"
  "$@" >"$output" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "'$*' failed with status $status:" >&2
    cat "$output" >&2
  fi
  rm -f "$output"
  return "$status"
}

# Starts Xvfb and exports DISPLAY. Xvfb picks a free display itself (-displayfd), so two sessions started
# at once never race for the same one.
start_xvfb() {
  local number output
  number="$(mktemp)"
  output="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" >"$output" 2>&1 &
  XVFB_PID=$!
  # The number is written, with its newline, once the display takes connections.
  for _ in $(seq 100); do
    if grep -qx '[0-9]\+' "$number"; then
      export DISPLAY=":$(cat "$number")"
      rm -f "$number" "$output"
      return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb did not start:" >&2
  cat "$output" >&2
  rm -f "$number" "$output"
  return 1
}

# Creates a new Wine prefix at $1 and keeps a wineserver running for it.
make_prefix() {
  export WINEPREFIX="$1"
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  step wineserver -p
  step wine wineboot -i
  # The virtual desktop draws the caption buttons with Marlett, which a new prefix here lacks (an "r"
  # stands in for the close box's cross); Wine's own copy comes with fonts-wine.
  cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  # "ＭＳ Ｐゴシック" is not on this machine; IPAPGothic is its metric-compatible stand-in.
  step wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /t REG_SZ /d IPAPGothic /f
  step wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS UI Gothic' /t REG_SZ /d IPAPGothic /f
}

stop_wine_session() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" >/dev/null 2>&1 || true
}

# Every program of the prefix runs in one virtual desktop that Wine draws itself, with caption bars.
# $2, a program that shows nothing, keeps it open from now on, so it is not closed and made anew
# between two programs.
use_virtual_desktop() {
  step wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f
  step wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d "$1" /f
  # The desktop that wineboot opened is not a virtual one: start afresh.
  step wineserver -k
  step wineserver -p
  wine "$2" >/dev/null 2>&1 &
  # Up to a minute: beside the other leg and the release build, both cores may be busy for a while.
  for _ in $(seq 300); do
    # Known by its program and size: its title is translated ("Wine デスクトップ" under Wine 10).
    # Not grep -q: under pipefail, xwininfo cut short by the closed pipe would count as not found.
    xwininfo -root -children 2>/dev/null | grep -a "(\"explorer.exe\" \"explorer.exe\")  $1+" >/dev/null && return 0
    sleep 0.2
  done
  echo "Wine's virtual desktop did not open" >&2
  return 1
}
