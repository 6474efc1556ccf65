// The VMs that no registry key names: those in the folders Windows installs and tools put VMs in.
#pragma once

#include <functional>
#include <string>

namespace VmFolders {

// `path` without the separators (either kind) it ends with; a path of one separator stays.
std::string withoutTrailingSeparators(std::string path);

// Calls `found` with each VM home of the folders, in the folders' order, and the JAVA_VERSION its
// release file states: unzipped into a vendor's folder of the program directories (the 32-bit
// launcher reaches the 64-bit one through ProgramW6432), installed per user, downloaded by an IDE
// into ~\.jdks, or installed by scoop (apps\<name>\current). A directory is a VM home when its
// release file states JAVA_VERSION and it holds the windowed tool.
void scan(const std::function<void(const std::string& home, const std::string& statedVersion)>& found);

}  // namespace VmFolders
