#!/usr/bin/env bash
# Tests of the Debian package that leave the host's installed packages alone: the package is only
# unpacked into a scratch root and checked there.
#   deb_test.sh SCENARIO PACKAGE.deb SCREENSHOT_DIR
# Scenarios: lint (desktop-file-validate, appstreamcli, lintian), run (the unpacked program on a private
# virtual display with a tray host and a private session bus), autostart (tavelko-autostart on and off
# in a scratch home).
set -euo pipefail

scenario=$1
deb=$(readlink -f "$2")
shots=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/checks.sh
source "$here/../support/checks.sh"
mkdir -p "$shots"

work=$(mktemp -d)
root=$work/root
pids=()
cleanup() {
    # The virtual display, one of them, waits for its server to be gone before it ends.
    kill "${pids[@]}" 2>/dev/null || true
    wait "${pids[@]}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL [$scenario]: $*" >&2
    if [[ -n ${DISPLAY:-} ]]; then
        import -window root "$shots/failed-deb-$scenario.png" 2>/dev/null || true
    fi
    exit 1
}
ended() { ! kill -0 "$1" 2>/dev/null; }

dpkg-deb -x "$deb" "$root"
id=org.orvinproject.Tavelko
autostart_entry=$root/usr/share/tavelko/autostart/$id.desktop

icon_has_size() { # size
    file "$root/usr/share/icons/hicolor/$1x$1/apps/$id.png" | grep -q ", $1 x $1,"
}

scenario_lint() {
    check "the desktop entry is valid" desktop-file-validate "$root/usr/share/applications/$id.desktop"
    check "the autostart entry is valid" desktop-file-validate "$autostart_entry"
    check "the AppStream metadata is valid" \
        appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
    local size
    for size in 16 32 48 256; do
        check "the ${size}x$size icon has its size" icon_has_size "$size"
    done
    check "the program is installed" test -x "$root/usr/bin/tavelko"
    check "the GLib desktop module is in the program's library folder" \
        compgen -G "$root/usr/lib/*/tavelko/tavelko-desktop-glib.so"
    check "the program itself needs no GLib" \
        bash -c "! readelf -d '$root/usr/bin/tavelko' | grep -E 'NEEDED.*(gio|gobject|json-glib)'"
    check "the dependencies come from the binary" \
        bash -c "dpkg-deb -f '$deb' Depends | grep -q libqt6widgets6"
    check "it recommends a Japanese font and Qt's Wayland plugin: $(dpkg-deb -f "$deb" Recommends)" test \
        "$(dpkg-deb -f "$deb" Recommends)" = "fonts-noto-cjk | fonts-ipafont-gothic | fonts-vlgothic, qt6-wayland"
    local entry=$root/usr/share/applications/$id.desktop action
    check "the entry ties the X11 windows to it" grep -qx 'StartupWMClass=tavelko' "$entry"
    check "the entry has the verbs' actions" grep -qx 'Actions=Next;Preset1;Preset2;' "$entry"
    for action in Next Preset1 Preset2; do
        check "the action $action runs tavelko /$action" \
            bash -c "sed -n '/^\[Desktop Action $action\]/,/^\[/p' '$entry' | grep -qx 'Exec=tavelko /$action'"
    done
    local lang
    for lang in $(grep -v '^#' "$here/../../po/LINGUAS"); do
        check "the $lang catalog is installed" test -s "$root/usr/share/locale/$lang/LC_MESSAGES/tavelko.mo"
    done
    # The unpacked program finds the catalogs from its own folder, as the installed one finds them in /usr.
    mkdir -p "$work/locales"
    localedef -c -i ja_JP -f UTF-8 "$work/locales/ja_JP.UTF-8"
    check "the unpacked program speaks Japanese from its catalog (--help)" bash -c \
        "env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LOCPATH='$work/locales' LANG=ja_JP.UTF-8 \
            '$root/usr/bin/tavelko' --help | grep -q '^使い方: tavelko'"
    local page verb
    # The page's source, its escaped hyphens made plain.
    page=$(zcat "$root/usr/share/man/man1/tavelko.1.gz" | sed 's/\\-/-/g')
    for verb in /T /Next /Preset1 /Preset2 /Show --next --preset1 --preset2 --show --help --version; do
        check "the manual page lists $verb" grep -qe "$verb" <<<"$page"
    done
    local report
    report=$(lintian --tag-display-limit 0 "$deb" 2>&1) || fail "lintian: $report"
    echo "$report"
    check "lintian reports no errors" bash -c "! grep -q '^E:' <<<'$report'"
}

# A scratch home with its own folders, and a private display with a tray host and a session bus.
start_desktop() {
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
    # A home as a desktop session has it, its configuration folder included.
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP
    export QT_QPA_PLATFORM=xcb
    dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus.pid"
    pids+=("$(head -n1 "$work/bus.pid")")
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
    # The display with a tray host on that bus; it names the display once both are ready.
    mkfifo "$work/display"
    "$here/../../scripts/virtual-display" --tray request >"$work/display" 2>"$work/display.log" &
    pids+=($!)
    read -r DISPLAY <"$work/display" || fail "the virtual display did not start: $(cat "$work/display.log")"
    export DISPLAY
}

