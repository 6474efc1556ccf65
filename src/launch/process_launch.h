// The child-process launch of a Sun VM: version check and probe, the choice of tool, the command line.
#pragma once

#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "launch/launch_kinds.h"
#include "launch/launch_outcome.h"
#include "launch/vm_candidate.h"

namespace ProcessLaunch {

// Starts the application as a child of one of the candidate's tools, waits until it has ended.
// Learns the version first when it is unset, and keeps it in `candidate`.
LaunchOutcome runAsChild(VmCandidate& candidate, const Configuration& configuration, ResourceManager& archive,
                         const LaunchSettings& settings);

// What the tries of one VM's tools differ in by its generation.
struct ToolOrder {
    const char* tools[2];  // the suffixes under the VM's home, in the order tried
    HomeArchives homeArchives;
    VmGeneration generation;
};

// Tries the candidate's tools in order until one starts.
LaunchOutcome runTools(const VmCandidate& candidate, const ToolOrder& order, const Configuration& configuration,
                       ResourceManager& archive, const LaunchSettings& settings);

// Starts `exePath` as a child with the configured class path, properties, heap sizes, main class and
// arguments, and waits until it has ended; not started when it could not be created.
LaunchOutcome runExe(const VmCandidate& candidate, const std::string& exePath, HomeArchives homeArchives,
                     const Configuration& configuration, ResourceManager& archive, const LaunchSettings& settings,
                     VmGeneration generation);

}  // namespace ProcessLaunch
