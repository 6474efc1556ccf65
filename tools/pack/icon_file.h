// An icon file (.ico) turned into the icon resources of an executable.
#pragma once

#include <vector>

#include "bytes.h"
#include "resources.h"

namespace pack {

// The images of `ico` as icon resources 1..n and the icon group 1 that lists them. The images
// view `ico`; the group's directory is kept in `storage`. Throws PackError for a damaged file.
std::vector<Resource> iconResources(ByteView ico, Bytes& storage);

}  // namespace pack
