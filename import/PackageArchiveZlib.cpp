// npm's package archives read with zlib and a tar reader of our own, where there is no libarchive
// (the Windows build). It reads a tar as libarchive's tar reader does, so that one archive gives
// the same files, or the same refusal, on every system: ustar, GNU and pax headers; pax size,
// path and sparse records; GNU long names and sparse members; the types whose size stands for no
// data; and it stops at the end-of-archive block, reading (and inflating) nothing after it.
// Compressed with gzip, or not at all.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "import/ImportError.h"
#include "import/PackageArchive.h"
#include "import/TarFields.h"
#include "import/Utf8Path.h"

namespace {

using tar::BadArchive;
using tar::Decimal;
using tar::Number;
using tar::SparseBlock;
using tar::SparseRuns;
using tar::Text;

constexpr std::size_t BlockSize = 512;

// The largest body of a pax record, long name or other header of its own that is read.
constexpr std::uint64_t MaxSpecialBody = 1024 * 1024;

// The most headers one entry may stack up (pax records, long names, the entry's own).
constexpr int MaxHeaderDepth = 32;

// What a header of its own said about the entry that follows it.
struct Extension {
    char type;
    std::string body;
};

// The tar stream, fed in pieces of any size: headers, the bodies of pax records and long names,
// and the two files the import needs; every other entry's data is skipped.
class TarReader {
public:
    TarReader(PackageFiles& files, const std::string& path) : m_files(files), m_path(path) {}

    void Feed(const char* data, std::size_t size) {
        while (size > 0 && !m_ended) {
            if (m_dataLeft > 0 || m_padLeft > 0) {
                std::size_t take = 0;
                if (m_dataLeft > 0) {
                    take = static_cast<std::size_t>(std::min<std::uint64_t>(m_dataLeft, size));
                    Keep(data, take);
                    m_dataLeft -= take;
                } else {
                    take = std::min(m_padLeft, size);
                    m_padLeft -= take;
                }
                data += take;
                size -= take;
                if (m_dataLeft == 0 && m_padLeft == 0) {
                    BodyDone();
                }
                continue;
            }
            const std::size_t take = std::min(BlockSize - m_headerUsed, size);
            std::memcpy(m_header.data() + m_headerUsed, data, take);
            m_headerUsed += take;
            data += take;
            size -= take;
            if (m_headerUsed == BlockSize) {
                m_headerUsed = 0;
                Block();
            }
        }
    }

    // Whether a tar header has been read: the file is an archive, whatever follows.
    bool SeenHeader() const { return m_seenHeader; }

    // Whether the end-of-archive block has been read: nothing after it matters.
    bool Ended() const { return m_ended; }

    // Why the archive may not end where the bytes do, or nothing: it may at its end block or
    // between two entries (after global pax records at most).
    std::optional<std::string> EndProblem() const {
        if (m_ended) {
            return std::nullopt;
        }
        if (m_headerUsed != 0 || m_dataLeft != 0 || m_padLeft != 0 || m_extensionBlocks != 0 ||
            !m_seenHeader) {
            return PackageArchiveReason::Truncated;
        }
        if (!OnlyGlobalRecords()) {
            return PackageArchiveReason::Damaged;
        }
        return std::nullopt;
    }

private:
    enum class Format { Unknown, Tar, Ustar, Gnu, Pax };

    bool OnlyGlobalRecords() const {
        return std::all_of(m_extensions.begin(), m_extensions.end(),
                           [](const Extension& e) { return e.type == 'g'; });
    }
    enum class Body { Skipped, Extension, Kept };

    void Keep(const char* data, std::size_t size) {
        if (m_body == Body::Extension) {
            m_extensions.back().body.append(data, size);
        } else if (m_body == Body::Kept && m_keptLeft > 0) {
            const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(m_keptLeft, size));
            m_into->append(data, take);
            m_keptLeft -= take;
            if (m_into->size() > MaxInputBytes) {
                throw TooLarge(m_path + ":" + Abridged(m_intoName), m_into->size());
            }
        }
    }

