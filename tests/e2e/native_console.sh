#!/usr/bin/env bash
# Native runs of a console launcher (skel_Console=1) with the machine's JDK: the embedded console
# sample writes to the launcher's standard output and error and reads its standard input, and its
# exit code is the launcher's; on a terminal, Ctrl+\ and Ctrl+C reach the application while the
# launcher outlives it.
# Usage: native_console.sh <native build dir> <JDK home>
set -u
build=$1
jdk=$2
source "$(dirname "$0")/lib.sh"
e2e_native_setup
mkdir -p "$e2e_work/app"
export JAVA_HOME=$jdk
launcher=$e2e_work/app/console
cp "$build/e2e_native_console" "$launcher"

expect_exit_code() {  # expect_exit_code <code>
  e2e_expect_equal "the launcher's exit code (124: it did not end in time)" "$1" "$e2e_status"
}

expect_no_copies() {
  e2e_expect_equal "files left in the temporary directory" "" "$(ls "$TMPDIR")"
}

e2e_case="standard output, error and input are the launcher's"
printf 'a typed line\n' | timeout 60 "$launcher" --read --exit 3 >"$e2e_work/stdout" 2>"$e2e_work/stderr"
e2e_status=$?
e2e_expect_equal "standard output" "console sample: standard output
type a line:
read: <a typed line>
exit code 3" "$(cat "$e2e_work/stdout")"
e2e_expect_equal "standard error" "console sample: standard error" "$(cat "$e2e_work/stderr")"
expect_exit_code 3
expect_no_copies

e2e_case="Ctrl+\\ and Ctrl+C on the terminal reach the application; the launcher outlives it"
# Ctrl+C only once the dump is out: the application's end would otherwise race with the dump.
E2E_PROMPT='waiting for Ctrl+C' E2E_ANSWER=$'\x1c' E2E_PROMPT2='Full thread dump' E2E_ANSWER2=$'\x03' \
  e2e_on_terminal 60 "$launcher" --wait --exit 7
# The thread dump is the VM's answer to SIGQUIT; "interrupted" its shutdown after SIGINT.
[[ "$e2e_output" == *"Full thread dump"* ]] || e2e_fail "the application got no SIGQUIT:"$'\n'"$e2e_output"
# The terminal echoes the key as "^C" at the start of the line the application then writes on.
[[ "$e2e_output" == *$'\ninterrupted'* || "$e2e_output" == *'^Cinterrupted'* ]] ||
  e2e_fail "the application got no SIGINT:"$'\n'"$e2e_output"
# The code the application's shutdown chose, not the 130 of a launcher killed by SIGINT.
expect_exit_code 7
expect_no_copies

e2e_finish
