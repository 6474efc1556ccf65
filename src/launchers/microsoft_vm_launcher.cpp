// The Microsoft VM: the jview command line from the configuration, started as a child process.
#include "launchers/microsoft_vm_launcher.h"

#include "launchers/launch_rules.h"
#include "platform/conventions.h"
#include "platform/process.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

bool MicrosoftVMLauncher::runProc(ResourceManager& resourceManager, bool noConsole) {
    trace("Running JVIEW new process");
    // The Microsoft VM is never probed: it counts as 1.1.99.
    const VersionNumber jviewVersion("1.1.99");
    if (!LaunchRules::VersionBounds::read(resourceManager).admits(jviewVersion)) {
        return false;
    }
    if (!platform::microsoftVMSupported) {
        return false;
    }

    std::string options;
    for (const JavaProperty& property : resourceManager.getJavaProperties()) {
        const std::string value = LaunchRules::replaceVmVariables(property.getValue(), "jview", "PROC");
        options += " \"/d:" + property.getName() + "=" + value + "\"";
    }
    std::string classPath = resourceManager.saveJarInTempFile();
    if (!classPath.empty()) {
        classPath += platform::classPathSeparator;
    }
    classPath += resourceManager.getClassPathText();
    const std::string mainClass = resourceManager.getProperty("mainclassname");
    const std::string tail = options + " /cp:p \"" + classPath + "\" " + mainClass;
    trace("CLASSNAME = <" + mainClass + ">");

    const std::string commandLine = std::string(platform::jviewExecutable) + " " + tail;
    trace("EXELINE: " + commandLine);
    platform::ChildProcess child =
        platform::ChildProcess::start(commandLine, platform::LaunchOptions::detachedIf(noConsole));
    trace("JVIEW result = " + StringTools::toString(child.created() ? 1 : 0));
    if (!child.created()) {
        trace("ERROR JVIEW : " + std::to_string(child.error().value()));
        return false;
    }
    child.wait();
    return true;
}
