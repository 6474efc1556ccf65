// The launches called as the search calls them, for a candidate found by `origin`: the tests of the
// child-process and in-process launches share these.
#pragma once

#include <string>

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "launch/in_process.h"
#include "launch/process_launch.h"
#include "launch/vm_candidate.h"

namespace {

// Sets the candidate's `origin` before launching, so the caller's `vm` keeps that origin
// afterwards; the settings are built from `console` and a null second value.
[[maybe_unused]] LaunchOutcome runAsChild(VmCandidate& vm, const Configuration& config, ResourceManager& store,
                                          ConsoleUse console, const std::string& origin) {
    vm.origin = origin;
    return ProcessLaunch::runAsChild(vm, config, store, {console, nullptr});
}
// Passes the exe path, home archives and generation through unchanged to the child-process launch,
// after setting the origin as runAsChild does.
[[maybe_unused]] LaunchOutcome runExe(VmCandidate& vm, const std::string& exePath, HomeArchives homeArchives,
                                      const Configuration& config, ResourceManager& store, ConsoleUse console,
                                      VmGeneration generation, const std::string& origin) {
    vm.origin = origin;
    return ProcessLaunch::runExe(vm, exePath, homeArchives, config, store, {console, nullptr}, generation);
}
// Uses the in-process run with default-constructed settings, so no hook such as onStarted is
// called.
[[maybe_unused]] LaunchOutcome run(VmCandidate& vm, const Configuration& config, ResourceManager& store,
                                   const std::string& origin) {
    vm.origin = origin;
    return InProcess::run(vm, config, store, {});
}
// Fixes the generation to vm12Plus; runInProcess11 below differs only in using vm11.
[[maybe_unused]] LaunchOutcome runInProcess(VmCandidate& vm, const Configuration& config, ResourceManager& store,
                                            const std::string& origin) {
    vm.origin = origin;
    return InProcess::runInProcess(vm, config, store, {}, VmGeneration::vm12Plus);
}
[[maybe_unused]] LaunchOutcome runInProcess11(VmCandidate& vm, const Configuration& config, ResourceManager& store,
                                              const std::string& origin) {
    vm.origin = origin;
    return InProcess::runInProcess(vm, config, store, {}, VmGeneration::vm11);
}

}  // namespace
