// Test helper: registry keys written through the system's own reg tool, deleted again at the end.
#pragma once

#include <string>
#include <vector>

class RegistryFixture {
public:
    // True where there is a registry to write to (Windows; under Wine, the prefix's registry).
    static bool available();

    RegistryFixture() = default;
    ~RegistryFixture();
    RegistryFixture(const RegistryFixture&) = delete;
    RegistryFixture& operator=(const RegistryFixture&) = delete;

    // Deletes `key` (e.g. "HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft") before the next import (or at
    // the end, when there is none) and again at the end.
    void own(const std::string& key);
    // Imports registry-file lines ("[key]" and "\"name\"=\"value\"" lines, values escaped as in a
    // .reg file), after the deletions still due; false when the import failed.
    bool import(const std::vector<std::string>& lines);

    // Where there is a registry: owns the classic runtime key and registers one VM under it (1.5.0,
    // home C:\jre1.5.0); false when the import failed.
    bool registerOneClassicVm();

    // A .reg string value: backslashes and quotes escaped.
    static std::string quoted(const std::string& text);

private:
    std::vector<std::string> owned;
    bool pendingDeletions = false;
};
