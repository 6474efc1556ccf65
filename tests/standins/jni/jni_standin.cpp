// Stand-in for a Java VM's runtime library: answers the JNI invocation calls and records each one.
//
// Where the launcher depends on it, it behaves as the JDK's jvm.dll does: it decodes its option
// strings in the system's ANSI code page (as VMs before 19 do; the process's with
// option_code_page=process, as later ones), opens the files of its class path without delete
// sharing and keeps them open until the process ends, refuses heap and stack sizes it cannot read,
// and prints why it cannot start through the vfprintf hook when one is given (else to standard error).
//
// Control: the text file <this DLL's path>.control, read at every JNI_GetDefaultJavaVMInitArgs and
// JNI_CreateJavaVM, one key=value per line, every key optional:
//   create_result=<int>        what JNI_CreateJavaVM returns (default 0); the VM and env pointers are
//                              handed out when the result is not negative, else set to null
//   start_error=<text>         printed (as the VM's own lines, %0A for a line end) when create_result
//                              is not 0, before the creation ends
//   unrecognized=<a;b;...>     options refused as the VM refuses one it does not know: "Unrecognized
//                              option: <option>" (or "Unrecognized VM option '<name>'" for -XX:),
//                              and the creation fails with -1
//   option_code_page=process   option strings are decoded in the process's ANSI code page rather than
//                              the system's
//   classes=<a;b;...>          the classes FindClass finds (default java/lang/System;java/lang/String)
//   main=0                     GetStaticMethodID finds no method
//   array=0                    NewObjectArray makes no array
//   throw=1                    main ends with an exception
//   exit_in_create=<int>       JNI_CreateJavaVM calls the exit hook of its options with this code
//                              (as a VM that gives up while starting), then goes on as configured
//   abort_in_create=1          the same with the abort hook
//   abort_in_find_class=<name> FindClass of that class calls the abort hook of the creation's options
//                              (as a VM with a fatal error while it runs), then goes on
// As a VM does, a FindClass that finds nothing, a GetStaticMethodID without the method, a failed
// NewObjectArray and a throwing main leave an exception pending.
//   default_classpath=<text>   1.1 defaults: the classpath field (null when the key is absent)
//   default_max_heap=<int>     1.1 defaults: maxHeapSize (default 16777216)
//   default_min_heap=<int>     1.1 defaults: minHeapSize (default 1048576)
//   default_property=<text>    1.1 defaults: properties = { text, null } (null when the key is absent)
// A -Xmx, -Xms or -Xss option whose size is not digits with at most one of the units k, m, g, t
// (either case) is refused as the VM refuses it ("Invalid maximum heap size: <option>", ...), and
// the creation fails with -6.
//
// Record: appended to <this DLL's path>.record, one event per line, in UTF-8, texts with their
// control bytes and "%" written as %HH (a line feed as %0A, a tab as %09):
//   library <path of this DLL>                       first line written by each loaded copy
//   GetDefaultJavaVMInitArgs version=0x<hex>
//   thread stack <bytes>[ (the thread that loaded the library)]   the stack the creating thread
//                                                     reserves, first at each JNI_CreateJavaVM
//   CreateJavaVM version=0x<hex> nOptions=<n> ignoreUnrecognized=<0|1>    a 1.2 or later record
//   option <optionString>                             each option, in order, its bytes as given; the
//                                                     hooks (exit, abort, vfprintf) followed by
//                                                     "hook" or "no hook"
//   decoded <optionString>                            after an option holding a byte beyond ASCII:
//                                                     the text the VM read from it
//   CreateJavaVM version=0x10001                      a 1.1 record, followed by its fields:
//   field <name>=<value>                              every numeric field, classpath (or "(null)"),
//                                                     and the hooks as "set" or "null"
//   property <text>                                   each properties entry before the null one
//   properties end                                    the null entry (absent when properties is null)
//   class path file <entry> found|missing             each entry of the class path, as decoded
//   printed <line>                                    each line the VM printed through the vfprintf hook
//   printed to standard error <line>                  each line it printed without a hook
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
//   DetachCurrentThread
//   uncaught exception handler <exception class>      an exception pending at the detach, handed to
//                                                     the thread's handler, which prints
//                                                     'Exception in thread "main" <class>' on stderr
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

#include "../standin_text.h"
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

// The thread that loaded the library (its static data is made then).
const DWORD loadingThread = GetCurrentThreadId();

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
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&newObject), &self);
    return standin::ownModulePath(self);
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
    FILE* file = standin::openFile(ownPath() + ".record", L"ab");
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
    std::string text;
    if (!standin::readFile(ownPath() + ".control", text)) {
        return control;
    }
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

