#pragma once
// The keyword highlighting of the text editor's memos: each block of the
// document is marked by the highlight plan (dictionary words in their
// colours and bold, text within braces in navy italics, text within square
// brackets on yellow). Qt asks again only for the blocks an edit touched
// (and the following ones while the brace/bracket state they begin with
// changes).
//
// A long text is not marked whole at once: once a pass over the document
// has marked a screenful or so, the blocks after it only get the state they
// begin with and wait. With a view, the waiting blocks it shows are marked
// before it paints them, and the others in short steps of the event loop.

#include "engine/TextHighlight.h"

#include <QColor>
#include <QSyntaxHighlighter>
#include <QTimer>

#include <functional>
#include <vector>

class QAbstractScrollArea;
class QPlainTextEdit;
class QTextEdit;

namespace app {

class KeywordHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit KeywordHighlighter(QTextDocument* document, QColor bracketBackground = QColor(0xFF, 0xFF, 0xAA));

    engine::HighlightPlan& plan() { return plan_; }
    // The view showing the document; without one every block is marked at once.
    void showIn(QPlainTextEdit* view);
    void showIn(QTextEdit* view);
    // Every block marked again with the plan as it stands (the part in view
    // at once, the rest as said above).
    void refresh();
    // The blocks still waiting marked now.
    void highlightAll();
    // Some block is still waiting to be marked.
    bool waiting() const;
    // Blocks highlighted since the count was last reset (for measurements).
    long long blocksHighlighted() const { return blocks_; }
    void resetCount() { blocks_ = 0; }

protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QAbstractScrollArea* view, std::function<QTextCursor(const QPoint&)> cursorAt);
    // Marks the waiting blocks from `block` to `last` (both included).
    void markWaiting(QTextBlock block, const QTextBlock& last, qint64 milliseconds = -1);
    void markVisible();
    void markSomeMore();

    engine::HighlightPlan plan_;
    QColor bracketBackground_;
    std::vector<engine::HighlightMark> marks_;
    std::vector<int> utf16_; // byte offset -> UTF-16 offset for non-ASCII blocks
    long long blocks_ = 0;

    QAbstractScrollArea* view_ = nullptr;
    QObject* viewport_ = nullptr; // the view's viewport (only compared)
    std::function<QTextCursor(const QPoint&)> cursorAt_;
    qsizetype markedInPass_ = 0; // characters marked since the last change began
    bool marking_ = false;       // a waiting block is being marked
    int nextWaiting_ = 0;        // where the background steps look on from
    QTimer steps_;
};

} // namespace app
