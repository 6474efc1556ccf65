// karvelo-pack: writes a configuration (and archive, icon) into a copy of a Karvelo launcher.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "os/standard_output.h"
#include "packer.h"

namespace {

// Printed after any usage problem on stderr, and alone on stdout for -h or --help.
const char* kUsage =
    "usage: karvelo-pack --launcher <karvelo executable> --config <properties file>\n"
    "                    [--jar <application jar>] [--icon <icon file>] [--splash <image>] [--no-manifest]\n"
    "                    [--runtime <runtime archive> --runtime-url <address>]\n"
    "                    [version options] -o <output executable>\n"
    "       karvelo-pack --show <executable>\n"
    "Writes the configuration as resource JAVA #103, the archive as resource JAVA #102 (an empty ZIP\n"
    "without --jar), its SHA-256 as JAVA #104 and its file name as JAVA #106 into a copy of the launcher\n"
    "(a Windows PE32/PE32+ launcher or the native one); --splash writes a PNG, GIF or JPEG image (16 MB at most) as JAVA #105.\n"
    "From the JAR's manifest, unless --no-manifest: Main-Class when the configuration has no\n"
    "mainclassname; Add-Opens, Add-Exports and Enable-Native-Access as VM options in jvmoptions;\n"
    "with embedjar=true its Class-Path entries in classpath; SplashScreen-Image without --splash.\n"
    "--runtime and --runtime-url write skel_RuntimeUrl and skel_RuntimeSha256 (the SHA-256 of the local copy\n"
    "given): the Java runtime (.zip, natively also .tar.gz) the launcher downloads when no VM fits.\n"
    "Version options (Windows launchers; any of them replaces the version information):\n"
    "  --product-name <text> --product-version <1.2.3> --file-version <1.2.3>\n"
    "  --company <text> --description <text> --copyright <text>\n"
    "A Windows launcher becomes a console program when the configuration sets skel_Console to a\n"
    "non-zero number, and a windowed one otherwise.\n"
    "--show prints what an executable carries, one \"key: value\" line each, the configuration last.\n";

// Exit status 2 sets usage problems apart from failures while packing, which main reports with 1.
int usage(const std::string& problem) {
    std::fprintf(stderr, "karvelo-pack: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// The command itself; a failure throws (PackError). `doing` says what a lack of memory stops.
int run(int argc, char** argv, std::string& doing) {
    pack::PackOptions options;
    std::string show;
    // Each option fills one string, and an empty string means not given; that is why empty values
    // are refused and a second use is caught.
    struct Option {
        const char* name;
        std::string* value;
    } known[] = {{"--launcher", &options.launcher},
                 {"--config", &options.config},
                 {"--jar", &options.jar},
                 {"--icon", &options.icon},
                 {"--splash", &options.splash},
                 {"--runtime", &options.runtime},
                 {"--runtime-url", &options.runtimeUrl},
                 {"-o", &options.output},
                 {"--output", &options.output},
                 {"--product-name", &options.version.productName},
                 {"--product-version", &options.version.productVersion},
                 {"--file-version", &options.version.fileVersion},
                 {"--company", &options.version.company},
                 {"--description", &options.version.description},
                 {"--copyright", &options.version.copyright},
                 {"--show", &show}};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Help is honoured wherever it comes, unless an argument before it has already failed.
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // The one flag that takes no value; its boolean is the only record that it was given.
        if (arg == "--no-manifest") {
            if (!options.readManifest) return usage(arg + " given twice");
            options.readManifest = false;
            continue;
        }
        std::string value;
        bool inlineValue = false;
        const auto equals = arg.find('=');
        // Only options starting with two dashes may take a value after '=', split at the first
        // '=': "--jar=app.jar" gives "--jar" and "app.jar", while "-o=x" is looked up whole and is
        // unknown.
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
            inlineValue = true;
        }
        Option* option = nullptr;
        // -o and --output fill the same string, so giving both is reported as given twice.
        for (Option& o : known)
            if (arg == o.name) option = &o;
        if (!option) return usage("unknown argument " + arg);
        if (!inlineValue) {
            // Otherwise the next argument is the value, even if it starts with a dash.
            if (i + 1 >= argc) return usage(arg + " needs a value");
            value = argv[++i];
        }
        if (value.empty()) return usage(arg + " needs a non-empty value");
        if (!option->value->empty()) return usage(arg + " given twice");
        *option->value = value;
    }
    // Both must be given or neither.
    if (options.runtime.empty() != options.runtimeUrl.empty())
        return usage("--runtime and --runtime-url go together");
    if (!show.empty()) {
        // --show stands alone: any other value-taking option, or --no-manifest, is refused.
        for (const Option& o : known)
            if ((o.value != &show && !o.value->empty()) || !options.readManifest)
                return usage("--show takes no other option");
        // doing is set before the work begins, so a lack of memory during it is reported against
        // this file.
        doing = "read " + show;
        const std::string text = pack::showExecutable(show);
        // The configuration is written byte for byte.
        pack::makeStandardOutputBinary();
        // A failed write or flush throws, so a truncated output never ends with status 0.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            throw pack::PackError("cannot write to the standard output");
        return 0;
    }
    // These three are required only for packing; --show has already returned above.
    if (options.launcher.empty()) return usage("--launcher is required");
    if (options.config.empty()) return usage("--config is required");
    if (options.output.empty()) return usage("-o is required");

    // pack fills both lists; notes go to stdout before the warnings go to stderr.
    std::vector<std::string> warnings, notes;
    doing = "pack " + options.launcher + " into " + options.output;
    pack::pack(options, warnings, notes);
    for (const std::string& n : notes) std::printf("karvelo-pack: %s\n", n.c_str());
    for (const std::string& w : warnings) std::fprintf(stderr, "karvelo-pack: WARNING: %s\n", w.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // doing is passed by reference, so the catch below sees whatever run last set it to.
    std::string doing = "read the arguments";
    try {
        return run(argc, argv, doing);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "karvelo-pack: error: not enough memory to %s\n", doing.c_str());
        return 1;
    } catch (const std::exception& e) {
        // A PackError carries its message as printed; the standard library's own are printed alike.
        std::fprintf(stderr, "karvelo-pack: error: %s\n", e.what());
        return 1;
    }
}
