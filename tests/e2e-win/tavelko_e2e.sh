#!/usr/bin/env bash
# End-to-end tests of Tavelko.exe under Wine: the real program on a private virtual display with a tray
# host, driven by synthetic input, in a Wine prefix of its own that only these tests use.
#   tavelko_e2e.sh SCENARIO TAVELKO_EXE WINE_PREFIX SCREENSHOT_DIR
# Each scenario starts its own display and its own Wine session (wineserver), so that Wine's desktop
# process and its tray icons live on that display; scenarios must not run in parallel (one prefix).
set -euo pipefail

scenario=$1
exe=$2
prefix=$3
shots=$4
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../scripts/wine-run
wineserver=/usr/lib/wine/wineserver64
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)

work=$(mktemp -d)
mkdir -p "$shots" "$prefix"
export WINEPREFIX
WINEPREFIX=$(cd "$prefix" && pwd)

# ---- reporting

fail() {
    echo "FAIL [$scenario]: $*" >&2
    if [[ -n ${DISPLAY:-} ]]; then
        import -window root "$shots/failed-$scenario.png" 2>/dev/null || true
        echo "windows of the program:" >&2
        program_windows >&2 || true
    fi
    exit 1
}
check() { # description command...
    local what=$1
    shift
    "$@" || fail "$what"
}

# ---- the display and the tray host

display_pid=
restore_dpi=
app_pids=()

