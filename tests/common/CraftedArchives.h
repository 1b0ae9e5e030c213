#pragma once

// Package archives crafted byte by byte, each where a tar reader may go its own way: pax size,
// path and sparse records, GNU long names and sparse members, types whose size stands for no
// data, what follows the end-of-archive block, broken and cut archives. Both package readers
// (libarchive's, and the zlib one for Windows) must give the same files or the same refusal for
// each (tests/import/ArchiveReadersTest.cpp, and tests/tools/ArchivesMatchLinux.sh for the
// Windows importer under Wine against the Linux one).

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace crafted {

/// A zengin-data.js of one bank and one branch, whose branch name tells which copy was read.
inline std::string ZenginData(const std::string& branchKana) {
    return "module.exports = {\"0001\": {\"code\": \"0001\", \"name\": \"A\", \"kana\": "
           "\"ミズホ\", "
           "\"hira\": \"\", \"roma\": \"\", \"branches\": {\"001\": {\"code\": \"001\", \"name\": "
           "\"\", \"kana\": \"" +
           branchKana + "\", \"hira\": \"\", \"roma\": \"\"}}}};\n";
}

/// The copy a reader should find, and one hidden where a reader that goes wrong would find it.
inline const std::string DataA = ZenginData("エー");
inline const std::string DataB = ZenginData("ビー");
inline const std::string PackageJson = R"({"name": "zengin-code", "version": "9.9.9-crafted"})";

/// One 512-byte tar header. magic picks ustar ("ustar\0" "00"), GNU ("ustar  \0") or none.
struct Header {
    std::string name;
    std::uint64_t size = 0;
    char type = '0';
    enum class Magic { Ustar, Gnu, None } magic = Magic::Ustar;
    std::string prefix = {};
    std::string linkName = {};
    // Raw bytes to put at an offset (GNU sparse maps, real sizes).
    std::vector<std::pair<std::size_t, std::string>> raw = {};
    bool badChecksum = false;
};

/// value as an octal field of width bytes (width - 1 digits and a NUL).
inline std::string Octal(std::uint64_t value, std::size_t width) {
    std::string digits(width - 1, '0');
    for (std::size_t i = width - 1; i-- > 0 && value > 0; value >>= 3) {
        digits[i] = static_cast<char>('0' + (value & 7));
    }
    return digits + '\0';
}

inline std::string Block(const Header& h) {
    std::string block(512, '\0');
    const auto put = [&](std::size_t at, const std::string& text, std::size_t width) {
        std::memcpy(block.data() + at, text.data(), std::min(text.size(), width));
    };
    put(0, h.name, 100);
    put(100, Octal(0644, 8), 8);
    put(108, Octal(0, 8), 8);
    put(116, Octal(0, 8), 8);
    put(124, Octal(h.size, 12), 12);
    put(136, Octal(1700000000, 12), 12);
    block[156] = h.type;
    put(157, h.linkName, 100);
    if (h.magic == Header::Magic::Ustar) {
        put(257,
            std::string("ustar\0"
                        "00",
                        8),
            8);
        put(345, h.prefix, 155);
    } else if (h.magic == Header::Magic::Gnu) {
        put(257, std::string("ustar  \0", 8), 8);
    }
    for (const auto& [at, bytes] : h.raw) {
        put(at, bytes, bytes.size());
    }
    std::memset(block.data() + 148, ' ', 8);
    unsigned sum = 0;
    for (const char c : block) {
        sum += static_cast<unsigned char>(c);
    }
    if (h.badChecksum) {
        sum += 1;
    }
    put(148, Octal(sum, 7) + " ", 8);
    return block;
}

/// data padded with NULs to whole blocks.
inline std::string Padded(std::string data) {
    data.resize((data.size() + 511) / 512 * 512, '\0');
    return data;
}

/// A regular member: its header and its data.
inline std::string File(const std::string& name, const std::string& data, char type = '0',
                        Header::Magic magic = Header::Magic::Ustar) {
    Header h{name, data.size(), type, magic};
    return Block(h) + Padded(data);
}

/// A pax record "LENGTH key=value\n", its length counting itself.
inline std::string PaxRecord(const std::string& key, const std::string& value) {
    const std::string rest = " " + key + "=" + value + "\n";
    std::size_t length = rest.size() + 1;
    while (std::to_string(length).size() + rest.size() != length) {
        ++length;
    }
    return std::to_string(length) + rest;
}

/// A header of its own (pax 'x' or 'g', GNU 'L' or 'K') with its body.
inline std::string Special(char type, const std::string& body, const std::string& name = "././@x") {
    return Block({name, body.size(), type}) + Padded(body);
}

inline const std::string End = std::string(1024, '\0');

/// The package npm would pack: package.json and lib/zengin-data.js.
inline std::string Plain(const std::string& data = DataA) {
    return File("package/package.json", PackageJson) + File("package/lib/zengin-data.js", data);
}

/// bytes compressed as one gzip member (level 1), then zeros bytes of NULs after them inside the
/// same member, compressed too.
inline std::string Gzip(const std::string& bytes, std::uint64_t zeros = 0) {
    z_stream stream{};
    deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string out;
    std::vector<char> buffer(1 << 20);
    const std::string nothing(1 << 20, '\0');
    const auto pump = [&](const char* data, std::size_t size, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = static_cast<uInt>(size);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            out.append(buffer.data(), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0));
    };
    pump(bytes.data(), bytes.size(), Z_NO_FLUSH);
    for (std::uint64_t left = zeros; left > 0;) {
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, nothing.size()));
        pump(nothing.data(), take, Z_NO_FLUSH);
        left -= take;
    }
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

