// What the two in-process launches share: the loaded VM exports and the call of the application's main.
#include "launch/in_process_common.h"

#include "format/utf8.h"
#include "launch/in_process.h"
#include "platform/process.h"
#include "trace/trace_console.h"

namespace InProcess {

namespace {
// Set once by noteVmCreation and cleared only by the test reset; a VM destroyed cleanly still
// keeps later launches from creating another.
bool vmCreationCalled = false;
// True from just before JNI_CreateJavaVM until DestroyJavaVM returns; a failed creation never
// clears it, since the VM may have started threads.
bool vmMayRun = false;
}  // namespace

// Only reads the flag: the way closes when JNI_CreateJavaVM is called, so a launch that stops
// earlier (no library, no exports) leaves it open for the next candidate.
bool mayCreateVm() {
    if (vmCreationCalled) {
        trace("Can't create VM: this process already created one");
        return false;
    }
    return true;
}

void noteVmCreation() {
    vmCreationCalled = true;
    vmMayRun = true;
}

void noteVmDestroyed() { vmMayRun = false; }

bool vmLeftInThisProcess() { return vmMayRun; }

void forgetVmCreationForTests() {
    vmCreationCalled = false;
    vmMayRun = false;
}

// Both lookups always run, so a failure may leave one pointer set; callers go by the result alone.
bool findExports(platform::LibraryHandle library, VmExports& exports) {
    exports.createJavaVM =
        reinterpret_cast<CreateJavaVMFunction>(platform::findLibraryFunction(library, "JNI_CreateJavaVM"));
    exports.getDefaultJavaVMInitArgs = reinterpret_cast<GetDefaultJavaVMInitArgsFunction>(
        platform::findLibraryFunction(library, "JNI_GetDefaultJavaVMInitArgs"));
    return exports.createJavaVM != nullptr && exports.getDefaultJavaVMInitArgs != nullptr;
}

// The local reference from ExceptionOccurred is deleted after clearing, so calls made in the
// argument loop do not pile references up in the frame.
bool exceptionRaised(JNIEnv* env) {
    jthrowable pending = env->functions->ExceptionOccurred(env);
    if (pending == nullptr) {
        return false;
    }
    env->functions->ExceptionDescribe(env);
    env->functions->ExceptionClear(env);
    env->functions->DeleteLocalRef(env, pending);
    return true;
}

// The exception is cleared before the null check, so the traces and the detach in the caller's
// failure path run with none pending.
bool systemClassFound(JNIEnv* env) {
    const jclass system = env->functions->FindClass(env, "java/lang/System");
    exceptionRaised(env);
    if (system == nullptr) {
        trace("java.lang.system NOT FOUND");
        return false;
    }
    trace("FOUND java.lang.system !");
    return true;
}

jclass findMainClass(JNIEnv* env, const std::string& className) {
    jclass mainClass = env->functions->FindClass(env, className.c_str());
    exceptionRaised(env);
    if (mainClass == nullptr) {
        trace("Cant find <" + className + "> at all!");
        trace("Can't Find CLASS <" + className + ">");
    }
    return mainClass;
}

MainOutcome callMain(JNIEnv* env, jclass mainClass, const std::vector<std::string>& arguments,
                     const LaunchSettings& settings, UncaughtException uncaught) {
    const JNINativeInterface_* jni = env->functions;
    // Every slot of the new array starts as this string, so a slot whose argument string could not
    // be made holds "" rather than null.
    jstring emptyText = jni->NewStringUTF(env, "");
    exceptionRaised(env);
    jmethodID mainMethod = jni->GetStaticMethodID(env, mainClass, "main", "([Ljava/lang/String;)V");
    exceptionRaised(env);
    jclass stringClass = jni->FindClass(env, "java/lang/String");
    exceptionRaised(env);
    jobjectArray array = nullptr;
    if (stringClass != nullptr) {
        // Zero arguments give an empty array, which main still receives.
        array = jni->NewObjectArray(env, static_cast<jsize>(arguments.size()), stringClass, emptyText);
        exceptionRaised(env);
    }
    // The array is filled before main is known to exist; a missing array is reported with it.
    if (array != nullptr) {
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            // From UTF-16: NewStringUTF would read the bytes as modified UTF-8 and change any other text.
            const std::u16string units = format::toUtf16(arguments[i]);
            jstring argument =
                jni->NewString(env, reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
            exceptionRaised(env);
            jni->SetObjectArrayElement(env, array, static_cast<jsize>(i), argument);
            exceptionRaised(env);
        }
    }
    if (mainMethod == nullptr || array == nullptr) {
        trace("Can't find method !");
        return MainOutcome::notCalled;
    }
    // main runs inside the launcher, so the started hook gets this process's own id.
    settings.started(platform::currentProcessId());
    jni->CallStaticVoidMethod(env, mainClass, mainMethod, array);
    bool threw = false;
    if (uncaught == UncaughtException::described) {
        threw = exceptionRaised(env);
    } else {
        // The exception stays pending on purpose: runMain's DetachCurrentThread then hands it to
        // the thread's uncaught-exception handler.
        jthrowable pending = jni->ExceptionOccurred(env);
        threw = pending != nullptr;
    }
    trace("VM CALLED !!");
    return threw ? MainOutcome::threw : MainOutcome::returned;
}

}  // namespace InProcess
