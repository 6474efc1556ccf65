#!/usr/bin/env bash
# Drives the console probe on a pseudo terminal: a traced line, an empty line, then "--PRESS A KEY--"
# answered by a single key without Enter.
set -u
source "$KARVELO_SOURCE_DIR/tests/helpers/kit.sh"
kit_case="the probe on a terminal"
kit_on_terminal 30 "${kit_runner[@]}" "$1"
kit_expect_status
# Each traced line ends in CR LF (the terminal adds a CR of its own); Wine's console also wraps
# its output in cursor show/hide sequences.
[[ "$(sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$kit_raw")" == *$'first traced line\r'* ]] ||
  kit_fail "the line end is not CR LF:"$'\n'"$(cat -A "$kit_raw")"
[[ "$kit_output" == *$'first traced line\n\n--PRESS A KEY--\nkey was read'* ]] ||
  kit_fail "expected the traced line, an empty line, the prompt, then the end of the wait:"$'\n'"$kit_output"
kit_finish
