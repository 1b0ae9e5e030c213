#include "tools/DirectoryImport.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <tuple>

#include "search/Matching.h"
#include "text/Cp932.h"
#include "text/KanaWidth.h"
#include "text/Utf8.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The most bad records listed in one message; the rest are counted.
constexpr std::size_t MaxListedProblems = 20;

std::string CodePointName(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ImportError(path.string() + " を読めません: " + std::strerror(errno));
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        throw ImportError(path.string() + " を読めません");
    }
    return std::move(text).str();
}

// Parses JSON text, noting every key that an object holds twice (the library would keep only
// the last one, and a duplicate code must stop the import rather than lose a branch).
json ParseJson(std::string_view text, const std::string& origin,
               std::vector<std::string>& problems) {
    std::vector<std::set<std::string>> keys;
    std::vector<std::string> path;
    const json::parser_callback_t noteDuplicates = [&](int, json::parse_event_t event,
                                                       json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                keys.emplace_back();
                path.emplace_back();
                break;
            case json::parse_event_t::object_end:
                keys.pop_back();
                path.pop_back();
                break;
            case json::parse_event_t::key: {
                const std::string key = parsed.get<std::string>();
                path.back() = key;
                if (!keys.back().insert(key).second) {
                    std::string where;
                    for (const auto& part : path) {
                        where += where.empty() ? part : " / " + part;
                    }
                    problems.push_back(origin + ": キー \"" + where + "\" が二度あります");
                }
                break;
            }
            default:
                break;
        }
        return true;
    };
    try {
        return json::parse(text.begin(), text.end(), noteDuplicates);
    } catch (const json::exception& error) {
        throw ImportError(origin + " が JSON として読めません: " + error.what());
    }
}

// The entries of a JSON object keyed by code, or of an array of entries; key is empty for an
// array.
std::vector<std::pair<std::string, const json*>> Entries(const json& container,
                                                         const std::string& origin) {
    std::vector<std::pair<std::string, const json*>> entries;
    if (container.is_object()) {
        for (auto it = container.begin(); it != container.end(); ++it) {
            entries.emplace_back(it.key(), &it.value());
        }
    } else if (container.is_array()) {
        for (const auto& entry : container) {
            entries.emplace_back(std::string(), &entry);
        }
    } else {
        throw ImportError(origin + ": 銀行・支店の一覧 (JSON のオブジェクトか配列) がありません");
    }
    return entries;
}

// The code of one entry: its "code" member, or its key when it has none. A code that differs
// from its key is a problem, since one of the two is wrong.
std::string EntryCode(const std::string& key, const json& entry, const std::string& where,
                      std::vector<std::string>& problems) {
    std::string code = key;
    if (entry.is_object() && entry.contains("code")) {
        const json& value = entry["code"];
        code = value.is_string() ? value.get<std::string>() : value.dump();
        if (!key.empty() && code != key) {
            problems.push_back(where + ": キー \"" + key + "\" とコード \"" + code +
                               "\" が違います");
        }
    }
    return code;
}

std::string EntryKana(const json& entry, const std::string& where,
                      std::vector<std::string>& problems) {
    if (!entry.is_object() || !entry.contains("kana") || !entry["kana"].is_string()) {
        problems.push_back(where + ": カナ (kana) がありません");
        return {};
    }
    return entry["kana"].get<std::string>();
}

// The written name, which the directory holds beside the kana; a source without one leaves the
// field empty, and the branch is still found by its kana.
std::string EntryName(const json& entry) {
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) {
        return {};
    }
    return entry["name"].get<std::string>();
}

std::string BankWhere(const std::string& code) {
    return "銀行 " + code;
}

std::string BranchWhere(const std::string& bank, const std::string& branch) {
    return "銀行 " + bank + " 支店 " + branch;
}

std::vector<SourceBranch> ReadBranches(const json& branches, const std::string& bankCode,
                                       const std::string& origin,
                                       std::vector<std::string>& problems) {
    std::vector<SourceBranch> result;
    for (const auto& [key, entry] : Entries(branches, origin)) {
        SourceBranch branch;
        branch.code = EntryCode(key, *entry, BranchWhere(bankCode, key), problems);
        branch.kana = EntryKana(*entry, BranchWhere(bankCode, branch.code), problems);
        branch.name = EntryName(*entry);
        result.push_back(std::move(branch));
    }
    return result;
}

