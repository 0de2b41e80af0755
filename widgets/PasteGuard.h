#pragma once
// Text edits that ignore clipboard data without any format. Qt's own paste
// reads the first format of such data without looking whether there is one
// (and crashes): Paste, Ctrl+V and a drop of that data leave the text as it
// is. Every text edit of the program is made as a TextEdit or a PlainTextEdit.
//
// A rich-text edit takes text and formatting only: pictures in pasted or
// dropped HTML (<img>, background images) are dropped, and nothing they name
// is read from disk or fetched.

#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFrame>
#include <QUrl>

#include <type_traits>
#include <utility>
#include <vector>

namespace widgets {

namespace paste {

// A document that loads no resource: the pictures its HTML names stay unread.
class UnloadingDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// A format without the background picture it may name.
template <class Format>
Format withoutBackgroundPicture(Format format)
{
    format.clearProperty(QTextFormat::BackgroundImageUrl);
    return format;
}

// The text and formatting of `html`, its pictures dropped.
inline QTextDocumentFragment textOfHtml(const QString& html)
{
    UnloadingDocument document;
    document.setHtml(html);
    std::vector<std::pair<int, int>> pictures; // position and length
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        cursor.setBlockFormat(withoutBackgroundPicture(block.blockFormat()));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            if (fragment.charFormat().isImageFormat()) pictures.emplace_back(fragment.position(), fragment.length());
            else if (fragment.charFormat().hasProperty(QTextFormat::BackgroundImageUrl)) {
                QTextCursor run(&document);
                run.setPosition(fragment.position());
                run.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                run.setCharFormat(withoutBackgroundPicture(fragment.charFormat()));
            }
        }
    }
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
        QTextCursor cursor(&document);
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    QTextFrame* root = document.rootFrame();
    root->setFrameFormat(withoutBackgroundPicture(root->frameFormat()));
    return QTextDocumentFragment(&document);
}

} // namespace paste

template <class Edit>
class PasteGuard : public Edit {
public:
    using Edit::Edit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return hasFormats(source) && Edit::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        if (!hasFormats(source)) return;
        if constexpr (std::is_base_of_v<QTextEdit, Edit>) {
            // Rich text as Qt's own edits would read it, but through a
            // document that loads nothing, and without its pictures.
            if (this->acceptRichText()) {
                const QString qtRich = QStringLiteral("application/x-qrichtext");
                if (source->hasFormat(qtRich) || source->hasHtml()) {
                    const QString html =
                        source->hasFormat(qtRich) ? QString::fromUtf8(source->data(qtRich)) : source->html();
                    this->textCursor().insertFragment(paste::textOfHtml(html));
                    this->ensureCursorVisible();
                    return;
                }
            }
        }
        Edit::insertFromMimeData(source);
    }

private:
    static bool hasFormats(const QMimeData* source) { return source && !source->formats().isEmpty(); }
};

using TextEdit = PasteGuard<QTextEdit>;
using PlainTextEdit = PasteGuard<QPlainTextEdit>;

} // namespace widgets