# Mapped windows of the program: id, width, height, x, y.
program_windows() {
    local w
    for w in $(xdotool search --onlyvisible --class tavelko 2>/dev/null); do
        local WIDTH=0 HEIGHT=0 X=0 Y=0
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep -E '^(WIDTH|HEIGHT|X|Y)=')"
        echo "$w $WIDTH $HEIGHT $X $Y $(xdotool getwindowname "$w" 2>/dev/null)"
    done
}
main_window() {
    program_windows | awk '$2 > 200 && $6 == "Tavelko" { print $1; found = 1 } END { exit !found }'
}
no_main_window() { ! main_window >/dev/null; }
# The icon that the tray host along the top edge embeds.
tray_icon() { program_windows | awk '$2 <= 64 && $5 < 32 { found = 1 } END { exit !found }'; }

# The program as the package installs it: its window, then, as the autostart entry starts it, its tray
# icon without a window.
scenario_run() {
    start_desktop
    "$root/usr/bin/tavelko" >"$work/run1.log" 2>&1 &
    local app=$!
    pids+=("$app")
    retry 30 main_window >/dev/null || fail "no window of the unpacked tavelko: $(cat "$work/run1.log")"
    sleep 1
    import -window root "$shots/deb-window.png"
    # "終了", the fifth tool button, from the keyboard: it saves the presets and ends the program.
    xdotool windowfocus --sync "$(main_window)" key --delay 80 Tab Tab Tab Tab Tab space
    retry 15 ended "$app" || fail "tavelko did not end after 終了"
    local code=0
    wait "$app" || code=$?
    check "tavelko ends with code 0 (got $code)" test "$code" -eq 0
    check "the presets are saved in the scratch home" \
        grep -q '<Set1 Type="9">' "$XDG_CONFIG_HOME/Orvin Project/Tavelko/Config.xml"

    local command
    command=$(sed -n 's/^Exec=//p' "$autostart_entry")
    check "the autostart entry starts tavelko /T ($command)" test "$command" = "tavelko /T"
    # In a GNOME session, whose speed goes through the GLib module installed beside the program.
    # shellcheck disable=SC2086
    XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=memory PATH=$root/usr/bin:$PATH $command >"$work/run2.log" 2>&1 &
    app=$!
    pids+=("$app")
    retry 30 tray_icon || fail "no tray icon of tavelko /T: $(cat "$work/run2.log")"
    sleep 1
    check "no window with /T" no_main_window
    check "the program loads its GLib module from the unpacked root" \
        grep -q "$root/usr/lib/.*/tavelko/tavelko-desktop-glib.so" "/proc/$app/maps"
    import -window root "$shots/deb-tray.png"
}

# tavelko-autostart copies the shipped entry into the user's autostart folder and takes it out again,
# in $XDG_CONFIG_HOME when that is an absolute path, else in ~/.config.
scenario_autostart() {
    local script=$root/usr/bin/tavelko-autostart
    local home=$work/home
    mkdir -p "$home"
    local entry=$home/.config/autostart/$id.desktop
    HOME=$home env -u XDG_CONFIG_HOME "$script" on >/dev/null || fail "on failed"
    check "on puts the entry into ~/.config/autostart" cmp -s "$autostart_entry" "$entry"
    check "the entry can be read by the session" test "$(stat -c %a "$entry")" = 644
    HOME=$home env -u XDG_CONFIG_HOME "$script" on >/dev/null || fail "a second on failed"
    check "a second on leaves the entry" cmp -s "$autostart_entry" "$entry"
    HOME=$home env -u XDG_CONFIG_HOME "$script" off >/dev/null || fail "off failed"
    check "off takes the entry out" test ! -e "$entry"
    check "off leaves the folder without other files" test -z "$(ls -A "$home/.config/autostart")"
    HOME=$home env -u XDG_CONFIG_HOME "$script" off >/dev/null || fail "off without an entry failed"

    local config=$work/elsewhere
    HOME=$home XDG_CONFIG_HOME=$config "$script" on >/dev/null || fail "on with XDG_CONFIG_HOME failed"
    check "on honours XDG_CONFIG_HOME" cmp -s "$autostart_entry" "$config/autostart/$id.desktop"
    check "nothing goes to ~/.config then" test ! -e "$entry"
    HOME=$home XDG_CONFIG_HOME=$config "$script" off >/dev/null || fail "off with XDG_CONFIG_HOME failed"
    check "off honours XDG_CONFIG_HOME" test ! -e "$config/autostart/$id.desktop"
    HOME=$home XDG_CONFIG_HOME=relative "$script" on >/dev/null || fail "on with a relative XDG_CONFIG_HOME"
    check "a relative XDG_CONFIG_HOME is ignored" cmp -s "$autostart_entry" "$entry"

    local args code
    for args in "" "yes" "on off"; do
        code=0
        # shellcheck disable=SC2086
        HOME=$home "$script" $args >/dev/null 2>&1 || code=$?
        check "the arguments '$args' are refused with code 2 (got $code)" test "$code" -eq 2
    done
}

"scenario_$scenario"
echo "PASS [$scenario]"
