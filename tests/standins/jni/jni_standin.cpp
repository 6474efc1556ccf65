// Stand-in for a Java VM's runtime library: answers the JNI invocation calls and records each one.
//
// Control: the text file <this DLL's path>.control, read at every JNI_GetDefaultJavaVMInitArgs and
// JNI_CreateJavaVM, one key=value per line, every key optional:
//   create_result=<int>        what JNI_CreateJavaVM returns (default 0); the VM and env pointers are
//                              handed out when the result is not negative, else set to null
//   classes=<a;b;...>          the classes FindClass finds (default java/lang/System;java/lang/String)
//   main=0                     GetStaticMethodID finds no method
//   array=0                    NewObjectArray makes no array
//   throw=1                    main ends with an exception
//   exit_in_create=<int>       JNI_CreateJavaVM calls the exit hook of its options with this code
//                              (as a VM that gives up while starting), then goes on as configured
//   abort_in_create=1          the same with the abort hook
// As a VM does, a FindClass that finds nothing, a GetStaticMethodID without the method, a failed
// NewObjectArray and a throwing main leave an exception pending.
//   default_classpath=<text>   1.1 defaults: the classpath field (null when the key is absent)
//   default_max_heap=<int>     1.1 defaults: maxHeapSize (default 16777216)
//   default_min_heap=<int>     1.1 defaults: minHeapSize (default 1048576)
//   default_property=<text>    1.1 defaults: properties = { text, null } (null when the key is absent)
//
// Record: appended to <this DLL's path>.record, one event per line, texts with their control bytes
// and "%" written as %HH (a line feed as %0A, a tab as %09):
//   library <path of this DLL>                       first line written by each loaded copy
//   GetDefaultJavaVMInitArgs version=0x<hex>
//   CreateJavaVM version=0x<hex> nOptions=<n> ignoreUnrecognized=<0|1>    a 1.2 or later record
//   option <optionString>                             each option, in order; the hooks (exit, abort,
//                                                     vfprintf) followed by "hook" or "no hook"
//   CreateJavaVM version=0x10001                      a 1.1 record, followed by its fields:
//   field <name>=<value>                              every numeric field, classpath (or "(null)"),
//                                                     and the hooks as "set" or "null"
//   property <text>                                   each properties entry before the null one
//   properties end                                    the null entry (absent when properties is null)
//   created <result>
//   FindClass <name> found|missing
//   GetStaticMethodID <class> <name> <signature> found|missing
//   NewObjectArray <length> <element class> made|failed
//   SetObjectArrayElement <index> <text>              a string made by NewString shows each
//                                                     non-ASCII UTF-16 unit as \uXXXX
//   CallStaticVoidMethod <class> <method> <argument count>
//   argument <index> <text>                           the array's elements at the time of the call
//   ExceptionDescribe <exception class>               the pending exception, described
//   ExceptionClear
//   JNI call made with exception pending: <call>      any other call while one is pending
//   DestroyJavaVM
#define _JNI_IMPLEMENTATION_
#include <jni.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "launch/jdk11_init_args.h"

namespace {

struct Object {
    std::string text;  // a class's name or a string's bytes
    std::vector<Object*> elements;
};

struct Method {
    std::string className;
    std::string name;
};

// Objects live as long as the loaded library; nothing is ever collected.
std::deque<Object> objects;
std::deque<Method> methods;

Object* newObject(const std::string& text) {
    objects.push_back(Object{text, {}});
    return &objects.back();
}

// The pending exception (a class name), null when none.
Object* pendingException = nullptr;

std::string ownPath() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&newObject), &self);
    char path[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameA(self, path, sizeof(path));
    return std::string(path, length);
}

// Control bytes and "%" as %HH, so that every record stays on one line and backslashes read as themselves.
std::string escape(const char* text) {
    std::string result;
    for (const char* c = text; *c != '\0'; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte < 32 || byte == '%') {
            char encoded[4];
            std::snprintf(encoded, sizeof(encoded), "%%%02X", byte);
            result += encoded;
        } else {
            result += *c;
        }
    }
    return result;
}

std::string hex(jint value) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%lx", static_cast<unsigned long>(value));
    return text;
}

