#!/usr/bin/env bash
# Runs the configuration probe unpacked and as launchers packed with and without an archive, natively
# or under Wine, and checks what it read from its own resources; its archive copies must be gone once
# it has ended. Natively, also launchers whose resource trailer is damaged, which must read as none.
# Usage: readback.sh <probe> <probe packed with archive> <probe packed without archive> <archive> <configuration>
set -u
source "$KARVELO_SOURCE_DIR/tests/helpers/kit.sh"
plain=$1 withjar=$2 nojar=$3 jar=$4 config=$5
work=$kit_work
if [ "$kit_windows" = 1 ]; then sep='\'; cps=';'; else sep=/; cps=:; fi
seen() { kit_path "$1"; }

# run <program> <name>: output in $work/<name>.out, temporary directory $work/<name>.tmp
run() {
  local out=$work/$2.out tmp=$work/$2.tmp
  kit_case=$2
  mkdir -p "$tmp"
  KARVELO_READBACK=value "${kit_runner[@]}" "$1" "$(seen "$tmp")" "$(seen "$work/$2.cache")" 2>"$work/$2.err" | kit_plain_lines >"$out"
  [ -s "$out" ] || kit_fail "no output ($(cat "$work/$2.err"))"
  [ -z "$(ls -A "$tmp")" ] || kit_fail "archive copies left after the end: $(ls -A "$tmp")"
}
expect() {
  kit_expect_line "$1 output" "$(cat "$work/$1.out")" "$2"
}
expect_none() {
  kit_expect_no_match "$1 output" "$(cat "$work/$1.out")" "$2"
}

# Unpacked: the program carries no resources at all, so every key reads as "".
run "$plain" plain
expect plain "resource 103: absent"
expect plain "resource 102: absent"
expect plain "lastError=Can't find resource 'main name'"
expect plain "mainclass="
expect plain "currentDirectory="
expect plain "trace:  - Property count: 0"
expect plain "classpath="
expect plain "copy: none"
expect_none plain "^javaproperty"

# Packed with configuration and archive.
run "$withjar" withjar
dir=$(seen "$(dirname "$withjar")")$sep
name=$(basename "$withjar")
tmp=$(seen "$work/withjar.tmp")$sep
computer=$(sed -n 's/^computerName=//p' "$work/withjar.out")
[ -n "$computer" ] || kit_fail "no computer name"
expect withjar "resource 103: $(stat -c %s "$config") bytes"
expect withjar "resource 102: $(stat -c %s "$jar") bytes"
expect withjar "lastError="
expect withjar "mainclass=org.example.Main"
expect withjar "executableDirectory=$dir"
expect withjar "executableFileName=$name"
expect withjar "currentDirectory=${dir}app"
expect withjar "trace: ResourceManager resource configuration:"
expect withjar "trace:  - Resource category: JAVA"
expect withjar "trace:  - Current directory: ${dir}app"
expect withjar "trace:  - Property count: 13"
expect withjar "trace:  - Property: classpath=program.jar;lib"
expect withjar "trace:  - Property: javaproperty_value_0=\${EXECUTABLEPATH}data"
expect withjar "javaproperty home=${dir}data"
expect withjar "javaproperty exe=$name"
expect withjar "javaproperty host=$computer-$computer"
expect withjar "javaproperty env=value!"
expect withjar "trace: ClassPath element 0=${dir}app${sep}program.jar"
expect withjar "trace: ClassPath element 1=${dir}app${sep}lib"
expect withjar "classpath=${dir}app${sep}program.jar${cps}${dir}app${sep}lib${cps}"
# The copy is kept in the user's directory in its digest's directory, under the JAR's own name.
if [ "$kit_windows" = 1 ]; then archives=Karvelo${sep}archives; else archives=karvelo${sep}archives; fi
copy=$(seen "$work/withjar.cache")$sep$archives$sep$(sha256sum "$jar" | cut -c1-32)$sep$(basename "$jar")
kit_expect_equal "copies" "copy: $copy holds the archive"$'\n'"copy: $copy holds the archive" "$(grep '^copy: ' "$work/withjar.out")"

# Packed without an archive: the packer writes an empty archive instead, so the store behaves as
# for an application whose archive lies beside it: Java system properties and working directory too.
run "$nojar" nojar
tmp=$(seen "$work/nojar.tmp")$sep
nodir=$(seen "$(dirname "$nojar")")$sep
expect nojar "resource 103: $(stat -c %s "$config") bytes"
expect nojar "resource 102: 22 bytes"
expect nojar "lastError="
expect nojar "mainclass=org.example.Main"
expect nojar "currentDirectory=${nodir}app"
expect nojar "trace:  - Current directory: ${nodir}app"
expect nojar "trace:  - Property count: 13"
expect nojar "javaproperty exe=$(basename "$nojar")"
expect nojar "javaproperty env=value!"
copy=$(seen "$work/nojar.cache")$sep$archives$sep$(printf 'PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' | sha256sum | cut -c1-32)${sep}app.jar
kit_expect_equal "copies" "copy: $copy holds the archive"$'\n'"copy: $copy holds the archive" "$(grep '^copy: ' "$work/nojar.out")"

if [ "$kit_windows" != 1 ]; then
  # poke <file> <offset> <bytes as \x escapes>
  poke() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
  u64() { od -An -t u8 -j "$2" -N 8 "$1" | tr -d ' '; }
  damaged() {
    local copy=$work/$1/$(basename "$withjar")
    mkdir -p "$work/$1"
    cp "$withjar" "$copy"
    echo "$copy"
  }
  size=$(stat -c %s "$withjar")
  table=$(u64 "$withjar" $((size - 24)))
  copy=$(damaged intact)
  run "$copy" intact
  expect intact "resource 102: $(stat -c %s "$jar") bytes"
  expect intact "executableDirectory=$work/intact/"
  copy=$(damaged magic); poke "$copy" $((size - 1)) '2'; run "$copy" magic
  copy=$(damaged version); poke "$copy" $((size - 12)) '\x02'; run "$copy" version
  copy=$(damaged truncated); truncate -s -1 "$copy"; run "$copy" truncated
  copy=$(damaged extended); printf 'x' >>"$copy"; run "$copy" extended
  copy=$(damaged count); poke "$copy" $((size - 16)) '\xff\xff\xff\x7f'; run "$copy" count
  # The first entry: typeLength (2), "JAVA" (4), id (4), offset (8), size (8).
  copy=$(damaged offset); poke "$copy" $((table + 10)) '\x00\x00\x00\x00\x00\x00\x00\x00'; run "$copy" offset
  copy=$(damaged length); poke "$copy" $((table + 18)) '\xff\xff\xff\xff\xff\xff\xff\x00'; run "$copy" length
  copy=$(damaged imagesize); poke "$copy" $((size - 32)) '\xff\xff\xff\xff\xff\xff\xff\x7f'; run "$copy" imagesize
  for case in magic version truncated extended count offset length imagesize; do
    kit_case=$case
    expect $case "resource 103: absent"
    expect $case "resource 102: absent"
    expect $case "lastError=Can't find resource 'main name'"
  done
fi

if [ "$kit_failures" -ne 0 ]; then
  echo "outputs:"
  for f in "$work"/*.out; do echo "--- $f"; cat "$f"; done
fi
kit_finish
