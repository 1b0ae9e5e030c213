/*
 * Turns a list of banks and branches into the bytes of a sorted CP932 directory file, and compares
 * two such files record by record. ReadImportSource picks the layout it is given (archive,
 * unpacked package or data folder) and runs the JSON through ListReader, which yields SourceBank
 * records and gathers faults in the source's ProblemList. BuildDirectory then checks codes,
 * converts names and adds its own faults to that list; a single one makes it throw, so a partial
 * directory is not returned. CompareDirectories and Shrinks work on finished bytes alone. No
 * function here writes a file.
 */
#include "tools/DirectoryImport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <tuple>

#include "search/DataFile.h"
#include "search/Matching.h"
#include "text/Cp932.h"
#include "text/KanaWidth.h"
#include "text/Utf8.h"
#include "tools/ImportSystem.h"
#include "tools/PackageArchive.h"
#include "tools/Utf8Path.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A bank code has four digits and a branch code three, so no good source holds more.
constexpr std::size_t MaxBanks = 10000;
constexpr std::size_t MaxBranchesPerBank = 1000;

// 1234567 as "1,234,567", for sizes a person reads.
std::string Grouped(std::uintmax_t value) {
    std::string digits = std::to_string(value);
    // Goes from the right, so an inserted comma does not move the places still to come: with seven
    // digits it inserts at 4, then at 1, and stops when at is 1.
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

}  // namespace

// Returns the error for the caller to throw. The limit is shown in whole MiB, rounded down by the
// integer division.
ImportError TooLarge(const std::string& what, std::uintmax_t size) {
    return ImportError(what + " が大きすぎます (" + Grouped(size) + " バイト、上限 " +
                       std::to_string(MaxInputBytes / (1024 * 1024)) + " MiB)");
}

namespace {

// Codes reach this unchecked from the source and may have any length, so they are shortened before
// they go into a message.
std::string BankWhere(const std::string& code) {
    return "銀行 " + Abridged(code);
}

std::string BranchWhere(const std::string& bank, const std::string& branch) {
    return "銀行 " + Abridged(bank) + " 支店 " + Abridged(branch);
}

// Feeds text to reader's events; throws ImportError naming origin when it is not JSON.
void ParseJson(std::string_view text, const std::string& origin, json::json_sax_t& reader) {
    try {
        // The result is not looked at because the readers' handlers either return true or throw,
        // parse_error included.
        json::sax_parse(text.begin(), text.end(), &reader);
    } catch (const json::exception& error) {
        throw ImportError(origin + " が JSON として読めません: " + Abridged(error.what(), 200));
    }
}

// Reads the JSON of a bank or branch list event by event, keeping only what the directory needs
// (code and kana of each entry, a bank's branches). Nothing recurses, the nesting is limited to
// MaxJsonDepth, and an entry that cannot be imported is noted as a problem and not kept, so the
// memory held follows the usable records, not the size or shape of the text.
class ListReader final : public json::json_sax_t {
public:
    // Banks skips any "branches" value inside an entry, BanksWithBranches requires one, and
    // Branches takes the outermost list as the branches of a single bank.
    enum class Holds { Banks, BanksWithBranches, Branches };

    // For Holds::Branches, bankCode names the bank the file's branches belong to.
    ListReader(Holds holds, std::string origin, ProblemList& problems, std::string bankCode = {})
        : m_holds(holds), m_origin(std::move(origin)), m_problems(problems) {
        m_fileBank.code = std::move(bankCode);
    }

    // Parses text; throws ImportError when it is not JSON or not a list.
    void Parse(std::string_view text) { ParseJson(text, m_origin, *this); }

    // Returned by reference so that the caller can move the records out once Parse has returned.
    std::vector<SourceBank>& Banks() { return m_banks; }
    std::vector<SourceBranch>& Branches() { return m_fileBank.branches; }

    // Values that are not containers all go through Scalar as text, with a flag for real strings.
    // A code written as the number 1234 thus passes as "1234", while the number 1 becomes "1" and
    // fails the digit check later.
    bool null() override { return Scalar("null", false); }
    bool boolean(bool value) override { return Scalar(value ? "true" : "false", false); }
    bool number_integer(number_integer_t value) override {
        return Scalar(std::to_string(value), false);
    }
    bool number_unsigned(number_unsigned_t value) override {
        return Scalar(std::to_string(value), false);
    }
    bool number_float(number_float_t, const string_t& text) override { return Scalar(text, false); }
    bool string(string_t& value) override { return Scalar(std::move(value), true); }
    bool binary(binary_t&) override { return Scalar("", false); }
    bool start_object(std::size_t) override { return Start(true); }
    bool start_array(std::size_t) override { return Start(false); }
    bool end_object() override { return End(); }
    bool end_array() override { return End(); }