void record(const std::string& line) {
    static bool first = true;
    const std::string path = ownPath() + ".record";
    FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        return;
    }
    if (first) {
        first = false;
        std::fputs(("library " + escape(ownPath().c_str()) + "\n").c_str(), file);
    }
    std::fputs((line + "\n").c_str(), file);
    std::fclose(file);
}

// Every call but the exception calls notes a pending exception, as -Xcheck:jni does.
void checkNoPending(const char* call) {
    if (pendingException != nullptr) {
        record(std::string("JNI call made with exception pending: ") + call);
    }
}

void raise(const char* exceptionClass) { pendingException = newObject(exceptionClass); }

std::map<std::string, std::string> readControl() {
    std::map<std::string, std::string> control;
    FILE* file = std::fopen((ownPath() + ".control").c_str(), "rb");
    if (file == nullptr) {
        return control;
    }
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) {
        text.append(buffer, n);
    }
    std::fclose(file);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            control[line.substr(0, equals)] = line.substr(equals + 1);
        }
        start = end + 1;
    }
    return control;
}

std::map<std::string, std::string> control;

std::string setting(const std::string& key, const std::string& fallback) {
    const auto found = control.find(key);
    return found == control.end() ? fallback : found->second;
}

bool classExists(const std::string& name) {
    const std::string list = setting("classes", "java/lang/System;java/lang/String") + ";";
    std::size_t start = 0;
    for (std::size_t end; (end = list.find(';', start)) != std::string::npos; start = end + 1) {
        if (list.compare(start, end - start, name) == 0 && !name.empty()) {
            return true;
        }
    }
    return false;
}

jclass JNICALL findClass(JNIEnv*, const char* name) {
    checkNoPending("FindClass");
    const bool found = classExists(name);
    record("FindClass " + escape(name) + (found ? " found" : " missing"));
    if (!found) {
        raise("java/lang/NoClassDefFoundError");
    }
    return found ? reinterpret_cast<jclass>(newObject(name)) : nullptr;
}

jstring JNICALL newStringUTF(JNIEnv*, const char* bytes) {
    checkNoPending("NewStringUTF");
    return reinterpret_cast<jstring>(newObject(bytes));
}

// A string made from UTF-16 keeps its ASCII units as they are and writes every other unit as \uXXXX.
jstring JNICALL newString(JNIEnv*, const jchar* units, jsize length) {
    checkNoPending("NewString");
    std::string text;
    for (jsize i = 0; i < length; ++i) {
        if (units[i] < 0x80) {
            text += static_cast<char>(units[i]);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04X", static_cast<unsigned>(units[i]));
            text += escaped;
        }
    }
    return reinterpret_cast<jstring>(newObject(text));
}

jmethodID JNICALL getStaticMethodID(JNIEnv*, jclass cls, const char* name, const char* signature) {
    checkNoPending("GetStaticMethodID");
    const std::string className = cls != nullptr ? reinterpret_cast<Object*>(cls)->text : "(null)";
    const bool found = setting("main", "1") != "0";
    record("GetStaticMethodID " + escape(className.c_str()) + " " + escape(name) + " " + escape(signature) +
           (found ? " found" : " missing"));
    if (!found) {
        raise("java/lang/NoSuchMethodError");
        return nullptr;
    }
    methods.push_back(Method{className, name});
    return reinterpret_cast<jmethodID>(&methods.back());
}

jobjectArray JNICALL newObjectArray(JNIEnv*, jsize length, jclass elementClass, jobject initial) {
    checkNoPending("NewObjectArray");
    const bool made = setting("array", "1") != "0" && length >= 0;
    const std::string className = elementClass != nullptr ? reinterpret_cast<Object*>(elementClass)->text : "(null)";
    record("NewObjectArray " + std::to_string(length) + " " + escape(className.c_str()) + (made ? " made" : " failed"));
    if (!made) {
        raise("java/lang/OutOfMemoryError");
        return nullptr;
    }
    Object* array = newObject("");
    array->elements.assign(static_cast<std::size_t>(length), reinterpret_cast<Object*>(initial));
    return reinterpret_cast<jobjectArray>(array);
}

void JNICALL setObjectArrayElement(JNIEnv*, jobjectArray array, jsize index, jobject value) {
    checkNoPending("SetObjectArrayElement");
    const std::string text = value != nullptr ? reinterpret_cast<Object*>(value)->text : "(null)";
    record("SetObjectArrayElement " + std::to_string(index) + " " + escape(text.c_str()));
    Object* target = reinterpret_cast<Object*>(array);
    if (target != nullptr && index >= 0 && static_cast<std::size_t>(index) < target->elements.size()) {
        target->elements[static_cast<std::size_t>(index)] = reinterpret_cast<Object*>(value);
    }
}

