#include "window/Main.h"

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Dialogs.h"
#include "platform/ScopeExit.h"
#include "search/CapitalsReading.h"
#include "search/DataFile.h"
#include "search/History.h"
#include "search/Matching.h"
#include "search/SampleData.h"
#include "search/SearchRun.h"
#include "search/YuchoAccount.h"
#include "text/ConditionInput.h"
#include "text/Cp932.h"
#include "window/Texts.h"

TMainForm* MainForm = nullptr;

Cp932Text ApplicationTitle{"ミツケタロウ"};

namespace {

// The window's texts, as users read them; held in CP932 from start-up on.
Cp932Text FormCaption{"ミツケタロウ Ver2.3"};
Cp932Text UiFont{"ＭＳ Ｐゴシック"};
Cp932Text ConditionsCaption{"検索条件入力"};
Cp932Text BankCodeHeading{"銀行C"};
Cp932Text BankNameHeading{"銀行名"};
Cp932Text BranchCodeHeading{"支店C"};
Cp932Text BranchNameHeading{"支店名"};
Cp932Text CreditLine{"(C) ミツケタロウ開発チーム"};
Cp932Text CreditHint{"作者ホームページを表示します"};
Cp932Text HomePageFailure{
    "作者ホームページを開けませんでした。\nブラウザーで次のページを開いてください:"};
Cp932Text ResultsCaption{"検索結果"};
Cp932Text CountDesignText{"99,999 件"};
Cp932Text SearchCaption{"検索開始"};
Cp932Text ClearCaption{"条件消去"};
Cp932Text CloseCaption{"閉じる(&C)"};
Cp932Text CountSuffix{" 件"};
Cp932Text SampleDataNotice{"このデータは実際には使用できませんのでご注意ください。"};
Cp932Text NoteName{"検索の補足"};
Cp932Text NoteSeparator{" / "};
Cp932Text MoreGoneCodes{"ほか %d 件"};

// The most gone codes the note spells out; the rest are counted.
constexpr std::size_t MaxNotedGoneCodes = 10;

// What a ゆうちょ account becomes for a transfer, as the note shows it (UTF-8).
std::string YuchoNote(const YuchoAccount& account) {
    return "ゆうちょ 記号 " + account.symbol + " 番号 " + account.number + " → 店番 " +
           account.branchCode + "　" + account.accountType + "　" + account.accountNumber;
}

// The count in plain digits, no grouping, and the counter word.
std::string CountText(int count) {
    return std::to_string(count) + CountSuffix.Cp932();
}

TLabel* MakeLabel(TForm* parent, int left, int top, int width, int height,
                  const std::string& caption) {
    auto* label = new TLabel(parent);
    label->SetBounds(left, top, width, height);
    label->SetCaption(caption);
    return label;
}

TShape* MakeShape(TForm* parent, int left, int top, int width, int height) {
    auto* shape = new TShape(parent);
    shape->SetBounds(left, top, width, height);
    shape->SetShape(stRectangle);
    shape->SetBrushColor(clBtnFace);
    return shape;
}

TEdit* MakeEdit(TForm* parent, int left, int top, int width, TImeMode imeMode,
                const std::string& heading) {
    auto* edit = new TEdit(parent);
    edit->SetBounds(left, top, width, 20);
    edit->SetImeMode(imeMode);
    edit->SetTabStop(true);
    edit->SetAccessibleName(heading);
    return edit;
}

TBitBtn* MakeButton(TForm* parent, int left, const std::string& caption, bool tabStop) {
    auto* button = new TBitBtn(parent);
    button->SetBounds(left, 2, 62, 28);
    button->SetCaption(caption);
    button->SetTabStop(tabStop);
    return button;
}

}  // namespace

