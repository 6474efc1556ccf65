// Trace console: lines with CR LF, nothing without a console, the key wait.
#include "trace/trace_console.h"

#include <gtest/gtest.h>

#include "helpers/trace_capture.h"

namespace {

TEST(Trace, WithoutConsoleNothingIsWrittenAndNoKeyIsAwaited) {
    std::string written;
    int keys = 0;
    // One callback receives the bytes meant for the console, the other counts key reads.
    platform::setConsoleTestSeam([&](const std::string& bytes) { written += bytes; }, [&] { ++keys; });
    ASSERT_EQ(globalTraceConsole, nullptr);
    trace("anything");
    traceWaitForKey();
    platform::setConsoleTestSeam(nullptr, nullptr);
    EXPECT_EQ(written, "");
    EXPECT_EQ(keys, 0);
}

TEST(Trace, LinesEndWithCrLfAndBytesPassUnchanged) {
    TraceCapture capture;
    trace("first");
    trace("");
    trace("two\r\nlines\nhere");
    trace(std::string("nul\0byte", 8));
    // Each line gets CR LF added, and line breaks or NUL inside it pass unchanged. The length 36
    // keeps the NUL in the expected text.
    EXPECT_EQ(capture.text(), std::string("first\r\n\r\ntwo\r\nlines\nhere\r\nnul\0byte\r\n", 36));
}

TEST(Trace, WaitForKeyPromptsOnItsOwnLineAndReadsOneKey) {
    TraceCapture capture;
    trace("before");
    traceWaitForKey();
    // The prompt starts on its own line and ends with CR LF, and exactly one key is read.
    EXPECT_EQ(capture.text(), "before\r\n--PRESS A KEY--\r\n");
    EXPECT_EQ(capture.keysRead(), 1);
}

}  // namespace
