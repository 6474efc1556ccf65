// Test helper: VM tools in fake VM homes (the stand-in VM on Windows, a recording script on POSIX) and their records.
#pragma once

#include <string>
#include <vector>

// One start of a fake VM tool, as the tool recorded it.
struct VmStart {
    std::string program;      // the file that was started
    std::string commandLine;  // Windows: the command line exactly as received; POSIX: ""
    // The arguments the tool received, program name first (Windows: its command line split by the
    // system's own rules).
    std::vector<std::string> arguments;
    std::string workingDirectory;
    // Windows: none, console, file, pipe or unknown. POSIX: what the descriptor leads to ("" when closed).
    std::string standardInput;
    std::string standardOutput;
    std::string standardError;
    // Windows: the lines of the argument files ("@<file>") among its options, read while it ran.
    std::vector<std::string> argumentFileLines;
    bool sessionLeader = false;  // POSIX only: started in a session of its own
    bool ended = false;
    std::string exitCode;
};

namespace FakeVm {

// True when the tools are Windows programs, so that exact command lines can be read back.
bool windowsTools();

// Puts a tool at `path` (parent directories are created).
void install(const std::string& path);

// A setting of the tool at `path`, in a file beside it named after it: "version.txt" (printed to
// standard error for -version), "version-stdout.txt", "output.txt" (printed to standard output by
// any other start), "delay-ms.txt", "exit-code.txt".
void setSetting(const std::string& path, const std::string& setting, const std::string& content);

// Every start recorded by the tools in `directory`, in order.
std::vector<VmStart> starts(const std::string& directory);

}  // namespace FakeVm

// `value` written for a configuration text: every backslash doubled.
std::string configValue(const std::string& value);
