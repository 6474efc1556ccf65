// VM options from the configuration and from the options file beside the executable.
#include "config/vm_options.h"

#include "config/configuration.h"
#include "format/argument_text.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace VmOptions {

// Delegates to format::splitArguments, so the `jvmoptions` text and each options-file line split
// exactly as arguments do.
std::vector<std::string> splitOptions(const std::string& text) {
    return format::splitArguments(text);
}

// The extension is stripped only when the last four characters match ".exe" after ASCII capitals
// are lowered: directory "C:\app\" and name "Tool.EXE" give "C:\app\Tool.jvmoptions". No separator
// is inserted between directory and name.
std::string optionsFilePath(const ConfigurationVariables::ExecutableWords& words) {
    std::string stem = words.name;
    const std::string extension = ".exe";
    // The name must be longer than the extension, so a name of just ".exe" is kept whole and gives
    // ".exe.jvmoptions".
    if (stem.size() > extension.size()) {
        std::string tail = stem.substr(stem.size() - extension.size());
        for (char& c : tail) {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        if (tail == extension) {
            stem.resize(stem.size() - extension.size());
        }
    }
    return words.directory + stem + ".jvmoptions";
}

std::vector<std::string> parseOptionsFile(const std::string& text, const std::string& path) {
    std::vector<std::string> options;
    const std::string bom = "\xEF\xBB\xBF";
    // On a text shorter than the mark, compare looks only at what is there and reports no match,
    // so short or empty text starts at 0.
    std::size_t start = text.compare(0, bom.size(), bom) == 0 ? bom.size() : 0;
    int lineNumber = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        // Skipped lines are counted too, so a traced number is the line's place in the file.
        ++lineNumber;
        std::string line = text.substr(start, end - start);
        // After the last line, start passes the size and the loop ends, so a final LF yields no
        // extra empty line.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Measured after the CR is dropped and before the blanks are trimmed.
        if (line.size() > maxLineBytes) {
            trace("Options file line " + StringTools::toString(lineNumber) + " longer than " +
                  StringTools::toString(static_cast<std::int32_t>(maxLineBytes)) + " bytes, not used: " + path);
            continue;
        }
        const std::size_t first = line.find_first_not_of(" \t");
        // Only a '#' that is the first non-blank character makes a comment; a later '#' stays part
        // of the options.
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        const std::size_t last = line.find_last_not_of(" \t");
        // One line can give several options: `-Xmx512m -Dname="a b"` gives two.
        const std::vector<std::string> words = splitOptions(line.substr(first, last - first + 1));
        options.insert(options.end(), words.begin(), words.end());
    }
    return options;
}

std::vector<std::string> readOptionsFile(const std::string& path) {
    if (!platform::pathExists(path)) {
        return {};
    }
    // One byte more than allowed tells a file at the limit from a longer one.
    const std::optional<std::string> text = platform::readFileStart(path, maxFileBytes + 1);
    if (!text) {
        trace("Options file not readable: " + path);
        return {};
    }
    // A larger text is refused whole rather than cut; a file of exactly maxFileBytes bytes is
    // still used.
    if (text->size() > maxFileBytes) {
        trace("Options file longer than " + StringTools::toString(static_cast<std::int32_t>(maxFileBytes)) +
              " bytes, not used: " + path);
        return {};
    }
    std::vector<std::string> options = parseOptionsFile(*text, path);
    trace("Options file: " + path + " (" + StringTools::toString(static_cast<std::int32_t>(options.size())) +
          " options)");
    return options;
}

}  // namespace VmOptions
