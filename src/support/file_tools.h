// File and system functions: temporary names, existence, recursive listings, own location, path joining.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

namespace FileTools {

// The first temporary directory + "temp" + N + suffix (N = 0, 1, ...) at which nothing exists.
// The name is chosen, not reserved: see createTempFile.
std::string makeTempFileName(const std::string& suffix);

// A new temporary file: the names of makeTempFileName, but the file is created exclusively, so
// nobody else can own or plant a file under the returned name; a name taken between the choice
// and the creation is passed over for the next N. When nothing can be created in the temporary
// directory, `file` is not open and `path` is the name that was tried.
struct TempFile {
    std::string path;
    platform::OutputFile file;
};
TempFile createTempFile(const std::string& suffix);

// True when a file or a directory exists at `path`.
bool fileExists(const std::string& path);

// All entries matching `pattern` in `directory`, then, depth first, those of each subdirectory.
// Directory links are not followed, so a link back into the tree cannot loop.
std::vector<std::string> listFiles(const std::string& directory, const std::string& pattern);

// The executable's directory with its final separator; "" when the module path has none.
std::string getExecutableDirectory();

// The executable's file name; the whole module path when it has no separator.
std::string getExecutableFileName();

std::string getComputerName();

// `base` + a separator + `name`; no separator when `base` is empty or already ends with one.
std::string joinPath(const std::string& base, const std::string& name);

}  // namespace FileTools
