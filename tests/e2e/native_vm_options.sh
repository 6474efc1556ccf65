#!/usr/bin/env bash
# Native runs with the machine's JDK: `jvmoptions` and the options file beside the executable reach
# the VM, as a child process and in-process. The sample application (with sample.showvm set) reports
# the VM's own list of options, its maximum heap and whether --add-opens opened java.lang.
# Usage: native_vm_options.sh <native build dir> <JDK home>
set -u
build=$1
jdk=$2
source "$(dirname "$0")/lib.sh"
e2e_native_setup

# Runs a copy of e2e_<config> named <name> from <directory> (optionally with an options file), in a
# session of its own so that the trace goes to standard error rather than to a terminal.
run() {  # run <config> <directory> <name> [options file text]
  local config=$1 app=$2 name=$3
  mkdir -p "$app"
  cp "$build/e2e_$config" "$app/$name"
  [ $# -lt 4 ] || printf '%s' "$4" >"$app/$name.jvmoptions"
  rm -f "$SAMPLE_OUTPUT"
  JAVA_HOME=$jdk timeout 60 setsid -w "$app/$name" >"$kit_work/stdout" 2>"$kit_work/stderr" </dev/null
  kit_status=$?
  e2e_report=$(cat "$SAMPLE_OUTPUT" 2>/dev/null)
  e2e_trace=$(tr -d '\r' <"$kit_work/stderr")
  [ -n "$e2e_report" ] || kit_fail "the sample application reported nothing; its output:"$'\n'"$(cat "$kit_work/stdout" "$kit_work/stderr")"
}

# What the VM lists of its options, in order, without the launcher's class path, properties and JNI hooks.
vm_options() {
  sed -n 's/^vm option: //p' <<<"$e2e_report" | grep -v -e '^-Djava.class.path=' -e '^-Dsample.origin=' -e '^-Djava.class.path$' -e '^exit$' -e '^abort$' -e '^vfprintf$'
}

for spawn in PROC JVMDLL; do
  if [ $spawn = PROC ]; then config=native_vmoptions; else config=native_vmoptions_inprocess; fi
  dir=$kit_work/app-$spawn

  kit_case="$spawn: jvmoptions reach the VM after the heap options"
  run $config "$dir/plain" "Vm App"
  kit_expect_status
  kit_expect_line "report" "$e2e_report" "java.lang opened: true"
  kit_expect_line "report" "$e2e_report" "property sample.showvm=$spawn run"
  kit_expect_line "report" "$e2e_report" "property sample.exe=Vm App"
  if [ $spawn = PROC ]; then
    # The java tool hands the two-word option on in its one-word form, and -splash is its own.
    expected=$'-Xmx64m\n--add-opens=java.base/java.lang=ALL-UNNAMED\n--enable-preview\n-Dsample.showvm=PROC run\n-Dsample.exe=Vm App'
    kit_expect_line "trace" "$e2e_trace" 'VM options: --add-opens java.base/java.lang=ALL-UNNAMED --enable-preview "-Dsample.showvm=PROC run" "-Dsample.exe=Vm App" -splash:none.png'
  else
    expected=$'-Xmx64m\n--add-opens=java.base/java.lang=ALL-UNNAMED\n--enable-preview\n-Dsample.showvm=JVMDLL run\n-Dsample.exe=Vm App'
    kit_expect_line "trace" "$e2e_trace" "Not a VM option in-process: -splash:none.png"
    kit_expect_line "trace" "$e2e_trace" "VM options: --add-opens=java.base/java.lang=ALL-UNNAMED --enable-preview -Dsample.showvm=JVMDLL run -Dsample.exe=Vm App"
  fi
  kit_expect_equal "the VM's options" "$expected" "$(vm_options | grep -v '^-Dsun\.\|^-Djdk\.\|^-Dsplash')"
  heap=$(sed -n 's/^vm max heap: //p' <<<"$e2e_report")
  [ -n "$heap" ] && [ "$heap" -le $((64 * 1048576)) ] || kit_fail "max heap $heap is not the configured 64 MiB"

  kit_case="$spawn: the options file raises the heap"
  run $config "$dir/file" "vmapp" $'# raised by the administrator\r\n\r\n-Xmx300m\r\n'
  kit_expect_status
  kit_expect_line "trace" "$e2e_trace" "Options file: $dir/file/vmapp.jvmoptions (1 options)"
  kit_expect_equal "the VM's last options" $'-Dsample.exe=vmapp\n-Xmx300m' "$(vm_options | grep -v '^-Dsun\.\|^-Djdk\.' | tail -n 2)"
  heap=$(sed -n 's/^vm max heap: //p' <<<"$e2e_report")
  [ -n "$heap" ] && [ "$heap" -gt $((64 * 1048576)) ] && [ "$heap" -le $((300 * 1048576)) ] ||
    kit_fail "max heap $heap is not the 300 MiB of the options file"
done

kit_finish
