// The terminal's interrupts while a child runs: a child sharing the launcher's standard handles gets
// SIGINT and SIGQUIT as the launcher had them, and the launcher ignores SIGQUIT until it has waited
// for the child (a SIGINT it passes on unless the terminal sent it); a version probe's processes end
// with it. POSIX builds only (on Windows the same is a console control handler).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "helpers/fixture_directory.h"
#include "platform/process.h"

namespace {

using Disposition = void (*)(int);

Disposition disposition(int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

void setDisposition(int signal, Disposition handler) {
    struct sigaction wanted {};
    wanted.sa_handler = handler;
    sigemptyset(&wanted.sa_mask);
    ::sigaction(signal, &wanted, nullptr);
}

// The mask of ignored signals a process reports, as a number.
unsigned long long ignoredMask(const std::string& status) {
    const std::size_t at = status.find("SigIgn:");
    return at == std::string::npos ? ~0ull : std::stoull(status.substr(at + 7), nullptr, 16);
}

unsigned long long bit(int signal) { return 1ull << (signal - 1); }

TEST(ChildInterruptsTest, TheLauncherIgnoresQuitWhileAConsoleChildRunsAndTheChildDoesNot) {
    const struct {
        const char* name;
        platform::ChildStreams streams;
        Disposition before;  // the launcher's SIGQUIT before the start
        bool ignoredWhileRunning;
    } cases[] = {
        {"console child", platform::ChildStreams::launcher, SIG_DFL, true},
        {"console child, SIGQUIT ignored from the start", platform::ChildStreams::launcher, SIG_IGN, true},
        {"detached child", platform::ChildStreams::detached, SIG_DFL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureDirectory fixture;
        const std::string status = fixture.path("status");
        const std::string started = fixture.path("started");
        setDisposition(SIGQUIT, c.before);
        // The child records its own dispositions, then waits until the test has looked at the launcher's.
        platform::ChildProcess child =
            platform::ChildProcess::start({"/bin/sh", "-c",
                                           "cat /proc/self/status > '" + status + "'; : > '" + started +
                                               "'; while [ -e '" + started + "' ]; do sleep 0.05; done"},
                                          {c.streams, nullptr, ""});
        ASSERT_TRUE(child.created());
        for (int i = 0; i < 500 && !std::filesystem::exists(started); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(std::filesystem::exists(started));
        // Caught, to be told apart by its sender.
        EXPECT_NE(disposition(SIGINT), SIG_IGN);
        EXPECT_NE(disposition(SIGINT), SIG_DFL);
        EXPECT_EQ(disposition(SIGQUIT) == SIG_IGN, c.ignoredWhileRunning || c.before == SIG_IGN);
        if (c.ignoredWhileRunning) {
            // A terminal's quit reaches the launcher, which lives on.
            ::raise(SIGQUIT);
        }
        std::remove(started.c_str());
        EXPECT_EQ(child.wait(), 0);

        const unsigned long long ignored = ignoredMask(FixtureDirectory::read(status));
        EXPECT_EQ(ignored & bit(SIGINT), 0u);
        EXPECT_EQ((ignored & bit(SIGQUIT)) != 0, c.before == SIG_IGN);
        EXPECT_EQ(disposition(SIGINT), SIG_DFL);
        EXPECT_EQ(disposition(SIGQUIT), c.before);
        setDisposition(SIGQUIT, SIG_DFL);
    }
}

// A launcher started with a signal ignored (under nohup, say) neither catches it while a child runs
// nor gives it to the child at its default: the child ignores it too, and so does the launcher after.
TEST(ChildInterruptsTest, ASignalIgnoredFromTheStartStaysIgnoredInTheChild) {
    for (const int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        FixtureDirectory fixture;
        const std::string status = fixture.path("status");
        setDisposition(signal, SIG_IGN);
        platform::ChildProcess child = platform::ChildProcess::start(
            {"/bin/sh", "-c", "cat /proc/self/status > '" + status + "'"}, {platform::ChildStreams::detached, nullptr, ""});
        ASSERT_TRUE(child.created());
        EXPECT_EQ(disposition(signal), SIG_IGN);
        EXPECT_EQ(child.wait(), 0);
        EXPECT_NE(ignoredMask(FixtureDirectory::read(status)) & bit(signal), 0u);
        EXPECT_EQ(disposition(signal), SIG_IGN);
        setDisposition(signal, SIG_DFL);
    }
}

// The signals that ask the launcher to end reach the running child, which ends as it chooses; the
// launcher waits for it and lives on, with its own dispositions back afterwards.
TEST(ChildInterruptsTest, SignalsToEndArePassedOnToTheChild) {
    const struct {
        const char* name;
        int signal;
        platform::ChildStreams streams;
    } cases[] = {
        {"SIGTERM, detached child", SIGTERM, platform::ChildStreams::detached},
        {"SIGHUP, detached child", SIGHUP, platform::ChildStreams::detached},
        {"SIGINT, detached child", SIGINT, platform::ChildStreams::detached},
        {"SIGTERM, console child", SIGTERM, platform::ChildStreams::launcher},
        {"SIGHUP, console child", SIGHUP, platform::ChildStreams::launcher},
        // Sent by a process (a process manager's stop), not the terminal's, which the child gets itself.
        {"SIGINT sent to a console launcher", SIGINT, platform::ChildStreams::launcher},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureDirectory fixture;
        const std::string got = fixture.path("got");
        const std::string started = fixture.path("started");
        const std::string number = std::to_string(c.signal);
        platform::ChildProcess child = platform::ChildProcess::start(
            {"/bin/sh", "-c",
             "trap 'echo " + number + " > \"" + got + "\"; exit 7' " + number + "; : > '" + started +
                 "'; i=0; while [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done"},
            {c.streams, nullptr, ""});
        ASSERT_TRUE(child.created());
        for (int i = 0; i < 500 && !std::filesystem::exists(started); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(std::filesystem::exists(started));
        ::raise(c.signal);
        EXPECT_EQ(child.wait(), 7);
        EXPECT_EQ(FixtureDirectory::read(got), number + "\n");
        EXPECT_EQ(disposition(SIGTERM), SIG_DFL);
        EXPECT_EQ(disposition(SIGHUP), SIG_DFL);
        EXPECT_EQ(disposition(SIGINT), SIG_DFL);
    }
}

// A version probe runs in a process group of its own: whatever it started ends with it, when it is
// ended for taking too long and when it ends by itself.
TEST(ChildInterruptsTest, AProbesProcessesEndWithIt) {
    for (const bool endedByLimit : {true, false}) {
        SCOPED_TRACE(endedByLimit ? "ended at the limit" : "ended by itself");
        FixtureDirectory fixture;
        const std::string started = fixture.path("started");
        platform::ChildOutputFile output = platform::ChildOutputFile::createNew(fixture.path("output"));
        platform::ChildProcess child =
            platform::ChildProcess::start({"/bin/sh", "-c",
                                           "sleep 300 & echo $! > '" + started + ".tmp'; mv '" + started + ".tmp' '" +
                                               started + "'; " + (endedByLimit ? "wait" : "exit 0")},
                                          platform::LaunchOptions::intoFile(output));
        ASSERT_TRUE(child.created());
        for (int i = 0; i < 500 && !std::filesystem::exists(started); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const pid_t sleeper = static_cast<pid_t>(std::stol(FixtureDirectory::read(started)));
        ASSERT_EQ(::kill(sleeper, 0), 0);
        if (endedByLimit) {
            EXPECT_FALSE(child.waitFor(100).has_value());
            child.terminate();
        } else {
            EXPECT_EQ(child.waitFor(10000), std::optional<std::int32_t>(0));
        }
        // Not this process's child: gone once the system has reaped it.
        bool gone = false;
        for (int i = 0; i < 250 && !gone; ++i) {
            gone = ::kill(sleeper, 0) != 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(gone);
        if (!gone) {
            ::kill(sleeper, SIGKILL);
        }
    }
}

}  // namespace
