// In-process start of the application through the VM's runtime library.
#include "launchers/sun_jvm_launcher.h"
#include "trace/trace_console.h"

bool SunJVMLauncher::run(ResourceManager&, const std::string&) {
    trace("The in-process launch is not available in this build");
    return false;
}

bool SunJVMLauncher::runInProcess(ResourceManager&, const std::string&) {
    trace("The in-process launch is not available in this build");
    return false;
}

bool SunJVMLauncher::runInProcess11(ResourceManager&, const std::string&) {
    trace("The in-process launch is not available in this build");
    return false;
}
