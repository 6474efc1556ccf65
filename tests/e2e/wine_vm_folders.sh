#!/usr/bin/env bash
# The VMs that no registry key names, found by the registry method in the folders unzipped,
# per-user and tool-managed installs use: one layout at a time, started with no key, no VM variable
# and no VM on the PATH; the trace says where each came from, and the child runs the VM's tool. A
# start opens a folder VM's release file once.
# Usage: wine_vm_folders.sh <Windows build dir>
set -u
build=$1
source "$(dirname "$0")/lib.sh"
KARVELO_STANDIN_VM=${KARVELO_STANDIN_VM:-$build/standin_vm.exe}
e2e_wine_setup "$build" folders
cp "$build/e2e_road.exe" "$C/app/road.exe"
user=$(cd "$C/users" && ls | grep -vx Public | head -n 1)
profile="C:\\users\\$user"

# A VM home at the Windows path <home>: a release file stating <version> and, unless <tool> is
# "none", the stand-in windowed tool. Prints the Unix path of the home.
make_home() {  # make_home <Windows home> <version> [tool]
  local unix="$C/${1#C:\\}"
  unix=${unix//\\//}
  mkdir -p "$unix/bin"
  printf 'IMPLEMENTOR="Stand-in"\nJAVA_VERSION="%s"\n' "$2" >"$unix/release"
  if [ "${3:-}" != none ]; then e2e_standin "$unix/bin/javaw.exe" ""; fi
  printf '%s\n' "$unix"
}

run_road() {
  cd "$C/app" || return
  kit_on_terminal 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\road.exe'
  cd - >/dev/null || return
  if [ -n "${E2E_DUMP:-}" ]; then printf '%s\n' "----- $kit_case" "$kit_output"; fi
}

# One layout: a VM at <home> whose release file states <version> is found (traced as <traced> and
# tried as <tried>), traced from its directory, and started as the child (quoted when the path has
# a blank).
expect_found() {  # expect_found <home> <version> <traced> <tried>
  local unix
  unix=$(make_home "$1" "$2")
  run_road
  kit_expect_status
  kit_expect_line "found" "$kit_output" "JVM Lookup: found VM ($3) in registry."
  kit_expect_line "directory" "$kit_output" "- from directory $1"
  kit_expect_line "trial" "$kit_output" "- Trying registry: <$1><><$4>"
  local tool="$1\\bin\\javaw.exe"
  if [[ $tool == *' '* ]]; then tool="\"$tool\""; fi
  kit_expect_equal "the VM's command line" \
    "$tool  -classpath \"C:\\app\\program.jar;C:\\app\\lib\\comm.jar\" JFrame a2b" \
    "$(e2e_recorded "$unix/bin")"
  rm -rf "$unix"
}

while IFS='|' read -r case home version traced tried; do
  # The 32-bit launcher runs here on 32-bit Windows, which has no 32-bit program directory of its own.
  if [ "${WINEARCH:-}" = win32 ] && [[ $case == *"64-bit launcher"* ]]; then continue; fi
  kit_case=$case
  expect_found "$home" "$version" "$traced" "$tried"
done <<EOT
a zip unpacked under Program Files\\Java|C:\\Program Files\\Java\\jdk-17.0.9|17.0.9|V(17)(0)(9)|17.0.9
a zip under the 32-bit program directory, seen by the 64-bit launcher|C:\\Program Files (x86)\\Zulu\\zulu-8|1.8.0_392|V(1)(8)(0)|1.8.0
an IDE download in .jdks|$profile\\.jdks\\temurin-21.0.1|21.0.1|V(21)(0)(1)|21.0.1
a scoop install's current directory|$profile\\scoop\\apps\\temurin17-jdk\\current|17.0.2|V(17)(0)(2)|17.0.2
a per-user Programs install|$profile\\AppData\\Local\\Programs\\Eclipse Adoptium\\jdk-11.0.21.9-hotspot|11.0.21|V(11)(0)(21)|11.0.21
EOT

# Each VM folder's release file is opened once by a start, as the system sees it from outside (the
# open events of the file, counted by inotify while the launcher runs).
kit_case="the release file of a VM found in a folder is read once"
unix=$(make_home 'C:\Program Files\Java\jdk-17.0.9' 17.0.9)
command -v inotifywait >/dev/null || kit_fail "inotifywait is missing (scripts/packages installs it)"
inotifywait -m -e open --format '%e' "$unix/release" >"$kit_work/opens" 2>"$kit_work/watch" &
watcher=$!
kit_at_exit "kill $watcher 2>/dev/null"
for _ in $(seq 100); do grep -q 'Watches established' "$kit_work/watch" && break; sleep 0.1; done
run_road
kill "$watcher"
wait "$watcher" 2>/dev/null
kit_expect_status
kit_expect_line "found" "$kit_output" "JVM Lookup: found VM (V(17)(0)(9)) in registry."
kit_expect_equal "opens of the release file" 1 "$(grep -c OPEN "$kit_work/opens")"
rm -rf "$unix"

kit_case="a directory without bin\\javaw.exe is no VM"
unix=$(make_home 'C:\Program Files\Java\jdk-broken' 17 none)
e2e_standin "$unix/bin/java.exe" ""
run_road
kit_expect_no_match "found" "$kit_output" "^JVM Lookup: found VM"
kit_expect_no_match "directory" "$kit_output" "^- from directory"
kit_expect_line "closing" "$kit_output" "Couldn't run any suitable JVM!"
rm -rf "$unix"

kit_case="a directory without JAVA_VERSION in its release file is no VM"
unix=$(make_home 'C:\Program Files\Java\jdk-noversion' 17)
printf 'IMPLEMENTOR="Stand-in"\n' >"$unix/release"
run_road
kit_expect_no_match "found" "$kit_output" "^JVM Lookup: found VM"
rm -rf "$unix"

kit_case="a registered home found again in its folder counts once, as the registry's"
unix=$(make_home 'C:\Program Files\Java\jdk-17.0.9' 17.0.9)
e2e_reg_import '[HKEY_LOCAL_MACHINE\SOFTWARE\JavaSoft\JDK\17]' '"JavaHome"="c:\\program files\\java\\JDK-17.0.9\\"'
run_road
kit_expect_status
kit_expect_equal "found lines" "JVM Lookup: found VM (V(17)(0)(9)) in registry." "$(grep '^JVM Lookup: found' <<<"$kit_output")"
kit_expect_no_match "directory" "$kit_output" "^- from directory"
kit_expect_part "the VM's start" "$(e2e_recorded "$unix/bin")" '"c:\program files\java\JDK-17.0.9\bin\javaw.exe"'

kit_finish