    bool key(string_t& name) override {
        if (m_skipping > 0) {
            return true;
        }
        // A key comes only inside an open object, and an object that is not being skipped has
        // pushed a frame, so back() is valid here.
        Frame& top = m_frames.back();
        // In a list written as an object the key names the next entry; Start copies it into that
        // entry's frame.
        if (top.kind == Kind::List) {
            top.key = std::move(name);
            return true;
        }
        top.member = name == "code"       ? Member::Code
                     : name == "kana"     ? Member::Kana
                     : name == "name"     ? Member::Name
                     : name == "branches" ? Member::Branches
                                          : Member::Other;
        if (top.member != Member::Other) {
            // One bit per known member: Kana has the value 2, so its bit is 4, and a second "kana"
            // in the same entry finds it set. Keys that are not used may repeat.
            const unsigned bit = 1u << static_cast<unsigned>(top.member);
            if ((top.seen & bit) != 0) {
                m_problems.Add(m_origin + ": キー \"" + KeyPath(name) + "\" が二度あります");
                // Reading goes on so that later faults are found too; the Finish methods drop the
                // entry when it closes.
                top.broken = true;
            }
            top.seen |= bit;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        throw ImportError(m_origin + " が JSON として読めません: " + Abridged(error.what(), 200));
    }

private:
    enum class Kind { List, Entry };
    enum class Member : unsigned { None, Code, Kana, Name, Branches, Other };

    // One open list or entry. A list's key is that of the entry being read in it (empty in an
    // array); an entry's member is the one whose value comes next.
    struct Frame {
        Kind kind = Kind::List;
        bool branchList = false;  // a list of branches (else of banks)
        std::string key;
        Member member = Member::None;
        // Bits of the known members met so far, as set by key().
        unsigned seen = 0;
        bool broken = false;
        // Unset and empty differ: without a code the entry goes by its key, while an empty code is
        // taken as written and clashes with a key.
        std::optional<std::string> code;
        std::optional<std::string> kana;
        std::string name;  // the written name; none (or no text) leaves the field empty
        bool hasBranches = false;
        bool branchesNotList = false;
        bool branchesFull = false;  // MaxBranchesPerBank reached and noted
        SourceBank bank;            // a bank entry's code, kana and branches
    };

    // The keys from the outermost list to name, for a message.
    std::string KeyPath(const std::string& name) const {
        // Empty parts are left out, so a second "kana" in bank 0001 gives "0001 / kana", in its
        // branch 001 "0001 / 001 / kana", and in a plain array just "kana".
        std::string path;
        for (const Frame& frame : m_frames) {
            const std::string part = frame.kind == Kind::List           ? frame.key
                                     : frame.member == Member::Branches ? "branches"
                                                                        : "";
            if (!part.empty()) {
                path += (path.empty() ? "" : " / ") + Abridged(part);
            }
        }
        return path + (path.empty() ? "" : " / ") + Abridged(name);
    }

    bool Start(bool object) {
        // Skipped values count too, so deep nesting in a part that is not needed is refused as
        // well. Exactly MaxJsonDepth levels pass.
        if (++m_depth > MaxJsonDepth) {
            throw ImportError(m_origin + ": JSON の入れ子が深すぎます (" +
                              std::to_string(MaxJsonDepth) + " 段まで)");
        }
        // Inside a skipped value only the nesting is counted, so that End knows which closing
        // bracket finishes it.
        if (m_skipping > 0) {
            ++m_skipping;
            return true;
        }
        // The outermost value is the list itself, whether written as an object or as an array.
        if (m_frames.empty()) {
            Frame list;
            list.branchList = m_holds == Holds::Branches;
            m_frames.push_back(std::move(list));
            return true;
        }
        Frame& top = m_frames.back();
        if (top.kind == Kind::List) {
            // An array cannot be an entry. It is noted once, and its contents are skipped so that
            // they raise no further problems.
            if (!object) {
                NotAnEntry();
                ++m_skipping;
                return true;
            }
            Frame entry;
            entry.kind = Kind::Entry;
            entry.branchList = top.branchList;
            // Copied, since the list's frame keeps its key for KeyPath while the entry is open.
            entry.key = top.key;
            m_frames.push_back(std::move(entry));
            return true;
        }
        // Cleared as it is read, so a value is used for the one key before it.
        const Member member = std::exchange(top.member, Member::None);
        // Branches are read as a list only in a bank entry of a file meant to hold them; elsewhere
        // the value falls through and is skipped.
        if (member == Member::Branches && !top.branchList && m_holds == Holds::BanksWithBranches) {
            top.hasBranches = true;
            Frame list;
            list.branchList = true;
            m_frames.push_back(std::move(list));
            return true;
        }
        // A code written as an object or array is shown as such; a kana that is no text is
        // no kana.
        if (member == Member::Code) {
            top.code = object ? "{…}" : "[…]";
        } else if (member == Member::Kana) {
            top.kana.reset();
        } else if (member == Member::Name) {
            top.name.clear();
        }
        ++m_skipping;
        return true;
    }

    bool Scalar(std::string text, bool isText) {
        if (m_skipping > 0) {
            return true;
        }
        // With no frame open, the whole text is one lone value such as 42 or null, which parses as
        // JSON but holds no list.
        if (m_frames.empty()) {
            throw ImportError(m_origin +
                              ": 銀行・支店の一覧 (JSON のオブジェクトか配列) がありません");
        }
        Frame& top = m_frames.back();
        if (top.kind == Kind::List) {
            NotAnEntry();
            return true;
        }
        switch (std::exchange(top.member, Member::None)) {
            case Member::Code:
                top.code = std::move(text);
                break;
            case Member::Kana:
                if (isText) {
                    top.kana = std::move(text);
                } else {
                    // A number, true or null is no kana, so the entry is reported as lacking one
                    // when it closes.
                    top.kana.reset();
                }
                break;
            case Member::Name:
                top.name = isText ? std::move(text) : std::string();
                break;
            case Member::Branches:
                // Even null counts as present but not a list, which gets its own message in
                // FinishBank.
                top.branchesNotList = true;
                break;
            default:
                break;
        }
        return true;
    }

    bool End() {
        --m_depth;
        // The same order as in Start: while a value is being skipped, the closing bracket belongs
        // to it and no frame is touched.
        if (m_skipping > 0) {
            --m_skipping;
            return true;
        }
        // The entry must leave the stack before it is finished, because OwnerBank, OwnerFull and
        // OwnerCode expect the enclosing list on top. A closing list is simply dropped, as its
        // entries are already stored.
        Frame done = std::move(m_frames.back());
        m_frames.pop_back();
        if (done.kind == Kind::Entry) {
            done.branchList ? FinishBranch(std::move(done)) : FinishBank(std::move(done));
        }
        return true;
    }

    // The bank whose branch list is open: the entry below it, or the file's own bank.
    SourceBank& OwnerBank() {
        // With a branch list on top the bank entry lies right below it: the frames are bank list,
        // bank entry, branch list, so size 3 gives index 1. In a file of branches only the list is
        // open, and m_fileBank is used.
        return m_frames.size() >= 2 ? m_frames[m_frames.size() - 2].bank : m_fileBank;
    }

    // The code an entry goes by: its "code", or its key where it has none. A code that differs
    // from its key is a problem, since one of the two is wrong.
    std::string EntryCode(Frame& entry, const std::string& keyWhere) {
        // An entry in an array with neither code nor key gets an empty code, which later fails the
        // digit check. On a mismatch the entry's own code is returned, so its other faults are
        // still reported under it.
        std::string code = entry.code.value_or(entry.key);
        if (!entry.key.empty() && code != entry.key) {
            m_problems.Note([&] {
                return keyWhere + ": キー \"" + Abridged(entry.key) + "\" とコード \"" +
                       Abridged(code) + "\" が違います";
            });
        }
        return code;
    }

    // A scalar or an array in a list, where an entry belongs.
    void NotAnEntry() {
        m_problems.Note([&] {
            const Frame& list = m_frames.back();
            return (list.branchList ? BranchWhere(OwnerCode(), list.key) : BankWhere(list.key)) +
                   ": カナ (kana) がありません";
        });
    }

    // The flag that belongs to OwnerBank's bank. It lets the message about too many branches
    // appear once for that bank.
    bool& OwnerFull() {
        return m_frames.size() >= 2 ? m_frames[m_frames.size() - 2].branchesFull : m_fileBankFull;
    }

    std::string OwnerCode() {
        if (m_frames.size() >= 2) {
            const Frame& bank = m_frames[m_frames.size() - 2];
            // The bank's "code" may come after its "branches", so the key stands in until then; in
            // an array the result may be empty. It is used for messages only.
            return bank.code.value_or(bank.key);
        }
        return m_fileBank.code;
    }

    void FinishBranch(Frame entry) {
        const std::string bankCode = OwnerCode();
        SourceBranch branch;
        branch.code = EntryCode(entry, BranchWhere(bankCode, entry.key));
        // Without a kana there is nothing to convert, so the branch ends here, after its code has
        // been compared with its key.
        if (!entry.kana) {
            m_problems.Note(
                [&] { return BranchWhere(bankCode, branch.code) + ": カナ (kana) がありません"; });
            return;
        }
        SourceBank& bank = OwnerBank();
        // With 1000 branches stored, the next one adds the message and sets the flag, and those
        // after it are dropped silently. The size is tested first so that the flag stays unset
        // below the limit.
        if (bank.branches.size() == MaxBranchesPerBank && !std::exchange(OwnerFull(), true)) {
            m_problems.Add(BankWhere(bankCode) + ": 支店が " + Grouped(MaxBranchesPerBank) +
                           " 件を超えています (支店コードは 3 桁です)");
        }
        if (entry.broken || bank.branches.size() >= MaxBranchesPerBank) {
            return;
        }
        branch.kana = std::move(*entry.kana);
        branch.name = std::move(entry.name);
        bank.branches.push_back(std::move(branch));
    }

    void FinishBank(Frame entry) {
        // This bank already holds the branches that FinishBranch stored through OwnerBank while
        // the entry was open.
        SourceBank& bank = entry.bank;
        bank.code = EntryCode(entry, BankWhere(entry.key));
        bool usable = !entry.broken;
        if (!entry.kana) {
            m_problems.Note([&] { return BankWhere(bank.code) + ": カナ (kana) がありません"; });
            // Unlike in FinishBranch, the checks go on, so one entry can report a missing kana and
            // missing branches together.
            usable = false;
        }
        if (m_holds == Holds::BanksWithBranches && (!entry.hasBranches || entry.branchesNotList)) {
            m_problems.Note([&] {
                return BankWhere(bank.code) +
                       (entry.branchesNotList
                            ? ": 支店の一覧 (branches) が JSON のオブジェクトか配列ではありません"
                            : ": 支店の一覧 (branches) がありません");
            });
            usable = false;
        }
        // Reported once for the whole file; later banks are then dropped without a message.
        if (m_banks.size() == MaxBanks && !std::exchange(m_tooManyBanks, true)) {
            m_problems.Add(m_origin + ": 銀行が " + Grouped(MaxBanks) +
                           " 件を超えています (銀行コードは 4 桁です)");
        }
        // Dropping the bank drops its collected branches with it, so unusable entries hold no
        // memory.
        if (!usable || m_banks.size() >= MaxBanks) {
            return;
        }
        bank.kana = std::move(*entry.kana);
        bank.name = std::move(entry.name);
        m_banks.push_back(std::move(bank));
    }

    Holds m_holds;
    std::string m_origin;
    ProblemList& m_problems;
    std::vector<Frame> m_frames;
    // Between events this equals m_frames.size() + m_skipping: Start raises one of the two along
    // with it, and End lowers one.
    int m_depth = 0;
    int m_skipping = 0;  // depth inside a value that is not kept
    bool m_tooManyBanks = false;
    bool m_fileBankFull = false;
    std::vector<SourceBank> m_banks;
    // Used for Holds::Branches only: it carries the code given by the caller and collects the
    // branches, and does not enter m_banks.
    SourceBank m_fileBank;
};

// The name and version in a package.json, read as the lists are: nothing recurses.
class PackageReader final : public json::json_sax_t {
public:
    explicit PackageReader(std::string origin) : m_origin(std::move(origin)) {}

