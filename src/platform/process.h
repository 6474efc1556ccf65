// Child processes: starting one from an argument vector, capturing its output in a file, waiting for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scoped_handle.h"

namespace platform {

// A file that takes a child's standard output and error. Created only where nothing exists yet,
// with a handle the child can write to; closed when its owner goes (the file itself stays). Move-only.
class ChildOutputFile {
public:
    // Not open when something already exists at `path` or the file cannot be created.
    static ChildOutputFile createNew(const std::string& path);

    bool isOpen() const { return handle.valid(); }
    void close() { handle.reset(); }

    // Used by the implementation.
    FileHandle::Handle nativeHandle() const { return handle.get(); }

private:
    FileHandle handle;
};

// Which standard streams a child gets, and what else of the launcher it inherits.
enum class ChildStreams {
    // No console and nothing of the launcher's: no standard handles handed over, no inheritance
    // (POSIX, which has no windowed VM tool: a session of its own that keeps the launcher's standard
    // streams, so that a windowed application's errors are still seen). For windowed VM tools.
    detached,
    // The launcher's own standard handles, handle inheritance on. The terminal's interrupts are left
    // to the child: the launcher ignores Ctrl+C, Ctrl+Break and the closing of its console from
    // then on (a late event may reach it after the child has ended), and on POSIX SIGINT and SIGQUIT
    // until the child has been waited for (the child gets them with the launcher's earlier
    // dispositions), so that it outlives the child.
    launcher,
    // Standard output and error into LaunchOptions::output (to nowhere when that is not given or
    // not open), standard input the launcher's, handle inheritance on.
    outputFile,
};

// How a child is started. The child always runs with the launcher's environment and current directory.
struct LaunchOptions {
    ChildStreams streams = ChildStreams::launcher;
    // Used with ChildStreams::outputFile only; not owned, and must stay open until start returns.
    const ChildOutputFile* output = nullptr;

    // The command line a Windows child receives instead of commandLineText(argv), for a caller that
    // traces a rendering of its own and runs exactly that; "" for none. POSIX always passes the vector.
    std::string commandLine{};

    static LaunchOptions detachedIf(bool noConsole) {
        return {noConsole ? ChildStreams::detached : ChildStreams::launcher, nullptr, ""};
    }
    static LaunchOptions intoFile(const ChildOutputFile& file) { return {ChildStreams::outputFile, &file, ""}; }
};

// Why a child was not created.
enum class StartFailure {
    none,
    // Its command line is longer than the system takes: Windows measures it before the start (more
    // than 32767 UTF-16 units with the terminating null, which the system would cut without a word);
    // POSIX the system's E2BIG.
    commandLineTooLong,
    other,
};

// One child process. Its process (and thread) handles are released when the owner goes. Move-only.
class ChildProcess {
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program `argv[0]` with the arguments after it, a bare name being looked up like any
    // command. POSIX hands the vector to exec as it is; Windows writes it as one command line
    // (commandLineText, or LaunchOptions::commandLine when given).
    static ChildProcess start(const std::vector<std::string>& argv, const LaunchOptions& options);

    bool created() const;
    // The child's process id; 0 when none was created.
    std::uint32_t processId() const;
    // Why the creation failed; StartFailure::none when it did not.
    StartFailure failure() const;
    // The failure in the system's own words; "" when it did not fail.
    std::string failureText() const;
    // The system's code of the failure as a decimal number ("2": a Win32 error code on Windows, an
    // errno value on POSIX), for a trace that shows it so; "0" when it did not fail.
    std::string failureCode() const;
    // Windows: false when the created child is not in the launcher's job, which ends it with the
    // launcher (Windows 7 has no nested jobs), with `why` the system's code ("error 5"). True when
    // it is, when no child was created, and on POSIX.
    [[nodiscard]] bool inLauncherJob(std::string& why) const;
    // Blocks until the child has ended, without time-out, and returns its exit code; -1 when no
    // child was created.
    std::int32_t wait();
    // Waits at most `milliseconds` for the child to end: its exit code, or nullopt while it is still
    // running (and when no child was created).
    std::optional<std::int32_t> waitFor(std::uint32_t milliseconds);
    // Ends a child that is still running, at once, and waits for it to be gone.
    void terminate();

