// The configuration's key names and the rules that read their values, shared by the launcher's
// configuration reader and karvelo-pack (its warnings and the console mark) so that both read a key
// the same way. Nothing here traces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace format {

namespace key {
inline constexpr const char* mainClass = "mainclassname";
inline constexpr const char* arguments = "arguments";
inline constexpr const char* classPath = "classpath";
inline constexpr const char* embedArchive = "embedjar";
inline constexpr const char* currentDirectory = "currentdir";
inline constexpr const char* bundledVm = "bundledvm";
inline constexpr const char* searchOrder = "jvmsearch";
inline constexpr const char* minVersion = "minversion";
inline constexpr const char* maxVersion = "maxversion";
inline constexpr const char* maxHeap = "maxheap";
inline constexpr const char* initialHeap = "initialheap";
inline constexpr const char* vmOptions = "jvmoptions";
inline constexpr const char* javaPropertyCount = "javapropertiescount";
inline constexpr const char* javaPropertyName = "javaproperty_name_";    // followed by the index
inline constexpr const char* javaPropertyValue = "javaproperty_value_";  // followed by the index
inline constexpr const char* debug = "skel_Debug";
inline constexpr const char* singleProcess = "skel_SingleProcess";
inline constexpr const char* console = "skel_Console";
inline constexpr const char* exitCode = "skel_ExitCode";
inline constexpr const char* message = "skel_Message";
inline constexpr const char* url = "skel_URL";
inline constexpr const char* singleInstance = "skel_SingleInstance";
inline constexpr const char* appUserModelId = "skel_AppUserModelId";
inline constexpr const char* runtimeUrl = "skel_RuntimeUrl";
inline constexpr const char* runtimeSha256 = "skel_RuntimeSha256";
}  // namespace key

// The rules of the values. An absent key reads as "".

// A number key not 0 (skel_Debug, skel_Console, skel_ExitCode): the integer rule, so "off" is 0 and
// " 7x" is 7.
bool isSet(const std::string& value);
// skel_SingleProcess: a number above 0.
bool isPositive(const std::string& value);
// embedjar: exactly "true".
bool embedsArchive(const std::string& value);
// skel_ExitCode: the launcher ends with the application's exit code. Unset, a console application
// does (scripts look at the code) and a windowed one does not.
bool passesExitCode(const std::string& exitCodeValue, bool consoleApplication);
// maxheap, initialheap: bytes by the integer rule; absent when the value is empty.
std::optional<std::int32_t> heapBytes(const std::string& value);

// The value of `key` in configuration text as the launcher reads it (the last entry wins); "" when
// absent.
std::string propertyValue(const char* data, std::size_t length, const std::string& key);

}  // namespace format
