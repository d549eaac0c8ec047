# Helpers of the end-to-end tests of Tavelko.exe under Wine, sourced by the scenarios (tavelko_e2e.sh)
# and by the installer's tests (tests/package/installer_test.sh) with the arguments of tavelko_e2e.sh:
#   source lib.sh SCENARIO TAVELKO_EXE WINE_PREFIX SCREENSHOT_DIR [SHELL_EXE]
# shellcheck shell=bash

scenario=$1
exe=$2
prefix=$3
shots=$4
shell_exe=${5:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wine_run=$here/../../scripts/wine-run
# shellcheck source=../support/checks.sh
source "$here/../support/checks.sh"
wineserver=/usr/lib/wine/wineserver64
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)

# Tavelko.exe and the installer show their texts in Wine's display language, which scripts/wine-run sets
# from TAVELKO_WINE_LANGUAGE. The scenarios read the Japanese texts, the catalog's ids, unless one asks for
# another language.
export TAVELKO_WINE_LANGUAGE=ja_JP.UTF-8

work=$(mktemp -d)
mkdir -p "$shots" "$prefix"
export WINEPREFIX
WINEPREFIX=$(cd "$prefix" && pwd)

# ---- reporting

# A command that fails outside a check ends the scenario (set -e) with no word of its own. The last command
# that failed so is kept, and named when the scenario ends with an error that fail did not report.
set -E
last_failure=
reported=
trap 'last_failure="line $LINENO: \"$BASH_COMMAND\" ended with $?"' ERR
explain_exit() { # status
    if (($1 != 0)) && [[ -z $reported && -n $last_failure ]]; then
        echo "FAIL [$scenario]: $last_failure" >&2
    fi
}

fail() {
    echo "FAIL [$scenario]: $*" >&2
    reported=1
    if [[ -n ${DISPLAY:-} ]]; then
        import -window root "$shots/failed-$scenario.png" 2>/dev/null || true
        echo "windows of the program:" >&2
        program_windows >&2 || true
    fi
    exit 1
}

# ---- the display and the tray host

display_pid=
restore_dpi=
app_pids=()

cleanup() {
    local status=$? pid
    explain_exit "$status"
    for pid in "${app_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    # The prefix's Wine session: every program in it and the server, whose end is waited for.
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    for pid in "${app_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    # A prefix copied from the template (scripts/wine-prefix) is made again in a second; one of a passed
    # scenario goes, so that the copies do not fill the disk, one of a failed scenario stays to be looked at.
    if ((status == 0)) && [[ -n ${TAVELKO_WINE_TEMPLATE:-} ]]; then
        rm -rf "$WINEPREFIX"
        restore_dpi=
    fi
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

# Every mapped window of a class: id, width, height, x, y, name. One xdotool for all of them, as a poll
# runs it many times a second; when a window goes while it looks, each one is asked on its own instead.
class_windows() { # class
    local listing w
    if listing=$(xdotool search --onlyvisible --class "$1" getwindowgeometry --shell %@ getwindowname %@ 2>/dev/null); then
        awk -F= '/^WINDOW=/ { id[n++] = $2; next }
            /^(X|Y|WIDTH|HEIGHT)=/ { g[n - 1, $1] = $2; next }
            /^SCREEN=/ { next }
            { name[m++] = $0 }
            END { for (i = 0; i < n; i++) print id[i], g[i, "WIDTH"], g[i, "HEIGHT"], g[i, "X"], g[i, "Y"], name[i] }' <<<"$listing"
        return
    fi
    [[ -n $listing ]] || return 0
    for w in $(xdotool search --onlyvisible --class "$1" 2>/dev/null); do
        local WIDTH=0 HEIGHT=0 X=0 Y=0 name
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep -E '^(WIDTH|HEIGHT|X|Y)=')"
        name=$(xdotool getwindowname "$w" 2>/dev/null) || continue
        echo "$w $WIDTH $HEIGHT $X $Y $name"
    done
}
program_windows() { class_windows tavelko.exe; }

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
# Closes the error box with Return. A box that came up without the keyboard (its cause came from another
# program, or the start had no focus to give) is clicked first to get it.
close_error_box() {
    local box X Y
    box=$(error_box) || return 1
    eval "$(xdotool getwindowgeometry --shell "$box" | grep -E '^(X|Y)=')"
    xdotool mousemove $((X + 10)) $((Y + 10)) click 1
    sleep 0.3
    keys Return
}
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

