/*
 * Constructors add each text's address to one shared list, which a later pass walks to fill in the
 * CP932 forms. A wrapper turns an exception from that pass into a false result.
 */
#include "window/Texts.h"

#include <cstdio>
#include <exception>
#include <string>

#include "platform/Dialogs.h"
#include "text/Cp932.h"

namespace {

std::vector<Cp932Text*>& Registry() {
    // Created on first use, so globals in different source files can register in whatever order
    // they are constructed.
    static std::vector<Cp932Text*> texts;
    return texts;
}

bool& Prepared() {
    static bool prepared = false;
    return prepared;
}

}  // namespace

Cp932Text::Cp932Text(std::string_view utf8) : m_utf8(utf8) {
    Registry().push_back(this);
}

const std::vector<Cp932Text*>& AllTexts() {
    return Registry();
}

void PrepareTexts() {
    if (Prepared()) {
        return;
    }
    for (Cp932Text* text : Registry()) {
        text->m_cp932 = Utf8ToCp932(text->m_utf8);
    }
    // Set last: after a throw midway, another call starts over from the first text.
    Prepared() = true;
}

bool PrepareTextsOrExplain() {
    try {
        PrepareTexts();
        return true;
    } catch (const std::exception& error) {
        // The texts are not all converted, the title perhaps among them: this report is made
        // from UTF-8 alone.
        const std::string text = std::string("ミツケタロウを起動できません。\n") + error.what();
        std::fprintf(stderr, "%s\n", text.c_str());
        ShowErrorBoxUtf8("ミツケタロウ", text);
        return false;
    }
}
