// mitsuketarou-search: the directory search for terminals and scripts, with the window's rules.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "Cp932.h"
#include "DataFile.h"
#include "Romaji.h"
#include "SearchError.h"
#include "SearchRun.h"

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

constexpr std::string_view Usage =
    "使い方: mitsuketarou-search [--data FILE] [--bank-code T] [--bank-name T]\n"
    "                            [--branch-code T] [--branch-name T] [--raw]\n"
    "\n"
    "銀行・支店の一覧 (BankData.csv) から、条件にあう支店を探して表示します。\n"
    "1 行に 1 件、銀行コード・銀行名・支店コード・支店名をタブで区切って出力します。\n"
    "\n"
    "  --data FILE         探すファイル (既定: 実行ファイルと同じフォルダーの BankData.csv)\n"
    "  --bank-code T       銀行コード (文字どおり一致)\n"
    "  --bank-name T       銀行名 (半角カナ、部分一致)\n"
    "  --branch-code T     支店コード (文字どおり一致)\n"
    "  --branch-name T     支店名 (半角カナ、部分一致)\n"
    "  --raw               名前を変換せず、そのまま探します\n"
    "  --help              この説明を表示します\n"
    "\n"
    "名前はローマ字 (shinjuku)、ひらがな・カタカナ (みずほ) でも書けます。窓の名前欄と同じく\n"
    "半角カナに変換して探します (ｼﾝｼﾞｭｸ、ﾐｽﾞﾎ)。大文字・数字・記号はそのまま残ります。\n"
    "\n"
    "終了コード: 0 成功、1 検索の失敗、2 指定の誤り\n";

struct Options {
    std::optional<std::string> dataPath;
    std::string conditions[4];
};

// Writes utf8 with every control character (C0, DEL, C1) shown as U+FFFD, so text from the data
// file can never drive a terminal.
void WriteSafe(std::FILE* stream, std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\xEF\xBF\xBD";
        } else if (byte == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out += utf8[i];
        }
    }
    std::fwrite(out.data(), 1, out.size(), stream);
}

int UsageError(const std::string& problem) {
    std::fprintf(stderr, "mitsuketarou-search: %s\n\n", problem.c_str());
    std::fwrite(Usage.data(), 1, Usage.size(), stderr);
    return ExitUsage;
}

std::string DescribeEncodingError(const EncodingError& error, std::string_view option) {
    if (error.CodePoint() == EncodingError::InvalidUtf8) {
        return std::string(option) + " の値が UTF-8 ではありません";
    }
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(error.CodePoint()));
    return std::string(option) + " の値に、シフト JIS で表せない文字 (" + name + ") があります";
}

}  // namespace

int main(int argc, char** argv) {
    static constexpr std::string_view ConditionOptions[4] = {"--bank-code", "--bank-name",
                                                             "--branch-code", "--branch-name"};
    Options options;
    // Names are typed in romaji or kana and converted as the window's name boxes convert them,
    // unless --raw (anywhere among the options) asks for them as they stand.
    bool raw = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--raw") {
            raw = true;
        } else if (arg != "--help" && arg != "-h" && arg.find('=') == arg.npos) {
            ++i;  // the value of an option, which may itself read "--raw"
        }
    }
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--raw") {
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::fwrite(Usage.data(), 1, Usage.size(), stdout);
            return 0;
        }
        std::string_view name = arg;
        std::optional<std::string_view> value;
        if (const auto equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        int slot = -1;
        for (int k = 0; k < 4; ++k) {
            if (name == ConditionOptions[k]) {
                slot = k;
            }
        }
        if (slot < 0 && name != "--data") {
            return UsageError("知らない指定です: " + std::string(arg));
        }
        if (!value) {
            if (i + 1 >= argc) {
                return UsageError(std::string(name) + " には値が必要です");
            }
            value = argv[++i];
        }
        if (slot < 0) {
            options.dataPath = std::string(*value);
            continue;
        }
        try {
            const bool name = slot == 1 || slot == 3;
            options.conditions[slot] =
                Utf8ToCp932(name && !raw ? ConvertNameInput(*value) : std::string(*value));
        } catch (const EncodingError& error) {
            return UsageError(DescribeEncodingError(error, name));
        }
    }

    const std::string dataPath = options.dataPath ? *options.dataPath : DataFilePath();
    const auto& c = options.conditions;
    try {
        RunSearch(dataPath, c[0], c[1], c[2], c[3], [](int, const ResultRow& row) {
            const std::string* texts[] = {&row.bankCode, &row.bankName, &row.branchCode,
                                          &row.branchName};
            for (int k = 0; k < 4; ++k) {
                if (k > 0) {
                    std::fputc('\t', stdout);
                }
                WriteSafe(stdout, Cp932ToUtf8(*texts[k]));
            }
            std::fputc('\n', stdout);
        });
    } catch (const SearchError& error) {
        std::fflush(stdout);
        WriteSafe(stderr, Cp932ToUtf8(WithFullStop(error.what())));
        std::fputc('\n', stderr);
        return ExitFailure;
    }
    return std::fflush(stdout) == 0 ? 0 : ExitFailure;
}
