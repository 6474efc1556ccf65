#!/usr/bin/env bash
# The "No Java?" box of a launcher that finds no VM, under Xvfb: its caption, text, buttons and
# icon; Cancel opens nothing; OK has the shell open skel_URL, which Wine hands to winebrowser and
# that to the first xdg-open on the PATH, here one that records its arguments.
# Usage: wine_nojava_box.sh <Windows build dir>   (exits 77 when Xvfb or xdotool is missing)
set -u
build=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb and xdotool are needed"; exit 77; }
source "$(dirname "$0")/lib.sh"
kit_case=setup
e2e_prefix "$build" nojava
xvfb=
kit_at_exit 'e2e_stop_prefix; [ -n "$xvfb" ] && kill "$xvfb"; rm -rf "$WINEPREFIX"'

# A display of our own: Xvfb picks a free number and tells it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$kit_work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$kit_work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$kit_work/display")

mkdir -p "$kit_work/bin" "$C/app"
opened=$kit_work/opened
cat >"$kit_work/bin/xdg-open" <<EOT
#!/bin/sh
printf '%s\n' "\$#" "\$@" >>"$opened"
EOT
chmod +x "$kit_work/bin/xdg-open"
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

kit_finish
