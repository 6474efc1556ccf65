// Test helper: a command run through the system's command interpreter.
#pragma once

#include <cstdlib>
#include <string>

// std::system's result for `command`. Wine's cmd now and then fails to find a program that is
// there (9009, "Can't recognize ... as an internal or external command"); the program did not run
// then, so the command is run again, a few times at most.
inline int runSystemCommand(const std::string& command) {
    int status = std::system(command.c_str());
    for (int again = 0; status == 9009 && again < 3; ++again) {
        status = std::system(command.c_str());
    }
    return status;
}