/// One crafted archive: a file name and its bytes.
struct Archive {
    std::string name;
    std::string bytes;
};

/// The old GNU sparse map in a header: runs (offset, length) at 386, the real size at 483, the
/// flag at 482 that an extension block follows.
inline Header::Magic Gnu = Header::Magic::Gnu;
inline std::vector<std::pair<std::size_t, std::string>> SparseMap(
    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& runs, std::uint64_t realSize,
    bool extended) {
    std::vector<std::pair<std::size_t, std::string>> raw;
    for (std::size_t k = 0; k < runs.size() && k < 4; ++k) {
        raw.emplace_back(386 + 24 * k, Octal(runs[k].first, 12));
        raw.emplace_back(386 + 24 * k + 12, Octal(runs[k].second, 12));
    }
    raw.emplace_back(482, std::string(1, extended ? '\1' : '\0'));
    raw.emplace_back(483, Octal(realSize, 12));
    return raw;
}

/// Every crafted archive. With big, also the one whose end block is followed by 3 GB of zeros
/// (3 MB compressed; a few seconds to make).
inline std::vector<Archive> Archives(bool big) {
    const std::string data = "package/lib/zengin-data.js";
    std::vector<Archive> all;
    const auto add = [&](const std::string& name, const std::string& bytes, bool gzip = true) {
        all.push_back({name + (gzip ? ".tgz" : ".tar"), gzip ? Gzip(bytes) : bytes});
    };
    add("plain", Plain() + End);
    add("plain-uncompressed", Plain() + End, false);
    add("no-end-block", Plain());
    // pax size: the data is as long as the record says, not as the header's size field.
    {
        const std::string hidden = File(data, DataB);
        Header h{data, 0};
        add("pax-size-larger", File("package/package.json", PackageJson) +
                                   Special('x', PaxRecord("size", std::to_string(DataA.size()))) +
                                   Block(h) + Padded(DataA) + End);
        h.size = 512 + hidden.size() + DataA.size();
        add("pax-size-smaller", File("package/package.json", PackageJson) +
                                    Special('x', PaxRecord("size", std::to_string(DataA.size()))) +
                                    Block(h) + Padded(DataA) + hidden + End);
        // What the header's size covers would hide a copy that the pax size shows.
        Header cover{data, Padded(DataA).size() + hidden.size()};
        add("pax-size-shows-a-hidden-copy",
            File("package/package.json", PackageJson) +
                Special('x', PaxRecord("size", std::to_string(DataA.size()))) + Block(cover) +
                Padded(DataA) + hidden + End);
    }
    // pax path and GNU long names; the first header of its own wins over those after it, but of
    // two long names the last one's.
    add("pax-path", File("package/package.json", PackageJson) +
                        Special('x', PaxRecord("path", data)) + File("package/other.js", DataA) +
                        End);
    add("gnu-long-name", File("package/package.json", PackageJson) +
                             Special('L', data + std::string(1, '\0'), "././@LongLink") +
                             File("package/short", DataA, '0', Gnu) + End);
    add("long-name-then-pax-path", File("package/package.json", PackageJson) +
                                       Special('L', data + std::string(1, '\0')) +
                                       Special('x', PaxRecord("path", "package/elsewhere.js")) +
                                       File("package/x", DataA) + End);
    add("pax-path-then-long-name", File("package/package.json", PackageJson) +
                                       Special('x', PaxRecord("path", data)) +
                                       Special('L', std::string("package/elsewhere.js") + '\0') +
                                       File("package/x", DataA) + End);
    add("two-long-names", File("package/package.json", PackageJson) +
                              Special('L', std::string("package/first") + '\0') +
                              Special('L', data + std::string(1, '\0')) + File("package/x", DataA) +
                              End);
    add("two-pax-headers",
        File("package/package.json", PackageJson) + Special('x', PaxRecord("path", data)) +
            Special('x', PaxRecord("comment", "x")) + File("package/x", DataA) + End);
    add("long-link-then-long-name",
        File("package/package.json", PackageJson) + Special('K', "target") +
            Special('L', data + std::string(1, '\0')) + File("package/x", DataA, '0', Gnu) + End);
    add("pax-body-with-a-nul", File("package/package.json", PackageJson) +
                                   Special('x', PaxRecord("comment", "a") + std::string(1, '\0') +
                                                    PaxRecord("path", data)) +
                                   File("package/other.js", DataA) + File(data, DataB) + End);
    add("global-pax-path-ignored", File("package/package.json", PackageJson) +
                                       Special('g', PaxRecord("path", "package/x")) +
                                       File(data, DataA) + End);
    add("global-pax-then-end", Plain() + Special('g', PaxRecord("comment", "x")) + End);
    add("pax-then-end", Plain() + Special('x', PaxRecord("comment", "x")) + End);
    add("malformed-pax", File("package/package.json", PackageJson) +
                             Special('x', "99 path=package/x\n") + File(data, DataA) + End);
    add("pax-record-without-equals", File("package/package.json", PackageJson) +
                                         Special('x', "9 pathx\n\n") + File(data, DataA) + End);
    {
        // 31 headers of its own before an entry are the most libarchive takes.
        std::string chain;
        for (int k = 0; k < 32; ++k) {
            chain += Special('K', "target" + std::to_string(k % 10));
        }
        add("too-many-special-headers",
            File("package/package.json", PackageJson) + chain + File(data, DataA) + End);
        add("special-headers-at-the-limit", File("package/package.json", PackageJson) +
                                                chain.substr(0, chain.size() / 32 * 31) +
                                                File(data, DataA) + End);
    }
    add("long-name-over-a-megabyte",
        Special('L', std::string(1024 * 1024 + 1, 'a')) + Plain() + End);
    // Types whose size stands for no data: what follows the header is the next header.
    for (const char type : {'2', '3', '4', '5', '6'}) {
        Header h{"package/node", 1024, type};
        add(std::string("type-") + type + "-with-a-size",
            Block(h) + Plain() + File("package/trailer", std::string(1024, 'x')) + End);
    }
    {
        Header link{data, DataA.size(), '1'};
        link.linkName = "package/other";
        add("hard-link-size-ignored",
            File("package/package.json", PackageJson) + Block(link) + File(data, DataA) + End);
        add("hard-link-with-pax-data", File("package/package.json", PackageJson) +
                                           Special('x', PaxRecord("comment", "x")) + Block(link) +
                                           Padded(DataA) + End);
        Header gnuLink = link;
        gnuLink.magic = Gnu;
        add("gnu-hard-link-size-ignored",
            File("package/package.json", PackageJson) + Block(gnuLink) + File(data, DataA) + End);
    }
    add("volume-label-with-a-size", Block({"label", 2048, 'V', Gnu}) + Plain() + End);
    add("directory-type-d-with-data",
        File("package/dumpdir", std::string(700, 'd'), 'D', Gnu) + Plain() + End);
    add("trailing-slash-is-a-folder", File("package/package.json", PackageJson) +
                                          File(data + "/", DataB) + File(data, DataA) + End);
    add("contiguous-and-unknown-types",
        File("package/package.json", PackageJson, '7') + File(data, DataA, 'Z') + End);
    {
        Header prefixed{"zengin-data.js", DataA.size()};
        prefixed.prefix = "package/lib/";
        add("ustar-prefix-ending-in-slash",
            File("package/package.json", PackageJson) + Block(prefixed) + Padded(DataA) + End);
        Header gnu{data, DataA.size(), '0', Gnu};
        gnu.raw.emplace_back(345, "garbage/");  // GNU keeps times there, not a prefix
        add("gnu-header-has-no-prefix",
            File("package/package.json", PackageJson) + Block(gnu) + Padded(DataA) + End);
    }
    // GNU sparse members: skipped ones with extension blocks, and the needed file sparse.
    {
        Header sparse{"package/sparse.bin", 1536, 'S', Gnu};
        sparse.raw = SparseMap({{0, 512}, {4096, 512}}, 8192, true);
        std::string extension(512, '\0');
        const std::string runs = Octal(8192 - 512, 12) + Octal(512, 12);
        std::memcpy(extension.data(), runs.data(), runs.size());
        add("gnu-sparse-member-skipped",
            Block(sparse) + extension + std::string(1536, 's') + Plain() + End);
        Header holed{data, 512, 'S', Gnu};
        holed.raw = SparseMap({{4096, 512}}, 8192, false);
        add("gnu-sparse-needed-file-with-a-hole",
            File("package/package.json", PackageJson) + Block(holed) + Padded(DataA) + End);
        Header whole{data, DataA.size(), 'S', Gnu};
        whole.raw = SparseMap({{0, DataA.size()}}, DataA.size(), false);
        add("gnu-sparse-needed-file-whole",
            File("package/package.json", PackageJson) + Block(whole) + Padded(DataA) + End);
        Header cutShort{data, DataA.size(), 'S', Gnu};
        cutShort.raw = SparseMap({{0, 10}}, 10, false);
        add("gnu-sparse-needed-file-shorter-run",
            File("package/package.json", PackageJson) + Block(cutShort) + Padded(DataA) + End);
        add("gnu-sparse-cut-in-its-extension", Block(sparse));
        const std::string paxSparse = PaxRecord("GNU.sparse.map", "4096,512") +
                                      PaxRecord("GNU.sparse.size", "8192") +
                                      PaxRecord("GNU.sparse.name", data);
        add("pax-sparse-needed-file-with-a-hole",
            File("package/package.json", PackageJson) + Special('x', paxSparse) +
                File("package/GNUSparseFile.0/x", std::string(512, 'a')) + End);
        const std::string paxSparse10 = PaxRecord("GNU.sparse.major", "1") +
                                        PaxRecord("GNU.sparse.minor", "0") +
                                        PaxRecord("GNU.sparse.name", "package/sparse10.bin") +
                                        PaxRecord("GNU.sparse.realsize", "8192");
        add("pax-sparse-1.0-member-skipped",
            Special('x', paxSparse10) +
                File("package/GNUSparseFile.0/sparse10.bin",
                     Padded("1\n4096\n512\n") + std::string(512, 'b')) +
                Plain() + End);
    }
    // The end block ends the archive: nothing after it is read.
    add("garbage-after-the-end", Plain() + End + std::string(4096, '\x7F') + File(data, DataB));
    add("one-end-block-then-a-copy", Plain() + std::string(512, '\0') + File(data, DataB) + End);
    add("end-block-first", End + Plain() + End);
    // Broken and cut archives.
    {
        Header bad{"package/x", 0};
        bad.badChecksum = true;
        add("bad-checksum-in-the-middle",
            File("package/package.json", PackageJson) + Block(bad) + File(data, DataA) + End);
        const std::string whole = Gzip(Plain() + End);
        all.push_back({"cut-gzip.tgz", whole.substr(0, whole.size() / 2)});
        // Cut after the first 64 KiB it inflates to: some of it reads before the break.
        std::string noise(300 * 1024, '\0');
        for (std::size_t i = 0, x = 12345; i < noise.size(); ++i) {
            x = x * 1103515245 + 12345;
            noise[i] = static_cast<char>(x >> 16);
        }
        const std::string late = Gzip(File("package/noise.bin", noise) + Plain() + End);
        all.push_back({"cut-gzip-late.tgz", late.substr(0, late.size() * 3 / 4)});
        std::string corrupt = whole;
        corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
        corrupt[corrupt.size() / 2 + 1] = static_cast<char>(corrupt[corrupt.size() / 2 + 1] ^ 0x55);
        all.push_back({"corrupt-gzip.tgz", corrupt});
        const std::string plain = Plain();
        add("cut-in-the-data", plain.substr(0, plain.size() - 700));
        add("cut-in-a-header", plain.substr(0, 512 + 512 + 100));
        add("member-too-large",
            Block({"package/huge.bin", std::uint64_t{3} << 30, '0'}) + Plain() + End);
        add("duplicate-data", Plain() + File(data, DataB) + End);
    }
    all.push_back({"not-an-archive.tgz", "module.exports = {};\n"});
    all.push_back({"empty.tgz", ""});
    all.push_back({"bzip2.tgz", "BZh91AY&SY" + std::string(100, 'x')});
    if (big) {
        all.push_back({"three-gigabytes-after-the-end.tgz", Gzip(Plain() + End, 3000000000ull)});
    }
    return all;
}

}  // namespace crafted
