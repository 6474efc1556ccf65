// Resource names: construction, order and display.
#include "resources.h"

#include <algorithm>

namespace pack {

// A numeric name: `named` stays false and `text` empty, so ordering and equality look only at
// `id`.
ResourceName ResourceName::number(std::uint32_t id) {
    ResourceName n;
    n.id = id;
    return n;
}

// Each byte is widened through unsigned char to one UTF-16 code unit, so bytes above 127 become
// U+0080 to U+00FF rather than negative values.
ResourceName ResourceName::name(const std::string& ascii) {
    ResourceName n;
    n.named = true;
    for (unsigned char c : ascii) n.text.push_back(c);
    return n;
}

std::string ResourceName::describe() const {
    if (!named) return "#" + std::to_string(id);
    std::string out;
    // Any code unit outside printable ASCII, including every unit above 126, is shown as '?'.
    for (char16_t c : text) out.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
    return out;
}

bool operator<(const ResourceName& a, const ResourceName& b) {
    // Names sort before numbers: a named `a` against a numeric `b` returns true, and the reverse
    // returns false.
    if (a.named != b.named) return a.named;
    if (a.named) return a.text < b.text;
    return a.id < b.id;
}

bool operator==(const ResourceName& a, const ResourceName& b) {
    return a.named == b.named && (a.named ? a.text == b.text : a.id == b.id);
}

bool sameNameIgnoringCase(const ResourceName& a, const ResourceName& b) {
    if (a.named != b.named) return false;
    if (!a.named) return a.id == b.id;
    // Only a to z are folded, by subtracting 32; every other code unit must match exactly.
    auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    return a.text.size() == b.text.size() && std::equal(a.text.begin(), a.text.end(), b.text.begin(),
                                                        [&](char16_t x, char16_t y) { return upper(x) == upper(y); });
}

}  // namespace pack
