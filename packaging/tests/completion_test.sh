#!/usr/bin/env bash
# nvx's bash completion, as bash calls it: the words offered after each line typed so far. Global
# options may stand before or between the command words.
set -euo pipefail
source "$1"
compopt() { :; }  # only meaningful inside a real completion
failures=0
expect() {
    local want=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _nvx
    if [[ "${COMPREPLY[*]}" != "$want" ]]; then
        echo "nvx ${*:2} <TAB>: offered '${COMPREPLY[*]}', expected '$want'"
        failures=$((failures + 1))
    fi
}
expect "ticket" nvx ti
expect "ticket" nvx --json ti
expect "show save comments send refresh" nvx --json ticket ""
expect "show save send" nvx ticket --yes s
expect "--current --clear" nvx --json bios update --c
expect "--current --clear" nvx --yes --json bios update --c
expect "info update" nvx --json package ""
((failures == 0)) && echo "completion: all offered as expected"
exit $((failures > 0))
