// What one launch hands to a VM, read once from the configuration, and its four renderings.
#include "launch/launch_plan.h"

#include <algorithm>

#include "config/vm_options.h"
#include "format/argument_text.h"
#include "platform/conventions.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace {

// The platform's class path separator, used both to join entries and to find paths that would
// split into two entries.
const std::string separator = platform::classPathSeparator;

// Lists the files of `directory` matching `pattern`, traces each with `label` in front, and
// returns them in the order FileTools::listFiles gave them.
std::vector<std::string> listTraced(const std::string& directory, const std::string& pattern,
                                    const std::string& label) {
    std::vector<std::string> files = FileTools::listFiles(directory, pattern);
    for (const std::string& file : files) {
        trace(label + file);
    }
    return files;
}

// Example: {"-Xss1m", "-Dx=1"} gives "-Xss1m -Dx=1"; an empty list gives "".
std::string joinedByBlanks(const std::vector<std::string>& options) {
    std::string text;
    for (std::size_t i = 0; i < options.size(); ++i) {
        text += (i == 0 ? "" : " ") + options[i];
    }
    return text;
}

// The VM options as they are passed, joined by one blank; nothing when there are none.
void traceVmOptions(const std::vector<std::string>& options) {
    if (!options.empty()) {
        trace("VM options: " + joinedByBlanks(options));
    }
}

// The launches that cannot pass free options say once that they leave them out.
void traceIgnoredVmOptions(const std::vector<std::string>& options) {
    if (!options.empty()) {
        trace("VM options not used by this VM: " + joinedByBlanks(options));
    }
}

// The options the java tool reads as a name and a value in two words, and the name the invocation
// interface knows them by.
struct TwoWordOption {
    const char* word;
    const char* name;
};
// Scanned by inProcessVmOptions; the short form "-p" maps to the long name, so "-p mods" becomes
// "--module-path=mods".
constexpr TwoWordOption twoWordOptions[] = {
    {"--module-path", "--module-path"},
    {"-p", "--module-path"},
    {"--upgrade-module-path", "--upgrade-module-path"},
    {"--add-modules", "--add-modules"},
    {"--limit-modules", "--limit-modules"},
    {"--add-reads", "--add-reads"},
    {"--add-exports", "--add-exports"},
    {"--add-opens", "--add-opens"},
    {"--patch-module", "--patch-module"},
    {"--enable-native-access", "--enable-native-access"},
};

// The rfind at position 0 is a starts-with test, so any "-splash:<image>" matches. These options
// belong to the java tool, not the VM, so an in-process launch drops them.
bool javaToolOnly(const std::string& option) {
    return option.rfind("-splash:", 0) == 0 || option == "-jar" || option == "--dry-run" || option == "-version";
}

}  // namespace

// The configuration is const, so each variable replacement works on a copy and the next attempt
// starts again from the unreplaced text.
LaunchPlan LaunchPlan::withoutClassPath(const Configuration& configuration, ResourceManager& archive,
                                        const LaunchRequest& request) {
    using namespace ConfigurationVariables;
    LaunchPlan plan;
    plan.generation = request.generation;
    // The run's one copy, made before the search; every attempt uses it.
    plan.archiveCopy = archive.archiveCopyPath();
    // The spawn type as the word that replaces ${VMSPAWNTYPE}.
    const std::string spawnType = spawnTypeWord(request.spawnType);
    // The replacement works on copies: the next attempt replaces the variables with its own words.
    for (const JavaProperty& property : configuration.javaProperties) {
        plan.properties.emplace_back(property.getName(),
                                     replaceLaunchVariables(property.getValue(), request.origin, spawnType));
    }
    plan.maxHeap = configuration.maxHeap;
    plan.initialHeap = configuration.initialHeap;
    const ExecutableWords words = ExecutableWords::current();
    // The configured options come first, then the options file's lines, so a file option lands
    // later on the command line.
    std::vector<std::string> configured = configuration.vmOptions;
    const std::vector<std::string> fromFile = VmOptions::readOptionsFile(configuration.optionsFile);
    configured.insert(configured.end(), fromFile.begin(), fromFile.end());
    for (const std::string& option : configured) {
        // Executable variables are replaced before the launch variables.
        plan.vmOptions.push_back(
            replaceLaunchVariables(replaceExecutableVariables(option, words), request.origin, spawnType));
    }
    plan.mainClass = configuration.mainClass;
    plan.arguments = configuration.arguments;
    return plan;
}

