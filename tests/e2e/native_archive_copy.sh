#!/usr/bin/env bash
# Native runs with the machine's JDK around the embedded archive's copy: written once into the
# user's directory and reused; no class from the directory the user starts in (child and in-process,
# archive embedded or not); twenty first starts at once; the run's private directory when the user's
# cannot be used, gone after SIGTERM, SIGHUP and (with the next start) SIGKILL; the failure when no
# copy can be made.
# Usage: native_archive_copy.sh <native build dir> <JDK home>
set -u
build=$1
jdk=$2
source "$(dirname "$0")/lib.sh"
e2e_native_setup
export XDG_CACHE_HOME=$kit_work/cache
archives=$XDG_CACHE_HOME/karvelo/archives
export PROBE_OUTPUT=$kit_work/probe-output

# The probe application, and a class planted in the directory the user starts from.
src=$kit_work/src
mkdir -p "$src/probe" "$kit_work/classes" "$kit_work/start"
cat >"$src/probe/Probe.java" <<'EOT'
package probe;

public class Probe {
    public static void main(String[] args) throws Exception {
        String found;
        try {
            Class.forName("Intruder");
            found = "intruder loaded";
        } catch (ClassNotFoundException e) {
            found = "intruder not found";
        }
        try (java.io.PrintWriter w = new java.io.PrintWriter(new java.io.FileWriter(System.getenv("PROBE_OUTPUT"), true))) {
            w.println(found + " | " + System.getProperty("java.class.path"));
        }
        if (args.length > 0 && args[0].equals("wait")) {
            java.nio.file.Files.writeString(java.nio.file.Path.of(args[1]), Long.toString(ProcessHandle.current().pid()));
            Thread.sleep(120000);
        }
    }
}
EOT
cat >"$src/Intruder.java" <<'EOT'
public class Intruder {
    static { System.out.println("INTRUDER RAN"); }
}
EOT
"$jdk/bin/javac" -d "$kit_work/classes" "$src/probe/Probe.java" || kit_fail "javac failed"
"$jdk/bin/javac" -d "$kit_work/start" "$src/Intruder.java" || kit_fail "javac failed"
"$jdk/bin/jar" --create --file "$kit_work/probe.jar" -C "$kit_work/classes" . || kit_fail "jar failed"
name=$(sha256sum "$kit_work/probe.jar" | cut -c1-32).jar

pack() {  # pack <name> <configuration lines...>
  local out=$1
  shift
  printf '%s\n' mainclassname=probe.Probe "$@" >"$kit_work/$out.properties"
  local jar=(--jar "$kit_work/probe.jar")
  [[ " $* " != *" embedjar=false "* ]] || jar=()
  "$build/karvelo-pack" --launcher "$build/karvelo" --config "$kit_work/$out.properties" "${jar[@]}" \
    -o "$kit_work/app/$out" >/dev/null || kit_fail "packing $out failed"
}
mkdir -p "$kit_work/app"
cp "$kit_work/probe.jar" "$kit_work/app/probe.jar"
pack child embedjar=true jvmsearch=javahome skel_Debug=1
pack inprocess embedjar=true jvmsearch=registry maxversion=99 skel_SingleProcess=1 skel_Debug=1
pack child-cp embedjar=false classpath=probe.jar jvmsearch=javahome skel_Debug=1
pack inprocess-cp embedjar=false classpath=probe.jar jvmsearch=registry maxversion=99 skel_SingleProcess=1 skel_Debug=1

# Runs a launcher from the planted directory, in a session of its own (the trace on standard error).
run() {  # run <launcher> [arguments...]
  local launcher=$1
  shift
  rm -f "$PROBE_OUTPUT"
  (cd "$kit_work/start" && JAVA_HOME=$jdk timeout 60 setsid -w "$kit_work/app/$launcher" "$@" \
    >"$kit_work/stdout" 2>"$kit_work/stderr" </dev/null)
  kit_status=$?
  e2e_trace=$(tr -d '\r' <"$kit_work/stderr")
  e2e_report=$(cat "$PROBE_OUTPUT" 2>/dev/null)
}

