#!/usr/bin/env bash
# Runs a Windows program that makes windows under Wine on a private virtual display, in its own Wine
# session of PREFIX (Wine's desktop process stays on the display of the session's first program).
#   on-display.sh PREFIX PROGRAM.exe [ARGS...]
set -euo pipefail
prefix=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
wineserver=/usr/lib/wine/wineserver64
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)
mkdir -p "$prefix"
export WINEPREFIX
WINEPREFIX=$(cd "$prefix" && pwd)

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    if [[ -n $xvfb_pid ]]; then
        # Wait for it to go, so that its late removal of its socket cannot hit another server's socket.
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 200; i++)); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY
"$wineserver" -k 2>/dev/null || true
code=0
"$here/../../scripts/wine-run" --prefix "$WINEPREFIX" "$@" || code=$?
exit "$code"