cleanup() {
    local pid
    for pid in "${app_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    "$wineserver" -k 2>/dev/null || true
    if [[ -n $restore_dpi ]]; then
        set_dpi 96
    fi
    if [[ -n $display_pid ]]; then
        # It ends the tray host and the server and waits for the server to be gone, so that the next
        # scenario's server keeps its socket.
        kill "$display_pid" 2>/dev/null || true
        wait "$display_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Retries a command every 0.1 s until it succeeds or Seconds have passed.
retry() { # seconds command...
    local limit=$(($1 * 10))
    shift
    local i
    for ((i = 0; i < limit; i++)); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

start_desktop() {
    # The display with a tray host; it names the display once both are ready. Nothing started here may
    # hold the test's output open once the test has ended.
    mkfifo "$work/display"
    "$here/../../scripts/virtual-display" --tray request >"$work/display" 2>"$work/display.log" &
    display_pid=$!
    read -r DISPLAY <"$work/display" || fail "the virtual display did not start: $(cat "$work/display.log")"
    export DISPLAY
    # A Wine session left from elsewhere would keep its desktop process on another display.
    "$wineserver" -k 2>/dev/null || true
    "$wine_run" --prefix "$WINEPREFIX" cmd /c exit >/dev/null 2>&1 || true
    # Every scenario but one expects 96 dpi, whatever an interrupted run left behind.
    if [[ $scenario != dpi ]] && grep -q '^"LogPixels"=dword:00000090' "$WINEPREFIX/user.reg"; then
        set_dpi 96
    fi
}

# ---- the program

config_dir() {
    echo "$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/Orvin Project/Tavelko"
}
config_file() {
    echo "$(config_dir)/Config.xml"
}

runs=0
# Starts Tavelko.exe with Args in the background; app_pid and app_log name the run. The log holds Wine's
# trace of SystemParametersInfo calls.
start_app() {
    runs=$((runs + 1))
    app_log=$work/run$runs.log
    WINEDEBUG=-all,trace+system "$wine_run" --prefix "$WINEPREFIX" "$exe" "$@" >/dev/null 2>"$app_log" &
    app_pid=$!
    app_pids+=("$app_pid")
}

# Waits up to Seconds for Pid to end and leaves its exit code in $code; fails the test when it still runs.
# (Not through a command substitution: only this shell can wait for its children.)
wait_exit() { # pid seconds
    retry "$2" ended "$1" || fail "process $1 still runs after $2 s"
    code=0
    wait "$1" || code=$?
}
# Whether Pid ended with code 0 within Seconds.
exits_with_0() { # pid seconds
    wait_exit "$1" "$2"
    [[ $code -eq 0 ]] || { echo "exit code $code" >&2; return 1; }
}

# Every mapped window of the program: id, width, height, x, y, name.
program_windows() {
    local w
    for w in $(xdotool search --onlyvisible --class tavelko.exe 2>/dev/null); do
        # A window may go while we look at it.
        local WIDTH=0 HEIGHT=0 X=0 Y=0 name
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep -E '^(WIDTH|HEIGHT|X|Y)=')"
        name=$(xdotool getwindowname "$w" 2>/dev/null) || continue
        echo "$w $WIDTH $HEIGHT $X $Y $name"
    done
}

# The size of the main window's client area: 526 x 426 at 96 dpi, scaled with the display.
client_width=526
client_height=426
# The main window: the program's window of the client area's size.
main_window() {
    program_windows | awk -v w=$client_width -v h=$client_height \
        '$2 == w && $3 == h && $6 == "Tavelko" { print $1; found = 1 } END { exit !found }'
}
# The error box: another window of the program titled with the application's title.
error_box() {
    program_windows | awk -v w=$client_width -v h=$client_height \
        '$2 > 100 && !($2 == w && $3 == h) && $6 == "Tavelko" { print $1; found = 1 } END { exit !found }'
}
# The windows a task bar lists: mapped, not asking to be left off it.
taskbar_windows() {
    local w
    for w in $(program_windows | awk '{ print $1 }'); do
        local state
        state=$(xprop -id "$w" _NET_WM_STATE 2>/dev/null) || continue
        grep -q SKIP_TASKBAR <<<"$state" || echo "$w $(xdotool getwindowname "$w" 2>/dev/null)"
    done
}

no_main_window() { ! main_window >/dev/null; }
main_window_shown() { main_window >/dev/null; }
no_tray_icon() { ! tray_icon >/dev/null; }
tray_icon_shown() { tray_icon >/dev/null; }
no_taskbar_window() { [[ -z $(taskbar_windows) ]]; }
taskbar_listed() { [[ -n $(taskbar_windows) ]]; }
ended() { ! kill -0 "$1" 2>/dev/null; }
# Keys to the window that has the keyboard, as a person types them.
keys() {
    xdotool key --delay 80 "$@"
    sleep 0.4
}

wait_main_window() {
    retry 20 main_window >/dev/null || fail "the main window did not appear"
    main=$(main_window)
    local X Y
    eval "$(xdotool getwindowgeometry --shell "$main" | grep -E '^(X|Y)=')"
    main_x=$X
    main_y=$Y
    # Let the first paint finish before looking or clicking.
    sleep 0.5
}

# Clicks at a point of the main window's client area.
click_at() { # x y [button]
    xdotool mousemove $((main_x + $1)) $((main_y + $2)) click "${3:-1}"
    sleep 0.3
}
# Tool bar buttons by caption, at their places in this prefix's fonts (10 points of the menu font) with
# presets of two digits in the captions.
click_button() {
    case $1 in
    更新) click_at 20 13 ;;
    最小化) click_at 77 13 ;;
    設定１) click_at 148 13 ;;
    設定２) click_at 225 13 ;;
    終了) click_at 294 13 ;;
    *) fail "no button $1" ;;
    esac
}
# Speed item N (1..20): five columns of four, filled one column after the other.
click_speed() {
    local n=$(($1 - 1))
    click_at $((59 + n / 4 * 102)) $((94 + n % 4 * 92))
}

# Whether the run's trace shows SPI_SETMOUSESPEED (113) with uiParam 0, Speed in the pointer argument
# and SPIF_SENDCHANGE (2) alone.
speed_set() { # speed
    grep -qE "SystemParametersInfo \(113, 0, 0x0*$(printf %x "$1"), 2\)" "$app_log"
}
speeds_set() {
    grep -oE "SystemParametersInfo \(113, 0, 0x[0-9a-f]+, 2\)" "$app_log" |
        sed -E 's/.*0x([0-9a-f]+).*/\1/' | while read -r h; do printf '%d ' "0x$h"; done
}

screenshot() {
    import -window root "$shots/$1.png"
}

