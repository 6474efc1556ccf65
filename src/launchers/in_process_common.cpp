// What the two in-process launches share: the loaded VM exports and the call of the application's main.
#include "launchers/in_process_common.h"

#include "trace/trace_console.h"

namespace InProcess {

// Looks up both exported entry points by name and fills `exports` either way; true only when both
// are found, so a library lacking either is not used as a VM.
bool findExports(platform::LibraryHandle library, VMExports& exports) {
    exports.createJavaVM =
        reinterpret_cast<CreateJavaVMFunction>(platform::findLibraryFunction(library, "JNI_CreateJavaVM"));
    exports.getDefaultJavaVMInitArgs = reinterpret_cast<GetDefaultJavaVMInitArgsFunction>(
        platform::findLibraryFunction(library, "JNI_GetDefaultJavaVMInitArgs"));
    return exports.createJavaVM != nullptr && exports.getDefaultJavaVMInitArgs != nullptr;
}

// Run on a created VM before the main class is searched: a null from FindClass means even the core
// classes are not reachable.
bool systemClassFound(JNIEnv* env) {
    if (env->functions->FindClass(env, "java/lang/System") == nullptr) {
        trace("java.lang.system NOT FOUND");
        return false;
    }
    trace("FOUND java.lang.system !");
    return true;
}

// FindClass expects slashes, so callers replace dots first; an absent class is traced and null is
// returned.
jclass findMainClass(JNIEnv* env, const std::string& className) {
    jclass mainClass = env->functions->FindClass(env, className.c_str());
    if (mainClass == nullptr) {
        trace("Cant find <" + className + "> at all!");
        trace("Can't Find CLASS <" + className + ">");
    }
    return mainClass;
}

bool callMain(JNIEnv* env, jclass mainClass, const std::vector<std::string>& arguments) {
    const JNINativeInterface_* jni = env->functions;
    jstring emptyText = jni->NewStringUTF(env, "");
    jmethodID mainMethod = jni->GetStaticMethodID(env, mainClass, "main", "([Ljava/lang/String;)V");
    jclass stringClass = jni->FindClass(env, "java/lang/String");
    // Each element starts as the empty string and is then replaced in order; no arguments gives an
    // array of length 0.
    jobjectArray array = jni->NewObjectArray(env, static_cast<jsize>(arguments.size()), stringClass, emptyText);
    // The array is filled before main is known to exist; a missing array is reported with it.
    if (array != nullptr) {
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            jni->SetObjectArrayElement(env, array, static_cast<jsize>(i), jni->NewStringUTF(env, arguments[i].c_str()));
        }
    }
    // A missing main method and a failed array take the same trace and return false before any
    // call.
    if (mainMethod == nullptr || array == nullptr) {
        trace("Can't find method !");
        return false;
    }
    // True once main has been called; an exception it threw is not checked here.
    jni->CallStaticVoidMethod(env, mainClass, mainMethod, array);
    trace("VM CALLED !!");
    return true;
}

}  // namespace InProcess
