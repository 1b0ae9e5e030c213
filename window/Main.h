#pragma once

#include "Controls.h"
#include "Forms.h"
#include "Grids.h"
#include "WinApi.h"

/// The program's one window: four condition boxes, the search, clear and close buttons, and the
/// result grid with its count.
class TMainForm : public TForm {
    Q_OBJECT
public:
    TMainForm();

    TLabel* Label1;
    TShape* Shape1;
    TShape* Shape2;
    TShape* Shape3;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    TLabel* Label5;
    TLabel* Label7;
    TLabel* Label6;
    TLabel* Label8;
    TEdit* Edit1;
    TEdit* Edit2;
    TEdit* Edit3;
    TEdit* Edit4;
    TBitBtn* BitBtn2;
    TBitBtn* BitBtn3;
    TBitBtn* BitBtn1;
    TStringGrid* StringGrid1;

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
};

/// The maker's home page, opened from the credit line.
extern const char* const MakerHomePage;

/// Last-write time of the shipped sample BankData.csv (packed local date and time), which marks
/// the file as the sample: 2026-12-01 09:00:00.
inline constexpr int SampleDataStamp = (46 << 25) | (12 << 21) | (1 << 16) | (9 << 11);

/// The main window, once the application has created it.
extern TMainForm* MainForm;