    void Parse(std::string_view text) { ParseJson(text, m_origin, *this); }

    // Both stay empty when the package gives no text for them, and Describe then falls back.
    std::string name;
    std::string version;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool string(string_t& value) override {
        // Only direct members of the outermost object count. In {"author": {"name": "x"}} the
        // inner string comes at depth 2 and is passed over.
        if (m_depth == 1 && m_into != nullptr) {
            *m_into = std::move(value);
        }
        return Value();
    }
    bool start_object(std::size_t) override { return Start(); }
    bool start_array(std::size_t) override { return Start(); }
    bool end_object() override { return End(); }
    bool end_array() override { return End(); }
    bool key(string_t& key) override {
        m_into = m_depth != 1       ? nullptr
                 : key == "name"    ? &name
                 : key == "version" ? &version
                                    : nullptr;
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        throw ImportError(m_origin + " が JSON として読めません: " + Abridged(error.what(), 200));
    }

private:
    bool Value() {
        // The target is good for one value, so it is cleared once that value has been read.
        if (m_depth == 1) {
            m_into = nullptr;
        }
        return true;
    }
    bool Start() {
        if (++m_depth > MaxJsonDepth) {
            throw ImportError(m_origin + ": JSON の入れ子が深すぎます (" +
                              std::to_string(MaxJsonDepth) + " 段まで)");
        }
        // A container as the value of "name" or "version" gives no text, so the target is dropped.
        if (m_depth == 2) {
            m_into = nullptr;
        }
        return true;
    }
    bool End() {
        --m_depth;
        return true;
    }

