#include "platform/RtfReader.h"

#include "platform/RtfWriter.h"
#include "platform/TextCodec.h"
#include "platform/Utf8Chars.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <string>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace platform::rtf {
namespace {

// What the text of the current group is used for.
enum class Dest { Text, Skip, FontTable, ColourTable, BookmarkStart, BookmarkEnd };

// Copied into each new group and restored when that group closes; starPending records that \* came
// before the next control word.
struct GroupState {
    Dest dest = Dest::Text;
    int unicodeSkip = 1; // \ucN: fallback characters after each \uN
    int codePage = 1252; // for \'hh
    bool starPending = false;
    RtfCharFormat format;
    RtfParagraph paragraph;
};

// Groups nested deeper than this are only counted in overflow_ and never pushed, so the stack
// stays bounded; their closing braces are matched off that count first.
constexpr std::size_t kMaxDepth = 4096;

// Destinations whose content is not part of the document text.
bool isSkippedDestination(std::string_view w)
{
    // Matched exactly against the control word. The destination is copied into nested groups, so
    // their text is discarded too.
    static constexpr std::array<std::string_view, 23> names = {
        "stylesheet", "info",      "pict",     "object",    "header",    "headerl",      "headerr",           "headerf",
        "footer",     "footerl",   "footerr",  "footerf",   "fldinst",   "listtable",    "listoverridetable", "revtbl",
        "rsidtbl",    "generator", "xmlnstbl", "themedata", "datastore", "latentstyles", "footnote"};
    return std::find(names.begin(), names.end(), w) != names.end();
}

// Maps an \fcharset number to a code page. 0 means no mapping, and then nothing is recorded for
// the font, so its bytes decode in the document's code page.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0; // the document's code page
    }
}

class Parser {
public:
    // closeGroup never pops this bottom state, so top() is always valid. in_ is a view, so the
    // input must outlive the Parser.
    explicit Parser(std::string_view in) : in_(in) { stack_.push_back(GroupState{}); }

    // Bare CR and LF in the source are not text: only \par and similar words, or a backslash
    // before a line break, produce paragraph breaks.
    RtfDocument run()
    {
        while (pos_ < in_.size()) {
            const char c = in_[pos_++];
            switch (c) {
            case '{': openGroup(); break;
            case '}': closeGroup(); break;
            case '\\': controlSequence(); break;
            case '\r':
            case '\n': break;
            default: character(static_cast<unsigned char>(c)); break;
            }
        }
        while (stack_.size() > 1) closeGroup();
        // Runs after the unbalanced groups are closed (so their bookmark and font names are
        // finished), so that bytes still buffered are decoded into the text.
        flushBytes();
        // The last paragraph: the alignment its text was written in, or the one
        // in force at the end when it holds no text.
        if (!doc_.text.empty() || !doc_.paragraphs.empty())
            doc_.paragraphs.push_back(textSinceBreak_ ? lastParagraph_ : endParagraph_);
        // A bookmark that was never ended runs to the end of the text, e.g. one started at 10 in a
        // 25-byte text gets length 15.
        for (auto& [name, start] : openBookmarks_) doc_.bookmarks.push_back({name, start, doc_.text.size() - start});
        // Ended bookmarks were pushed in the order they ended; a stable sort orders them by start
        // and keeps that order for equal starts.
        std::stable_sort(doc_.bookmarks.begin(), doc_.bookmarks.end(),
                         [](const Bookmark& a, const Bookmark& b) { return a.start < b.start; });
        return std::move(doc_);
    }

private:
    GroupState& top() { return stack_.back(); }

    void openGroup()
    {
        // Buffered bytes are decoded before the push, so their run takes the format of the
        // enclosing group.
        flushBytes();
        if (stack_.size() >= kMaxDepth) {
            ++overflow_;
            return;
        }
        GroupState s = top();
        s.starPending = false;
        // A nested group inside a bookmark's name group is skipped, so its text does not join the
        // name.
        if (s.dest == Dest::BookmarkStart || s.dest == Dest::BookmarkEnd) s.dest = Dest::Skip;
        stack_.push_back(s);
        pendingSkip_ = 0;
    }

