#pragma once
// Text edits that ignore clipboard data without any format. Qt's own paste
// reads the first format of such data without looking whether there is one
// (and crashes): Paste, Ctrl+V and a drop of that data leave the text as it
// is. Every text edit of the program is made as a TextEdit or a PlainTextEdit.

#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace widgets {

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
        if (hasFormats(source)) Edit::insertFromMimeData(source);
    }

private:
    static bool hasFormats(const QMimeData* source) { return source && !source->formats().isEmpty(); }
};

using TextEdit = PasteGuard<QTextEdit>;
using PlainTextEdit = PasteGuard<QPlainTextEdit>;

} // namespace widgets
