// The program's entry point: the command-line tail handed to the launch driver.
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/driver.h"
#include "platform/system.h"

// Also the windowed program's entry: its start-up code calls main when the program defines one.
int main(int argc, char** argv) {
    // Where the system keeps the command line as one text (Windows), the tail is cut from it by the
    // launcher's own rule rather than taken from the start-up code, whose rule for the end of the
    // program name differs in control characters; elsewhere it is joined from the arguments.
    const std::optional<std::string> whole = platform::systemCommandLine();
    const std::string tail = whole ? CommandLine::tail(*whole)
                                   : CommandLine::joinArguments(std::vector<std::string>(
                                         argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
    return launcher::launchApplication(tail.c_str());
}
