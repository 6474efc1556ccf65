// Texts that differ between Windows and POSIX: separators and the names of a VM's files.
#pragma once

namespace platform {

#ifdef _WIN32
inline constexpr char directorySeparator = '\\';
inline constexpr const char* directorySeparatorText = "\\";
inline constexpr const char* classPathSeparator = ";";
// Executables under a VM home, by role and by console use.
inline constexpr const char* javaConsoleSuffix = "\\bin\\java.exe";
inline constexpr const char* javaWindowedSuffix = "\\bin\\javaw.exe";
inline constexpr const char* jreConsoleSuffix = "\\bin\\jre.exe";
inline constexpr const char* jreWindowedSuffix = "\\bin\\jrew.exe";
// The VM found through the PATH.
inline constexpr const char* pathJavaConsole = "java.exe";
inline constexpr const char* pathJavaWindowed = "javaw.exe";
// The runtime library of a 1.1 VM under its home.
inline constexpr const char* vm11LibrarySuffix = "\\bin\\javai.dll";
// The splash screen library of a VM (Java 6 and later) under its home.
inline constexpr const char* splashLibrarySuffix = "\\bin\\splashscreen.dll";
inline constexpr const char* jviewExecutable = "jview.exe";
// Whether the Microsoft VM can exist on this system at all.
inline constexpr bool microsoftVmSupported = true;
// Paths may have short (8.3) names, which the VMs read where they cannot read the long ones.
inline constexpr bool shortNames = true;
// Whether the registry method also lists the VM folders of the Windows environment (%ProgramFiles%
// and the per-user folders); POSIX lists its standard VM directories instead.
inline constexpr bool windowsVmFolders = true;
// Runtimes for Windows come as ZIP archives; the launcher reads no others.
inline constexpr bool unpacksTarGz = false;
// Symbolic links of an archive are not made (they would need a privilege): the archive is refused.
inline constexpr bool makesLinks = false;
#else
inline constexpr char directorySeparator = '/';
inline constexpr const char* directorySeparatorText = "/";
inline constexpr const char* classPathSeparator = ":";
// POSIX VMs have one launcher, bin/java, with or without a terminal; there is no jre tool,
// so the jre role names the same file.
inline constexpr const char* javaConsoleSuffix = "/bin/java";
inline constexpr const char* javaWindowedSuffix = "/bin/java";
inline constexpr const char* jreConsoleSuffix = "/bin/java";
inline constexpr const char* jreWindowedSuffix = "/bin/java";
inline constexpr const char* pathJavaConsole = "java";
inline constexpr const char* pathJavaWindowed = "java";
// No 1.1 VM ever existed here; the name only has to be one that a VM home does not hold.
inline constexpr const char* vm11LibrarySuffix = "/lib/libjavai.so";
inline constexpr const char* splashLibrarySuffix = "/lib/libsplashscreen.so";
inline constexpr const char* jviewExecutable = "jview";
// The Microsoft VM was made for Windows only.
inline constexpr bool microsoftVmSupported = false;
inline constexpr bool shortNames = false;
inline constexpr bool windowsVmFolders = false;
// Runtimes for Linux come as .tar.gz archives as well as ZIP.
inline constexpr bool unpacksTarGz = true;
inline constexpr bool makesLinks = true;
#endif

}  // namespace platform