    std::string m_origin;
    int m_depth = 0;
    // Where the next string goes: name, version or, for other keys, nowhere.
    std::string* m_into = nullptr;
};

// "name version" of a package.json for the report, on one line of readable length whatever the
// file holds.
std::string Describe(const std::string& packageJson, const std::string& fallback) {
    // Empty text means there was no package.json, which is no error. Text that is there but is not
    // JSON makes Parse throw and ends the import.
    if (packageJson.empty()) {
        return fallback + " (版不明)";
    }
    PackageReader package("package.json");
    package.Parse(packageJson);
    const auto oneLine = [](const std::string& text) {
        std::string line;
        for (const char c : Abridged(text)) {
            const auto byte = static_cast<unsigned char>(c);
            // Testing single bytes is enough, since the bytes of a multi-byte UTF-8 character are
            // 0x80 or more. Line breaks, tabs and other ASCII control characters become U+FFFD.
            line += byte < 0x20 || byte == 0x7F ? std::string("\uFFFD") : std::string(1, c);
        }
        return line;
    };
    const std::string name = package.name.empty() ? fallback : oneLine(package.name);
    return package.version.empty() ? name + " (版不明)" : name + " " + oneLine(package.version);
}

// The width counts bytes, and only ASCII digits pass: "0001" fits width 4, while a full-width
// digit takes three bytes that all fail the range.
bool IsDigits(const std::string& code, std::size_t width) {
    return code.size() == width &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ImportSource ReadSourceData(const fs::path& dataFolder, const std::string& packageJson) {
    ImportSource source;
    const fs::path banksPath = dataFolder / "banks.json";
    // This reader and those for the branch files add to the same list, so faults from all the
    // files are reported together.
    ListReader banks(ListReader::Holds::Banks, banksPath.string(), source.problems);
    banks.Parse(ReadSourceFile(banksPath));
    for (SourceBank& bank : banks.Banks()) {
        // A code that is not four digits is refused by its own check, and never becomes a path.
        if (!IsDigits(bank.code, 4)) {
            // Kept without branches, so that BuildDirectory sees the code and reports it.
            source.banks.push_back(std::move(bank));
            continue;
        }
        const fs::path branchesPath = dataFolder / "branches" / (bank.code + ".json");
        std::error_code error;
        // A lookup that fails counts as a missing file, because the error code overload then
        // returns false instead of throwing.
        if (!fs::is_regular_file(branchesPath, error)) {
            source.problems.Add(BankWhere(bank.code) + ": 支店の一覧 " + branchesPath.string() +
                                " がありません");
            // The bank is left out, but the problem just added makes BuildDirectory refuse the
            // whole source.
            continue;
        }
        ListReader branches(ListReader::Holds::Branches, branchesPath.string(), source.problems,
                            bank.code);
        branches.Parse(ReadSourceFile(branchesPath));
        bank.branches = std::move(branches.Branches());
        source.banks.push_back(std::move(bank));
    }
    source.description = Describe(packageJson, "zengin-code source-data");
    return source;
}

std::string ReadIfPresent(const fs::path& path) {
    // An empty result stands for a missing file, which is how Describe reads it.
    return fs::is_regular_file(path) ? ReadSourceFile(path) : std::string();
}

// The non-empty lines of a directory file by the search's rules: a line ends at CR (an LF right
// after it belongs to the line end), a lone LF is data, and a Ctrl-Z ends the data.
std::vector<std::string_view> DirectoryLines(std::string_view bytes) {
    // Without a Ctrl-Z find returns npos, and substr then keeps everything.
    bytes = bytes.substr(0, bytes.find(DataEnd));
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        // The last line may lack its CR. For "A\r\nB" the first pass takes A and removes three
        // bytes; the second finds no CR, takes B and empties the rest.
        const std::size_t end = std::min(bytes.find(LineEnd), bytes.size());
        if (end > 0) {
            lines.push_back(bytes.substr(0, end));
        }
        std::size_t next = end + 1;
        if (next < bytes.size() && bytes[next] == LineFeed) {
            ++next;
        }
        // After a last line without a CR, next lies one past the end, and remove_prefix must not
        // be given more than the size.
        bytes.remove_prefix(std::min(next, bytes.size()));
    }
    return lines;
}

// A line with its two codes, for matching records of two files.
struct KeyedLine {
    std::string_view bankCode;
    std::string_view branchCode;
    // Points into the bytes given to KeyedLines, which must outlive the result.
    std::string_view line;
};

std::vector<KeyedLine> KeyedLines(std::string_view bytes) {
    std::vector<KeyedLine> keyed;
    for (const std::string_view line : DirectoryLines(bytes)) {
        keyed.push_back(
            {ExtractField(line, FieldSeparator, 0), ExtractField(line, FieldSeparator, 2), line});
    }
    // CompareDirectories walks two lists in step and needs both in this order. The sort is stable
    // so that lines with the same codes stay in file order and pair up first with first.
    std::stable_sort(keyed.begin(), keyed.end(), [](const KeyedLine& a, const KeyedLine& b) {
        return std::tie(a.bankCode, a.branchCode) < std::tie(b.bankCode, b.branchCode);
    });
    return keyed;
}

DirectoryRecord RecordOf(const KeyedLine& keyed) {
    DirectoryRecord record;
    record.bankCode = keyed.bankCode;
    record.branchCode = keyed.branchCode;
    // Fields 4 and 5, the written names, count only on lines that reach them.
    const auto separators =
        static_cast<std::size_t>(std::count(keyed.line.begin(), keyed.line.end(), FieldSeparator));
    // The order is bank name, branch name, written bank name, written branch name. A line with
    // three commas gives two names and one with five gives all four, so a prefix of the list means
    // the same thing in either file.
    for (const int field : {1, 3, 4, 5}) {
        if (field <= 3 || separators >= static_cast<std::size_t>(field)) {
            record.names.emplace_back(ExtractField(keyed.line, FieldSeparator, field));
        }
    }
    return record;
}

// One line of the directory file: a branch's four fields, the two written names and the line
// end.
std::string RecordLine(const std::string& bankCode, const std::string& bankName,
                       const std::string& branchCode, const std::string& branchName,
                       const std::string& bankWritten, const std::string& branchWritten) {
    // Nothing is quoted or escaped. The format holds because the two name functions refuse commas
    // and control characters, and a code that is not all digits keeps the line from being
    // returned.
    return bankCode + FieldSeparator + bankName + FieldSeparator + branchCode + FieldSeparator +
           branchName + FieldSeparator + bankWritten + FieldSeparator + branchWritten + "\r\n";
}

}  // namespace

std::string Abridged(std::string_view text, std::size_t maxChars) {
    std::size_t at = 0;
    for (std::size_t chars = 0; at < text.size(); ++chars) {
        // Tested only while text remains, so text of exactly maxChars characters gets no mark:
        // with a limit of 3, "abc" stays whole and "abcd" becomes "abc…".
        if (chars == maxChars) {
            return std::string(text.substr(0, at)) + "…";
        }
        std::size_t next = at;
        // A byte that is not UTF-8 counts as one character, so the loop moves on whatever the text
        // holds, and a cut does not split a valid character.
        at = NextCodePoint(text, next) == NotUtf8 ? at + 1 : next;
    }
    return std::string(text);
}

void ProblemList::Add(std::string message) {
    if (m_listed.size() < MaxListed) {
        m_listed.push_back(std::move(message));
    }
    // Counts beyond MaxListed too, so the report can say how many problems are not shown while the
    // stored text stays bounded.
    ++m_count;
}

ImportSource ParseZenginData(std::string_view script, const std::string& origin) {
    constexpr std::string_view Exports = "module.exports";
    // The script is not run: what follows the first "module.exports" and its "=" must itself be
    // JSON. Only blanks may stand between the two.
    auto at = script.find(Exports);
    if (at != script.npos) {
        at = script.find_first_not_of(" \t\r\n", at + Exports.size());
    }
    // The end is tested first, since at may be npos when nothing but blanks follows, and
    // script[at] would then be out of range.
    if (at == script.npos || script[at] != '=') {
        throw ImportError(origin + " に \"module.exports =\" がありません");
    }
    std::string_view body = script.substr(at + 1);
    // JSON allows blanks around the value but no semicolon, so the end of "{…};\n" is trimmed back
    // to the brace.
    while (!body.empty() && std::string_view(" \t\r\n;").find(body.back()) != body.npos) {
        body.remove_suffix(1);
    }
    ImportSource source;
    ListReader banks(ListReader::Holds::BanksWithBranches, origin, source.problems);
    banks.Parse(body);
    source.banks = std::move(banks.Banks());
    return source;
}

ImportSource ReadImportSource(const std::string& path) {
    std::error_code error;
    const auto status = fs::status(Utf8Path(path), error);
    // False both for a path that is not there and for one whose status could not be read; the
    // error code then tells the two apart.
    if (!fs::exists(status)) {
        if (error && error != std::errc::no_such_file_or_directory) {
            throw ImportError(path + " を調べられません: " + error.message());
        }
        throw ImportError(path + " がありません");
    }
    // The status is that of a link's target, so a link to an archive or a folder works as well.
    if (fs::is_regular_file(status)) {
        const PackageFiles files = ReadPackageArchive(path);
        if (!files.hasData) {
            throw ImportError(path +
                              " に lib/zengin-data.js がありません (zengin-code の"
                              "パッケージではないようです)");
        }
        ImportSource source = ParseZenginData(files.data, path + ":lib/zengin-data.js");
        source.description = Describe(files.packageJson, "zengin-code");
        return source;
    }
    // A FIFO or a device is neither a package nor a folder of one, and is never opened.
    if (!fs::is_directory(status)) {
        throw ImportError(path +
                          " はふつうのファイルでもフォルダーでもありません。\n"
                          "zengin-code のパッケージ (.tgz かその展開先) か source-data の"
                          "フォルダーを指定してください");
    }
    const fs::path folder = Utf8Path(path);
    // The layouts are tried in a fixed order, so a folder with both lib/zengin-data.js and
    // data/banks.json is read as a package.
    if (fs::is_regular_file(folder / "lib" / "zengin-data.js")) {
        const fs::path dataPath = folder / "lib" / "zengin-data.js";
        ImportSource source = ParseZenginData(ReadSourceFile(dataPath), dataPath.string());
        source.description = Describe(ReadIfPresent(folder / "package.json"), "zengin-code");
        return source;
    }
    if (fs::is_regular_file(folder / "data" / "banks.json")) {
        return ReadSourceData(folder / "data", ReadIfPresent(folder / "package.json"));
    }
    if (fs::is_regular_file(folder / "banks.json")) {
        // Here the given folder is the data folder itself, so package.json is looked for in its
        // parent path.
        return ReadSourceData(folder, ReadIfPresent(folder.parent_path() / "package.json"));
    }
    throw ImportError(path +
                      " には lib/zengin-data.js も data/banks.json もありません。\n"
                      "zengin-code のパッケージ (.tgz かその展開先) か source-data のフォルダーを"
                      "指定してください");
}

std::string DirectoryName(std::string_view kana) {
    const std::string half = ToHalfWidth(kana);
    for (std::size_t i = 0; i < half.size();) {
        // Looked for after the conversion, so a comma that arises from it counts too. It would
        // split the field in the directory line.
        if (half[i] == ',') {
            throw ImportError("名前にコンマがあります");
        }
        std::size_t next = i;
        const char32_t c = NextCodePoint(half, next);
        // Printable ASCII and the half-width katakana block are what the file holds.
        if ((c >= 0x20 && c < 0x7F) || (c >= 0xFF61 && c <= 0xFF9F)) {
            i = next;
            continue;
        }
        // ToHalfWidth keeps what it cannot convert, so this is the source's own character.
        const bool decoded = c != NotUtf8;
        // Characters below U+00A0 that fail the range above are control characters, so they are
        // named by number only. A byte that does not decode is shown by its own value.
        const bool printable = decoded && c >= 0xA0;
        throw ImportError("名前に半角にできない文字 " +
                          (printable ? "\"" + half.substr(i, next - i) + "\" " : std::string()) +
                          "(" + CodePointName(decoded ? c : static_cast<unsigned char>(half[i])) +
                          ") があります");
    }
    // A kana name is required, unlike the written name, which may be empty.
    if (half.empty()) {
        throw ImportError("名前が空です");
    }
    // After the checks above each character is ASCII or half-width katakana, which CP932 writes in
    // a single byte. That is why the loop below can change the name byte by byte.
    std::string name = NormalizeKana(Utf8ToCp932(half));
    // The search's own form writes six of the small kana large; the directory writes all nine so.
    for (char& byte : name) {
        byte = LargeKana(byte);
    }
    return name;
}

std::string WrittenDirectoryName(std::string_view name) {
    std::string written;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t next = i;
        const char32_t c = NextCodePoint(name, next);
        if (c == NotUtf8) {
            throw ImportError("漢字名が UTF-8 ではありません");
        }
        // Only the ASCII comma separates fields; the full-width one is a different character and
        // may stay.
        if (c == ',') {
            throw ImportError("漢字名にコンマがあります");
        }
        // A line end or a Ctrl-Z would end the line or the file, so no control character is kept.
        if (c < 0x20 || c == 0x7F) {
            throw ImportError("漢字名に制御文字 (" + CodePointName(c) + ") があります");
        }
        const std::string_view character = name.substr(i, next - i);
        try {
            // Converted one character at a time so that the message can name the one that fails.
            // The second byte of a CP932 double-byte character is 0x40 or higher, so a kanji
            // cannot bring in a comma, CR or Ctrl-Z byte.
            written += Utf8ToCp932(character);
        } catch (const EncodingError&) {
            throw ImportError("漢字名に CP932 にない文字 \"" + std::string(character) + "\" (" +
                              CodePointName(c) + ") があります");
        }
        i = next;
    }
    return written;
}