TMainForm::TMainForm() {
    // Start-up has converted the texts already; a window made without it (in a test) does it here.
    PrepareTexts();
    SetCaption(FormCaption);
    SetClientSize(331, 404);
    SetBorderStyle(bsSingle);
    SetPosition(poScreenCenter);
    SetColor(clBtnFace);
    SetFont(MakeFont(UiFont, 12, SHIFTJIS_CHARSET), clWindowText);

    Label1 = MakeLabel(this, 10, 16, 72, 12, ConditionsCaption);
    Label1->SetFont(MakeFont(UiFont, 12, SHIFTJIS_CHARSET), clNavy);
    Shape1 = MakeShape(this, 10, 54, 290, 16);
    Shape2 = MakeShape(this, 50, 54, 106, 16);
    Shape3 = MakeShape(this, 196, 54, 105, 16);
    Label2 = MakeLabel(this, 14, 56, 32, 12, BankCodeHeading);
    Label2->SetAlignment(taCenter);
    Label3 = MakeLabel(this, 86, 56, 36, 12, BankNameHeading);
    Label3->SetAlignment(taCenter);
    Label3->SetAutoSize(true);
    Label4 = MakeLabel(this, 160, 56, 32, 12, BranchCodeHeading);
    Label4->SetAlignment(taCenter);
    Label5 = MakeLabel(this, 224, 56, 36, 12, BranchNameHeading);
    Label5->SetAlignment(taCenter);
    Label5->SetAutoSize(true);
    Label7 = MakeLabel(this, 88, 392, 159, 12, CreditLine);
    Label7->SetFont(MakeFont(UiFont, 12, SHIFTJIS_CHARSET), clGray);
    Label7->SetHint(CreditHint);
    Label7->OnClick = [this](TObject* sender) { Label7Click(sender); };
    Label7->OnMouseMove = [this](TObject* sender) { Label7MouseMove(sender); };
    ExposeAsLink(Label7);
    Label6 = MakeLabel(this, 92, 6, 44, 11, ResultsCaption);
    Label6->SetFont(MakeFont(UiFont, 11, SHIFTJIS_CHARSET), clNavy);
    Label6->SetVisible(false);
    // The count ends 4 pixels right of its design place, a pixel before the search button, and
    // never reaches into 検索条件入力: a count of seven digits and 件 fits between the two.
    Label8 = MakeLabel(this, 92, 18, 48, 12, CountDesignText);
    Label8->SetAlignment(taRightJustify);
    Label8->SetRoom(10 + 72 + 1, 142 - 2);
    Label8->SetFont(MakeFont(UiFont, 11, SHIFTJIS_CHARSET), clNavy);
    Label8->SetVisible(false);
    ExposeAsStatus(Label8);

    Edit1 = MakeEdit(this, 10, 32, 41, imClose, BankCodeHeading);
    Edit2 = MakeEdit(this, 50, 32, 106, imSKata, BankNameHeading);
    Edit3 = MakeEdit(this, 155, 32, 42, imClose, BranchCodeHeading);
    Edit4 = MakeEdit(this, 196, 32, 105, imSKata, BranchNameHeading);

    BitBtn2 = MakeButton(this, 142, SearchCaption, true);
    BitBtn3 = MakeButton(this, 204, ClearCaption, false);
    BitBtn1 = MakeButton(this, 266, CloseCaption, false);
    for (TEdit* edit : {Edit1, Edit2, Edit3, Edit4}) {
        edit->OnKeyPress = [this](TObject* sender, char& key) { Edit1KeyPress(sender, key); };
    }
    BitBtn2->OnKeyPress = [this](TObject* sender, char& key) { Edit1KeyPress(sender, key); };
    BitBtn2->OnClick = [this](TObject* sender) { BitBtn2Click(sender); };
    BitBtn3->OnClick = [this](TObject* sender) { BitBtn3Click(sender); };
    BitBtn1->OnClick = [this](TObject* sender) { BitBtn1Click(sender); };

    StringGrid1 = new TStringGrid(this);
    StringGrid1->SetBounds(9, 72, 311, 317);
    StringGrid1->SetColCount(4);
    // Each row also keeps the bank's and the branch's written names: its tooltip, and copied.
    StringGrid1->SetHiddenColCount(2);
    StringGrid1->SetRowCount(1);
    StringGrid1->SetDefaultRowHeight(20);
    StringGrid1->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                            goRangeSelect | goRowSelect);
    StringGrid1->SetScrollBars(ssVertical);
    StringGrid1->SetFont(MakeFont(UiFont, 13, SHIFTJIS_CHARSET), clWindowText);
    StringGrid1->SetTabStop(false);
    StringGrid1->SetAccessibleName(ResultsCaption);
    StringGrid1->SetColumnTitles(
        {BankCodeHeading, BankNameHeading, BranchCodeHeading, BranchNameHeading});

    // Over the grid's lower edge, which a search that brings a note never fills (a 記号番号 finds
    // its one branch, a gone code no row at all).
    Edit5 = new TEdit(this);
    Edit5->SetBounds(10, 366, 309, 22);
    Edit5->SetReadOnly(true);
    Edit5->SetTabStop(false);
    Edit5->SetAccessibleName(NoteName);
    Edit5->SetVisible(false);

    SetTabOrder({Edit1, Edit2, Edit3, Edit4, BitBtn2, BitBtn3, BitBtn1, StringGrid1, Edit5});
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    DoCreate();
    Edit1->SetFocus();
}

void TMainForm::FormCreate(TObject*) {
    StringGrid1->SetColWidths(0, 40);
    StringGrid1->SetColWidths(1, 103);
    StringGrid1->SetColWidths(2, 40);
    StringGrid1->SetColWidths(3, 103);
}

void TMainForm::ShowNote(const std::string& note) {
    Edit5->SetText(note);
    Edit5->SetVisible(!note.empty());
}

bool TMainForm::EnterYuchoAccount(std::string& note) {
    for (TEdit* edit : {Edit1, Edit2, Edit3, Edit4}) {
        const YuchoReading reading = ReadYuchoAccount(Cp932ToUtf8(edit->Text()));
        if (!reading.IsYucho()) {
            continue;
        }
        if (!reading.account) {
            ShowErrorBox(ApplicationTitle, Utf8ToCp932(reading.problem));
            return false;
        }
        Edit1->SetText(std::string(YuchoBankCode));
        Edit2->SetText({});
        Edit3->SetText(reading.account->branchCode);
        Edit4->SetText({});
        note = Utf8ToCp932(YuchoNote(*reading.account));
        return true;
    }
    return true;
}

