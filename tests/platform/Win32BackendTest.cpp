// The Win32 backend under Wine, on the program's real window: keys as the message loop routes them
// (Enter, Tab, the focus characters, the accelerator, the arrows on a button), the input-method
// modes, the name and code boxes' typing and pasting, the grid's rows and copy, the boxes' seams
// and the desktop calls. Keys are posted to the focused control as the system would queue them;
// the backend's own loop hands them on.

// The system's headers first, as the backend has them.
#include "platform/win32/SystemApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Seams.h"
#include "platform/WinApi.h"
#include "platform/win32/Dpi.h"
#include "platform/win32/Peers.h"
#include "search/FileTime.h"
#include "tests/common/TempDir.h"
#include "text/Cp932.h"
#include "text/WideText.h"
#include "window/Main.h"
#include "window/MitsuketarouIcon.xpm"
#include "window/Texts.h"

namespace {

// Texts read from controls are CP932, so expected control texts pass through here. Boxes recorded
// by the dialog hook are compared with plain UTF-8 literals instead.
std::string Sjis(std::string_view utf8) {
    return Utf8ToCp932(utf8);
}

// The modifier keys held while a key is posted, as the thread's keyboard state.
void Hold(bool shift, bool control) {
    // The current state is read first, so keys other than Shift, Control and Alt keep theirs. 0x80
    // is the high bit that marks a key as down.
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_CONTROL] = control ? 0x80 : 0;
    keys[VK_MENU] = 0;
    ::SetKeyboardState(keys);
}

// Handling one message can post others, such as those of a focus change, so several rounds run
// before a test looks at the result.
void Settle() {
    for (int round = 0; round < 5; ++round) {
        ProcessMessages();
    }
}

