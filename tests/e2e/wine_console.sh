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

e2e_case="the console tool with the launcher's standard handles"
cd "$C/app" || exit 1
JAVA_HOME='C:\vms\jre' timeout 120 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\console.exe' x 'y z' \
  >"$e2e_work/stdout" 2>"$e2e_work/stderr" </dev/null
e2e_status=$?
cd - >/dev/null || exit 1
e2e_expect_equal "the launcher's exit code (124: it did not end in time)" 3 "$e2e_status"
e2e_expect_equal "the launcher's standard output" "printed by java" "$(tr -d '\r' <"$e2e_work/stdout")"
recorded=$(e2e_recorded "$bin")
e2e_expect_equal "the tools started" 'C:\vms\jre\bin\java.exe -version
C:\vms\jre\bin\java.exe  -classpath "C:\e2etemp\temp0.jar;" app.Main x "y z"' "$recorded"
e2e_expect_equal "the application's standard output" "file" \
  "$(sed -n 's/^standard output: //p' "$bin/standin-record.txt" | tr -d '\r' | tail -n 1)"
e2e_expect_no_files_left "$C/e2etemp"

e2e_finish
