// The POSIX entry point: builds the command-line tail from argv and hands it to the launch driver.
#include <string>
#include <vector>

#include "launcher/command_line.h"
#include "launcher/driver.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const std::string tail = CommandLine::joinArguments(arguments);
    return launcher::WinMain(nullptr, nullptr, tail.c_str(), 0);
}
