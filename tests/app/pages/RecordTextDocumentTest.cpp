// A record text laid into its document piece by piece: the document holds
// what one set from the whole text holds, and the positions of byte offsets
// and the slices of the text agree with the whole text converted at once.
#include "app/pages/RecordTextDocument.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QObject>
#include <QPlainTextDocumentLayout>
#include <QTextDocument>

#include <memory>
#include <string>

namespace {

using app::RecordTextDocument;

constexpr std::size_t kPiece = RecordTextDocument::kPieceBytes;

// A text of about `bytes` bytes with `piece` put at each piece boundary, so
// that a line break or a character of several bytes straddles it.
std::string across(std::size_t bytes, const std::string& piece)
{
    std::string text;
    while (text.size() < bytes) {
        const std::size_t boundary = (text.size() / kPiece + 1) * kPiece;
        while (text.size() + 12 < boundary - piece.size() / 2) text += "and the end ";
        text.resize(boundary - piece.size() / 2, 'x');
        text += piece;
    }
    return text;
}

struct TextCase {
    const char* name;
    std::string text;
};

std::vector<TextCase> textCases()
{
    return {
        {"empty", ""},
        {"plain", "One line only, the end."},
        {"line breaks of every kind", "CR LF\r\nLF\nlone CR\rtwo\r\n\r\nend\r\n"},
        {"characters of two, three and four bytes", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 good\r\nand \xC3\xA9"},
        {"CR LF on every piece boundary", across(4 * kPiece, "\r\n")},
        {"CR alone before LF on a boundary", across(3 * kPiece, "\r\r\n\n")},
        {"a character of four bytes on every boundary", across(3 * kPiece, "\xF0\x9F\x98\x80")},
        {"a character of three bytes on every boundary", across(3 * kPiece, "\xE2\x82\xAC\xE2\x82\xAC")},
        {"bytes that are not UTF-8", "bad \xFF byte, cut \xE2\x82 short\r\nand \xC3 more \xF0\x9F\x98"},
    };
}

class RecordTextDocumentTest : public ::testing::TestWithParam<TextCase> {};

// The whole text converted at once, a line break written CR LF as one character.
QString wholePlain(const std::string& text)
{
    QString plain = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return plain;
}

TEST_P(RecordTextDocumentTest, HoldsTheWholeTextAndFindsEveryPosition)
{
    const std::string& text = GetParam().text;
    QObject parent;
    const RecordTextDocument shown({}, text, QFont(), &parent);

    // The document set from the whole text at once.
    QTextDocument whole;
    whole.setDocumentLayout(new QPlainTextDocumentLayout(&whole));
    whole.setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    EXPECT_EQ(shown.document()->toPlainText(), whole.toPlainText());
    EXPECT_EQ(shown.document()->blockCount(), whole.blockCount());
    EXPECT_EQ(shown.document()->characterCount(), whole.characterCount());
    EXPECT_EQ(shown.text(), text);

    // Every character's start: its place in the prefix converted alone.
    for (std::size_t offset = 0; offset <= text.size(); ++offset) {
        if (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) continue;
        QString prefix = QString::fromUtf8(text.data(), static_cast<qsizetype>(offset));
        const auto expected = prefix.size() - prefix.count(QLatin1String("\r\n"));
        ASSERT_EQ(shown.position(offset), expected) << "at byte " << offset;
        if (text.size() > 10000) offset += 97; // a long text: a sample of its bytes
    }
}

TEST_P(RecordTextDocumentTest, SlicesAreThePlainTextAtTheirPositions)
{
    const std::string& text = GetParam().text;
    QObject parent;
    const RecordTextDocument shown({}, text, QFont(), &parent);
    const QString plain = wholePlain(text);
    const int length = static_cast<int>(plain.size());
    for (int from = 0; from <= length; from += std::max(1, length / 37)) {
        for (const int span : {0, 1, 7, 5000, length}) {
            const int to = std::min(length, from + span);
            int start = -1;
            const QString slice = shown.plainSlice(from, to, start);
            ASSERT_GE(start, 0);
            // It begins at most a character before `from` (two units for a
            // character beyond the basic plane) and reaches `to`.
            EXPECT_LE(start, std::max(0, from - 1)) << from;
            EXPECT_GE(start, from - 3) << from;
            EXPECT_GE(start + slice.size(), to - 1) << from << " " << to;
            EXPECT_EQ(slice, plain.mid(start, slice.size())) << from << " " << to;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, RecordTextDocumentTest, ::testing::ValuesIn(textCases()),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

} // namespace
