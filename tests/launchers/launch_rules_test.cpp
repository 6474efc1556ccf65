// What every launch shares: heap-size texts, the candidate's description and order, the version bounds
// and the variables in property values.
#include "launchers/launch_rules.h"

#include <gtest/gtest.h>

#include "format/resource_ids.h"
#include "helpers/chosen_resources.h"
#include "launchers/sun_jvm_launcher.h"

namespace {

// Each row pairs a byte count with the text heapSizeText must give. The rows show three rules.
// Above 1048576 the count is written in m, rounded down, so 3*1048576-1 gives 2m. Above 1024 it is
// written in k, so 1025 gives 1k and exactly 1048576 gives 1024k. At or below 1024, and for zero
// or negative counts, the number is written unchanged.
TEST(HeapSizeText, Table) {
    const std::pair<std::int32_t, std::string> cases[] = {
        {1048576, "1024k"}, {1048577, "1m"}, {3 * 1048576 - 1, "2m"}, {64 * 1048576, "64m"},
        {1025, "1k"},       {1024, "1024"},  {1000, "1000"},          {64, "64"},
        {0, "0"},           {-5, "-5"},      {-2000000, "-2000000"},  {2147483647, "2047m"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(SunJVMLauncher::heapSizeText(bytes), text);
    }
}

// toString puts javaHome, runtimeLibPath and the version each in angle brackets. "1.4.2_05" prints
// as 1.4.2, so only three numbers of the version appear. A default-constructed launcher prints two
// empty fields and 0.0.0.
TEST(SunJVMLauncherDescription, ToStringAndOrder) {
    SunJVMLauncher registered;
    registered.javaHome = "C:\\jre";
    registered.runtimeLibPath = "C:\\jre\\bin\\client\\jvm.dll";
    registered.version = VersionNumber("1.4.2_05");
    EXPECT_EQ(registered.toString(), "<C:\\jre><C:\\jre\\bin\\client\\jvm.dll><1.4.2>");
    EXPECT_EQ(SunJVMLauncher().toString(), "<><><0.0.0>");

    SunJVMLauncher newer;
    newer.version = VersionNumber("1.5.0");
    SunJVMLauncher unset;
    EXPECT_TRUE(SunJVMLauncher::versionLess(registered, newer));
    EXPECT_FALSE(SunJVMLauncher::versionLess(newer, registered));
    // versionLess is strict: a version is not less than itself.
    EXPECT_FALSE(SunJVMLauncher::versionLess(newer, newer));
    // An unset version is less in both directions.
    EXPECT_TRUE(SunJVMLauncher::versionLess(unset, newer));
    EXPECT_TRUE(SunJVMLauncher::versionLess(newer, unset));
}

// One row of the bounds table: the minversion and maxversion written into the configuration, the
// version offered, and whether admits must accept it.
struct BoundsCase {
    std::string min;
    std::string max;
    std::string version;
    bool admitted;
};

TEST(VersionBounds, ReadFromTheConfigurationAndApplied) {
    // Empty bounds admit any set version but no unset one. A bound such as "1.4" acts as 1.4.0, so
    // as a maximum it turns away 1.4.1. Bounds that are not numbers, such as "java" and "none",
    // admit 1.1.8 as if absent.
    const BoundsCase cases[] = {
        {"", "", "1.0.2", true},         {"", "", "", false},
        {"1.4", "", "1.4.0", true},      {"1.4", "", "1.4.2", true},
        {"1.4", "", "1.3.1", false},     {"1.4", "", "", false},
        {"", "1.4", "1.4.0", true},      {"", "1.4", "1.4.1", false},
        {"", "1.4.1", "1.4.1", true},    {"1.4", "1.5", "1.5.0", true},
        {"1.4", "1.5", "1.6.0", false},  {"java", "none", "1.1.8", true},
        {"1.1", "", "1.1.99", true},     {"1.2", "", "1.1.99", false},
        {"", "1.1", "1.1.99", false},    {"", "1.1.99", "1.1.99", true},
        {"", "1.1.98", "1.1.99", false},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE("min '" + c.min + "' max '" + c.max + "' version '" + c.version + "'");
        // The bounds are read through a ResourceManager and readConfiguration, the same path the
        // launcher uses. So the parsing of minversion and maxversion is tested together with
        // admits.
        ChosenResources resources("minversion=" + c.min + "\nmaxversion=" + c.max + "\n", "");
        ResourceManager store(format::resourceType, format::configurationId, format::archiveId);
        const LaunchRules::VersionBounds bounds = LaunchRules::VersionBounds::read(readConfiguration(store));
        EXPECT_EQ(bounds.admits(VersionNumber(c.version)), c.admitted);
    }
}

// Each ${VMSELECTION} and ${VMSPAWNTYPE} is replaced, however often it occurs. The last case shows
// that only that exact upper-case spelling with braces is a variable.
TEST(VmVariables, ReplacedInOrder) {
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
