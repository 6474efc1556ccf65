// Manifest attributes turned into configuration entries.
#include "manifest_defaults.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "format/properties_text.h"

namespace pack {

namespace {

// Reads every entry of the properties text, and a later entry of the key replaces an earlier one;
// "" means the key is missing or its value is empty.
std::string valueOf(ByteView text, const std::string& key) {
    const char* data = reinterpret_cast<const char*>(text.data);
    std::size_t position = 0;
    std::string value;
    format::PropertyEntry entry;
    while (format::readProperty(data, text.size, position, entry)) {
        if (entry.key == key) value = std::move(entry.value);
    }
    return value;
}

// Splits on any run of whitespace, so leading and trailing blanks produce no empty words.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> list;
    std::istringstream in(text);
    for (std::string word; in >> word;) list.push_back(word);
    return list;
}

// Keys are looked up in lower case, as manifestMainAttributes stores them, and the value comes
// back trimmed.
std::string attribute(const std::map<std::string, std::string>& attributes, const char* lowerName) {
    const auto found = attributes.find(lowerName);
    return found == attributes.end() ? "" : format::trimBlanks(found->second);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A Class-Path entry is a relative URL: %XX stands for a byte.
bool decodeUrl(const std::string& url, std::string& path) {
    // "my%20lib.jar" decodes to "my lib.jar"; the decoded byte is never decoded again, so "%2541"
    // gives "%41".
    path.clear();
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] != '%') {
            path += url[i];
            continue;
        }
        // A '%' needs two hex digits after it: "a%2" and "a%zz" both fail.
        if (i + 2 >= url.size() || hexDigit(url[i + 1]) < 0 || hexDigit(url[i + 2]) < 0) return false;
        path += static_cast<char>(hexDigit(url[i + 1]) * 16 + hexDigit(url[i + 2]));
        i += 2;
    }
    return true;
}

// Anything before the first colon made only of letters, digits, '+', '-' or '.' counts as a
// scheme: "file:a.jar" has one, "lib/a:b.jar" does not.
bool hasScheme(const std::string& url) {
    const std::size_t colon = url.find(':');
    // A single letter before the colon is taken as a drive, so "C:/a.jar" has no scheme.
    if (colon == std::string::npos || colon < 2) return false;  // "C:" is no scheme
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::isalnum(static_cast<unsigned char>(url[i])) && url[i] != '+' && url[i] != '-' && url[i] != '.')
            return false;
    return true;
}

// "<module>/<package>", as Add-Opens and Add-Exports list them.
bool isModulePackage(const std::string& word) {
    // Exactly one slash with text on both sides and no '=': "java.base/java.lang" passes,
    // "java.base/java.lang=ALL-UNNAMED" does not.
    const std::size_t slash = word.find('/');
    return slash != std::string::npos && slash > 0 && slash + 1 < word.size() &&
           word.find('/', slash + 1) == std::string::npos && word.find('=') == std::string::npos;
}

}  // namespace

// Only these four characters change; every other byte, non-ASCII ones included, is copied as it
// is.
std::string escapeConfigurationValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out;
}

