#include "app/editor/KeywordHighlighter.h"

#include "platform/WindowsColour.h"

#include <QTextCharFormat>

namespace app {

KeywordHighlighter::KeywordHighlighter(QTextDocument* document, QColor bracketBackground)
    : QSyntaxHighlighter(document), bracketBackground_(bracketBackground)
{
}

void KeywordHighlighter::highlightBlock(const QString& text)
{
    ++blocks_;
    const QByteArray utf8 = text.toUtf8();
    const engine::BlockState before = engine::BlockState::fromInt(previousBlockState());
    const engine::BlockState after =
        plan_.highlight(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), before, marks_);
    setCurrentBlockState(after.toInt());
    if (marks_.empty()) return;

    const bool ascii = utf8.size() == text.size();
    if (!ascii) {
        utf16_.assign(static_cast<std::size_t>(utf8.size()) + 1, 0);
        int u = 0;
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
                f.setBackground(platform::colour::fromWindowsValue(styles[static_cast<std::size_t>(m.style)].background));
            setFormat(start, length, f);
            break;
        }
        case engine::MarkKind::Braces:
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
