#include "platform/RtfReader.h"

#include "platform/TextCodec.h"
#include "platform/Utf8Chars.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <string>

namespace platform::rtf {
namespace {

// What the text of the current group is used for.
enum class Dest { Text, Skip, FontTable, BookmarkStart, BookmarkEnd };

struct GroupState {
    Dest dest = Dest::Text;
    int unicodeSkip = 1; // \ucN: fallback characters after each \uN
    int codePage = 1252; // for \'hh
    bool starPending = false;
};

constexpr std::size_t kMaxDepth = 4096;

// Destinations whose content is not part of the document text.
bool isSkippedDestination(std::string_view w)
{
    static constexpr std::array<std::string_view, 24> names = {
        "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr",
        "headerf", "footer", "footerl", "footerr", "footerf", "fldinst", "listtable",
        "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl", "themedata",
        "datastore", "latentstyles", "footnote"};
    return std::find(names.begin(), names.end(), w) != names.end();
}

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
    explicit Parser(std::string_view in) : in_(in) { stack_.push_back(GroupState{}); }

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
        flushBytes();
        for (auto& [name, start] : openBookmarks_)
            doc_.bookmarks.push_back({name, start, doc_.text.size() - start});
        std::stable_sort(doc_.bookmarks.begin(), doc_.bookmarks.end(),
                         [](const Bookmark& a, const Bookmark& b) { return a.start < b.start; });
        return std::move(doc_);
    }

private:
    GroupState& top() { return stack_.back(); }

    void openGroup()
    {
        flushBytes();
        if (stack_.size() >= kMaxDepth) { ++overflow_; return; }
        GroupState s = top();
        s.starPending = false;
        if (s.dest == Dest::BookmarkStart || s.dest == Dest::BookmarkEnd) s.dest = Dest::Skip;
        stack_.push_back(s);
        pendingSkip_ = 0;
    }

    void closeGroup()
    {
        flushBytes();
        pendingSkip_ = 0;
        if (overflow_ > 0) { --overflow_; return; }
        if (stack_.size() <= 1) return; // stray closing brace
        const GroupState s = stack_.back();
        stack_.pop_back();
        if (s.dest == Dest::BookmarkStart || s.dest == Dest::BookmarkEnd) finishBookmark(s.dest);
        if (s.dest == Dest::FontTable && top().dest != Dest::FontTable) fontDefinition_ = -1;
    }

