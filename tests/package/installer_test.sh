#!/usr/bin/env bash
# Tests of the Windows installer under Wine: each scenario in a fresh Wine prefix of its own, with Wine's
# menu builder off so that nothing reaches the host's menus, on a private virtual display with a tray host.
#   installer_test.sh SCENARIO INSTALLER TAVELKO_EXE VERSION WINE_PREFIX SCREENSHOT_DIR
# The display, the tray host and the program's windows are looked at with the functions of the Wine
# end-to-end tests (tests/e2e-win/lib.sh).
set -euo pipefail

installer=$(readlink -f "$2")
built_exe=$(readlink -f "$3")
version=$4
fresh_prefix=$5
screenshots=$6

rm -rf "$fresh_prefix"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
# shellcheck source-path=SCRIPTDIR source=../e2e-win/lib.sh
source "$(dirname "$0")/../e2e-win/lib.sh" "$1" "" "$fresh_prefix" "$screenshots"

profile=$WINEPREFIX/drive_c/users/$(whoami)
program_dir=$profile/AppData/Local/Programs/Tavelko
shortcut="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tavelko.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavelko'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

wine_in_prefix() { "$wine_run" --prefix "$WINEPREFIX" "$@"; }

# The data of a registry value as `reg query` prints it; fails when there is no such value.
reg_value() { # key name
    local out
    out=$(wine_in_prefix reg query "$1" /v "$2" 2>/dev/null | tr -d '\r') || return 1
    sed -nE "s/^ +$2 +REG_[A-Z_]+ +(.*)$/\1/p" <<<"$out" | grep .
}
no_reg_value() { ! reg_value "$@" >/dev/null; }
no_reg_key() { ! wine_in_prefix reg query "$1" >/dev/null 2>&1; }

install_silently() {
    local code=0
    wine_in_prefix "$installer" /S || code=$?
    check "the silent installer ends with code 0 (got $code)" test "$code" -eq 0
}

# Everything the installer puts in place, with the version and the publisher that the build gave it.
check_installed() {
    check "Tavelko.exe is the built program" cmp -s "$built_exe" "$program_dir/Tavelko.exe"
    check "the uninstaller is installed" test -f "$program_dir/Uninstall.exe"
    check "the licence is installed" test -s "$program_dir/LICENSE.txt"
    check "the Start-menu shortcut is there" test -s "$shortcut"
    check "the uninstall key names Tavelko" test "$(reg_value "$uninstall_key" DisplayName)" = Tavelko
    check "the uninstall key has the version" test "$(reg_value "$uninstall_key" DisplayVersion)" = "$version"
    check "the uninstall key has the publisher" \
        test "$(reg_value "$uninstall_key" Publisher)" = "Orvin Project"
    local folder
    folder=$(reg_value "$uninstall_key" InstallLocation)
    check "the installation is in the user's programs folder ($folder)" \
        test "$folder" = "C:\\users\\$(whoami)\\AppData\\Local\\Programs\\Tavelko"
    check "the uninstall key has the program's icon" \
        test "$(reg_value "$uninstall_key" DisplayIcon)" = "$folder\\Tavelko.exe,0"
    check "the uninstall key starts the uninstaller" \
        test "$(reg_value "$uninstall_key" UninstallString)" = "\"$folder\\Uninstall.exe\""
    local size
    size=$(reg_value "$uninstall_key" EstimatedSize)
    check "the uninstall key has the size in KB ($size)" \
        test $((size)) -ge $(($(stat -c %s "$built_exe") / 1024))
    check "nothing reached the host's menus" \
        test -z "$(find "$HOME/.local/share/applications" -iname '*tavelko*' 2>/dev/null)"
}

# The choice "start with Windows": a Run value that starts the installed program with /T.
check_run_value() {
    local folder
    folder=$(reg_value "$uninstall_key" InstallLocation)
    check "the Run value starts the program with /T" \
        test "$(reg_value "$run_key" Tavelko)" = "\"$folder\\Tavelko.exe\" /T"
}

