// How a VM's version is learnt: the release file of its home, else its tools' answer to -version.
#include "launch/vm_version.h"

#include "launch/launch_plan.h"
#include "launch/remembered_versions.h"
#include "platform/conventions.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/file_tools.h"
#include "support/string_tools.h"
#include "trace/trace_console.h"

namespace {

// The part of a VM's answer that is searched for its version.
constexpr std::size_t versionTextSize = 127;
// How much of the answer is read, so that notices in front of the version do not crowd it out.
constexpr std::size_t versionOutputReadSize = 65536;
// A VM's release file holds a few short lines.
constexpr std::size_t releaseFileReadSize = 65536;

// A VM reports options taken from the environment (JAVA_TOOL_OPTIONS, _JAVA_OPTIONS,
// JDK_JAVA_OPTIONS) in lines of their own before its version; their values may hold numbers
// that would be taken for the version.
bool isOptionNotice(const std::string& line) {
    for (const char* prefix : {"Picked up ", "NOTE: Picked up "}) {
        if (line.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

std::string withoutOptionNotices(std::string output) {
    while (isOptionNotice(output)) {
        const std::size_t end = output.find('\n');
        output.erase(0, end == std::string::npos ? output.size() : end + 1);
    }
    return output;
}

struct VersionLine {
    std::string line;
    std::string version;  // the text between the quotes
};

// The first line of the form <word> version "<digits...>" ..., which every VM since 1.2 prints
// whatever notices or warnings come before it; nullopt when there is none.
std::optional<VersionLine> versionLine(const std::string& output) {
    static const std::string marker = " version \"";
    for (std::size_t start = 0; start < output.size();) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t word = line.find_first_of(" \t");
        if (word != std::string::npos && word > 0 && line.compare(word, marker.size(), marker) == 0) {
            const std::size_t open = word + marker.size();
            const std::size_t close = line.find('"', open);
            if (close != std::string::npos && close > open && line[open] >= '0' && line[open] <= '9') {
                return VersionLine{line, line.substr(open, close - open)};
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The probe's version (unset when the tool gave none); nullopt when the tool did not end within
// `limitSeconds` and was ended.
std::optional<VersionNumber> probe(const std::string& exePath, std::uint32_t limitSeconds);

// Removes the probe's file when the probe ends, on every path; set only once the probe owns the file.
class ProbeFileRemover {
public:
    ProbeFileRemover() = default;
    ~ProbeFileRemover() {
        if (!path.empty()) {
            platform::deleteFile(path);
        }
    }
    ProbeFileRemover(const ProbeFileRemover&) = delete;
    ProbeFileRemover& operator=(const ProbeFileRemover&) = delete;
    void own(const std::string& created) { path = created; }

private:
    std::string path;
};

}  // namespace

namespace VmVersion {

std::optional<std::string> releaseText(const std::string& text) {
    static const std::string key = "JAVA_VERSION=";
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (text.compare(start, key.size(), key) == 0) {
            std::string value = text.substr(start + key.size(), end - start - key.size());
            while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) {
                value.pop_back();
            }
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::string releaseFile(const std::string& home) { return home + platform::directorySeparatorText + "release"; }

std::optional<std::string> releaseFileVersion(const std::string& home) {
    if (home.empty()) {
        return std::nullopt;
    }
    const std::string path = releaseFile(home);
    const std::optional<std::string> text = platform::readFileStart(path, releaseFileReadSize);
    if (!text) {
        // A FIFO or a device there would keep a read waiting or going: it is left alone.
        if (platform::pathExists(path)) {
            trace("Not a readable regular file, skipped: " + path);
        }
        return std::nullopt;
    }
    return releaseText(*text);
}

VersionNumber fromReleaseFile(const std::string& home) { return VersionNumber(releaseFileVersion(home).value_or("")); }

VersionNumber resolve(const std::string& home, const std::string& origin, const std::vector<ToolProbe>& tools) {
    // Installers of Java 9 and later leave the version in a file: no VM needs to start for it.
    const VersionNumber stated = fromReleaseFile(home);
    if (stated.isValid()) {
        trace(origin + ": version from " + releaseFile(home));
        trace("Java Version detected: " + stated.toString());
        return stated;
    }
    VersionNumber answered;
    for (const ToolProbe& tool : tools) {
        if (!tool.label.empty()) {
            trace(origin + ": check version for " + tool.executable);
        }
        const std::optional<VersionNumber> probed = RememberedVersions::recallOrProbe(
            tool.executable, [](const std::string& executable) { return probe(executable, probeTimeLimitSeconds); });
        answered = probed.value_or(VersionNumber());
        if (!tool.label.empty()) {
            trace(tool.label + " Version detected: " + answered.toString());
        }
        if (!probed || answered.isValid()) {
            break;
        }
    }
    return answered;
}

VersionNumber probeVersion(const std::string& exePath, std::uint32_t limitSeconds) {
    return probe(exePath, limitSeconds).value_or(VersionNumber());
}

Bounds Bounds::read(const Configuration& configuration) {
    Bounds bounds;
    bounds.max = configuration.maxVersion;
    bounds.maxParts = configuration.maxVersionParts;
    bounds.min = configuration.minVersion;
    return bounds;
}

bool Bounds::admits(const VersionNumber& version) const {
    if (!version.isValid()) {
        return false;
    }
    if (min.isValid() && version < min) {
        return false;
    }
    if (!max.isValid()) {
        return true;
    }
    // A version whose first parts are 0 (0.5 under a maximum of 0) would be unset when cut.
    const VersionNumber cut = version.firstParts(maxParts);
    return cut.isValid() ? !(max < cut) : !(max < version);
}

}  // namespace VmVersion

namespace {

std::optional<VersionNumber> probe(const std::string& exePath, std::uint32_t limitSeconds) {
    VersionNumber result;

    // The file is created new, under the first free temp<N>.tmp: a name taken between the choice
    // and the creation is passed over, and a file someone else put there is never read or deleted.
    ProbeFileRemover remover;
    std::string path = FileTools::makeTempFileName(".tmp");
    platform::ChildOutputFile output = platform::ChildOutputFile::createNew(path);
    for (int attempt = 0; !output.isOpen() && FileTools::fileExists(path) && attempt < 1000; ++attempt) {
        path = FileTools::makeTempFileName(".tmp");
        output = platform::ChildOutputFile::createNew(path);
    }
    const bool ownFile = output.isOpen();
    if (ownFile) {
        remover.own(path);
    } else {
        // Kept as traces have always read it, the old handle's name: those who read traces match on it.
        trace("TEMPH == NULL");
    }
    trace("REDIRECTED TMP TO " + path);

    platform::ChildProcess child =
        platform::ChildProcess::start({exePath, "-version"}, platform::LaunchOptions::intoFile(output));
    if (child.created() && !child.waitFor(limitSeconds * 1000)) {
        // A tool that does not answer is no VM to wait for: it is ended, its output removed.
        child.terminate();
        output.close();
        trace("The version probe of " + exePath + " did not end in " +
              StringTools::toString(static_cast<std::int32_t>(limitSeconds)) + " s");
        return std::nullopt;
    }
    output.close();
    // The launch ends on a signal: the probe was ended, and what it wrote is no answer.
    if (platform::endRequested() != 0) {
        trace("The version probe of " + exePath + " was ended: the launch ends");
        return std::nullopt;
    }
    if (!child.created() || !ownFile) {
        return result;
    }

    const std::optional<std::string> read = platform::readFileStart(path, versionOutputReadSize);
    if (!read) {
        return result;
    }
    if (const std::optional<VersionLine> found = versionLine(*read)) {
        trace("DATA READ: " + found->line);
        return VersionNumber(found->version);
    }
    // Old VMs print no such line (java 1.5.0): their output is searched the old way, within its start.
    const std::string text = withoutOptionNotices(*read).substr(0, versionTextSize);
    trace("DATA READ: " + text);
    for (const std::string& token : StringTools::split(text, " \t\n\r", "\"", true)) {
        const VersionNumber candidate(token);
        if (candidate.isValid()) {
            result = candidate;
            break;
        }
    }
    return result;
}

}  // namespace
