// The configuration text: key=value lines parsed byte for byte into an ordered map.
#include "config/property_set.h"

#include "format/properties_text.h"
#include "trace/trace_console.h"

void PropertySet::load(const char* data, std::int32_t length) {
    trace("Extracting properties from resource:");
    // A length of zero or below parses nothing, so a negative size never reaches the reader.
    const std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
    std::size_t position = 0;
    format::PropertyEntry entry;
    // readProperty moves position forward past each entry; the loop ends when it reports no
    // further entry.
    while (format::readProperty(data, size, position, entry)) {
        trace("  - <" + entry.key + "> == <" + entry.value + ">");
        // The key is traced before it is moved out. Assignment overwrites any earlier value, so
        // the last line for a key wins.
        entries[std::move(entry.key)] = std::move(entry.value);
    }
}

std::string PropertySet::get(const std::string& key) const {
    const auto found = entries.find(key);
    return found == entries.end() ? std::string() : found->second;
}

void PropertySet::set(const std::string& key, const std::string& value) { entries[key] = value; }

// Returns a copy, so callers cannot change the stored entries.
std::map<std::string, std::string> PropertySet::getAll() const { return entries; }
