// Three-part VM versions read from loose texts ("1.4.2_05"); 0.0.0 is the unset version.
#pragma once

#include <cstdint>
#include <string>

class VersionNumber {
public:
    VersionNumber() = default;
    explicit VersionNumber(const std::string& text);

    void parse(const std::string& text);
    std::int32_t getMajor() const { return major; }
    std::int32_t getMinor() const { return minor; }
    std::int32_t getMicro() const { return micro; }
    bool isValid() const;
    // Both are true whenever either side is unset (so not an order to sort by): callers test
    // isValid first wherever the order matters.
    bool operator<(const VersionNumber& other) const;
    bool operator<=(const VersionNumber& other) const;
    // The order to sort by, newest first: a strict weak order in which every unset version comes
    // after every valid one and unset versions are equivalent to each other.
    static bool newestFirst(const VersionNumber& a, const VersionNumber& b);
    std::string toString() const;
    // How many parts `text` gives (0 to 3), read as the text constructor reads them.
    static int partsIn(const std::string& text);
    // This version with only its first `parts` parts, the others 0.
    VersionNumber firstParts(int parts) const;

private:
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t micro = 0;
};
