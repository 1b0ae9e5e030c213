#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/BuildHistory.h"
#include "tests/common/Sjis.h"

namespace {

// A release from "BANK:name/kana|BRANCH:name;BRANCH:name …" entries (kana made from nothing:
// every name here is kana already).
HistoryRelease Release(const std::string& date, const std::vector<std::string>& banks) {
    HistoryRelease release{date, {}};
    for (const std::string& entry : banks) {
        SourceBank bank;
        const std::size_t colon = entry.find(':');
        const std::size_t bar = entry.find('|');
        bank.code = entry.substr(0, colon);
        bank.name = entry.substr(colon + 1, bar - colon - 1);
        bank.kana = "ア";
        for (std::size_t start = bar + 1; start < entry.size();) {
            std::size_t end = entry.find(';', start);
            if (end == std::string::npos) {
                end = entry.size();
            }
            const std::string branch = entry.substr(start, end - start);
            const std::size_t at = branch.find(':');
            bank.branches.push_back(
                SourceBranch{branch.substr(0, at), "イ", branch.substr(at + 1)});
            start = end + 1;
        }
        release.source.banks.push_back(bank);
    }
    return release;
}

// The history's lines, UTF-8, without the file's own first record.
std::vector<std::string> Lines(const HistoryFile& file) {
    const std::string text = Cp932ToUtf8(file.bytes);
    std::vector<std::string> lines;
    for (std::size_t start = text.find("\r\n") + 2; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string Line(const std::vector<std::string>& lines, const std::string& codes) {
    for (const std::string& line : lines) {
        if (line.starts_with(codes)) {
            return line;
        }
    }
    return "(none)";
}

// A bank merged into one that gained its branches under their written names; a bank whose
// successor took its name; a one-branch bank whose 本店 shows up elsewhere (no successor); a
// branch whose name went to another code of its bank; a branch closed for good.
TEST(BuildHistory, GoneCodesWithTheSuccessorsTheReleasesShow) {
    const std::vector<HistoryRelease> releases = {
        Release("2020-04-20",
                {"0140:第四|001:本店;002:古町", "0141:北越|001:本店営業部;002:長岡;003:柏崎",
                 "0117:青森|001:本店", "0118:みちのく|001:本店;002:弘前", "3124:新冠農協|001:本店",
                 "3339:釧路農協|001:釧路", "0001:みずほ|010:新宿;011:渋谷;012:池袋"}),
        Release("2021-01-15", {"0140:第四北越|001:本店;002:古町;101:本店営業部;102:長岡;103:柏崎",
                               "0117:青森みちのく|001:本店;201:城東",
                               "3339:釧路農協|001:釧路;002:本店", "0001:みずほ|010:新宿;013:渋谷"}),
    };
    const HistoryFile file = BuildHistory(releases);
    const std::vector<std::string> lines = Lines(file);
    EXPECT_EQ(Line(lines, "0141,ｱ,,"),
              "0141,ｱ,,,北越,,2020-04-20,2020-04-20,0140,,第四北越,,確実,名称 第四→第四北越");
    EXPECT_EQ(Line(lines, "0141,ｱ,002"),
              "0141,ｱ,002,ｲ,北越,長岡,2020-04-20,2020-04-20,0140,102,第四北越,長岡,確実,支店名");
    EXPECT_EQ(
        Line(lines, "0118,ｱ,,"),
        "0118,ｱ,,,みちのく,,2020-04-20,2020-04-20,0117,,青森みちのく,,確実,名称 青森→青森みちのく");
    // 弘前 went nowhere the data shows.
    EXPECT_EQ(Line(lines, "0118,ｱ,002"), "0118,ｱ,002,ｲ,みちのく,弘前,2020-04-20,2020-04-20,,,,,,");
    EXPECT_EQ(Line(lines, "3124,ｱ,,"), "3124,ｱ,,,新冠農協,,2020-04-20,2020-04-20,,,,,,");
    EXPECT_EQ(Line(lines, "0001,ｱ,011"),
              "0001,ｱ,011,ｲ,みずほ,渋谷,2020-04-20,2020-04-20,0001,013,みずほ,渋谷,確実,支店名");
    EXPECT_EQ(Line(lines, "0001,ｱ,012"), "0001,ｱ,012,ｲ,みずほ,池袋,2020-04-20,2020-04-20,,,,,,");
    // Codes still listed have no record.
    EXPECT_EQ(Line(lines, "0001,ｱ,010"), "(none)");
    EXPECT_EQ(Line(lines, "0140"), "(none)");
    EXPECT_EQ(file.goneBanks, 3u);
    EXPECT_EQ(file.goneBranches, 3u + 2u + 1u + 2u);
    EXPECT_EQ(Cp932ToUtf8(file.bytes).substr(0, file.bytes.find("\r\n")),
              "#,2020-04-20,2021-01-15,2");
}

// The branch rule: the bank that gained most of the gone bank's branch names, for certain from
// half of them, likely from a quarter with twice any other; a single name is never enough.
TEST(BuildHistory, BranchNamesGainedTellHowSure) {
    const std::vector<HistoryRelease> releases = {
        Release("2019-12-17",
                {"0555:大正|001:本店;002:甲;003:乙;004:丙", "0572:徳島|001:本店",
                 "0544:中京|001:本店;002:丁;003:戊;004:己;005:庚;006:辛;007:壬;008:癸",
                 "0542:愛知|001:本店"}),
        Release("2020-02-21",
                {"0572:徳島|001:本店;102:甲;103:乙", "0542:愛知|001:本店;202:丁;203:戊"}),
    };
    const std::vector<std::string> lines = Lines(BuildHistory(releases));
    EXPECT_EQ(Line(lines, "0555,ｱ,,"),
              "0555,ｱ,,,大正,,2019-12-17,2019-12-17,0572,,徳島,,確実,支店名 2/4");
    EXPECT_EQ(Line(lines, "0544,ｱ,,"),
              "0544,ｱ,,,中京,,2019-12-17,2019-12-17,0542,,愛知,,推定,支店名 2/8");
}

TEST(BuildHistory, NeedsTwoReleasesOfDifferentDates) {
    EXPECT_THROW(BuildHistory({Release("2020-01-01", {"0001:a|001:b"})}), ImportError);
    EXPECT_THROW(BuildHistory({Release("2020-01-01", {"0001:a|001:b"}),
                               Release("2020-01-01", {"0001:a|001:b"})}),
                 ImportError);
    EXPECT_EQ(ReleaseDate("zengin-code 1.0.0-p20191217"), "2019-12-17");
    EXPECT_THROW(ReleaseDate("zengin-code 1.0.0"), ImportError);
}

}  // namespace
