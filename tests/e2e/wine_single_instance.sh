#!/usr/bin/env bash
# skel_SingleInstance under Wine with a stand-in VM that shows a window: while the first instance's
# VM runs, the mutex Local\Karvelo.<name> exists and a second start ends at once with status 0, its
# trace saying so, and brings the first instance's window to the front (from behind another window);
# once the first has ended the mutex is gone.
# Usage: wine_single_instance.sh <Windows build dir>   (exits 77 when Xvfb is missing)
set -u
build=$1
command -v Xvfb >/dev/null || { echo "Xvfb is needed"; exit 77; }
source "$(dirname "$0")/lib.sh"
KARVELO_STANDIN_VM=${KARVELO_STANDIN_VM:-$build/standin_vm.exe}
jre='HKEY_LOCAL_MACHINE\SOFTWARE\JavaSoft\Java Runtime Environment'
# The display first: Wine's desktop, made by the first program of the prefix, keeps the display it saw.
e2e_start_display
export DISPLAY=$e2e_display
e2e_wine_setup "$build" instance "[$jre\\1.5.0]" '"JavaHome"="C:\\vms\\jre150"'

vm=$C/vms/jre150/bin
e2e_standin "$vm/javaw.exe" 'java version "1.5.0_06"'
printf 'Acme Viewer window' >"$vm/javaw.window.txt"
printf "45000" >"$vm/javaw.delay-ms.txt"
e2e_standin "$C/other/other.exe" ''
printf 'Other window' >"$C/other/other.window.txt"
printf "90000" >"$C/other/other.delay-ms.txt"
cp "$build/e2e_instance.exe" "$C/app/viewer.exe"
cp "$build/e2e_instance_debug.exe" "$C/app/viewer-debug.exe"

probe() { e2e_wine "$build/e2e_instance_probe.exe" "$@" 2>/dev/null | tr -d '\r'; }
wait_for_line() {  # wait_for_line <file> <line>
  for _ in $(seq 600); do grep -qxF -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  kit_fail "$1 never got the line $2"
}

kit_case="the first instance"
(cd "$C/app" && timeout 120 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\viewer.exe' >/dev/null 2>&1) &
first=$!
wait_for_line "$vm/standin-record.txt" "window: Acme Viewer window"
kit_expect_equal "the mutex while the first runs" present "$(probe mutex 'Acme Viewer')"

kit_case="another window in front"
timeout 120 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\other\other.exe' >/dev/null 2>&1 &
other=$!
kit_at_exit "kill $other 2>/dev/null"
wait_for_line "$C/other/standin-record.txt" "activated: Other window"
kit_expect_equal "the foreground window" "Other window" "$(probe foreground)"

kit_case="the second start"
begin=$SECONDS
cd "$C/app" || kit_fail "no C:\\app"
kit_on_terminal 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\viewer-debug.exe'
cd - >/dev/null || kit_fail "cannot return"
kit_expect_status
[ $((SECONDS - begin)) -le 20 ] || kit_fail "the second start took $((SECONDS - begin)) s"
kit_expect_line "its trace" "$kit_output" "Another instance of Acme Viewer is running; it was brought to the front"
kit_expect_no_match "its trace" "$kit_output" 'Now searching'
kit_expect_equal "VMs started" 1 "$(grep -c '^window: ' "$vm/standin-record.txt")"
kit_expect_equal "the foreground window" "Acme Viewer window" "$(probe foreground)"

kit_case="after the first has ended"
wait "$first"
kit_status=$?
kit_expect_status
kit_expect_equal "the mutex" absent "$(probe mutex 'Acme Viewer')"

kit_finish
