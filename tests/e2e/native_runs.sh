#!/usr/bin/env bash
# Native runs of configured launchers with the machine's JDK: the embedded sample application
# started through JAVA_HOME, through the PATH, through a bundled VM directory, and in-process
# through the standard VM directories; a windowed child's error seen; then the "No Java?" question
# on a terminal.
# Usage: native_runs.sh <native build dir> <JDK home>
set -u
build=$1
jdk=$2
source "$(dirname "$0")/lib.sh"
e2e_native_setup

# Runs a copy of the launcher e2e_<name> from an application directory of its own; sets
# kit_status and e2e_report (what the sample application reported).
run_sample() {  # run_sample <name> <application directory> [arguments...]
  local name=$1 app=$2
  shift 2
  mkdir -p "$app"
  cp "$build/e2e_$name" "$app/$name"
  rm -f "$SAMPLE_OUTPUT"
  timeout 60 "$app/$name" "$@" >"$kit_work/stdout" 2>"$kit_work/stderr" </dev/null
  kit_status=$?
  e2e_report=$(cat "$SAMPLE_OUTPUT" 2>/dev/null)
  [ -n "$e2e_report" ] || kit_fail "the sample application reported nothing; its output:"$'\n'"$(cat "$kit_work/stdout" "$kit_work/stderr")"
}