    bool ChecksumHolds() const {
        const char* field = m_header.data() + 148;
        for (std::size_t i = 0; i < 8; ++i) {
            if (field[i] != ' ' && field[i] != '\0' && (field[i] < '0' || field[i] > '7')) {
                return false;
            }
        }
        const std::uint64_t wanted = Number(field, 8);
        std::int64_t unsignedSum = 0;
        std::int64_t signedSum = 0;
        for (std::size_t i = 0; i < BlockSize; ++i) {
            const bool inField = i >= 148 && i < 156;
            unsignedSum += inField ? ' ' : static_cast<unsigned char>(m_header[i]);
            signedSum += inField ? ' ' : static_cast<signed char>(m_header[i]);
        }
        return static_cast<std::int64_t>(wanted) == unsignedSum ||
               static_cast<std::int64_t>(wanted) == signedSum;
    }

    void Block() {
        if (m_extensionBlocks > 0) {
            SparseExtension();
            return;
        }
        if (std::all_of(m_header.begin(), m_header.end(), [](char c) { return c == '\0'; })) {
            // The end-of-archive block: one is enough, and whatever follows is never read. Only
            // global pax records may stand before it; any other header needs its entry.
            if (!OnlyGlobalRecords()) {
                throw BadArchive{PackageArchiveReason::Damaged};
            }
            m_ended = true;
            return;
        }
        if (!ChecksumHolds()) {
            throw BadArchive{PackageArchiveReason::Damaged};
        }
        m_seenHeader = true;
        const char* h = m_header.data();
        const char type = h[156];
        if (static_cast<int>(m_extensions.size()) + 1 > MaxHeaderDepth) {
            throw BadArchive{PackageArchiveReason::Damaged};
        }
        if (type == 'x' || type == 'X' || type == 'g' || type == 'L' || type == 'K' ||
            type == 'A') {
            // A header of its own, whose body tells of the entry that follows.
            const std::uint64_t size = Number(h + 124, 12);
            if (size > MaxSpecialBody) {
                throw BadArchive{PackageArchiveReason::Damaged};
            }
            if (type != 'L' && type != 'K') {
                m_format = Format::Pax;
            }
            m_extensions.push_back({type, {}});
            StartBody(Body::Extension, size, size);
            return;
        }
        if (type == 'V') {
            m_extensions.push_back({type, {}});  // a volume label: its size stands for no data
            return;
        }
        Entry();
    }

    void StartBody(Body body, std::uint64_t size, std::uint64_t kept) {
        m_body = body;
        m_keptLeft = kept;
        m_dataLeft = size;
        m_padLeft = static_cast<std::size_t>((BlockSize - size % BlockSize) % BlockSize);
        if (m_dataLeft == 0 && m_padLeft == 0) {
            BodyDone();
        }
    }

    void BodyDone() {
        if (m_body == Body::Extension && m_extensions.back().type == 'L') {
            // A long name ends where a NUL stands in it.
            std::string& body = m_extensions.back().body;
            body.resize(strnlen(body.data(), body.size()));
        }
        m_body = Body::Skipped;
        m_into = nullptr;
    }

