#!/usr/bin/env bash
# The Linux program under a real sway, headless: the window's app_id names the desktop entry, and a key
# bound in sway's configuration runs `tavelko /Next`, which the running copy takes over the session bus.
#   sway_test.sh TAVELKO SCREENSHOT_DIR
# sway refuses to run as root, so everything here runs as a scratch user made for the test. The key comes
# from wtype, a virtual keyboard on sway's own protocol; the speed is read back through the running copy's
# Speed property (sway itself has no pointer here, only the configuration it keeps for one).
set -euo pipefail

program=$(readlink -f "$1")
shots=$(mkdir -p "$2" && cd "$2" && pwd)
user=tavelko-sway
# shellcheck source=../support/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
# shellcheck source=../support/processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/processes.sh"

fail() {
    echo "FAIL [sway]: $*" >&2
    [[ -f ${work:-}/sway.log ]] && tail -20 "$work/sway.log" >&2
    exit 1
}

id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user" ||
    fail "cannot make the scratch user $user"
work=$(mktemp -d /tmp/tavelko-sway.XXXXXX)
mkdir -p "$work/runtime" "$work/config/Orvin Project/Tavelko" "$work/home"
printf '<?xml version="1.0" encoding="utf-8"?><root><Set><Set1 Type="9">3</Set1><Set2 Type="9">17</Set2></Set></root>' \
    >"$work/config/Orvin Project/Tavelko/Config.xml"
# The key the test presses, bound as a user binds one (see the README).
cat >"$work/sway.config" <<CONFIG
output HEADLESS-1 resolution 1280x1024
bindsym Mod4+n exec $program /Next
CONFIG
chown -R "$user" "$work"
chmod 700 "$work/runtime"

# The session's processes: each started in a group of its own, and then whatever of the scratch user's
# session runs still, such as a command that sway started for a key.
cleanup() {
    end_groups
    end_marked "XDG_RUNTIME_DIR=$work/runtime"
    rm -rf "$work"
}
trap cleanup EXIT

# The session's environment is made from nothing; the test run's id goes along (scripts/check-leftovers).
as_user() {
    runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
        XDG_CONFIG_HOME="$work/config" ${TAVELKO_TEST_RUN:+TAVELKO_TEST_RUN=$TAVELKO_TEST_RUN} \
        ${bus:+DBUS_SESSION_BUS_ADDRESS=$bus} ${wayland:+WAYLAND_DISPLAY=$wayland} ${swaysock:+SWAYSOCK=$swaysock} \
        ${desktop:+XDG_CURRENT_DESKTOP=$desktop} "$@"
}

# The session bus of the scratch user's session.
bus=
start_group as_user dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null 2>&1
retry 10 test -s "$work/bus" || fail "no session bus"
bus=$(head -1 "$work/bus")

start_group as_user env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway --config "$work/sway.config" >"$work/sway.log" 2>&1
sway_socket() { compgen -G "$work/runtime/sway-ipc.*.sock" >/dev/null; }
retry 20 sway_socket || fail "sway did not start"
swaysock=$(compgen -G "$work/runtime/sway-ipc.*.sock" | head -1)
retry 10 test -S "$work/runtime/wayland-1" || fail "sway has no Wayland socket"
wayland=wayland-1
desktop=sway
echo "sway $(as_user swaymsg -t get_version -r | grep -o '"human_readable": "[^"]*"')"

start_group as_user env QT_QPA_PLATFORM=wayland "$program" >"$work/tavelko.log" 2>&1
app_ids() { as_user swaymsg -t get_tree -r | grep -o '"app_id": "[^"]*"'; }
retry 20 bash -c "$(declare -f as_user app_ids); user=$user work=$work bus=$bus wayland=$wayland swaysock=$swaysock; app_ids | grep -q Tavelko" ||
    fail "no window of the program in sway's tree: $(app_ids) $(cat "$work/tavelko.log")"
echo "windows in sway: $(app_ids | tr '\n' ' ')"
check "the window's app_id is the desktop entry's name" \
    test "$(app_ids | grep -i tavelko)" = '"app_id": "org.orvinproject.Tavelko"'
as_user grim "$work/shot.png" || fail "grim took no screenshot"
cp "$work/shot.png" "$shots/sway-window.png"

property() { # name
    as_user gdbus call --session --dest org.orvinproject.Tavelko --object-path /org/orvinproject/Tavelko \
        --method org.freedesktop.DBus.Properties.Get org.orvinproject.Tavelko "$1" 2>&1
}
retry 10 bash -c "$(declare -f as_user property); user=$user work=$work bus=$bus; property Slot | grep -q '<0>'" ||
    fail "the running copy is not on the bus: $(property Slot)"
speed_is() { [[ $(property Speed) == "(<$1>,)" ]]; }

# Super+N through wtype's virtual keyboard: sway runs the binding, which hands /Next to the running copy.
as_user wtype -M logo -k n -m logo || fail "wtype failed"
if retry 5 speed_is 3; then
    echo "wtype's key ran the binding: Speed $(property Speed), Slot $(property Slot)"
else
    fail "the key from wtype did not apply preset 1: Speed $(property Speed), Slot $(property Slot)"
fi
as_user wtype -M logo -k n -m logo
check "the next key applies preset 2: Speed $(property Speed)" retry 5 speed_is 17
echo "PASS [sway]"
