// The kinds of launch the launchers tell apart: VM generation, spawn type, console use, home archives.
#pragma once

// The generation of a VM: it decides the heap options, the in-process interface and the tool tried first.
enum class VmGeneration {
    vm11,      // 1.1: -mx/-ms, JDK1_1InitArgs, the jre tool first
    vm12Plus,  // 1.2 and later: -Xmx/-Xms, JavaVMInitArgs, the java tool first
};

// How the VM is started; its word replaces ${VMSPAWNTYPE} in Java property values.
enum class SpawnType {
    childProcess,  // "PROC"
    inProcess,     // "JVMDLL"
};

inline const char* spawnTypeWord(SpawnType type) { return type == SpawnType::inProcess ? "JVMDLL" : "PROC"; }

// Whether a child VM gets a console.
enum class ConsoleUse {
    launcherConsole,  // the console tools (java, jre), with the launcher's own standard handles
    none,             // the windowed tools (javaw, jrew), detached
};

// Whether the archives under the VM's home join the class path (the way of a 1.1 VM).
enum class HomeArchives { skip, add };
