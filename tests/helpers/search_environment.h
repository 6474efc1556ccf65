// Test helper: an environment in which the VM search finds only what a test puts there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "helpers/fixture_directory.h"
#include "helpers/variable_override.h"
#include "platform/conventions.h"
#include "platform/environment.h"

// No JAVA_HOME, JRE_HOME or JDK_HOME; a PATH that finds no Java (only `pathDirectory`, and on
// POSIX the few tools the fake VMs' scripts call, linked into a directory of their own); the
// temporary directory in a fixture of its own.
class SearchEnvironment {
public:
    SearchEnvironment()
        : javaHome("JAVA_HOME", std::nullopt),
          jreHome("JRE_HOME", std::nullopt),
          jdkHome("JDK_HOME", std::nullopt),
          path("PATH", pathWithoutJava()),
          temporary(temporaryFiles.path()),
          localAppData("LOCALAPPDATA", userFiles.path()),
          xdgCacheHome("XDG_CACHE_HOME", userFiles.path()) {}

    // The user's archive copies go into `userFiles`.
    std::string archivesDirectory() const {
        return userFiles.path() + platform::directorySeparator +
               (platform::directorySeparator == '\\' ? "Karvelo" : "karvelo") + platform::directorySeparator + "archives" +
               platform::directorySeparator;
    }

    // Forgets the VM versions remembered so far, as on a machine where no launcher ran yet: for cases
    // that change a fake VM's answer (kept beside it, so the tool itself stays the same file).
    void forgetRememberedVersions() const {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(archivesDirectory()).parent_path().parent_path() / "versions",
                                ignored);
    }

    FixtureDirectory pathDirectory;
    FixtureDirectory tools;
    FixtureDirectory temporaryFiles;
    FixtureDirectory userFiles;

private:
    std::string pathWithoutJava() {
        if (platform::directorySeparator == '\\') {
            return pathDirectory.path();
        }
        for (const char* tool : {"cat", "cut", "readlink", "awk", "sleep"}) {
            for (const char* bin : {"/usr/bin/", "/bin/"}) {
                if (std::filesystem::exists(std::string(bin) + tool)) {
                    std::filesystem::create_symlink(std::string(bin) + tool, tools.path(tool));
                    break;
                }
            }
        }
        return pathDirectory.path() + ":" + tools.path();
    }

    VariableOverride javaHome, jreHome, jdkHome, path;
    TemporaryDirectoryOverride temporary;
    VariableOverride localAppData, xdgCacheHome;
};
