#!/usr/bin/env bash
# Native runs of a launcher that downloads its Java runtime when no VM fits, from a local server: a
# runtime made by the JDK's jlink, packed as .tar.gz, runs the application (java.home is the
# runtime's folder) and is not downloaded again; a folder left by an unpacking that never ended is
# removed; a transfer broken in the middle goes on from where it stopped at the next start; five
# redirects are followed, a sixth is not; a wrong digest, 404, a refused connection and an archive
# with ../ entries fail with their reason and leave nothing; five launchers at once download once; a
# windowed launcher with nobody to ask downloads nothing.
# Usage: native_runtime_download.sh <native build dir> <JDK home>
set -u
build=$1
jdk=$2
source "$(dirname "$0")/lib.sh"
e2e_native_setup

www=$kit_work/www
mkdir -p "$www" "$kit_work/rt"
"$jdk/bin/jlink" --add-modules java.base,java.desktop --strip-debug --no-header-files --no-man-pages \
  --output "$kit_work/rt/jre-17" || { kit_fail "jlink failed"; kit_finish; exit; }
tar czf "$www/jre.tar.gz" -C "$kit_work/rt" jre-17
digest=$(sha256sum "$www/jre.tar.gz" | cut -c1-64)

# An archive whose one entry climbs out of the folder.
python3 - "$www/evil.tar.gz" <<'EOT'
import io, sys, tarfile
with tarfile.open(sys.argv[1], "w:gz") as t:
    for name in ("jre/release", "../evil"):
        data = b"x"
        info = tarfile.TarInfo(name)
        info.size = len(data)
        t.addfile(info, io.BytesIO(data))
EOT

python3 "$(dirname "$0")/runtime_server.py" "$www" "$kit_work/port" "$kit_work/requests" &
server=$!
kit_at_exit "kill $server"
for _ in $(seq 100); do [ -s "$kit_work/port" ] && break; sleep 0.1; done
port=$(cat "$kit_work/port")
# A port nothing listens on.
closed=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

make_app() {  # make_app <name> <console 0|1> <runtime file> <path on the server> [port]
  printf '%s\n' mainclassname=sample.SampleApp embedjar=true jvmsearch=javahome minversion=17 \
    "skel_Console=$2" >"$kit_work/$1.properties"
  "$build/karvelo-pack" --launcher "$build/karvelo" --config "$kit_work/$1.properties" \
    --jar "$build/sample/sample.jar" --runtime "$3" --runtime-url "http://127.0.0.1:${5:-$port}/$4" \
    -o "$kit_work/$1" >/dev/null || kit_fail "packing $1"
}
make_app app 1 "$www/jre.tar.gz" jre.tar.gz
make_app windowed 0 "$www/jre.tar.gz" jre.tar.gz
make_app wrongdigest 1 "$build/sample/sample.jar" jre.tar.gz
make_app missing 1 "$www/jre.tar.gz" missing.tar.gz
make_app refused 1 "$www/jre.tar.gz" jre.tar.gz "$closed"
make_app evil 1 "$www/evil.tar.gz" evil.tar.gz
make_app hops5 1 "$www/jre.tar.gz" hop/5/jre.tar.gz
make_app hops6 1 "$www/jre.tar.gz" hop/6/jre.tar.gz

run() {  # run <app> [cache]: stdout in $out, stderr in $err, exit code in $status
  XDG_CACHE_HOME=${2:-$kit_work/cache} "$kit_work/$1" >"$kit_work/out" 2>"$kit_work/err" </dev/null
  status=$?
  out=$(cat "$kit_work/out")
  err=$(cat "$kit_work/err")
}
gets() { grep -c "^GET /$1 " "$kit_work/requests" 2>/dev/null; }

kit_case="the packer writes the address and the digest; --show prints them"
shown=$("$build/karvelo-pack" --show "$kit_work/app")
kit_expect_line "url" "$shown" "runtime url: http://127.0.0.1:$port/jre.tar.gz"
kit_expect_line "digest" "$shown" "runtime sha256: $digest"

kit_case="the first start downloads the runtime and runs the application with it"
runtimes=$kit_work/cache/karvelo/runtimes
# A folder a launcher killed while unpacking left behind: the next one that holds the lock removes it,
# links and all, without following them.
left=$runtimes/${digest:0:32}.new-k1lledwh1leu
mkdir -p "$left/jre-17/bin" "$kit_work/outside"
touch "$left/jre-17/bin/java" "$kit_work/outside/kept"
ln -s "$kit_work/outside" "$left/jre-17/lib"
run app
kit_expect_equal "exit code" 0 "$status"
kit_expect_line "started" "$out" "SAMPLE STARTED"
kit_expect_line "java.home" "$out" "java home: $runtimes/${digest:0:32}/jre-17"
kit_expect_part "announcement" "$err" "app needs Java 17: downloading it ("
kit_expect_equal "requests" 1 "$(gets jre.tar.gz)"
kit_expect_equal "what stays (the folder left by a killed unpacking is gone)" "${digest:0:32} ${digest:0:32}.lock" \
  "$(ls "$runtimes" | tr '\n' ' ' | sed 's/ $//')"
kit_expect_equal "what its link led to" "kept" "$(ls "$kit_work/outside")"
kit_expect_equal "execute bit of bin/java" "-rwx------" "$(stat -c %A "$runtimes/${digest:0:32}/jre-17/bin/java")"
writable=$(find "$runtimes" -type l -prune -o -perm /022 -print | head -n 3)
kit_expect_equal "nothing writable by others" "" "$writable"

kit_case="the second start finds the runtime and downloads nothing"
run app
kit_expect_equal "exit code" 0 "$status"
kit_expect_line "java.home" "$out" "java home: $runtimes/${digest:0:32}/jre-17"
kit_expect_equal "requests" 1 "$(gets jre.tar.gz)"
kit_expect_equal "nothing said" "" "$err"

