// Configured text split into words by the C runtime's rules.
#include "format/argument_text.h"

namespace format {

std::vector<std::string> splitArguments(const std::string& text) {
    // The C runtime's own reading, which CommandLineToArgvW does not share: within quotes "" is a
    // quote character and the quotes stay open.
    std::vector<std::string> words;
    const std::size_t size = text.size();
    std::size_t i = 0;
    for (;;) {
        while (i < size && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
        if (i == size) {
            return words;
        }
        std::string word;
        bool quoted = false;
        while (i < size && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
            std::size_t backslashes = 0;
            while (i < size && text[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < size && text[i] == '"') {
                word.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    word += '"';
                } else if (quoted && i + 1 < size && text[i + 1] == '"') {
                    word += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                word.append(backslashes, '\\');
                if (i < size && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
                    word += text[i++];
                }
            }
        }
        words.push_back(word);
    }
}

}  // namespace format
