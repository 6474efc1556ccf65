// --show: every item read through the packer's own bounded readers, one line each.
#include "show.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "format/archive_name.h"
#include "format/resource_ids.h"
#include "format/configuration_keys.h"
#include "format/sha256.h"
#include "native_image.h"
#include "packer.h"
#include "pe_image.h"
#include "resources.h"
#include "splash_image.h"
#include "version_info.h"

namespace pack {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A value on one line: control bytes (a line feed in a version string) become blanks, and the
// ends are trimmed.
std::string oneLine(std::string text) {
    // Every control byte and DEL becomes a blank, so a value can never break the one-line "key:
    // value" form.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    const auto first = text.find_first_not_of(' ');
    // A value made only of blanks, or an empty one, becomes "".
    if (first == std::string::npos) return "";
    // Trims blanks at both ends: "  1.0 " becomes "1.0".
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void line(std::string& out, const std::string& key, const std::string& value) { out += key + ": " + value + "\n"; }

// The "JAVA" resource of an id as the launcher of the file's format finds it, with a note when which
// one it finds depends on the machine; none when it finds none.
using JavaLookup = std::function<std::optional<Resource>(int id, std::string& note)>;

// The returned lookup holds `image` by reference, so it must not be called after that image is
// gone.
JavaLookup peLookup(const PeImage& image) {
    return [&image](int id, std::string& note) {
        std::uint32_t languages = 0;
        std::optional<Resource> found =
            image.loaderResource(format::resourceType, static_cast<std::uint32_t>(id), languages);
        // The note is written only when the found resource has a non-neutral language and more
        // than one language version exists; otherwise `note` keeps whatever it held before.
        if (found && found->language != 0 && languages > 1)
            note = " (one of " + std::to_string(languages) +
                   " language versions, none language-neutral: Windows picks one by the user's language; this is the "
                   "first)";
        return found;
    };
}

// The native launcher takes the trailer's first entry whose type is exactly "JAVA".
JavaLookup nativeLookup(const std::vector<Resource>& resources) {
    return [&resources](int id, std::string&) -> std::optional<Resource> {
        // The type must equal "JAVA" exactly (operator== on ResourceName), unlike the
        // case-insensitive matching the system's lookup does.
        const ResourceName java = ResourceName::name(format::resourceType);
        for (const Resource& r : resources)
            if (r.type == java && !r.name.named && r.name.id == static_cast<std::uint32_t>(id)) return r;
        return std::nullopt;
    };
}

// Only numeric types match; the pointers point into `resources` and are valid only as long as it
// is unchanged.
std::vector<const Resource*> ofType(const std::vector<Resource>& resources, std::uint32_t type) {
    std::vector<const Resource*> found;
    for (const Resource& r : resources)
        if (!r.type.named && r.type.id == type) found.push_back(&r);
    return found;
}

void describeArchive(std::string& out, const JavaLookup& find) {
    std::string note;
    const std::optional<Resource> archive = find(format::archiveId, note);
    if (!archive) {
        line(out, "archive", "none");
        // `find` needs a note to write to; with no archive there is nothing to attach a note to,
        // so it is discarded.
        std::string ignored;
        const std::optional<Resource> stored = find(format::archiveDigestId, ignored);
        line(out, "archive digest resource",
             stored ? std::to_string(stored->data.size) + " bytes, without an archive" : "none");
        return;
    }
    const ByteView data = archive->data;
    // The end record alone: what the packer writes when no JAR is given.
    const bool empty = data.size == 22 && readU32(data.data) == 0x06054b50u && readU16(data.data + 10) == 0;
    line(out, "archive",
         std::to_string(data.size) + " bytes" + (empty ? " (an empty ZIP: no JAR embedded)" : "") + note);
    // The digest is taken over the archive bytes exactly as stored, so it can be compared with the
    // stored digest text.
    const std::string digest = format::sha256Hex(data.data, data.size);
    line(out, "archive sha256", digest);
    const std::optional<Resource> stored = find(format::archiveDigestId, note);
    if (!stored) {
        line(out, "archive digest resource", "none");
        return;
    }
    const std::string text(reinterpret_cast<const char*>(stored->data.data), stored->data.size);
    // The stored text must match the lowercase-or-not hex string byte for byte; on a mismatch at
    // most its first 80 bytes are shown, flattened by oneLine.
    line(out, "archive digest resource",
         text == digest ? text
                        : oneLine(text.substr(0, 80)) +
                              " (does not match the archive: a launcher trusting it "
                              "would name its copy wrongly)");
}

// The archive's file name, the name of its copy.
void describeArchiveName(std::string& out, const JavaLookup& find) {
    std::string note;
    const std::optional<Resource> stored = find(format::archiveNameId, note);
    if (!stored) {
        line(out, "archive name", std::string("none (the copy is named ") + format::defaultArchiveName + ")");
        return;
    }
    // The name is the raw stored bytes, with no terminator or encoding check.
    const std::string name(reinterpret_cast<const char*>(stored->data.data), stored->data.size);
    std::string why;
    // archiveNameFits decides whether the name is used and fills `why` when it refuses; a refused
    // name is cut to 80 bytes for display.
    line(out, "archive name",
         format::archiveNameFits(name, why) ? name
                                            : oneLine(name.substr(0, 80)) + " (refused: " + why +
                                                  "; the copy is named " + format::defaultArchiveName + ")");
}

// The splash image: its kind by signature, and its size.
void describeSplash(std::string& out, const JavaLookup& find) {
    std::string note;
    const std::optional<Resource> image = find(format::splashImageId, note);
    if (!image) {
        line(out, "splash", "none");
        return;
    }
    // imageKind returns "" for bytes with none of the three signatures.
    const std::string kind = imageKind(image->data);
    line(out, "splash",
         (kind.empty() ? std::string("not a PNG, GIF or JPEG image") : kind) + ", " + std::to_string(image->data.size) +
             " bytes" + note);
}

// The sizes the first icon group lists (the icon the file shows), from its 14-byte entries.
void describeIcons(std::string& out, const std::vector<Resource>& resources) {
    // Only the first group is described; that is the one the file shows.
    const std::vector<const Resource*> groups = ofType(resources, kTypeGroupIcon);
    if (groups.empty()) {
        line(out, "icons", "none");
        return;
    }
    const ByteView group = groups.front()->data;
    // A group starts with a 6-byte header whose count sits at offset 4; the count is read only
    // when those 6 bytes exist.
    const std::uint32_t count = group.size >= 6 ? readU16(group.data + 4) : 0;
    // Each entry takes 14 bytes after the header: a count of 2 needs 6 + 28 = 34 bytes.
    if (group.size < 6 || !fits(6, std::uint64_t(count) * 14, group.size)) {
        line(out, "icons", "damaged: the icon group is cut off");
        return;
    }
    std::string sizes;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* e = group.data + 6 + 14 * i;
        // A width or height of 0 stands for 256.
        const unsigned width = e[0] ? e[0] : 256, height = e[1] ? e[1] : 256;
        sizes += (i ? " " : "") + std::to_string(width) + "x" + std::to_string(height);
    }
    // With a count of 0 the loop adds nothing, so the empty list is replaced by this text.
    if (count == 0) sizes = "none (an empty icon group)";
    // Three groups give, for example, "16x16 32x32 (and 2 more icon groups)".
    if (groups.size() > 1) sizes += " (and " + std::to_string(groups.size() - 1) + " more icon groups)";
    line(out, "icons", sizes);
}

std::string dotted(const std::array<std::uint16_t, 4>& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
}

void describeVersion(std::string& out, const std::vector<Resource>& resources) {
    const std::vector<const Resource*> versions = ofType(resources, kTypeVersion);
    if (versions.empty()) {
        line(out, "version", "none");
        return;
    }
    // readVersionResource throws PackError on damage before any version line is written, so a
    // damaged resource gives a single "version" line and the other items are still described.
    try {
        const VersionRead read = readVersionResource(versions.front()->data);
        line(out, "version", "file " + dotted(read.fileVersion) + ", product " + dotted(read.productVersion));
        // Keys are flattened too, because both keys and values come from the file and may hold
        // control characters.
        for (const auto& [key, value] : read.strings) line(out, "version " + oneLine(key), oneLine(value));
    } catch (const PackError& e) {
        line(out, "version", e.what());
    }
}

// The version of the Common Controls assembly the manifest depends on: the assemblyIdentity tag that
// names it (a manifest may name its own identity first); "" when it names none.
std::string commonControlsVersion(ByteView manifest) {
    // The manifest bytes are searched as raw text; no encoding is assumed.
    const char* d = reinterpret_cast<const char*>(manifest.data);
    const char* end = d + manifest.size;
    const char* name = "Microsoft.Windows.Common-Controls";
    // Each occurrence of the assembly name is tried in turn; `++at` moves past the current hit so
    // the search cannot stop on it again.
    for (const char* at = d; (at = std::search(at, end, name, name + std::strlen(name))) != end; ++at) {
        const char* open = at;
        while (open > d && *open != '<' && *open != '>') --open;
        const char* close = std::find(at, end, '>');
        // Skips a hit that is not inside a tag, or whose tag is never closed.
        if (*open != '<' || close == end) continue;
        // The slice runs from '<' through '>' inclusive, so manifestSetting sees exactly one tag.
        const ByteView tag{reinterpret_cast<const unsigned char*>(open), static_cast<std::size_t>(close + 1 - open)};
        // The name must be the whole attribute value; a manifest's own assemblyIdentity, which
        // names something else, is skipped and the search goes on.
        if (manifestSetting(tag, "assemblyIdentity", "name") == "Microsoft.Windows.Common-Controls")
            return manifestSetting(tag, "assemblyIdentity", "version");
    }
    return "";
}

void describeManifest(std::string& out, const std::vector<Resource>& resources) {
    const std::vector<const Resource*> manifests = ofType(resources, kTypeManifest);
    if (manifests.empty()) {
        line(out, "manifest", "none");
        return;
    }
    const ByteView manifest = manifests.front()->data;
    // The size is printed first, then one line for each setting, each saying "none" when absent.
    line(out, "manifest", std::to_string(manifest.size) + " bytes");
    // An empty attribute means the element's text is read, as with `<dpiAware>true</dpiAware>`.
    const struct {
        const char* key;
        const char* element;
        const char* attribute;
    } settings[] = {{"manifest level", "requestedExecutionLevel", "level"},
                    {"manifest dpiAware", "dpiAware", ""},
                    {"manifest dpiAwareness", "dpiAwareness", ""},
                    {"manifest activeCodePage", "activeCodePage", ""}};
    for (const auto& s : settings) {
        const std::string value = oneLine(manifestSetting(manifest, s.element, s.attribute));
        line(out, s.key, value.empty() ? "none" : value);
    }
    const std::string controls = oneLine(commonControlsVersion(manifest));
    line(out, "manifest commonControls", controls.empty() ? "none" : controls);
    // Written after commonControls, so the order of these lines is fixed.
    const std::string longPaths = oneLine(manifestSetting(manifest, "longPathAware", ""));
    line(out, "manifest longPathAware", longPaths.empty() ? "none" : longPaths);
}

void describeConfiguration(std::string& out, const JavaLookup& find) {
    std::string note;
    const std::optional<Resource> config = find(format::configurationId, note);
    if (!config) {
        line(out, "configuration", "none");
        return;
    }
    // Only these two keys are pulled out as their own lines; the full text follows.
    for (const char* key : {format::key::runtimeUrl, format::key::runtimeSha256}) {
        const std::string value =
            format::propertyValue(reinterpret_cast<const char*>(config->data.data), config->data.size, key);
        // The label is picked by comparing with the same pointer taken from the list above.
        line(out, std::string("runtime ") + (key == format::key::runtimeUrl ? "url" : "sha256"),
             value.empty() ? "none" : oneLine(value));
    }
    line(out, "configuration", std::to_string(config->data.size) + " bytes" + note + ", as stored:");
    // The configuration is copied byte for byte and not flattened, so its own line breaks stay.
    out.append(reinterpret_cast<const char*>(config->data.data), config->data.size);
    // Makes the output end with a line feed unless the configuration is empty.
    if (config->data.size && config->data.data[config->data.size - 1] != '\n') out += "\n";
}

std::string machineName(std::uint16_t machine) {
    switch (machine) {
        // These are the PE COFF machine codes; any other code is shown in hex.
        case 0x8664:
            return "x86-64";
        case 0x14c:
            return "x86";
        case 0xaa64:
            return "ARM64";
        default: {
            // "machine 0x" plus four hex digits and the terminator need 15 bytes, so every 16-bit
            // value fits: 0x1c4 becomes "machine 0x01c4".
            char text[16];
            std::snprintf(text, sizeof text, "machine 0x%04x", machine);
            return text;
        }
    }
}

std::string describePe(ByteView file) {
    // Nothing here catches errors from reading the headers or resources, so they reach the caller
    // of describeExecutable.
    const PeImage image(file);
    const std::vector<Resource> resources = image.readResources();
    std::string out;
    line(out, "format",
         std::string(image.is64() ? "PE32+" : "PE32") + " (Windows, " + machineName(image.machine()) + ")");
    line(out, "launcher", image.codeContains(launcherMark()) ? "yes" : "no (it does not carry the launcher mark)");
    const std::uint16_t subsystem = image.subsystem();
    line(out, "subsystem",
         subsystem == kSubsystemWindowsGui   ? "windows"
         : subsystem == kSubsystemWindowsCui ? "console"
                                             : "other (" + std::to_string(subsystem) + ")");
    // The lookup holds `image` by reference; it is used only within this function, while `image`
    // exists.
    const JavaLookup find = peLookup(image);
    describeArchive(out, find);
    describeArchiveName(out, find);
    describeSplash(out, find);
    describeIcons(out, resources);
    describeVersion(out, resources);
    describeManifest(out, resources);
    // A size of 0 is reported as unsigned; the table's contents are not checked.
    const std::uint32_t signature = image.certificateTableSize();
    line(out, "signed",
         signature ? "yes (a certificate table of " + std::to_string(signature) + " bytes; not verified here)" : "no");
    describeConfiguration(out, find);
    return out;
}

std::string describeElf(ByteView file) {
    const NativeImage image(file);
    const std::vector<Resource> resources = image.readResources();
    std::string out;
    // The ELF header keeps the machine at offset 18 and the class at offset 4, where 2 means
    // 64-bit.
    const std::uint16_t machine = readU16(file.data + 18);
    line(out, "format",
         std::string(file.data[4] == 2 ? "ELF 64-bit" : "ELF 32-bit") + " (native, " +
             (machine == 0x3e   ? "x86-64"
              : machine == 0xb7 ? "AArch64"
              : machine == 3    ? "x86"
                                : "machine " + std::to_string(machine)) +
             ")");
    line(out, "launcher", image.codeContains(launcherMark()) ? "yes" : "no (it does not carry the launcher mark)");
    line(out, "subsystem", "none (a native executable)");
    const JavaLookup find = nativeLookup(resources);
    describeArchive(out, find);
    describeArchiveName(out, find);
    describeSplash(out, find);
    // These items are Windows-only; fixed lines give an ELF the same keys, in the same order, as a
    // PE file that lacks them.
    line(out, "icons", "none");
    line(out, "version", "none");
    line(out, "manifest", "none");
    line(out, "signed", "no");
    describeConfiguration(out, find);
    return out;
}

}  // namespace