Directory BuildDirectory(const ImportSource& source, const ImportProgress& progress) {
    struct Line {
        std::string bankCode;
        std::string branchCode;
        std::string text;
    };
    // A copy that starts with the faults found while reading; those found below are added after
    // them.
    ProblemList problems = source.problems;
    std::vector<Line> lines;
    std::set<std::string> bankCodes;
    // Turns the exception into a problem and returns an empty name, so the loop can go on and
    // report further faults. The empty name is not written, as one problem stops the build.
    const auto name = [&](const std::string& kana, const std::string& where, const char* what) {
        try {
            return DirectoryName(kana);
        } catch (const ImportError& error) {
            problems.Add(where + ": " + what + error.what());
            return std::string();
        }
    };
    const auto writtenName = [&](const std::string& written, const std::string& where,
                                 const char* what) {
        try {
            return WrittenDirectoryName(written);
        } catch (const ImportError& error) {
            problems.Add(where + ": " + what + error.what());
            return std::string();
        }
    };
    Directory directory;
    for (std::size_t b = 0; b < source.banks.size(); ++b) {
        const SourceBank& bank = source.banks[b];
        const std::string where = BankWhere(bank.code);
        if (!IsDigits(bank.code, 4)) {
            problems.Add(where + ": 銀行コードが 4 桁の数字ではありません");
        }
        if (!bankCodes.insert(bank.code).second) {
            problems.Add(where + ": 銀行コードが二度あります");
        }
        const std::string bankName = name(bank.kana, where, "銀行の");
        const std::string bankWritten = writtenName(bank.name, where, "銀行の");
        // A new set for each bank, since branch codes need to be unique only within their bank:
        // 001 may occur under every one.
        std::set<std::string> branchCodes;
        for (const SourceBranch& branch : bank.branches) {
            const std::string branchWhere = BranchWhere(bank.code, branch.code);
            if (!IsDigits(branch.code, 3)) {
                problems.Add(branchWhere + ": 支店コードが 3 桁の数字ではありません");
            }
            if (!branchCodes.insert(branch.code).second) {
                problems.Add(branchWhere + ": 支店コードが二度あります");
            }
            const std::string branchName = name(branch.kana, branchWhere, "支店の");
            const std::string branchWritten = writtenName(branch.name, branchWhere, "支店の");
            // The line is built even when a check above failed, because the problem already added
            // keeps it from being returned.
            lines.push_back({bank.code, branch.code,
                             RecordLine(bank.code, bankName, branch.code, branchName, bankWritten,
                                        branchWritten)});
        }
        // Reports after every 32nd bank and after the last: 70 banks give calls at 32, 64 and 70.
        // An empty progress function is allowed.
        if (progress && (b % 32 == 31 || b + 1 == source.banks.size())) {
            progress(b + 1, source.banks.size());
        }
    }
    // Comes before the tests for an empty source, so a source whose entries were all dropped is
    // reported with the reasons.
    if (problems.Count() > 0) {
        std::string message = "取り込めない記録があります (" + std::to_string(problems.Count()) +
                              " 件)。何も書き込んでいません:";
        for (const std::string& problem : problems.Listed()) {
            message += "\n  " + problem;
        }
        if (problems.Count() > problems.Listed().size()) {
            message +=
                "\n  ほか " + std::to_string(problems.Count() - problems.Listed().size()) + " 件";
        }
        throw ImportError(message);
    }
    // A source without a bank or a branch is a broken download or a changed format, never a
    // directory: written, it would leave every search empty.
    if (source.banks.empty()) {
        throw ImportError("読み込み元に銀行が 1 件もありません。何も書き込んでいません");
    }
    if (lines.empty()) {
        throw ImportError("読み込み元に支店が 1 件もありません。何も書き込んでいません");
    }
    // Duplicate codes have already been refused, so no two keys are equal and the order is fully
    // determined. The codes have a fixed width, so text order is also numeric order.
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return std::tie(a.bankCode, a.branchCode) < std::tie(b.bankCode, b.branchCode);
    });
    for (const Line& line : lines) {
        directory.bytes += line.text;
    }
    // Includes banks without a branch, which have no line in the file.
    directory.bankCount = source.banks.size();
    directory.branchCount = lines.size();
    return directory;
}

