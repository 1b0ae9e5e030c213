/*
 * Turns the bytes of a bank directory in CSV form into checked records, and those records into an
 * import source, a verdict on a target file or a normalised text. ReadDirectoryCsv does the
 * reading for all three: it settles the encoding, splits the lines, checks the codes and stops at
 * the first bad line, which it reports in problem instead of throwing. Its callers must look at
 * problem before using the records, since those before the bad line are still there.
 * DirectoryCsvSource turns a problem into an ImportError, NotADirectory returns it, and
 * CanonicalDirectory falls back to the bytes it was given.
 */
#include "import/SourceCsv.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "import/ImportError.h"
#include "search/DataFile.h"
#include "text/Cp932.h"
#include "text/Utf8.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// NextCodePoint moves i forward itself, so the loop has no step of its own. Empty input counts as
// UTF-8.
bool IsUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        if (NextCodePoint(bytes, i) == NotUtf8) {
            return false;
        }
    }
    return true;
}

// The fields of a line at its commas; a field that starts with a double quote runs to the closing
// one, with "" inside for a quote, as spreadsheets write a field that holds a comma or a quote.
std::vector<std::string> Fields(std::string_view line) {
    // Starts with one field, so a line without commas gives one and "a,b," gives three, the last
    // empty.
    std::vector<std::string> fields(1);
    bool quoted = false;
    bool atStart = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // The doubled quote must be tested before the closing one. The line "A ""B"", C",D
            // gives the fields A "B", C and D.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == ',') {
            fields.emplace_back();
            atStart = true;
            // Skips the reset below, so that a quote right after the comma still opens a quoted
            // field. A quote later in a field, as in a"b, is kept as text.
            continue;
        } else if (c == '"' && atStart) {
            quoted = true;
        } else {
            fields.back() += c;
        }
        atStart = false;
    }
    return fields;
}

// maxDigits is only an upper limit: "1" passes as a bank code because Padded restores its zeros
// afterwards.
bool IsCode(const std::string& field, std::size_t maxDigits) {
    return !field.empty() && field.size() <= maxDigits &&
           std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A code with the zeros in front that a spreadsheet took away.
std::string Padded(const std::string& code, std::size_t width) {
    // "1" with width 4 becomes "0001". The min keeps the unsigned subtraction from wrapping when
    // code is longer than width; such a code comes back unchanged.
    return std::string(width - std::min(width, code.size()), '0') + code;
}

std::string LineWhere(std::size_t line) {
    return std::to_string(line) + " 行目";
}

}  // namespace

DirectoryCsv ReadDirectoryCsv(std::string_view bytes) {
    DirectoryCsv csv;
    bool utf8 = bytes.starts_with(ByteOrderMark);
    if (utf8) {
        bytes.remove_prefix(ByteOrderMark.size());
    } else {
        // CP932 text of names is never UTF-8 as well, so a file that is saved UTF-8 without its
        // mark is told apart.
        const std::string_view data = bytes.substr(0, bytes.find(DataEnd));
        // A byte of 0x80 or more is required because plain ASCII passes IsUtf8 too and proves
        // nothing; such a file is read as CP932.
        utf8 = IsUtf8(data) && std::any_of(data.begin(), data.end(), [](char c) {
                   return static_cast<unsigned char>(c) >= 0x80;
               });
    }
    const std::vector<std::string_view> lines = DataLines(bytes);
    // Blank lines are skipped but still counted, so the numbers in messages match what an editor
    // shows.
    for (std::size_t number = 1; number <= lines.size(); ++number) {
        const std::string_view line = lines[number - 1];
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            continue;
        }
        // After a byte-order mark nothing has checked the text yet; testing line by line lets the
        // message name the bad one.
        if (utf8 && !IsUtf8(line)) {
            csv.problem = LineWhere(number) + "は UTF-8 として正しくありません";
            return csv;
        }
        CsvRecord record{number, Fields(utf8 ? std::string(line) : Cp932ToUtf8(line))};
        std::vector<std::string>& fields = record.fields;
        // A spreadsheet may add empty columns at the end.
        while (fields.size() > 6 && fields.back().empty()) {
            fields.pop_back();
        }
        if (fields.size() < 4 || fields.size() > 6) {
            csv.problem = LineWhere(number) + "の列が " + std::to_string(fields.size()) +
                          " です (銀行コード,銀行名,支店コード,支店名 の 4 列か、漢字名を足した "
                          "6 列です)";
            return csv;
        }
        if (!IsCode(fields[0], 4) || !IsCode(fields[2], 3)) {
            const bool bank = !IsCode(fields[0], 4);
            csv.problem = LineWhere(number) + "の" + (bank ? "銀行" : "支店") + "コード \"" +
                          Abridged(fields[bank ? 0 : 2]) + "\" が " + (bank ? "4" : "3") +
                          " 桁までの数字ではありません";
            return csv;
        }
        // Must be noted before the resize, which hides how many fields the line had;
        // CanonicalDirectory writes back just that many. The resize lets callers read fields 4 and
        // 5 on every record.
        record.given = fields.size();
        fields.resize(6);
        fields[0] = Padded(fields[0], 4);
        fields[2] = Padded(fields[2], 3);
        csv.records.push_back(std::move(record));
    }
    return csv;
}