// A key pressed in the focused control: down, and up, as the keyboard queues them.
void PressKey(UINT key, bool shift = false, bool control = false) {
    // A posted WM_KEYDOWN does not change the thread's key state, so the modifiers must be set
    // before the message is handled and stay set until the key is up again.
    Hold(shift, control);
    const HWND focus = ::GetFocus();
    ::PostMessageW(focus, WM_KEYDOWN, key, 1);
    // The key down is handled before the key up is posted, because it may move the focus. The key
    // up then goes to whichever control has the focus by then, as with a real keyboard.
    Settle();
    ::PostMessageW(::GetFocus(), WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    Settle();
    // Modifiers left down would change the meaning of the next key or character posted.
    Hold(false, false);
}

// Characters typed into the focused control.
void Type(std::wstring_view text) {
    // The focus is asked for again at each character and the queue settled after it, so a
    // character that moves the focus sends the next one to the new control.
    for (const wchar_t c : text) {
        ::PostMessageW(::GetFocus(), WM_CHAR, c, 1);
        Settle();
    }
}

// Runs each test on a freshly created main form, with boxes and beeps recorded through the hooks.
// Posted input needs the form shown and settled first, which SetUp sees to.
class Win32Window : public ::testing::Test {
protected:
    void SetUp() override {
        // Both hooks are in place before the application starts, so a box or beep during start-up
        // would be recorded too. They capture this, so TearDown has to empty them before the
        // fixture goes.
        SetDialogHook([this](const ShownDialog& dialog) { m_dialogs.push_back(dialog); });
        SetBeepHook([this] { ++m_beeps; });
        m_application.Initialize();
        PrepareTexts();
        m_application.SetTitle(ApplicationTitle);
        m_form = new TMainForm();
        m_form->Show();
        ::SetForegroundWindow(m_form->Handle());
        Settle();
    }
    void TearDown() override {
        // The form goes while the hooks are still set, so they still cover whatever its
        // destruction does.
        delete m_form;
        SetDialogHook({});
        SetBeepHook({});
    }

    TControl* Focused() const { return ControlOfWindow(::GetFocus()); }
    void Focus(TControl* control) {
        control->SetFocus();
        Settle();
    }

    // As a member it is destroyed after TearDown has run, so it outlives the form.
    TApplication m_application;
    TMainForm* m_form = nullptr;
    std::vector<ShownDialog> m_dialogs;
    // Counts up over the whole test. Table tests take the value before each case and compare the
    // difference.
    int m_beeps = 0;
};

// Nothing here sets the focus, so this checks where showing the form alone puts it.
TEST_F(Win32Window, FocusStartsInTheBankCodeBox) {
    EXPECT_EQ(Focused(), m_form->Edit1);
}

// The cases follow one ring: Edit1, Edit2, Edit3, Edit4, BitBtn2 and back to Edit1. Enter,
// apostrophe and parenthesis go forward, percent and ampersand back. These four signs have the
// codes of the arrow keys: % is 0x25 like VK_LEFT, & 0x26 like VK_UP, ' 0x27 like VK_RIGHT and (
// 0x28 like VK_DOWN.
TEST_F(Win32Window, FocusCharactersMoveAndAreNotTyped) {
    struct Case {
        const char* name;
        TControl* from;
        wchar_t character;
        TControl* to;
    };
    const Case cases[] = {
        {"Enter on", m_form->Edit1, L'\r', m_form->Edit2},
        {"Enter to the search button", m_form->Edit4, L'\r', m_form->BitBtn2},
        {"apostrophe on", m_form->Edit2, L'\'', m_form->Edit3},
        {"parenthesis on", m_form->Edit3, L'(', m_form->Edit4},
        {"percent back, round the end", m_form->Edit1, L'%', m_form->BitBtn2},
        {"ampersand back", m_form->Edit3, L'&', m_form->Edit2},
        {"Shift+Enter's character on the search button", m_form->BitBtn2, L'\r', m_form->Edit1},
        {"percent on the search button", m_form->BitBtn2, L'%', m_form->Edit4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own starting point, so a failed move does not upset the next case.
        Focus(c.from);
        Type(std::wstring(1, c.character));
        EXPECT_EQ(Focused(), c.to);
    }
    // Checked once after all the cases: a character that moved the focus but was typed as well
    // would still stand in one of the boxes.
    for (TEdit* edit : {m_form->Edit1, m_form->Edit2, m_form->Edit3, m_form->Edit4}) {
        EXPECT_EQ(edit->Text(), "");
    }
}

// Tab and the arrows walk different rings. From BitBtn2, Tab skips to Edit1 while Right stops at
// BitBtn3, which Tab leaves out.
TEST_F(Win32Window, KeysOnTheFormAndItsButtons) {
    struct Case {
        const char* name;
        TControl* from;
        UINT key;
        bool shift;
        TControl* to;
    };
    const Case cases[] = {
        {"Tab leaves out the clear and close buttons and the grid", m_form->BitBtn2, VK_TAB, false,
         m_form->Edit1},
        {"Shift+Tab round the start", m_form->Edit1, VK_TAB, true, m_form->BitBtn2},
        {"Right on a button counts every control", m_form->BitBtn2, VK_RIGHT, false,
         m_form->BitBtn3},
        {"Down as Right", m_form->BitBtn1, VK_DOWN, false, m_form->StringGrid1},
        {"Left on a button", m_form->BitBtn2, VK_LEFT, false, m_form->Edit4},
        {"Shift+Enter on the search button moves on", m_form->BitBtn2, VK_RETURN, true,
         m_form->Edit1},
        {"arrows in a box move the caret only", m_form->Edit2, VK_RIGHT, false, m_form->Edit2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Focus(c.from);
        PressKey(c.key, c.shift);
        EXPECT_EQ(Focused(), c.to);
    }
    EXPECT_TRUE(m_dialogs.empty()) << "no key above searched";
}

TEST_F(Win32Window, EnterPressesTheFocusedButton) {
    // No data file beside the test: the search fails, and its error box says so.
    Focus(m_form->BitBtn2);
    PressKey(VK_RETURN);
    // An assertion that ends the test, since the next lines index the first box.
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0].kind, ShownDialog::Kind::Error);
    EXPECT_EQ(m_dialogs[0].caption, "ミツケタロウ");
    EXPECT_EQ(m_dialogs[0].text, "ファイルが見つかりません.");
    // The failed search leaves the focus on the clear button, and the second Enter below relies on
    // that.
    EXPECT_EQ(Focused(), m_form->BitBtn3);
    EXPECT_EQ(m_form->Label8->Caption(), Sjis("0 件"));
    // Enter again, on the clear button: the focus goes back to the first box.
    PressKey(VK_RETURN);
    EXPECT_EQ(Focused(), m_form->Edit1);
    // Still the one box from the search, so clearing showed none.
    EXPECT_EQ(m_dialogs.size(), 1u);
}

TEST_F(Win32Window, TheAcceleratorClosesFromAButtonOrWithAlt) {
    Focus(m_form->Edit1);
    Type(L"c");
    EXPECT_EQ(m_form->Edit1->Text(), "c") << "in a box c is text";
    EXPECT_TRUE(m_form->Showing());
    ::PostMessageW(::GetFocus(), WM_SYSCHAR, L'c', 1 << 29);
    // Bit 29 in the message just posted is the context code, which tells that Alt was down.
    Settle();
    EXPECT_FALSE(m_form->Showing()) << "Alt+C closes from a box";
    // Closing left the form object alive, so the same form can be shown again for the button half
    // of the test.
    m_form->Show();
    Focus(m_form->BitBtn2);
    Type(L"C");
    EXPECT_FALSE(m_form->Showing()) << "C on a button closes";
}

TEST_F(Win32Window, InputMethodModes) {
    struct Case {
        TEdit* edit;
        bool open;
    };
    for (const Case& c : {Case{m_form->Edit1, false}, Case{m_form->Edit2, true},
                          Case{m_form->Edit3, false}, Case{m_form->Edit4, true}}) {
        // The mode is read only after the box has received the focus and the messages have
        // settled.
        Focus(c.edit);
        const HWND window = WindowOf(c.edit);
        const HIMC context = ::ImmGetContext(window);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(::ImmGetOpenStatus(context) != FALSE, c.open);
        // The conversion mode is checked only where the input method is open.
        if (c.open) {
            DWORD conversion = 0, sentence = 0;
            ASSERT_TRUE(::ImmGetConversionStatus(context, &conversion, &sentence));
            // The mask keeps three bits and expects two: native and katakana set, full shape
            // clear. Other mode bits, such as romaji input, may have either value.
            EXPECT_EQ(conversion & (IME_CMODE_NATIVE | IME_CMODE_KATAKANA | IME_CMODE_FULLSHAPE),
                      static_cast<DWORD>(IME_CMODE_NATIVE | IME_CMODE_KATAKANA))
                << "half-width katakana";
        }
        ::ImmReleaseContext(window, context);
    }
}

// Types each text one character at a time and reads the box while it still has the focus, so
// letters not yet turned into kana are part of what is compared.
TEST_F(Win32Window, NameBoxesTakeRomajiAndCodeBoxesDigits) {
    struct Case {
        const char* name;
        // A pointer to member, applied to the fixture's form in the loop.
        TEdit* TMainForm::*edit;
        std::wstring typed;
        const char* text;  // UTF-8
        int beeps;
    };
    // For "sh\bho" the backspace removes the pending h and leaves s; h and o then complete sho,
    // which gives ｼｮ. In "ko\b" the letters have already become one kana, so the backspace removes
    // that and the box is empty. An n at the end reads as ﾝ, but a k at the end stays k.
    const Case cases[] = {
        {"romaji resolves as it is typed", &TMainForm::Edit4, L"shinjuku", "ｼﾝｼﾞｭｸ", 0},
        {"a pending letter resolves as typed", &TMainForm::Edit4, L"shinjuk", "ｼﾝｼﾞｭk", 0},
        {"a trailing n resolves", &TMainForm::Edit2, L"honten", "ﾎﾝﾃﾝ", 0},
        {"backspace takes back a pending letter", &TMainForm::Edit2, L"sh\bho", "ｼｮ", 0},
        {"backspace with none pending takes a character", &TMainForm::Edit2, L"ko\b", "", 0},
        {"hiragana becomes half-width", &TMainForm::Edit2, L"みずほ", "ﾐｽﾞﾎ", 0},
        {"capitals stay Latin", &TMainForm::Edit2, L"JR", "JR", 0},
        {"full-width digits in a code box", &TMainForm::Edit1, L"０００５", "0005", 0},
        {"a character CP932 cannot hold", &TMainForm::Edit3, L"1\u20ac2", "12", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEdit* edit = m_form->*c.edit;
        // Several cases share a box, so the text of the one before is cleared first.
        edit->SetText({});
        Focus(edit);
        const int beeps = m_beeps;
        Type(c.typed);
        EXPECT_EQ(edit->Text(), Sjis(c.text));
        EXPECT_EQ(m_beeps - beeps, c.beeps);
    }
}

void PutOnClipboard(const std::wstring& text) {
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    // The clipboard needs movable memory, and the extra character is the terminating zero.
    // SetClipboardData hands the block to the system, so it is not freed here.
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(::GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    ::SetClipboardData(CF_UNICODETEXT, memory);
    ::CloseClipboard();
}

// Gives an empty string when the clipboard cannot be opened or holds no Unicode text.
std::wstring ClipboardText() {
    std::wstring text;
    if (::OpenClipboard(nullptr)) {
        if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
            // The text is copied while the memory is locked. The handle still belongs to the
            // clipboard and must not be freed.
            text = static_cast<const wchar_t*>(::GlobalLock(data));
            ::GlobalUnlock(data);
        }
        ::CloseClipboard();
    }
    return text;
}

// Text from outside the box goes in by the box's rules: a paste takes its first line, and text
// another program sets with WM_SETTEXT (as UI Automation sets a value) replaces the whole text
// as a paste of it would, pending letters and all; never a character CP932 cannot hold.
TEST_F(Win32Window, TextFromOutsideGoesInByTheBoxRules) {
    enum class Way { Paste, SetText };
    struct Case {
        const char* name;
        Way way;
        TEdit* TMainForm::*edit;
        std::wstring text;
        const char* shown;
        int beeps;
    };
    const Case cases[] = {
        {"pasted: trimmed, kana made half-width", Way::Paste, &TMainForm::Edit2, L"  ミズホ\t",
         "ﾐｽﾞﾎ", 0},
        {"pasted: a second line is left out, with a beep", Way::Paste, &TMainForm::Edit4,
         L"ﾎﾝﾃﾝ\r\nｼﾃﾝ", "ﾎﾝﾃﾝ", 1},
        {"pasted: a code as its digits", Way::Paste, &TMainForm::Edit3, L" ００１ ", "001", 0},
        {"set: hiragana in the bank-name box", Way::SetText, &TMainForm::Edit2, L"みずほ", "ﾐｽﾞﾎ",
         0},
        {"set: romaji in the branch-name box", Way::SetText, &TMainForm::Edit4, L"honten", "ﾎﾝﾃﾝ",
         0},
        {"set: an emoji left out with a beep", Way::SetText, &TMainForm::Edit4, L"ﾎﾝ😀ﾃﾝ", "ﾎﾝﾃﾝ",
         1},
        {"set: full-width digits in the bank-code box", Way::SetText, &TMainForm::Edit1,
         L"０００５", "0005", 0},
        {"set: a code box keeps no emoji either", Way::SetText, &TMainForm::Edit3, L"0😀01", "001",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEdit* edit = m_form->*c.edit;
        if (c.way == Way::Paste) {
            edit->SetText({});
            Focus(edit);
            PutOnClipboard(c.text);
        } else {
            edit->SetText(Sjis("ｼﾃﾝ"));
            Focus(edit);
            Type(L"ka");  // a pending letter too: the set text replaces it
        }
        const int beeps = m_beeps;
        if (c.way == Way::Paste) {
            ::SendMessageW(WindowOf(edit), WM_PASTE, 0, 0);
        } else {
            EXPECT_TRUE(::SendMessageW(WindowOf(edit), WM_SETTEXT, 0,
                                       reinterpret_cast<LPARAM>(c.text.c_str())));
        }
        EXPECT_EQ(edit->Text(), Sjis(c.shown));
        EXPECT_EQ(m_beeps - beeps, c.beeps);
    }
    // The program's own text goes in as it is.
    m_form->Edit2->SetText(Sjis("ﾐｽﾞﾎ"));
    EXPECT_EQ(m_form->Edit2->Text(), Sjis("ﾐｽﾞﾎ"));
}

TEST_F(Win32Window, GridRowsSelectionAndCopy) {
    TStringGrid* grid = m_form->StringGrid1;
    const HWND list = WindowOf(grid);
    // Row 0 has six cells and the other rows four. The last two lie beyond the four columns
    // measured below, yet the copy must include them.
    grid->SetRowCells(0, {"0001", Sjis("ﾐｽﾞﾎ"), "001", Sjis("ﾄｳｷﾖｳｴｲｷﾞﾖｳﾌﾞ"), Sjis("みずほ"),
                          Sjis("東京営業部")});
    grid->SetRowCells(1, {"0005", Sjis("ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ"), "001", Sjis("ﾎﾝﾃﾝ")});
    grid->SetRowCells(2, {"0009", Sjis("ﾐﾂｲｽﾐﾄﾓ"), "002", Sjis("ｼﾝｼﾞﾕｸ")});
    grid->SetRowCount(3);
    Settle();
    EXPECT_EQ(ListView_GetItemCount(list), 3);
    RECT row{};
    ASSERT_TRUE(ListView_GetItemRect(list, 0, &row, LVIR_BOUNDS));
    EXPECT_EQ(row.bottom - row.top, 21) << "20 pixels and the line below";
    for (int col = 0; col < 4; ++col) {
        // Even columns are 40 wide and odd ones 103.
        EXPECT_EQ(grid->ColWidths(col), (col % 2 == 0) ? 40 : 103);
    }
    // The list view's texts are the grid's, for whoever reads it.
    wchar_t cell[64] = {};
    ListView_GetItemText(list, 1, 3, cell, 64);
    EXPECT_EQ(std::wstring(cell), L"ﾎﾝﾃﾝ");

    // Rows 0 and 2 are selected and row 1 is not, so the copy has to skip a row in the middle.
    ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetItemState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
    Focus(grid);
    // A known text goes in first, so a copy that did nothing cannot pass on what was there before.
    PutOnClipboard(L"untouched");
    PressKey('C', false, true);
    // Cells are joined by tabs and each row ends in CR LF, the last one too. Row 2 gets no tabs
    // for the two cells it lacks.
    EXPECT_EQ(
        ClipboardText(),
        L"0001\tﾐｽﾞﾎ\t001\tﾄｳｷﾖｳｴｲｷﾞﾖｳﾌﾞ\tみずほ\t東京営業部\r\n0009\tﾐﾂｲｽﾐﾄﾓ\t002\tｼﾝｼﾞﾕｸ\r\n");

    // Selects all three rows, so that the new row count below has a selection to drop.
    PressKey('A', false, true);
    EXPECT_EQ(ListView_GetSelectedCount(list), 3u);
    // A new set of rows drops the selection, which would lie over other rows now.
    grid->SetRowCount(2);
    EXPECT_EQ(ListView_GetSelectedCount(list), 0u);
    EXPECT_EQ(ListView_GetItemCount(list), 2);
    PutOnClipboard(L"untouched");
    PressKey('C', false, true);
    EXPECT_EQ(ClipboardText(), L"untouched") << "nothing selected, nothing copied";
}

TEST_F(Win32Window, TheScreenCursorHoldsForEveryControl) {
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_WAIT));
    Screen->SetCursor(crHandPoint);
    ::SetCursor(nullptr);
    // The cursor was just cleared, so a hand found below must come from the box's answer to
    // WM_SETCURSOR, not from setting the screen cursor.
    const HWND edit = WindowOf(m_form->Edit1);
    // A true result tells the system that the cursor is dealt with. The lParam holds the hit area
    // in its low word and the mouse message in its high word.
    EXPECT_TRUE(::SendMessageW(edit, WM_SETCURSOR, reinterpret_cast<WPARAM>(edit),
                               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
    Screen->SetCursor(crDefault);
    EXPECT_FALSE(::SendMessageW(m_form->Handle(), WM_SETCURSOR,
                                reinterpret_cast<WPARAM>(m_form->Handle()),
                                MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)))
        << "the window's own cursor again";
}

// Handles messages until done says so, for at most 10 s of the clock (Wine on a loaded machine
// may take its time); false when the deadline passed first.
bool SettleUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        Settle();
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        ::Sleep(20);
    }
}

