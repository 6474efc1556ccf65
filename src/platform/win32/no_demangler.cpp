// Keeps the library's 45 KB name demangler out of the Windows launcher: only the message of an
// uncaught exception would use it, and that message goes to a standard error nobody sees.
#include <cstddef>

// The library's own failure answer (-2: not a valid mangled name), so the caller prints the name as
// it is.
extern "C" char* __cxa_demangle(const char*, char*, std::size_t*, int* status) {
    if (status != nullptr) {
        *status = -2;
    }
    return nullptr;
}
