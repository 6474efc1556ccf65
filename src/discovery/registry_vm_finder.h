// The VMs that installers registered (Windows registry) or installed in the standard VM directories (POSIX).
#pragma once

#include <string>
#include <vector>

#include "launch/vm_candidate.h"
#include "platform/registry.h"

class RegistryVmFinder {
public:
    // The runtime-environment VMs, then the development-kit VMs, then those of the standard VM
    // directories, sorted newest version first; equal versions keep that order.
    static std::vector<VmCandidate> findAll();

    // The VMs registered under one key, in the registry's enumeration order: one per sub-key
    // (named by its version) that has a "RuntimeLib" or a "JavaHome" value.
    static std::vector<VmCandidate> findUnderKey(platform::RegistryRoot root, const std::string& keyPath);

    // The VMs of the standard VM directories, in their order, with the version of their release file.
    static std::vector<VmCandidate> fromInstalled(const std::vector<platform::InstalledVm>& installed);
};
