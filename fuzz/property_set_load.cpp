// Fuzz target: the configuration text parser on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "config/property_set.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PropertySet set;
    set.load(reinterpret_cast<const char*>(data), static_cast<std::int32_t>(size));
    // Every entry read back must be the one stored.
    for (const auto& [key, value] : set.getAll()) {
        if (set.get(key) != value) {
            std::abort();
        }
    }
    return 0;
}