void JNICALL callStaticVoidMethod(JNIEnv*, jclass cls, jmethodID methodID, ...) {
    checkNoPending("CallStaticVoidMethod");
    va_list rest;
    va_start(rest, methodID);
    Object* array = reinterpret_cast<Object*>(va_arg(rest, jobject));
    va_end(rest);
    const Method* method = reinterpret_cast<Method*>(methodID);
    const std::string className = cls != nullptr ? reinterpret_cast<Object*>(cls)->text : "(null)";
    const std::size_t count = array != nullptr ? array->elements.size() : 0;
    record("CallStaticVoidMethod " + escape(className.c_str()) + " " +
           escape(method != nullptr ? method->name.c_str() : "(null)") + " " + std::to_string(count));
    for (std::size_t i = 0; i < count; ++i) {
        const Object* element = array->elements[i];
        record("argument " + std::to_string(i) + " " + escape(element != nullptr ? element->text.c_str() : "(null)"));
    }
    if (setting("throw", "0") == "1") {
        raise("java/lang/IllegalStateException");
    }
}

jthrowable JNICALL exceptionOccurred(JNIEnv*) { return reinterpret_cast<jthrowable>(pendingException); }

jboolean JNICALL exceptionCheck(JNIEnv*) { return pendingException != nullptr ? JNI_TRUE : JNI_FALSE; }

void JNICALL exceptionDescribe(JNIEnv*) {
    if (pendingException != nullptr) {
        record("ExceptionDescribe " + pendingException->text);
    }
}

void JNICALL exceptionClear(JNIEnv*) {
    record("ExceptionClear");
    pendingException = nullptr;
}

void JNICALL deleteLocalRef(JNIEnv*, jobject) {}

jint JNICALL destroyJavaVM(JavaVM*) {
    checkNoPending("DestroyJavaVM");
    record("DestroyJavaVM");
    return JNI_OK;
}

JNINativeInterface_ makeEnvTable() {
    JNINativeInterface_ table{};
    table.FindClass = findClass;
    table.NewStringUTF = newStringUTF;
    table.NewString = newString;
    table.GetStaticMethodID = getStaticMethodID;
    table.NewObjectArray = newObjectArray;
    table.SetObjectArrayElement = setObjectArrayElement;
    table.CallStaticVoidMethod = callStaticVoidMethod;
    table.ExceptionOccurred = exceptionOccurred;
    table.ExceptionCheck = exceptionCheck;
    table.ExceptionDescribe = exceptionDescribe;
    table.ExceptionClear = exceptionClear;
    table.DeleteLocalRef = deleteLocalRef;
    return table;
}

JNIInvokeInterface_ makeVMTable() {
    JNIInvokeInterface_ table{};
    table.DestroyJavaVM = destroyJavaVM;
    return table;
}

const JNINativeInterface_ envTable = makeEnvTable();
const JNIInvokeInterface_ vmTable = makeVMTable();
JNIEnv_ theEnv{&envTable};
JavaVM_ theVM{&vmTable};

std::string numberOf(jint value) { return std::to_string(value); }

void recordInitArgs11(const JDK1_1InitArgs& args) {
    record("CreateJavaVM version=" + hex(args.version));
    record("field checkSource=" + numberOf(args.checkSource));
    record("field nativeStackSize=" + numberOf(args.nativeStackSize));
    record("field javaStackSize=" + numberOf(args.javaStackSize));
    record("field minHeapSize=" + numberOf(args.minHeapSize));
    record("field maxHeapSize=" + numberOf(args.maxHeapSize));
    record("field verifyMode=" + numberOf(args.verifyMode));
    record("field classpath=" + (args.classpath != nullptr ? escape(args.classpath) : std::string("(null)")));
    record(std::string("field vfprintf=") + (args.vfprintf != nullptr ? "set" : "null"));
    record(std::string("field exit=") + (args.exit != nullptr ? "set" : "null"));
    record(std::string("field abort=") + (args.abort != nullptr ? "set" : "null"));
    record("field enableClassGC=" + numberOf(args.enableClassGC));
    record("field enableVerboseGC=" + numberOf(args.enableVerboseGC));
    record("field disableAsyncGC=" + numberOf(args.disableAsyncGC));
    record("field verbose=" + numberOf(args.verbose));
    record("field debugging=" + numberOf(args.debugging));
    record("field debugPort=" + numberOf(args.debugPort));
    if (args.properties != nullptr) {
        for (char** entry = args.properties; *entry != nullptr; ++entry) {
            record("property " + escape(*entry));
        }
        record("properties end");
    }
}

}  // namespace

