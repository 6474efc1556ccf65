// The Java runtime downloaded for the application when no VM on the machine fits: found again when it
// is already unpacked, else downloaded (asked for, or announced by a console program), checked against
// its SHA-256 and unpacked into the user's directory, one launcher at a time.
#pragma once

#include <cstdint>
#include <string>

#include "config/configuration.h"

namespace DownloadedRuntime {

// Whether the configuration names a runtime to download: an http or https address and a SHA-256 of
// 64 hex digits. Traces why not when an address is given without a usable digest.
bool configured(const Configuration& configuration);

// The home of the runtime already unpacked for the configured digest; "" when there is none.
std::string existingHome(const Configuration& configuration);

enum class Result {
    ready,     // `home` is the runtime's home
    declined,  // the user said No: the launcher ends as it does without one
    failed,    // the user has been told why
};

// Downloads, checks and unpacks the configured runtime, or waits for the launcher that does.
Result fetch(const Configuration& configuration, std::string& home);

// The parts of the flow that are plain text work.
namespace detail {
// The host of an http(s) address: "example.com" of "https://user@example.com:8443/x"; "" for none.
std::string hostOf(const std::string& url);
// "Java <minversion as written>", or "a Java runtime" without a readable one.
std::string neededJava(const Configuration& configuration);
// The question of a windowed launcher; `size` 0 when unknown.
std::string question(const std::string& application, const Configuration& configuration, std::uint64_t size,
                     const std::string& host);
// The VM home in the unpacked directory `directory` (ending with the separator): itself when it holds
// `release` and the java tool, else its single sub-directory when that one does; "" for none.
std::string findHome(const std::string& directory);
}  // namespace detail

}  // namespace DownloadedRuntime
