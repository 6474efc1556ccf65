// In-process start of the application through the runtime library of a 1.2 or later VM.
#include <jni.h>

#include <string>
#include <vector>

#include "launchers/application_exit.h"
#include "launchers/in_process_common.h"
#include "launchers/launch_plan.h"
#include "launchers/launch_rules.h"
#include "launchers/sun_jvm_launcher.h"
#include "launchers/vm_output.h"
#include "platform/library.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace {

// The VM's exit hook: System.exit, or a creation the VM gives up on (the VM then never returns to
// the launcher). The VM expects the hook to end the process.
void JNICALL vmExitHook(jint code) { ApplicationExit::vmEndsProcess(code); }

// The VM's abort hook: a fatal error, or (in some VMs) a creation given up. The VM aborts after it
// returns, so the process's end is taken here, at once.
void JNICALL vmAbortHook() { ApplicationExit::vmAborts(); }

}  // namespace

bool SunJVMLauncher::run(ResourceManager& resourceManager, const std::string& origin) {
    if (!version.isValid() || !LaunchRules::VersionBounds::read(resourceManager).admits(version)) {
        return false;
    }
    trace("Launching " + toString());
    if (VersionNumber("1.2") <= version) {
        trace("RUNNING L VM " + version.toString());
        return runInProcess(resourceManager, origin);
    }
    if (VersionNumber("1.1") <= version) {
        trace("RUNNING L VM11 = " + version.toString());
        return runInProcess11(resourceManager, origin);
    }
    return false;
}

bool SunJVMLauncher::runInProcess(ResourceManager& resourceManager, const std::string& origin) {
    // The class path is read (and its entries traced) only once the library is there.
    LaunchPlan plan =
        LaunchPlan::withoutClassPath(resourceManager, {origin, SpawnType::inProcess, VMGeneration::vm12Plus, ""});
    const std::vector<std::string> arguments = argumentList(plan);
    for (const std::string& argument : arguments) {
        trace("ARG:: <" + argument + ">");
    }

    if (!InProcess::mayCreateVm()) {
        return false;
    }
    // A 32-bit library under a 64-bit launcher (or the other way) is never loaded: the load would
    // fail with the system's own error, or worse, be taken for a VM that cannot start.
    if (!platform::libraryFitsThisProcess(runtimeLibPath)) {
        trace("Not a runtime library for this architecture: " + runtimeLibPath);
        trace("CAN'T LOAD DLL");
        return false;
    }
    platform::LibraryHandle library = platform::loadLibrary(runtimeLibPath);
    if (library == nullptr) {
        trace("CAN'T LOAD DLL");
        return false;
    }
    trace("VM12 LOADED!");
    InProcess::VMExports exports;
    if (!InProcess::findExports(library, exports)) {
        return false;
    }
    trace("CREATEJAVAVM FN LOADED");

    plan.readClassPath(resourceManager, "");
    plan.usePathsFor(PathUse::inProcessOption);
    JniOptions options(plan);
    trace("Classpath: " + options.classPathOption());
    JavaVMInitArgs initArgs{};
    options.writeInto(initArgs);
    // The hooks follow the launcher's options; they carry functions, not texts.
    std::vector<JavaVMOption> withHooks(initArgs.options, initArgs.options + initArgs.nOptions);
    withHooks.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&VmOutput::printHook)});
    withHooks.push_back({const_cast<char*>("exit"), reinterpret_cast<void*>(&vmExitHook)});
    withHooks.push_back({const_cast<char*>("abort"), reinterpret_cast<void*>(&vmAbortHook)});
    initArgs.options = withHooks.data();
    initArgs.nOptions = static_cast<jint>(withHooks.size());
    trace("OPTIONS SET!");

    initArgs.version = JNI_VERSION_1_2;
    initArgs.ignoreUnrecognized = JNI_FALSE;
    exports.getDefaultJavaVMInitArgs(&initArgs);

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    InProcess::noteVmCreation();
    if (exports.createJavaVM(&vm, reinterpret_cast<void**>(&env), &initArgs) != 0) {
        trace("Can't create VM");
        return false;
    }
    trace("VM Created !!");

    // From here on a failure leaves the VM alive: a VM cannot be created twice in one process anyway.
    if (!InProcess::systemClassFound(env)) {
        return false;
    }
    const std::string className = StringTools::replaceAll(plan.mainClass, ".", "/");
    trace("Look for " + className);
    jclass mainClassRef = InProcess::findMainClass(env, className);
    if (mainClassRef == nullptr) {
        return false;
    }
    trace("CLASS FOUND");
    const InProcess::MainOutcome outcome = InProcess::callMain(env, mainClassRef, arguments);
    if (outcome == InProcess::MainOutcome::notCalled) {
        return false;
    }
    // As the java tool ends: 1 after an uncaught exception.
    ApplicationExit::record(outcome == InProcess::MainOutcome::threw ? 1 : 0);
    vm->functions->DestroyJavaVM(vm);
    trace("VM DESTROYED !!");
    return true;
}
