// The configuration's reading rules, shared by the launcher and karvelo-pack.
#include "format/configuration_keys.h"

#include "format/properties_text.h"

namespace format {

// Any non-zero integer counts, a negative one included, unlike isPositive below.
bool isSet(const std::string& value) { return parseInteger(value) != 0; }

bool isPositive(const std::string& value) { return parseInteger(value) > 0; }

// Case counts here: "TRUE" or "1" do not embed.
bool embedsArchive(const std::string& value) { return value == "true"; }

bool passesExitCode(const std::string& exitCodeValue, bool consoleApplication) {
    // Only an empty value falls back to the application kind; any set value, "0" included, decides
    // alone.
    return exitCodeValue.empty() ? consoleApplication : isSet(exitCodeValue);
}

std::optional<std::int32_t> heapBytes(const std::string& value) {
    if (value.empty()) {
        return std::nullopt;
    }
    // "0" gives a present 0; only an empty value is absent.
    return parseInteger(value);
}

std::string propertyValue(const char* data, std::size_t length, const std::string& key) {
    std::size_t position = 0;
    std::string value;
    PropertyEntry entry;
    // The loop reads to the end instead of stopping at the first match, so a later duplicate of
    // `key` replaces an earlier one.
    while (readProperty(data, length, position, entry)) {
        if (entry.key == key) {
            value = std::move(entry.value);
        }
    }
    return value;
}

}  // namespace format