    // Applies one pax record body to the entry: the path, the size of its data, and what makes it
    // a sparse file.
    void ApplyPax(const std::string& records, std::string& name, std::uint64_t& dataSize,
                  std::uint64_t& size) {
        std::optional<std::string> path;
        std::optional<std::string> sparseName;
        std::string_view rest = records;
        // A sparse run's offset and length, each until the other comes.
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        bool haveOffset = false;
        bool haveLength = false;
        while (!rest.empty()) {
            std::size_t i = 0;
            std::size_t lineLength = 0;
            for (; i < rest.size() && rest[i] != ' '; ++i) {
                if (rest[i] < '0' || rest[i] > '9') {
                    throw BadArchive{PackageArchiveReason::Damaged};
                }
                lineLength = lineLength * 10 + static_cast<std::size_t>(rest[i] - '0');
                if (lineLength > 999999) {
                    throw BadArchive{PackageArchiveReason::Damaged};
                }
            }
            if (lineLength > rest.size() || lineLength < 1 || rest[lineLength - 1] != '\n' ||
                i + 1 > lineLength - 1) {
                throw BadArchive{PackageArchiveReason::Damaged};
            }
            const std::string_view record = rest.substr(i + 1, lineLength - 1 - (i + 1));
            const auto equals = record.find('=');
            if (record.empty() || record[0] == '=' || equals == std::string_view::npos) {
                throw BadArchive{PackageArchiveReason::Damaged};
            }
            const std::string_view key = record.substr(0, equals);
            std::string_view value = record.substr(equals + 1);
            value = value.substr(0, value.find('\0'));
            const auto addBlock = [&] {
                if (haveOffset && haveLength) {
                    m_sparse.push_back({offset, length});
                    haveOffset = haveLength = false;
                }
            };
            if (key == "path") {
                path = std::string(value);
            } else if (key == "size") {
                dataSize = Decimal(value);
            } else if (key == "GNU.sparse.name") {
                sparseName = std::string(value);
            } else if (key == "GNU.sparse.size" || key == "GNU.sparse.realsize") {
                size = Decimal(value);
            } else if (key == "GNU.sparse.numblocks") {
                haveOffset = haveLength = false;
                m_sparseFormat = true;
            } else if (key == "GNU.sparse.offset") {
                offset = Decimal(value);
                haveOffset = true;
                addBlock();
                m_sparseFormat = true;
            } else if (key == "GNU.sparse.numbytes") {
                length = Decimal(value);
                haveLength = true;
                addBlock();
                m_sparseFormat = true;
            } else if (key == "GNU.sparse.map") {
                std::vector<std::uint64_t> numbers;
                for (std::string_view map = value;;) {
                    const auto comma = map.find(',');
                    const std::string_view number = map.substr(0, comma);
                    if (number.find_first_not_of("0123456789") != std::string_view::npos) {
                        throw BadArchive{PackageArchiveReason::Damaged};
                    }
                    numbers.push_back(Decimal(number));
                    if (comma == std::string_view::npos) {
                        break;
                    }
                    map.remove_prefix(comma + 1);
                }
                for (std::size_t k = 0; k + 1 < numbers.size(); k += 2) {
                    m_sparse.push_back({numbers[k], numbers[k + 1]});
                }
                m_sparseFormat = true;
            } else if (key == "GNU.sparse.major" || key == "GNU.sparse.minor") {
                // The 1.0 form keeps its map at the start of the data; such a member is read only
                // to be skipped. No other form with these records is known.
                (key == "GNU.sparse.major" ? m_sparseMajor : m_sparseMinor) = Decimal(value);
                m_sparseMapInData = true;
                m_sparseFormat = true;
            }
            rest.remove_prefix(lineLength);
        }
        if (sparseName) {
            name = *sparseName;
        } else if (path) {
            name = *path;
        }
    }

    // The sparse runs of an old GNU header or of one of its extension blocks.
    void AddSparseRuns(const char* at, int count) {
        for (int k = 0; k < count && at[k * 24] != '\0'; ++k) {
            m_sparse.push_back({Number(at + k * 24, 12), Number(at + k * 24 + 12, 12)});
        }
    }

    void SparseExtension() {
        AddSparseRuns(m_header.data(), 21);
        if (m_header[504] == '\0') {
            m_extensionBlocks = 0;
            EntryData();
        }
    }

