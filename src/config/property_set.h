// The configuration text: key=value lines parsed byte for byte into an ordered map.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class PropertySet {
public:
    PropertySet() = default;

    // Parses `length` bytes of configuration text and adds its entries; the last entry for a key wins.
    void load(const char* data, std::int32_t length);
    // The value of `key` (exact bytes), "" when absent.
    std::string get(const std::string& key) const;
    void set(const std::string& key, const std::string& value);
    // A copy of every entry, in ascending byte order of the keys.
    std::map<std::string, std::string> getAll() const;

    // Bytes from `position` up to the delimiter (consumed) or the end of the data.
    static std::string readUntil(const char* data, std::int32_t length, std::int32_t& position, char delimiter);
    // Backslash escapes of a value: \\ \n \r \t; any other escaped byte is dropped with its backslash.
    static std::string unescape(const std::string& text);

private:
    // std::string compares as unsigned bytes, so the map's order is the byte order the dump shows.
    std::map<std::string, std::string> entries;
};
