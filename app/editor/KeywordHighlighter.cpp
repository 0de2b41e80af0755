/*
 * Marks the keywords, braces and brackets of a text document block by block through the highlight
 * plan, while keeping a long document responsive. highlightBlock marks each block fully until a
 * pass has covered kMarkedAtOnce characters. After that it gives later blocks only their end state
 * and a Waiting tag, and starts the zero-interval timer. From then on, the viewport's paint events
 * mark the waiting blocks in view. Each timer step marks waiting blocks from nextWaiting_ for up
 * to kStepMs, until none remain and the timer stops. marking_ tells highlightBlock and the change
 * handler that a waiting block is being finished.
 */
#include "app/editor/KeywordHighlighter.h"

#include "platform/WindowsColour.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace app {

namespace {

// A pass over the document marks this many characters at once (about a
// screenful of text from where it begins); the blocks after it wait.
constexpr qsizetype kMarkedAtOnce = 64 * 1024;
// One background step of the event loop marks blocks for this long.
constexpr qint64 kStepMs = 8;

// The mark of a block that has its state but not its marks yet.
class Waiting : public QTextBlockUserData {};

// A block waits exactly while its user data is a Waiting object; highlightBlock drops that object
// when it marks the block in full.
bool isWaiting(const QTextBlock& block) { return dynamic_cast<Waiting*>(block.userData()) != nullptr; }

} // namespace

KeywordHighlighter::KeywordHighlighter(QTextDocument* document, QColor bracketBackground)
    : QSyntaxHighlighter(static_cast<QObject*>(document)), bracketBackground_(bracketBackground)
{
    // Each change of the text begins a new pass: seen before the highlighter's own handler.
    connect(document, &QTextDocument::contentsChange, this, [this, document](int from) {
        // Changes reported while a waiting block is being finished neither reset the pass count
        // nor move the scan position.
        if (marking_) return;
        markedInPass_ = 0;
        // The scan goes back to the changed block (from 500 to 120 after an edit in block 120),
        // because the blocks after an edit can be set waiting again.
        nextWaiting_ = std::min(nextWaiting_, document->findBlock(from).blockNumber());
    });
    // setDocument comes after the connection above, so that handler runs first and the count is
    // reset before Qt re-highlights the changed blocks.
    setDocument(document);
    steps_.setInterval(0);
    connect(&steps_, &QTimer::timeout, this, &KeywordHighlighter::markSomeMore);
}

void KeywordHighlighter::showIn(QPlainTextEdit* view)
{
    watch(view, [view](const QPoint& p) { return view->cursorForPosition(p); });
}

void KeywordHighlighter::showIn(QTextEdit* view)
{
    watch(view, [view](const QPoint& p) { return view->cursorForPosition(p); });
}

void KeywordHighlighter::watch(QAbstractScrollArea* view, std::function<QTextCursor(const QPoint&)> cursorAt)
{
    view_ = view;
    viewport_ = view->viewport();
    cursorAt_ = std::move(cursorAt);
    // The viewport's paint events pass through this object before the view paints, which is where
    // the visible waiting blocks get marked.
    viewport_->installEventFilter(this);
}

void KeywordHighlighter::refresh()
{
    // With the count at zero, the rehighlight marks blocks fully from the top until kMarkedAtOnce
    // characters, and leaves the rest waiting when there is a view.
    markedInPass_ = 0;
    rehighlight();
}

void KeywordHighlighter::highlightAll()
{
    if (!document() || !waiting()) return;
    // Untimed, so every waiting block in the document is marked and the timer has nothing left to
    // do.
    markWaiting(document()->firstBlock(), document()->lastBlock());
    steps_.stop();
}

bool KeywordHighlighter::waiting() const
{
    if (!document()) return false;
    for (QTextBlock b = document()->findBlockByNumber(nextWaiting_); b.isValid(); b = b.next())
        if (isWaiting(b)) return true;
    return false;
}

bool KeywordHighlighter::eventFilter(QObject* watched, QEvent* event)
{
    // The waiting blocks in view are marked before they are painted.
    if (event->type() == QEvent::Paint && watched == viewport_) markVisible();
    return QSyntaxHighlighter::eventFilter(watched, event);
}

void KeywordHighlighter::markVisible()
{
    // The timer is started whenever a block is set waiting and stopped only once none is found, so
    // a stopped timer means nothing waits.
    if (!document() || !steps_.isActive()) return; // nothing waits
    const QRect r = view_->viewport()->rect();
    // The blocks under the viewport's top-left and bottom-right corners bound the part on screen.
    const QTextBlock first = cursorAt_(r.topLeft()).block();
    const QTextBlock last = cursorAt_(r.bottomRight()).block();
    if (first.isValid() && last.isValid()) markWaiting(first, last);
}

