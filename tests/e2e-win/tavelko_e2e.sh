#!/usr/bin/env bash
# End-to-end tests of Tavelko.exe under Wine: the real program on a private virtual display with a tray
# host, driven by synthetic input, in a Wine prefix of its own that only these tests use.
#   tavelko_e2e.sh SCENARIO TAVELKO_EXE WINE_PREFIX SCREENSHOT_DIR [SHELL_EXE]
# SHELL_EXE (tavelko_e2e_shell.exe) sends what the Windows shell sends: keys on the tray icon, a new
# task bar, a new display scale.
# Each scenario starts its own display and its own Wine session (wineserver), so that Wine's desktop
# process and its tray icons live on that display; scenarios must not run in parallel (one prefix).
set -euo pipefail

scenario=$1
exe=$2
prefix=$3
shots=$4
shell_exe=${5:-}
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
    # hold the test's output open once the test has ended. Wine's own shell brings its task bar and
    # notification area; every other scenario docks the icon in an X11 tray host.
    local tray=(--tray request)
    [[ $scenario != shell ]] || tray=()
    mkfifo "$work/display"
    "$here/../../scripts/virtual-display" "${tray[@]}" >"$work/display" 2>"$work/display.log" &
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
no_error_box() { ! error_box >/dev/null; }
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

