#!/usr/bin/env bash
# Native runs with the machine's JDK of inputs as people write them and as an attacker would: Windows
# paths, quotes, apostrophes and percent signs in jvmoptions, the options file, property values and
# the arguments, a blank line before a key, as a child VM and in-process (both must give the
# application the same); then hostile files: a FIFO as the options file and as a VM's release file,
# a java tool that never answers -version, a 1 GB sparse release file among the installed VMs. The
# launcher neither waits nor reads without end; it traces what it skipped and starts the application
# with the next VM.
# Usage: native_inputs.sh <native build dir> <JDK home>
set -u
build=$1
jdk=$2
source "$(dirname "$0")/lib.sh"
e2e_native_setup

# Runs a copy of e2e_native_inputs from <directory> in a session of its own (the trace then goes to
# standard error); sets kit_status, e2e_report, e2e_trace and e2e_seconds.
run() {  # run <directory> [launcher, default e2e_native_inputs]
  local app=$1 start
  mkdir -p "$app"
  cp "$build/${2:-e2e_native_inputs}" "$app/inputs"
  rm -f "$SAMPLE_OUTPUT"
  start=$(date +%s)
  timeout 90 setsid -w "$app/inputs" >"$kit_work/stdout" 2>"$kit_work/stderr" </dev/null
  kit_status=$?
  e2e_seconds=$(($(date +%s) - start))
  e2e_report=$(cat "$SAMPLE_OUTPUT" 2>/dev/null)
  e2e_trace=$(tr -d '\r' <"$kit_work/stderr")
  [ -n "$e2e_report" ] || kit_fail "the sample application reported nothing; its output:"$'\n'"$(cat "$kit_work/stdout" "$kit_work/stderr")"
}

for spawn in PROC JVMDLL; do
  if [ $spawn = PROC ]; then launcher=e2e_native_inputs_text; else launcher=e2e_native_inputs_text_inprocess; fi
  kit_case="$spawn: Windows paths, quotes, apostrophes and percent signs as written"
  app=$kit_work/text-$spawn
  mkdir -p "$app"
  printf '%s\r\n' '# one line, two options' '-Dsample.file=C:\agents\a.jar "-Dsample.file.title=My App"' >"$app/inputs.jvmoptions"
  KARVELO_E2E_V='v" "-XX:OnOutOfMemoryError=touch PWNED' KARVELO_E2E_DATA=/home/me/.config run "$app" $launcher
  kit_expect_status
  for line in "property sample.origin=registry-$spawn" \
              'property sample.libpath=C:\app\native' \
              'property sample.title=say "hi" there' \
              'property sample.gc=gc-%p-%t.log' \
              'property sample.data=/home/me/.config\MyApp' \
              'property sample.v=v" "-XX:OnOutOfMemoryError=touch PWNED' \
              'property sample.percent=100% sure, 50% done' \
              'property sample.file=C:\agents\a.jar' \
              'property sample.file.title=My App' \
              'argument 0: <C:\data\x.txt>' 'argument 1: <>' "argument 2: <'c\\'>"; do
    kit_expect_line "report" "$e2e_report" "$line"
  done
  kit_expect_no_match "report" "$e2e_report" '^argument 3:'
  kit_expect_no_match "report" "$e2e_report" '^vm option: -XX:OnOutOfMemoryError'
  kit_expect_line "trace" "$e2e_trace" "Options file: $app/inputs.jvmoptions (2 options)"
done

kit_case="a FIFO as options file and as JAVA_HOME's release, a java that hangs on -version"
fake=$kit_work/fake
mkdir -p "$fake/bin" "$kit_work/app1"
mkfifo "$fake/release" "$kit_work/app1/inputs.jvmoptions"
printf '#!/bin/sh\necho $$ >"${0%%/*}/pid"\nexec sleep 300\n' >"$fake/bin/java"
chmod +x "$fake/bin/java"
HOME=$kit_work/home JAVA_HOME=$fake PATH=$jdk/bin:$PATH run "$kit_work/app1"
kit_expect_status
# The next source that has a VM: the installed VMs, or the PATH where the machine has none installed.
grep -qxE "property sample.origin=(registry|path)-PROC" <<<"$e2e_report" ||
  kit_fail "the application did not start with the next VM:"$'\n'"$e2e_report"
kit_expect_line "trace" "$e2e_trace" "Options file not readable: $kit_work/app1/inputs.jvmoptions"
kit_expect_line "trace" "$e2e_trace" "Not a readable regular file, skipped: $fake/release"
kit_expect_line "trace" "$e2e_trace" "The version probe of $fake/bin/java did not end in 15 s"
[ "$e2e_seconds" -lt 45 ] || kit_fail "the run took $e2e_seconds s"
! kill -0 "$(cat "$fake/bin/pid")" 2>/dev/null || kit_fail "the hanging probe is still running"
kit_expect_equal "files left in the temporary directory" "" "$(ls "$TMPDIR")"

kit_case="a 1 GB sparse release file among the installed VMs"
mkdir -p "$kit_work/home/.jdks/big/bin"
truncate -s 1G "$kit_work/home/.jdks/big/release"
HOME=$kit_work/home PATH=$jdk/bin:$PATH run "$kit_work/app2"
kit_expect_status
[ "$e2e_seconds" -lt 20 ] || kit_fail "the run took $e2e_seconds s"
kit_expect_equal "files left in the temporary directory" "" "$(ls "$TMPDIR")"

kit_finish
