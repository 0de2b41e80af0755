/*
 * Gives each dictionary window's tests one struct of typed pointers to that window's named child
 * controls. Each pointer is looked up once, through control<T> from PageControls.h, when the
 * struct is built from the window's root object. So a struct is built after its window exists. It
 * holds the pointers without owning them and must not outlive the window. Field names follow the
 * object names where those read well and differ where they would not, so the object name in each
 * initializer is the one the window must carry.
 */
#pragma once
// The controls of the dictionary windows, found in a window by the names the
// help and the tests know them by.

#include "tests/app/pages/PageControls.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/OutlineControl.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace apptest {

// "Add Words / Categories".
struct AddWordsControls {
    // Each pointer is found by the name passed beside it. A window missing one of these names
    // cannot be used with this struct.
    explicit AddWordsControls(const QObject& root)
        : Words(control<QRadioButton>(root, "Words")), MainCategory(control<QRadioButton>(root, "MainCategory")),
          Categories(control<QRadioButton>(root, "Categories")), FromStr(control<QLineEdit>(root, "FromStr")),
          AddBtn(control<QPushButton>(root, "AddBtn")), ToWeight(control<QDoubleSpinBox>(root, "ToWeight")),
          ToStr(control<widgets::OutlineControl>(root, "ToStr")), OKBtn(control<QPushButton>(root, "OKBtn")),
          CloseBtn(control<QPushButton>(root, "CloseBtn")), CancelBtn(control<QPushButton>(root, "CancelBtn"))
    {
    }
    QRadioButton* Words;
    QRadioButton* MainCategory;
    // Together with Words and MainCategory, this radio button decides what the typed text becomes.
    // Words go under the selected category, MainCategory adds top-level categories, and Categories
    // adds subcategories of the selection.
    QRadioButton* Categories;
    QLineEdit* FromStr;
    QPushButton* AddBtn;
    QDoubleSpinBox* ToWeight;
    // Here ToStr is the category tree. In ReplaceWithControls the same name is a line edit.
    widgets::OutlineControl* ToStr;
    // The button's text changes with the mode: Add when confirming, OK when changing a word.
    QPushButton* OKBtn;
    QPushButton* CloseBtn;
    QPushButton* CancelBtn;
};

// The drag-and-drop dictionary editor.
struct DragDictControls {
    // Several members differ from their object names: UndoBtn, AddCat, MoveToDict, LoadWhat,
    // AllCat and WGrid.
    explicit DragDictControls(const QObject& root)
        : undoButton(control<QToolButton>(root, "UndoBtn")), addButton(control<QToolButton>(root, "AddCat")),
          moveButton(control<QToolButton>(root, "MoveToDict")), sourceCombo(control<QComboBox>(root, "LoadWhat")),
          categoryTree(control<widgets::CheckOutlineControl>(root, "AllCat")),
          wordGrid(control<QTableView>(root, "WGrid")), wordMenu(control<QMenu>(root, "wordMenu")),
          kwicAction(control<QAction>(root, "kwicAction")), okButton(control<QPushButton>(root, "okButton")),
          cancelButton(control<QPushButton>(root, "cancelButton")), statusBar(control<QStatusBar>(root, "statusBar"))
    {
    }
    QToolButton* undoButton;
    QToolButton* addButton;
    QToolButton* moveButton;
    QComboBox* sourceCombo;
    widgets::CheckOutlineControl* categoryTree;
    QTableView* wordGrid;
    // The menu and its action are looked up by object name in the same way as the widgets.
    QMenu* wordMenu;
    QAction* kwicAction;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QStatusBar* statusBar;
};

