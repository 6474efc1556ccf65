// The configuration text: key=value lines parsed byte for byte into an ordered map.
#include "config/property_set.h"

#include "support/string_tools.h"
#include "trace/trace_console.h"

void PropertySet::load(const char* data, std::int32_t length) {
    trace("Extracting properties from resource:");
    std::int32_t position = 0;
    while (position < length) {
        const std::string key = readUntil(data, length, position, '=');
        const std::string raw = readUntil(data, length, position, '\n');
        const std::string value = unescape(StringTools::trim(raw));
        entries[key] = value;
        trace("  - <" + key + "> == <" + value + ">");
    }
}

std::string PropertySet::get(const std::string& key) const {
    const auto found = entries.find(key);
    return found == entries.end() ? std::string() : found->second;
}

void PropertySet::set(const std::string& key, const std::string& value) {
    entries[key] = value;
}

std::map<std::string, std::string> PropertySet::getAll() const {
    return entries;
}

std::string PropertySet::readUntil(const char* data, std::int32_t length, std::int32_t& position, char delimiter) {
    std::string result;
    while (position < length) {
        const char c = data[position++];
        if (c == delimiter) {
            break;
        }
        result += c;
    }
    return result;
}

std::string PropertySet::unescape(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result += text[i];
            continue;
        }
        if (++i >= text.size()) {
            break;
        }
        switch (text[i]) {
            case '\\': result += '\\'; break;
            case 'n': result += '\n'; break;
            case 'r': result += '\r'; break;
            case 't': result += '\t'; break;
            default: break;
        }
    }
    return result;
}