TEST_F(Win32Window, TheHandShowsOverTheCreditLineUntilThePointerLeavesIt) {
    // The pointer moved as a mouse moves it: through the system's input queue.
    const auto pointTo = [&](int x, int y) {
        POINT at{x, y};
        ::ClientToScreen(m_form->Handle(), &at);
        INPUT move{};
        move.type = INPUT_MOUSE;
        // Absolute mouse input runs from 0 to 65535 across the primary screen, whatever its size.
        // On a screen 1024 pixels wide, x = 100 becomes 100 * 65535 / 1023, about 6406.
        move.mi.dx = ::MulDiv(at.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
        move.mi.dy = ::MulDiv(at.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
        move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        ::SendInput(1, &move, sizeof move);
    };
    pointTo(300, 250);  // over the grid
    // Starting from the default cursor shows that the hand below comes from entering the label.
    // Without this start the later steps prove nothing, so the test ends here on failure.
    ASSERT_TRUE(SettleUntil([] { return Screen->Cursor() == crDefault; }));
    pointTo(150, 398);  // over the credit line
    EXPECT_TRUE(SettleUntil([] { return Screen->Cursor() == crHandPoint; }));
    pointTo(310, 398);  // the window beside it
    EXPECT_TRUE(SettleUntil([] { return Screen->Cursor() == crDefault; }))
        << "leaving the label gives the default cursor back";
    pointTo(150, 398);
    EXPECT_TRUE(SettleUntil([] { return Screen->Cursor() == crHandPoint; }));
    // Unlike the move to 310, this one ends outside the window, where mouse moves no longer reach
    // it, so the leaving itself has to be noticed.
    pointTo(150, 420);  // off the window, below it
    EXPECT_TRUE(SettleUntil([] { return Screen->Cursor() == crDefault; }))
        << "leaving the window gives the default cursor back";
}

TEST_F(Win32Window, BoxesGoThroughTheirSeam) {
    // The message is passed without a full stop and the box shows one at its end. The text given
    // to MessageDlg comes through unchanged.
    m_application.ShowException(std::runtime_error(Sjis("'1a' は整数ではありません")));
    MessageDlg(Sjis("このデータは実際には使用できませんのでご注意ください。"), mtInformation, mbOK,
               0);
    ASSERT_EQ(m_dialogs.size(), 2u);
    EXPECT_EQ(m_dialogs[0].kind, ShownDialog::Kind::Error);
    EXPECT_EQ(m_dialogs[0].caption, "ミツケタロウ");
    EXPECT_EQ(m_dialogs[0].text, "'1a' は整数ではありません.");
    EXPECT_EQ(m_dialogs[1].kind, ShownDialog::Kind::Information);
    EXPECT_EQ(m_dialogs[1].caption, "情報");
    EXPECT_EQ(m_dialogs[1].text, "このデータは実際には使用できませんのでご注意ください。");
}

// The client area of a window as it is on the screen, one 0x00RRGGBB value a pixel, top row
// first; written as a BMP file into MITSUKETAROU_LOOK_SHOTS (when set) under name.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;
    RgbColor At(int x, int y) const {
        const DWORD p = pixels[static_cast<std::size_t>(y * width + x)];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                static_cast<int>(p & 0xFF)};
    }
};

