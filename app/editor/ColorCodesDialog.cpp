/*
 * Edits the text and background colour of each keyword in a working copy, colours_, taken from
 * fields 4 and 3 of the keyword list when the dialog is built. The grid shows one row per keyword,
 * painted in that keyword's colours. Selecting a row loads its colours into the two colour buttons
 * through showButtons. A palette or "Other" choice writes into the selected entry through
 * FColorColorChange or BColorColorChange, and those repaint the row. OK copies colours_ back into
 * the list by word, saves them through the settings, runs onSaved and closes; Cancel closes and
 * leaves the list untouched.
 */
#include "app/editor/ColorCodesDialog.h"
#include "app/common/DialogResult.h"

#include "foundation/WordList.h"
#include "platform/Prompter.h"
#include "platform/WindowsColour.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace app {

namespace colour = platform::colour;

// The array is a function-local static, so it is built once on the first call and shared by every
// caller; choose lays its entries out four to a row.
const std::array<QRgb, 20>& colourPalette()
{
    static const std::array<QRgb, 20> palette = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xBFD7BF, 0x000000, 0x7F0000,
                                                 0x007F00, 0x00007F, 0x9FBFEF, 0xBFBFBF, 0xFFFF00, 0x00FFFF, 0xFF00FF,
                                                 0xFFF7EF, 0x7F7F7F, 0x7F7F00, 0x007F7F, 0x7F007F, 0x9F9F9F};
    return palette;
}

// Builds one entry per list row, in list order: the row's string is the word, field 3 the
// background and field 4 the foreground.
std::vector<engine::KeywordColour> keywordColours(const TN_StringList& KeywordList)
{
    std::vector<engine::KeywordColour> colours;
    for (int i = 0; i < KeywordList.Count(); ++i)
        colours.push_back({KeywordList.Strings(i), KeywordList.GetField(i, 3), KeywordList.GetField(i, 4)});
    return colours;
}

// Entries are matched by word, not by position, so a colour whose word is not in the list is
// skipped; for a word listed twice, only the row IndexOf returns is set.
void setKeywordColours(TN_StringList& KeywordList, const std::vector<engine::KeywordColour>& colours)
{
    for (const auto& c : colours) {
        const int i = KeywordList.IndexOf(c.word);
        if (i < 0) continue;
        KeywordList.SetField(i, 3, c.background);
        KeywordList.SetField(i, 4, c.foreground);
    }
}

// The list's current colours are the starting values; loadWordColours overwrites those the
// settings hold, and the result goes back into the list.
void LoadWordColours(TN_StringList& KeywordList, const engine::Settings& settings)
{
    auto colours = keywordColours(KeywordList);
    settings.loadWordColours(colours);
    setKeywordColours(KeywordList, colours);
}

namespace {

// Uses a 28 by 14 pixel block filled with the colour as the button's icon; the palette swatches
// and the two colour buttons are both drawn this way.
void showColour(QToolButton* button, const QColor& c)
{
    QPixmap swatch(28, 14);
    swatch.fill(c);
    button->setIcon(QIcon(swatch));
}

} // namespace

