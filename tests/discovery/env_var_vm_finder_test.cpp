// The environment-variable finder: one candidate per set variable, the value taken whole and unchanged.
#include "discovery/env_var_vm_finder.h"

#include <gtest/gtest.h>

#include "helpers/search_environment.h"
#include "helpers/trace_capture.h"
#include "platform/environment.h"

namespace {

TEST(EnvVarVmFinder, ASetVariableGivesOneCandidateWithTheValueUnchanged) {
    // The fixed parts around 700 characters make a value far longer than the others, so the test
    // shows it comes back whole in both the candidate and the trace line.
    const std::string longValue = "C:\\" + std::string(700, 'x') + "\\jdk";
    // Each value has a trait the finder must keep as it is: a dotted directory name, a trailing
    // backslash, blanks on both sides, or great length. The home must equal the value exactly.
    const std::string values[] = {"C:\\j2sdk1.4.2", "C:\\jdk\\", "  /opt/jdk  ", longValue};
    for (const std::string& value : values) {
        // Only the first 40 characters label a failure, so the long value does not flood the
        // message.
        SCOPED_TRACE(value.substr(0, 40));
        VariableOverride variable("KARVELO_TEST_HOME", value);
        TraceCapture capture;
        const std::vector<VmCandidate> found = EnvVarVmFinder::find("KARVELO_TEST_HOME", "javahome");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].home, value);
        EXPECT_EQ(found[0].runtimeLibrary, "");
        EXPECT_FALSE(found[0].version.isValid());
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>{"JVM Lookup: Env-Var KARVELO_TEST_HOME defined (" + value + ")!"});
    }
}

TEST(EnvVarVmFinder, AnUnsetOrEmptyVariableGivesNoCandidate) {
    // An unset variable and one set to the empty string give the same result: no candidate and the
    // same single "not defined" trace line.
    const std::optional<std::string> values[] = {std::nullopt, std::string()};
    for (const std::optional<std::string>& value : values) {
        VariableOverride variable("JRE_HOME", value);
        TraceCapture capture;
        EXPECT_TRUE(EnvVarVmFinder::find("JRE_HOME", "jrehome").empty());
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>{"JVM Lookup: Env-Var JRE_HOME not defined on this system."});
    }
}

}  // namespace
