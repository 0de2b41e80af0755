#include "app/pages/RecordTextDocument.h"

#include <QByteArrayView>
#include <QFont>
#include <QPlainTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstring>

namespace app {

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// CR LF pairs wholly inside [from, to).
int crlfPairs(const std::string& text, std::size_t from, std::size_t to)
{
    int pairs = 0;
    const char* const data = text.data();
    for (const char* p = data + from; to > 1 && p < data + to - 1;) {
        p = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(data + to - 1 - p)));
        if (!p) break;
        if (p[1] == '\n') ++pairs;
        ++p;
    }
    return pairs;
}

// The first piece boundary at or after `at`: a character's start that is not
// the LF of a CR LF (valid UTF-8).
std::size_t boundaryFrom(const std::string& text, std::size_t at)
{
    while (at < text.size() && (continuation(text[at]) || (text[at] == '\n' && text[at - 1] == '\r'))) ++at;
    return std::min(at, text.size());
}

} // namespace

RecordTextDocument::RecordTextDocument(RecordTextKey key, std::string text, const QFont& font, QObject* parent)
    : key_(std::move(key)), text_(std::move(text))
{
    validUtf8_ = QByteArrayView(text_.data(), static_cast<qsizetype>(text_.size())).isValidUtf8();
    document_ = new QTextDocument(parent);
    document_->setUndoRedoEnabled(false);
    document_->setDocumentLayout(new QPlainTextDocumentLayout(document_));
    document_->setDefaultFont(font);
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    if (!validUtf8_) {
        // The decoder's replacements are counted from the whole text, as it is inserted.
        wholeText_ = QString::fromUtf8(text_.data(), static_cast<qsizetype>(text_.size()));
        wholeText_.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        cursor.insertText(wholeText_);
    } else {
        int position = 0;
        for (std::size_t from = 0; from < text_.size();) {
            index_.push_back({from, position});
            const std::size_t to = boundaryFrom(text_, std::max(from + 1, from + kPieceBytes));
            // A piece never parts a CR LF nor a character, so that the
            // document takes it as it takes the whole text.
            cursor.insertText(QString::fromUtf8(text_.data() + from, static_cast<qsizetype>(to - from)));
            position += unitsBetween(from, to);
            from = to;
        }
        index_.push_back({text_.size(), position});
    }
    cursor.endEditBlock();
}

RecordTextDocument::~RecordTextDocument() { delete document_.data(); }

std::size_t RecordTextDocument::bytesHeld() const
{
    const int characters = document_ ? document_->characterCount() : 0;
    return text_.size() + 2 * static_cast<std::size_t>(characters) + 2 * static_cast<std::size_t>(wholeText_.size());
}

int RecordTextDocument::unitsBetween(std::size_t from, std::size_t to) const
{
    int units = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text_.data());
    for (std::size_t i = from; i < to; ++i) units += ((p[i] & 0xC0) != 0x80) + (p[i] >= 0xF0);
    return units - crlfPairs(text_, from, to);
}

int RecordTextDocument::position(std::size_t offset) const
{
    offset = std::min(offset, text_.size());
    if (!validUtf8_) {
        const qsizetype units = QString::fromUtf8(text_.data(), static_cast<qsizetype>(offset)).size();
        return static_cast<int>(units - crlfPairs(text_, 0, offset));
    }
    // The last index entry at or before the offset, then the bytes from there.
    const auto after = std::upper_bound(index_.begin(), index_.end(), offset,
                                        [](std::size_t o, const Mark& m) { return o < m.offset; });
    const Mark& mark = *(after - 1);
    // A pair that straddles the offset is not counted; nor was it in the index.
    return mark.position + unitsBetween(mark.offset, offset);
}

std::size_t RecordTextDocument::offsetOf(int position) const
{
    const auto after =
        std::upper_bound(index_.begin(), index_.end(), position, [](int p, const Mark& m) { return p < m.position; });
    const Mark& mark = after == index_.begin() ? index_.front() : *(after - 1);
    std::size_t at = mark.offset;
    int reached = mark.position;
    const auto* p = reinterpret_cast<const unsigned char*>(text_.data());
    while (at < text_.size()) {
        std::size_t length = 1;
        int width = 1;
        if (p[at] == '\r' && at + 1 < text_.size() && p[at + 1] == '\n') length = 2; // one break
        else if (p[at] >= 0xF0) width = 2, length = 4;
        else if (p[at] >= 0xE0) length = 3;
        else if (p[at] >= 0xC0) length = 2;
        if (reached + width > position) break;
        reached += width;
        at = std::min(text_.size(), at + length);
    }
    return at;
}

QString RecordTextDocument::plainSlice(int from, int to, int& start) const
{
    from = std::max(0, from - 1); // the character before, for a look behind
    to = std::max(from, to);
    if (!validUtf8_) {
        start = std::min(from, static_cast<int>(wholeText_.size()));
        return wholeText_.mid(start, to - start);
    }
    const std::size_t first = offsetOf(from);
    const std::size_t last = std::max(first, offsetOf(to));
    start = position(first);
    QString slice = QString::fromUtf8(text_.data() + first, static_cast<qsizetype>(last - first));
    slice.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return slice;
}

} // namespace app
