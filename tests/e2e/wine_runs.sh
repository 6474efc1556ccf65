#!/usr/bin/env bash
# Whole runs of configured launchers under Wine, in a prefix of their own whose registry the test
# fills, with stand-in VMs and the stand-in runtime library; the debug console is read through a
# pseudo terminal and compared line by line. Usage: wine_runs.sh <Windows build dir>
set -u
build=$1
source "$(dirname "$0")/lib.sh"
KARVELO_STANDIN_VM=${KARVELO_STANDIN_VM:-$build/standin_vm.exe}
# The VMs of the machine: two registered runtime environments with stand-in tools, one of them with
# a runtime library (the stand-in JNI library); registry sub-keys without values are not VMs.
jre='HKEY_LOCAL_MACHINE\SOFTWARE\JavaSoft\Java Runtime Environment'
jdk='HKEY_LOCAL_MACHINE\SOFTWARE\JavaSoft\Java Development Kit'
e2e_wine_setup "$build" runs "[$jre\\1.4.2]" '"JavaHome"="C:\\vms\\jre142"' \
  "[$jre\\1.5.0]" '"JavaHome"="C:\\vms\\jre150"' '"RuntimeLib"="C:\\vms\\jre150\\bin\\client\\jvm.dll"' \
  "[$jdk\\1.6.0]" '"MicroVersion"="0"'

e2e_standin "$C/vms/jre150/bin/javaw.exe" 'java version "1.5.0_06"'
mkdir -p "$C/vms/jre150/bin/client"
cp "$build/karvelo_jni_standin.dll" "$C/vms/jre150/bin/client/jvm.dll"
printf 'classes=java/lang/System;java/lang/String;JFrame\n' >"$C/vms/jre150/bin/client/jvm.dll.control"
e2e_standin "$C/vms/jre142/bin/javaw.exe" 'java version "1.4.2_05"'

# Runs C:\app\<name>.exe (a copy of the launcher built as e2e_<name>) from C:\app.
run_launcher() {  # run_launcher <name> [arguments...]
  local name=$1
  shift
  cp "$build/e2e_$name.exe" "$C/app/$name.exe"
  cd "$C/app" || return
  kit_on_terminal 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" "C:\\app\\$name.exe" "$@"
  cd - >/dev/null || return
  if [ -n "${E2E_DUMP:-}" ]; then printf '%s\n' "----- $kit_case" "$kit_output"; fi
}

# The configuration dump of the road's configuration (the sample application's, with the console on).
road_dump() {  # road_dump <skel_SingleProcess>
  cat <<EOT
ResourceManager resource configuration:
 - Resource category: JAVA
 - Current directory: C:\app\\
 - Property count: 14
 - Property: arguments=a2b
 - Property: bundledvm=jre
 - Property: classpath=program.jar;lib\comm.jar
 - Property: currentdir=
 - Property: embedjar=false
 - Property: javapropertiescount=0
 - Property: jvmsearch=registry;javahome;jrepath;jdkpath;exepath;jview
 - Property: mainclassname=JFrame
 - Property: maxversion=
 - Property: minversion=1.4
 - Property: skel_Debug=1
 - Property: skel_Message=No compatible Java version has been found on your computer. Do you want to download it?
 - Property: skel_SingleProcess=$1
 - Property: skel_URL=http://www.java.com
Main class: JFrame
Currentdir: C:\app
EOT
}

# Discovery with the registry of this prefix and no VM variables.
discovery() {
  cat <<'EOT'
Now searching the JVM installed on the system...
JVM Lookup: found VM (V(1)(4)(2)) in registry.
JVM Lookup: found VM (V(1)(5)(0)) in registry.
JVM Lookup: Env-Var JAVA_HOME not defined on this system.
JVM Lookup: Env-Var JRE_HOME not defined on this system.
JVM Lookup: Env-Var JDK_HOME not defined on this system.
EOT
}

# The road's bundled VM: C:\app holds no jre directory, so both probes learn nothing.
bundled_fails() {
  cat <<'EOT'
Found a vm bundled with the application: (jre)
Current directory is C:\app\
Trying to use bundled VM C:\app\jre
RUN PROC bundled ... 1.4.0 <= 0.0.0<= 0.0.0
bundled: check version for C:\app\jre\bin\javaw.exe
REDIRECTED TMP TO C:\e2etemp\temp0.tmp
Java Version detected: 0.0.0
bundled: check version for C:\app\jre\bin\jrew.exe
REDIRECTED TMP TO C:\e2etemp\temp0.tmp
JRE Version detected: 0.0.0
Karvelo will now try to use the VM in the following order: registry;javahome;jrepath;jdkpath;exepath;jview
------------------------------
Trying to use a JVM defined in the registry (2 available)
VM will be tried in the following order: 1.5.0;1.4.2;
EOT
}

