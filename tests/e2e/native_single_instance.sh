#!/usr/bin/env bash
# Native runs with the machine's JDK of launchers with skel_SingleInstance: while the first instance
# runs (as a child VM, or in-process) a second start ends at once with status 0 and says why, the
# first goes on undisturbed; once the first has ended (or its process was killed) the next start runs
# again, the lock file it left behind notwithstanding; a name with a backslash is refused and the
# launch goes on without the check.
# Usage: native_single_instance.sh <native build dir> <JDK home>
set -u
build=$1
jdk=$2
source "$(dirname "$0")/lib.sh"
e2e_native_setup
instances=$XDG_CACHE_HOME/karvelo/instances

# The application: notes its start, then runs until the test lets it end (two minutes at most).
src=$kit_work/src
mkdir -p "$src/held" "$kit_work/classes" "$kit_work/app"
cat >"$src/held/Held.java" <<'EOT'
package held;

import java.nio.file.*;

public class Held {
    public static void main(String[] args) throws Exception {
        Path dir = Path.of(System.getenv("HELD_DIR"));
        Files.writeString(dir.resolve("started-" + ProcessHandle.current().pid()), "");
        for (int i = 0; i < 1200 && !Files.exists(dir.resolve("release")); i++) {
            Thread.sleep(100);
        }
        Files.writeString(dir.resolve("ended-" + ProcessHandle.current().pid()), "");
    }
}
EOT
"$jdk/bin/javac" -d "$kit_work/classes" "$src/held/Held.java" || kit_fail "javac failed"
"$jdk/bin/jar" --create --file "$kit_work/held.jar" -C "$kit_work/classes" . || kit_fail "jar failed"

e2e_pack_lines=(mainclassname=held.Held embedjar=true)
e2e_pack_jar=$kit_work/held.jar
export HELD_DIR=$kit_work/held
name='Held App/1 "beta"'
e2e_pack child jvmsearch=javahome "skel_SingleInstance=$name"
e2e_pack child_debug jvmsearch=javahome "skel_SingleInstance=$name" skel_Debug=1
e2e_pack inprocess jvmsearch=registry skel_SingleProcess=1 "skel_SingleInstance=$name"
e2e_pack refused jvmsearch=javahome 'skel_SingleInstance=a\\b' skel_Debug=1
export JAVA_HOME=$jdk

started() { ls "$HELD_DIR" | grep -c '^started-'; }

# Starts the launcher <name> in the background and waits until its application has started.
start_first() {  # start_first <name>; sets first (the launcher's pid)
  rm -rf "$HELD_DIR"
  mkdir -p "$HELD_DIR"
  "$kit_work/app/$1" </dev/null >"$kit_work/first.out" 2>&1 &
  first=$!
  for _ in $(seq 600); do [ "$(started)" = 1 ] && return; sleep 0.1; done
  kit_fail "the first instance did not start: $(cat "$kit_work/first.out")"
}

# The second start, on a terminal for its trace: it ends at once, and no second application starts.
second_start_ends() {
  local begin=$SECONDS
  kit_on_terminal 30 "$kit_work/app/child_debug"
  kit_expect_status
  [ $((SECONDS - begin)) -le 10 ] || kit_fail "the second start took $((SECONDS - begin)) s"
  kit_expect_line "the second start's trace" "$(kit_plain_lines <<<"$kit_output")" \
    "Another instance of $name is running; it has no window to bring to the front"
  kit_expect_no_match "the second start's trace" "$kit_output" 'Now searching|RUN PROC'
  kit_expect_equal "applications started" 1 "$(started)"
  kill -0 "$first" 2>/dev/null || kit_fail "the first instance ended"
}

for way in child inprocess; do
  kit_case="$way: a second start while the first runs"
  start_first $way
  second_start_ends
  kit_expect_equal "lock files" 1 "$(ls "$instances" | grep -c '^[0-9a-f]\{32\}\.instance$')"

  if [ $way = child ]; then
    kit_case="$way: the first ends undisturbed and releases the name"
    : >"$HELD_DIR/release"
    wait "$first"
    kit_status=$?
    kit_expect_status
    kit_expect_equal "applications ended" 1 "$(ls "$HELD_DIR" | grep -c '^ended-')"
  else
    kit_case="$way: the first instance's process killed"
    kill -KILL "$first"
    wait "$first" 2>/dev/null
  fi

  kit_case="$way: the next start runs, its lock file left from before"
  [ -n "$(ls "$instances")" ] || kit_fail "no lock file left behind"
  start_first $way
  : >"$HELD_DIR/release"
  wait "$first"
  kit_status=$?
  kit_expect_status
done

kit_case="a name with a backslash: refused, the launch goes on"
start_first child
rm -f "$HELD_DIR/release"
( sleep 3; : >"$HELD_DIR/release" ) &
kit_on_terminal 60 "$kit_work/app/refused"
kit_expect_status
kit_expect_line "the trace" "$(kit_plain_lines <<<"$kit_output")" \
  'Single instance name refused (the name contains a backslash): a\b'
kit_expect_equal "applications started" 2 "$(started)"
wait "$first"

kit_finish