Shot TakeShot(HWND window, const char* name) {
    ::RedrawWindow(window, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT client{};
    ::GetClientRect(window, &client);
    Shot shot;
    shot.width = client.right;
    shot.height = client.bottom;
    shot.pixels.resize(static_cast<std::size_t>(shot.width * shot.height));
    // From the screen, where the window stands: what the user sees.
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    const HDC dc = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(dc);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(dc, shot.width, shot.height);
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, shot.width, shot.height, dc, origin.x, origin.y, SRCCOPY);
    ::SelectObject(memory, old);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = shot.width;
    format.bmiHeader.biHeight = -shot.height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(shot.height), shot.pixels.data(), &format,
                DIB_RGB_COLORS);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, dc);
    if (const char* folder = std::getenv("MITSUKETAROU_LOOK_SHOTS")) {
        const std::string path = std::string(folder) + "/" + name + ".bmp";
        if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
            const DWORD bits = static_cast<DWORD>(shot.pixels.size() * 4);
            BITMAPFILEHEADER header{0x4D42, 0, 0, 0,
                                    sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
            header.bfSize = header.bfOffBits + bits;
            std::fwrite(&header, sizeof header, 1, file);
            std::fwrite(&format.bmiHeader, sizeof format.bmiHeader, 1, file);
            std::fwrite(shot.pixels.data(), 1, bits, file);
            std::fclose(file);
        }
    }
    return shot;
}