std::string Describe(const std::string& packageJson, const std::string& fallback) {
    if (packageJson.empty()) {
        return fallback + " (版不明)";
    }
    std::vector<std::string> ignored;
    const json package = ParseJson(packageJson, "package.json", ignored);
    const auto text = [&](const char* name) {
        return package.is_object() && package.contains(name) && package[name].is_string()
                   ? package[name].get<std::string>()
                   : std::string();
    };
    const std::string name = text("name").empty() ? fallback : text("name");
    const std::string version = text("version");
    return version.empty() ? name + " (版不明)" : name + " " + version;
}

// The files of an npm package archive that the import needs, by their path inside the package.
struct PackageFiles {
    std::string packageJson;
    std::string data;
    bool hasData = false;
};

PackageFiles ReadPackageArchive(const std::string& path) {
    const std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(),
                                                                        archive_read_free);
    if (!reader) {
        throw ImportError("アーカイブを読む準備ができません");
    }
    // npm packs a compressed tar and nothing else. With every format allowed, any text file
    // (banks.json, zengin-data.js named by mistake) reads as an mtree list and fails with a
    // message about mtree keywords.
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) {
        throw ImportError(path +
                          " をパッケージとして開けません: " + archive_error_string(reader.get()) +
                          "\n(npm pack で得た zengin-code-*.tgz か、その展開先のフォルダーを"
                          "指定してください)");
    }
    PackageFiles files;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        // npm puts everything under one top folder ("package/"), whatever it is called.
        std::string_view name = archive_entry_pathname(entry);
        const auto slash = name.find('/');
        if (slash == name.npos || archive_entry_filetype(entry) != AE_IFREG) {
            continue;
        }
        name.remove_prefix(slash + 1);
        std::string* into = name == "package.json"         ? &files.packageJson
                            : name == "lib/zengin-data.js" ? &files.data
                                                           : nullptr;
        if (into == nullptr) {
            continue;
        }
        files.hasData = files.hasData || into == &files.data;
        char buffer[64 * 1024];
        la_ssize_t got = 0;
        while ((got = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0) {
            into->append(buffer, static_cast<std::size_t>(got));
        }
        if (got < 0) {
            throw ImportError(path + " を読めません: " + archive_error_string(reader.get()));
        }
    }
    if (status != ARCHIVE_EOF) {
        throw ImportError(path + " を読めません: " + archive_error_string(reader.get()));
    }
    return files;
}

ImportSource ReadSourceData(const fs::path& dataFolder, const std::string& packageJson) {
    ImportSource source;
    const fs::path banksPath = dataFolder / "banks.json";
    const json banks = ParseJson(ReadWholeFile(banksPath), banksPath.string(), source.problems);
    for (const auto& [key, entry] : Entries(banks, banksPath.string())) {
        SourceBank bank;
        bank.code = EntryCode(key, *entry, BankWhere(key), source.problems);
        bank.kana = EntryKana(*entry, BankWhere(bank.code), source.problems);
        bank.name = EntryName(*entry);
        const fs::path branchesPath = dataFolder / "branches" / (bank.code + ".json");
        if (bank.code.find('/') == std::string::npos && fs::is_regular_file(branchesPath)) {
            const json branches =
                ParseJson(ReadWholeFile(branchesPath), branchesPath.string(), source.problems);
            bank.branches =
                ReadBranches(branches, bank.code, branchesPath.string(), source.problems);
        }
        source.banks.push_back(std::move(bank));
    }
    source.description = Describe(packageJson, "zengin-code source-data");
    return source;
}

std::string ReadIfPresent(const fs::path& path) {
    return fs::is_regular_file(path) ? ReadWholeFile(path) : std::string();
}

// Why the folder of a target cannot take the new file, with what to do instead.
std::string NotWritableMessage(const fs::path& folder, int error) {
    return folder.string() + " にファイルを書き込めません (" + std::strerror(error) +
           ")。\n"
           "インストールしたプログラムのデータを新しくするには sudo を付けて実行するか、\n"
           "プログラムのフォルダーを書き込めるところに写して、その BankData.csv を\n"
           "書き込み先に指定してください (mitsuketarou-import SOURCE FOLDER/BankData.csv)。";
}

}  // namespace

