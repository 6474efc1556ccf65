// Test helper: VM tools in fake VM homes (the stand-in VM on Windows, a recording script on POSIX) and their records.
#include "helpers/fake_vm.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/conventions.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "support/file_tools.h"

namespace {

// The same behaviour as the Windows stand-in, for POSIX builds: settings beside the script, one
// record per start.
const char* const posixTool = R"SH(#!/bin/sh
dir=${0%/*}
name=${0##*/}
setting() {
  if [ -f "$dir/$name.$1" ]; then cat "$dir/$name.$1"
  elif [ -f "$dir/standin-$1" ]; then cat "$dir/standin-$1"
  else return 1; fi
}
version=no
if [ $# -eq 1 ] && [ "$1" = "-version" ]; then version=yes; fi
sid=$(cut -d' ' -f6 /proc/$$/stat)
leader=no
if [ "$sid" = "$$" ]; then leader=yes; fi
input=$(readlink /proc/$$/fd/0)
output=$(readlink /proc/$$/fd/1)
error=$(readlink /proc/$$/fd/2)
{
  printf 'program: %s\n' "$0"
  for argument in "$@"; do printf 'argument: %s\n' "$argument"; done
  printf 'working directory: %s\n' "$(pwd)"
  printf 'standard input: %s\n' "$input"
  printf 'standard output: %s\n' "$output"
  printf 'standard error: %s\n' "$error"
  printf 'session leader: %s\n' "$leader"
} >> "$dir/standin-record.txt"
if [ $version = yes ]; then
  setting version-stdout.txt
  setting version.txt >&2
else
  setting output.txt
fi
if ms=$(setting delay-ms.txt); then sleep "$(awk "BEGIN { print $ms / 1000 }")"; fi
code=$(setting exit-code.txt) || code=0
printf 'ended: %s\n' "$code" >> "$dir/standin-record.txt"
exit "$code"
)SH";

// True when `text` begins with `prefix`; a shorter text compares unequal and gives false.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The stand-in VM program of the Windows build: KARVELO_STANDIN_VM (a Unix path under Wine is
// reached through drive Z:), else the one beside the test program.
std::string standinProgram() {
    // An unset variable becomes "", which falls through to the program beside the test.
    std::string path = platform::getEnvironmentVariable("KARVELO_STANDIN_VM").value_or("");
    // A Unix path is turned into a drive Z: path with backslashes: "/tmp/vm.exe" becomes
    // "Z:\tmp\vm.exe".
    if (!path.empty() && path[0] == '/') {
        path = "Z:" + path;
        for (char& c : path) {
            if (c == '/') {
                c = '\\';
            }
        }
    }
    // The variable is used only when it names an existing file.
    if (path.empty() || !std::filesystem::exists(path)) {
        path = FileTools::getExecutableDirectory() + "standin_vm.exe";
    }
    return path;
}

std::string toolName(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    const std::size_t dot = name.rfind('.');
    if (FakeVm::windowsTools() && dot != std::string::npos) {
        name.erase(dot);
    }
    return name;
}

}  // namespace

namespace FakeVm {

bool windowsTools() { return platform::directorySeparator == '\\'; }

void install(const std::string& path) {
    const std::filesystem::path target(path);
    std::filesystem::create_directories(target.parent_path());
    if (windowsTools()) {
        // Any file already at the target is replaced.
        std::filesystem::copy_file(standinProgram(), target, std::filesystem::copy_options::overwrite_existing);
        return;
    }
    std::ofstream(target, std::ios::binary) << posixTool;
    // The script is made executable for its owner; owner_all replaces the other permission bits.
    std::filesystem::permissions(target, std::filesystem::perms::owner_all);
}

void setSetting(const std::string& path, const std::string& setting, const std::string& content) {
    const std::filesystem::path tool(path);
    std::filesystem::create_directories(tool.parent_path());
    // The file is named <tool>.<setting> beside the tool: "bin/java.exe" with "exit-code.txt"
    // gives "bin/java.exit-code.txt". The POSIX script also reads standin-<setting> when no such
    // file exists.
    std::ofstream(tool.parent_path() / (toolName(path) + "." + setting), std::ios::binary) << content;
}

// Every tool in `directory` appends to one standin-record.txt; each start begins with a "program:
// " line, and the lines after it, up to the next, belong to that start.
std::vector<VmStart> starts(const std::string& directory) {
    std::vector<VmStart> result;
    std::ifstream in(std::filesystem::path(directory) / "standin-record.txt", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Strips the CR of CRLF-written records, so values and comparisons match.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The rest of the line after the key; called only after startsWith has matched that key.
        const auto value = [&line](const std::string& key) { return line.substr(key.size()); };
        if (startsWith(line, "program: ")) {
            result.emplace_back();
            result.back().program = value("program: ");
            // The POSIX script records only its "$@", so the program is put first to match the
            // Windows form, where the split command line begins with the program name.
            if (!windowsTools()) {
                result.back().arguments.push_back(result.back().program);
            }
            continue;
        }
        // Lines before the first "program: " line belong to no start and are skipped.
        if (result.empty()) {
            continue;
        }
        VmStart& start = result.back();
        if (startsWith(line, "command line: ")) {
            start.commandLine = value("command line: ");
            // The arguments are set from the command line split by the platform's rules.
            start.arguments = platform::splitCommandLine(start.commandLine);
        } else if (startsWith(line, "argument: ")) {
            start.arguments.push_back(value("argument: "));
        } else if (startsWith(line, "argument file line: ")) {
            start.argumentFileLines.push_back(value("argument file line: "));
        } else if (startsWith(line, "working directory: ")) {
            start.workingDirectory = value("working directory: ");
        } else if (startsWith(line, "standard input: ")) {
            start.standardInput = value("standard input: ");
        } else if (startsWith(line, "standard output: ")) {
            start.standardOutput = value("standard output: ");
        } else if (startsWith(line, "standard error: ")) {
            start.standardError = value("standard error: ");
        } else if (startsWith(line, "session leader: ")) {
            // Only the exact text "yes" counts as a session leader.
            start.sessionLeader = value("session leader: ") == "yes";
        } else if (startsWith(line, "ended: ")) {
            // Only a start whose tool wrote "ended: " is marked ended, with the exit code kept as
            // text.
            start.ended = true;
            start.exitCode = value("ended: ");
        }
    }
    return result;
}

}  // namespace FakeVm

// Each backslash is doubled, so "C:\a" gives "C:\\a", and reading the configuration text, where a
// backslash starts an escape, gives the value back.
std::string configValue(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        escaped += c;
        if (c == '\\') {
            escaped += '\\';
        }
    }
    return escaped;
}
