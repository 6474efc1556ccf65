// The archive name's rules, one definition for the packer that writes it and the launcher that uses it.
#include "format/archive_name.h"

namespace format {

const char* archiveNameProblem(const std::string& name) {
    if (name.empty() || name.size() > 255) {
        return "it is empty or longer than 255 bytes";
    }
    if (name.find_first_of("/\\") != std::string::npos) {
        return "it holds a directory separator";
    }
    if (name.find("..") != std::string::npos || name == ".") {
        return "it holds \"..\"";
    }
    if (name.find(';') != std::string::npos) {
        return "it holds ';', the Windows class path separator";
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || (c != 0 && std::string("<>:\"|?*").find(c) != std::string::npos)) {
            return "it holds a control character or one of < > : \" | ? *, which Windows refuses in a file name";
        }
    }
    if (name.back() == '.' || name.back() == ' ') {
        return "it ends with a dot or a blank, which Windows drops";
    }
    return nullptr;
}

}  // namespace format