// The place of a control's window in its form's client area.
RECT PlaceOf(const TControl* control) {
    RECT place{};
    ::GetWindowRect(WindowOf(control), &place);
    ::MapWindowPoints(nullptr, ::GetParent(WindowOf(control)), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// The pixel in place furthest from background, as a contrast ratio; and the columns with ink.
double DrawnContrast(const Shot& shot, const RECT& place, RgbColor background, int* firstInk,
                     int* lastInk) {
    double best = 1.0;
    *firstInk = place.right;
    *lastInk = place.left - 1;
    for (int y = std::max(0L, place.top); y < std::min<long>(shot.height, place.bottom); ++y) {
        for (int x = std::max(0L, place.left); x < std::min<long>(shot.width, place.right); ++x) {
            const double contrast = ContrastRatio(shot.At(x, y), background);
            best = std::max(best, contrast);
            if (contrast > 1.5) {
                *firstInk = std::min(*firstInk, x);
                *lastInk = std::max(*lastInk, x);
            }
        }
    }
    return best;
}

// The captions and the credit line on the desktop's button face, light or dark (a high-contrast
// theme): read at 4.5:1 at least on the screen's pixels, the design's navy and gray kept where
// they read; no label cut at the window's bottom; the count whole, between 検索条件入力 and the
// search button.
TEST_F(Win32Window, CaptionsReadAndFitOnTheButtonFace) {
    struct Case {
        const char* name;
        COLORREF face;
        const char* count;
    };
    const Case cases[] = {
        {"light", RGB(0xF0, 0xF0, 0xF0), "28944 件"},
        {"dark", RGB(0x35, 0x35, 0x35), "9999999 件"},
        {"black", RGB(0x00, 0x00, 0x00), "0 件"},
    };
    const int element = COLOR_BTNFACE;
    const COLORREF original = ::GetSysColor(element);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::SetSysColors(1, &element, &c.face);
        auto* form = new TMainForm();
        form->Label8->SetCaption(Sjis(c.count));
        form->Label6->SetVisible(true);
        form->Label8->SetVisible(true);
        form->Show();
        ::SetForegroundWindow(form->Handle());
        Settle();
        ::UpdateWindow(form->Handle());
        Settle();
        const Shot shot = TakeShot(form->Handle(), c.name);
        const RgbColor face{GetRValue(c.face), GetGValue(c.face), GetBValue(c.face)};
        struct Caption {
            const char* name;
            TLabel* label;
            RgbColor design;
        };
        const Caption captions[] = {
            {"検索条件入力", form->Label1, {0x00, 0x00, 0x80}},
            {"検索結果", form->Label6, {0x00, 0x00, 0x80}},
            {"the count", form->Label8, {0x00, 0x00, 0x80}},
            {"the credit line", form->Label7, {0x80, 0x80, 0x80}},
        };
        RECT client{};
        ::GetClientRect(form->Handle(), &client);
        for (const Caption& caption : captions) {
            SCOPED_TRACE(caption.name);
            const RECT place = PlaceOf(caption.label);
            const COLORREF set = PeerOf(caption.label).textColor;
            const RgbColor text{GetRValue(set), GetGValue(set), GetBValue(set)};
            int firstInk = 0, lastInk = 0;
            const double drawn = DrawnContrast(shot, place, face, &firstInk, &lastInk);
            std::printf("%s %s: #%02x%02x%02x, %.2f:1 as set, %.2f:1 drawn\n", c.name, caption.name,
                        text.red, text.green, text.blue, ContrastRatio(text, face), drawn);
            EXPECT_GE(ContrastRatio(text, face), LeastTextContrast);
            EXPECT_GE(drawn, LeastTextContrast);
            if (ContrastRatio(caption.design, face) >= LeastTextContrast) {
                EXPECT_EQ(text, caption.design);
            }
            // The same hue: blue stays blue (no red or green above it), gray stays gray.
            if (caption.design.blue > caption.design.red) {
                EXPECT_GT(text.blue, std::max(text.red, text.green));
            } else {
                EXPECT_TRUE(text.red == text.green && text.green == text.blue);
            }
            EXPECT_GE(place.top, 0);
            EXPECT_LE(place.bottom, client.bottom) << "cut at the window's bottom";
            if (caption.label == form->Label8 && place.right - place.left > Scaled(48)) {
                // A count grown to its width stands on one line: ink from end to end.
                EXPECT_LE(firstInk, place.left + 2);
                EXPECT_GE(lastInk, place.right - 3);
            }
        }
        const RECT count = PlaceOf(form->Label8);
        const RECT conditions = PlaceOf(form->Label1);
        const RECT search = PlaceOf(form->BitBtn2);
        EXPECT_GT(count.left, conditions.right) << "touching 検索条件入力";
        EXPECT_LT(count.right, search.left) << "touching the search button";
        delete form;
    }
    ::SetSysColors(1, &element, &original);
}

// The window scales by the system's DPI, as it declares itself DPI-aware: its client area, every
// control's place and the fonts by dpi / 96 (1.5 at 144 dpi); the grid's four columns stay
// within its client area beside the vertical scroll bar, so no horizontal scroll bar appears
// and the end of 支店名 stays in sight. Runs at 96 dpi and, as its own test, at 144 dpi.
TEST_F(Win32Window, LayoutScalesWithTheDpi) {
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    std::printf("%d dpi\n", dpi);
    const auto scaled = [dpi](int design) { return ::MulDiv(design, dpi, 96); };
    RECT client{};
    ::GetClientRect(m_form->Handle(), &client);
    EXPECT_EQ(client.right, scaled(331));
    EXPECT_EQ(client.bottom, scaled(404));
    struct Place {
        const char* name;
        TControl* control;
        int left, top, width, height;
    };
    const Place places[] = {
        {"Edit1", m_form->Edit1, 10, 32, 41, 20},
        {"Edit2", m_form->Edit2, 50, 32, 106, 20},
        {"Edit3", m_form->Edit3, 155, 32, 42, 20},
        {"Edit4", m_form->Edit4, 196, 32, 105, 20},
        {"BitBtn2", m_form->BitBtn2, 142, 2, 62, 28},
        {"BitBtn3", m_form->BitBtn3, 204, 2, 62, 28},
        {"BitBtn1", m_form->BitBtn1, 266, 2, 62, 28},
        {"Shape1", m_form->Shape1, 10, 54, 290, 16},
        {"StringGrid1", m_form->StringGrid1, 9, 72, 311, 317},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        const RECT at = PlaceOf(place.control);
        EXPECT_EQ(at.left, scaled(place.left));
        EXPECT_EQ(at.top, scaled(place.top));
        EXPECT_EQ(at.right, scaled(place.left + place.width));
        EXPECT_EQ(at.bottom, scaled(place.top + place.height));
    }
    LOGFONTW font{};
    const auto editFont =
        reinterpret_cast<HFONT>(::SendMessageW(WindowOf(m_form->Edit1), WM_GETFONT, 0, 0));
    ::GetObjectW(editFont, sizeof font, &font);
    EXPECT_EQ(-font.lfHeight, scaled(12));
    // The grid as the program sets it, full of rows: its columns fit beside the scroll bar.
    TStringGrid* grid = m_form->StringGrid1;
    EXPECT_EQ(grid->ColWidths(1), 103);
    EXPECT_EQ(grid->DefaultRowHeight(), 20);
    const std::string bank = Sjis("ﾐｽﾞﾎ"), branch = Sjis("ﾄｳｷﾖｳｴｷﾏｴｼﾕﾂﾁﾖｳｼﾖ");
    for (int row = 0; row < 200; ++row) {
        grid->SetRowCells(row, {"0001", bank, std::to_string(100 + row), branch});
    }
    grid->SetRowCount(200);
    Settle();
    const HWND list = WindowOf(grid);
    RECT inside{};
    ::GetClientRect(list, &inside);
    int columns = 0;
    for (int col = 0; col < 4; ++col) {
        columns += ListView_GetColumnWidth(list, col);
    }
    EXPECT_LE(columns, inside.right) << "the last column goes under the scroll bar";
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    ASSERT_TRUE(::GetScrollBarInfo(list, OBJID_VSCROLL, &bar));
    EXPECT_FALSE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE) << "200 rows and no vertical bar";
    ASSERT_TRUE(::GetScrollBarInfo(list, OBJID_HSCROLL, &bar));
    EXPECT_TRUE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE) << "a horizontal scroll bar";
}

