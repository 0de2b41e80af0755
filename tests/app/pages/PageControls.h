/*
 * Gathers pointers to the named controls of the keyword-in-context and phrase pages, each found
 * once by control<T>(root, name) in the constructor, so tests can read fields instead of repeating
 * lookups. Either struct is built from a window, or from any QObject above those controls, and is
 * cheap enough to build at each use, as the phrase tests do. The pointers are not owned and hold
 * only while the window keeps those widgets.
 */
#pragma once
// The controls of the Key-Word-In-Context and Phrase Finder pages, found in a
// window by the names the help and the tests know them by.

#include "tests/app/common/ControlLookup.h"
#include "widgets/StringGrid.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QWidget>

namespace apptest {

struct KwicControls {
    // Each member is looked up by the object name the window gives the control, not by the field's
    // own name.
    explicit KwicControls(const QObject& root)
        : list(control<QComboBox>(root, "KWICList")), wordLabel(control<QLabel>(root, "kwicWordLabel")),
          word(control<QComboBox>(root, "KWICWord")), userWord(control<QLineEdit>(root, "KwicUserWord")),
          sort(control<QComboBox>(root, "KWICSort")), delimiter(control<QComboBox>(root, "ContextDelimitor")),
          go(control<QToolButton>(root, "GetKwic")), report(control<QToolButton>(root, "ReportBTN")),
          print(control<QToolButton>(root, "PrintKwicBtn")), save(control<QToolButton>(root, "SaveKWICBtn")),
          splitter(control<QSplitter>(root, "kwicSplitter")), grid(control<widgets::StringGrid>(root, "KwicGrid")),
          recordText(control<QPlainTextEdit>(root, "KwicMemo"))
    {
    }
    QComboBox* list;
    QLabel* wordLabel;
    QComboBox* word;
    // The typed word, which the phrase page fills with the phrase's words joined by underscores
    // when it sends a phrase here.
    QLineEdit* userWord;
    QComboBox* sort;
    QComboBox* delimiter;
    QToolButton* go;
    QToolButton* report;
    QToolButton* print;
    QToolButton* save;
    QSplitter* splitter;
    widgets::StringGrid* grid;
    QPlainTextEdit* recordText;
};

struct PhraseControls {
    // On the page the minimum and maximum word boxes limit each other, so tests that set both set
    // the maximum first.
    explicit PhraseControls(const QObject& root)
        : minWords(control<QSpinBox>(root, "MinWords")), maxWords(control<QSpinBox>(root, "MaxWords")),
          minFrequency(control<QSpinBox>(root, "MinFreqPhrase")), sort(control<QComboBox>(root, "SortPhraseBy")),
          dropExcludedEndings(control<QCheckBox>(root, "RemoveEndWithStop")),
          dropDictionaryPhrases(control<QCheckBox>(root, "RemoveInCat")),
          go(control<QToolButton>(root, "FindPhrasesBtn")), list(control<QToolButton>(root, "AddPhraseToListBtn")),
          save(control<QToolButton>(root, "SavePhrasesBtn")), print(control<QToolButton>(root, "PrintPhrasesBtn")),
          grid(control<widgets::StringGrid>(root, "PhraseGrid"))
    {
    }
    QSpinBox* minWords;
    QSpinBox* maxWords;
    QSpinBox* minFrequency;
    QComboBox* sort;
    QCheckBox* dropExcludedEndings;
    QCheckBox* dropDictionaryPhrases;
    QToolButton* go;
    QToolButton* list;
    QToolButton* save;
    QToolButton* print;
    widgets::StringGrid* grid;
};

} // namespace apptest