ManifestDefaults manifestDefaults(const std::map<std::string, std::string>& attributes, ByteView configuration,
                                  bool embedded) {
    ManifestDefaults d;
    // The manifest's Main-Class is used only when the configuration's mainclassname is missing or
    // empty.
    const std::string mainClass = attribute(attributes, "main-class");
    if (!mainClass.empty() && valueOf(configuration, "mainclassname").empty()) {
        d.additions += "mainclassname=" + escapeConfigurationValue(mainClass) + "\n";
        d.notes.push_back("mainclassname=" + mainClass + " (Main-Class)");
    }

    // As the java tool does for -jar: each listed package opened or exported to the class path's code.
    const std::string options = valueOf(configuration, "jvmoptions");
    std::vector<std::string> added, sources;
    // Padding both sides with spaces makes this a match of whole words, so "--add-opens
    // a/b=ALL-UNNAMED" cannot match within a longer option.
    auto add = [&](const char* source, const std::string& option, const std::string& joined) {
        // An option the configuration already has (in either form) is not given twice.
        if ((" " + options + " ").find(" " + option + " ") != std::string::npos ||
            (" " + options + " ").find(" " + joined + " ") != std::string::npos)
            return;
        added.push_back(option);
        // sources keeps the first-seen order of the attributes that added something, each once,
        // for the note.
        if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
    };
    const struct {
        const char* attribute;
        const char* name;
        const char* option;
    } modules[] = {{"add-opens", "Add-Opens", "--add-opens"}, {"add-exports", "Add-Exports", "--add-exports"}};
    for (const auto& m : modules)
        for (const std::string& word : words(attribute(attributes, m.attribute))) {
            if (!isModulePackage(word)) {
                d.warnings.push_back(std::string(m.name) + " lists " + word + ", not <module>/<package>: left out");
                continue;
            }
            // Both the two-word form and the form joined with '=' are passed, so either one
            // already in jvmoptions prevents the addition.
            add(m.name, std::string(m.option) + " " + word + "=ALL-UNNAMED",
                std::string(m.option) + "=" + word + "=ALL-UNNAMED");
        }
    const std::string nativeAccess = attribute(attributes, "enable-native-access");
    // Only the exact value ALL-UNNAMED is used; any other non-empty value becomes a warning.
    if (nativeAccess == "ALL-UNNAMED")
        add("Enable-Native-Access", "--enable-native-access=ALL-UNNAMED", "--enable-native-access ALL-UNNAMED");
    else if (!nativeAccess.empty())
        d.warnings.push_back("Enable-Native-Access is " + nativeAccess +
                             ": only ALL-UNNAMED is allowed (the java tool refuses the JAR): left out");
    if (!added.empty()) {
        std::string text;
        for (const std::string& option : added) text += (text.empty() ? "" : " ") + option;
        // The whole jvmoptions line is written again with the additions after the existing
        // options, since the last key wins: "-Xmx1g" becomes "-Xmx1g --add-opens a/b=ALL-UNNAMED".
        d.additions += "jvmoptions=" + escapeConfigurationValue(options.empty() ? text : options + " " + text) + "\n";
        std::string from;
        for (const std::string& source : sources) from += (from.empty() ? "" : ", ") + source;
        d.notes.push_back("jvmoptions gains " + text + " (" + from + ")");
    }

    const std::string classPathAttribute = attribute(attributes, "class-path");
    // Class-Path entries are added only when the JAR is embedded.
    if (embedded && !classPathAttribute.empty()) {
        const std::string classPath = valueOf(configuration, "classpath");
        std::vector<std::string> present;
        // The <= bound keeps a final empty piece: "a.jar;b.jar" gives "a.jar" and "b.jar", while
        // "" gives one empty piece.
        for (std::size_t at = 0; at <= classPath.size();) {
            const std::size_t end = std::min(classPath.find(';', at), classPath.size());
            present.push_back(classPath.substr(at, end - at));
            at = end + 1;
        }
        std::string entries;
        std::string relative;
        std::string absolute;
        for (const std::string& url : words(classPathAttribute)) {
            std::string path;
            // Entries are refused when they have a scheme, bad %-escapes, are empty once decoded,
            // or contain ';', which separates classpath entries.
            if (hasScheme(url) || !decodeUrl(url, path) || path.empty() || path.find(';') != std::string::npos) {
                d.warnings.push_back("the Class-Path entry " + url +
                                     " is not a relative path the launcher's classpath can hold: left out");
                continue;
            }
            // present covers both the configuration's entries and the ones already added, so no
            // path is added twice.
            if (std::find(present.begin(), present.end(), path) != present.end()) continue;
            present.push_back(path);
            entries += (entries.empty() ? "" : ";") + path;
            // The launcher takes an absolute entry as written, on any system.
            const bool isAbsolute =
                path[0] == '/' || path[0] == '\\' ||
                (path.size() > 1 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])));
            // Relative and absolute paths are collected apart only for the notes; entries keeps
            // them in manifest order.
            std::string& kind = isAbsolute ? absolute : relative;
            kind += (kind.empty() ? "" : ";") + path;
        }
        if (!entries.empty()) {
            const std::string joined = classPath.empty() ? entries : classPath + ";" + entries;
            d.additions += "classpath=" + escapeConfigurationValue(joined) + "\n";
            // Relative entries resolve against currentdir when it is set, which decides the note's
            // wording.
            const std::string currentDirectory = valueOf(configuration, "currentdir");
            if (!relative.empty()) {
                d.notes.push_back("classpath gains " + relative + " (Class-Path of the embedded JAR, relative to " +
                                  (currentDirectory.empty()
                                       ? std::string("the executable's directory")
                                       : "currentdir " + currentDirectory + ", as every classpath entry") +
                                  ")");
            }
            if (!absolute.empty()) {
                d.notes.push_back("classpath gains " + absolute +
                                  " (Class-Path of the embedded JAR, absolute: used as written)");
            }
        }
    }
    // Empty when the manifest has no SplashScreen-Image.
    d.splashEntry = attribute(attributes, "splashscreen-image");
    return d;
}

}  // namespace pack
