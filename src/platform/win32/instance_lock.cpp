// Windows single instance: the named mutex Local\Karvelo.<name>, and the record of the VM's process
// id through which a second start finds the first instance's window.
#include "platform/instance_lock.h"

#include <windows.h>

#include "format/utf8.h"

namespace platform {

namespace {

// A char16_t and a wchar_t are both 16-bit UTF-16 units on Windows, so the string can be handed to
// the W functions as it is.
const wchar_t* systemText(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Reads GetLastError when called, so it must come before any other system call that could change
// it.
std::string errorText(const std::string& what) { return what + " (error " + std::to_string(GetLastError()) + ")"; }

struct WindowSearch {
    DWORD processId;
    HWND found;
};

// Picks the first visible, unowned top-level window of the process; returning FALSE stops
// EnumWindows at it.
BOOL CALLBACK findProcessWindow(HWND window, LPARAM parameter) {
    WindowSearch& search = *reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search.processId && IsWindowVisible(window) && GetWindow(window, GW_OWNER) == nullptr) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

InstanceClaim claimInstance(const std::string& name, const std::string& recordPath, InstanceLock& lock,
                            std::string& why) {
    const std::u16string mutexName = format::toUtf16("Local\\Karvelo." + name);
    // Not inherited: a child VM must not keep the name after the launcher that waits for it is gone.
    KernelHandle mutex(CreateMutexW(nullptr, FALSE, systemText(mutexName)));
    // Read at once, because CreateMutexW returns a valid handle to an existing mutex and tells
    // only through this error that it already existed.
    const DWORD error = GetLastError();
    if (!mutex.valid()) {
        // A mutex of that name that this user may not open still belongs to a running instance.
        if (error == ERROR_ACCESS_DENIED) {
            return InstanceClaim::heldElsewhere;
        }
        why = errorText("cannot create the mutex Local\\Karvelo." + name);
        return InstanceClaim::failed;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        // The handle to the other instance's mutex is closed as `mutex` goes out of scope, so this
        // process holds nothing.
        return InstanceClaim::heldElsewhere;
    }
    // Only a claimed instance fills `lock`, which from then on keeps the mutex open.
    lock = InstanceLock(std::move(mutex), recordPath);
    return InstanceClaim::claimed;
}

bool InstanceLock::recordProcess(std::uint32_t processId) const {
    if (!held() || record.empty()) {
        return false;
    }
    // CREATE_ALWAYS replaces an earlier record; FILE_SHARE_READ lets a second start read it while
    // it is still open.
    KernelHandle file(CreateFileW(systemText(format::toUtf16(record)), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return false;
    }
    // The record is the bare decimal id with no line end: 4812 is written as "4812".
    const std::string text = std::to_string(processId);
    DWORD written = 0;
    return WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

bool bringInstanceToFront(const std::string& recordPath) {
    KernelHandle file(CreateFileW(systemText(format::toUtf16(recordPath)), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    if (!file.valid()) {
        return false;
    }
    char text[16] = {};
    DWORD got = 0;
    // At most 15 bytes are read, leaving the last byte of `text` as its terminator.
    if (!ReadFile(file.get(), text, sizeof text - 1, &got, nullptr) || got == 0) {
        return false;
    }
    DWORD processId = 0;
    // Leading digits only, stopping at the first other character: "4812\r\n" gives 4812, and a
    // record with no leading digit gives 0.
    for (DWORD i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i) {
        processId = processId * 10 + static_cast<DWORD>(text[i] - '0');
    }
    if (processId == 0) {
        return false;
    }
    WindowSearch search{processId, nullptr};
    EnumWindows(findProcessWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) {
        return false;
    }
    // A minimized window is restored first, as bringing it to the front alone would leave it
    // minimized.
    if (IsIconic(search.found)) {
        ShowWindow(search.found, SW_RESTORE);
    }
    SetForegroundWindow(search.found);
    return true;
}

}  // namespace platform
