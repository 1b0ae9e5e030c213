#pragma once

#include <string>
#include <string_view>
#include <vector>

/// A text a user reads, written once in UTF-8 where it is used and held in CP932, the program's
/// own encoding, once PrepareTexts has converted it. Define these at namespace scope only.
class Cp932Text {
public:
    /// Takes a literal (it must outlive the program) and puts it on the list PrepareTexts converts.
    explicit Cp932Text(std::string_view utf8);
    Cp932Text(const Cp932Text&) = delete;
    Cp932Text& operator=(const Cp932Text&) = delete;

    /// The text as the source writes it.
    std::string_view Utf8() const { return m_utf8; }
    /// The text in CP932; empty until PrepareTexts has run.
    const std::string& Cp932() const { return m_cp932; }
    /// The CP932 text, where the window's calls want one.
    operator const std::string&() const { return m_cp932; }

private:
    friend void PrepareTexts();

    std::string_view m_utf8;
    std::string m_cp932;
};

/// Every Cp932Text of the program, in the order they were defined.
const std::vector<Cp932Text*>& AllTexts();

/// Converts every Cp932Text, once; later calls do nothing. Throws EncodingError for a text CP932
/// cannot hold.
void PrepareTexts();

/// Start-up's first step: PrepareTexts, and when that fails the reason in an error box and on
/// standard error. False when the program cannot go on.
bool PrepareTextsOrExplain();
