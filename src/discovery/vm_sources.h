// Where candidate VMs come from: a list of sources, each one function and one row of the search's
// vocabulary. The search walks the list; tests give it sources of their own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "launch/launch_kinds.h"
#include "launch/vm_candidate.h"

// How the search tries a source's candidates.
enum class Trial {
    bundled,       // before every method: as a child, then in-process
    registry,      // every candidate in order; the flags choose in-process or child first
    firstAsChild,  // the first candidate, as a child only
    path,          // the one candidate, its version checked by the search: outside the bounds it ends the search
    microsoftVm,   // no candidate: the Microsoft VM through jview
};

struct VmSource {
    // Its word in `jvmsearch`; "" for a source tried before every method (the bundled VM).
    std::string keyword;
    Trial trial;
    // The method's first trace line; "" when the trial traces its own.
    std::string announcement;
    // Traced with the first candidate's description before it is tried; "" for none.
    std::string presence;
    // The candidates, found once when the search starts (and traced then)...
    std::function<std::vector<VmCandidate>(const Configuration&)> findAtStart;
    // ...or looked up at each turn of the method, for the console use of the run (the PATH's tool).
    std::function<std::vector<VmCandidate>(ConsoleUse)> findAtTurn;
};

// The machine's sources in the order the search reads them: the registry (natively the standard VM
// directories), JAVA_HOME, JRE_HOME, JDK_HOME, the bundled VM, the PATH and the Microsoft VM.
std::vector<VmSource> standardSources();

namespace VmSources {

// The VM directory `bundledvm` names below the application's base directory; none when it is not set.
std::vector<VmCandidate> bundled(const Configuration& configuration);
// The java tool the PATH's own directories hold (java or javaw by the console use), with the home
// above its bin directory; none when there is none.
std::vector<VmCandidate> onPath(ConsoleUse console);

}  // namespace VmSources
