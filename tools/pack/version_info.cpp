// VS_VERSIONINFO: a tree of blocks, each a length, a value length, a type (0 binary, 1 text), a
// UTF-16 key and a value, with children after it; every part starts on a 4-byte boundary.
#include "version_info.h"

#include <algorithm>

#include "format/utf8.h"

namespace pack {

namespace {

// The first field of the fixed information; readVersionResource reads the version numbers only
// when it is present.
constexpr std::uint32_t kFixedSignature = 0xfeef04bdu;
// Thirteen 32-bit fields, 13 × 4 = 52 bytes, the number versionResource appends.
constexpr std::size_t kFixedSize = 52;
constexpr std::uint16_t kEnglishUs = 0x0409;
// The UTF-16 code page; in hex 1200 is 04B0, the second half of the string table key.
constexpr std::uint16_t kUnicode = 1200;

// Pads with zero bytes to the next multiple of 4 counted from the buffer's start; each block is
// built from offset 0, so that matches its alignment within its parent.
void pad4(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}

// The length field is written as 0, then patched once the key, value and children are in place.
Bytes block(const std::u16string& key, std::uint16_t type, const Bytes& value, std::uint16_t valueLength,
            const std::vector<Bytes>& children) {
    Bytes b;
    appendU16(b, 0);
    appendU16(b, valueLength);
    appendU16(b, type);
    for (char16_t c : key) appendU16(b, c);
    // The key is NUL-terminated, then padded so the value starts on a 4-byte boundary.
    appendU16(b, 0);
    pad4(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        // Each child starts on a 4-byte boundary; no padding follows the last child, and the
        // parent pads before its next child.
        pad4(b);
        b.insert(b.end(), child.begin(), child.end());
    }
    // The length field has 16 bits, so a block, children included, can be at most 65535 bytes.
    if (b.size() > 0xffff) throw PackError("the version information is too long (64 KB at most)");
    writeU16(b.data(), static_cast<std::uint16_t>(b.size()));
    return b;
}

// A text value's length counts UTF-16 units including the terminator: "1.0" gives 4 units and 8
// bytes.
Bytes text(const std::string& key, const std::string& value) {
    Bytes v;
    const std::u16string wide = utf16(value);
    for (char16_t c : wide) appendU16(v, c);
    appendU16(v, 0);
    return block(utf16(key), 1, v, static_cast<std::uint16_t>(wide.size() + 1), {});
}

// {1, 2, 3, 4} gives 0x00010002 here and 0x00030004 from low.
std::uint32_t high(const std::array<std::uint16_t, 4>& v) { return std::uint32_t(v[0]) << 16 | v[1]; }
std::uint32_t low(const std::array<std::uint16_t, 4>& v) { return std::uint32_t(v[2]) << 16 | v[3]; }

}  // namespace

// True when at least one of the six texts is non-empty.
bool VersionTexts::any() const {
    return !(productName.empty() && productVersion.empty() && fileVersion.empty() && company.empty() &&
             description.empty() && copyright.empty());
}

std::array<std::uint16_t, 4> versionNumbers(const std::string& text, const std::string& option) {
    std::array<std::uint16_t, 4> numbers{};
    std::size_t at = 0;
    for (std::size_t part = 0;; ++part) {
        // A version must start with a digit: "v1" throws, while the end of the text or any
        // non-digit after the first number just stops the parse.
        if (at >= text.size() || text[at] < '0' || text[at] > '9') {
            if (part == 0) throw PackError(option + " " + text + " does not start with a version number (1.2.3)");
            break;
        }
        // A fifth number is refused: "1.2.3.4.5" throws.
        if (part == 4) throw PackError(option + " " + text + " has more than four numbers");
        std::uint32_t value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            value = value * 10 + static_cast<std::uint32_t>(text[at++] - '0');
            // Checked after each digit, so the value cannot grow past 65535 before the error:
            // "70000" throws.
            if (value > 0xffff) throw PackError(option + " " + text + " has a number above 65535");
        }
        numbers[part] = static_cast<std::uint16_t>(value);
        // A dot counts only when a digit follows: "1.2rc" gives {1, 2, 0, 0} and "1." gives {1, 0,
        // 0, 0}.
        if (at + 1 < text.size() && text[at] == '.' && text[at + 1] >= '0' && text[at + 1] <= '9')
            ++at;
        else
            break;
    }
    return numbers;
}