    void Entry() {
        const char* h = m_header.data();
        const char type = h[156];
        const bool gnu = std::memcmp(h + 257, "ustar  \0", 8) == 0;
        const bool ustar = !gnu && std::memcmp(h + 257, "ustar", 5) == 0;
        if (gnu) {
            m_format = Format::Gnu;
        } else if (ustar) {
            m_format = m_format == Format::Pax ? Format::Pax : Format::Ustar;
        } else {
            m_format = Format::Tar;
        }
        std::string name = Text(h, 100);
        if (ustar && h[345] != '\0') {
            std::string prefix = Text(h + 345, 155);
            if (prefix.back() != '/') {
                prefix += '/';
            }
            name = prefix + name;
        }
        std::uint64_t dataSize = Number(h + 124, 12);
        std::uint64_t size = dataSize;
        bool regular = true;
        switch (type) {
            case '1':
                // A hard link with a size counts as a file; it has data only where pax allows it,
                // and elsewhere its size is taken as none.
                regular = size > 0;
                if (m_format != Format::Pax) {
                    dataSize = size = 0;
                }
                break;
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
                dataSize = size = 0;
                regular = false;
                break;
            case 'D':
                regular = false;
                break;
            default:
                break;
        }
        m_sparse.clear();
        m_sparseFormat = false;
        m_sparseMapInData = false;
        m_sparseMajor = 0;
        m_sparseMinor = 0;
        if (gnu) {
            if (h[483] != '\0') {
                size = Number(h + 483, 12);
            }
            if (h[386] != '\0') {
                AddSparseRuns(h + 386, 4);
                m_sparseFormat = true;
                m_extensionBlocks = h[482] != '\0' ? 1 : 0;
            }
        }
        // The headers of its own apply from the last to the first, so the first one's name wins.
        // Their bodies are kept as libarchive keeps them, one for all long names (so the last
        // long name is the one every long name header gives) and one for all pax records (so
        // with two pax headers the records the first one reads are those the last one has
        // already taken apart, which libarchive refuses as malformed, unless there were none).
        const Extension* lastName = nullptr;
        const Extension* lastPax = nullptr;
        int paxHeaders = 0;
        for (const Extension& extension : m_extensions) {
            if (extension.type == 'L') {
                lastName = &extension;
            } else if (extension.type == 'x' || extension.type == 'X') {
                lastPax = &extension;
                ++paxHeaders;
            }
        }
        if (paxHeaders > 1 && !lastPax->body.empty()) {
            throw BadArchive{PackageArchiveReason::Damaged};
        }
        for (auto k = m_extensions.size(); k-- > 0;) {
            const Extension& extension = m_extensions[k];
            if (extension.type == 'L') {
                name = lastName->body;
            } else if ((extension.type == 'x' || extension.type == 'X') && paxHeaders == 1) {
                ApplyPax(extension.body, name, dataSize, size);
            }
        }
        m_extensions.clear();
        if (m_sparseMapInData && (m_sparseMajor != 1 || m_sparseMinor != 0)) {
            throw BadArchive{PackageArchiveReason::Damaged};
        }
        if (regular && !name.empty() && name.back() == '/') {
            // A file whose name ends in a slash is a folder, whose data is none.
            regular = false;
            dataSize = 0;
        }
        m_entryName = name;
        m_entrySize = size;
        m_entryData = dataSize;
        m_entryRegular = regular;
        if (m_extensionBlocks == 0) {
            EntryData();
        }
    }

    void EntryData() {
        const std::string& name = m_entryName;
        // Nothing in a package comes near the bound; a member past it is refused before a byte
        // of it is unpacked, whether the import needs it or not.
        if (m_entrySize > MaxInputBytes) {
            throw TooLarge(m_path + ":" + Abridged(name), m_entrySize);
        }
        // npm puts everything under one top folder ("package/"), whatever it is called.
        const auto slash = name.find('/');
        const std::string_view inside = slash == std::string::npos
                                            ? std::string_view()
                                            : std::string_view(name).substr(slash + 1);
        const bool isData = inside == "lib/zengin-data.js";
        std::uint64_t kept = 0;
        if (m_entryRegular && slash != std::string::npos && (isData || inside == "package.json")) {
            bool& seen = isData ? m_files.hasData : m_files.hasPackageJson;
            // tar lets a name come twice (the later one wins when unpacked); which one npm
            // meant cannot be told, so such a package is not read.
            if (seen) {
                throw ImportError(m_path + " には " + std::string(inside) +
                                  " が二つあります (壊れたパッケージです)");
            }
            seen = true;
            if (m_sparseMapInData || (m_sparseFormat && SparseRuns(m_sparse, m_entrySize) > 0)) {
                throw ImportError(SparseMemberMessage(m_path, std::string(inside)));
            }
            kept = m_entryData;
            if (m_sparseFormat && !m_sparse.empty()) {
                std::uint64_t covered = 0;
                for (const SparseBlock& block : m_sparse) {
                    covered += block.length;
                }
                kept = std::min(kept, covered);
            }
            m_into = isData ? &m_files.data : &m_files.packageJson;
            m_intoName = name;
        }
        StartBody(kept > 0 ? Body::Kept : Body::Skipped, m_entryData, kept);
        if (m_body == Body::Kept) {
            m_into = isData ? &m_files.data : &m_files.packageJson;
        }
    }