    void closeGroup()
    {
        flushBytes();
        pendingSkip_ = 0;
        // Closing braces of groups past kMaxDepth are absorbed here, leaving the real stack
        // untouched.
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (stack_.size() <= 1) return; // stray closing brace
        const GroupState s = stack_.back();
        stack_.pop_back();
        // Records the closing text group's paragraph format, which run() uses for a final
        // paragraph that holds no text.
        if (s.dest == Dest::Text) endParagraph_ = s.paragraph;
        if (s.dest == Dest::BookmarkStart || s.dest == Dest::BookmarkEnd) finishBookmark(s.dest);
        // Finishes a font name that had no terminating ';'.
        if (s.dest == Dest::FontTable) finishFontName();
        // Leaving the outermost font-table group sets fontDefinition_ to -1, which makes later
        // finishFontName calls do nothing.
        if (s.dest == Dest::FontTable && top().dest != Dest::FontTable) fontDefinition_ = -1;
    }

    void finishBookmark(Dest d)
    {
        // The name is the group's raw text minus trailing spaces. A start records the current byte
        // offset of the text.
        std::string name = std::move(destText_);
        destText_.clear();
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (d == Dest::BookmarkStart) {
            openBookmarks_.emplace_back(name, doc_.text.size());
            return;
        }
        // An end closes the first open bookmark of the same name, so equal names close in the
        // order they opened; an end with no match is dropped. E.g. a start of "a" at 5 and its end
        // at 12 give {a, 5, 7}.
        auto it =
            std::find_if(openBookmarks_.begin(), openBookmarks_.end(), [&](const auto& b) { return b.first == name; });
        if (it == openBookmarks_.end()) return;
        doc_.bookmarks.push_back({it->first, it->second, doc_.text.size() - it->second});
        openBookmarks_.erase(it);
    }

    void finishFontName()
    {
        // Completes each \f definition once: after ';', later name bytes are ignored. Trailing
        // spaces and ';' are trimmed, and an empty name is not added.
        if (fontDefinition_ < 0 || fontNameDone_) return;
        flushFontBytes();
        std::string name = std::move(fontName_);
        fontName_.clear();
        while (!name.empty() && (name.back() == ' ' || name.back() == ';')) name.pop_back();
        if (!name.empty()) doc_.fonts.emplace_back(fontDefinition_, name);
        fontNameDone_ = true;
    }

    // Before text is added: a run starts where the format changes.
    void noteFormat()
    {
        const GroupState& g = top();
        // Remembers the paragraph format in force where text was last added; run() uses it for the
        // final paragraph.
        lastParagraph_ = g.paragraph;
        if (!doc_.runs.empty() && doc_.runs.back().format == g.format) return;
        // A run that starts at the current end holds no text yet, so it is given the new format
        // instead of leaving a zero-length run; if that makes it equal to the run before it, the
        // two merge.
        if (!doc_.runs.empty() && doc_.runs.back().start == doc_.text.size()) {
            doc_.runs.back().format = g.format;
            if (doc_.runs.size() > 1 && doc_.runs[doc_.runs.size() - 2].format == g.format) doc_.runs.pop_back();
            return;
        }
        doc_.runs.push_back({doc_.text.size(), g.format});
    }

    void appendText(std::string_view utf8)
    {
        // An append is a paragraph break exactly when it is the single string "\r\n"; each break
        // records the format of the paragraph it ends.
        textSinceBreak_ = utf8 != "\r\n";
        if (!textSinceBreak_) doc_.paragraphs.push_back(top().paragraph);
        noteFormat();
        doc_.text += utf8;
    }

    // Consumes one fallback character after \uN; true when it was consumed.
    bool consumeFallback()
    {
        if (pendingSkip_ <= 0) return false;
        --pendingSkip_;
        return true;
    }