// "Suggested words".
struct SuggestControls {
    // The two trees are found as Suggestions and Suggestions2, and the progress bar as Gauge.
    explicit SuggestControls(const QObject& root)
        : pages(control<QTabWidget>(root, "pages")),
          synonymTree(control<widgets::CheckOutlineControl>(root, "Suggestions")),
          inflectedTree(control<widgets::CheckOutlineControl>(root, "Suggestions2")),
          AddBtn(control<QPushButton>(root, "AddBtn")), OKBtn(control<QPushButton>(root, "OKBtn")),
          StopButton(control<QPushButton>(root, "StopButton")), RefreshBtn(control<QPushButton>(root, "RefreshBtn")),
          progressBar(control<QProgressBar>(root, "Gauge"))
    {
    }
    QTabWidget* pages;
    widgets::CheckOutlineControl* synonymTree;
    widgets::CheckOutlineControl* inflectedTree;
    QPushButton* AddBtn;
    QPushButton* OKBtn;
    QPushButton* StopButton;
    QPushButton* RefreshBtn;
    QProgressBar* progressBar;
};

// "Definitions".
struct DefinitionsControls {
    explicit DefinitionsControls(const QObject& root)
        : WordPanel(control<QWidget>(root, "WordPanel")), WordList(control<QListWidget>(root, "WordList")),
          Definition(control<QListWidget>(root, "Definition")), CatPanel(control<QPlainTextEdit>(root, "CatPanel")),
          wordLabel(control<QLabel>(root, "wordLabel"))
    {
    }
    // Looked up as a plain QWidget, so only QWidget members are reachable through it.
    QWidget* WordPanel;
    QListWidget* WordList;
    QListWidget* Definition;
    QPlainTextEdit* CatPanel;
    QLabel* wordLabel; // hidden: the word shown
};

// "List of Overlaps".
struct OverlapControls {
    // The button is found as "OkBtn". Object names are case-sensitive, so this differs from the
    // "OKBtn" used in other windows.
    explicit OverlapControls(const QObject& root)
        : overlapText(control<QPlainTextEdit>(root, "overlapText")), buttonPanel(control<QFrame>(root, "buttonPanel")),
          okButton(control<QPushButton>(root, "OkBtn"))
    {
    }
    QPlainTextEdit* overlapText;
    QFrame* buttonPanel;
    QPushButton* okButton;
};

// "Add new words".
struct NewWordControls {
    explicit NewWordControls(const QObject& root)
        : wordsEdit(control<QLineEdit>(root, "wordsEdit")), OKBtn(control<QPushButton>(root, "OKBtn")),
          CancelBtn(control<QPushButton>(root, "CancelBtn")), HelpBtn(control<QPushButton>(root, "HelpBtn"))
    {
    }
    QLineEdit* wordsEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
};

// "Replace Word".
struct ReplaceWithControls {
    // Both FromStr and ToStr are line edits in this window. In AddWordsControls ToStr is a tree.
    explicit ReplaceWithControls(const QObject& root)
        : FromStr(control<QLineEdit>(root, "FromStr")), ToStr(control<QLineEdit>(root, "ToStr")),
          Suggested(control<QListWidget>(root, "Suggested")),
          useSuggestionButton(control<QToolButton>(root, "useSuggestionButton")),
          OkBtn(control<QPushButton>(root, "OkBtn")), cancelButton(control<QPushButton>(root, "cancelButton"))
    {
    }
    QLineEdit* FromStr;
    QLineEdit* ToStr;
    QListWidget* Suggested;
    QToolButton* useSuggestionButton;
    QPushButton* OkBtn;
    QPushButton* cancelButton;
};

// "Select category".
struct SelectCategoryControls {
    // The tree again goes by ToStr, while the button is spelt "OkBtn" as in "List of Overlaps".
    explicit SelectCategoryControls(const QObject& root)
        : ToStr(control<widgets::OutlineControl>(root, "ToStr")), OkBtn(control<QPushButton>(root, "OkBtn")),
          CancelBtn(control<QPushButton>(root, "CancelBtn"))
    {
    }
    widgets::OutlineControl* ToStr;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
};

} // namespace apptest
