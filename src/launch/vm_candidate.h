// One candidate Java VM, as discovery finds it and the launches take it: a plain value.
#pragma once

#include <string>

#include "support/version_number.h"

struct VmCandidate {
    // The VM's home; its tools and, for a 1.1 VM, its library are found below it. Expected without
    // a trailing separator (none is removed).
    std::string home;
    // The runtime library the in-process launch loads; "" when the source names none.
    std::string runtimeLibrary;
    // The tool to start when the source found it directly (the PATH's java); "" for the tools below `home`.
    std::string executable;
    // Unset until it is learnt (the release file or the tool's answer).
    VersionNumber version;
    // How it was found ("registry", "javahome", "jrehome", "jdkhome", "bundled", "path"): in the
    // traces, and the value of ${VMSELECTION}.
    std::string origin;
};

// "<home><runtime library><version>", the form of the traces.
std::string toString(const VmCandidate& candidate);
