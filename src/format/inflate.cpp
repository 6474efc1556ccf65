// DEFLATE decompression: stored, fixed-code and dynamic-code blocks, each code decoded canonically
// from its code lengths one bit at a time (small and plainly bounded), through a 32 KiB window.
#include "format/inflate.h"

#include <array>
#include <memory>

namespace format {

// What the state holds when the output stopped it (one object: compared by its address).
const char inflateStopped[] = "stopped";

namespace {

// Longest code any DEFLATE table may hold; count is indexed 0..15, and index 0 holds the symbols
// that have no code.
constexpr int kMaxBits = 15;
// Literal/length symbols 0..287: bytes 0..255, end of block at 256, length codes from 257. Only
// the fixed code uses all 288; a dynamic header may declare at most 286.
constexpr int kMaxLiteralCodes = 288;
constexpr int kMaxDistanceCodes = 30;
// Equals the furthest distance a block can ask for: distanceBase[29] 24577 plus 13 extra bits of
// at most 8191 gives 32768, so a copy never reaches further back than the window holds.
constexpr std::size_t kWindow = 32768;

// A canonical Huffman code: how many codes each length has and the symbols in code order.
struct Huffman {
    // count[len] is the number of symbols whose code is len bits long; count[0] counts symbols
    // without a code and is never read by decode.
    std::array<std::uint16_t, kMaxBits + 1> count{};
    // Symbols sorted by code length, then by symbol number within a length. This is the order in
    // which canonical codes are assigned, so decode can find a symbol from its position alone.
    std::array<std::uint16_t, kMaxLiteralCodes> symbol{};
};

// Builds the code from `lengths`; false when more codes are given than the lengths allow. `left`
// tells how incomplete it is (allowed only where the format allows it: a single code).
bool build(Huffman& h, const std::uint16_t* lengths, int n, int& left) {
    h.count.fill(0);
    // Each length must be 0..kMaxBits; count[0] ends up holding the symbols without a code.
    for (int i = 0; i < n; ++i) ++h.count[lengths[i]];
    // left is the number of codes of the current length still free: 1 before any bit, doubling
    // with each added bit. For lengths {2,1,3,3} it goes 2-1=1, 2-1=1, 2-2=0 and stays 0, a
    // complete code. A negative value means the lengths ask for more codes than exist.
    left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
        left <<= 1;
        left -= h.count[len];
        if (left < 0) return false;
    }
    // offsets[len] is where the first symbol of length len goes in symbol. For {2,1,3,3}
    // offsets[1..3] are 0,1,2, so symbol becomes 1,0,2,3.
    std::array<std::uint16_t, kMaxBits + 1> offsets{};
    for (int len = 1; len < kMaxBits; ++len) offsets[len + 1] = offsets[len] + h.count[len];
    for (int i = 0; i < n; ++i)
        if (lengths[i] != 0) h.symbol[offsets[lengths[i]]++] = static_cast<std::uint16_t>(i);
    // An incomplete code still returns true; each caller decides from left whether to accept it.
    return true;
}

}  // namespace

// Everything one run needs, alive for the length of run(): the bit reader over Inflater::byte, the
// window that serves both as output buffer and as back-reference history, and the first error. Its
// block methods are called from run() once per block header.
struct Inflater::State {
    State(Inflater& in, InflateOutput& output) : in(in), output(output) {}
    Inflater& in;
    InflateOutput& output;
    // Only the first damage is kept. It points to a string literal or to inflateStopped, and run()
    // tells these apart by address.
    const char* error = nullptr;
    // Bits are taken least significant first. bitBuffer holds the unused high bits of the last
    // byte read, bitCount of them, which is always fewer than 8 between calls.
    std::uint32_t bitBuffer = 0;
    int bitCount = 0;
    std::array<unsigned char, kWindow> window{};
    std::size_t position = 0;  // where the next byte goes in the window
    // The bytes from flushed up to position are inflated but not yet handed to the output; both
    // are 0 after a wrap.
    std::size_t flushed = 0;   // the window's bytes before it have gone to the output
    // Counts every byte ever put, so a back reference can be checked against the start of the data
    // even after the window has wrapped.
    std::uint64_t total = 0;   // bytes inflated so far

