#!/usr/bin/env bash
# Native runs with the machine's JDK through a JAVA_HOME without a release file: the first start
# probes the VM and remembers its version in the user's directory, the next starts do not probe, a
# changed executable is probed again.
# Usage: native_remembered_versions.sh <native build dir> <JDK home>
set -u
build=$1
jdk=$2
source "$(dirname "$0")/lib.sh"
e2e_native_setup
store=$XDG_CACHE_HOME/karvelo/versions
version=$(sed -n 's/^JAVA_VERSION="\([0-9.]*\).*/\1/p' "$jdk/release")
[ -n "$version" ] || kit_fail "no JAVA_VERSION in $jdk/release"

# The JDK without its release file: links to its entries, and a bin directory of links with a copy
# of bin/java, so that the test can change that one file.
home=$kit_work/jdk-without-release
mkdir -p "$home/bin"
for entry in "$jdk"/*; do
  case $(basename "$entry") in
    release | bin) ;;
    *) ln -s "$entry" "$home/" ;;
  esac
done
for entry in "$jdk"/bin/*; do ln -s "$entry" "$home/bin/"; done
rm "$home/bin/java"
cp "$jdk/bin/java" "$home/bin/java"

mkdir -p "$kit_work/app"
printf '%s\n' mainclassname=sample.SampleApp embedjar=true jvmsearch=javahome skel_Debug=1 \
  >"$kit_work/app.properties"
"$build/karvelo-pack" --launcher "$build/karvelo" --config "$kit_work/app.properties" \
  --jar "$build/sample/sample.jar" -o "$kit_work/app/app" >/dev/null || kit_fail "packing failed"

run() {
  rm -f "$SAMPLE_OUTPUT"
  JAVA_HOME=$home timeout 60 "$kit_work/app/app" >"$kit_work/stdout" 2>"$kit_work/stderr" </dev/null
  kit_status=$?
  e2e_trace=$(tr -d '\r' <"$kit_work/stderr")
  kit_expect_status
  [ -s "$SAMPLE_OUTPUT" ] || kit_fail "the sample application did not run; trace:"$'\n'"$e2e_trace"
}

expect_probed() {
  kit_expect_line "trace" "$e2e_trace" "javahome: check version for $home/bin/java"
  kit_expect_part "trace" "$e2e_trace" "REDIRECTED TMP TO "
  kit_expect_line "trace" "$e2e_trace" "Java Version detected: $version"
  kit_expect_no_match "trace" "$e2e_trace" "remembered"
  kit_expect_equal "the remembered line" \
    "$home/bin/java	$(stat -c '%s	%Y' "$home/bin/java")	$version" "$(cat "$store" 2>/dev/null)"
}

kit_case="first start: the VM probed, its version remembered"
run
expect_probed
[ "$(stat -c %a "$store" 2>/dev/null)" = 600 ] || kit_fail "the store is not the user's own: $(ls -l "$store" 2>&1)"

for start in second third; do
  kit_case="$start start: the remembered version, no probe"
  run
  kit_expect_line "trace" "$e2e_trace" "javahome: check version for $home/bin/java"
  kit_expect_line "trace" "$e2e_trace" "Version of $home/bin/java remembered: $version"
  kit_expect_line "trace" "$e2e_trace" "Java Version detected: $version"
  kit_expect_no_match "trace" "$e2e_trace" "REDIRECTED TMP TO"
done

kit_case="the executable changed: probed again"
touch -d '1 hour ago' "$home/bin/java"
run
expect_probed

kit_finish
