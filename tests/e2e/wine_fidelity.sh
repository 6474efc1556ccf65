#!/usr/bin/env bash
# The launcher as the JDK meets it on Windows, under Wine with stand-ins that behave as the JDK does
# (a java.exe that reads its command line in the system's ANSI code page, a jvm.dll that decodes its
# options in it, holds its archives open and prints why it cannot start): a launcher in a directory
# outside that code page whose VM finds every class path file, as a child and in-process; the
# debug console's non-ASCII lines; the window shown as the launcher's own start asks; the
# application id set before an in-process VM is loaded; an in-process VM that refuses its options;
# the manifest read back. Usage: wine_fidelity.sh <Windows build dir>
set -u
build=$1
source "$(dirname "$0")/lib.sh"
KARVELO_STANDIN_VM=${KARVELO_STANDIN_VM:-$build/standin_vm.exe}
jre='HKEY_LOCAL_MACHINE\SOFTWARE\JavaSoft\Java Runtime Environment'
e2e_wine_setup "$build" fidelity "[$jre\\1.8]" '"JavaHome"="C:\\vms\\jre18"' \
  '"RuntimeLib"="C:\\vms\\jre18\\bin\\server\\jvm.dll"'

# Registry files in UTF-16, the form that carries every character.
reg_import_utf16() {
  local file=$C/fidelity-import.reg
  {
    printf '\xff\xfe'
    { printf 'Windows Registry Editor Version 5.00\r\n\r\n'; printf '%s\r\n' "$@"; } | iconv -f UTF-8 -t UTF-16LE
  } >"$file"
  e2e_wine reg import 'C:\fidelity-import.reg' >/dev/null 2>&1 || kit_fail "reg import failed"
  rm -f "$file"
}

# The application's directory holds characters of no ANSI code page, and so does the temporary
# directory. The archive copy goes to the user's local application data, which Wine keeps in the
# ASCII profile; the VM must find it there as well.
dir='Łukasz 山田'
app=$C/$dir
winapp="C:\\$dir"
mkdir -p "$app/lib" "$app/tmp"
printf 'PK app' >"$app/lib/app.jar"
kit_case=setup
reg_import_utf16 '[HKEY_CURRENT_USER\Environment]' "\"TEMP\"=\"C:\\\\$dir\\\\tmp\"" "\"TMP\"=\"C:\\\\$dir\\\\tmp\""

vm=$C/vms/jre18
e2e_standin "$vm/bin/javaw.exe" ''
mkdir -p "$vm/bin/server"
cp "$build/karvelo_jni_standin.dll" "$vm/bin/server/jvm.dll"

hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }

# Runs <winapp>\<name>.exe (a copy of the launcher built as e2e_fidelity_<name>) from its directory
# on a terminal.
run_launcher() {  # run_launcher <name>
  cp "$build/e2e_fidelity_$1.exe" "$app/$1.exe"
  cd "$app" || return
  kit_on_terminal 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" "$winapp\\$1.exe"
  cd - >/dev/null || return
  if [ -n "${KIT_DUMP:-}" ]; then printf '%s\n' "----- $kit_case" "$kit_output"; fi
}

# Every class path file of a record found: <count> lines "<prefix><path> found".
expect_found() {  # expect_found <record file> <prefix> <count>
  local lines
  lines=$(sed -n "s/^$2//p" "$1" 2>/dev/null | tr -d '\r')
  kit_expect_equal "class path files the VM found" "$3" "$(grep -c ' found$' <<<"$lines")"
  kit_expect_equal "class path files the VM missed" "" "$(grep ' missing$' <<<"$lines")"
}

