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
    // Both are true whenever either side is unset.
    bool operator<(const VersionNumber& other) const;
    bool operator<=(const VersionNumber& other) const;
    std::string toString() const;

private:
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t micro = 0;
};
