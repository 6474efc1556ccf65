// SHA-256 of the archive: the standard's test digests, whatever pieces the input comes in.
#include "format/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(Sha256, GivesTheStandardsTestDigestsWhateverPiecesTheInputComesIn) {
    const struct {
        std::string message;
        const char* digest;
    } vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the last block, the padding takes one more.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.message.substr(0, 8) + " (" + std::to_string(v.message.size()) + " bytes)");
        const auto* bytes = reinterpret_cast<const unsigned char*>(v.message.data());
        EXPECT_EQ(format::sha256Hex(bytes, v.message.size()), v.digest);
        for (const std::size_t piece : {1, 7, 63, 64, 65, 4096}) {
            format::Sha256 sha;
            for (std::size_t at = 0; at < v.message.size(); at += piece)
                sha.add(bytes + at, std::min(piece, v.message.size() - at));
            EXPECT_EQ(sha.hex(), v.digest) << "in pieces of " << piece;
        }
    }
}

}  // namespace
