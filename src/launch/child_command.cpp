// One child VM's command: its renderings from one list of words, the argument file, the start and the wait.
#include "launch/child_command.h"

#include <optional>
#include <utility>

#include "launch/launch_plan.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/user_files.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace {

// One trace line: a fixed text and a value (one place for the joining, which the launcher's size feels).
void traceWith(const char* text, const std::string& value) {
    std::string line = text;
    line += value;
    trace(line);
}

// An argument file in a private directory of the run, removed with it when the launch is over.
class ArgumentFile {
public:
    ArgumentFile() = default;
    ArgumentFile(const ArgumentFile&) = delete;
    ArgumentFile& operator=(const ArgumentFile&) = delete;
    ~ArgumentFile() { remove(); }

    // Writes `text`; false, with `why` set, when that cannot be done.
    [[nodiscard]] bool write(const std::string& text, std::string& why) {
        std::optional<platform::RunDirectory> made =
            platform::createRunDirectory(platform::getTemporaryDirectory(), "karvelo-", why);
        if (!made) {
            return false;
        }
        directory = std::move(*made);
        path = directory.path + "arguments.txt";
        platform::OutputFile file = platform::createNewFile(path);
        const std::string bytes = platform::argumentFileBytes(text);
        bool written = file.isOpen() && file.writeAll(bytes.data(), bytes.size());
        written = file.close() && written;
        if (!written) {
            why = "cannot write " + path;
            remove();
        }
        return written;
    }

    const std::string& filePath() const { return path; }

private:
    void remove() {
        if (!directory.hold.held()) {
            return;
        }
        if (!path.empty()) {
            platform::deleteFile(path);
        }
        // The mark goes last: a directory without it is never swept, so it must not outlive the run.
        platform::deleteFile(directory.path + platform::runDirectoryMark);
        directory.hold.release();
        platform::removeDirectory(directory.path);
        path.clear();
    }

    platform::RunDirectory directory;
    std::string path;
};

platform::ChildProcess startChild(const ChildCommand& command, ConsoleUse console) {
    platform::LaunchOptions options;
    options.streams = console == ConsoleUse::none ? platform::ChildStreams::detached : platform::ChildStreams::launcher;
    options.commandLine = command.text();
    platform::ChildProcess child = platform::ChildProcess::start(command.argumentVector(), options);
    // It still runs and is waited for, but nothing ends it when the launcher is ended.
    std::string why;
    if (!child.inLauncherJob(why)) {
        trace("The VM is not in the launcher's job (" + why + "): it is not ended with the launcher");
    }
    return child;
}

std::string lengthTrace(const ChildCommand& command, const std::string& name) {
    platform::LaunchOptions options;
    options.commandLine = command.text();
    const std::size_t length = platform::commandLineLength(command.argumentVector(), options);
    return "The command line of " + name + " has " + StringTools::toString(static_cast<std::int32_t>(length)) +
           " characters, over the limit of " + platform::commandLineLimitText;
}

}  // namespace

ChildCommand::ChildCommand(std::string program, std::string name, Traces traces)
    : program(std::move(program)), name(std::move(name)), traces(traces) {}

void ChildCommand::addOption(std::string word, platform::Quoting quoting, bool blankAfter) {
    options.push_back(std::move(word));
    layout += quoting == platform::Quoting::always ? 'q' : blankAfter ? 'b' : 'w';
}

void ChildCommand::setMainClass(std::string word) { mainClass = std::move(word); }

void ChildCommand::setArguments(std::vector<std::string> words) {
    hasArguments = true;
    arguments = std::move(words);
}

std::vector<std::string> ChildCommand::argumentVector() const {
    std::vector<std::string> words{program};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(mainClass);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

std::string ChildCommand::text() const {
    // The program, a blank, then each word after a blank of its own: two blanks before the first.
    std::string text = platform::commandLineWord(program) + " ";
    const std::size_t count = options.size() + 1 + (hasArguments ? arguments.size() : 0);
    for (std::size_t i = 0; i < count; ++i) {
        const char form = i < options.size() ? layout[i] : 'w';
        const std::string& word = i < options.size()    ? options[i]
                                  : i == options.size() ? mainClass
                                                        : arguments[i - options.size() - 1];
        // The arguments follow the main class after one blank, even when there are none.
        text += " ";
        text +=
            platform::commandLineWord(word, form == 'q' ? platform::Quoting::always : platform::Quoting::whenNeeded);
        if (form == 'b') {
            text += " ";
        }
    }
    if (hasArguments && arguments.empty()) {
        text += " ";
    }
    return text;
}

std::string ChildCommand::argumentFileText() const {
    std::string text;
    for (const std::string& option : options) {
        text += platform::argumentFileWord(option) + "\n";
    }
    return text;
}

void ChildCommand::useArgumentFile(const std::string& path) {
    // The tool reads its command line in the system's ANSI code page, as it does every path in it.
    options.assign(1, "@" + pathForVm(path, PathUse::childCommandLine));
    layout = "w";
}

LaunchOutcome ChildCommand::run(const LaunchSettings& settings) {
    const bool sunVm = traces == Traces::sunVm;
    ArgumentFile file;
    platform::ChildProcess child = startChild(*this, settings.console);
    if (child.failure() == platform::StartFailure::commandLineTooLong && argumentFileAllowed) {
        trace(lengthTrace(*this, name));
        std::string why;
        if (file.write(argumentFileText(), why)) {
            traceWith("Argument file for ", name + ": " + file.filePath());
            useArgumentFile(file.filePath());
            child = startChild(*this, settings.console);
        } else {
            traceWith("No argument file for ", name + ": " + why);
        }
    }
    const std::string commandLine = text();
    const std::string result = StringTools::toString(child.created() ? 1 : 0);
    traceWith(sunVm ? "COMMAND LINE: " : "EXELINE: ", commandLine);
    traceWith(sunVm ? "RESULT: " : "JVIEW result = ", result);
    if (!child.created()) {
        if (sunVm) {
            traceWith("Can't run ", commandLine);
        } else {
            traceWith("ERROR JVIEW : ", child.failureCode());
        }
        // A command line is never cut: too long, this child is not started and the search goes on.
        if (child.failure() == platform::StartFailure::commandLineTooLong) {
            trace(lengthTrace(*this, name));
        } else if (sunVm) {
            traceWith("The system did not start ", name + ": " + child.failureText());
        }
        return LaunchOutcome::notStarted();
    }
    if (sunVm) {
        traceWith("WAITING: ", result);
    }
    settings.started(child.processId());
    const int exitCode = child.wait();
    if (sunVm) {
        trace("WAIT ENDED");
    }
    return LaunchOutcome::ranWith(exitCode);
}