# A child-process try of <exe> that cannot be created (there is no such file), with the road's class path.
cannot_run() {  # cannot_run <exe path>
  cat <<EOT
Running new proc for $1
ClassPath element 0=C:\app\program.jar
ClassPath element 1=C:\app\lib\comm.jar
ADDCP= C:\app\program.jar;C:\app\lib\comm.jar;
CLASSNAME = <JFrame>
COMMAND LINE: $1  -classpath "C:\app\program.jar;C:\app\lib\comm.jar" JFrame a2b
RESULT: 0
Can't run $1  -classpath "C:\app\program.jar;C:\app\lib\comm.jar" JFrame a2b
The system did not start $1: File not found.
EOT
}

after_failure() {
  cat <<'EOT'
Couldn't run any suitable JVM!
Displaying error message to user...
NORMAL EXIT
--PRESS A KEY--
EOT
}

kit_case="the sample configuration's road: the bundled VM fails, registry 1.5.0 starts as a child"
run_launcher road
kit_expect_status
{ road_dump 0; discovery; bundled_fails; cat <<'EOT'; } | kit_expect_output
- Trying registry: <C:\vms\jre150><C:\vms\jre150\bin\client\jvm.dll><1.5.0>
RUN PROC registry ... 1.4.0 <= 1.5.0<= 0.0.0
RUN PROC... version OK
RUNVM12PROC
Running new proc for C:\vms\jre150\bin\javaw.exe
ClassPath element 0=C:\app\program.jar
ClassPath element 1=C:\app\lib\comm.jar
ADDCP= C:\app\program.jar;C:\app\lib\comm.jar;
CLASSNAME = <JFrame>
COMMAND LINE: C:\vms\jre150\bin\javaw.exe  -classpath "C:\app\program.jar;C:\app\lib\comm.jar" JFrame a2b
RESULT: 1
WAITING: 1
WAIT ENDED
NORMAL EXIT
--PRESS A KEY--
EOT
kit_expect_equal "the VM's command line (its registered version needs no probe)" \
  $'C:\\vms\\jre150\\bin\\javaw.exe  -classpath "C:\\app\\program.jar;C:\\app\\lib\\comm.jar" JFrame a2b' \
  "$(e2e_recorded "$C/vms/jre150/bin")"
rm -f "$C/vms/jre150/bin/standin-record.txt"

kit_case="single process: registry 1.5.0 runs in-process through its runtime library"
run_launcher single
kit_expect_status
{ road_dump 1; discovery; bundled_fails; cat <<'EOT'; } | kit_expect_output
- Trying registry: <C:\vms\jre150><C:\vms\jre150\bin\client\jvm.dll><1.5.0>
Trying to run the JVM as a DLL call (executing in this process)...
Launching <C:\vms\jre150><C:\vms\jre150\bin\client\jvm.dll><1.5.0>
RUNNING L VM 1.5.0
ARG:: <a2b>
VM12 LOADED!
CREATEJAVAVM FN LOADED
ClassPath element 0=C:\app\program.jar
ClassPath element 1=C:\app\lib\comm.jar
Classpath: -Djava.class.path=C:\app\program.jar;C:\app\lib\comm.jar
OPTIONS SET!
VM Created !!
FOUND java.lang.system !
Look for JFrame
CLASS FOUND
VM CALLED !!
VM DESTROYED !!
NORMAL EXIT
--PRESS A KEY--
EOT
record=$(tr -d '\r' <"$C/vms/jre150/bin/client/jvm.dll.record" 2>/dev/null)
[[ "$record" == *$'CallStaticVoidMethod JFrame main 1\nargument 0 a2b\nDetachCurrentThread\nDestroyJavaVM'* ]] ||
  kit_fail "the runtime library did not run JFrame.main(a2b):"$'\n'"$record"
[ -z "$(e2e_recorded "$C/vms/jre150/bin")" ] || kit_fail "a child process was started as well"