// The abort hook of the last creation's options; null when none was given.
void(JNICALL* givenAbortHook)() = nullptr;

// The vfprintf hook of the creation under way; null when none was given.
using PrintHook = jint(JNICALL*)(FILE* stream, const char* format, va_list args);
PrintHook printHook = nullptr;
// What was printed since the last line end.
std::string printedPart;

// Prints as the VM prints its messages: through the hook when one was given, else to standard error.
// Each completed line is recorded.
void vmPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    char text[1024];
    std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    if (printHook != nullptr) {
        printHook(stderr, format, args);
    } else {
        std::vfprintf(stderr, format, args);
    }
    va_end(args);
    printedPart += text;
    for (std::size_t end; (end = printedPart.find('\n')) != std::string::npos;) {
        record(std::string(printHook != nullptr ? "printed " : "printed to standard error ") +
               escape(printedPart.substr(0, end).c_str()));
        printedPart.erase(0, end + 1);
    }
}

// The code page the VM reads its option strings in.
UINT optionCodePage() {
    return setting("option_code_page", "system") == "process" ? CP_ACP : standin::systemCodePage();
}

bool beyondAscii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// Looks for each class path file as the VM does, holding those it finds.
void openClassPath(const std::string& classPath, UINT codePage) {
    for (const std::wstring& entry : standin::classPathEntries(standin::decode(classPath, codePage))) {
        record("class path file " + escape(standin::utf8(entry).c_str()) +
               (standin::holdClassPathEntry(entry) ? " found" : " missing"));
    }
}

// Digits and at most one unit letter, as the VM reads a memory size.
bool sizeReadable(const std::string& size) {
    std::size_t digits = 0;
    while (digits < size.size() && size[digits] >= '0' && size[digits] <= '9') {
        ++digits;
    }
    if (digits == 0) {
        return false;
    }
    const std::string unit = size.substr(digits);
    return unit.empty() || (unit.size() == 1 && std::string("kKmMgGtT").find(unit[0]) != std::string::npos);
}

bool listed(const std::string& key, const std::string& item) {
    const std::string list = setting(key, "") + ";";
    std::size_t start = 0;
    for (std::size_t end; (end = list.find(';', start)) != std::string::npos; start = end + 1) {
        if (end > start && list.compare(start, end - start, item) == 0) {
            return true;
        }
    }
    return false;
}

// JNI_OK when the VM takes the option; otherwise it says why and the creation fails with the result.
jint checkOption(const std::string& option, bool ignoreUnrecognized) {
    const struct {
        const char* prefix;
        const char* what;
    } sizes[] = {{"-Xmx", "maximum heap size"}, {"-Xms", "initial heap size"}, {"-Xss", "thread stack size"}};
    for (const auto& size : sizes) {
        if (option.rfind(size.prefix, 0) == 0 && !sizeReadable(option.substr(4))) {
            vmPrint("Invalid %s: %s\n", size.what, option.c_str());
            return JNI_EINVAL;
        }
    }
    if (!ignoreUnrecognized && listed("unrecognized", option)) {
        if (option.rfind("-XX:", 0) == 0) {
            std::string name = option.substr(4);
            if (!name.empty() && (name[0] == '+' || name[0] == '-')) {
                name.erase(0, 1);
            }
            vmPrint("Unrecognized VM option '%s'\n", name.substr(0, name.find('=')).c_str());
        } else {
            vmPrint("Unrecognized option: %s\n", option.c_str());
        }
        return JNI_ERR;
    }
    return JNI_OK;
}