# The icon that Wine docked into the tray host: a mapped window of Wine's desktop process inside it.
tray_icon() {
    local w
    for w in $(xdotool search --onlyvisible --class explorer.exe 2>/dev/null); do
        local WIDTH=0 HEIGHT=0 X=0 Y=0
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep -E '^(WIDTH|HEIGHT|X|Y)=')"
        # The tray host stands along the top edge; Wine's own hidden windows are 1 x 1.
        if ((WIDTH > 4 && Y < 32)); then
            echo "$w $((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
            return 0
        fi
    done
    return 1
}
click_tray() { # button count
    local icon
    icon=$(tray_icon) || fail "no tray icon"
    read -r _ x y <<<"$icon"
    xdotool mousemove "$x" "$y" click --repeat "$2" --delay 120 "$1"
    sleep 0.5
}
# Rests the pointer on the icon until its tip shows.
hover_tray() {
    local icon
    icon=$(tray_icon) || fail "no tray icon"
    read -r _ x y <<<"$icon"
    xdotool mousemove $((x - 3)) "$y"
    sleep 0.3
    xdotool mousemove "$x" "$y"
    sleep 3
}
tray_picture() { # file
    local icon
    icon=$(tray_icon) || fail "no tray icon"
    read -r _ x y <<<"$icon"
    # The pointer is drawn into the screen: out of the way first.
    xdotool mousemove 640 900
    sleep 0.2
    import -window root -crop 24x24+$((x - 12))+$((y - 12)) "$1"
}

# What the program writes for presets 1 and 2, the same bytes as the Linux program's.
expected_config() { # set1 set2
    printf '<?xml version="1.0" encoding="utf-8"?>\n<root>\n\t<Set>\n\t\t<Set1 Type="9">%s</Set1>\n\t\t<Set2 Type="9">%s</Set2>\n\t</Set>\n</root>\n' "$1" "$2"
}
config_is() { # set1 set2
    cmp -s <(expected_config "$1" "$2") "$(config_file)"
}
# The same over a file that existed: white space between elements is not kept when a file is read, so
# the elements that were there are written without it.
rewritten_config() { # set1 set2
    printf '<?xml version="1.0" encoding="utf-8"?>\n<root><Set><Set1 Type="9">%s</Set1><Set2 Type="9">%s</Set2></Set></root>\n' "$1" "$2"
}
rewritten_config_is() { # set1 set2
    cmp -s <(rewritten_config "$1" "$2") "$(config_file)"
}
write_config() { # text
    mkdir -p "$(config_dir)"
    printf '%s' "$1" >"$(config_file)"
}

# ---- scenarios

# The window as a person first sees it: caption, size, place, task-bar button, selected speed; "終了"
# saves both presets (the speed read at start) and ends the program.
scenario_window() {
    rm -f "$(config_file)"
    start_app
    wait_main_window
    screenshot window
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$main" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    # Centred on the screen's work area: the frame that Wine counts around the client area is equal on
    # both sides, so the client area is centred across.
    check "window centred across ($X)" test "$X" -eq $(((1280 - 526) / 2))
    check "window in the upper and lower half alike ($Y)" test $((Y + 426 / 2 - 1024 / 2)) -lt 30
    # The task bar lists one button, "Tavelko", of the application's window, not of the main window.
    local listed
    listed=$(taskbar_windows)
    check "one task-bar window, got: $listed" test "$(wc -l <<<"$listed")" -eq 1
    check "the task-bar window is named Tavelko" test "$(cut -d' ' -f2- <<<"$listed")" = Tavelko
    check "the main window is not the task-bar window" test "$(cut -d' ' -f1 <<<"$listed")" != "$main"
    check "the main window belongs to the application window" \
        bash -c "xprop -id $main WM_TRANSIENT_FOR | grep -q 'window id'"
    # Without a tray icon: nothing in the tray host.
    check "no tray icon without /T" no_tray_icon
    check "Config.xml exists from the start with the root element only" \
        cmp -s <(printf '<?xml version="1.0" encoding="utf-8"?>\n<root/>\n') "$(config_file)"
    click_button 終了
    check "exit code 0 after 終了" exits_with_0 "$app_pid" 10
    local speed
    speed=$(grep -oE "SystemParametersInfo \(112, 0, " "$app_log" | head -n1)
    check "the speed was read with SPI_GETMOUSESPEED" test -n "$speed"
    check "no speed set without a click" test -z "$(speeds_set)"
    # Wine's pointer speed starts at 10: both presets take it.
    check "Config.xml after closing: $(cat "$(config_file)")" config_is 10 10
}

