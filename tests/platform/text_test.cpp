// What of the launcher's text (UTF-8 on every system) the ANSI code pages of Windows hold.
#include "platform/text.h"

#include <gtest/gtest.h>

#include "platform/conventions.h"

namespace {

// A program without a UTF-8 manifest reads its command line in the system's ANSI code page: plain
// ASCII reaches it whole everywhere, a character of no ANSI code page (an emoji) never. POSIX passes
// bytes as they are.
TEST(TextTest, WhatTheSystemCodePageHolds) {
    const bool windows = platform::directorySeparator == '\\';
    EXPECT_TRUE(platform::fitsSystemCodePage(""));
    EXPECT_TRUE(platform::fitsSystemCodePage("C:\\app\\lib\\app.jar"));
    EXPECT_EQ(platform::fitsSystemCodePage("C:\\app\\\xF0\x9F\x98\x80.jar"), !windows);
}

}  // namespace
