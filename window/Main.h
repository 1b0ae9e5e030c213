#pragma once

#include <string>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/WinApi.h"
#include "window/HomePage.h"
#include "window/Texts.h"

/// The program's one window: four condition boxes, the search, clear and close buttons, and the
/// result grid with its count.
class TMainForm : public TForm {
public:
    TMainForm();

    /// "検索条件入力", over the condition boxes.
    TLabel* Label1;
    /// The header band over the whole grid width.
    TShape* Shape1;
    /// Marks the bank-name column in the header band.
    TShape* Shape2;
    /// Marks the branch-name column in the header band.
    TShape* Shape3;
    /// Column heading "銀行C".
    TLabel* Label2;
    /// Column heading "銀行名".
    TLabel* Label3;
    /// Column heading "支店C".
    TLabel* Label4;
    /// Column heading "支店名".
    TLabel* Label5;
    /// The maker's credit line; a link to the maker's home page.
    TLabel* Label7;
    /// "検索結果", shown from the first search on.
    TLabel* Label6;
    /// The count of the last search, "N 件", shown from the first search on.
    TLabel* Label8;
    /// Bank-code condition.
    TEdit* Edit1;
    /// Bank-name condition.
    TEdit* Edit2;
    /// Branch-code condition.
    TEdit* Edit3;
    /// Branch-name condition.
    TEdit* Edit4;
    /// Search button "検索開始".
    TBitBtn* BitBtn2;
    /// Clear button "条件消去".
    TBitBtn* BitBtn3;
    /// Close button "閉じる(&C)".
    TBitBtn* BitBtn1;
    /// The result grid: bank code, bank name, branch code, branch name.
    TStringGrid* StringGrid1;
    /// What a search adds to its rows, read only (selectable, Ctrl+C copies it): the account type
    /// and number of a ゆうちょ 記号番号, or, when nothing current is found, where the gone codes
    /// the history knows for the conditions went. Hidden otherwise.
    TEdit* Edit5;

    /// Sets the grid's column widths.
    void FormCreate(TObject* Sender);
    /// Search: runs the search with the four conditions and fills the grid and the count.
    void BitBtn2Click(TObject* Sender);
    /// Clear: empties the conditions and the grid.
    void BitBtn3Click(TObject* Sender);
    /// Close: closes the window, which ends the program.
    void BitBtn1Click(TObject* Sender);
    /// Enter, "'" and "(" move the focus on, "%" and "&" back, instead of being typed.
    void Edit1KeyPress(TObject* Sender, char& Key);
    /// The hand cursor while the mouse is over the credit line.
    void Label7MouseMove(TObject* Sender);
    /// Opens the maker's home page.
    void Label7Click(TObject* Sender);
    /// The closing notice when the data file is the shipped sample.
    void FormClose(TObject* Sender, TCloseAction& Action);

protected:
    /// The default cursor again once the pointer leaves the window or any control on it.
    void CMMouseLeave(TMessage& Message) override;

private:
    /// Reads a box holding a ゆうちょ 記号番号: fills 銀行C and 支店C, empties the other boxes and
    /// returns the note to show; a 記号番号 that cannot be is refused with an error box, and
    /// nothing changes. False when the search is not to run.
    bool EnterYuchoAccount(std::string& note);
    /// Shows note in Edit5, or hides Edit5 when it is empty.
    void ShowNote(const std::string& note);
};

/// The application title "ミツケタロウ" (CP932 once the texts are prepared): names the program to
/// the desktop and captions its error boxes.
extern Cp932Text ApplicationTitle;

/// The main window, once the application has created it.
extern TMainForm* MainForm;
