// Test helper: a fresh directory under the system's temporary directory, removed with everything in it.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "helpers/variable_override.h"
#include "platform/conventions.h"
#include "platform/environment.h"

// The names of the entries of `directory`, sorted.
inline std::vector<std::string> filesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class FixtureDirectory {
public:
    FixtureDirectory() {
        static std::atomic<unsigned> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        root = std::filesystem::temp_directory_path() /
               ("karvelo-fixture-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root);
    }
    ~FixtureDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    FixtureDirectory(const FixtureDirectory&) = delete;
    FixtureDirectory& operator=(const FixtureDirectory&) = delete;

    // The directory as the launcher writes paths, without a final separator.
    std::string path() const { return root.string(); }
    // `relative` (written with "/") below the directory, with the system's separators.
    std::string path(const std::string& relative) const { return (root / relative).make_preferred().string(); }
    // The directory with its final separator, as a temporary directory is reported.
    std::string withSeparator() const { return path() + platform::directorySeparator; }

    void makeFile(const std::string& relative, const std::string& content = "") const {
        const std::filesystem::path file = root / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    void makeDirectory(const std::string& relative) const { std::filesystem::create_directories(root / relative); }

    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path root;
};

// Points the system's temporary directory (TMP and TEMP on Windows, TMPDIR on POSIX) at `directory`
// while it lives.
class TemporaryDirectoryOverride {
public:
    explicit TemporaryDirectoryOverride(const std::string& directory)
        : tmp("TMP", directory), temp("TEMP", directory), tmpdir("TMPDIR", directory) {}

private:
    VariableOverride tmp, temp, tmpdir;
};