// Call after withoutClassPath. Only a non-empty `homeArchivesOf` engages `homeArchives`, even when
// no file is found. The .zip files come before the .jar files.
void LaunchPlan::readClassPath(const Configuration& configuration, const std::string& homeArchivesOf) {
    if (!homeArchivesOf.empty()) {
        std::vector<std::string> all = listTraced(homeArchivesOf, "*.zip", "ZIP FILE: ");
        const std::vector<std::string> jars = listTraced(homeArchivesOf, "*.jar", "JAR FILE: ");
        all.insert(all.end(), jars.begin(), jars.end());
        for (const std::string& archive : all) {
            trace("FULL CP FILE: " + archive);
        }
        homeArchives = all;
    }
    classPath = configuration.classPath;
    // Example: {"a.jar", "lib"} traces "ClassPath element 0=a.jar" and "ClassPath element 1=lib".
    for (std::size_t i = 0; i < classPath.size(); ++i) {
        trace("ClassPath element " + StringTools::toString(static_cast<std::int32_t>(i)) + "=" + classPath[i]);
    }
}

// A child's command line is tested against the system code page; an in-process option is tested
// against `optionCodePage`.
std::string pathForVm(const std::string& path, PathUse use, platform::AnsiCodePage optionCodePage) {
    const bool carried = use == PathUse::childCommandLine ? platform::fitsSystemCodePage(path)
                                                          : platform::fitsCodePage(path, optionCodePage);
    if (carried) {
        return path;
    }
    const std::optional<std::string> shortName = platform::shortPathName(path);
    // With no short name the path goes unchanged; the trace is written only when
    // platform::shortNames is set.
    if (!shortName) {
        // A volume without 8.3 names (the default off the system volume since Windows 8).
        if (platform::shortNames) {
            trace("No short name for " + path);
        }
        return path;
    }
    trace("Short name for " + path + ": " + *shortName);
    return *shortName;
}

namespace {

// The short name of `path` when it has one without the class path separator.
std::optional<std::string> shortNameWithoutSeparator(const std::string& path) {
    const std::optional<std::string> shortName = platform::shortPathName(path);
    if (shortName && shortName->find(separator) == std::string::npos) {
        return shortName;
    }
    return std::nullopt;
}

// A path holding the separator would be two entries to the VM, one of them perhaps empty: the
// current directory, whatever is planted there. Its short name goes instead, or nothing.
std::optional<std::string> classPathEntryFor(const std::string& path, PathUse use,
                                             platform::AnsiCodePage optionCodePage) {
    // A path without the separator only has to fit the code page. A path with it has no code-page
    // fallback: its short name must also be free of the separator, or the entry is dropped.
    if (path.find(separator) == std::string::npos) {
        return pathForVm(path, use, optionCodePage);
    }
    if (const std::optional<std::string> shortName = shortNameWithoutSeparator(path)) {
        trace("Short name for " + path + ": " + *shortName);
        return shortName;
    }
    trace("Class path entry left out (it holds the separator): " + path);
    return std::nullopt;
}

// Rebuilds `entries` in order, without the ones classPathEntryFor rejects; each kept entry may be
// its short name.
void keepClassPathEntries(std::vector<std::string>& entries, PathUse use, platform::AnsiCodePage optionCodePage) {
    std::vector<std::string> kept;
    for (const std::string& entry : entries) {
        if (const std::optional<std::string> usable = classPathEntryFor(entry, use, optionCodePage)) {
            kept.push_back(*usable);
        }
    }
    entries = kept;
}

}  // namespace

// Call after the class path has been read, so that every entry is checked. An archive copy that
// cannot be carried becomes "", and classPathEntries then leaves it out. The splash image is never
// a class path entry, so only the code page matters for it.
void LaunchPlan::usePathsFor(PathUse use, platform::AnsiCodePage optionCodePage) {
    if (!archiveCopy.empty()) {
        archiveCopy = classPathEntryFor(archiveCopy, use, optionCodePage).value_or("");
    }
    if (homeArchives) {
        keepClassPathEntries(*homeArchives, use, optionCodePage);
    }
    keepClassPathEntries(classPath, use, optionCodePage);
    if (!splashImage.empty()) {
        splashImage = pathForVm(splashImage, use, optionCodePage);
    }
}

