#!/usr/bin/env bash
# A console launcher (skel_Console=1) under Wine with a stand-in VM: the console tool java.exe is
# started with the launcher's standard handles, so what it prints reaches the launcher's redirected
# standard output, and its exit code is the launcher's. Usage: wine_console.sh <Windows build dir>
set -u
build=$1
source "$(dirname "$0")/lib.sh"
KARVELO_STANDIN_VM=${KARVELO_STANDIN_VM:-$build/standin_vm.exe}
e2e_wine_setup "$build" console
bin=$C/vms/jre/bin
for tool in java javaw; do
  e2e_standin "$bin/$tool.exe" 'java version "1.6.0_45"'
  printf 'printed by %s\r\n' "$tool" >"$bin/$tool.output.txt"
  printf '3' >"$bin/$tool.exit-code.txt"
done
cp "$build/e2e_console.exe" "$C/app/console.exe"
cp "$build/e2e_console_debug.exe" "$C/app/console_debug.exe"

kit_case="the console tool with the launcher's standard handles"
cd "$C/app" || exit 1
JAVA_HOME='C:\vms\jre' timeout 120 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\console.exe' x 'y z' \
  >"$kit_work/stdout" 2>"$kit_work/stderr" </dev/null
kit_status=$?
cd - >/dev/null || exit 1
kit_expect_status 3
kit_expect_equal "the launcher's standard output" "printed by java" "$(tr -d '\r' <"$kit_work/stdout")"
recorded=$(e2e_recorded "$bin")
copy=$(e2e_archive_copy "$KARVELO_SAMPLE_JAR")
kit_expect_equal "the tools started" 'C:\vms\jre\bin\java.exe -version
C:\vms\jre\bin\java.exe  -classpath "'"$copy"'" app.Main x "y z"' "$recorded"
kit_expect_equal "the application's standard output" "file" \
  "$(sed -n 's/^standard output: //p' "$bin/standin-record.txt" | tr -d '\r' | tail -n 1)"
e2e_expect_no_files_left "$C/e2etemp"

# Ctrl+C on the console: the application ends of it, the launcher outlives it and deletes its
# archive copy. Each attached process gets the event on a thread of its own, so the launcher's may
# come after the child's end: the launcher with the debug console, whose closing prompt keeps it
# alive a while after the child, runs three times, as that order varies.
# The VM's release file gives its version, so that no probe runs (its start would wait as well).
printf 'running\r\n' >"$bin/java.output.txt"
printf '20000' >"$bin/java.delay-ms.txt"
printf 'JAVA_VERSION="1.6.0_45"\n' >"$C/vms/jre/release"
for run in 1 2 3; do
  kit_case="Ctrl+C while the console tool runs ($run)"
  rm -f "$bin/standin-record.txt"
  cd "$C/app" || exit 1
  JAVA_HOME='C:\vms\jre' KIT_PROMPT='running' KIT_ANSWER=$'\x03' KIT_PROMPT2='--PRESS A KEY--' KIT_ANSWER2=k \
    kit_on_terminal 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\console_debug.exe'
  cd - >/dev/null || exit 1
  [ "$kit_status" -ne 124 ] || kit_fail "the launcher did not end in time"
  [[ "$kit_output" == *$'WAIT ENDED\nNORMAL EXIT\n--PRESS A KEY--'* ]] ||
    kit_fail "the launcher did not reach its normal end:"$'\n'"$kit_output"
  kit_expect_equal "the tools started" 'C:\vms\jre\bin\java.exe  -classpath "'"$copy"'" app.Main configured' \
    "$(e2e_recorded "$bin")"
  # Its record has no end: Ctrl+C ended it before its wait was over.
  kit_expect_equal "starts that ran to their end" 0 "$(grep -c '^ended:' "$bin/standin-record.txt")"
  e2e_expect_no_files_left "$C/e2etemp"
done

# With no VM, a console launcher asks nothing (a box would keep it running until the time-out): it
# writes a text naming the minimum version and the download address on standard error, and ends with 1.
kit_case="no VM: the message on standard error, no box, exit code 1"
cp "$build/e2e_console_nojava.exe" "$C/app/console_nojava.exe"
cd "$C/app" || exit 1
timeout 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\console_nojava.exe' \
  >"$kit_work/stdout" 2>"$kit_work/stderr" </dev/null
kit_status=$?
cd - >/dev/null || exit 1
kit_expect_status 1
kit_expect_equal "the launcher's standard error" "This application needs a Java runtime of version 1.8.0 or later.
Download: http://www.java.com/en/download/?from=karvelo" "$(tr -d '\r' <"$kit_work/stderr" | grep -v '^[0-9a-f]*:\(fixme\|err\|warn\):')"
kit_expect_equal "the launcher's standard output" "" "$(cat "$kit_work/stdout")"

# On a console the text is written as the launcher's other texts are, in UTF-16: a character beyond
# ASCII shows as it was configured, whatever the console's code page.
kit_case="no VM, on a console: skel_Message as configured"
cp "$build/e2e_console_nojava_text.exe" "$C/app/console_nojava_text.exe"
cd "$C/app" || exit 1
kit_on_terminal 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\console_nojava_text.exe'
cd - >/dev/null || exit 1
kit_expect_status 1
kit_expect_line "the console" "$(kit_plain_lines <<<"$kit_output")" "Zoë's tool needs Java 11 or later."

kit_finish
