#pragma once

#include "Controls.h"
#include "Forms.h"
#include "Grids.h"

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
};

/// The main window, once the application has created it.
extern TMainForm* MainForm;
