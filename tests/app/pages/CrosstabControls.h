/*
 * Every accessor below looks up one child of the wrapped window by its object name through
 * control<W>, afresh on each call; the struct stores nothing but the window reference. crosstab()
 * builds a throwaway wrapper, so tests can write crosstab(f).grid() inline without keeping one.
 */
#pragma once
// The Crosstab page's controls in a main window, found by their object names
// (the page keeps them to itself): what a test clicks, chooses and reads.

#include "tests/app/common/ControlLookup.h"
#include "widgets/StringGrid.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace apptest {

struct CrosstabControls {
    // Only a reference is kept, so the window must outlive this object; the wrapper neither owns
    // nor copies it.
    explicit CrosstabControls(const QWidget& window) : window_(window) {}

    // The accessor names say what a test uses each control for, while the strings are the object
    // names the page gives. If the page renames a control, only the string changes.
    QFrame* panel() const { return find<QFrame>("choicesPanel"); }
    QComboBox* tabulate() const { return find<QComboBox>("Lexitrak"); }
    QComboBox* crossWith() const { return find<QComboBox>("CrossWith"); }
    QComboBox* display() const { return find<QComboBox>("DisplayStat"); }
    QComboBox* sortOrder() const { return find<QComboBox>("SortTableList"); }
    QLabel* statisticLabel() const { return find<QLabel>("statisticLabel"); }
    QComboBox* statistic() const { return find<QComboBox>("StatType"); }
    QLabel* probabilityLabel() const { return find<QLabel>("probabilityLabel"); }
    QRadioButton* oneTail() const { return find<QRadioButton>("OneTail"); }
    QRadioButton* twoTails() const { return find<QRadioButton>("TwoTails"); }
    QLabel* agreementLabel() const { return find<QLabel>("agreementLabel"); }
    QComboBox* agreement() const { return find<QComboBox>("AgreeType"); }
    QGroupBox* frequencyBox() const { return find<QGroupBox>("FreqPanel"); }
    QRadioButton* absolute() const { return find<QRadioButton>("AbsFreq"); }
    QRadioButton* relative() const { return find<QRadioButton>("RelFreq"); }
    QToolButton* chartButton() const { return find<QToolButton>("ChartRow"); }
    QToolButton* mapButton() const { return find<QToolButton>("PCOChart"); }
    QToolButton* heatMapButton() const { return find<QToolButton>("HeatBtn"); }
    QToolButton* discriminantButton() const { return find<QToolButton>("DiscriminantBtn"); }
    QToolButton* dendrogramButton() const { return find<QToolButton>("TreeButton"); }
    QToolButton* saveButton() const { return find<QToolButton>("SaveCrossBtn"); }
    QToolButton* printButton() const { return find<QToolButton>("PrintCrossBtn"); }
    widgets::StringGrid* grid() const { return find<widgets::StringGrid>("CrossGrid"); }

private:
    template <class W>
    W* find(const char* name) const
    {
        // W is the class the named child is looked up as; the lookup itself is apptest::control.
        return control<W>(window_, name);
    }

    // A reference member deletes copy assignment, though copy construction still works, as
    // crosstab() relies on.
    const QWidget& window_;
};

inline CrosstabControls crosstab(const QWidget& window) { return CrosstabControls(window); }

} // namespace apptest
