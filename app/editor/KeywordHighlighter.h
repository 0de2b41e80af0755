#pragma once
// The keyword highlighting of the text editor's memos: each block of the
// document is marked by the highlight plan (dictionary words in their
// colours and bold, text within braces in navy italics, text within square
// brackets on yellow). Qt asks again only for the blocks an edit touched
// (and the following ones while the brace/bracket state they begin with
// changes).

#include "engine/TextHighlight.h"

#include <QColor>
#include <QSyntaxHighlighter>

#include <vector>

namespace app {

class KeywordHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit KeywordHighlighter(QTextDocument* document, QColor bracketBackground = QColor(0xFF, 0xFF, 0xAA));

    engine::HighlightPlan& plan() { return plan_; }
    // Blocks highlighted since the count was last reset (for measurements).
    long long blocksHighlighted() const { return blocks_; }
    void resetCount() { blocks_ = 0; }

protected:
    void highlightBlock(const QString& text) override;

private:
    engine::HighlightPlan plan_;
    QColor bracketBackground_;
    std::vector<engine::HighlightMark> marks_;
    std::vector<int> utf16_; // byte offset -> UTF-16 offset for non-ASCII blocks
    long long blocks_ = 0;
};

} // namespace app
