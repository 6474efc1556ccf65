# Shared by the end-to-end scripts (sourced): a throw-away Wine prefix, stand-in VMs and the
# surroundings of a run; the checks and the terminal runs are the test kit's (tests/helpers/kit.sh).

source "$KARVELO_SOURCE_DIR/tests/helpers/kit.sh"
source "$KARVELO_SOURCE_DIR/scripts/wine-env"

# A prefix of the test's own: the build's prefix linked file by file (Wine replaces the files it
# changes rather than writing into them), with registry files of its own, and its own wineserver.
# Sets WINEPREFIX and C (the prefix's drive C).
e2e_prefix() {  # e2e_prefix <build dir> <name>
  karvelo_wine_prefix "$1"
  local source=$WINEPREFIX
  if [ ! -f "$source/system.reg" ]; then
    "$KARVELO_SOURCE_DIR/scripts/wine-prefix" "$1" >/dev/null 2>&1
  fi
  export WINEPREFIX=$1/e2e/$2-prefix
  e2e_stop_prefix
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  cp -al "$source/drive_c" "$source/dosdevices" "$WINEPREFIX/"
  cp "$source"/*.reg "$source/.update-timestamp" "$WINEPREFIX/"
  C=$WINEPREFIX/drive_c
  e2e_wineserver -p
}

# A native run's surroundings: a temporary directory and a user's cache directory (for the archive's
# copy) of its own (in the kit's work directory), the file the sample application reports into, and none of the variables that would point the
# launcher at another VM or a desktop.
e2e_native_setup() {
  export TMPDIR=$kit_work/tmp
  export XDG_CACHE_HOME=$kit_work/cache
  export SAMPLE_OUTPUT=$kit_work/sample-output
  mkdir -p "$TMPDIR"
  unset JAVA_HOME JRE_HOME JDK_HOME DISPLAY WAYLAND_DISPLAY
}

# A Windows run's surroundings: a prefix of its own (removed at exit), the temporary directory
# C:\e2etemp, an application directory C:\app, and no VM named by the environment. Further registry
# lines go into the same import (each start of reg takes a while).
e2e_wine_setup() {  # e2e_wine_setup <build dir> <name> [registry lines...]
  kit_case=setup
  e2e_prefix "$1" "$2"
  kit_at_exit 'e2e_stop_prefix; rm -rf "$WINEPREFIX"'
  shift 2
  unset JAVA_HOME JRE_HOME JDK_HOME WINEPATH
  e2e_reg_import "$@" '[HKEY_CURRENT_USER\Environment]' '"TEMP"="C:\\e2etemp"' '"TMP"="C:\\e2etemp"'
  mkdir -p "$C/e2etemp" "$C/app"
}

# The Windows path of the archive's copy a launcher carrying <jar> makes in the prefix's user
# directory (%LOCALAPPDATA%\Karvelo\archives\<digest>\<the JAR's name>).
e2e_archive_copy() {  # e2e_archive_copy <unix path of the archive>
  local user
  user=$(ls "$C/users" | grep -vx -e Public -e public | head -n 1)
  printf '%s' "C:\\users\\$user\\AppData\\Local\\Karvelo\\archives\\$(sha256sum "$1" | cut -c1-32)\\$(basename "$1")"
}

e2e_wineserver() {
  "$KARVELO_WINESERVER" "$@"
}

e2e_stop_prefix() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    e2e_wineserver -k >/dev/null 2>&1
    e2e_wineserver -w >/dev/null 2>&1
  fi
}

e2e_wine() {
  "$KARVELO_SOURCE_DIR/scripts/wine-run" "$@"
}

# Imports registry-file lines into the prefix.
e2e_reg_import() {
  local file=$C/e2e-import.reg
  { printf 'Windows Registry Editor Version 5.00\r\n\r\n'; printf '%s\r\n' "$@"; } >"$file"
  e2e_wine reg import 'C:\e2e-import.reg' >/dev/null 2>&1 || kit_fail "reg import failed"
  rm -f "$file"
}

# A stand-in VM tool at <path> answering " -version" with <version text> (empty: no answer).
e2e_standin() {  # e2e_standin <unix path of the tool> <version text>
  mkdir -p "$(dirname "$1")"
  cp "$KARVELO_STANDIN_VM" "$1"
  local name
  name=$(basename "$1" .exe)
  if [ -n "$2" ]; then printf '%s\n' "$2" >"$(dirname "$1")/$name.version.txt"; fi
}

# An xdg-open in $kit_work/bin that opens nothing but records each call in $opened: the number of its
# arguments, then each on a line of its own. Sets opened.
e2e_recording_opener() {
  opened=$kit_work/opened
  mkdir -p "$kit_work/bin"
  cat >"$kit_work/bin/xdg-open" <<EOT
#!/bin/sh
printf '%s\n' "\$#" "\$@" >>"$opened"
EOT
  chmod +x "$kit_work/bin/xdg-open"
}

# A display of the test's own, stopped at exit: Xvfb picks a free number and tells it. Sets
# e2e_display (":<number>").
e2e_start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$kit_work/display" >/dev/null 2>&1 &
  local xvfb=$!
  kit_at_exit "kill $xvfb"
  for _ in $(seq 50); do [ -s "$kit_work/display" ] && break; sleep 0.1; done
  e2e_display=:$(head -n 1 "$kit_work/display")
}

# The command lines a stand-in directory recorded, one per line.
e2e_recorded() {  # e2e_recorded <directory>
  sed -n 's/^command line: //p' "$1/standin-record.txt" 2>/dev/null | tr -d '\r'
}

# No files left in a Windows directory after a run. A file the launcher deleted while a child's
# console host still held an inherited handle to it goes when that host ends, a moment after the
# launcher under Wine: a few seconds are allowed for it.
e2e_expect_no_files_left() {  # e2e_expect_no_files_left <directory>
  for _ in $(seq 50); do
    [ -z "$(ls -A "$1")" ] && break
    sleep 0.2
  done
  kit_expect_equal "files left in the temporary directory" "" "$(ls -A "$1")"
}

# Packs the build's launcher ($build/karvelo) into $kit_work/app/<name>: its configuration the lines
# of e2e_pack_lines, then the given ones; its archive e2e_pack_jar, unless a given line is
# embedjar=false; with the further karvelo-pack options of e2e_pack_options.
e2e_pack_lines=()
e2e_pack_options=()
e2e_pack() {  # e2e_pack <name> <configuration lines...>
  local out=$1
  shift
  printf '%s\n' ${e2e_pack_lines[@]+"${e2e_pack_lines[@]}"} "$@" >"$kit_work/$out.properties"
  local jar=(--jar "$e2e_pack_jar")
  [[ " $* " != *" embedjar=false "* ]] || jar=()
  "$build/karvelo-pack" --launcher "$build/karvelo" --config "$kit_work/$out.properties" ${jar[@]+"${jar[@]}"} \
    ${e2e_pack_options[@]+"${e2e_pack_options[@]}"} -o "$kit_work/app/$out" >/dev/null || kit_fail "packing $out failed"
}