// The configured start error, printed in two parts as the VM prints a message and its line end.
void printStartError() {
    std::string text = setting("start_error", "");
    if (text.empty()) {
        return;
    }
    for (std::size_t at; (at = text.find("%0A")) != std::string::npos;) {
        text.replace(at, 3, "\n");
    }
    vmPrint("%s", text.c_str());
    vmPrint("\n");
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
    if (givenAbortHook != nullptr && setting("abort_in_find_class", "") == name) {
        record("calling the abort hook");
        givenAbortHook();
    }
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

// As the JDK ends a thread that an exception left: the thread's uncaught-exception handler gets it,
// and the default one prints it as the java tool's users see it.
jint JNICALL detachCurrentThread(JavaVM*) {
    record("DetachCurrentThread");
    if (pendingException != nullptr) {
        std::string name = pendingException->text;
        for (char& c : name) {
            c = c == '/' ? '.' : c;
        }
        record("uncaught exception handler " + pendingException->text);
        std::fprintf(stderr, "Exception in thread \"main\" %s\n", name.c_str());
        std::fflush(stderr);
        pendingException = nullptr;
    }
    return JNI_OK;
}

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

JNIInvokeInterface_ makeVmTable() {
    JNIInvokeInterface_ table{};
    table.DestroyJavaVM = destroyJavaVM;
    table.DetachCurrentThread = detachCurrentThread;
    return table;
}

const JNINativeInterface_ envTable = makeEnvTable();
const JNIInvokeInterface_ vmTable = makeVmTable();
JNIEnv_ theEnv{&envTable};
JavaVM_ theVm{&vmTable};

std::string numberOf(jint value) { return std::to_string(value); }

// The stack the creating thread reserves, which the VM's main thread gets.
void recordThreadStack() {
    using Limits = void(WINAPI*)(PULONG_PTR low, PULONG_PTR high);
    const auto limits = reinterpret_cast<Limits>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetCurrentThreadStackLimits")));
    if (limits != nullptr) {
        ULONG_PTR low = 0;
        ULONG_PTR high = 0;
        limits(&low, &high);
        record("thread stack " + std::to_string(static_cast<unsigned long long>(high - low)) +
               (GetCurrentThreadId() == loadingThread ? " (the thread that loaded the library)" : ""));
    }
}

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
    recordThreadStack();
    const UINT codePage = optionCodePage();
    const jint version = *static_cast<jint*>(args);
    void(JNICALL * exitHook)(jint) = nullptr;
    void(JNICALL * abortHook)() = nullptr;
    printHook = nullptr;
    givenAbortHook = nullptr;
    printedPart.clear();
    jint refused = JNI_OK;
    if (version == JNI_VERSION_1_1) {
        const JDK1_1InitArgs& initArgs = *static_cast<JDK1_1InitArgs*>(args);
        recordInitArgs11(initArgs);
        printHook = initArgs.vfprintf;
        if (initArgs.classpath != nullptr) {
            openClassPath(initArgs.classpath, codePage);
        }
    } else {
        const JavaVMInitArgs& initArgs = *static_cast<JavaVMInitArgs*>(args);
        record("CreateJavaVM version=" + hex(initArgs.version) + " nOptions=" + numberOf(initArgs.nOptions) +
               " ignoreUnrecognized=" + numberOf(initArgs.ignoreUnrecognized));
        std::vector<std::string> texts;
        for (jint i = 0; i < initArgs.nOptions; ++i) {
            const JavaVMOption& option = initArgs.options[i];
            const std::string name = option.optionString;
            if (name == "exit" && control.count("exit_in_create") != 0) {
                exitHook = reinterpret_cast<void(JNICALL*)(jint)>(option.extraInfo);
            }
            if (name == "abort") {
                givenAbortHook = reinterpret_cast<void(JNICALL*)()>(option.extraInfo);
                if (control.count("abort_in_create") != 0) {
                    abortHook = givenAbortHook;
                }
            }
            const bool hook = name == "exit" || name == "abort" || name == "vfprintf";
            if (name == "vfprintf") {
                printHook = reinterpret_cast<PrintHook>(option.extraInfo);
            }
            record("option " + escape(option.optionString) +
                   (hook ? (option.extraInfo != nullptr ? " hook" : " no hook") : ""));
            if (hook) {
                continue;
            }
            if (beyondAscii(name)) {
                record("decoded " + escape(standin::utf8(standin::decode(name, codePage)).c_str()));
            }
            texts.push_back(name);
        }
        const std::string classPathOption = "-Djava.class.path=";
        for (const std::string& text : texts) {
            if (text.rfind(classPathOption, 0) == 0) {
                openClassPath(text.substr(classPathOption.size()), codePage);
            }
        }
        for (const std::string& text : texts) {
            refused = checkOption(text, initArgs.ignoreUnrecognized != JNI_FALSE);
            if (refused != JNI_OK) {
                break;
            }
        }
    }
    if (refused != JNI_OK) {
        record("created " + numberOf(refused));
        *vm = nullptr;
        *env = nullptr;
        return refused;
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
    if (result != 0) {
        printStartError();
    }
    record("created " + numberOf(result));
    *vm = result >= 0 ? &theVm : nullptr;
    *env = result >= 0 ? static_cast<void*>(&theEnv) : nullptr;
    return result;
}

}  // extern "C"
