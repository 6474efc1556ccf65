// The archive name's rules, one definition for the packer that writes it and the launcher that uses it.
#include "format/archive_name.h"

namespace format {

// The rules are checked in order and `why` receives the text of the first one broken; on success
// `why` is left as the caller passed it.
bool archiveNameFits(const std::string& name, std::string& why) {
    if (name.empty() || name.size() > 255) {
        why = "it is empty or longer than 255 bytes";
        return false;
    }
    if (name.find_first_of("/\\") != std::string::npos) {
        why = "it holds a directory separator";
        return false;
    }
    // Any ".." fails, so "a..b" is refused too. A name of just "." is refused as well.
    if (name.find("..") != std::string::npos || name == ".") {
        why = "it holds \"..\"";
        return false;
    }
    if (name.find(';') != std::string::npos) {
        why = "it holds ';', the Windows class path separator";
        return false;
    }
    for (const char c : name) {
        // The unsigned cast keeps bytes above 0x7f, such as UTF-8, out of the control-character
        // test, so they pass.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || (c != 0 && std::string("<>:\"|?*").find(c) != std::string::npos)) {
            why = "it holds a control character or one of < > : \" | ? *, which Windows refuses in a file name";
            return false;
        }
    }
    // back() always has a character to read, since empty names were refused first.
    if (name.back() == '.' || name.back() == ' ') {
        why = "it ends with a dot or a blank, which Windows drops";
        return false;
    }
    return true;
}

}  // namespace format
