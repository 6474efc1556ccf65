#!/usr/bin/env bash
# Native runs of a console launcher (skel_Console=1) with the machine's JDK: the embedded console
# sample writes to the launcher's standard output and error and reads its standard input, and its
# exit code is the launcher's; on a terminal, Ctrl+\ and Ctrl+C reach the application while the
# launcher outlives it, and so does a SIGINT another process sends the launcher.
# Usage: native_console.sh <native build dir> <JDK home>
set -u
build=$1
jdk=$2
source "$(dirname "$0")/lib.sh"
e2e_native_setup
mkdir -p "$kit_work/app"
export JAVA_HOME=$jdk
launcher=$kit_work/app/console
cp "$build/e2e_native_console" "$launcher"

expect_no_copies() {
  kit_expect_equal "files left in the temporary directory" "" "$(ls "$TMPDIR")"
}

kit_case="standard output, error and input are the launcher's"
printf 'a typed line\n' | timeout 60 "$launcher" --read --exit 3 >"$kit_work/stdout" 2>"$kit_work/stderr"
kit_status=$?
kit_expect_equal "standard output" "console sample: standard output
type a line:
read: <a typed line>
exit code 3" "$(cat "$kit_work/stdout")"
kit_expect_equal "standard error" "console sample: standard error" "$(cat "$kit_work/stderr")"
kit_expect_status 3
expect_no_copies

kit_case="Ctrl+\\ and Ctrl+C on the terminal reach the application; the launcher outlives it"
# Ctrl+C only once the dump is out: the application's end would otherwise race with the dump.
KIT_PROMPT='waiting for Ctrl+C' KIT_ANSWER=$'\x1c' KIT_PROMPT2='Full thread dump' KIT_ANSWER2=$'\x03' \
  kit_on_terminal 60 "$launcher" --wait --exit 7
# The thread dump is the VM's answer to SIGQUIT; "interrupted" its shutdown after SIGINT.
[[ "$kit_output" == *"Full thread dump"* ]] || kit_fail "the application got no SIGQUIT:"$'\n'"$kit_output"
# The terminal echoes the key as "^C" at the start of the line the application then writes on.
[[ "$kit_output" == *$'\ninterrupted'* || "$kit_output" == *'^Cinterrupted'* ]] ||
  kit_fail "the application got no SIGINT:"$'\n'"$kit_output"
# The code the application's shutdown chose, not the 130 of a launcher killed by SIGINT.
kit_expect_status 7
expect_no_copies

kit_case="SIGINT sent to the launcher (a process manager's stop) reaches the application"
# At its default, which a script's background job would otherwise ignore.
timeout 60 env --default-signal=INT "$launcher" --wait --exit 7 </dev/null >"$kit_work/stdout" 2>"$kit_work/stderr" &
job=$!
for _ in $(seq 300); do grep -q 'waiting for Ctrl+C' "$kit_work/stdout" 2>/dev/null && break; sleep 0.1; done
kill -INT "$(pgrep -P $job -x console || echo $job)"
wait $job
kit_status=$?
kit_expect_line "standard output" "$(cat "$kit_work/stdout")" "interrupted"
kit_expect_status 7
expect_no_copies

# With no VM, a console launcher asks nothing, on a terminal or not: skel_Message and the download
# address go to standard error, and the exit code is 1.
nojava=$kit_work/app/console_nojava
cp "$build/e2e_native_console_nojava" "$nojava"
kit_case="no VM, no terminal: the message on standard error, exit code 1"
timeout 30 "$nojava" </dev/null >"$kit_work/stdout" 2>"$kit_work/stderr"
kit_status=$?
kit_expect_status 1
kit_expect_equal "standard error" "acmetool needs Java 11 or later.
Download: https://java.example/get" "$(cat "$kit_work/stderr")"
kit_expect_equal "standard output" "" "$(cat "$kit_work/stdout")"

kit_case="no VM, on a terminal: no question asked"
kit_on_terminal 30 "$nojava"
kit_expect_status 1
kit_expect_equal "the terminal" "acmetool needs Java 11 or later.
Download: https://java.example/get" "$(printf '%s' "$kit_output" | tr -d '\r')"

kit_finish