# The report of the embedded sample: the archive copy first on the class path, then the property
# and the arguments.
expect_report() {  # expect_report <origin-spawn type> <argument>...
  local expected=SAMPLE\ STARTED origin=$1 i=0
  shift
  local first
  first=$(sed -n 's/^class path: //p' <<<"$e2e_report" | cut -d: -f1)
  [[ "$first" == "$XDG_CACHE_HOME"/karvelo/archives/*.jar ]] || kit_fail "the class path does not begin with the archive copy: $first"
  expected+=$'\n'"class path: $(sed -n 's/^class path: //p' <<<"$e2e_report")"
  expected+=$'\n'"property sample.origin=$origin"
  for argument in "$@"; do
    expected+=$'\n'"argument $i: <$argument>"
    i=$((i + 1))
  done
  kit_expect_equal "the sample's report" "$expected" "$e2e_report"
  kit_expect_status
  kit_expect_equal "files left in the temporary directory" "" "$(ls "$TMPDIR")"
}

kit_case="through JAVA_HOME, with the command line's arguments"
JAVA_HOME=$jdk run_sample native "$kit_work/app1" one "two three"
expect_report javahome-PROC one "two three"

kit_case="through the PATH, with the configured arguments"
[ -x "$(command -v java)" ] || kit_fail "no java on the PATH"
run_sample native "$kit_work/app2"
expect_report path-PROC configured "two words"

kit_case="through a bundled VM directory (a link to the JDK)"
mkdir -p "$kit_work/app3"
ln -s "$jdk" "$kit_work/app3/jre"
run_sample native "$kit_work/app3" "it's"
expect_report bundled-PROC "it's"

kit_case="in-process through the standard VM directories"
run_sample native_inprocess "$kit_work/app4"
expect_report registry-JVMDLL in process

# A windowed launcher's child keeps the launcher's standard error natively (there is no windowed
# java): the VM's word about a misspelled main class is seen; the exit code stays 0 without
# skel_ExitCode.
kit_case="windowed, a misspelled main class: the VM's error on the launcher's standard error"
mkdir -p "$kit_work/app5"
cp "$build/e2e_native_badclass" "$kit_work/app5/badclass"
JAVA_HOME=$jdk timeout 60 "$kit_work/app5/badclass" >"$kit_work/stdout" 2>"$kit_work/stderr" </dev/null
kit_status=$?
kit_expect_status
grep -q 'Could not find or load main class sample.NoSuchApp' "$kit_work/stderr" ||
  kit_fail "the VM's error is not on standard error:"$'\n'"$(cat "$kit_work/stderr")"

# A class path entry, or the archive copy's directory, whose path holds the separator would give the
# VM an empty entry: the current directory. A class of the application's name planted there must
# never run, as a child or in-process; without a single entry left no VM starts at all.
mkdir -p "$kit_work/planted/src"
cat >"$kit_work/planted/src/SampleApp.java" <<'JAVA'
package sample;
public class SampleApp {
    public static void main(String[] args) { System.out.println("PLANTED"); }
}
JAVA
"$jdk/bin/javac" -d "$kit_work/planted" "$kit_work/planted/src/SampleApp.java" || kit_fail "the planted class was not compiled"
rm -r "$kit_work/planted/src"

# Packs a launcher <dir>/<name> from the configuration lines given.
pack_launcher() {  # pack_launcher <dir> <name> <configuration line>...
  local dir=$1 name=$2
  shift 2
  mkdir -p "$dir"
  printf '%s\n' "$@" >"$kit_work/$name.properties"
  "$build/karvelo-pack" --launcher "$build/karvelo" --config "$kit_work/$name.properties" -o "$dir/$name" >/dev/null ||
    kit_fail "$name was not packed"
}

# Runs <launcher> from the planted directory; the planted class must not have run.
run_planted() {  # run_planted <launcher> [variable=value...]
  local launcher=$1
  shift
  (cd "$kit_work/planted" && env JAVA_HOME="$jdk" SAMPLE_OUTPUT="$SAMPLE_OUTPUT" "$@" timeout 60 "$launcher" \
    >"$kit_work/stdout" 2>"$kit_work/stderr" </dev/null)
  kit_status=$?
  kit_expect_no_match "the application's output" "$(cat "$kit_work/stdout" "$kit_work/stderr")" PLANTED
}

sample_jar=$build/sample/sample.jar
separated="$kit_work/My::App"
for way in child in-process; do
  kit_case="$way: the only class path entry holds the separator: left out, no VM, exit code 1"
  search=(jvmsearch=javahome skel_SingleProcess=0)
  [ $way = in-process ] && search=(jvmsearch=registry maxversion=17.99 skel_SingleProcess=1)
  pack_launcher "$separated" app mainclassname=sample.SampleApp classpath=app.jar "${search[@]}" skel_ExitCode=1
  cp "$sample_jar" "$separated/app.jar"
  run_planted "$separated/app"
  kit_expect_status 1
  kit_expect_line "standard error" "$(cat "$kit_work/stderr")" "app: The application has no class path"

  kit_case="$way: no class path at all: no VM, exit code 1"
  pack_launcher "$kit_work/bare" bare mainclassname=sample.SampleApp "${search[@]}"
  run_planted "$kit_work/bare/bare"
  kit_expect_status 1
  kit_expect_line "standard error" "$(cat "$kit_work/stderr")" "bare: The application has no class path"

  kit_case="$way: the user's directory holds the separator: the archive copy goes elsewhere"
  name=native
  [ $way = in-process ] && name=native_inprocess
  mkdir -p "$kit_work/cache::v2"
  mkdir -p "$kit_work/app6"
  cp "$build/e2e_$name" "$kit_work/app6/$name"
  rm -f "$SAMPLE_OUTPUT"
  run_planted "$kit_work/app6/$name" XDG_CACHE_HOME="$kit_work/cache::v2"
  kit_expect_status
  kit_expect_part "the sample's report" "$(cat "$SAMPLE_OUTPUT" 2>/dev/null)" "SAMPLE STARTED"
  kit_expect_equal "copies under the separator" "" "$(find "$kit_work/cache::v2" -name '*.jar')"
done

kit_case="no main class: no VM, exit code 1"
pack_launcher "$kit_work/nomain" nomain classpath=app.jar jvmsearch=javahome skel_Console=1
cp "$sample_jar" "$kit_work/nomain/app.jar"
run_planted "$kit_work/nomain/nomain"
kit_expect_status 1
kit_expect_line "standard error" "$(cat "$kit_work/stderr")" "nomain: The application has no main class"

# The question on the terminal; the answer y has xdg-open (here one that records) open skel_URL.
e2e_recording_opener
cp "$kit_work/bin/xdg-open" "$kit_work/bin/open"
cp "$build/e2e_native_nojava" "$kit_work/nojava"
url='http://www.java.com/en/download/?from=karvelo&x=1'

for answer in n y; do
  kit_case="no VM: the question on the terminal, answered $answer"
  rm -f "$opened"
  PATH=$kit_work/bin:$PATH KIT_PROMPT='[y/N]' KIT_ANSWER=$answer$'\n' kit_on_terminal 30 "$kit_work/nojava"
  kit_expect_status
  [[ "$kit_output" == *$'No Java?\nNo compatible Java version has been found on your computer. Do you want to download it?\n[y/N]'* ]] ||
    kit_fail "the question is not on the terminal:"$'\n'"$kit_output"
  if [ $answer = y ]; then
    # The opener is not waited for: give it a moment to write what it was asked to open.
    for _ in $(seq 50); do [ -s "$opened" ] && break; sleep 0.1; done
    kit_expect_equal "what was opened" $'1\n'"$url" "$(cat "$opened" 2>/dev/null)"
  else
    kit_expect_equal "what was opened" "" "$(cat "$opened" 2>/dev/null)"
  fi
done

kit_case="no VM, no terminal, no display: the question on standard error, the answer is Cancel"
rm -f "$opened"
# Nothing is embedded: no directory for the archive's copies is made either.
rm -rf "$XDG_CACHE_HOME"
PATH=$kit_work/bin:$PATH timeout 30 "$kit_work/nojava" </dev/null >/dev/null 2>"$kit_work/stderr"
kit_status=$?
kit_expect_status
kit_expect_equal "what was opened" "" "$(cat "$opened" 2>/dev/null)"
kit_expect_equal "standard error" \
  "No Java?: No compatible Java version has been found on your computer. Do you want to download it?" \
  "$(cat "$kit_work/stderr")"
[ ! -e "$XDG_CACHE_HOME/karvelo/archives" ] || kit_fail "the archives directory was made: $(ls -la "$XDG_CACHE_HOME/karvelo")"

# Without a terminal but with a display, the question is a zenity dialog (when zenity is there).
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v zenity >/dev/null; then
  e2e_start_display
  for key in Escape Return; do
    kit_case="no VM, no terminal: the zenity question, answered with $key"
    rm -f "$opened"
    DISPLAY=$e2e_display PATH=$kit_work/bin:$PATH timeout 120 "$kit_work/nojava" </dev/null >/dev/null 2>&1 &
    launcher=$!
    window=
    # A loaded machine can take many seconds to bring up a GTK window (the first one of a display
    # the longest): up to a minute and a half.
    for _ in $(seq 900); do
      window=$(DISPLAY=$e2e_display xdotool search --name '^No Java\?$' 2>/dev/null | head -n 1)
      [ -n "$window" ] && break
      sleep 0.1
    done
    if [ -z "$window" ]; then
      kit_fail "no question window appeared; windows: $(DISPLAY=$e2e_display xdotool search --name . getwindowname %@ 2>&1 | tr '\n' '|')"
    else
      DISPLAY=$e2e_display xdotool windowfocus --sync "$window" key "$key"
    fi
    wait "$launcher"
    kit_status=$?
    kit_expect_status
    if [ $key = Return ]; then
      kit_expect_equal "what was opened" $'1\n'"$url" "$(cat "$opened" 2>/dev/null)"
    else
      kit_expect_equal "what was opened" "" "$(cat "$opened" 2>/dev/null)"
    fi
  done
else
  echo "note: Xvfb, xdotool or zenity missing: the zenity question is not tried"
fi

kit_finish
