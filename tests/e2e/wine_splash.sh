#!/usr/bin/env bash
# The splash image of a packed launcher under Wine: its copy in the user's directory, named by its
# digest, handed to a stand-in child VM as -splash:<copy> when the VM home has bin\splashscreen.dll,
# and left out, traced, when it has none.
# Usage: wine_splash.sh <Windows build dir>
set -u
build=$1
source "$(dirname "$0")/lib.sh"
KARVELO_STANDIN_VM=${KARVELO_STANDIN_VM:-$build/standin_vm.exe}
jre='HKEY_LOCAL_MACHINE\SOFTWARE\JavaSoft\Java Runtime Environment'
e2e_wine_setup "$build" splash "[$jre\\1.6.0]" '"JavaHome"="C:\\vms\\jre160"'
vm=$C/vms/jre160/bin
e2e_standin "$vm/javaw.exe" 'java version "1.6.0_45"'
cp "$build/e2e_splash.exe" "$C/app/splash.exe"
user=$(ls "$C/users" | grep -vx -e Public -e public | head -n 1)
digest=$(sha256sum "$KARVELO_SOURCE_DIR/tests/pack/splash.png" | cut -c1-32)
copy="C:\\users\\$user\\AppData\\Local\\Karvelo\\archives\\$digest\\splash.png"

run() {
  rm -f "$vm/standin-record.txt"
  cd "$C/app" || kit_fail "no C:\\app"
  kit_on_terminal 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\splash.exe'
  cd - >/dev/null || kit_fail "cannot return"
  kit_expect_status
}

kit_case="a VM with the splash screen library"
: >"$vm/splashscreen.dll"
run
kit_expect_line "the trace" "$kit_output" "Splash image copy written: $copy"
kit_expect_line "the trace" "$kit_output" "Splash screen: shown by the VM from $copy"
kit_expect_equal "the child's command line" "C:\\vms\\jre160\\bin\\javaw.exe  -splash:$copy -classpath \"C:\\app\\app.jar\" JFrame " \
  "$(e2e_recorded "$vm")"
cmp -s "$C/users/$user/AppData/Local/Karvelo/archives/$digest/splash.png" "$KARVELO_SOURCE_DIR/tests/pack/splash.png" ||
  kit_fail "the copy is not the image"

kit_case="a VM without it"
rm -f "$vm/splashscreen.dll"
run
kit_expect_line "the trace" "$kit_output" "Splash image copy reused: $copy"
kit_expect_line "the trace" "$kit_output" "Splash screen: not shown: the VM has no splash screen library (C:\\vms\\jre160\\bin\\splashscreen.dll)"
kit_expect_equal "the child's command line" "C:\\vms\\jre160\\bin\\javaw.exe  -classpath \"C:\\app\\app.jar\" JFrame " "$(e2e_recorded "$vm")"

kit_finish
