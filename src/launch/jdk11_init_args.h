// The init-args record of the JNI 1.1 invocation interface, which current jni.h files no longer carry.
#pragma once

#include <jni.h>

#include <cstdarg>
#include <cstdio>

extern "C" {

// Field order and types as published for JNI 1.1; the VM reads the record by this layout.
struct JDK1_1InitArgs {
    jint version;

    char** properties;
    jint checkSource;
    jint nativeStackSize;
    jint javaStackSize;
    jint minHeapSize;
    jint maxHeapSize;
    jint verifyMode;
    char* classpath;

    jint(JNICALL* vfprintf)(FILE* fp, const char* format, va_list args);
    void(JNICALL* exit)(jint code);
    void(JNICALL* abort)(void);

    jint enableClassGC;
    jint enableVerboseGC;
    jint disableAsyncGC;
    jint verbose;
    jboolean debugging;
    jint debugPort;
};
}
