#!/usr/bin/env bash
# The "No Java?" box of a launcher that finds no VM, under Xvfb: its caption, text, buttons and
# icon; Cancel opens nothing; OK has the shell open skel_URL, which Wine hands to winebrowser and
# that to the first xdg-open on the PATH, here one that records its arguments.
# Usage: wine_nojava_box.sh <Windows build dir>   (exits 77 when Xvfb or xdotool is missing)
set -u
build=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb and xdotool are needed"; exit 77; }
source "$(dirname "$0")/lib.sh"
KARVELO_STANDIN_VM=${KARVELO_STANDIN_VM:-$build/standin_vm.exe}
kit_case=setup
e2e_prefix "$build" nojava
kit_at_exit 'e2e_stop_prefix; rm -rf "$WINEPREFIX"'
e2e_start_display
export DISPLAY=$e2e_display
mkdir -p "$C/app"
e2e_recording_opener
export PATH=$kit_work/bin:$PATH
cp "$build/e2e_nojava.exe" "$C/app/nojava.exe"

# Starts the launcher, reads its box, then presses <key> in it. Sets kit_status.
answer_box() {  # answer_box <key>
  (cd "$C/app" && timeout 90 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\nojava.exe' >/dev/null 2>&1) &
  local launcher=$!
  timeout 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" "$build/e2e_box_inspector.exe" 40 >"$kit_work/box" 2>"$kit_work/box.err"
  kit_expect_equal "what the box shows" \
    "$(printf '%s\n' 'caption: No Java?' 'owner: none' \
      'text: No compatible Java version has been found on your computer. Do you want to download it?' \
      'button 1: OK' 'button 2: Cancel' 'icon: question')" \
    "$(tr -d '\r' <"$kit_work/box")"
  local window
  window=$(xdotool search --name '^No Java\?$' 2>/dev/null | head -n 1)
  if [ -z "$window" ]; then
    kit_fail "xdotool finds no window named No Java?"
  else
    xdotool windowfocus --sync "$window" key "$1"
  fi
  wait "$launcher"
  kit_status=$?
}

kit_case="Cancel opens nothing"
answer_box Escape
kit_expect_status
sleep 2
kit_expect_equal "what the shell opened" "" "$(cat "$opened" 2>/dev/null)"

kit_case="OK opens skel_URL, handed on as one argument"
answer_box Return
kit_expect_status
for _ in $(seq 50); do [ -s "$opened" ] && break; sleep 0.2; done
kit_expect_equal "what the shell opened" $'1\nhttp://www.java.com/en/download/?from=karvelo&x=1' "$(cat "$opened" 2>/dev/null)"

# A program as skel_URL: the shell starts it with the show command the launcher asks for, which it
# records. The download page of a browser that is not running yet must not start hidden.
kit_case="OK has the shell open skel_URL shown normally"
cp "$build/e2e_nojava_program.exe" "$C/app/nojava.exe"
e2e_standin "$C/app/opened.exe" ''
answer_box Return
kit_expect_status
for _ in $(seq 100); do grep -q '^ended:' "$C/app/standin-record.txt" 2>/dev/null && break; sleep 0.2; done
kit_expect_equal "the show command the shell gave" 1 \
  "$(sed -n 's/^show window: //p' "$C/app/standin-record.txt" 2>/dev/null | tr -d '\r')"

kit_finish
