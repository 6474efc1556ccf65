// Three-part VM versions read from loose texts; 0.0.0 is the unset version.
#include "support/version_number.h"

#include <vector>

#include "support/string_tools.h"

namespace {
// Computed in 64 bits so that parts of 2148 and more, or large negative parts, still compare by value.
std::int64_t weight(const VersionNumber& v) {
    // Parts are weighted by 1000000, 1000 and 1: "1.4.2_05" reads as 1.4.2 and weighs 1004002.
    return std::int64_t{v.getMajor()} * 1000000 + std::int64_t{v.getMinor()} * 1000 + v.getMicro();
}
}  // namespace

VersionNumber::VersionNumber(const std::string& text) { parse(text); }

void VersionNumber::parse(const std::string& text) {
    // Empty pieces are dropped by split, so "1..4" gives major 1 and minor 4; parseInt stops at
    // the first non-digit, so "2_05" gives 2.
    const std::vector<std::string> pieces = StringTools::split(text, ".", "", true);
    // Parts the text does not give keep their current values rather than being reset to 0.
    if (pieces.size() > 0) major = StringTools::parseInt(pieces[0]);
    if (pieces.size() > 1) minor = StringTools::parseInt(pieces[1]);
    if (pieces.size() > 2) micro = StringTools::parseInt(pieces[2]);
}

int VersionNumber::partsIn(const std::string& text) {
    const std::size_t pieces = StringTools::split(text, ".", "", true).size();
    return pieces > 3 ? 3 : static_cast<int>(pieces);
}

VersionNumber VersionNumber::firstParts(int parts) const {
    VersionNumber cut;
    cut.major = parts > 0 ? major : 0;
    cut.minor = parts > 1 ? minor : 0;
    cut.micro = parts > 2 ? micro : 0;
    return cut;
}

// Any non-zero part makes the version valid, a negative one included.
bool VersionNumber::isValid() const { return major != 0 || minor != 0 || micro != 0; }

bool VersionNumber::operator<(const VersionNumber& other) const {
    if (!isValid() || !other.isValid()) {
        return true;
    }
    return weight(*this) < weight(other);
}

bool VersionNumber::operator<=(const VersionNumber& other) const {
    if (!isValid() || !other.isValid()) {
        return true;
    }
    return weight(*this) <= weight(other);
}

bool VersionNumber::newestFirst(const VersionNumber& a, const VersionNumber& b) {
    if (!a.isValid() || !b.isValid()) {
        // Only a valid a against an unset b puts a first: 1.6.0 against 0.0.0 gives true, and two
        // unset versions give false both ways.
        return a.isValid() && !b.isValid();
    }
    return weight(b) < weight(a);
}

std::string VersionNumber::toString() const {
    return StringTools::toString(major) + "." + StringTools::toString(minor) + "." + StringTools::toString(micro);
}
