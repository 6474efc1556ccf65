#!/usr/bin/env bash
# Drives the console probe on a pseudo terminal: a traced line, an empty line, then "--PRESS A KEY--"
# answered by a single key without Enter.
set -u
probe=$1
run=("$probe")
[ "${KARVELO_WINDOWS:-0}" = 1 ] && run=("$KARVELO_SOURCE_DIR/scripts/wine-run" "$probe")
work=$(mktemp -d)
out=$work/out
feeder=
trap 'kill $feeder 2>/dev/null; rm -rf "$work"' EXIT
mkfifo "$work/keys"
# The key goes in only after the prompt can be on screen; no newline follows it, and the input
# stays open afterwards so that no end-of-file reaches the terminal.
( sleep 3; printf 'k'; sleep 60 ) >"$work/keys" &
feeder=$!
timeout 30 script -qfec "$(printf '%q ' "${run[@]}")" /dev/null <"$work/keys" >"$out" 2>&1
status=$?
fail() { echo "FAIL: $1"; echo "--- output:"; cat -A "$out"; exit 1; }
[ $status -eq 0 ] || fail "probe ended with status $status (124 means it still waited for a key)"
# Each traced line ends in CR LF (the terminal adds a CR of its own); Wine's console also wraps
# its output in cursor show/hide sequences. Compare the plain lines.
plain=$(sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$out")
[[ "$plain" == *$'first traced line\r'* ]] || fail "the line end is not CR LF"
lines=${plain//$'\r'/}
expected=$'first traced line\n\n--PRESS A KEY--\nkey was read'
[[ "$lines" == *"$expected"* ]] || fail "expected the traced line, an empty line, the prompt, then the end of the wait"
echo "PASS"