# "更新" applies the selected speed; the preset buttons store theirs; Alt+F4 saves them.
scenario_apply() {
    # A second run: the file as the first run's close left it.
    write_config "$(expected_config 10 10)"
    start_app
    wait_main_window
    click_speed 14
    click_button 更新
    check "更新 sets speed 14, calls: $(speeds_set)" speed_set 14
    click_speed 5
    click_button 設定１
    click_speed 17
    click_button 設定２
    screenshot presets
    click_button 更新
    check "更新 sets speed 17, calls: $(speeds_set)" speed_set 17
    check "the presets set no speed, calls: $(speeds_set)" test "$(speeds_set)" = "14 17 "
    keys alt+F4
    check "exit code 0 after Alt+F4" exits_with_0 "$app_pid" 10
    check "Config.xml holds the presets: $(cat "$(config_file)")" rewritten_config_is 5 17
}

# The keyboard reaches everything: arrows within the speeds, Tab to the tool bar, arrows along it,
# Enter presses a button.
scenario_keyboard() {
    rm -f "$(config_file)"
    start_app
    wait_main_window
    # The selected speed, 10, has the focus: two steps down select 12.
    keys Down Down Tab Return
    check "Enter on the first button applies 12, calls: $(speeds_set)" speed_set 12
    # Along the tool bar to "設定１" (更新, 最小化, 設定１), then Enter.
    keys Right Right Return
    # Back to the speeds, one up to 11, and along the tool bar to "設定２".
    keys shift+Tab Up Tab Right Right Right Return
    screenshot keyboard
    click_button 終了
    check "exit code 0" exits_with_0 "$app_pid" 10
    check "Config.xml holds 12 and 11: $(cat "$(config_file)")" config_is 12 11
}

# One copy at a time: a second start, with or without /T, ends at once with code 0 and leaves the
# first copy as it is; after the first has ended, a start runs normally.
scenario_single() {
    rm -f "$(config_file)"
    start_app
    wait_main_window
    local first=$app_pid
    local args
    for args in "" "/T"; do
        # shellcheck disable=SC2086
        start_app $args
        check "a second start ($args) ends with code 0" exits_with_0 "$app_pid" 15
    done
    check "the first copy still runs" kill -0 "$first"
    check "the first copy's window is still shown" main_window_shown
    check "the first copy has no tray icon" no_tray_icon
    app_pid=$first
    keys alt+F4
    check "the first copy ends with code 0" exits_with_0 "$first" 10
    start_app
    wait_main_window
    click_button 終了
    check "a start after the first copy ended runs and ends with code 0" \
        exits_with_0 "$app_pid" 10
}

# "/T": the icon and no window. A double click moves to the next slot and applies it (a preset of 35
# clamped to 20), a right-button press shows the window, "最小化" hides it again.
scenario_tray() {
    write_config "$(rewritten_config 3 35)"
    start_app /T
    retry 20 tray_icon >/dev/null || fail "no tray icon after /T"
    sleep 1
    screenshot tray
    check "no main window after /T" no_main_window
    check "no task-bar window after /T" no_taskbar_window
    tray_picture "$work/main-icon.png"
    click_tray 1 2
    check "a double click applies preset 1 (3), calls: $(speeds_set)" test "$(speeds_set)" = "3 "
    tray_picture "$work/image1.png"
    # The tip: "Tavelko - 3" now (looked at in the screenshot).
    hover_tray
    screenshot tray-hint
    check "the icon changes from the main icon to image 1" \
        bash -c "! cmp -s '$work/main-icon.png' '$work/image1.png'"
    click_tray 1 2
    check "the next applies preset 2, 35 as 20, calls: $(speeds_set)" test "$(speeds_set)" = "3 20 "
    click_tray 2 2
    check "a middle double click applies slot 0 (10), calls: $(speeds_set)" test "$(speeds_set)" = "3 20 10 "
    check "no button shows the window but the right one" no_main_window
    click_tray 3 1
    retry 10 main_window >/dev/null || fail "a right-button press did not show the window"
    wait_main_window
    screenshot tray-shown
    check "the task bar lists the application window again" retry 5 taskbar_listed
    click_button 最小化
    retry 10 no_main_window || fail "最小化 did not hide the window"
    check "no task-bar window after 最小化" retry 5 no_taskbar_window
    check "the icon stays after 最小化" retry 1 tray_icon_shown
    check "the program still runs" kill -0 "$app_pid"
    click_tray 3 1
    retry 10 main_window >/dev/null || fail "the window did not come back"
    wait_main_window
    click_button 終了
    check "exit code 0" exits_with_0 "$app_pid" 10
    check "the file is written back unchanged: $(cat "$(config_file)")" rewritten_config_is 3 35
}

