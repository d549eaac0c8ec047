# Checks for the shell tests, sourced by them. Each test defines its own fail (what it reports, what it
# leaves behind), which check calls.

# Runs the command; a failure ends the test with Description.
check() { # description command...
    local what=$1
    shift
    "$@" || fail "$what"
}

# Retries a command every 0.1 s until it succeeds or Seconds have passed.
retry() { # seconds command...
    local limit=$(($1 * 10)) i
    shift
    for ((i = 0; i < limit; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
