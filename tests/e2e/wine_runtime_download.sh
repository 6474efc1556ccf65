#!/usr/bin/env bash
# The Java runtime downloaded under Wine when no VM fits, through WinHTTP from a local server: a .zip
# of a stand-in VM home in one top folder. A console launcher downloads, unpacks and runs the
# application with the runtime's java.exe, and the next start finds it; a transfer broken in the
# middle goes on with a range request; a wrong digest, 404, a refused connection and an archive with
# ../ entries fail with their reason and leave nothing but the lock; a folder left by an unpacking
# that never ended is removed; five launchers at once download once. A windowed launcher asks first
# (its Yes/No box read from another process under Xvfb): No ends as without a runtime, Yes
# downloads; Cancel on its progress window keeps the partial file for the next start.
# Usage: wine_runtime_download.sh <Windows build dir>   (exits 77 when Xvfb is missing)
set -u
build=$1
command -v Xvfb >/dev/null || { echo "Xvfb is needed"; exit 77; }
source "$(dirname "$0")/lib.sh"
KARVELO_STANDIN_VM=${KARVELO_STANDIN_VM:-$build/standin_vm.exe}
e2e_wine_setup "$build" runtime
e2e_start_display
export DISPLAY=$e2e_display

user=$(ls "$C/users" | grep -vx -e Public -e public | head -n 1)
runtimes=$C/users/$user/AppData/Local/Karvelo/runtimes
winruntimes="C:\\users\\$user\\AppData\\Local\\Karvelo\\runtimes"