    bool failed() const { return error != nullptr; }
    void damaged(const char* what) {
        if (error == nullptr) error = what;
    }

    // Reads need bits, 0..13 here; up to 7 buffered bits plus whole bytes stay within 32 bits.
    // When the input runs out it records damage and returns 0, so callers check failed() before
    // trusting the value. bits(0) reads nothing and returns 0.
    std::uint32_t bits(int need) {
        std::uint32_t value = bitBuffer;
        while (bitCount < need) {
            unsigned char b = 0;
            if (!in.byte(b)) {
                damaged("the data ends inside a block");
                return 0;
            }
            value |= std::uint32_t(b) << bitCount;
            bitCount += 8;
        }
        bitBuffer = value >> need;
        bitCount -= need;
        // With need 3 and the stream bits 1,0,1 the result is 0b101 = 5, because the first bit
        // read is the lowest.
        return value & ((1u << need) - 1);
    }

    // Hands all unflushed bytes to the output in one call. A refusal by the output is recorded as
    // inflateStopped, not as damage. Returns false once any error is set.
    bool flush() {
        if (position > flushed && !output.take(window.data() + flushed, position - flushed)) {
            error = inflateStopped;
        }
        // After a full window (position 32768) both marks go back to 0, so the next bytes are
        // written from the start over the oldest history.
        flushed = position == kWindow ? 0 : position;
        if (position == kWindow) position = 0;
        return !failed();
    }

    void put(unsigned char byte) {
        window[position++] = byte;
        ++total;
        // A full window is handed out at once, so no byte is overwritten before the output has
        // taken it.
        if (position == kWindow) flush();
    }

    void stored() {
        // A stored block starts at the next byte boundary. The rest of the current byte is
        // dropped, and since fewer than 8 bits are ever buffered, nothing else is lost.
        bitBuffer = 0;
        bitCount = 0;
        unsigned char h[4];
        for (unsigned char& b : h)
            if (!in.byte(b)) return damaged("a stored block's length is cut off");
        // LEN and NLEN, low byte first. For LEN 5 the next two bytes must give 0xfffa.
        const std::uint32_t length = h[0] | h[1] << 8;
        if ((length ^ 0xffffu) != std::uint32_t(h[2] | h[3] << 8))
            return damaged("a stored block's length and its complement differ");
        // Bytes go through put() one at a time, so they enter the window for later back references
        // and are flushed as it fills.
        for (std::uint32_t i = 0; i < length && !failed(); ++i) {
            unsigned char b = 0;
            if (!in.byte(b)) return damaged("a stored block runs past the end of the data");
            put(b);
        }
    }

    // Canonical decoding one bit at a time, most significant code bit first. The test code - count
    // < first asks whether code lies among this length's count codes starting at first. For
    // {2,1,3,3} the bits 1,1,0 give code 1, outside [0,1); then 3, outside [2,3); then 6, inside
    // [6,8), so the result is symbol[2+0] = 2.
    int decode(const Huffman& h) {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= static_cast<int>(bits(1));
            if (failed()) return -1;
            const int count = h.count[len];
            if (code - count < first) return h.symbol[index + (code - first)];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        // Reached only when 15 bits match no code, which an incomplete code allows.
        damaged("a code that the block's code table does not have");
        return -1;
    }

