#!/usr/bin/env bash
# Tests of the Debian packages and the RPM that leave the host's installed packages alone: the package goes
# into a scratch root only and is checked there.
#   package_test.sh SCENARIO PACKAGE SCREENSHOT_DIR
# Scenarios: lint (desktop-file-validate, appstreamcli, the format's linter), run (the installed program on a
# private virtual display with a tray host and a private session bus), autostart (tavelko-autostart on and
# off in a scratch home), remove (the RPM taken out of the scratch root again).
# A package for another processor (arm64) runs its programs under its qemu user emulator.
set -euo pipefail

scenario=$1
package=$(readlink -f "$2")
shots=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/checks.sh
source "$here/../support/checks.sh"
# shellcheck source=../support/processes.sh
source "$here/../support/processes.sh"
mkdir -p "$shots"

work=$(mktemp -d)
root=$work/root
cleanup() {
    # The virtual display, one of them, waits for its server to be gone before it ends.
    end_groups
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL [$format $scenario]: $*" >&2
    if [[ -n ${DISPLAY:-} ]]; then
        import -window root "$shots/failed-$format-$arch-$scenario.png" 2>/dev/null || true
    fi
    exit 1
}
ended() { ! kill -0 "$1" 2>/dev/null; }

# What differs per format: how the package goes into the scratch root and out again, where its GLib module
# lies, how its requirements and recommendations read and what they hold, and its linter with the lines
# that count as errors.
case $package in
*.deb)
    format=deb
    arch=$(dpkg-deb -f "$package" Architecture)
    module_folder=usr/lib/$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)/tavelko
    put_in() { dpkg-deb -x "$package" "$root"; }
    requirements() { dpkg-deb -f "$package" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//'; }
    required=libqt6widgets6
    recommends() { dpkg-deb -f "$package" Recommends; }
    recommended="fonts-noto-cjk | fonts-ipafont-gothic | fonts-vlgothic, qt6-wayland"
    lint() { lintian --tag-display-limit 0 "$package" 2>&1; }
    lint_errors() { grep '^E:' || true; }
    # lintian holds the Debian package to Debian's rules.
    metadata_checks() { :; }
    ;;
*.rpm)
    format=rpm
    arch=$(rpm -qp --qf '%{ARCH}' "$package")
    module_folder=usr/lib64/tavelko
    put_in() { rpm --root "$root" --initdb && rpm --root "$root" --nodeps -i "$package"; }
    take_out() { rpm --root "$root" -e tavelko; }
    requirements() { rpm -qpR "$package"; }
    required='libQt6Widgets.so.6()(64bit)'
    recommends() { rpm -qp --recommends "$package"; }
    recommended=$'(font(notosanscjkjp) or font(ipagothic) or font(vlgothic))\n(qt6-qtwayland or qt6-wayland)'
    # Debian's rpmlint has neither distribution's profile: the repository keeps the settings they share.
    lint() { rpmlint -c "$here/../../packaging/linux/rpmlint.toml" "$package" 2>&1 || true; }
    # Only a signature, which the distributor's key adds, is missing.
    lint_errors() { grep ': E: ' | grep -v ': E: no-signature$' || true; }
    metadata_checks() {
        local query="rpm -qp $package --qf"
        check "the licence is MIT" test "$($query '%{LICENSE}')" = MIT
        check "the package is not relocatable" test -z "$($query '[%{PREFIXES}]')"
        check "LICENSE is its %license file" \
            grep -qx 'l /usr/share/licenses/tavelko/LICENSE' <<<"$($query '[%{FILEFLAGS:fflags} %{FILENAMES}\n]')"
        local lang folders
        for lang in $(grep -v '^#' "$here/../../po/LINGUAS"); do
            check "the $lang catalog is marked %lang($lang)" grep -qx "$lang /usr/share/locale/$lang/LC_MESSAGES/tavelko.mo" \
                <<<"$($query '[%{FILELANGS} %{FILENAMES}\n]')"
        done
        folders=$($query '[%{FILEMODES:perms} %{FILENAMES}\n]' | awk '/^d/ { print $2 }')
        check "it owns its own folders only: $folders" \
            test "$(tr '\n' ' ' <<<"$folders")" = "/usr/lib64/tavelko /usr/share/licenses/tavelko /usr/share/tavelko /usr/share/tavelko/autostart "
    }
    ;;
*) fail "not a package: $package" ;;
esac
# The programs of another processor run under qemu, and their children through it as well.
emulator=()
host_arch=$(dpkg --print-architecture)
if [[ $format == deb && $arch != "$host_arch" && $arch != all ]]; then
    case $arch in
    arm64) emulator=(qemu-aarch64-static) ;;
    *) fail "no emulator for $arch" ;;
    esac
fi

