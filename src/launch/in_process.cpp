// The in-process launch of a 1.1 or later VM: one sequence, with the init args of each generation.
#include "launch/in_process.h"

#include <jni.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "launch/application_exit.h"
#include "launch/in_process_common.h"
#include "launch/jdk11_init_args.h"
#include "launch/launch_plan.h"
#include "launch/splash_screen.h"
#include "launch/vm_output.h"
#include "launch/vm_version.h"
#include "platform/conventions.h"
#include "platform/library.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace InProcess {

namespace {

// True while JNI_CreateJavaVM runs; the hooks may be called on any of the VM's threads.
std::atomic<bool> creating{false};

// The VM's exit hook: System.exit, or a creation the VM gives up on (the VM then never returns to
// the launcher). The VM expects the hook to end the process.
void JNICALL vmExitHook(jint code) {
    if (creating) {
        ApplicationExit::vmGivesUpItsStart(code);
    } else {
        ApplicationExit::vmEndsProcess(code);
    }
}

// The VM's abort hook. During the creation it is a VM giving up its start (the JDK's way with a heap
// too small), which then exits with 1. Later it is a fatal error, and the process ends at once.
void JNICALL vmAbortHook() {
    if (creating) {
        ApplicationExit::vmGivesUpItsStart(1);
    } else {
        ApplicationExit::vmAborts();
    }
}

// Calls JNI_CreateJavaVM with `initArgs`, noting the creation for the hooks and the process.
jint createWith(const VmExports& exports, JavaVM*& vm, JNIEnv*& env, void* initArgs) {
    // The signals are the VM's from here on; none may have come to end the launch.
    const bool watched = platform::watchingForEnd();
    if (platform::stopWatchingForEnd() != 0) {
        trace("The launch ends: no VM is created");
        return JNI_ERR;
    }
    noteVmCreation();
    creating = true;
    const jint result = exports.createJavaVM(&vm, reinterpret_cast<void**>(&env), initArgs);
    creating = false;
    // No VM: the search goes on, and the watch with it.
    if (result != JNI_OK && watched) {
        platform::watchForEnd();
    }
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
bool createVm12(const VmExports& exports, LaunchPlan& plan, const Configuration& configuration,
                platform::AnsiCodePage codePage, JavaVM*& vm, JNIEnv*& env) {
    plan.readClassPath(configuration, "");
    // The VM reads "*" as a file name; the java tool expands it for the VMs it starts.
    plan.expandClassPathWildcards();
    plan.usePathsFor(PathUse::inProcessOption, codePage);
    JniOptions options(plan, codePage);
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
    const bool created = createWith(exports, vm, env, &initArgs) == 0;
    VmOutput::creationEnded(created);
    if (!created) {
        trace("Can't create VM");
    }
    return created;
}

// The VM created with the record of a 1.1 VM: its defaults first; only the plan's fields are the launcher's.
bool createVm11(const VmExports& exports, const LaunchPlan& plan, const std::string& libraryPath, JavaVM*& vm,
                JNIEnv*& env) {
    JDK1_1InitArgs initArgs{};
    initArgs.version = JNI_VERSION_1_1;
    exports.getDefaultJavaVMInitArgs(&initArgs);
    Jdk11Settings settings(plan, initArgs.classpath);
    trace("CLASSPATH = " + settings.classPathText());
    settings.writeInto(initArgs);
    // What the VM prints is traced and kept for the account of a failed start.
    initArgs.vfprintf = &VmOutput::printHook;
    const bool created = createWith(exports, vm, env, &initArgs) >= 0;
    VmOutput::creationEnded(created);
    if (!created) {
        trace("Can't create VM " + libraryPath);
    }
    return created;
}

// A size as the java tool reads -Xss: digits, then at most one of the units k, m, g, t in either
// case; 0 when it cannot be read.
std::uint64_t stackSizeValue(const char* text) {
    std::uint64_t value = 0;
    const char* end = text;
    for (; *end >= '0' && *end <= '9' && value < (std::uint64_t(1) << 40); ++end) {
        value = value * 10 + static_cast<std::uint64_t>(*end - '0');
    }
    const char* unit = end[0] == '\0' ? nullptr : std::strchr("kKmMgGtT", end[0]);
    if (end == text || (end[0] != '\0' && (unit == nullptr || end[1] != '\0'))) {
        return 0;
    }
    return unit == nullptr ? value : value << (10 * ((unit - "kKmMgGtT") / 2 + 1));
}

}  // namespace

std::size_t mainThreadStackSize(const std::vector<std::string>& options, const VmExports& exports) {
    // The java tool's least: a smaller stack would overflow before the VM could refuse the size.
    constexpr std::uint64_t least = 64 * 1024;
    std::uint64_t size = 0;
    for (const std::string& option : options) {
        // -XX:ThreadStackSize is in kibibytes.
        const bool kibibytes = option.rfind("-XX:ThreadStackSize=", 0) == 0;
        if (kibibytes || option.rfind("-Xss", 0) == 0) {
            const std::uint64_t value = stackSizeValue(option.c_str() + (kibibytes ? 20 : 4)) << (kibibytes ? 10 : 0);
            size = value > 0 ? std::max(value, least) : size;
        }
    }
    if (size > 0) {
        return static_cast<std::size_t>(std::min<std::uint64_t>(size, std::size_t(-1) / 2));
    }
    // The VM's default for its own threads, asked as the java tool asks: through the 1.1 record, which
    // a later VM fills with that size alone (0 for the system's default).
    JDK1_1InitArgs defaults{};
    defaults.version = JNI_VERSION_1_1;
    exports.getDefaultJavaVMInitArgs(&defaults);
    return defaults.javaStackSize > 0 ? static_cast<std::size_t>(defaults.javaStackSize) : 0;
}

LaunchOutcome run(const VmCandidate& candidate, const Configuration& configuration, ResourceManager& archive,
                  const LaunchSettings& settings) {
    const VersionNumber& version = candidate.version;
    if (!version.isValid() || !VmVersion::Bounds::read(configuration).admits(version)) {
        return LaunchOutcome::notStarted();
    }
    trace("Launching " + toString(candidate));
    if (VersionNumber("1.2") <= version) {
        // Kept as traces have always read it, terse as it is: those who read traces match on it.
        trace("RUNNING L VM " + version.toString());
        return runInProcess(candidate, configuration, archive, settings, VmGeneration::vm12Plus);
    }
    if (VersionNumber("1.1") <= version) {
        // Kept as traces have always read it, terse as it is: those who read traces match on it.
        trace("RUNNING L VM11 = " + version.toString());
        return runInProcess(candidate, configuration, archive, settings, VmGeneration::vm11);
    }
    return LaunchOutcome::notStarted();
}

namespace {

// What runs on the VM's main thread once the VM is there: the main class looked up, main called, the
// VM destroyed. A failure leaves the VM alive (a VM cannot be created twice in one process anyway),
// with this thread detached from it.
LaunchOutcome runMain(JavaVM* vm, JNIEnv* env, const LaunchPlan& plan, const std::vector<std::string>& arguments,
                      const LaunchSettings& settings, VmGeneration generation, UncaughtException uncaught) {
    const bool vm11 = generation == VmGeneration::vm11;
    const auto fail = [vm] {
        SplashScreen::closeInProcess();
        vm->functions->DetachCurrentThread(vm);
        return LaunchOutcome::notStarted();
    };
    if (!systemClassFound(env)) {
        return fail();
    }
    const std::string className = StringTools::replaceAll(plan.mainClass, ".", "/");
    if (!vm11) {
        trace("Look for " + className);
    }
    jclass mainClassRef = findMainClass(env, className);
    if (mainClassRef == nullptr) {
        return fail();
    }
    trace(vm11 ? "CLASS " + className + " FOUND" : std::string("CLASS FOUND"));
    const MainOutcome outcome = callMain(env, mainClassRef, arguments, settings, uncaught);
    if (outcome == MainOutcome::notCalled) {
        return fail();
    }
    if (!vm11) {
        // As the java tool ends main's thread: detached first, which hands an exception left by main
        // to the thread's uncaught-exception handler; then the VM waits for the application's other
        // threads.
        vm->functions->DetachCurrentThread(vm);
    }
    vm->functions->DestroyJavaVM(vm);
    noteVmDestroyed();
    if (!vm11) {
        trace("VM DESTROYED !!");
    }
    // As the java tool ends: 1 after an uncaught exception.
    return LaunchOutcome::ranWith(outcome == MainOutcome::threw ? 1 : 0);
}

}  // namespace

LaunchOutcome runInProcess(const VmCandidate& candidate, const Configuration& configuration, ResourceManager& archive,
                           const LaunchSettings& settings, VmGeneration generation) {
    const bool vm11 = generation == VmGeneration::vm11;
    // VMs before 19 read their option texts in the system's code page, later ones in the process's.
    const platform::AnsiCodePage codePage =
        VersionNumber("19") <= candidate.version ? platform::AnsiCodePage::process : platform::AnsiCodePage::system;
    const LaunchRequest request{candidate.origin, SpawnType::inProcess, generation, ""};
    // A 1.2 VM's class path is read (and its entries traced) only once the library is there.
    LaunchPlan plan = vm11 ? LaunchPlan::make(configuration, archive, request)
                           : LaunchPlan::withoutClassPath(configuration, archive, request);
    if (vm11) {
        plan.usePathsFor(PathUse::inProcessOption, codePage);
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
        // Kept as traces have always read it, shouted as it is: those who read traces match on it.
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
    VmExports exports;
    if (!findExports(library, exports)) {
        platform::forgetLibraryDirectory();
        return LaunchOutcome::notStarted();
    }
    // Kept as traces have always read it, shouted as it is: those who read traces match on it.
    trace("CREATEJAVAVM FN LOADED");
    SplashScreen::showInProcess(configuration.splashImage, candidate.home, generation, plan.vmOptions);

    // The -Xss of the options: the launcher's own options hold none.
    const std::size_t stackSize = vm11 ? 0 : mainThreadStackSize(plan.vmOptions, exports);
    // The java tool's VMs before 5 printed an exception left by main themselves.
    const UncaughtException uncaught =
        VersionNumber("1.5") <= candidate.version ? UncaughtException::toTheThread : UncaughtException::described;
    // main runs where the java tool runs it: on a thread of its own whose stack -Xss sizes.
    LaunchOutcome outcome;
    auto onVmThread = [&] {
        JavaVM* vm = nullptr;
        JNIEnv* env = nullptr;
        const bool created =
            vm11 ? createVm11(exports, plan, libraryPath, vm, env)
                 : createVm12(exports, plan, configuration, codePage, vm, env);
        if (!created) {
            SplashScreen::closeInProcess();
            platform::forgetLibraryDirectory();
            return;
        }
        trace("VM Created !!");
        outcome = runMain(vm, env, plan, arguments, settings, generation, uncaught);
    };
    if (!platform::runOnThread(stackSize, onVmThread)) {
        // As the java tool does then.
        trace("No thread of its own for main; it runs on the launcher's thread");
        onVmThread();
    }
    return outcome;
}

}  // namespace InProcess
