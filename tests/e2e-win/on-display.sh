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
display_pid=
cleanup() {
    # The prefix's Wine session: every program in it and the server, whose end is waited for.
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    if [[ -n $display_pid ]]; then
        # It waits for its server to go, so that the server's late removal of its socket cannot hit another
        # server's socket.
        kill "$display_pid" 2>/dev/null || true
        wait "$display_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
"$here/../../scripts/virtual-display" >"$work/display" &
display_pid=$!
read -r DISPLAY <"$work/display" || { echo "the virtual display did not start" >&2; exit 1; }
export DISPLAY
"$wineserver" -k 2>/dev/null || true
code=0
"$here/../../scripts/wine-run" --prefix "$WINEPREFIX" "$@" || code=$?
exit "$code"
