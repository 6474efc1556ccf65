// The configuration text: key=value lines parsed byte for byte into an ordered map.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class PropertySet {
public:
    PropertySet() = default;

    // Parses `length` bytes of configuration text (format/properties_text.h) and adds its entries,
    // tracing each; the last entry for a key wins.
    void load(const char* data, std::int32_t length);
    // The value of `key` (exact bytes), "" when absent.
    std::string get(const std::string& key) const;
    void set(const std::string& key, const std::string& value);
    // A copy of every entry, in ascending byte order of the keys.
    std::map<std::string, std::string> getAll() const;

private:
    // std::string compares as unsigned bytes, so the map's order is the byte order the dump shows.
    std::map<std::string, std::string> entries;
};
