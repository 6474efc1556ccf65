// The one reader of the configuration store, and the variables of configured texts.
#include "config/configuration.h"

#include "config/vm_options.h"
#include "format/configuration_keys.h"
#include "platform/files.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace {

// Reads the Java properties by index: javapropertiescount gives how many, then each index i reads
// javaproperty_name_<i> and javaproperty_value_<i>. A count of zero or below reads none. For
// example, a count of 5 in a store of 3 entries is lowered to 3, and indices 0, 1 and 2 are read.
std::vector<JavaProperty> readJavaProperties(const ResourceManager& store,
                                             const ConfigurationVariables::ExecutableWords& words) {
    std::int32_t count = StringTools::parseInt(store.getProperty(format::key::javaPropertyCount));
    // No more records than the configuration has entries: a huge count would otherwise allocate
    // until the process dies.
    const auto entries = static_cast<std::int32_t>(store.propertyCount());
    if (count > entries) {
        trace("javapropertiescount " + StringTools::toString(count) + " is more than the configuration holds; using " +
              StringTools::toString(entries));
        count = entries;
    }
    std::vector<JavaProperty> properties;
    for (std::int32_t i = 0; i < count; ++i) {
        // The index is written in decimal with no padding, so the keys for i = 10 end in "10". An
        // index whose keys are absent still yields a property, with "" for its name and its value.
        const std::string index = StringTools::toString(i);
        const std::string name = store.getProperty(format::key::javaPropertyName + index);
        // Only the value has its variables replaced; the name is used as written.
        const std::string value = ConfigurationVariables::replaceExecutableVariables(
            store.getProperty(format::key::javaPropertyValue + index), words);
        // Properties keep index order, and a repeated name is not merged, so both entries go on to
        // the VM.
        properties.emplace_back(name, value);
        trace("Setting up java properties: " + name + "=" + value);
    }
    return properties;
}

// An absolute entry names its file wherever the executable is; any other is below the base.
std::string resolveClassPathEntry(const std::string& base, const std::string& entry) {
    return platform::isAbsolutePath(entry) ? entry : FileTools::joinPath(base, entry);
}

}  // namespace

// Every key is read here once. The executable's words are looked up once and shared by the Java
// properties, the class path, the base directory and the runtime texts. currentDirectory must be
// read before the class path, because the class path's base depends on it.
Configuration readConfiguration(const ResourceManager& store) {
    const auto value = [&store](const char* key) { return store.getProperty(key); };
    const ConfigurationVariables::ExecutableWords words = ConfigurationVariables::ExecutableWords::current();
    Configuration configuration;
    configuration.mainClass = value(format::key::mainClass);
    configuration.arguments = value(format::key::arguments);
    configuration.embedsArchive = format::embedsArchive(value(format::key::embedArchive));
    configuration.currentDirectory = value(format::key::currentDirectory);
    // The class path is relative to the executable's directory joined with currentdir, whether or not
    // the archive resource is there.
    const std::string classPathBase = FileTools::joinPath(words.directory, configuration.currentDirectory);
    // Each ";"-separated entry is resolved on its own. With a directory of "C:\app\" and a
    // currentdir of "lib", the relative entry "a.jar" is joined below "C:\app\" plus "lib".
    for (const std::string& entry : StringTools::split(value(format::key::classPath), ";", "", false)) {
        configuration.classPath.push_back(resolveClassPathEntry(classPathBase, entry));
    }
    // A store without the archive resource stops being read before its Java properties and its base.
    if (store.hasArchive()) {
        configuration.javaProperties = readJavaProperties(store, words);
        // With an empty currentdir the base is the executable's directory itself, rather than a
        // join with "".
        configuration.baseDirectory = configuration.currentDirectory.empty()
                                          ? words.directory
                                          : FileTools::joinPath(words.directory, configuration.currentDirectory);
    }
    configuration.bundledVm = value(format::key::bundledVm);
    configuration.searchOrder = value(format::key::searchOrder);
    configuration.minVersion = VersionNumber(value(format::key::minVersion));
    // The parsed version is used for comparisons; the trimmed text is kept only to tell the user.
    configuration.minVersionText = StringTools::trim(value(format::key::minVersion));
    configuration.maxVersion = VersionNumber(value(format::key::maxVersion));
    // The part count is taken from the raw text, so "17" gives 1 and admits every 17.x.y.
    configuration.maxVersionParts = VersionNumber::partsIn(value(format::key::maxVersion));
    configuration.maxHeap = format::heapBytes(value(format::key::maxHeap));
    configuration.initialHeap = format::heapBytes(value(format::key::initialHeap));
    configuration.vmOptions = VmOptions::splitOptions(value(format::key::vmOptions));
    configuration.optionsFile = VmOptions::optionsFilePath(words);
    configuration.debug = format::isSet(value(format::key::debug));
    configuration.singleProcess = format::isPositive(value(format::key::singleProcess));
    configuration.console = format::isSet(value(format::key::console));
    // This depends on the console flag, so console must be read first.
    configuration.passesExitCode = format::passesExitCode(value(format::key::exitCode), configuration.console);
    configuration.message = value(format::key::message);
    configuration.url = value(format::key::url);
    configuration.singleInstance = value(format::key::singleInstance);
    configuration.appUserModelId = value(format::key::appUserModelId);
    // Among the plain texts, only these two runtime keys have variables replaced; mainClass,
    // message, url and the rest stay as written.
    configuration.runtimeUrl = ConfigurationVariables::replaceExecutableVariables(value(format::key::runtimeUrl), words);
    configuration.runtimeSha256 =
        ConfigurationVariables::replaceExecutableVariables(value(format::key::runtimeSha256), words);
    return configuration;
}

namespace ConfigurationVariables {

// Queries the system each time it is called; readConfiguration calls it once per read.
ExecutableWords ExecutableWords::current() {
    return {FileTools::getExecutableDirectory(), FileTools::getExecutableFileName(), FileTools::getComputerName()};
}

// Environment expansion runs first, so a %NAME% whose value contains ${EXECUTABLEPATH} is then
// replaced as well. For example, "${EXECUTABLEPATH}lib" with a directory of "C:\app\" gives
// "C:\app\lib".
std::string replaceExecutableVariables(const std::string& text, const ExecutableWords& words) {
    std::string value = StringTools::expandEnvironmentVariables(text);
    value = StringTools::replaceAll(value, "${EXECUTABLEPATH}", words.directory);
    value = StringTools::replaceAll(value, "${EXECUTABLENAME}", words.name);
    return StringTools::replaceAll(value, "${COMPUTERNAME}", words.computer);
}

// The selection is inserted before the spawn type is replaced, so a ${VMSPAWNTYPE} inside the
// selection text is replaced too.
std::string replaceLaunchVariables(const std::string& text, const std::string& selection,
                                   const std::string& spawnType) {
    const std::string selected = StringTools::replaceAll(text, "${VMSELECTION}", selection);
    return StringTools::replaceAll(selected, "${VMSPAWNTYPE}", spawnType);
}

}  // namespace ConfigurationVariables