# Whether the speeds set so far are List ("3 20 "), read anew at each call so that retry can wait for it.
speeds_are() { # list
    test "$(speeds_set)" = "$1"
}

screenshot() {
    import -window root "$shots/$1.png"
}

# The icon that Wine docked into the tray host: a mapped window of Wine's desktop process inside it. The
# tray host stands along the top edge; Wine's own hidden windows are 1 x 1.
tray_icon() {
    class_windows explorer.exe | awk '$2 > 4 && $5 < 32 { print $1, $4 + int($2 / 2), $5 + int($3 / 2); found = 1; exit }
        END { exit !found }'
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
# What a screen reader reads, from tavelko_e2e_reader.exe beside the shell program. The reader runs in
# English, which gives oleacc's role names ("client") whatever language the program shows.
reader_says() {
    [[ -n $shell_exe ]] || fail "no shell program given"
    TAVELKO_WINE_LANGUAGE=en_US.UTF-8 "$wine_run" --prefix "$WINEPREFIX" \
        "$(dirname "$shell_exe")/tavelko_e2e_reader.exe" "$@" 2>/dev/null | tr -d '\r'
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
    rm -rf "$(config_file)" # a folder at its name, left by a scenario that failed
    printf '%s' "$1" >"$(config_file)"
}

# The English of a text of the catalog (po/en.po), given by its id.
english_of() { # id
    grep -A1 -xF "msgid \"$1\"" "$here/../../po/en.po" | sed -n 's/^msgstr "\(.*\)"$/\1/p'
}

# The display's scale for new Wine sessions of the prefix, in dpi.
set_dpi() {
    "$wineserver" -k 2>/dev/null || true
    "$wine_run" --prefix "$WINEPREFIX" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
        /d "$1" /f >/dev/null 2>&1
    "$wineserver" -w 2>/dev/null || true
}

# A path of the host as the prefix's programs name it: through the Z: drive, which a prefix maps to the
# root. Worked out here rather than asked of winepath, which would start a Wine program each time.
winepath_of() {
    local path
    path=$(realpath -m "$1")
    echo "Z:${path//\//\\}"
}

# The notification-area calls that a copy started with TAVELKO_E2E_SHELL_LOG=$shell_log made, with their
# results, on one line: "ADD 16 0,MODIFY 16 0,".
shell_calls() { tr '\n' ',' <"$shell_log" 2>/dev/null; }
shell_calls_are() { [[ $(shell_calls) == "$1" ]]; }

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

# Nothing but Config.xml in the program's folder: no temporary file, no backup.
only_config_left() { [[ $(ls -A "$(config_dir)") == Config.xml ]]; }

# Holds File without sharing it in the background, as a scanner or a sync client does at log-on
# (tavelko_e2e_hold.exe, built beside the shell program), until release_file; returns once it is held.
hold_file() { # file
    local ready=$work/held
    rm -f "$ready" "$work/release"
    "$wine_run" --prefix "$WINEPREFIX" "$(dirname "$shell_exe")/tavelko_e2e_hold.exe" \
        "$(winepath_of "$1")" "$(winepath_of "$work/release")" "$(winepath_of "$ready")" >/dev/null 2>&1 &
    holder_pid=$!
    app_pids+=("$holder_pid")
    retry 10 test -e "$ready" || fail "$(basename "$1") could not be held"
}
hold_config() { hold_file "$(config_file)"; }
# Lets the held file go, and waits for the holder to end.
release_file() {
    touch "$work/release"
    check "the holder let the file go" exits_with_0 "$holder_pid" 10
}
