// What one launch hands to a VM, read once from the configuration, and its four renderings.
#pragma once

#include <jni.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "launch/child_command.h"
#include "launch/jdk11_init_args.h"
#include "launch/launch_kinds.h"
#include "platform/text.h"

// What a plan is made for, besides the configuration.
struct LaunchRequest {
    std::string origin;   // how the candidate was found; replaces ${VMSELECTION}
    SpawnType spawnType;  // replaces ${VMSPAWNTYPE}
    VmGeneration generation;
    std::string homeArchivesOf;  // a VM home whose .zip and .jar files join the class path; "" for none
};

// How a path reaches the VM, which decides the characters it may hold.
enum class PathUse {
    // In a child's command line: the JDK's tools read it in the system's ANSI code page.
    childCommandLine,
    // In an in-process option: read in the code page the VM decodes its options in (VMs before 19
    // the system's ANSI code page, later ones the process's).
    inProcessOption,
};

// `path` in a form the VM reads back: its short name when it holds a character that `use` cannot
// carry and its volume keeps one (traced "Short name for <path>: <short name>"), else `path` itself.
// `optionCodePage` is the code page of an in-process option.
std::string pathForVm(const std::string& path, PathUse use,
                      platform::AnsiCodePage optionCodePage = platform::AnsiCodePage::system);

// What the VM gets. Every launch builds one and renders it; a new VM setting is one field here and
// one line in each rendering.
struct LaunchPlan {
    VmGeneration generation = VmGeneration::vm12Plus;
    std::string archiveCopy;  // this launch's copy of the embedded archive; "" when none is embedded
    // The archives under the VM home, when they were asked for (then present even when none was found).
    std::optional<std::vector<std::string>> homeArchives;
    std::vector<std::string> classPath;       // the configured entries, resolved
    std::vector<JavaProperty> properties;     // values after the replacement of the launch's variables
    std::optional<std::int32_t> maxHeap;      // bytes; absent when not configured
    std::optional<std::int32_t> initialHeap;  // bytes; absent when not configured
    // `jvmoptions`, then the options file's lines, after the replacement of the variables; passed after
    // the properties and the heap options so that they can override them.
    std::vector<std::string> vmOptions;
    // The image a child VM shows as its splash screen (-splash:), chosen by the launch; "" for none.
    std::string splashImage;
    std::string mainClass;  // as configured
    std::string arguments;  // the argument text, as configured or given to the launcher

    // The whole plan: archive copy (made from `archive` when the configuration embeds it), home
    // archives, configured class path, then the rest.
    static LaunchPlan make(const Configuration& configuration, ResourceManager& archive, const LaunchRequest& request);
    // The plan without the class path after the archive copy, for a launch that reads the class path
    // later (its entries are traced when they are read).
    static LaunchPlan withoutClassPath(const Configuration& configuration, ResourceManager& archive,
                                       const LaunchRequest& request);
    // Lists the home archives of `homeArchivesOf` (when not "") and takes the configured class path,
    // tracing its entries.
    void readClassPath(const Configuration& configuration, const std::string& homeArchivesOf);
    // Puts each path of the plan (archive copy, home archives, class path, splash image) in the form
    // `use` carries; a class path entry holding the class path separator is replaced by its short
    // name when that has none, else left out (traced).
    void usePathsFor(PathUse use, platform::AnsiCodePage optionCodePage = platform::AnsiCodePage::system);
    // Replaces each class path entry ending in "*" by the .jar and .JAR files of its directory (not
    // below it; none when it has none), as the java tool does for its VM. Traced per entry.
    void expandClassPathWildcards();
};

// Why no VM may start for the application, in the words the user is told; "" when nothing keeps it
// from starting. Without a main class, or without a single class path entry (no archive copy, and
// no configured entry once the wildcards are expanded and the entries holding the separator left
// out), a VM would read an empty class path as the current directory.
std::string whatTheApplicationLacks(const Configuration& configuration, const std::string& archiveCopy);

