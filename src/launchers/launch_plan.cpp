// What one launch hands to a VM, read once from the configuration, and its four renderings.
#include "launchers/launch_plan.h"

#include "launchers/launch_rules.h"
#include "launchers/sun_jvm_launcher.h"
#include "platform/conventions.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace {

// The platform's class path separator (";" on Windows, ":" on POSIX), held as a string so that
// every rendering below can join it with `+`.
const std::string separator = platform::classPathSeparator;

// A missing or empty property gives nullopt, which every rendering takes as "write no heap
// option"; any other text is handed to StringTools::parseInt as it stands.
std::optional<std::int32_t> heapBytes(const ResourceManager& resources, const std::string& key) {
    const std::string text = resources.getProperty(key);
    if (text.empty()) {
        return std::nullopt;
    }
    return StringTools::parseInt(text);
}

// Lists the files of `directory` that match `pattern` and traces each under `label`, returning
// them in the order FileTools gives them.
std::vector<std::string> listTraced(const std::string& directory, const std::string& pattern,
                                    const std::string& label) {
    std::vector<std::string> files = FileTools::listFiles(directory, pattern);
    for (const std::string& file : files) {
        trace(label + file);
    }
    return files;
}

}  // namespace

LaunchPlan LaunchPlan::withoutClassPath(ResourceManager& resources, const LaunchRequest& request) {
    LaunchPlan plan;
    plan.generation = request.generation;
    // Written first, so that every attempt makes its copy whatever fails later.
    plan.archiveCopy = resources.saveJarInTempFile();
    // The replacement works on copies: the next attempt replaces the variables with its own words.
    for (const JavaProperty& property : resources.getJavaProperties()) {
        // Only the values change; the names stay as configured.
        plan.properties.emplace_back(
            property.getName(),
            LaunchRules::replaceVmVariables(property.getValue(), request.origin, spawnTypeWord(request.spawnType)));
    }
    // Both sizes are byte counts; an absent key leaves its optional empty.
    plan.maxHeap = heapBytes(resources, "maxheap");
    plan.initialHeap = heapBytes(resources, "initialheap");
    plan.mainClass = resources.getProperty("mainclassname");
    plan.arguments = resources.getProperty("arguments");
    return plan;
}

// An empty `homeArchivesOf` leaves homeArchives unset, and classPathText then writes no segment
// for it. A set directory gives a list, ZIP files before JAR files. The configured elements
// replace any earlier classPath on each call.
void LaunchPlan::readClassPath(const ResourceManager& resources, const std::string& homeArchivesOf) {
    if (!homeArchivesOf.empty()) {
        std::vector<std::string> all = listTraced(homeArchivesOf, "*.zip", "ZIP FILE: ");
        const std::vector<std::string> jars = listTraced(homeArchivesOf, "*.jar", "JAR FILE: ");
        all.insert(all.end(), jars.begin(), jars.end());
        for (const std::string& archive : all) {
            trace("FULL CP FILE: " + archive);
        }
        // Assigned even when both listings are empty, so classPathText still writes that segment's
        // closing separator.
        homeArchives = all;
    }
    classPath = resources.getClassPathElements();
}

// The process launches pass a home directory only for a 1.1 VM, so only those get the home
// archives.
LaunchPlan LaunchPlan::make(ResourceManager& resources, const LaunchRequest& request) {
    LaunchPlan plan = withoutClassPath(resources, request);
    plan.readClassPath(resources, request.homeArchivesOf);
    return plan;
}

// The order is the archive copy, then the home archives, then the configured elements.
std::string classPathText(const LaunchPlan& plan, MissingArchive rule) {
    std::string text;
    // With emptyEntry a missing copy still writes its separator, so the path opens with an empty
    // entry (";" first on Windows); with noEntry nothing is written for it.
    if (!plan.archiveCopy.empty() || rule == MissingArchive::emptyEntry) {
        text = plan.archiveCopy + separator;
    }
    // Listed home archives are followed by one more separator, even when none was found.
    if (plan.homeArchives) {
        text += StringTools::joinTerminated(*plan.homeArchives, separator) + separator;
    }
    return text + StringTools::joinTerminated(plan.classPath, separator);
}

std::vector<std::string> argumentList(const LaunchPlan& plan) {
    // Splits at blanks, tabs and line ends, with double and single quotes grouping a piece that
    // holds them.
    return StringTools::split(plan.arguments, " \t\n\r", "\"'", true);
}

// With `doubled`, a trailing run of backslashes is doubled so that the closing quote is not read
// as escaped. For example, `C:\dir\` has its last other character at index 5 of 7, so 7 - 6 = 1
// backslash is added: "C:\dir\\". All backslashes (npos) doubles the whole text, and empty text
// gets nothing. Inner backslashes and quotes are left alone.
std::string quoted(const std::string& text, TrailingBackslashes rule) {
    std::string inside = text;
    if (rule == TrailingBackslashes::doubled) {
        const std::size_t lastOther = inside.find_last_not_of('\\');
        inside.append(inside.size() - (lastOther == std::string::npos ? 0 : lastOther + 1), '\\');
    }
    return "\"" + inside + "\"";
}

