#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Completes command lines of corvix-cli with its bash completion, as bash would on a Tab, and
# checks what is offered. Arguments: the completion script and the corvix-cli to complete for.
set -u
completion=$1
program=$2

settings=$(mktemp)
trap 'rm -f "$settings"' EXIT
export CORVIX_SETTINGS=$settings

# shellcheck source=/dev/null
source "$completion"

failures=0

# Completes the words, the last one being the word under the cursor, and prints what is offered,
# one per line.
offered()
{
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _corvix_cli
    printf '%s\n' "${COMPREPLY[@]}"
}

# expect "WHAT" WORD...: the offers for the words must be exactly the lines of WHAT.
expect()
{
    local want=$1
    shift
    local got
    got=$(offered "$@")
    if [[ $got != "$want" ]]; then
        printf 'FAIL: corvix-cli %s<Tab>\n  offered: %s\n  wanted:  %s\n' "$*" \
            "$(echo $got)" "$(echo $want)"
        failures=$((failures + 1))
    fi
}

# expect_some WORD... -- CANDIDATE...: each candidate must be among the offers.
expect_some()
{
    local words=() candidate got
    while [[ $1 != -- ]]; do
        words+=("$1")
        shift
    done
    shift
    got=$(offered "${words[@]}")
    for candidate in "$@"; do
        if ! grep -q -x -F -- "$candidate" <<<"$got"; then
            printf 'FAIL: corvix-cli %s<Tab> does not offer %s\n  offered: %s\n' "${words[*]}" \
                "$candidate" "$(echo $got)"
            failures=$((failures + 1))
        fi
    done
}

# Commands, read from the program's help.
expect_some "" -- import check view history undo settings sandbox
expect "import" im
expect "import" --processor sandbox im
expect "sandbox
quickbooks" --processor ""
# A command's options, read from its help, and the values of --rerun.
expect "--rerun" import job.txt --re
expect_some import job.txt - -- --rerun --company-changed-ok --help
expect "update
missing
all" import job.txt --rerun ""
expect "missing" import job.txt --rerun = m
expect "update" import job.txt --rerun = u
expect "table
csv
json" view job.txt --format ""
# Settings: actions, sections and keys (a key with blanks is one word), typed with or without
# quotes.
expect "list
get
set
export
import" settings ""
expect_some settings set "" -- "Program Settings" CustomFields
expect "Import Items" settings set "Program\\ Settings" "Import I"
expect "Tax Vendor
Tax Rate" settings get '"Program Settings"' '"Tax'
expect "MapCol1
MapCol2
MapCol3
MapCol4" settings set CustomFields MapC
# The sandbox's actions and the kinds of records it lists.
expect_some sandbox "" -- new open list hold release
expect "salestax" sandbox list sal

if ((failures > 0)); then
    echo "$failures completion check(s) failed"
    exit 1
fi
echo "all completion checks passed"
