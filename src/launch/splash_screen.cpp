// The splash screen: the image's copy, and whether a launch has the VM show it.
#include "launch/splash_screen.h"

#include <cstring>
#include <utility>

#include "format/resource_ids.h"
#include "platform/conventions.h"
#include "platform/library.h"
#include "platform/resources.h"
#include "support/file_tools.h"
#include "trace/trace_console.h"

std::string SplashImage::kindOf(const unsigned char* data, std::size_t size) {
    static const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size >= sizeof png && std::memcmp(data, png, sizeof png) == 0) {
        return "PNG";
    }
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) {
        return "GIF";
    }
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) {
        return "JPEG";
    }
    return "";
}

SplashImage SplashImage::fromResources() {
    if (!platform::findResource(format::resourceType, format::splashImageId)) {
        return SplashImage();
    }
    return fromResources(ArchiveCopy::systemPlaces());
}

SplashImage SplashImage::fromResources(const ArchiveCopy::Places& places) {
    SplashImage image;
    const std::optional<platform::ResourceBytes> bytes =
        platform::findResource(format::resourceType, format::splashImageId);
    if (!bytes) {
        return image;
    }
    const std::string kind = kindOf(bytes->data, bytes->size);
    if (kind.empty()) {
        trace("Splash screen: not shown: the image is no PNG, GIF or JPEG file");
        return image;
    }
    // The digest is computed from the bytes: no resource carries it. A directory of its own, as the
    // archive's copy has.
    std::string why;
    if (!image.copy.make(bytes->data, bytes->size, "", places,
                         kind == "PNG" ? "splash.png" : kind == "GIF" ? "splash.gif" : "splash.jpg", "Splash image copy",
                         why)) {
        trace("Splash screen: not shown: no copy of the image: " + why);
    }
    return image;
}

namespace SplashScreen {

namespace {
// SplashClose() of the library that shows the image in-process; null when none does.
using CloseFunction = void (*)();
CloseFunction shownInProcess = nullptr;
}  // namespace

bool hasSplashOption(const std::vector<std::string>& options) {
    for (const std::string& option : options) {
        if (option.rfind("-splash:", 0) == 0) {
            return true;
        }
    }
    return false;
}

std::string forChild(const std::string& image, const std::string& vmHome, VmGeneration generation,
                     const std::vector<std::string>& vmOptions) {
    if (image.empty()) {
        return "";
    }
    if (hasSplashOption(vmOptions)) {
        trace("Splash screen: not shown: a -splash: option is among the VM options");
        return "";
    }
    // A VM before Java 6 has no splash screen and refuses the option: its home holds no such library.
    const std::string library = vmHome + platform::splashLibrarySuffix;
    if (generation == VmGeneration::vm11 || vmHome.empty() || !FileTools::fileExists(library)) {
        trace("Splash screen: not shown: the VM has no splash screen library (" + library + ")");
        return "";
    }
    trace("Splash screen: shown by the VM from " + image);
    return image;
}

void showInProcess(const std::string& image, const std::string& vmHome, VmGeneration generation,
                   const std::vector<std::string>& vmOptions) {
    if (image.empty()) {
        return;
    }
    const std::string notShown = "Splash screen: not shown in-process: ";
    if (hasSplashOption(vmOptions)) {
        trace(notShown + "a -splash: option is among the VM options");
        return;
    }
    const std::string library = vmHome + platform::splashLibrarySuffix;
    if (generation == VmGeneration::vm11 || vmHome.empty() || !FileTools::fileExists(library)) {
        trace(notShown + "the VM has no splash screen library (" + library + ")");
        return;
    }
    const std::optional<platform::ResourceBytes> bytes =
        platform::findResource(format::resourceType, format::splashImageId);
    if (!bytes || !platform::libraryFitsThisProcess(library)) {
        trace(notShown + "cannot use " + library);
        return;
    }
    // The library the VM's java.awt.SplashScreen then finds already loaded in the process, showing the
    // image: SplashInit() sets it up, SplashLoadMemory(bytes, size) shows them (non-zero when it did).
    platform::LibraryHandle handle = platform::loadLibrary(library);
    using InitFunction = void (*)();
    using LoadMemoryFunction = int (*)(void* data, int size);
    const auto init = reinterpret_cast<InitFunction>(platform::findLibraryFunction(handle, "SplashInit"));
    const auto loadMemory =
        reinterpret_cast<LoadMemoryFunction>(platform::findLibraryFunction(handle, "SplashLoadMemory"));
    if (handle == nullptr || init == nullptr || loadMemory == nullptr) {
        trace(notShown + "cannot load " + library);
        return;
    }
    const auto close = reinterpret_cast<CloseFunction>(platform::findLibraryFunction(handle, "SplashClose"));
    init();
    // The bytes are the resource's, which stay for the life of the process.
    if (loadMemory(const_cast<unsigned char*>(bytes->data), static_cast<int>(bytes->size)) == 0) {
        // What SplashInit set up is the library's to take down again.
        if (close != nullptr) {
            close();
        }
        trace(notShown + "the library could not read the image");
        return;
    }
    shownInProcess = close;
    trace("Splash screen: shown in-process by " + library);
}

void closeInProcess() {
    if (shownInProcess != nullptr) {
        std::exchange(shownInProcess, nullptr)();
    }
}

}  // namespace SplashScreen
