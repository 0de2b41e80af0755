#pragma once
// A record's text laid into a document for a read-only plain-text view (the
// record text under the KWIC list): the text is converted and inserted piece
// by piece, never as one whole copy beside the document, and the document
// positions of byte offsets are found from an index kept every few thousand
// characters, so that a click on the thousandth occurrence of a long text
// costs no more than one on the first.
//
// The document holds a line break written CR LF as one character, as a
// document set from the whole text would.

#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QFont;
class QObject;

namespace app {

// What a record text was read from: the table (its identity and the stamp of
// its last change), the case, the field and the options that shape the text
// read. Equal keys give equal texts.
struct RecordTextKey {
    const void* table = nullptr;
    std::uint64_t tableStamp = 0;
    std::int64_t recNo = 0;
    std::string field;
    std::string shaping;
    bool operator==(const RecordTextKey&) const = default;
};

class RecordTextDocument {
public:
    // Bytes between two entries of the position index (and of the pieces
    // inserted into the document).
    static constexpr std::size_t kPieceBytes = 64 * 1024;

    // Lays `text` (UTF-8; bytes that are not are shown as the decoder
    // replaces them) into a new document in `font`, a child of `parent`.
    RecordTextDocument(RecordTextKey key, std::string text, const QFont& font, QObject* parent);
    ~RecordTextDocument();
    RecordTextDocument(const RecordTextDocument&) = delete;
    RecordTextDocument& operator=(const RecordTextDocument&) = delete;

    const RecordTextKey& key() const { return key_; }
    const std::string& text() const { return text_; }
    QTextDocument* document() const { return document_; }
    // Bytes held for the text (the text read and the document's copy).
    std::size_t bytesHeld() const;

    // The document position of byte `offset` of the text (at the start of a
    // character; an offset past the end gives the end).
    int position(std::size_t offset) const;
    // The document's text from position `from` (or a little before it) to
    // `to`, a line break as "\n"; `start` gets the position of its first
    // character.
    QString plainSlice(int from, int to, int& start) const;

    // The keyword marked in the text and the range of positions whose marks
    // are shown ({-1, -1}: none yet).
    struct Marks {
        std::string keyword;
        QRegularExpression pattern;
        std::pair<int, int> range{-1, -1};
    };
    Marks marks;

private:
    struct Mark {
        std::size_t offset; // a byte at a character's start, never the LF of a CR LF
        int position;       // its document position
    };
    // The byte offset of document position `position` (at or before it when
    // it falls inside a character).
    std::size_t offsetOf(int position) const;
    // Positions (UTF-16 units less the CR LF pairs) of text_[from, to), both
    // ends from the index or a character's start.
    int unitsBetween(std::size_t from, std::size_t to) const;

    RecordTextKey key_;
    std::string text_;
    bool validUtf8_ = true;
    QString wholeText_; // only for a text that is not valid UTF-8: as the document holds it
    std::vector<Mark> index_;
    QPointer<QTextDocument> document_; // gone with its parent when that goes first
};

} // namespace app
