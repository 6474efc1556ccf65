// Test helper: registry keys written through the system's own reg tool, deleted again at the end.
#include "helpers/registry_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "helpers/system_command.h"
#include "platform/conventions.h"
#include "platform/environment.h"
#include "platform/system.h"

bool RegistryFixture::available() { return platform::directorySeparator == '\\'; }

namespace {

// A registry file: "[-key]" deletes a key with everything below it. Each start of the reg tool
// takes about a second under Wine, so deletions and additions go into one import.
bool importLines(const std::vector<std::string>& lines) {
    const std::string path = platform::getTemporaryDirectory() + "karvelo-registry-fixture.reg";
    {
        std::ofstream file(path, std::ios::binary);
        file << "Windows Registry Editor Version 5.00\r\n\r\n";
        for (const std::string& line : lines) {
            file << line << "\r\n";
        }
    }
    // Named with its directory: a test may have pointed the PATH elsewhere.
    const std::string windows = platform::getEnvironmentVariable("SystemRoot").value_or("C:\\windows");
    const std::string command = windows + "\\system32\\reg.exe import \"" + path + "\" >NUL 2>&1";
    const int result = runSystemCommand(command);
    std::remove(path.c_str());
    return result == 0;
}

std::vector<std::string> deletions(const std::vector<std::string>& keys) {
    std::vector<std::string> lines;
    for (const std::string& key : keys) {
        lines.push_back("[-" + key + "]");
    }
    return lines;
}

}  // namespace

RegistryFixture::~RegistryFixture() {
    if (!owned.empty()) {
        importLines(deletions(owned));
    }
}

void RegistryFixture::own(const std::string& key) {
    owned.push_back(key);
    pendingDeletions = true;
}

bool RegistryFixture::import(const std::vector<std::string>& lines) {
    std::vector<std::string> all = pendingDeletions ? deletions(owned) : std::vector<std::string>();
    pendingDeletions = false;
    all.insert(all.end(), lines.begin(), lines.end());
    return importLines(all);
}

std::string RegistryFixture::quoted(const std::string& text) {
    std::string result = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            result += '\\';
        }
        result += c;
    }
    return result + "\"";
}

bool RegistryFixture::registerOneClassicVm() {
    if (!available()) {
        return true;
    }
    const std::string jre = "HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment";
    own(jre);
    return import({"[" + jre + "\\1.5.0]", "\"JavaHome\"=\"C:\\\\jre1.5.0\""});
}