# A broken Config.xml: the error box at start (the window still opens), again at "終了" (the window
# stays); when Windows ends the session the close query fails too, yet the program answers yes, shows
# nothing and ends with code 0.
scenario_broken() {
    write_config '<?xml version="1.0" encoding="utf-8"?><root><Set>'
    start_app
    retry 20 error_box >/dev/null || fail "no error box for a broken Config.xml"
    sleep 0.5
    screenshot error-box
    keys Return
    wait_main_window
    keys alt+F4
    retry 10 error_box >/dev/null || fail "no error box when closing over a broken Config.xml"
    keys Return
    sleep 0.5
    check "the window stays after a failed close" main_window_shown
    check "the program still runs" kill -0 "$app_pid"
    "$wine_run" --prefix "$WINEPREFIX" wineboot --end-session >/dev/null 2>&1 || true
    check "the session end ends the program with code 0" exits_with_0 "$app_pid" 15
    check "the broken file is left as it was" \
        cmp -s <(printf '%s' '<?xml version="1.0" encoding="utf-8"?><root><Set>') "$(config_file)"
}

# The end of the Windows session runs the close query, which saves the presets, and ends the program.
scenario_session() {
    rm -f "$(config_file)"
    start_app
    wait_main_window
    click_speed 7
    click_button 設定２
    "$wine_run" --prefix "$WINEPREFIX" wineboot --end-session >/dev/null 2>&1 || true
    check "the session end ends the program with code 0" exits_with_0 "$app_pid" 15
    check "the presets are saved at the session end: $(cat "$(config_file)")" config_is 10 7
}

# Any first argument but exactly "/T" shows the window and leaves the icon hidden.
scenario_args() {
    rm -f "$(config_file)"
    local args
    for args in "/t" "-T" "/Tray" "x /T"; do
        # shellcheck disable=SC2086
        start_app $args
        wait_main_window
        check "no tray icon with the arguments $args" no_tray_icon
        keys alt+F4
        check "exit code 0 with the arguments $args" exits_with_0 "$app_pid" 10
    done
}

# The display's scale for new Wine sessions of the prefix, in dpi.
set_dpi() {
    "$wineserver" -k 2>/dev/null || true
    "$wine_run" --prefix "$WINEPREFIX" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
        /d "$1" /f >/dev/null 2>&1
    "$wineserver" -w 2>/dev/null || true
}

# At 150 % the window keeps its layout at one and a half times the size, with the fonts to match.
scenario_dpi() {
    rm -f "$(config_file)"
    restore_dpi=1
    set_dpi 144
    client_width=789
    client_height=639
    start_app
    wait_main_window
    screenshot window-144dpi
    local X
    eval "$(xdotool getwindowgeometry --shell "$main" | grep -E '^X=')"
    check "window centred across ($X)" test "$X" -eq $(((1280 - 789) / 2))
    # Speed 20 sits in the last column and row, at 1.5 times its place at 96 dpi.
    xdotool mousemove $((main_x + (59 + 4 * 102) * 3 / 2)) $((main_y + (94 + 3 * 92) * 3 / 2)) click 1
    sleep 0.3
    keys Tab Return
    check "the scaled item 20 is applied, calls: $(speeds_set)" speed_set 20
    keys alt+F4
    check "exit code 0" exits_with_0 "$app_pid" 10
}

# Other tests of Tavelko.exe source this script for its functions (tests/package/installer_test.sh).
[[ ${BASH_SOURCE[0]} == "$0" ]] || return 0
start_desktop
"scenario_$scenario"
echo "PASS [$scenario]"
