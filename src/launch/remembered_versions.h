// Versions learnt by starting a VM, remembered between runs so that only the first start after a VM
// changes pays for the probe.
//
// The store is one text file, `versions` in the launcher's per-user directory, one line per VM
// executable: "<full path>\t<size>\t<modification time>\t<version>". A line counts only while the
// executable still has that size and modification time. It holds at most maxEntries lines, the
// oldest dropped first, and is replaced as a whole through a rename, so that a launcher reading it
// while another writes sees the old file or the new one, never a part.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "support/version_number.h"

namespace RememberedVersions {

inline constexpr std::size_t maxEntries = 1000;
// Longer paths are not remembered; with the bound on lines this bounds what is read.
inline constexpr std::size_t maxPathLength = 4096;

// The store's file in the per-user directory; nullopt when there is no such directory.
std::optional<std::string> storeFile();

// The version remembered in `store` for `executable` as it is now (its size and modification time,
// a link followed); nullopt when none, or the file changed since. Traced
// "Version of <executable> remembered: <version>".
std::optional<VersionNumber> recall(const std::string& store, const std::string& executable);

// Remembers `version` for `executable` as it is now, in place of any line of the same path; false
// when it was not written (no such file, a relative or overlong path, an unset version, a store that
// cannot be written).
bool remember(const std::string& store, const std::string& executable, const VersionNumber& version);

// Asks the executable for its version: unset when it gave none, nullopt when it did not answer at all.
using Probe = std::optional<VersionNumber> (*)(const std::string& executable);
// The remembered version of `executable`, else `probe`'s answer, remembered when it is a version.
std::optional<VersionNumber> recallOrProbe(const std::string& store, const std::string& executable, Probe probe);
// The same with the store of storeFile(); only `probe` when there is none.
std::optional<VersionNumber> recallOrProbe(const std::string& executable, Probe probe);

}  // namespace RememberedVersions