    // Decodes symbols until end of block (256) or an error. A length symbol is always followed, in
    // this order, by its extra bits, a distance symbol and that symbol's extra bits.
    void codes(const Huffman& literals, const Huffman& distances) {
        // Base value and extra-bit count per code, indexed from symbol 257 for lengths and from 0
        // for distances. Symbol 266 is lengthCode 9: base 13 with 1 extra bit, so length 13 or 14.
        static constexpr std::uint16_t lengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                         15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                         67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr std::uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr std::uint16_t distanceBase[30] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static constexpr std::uint8_t distanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        while (!failed()) {
            const int symbol = decode(literals);
            if (symbol < 0) return;
            if (symbol < 256) {
                put(static_cast<unsigned char>(symbol));
                continue;
            }
            if (symbol == 256) return;
            const int lengthCode = symbol - 257;
            if (lengthCode >= 29) return damaged("a length code above 285");
            // If bits() fails here the length is meaningless, but decode(distances) then returns
            // -1 because failed() is set.
            const std::size_t length = lengthBase[lengthCode] + bits(lengthExtra[lengthCode]);
            const int distanceCode = decode(distances);
            if (distanceCode < 0) return;
            if (distanceCode >= 30) return damaged("a distance code above 29");
            const std::size_t distance = distanceBase[distanceCode] + bits(distanceExtra[distanceCode]);
            if (failed()) return;
            // The limit is total, not position: after a wrap the window holds a full 32 KiB of
            // history even when position is small.
            if (distance > total) return damaged("a distance back past the start of the data");
            // Copied byte by byte, so an overlapping copy repeats itself: after 'a', distance 1
            // and length 4 give 'aaaa'. put() may flush and wrap midway, which is why the source
            // index is recomputed from position for every byte.
            for (std::size_t i = 0; i < length && !failed(); ++i) put(window[(position + kWindow - distance) % kWindow]);
        }
    }

    // The fixed code of block type 1. Literal lengths are 8, 9, 7 and 8 over 0..143, 144..255,
    // 256..279 and 280..287, and every distance is 5 bits. The literal code is complete. The
    // distance code is left incomplete (30 of 32 codes), and left is not checked.
    void fixed() {
        std::uint16_t lengths[kMaxLiteralCodes + kMaxDistanceCodes];
        int i = 0;
        for (; i < 144; ++i) lengths[i] = 8;
        for (; i < 256; ++i) lengths[i] = 9;
        for (; i < 280; ++i) lengths[i] = 7;
        for (; i < kMaxLiteralCodes; ++i) lengths[i] = 8;
        for (i = 0; i < kMaxDistanceCodes; ++i) lengths[kMaxLiteralCodes + i] = 5;
        Huffman literals, distances;
        int left = 0;
        build(literals, lengths, kMaxLiteralCodes, left);
        build(distances, lengths + kMaxLiteralCodes, kMaxDistanceCodes, left);
        codes(literals, distances);
    }

