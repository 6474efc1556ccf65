#!/usr/bin/env bash
# The job a child VM runs in, under Wine with a stand-in VM: the VM is in a job and a process the VM
# starts (as an application's ProcessBuilder starts an updater) is not; when the launcher is ended
# from outside while the VM runs, the VM ends with it within seconds and the VM's own child lives on;
# a run left alone still waits for the VM and passes its exit code on, and so does a run whose VM the
# launcher's job refused, which the trace tells. The launcher is ended both ways Wine offers: kill -9
# of its Wine process from the Unix side, and taskkill /F inside the prefix (TerminateProcess, as the
# task manager ends a process). Wine (8.0) ends a job's processes when its
# last handle closes with the process that held it, and lets a process leave a job silently.
# Usage: wine_job.sh <Windows build dir>
set -u
build=$1
source "$(dirname "$0")/lib.sh"
KARVELO_STANDIN_VM=${KARVELO_STANDIN_VM:-$build/standin_vm.exe}
jre='HKEY_LOCAL_MACHINE\SOFTWARE\JavaSoft\Java Runtime Environment'
e2e_wine_setup "$build" job "[$jre\\1.5.0]" '"JavaHome"="C:\\jobvms\\jre150"'

vm=$C/jobvms/jre150/bin
updater=$C/jobupdater
e2e_standin "$vm/javaw.exe" 'java version "1.5.0_06"'
e2e_standin "$updater/updater.exe" ''
cp "$build/e2e_job.exe" "$C/app/job.exe"

now_ms() { date +%s%3N; }

# A Unix process's command line as Windows sees it: a 64-bit Wine process shows its Windows command
# line itself, a 32-bit one under emulation shows it after the emulator and Wine's loader.
windows_cmdline() {  # windows_cmdline <pid>
  local line
  line=$(tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null) || return 1
  case $line in
    */qemu-i386\ *) line=${line#* } ;;
  esac
  case $line in
    */wine\ * | */wine-preloader\ *) line=${line#* } ;;
  esac
  printf '%s\n' "$line"
}

