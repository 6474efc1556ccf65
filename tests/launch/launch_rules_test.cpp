// What every launch shares: the candidate's description and order, the version bounds
// and the variables in property values.
#include "launch/launch_rules.h"

#include <gtest/gtest.h>

#include "format/resource_ids.h"
#include "helpers/chosen_resources.h"
#include "launch/vm_candidate.h"

namespace {

TEST(VmCandidate, DescriptionAndVersionOrder) {
    VmCandidate registered;
    registered.home = "C:\\jre";
    registered.runtimeLibrary = "C:\\jre\\bin\\client\\jvm.dll";
    registered.version = VersionNumber("1.4.2_05");
    // The description is <home><runtime library><version>, where the version shows three parts
    // only, so "_05" is dropped; an empty candidate shows "0.0.0".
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

struct BoundsCase {
    std::string min;
    std::string max;
    std::string version;
    bool admitted;
};

TEST(VersionBounds, ReadFromTheConfigurationAndApplied) {
    // An empty version is never admitted. Bounds that are no version at all, such as "java" and
    // "none", admit everything. A minimum compares part by part, while a maximum also admits
    // longer versions that begin with its parts.
    const BoundsCase cases[] = {
        {"", "", "1.0.2", true},         {"", "", "", false},
        {"1.4", "", "1.4.0", true},      {"1.4", "", "1.4.2", true},
        {"1.4", "", "1.3.1", false},     {"1.4", "", "", false},
        {"", "1.4", "1.4.0", true},      {"", "1.4", "1.4.1", true},
        {"", "1.4.1", "1.4.1", true},    {"1.4", "1.5", "1.5.0", true},
        {"1.4", "1.5", "1.6.0", false},  {"java", "none", "1.1.8", true},
        {"1.1", "", "1.1.99", true},     {"1.2", "", "1.1.99", false},
        {"", "1.1", "1.1.99", true},     {"", "1.1.99", "1.1.99", true},
        {"", "1.1.98", "1.1.99", false},
        // A maximum admits every version that begins with its parts, as people write it.
        {"", "17", "17.0.15", true},     {"", "17", "18.0.1", false},
        {"", "17", "25.0.1", false},     {"", "17", "11.0.2", true},
        {"", "1.4", "1.4.2", true},      {"", "1.4", "1.5.0", false},
        {"", "1.8", "1.8.0_392", true},  {"", "17.0", "17.0.15", true},
        {"", "17.0", "17.1.0", false},   {"", "17.0.5", "17.0.15", false},
        {"", "17.0.5", "17.0.5", true},  {"17", "17", "17.0.15", true},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE("min '" + c.min + "' max '" + c.max + "' version '" + c.version + "'");
        // Each case reads its own configuration, so one bound never leaks into the next.
        ChosenResources resources("minversion=" + c.min + "\nmaxversion=" + c.max + "\n", "");
        ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
        const LaunchRules::VersionBounds bounds = LaunchRules::VersionBounds::read(readConfiguration(store));
        EXPECT_EQ(bounds.admits(VersionNumber(c.version)), c.admitted);
    }
}

TEST(VmVariables, ReplacedInOrder) {
    // Names must match exactly, including the case and the ${...} form; a misspelled name stays as
    // written.
    EXPECT_EQ(ConfigurationVariables::replaceLaunchVariables("${VMSELECTION}-${VMSPAWNTYPE}", "registry", "PROC"),
              "registry-PROC");
    EXPECT_EQ(ConfigurationVariables::replaceLaunchVariables("${VMSELECTION}/${VMSPAWNTYPE}", "jview", "PROC"),
              "jview/PROC");
    EXPECT_EQ(ConfigurationVariables::replaceLaunchVariables("a${VMSPAWNTYPE}${VMSPAWNTYPE}", "bundled", "JVMDLL"),
              "aJVMDLLJVMDLL");
    // The selection is replaced first, and inserted text is not searched again.
    EXPECT_EQ(ConfigurationVariables::replaceLaunchVariables("${VMSELECTION}", "${VMSPAWNTYPE}", "PROC"), "PROC");
    EXPECT_EQ(ConfigurationVariables::replaceLaunchVariables("${VMSPAWNTYPE}", "x", "${VMSELECTION}"),
              "${VMSELECTION}");
    EXPECT_EQ(ConfigurationVariables::replaceLaunchVariables("${vmselection} $VMSELECTION", "x", "y"),
              "${vmselection} $VMSELECTION");
}

}  // namespace