// A path without blank or tab goes in bare; otherwise it is quoted with its trailing backslashes
// kept.
std::string commandLineProgram(const std::string& exePath) {
    if (exePath.find_first_of(" \t") == std::string::npos) {
        return exePath;
    }
    return quoted(exePath, TrailingBackslashes::kept);
}

// Each property is one quoted -Dname=value word. A 1.1 VM gets -mx/-ms and later ones -Xmx/-Xms.
// The arguments are appended raw, so their quoting is the configuration's own.
std::string childCommandLine(const LaunchPlan& plan, const std::string& exePath) {
    constexpr TrailingBackslashes rule = TrailingBackslashes::doubled;
    const bool vm11 = plan.generation == VMGeneration::vm11;
    std::string options;
    for (const JavaProperty& property : plan.properties) {
        options += " " + quoted("-D" + property.getName() + "=" + property.getValue(), rule);
    }
    if (plan.maxHeap) {
        options += (vm11 ? " -mx" : " -Xmx") + SunJVMLauncher::heapSizeText(*plan.maxHeap) + " ";
    }
    if (plan.initialHeap) {
        options += (vm11 ? " -ms" : " -Xms") + SunJVMLauncher::heapSizeText(*plan.initialHeap) + " ";
    }
    const std::string classPath = quoted(classPathText(plan, MissingArchive::emptyEntry), rule);
    return commandLineProgram(exePath) + " " + options + " -classpath " + classPath + " " + plan.mainClass + " " +
           plan.arguments;
}

// The same line for the platform's jview program name.
std::string jviewCommandLine(const LaunchPlan& plan) { return jviewCommandLine(plan, platform::jviewExecutable); }

// No heap sizes and no arguments go on this line; properties use /d: and the class path follows
// /cp:p.
std::string jviewCommandLine(const LaunchPlan& plan, const std::string& program) {
    // jview has its own reading of a command line: values go in as they are.
    constexpr TrailingBackslashes rule = TrailingBackslashes::kept;
    std::string options;
    for (const JavaProperty& property : plan.properties) {
        options += " " + quoted("/d:" + property.getName() + "=" + property.getValue(), rule);
    }
    const std::string classPath = quoted(classPathText(plan, MissingArchive::noEntry), rule);
    return commandLineProgram(program) + " " + options + " /cp:p " + classPath + " " + plan.mainClass;
}

// The texts are ordered class path, properties, then maximum and initial heap.
JniOptions::JniOptions(const LaunchPlan& plan) {
    // Unquoted: the VM would keep quote characters as part of the first and last entries.
    optionTexts.push_back("-Djava.class.path=" + classPathText(plan, MissingArchive::emptyEntry));
    for (const JavaProperty& property : plan.properties) {
        optionTexts.push_back("-D" + property.getName() + "=" + property.getValue());
    }
    // No blank after the size: the VM would take it as part of the number and refuse to start.
    if (plan.maxHeap) {
        optionTexts.push_back("-Xmx" + SunJVMLauncher::heapSizeText(*plan.maxHeap));
    }
    if (plan.initialHeap) {
        optionTexts.push_back("-Xms" + SunJVMLauncher::heapSizeText(*plan.initialHeap));
    }
}

// The options point into optionTexts and live in `options`, so this object must outlive the use of
// `args`, and optionTexts must not change after this call. A second call rebuilds the array.
void JniOptions::writeInto(JavaVMInitArgs& args) {
    options.assign(optionTexts.size(), JavaVMOption{});
    for (std::size_t i = 0; i < optionTexts.size(); ++i) {
        options[i].optionString = optionTexts[i].data();
        options[i].extraInfo = nullptr;
    }
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
}

// A null default counts as empty, so the class path then opens with a separator.
Jdk11Settings::Jdk11Settings(const LaunchPlan& plan, const char* defaultClassPath)
    : maxHeap(plan.maxHeap), initialHeap(plan.initialHeap) {
    // No -D and no size texts: the record takes plain assignments and byte counts.
    for (const JavaProperty& property : plan.properties) {
        properties.push_back(property.getName() + "=" + property.getValue());
    }
    const std::string defaults = defaultClassPath != nullptr ? defaultClassPath : "";
    classPath = defaults + separator + ::classPathText(plan, MissingArchive::emptyEntry);
}

// Heap fields are written only when set, so unset sizes keep what `args` already holds. The
// properties become a null-terminated array of pointers into this object's strings, so it must
// outlive the use of `args`.
void Jdk11Settings::writeInto(JDK1_1InitArgs& args) {
    if (maxHeap) {
        args.maxHeapSize = *maxHeap;
    }
    if (initialHeap) {
        args.minHeapSize = *initialHeap;
    }
    propertyArray.clear();
    for (std::string& property : properties) {
        propertyArray.push_back(property.data());
    }
    propertyArray.push_back(nullptr);
    args.properties = propertyArray.data();
    args.classpath = classPath.data();
}
