// The in-process launch of a 1.1 or later VM: one sequence, with the init args of each generation.
#include "launch/in_process.h"

#include <jni.h>

#include <string>
#include <vector>

#include "launch/application_exit.h"
#include "launch/in_process_common.h"
#include "launch/jdk11_init_args.h"
#include "launch/launch_plan.h"
#include "launch/launch_rules.h"
#include "launch/splash_screen.h"
#include "launch/vm_output.h"
#include "platform/conventions.h"
#include "platform/library.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace InProcess {

namespace {

// The VM's exit hook: System.exit, or a creation the VM gives up on (the VM then never returns to
// the launcher). The VM expects the hook to end the process.
void JNICALL vmExitHook(jint code) { ApplicationExit::vmEndsProcess(code); }

// True while JNI_CreateJavaVM runs.
bool creating = false;

// The VM's abort hook. During the creation it is a VM giving up its start (the JDK's way with a heap
// too small), which then exits with 1: the process ends as through the exit hook, with the console's
// last line and the cleanup. Later it is a fatal error, and the process ends here at once.
void JNICALL vmAbortHook() {
    if (creating) {
        ApplicationExit::vmEndsProcess(1);
    } else {
        ApplicationExit::vmAborts();
    }
}

// Calls JNI_CreateJavaVM with `initArgs`, noting the creation for the hooks and the process.
jint createWith(const VMExports& exports, JavaVM*& vm, JNIEnv*& env, void* initArgs) {
    noteVmCreation();
    creating = true;
    const jint result = exports.createJavaVM(&vm, reinterpret_cast<void**>(&env), initArgs);
    creating = false;
    return result;
}

// The library a 1.1 VM is loaded from: the named one, else the one below its home; "" when neither exists.
std::string vm11Library(const VmCandidate& candidate) {
    if (FileTools::fileExists(candidate.runtimeLibrary)) {
        return candidate.runtimeLibrary;
    }
    if (FileTools::fileExists(candidate.home + platform::vm11LibrarySuffix)) {
        return candidate.home + platform::vm11LibrarySuffix;
    }
    return "";
}

// The VM created with the options of a 1.2-or-later VM: the plan's options, then the launcher's hooks.
bool createVm12(const VMExports& exports, LaunchPlan& plan, const Configuration& configuration, JavaVM*& vm,
                JNIEnv*& env) {
    plan.readClassPath(configuration, "");
    // The VM reads "*" as a file name; the java tool expands it for the VMs it starts.
    plan.expandClassPathWildcards();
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
    if (createWith(exports, vm, env, &initArgs) != 0) {
        trace("Can't create VM");
        return false;
    }
    return true;
}

// The VM created with the record of a 1.1 VM: its defaults first; only the plan's fields are the launcher's.
bool createVm11(const VMExports& exports, const LaunchPlan& plan, const std::string& libraryPath, JavaVM*& vm,
                JNIEnv*& env) {
    JDK1_1InitArgs initArgs{};
    initArgs.version = JNI_VERSION_1_1;
    exports.getDefaultJavaVMInitArgs(&initArgs);
    Jdk11Settings settings(plan, initArgs.classpath);
    trace("CLASSPATH = " + settings.classPathText());
    settings.writeInto(initArgs);
    // What the VM prints is traced and kept for the account of a failed start.
    initArgs.vfprintf = &VmOutput::printHook;
    if (createWith(exports, vm, env, &initArgs) < 0) {
        trace("Can't create VM " + libraryPath);
        return false;
    }
    return true;
}

}  // namespace

LaunchOutcome run(const VmCandidate& candidate, const Configuration& configuration, ResourceManager& archive,
                  const LaunchSettings& settings) {
    const VersionNumber& version = candidate.version;
    if (!version.isValid() || !LaunchRules::VersionBounds::read(configuration).admits(version)) {
        return LaunchOutcome::notStarted();
    }
    trace("Launching " + toString(candidate));
    if (VersionNumber("1.2") <= version) {
        trace("RUNNING L VM " + version.toString());
        return runInProcess(candidate, configuration, archive, settings, VMGeneration::vm12Plus);
    }
    if (VersionNumber("1.1") <= version) {
        trace("RUNNING L VM11 = " + version.toString());
        return runInProcess(candidate, configuration, archive, settings, VMGeneration::vm11);
    }
    return LaunchOutcome::notStarted();
}

