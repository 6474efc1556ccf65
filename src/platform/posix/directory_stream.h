// The owner of an open directory stream (opendir), for the POSIX backend.
#pragma once

#include <dirent.h>

#include "platform/scoped_handle.h"

namespace platform {

struct DirectoryStreamTraits {
    using Handle = DIR*;
    static Handle invalid() noexcept { return nullptr; }
    static bool isValid(Handle directory) noexcept { return directory != nullptr; }
    static bool close(Handle directory) noexcept { return closedir(directory) == 0; }
};
using DirectoryStream = ScopedHandle<DirectoryStreamTraits>;

}  // namespace platform
