#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

/// Takes a fuzzer's input apart: small numbers and short texts from the front, the rest as one
/// block of bytes.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : m_rest(reinterpret_cast<const char*>(data), size) {}

    /// One byte as a number (0 when the input is used up).
    unsigned Byte() {
        if (m_rest.empty()) {
            return 0;
        }
        const auto byte = static_cast<unsigned char>(m_rest.front());
        m_rest.remove_prefix(1);
        return byte;
    }

    /// A text of up to maxLength bytes, its length given by the byte before it.
    std::string Text(std::size_t maxLength) {
        // The length byte is taken before what is left is measured.
        const std::size_t wanted = Byte() % (maxLength + 1);
        const std::size_t length = std::min(wanted, m_rest.size());
        std::string text(m_rest.substr(0, length));
        m_rest.remove_prefix(length);
        return text;
    }

    /// Everything not taken yet.
    std::string_view Rest() const { return m_rest; }

private:
    std::string_view m_rest;
};

/// Fails the run the way the fuzzer and the replay both notice: a message and an abort.
[[noreturn]] inline void FuzzFailure(const std::string& what) {
    const std::string text = "fuzz check failed: " + what + "\n";
    (void)!::write(2, text.data(), text.size());
    std::abort();
}

/// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
inline bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t value = 0;
        std::uint32_t minimum = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            value = b & 0x1F;
            minimum = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            value = b & 0x0F;
            minimum = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            value = b & 0x07;
            minimum = 0x10000;
        } else {
            return false;
        }
        if (i + length > bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            value = (value << 6) | (next & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

/// A scratch file for the harnesses that need a file on disk, rewritten for every input.
class ScratchFile {
public:
    ScratchFile() {
        const char* base = std::getenv("TMPDIR");
        m_path = std::string(base && *base ? base : "/tmp") + "/mitsuketarou-fuzz-" +
                 std::to_string(::getpid()) + ".csv";
    }
    ~ScratchFile() { ::unlink(m_path.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    /// Replaces the file's contents with bytes and returns its path; the file is closed again,
    /// so nothing holds it open for writing.
    const std::string& Write(std::string_view bytes) {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            FuzzFailure("cannot write " + m_path);
        }
        return m_path;
    }

private:
    std::string m_path;
};
