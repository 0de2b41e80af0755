/*
 * Reads and writes fields of a DBF table's current record for the text editor and the variable
 * grid. Plain fields are handled as text, and blob fields go through RTF and a QTextDocument.
 * findText is the one search routine: replaceInText and replaceInDocument call it repeatedly going
 * forward, and replaceInRecord picks one of them by field kind and stores the result only when
 * something changed. replaceAcrossCases and findInLaterCases walk the records from the current
 * one, and the former posts each changed record through postRecord before moving on. setFieldValue
 * checks typed text against the field's type and size before storing it, and turns exceptions into
 * message strings.
 */
#include "session/FieldEditing.h"

#include "engine/VarInfo.h"
#include "foundation/MissingValue.h"
#include "platform/DbfTable.h"
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"

#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace session::editing {

using platform::DbfTable;

namespace {

// Blob fields are the ones treated as rich text: their bytes are RTF, read and written through a
// QTextDocument.
bool isRichField(const DbfTable& table, int field) { return table.isBlobField(field); }

// An index outside the text counts as no word character, so a hit at the very start or end of the
// text meets the whole-word rule on that side.
bool isWordCharAt(const QString& text, qsizetype i, const engine::Tokenizer& words)
{
    if (i < 0 || i >= text.size()) return false;
    char32_t c = text[i].unicode();
    // A surrogate half is joined with its partner on whichever side i falls, so a character
    // outside the basic plane is tested as one code point.
    if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
        c = QChar::surrogateToUcs4(text[i - 1], text[i]);
    else if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        c = QChar::surrogateToUcs4(text[i], text[i + 1]);
    return words.isWordChar(c) || words.isWordStart(c);
}

bool acceptsHit(const QString& text, qsizetype at, qsizetype length, const SearchOptions& o,
                const engine::Tokenizer& words)
{
    if (!o.wholeWord) return true;
    // Only the one character before and the one after the hit are checked; for example "cat" in
    // "cats" is refused because of the "s".
    return !isWordCharAt(text, at - 1, words) && !isWordCharAt(text, at + length, words);
}

// Replaces every hit from `from` in a rich-text document, keeping the formatting of the rest.
int replaceInDocument(QTextDocument& doc, const QString& what, const QString& with, qsizetype from,
                      const SearchOptions& options, const engine::Tokenizer& words)
{
    int count = 0;
    qsizetype pos = from;
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    while (true) {
        // The plain text is taken again on each pass because every insertion changes the document.
        const QString text = doc.toPlainText();
        // Replacement always searches downward, whatever direction the caller chose.
        const qsizetype hit = findText(text, what, pos, {options.matchCase, options.wholeWord, true}, words);
        if (hit < 0) break;
        cursor.setPosition(static_cast<int>(hit));
        cursor.setPosition(static_cast<int>(hit + what.size()), QTextCursor::KeepAnchor);
        cursor.insertText(with);
        // The search resumes after the inserted text, so a replacement that contains the searched
        // text (for example "a" by "aa") is not matched again, and the loop ends.
        pos = hit + with.size();
        ++count;
    }
    cursor.endEditBlock();
    return count;
}

// Replaces in field `field` of the current record from `from`; stores the
// result when anything changed. Returns the count.
int replaceInRecord(DbfTable& table, int field, const QString& text, qsizetype from, const QString& what,
                    const QString& with, const SearchOptions& options, const engine::Tokenizer& words)
{
    if (isRichField(table, field)) {
        QTextDocument doc;
        platform::rtf::readRtfInto(table.bytes(field), doc);
        const int n = replaceInDocument(doc, what, with, from, options, words);
        // The blob is rewritten as new RTF only when something was replaced, so an unchanged
        // record is not touched.
        if (n > 0) table.setBytes(field, platform::rtf::writeRtf(doc));
        return n;
    }
    // The replacement is made on a copy of `text`, so `text` must be the field's current content.
    QString changed = text;
    const int n = replaceInText(changed, what, with, from, options, words);
    if (n > 0) table.setText(field, changed.toStdString());
    return n;
}

} // namespace

QString fieldText(const DbfTable& table, int field)
{
    if (isRichField(table, field)) {
        const std::string bytes = table.bytes(field);
        // A blob whose bytes do not look like RTF is shown as its raw bytes instead of being
        // parsed.
        if (!platform::rtf::looksLikeRtf(bytes)) return QString::fromStdString(bytes);
        QTextDocument doc;
        platform::rtf::readRtfInto(bytes, doc);
        return doc.toPlainText();
    }
    return QString::fromStdString(table.text(field));
}