    void character(unsigned char c)
    {
        if (consumeFallback()) return;
        switch (top().dest) {
        case Dest::Skip: return;
        case Dest::FontTable:
            // ';' ends the current font's name. 8-bit bytes wait to be decoded in the font's code
            // page, and pending bytes are decoded before ASCII is appended, which keeps the order.
            if (c == ';') finishFontName();
            else if (c >= 0x80) addFontNameByte(static_cast<char>(c));
            else if (!fontNameDone_) {
                flushFontBytes();
                fontName_ += static_cast<char>(c);
            }
            return;
        case Dest::ColourTable:
            // Each ';' closes one colour entry, so a leading bare ';' yields the automatic first
            // entry.
            if (c == ';') {
                doc_.colours.push_back(colour_);
                colour_ = RtfColour{};
            }
            return;
        case Dest::BookmarkStart:
        // Bookmark names collect bytes as they are, with no decoding.
        case Dest::BookmarkEnd: destText_ += static_cast<char>(c); return;
        case Dest::Text:
            // The byte is buffered together with the group's code page so that a multibyte
            // sequence decodes as one unit.
            if (c >= 0x80) { // 8-bit text outside \'hh: read in the document's code page
                pendingBytes_ += static_cast<char>(c);
                pendingCodePage_ = top().codePage;
                return;
            }
            // Buffered bytes are decoded first so they stay ahead of this character in the text.
            flushBytes();
            appendText(std::string_view(reinterpret_cast<const char*>(&c), 1));
        }
    }

    void putText(std::string_view utf8)
    {
        // Text in any destination other than the document text is dropped.
        if (top().dest != Dest::Text) return;
        flushBytes();
        appendText(utf8);
    }

    // A font name's bytes (8-bit or \'hh) are text in the font's code page.
    void addFontNameByte(char b)
    {
        if (!fontNameDone_) fontBytes_ += b;
    }

    void flushFontBytes()
    {
        if (fontBytes_.empty()) return;
        const std::string bytes = std::move(fontBytes_);
        fontBytes_.clear();
        // The code page comes from the current font's \fcharset or \cpg, else the document's code
        // page; other code pages are decoded by name, e.g. "cp1251".
        const auto it = fontCodePage_.find(fontDefinition_);
        const int codePage = it != fontCodePage_.end() ? it->second : documentCodePage_;
        fontName_ +=
            codePage == 1252 ? text::cp1252ToUtf8(bytes) : text::toUtf8(bytes, "cp" + std::to_string(codePage));
    }

    void emitCodePoint(char32_t cp)
    {
        // In the font table a code point joins the font name instead of the text.
        if (top().dest == Dest::FontTable) {
            if (fontNameDone_) return;
            flushFontBytes();
            utf8::append(fontName_, cp);
            return;
        }
        std::string s;
        utf8::append(s, cp);
        putText(s);
    }

    void hexByte()
    {
        // A truncated escape consumes the rest of the input.
        if (pos_ + 2 > in_.size()) {
            pos_ = in_.size();
            return;
        }
        int value = 0;
        const auto [p, ec] = std::from_chars(in_.data() + pos_, in_.data() + pos_ + 2, value, 16);
        // Both characters must parse as hex; e.g. "4g" is rejected, and the characters are then
        // read as ordinary text.
        if (ec != std::errc{} || p != in_.data() + pos_ + 2) return; // not a hex pair: ignore
        pos_ += 2;
        // A \'hh counts as a single fallback character.
        if (consumeFallback()) return;
        if (top().dest == Dest::FontTable) {
            addFontNameByte(static_cast<char>(value));
            return;
        }
        if (top().dest != Dest::Text) return;
        // A change of code page decodes the earlier batch first, so each batch decodes in exactly
        // one code page.
        if (!pendingBytes_.empty() && pendingCodePage_ != top().codePage) flushBytes();
        pendingBytes_ += static_cast<char>(value);
        pendingCodePage_ = top().codePage;
    }

    void flushBytes()
    {
        if (pendingBytes_.empty()) return;
        const std::string bytes = std::move(pendingBytes_);
        pendingBytes_.clear();
        if (pendingCodePage_ == 1252) appendText(text::cp1252ToUtf8(bytes));
        else appendText(text::toUtf8(bytes, "cp" + std::to_string(pendingCodePage_)));
    }

