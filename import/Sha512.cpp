// SHA-512 as FIPS 180-4 gives it: 80 rounds over 128-byte blocks, the length in the last 16 bytes.

#include "import/Sha512.h"

#include <cstring>

namespace {

// Compress adds entry i in round i, so the order matters as much as the values; one changed digit
// alters the digests.
constexpr std::array<std::uint64_t, 80> RoundConstants = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// n must lie between 1 and 63, since for n = 0 the left shift would be by 64, which is undefined
// for a 64-bit value. Compress uses 1 to 61.
constexpr std::uint64_t Rotr(std::uint64_t x, int n) {
    return (x >> n) | (x << (64 - n));
}

}  // namespace

Sha512::Sha512()
    : m_state{0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
              0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179} {}

// Mixes one block into m_state. block must point at 128 readable bytes, and blocks must come in
// message order, because each starts from the state the previous one left.
void Sha512::Compress(const std::uint8_t* block) {
    std::array<std::uint64_t, 80> w{};
    for (int i = 0; i < 16; ++i) {
        for (int b = 0; b < 8; ++b) {
            // Puts the first byte in the top 8 bits, so the words are big-endian whatever the
            // machine's own byte order.
            w[i] = (w[i] << 8) | block[i * 8 + b];
        }
    }
    // Runs upwards because each word needs earlier ones: w[16] comes from w[0], w[1], w[9] and
    // w[14]. The unsigned sums wrap modulo 2^64, as the algorithm requires.
    for (int i = 16; i < 80; ++i) {
        const std::uint64_t s0 = Rotr(w[i - 15], 1) ^ Rotr(w[i - 15], 8) ^ (w[i - 15] >> 7);
        const std::uint64_t s1 = Rotr(w[i - 2], 19) ^ Rotr(w[i - 2], 61) ^ (w[i - 2] >> 6);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint64_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    std::uint64_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
    for (int i = 0; i < 80; ++i) {
        const std::uint64_t s1 = Rotr(e, 14) ^ Rotr(e, 18) ^ Rotr(e, 41);
        const std::uint64_t choice = (e & f) ^ (~e & g);
        const std::uint64_t t1 = h + s1 + choice + RoundConstants[i] + w[i];
        const std::uint64_t s0 = Rotr(a, 28) ^ Rotr(a, 34) ^ Rotr(a, 39);
        const std::uint64_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint64_t t2 = s0 + majority;
        // Shifts from h down to a so that each variable takes its neighbour's old value. In
        // particular, e must use d before d is overwritten with c.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    m_state[5] += f;
    m_state[6] += g;
    m_state[7] += h;
}

// Collects bytes in m_block and compresses whenever it is full, so the digest does not depend on
// how the message is cut into calls. With 100 bytes waiting, 60 more are taken as 28, which
// complete a block, and 32, which wait.
void Sha512::Update(std::string_view bytes) {
    m_length += bytes.size();
    while (!bytes.empty()) {
        const std::size_t take = std::min(bytes.size(), m_block.size() - m_blockUsed);
        std::memcpy(m_block.data() + m_blockUsed, bytes.data(), take);
        m_blockUsed += take;
        bytes.remove_prefix(take);
        // Emptying a full block at once keeps m_blockUsed below 128 between calls: the loop can
        // then take at least one byte each time, and Finish has room for its 0x80.
        if (m_blockUsed == m_block.size()) {
            Compress(m_block.data());
            m_blockUsed = 0;
        }
    }
}

Sha512::Digest Sha512::Finish() {
    // The message's length in bits, as a 128-bit number; a download never comes near 2^61 bytes,
    // so the upper half is zero.
    const std::uint64_t bits = m_length * 8;
    m_block[m_blockUsed++] = 0x80;
    // The length needs the last 16 bytes. A final 111 bytes and the 0x80 fill exactly 112, so one
    // block is enough; with 112 bytes the length moves to a block of its own.
    if (m_blockUsed > m_block.size() - 16) {
        std::memset(m_block.data() + m_blockUsed, 0, m_block.size() - m_blockUsed);
        Compress(m_block.data());
        m_blockUsed = 0;
    }
    std::memset(m_block.data() + m_blockUsed, 0, m_block.size() - m_blockUsed);
    for (int i = 0; i < 8; ++i) {
        // Writes the length big-endian, lowest byte last: for a 3-byte message, bits is 24 and
        // lands in byte 127. Bytes 112 to 119, the upper half, keep the zeros from memset.
        m_block[m_block.size() - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    Compress(m_block.data());
    Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        // Takes each state word from its top byte down: i = 0 shifts word 0 by 56, i = 7 by 0, and
        // i = 8 starts word 1.
        digest[i] = static_cast<std::uint8_t>(m_state[i / 8] >> (56 - 8 * (i % 8)));
    }
    return digest;
}

std::string Base64(std::string_view bytes) {
    static constexpr char Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into
        // the other bits of group where char is signed.
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
                              << 16;
        if (left > 1) {
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        if (left > 2) {
            group |= static_cast<unsigned char>(bytes[i + 2]);
        }
        out += Alphabet[(group >> 18) & 63];
        out += Alphabet[(group >> 12) & 63];
        // Padding stands for the bytes a short last group lacks: "M" (0x4D) gives indexes 19 and
        // 16, so "TQ==". A 64-byte digest also leaves one byte over and becomes 88 characters.
        out += left > 1 ? Alphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? Alphabet[group & 63] : '=';
    }
    return out;
}

std::string Base64(const Sha512::Digest& digest) {
    return Base64(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}