extern "C" {

#ifndef KARVELO_STANDIN_WITHOUT_DEFAULT_ARGS
JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void* args) {
    control = readControl();
    const jint version = *static_cast<jint*>(args);
    record("GetDefaultJavaVMInitArgs version=" + hex(version));
    if (version == JNI_VERSION_1_1) {
        // Kept for the whole life of the library: the defaults point into them.
        static std::string defaultClassPath;
        static std::string defaultProperty;
        static char* defaultProperties[2] = {nullptr, nullptr};
        JDK1_1InitArgs& initArgs = *static_cast<JDK1_1InitArgs*>(args);
        initArgs.checkSource = 0;
        initArgs.nativeStackSize = 131072;
        initArgs.javaStackSize = 409600;
        initArgs.minHeapSize = std::atoi(setting("default_min_heap", "1048576").c_str());
        initArgs.maxHeapSize = std::atoi(setting("default_max_heap", "16777216").c_str());
        initArgs.verifyMode = 1;
        initArgs.enableClassGC = 1;
        initArgs.enableVerboseGC = 0;
        initArgs.disableAsyncGC = 0;
        initArgs.verbose = 0;
        initArgs.debugging = JNI_FALSE;
        initArgs.debugPort = 0;
        initArgs.classpath = nullptr;
        if (control.count("default_classpath") != 0) {
            defaultClassPath = control["default_classpath"];
            initArgs.classpath = defaultClassPath.data();
        }
        initArgs.properties = nullptr;
        if (control.count("default_property") != 0) {
            defaultProperty = control["default_property"];
            defaultProperties[0] = defaultProperty.data();
            initArgs.properties = defaultProperties;
        }
        return JNI_OK;
    }
    return version >= JNI_VERSION_1_2 ? JNI_OK : JNI_EVERSION;
}
#endif

JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** vm, void** env, void* args) {
    control = readControl();
    const jint version = *static_cast<jint*>(args);
    void(JNICALL * exitHook)(jint) = nullptr;
    void(JNICALL * abortHook)() = nullptr;
    if (version == JNI_VERSION_1_1) {
        recordInitArgs11(*static_cast<JDK1_1InitArgs*>(args));
    } else {
        const JavaVMInitArgs& initArgs = *static_cast<JavaVMInitArgs*>(args);
        record("CreateJavaVM version=" + hex(initArgs.version) + " nOptions=" + numberOf(initArgs.nOptions) +
               " ignoreUnrecognized=" + numberOf(initArgs.ignoreUnrecognized));
        for (jint i = 0; i < initArgs.nOptions; ++i) {
            const JavaVMOption& option = initArgs.options[i];
            if (std::string(option.optionString) == "exit" && control.count("exit_in_create") != 0) {
                exitHook = reinterpret_cast<void(JNICALL*)(jint)>(option.extraInfo);
            }
            if (std::string(option.optionString) == "abort" && control.count("abort_in_create") != 0) {
                abortHook = reinterpret_cast<void(JNICALL*)()>(option.extraInfo);
            }
            const std::string name = option.optionString;
            const bool hook = name == "exit" || name == "abort" || name == "vfprintf";
            record("option " + escape(option.optionString) +
                   (hook ? (option.extraInfo != nullptr ? " hook" : " no hook") : ""));
        }
    }
    if (exitHook != nullptr) {
        record("calling the exit hook");
        exitHook(std::atoi(setting("exit_in_create", "0").c_str()));
    }
    if (abortHook != nullptr) {
        record("calling the abort hook");
        abortHook();
    }
    const jint result = std::atoi(setting("create_result", "0").c_str());
    record("created " + numberOf(result));
    *vm = result >= 0 ? &theVM : nullptr;
    *env = result >= 0 ? static_cast<void*>(&theEnv) : nullptr;
    return result;
}

}  // extern "C"
