// The splash screen: the copy of the image the executable carries (resource "JAVA" 105), kept beside
// the archive's copies, and the decision of each launch to have the VM show it.
#pragma once

#include <string>
#include <vector>

#include "config/archive_copy.h"
#include "launch/launch_kinds.h"

class SplashImage {
public:
    // The image's kind by its first bytes: "PNG", "GIF", "JPEG", or "" for anything else.
    static std::string kindOf(const unsigned char* data, std::size_t size);

    // The copy of this run; none when the executable carries no image. Traces what it did.
    static SplashImage fromResources(const ArchiveCopy::Places& places);
    // The same in the system's places, which are looked for (and the user's directory made) only when
    // there is an image.
    static SplashImage fromResources();

    // The copy's path; "" when there is none.
    const std::string& path() const { return copy.path(); }

private:
    ArchiveCopy copy;
};

namespace SplashScreen {

// What a child VM gets: the image for -splash:<image>, or "" when the image is not to be shown by it
// (no image, a VM without the splash screen library, a -splash: among the VM options). Traces the
// decision as "Splash screen: ...".
std::string forChild(const std::string& image, const std::string& vmHome, VmGeneration generation,
                     const std::vector<std::string>& vmOptions);

// In-process, before the VM is created: has the splash screen library of `vmHome` show the image the
// executable carries (when it carries one, `image` being its copy). Traces the outcome.
void showInProcess(const std::string& image, const std::string& vmHome, VmGeneration generation,
                   const std::vector<std::string>& vmOptions);

// Closes the splash screen shown in-process, for a launch that fails after showing it (the search
// then goes on, maybe with a child VM that shows its own); nothing when none is shown.
void closeInProcess();

// Whether `options` already hold a -splash: option.
bool hasSplashOption(const std::vector<std::string>& options);

}  // namespace SplashScreen
