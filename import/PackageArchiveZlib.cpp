// npm's package archives read with zlib and a tar reader of our own, where there is no libarchive
// (the Windows build): npm packs a gzip-compressed tar in the ustar form, long names in pax
// records. A plain tar is read as well.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>

#include "import/ImportError.h"
#include "import/PackageArchive.h"
#include "import/Utf8Path.h"

namespace {

constexpr std::size_t BlockSize = 512;

const char* const Truncated = "途中で終わっています";

const char* const Hint =
    "\n(npm pack で得た zengin-code-*.tgz か、その展開先のフォルダーを指定してください)";

// A failure of the bytes themselves: not an archive at all, or one that breaks off.
struct BadArchive {
    std::string reason;
};

// The tar stream, fed in pieces of any size: headers, pax records and the two files the import
// needs; every other entry's data is skipped.
class TarReader {
public:
    TarReader(PackageFiles& files, const std::string& path) : m_files(files), m_path(path) {}

    void Feed(const char* data, std::size_t size) {
        while (size > 0 && !m_ended) {
            if (m_dataLeft > 0 || m_padLeft > 0) {
                std::size_t take = 0;
                if (m_dataLeft > 0) {
                    take = static_cast<std::size_t>(std::min<std::uint64_t>(m_dataLeft, size));
                    if (m_into != nullptr) {
                        m_into->append(data, take);
                    }
                    m_dataLeft -= take;
                    if (m_dataLeft == 0) {
                        EntryDone();
                    }
                } else {
                    take = std::min(m_padLeft, size);
                    m_padLeft -= take;
                }
                data += take;
                size -= take;
                continue;
            }
            const std::size_t take = std::min(BlockSize - m_headerUsed, size);
            std::memcpy(m_header.data() + m_headerUsed, data, take);
            m_headerUsed += take;
            data += take;
            size -= take;
            if (m_headerUsed == BlockSize) {
                m_headerUsed = 0;
                Header();
            }
        }
    }

    // Whether a tar header has been read: the file is an archive, whatever follows.
    bool SeenHeader() const { return m_seenHeader; }

    // Whether the archive ended where one may: at its end marker or between two entries.
    bool CompleteAtEnd() const {
        return m_ended || (m_headerUsed == 0 && m_dataLeft == 0 && m_padLeft == 0 && m_seenHeader);
    }

private:
    static std::uint64_t Number(const char* field, std::size_t width) {
        // Sizes past the octal field's reach are written in base 256, flagged by the top bit.
        if (static_cast<unsigned char>(field[0]) & 0x80) {
            std::uint64_t value = static_cast<unsigned char>(field[0]) & 0x7F;
            for (std::size_t i = 1; i < width; ++i) {
                if (value > (UINT64_MAX >> 8)) {
                    throw BadArchive{"大きさの欄が大きすぎます"};
                }
                value = (value << 8) | static_cast<unsigned char>(field[i]);
            }
            return value;
        }
        std::uint64_t value = 0;
        std::size_t i = 0;
        while (i < width && field[i] == ' ') {
            ++i;
        }
        for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
            if (value > (UINT64_MAX >> 3)) {
                throw BadArchive{"大きさの欄が大きすぎます"};
            }
            value = (value << 3) | static_cast<std::uint64_t>(field[i] - '0');
        }
        return value;
    }

    static std::string Text(const char* field, std::size_t width) {
        return std::string(field, strnlen(field, width));
    }