    struct State;

private:
    explicit ChildProcess(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

// The process id of this process.
std::uint32_t currentProcessId();

// The launch's end on a request from outside before the application has started. From watchForEnd
// on, POSIX's SIGTERM, SIGHUP and SIGINT (those not ignored) end the version probe that runs, with
// every process it started, and are kept: no child starts any more, and endRequested gives the exit
// code the launcher ends with. A child VM gets them passed on while it runs. Windows: nothing is
// watched, and endRequested is 0.
void watchForEnd();
// The watch ends (before the application runs in this process, and when the search is over): the
// signals' earlier dispositions come back. The same as endRequested.
int stopWatchingForEnd();
// 128 + the number of the signal that ended the launch; 0 when none came.
int endRequested();
// Whether the watch is on.
bool watchingForEnd();

// The arguments a program receives from `commandLine`, by the Windows rules: the program name
// runs to the first blank, or between double quotes when it starts with one; the other arguments
// are separated by blanks and tabs outside double quotes, a "" inside quotes is one quote
// character, and 2n backslashes before a quote give n backslashes (the quote then opens or
// closes), 2n+1 give n backslashes and a literal quote; other backslashes stay as they are.
// The same text thus means the same arguments on every system.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// Whether a word of a command line is put between quotes when it could go without.
enum class Quoting { whenNeeded, always };

// One word of a command line, written so that splitCommandLine gives back exactly `text`: as it is
// when it is not empty and holds no blank, tab, line feed, vertical tab or quote (and quoting is
// not asked for); otherwise between double quotes, with the backslashes before a quote or the
// closing quote doubled and each inner quote escaped. Other backslashes stay as they are.
inline std::string commandLineWord(const std::string& text, Quoting quoting = Quoting::whenNeeded) {
    if (quoting == Quoting::whenNeeded && !text.empty() && text.find_first_of(" \t\n\v\"") == std::string::npos) {
        return text;
    }
    std::string word = "\"";
    std::size_t backslashes = 0;
    for (const char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        word.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        word += c;
    }
    word.append(2 * backslashes, '\\');
    return word + "\"";
}

// The command line of `argv`: each word by commandLineWord, separated by one blank.
inline std::string commandLineText(const std::vector<std::string>& argv) {
    std::string text;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        text += (i == 0 ? "" : " ") + commandLineWord(argv[i]);
    }
    return text;
}

// The length of a child's command line as the system counts it against its limit: Windows the UTF-16
// units of the text the child gets, with the terminating null; POSIX the bytes of the words with
// their terminating nulls.
std::size_t commandLineLength(const std::vector<std::string>& argv, const LaunchOptions& options);

// The system's limit of a command line's length, as a trace line says it ("32767"; POSIX, whose
// limit depends on the environment's size too, "the system").
extern const char* const commandLineLimitText;

// One word of a java tool's argument file (`@<file>`), written so that the tool reads back exactly
// `text`: between double quotes, where a backslash escapes the next character, a line end would end
// the word and a # would start a comment outside them.
inline std::string argumentFileWord(const std::string& text) {
    std::string word = "\"";
    for (const char c : text) {
        switch (c) {
            case '\\':
            case '"':
            case '\'':
                word += '\\';
                word += c;
                break;
            case '\n':
                word += "\\n";
                break;
            case '\r':
                word += "\\r";
                break;
            default:
                word += c;
        }
    }
    return word + "\"";
}

// The bytes of an argument file's text as the java tool reads them: Windows the system's ANSI code
// page (the tool has no UTF-8 manifest), POSIX the text as it is.
std::string argumentFileBytes(const std::string& text);

}  // namespace platform
