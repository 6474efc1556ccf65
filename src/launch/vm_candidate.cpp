// One candidate Java VM: its description in the traces.
#include "launch/vm_candidate.h"

std::string toString(const VmCandidate& candidate) {
    return "<" + candidate.home + "><" + candidate.runtimeLibrary + "><" + candidate.version.toString() + ">";
}
