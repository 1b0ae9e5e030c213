#include "search/ReadingCondition.h"

#include <algorithm>

#include "text/ByteSearch.h"

namespace {

// The English names banks publish for themselves (on their English pages and in their annual
// reports), with the code the directory gives them: every bank with a hundred branches or more,
// every net bank, and the names that are not a reading of the kana (MUFG, Resona, Japan Post,
// North Pacific). Former names that invoices still carry are kept beside the current ones.
struct EnglishBankName {
    std::string_view code;
    std::string_view name;
};

constexpr EnglishBankName EnglishBankNames[] = {
    {"0001", "Mizuho Bank, Ltd."},
    {"0005", "MUFG Bank, Ltd."},
    {"0005", "Mitsubishi UFJ Bank"},
    {"0005", "The Bank of Tokyo-Mitsubishi UFJ, Ltd."},
    {"0009", "Sumitomo Mitsui Banking Corporation"},
    {"0009", "SMBC"},
    {"0010", "Resona Bank, Limited"},
    {"0017", "Saitama Resona Bank, Limited"},
    {"0033", "PayPay Bank Corporation"},
    {"0033", "Japan Net Bank, Limited"},
    {"0034", "Seven Bank, Ltd."},
    {"0035", "Sony Bank Inc."},
    {"0036", "Rakuten Bank, Ltd."},
    {"0038", "SBI Sumishin Net Bank, Ltd."},
    {"0038", "d NEOBANK"},
    {"0038", "docomo SMTB Net Bank"},
    {"0039", "au Jibun Bank Corporation"},
    {"0040", "AEON Bank, Ltd."},
    {"0041", "Daiwa Next Bank, Ltd."},
    {"0042", "Lawson Bank, Inc."},
    {"0043", "Minna Bank, Ltd."},
    {"0044", "UI Bank Co., Ltd."},
    {"0116", "The Hokkaido Bank, Ltd."},
    {"0117", "The Aomori Michinoku Bank, Ltd."},
    {"0119", "The Akita Bank, Ltd."},
    {"0123", "The Bank of Iwate, Ltd."},
    {"0125", "The 77 Bank, Ltd."},
    {"0125", "The Seventy-Seven Bank, Ltd."},
    {"0126", "The Toho Bank, Ltd."},
    {"0128", "The Gunma Bank, Ltd."},
    {"0129", "The Ashikaga Bank, Ltd."},
    {"0130", "The Joyo Bank, Ltd."},
    {"0131", "Tsukuba Bank, Ltd."},
    {"0133", "The Musashino Bank, Ltd."},
    {"0134", "The Chiba Bank, Ltd."},
    {"0137", "Kiraboshi Bank, Ltd."},
    {"0138", "The Bank of Yokohama, Ltd."},
    {"0140", "The Daishi Hokuetsu Bank, Ltd."},
    {"0143", "The Hachijuni Nagano Bank, Ltd."},
    {"0143", "The Hachijuni Bank, Ltd."},
    {"0144", "The Hokuriku Bank, Ltd."},
    {"0146", "The Hokkoku Bank, Ltd."},
    {"0147", "The Fukui Bank, Ltd."},
    {"0149", "The Shizuoka Bank, Ltd."},
    {"0152", "The Ogaki Kyoritsu Bank, Ltd."},
    {"0153", "The Juroku Bank, Ltd."},
    {"0154", "The San ju San Bank, Ltd."},
    {"0155", "The Hyakugo Bank, Ltd."},
    {"0157", "The Shiga Bank, Ltd."},
    {"0158", "The Bank of Kyoto, Ltd."},
    {"0159", "Kansai Mirai Bank, Limited"},
    {"0161", "The Senshu Ikeda Bank, Ltd."},
    {"0162", "The Nanto Bank, Ltd."},
    {"0163", "The Kiyo Bank, Ltd."},
    {"0167", "The San-in Godo Bank, Ltd."},
    {"0168", "The Chugoku Bank, Limited"},
    {"0169", "The Hiroshima Bank, Ltd."},
    {"0170", "The Yamaguchi Bank, Ltd."},
    {"0172", "The Awa Bank, Ltd."},
    {"0173", "The Hyakujushi Bank, Ltd."},
    {"0174", "The Iyo Bank, Ltd."},
    {"0175", "The Shikoku Bank, Ltd."},
    {"0177", "The Bank of Fukuoka, Ltd."},
    {"0179", "The Bank of Saga Ltd."},
    {"0181", "The Juhachi-Shinwa Bank, Ltd."},
    {"0182", "The Higo Bank, Ltd."},
    {"0185", "The Kagoshima Bank, Ltd."},
    {"0187", "The Bank of the Ryukyus, Limited"},
    {"0188", "The Bank of Okinawa, Ltd."},
    {"0190", "The Nishi-Nippon City Bank, Ltd."},
    {"0288", "Mitsubishi UFJ Trust and Banking Corporation"},
    {"0289", "Mizuho Trust & Banking Co., Ltd."},
    {"0294", "Sumitomo Mitsui Trust Bank, Limited"},
    {"0300", "SMBC Trust Bank Ltd."},
    {"0304", "The Nomura Trust and Banking Co., Ltd."},
    {"0307", "ORIX Bank Corporation"},
    {"0310", "GMO Aozora Net Bank, Ltd."},
    {"0397", "SBI Shinsei Bank, Limited"},
    {"0397", "Shinsei Bank, Limited"},
    {"0398", "Aozora Bank, Ltd."},
    {"0401", "Citibank, N.A."},
    {"0402", "JPMorgan Chase Bank, N.A."},
    {"0403", "Bank of America, N.A."},
    {"0411", "The Hongkong and Shanghai Banking Corporation Limited"},
    {"0411", "HSBC"},
    {"0501", "North Pacific Bank, Ltd."},
    {"0508", "Kirayaka Bank, Ltd."},
    {"0522", "The Keiyo Bank, Ltd."},
    {"0526", "The Tokyo Star Bank, Limited"},
    {"0542", "The Aichi Bank, Ltd."},
    {"0543", "The Bank of Nagoya, Ltd."},
    {"0562", "Minato Bank, Ltd."},
    {"0566", "Tomato Bank, Ltd."},
    {"0569", "Momiji Bank, Ltd."},
    {"0572", "The Tokushima Taisho Bank, Ltd."},
    {"0576", "The Ehime Bank, Ltd."},
    {"1000", "Shinkin Central Bank"},
    {"1552", "The Okazaki Shinkin Bank"},
    {"1611", "Kyoto Chuo Shinkin Bank"},
    {"2004", "The Shoko Chukin Bank, Ltd."},
    {"2963", "Chuo Rokin Bank"},
    {"3000", "The Norinchukin Bank"},
    {"6345", "JA Fuji Izu"},
    {"8134", "JA Yamaguchi"},
    {"9900", "Japan Post Bank Co., Ltd."},
    {"9900", "JP Bank"},
};

// How many lines of the shipped directory (in tenths of a percent) hold each half-width kana
// 0xA6 (ｦ) to 0xDF (ﾟ) in their names, so that the scan looks for the rarest one a key needs.
constexpr short KanaLineShare[] = {
    5,   5,   5,   5,   5,   5,   5,   5,   5,   5,   500,  // ｦ-ｰ
    126, 394, 561, 119, 262,                                // ｱ-ｵ
    452, 613, 318, 96,  194, 217, 667, 128, 72,  43,        // ｶ-ｿ
    309, 256, 235, 77,  264, 212, 98,  10,  34,  303,       // ﾀ-ﾉ
    177, 168, 136, 28,  172, 328, 306, 38,  36,  88,        // ﾊ-ﾓ
    185, 173, 402, 141, 119, 37,  17,  85,  177, 539,       // ﾔ-ﾝ
    698, 31,                                                // ﾞﾟ
};
static_assert(std::size(KanaLineShare) == 0xDF - 0xA6 + 1);

// The rarest kana of needed, as the byte a field holds; 0 when needed holds none.
char RarestKana(KanaSet needed) {
    int best = -1;
    for (int bit = 0; bit < 0xDF - 0xA6 + 1; ++bit) {
        if ((needed >> bit & 1U) != 0 && (best < 0 || KanaLineShare[bit] < KanaLineShare[best])) {
            best = bit;
        }
    }
    return best < 0 ? '\0' : static_cast<char>(0xA6 + best);
}

// The small kana written for a large one (ｧ for ｱ, ｯ for ﾂ), or '\0'.
char SmallKanaOf(char large) {
    switch (static_cast<unsigned char>(large)) {
        case 0xB1:
            return '\xA7';
        case 0xB2:
            return '\xA8';
        case 0xB3:
            return '\xA9';
        case 0xB4:
            return '\xAA';
        case 0xB5:
            return '\xAB';
        case 0xD4:
            return '\xAC';
        case 0xD5:
            return '\xAD';
        case 0xD6:
            return '\xAE';
        case 0xC2:
            return '\xAF';
        default:
            return '\0';
    }
}

// Whether a kana surely begins at at of a reading key: after a vowel or ﾝ's n, a consonant
// starts one. Elsewhere the key's letters alone cannot tell.
bool KanaBegins(std::string_view key, std::size_t at) {
    const char c = key[at];
    const char before = key[at - 1];
    const auto vowel = [](char v) {
        return v == 'a' || v == 'i' || v == 'u' || v == 'e' || v == 'o';
    };
    return !vowel(c) && c != 'y' && c != 'n' && (vowel(before) || before == 'n');
}

int CodeValue(std::string_view code) {
    if (code.size() != 4) {
        return -1;
    }
    int value = 0;
    for (const char c : code) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

ReadingCondition::ReadingCondition(std::vector<std::string> keys, bool whole)
    : m_keys(std::move(keys)), m_whole(whole) {
    // A key that is empty (a name of signs alone) would find every field.
    std::erase_if(m_keys, [](const std::string& key) { return key.empty(); });
    bool everyLine = false;
    for (const std::string& key : m_keys) {
        m_needed.push_back(KanaNeededFor(key));
        // A key that only Latin letters can spell is found through the letters as written.
        if (m_needed.back() == ~(KanaSet{1} << 63)) {
            continue;
        }
        const char rarest = RarestKana(m_needed.back());
        everyLine = everyLine || rarest == '\0';
        if (rarest == '\0') {
            continue;
        }
        // The small kana a field may hold in its place (ｭ for ﾕ) are looked for too.
        for (const char byte : {rarest, SmallKanaOf(rarest)}) {
            if (byte != '\0' && std::find(m_needles.begin(), m_needles.end(),
                                          std::string(1, byte)) == m_needles.end()) {
                m_needles.emplace_back(1, byte);
            }
        }
    }
    if (everyLine || m_keys.empty()) {
        m_needles.clear();
    }
}

bool ReadingCondition::HoldsReading(std::string_view cp932Field, std::string_view key) const {
    const std::size_t at = m_key.find(key);
    if (at == std::string::npos) {
        return false;
    }
    // Mostly at once; only a key found inside a kana's reading looks where kana begin.
    if (at == 0 || KanaBegins(m_key, at)) {
        return true;
    }
    KanaReadingStarts(cp932Field, m_startsKey, m_starts);
    for (std::size_t from = at; from != std::string::npos; from = m_startsKey.find(key, from + 1)) {
        if (m_starts[from] != 0) {
            return true;
        }
    }
    return false;
}

bool ReadingCondition::FoundIn(std::string_view cp932Field) const {
    if (m_lastKnown && cp932Field == m_lastField) {
        return m_lastFound;
    }
    const KanaSet have = KanaIn(cp932Field);
    bool folded = false;
    bool found = false;
    for (std::size_t k = 0; k < m_keys.size() && !found; ++k) {
        if (!MayHold(have, m_needed[k])) {
            continue;
        }
        if (!folded) {
            KanaReadingKeyInto(cp932Field, m_key);
            folded = true;
        }
        found = m_whole ? m_key == m_keys[k] : HoldsReading(cp932Field, m_keys[k]);
    }
    m_lastField.assign(cp932Field);
    m_lastFound = found;
    m_lastKnown = true;
    return found;
}

BankKind KindOfBankCode(std::string_view code) {
    const int value = CodeValue(code);
    if (value < 0) {
        return BankKind::None;
    }
    if (value < 1000 || value == 9900) {
        return BankKind::Bank;
    }
    if (value < 2000) {
        return BankKind::Shinkin;
    }
    if (value < 2900) {
        return BankKind::Shinkumi;
    }
    if (value < 3000) {
        return BankKind::Rokin;
    }
    if (value < 9450) {
        return BankKind::Nokyo;
    }
    if (value < 9500) {
        return BankKind::Gyokyo;
    }
    return BankKind::None;
}

bool CodeMayBeOfKind(std::string_view code, BankKind kind) {
    const BankKind of = KindOfBankCode(code);
    return kind == BankKind::None || of == kind ||
           (kind == BankKind::Trust && of == BankKind::Bank);
}

std::vector<std::string> EnglishNameCodes(std::string_view asciiCore, BankKind kind) {
    const std::string key = LatinReadingKey(asciiCore);
    std::vector<std::string> codes;
    if (key.empty()) {
        return codes;
    }
    for (const EnglishBankName& entry : EnglishBankNames) {
        const BankNameParts parts = SplitBankName(entry.name);
        if (LatinReadingKey(parts.core) == key &&
            (kind == BankKind::None || kind == parts.kind ||
             (parts.kind == BankKind::None && kind == BankKind::Bank)) &&
            std::find(codes.begin(), codes.end(), entry.code) == codes.end()) {
            codes.emplace_back(entry.code);
        }
    }
    return codes;
}
