#!/usr/bin/env bash
# The "No Java?" box of a launcher that finds no VM, under Xvfb: its caption, text, buttons and
# icon; Cancel opens nothing; OK has the shell open skel_URL, which Wine hands to winebrowser and
# that to the first xdg-open on the PATH, here one that records its arguments.
# Usage: wine_nojava_box.sh <Windows build dir>   (exits 77 when Xvfb or xdotool is missing)
set -u
build=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb and xdotool are needed"; exit 77; }
source "$(dirname "$0")/lib.sh"
e2e_case=setup
e2e_prefix "$build" nojava
xvfb=
trap 'e2e_stop_prefix; [ -n "$xvfb" ] && kill "$xvfb"; rm -rf "$e2e_work" "$WINEPREFIX"' EXIT

# A display of our own: Xvfb picks a free number and tells it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$e2e_work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$e2e_work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$e2e_work/display")

mkdir -p "$e2e_work/bin" "$C/app"
opened=$e2e_work/opened
cat >"$e2e_work/bin/xdg-open" <<EOT
#!/bin/sh
printf '%s\n' "\$#" "\$@" >>"$opened"
EOT
chmod +x "$e2e_work/bin/xdg-open"
export PATH=$e2e_work/bin:$PATH
cp "$build/e2e_nojava.exe" "$C/app/nojava.exe"

# Starts the launcher, reads its box, then presses <key> in it. Sets e2e_status.
answer_box() {  # answer_box <key>
  (cd "$C/app" && timeout 90 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\nojava.exe' >/dev/null 2>&1) &
  local launcher=$!
  timeout 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" "$build/e2e_box_inspector.exe" 40 >"$e2e_work/box" 2>"$e2e_work/box.err"
  e2e_expect_equal "what the box shows" \
    "$(printf '%s\n' 'caption: No Java?' 'owner: none' \
      'text: No compatible Java version has been found on your computer. Do you want to download it?' \
      'button 1: OK' 'button 2: Cancel' 'icon: question')" \
    "$(tr -d '\r' <"$e2e_work/box")"
  local window
  window=$(xdotool search --name '^No Java\?$' 2>/dev/null | head -n 1)
  if [ -z "$window" ]; then
    e2e_fail "xdotool finds no window named No Java?"
  else
    xdotool windowfocus --sync "$window" key "$1"
  fi
  wait "$launcher"
  e2e_status=$?
}

e2e_case="Cancel opens nothing"
answer_box Escape
e2e_expect_status
sleep 2
e2e_expect_equal "what the shell opened" "" "$(cat "$opened" 2>/dev/null)"

e2e_case="OK opens skel_URL, handed on as one argument"
answer_box Return
e2e_expect_status
for _ in $(seq 50); do [ -s "$opened" ] && break; sleep 0.2; done
e2e_expect_equal "what the shell opened" $'1\nhttp://www.java.com/en/download/?from=karvelo&x=1' "$(cat "$opened" 2>/dev/null)"

e2e_finish
