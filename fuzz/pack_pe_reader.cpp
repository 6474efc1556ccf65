// Fuzzes the packer's executable readers on mutated launchers: a damaged file must be refused with
// PackError, and a file that reads must rebuild into one that reads back with the same resources and
// the subsystem asked for; --show's description and manifest reading run on every input. The
// seeds include crafted trees and trailers that once multiplied what was read; the low memory limit
// turns such a blow-up into a failure.
// clang-format off
<<<<<<< HEAD
=======
// fuzz-sources: tools/pack/pe_image.cpp tools/pack/native_image.cpp src/format/native_trailer.cpp tools/pack/icon_file.cpp tools/pack/resources.cpp tools/pack/show.cpp src/format/sha256.cpp tools/pack/version_info.cpp tools/pack/packer.cpp src/format/properties_text.cpp
>>>>>>> pack-features
// fuzz-rss-mb: 512
// clang-format on
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "format/resource_ids.h"
#include "pack/icon_file.h"
#include "pack/native_image.h"
#include "pack/pe_image.h"
#include "pack/show.h"

namespace {

using pack::Bytes;
using pack::ByteView;
using pack::Resource;

Bytes flatten(const pack::Pieces& pieces) {
    Bytes all;
    for (const auto& p : pieces.list()) all.insert(all.end(), p.data, p.data + p.size);
    return all;
}

// Resources compared by what they are, in one order.
std::vector<std::tuple<std::string, std::string, int, std::string>> summary(const std::vector<Resource>& resources) {
    std::vector<std::tuple<std::string, std::string, int, std::string>> s;
    for (const Resource& r : resources) {
        std::string type = r.type.named ? "s" : "n" + std::to_string(r.type.id);
        std::string name = r.name.named ? "s" : "n" + std::to_string(r.name.id);
        for (char16_t c : r.type.text) type += std::to_string(c) + ",";
        for (char16_t c : r.name.text) name += std::to_string(c) + ",";
        s.emplace_back(type, name, r.language, std::string(r.data.data, r.data.data + r.data.size));
    }
    std::sort(s.begin(), s.end());
    return s;
}

void check(bool condition) {
    if (!condition) std::abort();
}

void fuzzPe(ByteView input) {
    const pack::PeImage image(input);
    std::vector<Resource> resources = image.readResources();
    image.codeContains("@(#)KARVELO-LAUNCHER-1");
    static const unsigned char config[] = "mainclassname=Fuzz\n";
    Resource added;
    added.type = pack::ResourceName::name(format::resourceType);
    added.name = pack::ResourceName::number(format::configurationId);
    added.data = ByteView{config, sizeof config - 1};
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [&](const Resource& r) { return pack::sameNameIgnoringCase(r.type, added.type); }),
                    resources.end());
    resources.push_back(added);

    pack::Pieces out;
    std::vector<std::string> notes;
    image.rebuild(resources, pack::kSubsystemWindowsCui, out, notes);
    const Bytes rebuilt = flatten(out);
    const pack::PeImage again(ByteView{rebuilt.data(), rebuilt.size()});
    check(summary(again.readResources()) == summary(resources));
    check(again.subsystem() == pack::kSubsystemWindowsCui);
}

void fuzzElf(ByteView input) {
    const pack::NativeImage image(input);
    std::vector<Resource> resources = image.readResources();
    image.codeContains("@(#)KARVELO-LAUNCHER-1");
    pack::Pieces out;
    image.rebuild(resources, out);
    const Bytes rebuilt = flatten(out);
    const pack::NativeImage again(ByteView{rebuilt.data(), rebuilt.size()});
    check(again.imageSize() == image.imageSize());
    check(summary(again.readResources()) == summary(resources));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input{data, size};
    pack::manifestSetting(input, "requestedExecutionLevel", "level");
    pack::manifestSetting(input, "dpiAware", "");
    try {
        pack::describeExecutable(input);
    } catch (const pack::PackError&) {
    }
    try {
        if (pack::NativeImage::looksLikeElf(input))
            fuzzElf(input);
        else if (pack::PeImage::looksLikePe(input))
            fuzzPe(input);
        else {
            Bytes storage;
            pack::iconResources(input, storage);
        }
    } catch (const pack::PackError&) {
    }
    return 0;
}