put_in || fail "the package does not go into the scratch root"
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
        test -f "$root/$module_folder/tavelko-desktop-glib.so"
    check "the module is there only" \
        test "$(find "$root" -name tavelko-desktop-glib.so | wc -l)" -eq 1
    check "the program itself needs no GLib" \
        bash -c "! readelf -d '$root/usr/bin/tavelko' | grep -E 'NEEDED.*(gio|gobject|json-glib)'"
    check "the requirements come from the binary: $required" grep -qxF "$required" <<<"$(requirements)"
    check "it recommends a Japanese font and Qt's Wayland plugin: $(recommends)" \
        test "$(recommends)" = "$recommended"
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
    # The program in the scratch root finds the catalogs from its own folder, as in /usr.
    mkdir -p "$work/locales"
    localedef -c -i ja_JP -f UTF-8 "$work/locales/ja_JP.UTF-8"
    check "the installed program speaks Japanese from its catalog (--help)" bash -c \
        "env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LOCPATH='$work/locales' LANG=ja_JP.UTF-8 \
            ${emulator[*]} '$root/usr/bin/tavelko' --help | grep -q '^使い方: tavelko'"
    local version
    version=$("${emulator[@]}" "$root/usr/bin/tavelko" --version) || fail "--version failed"
    check "--version names the program ($version)" grep -q '^tavelko ' <<<"$version"
    local page verb
    # The page's source, its escaped hyphens made plain.
    page=$(zcat "$root/usr/share/man/man1/tavelko.1.gz" | sed 's/\\-/-/g')
    for verb in /T /Next /Preset1 /Preset2 /Show --next --preset1 --preset2 --show --help --version; do
        check "the manual page lists $verb" grep -qe "$verb" <<<"$page"
    done
    metadata_checks
    local report errors
    report=$(lint)
    echo "$report"
    errors=$(lint_errors <<<"$report")
    check "the linter reports no errors: $errors" test -z "$errors"
}

# The virtual display, which writes its name into the FIFO display; opening that for writing waits for the
# reader, so it happens in the background.
virtual_display() {
    "$here/../../scripts/virtual-display" --tray request >"$work/display" 2>"$work/display.log"
}

# A scratch home with its own folders, and a private display with a tray host and a session bus.
start_desktop() {
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
    # A home as a desktop session has it, its configuration folder included.
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP
    export QT_QPA_PLATFORM=xcb
    # Not forked off: a daemon of its own would leave the test's group, and its end could not be waited for.
    start_group dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null 2>&1
    retry 10 test -s "$work/bus" || fail "no session bus"
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
    # The display with a tray host on that bus; it names the display once both are ready.
    mkfifo "$work/display"
    start_group virtual_display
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
    start_group "${emulator[@]}" "$root/usr/bin/tavelko" >"$work/run1.log" 2>&1
    local app=$!
    retry 60 main_window >/dev/null || fail "no window of the installed tavelko: $(cat "$work/run1.log")"
    sleep 1
    import -window root "$shots/$format-$arch-window.png"
    # "終了", the fifth tool button, from the keyboard: it saves the presets and ends the program.
    xdotool windowfocus --sync "$(main_window)" key --delay 80 Tab Tab Tab Tab Tab space
    retry 30 ended "$app" || fail "tavelko did not end after 終了"
    local code=0
    wait "$app" || code=$?
    check "tavelko ends with code 0 (got $code)" test "$code" -eq 0
    check "the presets are saved in the scratch home" \
        grep -q '<Set1 Type="9">' "$XDG_CONFIG_HOME/Orvin Project/Tavelko/Config.xml"

    local command
    command=$(sed -n 's/^Exec=//p' "$autostart_entry")
    check "the autostart entry starts tavelko /T ($command)" test "$command" = "tavelko /T"
    # Its program as the session finds it on the PATH, in a GNOME session, whose speed goes through the GLib
    # module installed with the program.
    local words program
    read -r -a words <<<"$command"
    program=$(PATH="$root/usr/bin:$PATH" command -v "${words[0]}") || fail "${words[0]} is not on the PATH"
    check "the entry's program is the installed one ($program)" test "$program" = "$root/usr/bin/tavelko"
    start_group env XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=memory \
        "${emulator[@]}" "$program" "${words[@]:1}" >"$work/run2.log" 2>&1
    app=$!
    retry 60 tray_icon || fail "no tray icon of tavelko /T: $(cat "$work/run2.log")"
    sleep 1
    check "no window with /T" no_main_window
    check "the program loads its GLib module from the scratch root's $module_folder" \
        grep -qF "$root/$module_folder/tavelko-desktop-glib.so" "/proc/$app/maps"
    import -window root "$shots/$format-$arch-tray.png"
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

# rpm -e takes out every file the package put in, and its own folders; the system's folders stay, as
# the package does not own them.
scenario_remove() {
    [[ $(type -t take_out) == function ]] || fail "a $format package is only unpacked here"
    check "rpm lists the package as installed" rpm --root "$root" -q tavelko
    take_out || fail "rpm -e failed"
    local database left folder
    database=$root$(rpm --eval %_dbpath)
    left=$(find "$root" -not -type d -not -path "$database/*")
    check "rpm -e leaves no file: $left" test -z "$left"
    for folder in usr/share/tavelko usr/lib64/tavelko usr/share/licenses/tavelko; do
        check "rpm -e takes out $folder" test ! -e "$root/$folder"
    done
    check "rpm no longer lists the package" bash -c "! rpm --root '$root' -q tavelko"
}

"scenario_$scenario"
echo "PASS [$format $arch $scenario]"
