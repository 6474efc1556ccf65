// In-process start of the application through the runtime library of a 1.1 VM.
#include <jni.h>

#include <string>
#include <vector>

#include "launchers/application_exit.h"
#include "launchers/in_process_common.h"
#include "launchers/jdk11_init_args.h"
#include "launchers/launch_plan.h"
#include "launchers/sun_jvm_launcher.h"
#include "launchers/vm_output.h"
#include "platform/conventions.h"
#include "platform/library.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

bool SunJVMLauncher::runInProcess11(ResourceManager& resourceManager, const std::string& origin) {
    LaunchPlan plan = LaunchPlan::make(resourceManager, {origin, SpawnType::inProcess, VMGeneration::vm11, ""});
    plan.usePathsFor(PathUse::inProcessOption);
    const std::vector<std::string> arguments = argumentList(plan);

    if (!InProcess::mayCreateVm()) {
        return false;
    }
    std::string libraryPath;
    if (FileTools::fileExists(runtimeLibPath)) {
        libraryPath = runtimeLibPath;
    } else if (FileTools::fileExists(javaHome + platform::vm11LibrarySuffix)) {
        libraryPath = javaHome + platform::vm11LibrarySuffix;
    } else {
        trace("JVM1.1: CAN'T FIND DLL !!!");
        return false;
    }
    // A 32-bit library under a 64-bit launcher (or the other way) is never loaded: the load would
    // fail with the system's own error, or worse, be taken for a VM that cannot start.
    if (!platform::libraryFitsThisProcess(libraryPath)) {
        trace("Not a runtime library for this architecture: " + libraryPath);
        trace("CAN'T LOAD DLL " + libraryPath);
        return false;
    }
    platform::LibraryHandle library = platform::loadLibrary(libraryPath);
    if (library == nullptr) {
        trace("CAN'T LOAD DLL " + libraryPath);
        return false;
    }
    trace("VM LOADED!");
    InProcess::VMExports exports;
    if (!InProcess::findExports(library, exports)) {
        return false;
    }
    trace("CREATEJAVAVM FN LOADED");

    // The VM's defaults first; only the fields below are the launcher's.
    JDK1_1InitArgs initArgs{};
    initArgs.version = JNI_VERSION_1_1;
    exports.getDefaultJavaVMInitArgs(&initArgs);
    Jdk11Settings settings(plan, initArgs.classpath);
    trace("CLASSPATH = " + settings.classPathText());
    settings.writeInto(initArgs);
    // What the VM prints is traced and kept for the account of a failed start.
    initArgs.vfprintf = &VmOutput::printHook;

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    InProcess::noteVmCreation();
    if (exports.createJavaVM(&vm, reinterpret_cast<void**>(&env), &initArgs) < 0) {
        trace("Can't create VM " + libraryPath);
        return false;
    }
    trace("VM Created !!");

    if (!InProcess::systemClassFound(env)) {
        return false;
    }
    const std::string className = StringTools::replaceAll(plan.mainClass, ".", "/");
    jclass mainClassRef = InProcess::findMainClass(env, className);
    if (mainClassRef == nullptr) {
        return false;
    }
    trace("CLASS " + className + " FOUND");
    const InProcess::MainOutcome outcome = InProcess::callMain(env, mainClassRef, arguments);
    if (outcome == InProcess::MainOutcome::notCalled) {
        return false;
    }
    // As the java tool ends: 1 after an uncaught exception.
    ApplicationExit::record(outcome == InProcess::MainOutcome::threw ? 1 : 0);
    vm->functions->DestroyJavaVM(vm);
    return true;
}
