// One child VM's command: its renderings from one list of words, the start and the wait.
#include "launch/child_command.h"

#include <utility>

#include "platform/system.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace {

platform::ChildProcess startChild(const ChildCommand& command, ConsoleUse console) {
    platform::LaunchOptions options;
    options.streams = console == ConsoleUse::none ? platform::ChildStreams::detached : platform::ChildStreams::launcher;
    options.commandLine = command.text();
    return platform::ChildProcess::start(command.argumentVector(), options);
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

LaunchOutcome ChildCommand::run(const LaunchSettings& settings) const {
    const bool sunVm = traces == Traces::sunVm;
    platform::ChildProcess child = startChild(*this, settings.console);
    const std::string commandLine = text();
    const std::string result = StringTools::toString(child.created() ? 1 : 0);
    trace((sunVm ? "COMMAND LINE: " : "EXELINE: ") + commandLine);
    trace((sunVm ? "RESULT: " : "JVIEW result = ") + result);
    if (!child.created()) {
        if (sunVm) {
            trace("Can't run " + commandLine);
            // A command line too long for the system (a large property value) is refused here.
            trace("The system did not start " + name + ": " + platform::errorText(child.error()));
        } else {
            trace("ERROR JVIEW : " + std::to_string(child.error()));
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