Bytes versionResource(const VersionTexts& texts, const std::string& originalFilename) {
    // Each version text falls back to the other; the option named in any error is the one the text
    // came from.
    const std::string& fileText = texts.fileVersion.empty() ? texts.productVersion : texts.fileVersion;
    const std::string& productText = texts.productVersion.empty() ? texts.fileVersion : texts.productVersion;
    std::array<std::uint16_t, 4> file{}, product{};
    // With both texts empty, both numeric versions stay 0.0.0.0.
    if (!fileText.empty())
        file = versionNumbers(fileText, texts.fileVersion.empty() ? "--product-version" : "--file-version");
    if (!productText.empty())
        product = versionNumbers(productText, texts.productVersion.empty() ? "--file-version" : "--product-version");

    Bytes fixed;
    appendU32(fixed, kFixedSignature);
    appendU32(fixed, 0x00010000u);  // structure version 1.0
    appendU32(fixed, high(file));
    appendU32(fixed, low(file));
    appendU32(fixed, high(product));
    appendU32(fixed, low(product));
    appendU32(fixed, 0x3f);      // the flags that may be set
    appendU32(fixed, 0);         // none is
    appendU32(fixed, 0x40004u);  // Windows NT, 32-bit API
    appendU32(fixed, 1);         // an application
    appendU32(fixed, 0);
    appendU32(fixed, 0);  // no file date
    appendU32(fixed, 0);

    std::vector<Bytes> strings;
    const std::pair<const char*, std::string> entries[] = {
        {"CompanyName", texts.company},      {"FileDescription", texts.description}, {"FileVersion", fileText},
        {"LegalCopyright", texts.copyright}, {"OriginalFilename", originalFilename}, {"ProductName", texts.productName},
        {"ProductVersion", productText},
    };
    // Empty values, an empty original file name included, get no string entry.
    for (const auto& [key, value] : entries)
        if (!value.empty()) strings.push_back(text(key, value));
    // The key is the language 0409 and code page 04B0 (1200) in hex, the same pair the Translation
    // value holds.
    const Bytes table = block(u"040904B0", 1, {}, 0, strings);
    const Bytes stringInfo = block(u"StringFileInfo", 1, {}, 0, {table});
    Bytes translation;
    appendU16(translation, kEnglishUs);
    appendU16(translation, kUnicode);
    // Type 0 marks a binary value, whose length counts bytes: two 16-bit numbers make 4.
    const Bytes var = block(u"Translation", 0, translation, 4, {});
    const Bytes varInfo = block(u"VarFileInfo", 1, {}, 0, {var});
    // The root's value is the 52-byte fixed information.
    return block(u"VS_VERSION_INFO", 0, fixed, kFixedSize, {stringInfo, varInfo});
}

