// Icon files: the directory of images becomes one icon group and one icon resource per image.
#include "icon_file.h"

namespace pack {

std::vector<Resource> iconResources(ByteView ico, Bytes& storage) {
    const unsigned char* d = ico.data;
    if (ico.size < 6 || readU16(d) != 0 || readU16(d + 2) != 1) throw PackError("not an icon file (no icon directory)");
    const std::uint32_t count = readU16(d + 4);
    if (count == 0) throw PackError("the icon file holds no image");
    if (!fits(6, std::uint64_t(count) * 16, ico.size)) throw PackError("the icon file is cut off in its directory");

    std::vector<Resource> result;
    storage.clear();
    appendU16(storage, 0);
    appendU16(storage, 1);
    appendU16(storage, static_cast<std::uint16_t>(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* e = d + 6 + i * 16;
        const std::uint32_t size = readU32(e + 8);
        const std::uint32_t offset = readU32(e + 12);
        if (size == 0) throw PackError("image " + std::to_string(i + 1) + " of the icon file is empty (0 bytes)");
        if (!fits(offset, size, ico.size))
            throw PackError("image " + std::to_string(i + 1) + " of the icon file lies outside the file");
        // The group entry is the file's entry with the image's resource id in place of its offset.
        storage.insert(storage.end(), e, e + 12);
        appendU16(storage, static_cast<std::uint16_t>(i + 1));
        Resource image;
        image.type = ResourceName::number(kTypeIcon);
        image.name = ResourceName::number(i + 1);
        image.data = ByteView{d + offset, size};
        result.push_back(image);
    }
    Resource group;
    group.type = ResourceName::number(kTypeGroupIcon);
    group.name = ResourceName::number(1);
    group.data = ByteView{storage.data(), storage.size()};
    result.push_back(group);
    return result;
}

}  // namespace pack