# The runtime: a stand-in VM home in one top folder, with a file of random bytes that makes the
# transfer long enough to break, to cancel and to overlap.
www=$kit_work/www
home=$kit_work/rt/jre-17
mkdir -p "$www" "$home/bin" "$home/lib"
printf 'JAVA_VERSION="17.0.2"\n' >"$home/release"
cp "$KARVELO_STANDIN_VM" "$home/bin/java.exe"
cp "$KARVELO_STANDIN_VM" "$home/bin/javaw.exe"
head -c 1500000 /dev/urandom >"$home/lib/modules"
python3 - "$kit_work/rt" "$www" <<'EOT'
import os, sys, zipfile
rt, www = sys.argv[1:3]
with zipfile.ZipFile(os.path.join(www, "jre.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    for folder, _, files in sorted(os.walk(rt)):
        name = os.path.relpath(folder, rt).replace(os.sep, "/")
        if name != ".":
            z.write(folder, name + "/")
        for f in sorted(files):
            z.write(os.path.join(folder, f), (name + "/" + f).lstrip("./"))
# The application's archive.
with zipfile.ZipFile(os.path.join(www, "..", "app.jar"), "w") as z:
    z.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n")
# An archive whose second entry climbs out of the folder.
with zipfile.ZipFile(os.path.join(www, "evil.zip"), "w") as z:
    z.writestr("jre/release", "x")
    z.writestr("../evil", "x")
EOT
digest=$(sha256sum "$www/jre.zip" | cut -c1-64)
key=${digest:0:32}
size=$((($(stat -c %s "$www/jre.zip") + 1048575) / 1048576))

python3 "$(dirname "$0")/runtime_server.py" "$www" "$kit_work/port" "$kit_work/requests" &
kit_at_exit "kill $!"
for _ in $(seq 100); do [ -s "$kit_work/port" ] && break; sleep 0.1; done
port=$(cat "$kit_work/port")
# A port nothing listens on.
closed=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

pack() {  # pack <name> <runtime file> <address> <configuration lines...>
  local name=$1 runtime=$2 url=$3
  shift 3
  printf '%s\n' mainclassname=app.Main embedjar=true jvmsearch=javahome minversion=17 "$@" >"$kit_work/$name.properties"
  "$build/host/karvelo-pack" --launcher "$build/karvelo.exe" --config "$kit_work/$name.properties" \
    --jar "$kit_work/app.jar" --runtime "$runtime" --runtime-url "$url" -o "$C/app/$name.exe" >/dev/null ||
    { kit_fail "packing $name failed"; kit_finish; exit; }
}
served=http://127.0.0.1:$port
pack app "$www/jre.zip" "$served/jre.zip" skel_Console=1
pack app_debug "$www/jre.zip" "$served/jre.zip" skel_Console=1 skel_Debug=1
pack windowed "$www/jre.zip" "$served/jre.zip" skel_Console=0
pack wrongdigest "$www/evil.zip" "$served/jre.zip" skel_Console=1
pack missing "$www/jre.zip" "$served/missing.zip" skel_Console=1
pack refused "$www/jre.zip" "http://127.0.0.1:$closed/jre.zip" skel_Console=1
pack evil "$www/evil.zip" "$served/evil.zip" skel_Console=1
pack hops5 "$www/jre.zip" "$served/hop/5/jre.zip" skel_Console=1
pack hops6 "$www/jre.zip" "$served/hop/6/jre.zip" skel_Console=1

# Runs C:\app\<name>.exe from its directory: standard output and error in $out and $err, the exit
# code in kit_status.
run() {  # run <name>
  (cd "$C/app" && timeout 120 "$KARVELO_SOURCE_DIR/scripts/wine-run" "C:\\app\\$1.exe" \
    >"$kit_work/out" 2>"$kit_work/err" </dev/null)
  kit_status=$?
  out=$(tr -d '\r' <"$kit_work/out")
  err=$(tr '\r' '\n' <"$kit_work/err")
}
gets() { grep -c "^GET /$1 " "$kit_work/requests" 2>/dev/null; }
left() { ls "$runtimes" 2>/dev/null | tr '\n' ' ' | sed 's/ $//'; }
# The starts of the runtime's tool <tool> that ran the application, as the stand-in recorded them.
app_runs() {  # app_runs <tool>
  grep -c "^command line: .*\\\\bin\\\\$1\\.exe.* app\\.Main" "$runtimes/$key/jre-17/bin/standin-record.txt" 2>/dev/null
}
# Reads the box (or window of <class>) captioned <caption> and presses its button <id>: what it
# showed in $box.
press() {  # press <id> [caption, "No Java?" when not given] [class]
  timeout 90 "$KARVELO_SOURCE_DIR/scripts/wine-run" "$build/e2e_box_inspector.exe" 60 "${2:-No Java?}" "$1" ${3:+"$3"} \
    >"$kit_work/box" 2>"$kit_work/box.err"
  box=$(tr -d '\r' <"$kit_work/box")
}
question="windowed needs Java 17. Download it ($size MB) from 127.0.0.1? It is installed for this application only."

kit_case="a console launcher downloads the runtime, unpacks it and runs the application with it"
# A folder a launcher killed while unpacking left behind: the next one that holds the lock removes it.
mkdir -p "$runtimes/$key.new-k1lledwh1leu/jre-17/bin"
printf 'x' >"$runtimes/$key.new-k1lledwh1leu/jre-17/bin/java.exe"
run app
kit_expect_status
kit_expect_part "announcement" "$err" "app needs Java 17: downloading it ($size MB) from 127.0.0.1, for this application only."
kit_expect_part "progress" "$err" "Downloading the Java runtime from 127.0.0.1... 100%"
kit_expect_equal "requests" 1 "$(gets jre.zip)"
kit_expect_equal "the application's runs with the runtime's java.exe" 1 "$(app_runs java)"
kit_expect_equal "the program that ran it" "program: $winruntimes\\$key\\jre-17\\bin\\java.exe" \
  "$(grep -a '^program: ' "$runtimes/$key/jre-17/bin/standin-record.txt" | tr -d '\r' | tail -n 1)"
kit_expect_equal "what stays (the folder left by a killed unpacking is gone)" "$key $key.lock" "$(left)"
kit_expect_equal "the unpacked file beside the tools" 1500000 "$(stat -c %s "$runtimes/$key/jre-17/lib/modules" 2>/dev/null)"

kit_case="the next start tries the downloaded runtime and downloads nothing"
kit_on_terminal 90 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\app_debug.exe'
kit_expect_status
kit_expect_line "trace" "$kit_output" "- Trying the downloaded runtime: $winruntimes\\$key\\jre-17"
kit_expect_no_match "trace" "$kit_output" "^Downloading "
kit_expect_equal "requests" 1 "$(gets jre.zip)"
kit_expect_equal "the application's runs with the runtime's java.exe" 2 "$(app_runs java)"

kit_case="a windowed launcher asks; No ends the launch as without a runtime"
rm -rf "$runtimes"
before=$(gets jre.zip)
(cd "$C/app" && timeout 120 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\windowed.exe' >/dev/null 2>&1) &
launcher=$!
press 7
kit_expect_equal "the question" "$(printf '%s\n' 'caption: No Java?' 'owner: none' "text: $question" \
  'button 6: &Yes' 'button 7: &No' 'icon: question' 'pressed: 7 closed')" "$box"
press 1
kit_expect_equal "the box after No" "$(printf '%s\n' 'caption: No Java?' 'owner: none' \
  'text: This application needs a Java runtime of version 17.0.0 or later.' 'button 1: OK' 'icon: error' \
  'pressed: 1 closed')" "$box"
wait "$launcher"
kit_status=$?
kit_expect_status
kit_expect_equal "requests" $((before + 1)) "$(gets jre.zip)"
kit_expect_equal "what stays" "$key.lock" "$(left)"

kit_case="Cancel on the progress window: a failure that says so, the partial file kept for the next start"
echo 1 >"$www/jre.zip.slow"
(cd "$C/app" && timeout 120 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\windowed.exe' >/dev/null 2>&1) &
launcher=$!
press 6
kit_expect_part "the question" "$box" "pressed: 6 closed"
press 2 'No Java?' KarveloProgress
kit_expect_part "the progress window" "$box" "text: Downloading the Java runtime from 127.0.0.1... "
kit_expect_line "the progress window" "$box" "button 2: Cancel"
kit_expect_line "the progress window" "$box" "pressed: 2 closed"
press 1 windowed.exe
kit_expect_equal "the box after Cancel" "$(printf '%s\n' 'caption: windowed.exe' 'owner: none' \
  'text: The download of the Java runtime was cancelled.' 'button 1: OK' 'icon: error' 'pressed: 1 closed')" "$box"
wait "$launcher"
kit_status=$?
kit_expect_status 1
rm -f "$www/jre.zip.slow"
partial=$(stat -c %s "$runtimes/$key.part" 2>/dev/null || echo 0)
[ "$partial" -gt 0 ] && [ "$partial" -lt "$(stat -c %s "$www/jre.zip")" ] ||
  kit_fail "no partial file kept: $(left)"

kit_case="a windowed launcher: Yes goes on with the partial file and runs the application with javaw.exe"
(cd "$C/app" && timeout 120 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\windowed.exe' >/dev/null 2>&1) &
launcher=$!
press 6
kit_expect_part "the question" "$box" "text: $question"
kit_expect_part "the question" "$box" "pressed: 6 closed"
wait "$launcher"
kit_status=$?
kit_expect_status
kit_expect_line "range asked for" "$(cat "$kit_work/requests")" "GET /jre.zip range=bytes=$partial-"
kit_expect_equal "the application's runs with the runtime's javaw.exe" 1 "$(app_runs javaw)"
kit_expect_equal "what stays" "$key $key.lock" "$(left)"

kit_case="a transfer broken in the middle goes on at the next start"
rm -rf "$runtimes"
echo 300000 >"$www/jre.zip.break"
run app
kit_expect_status 1
kit_expect_part "reason" "$err" "The Java runtime could not be downloaded from $served/jre.zip: "
kit_expect_equal "the part kept" 300000 "$(stat -c %s "$runtimes/$key.part" 2>/dev/null)"
run app
kit_expect_status
kit_expect_line "range asked for" "$(cat "$kit_work/requests")" "GET /jre.zip range=bytes=300000-"
kit_expect_equal "the application's runs" 1 "$(app_runs java)"
kit_expect_equal "what stays" "$key $key.lock" "$(left)"

kit_case="a wrong digest: the download is deleted, nothing is unpacked"
rm -rf "$runtimes"
want=$(sha256sum "$www/evil.zip" | cut -c1-64)
run wrongdigest
kit_expect_status 1
kit_expect_part "reason" "$err" "The downloaded Java runtime is damaged: its SHA-256 is $digest, expected $want"
kit_expect_equal "what stays" "${want:0:32}.lock" "$(left)"

kit_case="404"
rm -rf "$runtimes"
run missing
kit_expect_status 1
kit_expect_part "reason" "$err" "The Java runtime could not be downloaded from $served/missing.zip: the server answered 404."
kit_expect_equal "what stays" "$key.lock" "$(left)"

kit_case="five redirects are followed"
rm -rf "$runtimes"
run hops5
kit_expect_status
kit_expect_equal "the application's runs" 1 "$(app_runs java)"

kit_case="a sixth redirect is not followed"
rm -rf "$runtimes"
run hops6
kit_expect_status 1
kit_expect_part "reason" "$err" \
  "The Java runtime could not be downloaded from $served/hop/6/jre.zip: it redirects more than 5 times or from https to http (WinHTTP error 12156)."
kit_expect_equal "what stays" "$key.lock" "$(left)"

kit_case="a refused connection"
rm -rf "$runtimes"
run refused
kit_expect_status 1
kit_expect_part "reason" "$err" \
  "The Java runtime could not be downloaded from http://127.0.0.1:$closed/jre.zip: the server cannot be reached (WinHTTP error 12029)."
kit_expect_equal "what stays" "$key.lock" "$(left)"

kit_case="an archive with a ../ entry is refused and leaves nothing"
rm -rf "$runtimes"
evil=$(sha256sum "$www/evil.zip" | cut -c1-64)
run evil
kit_expect_status 1
kit_expect_part "reason" "$err" "The downloaded Java runtime could not be unpacked: an entry would leave its folder (../evil)."
kit_expect_equal "what stays" "${evil:0:32}.lock" "$(left)"
[ -e "$runtimes/../evil" ] && kit_fail "the entry was written outside"

kit_case="five launchers at once: one download, the others wait for it, each runs the application"
rm -rf "$runtimes"
echo 0.3 >"$www/jre.zip.slow"
before=$(gets jre.zip)
pids=()
for i in 1 2 3 4 5; do
  (cd "$C/app" && timeout 180 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\app.exe' \
    >"$kit_work/five-$i.out" 2>"$kit_work/five-$i.err" </dev/null) &
  pids+=($!)
done
failures=0
for pid in "${pids[@]}"; do wait "$pid" || failures=$((failures + 1)); done
rm -f "$www/jre.zip.slow"
kit_expect_equal "failed starts" 0 "$failures"
kit_expect_equal "downloads" $((before + 1)) "$(gets jre.zip)"
kit_expect_equal "the application's runs" 5 "$(app_runs java)"
waited=$(cat "$kit_work"/five-*.err | tr '\r' '\n' | grep -c "Waiting for another start of app to get the Java runtime")
[ "$waited" -ge 1 ] || kit_fail "no launcher said that it waits"
kit_expect_equal "what stays" "$key $key.lock" "$(left)"

kit_finish