namespace {

// Only the all-lower or all-upper suffix counts, and the name must be longer than the suffix, so
// ".jar" alone does not match.
bool isJarName(const std::string& name) {
    const auto endsWith = [&name](const char* suffix) {
        const std::string text = suffix;
        return name.size() > text.size() && name.compare(name.size() - text.size(), text.size(), text) == 0;
    };
    return endsWith(".jar") || endsWith(".JAR");
}

// The archives a wildcard entry ("<dir>/*", or "*" alone) stands for, in name order.
std::vector<std::string> wildcardArchives(const std::string& entry) {
    std::string directory = entry.substr(0, entry.size() - 1);
    if (directory.empty()) {
        directory = std::string(".") + platform::directorySeparator;
    }
    std::vector<std::string> archives;
    for (const platform::DirectoryEntry& file : platform::listDirectory(directory, "*")) {
        if (!file.isDirectory && isJarName(file.name)) {
            archives.push_back(directory + file.name);
        }
    }
    // Sorting the full paths gives a stable order whatever order the directory listing returns.
    std::sort(archives.begin(), archives.end());
    return archives;
}

bool isWildcardEntry(const std::string& entry) {
    return entry == "*" ||
           (entry.size() >= 2 && entry.back() == '*' &&
            (entry[entry.size() - 2] == '/' || entry[entry.size() - 2] == platform::directorySeparator));
}

}  // namespace

void LaunchPlan::expandClassPathWildcards() {
    std::vector<std::string> expanded;
    for (const std::string& entry : classPath) {
        if (!isWildcardEntry(entry)) {
            expanded.push_back(entry);
            continue;
        }
        const std::vector<std::string> archives = wildcardArchives(entry);
        trace("Class path wildcard " + entry + ": " +
              StringTools::toString(static_cast<std::int32_t>(archives.size())) + " archives");
        expanded.insert(expanded.end(), archives.begin(), archives.end());
    }
    classPath = expanded;
}

// A blank main class is checked first, so its message wins over the class path one. An archive
// copy is enough by itself. Otherwise one configured entry, or one archive behind a wildcard, that
// survives the separator rule is enough; the home archives are not weighed.
std::string whatTheApplicationLacks(const Configuration& configuration, const std::string& archiveCopy) {
    if (StringTools::trim(configuration.mainClass).empty()) {
        return "The application has no main class";
    }
    if (!archiveCopy.empty()) {
        return "";
    }
    // Mirrors classPathEntryFor: an entry is kept when it has no separator or has a short name
    // without one.
    const auto usable = [](const std::string& path) {
        return path.find(separator) == std::string::npos || shortNameWithoutSeparator(path).has_value();
    };
    for (const std::string& entry : configuration.classPath) {
        if (!isWildcardEntry(entry)) {
            if (usable(entry)) {
                return "";
            }
            continue;
        }
        for (const std::string& archive : wildcardArchives(entry)) {
            if (usable(archive)) {
                return "";
            }
        }
    }
    return "The application has no class path";
}

// Example: main class "app.Main" with arguments "a b" gives sun.java.command "app.Main a b". With
// no arguments it is the main class alone.
std::vector<JavaProperty> javaToolProperties(const LaunchPlan& plan) {
    std::string command = plan.mainClass;
    for (const std::string& argument : argumentList(plan)) {
        command += " " + argument;
    }
    return {JavaProperty("sun.java.command", command), JavaProperty("sun.java.launcher", "SUN_STANDARD")};
}

LaunchPlan LaunchPlan::make(const Configuration& configuration, ResourceManager& archive,
                            const LaunchRequest& request) {
    // The class path is read right after the archive copy is taken, without the separate, later
    // step that withoutClassPath allows.
    LaunchPlan plan = withoutClassPath(configuration, archive, request);
    plan.readClassPath(configuration, request.homeArchivesOf);
    return plan;
}

// Division truncates. Example: 67108864 gives "64m". Exactly 1048576 is not above the bound, so it
// gives "1024k". A value of 1024 or less stays plain bytes.
std::string heapSizeText(std::int32_t bytes) {
    if (bytes > 1048576) {
        return StringTools::toString(bytes / 1048576) + "m";
    }
    if (bytes > 1024) {
        return StringTools::toString(bytes / 1024) + "k";
    }
    return StringTools::toString(bytes);
}

namespace {

// Separators go only between entries. Example: {"a", "b"} gives "a", separator, "b"; an empty list
// gives "".
std::string joined(const std::vector<std::string>& entries) {
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        text += (i == 0 ? "" : separator) + entries[i];
    }
    return text;
}

}  // namespace