# A message of the Windows shell to the running program (see ShellMessages.cpp).
shell_says() {
    [[ -n $shell_exe ]] || fail "no shell program given"
    "$wine_run" --prefix "$WINEPREFIX" "$shell_exe" "$@" 2>/dev/null
}
# Pixels of the tray icon's picture now that differ from File.
pixels_off() {
    local differ
    differ=$(compare -metric AE -fuzz 10% "$1" "$work/now.png" null: 2>&1) || true
    echo "${differ%% *}"
}
# Whether the icon now looks more like the picture in File than like the one in Other. Not an exact match:
# the tray host may dock a returning icon a pixel off, and Wine docks an icon before it paints it.
picture_nearer() { # file other
    tray_picture "$work/now.png"
    local near far
    near=$(pixels_off "$1")
    far=$(pixels_off "$2")
    echo "$near pixels off $1, $far off $2" >>"$work/pictures.log"
    [[ $near =~ ^[0-9]+$ && $far =~ ^[0-9]+$ ]] && ((near < far))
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

# The tray icon from the keyboard, as the shell reports keys with notification-icon version 4: Enter or
# Space on the icon (NIN_KEYSELECT) does what a double click does, the context-menu key (WM_CONTEXTMENU)
# what the right button's press does. A right double click shows the window and cycles.
scenario_traykeys() {
    write_config "$(rewritten_config 3 35)"
    start_app /T
    retry 20 tray_icon >/dev/null || fail "no tray icon after /T"
    sleep 1
    tray_picture "$work/main-icon.png"
    check "key selection delivered" shell_says key-select
    retry 5 test "$(speeds_set)" = "3 " || fail "a key selection applies preset 1 (3), calls: $(speeds_set)"
    tray_picture "$work/image1.png"
    check "a key selection shows image 1" bash -c "! cmp -s '$work/main-icon.png' '$work/image1.png'"
    check "no window after a key selection" no_main_window
    check "context-menu key delivered" shell_says context-menu
    retry 10 main_window >/dev/null || fail "the context-menu key did not show the window"
    wait_main_window
    screenshot traykeys-shown
    check "the speed stays after the context-menu key, calls: $(speeds_set)" test "$(speeds_set)" = "3 "
    click_button 最小化
    retry 10 no_main_window || fail "最小化 did not hide the window"
    click_tray 3 2
    retry 10 main_window >/dev/null || fail "a right double click did not show the window"
    check "a right double click cycles to preset 2 (35 as 20), calls: $(speeds_set)" \
        retry 5 test "$(speeds_set)" = "3 20 "
    wait_main_window
    click_button 終了
    check "exit code 0" exits_with_0 "$app_pid" 10
}

# Explorer started again: its new notification area is empty and it broadcasts "TaskbarCreated"; the
# icon comes back with the image and tip it had.
scenario_taskbar() {
    write_config "$(rewritten_config 3 35)"
    start_app /T
    retry 20 tray_icon >/dev/null || fail "no tray icon after /T"
    sleep 1
    tray_picture "$work/main-icon.png"
    click_tray 1 2
    click_tray 1 2
    check "two double clicks apply 3 and 20, calls: $(speeds_set)" test "$(speeds_set)" = "3 20 "
    tray_picture "$work/image2.png"
    check "the icon taken out of the notification area" shell_says drop-icon
    retry 10 no_tray_icon || fail "the icon did not leave the notification area"
    screenshot taskbar-lost
    check "TaskbarCreated broadcast" shell_says taskbar-created
    retry 10 tray_icon >/dev/null || fail "TaskbarCreated did not bring the icon back"
    retry 5 picture_nearer "$work/image2.png" "$work/main-icon.png" ||
        fail "the icon did not come back with image 2 rather than the main icon: $(cat "$work/pictures.log")"
    cp "$work/now.png" "$shots/taskbar-back.png"
    hover_tray
    screenshot taskbar-back-hint
    check "no window meanwhile" no_main_window
    check "no task-bar window meanwhile" no_taskbar_window
    click_tray 1 2
    check "the icon works on: slot 0 (10), calls: $(speeds_set)" retry 5 test "$(speeds_set)" = "3 20 10 "
    click_tray 3 1
    retry 10 main_window >/dev/null || fail "a right-button press did not show the window"
    wait_main_window
    click_button 終了
    check "exit code 0" exits_with_0 "$app_pid" 10
}

# At log-on a "/T" start may come before Explorer's notification area: the program keeps its icon's state
# and adds it, with its present image and tip, when the new task bar is announced. This copy of the
# program meets no notification area while a marker file exists, and records its calls.
scenario_logon() {
    write_config "$(rewritten_config 3 35)"
    local marker=$work/no-shell
    shell_log=$work/shell.log
    touch "$marker"
    TAVELKO_E2E_NO_SHELL=$(winepath_of "$marker") TAVELKO_E2E_SHELL_LOG=$(winepath_of "$shell_log") start_app /T
    sleep 3
    check "the program runs while there is no notification area" kill -0 "$app_pid"
    check "no icon without a notification area" no_tray_icon
    check "no window after /T" no_main_window
    screenshot logon-before
    rm -f "$marker"
    check "TaskbarCreated broadcast" shell_says taskbar-created
    retry 10 tray_icon >/dev/null || fail "TaskbarCreated did not add the icon"
    # The add at start and the hint set after it fail; the add on TaskbarCreated carries the main icon.
    check "the calls: $(tr '\n' ',' <"$shell_log")" \
        test "$(tr '\n' ',' <"$shell_log")" = "ADD 16 0,MODIFY 16 0,MODIFY 16 0,ADD 16 0,MODIFY 16 0,ADD 16 1,SETVERSION 16 1,"
    sleep 1
    screenshot logon-after
    hover_tray
    screenshot logon-hint
    click_tray 1 2
    check "the icon cycles: preset 1 (3), calls: $(speeds_set)" retry 5 test "$(speeds_set)" = "3 "
    click_tray 3 1
    retry 10 main_window >/dev/null || fail "a right-button press did not show the window"
    wait_main_window
    click_button 終了
    check "exit code 0" exits_with_0 "$app_pid" 10
}
winepath_of() { "$wine_run" --prefix "$WINEPREFIX" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# The display's scale changes while the program runs (WM_GETDPISCALEDSIZE and WM_DPICHANGED, which Wine
# does not send itself): the window keeps its layout at the new size and the tray icon takes its picture
# drawn for the new size. This copy of the program records its notification-area calls.
scenario_dpichange() {
    rm -f "$(config_file)"
    shell_log=$work/shell.log
    TAVELKO_E2E_SHELL_LOG=$(winepath_of "$shell_log") start_app
    wait_main_window
    click_button 最小化
    retry 10 tray_icon >/dev/null || fail "no tray icon after 最小化"
    sleep 1
    check "the 16-pixel main icon goes to the shell at 96 dpi: $(cat "$shell_log")" grep -qx "ADD 16 1" "$shell_log"
    click_tray 3 1
    wait_main_window
    check "WM_DPICHANGED 144 delivered" shell_says dpi 144
    client_width=789
    client_height=639
    retry 10 main_window >/dev/null || fail "the client area is not 789 x 639 at 144 dpi: $(program_windows)"
    wait_main_window
    screenshot dpichange-144
    # Wine's tray host draws every icon at its own size, so what the program hands over is read from the
    # record of this copy's notification-area calls.
    check "the tray icon's 24-pixel picture goes to the shell at 144 dpi: $(tail -n1 "$shell_log")" \
        retry 5 grep -qx "MODIFY 24 1" "$shell_log"
    check "WM_DPICHANGED 96 delivered" shell_says dpi 96
    client_width=526
    client_height=426
    retry 10 main_window >/dev/null || fail "the client area is not 526 x 426 at 96 dpi again"
    wait_main_window
    check "the 16-pixel picture goes to the shell at 96 dpi again: $(tail -n1 "$shell_log")" \
        retry 5 test "$(tail -n1 "$shell_log")" = "MODIFY 16 1"
    click_button 終了
    check "exit code 0" exits_with_0 "$app_pid" 10
}

# An exception that escapes the program's own window code while the message loop dispatches (here the
# tray icon's, on a new task bar, through this copy's seam) is shown in the error box, and the program
# goes on with its window; it never ends with code 1.
scenario_fault() {
    rm -f "$(config_file)"
    local marker=$work/throw
    TAVELKO_E2E_SHELL_THROWS=$(winepath_of "$marker") start_app
    wait_main_window
    click_button 最小化
    retry 10 tray_icon >/dev/null || fail "no tray icon after 最小化"
    click_tray 3 1
    wait_main_window
    touch "$marker"
    check "TaskbarCreated broadcast" shell_says taskbar-created
    retry 10 error_box >/dev/null || fail "no error box for the fault"
    sleep 0.5
    screenshot fault-error-box
    # The box came up without the keyboard (the broadcast came from another program): a click gives it.
    local box X Y
    box=$(error_box)
    eval "$(xdotool getwindowgeometry --shell "$box" | grep -E '^(X|Y)=')"
    xdotool mousemove $((X + 10)) $((Y + 10)) click 1
    sleep 0.3
    keys Return
    rm -f "$marker"
    retry 5 no_error_box || fail "the error box stays"
    check "the program still runs after the fault" kill -0 "$app_pid"
    check "its window is still shown" main_window_shown
    click_speed 14
    click_button 更新
    check "the window still works: 更新 applies 14, calls: $(speeds_set)" speed_set 14
    click_button 終了
    check "exit code 0" exits_with_0 "$app_pid" 10
}

# ---- Wine's own shell: a desktop of 1024 x 768 with a task bar along the bottom (20 pixels), its
# notification area at the right end. Programs are started inside it.
shell_desktop=shell,1024x768
# The one icon in the notification area.
shell_icon_x=1011
shell_icon_y=757

# Starts Tavelko.exe with Args inside Wine's shell; app_log holds the SystemParametersInfo trace.
start_in_shell() {
    runs=$((runs + 1))
    app_log=$work/run$runs.log
    local path
    path=$(winepath_of "$exe")
    WINEDEBUG=-all,trace+system "$wine_run" --prefix "$WINEPREFIX" explorer /desktop=$shell_desktop "$path" "$@" \
        >/dev/null 2>"$app_log" &
    app_pids+=($!)
}
# A request of tavelko_e2e_shell.exe from inside the shell's desktop, whose task bar it reads.
in_shell_says() {
    local path
    path=$(winepath_of "$shell_exe")
    "$wine_run" --prefix "$WINEPREFIX" explorer /desktop=$shell_desktop "$path" "$@" 2>/dev/null | tr -d '\r'
}
# The task bar's buttons for programs' windows (the Start button stands at its left end).
task_buttons() { in_shell_says taskbar-windows | awk '$1 == "Button" && $2 > 0' | wc -l; }
task_buttons_are() { [[ $(task_buttons) -eq $1 ]]; }
# Whether the notification area shows an icon: more than the task bar's own two colours there.
shell_icon_shown() {
    local colours
    colours=$(import -window root -crop 16x16+$((shell_icon_x - 8))+$((shell_icon_y - 8)) png:- 2>/dev/null |
        convert png:- -format %k info:)
    ((colours > 2))
}
click_shell_icon() { # button count
    xdotool mousemove $shell_icon_x $shell_icon_y click --repeat "$2" --delay 120 "$1"
    sleep 0.5
}
program_running() { xdotool search --class tavelko.exe >/dev/null 2>&1; }
program_ended() { ! program_running; }
# The program's framed window in the shell: the largest of its windows.
shell_window() {
    program_windows | awk '$2 > 300 && $3 > 300 { print $1; found = 1 } END { exit !found }'
}
shell_window_shown() { shell_window >/dev/null; }
no_shell_window() { ! shell_window >/dev/null; }
focus_shell_window() {
    local w X Y
    w=$(shell_window) || fail "no window in the shell"
    eval "$(xdotool getwindowgeometry --shell "$w" | grep -E '^(X|Y)=')"
    # The caption: the window comes to the front and takes the keyboard.
    xdotool mousemove $((X + 200)) $((Y + 8)) click 1
    sleep 0.5
}

# The tray scenario in Wine's own shell, with the task-bar rule: a button while the window is shown,
# none while the program lives only in the notification area.
scenario_shell() {
    write_config "$(rewritten_config 3 35)"
    start_in_shell /T
    retry 30 program_running || fail "the program did not start in the shell"
    retry 20 shell_icon_shown || fail "no icon in the shell's notification area"
    sleep 1
    screenshot shell-tray
    check "no window after /T" no_shell_window
    check "no task-bar button after /T: $(in_shell_says taskbar-windows | tr '\n' ';')" task_buttons_are 0
    click_shell_icon 1 2
    check "a double click applies preset 1 (3), calls: $(speeds_set)" retry 5 test "$(speeds_set)" = "3 "
    click_shell_icon 3 1
    retry 10 shell_window_shown || fail "a right-button press did not show the window"
    sleep 1
    screenshot shell-shown
    check "one task-bar button while the window is shown: $(in_shell_says taskbar-windows | tr '\n' ';')" \
        retry 5 task_buttons_are 1
    focus_shell_window
    # The speeds have the keyboard: Tab to the tool bar's first button, one along to "最小化".
    keys Tab Right Return
    retry 10 no_shell_window || fail "最小化 did not hide the window"
    check "no task-bar button after 最小化: $(in_shell_says taskbar-windows | tr '\n' ';')" \
        retry 5 task_buttons_are 0
    check "the icon stays after 最小化" shell_icon_shown
    screenshot shell-minimised
    click_shell_icon 3 1
    retry 10 shell_window_shown || fail "the window did not come back"
    focus_shell_window
    keys alt+F4
    retry 15 program_ended || fail "Alt+F4 did not end the program"
    check "the presets are written back: $(cat "$(config_file)")" rewritten_config_is 3 35
}

# ---- the verbs of a later start

# "/T", then `Tavelko.exe /Next` from a later start: it ends with code 0 and the running copy applies preset
# 1 and sets its tip; `Tavelko.exe` alone shows the running copy's window; a WM_COPYDATA that is not ours
# (a wrong tag, a wrong size) changes nothing; /Show hands the foreground on with AllowSetForegroundWindow
# (a stub in Wine, so seen in a relay trace). With no copy running, /Next starts one in the tray that
# applies preset 1.
verb_speeds_are() { [[ $(speeds_set) == "$1" ]]; }
scenario_verbs() {
    write_config "$(rewritten_config 3 17)"
    start_app /T
    retry 20 tray_icon >/dev/null || fail "no tray icon after /T"
    local first=$app_pid first_log=$app_log
    start_app /Next
    check "the later /Next ends with code 0" exits_with_0 "$app_pid" 15
    app_log=$first_log
    check "the running copy applies preset 1 (3), calls: $(speeds_set)" retry 5 verb_speeds_are "3 "
    hover_tray
    screenshot verbs-next-hint
    local answer
    for answer in "4b4c5655 8 0" "4b4c5654 12 0" "4b4c5654 4 0" "4b4c5654 8 9"; do
        # shellcheck disable=SC2086
        check "a foreign WM_COPYDATA ($answer) is ignored" test "$(shell_says copydata $answer | tr -d '\r')" = 0
    done
    sleep 0.5
    check "and applies nothing, calls: $(speeds_set)" test "$(speeds_set)" = "3 "
    check "nor shows the window" no_main_window
    start_app /preset2
    check "the later /preset2 ends with code 0" exits_with_0 "$app_pid" 15
    app_log=$first_log
    check "the running copy applies preset 2 (17), calls: $(speeds_set)" retry 5 verb_speeds_are "3 17 "

    # Only this function is traced: a trace of every call would slow the start past the 2 s.
    "$wine_run" --prefix "$WINEPREFIX" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
        /d 'user32.AllowSetForegroundWindow' /f >/dev/null 2>&1 || fail "could not limit the relay trace"
    runs=$((runs + 1))
    local show_log=$work/run$runs.log
    WINEDEBUG=-all,+relay "$wine_run" --prefix "$WINEPREFIX" "$exe" >/dev/null 2>"$show_log" &
    app_pids+=($!)
    check "the later start without a verb ends with code 0" exits_with_0 "$!" 15
    "$wine_run" --prefix "$WINEPREFIX" reg delete 'HKCU\Software\Wine\Debug' /v RelayInclude /f >/dev/null 2>&1
    echo "relay trace of the later start:"
    grep -E "(Call|Ret) +user32\.AllowSetForegroundWindow" "$show_log" || true
    check "it hands the foreground to the running copy: $(grep -m1 AllowSetForegroundWindow "$show_log")" \
        grep -qE 'Call user32\.AllowSetForegroundWindow\([0-9a-f]+\)' "$show_log"
    retry 10 main_window >/dev/null || fail "a later start without a verb did not show the window"
    wait_main_window
    screenshot verbs-shown
    app_pid=$first
    click_button 終了
    check "the first copy ends with code 0" exits_with_0 "$first" 10

    start_app /NEXT
    retry 20 tray_icon >/dev/null || fail "no tray icon after /NEXT with no copy running"
    check "it applies preset 1 (3), calls: $(speeds_set)" retry 5 verb_speeds_are "3 "
    sleep 1
    check "and shows no window" no_main_window
    screenshot verbs-first-next
}

# Other tests of Tavelko.exe source this script for its functions (tests/package/installer_test.sh).
[[ ${BASH_SOURCE[0]} == "$0" ]] || return 0
start_desktop
"scenario_$scenario"
echo "PASS [$scenario]"