for launcher in child inprocess; do
  kit_case="$launcher: the copy written into the user's directory, then reused"
  rm -rf "$XDG_CACHE_HOME"
  run $launcher
  kit_expect_status
  kit_expect_line "trace" "$e2e_trace" "Archive copy written: $archives/$name"
  kit_expect_equal "the report" "intruder not found | $archives/$name" "$e2e_report"
  kit_expect_equal "the copy" "" "$(cmp "$kit_work/probe.jar" "$archives/$name" 2>&1)"
  kit_expect_equal "the directories' modes" "700 700" "$(stat -c %a "$XDG_CACHE_HOME/karvelo" "$archives" | tr '\n' ' ' | sed 's/ $//')"
  touch -d '2 days ago' "$archives/$name"
  run $launcher
  kit_expect_status
  kit_expect_line "trace" "$e2e_trace" "Archive copy reused: $archives/$name"
  kit_expect_no_match "trace" "$e2e_trace" "Archive copy written"
  kit_expect_equal "the report" "intruder not found | $archives/$name" "$e2e_report"
  [ $(($(date +%s) - $(stat -c %Y "$archives/$name" 2>/dev/null || echo 0))) -lt 3600 ] || kit_fail "the reused copy's time was not set to now"
  kit_expect_equal "files in the user's directory" "$name" "$(ls -A "$archives")"
  kit_expect_equal "files left in the temporary directory" "" "$(ls -A "$TMPDIR")"
done

for launcher in child-cp inprocess-cp; do
  kit_case="$launcher: no archive, the configured class path alone"
  run $launcher
  kit_expect_status
  kit_expect_equal "the report" "intruder not found | $kit_work/app/probe.jar" "$e2e_report"
done

kit_case="twenty first starts at once: one copy"
rm -rf "$XDG_CACHE_HOME"
rm -f "$PROBE_OUTPUT"
pids=()
for i in $(seq 20); do
  (cd "$kit_work/start" && JAVA_HOME=$jdk timeout 120 setsid -w "$kit_work/app/child" >/dev/null 2>"$kit_work/stderr$i" </dev/null) &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
kit_expect_equal "failed starts" 0 "$failed"
kit_expect_equal "reports" 20 "$(grep -c "^intruder not found | $archives/$name\$" "$PROBE_OUTPUT")"
kit_expect_equal "files in the user's directory" "$name" "$(ls -A "$archives")"
kit_expect_equal "files left in the temporary directory" "" "$(ls -A "$TMPDIR")"

# The user's directory may be written by others: the copy goes to a private directory of the run.
rm -rf "$XDG_CACHE_HOME"
mkdir -p "$archives"
chmod 0775 "$archives"

kit_case="the user's directory refused: the run's private directory, removed at the end"
run child
kit_expect_status
written=$(sed -n 's/^Archive copy written: //p' <<<"$e2e_trace")
[[ "$written" == "$TMPDIR"/karvelo-*/"$name" ]] || kit_fail "the copy is not in a private directory of the run: $written"
kit_expect_equal "the report" "intruder not found | $written" "$e2e_report"
kit_expect_equal "files left in the temporary directory" "" "$(ls -A "$TMPDIR")"
kit_expect_equal "files in the refused directory" "" "$(ls -A "$archives")"

# A launcher waiting for its application is sent a signal; its private directory must go.
for launcher in child inprocess; do
  for signal in TERM HUP KILL; do
    kit_case="$launcher: SIG$signal while the application runs"
    rm -f "$kit_work/started"
    (cd "$kit_work/start" && JAVA_HOME=$jdk exec setsid "$kit_work/app/$launcher" wait "$kit_work/started" \
      >/dev/null 2>"$kit_work/stderr" </dev/null) &
    launcher_pid=$!
    for _ in $(seq 300); do [ -s "$kit_work/started" ] && break; sleep 0.1; done
    [ -s "$kit_work/started" ] || kit_fail "the application did not start: $(cat "$kit_work/stderr")"
    java_pid=$(cat "$kit_work/started" 2>/dev/null)
    kill -$signal $launcher_pid
    wait $launcher_pid
    status=$?
    if [ $signal = KILL ]; then
      kit_expect_equal "the launcher's status" 137 "$status"
      # The application outlives a launcher that was killed outright.
      [ -n "$java_pid" ] && kill -KILL "$java_pid" 2>/dev/null
      for _ in $(seq 50); do kill -0 "$java_pid" 2>/dev/null || break; sleep 0.1; done
      run child
      kit_expect_status
    else
      # The application ended on the signal passed on; the launcher waited for it.
      kill -0 "$java_pid" 2>/dev/null && kit_fail "the application still runs after the launcher ended"
      kill -KILL "$java_pid" 2>/dev/null
    fi
    kit_expect_equal "files left in the temporary directory" "" "$(ls -A "$TMPDIR")"
  done
done

kit_case="no place for the copy: no VM, the reason, exit code 1"
TMPDIR=$kit_work/missing run child
kit_expect_status 1
kit_expect_part "trace" "$e2e_trace" "Can't make the archive copy: "
kit_expect_part "standard error" "$e2e_trace" "The application could not be prepared: "
kit_expect_no_match "trace" "$e2e_trace" "COMMAND LINE"
kit_expect_equal "the report" "" "$e2e_report"

kit_finish
