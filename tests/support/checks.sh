# Checks for the shell tests, sourced by them. Each test defines its own fail (what it reports, what it
# leaves behind), which check calls.

# A sleep without a process of its own: a read that waits for its time out on a pipe nobody writes to. The
# tests sleep between most steps and polls, and on a machine where starting a process is dear that adds up.
exec {sleep_fd}<> <(:)
sleep() { # seconds
    read -rt "$1" -u "$sleep_fd" || true
}

# Runs the command; a failure ends the test with Description.
check() { # description command...
    local what=$1
    shift
    "$@" || fail "$what"
}

# Retries a command until it succeeds or Seconds have passed: every 0.1 s at first, then less often, up
# to every 0.5 s, so that a long wait does not keep a loaded machine busy with the polls themselves.
retry() { # seconds command...
    # Microseconds; the locale chooses the decimal sign of EPOCHREALTIME.
    local deadline pause=0.1 now
    deadline=$(($1 * 1000000 + ${EPOCHREALTIME//[.,]/}))
    shift
    while true; do
        "$@" && return 0
        now=${EPOCHREALTIME//[.,]/}
        ((now < deadline)) || return 1
        sleep "$pause"
        case $pause in
        0.1) pause=0.2 ;;
        0.2) pause=0.3 ;;
        *) pause=0.5 ;;
        esac
    done
}