// An emptied archive copy and unengaged home archives add nothing.
std::vector<std::string> classPathEntries(const LaunchPlan& plan) {
    std::vector<std::string> entries;
    if (!plan.archiveCopy.empty()) {
        entries.push_back(plan.archiveCopy);
    }
    if (plan.homeArchives) {
        entries.insert(entries.end(), plan.homeArchives->begin(), plan.homeArchives->end());
    }
    entries.insert(entries.end(), plan.classPath.begin(), plan.classPath.end());
    return entries;
}

std::string classPathText(const LaunchPlan& plan, MissingArchive rule) {
    const std::vector<std::string> entries = classPathEntries(plan);
    // An empty entry would be the current directory, whatever is in it: separators only between entries.
    if (entries.empty()) {
        // With no entries the Sun VMs get the separator alone rather than an empty text, while
        // jview gets nothing.
        return rule == MissingArchive::emptyEntry ? separator : "";
    }
    return joined(entries);
}

std::vector<std::string> argumentList(const LaunchPlan& plan) { return format::splitArguments(plan.arguments); }

// Example: {"-p", "mods", "-jar", "-Xss1m"} gives {"--module-path=mods", "-Xss1m"}, and "-jar" is
// traced as dropped.
std::vector<std::string> inProcessVmOptions(const std::vector<std::string>& options) {
    std::vector<std::string> passed;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string& option = options[i];
        if (javaToolOnly(option)) {
            trace("Not a VM option in-process: " + option);
            continue;
        }
        const TwoWordOption* twoWords = nullptr;
        for (const TwoWordOption& candidate : twoWordOptions) {
            if (option == candidate.word) {
                twoWords = &candidate;
            }
        }
        // A name without its value goes as it is: the VM then says what is wrong with it.
        if (twoWords != nullptr && i + 1 < options.size()) {
            // The pre-increment consumes the value word, so it is not visited again as an option
            // of its own.
            passed.push_back(std::string(twoWords->name) + "=" + options[++i]);
        } else {
            passed.push_back(option);
        }
    }
    return passed;
}

// For a 1.1 generation the heap options take the old spellings "-mx"/"-ms"; later VMs get
// "-Xmx"/"-Xms".
ChildCommand sunVmCommand(const LaunchPlan& plan, const std::string& exePath, const std::string& name) {
    constexpr platform::Quoting always = platform::Quoting::always;
    const bool vm11 = plan.generation == VmGeneration::vm11;
    ChildCommand command(exePath, name, ChildCommand::Traces::sunVm);
    for (const JavaProperty& property : plan.properties) {
        command.addOption("-D" + property.getName() + "=" + property.getValue(), always);
    }
    if (plan.maxHeap) {
        command.addOption((vm11 ? "-mx" : "-Xmx") + heapSizeText(*plan.maxHeap), platform::Quoting::whenNeeded, true);
    }
    if (plan.initialHeap) {
        command.addOption((vm11 ? "-ms" : "-Xms") + heapSizeText(*plan.initialHeap), platform::Quoting::whenNeeded,
                          true);
    }
    std::vector<std::string> vmOptions;
    for (const std::string& option : plan.vmOptions) {
        // The trace shows each option as platform::commandLineWord renders it on the command line,
        // while addOption gets the raw text.
        vmOptions.push_back(platform::commandLineWord(option));
        command.addOption(option);
    }
    traceVmOptions(vmOptions);
    if (!plan.splashImage.empty()) {
        command.addOption("-splash:" + plan.splashImage);
    }
    command.addOption("-classpath");
    // The class path is always quoted, and with no entries it is the separator alone.
    command.addOption(classPathText(plan, MissingArchive::emptyEntry), always);
    command.setMainClass(plan.mainClass);
    command.setArguments(format::splitArguments(plan.arguments));
    return command;
}

ChildCommand jviewCommand(const LaunchPlan& plan, const std::string& program) {
    // jview gets no VM options, heap sizes or arguments, so the VM options are only traced as
    // unused.
    traceIgnoredVmOptions(plan.vmOptions);
    ChildCommand command(program, program, ChildCommand::Traces::jview);
    for (const JavaProperty& property : plan.properties) {
        command.addOption("/d:" + property.getName() + "=" + property.getValue(), platform::Quoting::always);
    }
    command.addOption("/cp:p");
    // "/cp:p" is followed by the class path text, which is "" when there are no entries.
    command.addOption(classPathText(plan, MissingArchive::noEntry), platform::Quoting::always);
    command.setMainClass(plan.mainClass);
    return command;
}