LaunchOutcome runInProcess(const VmCandidate& candidate, const Configuration& configuration, ResourceManager& archive,
                           const LaunchSettings& settings, VMGeneration generation) {
    const bool vm11 = generation == VMGeneration::vm11;
    const LaunchRequest request{candidate.origin, SpawnType::inProcess, generation, ""};
    // A 1.2 VM's class path is read (and its entries traced) only once the library is there.
    LaunchPlan plan = vm11 ? LaunchPlan::make(configuration, archive, request)
                           : LaunchPlan::withoutClassPath(configuration, archive, request);
    if (vm11) {
        plan.usePathsFor(PathUse::inProcessOption);
    }
    const std::vector<std::string> arguments = argumentList(plan);
    if (!vm11) {
        for (const std::string& argument : arguments) {
            trace("ARG:: <" + argument + ">");
        }
    }

    if (!mayCreateVm()) {
        return LaunchOutcome::notStarted();
    }
    const std::string libraryPath = vm11 ? vm11Library(candidate) : candidate.runtimeLibrary;
    if (vm11 && libraryPath.empty()) {
        trace("JVM1.1: CAN'T FIND DLL !!!");
        return LaunchOutcome::notStarted();
    }
    // A 1.1 VM's failures name the library.
    const std::string cannotLoad = vm11 ? "CAN'T LOAD DLL " + libraryPath : "CAN'T LOAD DLL";
    // A 32-bit library under a 64-bit launcher (or the other way) is never loaded: the load would
    // fail with the system's own error, or worse, be taken for a VM that cannot start.
    if (!platform::libraryFitsThisProcess(libraryPath)) {
        trace("Not a runtime library for this architecture: " + libraryPath);
        trace(cannotLoad);
        return LaunchOutcome::notStarted();
    }
    platform::LibraryHandle library = platform::loadLibrary(libraryPath);
    if (library == nullptr) {
        trace(cannotLoad);
        return LaunchOutcome::notStarted();
    }
    trace(vm11 ? "VM LOADED!" : "VM12 LOADED!");
    // Without a VM of this library its directory leaves the DLL search path, before the search goes on.
    VMExports exports;
    if (!findExports(library, exports)) {
        platform::forgetLibraryDirectory();
        return LaunchOutcome::notStarted();
    }
    trace("CREATEJAVAVM FN LOADED");
    SplashScreen::showInProcess(configuration.splashImage, candidate.home, generation, plan.vmOptions);

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    const bool created =
        vm11 ? createVm11(exports, plan, libraryPath, vm, env) : createVm12(exports, plan, configuration, vm, env);
    if (!created) {
        SplashScreen::closeInProcess();
        platform::forgetLibraryDirectory();
        return LaunchOutcome::notStarted();
    }
    trace("VM Created !!");

    // From here on a failure leaves the VM alive: a VM cannot be created twice in one process anyway.
    if (!systemClassFound(env)) {
        SplashScreen::closeInProcess();
        return LaunchOutcome::notStarted();
    }
    const std::string className = StringTools::replaceAll(plan.mainClass, ".", "/");
    if (!vm11) {
        trace("Look for " + className);
    }
    jclass mainClassRef = findMainClass(env, className);
    if (mainClassRef == nullptr) {
        SplashScreen::closeInProcess();
        return LaunchOutcome::notStarted();
    }
    trace(vm11 ? "CLASS " + className + " FOUND" : std::string("CLASS FOUND"));
    const MainOutcome outcome = callMain(env, mainClassRef, arguments, settings);
    if (outcome == MainOutcome::notCalled) {
        SplashScreen::closeInProcess();
        return LaunchOutcome::notStarted();
    }
    vm->functions->DestroyJavaVM(vm);
    noteVmDestroyed();
    if (!vm11) {
        trace("VM DESTROYED !!");
    }
    // As the java tool ends: 1 after an uncaught exception.
    return LaunchOutcome::ranWith(outcome == MainOutcome::threw ? 1 : 0);
}

}  // namespace InProcess
