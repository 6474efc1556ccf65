// The archive name's rules, one definition for the packer that writes it and the launcher that uses it.
#include "format/archive_name.h"

#include <cctype>
#include <cstring>

#include "format/utf8.h"

namespace format {

namespace {

// CON, PRN, AUX, NUL, COM0-9 and LPT0-9, whatever follows a dot: Windows opens the device instead.
bool isDeviceName(const std::string& name) {
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') {
        stem.pop_back();
    }
    for (char& c : stem) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") {
        return true;
    }
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           std::isdigit(static_cast<unsigned char>(stem[3]));
}

}  // namespace

std::string archiveNameProblem(const std::string& name) {
    if (name.empty()) {
        return "it is empty";
    }
    if (name.size() > 255) {
        return "it is longer than 255 bytes";
    }
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
        return "it holds a directory separator";
    }
    if (name.find("..") != std::string::npos || name == ".") {
        return "it holds \"..\"";
    }
    for (std::size_t at = 0; at < name.size();) {
        char32_t code = 0;
        std::size_t length = 0;
        if (!decodeUtf8(name, at, code, length)) {
            return "it is not UTF-8";
        }
        if (code < 0x20 || code == 0x7f) {
            return "it holds a control character";
        }
        if (code < 0x80 && std::strchr("<>:\"|?*", static_cast<char>(code)) != nullptr) {
            return std::string("it holds '") + static_cast<char>(code) + "', which Windows refuses in a file name";
        }
        if (code == ';') {
            return "it holds ';', the Windows class path separator";
        }
        at += length;
    }
    if (name.back() == '.' || name.back() == ' ') {
        return "it ends with a dot or a blank, which Windows drops";
    }
    if (isDeviceName(name)) {
        return "it is a Windows device name";
    }
    return "";
}

}  // namespace format