void KeywordHighlighter::markSomeMore()
{
    QTextDocument* doc = document();
    QTextBlock b = doc ? doc->findBlockByNumber(nextWaiting_) : QTextBlock();
    while (b.isValid() && !isWaiting(b)) b = b.next();
    if (!b.isValid()) {
        steps_.stop();
        return;
    }
    markWaiting(b, doc->lastBlock(), kStepMs);
}

void KeywordHighlighter::markWaiting(QTextBlock block, const QTextBlock& last, qint64 milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // While this is set, highlightBlock marks the block in full whatever the pass count.
    marking_ = true;
    for (; block.isValid(); block = block.next()) {
        if (isWaiting(block)) rehighlightBlock(block);
        if (block == last || (milliseconds >= 0 && clock.elapsed() >= milliseconds)) break;
    }
    marking_ = false;
    // Only timed steps move the scan position, to just past the last block reached. A paint may
    // mark a visible range that lies beyond blocks still waiting, so it must not move it.
    if (block.isValid() && block.blockNumber() + 1 > nextWaiting_ && milliseconds >= 0)
        nextWaiting_ = block.blockNumber() + 1;
}

void KeywordHighlighter::highlightBlock(const QString& text)
{
    ++blocks_;
    const QByteArray utf8 = text.toUtf8();
    const std::string_view bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    const engine::BlockState before = engine::BlockState::fromInt(previousBlockState());
    // Without a view, or while a waiting block is being finished, every block is marked in full.
    // Otherwise, only the first kMarkedAtOnce characters of a pass are marked.
    if (view_ && !marking_ && markedInPass_ >= kMarkedAtOnce) {
        // Far enough into a long pass: the state now, the marks later.
        setCurrentBlockState(engine::HighlightPlan::stateAfter(bytes, before).toInt());
        setCurrentBlockUserData(new Waiting);
        nextWaiting_ = std::min(nextWaiting_, currentBlock().blockNumber());
        if (!steps_.isActive()) {
            steps_.start();
            view_->viewport()->update();
        }
        return;
    }
    markedInPass_ += text.size();
    if (dynamic_cast<Waiting*>(currentBlockUserData())) setCurrentBlockUserData(nullptr);
    const engine::BlockState after = plan_.highlight(bytes, before, marks_);
    setCurrentBlockState(after.toInt());
    if (marks_.empty()) return;

    // The plan gives UTF-8 byte offsets; when every character is one byte, these equal the UTF-16
    // offsets Qt's formats use.
    const bool ascii = utf8.size() == text.size();
    if (!ascii) {
        utf16_.assign(static_cast<std::size_t>(utf8.size()) + 1, 0);
        int u = 0;
        // utf16_[b] is the UTF-16 offset reached at byte b. For "aé!" (bytes 61 C3 A9 21) it
        // becomes 0,1,2,2,3, so a mark over bytes 1 to 3 covers unit 1 with length 1.
        for (qsizetype b = 0; b < utf8.size(); ++b) {
            utf16_[static_cast<std::size_t>(b)] = u;
            const auto c = static_cast<unsigned char>(utf8[b]);
            if ((c & 0xC0) != 0x80) u += (c >= 0xF0) ? 2 : 1; // a character beyond the BMP takes two units
        }
        utf16_[static_cast<std::size_t>(utf8.size())] = static_cast<int>(text.size());
    }
    auto at = [&](std::size_t byte) { return ascii ? static_cast<int>(byte) : utf16_[byte]; };
    const auto& styles = plan_.styles();
    for (const engine::HighlightMark& m : marks_) {
        const int start = at(m.start);
        const int length = at(m.start + m.length) - start;
        switch (m.kind) {
        case engine::MarkKind::Keyword: {
            if (m.style < 0 || m.style >= static_cast<int>(styles.size())) break;
            QTextCharFormat f = format(start);
            f.setFontWeight(QFont::Bold);
            f.setForeground(platform::colour::fromWindowsValue(styles[static_cast<std::size_t>(m.style)].text));
            if (!platform::colour::isWindowColour(styles[static_cast<std::size_t>(m.style)].background))
                f.setBackground(
                    platform::colour::fromWindowsValue(styles[static_cast<std::size_t>(m.style)].background));
            setFormat(start, length, f);
            break;
        }
        case engine::MarkKind::Braces:
            // Each character keeps its own existing format, so a bold keyword inside braces stays
            // bold and also turns navy italic.
            for (int i = start; i < start + length; ++i) {
                QTextCharFormat f = format(i);
                f.setForeground(QColor(0, 0, 0x80));
                f.setFontItalic(true);
                setFormat(i, 1, f);
            }
            break;
        case engine::MarkKind::Brackets:
            for (int i = start; i < start + length; ++i) {
                QTextCharFormat f = format(i);
                f.setBackground(bracketBackground_);
                setFormat(i, 1, f);
            }
            break;
        }
    }
}

} // namespace app