    void finishBookmark(Dest d)
    {
        std::string name = std::move(destText_);
        destText_.clear();
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (d == Dest::BookmarkStart) {
            openBookmarks_.emplace_back(name, doc_.text.size());
            return;
        }
        auto it = std::find_if(openBookmarks_.begin(), openBookmarks_.end(),
                               [&](const auto& b) { return b.first == name; });
        if (it == openBookmarks_.end()) return;
        doc_.bookmarks.push_back({it->first, it->second, doc_.text.size() - it->second});
        openBookmarks_.erase(it);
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
        case Dest::FontTable: return;
        case Dest::BookmarkStart:
        case Dest::BookmarkEnd:
            destText_ += static_cast<char>(c);
            return;
        case Dest::Text:
            if (c >= 0x80) { // 8-bit text outside \'hh: read in the document's code page
                pendingBytes_ += static_cast<char>(c);
                pendingCodePage_ = top().codePage;
                return;
            }
            flushBytes();
            doc_.text += static_cast<char>(c);
        }
    }

    void emit(std::string_view utf8)
    {
        if (top().dest != Dest::Text) return;
        flushBytes();
        doc_.text += utf8;
    }

    void emitCodePoint(char32_t cp)
    {
        std::string s;
        utf8::append(s, cp);
        emit(s);
    }

    void hexByte()
    {
        if (pos_ + 2 > in_.size()) { pos_ = in_.size(); return; }
        int value = 0;
        const auto [p, ec] = std::from_chars(in_.data() + pos_, in_.data() + pos_ + 2, value, 16);
        if (ec != std::errc{} || p != in_.data() + pos_ + 2) return; // not a hex pair: ignore
        pos_ += 2;
        if (consumeFallback()) return;
        if (top().dest != Dest::Text) return;
        if (!pendingBytes_.empty() && pendingCodePage_ != top().codePage) flushBytes();
        pendingBytes_ += static_cast<char>(value);
        pendingCodePage_ = top().codePage;
    }

    void flushBytes()
    {
        if (pendingBytes_.empty()) return;
        if (pendingCodePage_ == 1252)
            doc_.text += text::cp1252ToUtf8(pendingBytes_);
        else
            doc_.text += text::toUtf8(pendingBytes_, "cp" + std::to_string(pendingCodePage_));
        pendingBytes_.clear();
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
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        const std::size_t wordStart = pos_;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_])) && pos_ - wordStart < 32)
            ++pos_;
        const std::string_view word = in_.substr(wordStart, pos_ - wordStart);
        std::optional<long> param;
        const std::size_t numStart = pos_;
        if (pos_ < in_.size() && in_[pos_] == '-') ++pos_;
        while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_])) && pos_ - numStart < 11)
            ++pos_;
        if (pos_ > numStart && !(pos_ == numStart + 1 && in_[numStart] == '-')) {
            long v = 0;
            std::from_chars(in_.data() + numStart, in_.data() + pos_, v);
            param = v;
        } else {
            pos_ = numStart;
        }
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        controlWord(word, param);
    }

    void controlSymbol(char c)
    {
        switch (c) {
        case '\'': hexByte(); return;
        case '*': top().starPending = true; return;
        case '\r':
        case '\n':
            if (consumeFallback()) return;
            emit("\r\n");
            return;
        default: break;
        }
        if (consumeFallback()) return;
        switch (c) {
        case '\\': case '{': case '}':
            if (top().dest == Dest::BookmarkStart || top().dest == Dest::BookmarkEnd) destText_ += c;
            else emit(std::string(1, c));
            return;
        case '~': emit("\u00A0"); return;
        case '_': emit("-"); return;
        default: return; // \- (optional hyphen), \| and others: no text
        }
    }

    void controlWord(std::string_view w, std::optional<long> param)
    {
        GroupState& g = top();
        const bool star = g.starPending;
        g.starPending = false;

        // Destinations.
        if (w == "bkmkstart" || w == "bkmkend") {
            if (g.dest == Dest::Text) {
                flushBytes();
                destText_.clear();
                g.dest = (w == "bkmkstart") ? Dest::BookmarkStart : Dest::BookmarkEnd;
            } else {
                g.dest = Dest::Skip;
            }
            return;
        }
        if (w == "fonttbl") { g.dest = Dest::FontTable; return; }
        if (isSkippedDestination(w)) { g.dest = Dest::Skip; return; }
        if (w == "bin") { // raw binary data follows
            const long n = std::max(0L, param.value_or(0));
            pos_ = std::min(in_.size(), pos_ + static_cast<std::size_t>(n));
            return;
        }

        if (g.dest == Dest::FontTable) {
            if (w == "f" && param) fontDefinition_ = static_cast<int>(*param);
            else if (w == "fcharset" && param && fontDefinition_ >= 0) {
                if (const int cp = codePageOfCharset(static_cast<int>(*param))) fontCodePage_[fontDefinition_] = cp;
            } else if (w == "cpg" && param && fontDefinition_ >= 0 && *param > 0) {
                fontCodePage_[fontDefinition_] = static_cast<int>(*param);
            }
            return;
        }
        if (star && g.dest == Dest::Text && !isKnownWord(w)) { // unknown ignorable destination
            g.dest = Dest::Skip;
            return;
        }

        if (w == "uc" && param) { g.unicodeSkip = static_cast<int>(std::max(0L, *param)); return; }
        if (w == "u" && param) {
            if (consumeFallback()) return;
            unicodeChar(*param);
            return;
        }
        if (consumeFallback()) return;
        if (w == "ansicpg" && param && *param > 0) { documentCodePage_ = static_cast<int>(*param); g.codePage = documentCodePage_; return; }
        if (w == "f" && param) {
            const auto it = fontCodePage_.find(static_cast<int>(*param));
            g.codePage = it != fontCodePage_.end() ? it->second : documentCodePage_;
            return;
        }
        if (w == "par" || w == "line" || w == "sect" || w == "page" || w == "row") { emit("\r\n"); return; }
        if (w == "tab" || w == "cell") { emit("\t"); return; }
        if (w == "emdash") { emit("\u2014"); return; }
        if (w == "endash") { emit("\u2013"); return; }
        if (w == "bullet") { emit("\u2022"); return; }
        if (w == "lquote") { emit("\u2018"); return; }
        if (w == "rquote") { emit("\u2019"); return; }
        if (w == "ldblquote") { emit("\u201C"); return; }
        if (w == "rdblquote") { emit("\u201D"); return; }
        if (w == "emspace" || w == "enspace" || w == "qmspace") { emit(" "); return; }
        // Every other control word only formats.
    }

    static bool isKnownWord(std::string_view w)
    {
        return w == "u" || w == "uc" || w == "par" || w == "tab";
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::vector<GroupState> stack_;
    std::size_t overflow_ = 0;
    int pendingSkip_ = 0;
    std::optional<char32_t> highSurrogate_;
    std::string pendingBytes_;
    int pendingCodePage_ = 1252;
    int documentCodePage_ = 1252;
    int fontDefinition_ = -1;
    std::map<int, int> fontCodePage_;
    std::string destText_;
    std::vector<std::pair<std::string, std::size_t>> openBookmarks_;
    RtfDocument doc_;
};

} // namespace

bool looksLikeRtf(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
    return bytes.substr(i, 5) == "{\\rtf";
}

RtfDocument readRtf(std::string_view bytes)
{
    return Parser(bytes).run();
}

} // namespace platform::rtf