// The heap-size text of a number of bytes: whole mebibytes + "m" above 1048576, whole kibibytes + "k"
// above 1024, else the plain number.
std::string heapSizeText(std::int32_t bytes);

// What a class path without a single entry is rendered as.
enum class MissingArchive {
    emptyEntry,  // the Sun VMs: the separator alone
    noEntry,     // jview: nothing
};

// The class path's entries in order: the archive copy (when there is one), the home archives, the
// configured entries.
std::vector<std::string> classPathEntries(const LaunchPlan& plan);

// The entries joined by the separator, with none before, after or doubled.
std::string classPathText(const LaunchPlan& plan, MissingArchive rule);

// The argument list of the in-process launches, split as the VM's C runtime splits a child's
// (format::splitArguments), so that `main` gets the same arguments either way.
std::vector<std::string> argumentList(const LaunchPlan& plan);

// The VM options as the invocation interface takes them: the options that the java tool takes as two
// words joined into --name=value, the java tool's own options left out (traced).
std::vector<std::string> inProcessVmOptions(const std::vector<std::string>& options);

// The command of a Sun VM's tool `exePath` (traced as `name`): the properties and the class path
// always between quotes, the heap options, the VM options, the splash screen, then the main class
// and the arguments, split as the child's C runtime splits the argument text. Traces the VM options
// as the command line has them.
ChildCommand sunVmCommand(const LaunchPlan& plan, const std::string& exePath, const std::string& name);

// The jview command (no heap options, no VM options, no arguments), starting `program`.
ChildCommand jviewCommand(const LaunchPlan& plan, const std::string& program);

// The properties the java tool gives the VMs it starts: sun.java.command (the main class and the
// arguments, joined by blanks) and sun.java.launcher.
std::vector<JavaProperty> javaToolProperties(const LaunchPlan& plan);

// The option array of a 1.2+ VM's init args; owns the texts the array points into, written in
// `codePage`, the one the VM decodes them in (texts() are the launcher's own). Traces the VM options.
class JniOptions {
public:
    explicit JniOptions(const LaunchPlan& plan, platform::AnsiCodePage codePage = platform::AnsiCodePage::process);
    JniOptions(const JniOptions&) = delete;
    JniOptions& operator=(const JniOptions&) = delete;

    const std::vector<std::string>& texts() const { return optionTexts; }
    // The first option, the class path.
    const std::string& classPathOption() const { return optionTexts.front(); }
    // Points `args` at the options; the other fields are the caller's.
    void writeInto(JavaVMInitArgs& args);

private:
    std::vector<std::string> optionTexts;
    std::vector<std::string> encodedTexts;  // as the VM gets them
    std::vector<JavaVMOption> options;
};

// What a 1.1 VM's init-args record gets; owns the texts the record points into, written in the system's
// code page, which such a VM reads (the texts shown are the launcher's own).
class Jdk11Settings {
public:
    // `defaultClassPath` is the record's class path as the VM's defaults left it (may be null).
    Jdk11Settings(const LaunchPlan& plan, const char* defaultClassPath);
    Jdk11Settings(const Jdk11Settings&) = delete;
    Jdk11Settings& operator=(const Jdk11Settings&) = delete;

    const std::vector<std::string>& propertyTexts() const { return properties; }
    const std::string& classPathText() const { return classPath; }
    // Writes the heap sizes (when configured), the properties and the class path; every other field
    // keeps the VM's defaults.
    void writeInto(JDK1_1InitArgs& args);

private:
    std::optional<std::int32_t> maxHeap;
    std::optional<std::int32_t> initialHeap;
    std::vector<std::string> properties;
    std::vector<std::string> encodedProperties;  // as the VM gets them
    std::vector<char*> propertyArray;
    std::string classPath;
    std::string encodedClassPath;
};
