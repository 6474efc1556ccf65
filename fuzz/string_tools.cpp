// Fuzz target: split with every setting, and %NAME% expansion, on arbitrary text.
#include "support/string_tools.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    // The first byte picks the settings; the rest is the text.
    const std::uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const char* const separators[] = {" \t\n\r", ";", ";,", "."};
    static const char* const quotes[] = {"", "\"", "\"'", "'"};
    const bool escapes = (mode & 0x10) != 0;
    for (const std::string& token : StringTools::split(text, separators[mode & 3], quotes[(mode >> 2) & 3], escapes)) {
        if (token.empty()) {
            std::abort();
        }
    }
    StringTools::expandEnvironmentVariables(text);
    StringTools::parseInt(text);
    const std::string trimmed = StringTools::trim(text);
    if (trimmed.size() > text.size()) {
        std::abort();
    }
    return 0;
}
