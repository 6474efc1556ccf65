// VM options beyond the properties and the heap sizes: the `jvmoptions` text and the options file
// beside the executable.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ConfigurationVariables {
struct ExecutableWords;
}

namespace VmOptions {

// The `jvmoptions` text as options: blanks separate, quotes group, backslash escapes (as `arguments`).
std::vector<std::string> splitOptions(const std::string& text);

// `<directory><name without .exe>.jvmoptions`.
std::string optionsFilePath(const ConfigurationVariables::ExecutableWords& words);

inline constexpr std::size_t maxLineBytes = 64 * 1024;
inline constexpr std::size_t maxFileBytes = 1024 * 1024;

// The options of an options file's text: one per line (CR LF or LF), blanks around it removed, blank
// lines and lines starting with '#' skipped, a leading UTF-8 byte order mark dropped. A line longer
// than maxLineBytes is left out and traced with `path`.
std::vector<std::string> parseOptionsFile(const std::string& text, const std::string& path);

// The options of the file at `path`: none, without a trace, when there is no file there; none, traced,
// when it cannot be read or is longer than maxFileBytes. Traces "Options file: " + path + " (N options)"
// when it was read.
std::vector<std::string> readOptionsFile(const std::string& path);

}  // namespace VmOptions