# The Unix processes of this prefix whose Windows command line starts with <program>.
wine_pids() {  # wine_pids <Windows path of the program>
  local entry pid line
  for entry in /proc/[0-9]*; do
    pid=${entry#/proc/}
    line=$(windows_cmdline "$pid") || continue
    [ "${line:0:${#1}}" = "$1" ] || continue
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
  done
}

# Waits up to <seconds> for <file> to hold a line starting with <start>; prints that line's rest.
wait_for_line() {  # wait_for_line <seconds> <file> <start>
  local line
  for _ in $(seq $(($1 * 10))); do
    line=$(tr -d '\r' <"$2" 2>/dev/null | grep -m1 -F -- "$3") && { printf '%s\n' "${line#"$3"}"; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits up to <seconds> until none of <pids> runs <program> any more; prints the milliseconds it took.
wait_gone() {  # wait_gone <seconds> <Windows path of the program> <pids...>
  local seconds=$1 program=$2 start pid left
  shift 2
  start=$(now_ms)
  for _ in $(seq $((seconds * 20))); do
    left=
    for pid in "$@"; do
      [ "$(windows_cmdline "$pid" | cut -c1-${#program})" = "$program" ] && left=$pid
    done
    [ -z "$left" ] && { echo $(($(now_ms) - start)); return 0; }
    sleep 0.05
  done
  return 1
}

# Ends the launcher from outside <how>: "kill -9" (its Wine process, from the Unix side) or
# "taskkill /F" (TerminateProcess from inside the prefix, as the task manager does).
end_launcher() {  # end_launcher <how> <launcher's Unix process id>
  case $1 in
    "kill -9") kill -9 "$2" ;;
    "taskkill /F") e2e_wine taskkill /F /IM job.exe >/dev/null 2>&1 || kit_fail "taskkill failed" ;;
  esac
}

java_vm='C:\jobvms\jre150\bin\javaw.exe'
updater_exe='C:\jobupdater\updater.exe'
printf 60000 >"$vm/javaw.delay-ms.txt"
printf '%s --apply' "$updater_exe" >"$vm/javaw.spawn.txt"
printf 60000 >"$updater/updater.delay-ms.txt"
for how in "kill -9" "taskkill /F"; do
  kit_case="the launcher ended by $how while its VM runs"
  rm -f "$vm/standin-record.txt" "$updater/standin-record.txt"
  (cd "$C/app" && exec timeout 120 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\job.exe' >/dev/null 2>&1) &
  run=$!
  kit_at_exit "kill $run 2>/dev/null"
  spawned=$(wait_for_line 30 "$vm/standin-record.txt" "spawned: ") || kit_fail "the VM did not start the updater"
  kit_expect_equal "the VM in a job" yes "$(wait_for_line 5 "$vm/standin-record.txt" "in a job: ")"
  kit_expect_equal "the updater in a job" no "$(wait_for_line 30 "$updater/standin-record.txt" "in a job: ")"
  kit_expect_equal "the updater's process id" "$spawned" \
    "$(wait_for_line 5 "$updater/standin-record.txt" "process id: ")"
  launcher=$(wine_pids 'C:\app\job.exe')
  vm_pids=$(wine_pids "$java_vm")
  updater_pids=$(wine_pids "$updater_exe")
  kit_at_exit "kill -9 $vm_pids $updater_pids 2>/dev/null"
  if [ -z "$launcher" ] || [ -z "$vm_pids" ] || [ -z "$updater_pids" ]; then
    kit_fail "not running: launcher <$launcher>, VM <$vm_pids>, updater <$updater_pids>"
    continue
  fi
  end_launcher "$how" "$launcher"
  wait_gone 15 'C:\app\job.exe' $launcher >/dev/null || kit_fail "the launcher still runs 15 s after $how"
  if took=$(wait_gone 15 "$java_vm" $vm_pids); then
    echo "note: $how: the VM ended ${took} ms after the launcher"
  else
    kit_fail "the VM still runs 15 s after the launcher ended"
    kill -9 $vm_pids 2>/dev/null
    wait_gone 15 "$java_vm" $vm_pids >/dev/null || kit_fail "the VM could not be ended"
  fi
  # The job's end reaches its processes at once; a moment more shows that it left the updater alone.
  sleep 1
  kit_expect_equal "the updater after the VM was ended" "$updater_pids" "$(wine_pids "$updater_exe")"
  kill -9 $updater_pids 2>/dev/null
  wait_gone 15 "$updater_exe" $updater_pids >/dev/null || kit_fail "the updater could not be ended"
  wait "$run"
  kit_status=$?
  [ "$kit_status" -ne 124 ] || kit_fail "the launcher's run did not end in time"
done

kit_case="a run left alone: the launcher waits for the VM and passes its exit code on"
rm -f "$vm/javaw.spawn.txt" "$vm/standin-record.txt"
printf 2000 >"$vm/javaw.delay-ms.txt"
printf 7 >"$vm/javaw.exit-code.txt"
start=$(now_ms)
(cd "$C/app" && exec timeout 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\job.exe' >/dev/null 2>&1)
kit_status=$?
took=$(($(now_ms) - start))
echo "note: the run left alone took ${took} ms (the VM waits 2000 ms)"
kit_expect_status 7
[ "$took" -ge 2000 ] || kit_fail "the launcher ended after $took ms, before its VM"
kit_expect_equal "the VM's end" 7 "$(wait_for_line 1 "$vm/standin-record.txt" "ended: ")"
kit_expect_equal "VM processes left" "" "$(wine_pids "$java_vm")"

# A launcher that cannot put its VM in its job: the system refuses when the launcher has moved into
# another job since its job took a process (Wine refuses only that; Windows 7 refuses every child of a
# launcher in a job). A parent moves the launcher while its version probe of the VM runs (a VM that
# JAVA_HOME names, which states no version); the VM then runs outside the launcher's job, the trace
# says so, and the launcher still waits for it.
kit_case="the VM refused by the launcher's job: traced, run and waited for"
cp "$build/e2e_job_debug.exe" "$C/app/job-debug.exe"
cp "$build/e2e_job_parent.exe" "$C/jobparent.exe"
rm -f "$vm/standin-record.txt"
# A tool changed since its version was remembered is asked again: the probe is the launcher's first child.
touch "$vm/javaw.exe"
printf 3000 >"$vm/javaw.delay-ms.txt"
start=$(now_ms)
(cd "$C/app" && JAVA_HOME='C:\jobvms\jre150' exec timeout 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\jobparent.exe' \
  'C:\jobvms\jre150\bin\standin-record.txt' 'C:\app\job-debug.exe' </dev/null >"$kit_work/refused" 2>&1)
kit_status=$?
took=$(($(now_ms) - start))
kit_expect_status 7
trace=$(tr -d '\r' <"$kit_work/refused")
kit_expect_line "the trace" "$trace" \
  "The VM is not in the launcher's job (error 5): it is not ended with the launcher"
kit_expect_equal "the starts of the tool" "$(printf '%s\n' "$java_vm -version" "$java_vm  -classpath \"C:\\app\\app.jar\" JFrame ")" \
  "$(e2e_recorded "$vm")"
kit_expect_equal "the VM's end" 7 "$(sed -n 's/^ended: //p' "$vm/standin-record.txt" | tr -d '\r' | tail -n 1)"
[ "$took" -ge 6000 ] || kit_fail "the launcher ended after $took ms, before its VM (probe and VM wait 3000 ms each)"
kit_expect_equal "VM processes left" "" "$(wine_pids "$java_vm")"

kit_finish
