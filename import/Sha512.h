#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// SHA-512 (FIPS 180-4), for checking a download against the digest its registry gives.
class Sha512 {
public:
    /// The digest's bytes.
    using Digest = std::array<std::uint8_t, 64>;

    Sha512();
    /// Adds bytes to the message.
    void Update(std::string_view bytes);
    /// The digest of everything added; the object is spent afterwards.
    Digest Finish();

private:
    void Compress(const std::uint8_t* block);

    std::array<std::uint64_t, 8> m_state;
    std::array<std::uint8_t, 128> m_block{};
    std::size_t m_blockUsed = 0;
    std::uint64_t m_length = 0;
};

/// bytes in base64 with padding (RFC 4648), as subresource integrity strings write digests.
std::string Base64(std::string_view bytes);

/// The digest as base64, as in "sha512-<base64>".
std::string Base64(const Sha512::Digest& digest);
