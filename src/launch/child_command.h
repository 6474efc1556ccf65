// One child VM's command: one list of words, its argument vector and Windows text derived from it, its start.
#pragma once

#include <string>
#include <vector>

#include "launch/launch_outcome.h"
#include "platform/process.h"

// The words a child VM is started with, kept once: the argument vector (POSIX exec) and the command
// line a Windows child gets (and the launch traces) are both written from them, each word by the C
// runtime's rules, so that the child reads back exactly these words either way.
class ChildCommand {
public:
    // Which traces the start writes: those of a Sun VM's tool or those of jview.
    enum class Traces { sunVm, jview };

    // `program` is started; `name` is the tool as the traces name it.
    ChildCommand(std::string program, std::string name, Traces traces);

    // A word between the program and the main class (a property, heap size, VM option, the class path):
    // `quoting` always puts it between quotes; `blankAfter` writes one more blank after it in the
    // text (the heap options' form).
    void addOption(std::string word, platform::Quoting quoting = platform::Quoting::whenNeeded,
                   bool blankAfter = false);
    // The main class, after the options.
    void setMainClass(std::string word);
    // The application's arguments after the main class; the text has the blank before them even when
    // there are none.
    void setArguments(std::vector<std::string> words);
    // A command line over the system's limit gives the options to the child in an argument file
    // (`@<file>`, the java tool of 9 and later) instead of failing.
    void allowArgumentFile() { argumentFileAllowed = true; }

    // The argument vector: the program, the options, the main class, the arguments.
    std::vector<std::string> argumentVector() const;
    // The same words as a Windows command line.
    std::string text() const;
    // The options as the java tool reads them from an argument file: one word a line.
    std::string argumentFileText() const;

    // Starts the child (detached without a console, or with the launcher's standard handles), traces
    // the command line and the result, calls the settings' started hook and waits until the child
    // has ended. Not started when the system refuses it: traced, with the reason.
    LaunchOutcome run(const LaunchSettings& settings);

private:
    // Hands the options through the argument file at `path` instead.
    void useArgumentFile(const std::string& path);

    std::string program;
    std::string name;
    Traces traces;
    std::vector<std::string> options;
    // Per option how the text writes it: 'q' always quoted, 'b' one more blank after it, 'w' neither.
    std::string layout;
    std::string mainClass;
    bool hasArguments = false;
    std::vector<std::string> arguments;
    bool argumentFileAllowed = false;
};