std::string ResolveTarget(const std::string& target) {
    // As many links as the system itself follows in one path.
    constexpr int MaxLinks = 40;
    fs::path path = Utf8Path(target);
    for (int links = 0;; ++links) {
        std::error_code error;
        // Only the last part of the path is followed; links among its parent folders stay as they
        // are. A path that does not exist, or cannot be examined, is no link and is returned as it
        // stands, so a link to a missing file gives that file's path.
        if (!fs::is_symlink(fs::symlink_status(path, error))) {
            return path.string();
        }
        // Tested once the path is known to be a link again: forty links are followed, and one
        // more, as in a loop, ends in the error.
        if (links == MaxLinks) {
            throw ImportError(target + " のリンクをたどりきれません (" + std::strerror(ELOOP) +
                              ")");
        }
        const fs::path next = fs::read_symlink(path, error);
        if (error) {
            throw ImportError(target + " のリンク先が分かりません: " + error.message());
        }
        // A relative target counts from the folder of the link, not from the working directory:
        // /a/b/link pointing to ../c gives /a/b/../c.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
}

DirectoryChanges CompareDirectories(std::string_view current, std::string_view next) {
    // Both lists point into the caller's bytes, and RecordOf makes the records from them, so the
    // two inputs must stay alive for the whole call.
    const std::vector<KeyedLine> before = KeyedLines(current);
    const std::vector<KeyedLine> after = KeyedLines(next);
    DirectoryChanges changes;
    changes.currentRecords = before.size();
    changes.newRecords = after.size();
    // Counts each change but builds a record only while there is room in the list, so two very
    // different files do not fill memory.
    const auto note = [](std::size_t& count, auto& listed, auto&& make) {
        if (listed.size() < MaxListed) {
            listed.push_back(make());
        }
        ++count;
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < before.size() || j < after.size()) {
        // Merges two sorted lists. With 001 and 003 before and 001 and 002 after in one bank, 001
        // pairs up, 002 is smaller than 003 and so was added, and 003 is left over and so was
        // removed.
        const bool onlyBefore =
            j == after.size() ||
            (i < before.size() && std::tie(before[i].bankCode, before[i].branchCode) <
                                      std::tie(after[j].bankCode, after[j].branchCode));
        const bool onlyAfter =
            !onlyBefore &&
            (i == before.size() || std::tie(after[j].bankCode, after[j].branchCode) <
                                       std::tie(before[i].bankCode, before[i].branchCode));
        if (onlyBefore) {
            note(changes.removed, changes.removedListed, [&] { return RecordOf(before[i]); });
            ++i;
        } else if (onlyAfter) {
            note(changes.added, changes.addedListed, [&] { return RecordOf(after[j]); });
            ++j;
        } else {
            DirectoryRecord was = RecordOf(before[i]);
            DirectoryRecord now = RecordOf(after[j]);
            // Names are compared where both records have them: a file that gains the written
            // names renames nothing by that alone.
            const std::size_t shared = std::min(was.names.size(), now.names.size());
            if (!std::equal(was.names.begin(), was.names.begin() + shared, now.names.begin())) {
                note(changes.renamed, changes.renamedListed, [&] {
                    // Moving is fine here because note calls this at most once and neither record
                    // is used afterwards.
                    return RenamedRecord{std::move(was), std::move(now)};
                });
            }
            // Both sides advance, so repeated codes pair up in file order, and any surplus on one
            // side counts as added or removed.
            ++i;
            ++j;
        }
    }
    return changes;
}

bool Shrinks(const DirectoryChanges& changes) {
    // Multiplies instead of dividing, so nothing is rounded. If MinKeptPercent were 90, going from
    // 1000 records to 899 would give 89900 < 90000 and be true, while 900 would not. With no
    // current records it is false.
    return changes.newRecords * 100 < changes.currentRecords * MinKeptPercent;
}
