# Shared by the end-to-end scripts (sourced): a throw-away Wine prefix, stand-in VMs, runs of a
# launcher on a pseudo terminal, and line-by-line comparison of what they traced.

source "$KARVELO_SOURCE_DIR/scripts/wine-env"
e2e_failures=0
e2e_work=$(mktemp -d)

e2e_fail() {
  echo "FAIL [$e2e_case]: $*"
  e2e_failures=$((e2e_failures + 1))
}

e2e_finish() {
  if [ "$e2e_failures" -eq 0 ]; then echo "PASS"; else echo "$e2e_failures failure(s)"; fi
  [ "$e2e_failures" -eq 0 ]
}

# A prefix of the test's own: the build's prefix linked file by file (Wine replaces the files it
# changes rather than writing into them), with registry files of its own, and its own wineserver.
# Sets WINEPREFIX and C (the prefix's drive C).
e2e_prefix() {  # e2e_prefix <build dir> <name>
  karvelo_wine_prefix "$1"
  local source=$WINEPREFIX
  if [ ! -f "$source/system.reg" ]; then
    "$KARVELO_SOURCE_DIR/scripts/wine-prefix" "$1" >/dev/null 2>&1
  fi
  export WINEPREFIX=$1/e2e/$2-prefix
  e2e_stop_prefix
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  cp -al "$source/drive_c" "$source/dosdevices" "$WINEPREFIX/"
  cp "$source"/*.reg "$source/.update-timestamp" "$WINEPREFIX/"
  C=$WINEPREFIX/drive_c
  e2e_wineserver -p
}

# A native run's surroundings: the work directory removed on exit, a temporary directory of its own,
# the file the sample application reports into, and none of the variables that would point the
# launcher at another VM or a desktop.
e2e_native_setup() {
  trap 'rm -rf "$e2e_work"' EXIT
  export TMPDIR=$e2e_work/tmp
  export SAMPLE_OUTPUT=$e2e_work/sample-output
  mkdir -p "$TMPDIR"
  unset JAVA_HOME JRE_HOME JDK_HOME DISPLAY WAYLAND_DISPLAY
}

# A Windows run's surroundings: a prefix of its own (removed with the work directory on exit), the
# temporary directory C:\e2etemp, an application directory C:\app, and no VM named by the
# environment. Further registry lines go into the same import (each start of reg takes a while).
e2e_wine_setup() {  # e2e_wine_setup <build dir> <name> [registry lines...]
  e2e_case=setup
  e2e_prefix "$1" "$2"
  trap 'e2e_stop_prefix; rm -rf "$e2e_work" "$WINEPREFIX"' EXIT
  shift 2
  unset JAVA_HOME JRE_HOME JDK_HOME WINEPATH
  e2e_reg_import "$@" '[HKEY_CURRENT_USER\Environment]' '"TEMP"="C:\\e2etemp"' '"TMP"="C:\\e2etemp"'
  mkdir -p "$C/e2etemp" "$C/app"
}

e2e_wineserver() {
  "$KARVELO_WINESERVER" "$@"
}

e2e_stop_prefix() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    e2e_wineserver -k >/dev/null 2>&1
    e2e_wineserver -w >/dev/null 2>&1
  fi
}

e2e_wine() {
  "$KARVELO_SOURCE_DIR/scripts/wine-run" "$@"
}

# Imports registry-file lines into the prefix.
e2e_reg_import() {
  local file=$C/e2e-import.reg
  { printf 'Windows Registry Editor Version 5.00\r\n\r\n'; printf '%s\r\n' "$@"; } >"$file"
  e2e_wine reg import 'C:\e2e-import.reg' >/dev/null 2>&1 || e2e_fail "reg import failed"
  rm -f "$file"
}

# A stand-in VM tool at <path> answering " -version" with <version text> (empty: no answer).
e2e_standin() {  # e2e_standin <unix path of the tool> <version text>
  mkdir -p "$(dirname "$1")"
  cp "$KARVELO_STANDIN_VM" "$1"
  local name
  name=$(basename "$1" .exe)
  if [ -n "$2" ]; then printf '%s\n' "$2" >"$(dirname "$1")/$name.version.txt"; fi
}

# The command lines a stand-in directory recorded, one per line.
e2e_recorded() {  # e2e_recorded <directory>
  sed -n 's/^command line: //p' "$1/standin-record.txt" 2>/dev/null | tr -d '\r'
}

# Runs a command on a pseudo terminal and answers "--PRESS A KEY--" with one key once it shows
# (or, with E2E_PROMPT and E2E_ANSWER set, that prompt with that answer).
# Sets e2e_status and e2e_output (the plain lines: terminal controls removed, CR dropped).
e2e_on_terminal() {  # e2e_on_terminal <seconds> <command...>; keys: E2E_PROMPT, E2E_ANSWER (E2E_PROMPT2, E2E_ANSWER2)
  local seconds=$1
  shift
  local raw=$e2e_work/raw keys=$e2e_work/keys
  rm -f "$raw" "$keys"
  : >"$raw"
  mkfifo "$keys"
  (
    for _ in $(seq $((seconds * 5))); do
      grep -qF -- "${E2E_PROMPT:---PRESS A KEY--}" "$raw" 2>/dev/null && break
      sleep 0.2
    done
    printf '%s' "${E2E_ANSWER:-k}"
    # A second answer once a second prompt has been seen (E2E_PROMPT2, E2E_ANSWER2).
    if [ -n "${E2E_PROMPT2:-}" ]; then
      for _ in $(seq $((seconds * 5))); do
        grep -qF -- "$E2E_PROMPT2" "$raw" 2>/dev/null && break
        sleep 0.2
      done
      printf '%s' "${E2E_ANSWER2:-}"
    fi
    sleep "$seconds"
  ) >"$keys" &
  local feeder=$!
  # A wide terminal, so that the console breaks no line.
  timeout "$seconds" script -qfec "stty cols 1000 rows 50; exec $(printf '%q ' "$@")" /dev/null <"$keys" >"$raw" 2>&1
  e2e_status=$?
  kill "$feeder" 2>/dev/null
  wait "$feeder" 2>/dev/null
  # Wine's console writes a run of trailing blanks as "erase to the end, move right n".
  e2e_output=$(perl -pe 's/\e\[K\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\r//g' "$raw")
}

# Compares e2e_output with the expected lines on standard input, line by line.
e2e_expect_output() {
  local expected=$e2e_work/expected actual=$e2e_work/actual
  cat >"$expected"
  printf '%s\n' "$e2e_output" >"$actual"
  if ! diff -u "$expected" "$actual" >"$e2e_work/diff"; then
    e2e_fail "the trace differs from the expected one:"$'\n'"$(cat "$e2e_work/diff")"
  fi
}

e2e_expect_status() {
  [ "$e2e_status" -eq 0 ] || e2e_fail "the launcher ended with status $e2e_status (124: it did not end in time)"
}

e2e_expect_equal() {  # e2e_expect_equal <what> <expected> <actual>
  [ "$2" = "$3" ] || e2e_fail "$1:"$'\n'"  expected: $2"$'\n'"  actual:   $3"
}

# No files left in a Windows directory after a run. A file the launcher deleted while a child's
# console host still held an inherited handle to it goes when that host ends, a moment after the
# launcher under Wine: a few seconds are allowed for it.
e2e_expect_no_files_left() {  # e2e_expect_no_files_left <directory>
  for _ in $(seq 50); do
    [ -z "$(ls -A "$1")" ] && break
    sleep 0.2
  done
  e2e_expect_equal "files left in the temporary directory" "" "$(ls -A "$1")"
}
