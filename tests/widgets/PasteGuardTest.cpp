#include "widgets/PasteGuard.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextFragment>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A rich-text edit that records every resource its document asks it for.
class Probe : public widgets::TextEdit {
public:
    std::vector<QUrl> loads;
    void drop(const QMimeData* data) { insertFromMimeData(data); }

    QVariant loadResource(int type, const QUrl& name) override
    {
        loads.push_back(name);
        return widgets::TextEdit::loadResource(type, name);
    }
};

// The number of objects (pictures) in the text.
int objectsIn(const QTextDocument& document)
{
    int objects = 0;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().objectType() != QTextFormat::NoObject) ++objects;
    return objects;
}

} // namespace

// Pictures in pasted HTML are dropped: nothing they name is read, nothing
// stands in their place, and the text keeps its formatting.
TEST(PasteGuard, PastedPicturesAreDroppedAndNothingIsRead)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("red.png");
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(file));
    const QString url = QUrl::fromLocalFile(file).toString();
    const struct {
        const char* format;
        QString html;
    } cases[] = {
        {"text/html", "<p>Before<img src=\"" + url + "\">After <b>bold</b></p>"},
        {"text/html", "<p>Before<img src=\"" + url + "\" width=\"8\" height=\"8\">After <b>bold</b></p>"},
        {"text/html", "<p>Before<img src=\"http://example.invalid/x.png\">After <b>bold</b></p>"},
        {"text/html", "<p style=\"background-image:url(" + url + ")\">Before<span style=\"background-image:url(" + url +
                          ")\">After</span> <b>bold</b></p>"},
        {"application/x-qrichtext", "<p>Before<img src=\"" + url + "\">After <b>bold</b></p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        Probe edit;
        edit.resize(300, 200);
        QMimeData data;
        data.setData(c.format, c.html.toUtf8());
        if (QString(c.format) == "text/html") data.setHtml(c.html);
        edit.drop(&data);
        edit.show();
        edit.grab(); // laid out and painted: a picture left would be loaded now
        QApplication::processEvents();
        EXPECT_TRUE(edit.loads.empty()) << edit.loads.front().toString().toStdString();
        EXPECT_EQ(edit.toPlainText(), "BeforeAfter bold");
        EXPECT_EQ(objectsIn(*edit.document()), 0);
        QTextCursor bold(edit.document());
        bold.setPosition(edit.toPlainText().indexOf("bold") + 1);
        EXPECT_GE(bold.charFormat().fontWeight(), QFont::Bold);
    }
}

// Plain text, and a rich edit that takes no rich text, are pasted as Qt
// pastes them.
TEST(PasteGuard, PlainTextIsPastedAsItIs)
{
    Probe edit;
    QMimeData data;
    data.setText("plain <img src=\"x.png\">");
    edit.drop(&data);
    EXPECT_EQ(edit.toPlainText(), "plain <img src=\"x.png\">");

    Probe plainOnly;
    plainOnly.setAcceptRichText(false);
    QMimeData both;
    both.setHtml("<p>rich<img src=\"x.png\"></p>");
    both.setText("rich");
    plainOnly.drop(&both);
    EXPECT_EQ(plainOnly.toPlainText(), "rich");
    EXPECT_TRUE(plainOnly.loads.empty());
}