TEST_F(Win32Window, TheIconIsTheProgramsPicture) {
    m_application.SetIcon(MitsuketarouIcon);
    const auto icon =
        reinterpret_cast<HICON>(::SendMessageW(m_form->Handle(), WM_GETICON, ICON_BIG, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    BITMAP shape{};
    ::GetObjectW(info.hbmColor, sizeof shape, &shape);
    ASSERT_EQ(shape.bmWidth, 32) << "drawn at the icon size, 32 x 32 here";
    // Its pixels as 32-bit colours, top row first, and its mask.
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = 32;
    format.bmiHeader.biHeight = -32;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    std::vector<DWORD> colour(32 * 32), mask(32 * 32);
    const HDC dc = ::GetDC(nullptr);
    ASSERT_EQ(::GetDIBits(dc, info.hbmColor, 0, 32, colour.data(), &format, DIB_RGB_COLORS), 32);
    ASSERT_EQ(::GetDIBits(dc, info.hbmMask, 0, 32, mask.data(), &format, DIB_RGB_COLORS), 32);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    // Row 0 is blank ("None": transparent); row 6 starts "  kyy": black, then yellow.
    EXPECT_EQ(colour[0] >> 24, 0u);
    EXPECT_EQ(mask[0] & 0xFFFFFF, 0xFFFFFFu) << "transparent in the mask";
    EXPECT_EQ(colour[6 * 32 + 2], 0xFF000000u) << "black, opaque";
    EXPECT_EQ(mask[6 * 32 + 2] & 0xFFFFFF, 0u);
    EXPECT_EQ(colour[6 * 32 + 3], 0xFFFFFF00u) << "yellow";
}

TEST(Win32Desktop, ShellOpensOnlyAFileWithTheVerbOpen) {
    std::vector<std::string> opened;
    // The hook stands in for the opening, so the test sees the address passed on. It refers to a
    // local vector and is therefore emptied before the test ends.
    SetOpenUrlHook([&](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    struct Case {
        const char* operation;
        const char* file;
        const char* parameters;
        const char* directory;
        bool taken;
    };
    const std::string path = "C:\\ミツケタロウ\\about.html";
    // Null and empty parameters count the same. The verb must match in case, and parameters, a
    // directory or an empty file name cause a refusal.
    const Case cases[] = {
        {"Open", path.c_str(), nullptr, nullptr, true},
        {"Open", path.c_str(), "", "", true},
        {"open", path.c_str(), nullptr, nullptr, false},
        {"Open", path.c_str(), "--flag", nullptr, false},
        {"Open", path.c_str(), nullptr, "C:\\", false},
        {"Open", "", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.file);
        // Cleared for each case, so a refused call also shows that the hook was not reached.
        opened.clear();
        EXPECT_EQ(ShellSucceeded(ShellExecuteA(nullptr, c.operation, c.file, c.parameters,
                                               c.directory, SW_SHOWNORMAL)),
                  c.taken);
        EXPECT_EQ(opened, c.taken ? std::vector<std::string>{path} : std::vector<std::string>{});
    }
    SetOpenUrlHook({});
    // Each call breaks one condition: no window, an lParam other than 0, another message. The
    // desktop window is a real one, so the last two are refused for their arguments.
    EXPECT_FALSE(PostMessageA(nullptr, WM_NEXTDLGCTL, 0, 0));
    EXPECT_FALSE(PostMessageA(::GetDesktopWindow(), WM_NEXTDLGCTL, 0, 1)) << "lParam 0 only";
    EXPECT_FALSE(PostMessageA(::GetDesktopWindow(), WM_CLOSE, 0, 0)) << "WM_NEXTDLGCTL only";
}

TEST(Win32Desktop, FileAgeIsTheLastWriteTimeInLocalTime) {
    TempDir folder;
    const std::string file = folder.Write("日本語のフォルダー.csv", "0001,x,001,y\r\n");
    // A local wall-clock time, turned into the file's time as the system keeps it (UTC).
    const SYSTEMTIME local{2026, 12, 2, 1, 9, 30, 44, 0};
    // In the SYSTEMTIME above, the third value is the day of the week: 2 is Tuesday and the 1
    // after it is the day, so the date is 1 December 2026.
    SYSTEMTIME utc{};
    // The null zone means the one the system is set to, so the test does not depend on where it
    // runs.
    ASSERT_TRUE(::TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
    FILETIME when{};
    ASSERT_TRUE(::SystemTimeToFileTime(&utc, &when));
    const HANDLE handle =
        ::CreateFileW(WideFromUtf8(file).c_str(), FILE_WRITE_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // Only the last write time is set. Creation and access times keep their values, so an age
    // taken from either would not match.
    ASSERT_TRUE(::SetFileTime(handle, nullptr, nullptr, &when));
    ::CloseHandle(handle);
    // PackDateTime takes no day of the week, so the day follows the month directly here.
    EXPECT_EQ(FileAge(file), PackDateTime({2026, 12, 1, 9, 30, 44}));
    // A folder exists and has a write time too, yet gives -1 just like a missing file.
    EXPECT_EQ(FileAge(folder.Path()), -1) << "a folder";
    EXPECT_EQ(FileAge(folder.File("missing.csv")), -1);
}

}  // namespace