std::string gridValue(const DbfTable& table, int field, const engine::VariableInfos* infos)
{
    std::string text;
    try {
        // An exception while reading the field gives an empty cell instead of breaking the grid.
        text = table.isBlobField(field) ? fieldText(table, field).toStdString() : table.text(field);
    } catch (const std::exception&) {
        return {};
    }
    // 21 UTF-16 units or more (84 bytes hold at least 27: a long memo is not converted whole to count them).
    if (text.size() >= 84 || QString::fromStdString(text).size() >= 21) return text;
    const std::string trimmed = QString::fromStdString(text).trimmed().toStdString();
    // Only numeric storage is compared with the missing-value sentinels; character and memo fields
    // are skipped.
    if (table.fieldDef(field).type != 'C' && !table.isMemoField(field)) {
        if (const auto v = table.number(field); v && (*v == MissingValue || *v == MissingInteger)) return {};
    }
    // These two texts also show blank, whatever the field type.
    if (trimmed == "-1.66E+308" || trimmed == "-214748364") return {};
    // The trimmed text is shown when there are no variable infos or the value is blank; otherwise
    // the label lookup is keyed by the field name.
    if (!infos || trimmed.empty()) return trimmed;
    return infos->ValueToLabel(trimmed, table.fieldDef(field).name);
}

bool isIntegerField(const DbfTable& table, int field)
{
    const auto& f = table.fieldDef(field);
    return f.type == 'I' || (f.type == 'N' && f.decimals == 0);
}

bool isNumberField(const DbfTable& table, int field)
{
    const auto& f = table.fieldDef(field);
    // Memo fields are excluded first, whatever their type letter.
    if (table.isMemoField(field)) return false;
    return f.type == 'N' || f.type == 'F' || f.type == 'I' || f.type == 'B' || f.type == 'Y';
}

std::string setFieldValue(DbfTable& table, int field, std::string_view typed)
{
    const auto& def = table.fieldDef(field);
    const QString trimmedQ = QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size())).trimmed();
    const std::string trimmed = trimmedQ.toStdString();
    try {
        if (isNumberField(table, field)) {
            double value = 0;
            if (trimmed.empty()) {
                value = isIntegerField(table, field) ? double(MissingInteger) : MissingValue;
                if (!platform::dbf::formatNumber(value, def.length, def.decimals) && def.type != 'B' &&
                    def.type != 'I') {
                    table.setBlank(field); // too narrow for the missing value: blank reads as missing
                    return {};
                }
            } else {
                const auto parsed = platform::dbf::parseNumber(trimmed);
                // Text that does not parse, or that parses to infinity or NaN, is refused before
                // the record changes.
                if (!parsed || !std::isfinite(*parsed)) return "Invalid number: " + trimmed;
                value = *parsed;
                if (isIntegerField(table, field) && value != std::floor(value)) return "Invalid number: " + trimmed;
                if ((def.type == 'N' || def.type == 'F') &&
                    !platform::dbf::formatNumber(value, def.length, def.decimals))
                    return "Invalid number: " + trimmed + " does not fit the field";
            }
            table.setNumber(field, value);
            return {};
        }
        switch (def.type) {
        case 'D': {
            if (trimmed.empty()) {
                table.setBlank(field);
                return {};
            }
            const auto date = platform::dbf::parseDateText(trimmed);
            if (!date || !platform::dbf::isValidDate(*date)) return "Invalid date: " + trimmed;
            table.setDate(field, *date);
            return {};
        }
        case 'L': {
            const QString u = trimmedQ.toUpper();
            // Spellings are compared in upper case, so "yes" and ".t." pass; the empty text is
            // accepted too.
            static const QStringList accepted = {"",  "T", "Y",   ".T.",   "TRUE", "YES", "1",
                                                 "F", "N", ".F.", "FALSE", "NO",   "0"};
            if (!accepted.contains(u)) return "Invalid logical value: " + trimmed;
            // The trimmed text is stored as it was typed, with no conversion to one letter here.
            table.setText(field, trimmed);
            return {};
        }
        case 'C':
            // The limit is in bytes of the table's code page and applies to the untrimmed text, so
            // in a UTF-8 table "é" takes 2 of the field's bytes.
            if (platform::dbf::encode(typed, table.codePage()).size() > static_cast<std::size_t>(def.length))
                return "The text is too long for the field " + def.name + " (" + std::to_string(def.length) +
                       (platform::dbf::isUtf8(table.codePage()) ? " bytes of UTF-8)" : " characters)");
            table.setText(field, typed);
            return {};
        default:
            // Other types are stored without any check: blobs as bytes, the rest as text.
            if (table.isBlobField(field)) table.setBytes(field, typed);
            else table.setText(field, typed);
            return {};
        }
    } catch (const std::exception& e) {
        // Exceptions from the table or the conversions become the returned message, so callers
        // only ever see strings.
        return e.what();
    }
}