    PackageFiles& m_files;
    const std::string& m_path;
    std::array<char, BlockSize> m_header{};
    std::size_t m_headerUsed = 0;
    std::uint64_t m_dataLeft = 0;
    std::size_t m_padLeft = 0;
    Body m_body = Body::Skipped;
    std::uint64_t m_keptLeft = 0;
    std::string* m_into = nullptr;
    std::string m_intoName;
    std::vector<Extension> m_extensions;
    std::vector<SparseBlock> m_sparse;
    bool m_sparseFormat = false;
    bool m_sparseMapInData = false;
    std::uint64_t m_sparseMajor = 0;
    std::uint64_t m_sparseMinor = 0;
    int m_extensionBlocks = 0;
    std::string m_entryName;
    std::uint64_t m_entrySize = 0;
    std::uint64_t m_entryData = 0;
    bool m_entryRegular = false;
    Format m_format = Format::Unknown;
    bool m_seenHeader = false;
    bool m_ended = false;
};

// Inflates gzip members one after the other into tar, until the tar has ended, handing it on in
// whole pieces of 64 KiB as libarchive's gzip reader does: a piece that the file breaks off or
// that does not inflate is lost whole. Bytes after a member that start no other member end the
// stream.
class Gunzip {
public:
    static constexpr std::size_t PieceSize = 64 * 1024;

    Gunzip() : m_piece(PieceSize) {
        // 15 + 16: a gzip wrapper, the largest window.
        if (inflateInit2(&m_stream, 15 + 16) != Z_OK) {
            throw ImportError("アーカイブを読む準備ができません");
        }
        Restart();
    }
    ~Gunzip() { inflateEnd(&m_stream); }
    Gunzip(const Gunzip&) = delete;
    Gunzip& operator=(const Gunzip&) = delete;

    void Feed(const char* data, std::size_t size, TarReader& tar) {
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_stream.avail_in = static_cast<uInt>(size);
        while (m_stream.avail_in > 0 && !tar.Ended() && !m_finished) {
            if (m_memberEnded) {
                // Another member follows only where its magic bytes stand.
                if (m_stream.avail_in < 2 || m_stream.next_in[0] != 0x1F ||
                    m_stream.next_in[1] != 0x8B) {
                    m_finished = true;
                    break;
                }
                inflateReset(&m_stream);
                m_memberEnded = false;
            }
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                throw BadArchive{PackageArchiveReason::Damaged};
            }
            m_memberEnded = status == Z_STREAM_END;
            if (m_stream.avail_out == 0) {
                tar.Feed(m_piece.data(), m_piece.size());
                Restart();
            }
        }
    }

    // At the end of the file: hands on the last piece, when the stream ended where it may.
    void Finish(TarReader& tar) {
        if (tar.Ended()) {
            return;
        }
        if (!m_memberEnded && !m_finished) {
            throw BadArchive{PackageArchiveReason::Truncated};
        }
        tar.Feed(m_piece.data(), m_piece.size() - m_stream.avail_out);
        Restart();
    }

private:
    void Restart() {
        m_stream.next_out = reinterpret_cast<Bytef*>(m_piece.data());
        m_stream.avail_out = static_cast<uInt>(m_piece.size());
    }

    z_stream m_stream{};
    std::vector<char> m_piece;
    bool m_memberEnded = false;
    bool m_finished = false;
};

}  // namespace

PackageFiles ReadPackageArchive(const std::string& path) {
    std::ifstream in(Utf8Path(path), std::ios::binary);
    if (!in) {
        throw ImportError(PackageOpenMessage(path, "開けません"));
    }
    PackageFiles files;
    TarReader tar(files, path);
    std::optional<Gunzip> gunzip;
    bool first = true;
    try {
        std::array<char, 64 * 1024> buffer;
        while (in && !tar.Ended()) {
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
        if (first) {
            throw ImportError(PackageOpenMessage(path, PackageArchiveReason::Empty));
        }
        if (gunzip) {
            gunzip->Finish(tar);
        }
        if (const auto problem = tar.EndProblem()) {
            throw BadArchive{*problem};
        }
    } catch (const BadArchive& bad) {
        if (!tar.SeenHeader() && !tar.Ended()) {
            // Bytes that end before a whole tar header are no archive at all.
            throw ImportError(PackageOpenMessage(path, PackageArchiveReason::NotTar));
        }
        throw ImportError(PackageReadMessage(path, bad.reason));
    }
    return files;
}
