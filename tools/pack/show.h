// --show: what an executable carries, told as "key: value" lines.
#pragma once

#include <string>

#include "bytes.h"

namespace pack {

// The lines for a Windows (PE) or native (ELF) executable, whether or not it is a launcher: its
// format, subsystem, archive, icons, version information, manifest settings and signature, each
// saying "none" when absent, and last the "configuration:" line followed by the configuration text
// as it is stored. Throws PackError for a file that is neither executable or whose headers are
// damaged; a damaged item is told on its own line.
std::string describeExecutable(ByteView file);

// A setting of an application manifest: the `attribute` of the first element called `element`, or
// that element's text when `attribute` is empty; "" when there is none. Namespace prefixes are
// ignored, comments skipped.
std::string manifestSetting(ByteView manifest, const std::string& element, const std::string& attribute);

}  // namespace pack