# Sets `copy` to the archive copy the run traced, in the user's local application data.
archive_copy() {
  local line
  line=$(grep -aE '^Archive copy (written|reused): ' <<<"$kit_output" | head -n 1 | tr -d '\r')
  line=${line#Archive copy written: }
  line=${line#Archive copy reused: }
  [[ "$line" == *"\\AppData\\Local\\Karvelo\\archives\\"*.jar ]] || kit_fail "no archive copy traced: '$line'"
  copy=$line
}

# Each path outside the code page goes to the VM by its short name, which is ASCII.
expect_short_names() {  # expect_short_names <long path>...
  local long line short
  for long in "$@"; do
    line=$(grep -aF "Short name for $long: " <<<"$kit_output" | head -n 1)
    short=${line#"Short name for $long: "}
    if [ -z "$line" ] || ! [[ "$short" =~ ^[\ -~]+$ ]]; then
      kit_fail "no ASCII short name traced for $long: '$line'"
    fi
  done
}

# The debug console shows the trace in UTF-8 on the terminal, whatever the console's code page.
expect_console_line() {  # expect_console_line <line>
  if [[ "$kit_output" != *"$1"* ]]; then
    local shown
    shown=$(grep -a 'Current directory: ' <<<"$kit_output" | head -n 1)
    kit_fail "the console does not show the line $(hex "$1"); it shows $(hex "$shown")"
  fi
}

kit_case="a launcher in C:\\$dir started as a child: the VM finds every class path file"
rm -f "$vm/bin/standin-record.txt"
run_launcher child
kit_expect_status
expect_console_line " - Current directory: $winapp\\"
archive_copy
expect_short_names "$winapp\\lib\\app.jar"
expect_found "$vm/bin/standin-record.txt" 'class path file: ' 2
e2e_expect_no_files_left "$app/tmp"

for codepage in system process; do
  kit_case="a launcher in C:\\$dir, the VM in-process decoding its options in the $codepage code page"
  rm -f "$vm/bin/server/jvm.dll.record"
  printf 'classes=java/lang/System;java/lang/String;app/Main\noption_code_page=%s\n' "$codepage" \
    >"$vm/bin/server/jvm.dll.control"
  run_launcher inprocess
  kit_expect_status
  expect_console_line " - Current directory: $winapp\\"
  archive_copy
  expect_short_names "$winapp\\lib\\app.jar"
  [[ "$kit_output" == *$'VM CALLED !!\nVM DESTROYED !!'* ]] || kit_fail "the application did not run:"$'\n'"$kit_output"
  expect_found "$vm/bin/server/jvm.dll.record" 'class path file ' 2
done

# Started by a program that passes a STARTUPINFO of its own: the application's window is shown as
# that STARTUPINFO asks, and normally when it asks nothing.
cp "$build/e2e_fidelity_hidden.exe" "$app/hidden.exe"
cp "$build/standin_parent.exe" "$C/parent.exe"
for row in 'zeroed 1' '7 7'; do
  read -r show expected <<<"$row"
  kit_case="started with the STARTUPINFO '$show': the application's window gets $expected"
  rm -f "$vm/bin/standin-record.txt"
  (cd "$app" && timeout 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\parent.exe' "$show" "$winapp\\hidden.exe" \
    >/dev/null 2>&1)
  kit_status=$?
  kit_expect_status
  kit_expect_equal "the show command of the application's window" "$expected" \
    "$(sed -n 's/^show window: //p' "$vm/bin/standin-record.txt" 2>/dev/null | tr -d '\r')"
done

# Started from a shortcut: the VM gets the shortcut's path as the launcher got it, so that the shell
# groups the VM's windows under the shortcut (a pinned application's taskbar button).
for row in 'link=C:\Users\Public\Desktop\Acme.lnk C:\Users\Public\Desktop\Acme.lnk' '1 none'; do
  read -r show expected <<<"$row"
  kit_case="started with the STARTUPINFO '$show': the application's VM gets the link name $expected"
  rm -f "$vm/bin/standin-record.txt"
  (cd "$app" && timeout 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\parent.exe' "$show" "$winapp\\hidden.exe" \
    >/dev/null 2>&1)
  kit_status=$?
  kit_expect_status
  kit_expect_equal "the shortcut the VM was started from" "$expected" \
    "$(sed -n 's/^link name: //p' "$vm/bin/standin-record.txt" 2>/dev/null | tr -d '\r')"
done

# skel_AppUserModelId: the process's application id is set before the VM is loaded, so that an
# in-process VM's windows carry it. Wine keeps no such id (the call that reads it back is not
# implemented): the call is seen in Wine's own report of it, in order with the loading of the VM.
kit_case="skel_AppUserModelId set for the process before the VM is loaded"
printf 'classes=java/lang/System;java/lang/String;app/Main\n' >"$vm/bin/server/jvm.dll.control"
WINEDEBUG=-all,fixme+shcore,trace+loaddll run_launcher appid
kit_expect_status
grep -qxF 'AppUserModelID: Acme.Viewer' <<<"$kit_output" || kit_fail "the id is not traced:"$'\n'"$kit_output"
kit_expect_equal "the calls, in order" \
  "$(printf '%s\n' 'SetCurrentProcessExplicitAppUserModelID L"Acme.Viewer"' 'Loaded L"C:\\vms\\jre18\\bin\\server\\jvm.dll"')" \
  "$(grep -aoE 'SetCurrentProcessExplicitAppUserModelID L"[^"]*"|Loaded L"[^"]*jvm\.dll"' <<<"$kit_output")"

kit_case="the manifest read back"
shown=$("$build/host/karvelo-pack" --show "$build/karvelo.exe" 2>&1)
for setting in 'manifest commonControls: 6.0.0.0' 'manifest longPathAware: true' 'manifest activeCodePage: UTF-8'; do
  grep -qxF "$setting" <<<"$shown" || kit_fail "--show lacks '$setting':"$'\n'"$shown"
done

# An in-process VM that refuses its options says why, through the launcher's hook: traced, and
# told in the box that ends the search (read under Xvfb when there is one).
kit_case="an in-process VM that refuses its options"
mv "$vm/bin/javaw.exe" "$vm/bin/javaw.away"
printf 'classes=java/lang/System;java/lang/String;app/Main\n' >"$vm/bin/server/jvm.dll.control"
xvfb=
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  e2e_start_display
  xvfb=$e2e_display
  export DISPLAY=$e2e_display
  # The prefix's desktop, started by the earlier cases without a display, would keep every later
  # window from one: the prefix starts again with the display.
  e2e_stop_prefix
  (
    timeout 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" "$build/e2e_box_inspector.exe" 40 'Java VM error' \
      >"$kit_work/box" 2>/dev/null
    window=$(xdotool search --name '^Java VM error$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && xdotool windowfocus --sync "$window" key Return
  ) &
  inspector=$!
fi
run_launcher refused
[ -z "$xvfb" ] || wait "$inspector"
mv "$vm/bin/javaw.away" "$vm/bin/javaw.exe"
kit_expect_status
grep -qxF 'VM: Invalid maximum heap size: -Xmx12q' <<<"$kit_output" ||
  kit_fail "the VM's line is not traced:"$'\n'"$kit_output"
if [ -n "$xvfb" ]; then
  box=$(tr -d '\r' <"$kit_work/box" | grep -v '^button ')
  kit_expect_equal "what the box shows" "$(printf '%s\n' 'caption: Java VM error' 'owner: none' \
    'text: The Java VM could not start:' 'Invalid maximum heap size: -Xmx12q' 'icon: error')" "$box"
fi

kit_finish