void TMainForm::BitBtn2Click(TObject*) {
    ShowNote({});
    // A ゆうちょ 記号番号 in any box becomes the branch it names (and the account to give); one
    // that cannot be is refused before anything is searched or changed.
    std::string note;
    if (!EnterYuchoAccount(note)) {
        return;
    }
    Screen->SetCursor(crHourGlass);
    int count = 0;
    // The closing part runs however the search ends; a failure is reported after it.
    const ScopeExit closing([&] {
        Screen->SetCursor(crDefault);
        StringGrid1->SetRowCount(count);
        ShowNote(note);
        Label8->SetCaption(CountText(count));
        Label6->SetVisible(true);
        Label8->SetVisible(true);
        BitBtn3->SetFocus();
    });
    // Spaces, tabs and line breaks at either end of a box are no part of its condition.
    const SearchConditions typed{TrimCondition(Edit1->Text()), TrimCondition(Edit2->Text()),
                                 TrimCondition(Edit3->Text()), TrimCondition(Edit4->Text())};
    const RowReceiver show = [&](int row, const ResultRow& result) {
        StringGrid1->SetRowCells(
            row, {result.bankCode, result.bankName, result.branchCode, result.branchName,
                  result.bankWrittenName, result.branchWrittenName});
        ++count;
    };
    if (RunSearch(typed, show) > 0) {
        return;
    }
    // Names in capitals are searched as written first (the directory holds JR, UFJ, DANDAN).
    // When that finds nothing, their words that read as romaji (SHINJUKU, Shinjuku) are searched
    // as kana, and where that finds rows the boxes show what was searched.
    if (const auto asKana = NamesInCapitalsAsKana(typed); asKana && RunSearch(*asKana, show) > 0) {
        if (asKana->bankName != typed.bankName) {
            Edit2->SetText(asKana->bankName);
        }
        if (asKana->branchName != typed.branchName) {
            Edit4->SetText(asKana->branchName);
        }
        return;
    }
    // Nothing current: the history of gone codes may know the conditions (an old form's code).
    const std::vector<GoneCode> gone = LookUpHistory(HistoryFilePath(DataFilePath()), typed);
    for (std::size_t i = 0; i < gone.size() && i < MaxNotedGoneCodes; ++i) {
        note += (i == 0 ? std::string() : NoteSeparator.Cp932()) + DescribeGoneCode(gone[i]);
    }
    if (gone.size() > MaxNotedGoneCodes) {
        std::string more = MoreGoneCodes.Cp932();
        more.replace(more.find("%d"), 2, std::to_string(gone.size() - MaxNotedGoneCodes));
        note += NoteSeparator.Cp932() + more;
    }
}

void TMainForm::BitBtn3Click(TObject*) {
    Screen->SetCursor(crHourGlass);
    const ScopeExit closing([&] {
        Screen->SetCursor(crDefault);
        Edit1->SetFocus();
    });
    Edit1->SetText({});
    Edit2->SetText({});
    Edit3->SetText({});
    Edit4->SetText({});
    Label8->SetCaption(CountText(0));
    ShowNote({});
    // Row 0 written empty, its written names with it.
    StringGrid1->SetRowCells(0, {});
    StringGrid1->SetRowCount(1);
}

void TMainForm::BitBtn1Click(TObject*) {
    Close();
}

void TMainForm::Edit1KeyPress(TObject*, char& Key) {
    switch (Key) {
        case '\r':
        case '\'':
        case '(':
            Key = '\0';
            PostMessageA(Handle(), WM_NEXTDLGCTL, 0, 0);
            break;
        case '%':
        case '&':
            Key = '\0';
            PostMessageA(Handle(), WM_NEXTDLGCTL, 1, 0);
            break;
        default:
            break;
    }
}

void TMainForm::Label7MouseMove(TObject*) {
    Screen->SetCursor(crHandPoint);
}

void TMainForm::CMMouseLeave(TMessage& Message) {
    Screen->SetCursor(crDefault);
    TForm::CMMouseLeave(Message);
}

void TMainForm::Label7Click(TObject*) {
    const HomePage page = MakerHomePage();
    if (ShellSucceeded(ShellExecuteA(Handle(), "Open", page.address.c_str(), nullptr, nullptr,
                                     SW_SHOWNORMAL))) {
        return;
    }
    // The desktop could not take the page (no opener installed, say): the user is told, with the
    // page's file, so that it can still be opened by hand. A name CP932 cannot hold is given as
    // its file address, which is plain ASCII.
    std::string named = page.address;
    try {
        named = Utf8ToCp932(page.shown);
    } catch (const EncodingError&) {
    }
    ShowErrorBox(ApplicationTitle, HomePageFailure.Cp932() + "\n" + named);
}

void TMainForm::FormClose(TObject*, TCloseAction&) {
    if (IsSampleDataStamp(FileAge(DataFilePath()))) {
        MessageDlg(SampleDataNotice, mtInformation, mbOK, 0);
    }
}