bool IsDirectoryCsvPath(const std::string& path) {
    if (path.size() < 4) {
        return false;
    }
    std::string ending = path.substr(path.size() - 4);
    for (char& c : ending) {
        // std::tolower is undefined for negative values other than EOF, which bytes of a Japanese
        // path can be where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ending == ".csv";
}

ImportSource DirectoryCsvSource(std::string_view bytes, const std::string& origin) {
    const DirectoryCsv csv = ReadDirectoryCsv(bytes);
    if (!csv.problem.empty()) {
        throw ImportError(origin + " の " + csv.problem + "。何も書き込んでいません");
    }
    ImportSource source;
    source.description = "BankData.csv の形のファイル";
    // Banks in the order they first come, each with the line that named it first.
    std::map<std::string, std::pair<std::size_t, std::size_t>> banks;  // code → (index, line)
    for (const CsvRecord& record : csv.records) {
        const std::vector<std::string>& f = record.fields;
        // The size is read before the push below, so it is the index the new bank will get. An
        // index also stays valid while source.banks grows.
        auto [at, added] = banks.try_emplace(f[0], source.banks.size(), record.line);
        if (added) {
            source.banks.push_back({f[0], f[1], f[4], {}});
        }
        SourceBank& bank = source.banks[at->second.first];
        // The first line's names are kept, and each later line that differs is noted while its
        // branch is still added. A four-column line after a six-column one with a written name
        // differs too, as its name is empty.
        if (!added && (bank.kana != f[1] || bank.name != f[4])) {
            source.problems.Add(BankWhere(bank.code) + ": 銀行名が " +
                                LineWhere(at->second.second) + "と" + LineWhere(record.line) +
                                "で違います");
        }
        bank.branches.push_back({f[2], f[3], f[5]});
    }
    return source;
}

std::optional<std::string> NotADirectory(std::string_view bytes) {
    const DirectoryCsv csv = ReadDirectoryCsv(bytes);
    if (csv.problem.empty()) {
        return std::nullopt;
    }
    return csv.problem;
}

std::string CanonicalDirectory(std::string_view bytes) {
    const DirectoryCsv csv = ReadDirectoryCsv(bytes);
    if (!csv.problem.empty()) {
        return std::string(bytes);
    }
    std::string text;
    for (const CsvRecord& record : csv.records) {
        std::string line;
        for (std::size_t k = 0; k < record.given; ++k) {
            line += (k > 0 ? "," : "") + record.fields[k];
        }
        // A line with characters CP932 lacks stays in UTF-8, so the comparison can still go on.
        // The conversion throws before anything is appended, so text never holds half a line.
        try {
            text += Utf8ToCp932(line);
        } catch (const EncodingError&) {
            text += line;
        }
        text += "\r\n";
    }
    return text;
}
