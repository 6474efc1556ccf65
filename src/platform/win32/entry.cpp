// The Windows entry point: cuts the command-line tail from the process command line and hands it to the driver.
#include <windows.h>

#include <string>

#include "launcher/command_line.h"
#include "launcher/driver.h"
#include "platform/win32/wide_text.h"

// The tail is cut here, by the launcher's own rule, rather than taken from the start-up code,
// whose rule for the end of the program name differs in control characters. It is read in UTF-16,
// which holds every character whatever the ANSI code page.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR, int showCommand) {
    const std::string tail = CommandLine::tail(platform::win32::narrow(GetCommandLineW()));
    return launcher::WinMain(instance, previousInstance, tail.c_str(), showCommand);
}
