#pragma once
// "Color codes": the text and background colour of each keyword, used when
// the text editor highlights all categories. The dialog edits a copy of the
// keyword list's colours; OK writes them back to the list and to the options
// file ([BColors], [FColors]) and tells the editor to highlight again; Cancel
// leaves the list as it was.

#include "engine/Settings.h"

#include <QColor>
#include <QDialog>

#include <array>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;
class TN_StringList;

namespace app {

// The 20 colours of the colour buttons' palette (4 columns, 5 rows), as RGB.
const std::array<QRgb, 20>& colourPalette();

// The keyword list's colours (column 3 the background, column 4 the text).
std::vector<engine::KeywordColour> keywordColours(const TN_StringList& KeywordList);
void setKeywordColours(TN_StringList& KeywordList, const std::vector<engine::KeywordColour>& colours);
// LoadWordColours: the colours of the options file into the keyword list.
void LoadWordColours(TN_StringList& KeywordList, const engine::Settings& settings);

class ColorCodesDialog : public QDialog {
    Q_OBJECT

public:
    ColorCodesDialog(TN_StringList& KeywordList, engine::Settings& settings, QWidget* parent = nullptr);

    // Run after OK has saved the colours (the editor highlights again).
    std::function<void()> onSaved;

    void FormActivate();
    void ColorGridSelectCell(int row);
    void FColorColorChange(const QColor& colour);
    void BColorColorChange(const QColor& colour);
    void clearClick();
    void okClick();
    void cancelClick();

    const std::vector<engine::KeywordColour>& colours() const { return colours_; }

private:
    void paintRow(int row);
    void showButtons();
    void choose(QToolButton* button, bool font);
    QColor fontColour_, backColour_;

    TN_StringList& keywords_;
    engine::Settings& settings_;
    std::vector<engine::KeywordColour> colours_;
    bool ColoursUpdating = false;

    QTableWidget* ColorGrid = nullptr;
    QToolButton* FColor = nullptr;
    QToolButton* BColor = nullptr;
    QPushButton* clearButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* okButton = nullptr;
};

} // namespace app