# Starts the program as Windows does at log-on: the Run value's command line, its program path turned
# into the host's path.
start_from_run_value() {
    local line
    line=$(reg_value "$run_key" Tavelko) || fail "no Run value"
    [[ $line =~ ^\"([^\"]+)\"\ *(.*)$ ]] || fail "the Run value is no quoted path with arguments: $line"
    local args=${BASH_REMATCH[2]}
    exe=$(wine_in_prefix winepath -u "${BASH_REMATCH[1]}" 2>/dev/null | tr -d '\r')
    # shellcheck disable=SC2086
    start_app $args
}

in_tray_without_window() {
    retry 30 tray_icon >/dev/null || fail "no tray icon after the start from the Run value"
    sleep 1
    check "no main window after the start from the Run value" no_main_window
    check "no task-bar window after the start from the Run value" no_taskbar_window
}

nothing_installed() {
    [[ ! -e $program_dir && ! -e $shortcut ]] &&
        no_reg_key "$uninstall_key" && no_reg_value "$run_key" Tavelko
}

# A silent installation, the program started from the Run value in the tray, then the silent uninstaller:
# it closes the running copy (which saves its presets), removes what was installed and keeps Config.xml.
scenario_install() {
    install_silently
    check_installed
    check_run_value
    rm -f "$(config_file)"
    start_from_run_value
    in_tray_without_window
    xdotool mousemove 640 900
    screenshot installed-tray
    # The uninstaller goes on from a copy of itself in the temporary folder and ends at once.
    wine_in_prefix "$program_dir/Uninstall.exe" /S || fail "the uninstaller did not start"
    retry 60 nothing_installed || fail "still installed after the uninstaller: $(ls "$program_dir" 2>&1)"
    check "the uninstaller closed the running copy as 終了 does (exit code 0)" exits_with_0 "$app_pid" 15
    check "Config.xml is kept with the presets its close saved: $(cat "$(config_file)")" config_is 10 10
}

# Installing over an older version that runs: a copy that can close is asked to, and saves its presets; one
# whose close fails (a broken Config.xml) is ended after a few seconds, and the installer says so. The last
# installation, as a person runs it, clears the start with Windows, which takes the Run value out.
scenario_upgrade() {
    install_silently
    # Made into an older version: another program file and version in "Apps & features".
    printf 'older' >>"$program_dir/Tavelko.exe"
    wine_in_prefix reg add "$uninstall_key" /v DisplayVersion /d 0.9.0 /f >/dev/null 2>&1 ||
        fail "could not age the installation"
    rm -f "$(config_file)"
    start_from_run_value
    in_tray_without_window
    install_silently
    check "the running copy closed as 終了 does (exit code 0)" exits_with_0 "$app_pid" 15
    check "its close saved the presets: $(cat "$(config_file)")" config_is 10 10
    check_installed
    check_run_value

    local broken='<?xml version="1.0" encoding="utf-8"?><root><Set>'
    write_config "$broken"
    exe=$program_dir/Tavelko.exe
    start_app
    retry 30 error_box >/dev/null || fail "no error box for a broken Config.xml"
    keys Return
    wait_main_window
    local copy=$app_pid
    # The installer as a person runs it: Enter on the licence, the start with Windows cleared on the
    # components page (the second item of the list, which has the focus), Enter there and on the folder.
    wine_in_prefix "$installer" >/dev/null 2>&1 &
    local setup=$!
    app_pids+=("$setup")
    local page
    for page in licence components folder; do
        retry 30 installer_window >/dev/null || fail "no installer window for the $page page"
        sleep 1
        focus_installer
        if [[ $page == components ]]; then
            keys Down space
        fi
        screenshot "installer-$page"
        keys Return
    done
    retry 30 installer_box >/dev/null || fail "the installer did not say that it ended Tavelko"
    check "the copy that refused to close is ended" ended "$copy"
    screenshot installer-ended-copy
    xdotool windowfocus --sync "$(installer_box)" 2>/dev/null || true
    keys Return
    retry 30 no_installer_box || fail "the installer's message stays"
    # The finish page comes once the files are in; Enter on it ends the installer.
    local i
    for ((i = 0; i < 10; i++)); do
        sleep 1
        focus_installer
        ((i > 0)) || screenshot installer-finish-page
        keys Return
        retry 3 ended "$setup" && break
    done
    screenshot installer-finished
    check "the installer ends with code 0" exits_with_0 "$setup" 30
    check "the broken file is left as it was" cmp -s <(printf '%s' "$broken") "$(config_file)"
    check_installed
    check "without the choice, Windows no longer starts the program" no_reg_value "$run_key" Tavelko
}

# A shortcut's key as the shell keeps it: the HotKey field at offset 0x40 of the link's header, the key code
# in its low byte and the modifiers in its high byte, four hex digits ("064e" for Ctrl+Alt+N). lnkinfo
# cannot tell: it prints 0 for every key.
shortcut_key() { # lnk
    od -An -tx2 -j64 -N2 "$1" | tr -d ' '
}
# Gives the shortcut a key, as its Properties' "ショートカット キー" does.
set_shortcut_key() { # lnk hex4
    printf "\\x${2:2:2}\\x${2:0:2}" | dd of="$1" bs=1 seek=64 conv=notrunc status=none
}

# The Start-menu shortcuts of the verbs, read with lnkinfo: each starts the installed program with its
# verb. The keys a user gave them stay when a newer version is installed over them. The uninstaller takes
# them out with the rest.
scenario_shortcuts() {
    install_silently
    check_installed
    local menu
    menu=$(dirname "$shortcut")
    local name verb info
    for name in "次の速度:/Next" "設定１を適用:/Preset1" "設定２を適用:/Preset2"; do
        verb=${name#*:}
        local lnk="$menu/Tavelko - ${name%%:*}.lnk"
        check "the shortcut for $verb is there" test -s "$lnk"
        info=$(lnkinfo "$lnk" 2>&1) || fail "lnkinfo cannot read $lnk: $info"
        echo "$info" | grep -E 'Local path|Command line arguments'
        check "the shortcut for $verb starts the installed Tavelko.exe" \
            grep -qE "Local path[[:space:]]*: C:\\\\users\\\\$(whoami)\\\\AppData\\\\Local\\\\Programs\\\\Tavelko\\\\Tavelko.exe\$" <<<"$info"
        check "the shortcut for $verb passes $verb" \
            grep -qE "Command line arguments[[:space:]]*: $verb\$" <<<"$info"
    done

    # Ctrl+Alt+T, Ctrl+Alt+N, Ctrl+Alt+1; preset 2 keeps none.
    local keyed=("Tavelko.lnk:0654" "Tavelko - 次の速度.lnk:064e" "Tavelko - 設定１を適用.lnk:0631"
        "Tavelko - 設定２を適用.lnk:0000")
    local entry
    for entry in "${keyed[@]}"; do
        set_shortcut_key "$menu/${entry%:*}" "${entry##*:}"
        check "${entry%:*} has the key ${entry##*:}" test "$(shortcut_key "$menu/${entry%:*}")" = "${entry##*:}"
    done
    install_silently
    check_installed
    for entry in "${keyed[@]}"; do
        check "${entry%:*} keeps its key ${entry##*:} over an install (got $(shortcut_key "$menu/${entry%:*}"))" \
            test "$(shortcut_key "$menu/${entry%:*}")" = "${entry##*:}"
    done
    check "the shortcut for /Next still passes /Next" \
        grep -qE "Command line arguments[[:space:]]*: /Next\$" <<<"$(lnkinfo "$menu/Tavelko - 次の速度.lnk" 2>&1)"

    wine_in_prefix "$program_dir/Uninstall.exe" /S || fail "the uninstaller did not start"
    retry 60 nothing_installed || fail "still installed after the uninstaller"
    check "the uninstaller removed the shortcuts of the verbs: $(ls "$menu" 2>&1)" \
        test -z "$(find "$menu" -name 'Tavelko*' 2>/dev/null)"
}

# Under an English Windows the installer speaks English, as a person runs it: each page, the start with
# Windows kept, the shortcuts named in English. An installation in Japanese came before: its shortcuts'
# keys go over to the English ones, and the Japanese shortcuts go.
scenario_english() {
    install_silently
    local menu
    menu=$(dirname "$shortcut")
    set_shortcut_key "$menu/Tavelko - 次の速度.lnk" 064e
    set_shortcut_key "$menu/Tavelko - 設定１を適用.lnk" 0631
    export TAVELKO_WINE_LANGUAGE=en_US.UTF-8
    wine_in_prefix "$installer" >/dev/null 2>&1 &
    local setup=$!
    app_pids+=("$setup")
    local page
    for page in licence components folder; do
        retry 30 installer_window >/dev/null || fail "no installer window for the $page page"
        sleep 1
        focus_installer
        screenshot "installer-en-$page"
        if [[ $page == licence ]]; then
            local title
            title=$(xdotool getwindowname "$(installer_window)")
            check "the installer's title is English: $title" grep -q '^Tavelko Setup' <<<"$title"
        fi
        keys Return
    done
    local i
    for ((i = 0; i < 10; i++)); do
        sleep 1
        focus_installer
        ((i > 0)) || screenshot installer-en-finish-page
        keys Return
        retry 3 ended "$setup" && break
    done
    check "the installer ends with code 0" exits_with_0 "$setup" 30
    check_installed
    check_run_value
    local entry name verb key info
    for entry in "Next speed:/Next:064e" "Apply preset 1:/Preset1:0631" "Apply preset 2:/Preset2:0000"; do
        IFS=: read -r name verb key <<<"$entry"
        local lnk="$menu/Tavelko - $name.lnk"
        check "the shortcut \"Tavelko - $name\" is there" test -s "$lnk"
        info=$(lnkinfo "$lnk" 2>&1) || fail "lnkinfo cannot read $lnk: $info"
        check "the shortcut for $verb passes $verb" \
            grep -qE "Command line arguments[[:space:]]*: $verb\$" <<<"$info"
        check "the shortcut for $verb took the key $key of the Japanese one (got $(shortcut_key "$lnk"))" \
            test "$(shortcut_key "$lnk")" = "$key"
    done
    check "the Japanese shortcuts are gone: $(ls "$menu")" \
        test -z "$(find "$menu" -name 'Tavelko - *を適用.lnk' -o -name 'Tavelko - 次の速度.lnk')"
    wine_in_prefix "$program_dir/Uninstall.exe" /S || fail "the uninstaller did not start"
    retry 60 nothing_installed || fail "still installed after the uninstaller"
    check "the uninstaller removed the English shortcuts: $(ls "$menu" 2>&1)" \
        test -z "$(find "$menu" -name 'Tavelko*' 2>/dev/null)"
}

# The installer's windows: its page window (the largest) and a message box above it.
installer_windows() {
    local w
    for w in $(xdotool search --onlyvisible --class "$(basename "${installer,,}")" 2>/dev/null); do
        local WIDTH=0 HEIGHT=0
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')"
        echo "$w $WIDTH $HEIGHT"
    done
}
installer_window() {
    installer_windows | awk '$2 >= 400 { print $1; found = 1; exit } END { exit !found }'
}
installer_box() {
    installer_windows | awk '$2 > 100 && $2 < 400 { print $1; found = 1; exit } END { exit !found }'
}
no_installer_box() { ! installer_box >/dev/null; }
focus_installer() { xdotool windowfocus --sync "$(installer_window)" 2>/dev/null || true; }

start_desktop
"scenario_$scenario"
# A prefix is as big as a Windows installation: a passing run takes its own away, a failing one leaves it
# to be looked into.
trap 'cleanup; "$wineserver" -w 2>/dev/null || true; rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"' EXIT
echo "PASS [$scenario]"