kit_case="no VM fits: every registry candidate, every method, then the closing line"
mv "$C/vms/jre150/bin" "$C/vms/jre150/bin-away"
mv "$C/vms/jre142/bin" "$C/vms/jre142/bin-away"
run_launcher road
mv "$C/vms/jre150/bin-away" "$C/vms/jre150/bin"
mv "$C/vms/jre142/bin-away" "$C/vms/jre142/bin"
kit_expect_status
{
  road_dump 0; discovery; bundled_fails
  cat <<'EOT'
- Trying registry: <C:\vms\jre150><C:\vms\jre150\bin\client\jvm.dll><1.5.0>
RUN PROC registry ... 1.4.0 <= 1.5.0<= 0.0.0
RUN PROC... version OK
RUNVM12PROC
EOT
  cannot_run 'C:\vms\jre150\bin\javaw.exe'; cannot_run 'C:\vms\jre150\bin\jrew.exe'
  cat <<'EOT'
Launching <C:\vms\jre150><C:\vms\jre150\bin\client\jvm.dll><1.5.0>
RUNNING L VM 1.5.0
ARG:: <a2b>
CAN'T LOAD DLL
Couldn't use this VM, now trying something else
- Trying registry: <C:\vms\jre142><><1.4.2>
RUN PROC registry ... 1.4.0 <= 1.4.2<= 0.0.0
RUN PROC... version OK
RUNVM12PROC
EOT
  cannot_run 'C:\vms\jre142\bin\javaw.exe'; cannot_run 'C:\vms\jre142\bin\jrew.exe'
  cat <<'EOT'
Launching <C:\vms\jre142><><1.4.2>
RUNNING L VM 1.4.2
ARG:: <a2b>
CAN'T LOAD DLL
Couldn't use this VM, now trying something else
------------------------------
- Trying to use JAVAHOME
------------------------------
- Trying to use JRE_HOME
------------------------------
- Trying to use JDK_HOME
------------------------------
- Trying to use PATH
javaw.exe is not on the PATH
------------------------------
- Trying to launch the application with JVIEW
Running JVIEW new process
EOT
  after_failure
} | kit_expect_output

kit_case="an empty jvmsearch: the default order"
run_launcher default
kit_expect_status
{ cat <<'EOT'; discovery; cat <<'EOT2'; after_failure; } | kit_expect_output
ResourceManager resource configuration:
 - Resource category: JAVA
 - Current directory: C:\app\
 - Property count: 5
 - Property: classpath=app.jar
 - Property: jvmsearch=
 - Property: mainclassname=JFrame
 - Property: minversion=9
 - Property: skel_Debug=1
Main class: JFrame
Currentdir: C:\app
EOT
Current directory is C:\app\
Karvelo will now try to use the VM in the following order: registry;jdkpath;jrepath;javahome;jview;exepath
------------------------------
Trying to use a JVM defined in the registry (2 available)
VM will be tried in the following order: 1.5.0;1.4.2;
- Trying registry: <C:\vms\jre150><C:\vms\jre150\bin\client\jvm.dll><1.5.0>
RUN PROC registry ... 9.0.0 <= 1.5.0<= 0.0.0
Couldn't use this VM, now trying something else
- Trying registry: <C:\vms\jre142><><1.4.2>
RUN PROC registry ... 9.0.0 <= 1.4.2<= 0.0.0
Couldn't use this VM, now trying something else
------------------------------
- Trying to use JDK_HOME
------------------------------
- Trying to use JRE_HOME
------------------------------
- Trying to use JAVAHOME
------------------------------
- Trying to launch the application with JVIEW
Running JVIEW new process
------------------------------
- Trying to use PATH
javaw.exe is not on the PATH
EOT2

kit_case="a keyword list of separators only: nothing is tried"
run_launcher separators
kit_expect_status
{ cat <<'EOT'; discovery; cat <<'EOT2'; after_failure; } | kit_expect_output
ResourceManager resource configuration:
 - Resource category: JAVA
 - Current directory: C:\app\
 - Property count: 4
 - Property: classpath=app.jar
 - Property: jvmsearch=;
 - Property: mainclassname=JFrame
 - Property: skel_Debug=1
Main class: JFrame
Currentdir: C:\app
EOT
Current directory is C:\app\
Karvelo will now try to use the VM in the following order: ;
EOT2

kit_case="the VM on the PATH is too old: the search ends at once"
e2e_standin "$C/pathvm/javaw.exe" 'java version "1.3.1"'
WINEPATH='C:\pathvm' run_launcher exepath
kit_expect_status
{ cat <<'EOT'; discovery; cat <<'EOT2'; } | kit_expect_output
ResourceManager resource configuration:
 - Resource category: JAVA
 - Current directory: C:\app\
 - Property count: 5
 - Property: classpath=app.jar
 - Property: jvmsearch=exepath;jview
 - Property: mainclassname=JFrame
 - Property: minversion=1.4
 - Property: skel_Debug=1
Main class: JFrame
Currentdir: C:\app
EOT
Current directory is C:\app\
Karvelo will now try to use the VM in the following order: exepath;jview
------------------------------
- Trying to use PATH
REDIRECTED TMP TO C:\e2etemp\temp0.tmp
DATA READ: java version "1.3.1"
RUN EXE path ... 1.4.0 <= 1.3.1<= 0.0.0
Displaying error message to user...
NORMAL EXIT
--PRESS A KEY--
EOT2
kit_expect_equal "the PATH VM's starts" 'C:\pathvm\javaw.exe -version' "$(e2e_recorded "$C/pathvm")"