VersionRead readVersionResource(ByteView data) {
    VersionRead result;
    // Reads the block at `at` that may extend to `end`; `depth` 0 is the root, 1 StringFileInfo or
    // VarFileInfo, 2 a string table, 3 a string.
    struct Reader {
        ByteView data;
        VersionRead& result;
        [[noreturn]] static void damaged(const std::string& what) {
            throw PackError("damaged version information: " + what);
        }
        // Returns the end of the block it read, so the caller can move to the next sibling.
        std::size_t read(std::size_t at, std::size_t end, int depth, const std::u16string& parent) {
            if (!fits(at, 6, end)) damaged("a block runs past its parent");
            const std::size_t length = readU16(data.data + at);
            const std::size_t valueLength = readU16(data.data + at + 2);
            const bool isText = readU16(data.data + at + 4) == 1;
            // A length below 6 is refused, so every block advances the scan and the loop over
            // siblings ends.
            if (length < 6 || !fits(at, length, end)) damaged("a block runs past its parent");
            const std::size_t blockEnd = at + length;
            std::size_t p = at + 6;
            std::u16string key;
            for (;; p += 2) {
                if (!fits(p, 2, blockEnd)) damaged("a key runs past its block");
                const char16_t c = readU16(data.data + p);
                if (!c) break;
                key.push_back(c);
            }
            // Aligns relative to the start of the data: a root key "VS_VERSION_INFO" of 15 units
            // ends, with its terminator, at 6 + 32 = 38, and the value starts at 40.
            p = alignUp(p + 2 - at, 4) + at;
            // Keeps the value start inside the block when the padding would run past its end.
            p = std::min(p, blockEnd);
            // A text value's length counts UTF-16 units, a binary one's bytes.
            std::size_t valueBytes = isText ? valueLength * 2 : valueLength;
            // Some writers count a text value in bytes: it is read up to its block's end.
            if (!fits(p, valueBytes, blockEnd)) {
                if (!isText) damaged("a value runs past its block");
                valueBytes = blockEnd - p;
            }
            if (depth == 0) {
                if (key != u"VS_VERSION_INFO") damaged("the root is not VS_VERSION_INFO");
                // Without the signature, or with a value under 52 bytes, the version numbers are
                // left as they were.
                if (valueBytes >= kFixedSize && readU32(data.data + p) == kFixedSignature) {
                    for (int i = 0; i < 2; ++i) {
                        auto& v = i == 0 ? result.fileVersion : result.productVersion;
                        // The file version's high and low halves sit at offsets 8 and 12 of the
                        // fixed information, the product version's at 16 and 20.
                        const std::uint32_t hi = readU32(data.data + p + 8 + 8 * i);
                        const std::uint32_t lo = readU32(data.data + p + 12 + 8 * i);
                        v = {static_cast<std::uint16_t>(hi >> 16), static_cast<std::uint16_t>(hi),
                             static_cast<std::uint16_t>(lo >> 16), static_cast<std::uint16_t>(lo)};
                    }
                }
            }
            // Only the strings under StringFileInfo are collected; VarFileInfo's entries at this
            // depth are ignored.
            if (depth == 3 && parent == u"StringFileInfo") {
                std::u16string value;
                // Reads whole code units up to a NUL or the value's end; an odd final byte is
                // dropped.
                for (std::size_t i = 0; i + 1 < valueBytes; i += 2) {
                    const char16_t c = readU16(data.data + p + i);
                    if (!c) break;
                    value.push_back(c);
                }
                result.strings.emplace_back(utf8(key), utf8(value));
            }
            p += valueBytes;
            if (depth < 3) {
                // The depth-1 key is handed down through depth 2, so each string knows whether it
                // is under StringFileInfo or VarFileInfo.
                const std::u16string& kind = depth == 1 ? key : parent;
                // Siblings are read while at least a 6-byte header fits, so trailing padding is
                // not taken for a block.
                for (p = alignUp(p - at, 4) + at; p + 6 <= blockEnd; p = alignUp(p - at, 4) + at)
                    p = read(p, blockEnd, depth + 1, depth == 0 ? key : kind);
            }
            return blockEnd;
        }
    } reader{data, result};
    reader.read(0, data.size, 0, u"");
    return result;
}

std::u16string utf16(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        std::size_t length = 0;
        // Any text that format::decodeUtf8 rejects throws, with the text quoted in the message.
        if (!format::decodeUtf8(text, i, code, length)) throw PackError("the text \"" + text + "\" is not UTF-8");
        format::appendUtf16(out, code);
        i += length;
    }
    return out;
}

std::string utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        if (code >= 0xd800 && code < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000)
            code = 0x10000 + ((code - 0xd800) << 10) + (text[++i] - 0xdc00);
        else if (code >= 0xd800 && code < 0xe000)
            code = 0xfffd;
        // Encodes in 1 to 4 bytes by range: below 0x80, 0x800, 0x10000, and above.
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xc0 | code >> 6));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xe0 | code >> 12));
            out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        } else {
            out.push_back(static_cast<char>(0xf0 | code >> 18));
            out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        }
    }
    return out;
}

}  // namespace pack
