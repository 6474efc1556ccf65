// SHA-256: 64-byte blocks, each mixed into eight 32-bit words in 64 rounds.
#include "format/sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// Defined only on x86 builds; elsewhere every block goes through the portable Sha256::block.
#define KARVELO_SHA_EXTENSIONS 1
#endif

namespace format {

namespace {

// Each of the 64 rounds adds its own word from this table: one per round in block, four at a time
// in shaExtensionBlocks.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Every call here passes n between 2 and 25, so the left shift by 32 - n never reaches 32, which
// C++ leaves undefined.
std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

#ifdef KARVELO_SHA_EXTENSIONS
// The processor's SHA extensions do the rounds several times faster than the portable code, which
// matters for an archive of tens of megabytes; used only where the processor reports them.
bool haveShaExtensions() {
    // The static is set once, safely across threads, so the processor is queried once per process
    // and not per add.
    static const bool have = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        // Leaf 1 reports SSSE3 and SSE4.1 in ECX; leaf 7 reports the SHA extensions in EBX bit 29.
        // All three are needed by the target attribute below.
        if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
        const bool ssse3 = (c >> 9) & 1, sse41 = (c >> 19) & 1;
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
        return ssse3 && sse41 && ((b >> 29) & 1);
    }();
    return have;
}

// The state is kept as ABEF and CDGH, the order the round instruction takes.
__attribute__((target("sha,sse4.1,ssse3"))) void shaExtensionBlocks(std::uint32_t* state, const unsigned char* p,
                                                                    std::size_t blocks) {
    // Shuffle mask that turns each 4-byte group into a big-endian word, as the portable block's
    // shifts do.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // state holds a..h in order, so lane 0 of this load is a.
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xb1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1b);
    // The round instruction takes the eight words as ABEF and CDGH; these shuffles build that
    // layout from the plain order.
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);
    for (; blocks; --blocks, p += 64) {
        const __m128i savedAbef = abef, savedCdgh = cdgh;
        __m128i w[4];
        // Sixteen groups of four rounds make the 64. w is a ring of four vectors holding the last
        // sixteen schedule words.
        for (int g = 0; g < 16; ++g) {
            // The first four groups use the block's own words; later groups derive the next four
            // words from those still in the ring.
            if (g < 4) {
                w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g)), byteSwap);
            } else {
                // W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16], four words at a time.
                const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]),
                                                  _mm_alignr_epi8(w[(g + 3) & 3], w[(g + 2) & 3], 4));
                w[g & 3] = _mm_sha256msg2_epu32(sum, w[(g + 3) & 3]);
            }
            __m128i message =
                _mm_add_epi32(w[g & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
            // Each rnds2 does two rounds with the low two words of message; the 0x0e shuffle moves
            // the upper two down for the next pair.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            message = _mm_shuffle_epi32(message, 0x0e);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
        }
        // As in block, the block's result is added to the state it started from.
        abef = _mm_add_epi32(abef, savedAbef);
        cdgh = _mm_add_epi32(cdgh, savedCdgh);
    }
    // Back to the a..h order, so block and hex see the same state whichever path ran.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    dcba = _mm_blend_epi16(feba, dchg, 0xf0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}
#endif

}  // namespace

Sha256::Sha256()
    : state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::block(const unsigned char* p) {
    std::uint32_t w[64];
    // Message words are read big-endian.
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t(p[4 * i]) << 24 | std::uint32_t(p[4 * i + 1]) << 16 | std::uint32_t(p[4 * i + 2]) << 8 |
               p[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5], g = state[6],
                  h = state[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

void Sha256::add(const unsigned char* data, std::size_t size) {
    // Nothing to add may come as a null pointer (an empty archive), which memcpy may not be handed.
    if (size == 0) return;
    totalBytes += size;
    // A partly filled block is completed first, so the bytes reach the blocks in their order.
    if (pendingSize) {
        const std::size_t take = std::min(size, sizeof pending - pendingSize);
        std::memcpy(pending + pendingSize, data, take);
        pendingSize += take;
        data += take;
        size -= take;
        // Still short of 64 bytes, all of the input has been taken and nothing more can be done.
        if (pendingSize < sizeof pending) return;
        block(pending);
        pendingSize = 0;
    }
#ifdef KARVELO_SHA_EXTENSIONS
    if (size >= 64 && haveShaExtensions()) {
        shaExtensionBlocks(state.data(), data, size / 64);
        data += size / 64 * 64;
        size %= 64;
    }
#endif
    // Whole blocks left over, or all of them when the extensions are absent.
    for (; size >= 64; data += 64, size -= 64) block(data);
    // Fewer than 64 bytes remain; they wait in pending for the next add or for hex.
    std::memcpy(pending, data, size);
    pendingSize = size;
}

std::string Sha256::hex() {
    // The message is followed by a 1 bit, zeros up to 56 bytes of the last block, and its length in bits.
    const std::uint64_t bits = totalBytes * 8;
    const unsigned char one = 0x80, zero[64] = {};
    add(&one, 1);
    // For 3 bytes, the 0x80 brings pendingSize to 4; 52 zeros reach 56, and the length fills the
    // block. At 60 after the 0x80, 60 zeros complete that block and leave 56 pending for a second
    // block.
    add(zero, (pendingSize <= 56 ? 56 : 120) - pendingSize);
    unsigned char length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    add(length, 8);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Each word gives eight digits, most significant first: 64 in all.
    for (std::uint32_t word : state)
        for (int shift = 28; shift >= 0; shift -= 4) out.push_back(digits[(word >> shift) & 0xf]);
    return out;
}

std::string sha256Hex(const unsigned char* data, std::size_t size) {
    Sha256 sha;
    sha.add(data, size);
    return sha.hex();
}

}  // namespace format