// colours_ is copied from the list in the initializer, so FormActivate at the end has rows to
// show; every edit goes to this copy until OK.
ColorCodesDialog::ColorCodesDialog(TN_StringList& KeywordList, engine::Settings& settings, QWidget* parent)
    : QDialog(parent), keywords_(KeywordList), settings_(settings), colours_(keywordColours(KeywordList))
{
    setObjectName("ColorDlg");
    setWindowTitle("Color codes");
    resize(300, 380);
    auto* layout = new QVBoxLayout(this);
    ColorGrid = new QTableWidget(this);
    ColorGrid->setObjectName("ColorGrid");
    ColorGrid->setColumnCount(1);
    ColorGrid->horizontalHeader()->hide();
    ColorGrid->verticalHeader()->hide();
    ColorGrid->horizontalHeader()->setStretchLastSection(true);
    ColorGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ColorGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ColorGrid->setStyleSheet("QTableWidget::item:selected { border: 1px dotted black; }");
    layout->addWidget(ColorGrid, 1);

    auto* colours = new QHBoxLayout;
    // Each colour button gets a caption label and an instant-popup palette menu built by choose;
    // `font` decides which setter the menu's choices call.
    auto makeButton = [&](const char* name, const char* caption, bool font) {
        colours->addWidget(new QLabel(caption, this));
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setToolTip(font ? "Font colour" : "Background colour");
        b->setPopupMode(QToolButton::InstantPopup);
        choose(b, font);
        colours->addWidget(b);
        return b;
    };
    FColor = makeButton("FColor", "Font:", true);
    BColor = makeButton("BColor", "Background:", false);
    colours->addStretch();
    layout->addLayout(colours);

    auto* buttons = new QHBoxLayout;
    clearButton = new QPushButton("Clear", this);
    clearButton->setObjectName("clearButton");
    cancelButton = new QPushButton("Cancel", this);
    cancelButton->setObjectName("cancelButton");
    okButton = new QPushButton("OK", this);
    okButton->setObjectName("okButton");
    okButton->setDefault(true);
    buttons->addWidget(clearButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    layout->addLayout(buttons);

    connect(clearButton, &QPushButton::clicked, this, &ColorCodesDialog::clearClick);
    connect(cancelButton, &QPushButton::clicked, this, &ColorCodesDialog::cancelClick);
    connect(okButton, &QPushButton::clicked, this, &ColorCodesDialog::okClick);
    // currentCellChanged passes the new row first, and the lambda keeps only that; moving the
    // selection refreshes the two buttons.
    connect(ColorGrid, &QTableWidget::currentCellChanged, this, [this](int row) { ColorGridSelectCell(row); });
    FormActivate();
}

// A palette of 20 colours in 4 columns and 5 rows, and "&Other".
void ColorCodesDialog::choose(QToolButton* button, bool font)
{
    // The menu is parented by the button, so it lives as long as the dialog; the swatch grid sits
    // inside it through a QWidgetAction.
    auto* menu = new QMenu(button);
    auto* grid = new QWidget(menu);
    auto* g = new QGridLayout(grid);
    g->setSpacing(2);
    const auto& palette = colourPalette();
    for (int i = 0; i < 20; ++i) {
        auto* swatch = new QToolButton(grid);
        showColour(swatch, QColor(palette[static_cast<std::size_t>(i)]));
        swatch->setAutoRaise(true);
        const QColor c(palette[static_cast<std::size_t>(i)]);
        // Each swatch holds its own colour by value, closes the menu first and then calls the font
        // or background setter. Row and column are i / 4 and i % 4, so entry 6 lands in row 1,
        // column 2.
        connect(swatch, &QToolButton::clicked, this, [this, menu, c, font] {
            menu->close();
            font ? FColorColorChange(c) : BColorColorChange(c);
        });
        g->addWidget(swatch, i / 4, i % 4);
    }
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(grid);
    menu->addAction(action);
    menu->addAction("&Other...", this, [this, font] {
        // The colour dialog starts from the colour now shown on the matching button; the chosen
        // colour is applied only when the run returns Ok.
        QColorDialog dialog(font ? fontColour_ : backColour_, this);
        if (dialogResult(platform::prompter().runModal(dialog)) == DialogResult::Ok)
            font ? FColorColorChange(dialog.currentColor()) : BColorColorChange(dialog.currentColor());
    });
    button->setMenu(menu);
}

void ColorCodesDialog::FormActivate()
{
    // Rebuilds the grid from colours_ and selects the first row so that the buttons show a real
    // keyword's colours; with no keywords nothing is selected and showButtons returns early.
    ColorGrid->setRowCount(static_cast<int>(colours_.size()));
    for (int row = 0; row < static_cast<int>(colours_.size()); ++row) {
        ColorGrid->setItem(row, 0,
                           new QTableWidgetItem(QString::fromStdString(colours_[static_cast<std::size_t>(row)].word)));
        paintRow(row);
    }
    if (!colours_.empty()) ColorGrid->setCurrentCell(0, 0);
    showButtons();
}

// Colours are stored as Windows colour values and converted for display; a row that has no item
// yet is skipped.
void ColorCodesDialog::paintRow(int row)
{
    QTableWidgetItem* item = ColorGrid->item(row, 0);
    if (!item) return;
    const auto& c = colours_[static_cast<std::size_t>(row)];
    item->setForeground(colour::fromWindowsValue(static_cast<long long>(c.foreground)));
    item->setBackground(colour::fromWindowsValue(static_cast<long long>(c.background)));
}

// ColoursUpdating is raised while the buttons are refreshed, so any colour change raised during
// the refresh is ignored by the two setters and does not write back into the entry.
void ColorCodesDialog::showButtons()
{
    const int row = ColorGrid->currentRow();
    if (row < 0 || row >= static_cast<int>(colours_.size())) return;
    ColoursUpdating = true;
    const auto& c = colours_[static_cast<std::size_t>(row)];
    fontColour_ = colour::fromWindowsValue(static_cast<long long>(c.foreground));
    backColour_ = colour::fromWindowsValue(static_cast<long long>(c.background));
    showColour(FColor, fontColour_);
    showColour(BColor, backColour_);
    ColoursUpdating = false;
}

void ColorCodesDialog::ColorGridSelectCell(int) { showButtons(); }

// Writes only into the selected entry, and only outside a refresh and with a valid row. The
// buttons are then reloaded from the stored value, so they show the colour after its conversion to
// the Windows form and back.
void ColorCodesDialog::FColorColorChange(const QColor& c)
{
    if (ColoursUpdating) return;
    const int row = ColorGrid->currentRow();
    if (row < 0 || row >= static_cast<int>(colours_.size())) return;
    colours_[static_cast<std::size_t>(row)].foreground = colour::toWindowsValue(c);
    paintRow(row);
    showButtons();
}

void ColorCodesDialog::BColorColorChange(const QColor& c)
{
    if (ColoursUpdating) return;
    const int row = ColorGrid->currentRow();
    if (row < 0 || row >= static_cast<int>(colours_.size())) return;
    colours_[static_cast<std::size_t>(row)].background = colour::toWindowsValue(c);
    paintRow(row);
    showButtons();
}

// Resets every keyword, not only the selected one, to the window colour and black, then repaints
// each row.
void ColorCodesDialog::clearClick()
{
    for (auto& c : colours_) {
        c.background = colour::kWindowColour;
        c.foreground = colour::kBlack;
    }
    for (int row = 0; row < ColorGrid->rowCount(); ++row) paintRow(row);
    showButtons();
}

// The list is updated before the save, so a failed save still leaves the new colours in memory.
// The error is reported, but onSaved still runs and the dialog closes with Ok in either case.
void ColorCodesDialog::okClick()
{
    setKeywordColours(keywords_, colours_);
    const auto written = settings_.saveWordColours(colours_);
    if (!written.ok) platform::prompter().error("The colours could not be saved: " + written.error);
    if (onSaved) onSaved();
    app::finish(*this, app::DialogResult::Ok);
}

void ColorCodesDialog::cancelClick() { app::finish(*this, app::DialogResult::Cancel); }

} // namespace app