ImportSource ParseZenginData(std::string_view script, const std::string& origin) {
    constexpr std::string_view Exports = "module.exports";
    auto at = script.find(Exports);
    if (at != script.npos) {
        at = script.find_first_not_of(" \t\r\n", at + Exports.size());
    }
    if (at == script.npos || script[at] != '=') {
        throw ImportError(origin + " に \"module.exports =\" がありません");
    }
    std::string_view body = script.substr(at + 1);
    while (!body.empty() && std::string_view(" \t\r\n;").find(body.back()) != body.npos) {
        body.remove_suffix(1);
    }
    ImportSource source;
    const json data = ParseJson(body, origin, source.problems);
    for (const auto& [key, entry] : Entries(data, origin)) {
        SourceBank bank;
        bank.code = EntryCode(key, *entry, BankWhere(key), source.problems);
        bank.kana = EntryKana(*entry, BankWhere(bank.code), source.problems);
        bank.name = EntryName(*entry);
        if (entry->is_object() && entry->contains("branches")) {
            bank.branches = ReadBranches((*entry)["branches"], bank.code, origin, source.problems);
        }
        source.banks.push_back(std::move(bank));
    }
    return source;
}

ImportSource ReadImportSource(const std::string& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (error || !fs::exists(status)) {
        throw ImportError(path + " がありません");
    }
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
    const fs::path folder = path;
    if (fs::is_regular_file(folder / "lib" / "zengin-data.js")) {
        const fs::path dataPath = folder / "lib" / "zengin-data.js";
        ImportSource source = ParseZenginData(ReadWholeFile(dataPath), dataPath.string());
        source.description = Describe(ReadIfPresent(folder / "package.json"), "zengin-code");
        return source;
    }
    if (fs::is_regular_file(folder / "data" / "banks.json")) {
        return ReadSourceData(folder / "data", ReadIfPresent(folder / "package.json"));
    }
    if (fs::is_regular_file(folder / "banks.json")) {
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
        const bool printable = decoded && c >= 0xA0;
        throw ImportError("名前に半角にできない文字 " +
                          (printable ? "\"" + half.substr(i, next - i) + "\" " : std::string()) +
                          "(" + CodePointName(decoded ? c : static_cast<unsigned char>(half[i])) +
                          ") があります");
    }
    if (half.empty()) {
        throw ImportError("名前が空です");
    }
    std::string name = NormalizeKana(Utf8ToCp932(half));
    // The search's own form covers six of the small kana; the other three are written large too.
    for (char& byte : name) {
        switch (static_cast<unsigned char>(byte)) {
            case 0xA7:  // ｧ
                byte = static_cast<char>(0xB1);
                break;
            case 0xA9:  // ｩ
                byte = static_cast<char>(0xB3);
                break;
            case 0xAB:  // ｫ
                byte = static_cast<char>(0xB5);
                break;
            default:
                break;
        }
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
        if (c == ',') {
            throw ImportError("漢字名にコンマがあります");
        }
        // A line end or a Ctrl-Z would end the line or the file, so no control character is kept.
        if (c < 0x20 || c == 0x7F) {
            throw ImportError("漢字名に制御文字 (" + CodePointName(c) + ") があります");
        }
        const std::string_view character = name.substr(i, next - i);
        try {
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
    std::vector<std::string> problems = source.problems;
    std::vector<Line> lines;
    std::set<std::string> bankCodes;
    const auto isDigits = [](const std::string& code, std::size_t width) {
        return code.size() == width &&
               std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const auto name = [&](const std::string& kana, const std::string& where, const char* what) {
        try {
            return DirectoryName(kana);
        } catch (const ImportError& error) {
            problems.push_back(where + ": " + what + error.what());
            return std::string();
        }
    };
    const auto writtenName = [&](const std::string& written, const std::string& where,
                                 const char* what) {
        try {
            return WrittenDirectoryName(written);
        } catch (const ImportError& error) {
            problems.push_back(where + ": " + what + error.what());
            return std::string();
        }
    };
    Directory directory;
    for (std::size_t b = 0; b < source.banks.size(); ++b) {
        const SourceBank& bank = source.banks[b];
        const std::string where = BankWhere(bank.code);
        if (!isDigits(bank.code, 4)) {
            problems.push_back(where + ": 銀行コードが 4 桁の数字ではありません");
        }
        if (!bankCodes.insert(bank.code).second) {
            problems.push_back(where + ": 銀行コードが二度あります");
        }
        const std::string bankName = name(bank.kana, where, "銀行の");
        const std::string bankWritten = writtenName(bank.name, where, "銀行の");
        std::set<std::string> branchCodes;
        for (const SourceBranch& branch : bank.branches) {
            const std::string branchWhere = BranchWhere(bank.code, branch.code);
            if (!isDigits(branch.code, 3)) {
                problems.push_back(branchWhere + ": 支店コードが 3 桁の数字ではありません");
            }
            if (!branchCodes.insert(branch.code).second) {
                problems.push_back(branchWhere + ": 支店コードが二度あります");
            }
            const std::string branchName = name(branch.kana, branchWhere, "支店の");
            const std::string branchWritten = writtenName(branch.name, branchWhere, "支店の");
            lines.push_back({bank.code, branch.code,
                             bank.code + ',' + bankName + ',' + branch.code + ',' + branchName +
                                 ',' + bankWritten + ',' + branchWritten + "\r\n"});
        }
        if (progress && (b % 32 == 31 || b + 1 == source.banks.size())) {
            progress(b + 1, source.banks.size());
        }
    }
    if (!problems.empty()) {
        std::string message = "取り込めない記録があります (" + std::to_string(problems.size()) +
                              " 件)。何も書き込んでいません:";
        for (std::size_t i = 0; i < problems.size() && i < MaxListedProblems; ++i) {
            message += "\n  " + problems[i];
        }
        if (problems.size() > MaxListedProblems) {
            message += "\n  ほか " + std::to_string(problems.size() - MaxListedProblems) + " 件";
        }
        throw ImportError(message);
    }
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return std::tie(a.bankCode, a.branchCode) < std::tie(b.bankCode, b.branchCode);
    });
    for (const Line& line : lines) {
        directory.bytes += line.text;
    }
    directory.bankCount = source.banks.size();
    directory.branchCount = lines.size();
    return directory;
}

void WriteDirectoryFile(const std::string& targetPath, std::string_view bytes) {
    fs::path target = targetPath;
    std::error_code error;
    // A link is followed, so the file it names is replaced and the link stays.
    if (fs::is_symlink(target, error)) {
        target = fs::weakly_canonical(target, error);
        if (error) {
            throw ImportError(targetPath + " のリンク先が分かりません: " + error.message());
        }
    }
    if (fs::is_directory(target, error)) {
        throw ImportError(target.string() + " はフォルダーです");
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    // Only a file is replaced: renaming over a device, a pipe or a socket would put the
    // directory where the node was (as root, even over /dev/null).
    if (replacing && !S_ISREG(old.st_mode)) {
        throw ImportError(target.string() + " はふつうのファイルではありません");
    }

    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        const int cause = errno;
        if (cause == EACCES || cause == EPERM || cause == EROFS) {
            throw ImportError(NotWritableMessage(folder, cause));
        }
        throw ImportError(folder.string() + " に一時ファイルを作れません: " + std::strerror(cause));
    }
    const auto fail = [&](const std::string& what, int cause) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw ImportError(what + ": " + std::strerror(cause) + " (" + target.string() +
                          " はそのままです)");
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(temporary + " に書き込めません", errno);
        }
        done += static_cast<std::size_t>(wrote);
    }
    mode_t mode = 0;
    if (replacing) {
        mode = old.st_mode & 07777;
        // Running as root for an installed program keeps the file's owner; others cannot and
        // need not.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) {
            fail(temporary + " の持ち主を変えられません", errno);
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) {
        fail(temporary + " の許可を設定できません", errno);
    }
    if (::fsync(fd) != 0) {
        fail(temporary + " をディスクに書き出せません", errno);
    }
    if (::close(fd) != 0) {
        const int cause = errno;
        ::unlink(temporary.c_str());
        throw ImportError(temporary + " を閉じられません: " + std::strerror(cause));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int cause = errno;
        ::unlink(temporary.c_str());
        throw ImportError(target.string() + " を置き換えられません: " + std::strerror(cause));
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}
