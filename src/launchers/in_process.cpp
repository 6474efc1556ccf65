// In-process start of the application through the runtime library of a 1.2 or later VM.
#include <jni.h>

#include <string>
#include <vector>

#include "launchers/in_process_common.h"
#include "launchers/launch_rules.h"
#include "launchers/sun_jvm_launcher.h"
#include "platform/conventions.h"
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
    // The archive copy comes first, so every attempt writes one whatever fails later.
    const std::string archivePath = resourceManager.saveJarInTempFile();
    const std::string mainClass = resourceManager.getProperty("mainclassname");
    const std::vector<std::string> arguments = InProcess::splitArguments(resourceManager.getProperty("arguments"));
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

    std::vector<std::string> optionTexts;
    for (const std::string& assignment : InProcess::propertyAssignments(resourceManager, origin)) {
        optionTexts.push_back("-D" + assignment);
    }
    // No blank after the size: the VM takes it as part of the number and refuses to start.
    const std::string maxHeap = resourceManager.getProperty("maxheap");
    if (!maxHeap.empty()) {
        optionTexts.push_back("-Xmx" + heapSizeText(StringTools::parseInt(maxHeap)));
    }
    const std::string initialHeap = resourceManager.getProperty("initialheap");
    if (!initialHeap.empty()) {
        optionTexts.push_back("-Xms" + heapSizeText(StringTools::parseInt(initialHeap)));
    }
    // Unquoted: the VM keeps quote characters as part of the first and last entries.
    const std::string classPathOption =
        "-Djava.class.path=" + archivePath + platform::classPathSeparator + resourceManager.getClassPathText();
    trace("Classpath: " + classPathOption);
    optionTexts.insert(optionTexts.begin(), classPathOption);

    std::vector<JavaVMOption> options(optionTexts.size());
    for (std::size_t i = 0; i < optionTexts.size(); ++i) {
        options[i].optionString = optionTexts[i].data();
        options[i].extraInfo = nullptr;
    }
    trace("OPTIONS SET!");

    JavaVMInitArgs initArgs{};
    initArgs.version = JNI_VERSION_1_2;
    initArgs.nOptions = static_cast<jint>(options.size());
    initArgs.options = options.data();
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
    const std::string className = StringTools::replaceAll(mainClass, ".", "/");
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
