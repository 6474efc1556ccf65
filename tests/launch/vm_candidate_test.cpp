// A candidate VM: its description in traces and its versions' order.
#include "launch/vm_candidate.h"

#include <gtest/gtest.h>

namespace {

TEST(VmCandidate, DescriptionAndVersionOrder) {
    VmCandidate registered;
    registered.home = "C:\\jre";
    registered.runtimeLibrary = "C:\\jre\\bin\\client\\jvm.dll";
    registered.version = VersionNumber("1.4.2_05");
    EXPECT_EQ(toString(registered), "<C:\\jre><C:\\jre\\bin\\client\\jvm.dll><1.4.2>");
    EXPECT_EQ(toString(VmCandidate()), "<><><0.0.0>");

    VmCandidate newer;
    newer.version = VersionNumber("1.5.0");
    VmCandidate unset;
    EXPECT_TRUE(registered.version < newer.version);
    EXPECT_FALSE(newer.version < registered.version);
    EXPECT_FALSE(newer.version < newer.version);
    // An unset version is less in both directions.
    EXPECT_TRUE(unset.version < newer.version);
    EXPECT_TRUE(newer.version < unset.version);
}

}  // namespace