    void unicodeChar(long value)
    {
        if (value < 0) value += 65536; // signed 16-bit form
        // Beyond Unicode (or still negative): the replacement character, never invalid UTF-8.
        char32_t cp = value < 0 || value > 0x10FFFF ? char32_t{0xFFFD} : static_cast<char32_t>(value);
        if (cp >= 0xD800 && cp <= 0xDBFF) { // high surrogate: wait for the low one
            highSurrogate_ = cp;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            if (highSurrogate_) emitCodePoint(0x10000 + ((*highSurrogate_ - 0xD800) << 10) + (cp - 0xDC00));
            highSurrogate_.reset();
        } else {
            highSurrogate_.reset();
            emitCodePoint(cp);
        }
        pendingSkip_ = top().unicodeSkip;
    }

    void controlSequence()
    {
        // A backslash at the very end of the input is ignored.
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        const std::size_t wordStart = pos_;
        // Words are capped at 32 letters; letters beyond that start a new run of text.
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_])) && pos_ - wordStart < 32)
            ++pos_;
        const std::string_view word = in_.substr(wordStart, pos_ - wordStart);
        std::optional<long> param;
        const std::size_t numStart = pos_;
        if (pos_ < in_.size() && in_[pos_] == '-') ++pos_;
        while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_])) && pos_ - numStart < 11) ++pos_;
        // A lone '-' is not a parameter, so the position goes back to the sign.
        if (pos_ > numStart && !(pos_ == numStart + 1 && in_[numStart] == '-')) {
            long v = 0;
            std::from_chars(in_.data() + numStart, in_.data() + pos_, v);
            param = v;
        } else {
            pos_ = numStart;
        }
        // A single space only delimits the word and is consumed.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        controlWord(word, param);
    }

    void controlSymbol(char c)
    {
        switch (c) {
        // \' and \* are handled before the fallback check; hexByte does its own.
        case '\'': hexByte(); return;
        case '*': top().starPending = true; return;
        case '\r':
        case '\n':
            if (consumeFallback()) return;
            // A backslash before a line break is a paragraph break.
            putText("\r\n");
            return;
        default: break;
        }
        // Any other symbol counts as one fallback character.
        if (consumeFallback()) return;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            // Escaped braces and backslashes become part of a bookmark name.
            if (top().dest == Dest::BookmarkStart || top().dest == Dest::BookmarkEnd) destText_ += c;
            else putText(std::string(1, c));
            return;
        case '~': putText("\u00A0"); return;
        case '_': putText("-"); return;
        default: return; // \- (optional hyphen), \| and others: no text
        }
    }

    void controlWord(std::string_view w, std::optional<long> param)
    {
        GroupState& g = top();
        // Read and cleared here, so \* applies only to the first word after it.
        const bool star = g.starPending;
        g.starPending = false;

        // Destinations.
        if (w == "bkmkstart" || w == "bkmkend") {
            // A bookmark word outside the document text just skips its group. Buffered bytes are
            // decoded first so they fall before the bookmark's offset.
            if (g.dest == Dest::Text) {
                flushBytes();
                destText_.clear();
                g.dest = (w == "bkmkstart") ? Dest::BookmarkStart : Dest::BookmarkEnd;
            } else {
                g.dest = Dest::Skip;
            }
            return;
        }
        if (w == "fonttbl") {
            g.dest = Dest::FontTable;
            return;
        }
        if (w == "colortbl") {
            g.dest = Dest::ColourTable;
            colour_ = RtfColour{};
            return;
        }
        if (g.dest == Dest::ColourTable) {
            // Parameters are clamped, e.g. \red300 gives 255; other words inside the table are
            // ignored.
            const int v = static_cast<int>(std::clamp(param.value_or(0), 0L, 255L));
            if (w == "red") {
                colour_.red = v;
                colour_.automatic = false;
            } else if (w == "green") {
                colour_.green = v;
                colour_.automatic = false;
            } else if (w == "blue") {
                colour_.blue = v;
                colour_.automatic = false;
            }
            return;
        }
        // Checked before any formatting, so the whole group's text is dropped.
        if (isSkippedDestination(w)) {
            g.dest = Dest::Skip;
            return;
        }
        // Skips n raw bytes, with a negative n read as 0 and the skip stopping at the end of the
        // input.
        if (w == "bin") { // raw binary data follows
            const long n = std::max(0L, param.value_or(0));
            pos_ = std::min(in_.size(), pos_ + static_cast<std::size_t>(n));
            return;
        }

        if (g.dest == Dest::FontTable) {
            // A \* group inside the font table is skipped.
            if (star) {
                g.dest = Dest::Skip;
                return;
            }
            if (w == "uc" && param) {
                g.unicodeSkip = static_cast<int>(std::max(0L, *param));
                return;
            }
            if (w == "u" && param) {
                if (!consumeFallback()) unicodeChar(*param);
                return;
            }
            // \fN starts a new definition; \fcharset and \cpg then set that number's code page,
            // and later settings overwrite earlier ones.
            if (w == "f" && param) {
                fontDefinition_ = static_cast<int>(*param);
                fontName_.clear();
                fontBytes_.clear();
                fontNameDone_ = false;
            } else if (w == "fcharset" && param && fontDefinition_ >= 0) {
                if (const int cp = codePageOfCharset(static_cast<int>(*param))) fontCodePage_[fontDefinition_] = cp;
            } else if (w == "cpg" && param && fontDefinition_ >= 0 && *param > 0) {
                fontCodePage_[fontDefinition_] = static_cast<int>(*param);
            }
            return;
        }
        // After \*, an unknown word skips its group, while u, uc, par and tab are still processed.
        if (star && g.dest == Dest::Text && !isKnownWord(w)) { // unknown ignorable destination
            g.dest = Dest::Skip;
            return;
        }

        if (w == "uc" && param) {
            g.unicodeSkip = static_cast<int>(std::max(0L, *param));
            return;
        }
        if (w == "u" && param) {
            if (consumeFallback()) return;
            unicodeChar(*param);
            return;
        }
        // Any other word standing where a fallback character is expected is swallowed.
        if (consumeFallback()) return;
        // Sets both the document's code page and the current group's.
        if (w == "ansicpg" && param && *param > 0) {
            documentCodePage_ = static_cast<int>(*param);
            g.codePage = documentCodePage_;
            return;
        }
        if (g.dest == Dest::Text && formatWord(g, w, param)) {
            // \f also goes on to set the code page below.
            if (w != "f") return;
        }
        // Following \fN, \'hh bytes decode in that font's code page, or the document's code page
        // if the font has none.
        if (w == "f" && param) {
            const auto it = fontCodePage_.find(static_cast<int>(*param));
            g.codePage = it != fontCodePage_.end() ? it->second : documentCodePage_;
            return;
        }
        if (w == "par" || w == "line" || w == "sect" || w == "page" || w == "row") {
            putText("\r\n");
            return;
        }
        if (w == "tab" || w == "cell") {
            putText("\t");
            return;
        }
        if (w == "emdash") {
            putText("\u2014");
            return;
        }
        if (w == "endash") {
            putText("\u2013");
            return;
        }
        if (w == "bullet") {
            putText("\u2022");
            return;
        }
        if (w == "lquote") {
            putText("\u2018");
            return;
        }
        if (w == "rquote") {
            putText("\u2019");
            return;
        }
        if (w == "ldblquote") {
            putText("\u201C");
            return;
        }
        if (w == "rdblquote") {
            putText("\u201D");
            return;
        }
        if (w == "emspace" || w == "enspace" || w == "qmspace") {
            putText(" ");
            return;
        }
        // Every other control word only formats.
    }

    // The character and paragraph formatting words; true when `w` is one.
    bool formatWord(GroupState& g, std::string_view w, std::optional<long> param)
    {
        // No parameter, or a nonzero one, turns the format on; e.g. \b0 turns bold off.
        const bool on = !param || *param != 0;
        // Works on a copy, so a word that leaves the format unchanged does not flush the buffered
        // bytes.
        RtfCharFormat f = g.format;
        if (w == "b") f.bold = on;
        else if (w == "i") f.italic = on;
        else if (w == "ul") f.underline = on;
        else if (w == "ulnone") f.underline = false;
        else if (w == "strike") f.strike = on;
        else if (w == "plain") f = RtfCharFormat{};
        else if (w == "f" && param) f.font = static_cast<int>(*param);
        else if (w == "fs" && param) f.halfPoints = static_cast<int>(std::clamp(*param, 0L, 3276L));
        else if (w == "cf" && param) f.colour = static_cast<int>(std::max(0L, *param));
        else if ((w == "highlight" || w == "cb" || w == "chcbpat") && param)
            f.background = static_cast<int>(std::max(0L, *param));
        else if (w == "super") f.vertical = on ? RtfVertical::Superscript : RtfVertical::Normal;
        else if (w == "sub") f.vertical = on ? RtfVertical::Subscript : RtfVertical::Normal;
        else if (w == "nosupersub") f.vertical = RtfVertical::Normal;
        else if (w == "pard") {
            // Paragraph words change the group's state without flushing; the format is recorded
            // when the paragraph's break or its text is added.
            g.paragraph = RtfParagraph{};
            return true;
        } else if (w == "ql") {
            g.paragraph.align = RtfAlign::Left;
            return true;
        } else if (w == "qc") {
            g.paragraph.align = RtfAlign::Centre;
            return true;
        } else if (w == "qr") {
            g.paragraph.align = RtfAlign::Right;
            return true;
        } else if (w == "qj") {
            g.paragraph.align = RtfAlign::Justified;
            return true;
        } else if ((w == "li" || w == "fi" || w == "ri") && param) {
            const int twips = static_cast<int>(std::clamp(*param, -31680L, 31680L)); // 22 inches either way
            (w == "li" ? g.paragraph.left : w == "fi" ? g.paragraph.first : g.paragraph.right) = twips;
            return true;
        } else if (w == "cbpat" && param) {
            g.paragraph.background = static_cast<int>(std::max(0L, *param));
            return true;
        } else return false;
        // Buffered bytes are flushed under the old format, so they stay in the run before the
        // change.
        if (!(f == g.format)) {
            flushBytes();
            g.format = f;
        }
        return true;
    }

    // Words still processed after \* instead of skipping the group.
    static bool isKnownWord(std::string_view w) { return w == "u" || w == "uc" || w == "par" || w == "tab"; }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::vector<GroupState> stack_;
    std::size_t overflow_ = 0;
    int pendingSkip_ = 0;
    // High surrogate waiting for its low half.
    std::optional<char32_t> highSurrogate_;
    // Undecoded bytes of the text, all in pendingCodePage_.
    std::string pendingBytes_;
    int pendingCodePage_ = 1252;
    int documentCodePage_ = 1252;
    // Number of the font-table entry being read; -1 outside any definition.
    int fontDefinition_ = -1;
    std::map<int, int> fontCodePage_;
    std::string fontName_;
    std::string fontBytes_; // bytes of the font name not yet decoded
    bool fontNameDone_ = false;
    RtfColour colour_;
    RtfParagraph lastParagraph_;
    // False right after a paragraph break, when the last paragraph has no text of its own.
    bool textSinceBreak_ = false;
    RtfParagraph endParagraph_; // in force where the last group closed
    std::string destText_;
    // Bookmarks started but not yet ended: name and start offset.
    std::vector<std::pair<std::string, std::size_t>> openBookmarks_;
    RtfDocument doc_;
};

} // namespace

