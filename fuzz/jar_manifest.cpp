// Fuzzes what karvelo-pack reads from a JAR: the inflater on arbitrary DEFLATE data (refused with
// PackError or inflated within its limit, never read past) and the manifest's main attributes.
// clang-format off
// fuzz-rss-mb: 512
// clang-format on
#include <cstdint>
#include <cstdlib>

#include "pack/inflate.h"
#include "pack/jar_file.h"
#include "pack/manifest_defaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pack::ByteView input{data, size};
    constexpr std::size_t kLimit = 1 << 16;
    try {
        const pack::Bytes out = pack::inflate(input, kLimit);
        if (out.size() > kLimit) std::abort();
    } catch (const pack::PackError&) {
    }
    static const unsigned char config[] = "mainclassname=\nembedjar=true\nclasspath=a.jar\n";
    pack::manifestDefaults(pack::manifestMainAttributes(input), pack::ByteView{config, sizeof config - 1}, true);
    return 0;
}
