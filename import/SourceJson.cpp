#include "import/SourceJson.h"

#include <nlohmann/json.hpp>
#include <utility>

using nlohmann::json;

namespace {

// A bank code has four digits and a branch code three, so no good source holds more.
constexpr std::size_t MaxBanks = 10000;
constexpr std::size_t MaxBranchesPerBank = 1000;

// Feeds text to reader's events; throws ImportError naming origin when it is not JSON.
void ParseJson(std::string_view text, const std::string& origin, json::json_sax_t& reader) {
    try {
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
    enum class Holds { Banks, BanksWithBranches, Branches };

    // For Holds::Branches, bankCode names the bank the file's branches belong to.
    ListReader(Holds holds, std::string origin, ProblemList& problems, std::string bankCode = {})
        : m_holds(holds), m_origin(std::move(origin)), m_problems(problems) {
        m_fileBank.code = std::move(bankCode);
    }

    // Parses text; throws ImportError when it is not JSON or not a list.
    void Parse(std::string_view text) { ParseJson(text, m_origin, *this); }

    std::vector<SourceBank>& Banks() { return m_banks; }
    std::vector<SourceBranch>& Branches() { return m_fileBank.branches; }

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
        Frame& top = m_frames.back();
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
            const unsigned bit = 1u << static_cast<unsigned>(top.member);
            if ((top.seen & bit) != 0) {
                m_problems.Add(m_origin + ": キー \"" + KeyPath(name) + "\" が二度あります");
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
        unsigned seen = 0;
        bool broken = false;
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
        if (++m_depth > MaxJsonDepth) {
            throw ImportError(m_origin + ": JSON の入れ子が深すぎます (" +
                              std::to_string(MaxJsonDepth) + " 段まで)");
        }
        if (m_skipping > 0) {
            ++m_skipping;
            return true;
        }
        if (m_frames.empty()) {
            Frame list;
            list.branchList = m_holds == Holds::Branches;
            m_frames.push_back(std::move(list));
            return true;
        }
        Frame& top = m_frames.back();
        if (top.kind == Kind::List) {
            if (!object) {
                NotAnEntry();
                ++m_skipping;
                return true;
            }
            Frame entry;
            entry.kind = Kind::Entry;
            entry.branchList = top.branchList;
            entry.key = top.key;
            m_frames.push_back(std::move(entry));
            return true;
        }
        const Member member = std::exchange(top.member, Member::None);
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
                    top.kana.reset();
                }
                break;
            case Member::Name:
                top.name = isText ? std::move(text) : std::string();
                break;
            case Member::Branches:
                top.branchesNotList = true;
                break;
            default:
                break;
        }
        return true;
    }

    bool End() {
        --m_depth;
        if (m_skipping > 0) {
            --m_skipping;
            return true;
        }
        Frame done = std::move(m_frames.back());
        m_frames.pop_back();
        if (done.kind == Kind::Entry) {
            done.branchList ? FinishBranch(std::move(done)) : FinishBank(std::move(done));
        }
        return true;
    }

    // The bank whose branch list is open: the entry below it, or the file's own bank.
    SourceBank& OwnerBank() {
        return m_frames.size() >= 2 ? m_frames[m_frames.size() - 2].bank : m_fileBank;
    }

    // The code an entry goes by: its "code", or its key where it has none. A code that differs
    // from its key is a problem, since one of the two is wrong.
    std::string EntryCode(Frame& entry, const std::string& keyWhere) {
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

    bool& OwnerFull() {
        return m_frames.size() >= 2 ? m_frames[m_frames.size() - 2].branchesFull : m_fileBankFull;
    }

    std::string OwnerCode() {
        if (m_frames.size() >= 2) {
            const Frame& bank = m_frames[m_frames.size() - 2];
            return bank.code.value_or(bank.key);
        }
        return m_fileBank.code;
    }

    void FinishBranch(Frame entry) {
        const std::string bankCode = OwnerCode();
        SourceBranch branch;
        branch.code = EntryCode(entry, BranchWhere(bankCode, entry.key));
        if (!entry.kana) {
            m_problems.Note(
                [&] { return BranchWhere(bankCode, branch.code) + ": カナ (kana) がありません"; });
            return;
        }
        SourceBank& bank = OwnerBank();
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
        SourceBank& bank = entry.bank;
        bank.code = EntryCode(entry, BankWhere(entry.key));
        bool usable = !entry.broken;
        if (!entry.kana) {
            m_problems.Note([&] { return BankWhere(bank.code) + ": カナ (kana) がありません"; });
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
        if (m_banks.size() == MaxBanks && !std::exchange(m_tooManyBanks, true)) {
            m_problems.Add(m_origin + ": 銀行が " + Grouped(MaxBanks) +
                           " 件を超えています (銀行コードは 4 桁です)");
        }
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
    int m_depth = 0;
    int m_skipping = 0;  // depth inside a value that is not kept
    bool m_tooManyBanks = false;
    bool m_fileBankFull = false;
    std::vector<SourceBank> m_banks;
    SourceBank m_fileBank;
};

// The name and version in a package.json, read as the lists are: nothing recurses.
class PackageReader final : public json::json_sax_t {
public:
    explicit PackageReader(std::string origin) : m_origin(std::move(origin)) {}

    void Parse(std::string_view text) { ParseJson(text, m_origin, *this); }

    std::string name;
    std::string version;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool string(string_t& value) override {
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
    std::string* m_into = nullptr;
};

}  // namespace

std::vector<SourceBank> ReadBankList(std::string_view text, const std::string& origin,
                                     ProblemList& problems) {
    ListReader banks(ListReader::Holds::Banks, origin, problems);
    banks.Parse(text);
    return std::move(banks.Banks());
}

std::vector<SourceBank> ReadBankListWithBranches(std::string_view text, const std::string& origin,
                                                 ProblemList& problems) {
    ListReader banks(ListReader::Holds::BanksWithBranches, origin, problems);
    banks.Parse(text);
    return std::move(banks.Banks());
}

std::vector<SourceBranch> ReadBranchList(std::string_view text, const std::string& origin,
                                         ProblemList& problems, const std::string& bankCode) {
    ListReader branches(ListReader::Holds::Branches, origin, problems, bankCode);
    branches.Parse(text);
    return std::move(branches.Branches());
}

// "name version" of a package.json for the report, on one line of readable length whatever the
// file holds.
std::string DescribePackage(const std::string& packageJson, const std::string& fallback) {
    if (packageJson.empty()) {
        return fallback + " (版不明)";
    }
    PackageReader package("package.json");
    package.Parse(packageJson);
    const auto oneLine = [](const std::string& text) {
        std::string line;
        for (const char c : Abridged(text)) {
            const auto byte = static_cast<unsigned char>(c);
            line += byte < 0x20 || byte == 0x7F ? std::string("\uFFFD") : std::string(1, c);
        }
        return line;
    };
    const std::string name = package.name.empty() ? fallback : oneLine(package.name);
    return package.version.empty() ? name + " (版不明)" : name + " " + oneLine(package.version);
}
