// Dynamic libraries: loading a VM's runtime library by path and finding its exports by name.
#pragma once

#include <string>

namespace platform {

// A loaded library: a plain value, with no owner, because nothing ever unloads one. A VM's runtime
// library stays in the process for good, whether or not a VM was created from it: a created VM
// runs threads in the library's code until the process ends and cannot be created a second time
// in the same process, and a library whose VM failed to start may still have started threads or
// registered handlers. Unloading it would leave those pointing into freed code.
using LibraryHandle = void*;
using LibraryFunction = void (*)();

// False when the file at `path` is a library for another architecture than this process's, by its
// header (Windows: the PE Machine field; POSIX: the ELF class and machine). A file that cannot be
// read or is in no format known here counts as fitting: loading it then fails or succeeds on its own.
bool libraryFitsThisProcess(const std::string& path);

// Loads the library at `path`; null on failure. On Windows the directory holding the VM's other
// DLLs (the parent of a "server" or "client" directory, else the library's own directory) is put
// on the DLL search path first and stays there while its VM runs, so the VM's dependencies (also
// those it loads later) load beside it.
LibraryHandle loadLibrary(const std::string& path);

// Takes the directory that loadLibrary put on the DLL search path off it again (nothing to do on
// POSIX). For when no VM came of the library, and before any child is started: a child inherits
// the search path, so it, and every DLL the launcher loads later, would look into that VM's
// directory before their own.
void forgetLibraryDirectory();

// The exported function `name` of `library`; null when the library has no such export.
LibraryFunction findLibraryFunction(LibraryHandle library, const char* name);

}  // namespace platform
