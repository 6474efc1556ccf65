// What the two in-process launches share: the loaded VM exports and the call of the application's main.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "platform/library.h"

namespace InProcess {

using CreateJavaVMFunction = jint(JNICALL*)(JavaVM** vm, void** env, void* args);
using GetDefaultJavaVMInitArgsFunction = jint(JNICALL*)(void* args);

struct VMExports {
    CreateJavaVMFunction createJavaVM = nullptr;
    GetDefaultJavaVMInitArgsFunction getDefaultJavaVMInitArgs = nullptr;
};

// Both invocation exports of `library`; false when either is missing.
bool findExports(platform::LibraryHandle library, VMExports& exports);

// Whether the new VM can load java/lang/System; traces the outcome.
bool systemClassFound(JNIEnv* env);

// The main class looked up by its slash name; null (with the failure traces) when the VM has none.
jclass findMainClass(JNIEnv* env, const std::string& className);

// Builds the String[] of the arguments, calls the static main of `mainClass` and traces the return;
// false (nothing called) when main or the array is missing.
bool callMain(JNIEnv* env, jclass mainClass, const std::vector<std::string>& arguments);

}  // namespace InProcess
