# Shared by the test scripts (sourced): checks that count their failures, a work directory removed
# at exit, the one switch between running a program natively and under Wine, and runs on a pseudo
# terminal. A script names the case it is checking in kit_case, and ends with kit_finish.

kit_failures=0
kit_case=setup
kit_work=$(mktemp -d)

# Commands run at exit, in the order given, before the work directory goes.
kit_cleanup=()
kit_at_exit() {  # kit_at_exit <command text>
  kit_cleanup+=("$1")
}
kit_exit() {
  local command
  for command in "${kit_cleanup[@]}"; do eval "$command"; done
  rm -rf "$kit_work"
}
trap kit_exit EXIT

kit_fail() {
  echo "FAIL [$kit_case]: $*"
  kit_failures=$((kit_failures + 1))
}

# Says PASS or how many checks failed; returns non-zero on failures.
kit_finish() {
  if [ "$kit_failures" -eq 0 ]; then echo "PASS"; else echo "$kit_failures failure(s)"; fi
  [ "$kit_failures" -eq 0 ]
}

kit_expect_equal() {  # kit_expect_equal <what> <expected> <actual>
  [ "$2" = "$3" ] || kit_fail "$1:"$'\n'"  expected: $2"$'\n'"  actual:   $3"
}

kit_expect_line() {  # kit_expect_line <what> <text> <line>: the text has that very line
  grep -qxF -- "$3" <<<"$2" || kit_fail "no $1 line <$3> in:"$'\n'"$2"
}

kit_expect_part() {  # kit_expect_part <what> <text> <part>: a line of the text holds that part
  grep -qF -- "$3" <<<"$2" || kit_fail "no $1 line holding <$3> in:"$'\n'"$2"
}

kit_expect_no_match() {  # kit_expect_no_match <what> <text> <regular expression>
  ! grep -q -- "$3" <<<"$2" || kit_fail "a $1 line matches <$3>:"$'\n'"$2"
}

# The exit status a run left in kit_status.
kit_expect_status() {  # kit_expect_status [expected, default 0]
  [ "$kit_status" -eq "${1:-0}" ] ||
    kit_fail "the program ended with status $kit_status, not ${1:-0} (124: it did not end in time)"
}

# A test program of the build runs natively, or under Wine when the build is a Windows one, as CTest
# says (KARVELO_RUNNER, KARVELO_WINDOWS): "${kit_runner[@]}" <program> [arguments...]; kit_path
# gives a path of this machine as that program sees it (Wine shows the Unix root as drive Z:).
kit_runner=(${KARVELO_RUNNER:+"$KARVELO_RUNNER"})
kit_windows=${KARVELO_WINDOWS:-0}
# A Windows program ends its lines with CR LF: kit_plain_lines drops the CRs of its output (natively
# the text passes as it is).
kit_plain_lines() {
  if [ "$kit_windows" = 1 ]; then tr -d '\r'; else cat; fi
}
kit_path() {  # kit_path <path>
  if [ "$kit_windows" = 1 ]; then
    local path="Z:$1"
    printf '%s\n' "${path//\//\\}"
  else
    printf '%s\n' "$1"
  fi
}

# Runs a command on a pseudo terminal and answers "--PRESS A KEY--" with one key once it shows
# (or, with KIT_PROMPT and KIT_ANSWER set, that prompt with that answer); no newline follows unless
# the answer has one, and the input stays open until the end, so that no end-of-file reaches the
# terminal. Sets kit_status, kit_raw (the file of everything the terminal showed) and kit_output
# (its plain lines: terminal controls removed, CR dropped).
kit_on_terminal() {  # kit_on_terminal <seconds> <command...>; keys: KIT_PROMPT, KIT_ANSWER (KIT_PROMPT2, KIT_ANSWER2)
  local seconds=$1
  shift
  local keys=$kit_work/keys
  kit_raw=$kit_work/raw
  rm -f "$kit_raw" "$keys"
  : >"$kit_raw"
  mkfifo "$keys"
  (
    for _ in $(seq $((seconds * 5))); do
      grep -qF -- "${KIT_PROMPT:---PRESS A KEY--}" "$kit_raw" 2>/dev/null && break
      sleep 0.2
    done
    # A program writes its prompt before it starts reading: a key sent at once may reach the terminal
    # while it still echoes.
    sleep 1
    printf '%s' "${KIT_ANSWER:-k}"
    # A second answer once a second prompt has been seen (KIT_PROMPT2, KIT_ANSWER2).
    if [ -n "${KIT_PROMPT2:-}" ]; then
      for _ in $(seq $((seconds * 5))); do
        grep -qF -- "$KIT_PROMPT2" "$kit_raw" 2>/dev/null && break
        sleep 0.2
      done
      sleep 1
      printf '%s' "${KIT_ANSWER2:-}"
    fi
    sleep "$seconds"
  ) >"$keys" &
  local feeder=$!
  # A wide terminal, so that the console breaks no line.
  timeout "$seconds" script -qfec "stty cols 1000 rows 50; exec $(printf '%q ' "$@")" /dev/null <"$keys" >"$kit_raw" 2>&1
  kit_status=$?
  kill "$feeder" 2>/dev/null
  wait "$feeder" 2>/dev/null
  # Wine's console writes a run of trailing blanks as "erase to the end, move right n".
  kit_output=$(perl -pe 's/\e\[K\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\r//g' "$kit_raw")
}

# Compares kit_output with the expected lines on standard input, line by line.
kit_expect_output() {
  local expected=$kit_work/expected actual=$kit_work/actual
  cat >"$expected"
  printf '%s\n' "$kit_output" >"$actual"
  if ! diff -u "$expected" "$actual" >"$kit_work/diff"; then
    kit_fail "the trace differs from the expected one:"$'\n'"$(cat "$kit_work/diff")"
  fi
}
