// Test helper: the user's directory for the launcher's files (LOCALAPPDATA, XDG_CACHE_HOME) in a
// fixture of its own while it lives.
#pragma once

#include <string>

#include "helpers/fixture_directory.h"
#include "helpers/variable_override.h"
#include "platform/conventions.h"

class UserDirectory {
public:
    UserDirectory() : local("LOCALAPPDATA", base.path()), cache("XDG_CACHE_HOME", base.path()) {}

    // Where the archive's copies go, with the final separator.
    std::string archives() const {
        const char s = platform::directorySeparator;
        return base.path() + s + (s == '\\' ? "Karvelo" : "karvelo") + s + "archives" + s;
    }

    FixtureDirectory base;

private:
    VariableOverride local, cache;
};
