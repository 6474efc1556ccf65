// Reading a Windows command line as the test programs that start the launcher take theirs: the
// program name, one word of their own, then the rest given on exactly as it stands.
#pragma once

#include <cwchar>
#include <vector>

// The text after the program name and one more word of `commandLine`, and that word.
inline const wchar_t* afterTwoWords(const wchar_t* commandLine, std::vector<wchar_t>& second) {
    const wchar_t* at = commandLine;
    if (*at == L'"') {
        at = std::wcschr(at + 1, L'"');
        at = at != nullptr ? at + 1 : commandLine + std::wcslen(commandLine);
    }
    while (*at != L'\0' && *at != L' ' && *at != L'\t') ++at;
    while (*at == L' ' || *at == L'\t') ++at;
    while (*at != L'\0' && *at != L' ' && *at != L'\t') second.push_back(*at++);
    second.push_back(L'\0');
    return *at == L'\0' ? at : at + 1;
}
