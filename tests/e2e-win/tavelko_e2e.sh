#!/usr/bin/env bash
# End-to-end tests of Tavelko.exe under Wine: the real program on a private virtual display with a tray
# host, driven by synthetic input, in a Wine prefix of its own that only these tests use.
#   tavelko_e2e.sh SCENARIO TAVELKO_EXE WINE_PREFIX SCREENSHOT_DIR [SHELL_EXE]
# SHELL_EXE (tavelko_e2e_shell.exe) sends what the Windows shell sends: keys on the tray icon, a new
# task bar, a new display scale.
# Each scenario starts its own display and its own Wine session (wineserver), so that Wine's desktop
# process and its tray icons live on that display; with a prefix of its own, scenarios run side by side.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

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
    # Each preset button saved at once; the second save and the close read what the one before wrote.
    check "Config.xml holds 12 and 11: $(cat "$(config_file)")" rewritten_config_is 12 11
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
    check "設定２ saves at once: $(cat "$(config_file)")" retry 5 config_is 10 7
    # Without the file, only the close query can write it again.
    rm -f "$(config_file)"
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
# Space on the icon (NIN_KEYSELECT) does what a double click does, once for each press, although Windows
# reports one press of Enter twice; the context-menu key (WM_CONTEXTMENU) does what the right button's
# press does. A right double click shows the window and cycles.
scenario_traykeys() {
    write_config "$(rewritten_config 3 35)"
    start_app /T
    retry 20 tray_icon >/dev/null || fail "no tray icon after /T"
    sleep 1
    tray_picture "$work/main-icon.png"
    check "Enter delivered" shell_says key-enter
    retry 5 speeds_are "3 " || fail "Enter applies preset 1 (3), calls: $(speeds_set)"
    sleep 1
    speeds_are "3 " || fail "one press of Enter moves one slot, calls: $(speeds_set)"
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
    retry 5 speeds_are "3 20 " || fail "a right double click cycles to preset 2 (35 as 20), calls: $(speeds_set)"
    wait_main_window
    check "Space delivered" shell_says key-space
    check "Space again" shell_says key-space
    retry 5 speeds_are "3 20 10 3 " ||
        fail "two presses of Space move two slots, to the current speed (10) and preset 1 (3), calls: $(speeds_set)"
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
    # The start's calls, which all fail, are over before the notification area comes.
    retry 20 shell_calls_are "ADD 16 0,MODIFY 16 0,MODIFY 16 0,ADD 16 0,MODIFY 16 0," ||
        fail "the start's calls: $(shell_calls)"
    sleep 1
    check "the program runs while there is no notification area" kill -0 "$app_pid"
    check "no icon without a notification area" no_tray_icon
    check "no window after /T" no_main_window
    screenshot logon-before
    rm -f "$marker"
    check "TaskbarCreated broadcast" shell_says taskbar-created
    retry 10 tray_icon >/dev/null || fail "TaskbarCreated did not add the icon"
    # The add at start and the hint set after it fail; the add on TaskbarCreated carries the main icon.
    check "the calls: $(shell_calls)" \
        shell_calls_are "ADD 16 0,MODIFY 16 0,MODIFY 16 0,ADD 16 0,MODIFY 16 0,ADD 16 1,SETVERSION 16 1,"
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
    # The box came up without the keyboard: the broadcast came from another program.
    close_error_box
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

# ---- presets that are never lost: saved when set, kept when the file cannot be read at start, brought back
# after a save cut off half-way

# "設定２" saves at once, so a copy that taskkill /F ends, with no close query, has kept the preset.
scenario_kill() {
    write_config "$(rewritten_config 3 35)"
    start_app
    wait_main_window
    click_speed 17
    click_button 設定２
    check "設定２ saves at once: $(cat "$(config_file)")" retry 5 rewritten_config_is 3 17
    "$wine_run" --prefix "$WINEPREFIX" --again-on-client-error taskkill /F /IM Tavelko.exe >/dev/null 2>&1 || true
    wait_exit "$app_pid" 10
    check "Config.xml holds the preset after the kill: $(cat "$(config_file)")" rewritten_config_is 3 17
    start_app
    wait_main_window
    screenshot kill-next-start
    click_button 終了
    check "exit code 0" exits_with_0 "$app_pid" 10
    check "the next start loaded it: $(cat "$(config_file)")" rewritten_config_is 3 17
}

# A save cut off between the replace's two moves (this copy's file seam moves Config.xml to its backup,
# ~tvbak.tmp, and ends the process there) leaves no Config.xml; the next start brings back the new presets.
scenario_cutoff() {
    write_config "$(rewritten_config 3 35)"
    local marker=$work/cut
    touch "$marker"
    TAVELKO_E2E_CUT_SAVE=$(winepath_of "$marker") start_app
    wait_main_window
    click_speed 14
    click_button 設定１
    wait_exit "$app_pid" 10
    check "the save was cut off half-way: $(ls -A "$(config_dir)" | tr '\n' ' ')" \
        test ! -e "$(config_file)" -a -e "$(config_dir)/~tvbak.tmp"
    rm -f "$marker"
    start_app
    wait_main_window
    screenshot cutoff-next-start
    check "the next start brought the new presets back: $(cat "$(config_file)")" rewritten_config_is 14 35
    check "nothing else is left: $(ls -A "$(config_dir)" | tr '\n' ' ')" only_config_left
    click_button 終了
    check "exit code 0" exits_with_0 "$app_pid" 10
    check "the close kept them: $(cat "$(config_file)")" rewritten_config_is 14 35
}

# Config.xml held at start, and let go a second after the program is there (its window exists while it
# waits): the start waits for it and loads the presets.
scenario_held() {
    write_config "$(rewritten_config 3 35)"
    hold_config
    start_app /T
    retry 20 program_running || fail "the program did not start"
    sleep 1
    release_file
    retry 20 tray_icon >/dev/null || fail "no tray icon after /T"
    sleep 1
    check "no error box: the start waited for the file" no_error_box
    click_tray 1 2
    check "a double click applies preset 1 from the file (3), calls: $(speeds_set)" retry 5 test "$(speeds_set)" = "3 "
    click_tray 3 1
    wait_main_window
    screenshot held-loaded
    click_button 終了
    check "exit code 0" exits_with_0 "$app_pid" 10
    check "the presets are written back: $(cat "$(config_file)")" rewritten_config_is 3 35
}

# Config.xml held at start for longer than the start waits, so the error box. The presets are not known
# then: "設定１" and the close, once the file is free again, leave preset 2 as the file has it.
scenario_heldlong() {
    write_config "$(rewritten_config 3 35)"
    hold_config
    start_app
    retry 20 error_box >/dev/null || fail "no error box for a file held past the start's wait"
    sleep 0.5
    screenshot held-error-box
    keys Return
    wait_main_window
    release_file
    click_speed 14
    click_button 設定１
    check "設定１ keeps preset 2 as the file has it: $(cat "$(config_file)")" retry 5 rewritten_config_is 14 35
    screenshot held-after-set
    click_button 終了
    check "exit code 0" exits_with_0 "$app_pid" 10
    check "the close too: $(cat "$(config_file)")" rewritten_config_is 14 35
}

# What a save cut off between the replace's two moves leaves: the old presets in the backup, ~tvbak.tmp, the
# new ones flushed to our temporary file, no Config.xml. At log-on a scanner may hold the temporary file.
cut_off_save() { # old-set1 old-set2 new-set1 new-set2
    rm -f "$(config_file)"
    mkdir -p "$(config_dir)"
    rewritten_config "$1" "$2" >"$(config_dir)/~tvbak.tmp"
    touch -d '-1 minute' "$(config_dir)/~tvbak.tmp"
    rewritten_config "$3" "$4" >"$(config_dir)/~tv4c2.tmp"
}

# The new presets of a cut-off save, held at start and let go a second after the program is there: the
# start waits for them, as it does for a held Config.xml, rather than letting the old ones win. Held past
# the start's wait: the error box, with both copies kept; "設定１", once the file is free again, brings the
# new presets back and keeps preset 2 from them.
scenario_heldtemp() {
    cut_off_save 3 35 14 17
    hold_file "$(config_dir)/~tv4c2.tmp"
    start_app
    retry 20 program_running || fail "the program did not start"
    sleep 1
    release_file
    wait_main_window
    check "no error box: the start waited for the new presets" no_error_box
    screenshot heldtemp-loaded
    click_button 終了
    check "exit code 0" exits_with_0 "$app_pid" 10
    check "the new presets were brought back: $(cat "$(config_file)")" rewritten_config_is 14 17
    check "nothing else is left: $(ls -A "$(config_dir)" | tr '\n' ' ')" only_config_left

    cut_off_save 3 35 14 17
    hold_file "$(config_dir)/~tv4c2.tmp"
    start_app
    retry 20 error_box >/dev/null || fail "no error box for new presets held past the start's wait"
    sleep 0.5
    screenshot heldtemp-error-box
    check "both copies are kept: $(ls -A "$(config_dir)" | tr '\n' ' ')" \
        test ! -e "$(config_file)" -a -e "$(config_dir)/~tvbak.tmp" -a -e "$(config_dir)/~tv4c2.tmp"
    close_error_box
    wait_main_window
    release_file
    click_speed 5
    click_button 設定１
    check "設定１ keeps preset 2 from the new presets: $(cat "$(config_file)")" retry 5 rewritten_config_is 5 17
    click_button 終了
    check "exit code 0" exits_with_0 "$app_pid" 10
    check "the close too: $(cat "$(config_file)")" rewritten_config_is 5 17
    check "nothing else is left: $(ls -A "$(config_dir)" | tr '\n' ' ')" only_config_left
}

# Config.bak is the user's: a copy of the presets kept by hand, or the backup that earlier versions left. A
# start, a preset set and a close leave it as it is. A Config.xml deleted to start afresh stays gone: the
# next start takes the current speed (10) for both presets, not the copy's.
scenario_userbak() {
    write_config "$(rewritten_config 3 35)"
    rewritten_config 7 8 >"$(config_dir)/Config.bak"
    start_app
    wait_main_window
    click_speed 14
    click_button 設定１
    click_button 終了
    check "exit code 0" exits_with_0 "$app_pid" 10
    check "the presets are saved: $(cat "$(config_file)")" rewritten_config_is 14 35
    check "Config.bak is as the user left it: $(ls -A "$(config_dir)" | tr '\n' ' ')" \
        cmp -s <(rewritten_config 7 8) "$(config_dir)/Config.bak"
    rm "$(config_file)"
    start_app
    wait_main_window
    screenshot userbak-afresh
    click_button 終了
    check "exit code 0 after a fresh start" exits_with_0 "$app_pid" 10
    check "the fresh start took the current speed: $(cat "$(config_file)")" config_is 10 10
    check "Config.bak is still as the user left it" cmp -s <(rewritten_config 7 8) "$(config_dir)/Config.bak"
    check "nothing else is left: $(ls -A "$(config_dir)" | tr '\n' ' ')" \
        test "$(ls -A "$(config_dir)" | tr '\n' ' ')" = "Config.bak Config.xml "
}

# The controls are the system's own, which Windows' accessibility reads by itself: the twenty speeds
# radio buttons named 1 to 20 with the selected one checked, in a group box "移動速度", and a tool bar
# whose buttons carry their captions. A radio item's default action (BM_CLICK) selects it for "更新".
# Wine's oleacc knows no buttons or tool bars, so each control reads there as a plain client area
# named by its text; Windows' own gives the roles (radio button, push button) and the checked state.
scenario_reader() {
    rm -f "$(config_file)"
    start_app
    wait_main_window
    reader_says controls >"$work/controls.txt" || fail "the reader did not find the window"
    cp "$work/controls.txt" "$shots/reader-controls.txt"
    has() { grep -qxF "$1" "$work/controls.txt" || fail "no line \"$1\" in: $(cat "$work/controls.txt")"; }
    has 'window Tavelko | "client" Tavelko'
    has 'Button group unchecked 移動速度 | "client" 移動速度'
    local s state
    for s in $(seq 1 20); do
        state=unchecked
        [[ $s == 10 ]] && state=checked
        has "Button radio $state $s | \"client\" $s"
    done
    test "$(grep -c ' checked ' "$work/controls.txt")" = 1 || fail "more than one item checked"
    test "$(grep '^tool-button' "$work/controls.txt" | cut -d' ' -f2 | tr '\n' ' ')" = "更新 最小化 設定１(10) 設定２(10) 終了 " ||
        fail "the tool buttons read: $(grep '^tool-button' "$work/controls.txt")"
    check "the default action of 5 delivered" reader_says click 5
    reader_says controls >"$work/controls.txt"
    has 'Button radio checked 5 | "client" 5'
    has 'Button radio unchecked 10 | "client" 10'
    check "choosing applies nothing, calls: $(speeds_set)" test -z "$(speeds_set)"
    click_button 更新
    check "更新 applies the item chosen by its action (5), calls: $(speeds_set)" retry 5 speed_set 5
    screenshot reader-applied-5
    click_button 終了
    check "exit code 0" exits_with_0 "$app_pid" 10
}

# ---- languages

# The texts follow the user's display language (TAVELKO_WINE_LANGUAGE, see scripts/wine-run): English
# under en_US, the Japanese texts (the catalog's ids) under ja_JP, at 100 % and at 200 %, in the window's
# fixed client area, and every caption of the tool bar fits into its width. An error box speaks English
# too. The screenshots language-<language>-<dpi>.png are to be looked at.
scenario_language() {
    restore_dpi=1
    local dpi lang
    for dpi in 96 192; do
        set_dpi $dpi
        client_width=$((526 * dpi / 96))
        client_height=$((426 * dpi / 96))
        for lang in en ja; do
            local apply=更新 minimise=最小化 preset1="設定１(3)" preset2="設定２(35)" close=終了 group=移動速度
            if [[ $lang == en ]]; then
                apply=$(english_of 更新)
                minimise=$(english_of 最小化)
                preset1=$(english_of '設定１(%1$s)')
                preset1=${preset1/'%1$s'/3}
                preset2=$(english_of '設定２(%1$s)')
                preset2=${preset2/'%1$s'/35}
                close=$(english_of 終了)
                group=$(english_of 移動速度)
            fi
            export TAVELKO_WINE_LANGUAGE=${lang}_$([[ $lang == en ]] && echo US || echo JP).UTF-8
            write_config "$(rewritten_config 3 35)"
            start_app
            wait_main_window
            screenshot "language-$lang-$dpi"
            reader_says controls >"$work/controls.txt" || fail "the reader did not find the window"
            cp "$work/controls.txt" "$shots/language-$lang-$dpi-controls.txt"
            check "$lang at $dpi dpi: the window is named Tavelko" grep -qxF 'window Tavelko | "client" Tavelko' \
                "$work/controls.txt"
            check "$lang at $dpi dpi: the group reads $group" \
                grep -qxF "Button group unchecked $group | \"client\" $group" "$work/controls.txt"
            local buttons
            buttons=$(sed -n 's/^tool-button //p' "$work/controls.txt" | paste -sd '|')
            check "$lang at $dpi dpi: the tool buttons read $buttons" \
                test "$buttons" = "$apply|$minimise|$preset1|$preset2|$close"
            local extent
            extent=$(reader_says toolbar)
            echo "$extent" >"$shots/language-$lang-$dpi-toolbar.txt"
            check "$lang at $dpi dpi: the tool bar's captions fit its width (last right edge, width: $extent)" \
                bash -c "read -r right width <<<'$extent' && ((right > 0 && right <= width))"
            keys alt+F4
            check "$lang at $dpi dpi: exit code 0" exits_with_0 "$app_pid" 10
        done
    done
    set_dpi 96
    client_width=526
    client_height=426
    export TAVELKO_WINE_LANGUAGE=en_US.UTF-8
    write_config '<?xml version="1.0" encoding="utf-8"?><root><Set>'
    start_app
    retry 20 error_box >/dev/null || fail "no error box for a broken Config.xml"
    sleep 0.5
    screenshot language-en-error-box
    keys Return
    wait_main_window
    "$wine_run" --prefix "$WINEPREFIX" wineboot --end-session >/dev/null 2>&1 || true
    check "the session end ends the program with code 0" exits_with_0 "$app_pid" 15
}

# ---- the verbs of a later start

# "/T", then `Tavelko.exe /Next` from a later start: it ends with code 0 and the running copy applies preset
# 1 and sets its tip; `Tavelko.exe` alone shows the running copy's window; a WM_COPYDATA that is not ours
# (a wrong tag, a wrong size) changes nothing; /Show hands the foreground on with AllowSetForegroundWindow
# (a stub in Wine, so seen in a relay trace). With no copy running, /Next starts one in the tray that
# applies preset 1.
scenario_verbs() {
    write_config "$(rewritten_config 3 17)"
    start_app /T
    retry 20 tray_icon >/dev/null || fail "no tray icon after /T"
    local first=$app_pid first_log=$app_log
    start_app /Next
    check "the later /Next ends with code 0" exits_with_0 "$app_pid" 15
    app_log=$first_log
    check "the running copy applies preset 1 (3), calls: $(speeds_set)" retry 5 speeds_are "3 "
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
    check "the running copy applies preset 2 (17), calls: $(speeds_set)" retry 5 speeds_are "3 17 "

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
    check "it applies preset 1 (3), calls: $(speeds_set)" retry 5 speeds_are "3 "
    sleep 1
    check "and shows no window" no_main_window
    screenshot verbs-first-next
}

# A Config.xml that cannot be read at start (a folder at its name) leaves the presets unknown, and nothing
# applies them: a later /Preset1 or /Preset2 ends with code 1 and moves nothing; /Next, the double click and
# Enter on the icon pass over them to the current speed. Once the file reads, /Preset1 reads it again and
# applies its value. (Wine 8 keeps SPI_SETMOUSESPEED's uiParam, 0, as the new speed, so another program
# reads back 0 whatever was set: the calls are read from the trace, as everywhere here.)
scenario_unknown() {
    rm -rf "$(config_file)"
    mkdir -p "$(config_file)"
    start_app /T
    retry 20 error_box >/dev/null || fail "no error box for a Config.xml that cannot be read"
    sleep 0.5
    screenshot unknown-error-box
    close_error_box
    retry 5 no_error_box || fail "the error box stays"
    retry 20 tray_icon >/dev/null || fail "no tray icon after /T"
    local first=$app_pid first_log=$app_log preset
    for preset in /Preset1 /Preset2; do
        start_app "$preset"
        wait_exit "$app_pid" 15
        check "a later $preset of an unknown preset ends with code 1 (got $code)" test "$code" -eq 1
    done
    app_log=$first_log
    sleep 0.5
    check "and nothing moves, calls: $(speeds_set)" test -z "$(speeds_set)"
    start_app /Next
    check "a later /Next ends with code 0" exits_with_0 "$app_pid" 15
    app_log=$first_log
    check "it passes over the unknown presets to slot 0 (10), calls: $(speeds_set)" retry 5 speeds_are "10 "
    click_tray 1 2
    check "so does the double click, calls: $(speeds_set)" retry 5 speeds_are "10 10 "
    check "Space on the icon delivered" shell_says key-space
    check "and Space on the icon, calls: $(speeds_set)" retry 5 speeds_are "10 10 10 "
    # The tip: "Tavelko - 10", never a 0 (looked at in the screenshot).
    hover_tray
    screenshot unknown-tip
    rmdir "$(config_file)"
    write_config "$(rewritten_config 3 17)"
    start_app /Preset1
    check "once the file reads, a later /Preset1 ends with code 0" exits_with_0 "$app_pid" 15
    app_log=$first_log
    check "and applies preset 1 (3), calls: $(speeds_set)" retry 5 speeds_are "10 10 10 3 "
    click_tray 1 2
    check "the double click goes on to preset 2 (17), calls: $(speeds_set)" retry 5 speeds_are "10 10 10 3 17 "
    hover_tray
    screenshot unknown-read-tip
    app_pid=$first
    click_tray 3 1
    wait_main_window
    screenshot unknown-read-window
    click_button 終了
    check "exit code 0" exits_with_0 "$first" 10
    check "the close writes the presets it read: $(cat "$(config_file)")" rewritten_config_is 3 17
}

# While the start waits for a Config.xml that another program holds, its window already exists: a later start's
# request then hears that the copy is not ready (it asks again within its time) and leaves nothing behind,
# where it once went unanswered and was done after the later start had given up. Once the copy is ready, a
# later /Next applies preset 1.
scenario_heldverb() {
    write_config "$(rewritten_config 3 17)"
    hold_config
    start_app /T
    local first=$app_pid first_log=$app_log answer
    retry 10 shell_says copydata 4b4c5654 8 9 >/dev/null || fail "no window of the starting copy"
    answer=$(shell_says copydata 4b4c5654 8 0 | tr -d '\r')
    check "a /Next during the start's wait hears 3 (not ready), got $answer" test "$answer" = 3
    release_file
    retry 20 tray_icon >/dev/null || fail "no tray icon after /T"
    sleep 1
    check "no error box: the start waited for the file" no_error_box
    check "the request that was not taken applies nothing, calls: $(speeds_set)" test -z "$(speeds_set)"
    start_app /Next
    check "a later /Next ends with code 0" exits_with_0 "$app_pid" 15
    app_log=$first_log
    check "it applies preset 1 (3), calls: $(speeds_set)" retry 5 speeds_are "3 "
    hover_tray
    screenshot heldverb-tip
    app_pid=$first
    click_tray 3 1
    wait_main_window
    click_button 終了
    check "exit code 0" exits_with_0 "$first" 10
}

# A copy started "as administrator": a normal start may only wait on its guard's mutex (the helper gives the
# running copy's mutex that security; Wine knows no integrity levels), and its window lets a later start's
# WM_COPYDATA (0x4a) through the message filter (ChangeWindowMessageFilterEx, a stub in Wine, so seen in a
# relay trace). A later /Next from a normal start still finds the copy and hands its verb over: it ends
# with code 0, the running copy applies preset 1, and no second copy starts.
scenario_elevated() {
    write_config "$(rewritten_config 3 17)"
    # Only this function is traced: a trace of every call would slow the start.
    "$wine_run" --prefix "$WINEPREFIX" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
        /d 'user32.ChangeWindowMessageFilterEx' /f >/dev/null 2>&1 || fail "could not limit the relay trace"
    runs=$((runs + 1))
    app_log=$work/run$runs.log
    WINEDEBUG=-all,trace+system,+relay "$wine_run" --prefix "$WINEPREFIX" "$exe" /T >/dev/null 2>"$app_log" &
    app_pid=$!
    app_pids+=("$app_pid")
    local first=$app_pid first_log=$app_log
    retry 20 tray_icon >/dev/null || fail "no tray icon after /T"
    "$wine_run" --prefix "$WINEPREFIX" reg delete 'HKCU\Software\Wine\Debug' /v RelayInclude /f >/dev/null 2>&1
    echo "relay trace of the running copy:"
    grep -E "(Call|Ret) +user32\.ChangeWindowMessageFilterEx" "$first_log" || true
    check "the running copy lets WM_COPYDATA through the message filter" \
        grep -qE 'Call user32\.ChangeWindowMessageFilterEx\([0-9a-f]+,0*4a,0*1,0+\)' "$first_log"
    "$wine_run" --prefix "$WINEPREFIX" "$TAVELKO_E2E_OS_HELPER" elevate-guard 'Tavelko/Orvin Project' ||
        fail "the running copy's mutex did not take an elevated copy's security"
    start_app /Next
    check "a later /Next from a normal start ends with code 0" exits_with_0 "$app_pid" 15
    app_log=$first_log
    check "the running copy applies preset 1 (3), calls: $(speeds_set)" retry 5 speeds_are "3 "
    screenshot elevated-next
    app_pid=$first
    click_tray 3 1
    wait_main_window
    click_button 終了
    check "the running copy ends with code 0" exits_with_0 "$first" 10
}

# Sourced, this script gives the scenarios' functions alone.
[[ ${BASH_SOURCE[0]} == "$0" ]] || return 0
start_desktop
"scenario_$scenario"
echo "PASS [$scenario]"
