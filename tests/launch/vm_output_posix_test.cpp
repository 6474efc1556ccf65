// The VM's printed text from several threads at once, and once the VM is created: passed on to
// standard error, never kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "helpers/trace_capture.h"
#include "launch/vm_output.h"

namespace {

jint print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const jint result = VmOutput::printHook(stderr, format, args);
    va_end(args);
    return result;
}

// Standard error into a file while it lives.
class StandardErrorToFile {
public:
    StandardErrorToFile()
        : path((std::filesystem::temp_directory_path() / ("karvelo-stderr-" + std::to_string(getpid()))).string()) {
        std::fflush(stderr);
        saved = dup(2);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 2);
        close(file);
    }
    ~StandardErrorToFile() {
        restore();
        std::filesystem::remove(path);
    }
    std::string text() {
        restore();
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    void restore() {
        if (saved >= 0) {
            dup2(saved, 2);
            close(saved);
            saved = -1;
        }
    }
    std::string path;
    int saved = -1;
};

class VmOutputAfterCreationTest : public ::testing::Test {
protected:
    void SetUp() override { VmOutput::forget(); }
    void TearDown() override { VmOutput::forget(); }
};

// The VM prints from several threads: no line is lost or torn.
TEST_F(VmOutputAfterCreationTest, LinesOfSeveralThreadsWhole) {
    std::vector<std::thread> threads;
    for (char name = 'a'; name < 'e'; ++name) {
        threads.emplace_back([name] {
            for (int i = 0; i < 200; ++i) {
                print("%c%c%c%c\n", name, name, name, name);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::string kept = VmOutput::text();
    EXPECT_EQ(kept.size(), 4u * 200 * 5);
    for (std::size_t at = 0; at + 5 <= kept.size(); at += 5) {
        ASSERT_EQ(kept.substr(at, 4), std::string(4, kept[at])) << at;
        ASSERT_EQ(kept[at + 4], '\n') << at;
    }
}

// A created VM: what it printed while starting (warnings) goes out then; later text as it comes.
TEST_F(VmOutputAfterCreationTest, CreatedThenEachPrintPassedOn) {
    TraceCapture capture;
    StandardErrorToFile standardError;
    print("VM warning: %s\n", "sharing");
    print("partial");
    VmOutput::creationEnded(true);
    print(" line\nFull thread dump %s:\n", "OpenJDK");
    const std::string big(100000, 'd');
    print("%s\n", big.c_str());
    EXPECT_EQ(VmOutput::text(), "");
    EXPECT_EQ(standardError.text(), "VM warning: sharing\npartial line\nFull thread dump OpenJDK:\n" + big + "\n");
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"VM: VM warning: sharing"});
}

// A VM that could not start keeps its account for the launcher's message; what it prints later
// is passed on.
TEST_F(VmOutputAfterCreationTest, FailedCreationKeepsItsText) {
    StandardErrorToFile standardError;
    print("Invalid maximum heap size: -Xmx12q\n");
    VmOutput::creationEnded(false);
    print("later\n");
    EXPECT_EQ(VmOutput::text(), "Invalid maximum heap size: -Xmx12q\n");
    EXPECT_EQ(standardError.text(), "later\n");
}

}  // namespace
