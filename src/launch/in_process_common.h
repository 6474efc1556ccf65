// What the two in-process launches share: the loaded VM exports and the call of the application's main.
#pragma once

#include <jni.h>

#include <cstddef>
#include <string>
#include <vector>

#include "launch/launch_outcome.h"
#include "platform/library.h"

namespace InProcess {

using CreateJavaVMFunction = jint(JNICALL*)(JavaVM** vm, void** env, void* args);
using GetDefaultJavaVMInitArgsFunction = jint(JNICALL*)(void* args);

struct VmExports {
    CreateJavaVMFunction createJavaVM = nullptr;
    GetDefaultJavaVMInitArgsFunction getDefaultJavaVMInitArgs = nullptr;
};

// A process can hold one VM in its life: a runtime library refuses a second creation, and the
// creation by another library after a first one crashes the process. So the first call of
// JNI_CreateJavaVM, whatever it answered, closes the in-process way for the rest of the process.
// True, once, for the launch that may create the process's VM; false (traced) for every later one.
bool mayCreateVm();
// Called just before JNI_CreateJavaVM: from then on the process may hold a VM's threads, also after a
// failed creation (a VM starts threads before it can still fail), until DestroyJavaVM has returned.
void noteVmCreation();
// Called when DestroyJavaVM has returned.
void noteVmDestroyed();
// For the stand-in library's tests, whose libraries record calls but keep no VM.
void forgetVmCreationForTests();

// Both invocation exports of `library`; false when either is missing.
bool findExports(platform::LibraryHandle library, VmExports& exports);

// After a JNI call that can raise: when it left an exception pending, the VM prints its stack trace
// on its standard error (as the java tool does) and the exception is cleared, so that no JNI call
// is ever made with one pending. ExceptionOccurred rather than ExceptionCheck: a 1.1 VM has only it.
bool exceptionRaised(JNIEnv* env);

// Whether the new VM can load java/lang/System; traces the outcome.
bool systemClassFound(JNIEnv* env);

// The main class looked up by its slash name; null (with the failure traces) when the VM has none.
jclass findMainClass(JNIEnv* env, const std::string& className);

enum class MainOutcome {
    notCalled,  // no static main(String[]) or no array (traced)
    returned,
    threw,  // main ended with an exception
};

// What becomes of an exception that main leaves.
enum class UncaughtException {
    described,    // its stack trace printed by the VM, then cleared (the java tool before 5)
    toTheThread,  // left pending: detaching the thread hands it to its uncaught-exception handler
};

// Builds the String[] of the arguments, calls the static main of `mainClass` and traces the return.
// The application counts as started (`settings` is told) just before main is called.
MainOutcome callMain(JNIEnv* env, jclass mainClass, const std::vector<std::string>& arguments,
                     const LaunchSettings& settings, UncaughtException uncaught);

// The stack of the thread that creates the VM and runs main, as the java tool sizes it: the last
// -Xss<size> or -XX:ThreadStackSize=<kibibytes> of `options` (at least 64 KiB), else the size the
// VM gives its own threads, asked through the 1.1 init-args record's javaStackSize; 0 for the
// system's default.
std::size_t mainThreadStackSize(const std::vector<std::string>& options, const VmExports& exports);

}  // namespace InProcess