// The PE test is tried first; a file matching neither test throws.
std::string describeExecutable(ByteView file) {
    if (PeImage::looksLikePe(file)) return describePe(file);
    if (NativeImage::looksLikeElf(file)) return describeElf(file);
    throw PackError("not an executable: neither a Windows (PE) nor an ELF file");
}

std::string manifestSetting(ByteView manifest, const std::string& element, const std::string& attribute) {
    const char* d = reinterpret_cast<const char*>(manifest.data);
    const std::size_t n = manifest.size;
    // True only when all of `text` lies within the manifest, so no comparison reads past its end.
    auto startsWith = [&](std::size_t at, const char* text) {
        const std::size_t length = std::strlen(text);
        return at + length <= n && std::memcmp(d + at, text, length) == 0;
    };
    // Each pass starts at the next '<'; `i` then points just past it, at the tag name.
    for (std::size_t i = 0; i < n;) {
        const void* open = std::memchr(d + i, '<', n - i);
        if (!open) break;
        i = static_cast<std::size_t>(static_cast<const char*>(open) - d) + 1;
        // Comments are skipped whole, so an element inside a comment never matches; an unclosed
        // comment ends the search with "".
        if (startsWith(i, "!--")) {
            const char* closing = "-->";
            const char* end = std::search(d + i + 3, d + n, closing, closing + 3);
            if (end == d + n) break;
            i = static_cast<std::size_t>(end - d) + 3;
            continue;
        }
        std::size_t nameEnd = i;
        while (nameEnd < n && !isSpace(d[nameEnd]) && d[nameEnd] != '/' && d[nameEnd] != '>') ++nameEnd;
        std::string name(d + i, nameEnd - i);
        // The namespace prefix is dropped after the last ':', so "asmv3:dpiAware" matches
        // "dpiAware".
        name = name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1);
        // The tag ends at the first '>' outside a quoted attribute value.
        std::size_t tagEnd = nameEnd;
        // A '>' inside quotes does not end the tag: in `<a x="1>2">` the tag ends at the last '>'.
        for (char quote = 0; tagEnd < n && (quote || d[tagEnd] != '>'); ++tagEnd)
            if (quote ? d[tagEnd] == quote : (d[tagEnd] == '"' || d[tagEnd] == '\'')) quote = quote ? 0 : d[tagEnd];
        // An unclosed tag ends the search.
        if (tagEnd >= n) break;
        // Tags starting with '/', '?' or '!' (closing tags, processing instructions, declarations)
        // never match.
        if (name != element || d[i] == '/' || d[i] == '?' || d[i] == '!') {
            i = tagEnd + 1;
            continue;
        }
        if (attribute.empty()) {
            // A self-closing element has no text.
            if (d[tagEnd - 1] == '/') return "";
            const void* next = std::memchr(d + tagEnd + 1, '<', n - tagEnd - 1);
            const std::size_t textEnd = next ? static_cast<std::size_t>(static_cast<const char*>(next) - d) : n;
            // The raw text up to the next '<', or to the end of the manifest, is returned
            // untrimmed and with entities left as they are: `<dpiAware>true/pm</dpiAware>` gives
            // "true/pm".
            return std::string(d + tagEnd + 1, textEnd - tagEnd - 1);
        }
        for (std::size_t p = nameEnd; p < tagEnd;) {
            while (p < tagEnd && isSpace(d[p])) ++p;
            const std::size_t keyStart = p;
            while (p < tagEnd && !isSpace(d[p]) && d[p] != '=') ++p;
            const std::string key(d + keyStart, p - keyStart);
            while (p < tagEnd && isSpace(d[p])) ++p;
            // A token with no '=' after it is stepped over.
            if (p >= tagEnd || d[p] != '=') {
                ++p;
                continue;
            }
            ++p;
            while (p < tagEnd && isSpace(d[p])) ++p;
            // An unquoted value is not read; the scan then continues from that value as if it were
            // a key.
            if (p >= tagEnd || (d[p] != '"' && d[p] != '\'')) continue;
            const char quote = d[p++];
            const std::size_t valueStart = p;
            while (p < tagEnd && d[p] != quote) ++p;
            // The first matching attribute in the tag wins.
            if (key == attribute) return std::string(d + valueStart, p - valueStart);
            ++p;
        }
        // The element matched but lacked the attribute: the scan continues, so a later element of
        // the same name can supply it.
        i = tagEnd + 1;
    }
    return "";
}

}  // namespace pack
