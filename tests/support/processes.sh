# Background processes of the shell tests, sourced by them after checks.sh. Each starts in a process group
# of its own, so that ending it reaches everything it started, whatever the first process does with the
# signal: the subshell that runs a function in the background passes it on to nothing, which left runuser
# and the scratch user's session running. Ending a group waits until its last process is gone.
# shellcheck shell=bash

started_groups=()

# Starts Command (a function too) in the background in a process group of its own, which end_groups
# ends; $! is its first process and the group's id. Redirections of the call are opened before the start:
# one to a FIFO belongs inside Command (a function), or it waits for the FIFO's reader.
start_group() { # command...
    set -m
    "$@" &
    set +m
    started_groups+=("$!")
}

# Whether a process of group Pgid still runs; one that has ended and waits to be reaped does not count.
group_runs() { # pgid
    ps -e -o pgid= -o stat= | awk -v g="$1" '$1 == g && $2 !~ /^Z/ { found = 1 } END { exit !found }'
}
group_gone() { ! group_runs "$1"; }

# SIGTERM to every process of the group, SIGKILL to what is left after 5 s; waits until none is left and
# reaps the first one.
end_group() { # pgid
    if kill -TERM -- "-$1" 2>/dev/null && ! retry 5 group_gone "$1"; then
        kill -KILL -- "-$1" 2>/dev/null || true
        retry 5 group_gone "$1" || true
    fi
    wait "$1" 2>/dev/null || true
}

# Ends the groups that start_group started, the last one first.
end_groups() {
    local i
    for ((i = ${#started_groups[@]} - 1; i >= 0; i--)); do
        end_group "${started_groups[i]}"
    done
    started_groups=()
}

# The processes whose environment holds Entry ("NAME=value").
marked() { # entry
    { grep -lzxF -e "$1" /proc/[0-9]*/environ 2>/dev/null || true; } | cut -d/ -f3
}
none_marked() { [[ -z $(marked "$1") ]]; }

# Ends every process whose environment holds Entry, an entry that only this test's processes have (a
# folder of its own in XDG_RUNTIME_DIR, say) and the test's shell has not. It reaches those that left their
# group: sway starts the commands of its key bindings in sessions of their own. Waits until none is left.
end_marked() { # entry
    local left
    left=$(marked "$1")
    [[ -n $left ]] || return 0
    # shellcheck disable=SC2086
    kill -TERM $left 2>/dev/null || true
    if ! retry 5 none_marked "$1"; then
        # shellcheck disable=SC2046
        kill -KILL $(marked "$1") 2>/dev/null || true
        retry 5 none_marked "$1" || true
    fi
}
