/*
 * Collects the named child widgets of the field editor, the data editing dialog and the colour
 * codes dialog into typed pointers. A test builds one struct from the window and then reaches each
 * control by a member name instead of its object name. Each constructor looks every widget up once
 * through control<T>, given a root and an object name. The pointers belong to the window and stay
 * valid only while it exists. The data editing dialog's find-and-replace dialog is found by type
 * alone, with a gtest expectation that one exists.
 */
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

// Member names differ from the object names they stand for, such as caseLabel for "Panel10" and
// memo for "Fmemo". Renaming an object in the editor means changing the string here.
struct FieldEditorControls {
    explicit FieldEditorControls(const QObject& root)
        : field(control<QComboBox>(root, "VarNames")), nextCase(control<QToolButton>(root, "NavNext")),
          lastCase(control<QToolButton>(root, "NavLast")), caseLabel(control<QLabel>(root, "Panel10")),
          showAllVariables(control<QCheckBox>(root, "ShowRecord")), variables(control<QTableWidget>(root, "DataGrid")),
          pages(control<QTabWidget>(root, "Notebook1")), memo(control<QPlainTextEdit>(root, "Fmemo")),
          richPreview(control<QTextEdit>(root, "FMemo2")), richMemo(control<QTextEdit>(root, "RichMemo")),
          plainBar(control<QToolBar>(root, "PlainBar")), categoryBar(control<QToolBar>(root, "CategoryBar")),
          formatBar(control<QToolBar>(root, "WPToolBar1")), richBar(control<QToolBar>(root, "RichBar")),
          colourButton(control<QToolButton>(root, "ColorBtn")), category(control<QComboBox>(root, "CategoryBox")),
          wordMenu(control<QMenu>(root, "PopupMenu1")), find(control<widgets::FindReplaceDialog>(root, "FindDialog"))
    {
    }
    QComboBox* field;
    QToolButton* nextCase;
    QToolButton* lastCase;
    QLabel* caseLabel;
    QCheckBox* showAllVariables;
    QTableWidget* variables;
    QTabWidget* pages;
    QPlainTextEdit* memo;
    QTextEdit* richPreview;
    QTextEdit* richMemo;
    QToolBar* plainBar;    // the commands on a plain text
    QToolBar* categoryBar; // the category marked, its colours
    QToolBar* formatBar;   // the rich text's formatting
    QToolBar* richBar;     // the commands on a rich text
    QToolButton* colourButton;
    QComboBox* category;
    QMenu* wordMenu;
    widgets::FindReplaceDialog* find;
};

// The fixtures build this right after the dialog, so the controls of both modes are looked up
// whether or not they are shown.
struct DataEditControls {
    explicit DataEditControls(const QObject& root)
        : valueLabel(control<QLabel>(root, "valueLabel")), valueEdit(control<QLineEdit>(root, "valueEdit")),
          labelList(control<QComboBox>(root, "EditList")), formatBar(control<QToolBar>(root, "dbToolbar")),
          richCommandBar(control<QToolBar>(root, "dbCommandBar")), ruler(control<app::TextRuler>(root, "dbRuler")),
          plainBar(control<QToolBar>(root, "dbToolBar2")), text(control<QTextEdit>(root, "dbMemo")),
          find(root.findChild<widgets::FindReplaceDialog*>()), ok(control<QPushButton>(root, "OkBtn"))
    {
        // A missing dialog records a failure and leaves find null for the tests that use it.
        EXPECT_NE(find, nullptr);
    }
    QLabel* valueLabel;
    QLineEdit* valueEdit;
    QComboBox* labelList;
    QToolBar* formatBar;      // rich text: formatting
    QToolBar* richCommandBar; // rich text: commands
    app::TextRuler* ruler;
    QToolBar* plainBar; // plain text
    QTextEdit* text;
    widgets::FindReplaceDialog* find;
    QPushButton* ok;
};

struct ColorCodesControls {
    explicit ColorCodesControls(const QObject& root)
        : keywords(control<QTableWidget>(root, "ColorGrid")), fontColour(control<QToolButton>(root, "FColor")),
          backColour(control<QToolButton>(root, "BColor")), clear(control<QPushButton>(root, "clearButton")),
          cancel(control<QPushButton>(root, "cancelButton")), ok(control<QPushButton>(root, "okButton"))
    {
    }
    QTableWidget* keywords;
    QToolButton* fontColour;
    QToolButton* backColour;
    QPushButton* clear;
    QPushButton* cancel;
    QPushButton* ok;
};

} // namespace apptest
