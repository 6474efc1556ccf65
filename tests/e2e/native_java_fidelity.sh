#!/usr/bin/env bash
# Native runs with the machine's JDK, side by side with its java tool: what an application run
# in-process gets is what java gives it. main's stack as -Xss sizes it (and without -Xss); the VM's
# thread dump on kill -QUIT on the launcher's standard error, with no memory kept for it; a VM that
# gives up its start (-Xmx1k) told as a VM that could not start; an exception left by main through
# the thread's uncaught-exception handler, the application's other threads, then exit code 1.
# Usage: native_java_fidelity.sh <native build dir> <JDK home>
set -u
build=$1
jdk=$2
source "$(dirname "$0")/lib.sh"
e2e_native_setup
jar=$build/tests/launch/in_process_cases.jar
app=$kit_work/app
mkdir -p "$app"
cp "$build/e2e_native_java_fidelity" "$app/fidelity"

# Runs the launcher with <options file text> and the application's arguments, in a session of its own.
launch() {  # launch <options file text> <arguments...>
  printf '%s\n' "$1" >"$app/fidelity.jvmoptions"
  shift
  JAVA_HOME=$jdk timeout 120 setsid -w "$app/fidelity" "$@" >"$kit_work/stdout" 2>"$kit_work/stderr" </dev/null
  kit_status=$?
  out=$(cat "$kit_work/stdout")
  err=$(cat "$kit_work/stderr")
}

# The same application under the JDK's java tool.
java_run() {  # java_run <options...> -- <arguments...>
  local options=()
  while [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  timeout 120 "$jdk/bin/java" "${options[@]}" -cp "$jar" cases.InProcessCases "$@" >"$kit_work/stdout" 2>"$kit_work/stderr" </dev/null
  kit_status=$?
  out=$(cat "$kit_work/stdout")
  err=$(cat "$kit_work/stderr")
}

depth_of() { sed -n 's/^depth //p' <<<"$1"; }

for xss in 512k 16m ""; do
  if [ -n "$xss" ]; then kit_case="main's stack with -Xss$xss"; else kit_case="main's stack without -Xss"; fi
  # Interpreted only: how deep compiled code gets depends on when the compiler is done.
  java_run -Xint ${xss:+-Xss$xss} -- depth
  kit_expect_status
  java_depth=$(depth_of "$out")
  launch "-Xint${xss:+ -Xss$xss}" depth
  kit_expect_status
  own_depth=$(depth_of "$out")
  if [ -z "$java_depth" ] || [ -z "$own_depth" ]; then
    kit_fail "no depth: java <$java_depth>, in-process <$own_depth>; the launcher's error: $err"
  elif [ $((own_depth * 4)) -lt $((java_depth * 3)) ] || [ $((own_depth * 4)) -gt $((java_depth * 5)) ]; then
    kit_fail "in-process depth $own_depth is not within 25% of java's $java_depth"
  fi
  echo "depth ${xss:-default}: java $java_depth, in-process $own_depth"
done

kit_case="kill -QUIT: the thread dump on standard error, no memory kept for it"
printf '\n' >"$app/fidelity.jvmoptions"
JAVA_HOME=$jdk setsid "$app/fidelity" wait 300 >"$kit_work/stdout" 2>"$kit_work/stderr" </dev/null &
pid=$!
kit_at_exit "kill -9 $pid 2>/dev/null"
for _ in $(seq 300); do grep -q '^waiting' "$kit_work/stdout" 2>/dev/null && break; sleep 0.1; done
dumps() { grep -c '^Full thread dump' "$kit_work/stderr"; }
rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status"; }
# Sends one QUIT and waits until its dump has been written whole (the sleepers' last one is there).
dump_once() {
  local before
  before=$(dumps)
  kill -QUIT "$pid"
  for _ in $(seq 200); do
    [ "$(dumps)" -gt "$before" ] && [ "$(grep -c '"sleeper-0"' "$kit_work/stderr")" -gt "$before" ] && return 0
    sleep 0.05
  done
  return 1
}
seen=yes
dump_once || { seen=no; kit_fail "no thread dump on the launcher's standard error: $(head -c 2000 "$kit_work/stderr")"; }
# Where the dumps are not seen, each still gets its time, so that what is kept of them shows.
quit() { if [ $seen = yes ]; then dump_once; else kill -QUIT "$pid"; sleep 0.2; fi; }
# Settled after the first: the VM's own first-dump allocations are behind.
for _ in 1 2 3 4; do quit; done
first=$(rss)
for _ in $(seq 100); do quit || break; done
last=$(rss)
[ $seen = no ] || [ "$(dumps)" -ge 105 ] || kit_fail "only $(dumps) thread dumps of 105 appeared"
echo "resident memory after the first dumps: $first kB, after 100 more: $last kB; standard error $(wc -c <"$kit_work/stderr") bytes"
# AddressSanitizer's allocator keeps freed memory in quarantine: a sanitized launcher's growth says
# nothing of what the launcher keeps, so the plain build alone measures it.
if grep -q '^KARVELO_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "resident memory not judged: the launcher is built with AddressSanitizer"
else
  [ $((last - first)) -le 2048 ] || kit_fail "resident memory grew from $first kB to $last kB over 100 thread dumps"
fi
kill -9 "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

kit_case="-Xmx1k: the VM gives up its start, told as a VM that could not start"
java_run -Xmx1k -- returned
kit_expect_status 1
java_said=$out$'\n'$err
launch "-Xmx1k" returned
kit_expect_status 1
kit_expect_part "standard error" "$err" "The Java VM could not start:"
# What the VM printed, as java prints it (java on its standard output).
kit_expect_line "java's output" "$java_said" "Too small maximum heap"
while IFS= read -r line; do
  [ -z "$line" ] || kit_expect_line "standard error" "$err" "$line"
done <<<"$java_said"

kit_case="an exception left by main: the uncaught-exception handler, then the application's threads, exit code 1"
java_run -- handler
kit_expect_status 1
java_out=$out
launch "" handler
kit_expect_status 1
kit_expect_equal "standard output, as java's" "$java_out" "$out"
kit_expect_equal "standard output" $'handler: main: java.lang.IllegalStateException: thrown by main\nother thread ended' "$out"

kit_case="an exception left by main without a handler: Exception in thread \"main\", exit code 1"
java_run -- throw
java_err=$err
launch "" throw
kit_expect_status 1
kit_expect_line "standard error" "$err" 'Exception in thread "main" java.lang.IllegalStateException: thrown by main'
kit_expect_equal "the first line, as java's" "$(head -n 1 <<<"$java_err")" "$(grep -m1 '^Exception in thread' <<<"$err")"

kit_finish