    // Block type 2 reads, in order: HLIT, HDIST and HCLEN; the 3-bit lengths of the code-length
    // code in the fixed order; the run-length coded lengths of both codes as one sequence; and
    // only then builds the two codes.
    void dynamic() {
        static constexpr std::uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        const int literalCount = static_cast<int>(bits(5)) + 257;
        const int distanceCount = static_cast<int>(bits(5)) + 1;
        const int lengthCount = static_cast<int>(bits(4)) + 4;
        if (failed()) return;
        // Five bits let literalCount reach 288 and distanceCount 32; the format allows 286 and 30.
        if (literalCount > 286 || distanceCount > 30) return damaged("more codes than the format has");
        // Zeroed so that the code-length lengths not sent (when lengthCount < 19) count as unused.
        std::uint16_t lengths[kMaxLiteralCodes + kMaxDistanceCodes] = {};
        for (int i = 0; i < lengthCount; ++i) lengths[order[i]] = static_cast<std::uint16_t>(bits(3));
        Huffman lengthCode;
        int left = 0;
        // The code-length code must be complete, which means left is 0.
        if (!build(lengthCode, lengths, 19, left) || left != 0) return damaged("an unusable code-length code");
        // Literal and distance lengths form one run, so a repeat may cross from the last literal
        // lengths into the distance lengths.
        for (int i = 0; i < literalCount + distanceCount;) {
            const int symbol = decode(lengthCode);
            if (symbol < 0) return;
            if (symbol < 16) {
                lengths[i++] = static_cast<std::uint16_t>(symbol);
                continue;
            }
            // Symbol 16 repeats the previous length 3..6 times; 17 and 18 write zeros 3..10 and
            // 11..138 times.
            std::uint16_t repeated = 0;
            int times = 0;
            if (symbol == 16) {
                if (i == 0) return damaged("a repeat with nothing before it");
                repeated = lengths[i - 1];
                times = 3 + static_cast<int>(bits(2));
            } else if (symbol == 17) {
                times = 3 + static_cast<int>(bits(3));
            } else {
                times = 11 + static_cast<int>(bits(7));
            }
            if (failed()) return;
            // A repeat that would pass the declared count is refused, so lengths is written at
            // most up to index 315 of its 318 entries.
            if (i + times > literalCount + distanceCount) return damaged("code lengths repeated past their count");
            while (times--) lengths[i++] = repeated;
        }
        // Without a code for symbol 256 the block could never end.
        if (lengths[256] == 0) return damaged("no end-of-block code");
        // count[0] holds the symbols without a code, so literalCount - count[0] is how many have
        // one. A single code of any length leaves left above 0 and is still accepted.
        Huffman literals, distances;
        // An incomplete code is allowed for a single code only (RFC 1951, 3.2.7).
        if (!build(literals, lengths, literalCount, left) || (left > 0 && literalCount - literals.count[0] != 1))
            return damaged("an unusable literal/length code");
        // The distance lengths start right after the literal lengths in the shared array.
        if (!build(distances, lengths + literalCount, distanceCount, left) ||
            (left > 0 && distanceCount - distances.count[0] != 1))
            return damaged("an unusable distance code");
        codes(literals, distances);
    }
};

// Refills the 4096-byte buffer only when all of it is used, so bytes the bit reader never asked
// for remain here for readBytes. A read of 0 from the input ends the data.
bool Inflater::byte(unsigned char& value) {
    if (next == have) {
        have = input.read(buffer, sizeof buffer);
        next = 0;
        if (have == 0) return false;
    }
    value = buffer[next++];
    return true;
}

// Reads block headers until the one marked last: a BFINAL bit, then the 2-bit type. Blocks follow
// one another with no alignment, except that a stored block starts at a byte boundary.
InflateEnd Inflater::run(InflateOutput& output, std::string& why) {
    // The window is large: it lives on the heap, not on a stack of unknown size.
    const auto state = std::make_unique<State>(*this, output);
    State& s = *state;
    for (bool last = false; !last && !s.failed();) {
        last = s.bits(1) == 1;
        switch (s.bits(2)) {
            case 0:
                s.stored();
                break;
            case 1:
                s.fixed();
                break;
            case 2:
                s.dynamic();
                break;
            default:
                s.damaged("a block of the reserved type 3");
        }
    }
    // The bytes since the last full window are handed out only on success; a damaged or stopped
    // stream delivers nothing more.
    if (!s.failed()) s.flush();
    // The outcome is told by address: no error, the inflateStopped marker set by flush(), or a
    // damage text copied into why.
    if (s.error == nullptr) return InflateEnd::whole;
    if (s.error == inflateStopped) return InflateEnd::stopped;
    why = s.error;
    return InflateEnd::damaged;
}

// Shares the buffer with the bit reader. After run(), at most 7 unused bits of the last byte are
// dropped together with the state, so the next byte read here is the first byte after the stream.
bool Inflater::readBytes(unsigned char* out, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (!byte(out[i])) return false;
    return true;
}

std::uint32_t crc32(std::uint32_t crc, const unsigned char* data, std::size_t size) {
    // The reflected CRC-32, computed bitwise with eight shifts per byte. The inversion on entry
    // and on exit lets a running crc be passed back in, with 0 to start.
    std::uint32_t c = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        // 0u - (c & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

}  // namespace format