    bool ChecksumHolds() const {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < BlockSize; ++i) {
            sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(m_header[i]);
        }
        return sum == Number(m_header.data() + 148, 8);
    }

    void Header() {
        const char* h = m_header.data();
        if (std::all_of(m_header.begin(), m_header.end(), [](char c) { return c == '\0'; })) {
            // Two zero blocks end the archive; one is enough for us.
            m_ended = m_seenHeader;
            if (!m_seenHeader) {
                throw BadArchive{"tar の見出しではありません"};
            }
            return;
        }
        if (!ChecksumHolds()) {
            throw BadArchive{"tar の見出しではありません"};
        }
        m_seenHeader = true;
        const char type = h[156];
        const std::uint64_t size = Number(h + 124, 12);
        m_dataLeft = size;
        m_padLeft = static_cast<std::size_t>((BlockSize - size % BlockSize) % BlockSize);
        m_into = nullptr;
        m_kind = Kind::Skipped;
        if (type == 'x' || type == 'L') {
            // A pax record or a GNU long name for the entry that follows; a name is short.
            if (size > 1024 * 1024) {
                throw BadArchive{"pax の記録が大きすぎます"};
            }
            m_kind = type == 'x' ? Kind::Pax : Kind::LongName;
            m_meta.clear();
            m_into = &m_meta;
        } else if (type == '0' || type == '\0' || type == '7') {
            std::string name = Text(h, 100);
            if (std::string_view(h + 257, 5) == "ustar" && h[345] != '\0') {
                name = Text(h + 345, 155) + "/" + name;
            }
            if (m_nextName) {
                name = *m_nextName;
            }
            // Nothing in a package comes near the bound; a member past it is refused before a
            // byte of it is unpacked, whether the import needs it or not.
            if (size > MaxInputBytes) {
                throw TooLarge(m_path + ":" + Abridged(name), size);
            }
            // npm puts everything under one top folder ("package/"), whatever it is called.
            const auto slash = name.find('/');
            const std::string_view inside = slash == std::string::npos
                                                ? std::string_view()
                                                : std::string_view(name).substr(slash + 1);
            const bool isData = inside == "lib/zengin-data.js";
            if (slash != std::string::npos && (isData || inside == "package.json")) {
                bool& seen = isData ? m_files.hasData : m_files.hasPackageJson;
                // tar lets a name come twice (the later one wins when unpacked); which one npm
                // meant cannot be told, so such a package is not read.
                if (seen) {
                    throw ImportError(m_path + " には " + std::string(inside) +
                                      " が二つあります (壊れたパッケージです)");
                }
                seen = true;
                m_into = isData ? &m_files.data : &m_files.packageJson;
            }
        } else if (size > MaxInputBytes) {
            throw TooLarge(m_path + ":" + Abridged(Text(h, 100)), size);
        }
        if (type != 'x' && type != 'L' && type != 'g') {
            m_nextName.reset();
        }
        if (m_dataLeft == 0) {
            EntryDone();
        }
    }

    void EntryDone() {
        if (m_kind == Kind::LongName) {
            m_nextName = m_meta.substr(0, m_meta.find('\0'));
        } else if (m_kind == Kind::Pax) {
            // Records of the form "LENGTH KEY=VALUE\n"; only the path matters here.
            std::string_view rest = m_meta;
            while (!rest.empty()) {
                const auto space = rest.find(' ');
                std::size_t length = 0;
                bool digits = space != 0 && space != std::string_view::npos && space < 20;
                for (std::size_t i = 0; digits && i < space; ++i) {
                    digits = rest[i] >= '0' && rest[i] <= '9';
                    length = length * 10 + static_cast<std::size_t>(rest[i] - '0');
                }
                if (!digits || length <= space + 1 || length > rest.size()) {
                    throw BadArchive{"pax の記録が壊れています"};
                }
                const std::string_view record = rest.substr(space + 1, length - space - 2);
                if (record.starts_with("path=")) {
                    m_nextName = std::string(record.substr(5));
                }
                rest.remove_prefix(length);
            }
        }
        m_kind = Kind::Skipped;
        m_into = nullptr;
    }

    enum class Kind { Skipped, Pax, LongName };

    PackageFiles& m_files;
    const std::string& m_path;
    std::array<char, BlockSize> m_header{};
    std::size_t m_headerUsed = 0;
    std::uint64_t m_dataLeft = 0;
    std::size_t m_padLeft = 0;
    std::string* m_into = nullptr;
    std::string m_meta;
    std::optional<std::string> m_nextName;
    Kind m_kind = Kind::Skipped;
    bool m_seenHeader = false;
    bool m_ended = false;
};

// Inflates gzip members one after the other into tar.
class Gunzip {
public:
    Gunzip() {
        // 15 + 16: a gzip wrapper, the largest window.
        if (inflateInit2(&m_stream, 15 + 16) != Z_OK) {
            throw ImportError("アーカイブを読む準備ができません");
        }
    }
    ~Gunzip() { inflateEnd(&m_stream); }
    Gunzip(const Gunzip&) = delete;
    Gunzip& operator=(const Gunzip&) = delete;

    void Feed(const char* data, std::size_t size, TarReader& tar) {
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_stream.avail_in = static_cast<uInt>(size);
        while (m_stream.avail_in > 0) {
            if (m_memberEnded) {
                inflateReset(&m_stream);
                m_memberEnded = false;
            }
            std::array<char, 64 * 1024> out;
            m_stream.next_out = reinterpret_cast<Bytef*>(out.data());
            m_stream.avail_out = static_cast<uInt>(out.size());
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                throw BadArchive{std::string("gzip として読めません (") +
                                 (m_stream.msg ? m_stream.msg : "zlib") + ")"};
            }
            tar.Feed(out.data(), out.size() - m_stream.avail_out);
            m_memberEnded = status == Z_STREAM_END;
        }
    }

    bool Ended() const { return m_memberEnded; }

private:
    z_stream m_stream{};
    bool m_memberEnded = false;
};

}  // namespace

PackageFiles ReadPackageArchive(const std::string& path) {
    std::ifstream in(Utf8Path(path), std::ios::binary);
    if (!in) {
        throw ImportError(path + " をパッケージとして開けません: 開けません" + Hint);
    }
    PackageFiles files;
    TarReader tar(files, path);
    std::optional<Gunzip> gunzip;
    bool first = true;
    try {
        std::array<char, 64 * 1024> buffer;
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const auto got = static_cast<std::size_t>(in.gcount());
            if (got == 0) {
                break;
            }
            if (first) {
                first = false;
                if (got >= 2 && static_cast<unsigned char>(buffer[0]) == 0x1F &&
                    static_cast<unsigned char>(buffer[1]) == 0x8B) {
                    gunzip.emplace();
                }
            }
            if (gunzip) {
                gunzip->Feed(buffer.data(), got, tar);
            } else {
                tar.Feed(buffer.data(), got);
            }
        }
        if (in.bad()) {
            throw ImportError(path + " を読めません");
        }
        if ((gunzip && !gunzip->Ended()) || !tar.CompleteAtEnd()) {
            throw BadArchive{first ? "空のファイルです" : Truncated};
        }
    } catch (const BadArchive& bad) {
        if (!tar.SeenHeader()) {
            // Bytes that end before a whole tar header are no archive at all.
            const std::string reason = bad.reason == Truncated ? "tar ではありません" : bad.reason;
            throw ImportError(path + " をパッケージとして開けません: " + reason + Hint);
        }
        throw ImportError(path + " を読めません: " + bad.reason);
    }
    return files;
}