JniOptions::JniOptions(const LaunchPlan& plan, platform::AnsiCodePage codePage) {
    // Unquoted: the VM would keep quote characters as part of the first and last entries.
    optionTexts.push_back("-Djava.class.path=" + classPathText(plan, MissingArchive::emptyEntry));
    // Before the configured properties and options: the VM keeps the last value of a property, so
    // one the configuration sets itself wins.
    for (const JavaProperty& property : javaToolProperties(plan)) {
        // The class path option is pushed before these, so classPathOption() can read it as the
        // first text.
        optionTexts.push_back("-D" + property.getName() + "=" + property.getValue());
    }
    for (const JavaProperty& property : plan.properties) {
        optionTexts.push_back("-D" + property.getName() + "=" + property.getValue());
    }
    // No blank after the size: the VM would take it as part of the number and refuse to start.
    if (plan.maxHeap) {
        optionTexts.push_back("-Xmx" + heapSizeText(*plan.maxHeap));
    }
    if (plan.initialHeap) {
        optionTexts.push_back("-Xms" + heapSizeText(*plan.initialHeap));
    }
    // The VM options come last, after the properties and heap sizes, so they can override them.
    const std::vector<std::string> vmOptions = inProcessVmOptions(plan.vmOptions);
    optionTexts.insert(optionTexts.end(), vmOptions.begin(), vmOptions.end());
    traceVmOptions(vmOptions);
    // The VM reads the bytes in its code page; the launcher's own texts are UTF-8.
    for (const std::string& text : optionTexts) {
        // encodedTexts lines up index by index with optionTexts, and writeInto points the VM at
        // these encoded copies.
        encodedTexts.push_back(platform::inCodePage(text, codePage));
    }
}

// Each optionString points into encodedTexts, so the object must outlive the VM's use of `args`;
// copying is deleted for that reason. Calling it again rebuilds the array.
void JniOptions::writeInto(JavaVMInitArgs& args) {
    options.assign(encodedTexts.size(), JavaVMOption{});
    for (std::size_t i = 0; i < encodedTexts.size(); ++i) {
        options[i].optionString = encodedTexts[i].data();
        options[i].extraInfo = nullptr;
    }
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
}

Jdk11Settings::Jdk11Settings(const LaunchPlan& plan, const char* defaultClassPath)
    : maxHeap(plan.maxHeap), initialHeap(plan.initialHeap) {
    // The 1.1 record has no field for free options, so they are only traced.
    traceIgnoredVmOptions(plan.vmOptions);
    // No -D and no size texts: the record takes plain assignments and byte counts.
    for (const JavaProperty& property : plan.properties) {
        properties.push_back(property.getName() + "=" + property.getValue());
    }
    const std::string defaults = defaultClassPath != nullptr ? defaultClassPath : "";
    // With entries, the VM's default class path goes first, when there is one, and the plan's
    // entries follow it.
    std::vector<std::string> entries = classPathEntries(plan);
    if (entries.empty()) {
        classPath = defaults + separator + ::classPathText(plan, MissingArchive::emptyEntry);
    } else {
        if (!defaults.empty()) {
            entries.insert(entries.begin(), defaults);
        }
        classPath = joined(entries);
    }
    // Such a VM reads the bytes in the system's code page; the launcher's own texts are UTF-8.
    for (const std::string& property : properties) {
        // Only the encoded copies reach the VM; propertyTexts() and classPathText() return the
        // UTF-8 originals.
        encodedProperties.push_back(platform::inCodePage(property, platform::AnsiCodePage::system));
    }
    encodedClassPath = platform::inCodePage(classPath, platform::AnsiCodePage::system);
}

// Heap fields are written only when configured, so an unset size keeps the VM's default byte
// count.
void Jdk11Settings::writeInto(JDK1_1InitArgs& args) {
    if (maxHeap) {
        args.maxHeapSize = *maxHeap;
    }
    if (initialHeap) {
        args.minHeapSize = *initialHeap;
    }
    // Clearing first keeps a second call from piling up pointers. The trailing nullptr ends the
    // list the record reads, and every pointer refers into encodedProperties and encodedClassPath,
    // which this object owns.
    propertyArray.clear();
    for (std::string& property : encodedProperties) {
        propertyArray.push_back(property.data());
    }
    propertyArray.push_back(nullptr);
    args.properties = propertyArray.data();
    args.classpath = encodedClassPath.data();
}
