// Where the installed Java VMs are recorded: the Windows registry (read only), or on POSIX the
// system's standard VM directories.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/scoped_handle.h"

namespace platform {

// The predefined registry roots the launcher reads below.
enum class RegistryRoot { localMachine, currentUser };

// Which of the two registry views of 64-bit Windows a key is read in: the launcher's own (64-bit
// keys for a 64-bit launcher, 32-bit keys for a 32-bit one) or the other. Where there is one view
// only, both name it.
enum class RegistryView { own, other };

// An open key: an HKEY, typed here without the system's headers; closed in the backend.
struct RegistryKeyTraits {
    using Handle = void*;
    static Handle invalid() noexcept { return nullptr; }
    static bool isValid(Handle key) noexcept { return key != nullptr; }
    static bool close(Handle key) noexcept;
};

// An open registry key, closed when the owner goes away. Not open when opening failed; every
// registry key there is on POSIX is such a key. Move-only.
class RegistryKey {
public:
    // `path` below `root`, opened for reading in `view`.
    static RegistryKey open(RegistryRoot root, const std::string& path, RegistryView view = RegistryView::own);
    bool isOpen() const;
    // The sub-key `name` of this key, opened for reading in this key's view.
    RegistryKey openSubKey(const std::string& name) const;
    // The name of sub-key number `index`; nullopt when there is none (or reading failed). Names
    // are read into a buffer of 1024 bytes.
    std::optional<std::string> subKeyName(std::uint32_t index) const;
    // The value `name` as text up to its terminating NUL; nullopt when it is absent, unreadable
    // or longer than 1024 bytes. The value's registry type plays no part.
    std::optional<std::string> stringValue(const std::string& name) const;

private:
    ScopedHandle<RegistryKeyTraits> key;
    RegistryView view = RegistryView::own;
};

// One VM found in the system's standard VM directories; the version is its release file's business.
struct InstalledVm {
    std::string home;            // the VM's home directory
    std::string runtimeLibrary;  // the VM's runtime library under its home; "" when it has none
};

// The VMs of the system's standard VM directories (Linux: /usr/lib/jvm/*, macOS:
// /Library/Java/JavaVirtualMachines/*/Contents/Home), then of /usr/java/*, and of the user's
// $HOME/.sdkman/candidates/java/* and $HOME/.jdks/*: one per directory that holds a `release`
// file, ordered by directory name within each; a symbolic link to a VM already listed adds nothing.
// Windows records its VMs in the registry instead, so there the list is empty.
std::vector<InstalledVm> listInstalledVms();

// The same listing for one root directory in the system's layout; also empty on Windows.
std::vector<InstalledVm> listInstalledVms(const std::string& root);

// The listings of `roots` one after the other, a VM whose home (links resolved) an earlier one
// has already listed left out; also empty on Windows.
std::vector<InstalledVm> listInstalledVms(const std::vector<std::string>& roots);

}  // namespace platform
