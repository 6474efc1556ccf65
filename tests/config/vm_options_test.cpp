// The options file beside the executable and the variables of the VM options.
#include "config/vm_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/configuration.h"
#include "helpers/fixture_directory.h"
#include "helpers/trace_capture.h"
#include "helpers/variable_override.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using Lines = std::vector<std::string>;

// The file name is the executable name plus ".jvmoptions", with a trailing ".exe" removed in any
// letter case. A name that is only ".exe" keeps it, as do other suffixes, and non-ASCII bytes pass
// through unchanged.
TEST(VmOptionsFile, NamedAfterTheExecutableWithoutItsExtension) {
    const struct {
        std::string name;
        std::string path;
    } cases[] = {
        {"app.exe", "D\\app.jvmoptions"},     {"My App.EXE", "D\\My App.jvmoptions"},
        {"karvelo", "D\\karvelo.jvmoptions"},  // native executables have no extension
        {"tool.v2", "D\\tool.v2.jvmoptions"},  // only .exe is an extension to drop
        {".exe", "D\\.exe.jvmoptions"},       {"Zo\xC3\xAB.exe", "D\\Zo\xC3\xAB.jvmoptions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The words are the directory, the executable name and the computer name, as in
        // ReplacedAsInPropertyValues; only the first two appear in the path.
        EXPECT_EQ(VmOptions::optionsFilePath({"D\\", c.name, "PC"}), c.path);
    }
}

TEST(VmOptionsFile, OneOptionPerLine) {
    // longLine is one byte over maxLineBytes, and fullLine ("-D" plus maxLineBytes - 2 characters)
    // is exactly at the limit.
    const std::string longLine(VmOptions::maxLineBytes + 1, 'x');
    const std::string fullLine = "-D" + std::string(VmOptions::maxLineBytes - 2, 'y');
    const struct {
        const char* name;
        std::string text;
        Lines options;
        Lines traces;
    } cases[] = {
        {"LF", "-Xmx1g\n--enable-preview\n", {"-Xmx1g", "--enable-preview"}, {}},
        {"CR LF, no final line end", "-Xmx1g\r\n--enable-preview", {"-Xmx1g", "--enable-preview"}, {}},
        {"comments and blank lines", "# heap\n\n   \n\t# indented comment\r\n-Xmx1g\n\r\n", {"-Xmx1g"}, {}},
        {"a line is split as jvmoptions is, blanks around it removed",
         "  \"-Dapp.title=My App\"  \r\n\t--add-opens java.base/java.lang=ALL-UNNAMED\n",
         {"-Dapp.title=My App", "--add-opens", "java.base/java.lang=ALL-UNNAMED"},
         {}},
        {"Windows paths in a line",
         "-Djava.library.path=C:\\app\\native\n--module-path \"C:\\Program Files\\javafx-sdk\\lib\"\n",
         {"-Djava.library.path=C:\\app\\native", "--module-path", "C:\\Program Files\\javafx-sdk\\lib"},
         {}},
        {"a '#' inside an option stays", "-Dcolor=#fff\n", {"-Dcolor=#fff"}, {}},
        {"byte order mark", "\xEF\xBB\xBF-Xmx1g\n", {"-Xmx1g"}, {}},
        {"line at the limit", fullLine + "\r\n", {fullLine}, {}},
        {"line over the limit",
         "-Xms8m\n" + longLine + "\n-Xmx1g\n",
         {"-Xms8m", "-Xmx1g"},
         {"Options file line 2 longer than 65536 bytes, not used: F"}},
        {"empty file", "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TraceCapture capture;
        // "F" is the file name, used only in the trace text.
        EXPECT_EQ(VmOptions::parseOptionsFile(c.text, "F"), c.options);
        EXPECT_EQ(capture.lines(), c.traces);
    }
}

TEST(VmOptionsFile, ReadWhenThereTracedWithItsCount) {
    FixtureDirectory directory;
    const std::string path = directory.path("app.jvmoptions");
    {
        TraceCapture capture;
        EXPECT_THAT(VmOptions::readOptionsFile(path), IsEmpty());
        EXPECT_THAT(capture.lines(), IsEmpty()) << "no file, no word about it";
    }
    directory.makeFile("app.jvmoptions", "# raised by the administrator\r\n-Xmx2g\r\n-XX:+UseZGC\r\n");
    {
        TraceCapture capture;
        EXPECT_THAT(VmOptions::readOptionsFile(path), ElementsAre("-Xmx2g", "-XX:+UseZGC"));
        EXPECT_EQ(capture.lines(), (Lines{"Options file: " + path + " (2 options)"}));
    }
    // A file of exactly the limit is read; one byte more and none of it is used.
    const std::string filler = "#" + std::string(VmOptions::maxLineBytes - 1, 'c') + "\n";
    std::string atLimit;
    // Fillers are added only while room remains for the 7 bytes of "-Xmx1g\n".
    while (atLimit.size() + filler.size() <= VmOptions::maxFileBytes - 7) {
        atLimit += filler;
    }
    atLimit += "-Xmx1g\n";
    // Blank lines are padded in at the front to bring the file to exactly maxFileBytes; they yield
    // no options, so only -Xmx1g is read.
    atLimit.insert(0, VmOptions::maxFileBytes - atLimit.size(), '\n');
    ASSERT_EQ(atLimit.size(), VmOptions::maxFileBytes);
    directory.makeFile("app.jvmoptions", atLimit);
    {
        TraceCapture capture;
        EXPECT_THAT(VmOptions::readOptionsFile(path), ElementsAre("-Xmx1g"));
        EXPECT_EQ(capture.lines(), (Lines{"Options file: " + path + " (1 options)"}));
    }
    // A single extra byte puts the file over maxFileBytes, and the whole file is rejected, not
    // just its tail.
    directory.makeFile("app.jvmoptions", atLimit + "\n");
    {
        TraceCapture capture;
        EXPECT_THAT(VmOptions::readOptionsFile(path), IsEmpty());
        EXPECT_EQ(capture.lines(), (Lines{"Options file longer than 1048576 bytes, not used: " + path}));
    }
    // Something that is there but cannot be read as a file is said so.
    directory.makeDirectory("dir.jvmoptions");
    {
        TraceCapture capture;
        EXPECT_THAT(VmOptions::readOptionsFile(directory.path("dir.jvmoptions")), IsEmpty());
        EXPECT_EQ(capture.lines(), (Lines{"Options file not readable: " + directory.path("dir.jvmoptions")}));
    }
}

// %NAME% is replaced by the environment value when the variable is set and left as written when it
// is not. ${EXECUTABLEPATH}, ${EXECUTABLENAME} and ${COMPUTERNAME} come from the words, and are
// replaced at every occurrence.
TEST(VmOptionsVariables, ReplacedAsInPropertyValues) {
    VariableOverride set("KARVELO_OPT_TEST", std::string("from env"));
    VariableOverride unset("KARVELO_OPT_UNSET", std::nullopt);
    const ConfigurationVariables::ExecutableWords words{"C:\\app\\", "app.exe", "PC1"};
    const struct {
        std::string text;
        std::string replaced;
    } cases[] = {
        {"-Dx=%KARVELO_OPT_TEST%", "-Dx=from env"},
        {"-Dx=%KARVELO_OPT_UNSET%!", "-Dx=%KARVELO_OPT_UNSET%!"},
        {"--module-path=${EXECUTABLEPATH}mods", "--module-path=C:\\app\\mods"},
        {"-Dn=${EXECUTABLENAME}@${COMPUTERNAME}/${COMPUTERNAME}", "-Dn=app.exe@PC1/PC1"},
        // The launch's own words are left for the launch.
        {"-Dhow=${VMSELECTION}", "-Dhow=${VMSELECTION}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConfigurationVariables::replaceExecutableVariables(c.text, words), c.replaced);
    }
}

// `jvmoptions` is split as a Windows program's C runtime splits its arguments: a backslash is
// literal unless a double quote follows.
TEST(VmOptionsSplit, WindowsPathsAndQuotesAsTheCRuntimeReadsThem) {
    // Spaces and tabs separate options, and double quotes group text and are removed. Two
    // backslashes before a quote give one backslash and let the quote act, while \" gives a
    // literal quote. "" gives one empty option. Single quotes are ordinary characters.
    const struct {
        std::string text;
        Lines options;
    } cases[] = {
        {"--add-opens  java.base/java.lang=ALL-UNNAMED \"-Dt=a b\"\t-Xss1m",
         {"--add-opens", "java.base/java.lang=ALL-UNNAMED", "-Dt=a b", "-Xss1m"}},
        {"-Djava.library.path=C:\\app\\native", {"-Djava.library.path=C:\\app\\native"}},
        {"--module-path C:\\javafx-sdk\\lib", {"--module-path", "C:\\javafx-sdk\\lib"}},
        {"-javaagent:C:\\agents\\a.jar", {"-javaagent:C:\\agents\\a.jar"}},
        {"-Dlogs=%APPDATA%\\MyApp", {"-Dlogs=%APPDATA%\\MyApp"}},
        {"\"-Dd=C:\\Program Files\\App\\\\\" -Xss1m", {"-Dd=C:\\Program Files\\App\\", "-Xss1m"}},
        {"-Dq=\\\"hi\\\"", {"-Dq=\"hi\""}},
        {"-Dx=\"\" -Dy=it's", {"-Dx=", "-Dy=it's"}},
        {"'a b'", {"'a", "b'"}},
        {"\"\"", {""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VmOptions::splitOptions(c.text), c.options) << c.text;
    }
}

}  // namespace
