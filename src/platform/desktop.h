// The user's desktop: the OK/Cancel question box, the error box, the shell's "open" of an address.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Shows `text` under `caption` with OK and Cancel and the question icon, with no owner window;
// true when the user chose OK. Closing the box counts as Cancel.
// POSIX: on a terminal the question is asked there (y/N); otherwise through `zenity --question`
// when a display and zenity are there; otherwise the caption and text go to standard error and the
// answer is Cancel.
bool askOkCancel(const std::string& text, const std::string& caption);

// askOkCancel with Yes and No (POSIX: the same question); true when the user chose Yes.
bool askYesNo(const std::string& text, const std::string& caption);

// Shows how far a long step (a download) has come, until endProgress: for a windowed program on
// Windows a window with `caption`, `text`, a progress bar and Cancel; otherwise a line on standard
// error, rewritten in place. `total` is 0 when unknown. False once the user has chosen Cancel.
bool showProgress(const std::string& caption, const std::string& text, std::uint64_t done, std::uint64_t total,
                  bool console);
// Closes the progress window, or ends the progress line.
void endProgress();

// Tells the user that something went wrong: `text` under `caption` with OK and the error icon, no
// owner window; for a console program (`console`) on standard error instead. POSIX: always on
// standard error, and also through `zenity --error` for a windowed program with a display but no
// terminal.
void showError(const std::string& text, const std::string& caption, bool console);

// Writes `text` to the process's standard error as it is (a console there gets it in UTF-16);
// failures are ignored.
void writeStandardError(const std::string& text);

// Asks the shell to open `address` (verb "open", shown normally); failures are silent.
// POSIX: xdg-open (macOS: open) with the address as its one argument, not waited for.
void shellOpen(const std::string& address);

// Gives this process's windows the shell's application id `id` (the taskbar groups them, and pins
// them to the shortcut that carries the same id); false with `why` set when it did not. Windows 7
// and later; POSIX has no such id.
[[nodiscard]] bool setAppUserModelId(const std::string& id, std::string& why);

// Test seam for the user's answer: while set, askOkCancel shows nothing and returns what
// `answer` returns for its text and caption, and showError shows nothing and hands its text and
// caption to `answer`. Pass an empty function to restore the real boxes.
void setQuestionBoxTestSeam(std::function<bool(const std::string& text, const std::string& caption)> answer);

// Test seam for the error box: while set, showError shows nothing and hands its text and caption to
// `shown`. Pass an empty function to restore the real box.
void setErrorBoxTestSeam(std::function<void(const std::string& text, const std::string& caption)> shown);

}  // namespace platform
