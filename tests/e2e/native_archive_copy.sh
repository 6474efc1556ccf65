#!/usr/bin/env bash
# Native runs with the machine's JDK around the embedded archive's copy: written once into a directory
# of its own in the user's directory, under the JAR's name, and reused; an application sees only its
# own JAR beside it; a copy damaged as a power loss leaves it is written again; no class from the
# directory the user starts in (child and in-process, archive embedded or not); twenty first starts
# at once; the run's private directory when the user's cannot be used, gone after SIGTERM, SIGHUP and
# (with the next start) SIGKILL; a user's directory named like a run's stays; a cache below a
# directory another local user may change is not used; the failure when no copy can be made.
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
        // What an application that looks beside its own JAR finds there.
        java.io.File jar = new java.io.File(Probe.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        String[] beside = jar.getParentFile().list();
        java.util.Arrays.sort(beside);
        try (java.io.PrintWriter w = new java.io.PrintWriter(new java.io.FileWriter(System.getenv("PROBE_OUTPUT"), true))) {
            w.println(found + " | " + System.getProperty("java.class.path"));
        }
        java.nio.file.Files.writeString(java.nio.file.Path.of(System.getenv("PROBE_OUTPUT") + ".beside"), String.join(" ", beside));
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
digest=$(sha256sum "$kit_work/probe.jar" | cut -c1-32)
name=$digest/probe.jar

e2e_pack_lines=(mainclassname=probe.Probe)
e2e_pack_jar=$kit_work/probe.jar
mkdir -p "$kit_work/app"
cp "$kit_work/probe.jar" "$kit_work/app/probe.jar"
e2e_pack child embedjar=true jvmsearch=javahome skel_Debug=1
e2e_pack inprocess embedjar=true jvmsearch=registry maxversion=99 skel_SingleProcess=1 skel_Debug=1
e2e_pack child-cp embedjar=false classpath=probe.jar jvmsearch=javahome skel_Debug=1
e2e_pack inprocess-cp embedjar=false classpath=probe.jar jvmsearch=registry maxversion=99 skel_SingleProcess=1 skel_Debug=1

# Runs a launcher from the planted directory, in a session of its own (the trace on standard error).
run() {  # run <launcher> [arguments...]
  local launcher=$1
  shift
  rm -f "$PROBE_OUTPUT" "$PROBE_OUTPUT.beside"
  (cd "$kit_work/start" && JAVA_HOME=$jdk timeout 60 setsid -w "$kit_work/app/$launcher" "$@" \
    >"$kit_work/stdout" 2>"$kit_work/stderr" </dev/null)
  kit_status=$?
  e2e_trace=$(tr -d '\r' <"$kit_work/stderr")
  e2e_report=$(cat "$PROBE_OUTPUT" 2>/dev/null)
  e2e_beside=$(cat "$PROBE_OUTPUT.beside" 2>/dev/null)
}

for launcher in child inprocess; do
  kit_case="$launcher: the copy written into the user's directory, then reused"
  rm -rf "$XDG_CACHE_HOME"
  run $launcher
  kit_expect_status
  kit_expect_line "trace" "$e2e_trace" "Archive copy written: $archives/$name"
  kit_expect_equal "the report" "intruder not found | $archives/$name" "$e2e_report"
  kit_expect_equal "the copy" "" "$(cmp "$kit_work/probe.jar" "$archives/$name" 2>&1)"
  kit_expect_equal "the directories' modes" "700 700 700" "$(stat -c %a "$XDG_CACHE_HOME/karvelo" "$archives" "$archives/$digest" | tr '\n' ' ' | sed 's/ $//')"
  kit_expect_equal "beside the application's JAR" "probe.jar" "$e2e_beside"
  touch -d '2 days ago' "$archives/$name"
  run $launcher
  kit_expect_status
  kit_expect_line "trace" "$e2e_trace" "Archive copy reused: $archives/$name"
  kit_expect_no_match "trace" "$e2e_trace" "Archive copy written"
  kit_expect_equal "the report" "intruder not found | $archives/$name" "$e2e_report"
  [ $(($(date +%s) - $(stat -c %Y "$archives/$name" 2>/dev/null || echo 0))) -lt 3600 ] || kit_fail "the reused copy's time was not set to now"
  kit_expect_equal "files in the user's directory" "$digest" "$(ls -A "$archives")"
  kit_expect_equal "files in the copy's directory" "probe.jar" "$(ls -A "$archives/$digest")"
  kit_expect_equal "files left in the temporary directory" "" "$(ls -A "$TMPDIR")"
  # A power loss after the rename can leave the copy's size with zeros in it: written again.
  head -c "$(stat -c %s "$kit_work/probe.jar")" /dev/zero >"$archives/$name"
  run $launcher
  kit_expect_status
  kit_expect_line "trace" "$e2e_trace" "Archive copy written: $archives/$name"
  kit_expect_equal "the report" "intruder not found | $archives/$name" "$e2e_report"
  kit_expect_equal "the copy" "" "$(cmp "$kit_work/probe.jar" "$archives/$name" 2>&1)"
done

kit_case="another application's copy: each sees only its own JAR beside it"
mkdir -p "$kit_work/other/probe"
sed 's/^package probe;/package other;/' "$src/probe/Probe.java" >"$kit_work/other/probe/Probe.java"
"$jdk/bin/javac" -d "$kit_work/other/classes" "$kit_work/other/probe/Probe.java" || kit_fail "javac failed"
"$jdk/bin/jar" --create --file "$kit_work/other/ant-launcher.jar" -C "$kit_work/other/classes" . || kit_fail "jar failed"
printf '%s\n' mainclassname=other.Probe embedjar=true jvmsearch=javahome skel_Debug=1 >"$kit_work/other.properties"
"$build/karvelo-pack" --launcher "$build/karvelo" --config "$kit_work/other.properties" --jar "$kit_work/other/ant-launcher.jar" \
  -o "$kit_work/app/other" >/dev/null || kit_fail "packing other failed"
other=$(sha256sum "$kit_work/other/ant-launcher.jar" | cut -c1-32)/ant-launcher.jar
run other
kit_expect_status
kit_expect_line "trace" "$e2e_trace" "Archive copy written: $archives/$other"
kit_expect_equal "the report" "intruder not found | $archives/$other" "$e2e_report"
kit_expect_equal "beside the application's JAR" "ant-launcher.jar" "$e2e_beside"
run child
kit_expect_equal "beside the application's JAR" "probe.jar" "$e2e_beside"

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
kit_expect_equal "files in the user's directory" "$digest" "$(ls -A "$archives")"
kit_expect_equal "files in the copy's directory" "probe.jar" "$(ls -A "$archives/$digest")"
kit_expect_equal "files left in the temporary directory" "" "$(ls -A "$TMPDIR")"

# The user's directory may be written by others: the copy goes to a private directory of the run.
rm -rf "$XDG_CACHE_HOME"
mkdir -p "$archives"
chmod 0775 "$archives"

kit_case="the user's directory refused: the run's private directory, removed at the end"
run child
kit_expect_status
written=$(sed -n 's/^Archive copy written: //p' <<<"$e2e_trace")
[[ "$written" == "$TMPDIR"/karvelo-*/probe.jar ]] || kit_fail "the copy is not in a private directory of the run: $written"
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

kit_case="a user's directory named like a run directory stays, an ended run's goes"
mkdir -p "$TMPDIR/karvelo-notes2024abc" "$TMPDIR/karvelo-ended000000a"
echo "a user's notes" >"$TMPDIR/karvelo-notes2024abc/draft.txt"
: >"$TMPDIR/karvelo-ended000000a/karvelo-run"
# Without the day's stamp the temporary directory is read at this start.
rm -f "$XDG_CACHE_HOME/karvelo/runs/swept"
run child
kit_expect_status
kit_expect_equal "the user's directory" "draft.txt" "$(ls -A "$TMPDIR/karvelo-notes2024abc" 2>&1)"
kit_expect_equal "the ended run's directory" "" "$(ls -d "$TMPDIR/karvelo-ended000000a" 2>/dev/null)"
rm -rf "$TMPDIR/karvelo-notes2024abc"

# Another local user who may rename entries of a directory above the cache could swap karvelo/ for a
# link between the launcher's check and the VM's open: such a cache is passed over, with the reason.
if [ "$(id -u)" != 0 ] || ! command -v useradd >/dev/null; then
  echo "SKIP: the cases with a second local user need root and useradd" >&2
else
  other_user=kvtest$$
  if ! useradd --no-create-home --shell /usr/sbin/nologin "$other_user" 2>/dev/null; then
    echo "SKIP: useradd could not make a second local user" >&2
  else
    kit_at_exit "userdel $other_user >/dev/null 2>&1"
    # The other user must reach the shared directories to act in them.
    chmod 0711 "$kit_work"
    mkdir -p "$HOME"
    for setting in "theirs:0755" "theirs:1777" "root's:0777" "root's:1777"; do
      owner=${setting%%:*}
      mode=${setting#*:}
      kit_case="a cache below a directory of $owner with mode $mode"
      shared=$kit_work/shared-$mode-${owner%\'s}
      mkdir -p "$shared/cache"
      [ "$owner" = theirs ] && chown "$other_user" "$shared"
      chmod "$mode" "$shared"
      XDG_CACHE_HOME=$shared/cache run child
      kit_expect_status
      if [ "$owner:$mode" = "root's:1777" ]; then
        # A sticky directory of root's: nobody may rename another's entries in it.
        kit_expect_line "trace" "$e2e_trace" "Archive copy written: $shared/cache/karvelo/archives/$name"
      else
        if [ "$owner" = theirs ]; then why="belongs to another user"; else why="may be written by others"; fi
        kit_expect_line "trace" "$e2e_trace" "Archive copy not kept for the user: $shared $why"
        written=$(sed -n 's/^Archive copy written: //p' <<<"$e2e_trace")
        [[ "$written" == "$TMPDIR"/karvelo-*/probe.jar ]] || kit_fail "the copy is not in a private directory of the run: $written"
        kit_expect_equal "the passed-over cache" "" "$(ls -A "$shared/cache")"
        if [ "$owner" = theirs ]; then
          # The threat itself: the other user may rename what lies in their directory.
          mkdir -p "$shared/cache/karvelo"
          runuser -u "$other_user" -- mv "$shared/cache" "$shared/swapped" 2>/dev/null ||
            kit_fail "the other user could not rename an entry of their directory (mode $mode)"
        fi
      fi
    done
  fi
fi

kit_case="no place for the copy: no VM, the reason, exit code 1"
TMPDIR=$kit_work/missing run child
kit_expect_status 1
kit_expect_part "trace" "$e2e_trace" "Can't make the archive copy: "
kit_expect_part "standard error" "$e2e_trace" "The application could not be prepared: "
kit_expect_no_match "trace" "$e2e_trace" "COMMAND LINE"
kit_expect_equal "the report" "" "$e2e_report"

kit_finish
