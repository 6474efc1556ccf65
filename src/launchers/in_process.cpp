// In-process start of the application through the runtime library of a 1.2 or later VM.
#include <jni.h>

#include <string>
#include <vector>

#include "launchers/in_process_common.h"
#include "launchers/launch_plan.h"
#include "launchers/launch_rules.h"
#include "launchers/sun_jvm_launcher.h"
#include "platform/library.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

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
    JniOptions options(plan);
    trace("Classpath: " + options.classPathOption());
    JavaVMInitArgs initArgs{};
    options.writeInto(initArgs);
    trace("OPTIONS SET!");

    initArgs.version = JNI_VERSION_1_2;
    initArgs.ignoreUnrecognized = JNI_FALSE;
    exports.getDefaultJavaVMInitArgs(&initArgs);

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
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
    if (!InProcess::callMain(env, mainClassRef, arguments)) {
        return false;
    }
    vm->functions->DestroyJavaVM(vm);
    trace("VM DESTROYED !!");
    return true;
}