std::string postRecord(DbfTable& table)
{
    try {
        table.post();
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

qsizetype findText(const QString& text, const QString& what, qsizetype from, const SearchOptions& options,
                   const engine::Tokenizer& words)
{
    // An empty search text never matches.
    if (what.isEmpty()) return -1;
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (options.down) {
        // A negative `from` counts as 0. After a hit refused by the whole-word rule, the search
        // goes on from the next character, so overlapping candidates are tried too.
        for (qsizetype at = text.indexOf(what, std::max<qsizetype>(0, from), cs); at >= 0;
             at = text.indexOf(what, at + 1, cs))
            if (acceptsHit(text, at, what.size(), options, words)) return at;
        return -1;
    }
    // Up: the last hit that ends at or before `from`.
    qsizetype start = std::min(from, text.size()) - what.size();
    while (start >= 0) {
        const qsizetype at = text.lastIndexOf(what, start, cs);
        if (at < 0) return -1;
        if (acceptsHit(text, at, what.size(), options, words)) return at;
        // A refused hit moves the start to just before it, so the next candidate begins earlier.
        start = at - 1;
    }
    return -1;
}

int replaceInText(QString& text, const QString& what, const QString& with, qsizetype from, const SearchOptions& options,
                  const engine::Tokenizer& words)
{
    int count = 0;
    qsizetype pos = from;
    while (true) {
        const qsizetype hit = findText(text, what, pos, {options.matchCase, options.wholeWord, true}, words);
        if (hit < 0) break;
        text.replace(hit, what.size(), with);
        // Resuming after the inserted text means a replacement that contains `what` is never
        // matched again.
        pos = hit + with.size();
        ++count;
    }
    return count;
}

ReplaceAllResult replaceAcrossCases(DbfTable& table, int field, const QString& currentText, qsizetype from,
                                    const QString& what, const QString& with, const SearchOptions& options,
                                    const engine::Tokenizer& words)
{
    ReplaceAllResult result;
    if (what.isEmpty() || table.recNo() == 0) return result; // no case (the end flag alone is set on the last case)
    // Posts a case only when it changed. A failed post cancels the edit, keeps the error and
    // returns false to stop the walk, and that case's hits are not counted.
    auto postOrUndo = [&](int changed) {
        if (changed == 0) return true;
        if (std::string error = postRecord(table); !error.empty()) {
            table.cancel();
            result.error = error;
            return false;
        }
        result.count += changed;
        return true;
    };
    int changed = 0;
    try {
        // The current case is searched in the editor's text from the caret; later cases are read
        // from the table and searched from position 0.
        changed = replaceInRecord(table, field, currentText, from, what, with, options, words);
    } catch (const std::exception& e) {
        // An exception while replacing cancels the unposted edit of this case; earlier cases stay
        // posted.
        table.cancel();
        result.error = e.what();
        return result;
    }
    if (!postOrUndo(changed)) return result;
    // The current record, taken after the first post, is where the table returns when no case
    // changed.
    const std::int64_t start = table.recNo();
    std::int64_t lastChanged = changed ? start : 0;
    // next() leaves the record, so each changed case must already be posted, which postOrUndo has
    // done.
    for (table.next(); !table.eof(); table.next()) {
        try {
            changed = replaceInRecord(table, field, fieldText(table, field), 0, what, with, options, words);
        } catch (const std::exception& e) {
            table.cancel();
            result.error = e.what();
            return result;
        }
        if (!postOrUndo(changed)) return result;
        if (changed) lastChanged = table.recNo();
    }
    table.go(lastChanged ? lastChanged : start);
    return result;
}

std::optional<qsizetype> findInLaterCases(DbfTable& table, int field, const QString& what, const SearchOptions& options,
                                          const engine::Tokenizer& words)
{
    const std::int64_t start = table.recNo();
    while (true) {
        if (options.down) {
            table.next();
            if (table.eof()) break;
        } else {
            table.prior();
            if (table.bof()) break;
        }
        const QString text = fieldText(table, field);
        // Down searches start at 0 and up searches at the text's end, so each case yields its
        // first hit in the search direction.
        const qsizetype hit = findText(text, what, options.down ? 0 : text.size(), options, words);
        if (hit >= 0) return hit;
    }
    // With no hit the walk reached eof or bof, so the table goes back to the record it started on.
    table.go(start);
    return std::nullopt;
}

} // namespace session::editing
