// The VM's printed text while the VM is created: lines traced as they end, pieces of a line joined,
// kept up to a bound.
#include "launch/vm_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/trace_capture.h"

namespace {

using Lines = std::vector<std::string>;

// As a VM calls its hook: a format and its arguments.
jint print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const jint result = VmOutput::printHook(stderr, format, args);
    va_end(args);
    return result;
}

class VmOutputTest : public ::testing::Test {
protected:
    void SetUp() override { VmOutput::forget(); }
    void TearDown() override { VmOutput::forget(); }
};

TEST_F(VmOutputTest, EachLineTracedWhenItEndsAndKept) {
    TraceCapture capture;
    EXPECT_EQ(print("Invalid maximum heap size: %s\n", "-Xmx12q"), 35);
    print("Error occurred during initialization of VM\r\n");
    print("Unrecognized VM option '%s'", "Foo");
    EXPECT_EQ(capture.lines(),
              (Lines{"VM: Invalid maximum heap size: -Xmx12q", "VM: Error occurred during initialization of VM"}));
    print("%c%d\n", '!', 7);
    EXPECT_EQ(capture.lines().back(), "VM: Unrecognized VM option 'Foo'!7");
    EXPECT_EQ(VmOutput::text(),
              "Invalid maximum heap size: -Xmx12q\nError occurred during initialization of VM\n"
              "Unrecognized VM option 'Foo'!7\n");
}

TEST_F(VmOutputTest, AnUnendedLineIsTracedOnceWhenTheTextIsTaken) {
    TraceCapture capture;
    print("no line end");
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(VmOutput::text(), "no line end");
    EXPECT_EQ(VmOutput::text(), "no line end");
    EXPECT_EQ(capture.lines(), Lines{"VM: no line end"});
}

TEST_F(VmOutputTest, LongTextWhole) {
    const std::string longText(3000, 'x');
    EXPECT_EQ(print("%s|%s\n", longText.c_str(), "end"), 3005);
    EXPECT_EQ(VmOutput::text(), longText + "|end\n");
}

// The first lines that fit in the bound, whole; nothing after the first line that does not fit.
TEST_F(VmOutputTest, KeptUpToTheBoundInWholeLines) {
    const std::string line(999, 'x');
    for (int i = 0; i < 100; ++i) {
        print("%s\n", line.c_str());
    }
    print("short\n");
    const std::string kept = VmOutput::text();
    EXPECT_EQ(kept.size(), 65 * 1000u);
    EXPECT_EQ(kept.size() % 1000, 0u);
    EXPECT_EQ(kept.find("short"), std::string::npos);
    EXPECT_LE(kept.size(), VmOutput::keptAtMost);
}

TEST_F(VmOutputTest, NothingPrintedNothingKept) {
    TraceCapture capture;
    EXPECT_EQ(VmOutput::text(), "");
    EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
