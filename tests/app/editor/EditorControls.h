#pragma once
// The controls of the text editor, the data editing dialog and the colour
// codes dialog, found in a window by the names the help and the tests know
// them by.

#include "app/editor/TextRuler.h"
#include "tests/app/pages/PageControls.h"
#include "widgets/FindReplaceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace apptest {

struct FieldEditorControls {
    explicit FieldEditorControls(const QObject& root)
        : VarNames(control<QComboBox>(root, "VarNames")), NavNext(control<QToolButton>(root, "NavNext")),
          NavLast(control<QToolButton>(root, "NavLast")), caseLabel(control<QLabel>(root, "Panel10")),
          ShowRecord(control<QCheckBox>(root, "ShowRecord")), DataGrid(control<QTableWidget>(root, "DataGrid")),
          Notebook1(control<QTabWidget>(root, "Notebook1")), Fmemo(control<QPlainTextEdit>(root, "Fmemo")),
          FMemo2(control<QTextEdit>(root, "FMemo2")), RichMemo(control<QTextEdit>(root, "RichMemo")),
          PlainBar(control<QToolBar>(root, "PlainBar")), CategoryBar(control<QToolBar>(root, "CategoryBar")),
          WPToolBar1(control<QToolBar>(root, "WPToolBar1")), RichBar(control<QToolBar>(root, "RichBar")),
          ColorBtn(control<QToolButton>(root, "ColorBtn")), CategoryBox(control<QComboBox>(root, "CategoryBox")),
          wordMenu(control<QMenu>(root, "PopupMenu1")), FindDialog(control<app::FindReplaceDialog>(root, "FindDialog"))
    {
    }
    QComboBox* VarNames;
    QToolButton* NavNext;
    QToolButton* NavLast;
    QLabel* caseLabel;
    QCheckBox* ShowRecord;
    QTableWidget* DataGrid;
    QTabWidget* Notebook1;
    QPlainTextEdit* Fmemo;
    QTextEdit* FMemo2;
    QTextEdit* RichMemo;
    QToolBar* PlainBar;    // the commands on a plain text
    QToolBar* CategoryBar; // the category marked, its colours
    QToolBar* WPToolBar1;  // the rich text's formatting
    QToolBar* RichBar;     // the commands on a rich text
    QToolButton* ColorBtn;
    QComboBox* CategoryBox;
    QMenu* wordMenu;
    app::FindReplaceDialog* FindDialog;
};

struct DataEditControls {
    explicit DataEditControls(const QObject& root)
        : valueLabel(control<QLabel>(root, "valueLabel")), valueEdit(control<QLineEdit>(root, "Edit1")),
          EditList(control<QComboBox>(root, "EditList")), dbToolbar(control<QToolBar>(root, "dbToolbar")),
          dbCommandBar(control<QToolBar>(root, "dbCommandBar")), dbRuler(control<app::TextRuler>(root, "dbRuler")),
          dbToolBar2(control<QToolBar>(root, "dbToolBar2")), dbMemo(control<QTextEdit>(root, "dbMemo")),
          FindDialog(root.findChild<app::FindReplaceDialog*>()), OkBtn(control<QPushButton>(root, "OkBtn"))
    {
        EXPECT_NE(FindDialog, nullptr);
    }
    QLabel* valueLabel;
    QLineEdit* valueEdit;
    QComboBox* EditList;
    QToolBar* dbToolbar;    // rich text: formatting
    QToolBar* dbCommandBar; // rich text: commands
    app::TextRuler* dbRuler;
    QToolBar* dbToolBar2; // plain text
    QTextEdit* dbMemo;
    app::FindReplaceDialog* FindDialog;
    QPushButton* OkBtn;
};

struct ColorCodesControls {
    explicit ColorCodesControls(const QObject& root)
        : ColorGrid(control<QTableWidget>(root, "ColorGrid")), FColor(control<QToolButton>(root, "FColor")),
          BColor(control<QToolButton>(root, "BColor")), clearButton(control<QPushButton>(root, "BitBtn4")),
          cancelButton(control<QPushButton>(root, "BitBtn3")), okButton(control<QPushButton>(root, "BitBtn2"))
    {
    }
    QTableWidget* ColorGrid;
    QToolButton* FColor;
    QToolButton* BColor;
    QPushButton* clearButton;
    QPushButton* cancelButton;
    QPushButton* okButton;
};

} // namespace apptest