kit_case="JDK_HOME names no VM, JRE_HOME does: it starts with its own origin and the command-line tail"
e2e_standin "$C/vms/jre-home/bin/javaw.exe" 'java version "1.4.2"'
JDK_HOME='C:\vms\nothing-here' JRE_HOME='C:\vms\jre-home' JAVA_HOME='C:\vms\jre150' run_launcher envvars x 'y z'
kit_expect_status
cat <<'EOT' | kit_expect_output
ResourceManager resource configuration:
 - Resource category: JAVA
 - Current directory: C:\app\
 - Property count: 9
 - Property: arguments=one two
 - Property: classpath=app.jar
 - Property: javapropertiescount=1
 - Property: javaproperty_name_0=app.how
 - Property: javaproperty_value_0=${VMSELECTION}-${VMSPAWNTYPE}
 - Property: jvmsearch=jdkpath;jrepath;javahome
 - Property: mainclassname=app.Main
 - Property: maxheap=67108864
 - Property: skel_Debug=1
Main class: app.Main
Setting arguments: x "y z"
Currentdir: C:\app
Now searching the JVM installed on the system...
JVM Lookup: found VM (V(1)(4)(2)) in registry.
JVM Lookup: found VM (V(1)(5)(0)) in registry.
JVM Lookup: Env-Var JAVA_HOME defined (C:\vms\jre150)!
JVM Lookup: Env-Var JRE_HOME defined (C:\vms\jre-home)!
JVM Lookup: Env-Var JDK_HOME defined (C:\vms\nothing-here)!
Current directory is C:\app\
Karvelo will now try to use the VM in the following order: jdkpath;jrepath;javahome
------------------------------
- Trying to use JDK_HOME
RUN PROC jdkhome ... 0.0.0 <= 0.0.0<= 0.0.0
jdkhome: check version for C:\vms\nothing-here\bin\javaw.exe
REDIRECTED TMP TO C:\e2etemp\temp0.tmp
Java Version detected: 0.0.0
jdkhome: check version for C:\vms\nothing-here\bin\jrew.exe
REDIRECTED TMP TO C:\e2etemp\temp0.tmp
JRE Version detected: 0.0.0
------------------------------
- Trying to use JRE_HOME
RUN PROC jrehome ... 0.0.0 <= 0.0.0<= 0.0.0
jrehome: check version for C:\vms\jre-home\bin\javaw.exe
REDIRECTED TMP TO C:\e2etemp\temp0.tmp
DATA READ: java version "1.4.2"
Java Version detected: 1.4.2
RUN PROC... version OK
RUNVM12PROC
Running new proc for C:\vms\jre-home\bin\javaw.exe
ClassPath element 0=C:\app\app.jar
ADDCP= C:\app\app.jar;
CLASSNAME = <app.Main>
COMMAND LINE: C:\vms\jre-home\bin\javaw.exe  "-Dapp.how=jrehome-PROC" -Xmx64m  -classpath "C:\app\app.jar" app.Main x "y z"
RESULT: 1
WAITING: 1
WAIT ENDED
NORMAL EXIT
--PRESS A KEY--
EOT

kit_case="a bundled VM with an embedded archive: the copy in the user's directory, kept for the next run"
e2e_standin "$C/app/jre/bin/javaw.exe" 'java version "1.6.0_45"'
printf '3000' >"$C/app/jre/bin/javaw.delay-ms.txt"
cp "$build/e2e_bundled.exe" "$C/app/bundled.exe"
cd "$C/app" || exit 1
timeout 60 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\bundled.exe' >/dev/null 2>&1 &
launcher=$!
copy_seen=no
for _ in $(seq 100); do
  if [ -f "$C/users/$(ls "$C/users" | grep -vx -e Public -e public | head -n 1)/AppData/Local/Karvelo/archives/$(sha256sum "$KARVELO_SAMPLE_JAR" | cut -c1-32)/$(basename "$KARVELO_SAMPLE_JAR")" ]; then copy_seen=yes; break; fi
  sleep 0.1
done
wait "$launcher"
kit_status=$?
cd - >/dev/null || exit 1
kit_expect_status
kit_expect_equal "the archive copy existed during the run" yes "$copy_seen"
kit_expect_equal "the VM's command line (probe, then start)" \
  $'C:\\app\\jre\\bin\\javaw.exe -version\nC:\\app\\jre\\bin\\javaw.exe  "-Dapp.how=bundled-PROC" -classpath "'"$(e2e_archive_copy "$KARVELO_SAMPLE_JAR")"$';C:\\app\\lib\\extra.jar" app.Main configured' \
  "$(e2e_recorded "$C/app/jre/bin")"
e2e_expect_no_files_left "$C/e2etemp"

kit_finish
