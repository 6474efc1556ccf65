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

// An argument file in a private directory of the run, removed with it when the launch is over.
class ArgumentFile {
public:
    ArgumentFile() = default;
    ArgumentFile(const ArgumentFile&) = delete;
    ArgumentFile& operator=(const ArgumentFile&) = delete;
    ~ArgumentFile() { remove(); }

    // Writes `text`; false, with `reason` set, when that cannot be done.
    bool write(const std::string& text, std::string& reason) {
        directory = platform::createRunDirectory(platform::getTemporaryDirectory(), "karvelo-", reason);
        if (!directory.hold.held()) {
            return false;
        }
        path = directory.path + "arguments.txt";
        platform::OutputFile file = platform::createNewFile(path);
        const std::string bytes = platform::argumentFileBytes(text);
        bool written = file.isOpen() && file.writeAll(bytes.data(), bytes.size());
        written = file.close() && written;
        if (!written) {
            reason = "cannot write " + path;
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
    if (child.created() && child.jobError() != 0) {
        trace("The VM is not in the launcher's job (error " + StringTools::toString(child.jobError()) +
              "): it is not ended with the launcher");
    }
    return child;
}

std::string lengthTrace(const ChildCommand& command, const std::string& name) {
    platform::LaunchOptions options;
    options.commandLine = command.text();
    const std::size_t length = platform::commandLineLength(command.argumentVector(), options);
    return "The command line of " + name + " has " + std::to_string(length) + " characters, over the limit of " +
           platform::commandLineLimitText;
}

}  // namespace

ChildCommand::ChildCommand(std::string program, std::string name, Traces traces)
    : program(std::move(program)), name(std::move(name)), traces(traces) {}

void ChildCommand::addOption(std::string word, platform::Quoting quoting, bool blankAfter) {
    options.push_back({std::move(word), quoting, blankAfter});
}

void ChildCommand::setMainClass(std::string word) { mainClass = std::move(word); }

void ChildCommand::setArguments(std::vector<std::string> words) {
    hasArguments = true;
    arguments = std::move(words);
}

std::vector<std::string> ChildCommand::argumentVector() const {
    std::vector<std::string> words{program};
    for (const Word& option : options) {
        words.push_back(option.text);
    }
    words.push_back(mainClass);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

std::string ChildCommand::text() const {
    using platform::commandLineWord;
    // The program, a blank, then each word after a blank of its own: two blanks before the first.
    std::string text = commandLineWord(program) + " ";
    for (const Word& option : options) {
        text += " " + commandLineWord(option.text, option.quoting) + (option.blankAfter ? " " : "");
    }
    text += " " + commandLineWord(mainClass);
    if (hasArguments) {
        text += " ";
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            text += (i == 0 ? "" : " ") + commandLineWord(arguments[i]);
        }
    }
    return text;
}

std::string ChildCommand::argumentFileText() const {
    std::string text;
    for (const Word& option : options) {
        text += platform::argumentFileWord(option.text) + "\n";
    }
    return text;
}

ChildCommand ChildCommand::throughArgumentFile(const std::string& path) const {
    ChildCommand command(program, name, traces);
    // The tool reads its command line in the system's ANSI code page, as it does every path in it.
    command.addOption("@" + pathForVm(path, PathUse::childCommandLine));
    command.mainClass = mainClass;
    command.hasArguments = hasArguments;
    command.arguments = arguments;
    return command;
}

LaunchOutcome ChildCommand::run(const LaunchSettings& settings) const {
    const bool sunVm = traces == Traces::sunVm;
    ArgumentFile file;
    std::optional<ChildCommand> throughFile;
    platform::ChildProcess child = startChild(*this, settings.console);
    if (!child.created() && platform::commandLineTooLong(child.error()) && argumentFileAllowed) {
        trace(lengthTrace(*this, name));
        std::string reason;
        if (file.write(argumentFileText(), reason)) {
            trace("Argument file for " + name + ": " + file.filePath());
            throughFile = throughArgumentFile(file.filePath());
            child = startChild(*throughFile, settings.console);
        } else {
            trace("No argument file for " + name + ": " + reason);
        }
    }
    const ChildCommand& started = throughFile ? *throughFile : *this;
    const std::string commandLine = started.text();
    const std::string result = StringTools::toString(child.created() ? 1 : 0);
    trace((sunVm ? "COMMAND LINE: " : "EXELINE: ") + commandLine);
    trace((sunVm ? "RESULT: " : "JVIEW result = ") + result);
    if (!child.created()) {
        trace(sunVm ? "Can't run " + commandLine : "ERROR JVIEW : " + std::to_string(child.error()));
        // A command line is never cut: too long, this child is not started and the search goes on.
        if (platform::commandLineTooLong(child.error())) {
            trace(lengthTrace(started, name));
        } else if (sunVm) {
            trace("The system did not start " + name + ": " + platform::errorText(child.error()));
        }
        return LaunchOutcome::notStarted();
    }
    if (sunVm) {
        trace("WAITING: " + result);
    }
    settings.started(child.processId());
    const int exitCode = child.wait();
    if (sunVm) {
        trace("WAIT ENDED");
    }
    return LaunchOutcome::ranWith(exitCode);
}