bool looksLikeRtf(std::string_view bytes)
{
    // Blanks, tabs and line breaks before it (the "C" locale's white space,
    // whatever locale the program runs in).
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t i = 0;
    while (i < bytes.size() && blank(bytes[i])) ++i;
    // A match is case-sensitive; fewer than 5 remaining bytes never match.
    return bytes.substr(i, 5) == "{\\rtf";
}

RtfDocument readRtf(std::string_view bytes) { return Parser(bytes).run(); }

void readRtfInto(std::string_view bytes, QTextDocument& document)
{
    // The document is cleared first, so its content is replaced even for plain text.
    document.clear();
    if (!looksLikeRtf(bytes)) {
        // Input that is not RTF is loaded as UTF-8 plain text.
        document.setPlainText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
        return;
    }
    const RtfDocument rtf = readRtf(bytes);
    QTextCursor cursor(&document);
    // One edit block makes the whole load a single undo step.
    cursor.beginEditBlock();
    // A colour of the table; nullopt for the automatic entry or an index beyond the table.
    auto tableColour = [&](int index) -> std::optional<QColor> {
        // Index 0 (the automatic entry) and indexes outside the table give no colour, so the
        // default is kept.
        if (index <= 0 || index >= static_cast<int>(rtf.colours.size())) return std::nullopt;
        const RtfColour& c = rtf.colours[static_cast<std::size_t>(index)];
        if (c.automatic) return std::nullopt;
        return QColor(c.red, c.green, c.blue);
    };
    auto charFormat = [&](const RtfCharFormat& f) {
        QTextCharFormat cf;
        // Every flag is set explicitly, so the cursor's earlier format does not carry into this
        // run.
        cf.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
        cf.setFontItalic(f.italic);
        cf.setFontUnderline(f.underline);
        cf.setFontStrikeOut(f.strike);
        // E.g. \fs21 gives 10.5 points.
        if (f.halfPoints > 0) cf.setFontPointSize(f.halfPoints / 2.0);
        if (f.font >= 0) {
            // If the table holds the number more than once, the last entry wins.
            for (const auto& [number, name] : rtf.fonts)
                if (number == f.font) cf.setFontFamilies(QStringList{QString::fromStdString(name)});
        }
        if (const auto c = tableColour(f.colour)) cf.setForeground(*c);
        if (const auto c = tableColour(f.background)) cf.setBackground(*c);
        if (f.vertical == RtfVertical::Superscript) cf.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        if (f.vertical == RtfVertical::Subscript) cf.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        return cf;
    };
    auto blockFormat = [&](std::size_t paragraph) {
        QTextBlockFormat bf;
        // A paragraph index without a recorded format uses the defaults.
        const RtfParagraph p = paragraph < rtf.paragraphs.size() ? rtf.paragraphs[paragraph] : RtfParagraph{};
        bf.setAlignment(p.align == RtfAlign::Centre      ? Qt::AlignHCenter
                        : p.align == RtfAlign::Right     ? Qt::AlignRight
                        : p.align == RtfAlign::Justified ? Qt::AlignJustify
                                                         : Qt::AlignLeft);
        if (const auto c = tableColour(p.background)) bf.setBackground(*c);
        // Indents of zero are left unset.
        if (p.left) bf.setLeftMargin(twipsToPixels(p.left));
        if (p.first) bf.setTextIndent(twipsToPixels(p.first));
        if (p.right) bf.setRightMargin(twipsToPixels(p.right));
        return bf;
    };
    // The index advances once per CR LF, matching the one paragraph format recorded at each break.
    std::size_t paragraph = 0;
    cursor.setBlockFormat(blockFormat(paragraph));
    const std::string& text = rtf.text;
    // Each run is split at CR LF; e.g. "ab\r\ncd" in one run inserts "ab", then a block with
    // paragraph 1's format, then "cd".
    for (std::size_t r = 0; r < rtf.runs.size(); ++r) {
        const std::size_t start = rtf.runs[r].start;
        const std::size_t end = r + 1 < rtf.runs.size() ? rtf.runs[r + 1].start : text.size();
        const QTextCharFormat cf = charFormat(rtf.runs[r].format);
        std::size_t from = start;
        while (from < end) {
            const std::size_t br = text.find("\r\n", from);
            const std::size_t to = br == std::string::npos || br >= end ? end : br;
            if (to > from)
                cursor.insertText(QString::fromUtf8(text.data() + from, static_cast<qsizetype>(to - from)), cf);
            if (to == end) break;
            // The new block takes the next paragraph's format, and the two bytes of the CR LF are
            // skipped.
            cursor.insertBlock(blockFormat(++paragraph), cf);
            from = to + 2;
        }
    }
    cursor.endEditBlock();
}

} // namespace platform::rtf
