#!/usr/bin/env bash
# Native runs with the machine's JDK of inputs as people write them and as an attacker would: Windows
# paths, quotes, apostrophes and percent signs in jvmoptions, the options file, property values and
# the arguments, a blank line before a key, as a child VM and in-process (both must give the
# application the same); then hostile files: a FIFO as the options file and as a VM's release file,
# a java tool that never answers -version (nor does the process it started), a 1 GB sparse release
# file among the installed VMs. The launcher neither waits nor reads without end; it traces what it
# skipped and starts the application with the next VM. A signal to end while a version probe runs
# ends the launch: the probe and what it started end, and no application starts.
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

# Whether the process whose id is in <file> has ended (a process that was killed is gone once the
# system has collected it: up to 5 s).
ended() {  # ended <file>
  local pid
  pid=$(cat "$1" 2>/dev/null) || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  return 1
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
# The tool starts a process of its own and waits for it; it tells its parent, its child and itself.
printf '%s\n' '#!/bin/sh' 'echo $PPID >"${0%/*}/launcher"' 'sleep 300 &' 'echo $! >"${0%/*}/child"' \
  'echo $$ >"${0%/*}/pid"' 'wait' >"$fake/bin/java"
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
ended "$fake/bin/pid" || kit_fail "the hanging probe is still running"
ended "$fake/bin/child" || kit_fail "the hanging probe's child is still running"
kit_expect_equal "files left in the temporary directory" "" "$(ls "$TMPDIR")"

# SIGINT at its default too, which a script's background job would otherwise ignore.
for row in 'TERM 143' 'HUP 129' 'INT 130'; do
  read -r signal code <<<"$row"
  kit_case="SIG$signal while a version probe runs: the launch ends with $code, nothing is left"
  rm -f "$fake/bin/pid" "$fake/bin/child" "$fake/bin/launcher" "$SAMPLE_OUTPUT" "$fake/release"
  app=$kit_work/app-$signal
  mkdir -p "$app"
  cp "$build/e2e_native_inputs" "$app/inputs"
  HOME=$kit_work/home JAVA_HOME=$fake PATH=$jdk/bin:$PATH timeout 90 setsid -w env --default-signal=INT \
    "$app/inputs" >"$kit_work/stdout" 2>"$kit_work/stderr" </dev/null &
  job=$!
  for _ in $(seq 300); do [ -s "$fake/bin/pid" ] && break; sleep 0.1; done
  [ -s "$fake/bin/pid" ] || kit_fail "the version probe did not start"
  kill -$signal "$(cat "$fake/bin/launcher")"
  wait $job
  kit_status=$?
  kit_expect_status $code
  e2e_trace=$(tr -d '\r' <"$kit_work/stderr")
  kit_expect_line "trace" "$e2e_trace" "The version probe of $fake/bin/java was ended: the launch ends"
  kit_expect_no_match "trace" "$e2e_trace" '^RUN PROC|^NORMAL EXIT'
  [ ! -e "$SAMPLE_OUTPUT" ] || kit_fail "the application started:"$'\n'"$(cat "$SAMPLE_OUTPUT")"
  ended "$fake/bin/pid" || kit_fail "the probe is still running"
  ended "$fake/bin/child" || kit_fail "the probe's child is still running"
  kit_expect_equal "files left in the temporary directory" "" "$(ls "$TMPDIR")"
done

kit_case="a 1 GB sparse release file among the installed VMs"
mkdir -p "$kit_work/home/.jdks/big/bin"
truncate -s 1G "$kit_work/home/.jdks/big/release"
HOME=$kit_work/home PATH=$jdk/bin:$PATH run "$kit_work/app2"
kit_expect_status
[ "$e2e_seconds" -lt 20 ] || kit_fail "the run took $e2e_seconds s"
kit_expect_equal "files left in the temporary directory" "" "$(ls "$TMPDIR")"

kit_finish
