// A candidate VM named by one environment variable.
#include "discovery/env_var_vm_finder.h"

#include "platform/environment.h"
#include "trace/trace_console.h"

std::vector<VmCandidate> EnvVarVmFinder::find(const std::string& variableName, const std::string& origin) {
    // The value is taken whole, however long; an empty value means as little as none.
    const std::optional<std::string> value = platform::getEnvironmentVariable(variableName);
    if (!value || value->empty()) {
        // Kept as traces have always read it (JVM, Env-Var): those who read traces match on it.
        trace("JVM Lookup: Env-Var " + variableName + " not defined on this system.");
        return {};
    }
    VmCandidate candidate;
    candidate.home = *value;
    candidate.origin = origin;
    // Kept as traces have always read it (JVM, Env-Var, the "!"): those who read traces match on it.
    trace("JVM Lookup: Env-Var " + variableName + " defined (" + *value + ")!");
    return {candidate};
}