kit_case="a transfer broken in the middle goes on at the next start"
echo 200000 >"$www/jre.tar.gz.break"
run app "$kit_work/cache-resume"
kit_expect_equal "exit code" 1 "$status"
kit_expect_part "reason" "$err" "The Java runtime could not be downloaded from http://127.0.0.1:$port/jre.tar.gz: "
part=$kit_work/cache-resume/karvelo/runtimes/${digest:0:32}.part
kit_expect_equal "the part kept" 200000 "$(stat -c %s "$part" 2>/dev/null)"
run app "$kit_work/cache-resume"
kit_expect_equal "exit code" 0 "$status"
kit_expect_line "started" "$out" "SAMPLE STARTED"
kit_expect_line "range asked for" "$(cat "$kit_work/requests")" "GET /jre.tar.gz range=bytes=200000-"
[ -e "$part" ] && kit_fail "the part is left"

kit_case="a wrong digest: the download is deleted, nothing is unpacked"
want=$(sha256sum "$build/sample/sample.jar" | cut -c1-64)
run wrongdigest "$kit_work/cache-digest"
kit_expect_equal "exit code" 1 "$status"
kit_expect_part "reason" "$err" "The downloaded Java runtime is damaged: its SHA-256 is $digest, expected $want"
kit_expect_equal "what stays" "${want:0:32}.lock" "$(ls "$kit_work/cache-digest/karvelo/runtimes" | tr '\n' ' ' | sed 's/ $//')"

kit_case="404"
run missing "$kit_work/cache-missing"
kit_expect_equal "exit code" 1 "$status"
kit_expect_part "reason" "$err" "The Java runtime could not be downloaded from http://127.0.0.1:$port/missing.tar.gz: the server answered 404."
kit_expect_equal "what stays" "${digest:0:32}.lock" "$(ls "$kit_work/cache-missing/karvelo/runtimes" | tr '\n' ' ' | sed 's/ $//')"

kit_case="a refused connection"
run refused "$kit_work/cache-refused"
kit_expect_equal "exit code" 1 "$status"
kit_expect_part "reason" "$err" "The Java runtime could not be downloaded from http://127.0.0.1:$closed/jre.tar.gz: "
kit_expect_part "why" "$err" "onnect"

kit_case="five redirects are followed"
run hops5 "$kit_work/cache-hops5"
kit_expect_equal "exit code" 0 "$status"
kit_expect_line "started" "$out" "SAMPLE STARTED"

kit_case="a sixth redirect is not followed"
run hops6 "$kit_work/cache-hops6"
kit_expect_equal "exit code" 1 "$status"
kit_expect_part "reason" "$err" "The Java runtime could not be downloaded from http://127.0.0.1:$port/hop/6/jre.tar.gz: "
kit_expect_part "why" "$err" "redirects"
kit_expect_equal "what stays" "${digest:0:32}.lock" "$(ls "$kit_work/cache-hops6/karvelo/runtimes" | tr '\n' ' ' | sed 's/ $//')"

kit_case="an archive with a ../ entry is refused and leaves nothing"
evil=$(sha256sum "$www/evil.tar.gz" | cut -c1-64)
mkdir -p "$kit_work/cache-evil"
run evil "$kit_work/cache-evil"
kit_expect_equal "exit code" 1 "$status"
kit_expect_part "reason" "$err" "The downloaded Java runtime could not be unpacked: an entry would leave its folder (../evil)."
kit_expect_equal "what stays" "${evil:0:32}.lock" "$(ls "$kit_work/cache-evil/karvelo/runtimes" | tr '\n' ' ' | sed 's/ $//')"
[ -e "$kit_work/cache-evil/karvelo/evil" ] && kit_fail "the entry was written outside"

kit_case="five launchers at once: one download, the others wait for it"
touch "$www/jre.tar.gz.slow"
before=$(gets jre.tar.gz)
for i in 1 2 3 4 5; do
  XDG_CACHE_HOME=$kit_work/cache-five "$kit_work/app" >"$kit_work/five-$i.out" 2>"$kit_work/five-$i.err" </dev/null &
done
wait_failures=0
for job in $(jobs -p); do [ "$job" = "$server" ] || wait "$job" || wait_failures=$((wait_failures + 1)); done
rm -f "$www/jre.tar.gz.slow"
kit_expect_equal "failed starts" 0 "$wait_failures"
kit_expect_equal "started" 5 "$(cat "$kit_work"/five-*.out | grep -cx "SAMPLE STARTED")"
kit_expect_equal "downloads" $((before + 1)) "$(gets jre.tar.gz)"
waited=$(cat "$kit_work"/five-*.err | grep -c "Waiting for another start of app to get the Java runtime")
[ "$waited" -ge 1 ] || kit_fail "no launcher said that it waits"

kit_case="a windowed launcher with nobody to ask: the question, and nothing downloaded"
before=$(gets jre.tar.gz)
run windowed "$kit_work/cache-windowed"
size=$(( ($(stat -c %s "$www/jre.tar.gz") + 1048575) / 1048576 ))
kit_expect_part "question" "$err" "windowed needs Java 17. Download it ($size MB) from 127.0.0.1? It is installed for this application only."
kit_expect_equal "requests" $((before + 1)) "$(gets jre.tar.gz)"
[ -e "$kit_work/cache-windowed/karvelo/runtimes/${digest:0:32}" ] && kit_fail "the runtime was unpacked"
[ -e "$kit_work/cache-windowed/karvelo/runtimes/${digest:0:32}.part" ] && kit_fail "a part was kept"

kit_finish
