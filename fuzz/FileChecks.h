#pragma once
// What must hold for the chart file, the thesaurus file, rich-text documents
// and the recovery of interrupted file-set replacements (included by Checks.h,
// which has the helpers used here).
//
// These checks need a QGuiApplication (fonts, text documents).

#include "fuzz/Checks.h"

#include "engine/Thesaurus.h"
#include "platform/ChartFile.h"
#include "platform/FileSet.h"
#include "platform/Prompter.h"
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <variant>

#include <sys/stat.h>

namespace fuzzcheck {

// ---- chart files (.LKX) -------------------------------------------------------------
// A file that loads saves to JSON that loads to the same chart (the same JSON
// again, and the same points, colours included); one that does not load is
// refused with a message.
inline void checkChart(std::string_view data)
{
    using namespace platform::chart;
    const auto first = chartFromJson(QByteArray(data.data(), static_cast<qsizetype>(data.size())));
    if (const auto* message = std::get_if<std::string>(&first)) {
        require(!message->empty(), "a chart file was refused without a message");
        return;
    }
    const BarChartContent& chart = std::get<BarChartContent>(first);
    const QByteArray saved = chartToJson(chart);
    const auto second = chartFromJson(saved);
    if (const auto* message = std::get_if<std::string>(&second))
        throw CheckFailure("a saved chart does not load: " + *message);
    const BarChartContent& again = std::get<BarChartContent>(second);
    require(chartToJson(again) == saved, "a saved chart loads back to another chart");
    require(again.series.size() == chart.series.size(), "a saved chart loads back with other series");
    // (A font of the default size is saved with its size in pixels.)
    const auto sameFont = [](const ChartFont& a, const ChartFont& b) {
        return a.font.family() == b.font.family() && a.font.bold() == b.font.bold() &&
               a.font.italic() == b.font.italic() && a.color == b.color;
    };
    require(again.panelColor == chart.panelColor && again.backWall == chart.backWall &&
                sameFont(again.title.font, chart.title.font) && sameFont(again.legend.font, chart.legend.font),
            "a saved chart loads back with other colours or fonts");
    for (std::size_t s = 0; s < chart.series.size(); ++s) {
        const Series& a = chart.series[s];
        const Series& b = again.series[s];
        require(a.title == b.title && a.color == b.color && a.points.size() == b.points.size(),
                "a series of a saved chart loads back otherwise");
        for (std::size_t i = 0; i < a.points.size(); ++i)
            require(a.points[i].label == b.points[i].label && a.points[i].y == b.points[i].y &&
                        a.points[i].color == b.points[i].color,
                    "a point of a saved chart loads back otherwise");
    }
}

// ---- the thesaurus file -----------------------------------------------------------
// The file, then optionally the separator and query words, one a line. A file
// opens or is refused with a message; every synonym a lookup gives is the
// headword of an entry of the file (ASan sees any read past its bytes).
inline void checkThesaurus(std::string_view data)
{
    namespace ths = engine::thesaurus;
    const auto parts = unpack(data, 2);
    ths::Thesaurus thesaurus;
    if (!thesaurus.openBytes(std::string(parts[0]))) {
        require(!thesaurus.error().empty(), "a thesaurus file was refused without a message");
        return;
    }
    const auto upper = [](std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return s;
    };
    // Whatever could be a headword: the word stored at any record of the file.
    const std::string_view file = parts[0];
    std::set<std::string> headwords;
    for (std::size_t at = 0; at < file.size(); at += ths::kRecord) {
        const auto length = static_cast<unsigned char>(file[at]);
        if (at + 1 + length <= file.size()) headwords.insert(upper(ths::expandWord(file.substr(at + 1, length))));
    }
    std::vector<std::string> queries;
    for (const std::string& line : platform::text::splitLines(std::string(parts[1]))) queries.push_back(line);
    for (const std::string& w : headwords) {
        if (queries.size() >= 300) break;
        std::string small = w;
        for (char& c : small)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        queries.push_back(w);
        queries.push_back(small);
        if (!small.empty()) queries.push_back(w.substr(0, 1) + small.substr(1));
    }
    for (const std::string& q : queries)
        for (const std::string& synonym : thesaurus.lookup(q))
            require(headwords.count(upper(synonym)) != 0, "a lookup gave a word that is no entry of the file");
}

// ---- rich-text documents (the editors' and the report's reader and writer) ---------
// The text read is UTF-8 (no lone surrogate); what the writer makes of the
// document reads back to the same text with the same formatting.
namespace detail {

// What the writer keeps of each character and paragraph: the character's
// weight, slant, lines, vertical position, font family (the document's when
// none is set) and colours; the paragraph's alignment, indents and background.
inline std::vector<std::string> lookOfEachCharacter(const QTextDocument& doc)
{
    const auto colour = [](const QTextFormat& f, int property) {
        return f.hasProperty(property) && f.brushProperty(property).style() != Qt::NoBrush
                   ? f.brushProperty(property).color().name().toStdString()
                   : std::string("none");
    };
    std::vector<std::string> looks;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        looks.push_back("paragraph " + std::to_string(bf.alignment()) + ' ' + std::to_string(bf.leftMargin()) + ' ' +
                        std::to_string(bf.rightMargin()) + ' ' + std::to_string(bf.textIndent()) + ' ' +
                        colour(bf, QTextFormat::BackgroundBrush));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            const QStringList families = cf.fontFamilies().toStringList();
            const std::string look =
                std::to_string(cf.fontWeight() >= QFont::Bold) + std::to_string(cf.fontItalic()) +
                std::to_string(cf.fontUnderline()) + std::to_string(cf.fontStrikeOut()) +
                std::to_string(cf.verticalAlignment()) + ' ' +
                (families.isEmpty() ? doc.defaultFont().family() : families.front()).toStdString() + ' ' +
                colour(cf, QTextFormat::ForegroundBrush) + ' ' + colour(cf, QTextFormat::BackgroundBrush);
            looks.insert(looks.end(), static_cast<std::size_t>(f.length()), look);
        }
    }
    return looks;
}

} // namespace detail

inline void checkRtfDocument(std::string_view data)
{
    QTextDocument doc;
    platform::rtf::readRtfInto(data, doc);
    const QString text = doc.toPlainText();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        require(!c.isSurrogate(), "the text of a rich-text document holds a lone surrogate");
    }
    require(platform::text::isValidUtf8(text.toStdString()), "the text of a rich-text document is not UTF-8");
    const std::string written = platform::rtf::writeRtf(doc);
    QTextDocument again;
    platform::rtf::readRtfInto(written, again);
    require(again.toPlainText() == text, "a written rich-text document reads back to another text");
    require(detail::lookOfEachCharacter(again) == detail::lookOfEachCharacter(doc),
            "a written rich-text document reads back with other formatting");
}

// ---- recovery of interrupted file-set replacements --------------------------------
// Files in a folder, as in the packed form: each part is a name line and the
// content (a name ending in "/" is a folder, one starting with "@" a symbolic
// link to the content, one starting with "|" a named pipe). In contents and
// link targets "{V}" stands for the absolute path of a second folder of
// victims' files, "{O}" for a third holding another table and journal, "{B}"
// for the folder's own. With the first byte 80h or more the input is a crash
// instead: bits 0-1 of that byte give 1 to 4 members, bit 2 a second set in
// the folder; the next byte gives each member's old file (bit 2i) and whether
// it goes (bit 2i+1); the byte after it the step before which the
// replacement is killed; the rest are other files of the folder, as above.
//
// After recovery every member has its old content or every member its new
// one; the journal, backups and new files are gone; other files are left
// alone. Always: nothing outside the folder is touched, recovering again
// changes nothing, and every file of the folder that is not a journal,
// backup or temporary file of a writer keeps its content.
namespace detail {

struct FileState {
    char kind = 0;       // 'f' file, 'd' folder, 'l' link, '?' other
    std::string content; // bytes, or the link's target

    bool operator==(const FileState&) const = default;
};
using FolderState = std::map<std::string, FileState>;

inline FolderState folderState(const fs::path& folder)
{
    FolderState state;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        FileState s;
        const fs::file_status status = it->symlink_status(ec);
        if (fs::is_symlink(status)) {
            s.kind = 'l';
            s.content = fs::read_symlink(it->path(), ec).string();
        } else if (fs::is_directory(status)) {
            s.kind = 'd';
            for (const auto& [name, inner] : folderState(it->path())) s.content += name + '\n' + inner.content + '\n';
        } else if (fs::is_regular_file(status)) {
            s.kind = 'f';
            std::ifstream in(it->path(), std::ios::binary);
            s.content.assign(std::istreambuf_iterator<char>(in), {});
        } else {
            s.kind = '?';
        }
        state[it->path().filename().string()] = s;
    }
    return state;
}

// `text` with each "{V}", "{O}" and "{B}" replaced by its folder's path.
inline std::string withFolders(std::string text, const std::map<std::string, std::string>& folders)
{
    for (const auto& [key, path] : folders)
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + path.size()))
            text.replace(at, key.size(), path);
    return text;
}

// A journal, backup or temporary file of a writer, by its name: recovery may
// move or remove these, and nothing else.
inline bool writersOwn(const std::string& name)
{
    if (!name.starts_with('.')) return false;
    if (name.ends_with(".replacing")) return true;
    for (const char* form : {".old", ".tmp"})
        for (std::size_t at = name.find(form); at != std::string::npos; at = name.find(form, at + 1)) {
            std::size_t i = at + 4;
            const std::size_t digits = i;
            while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
            if (i > digits && i < name.size() && name[i] == '_') return true;
        }
    return false;
}

// Lays out the packed files of `data` in `folder` (those whose names are allowed).
inline void layOut(const fs::path& folder, std::string_view data,
                   const std::function<bool(const std::string&)>& allowed,
                   const std::map<std::string, std::string>& folders = {})
{
    for (std::size_t n = 0; !data.empty() && n < 16; ++n) {
        const std::size_t sep = data.find(kSeparator);
        const std::string_view part = data.substr(0, sep);
        data = sep == std::string_view::npos ? std::string_view() : data.substr(sep + kSeparator.size());
        const std::size_t eol = part.find('\n');
        std::string name(part.substr(0, eol));
        const std::string content = withFolders(
            std::string(eol == std::string_view::npos ? std::string_view() : part.substr(eol + 1)), folders);
        const bool link = name.starts_with('@');
        const bool pipe = name.starts_with('|');
        const bool directory = name.ends_with('/');
        if (link || pipe) name.erase(0, 1);
        if (directory) name.pop_back();
        if (name.empty() || name == "." || name == ".." || name.size() > 200 ||
            name.find_first_of(std::string_view("/\0", 2)) != std::string::npos || !allowed(name))
            continue;
        std::error_code ec;
        // A name laid out once: writing a second file of a name a link took
        // would write through the link, outside the folder.
        if (fs::symlink_status(folder / name, ec).type() != fs::file_type::not_found) continue;
        if (link) fs::create_symlink(content, folder / name, ec);
        else if (pipe) ::mkfifo((folder / name).c_str(), 0600);
        else if (directory) fs::create_directory(folder / name, ec);
        else writeBytes(folder / name, content);
    }
}

// A sandbox with files beside and above the folder that recovery may not
// touch: another table with its journal, and a folder of victims' files that
// an input can name by their absolute paths.
struct RecoverySandbox {
    fs::path root = scratchFolder("fuzz-recovery");
    fs::path folder = root / "set";
    fs::path victims = root / "victims";
    FolderState outside;
    std::map<std::string, std::string> folders = {
        {"{V}", victims.string()}, {"{O}", (root / "other").string()}, {"{B}", folder.string()}};

    RecoverySandbox()
    {
        fs::create_directories(folder);
        fs::create_directories(root / "other");
        fs::create_directories(victims / "empty");
        writeBytes(root / "outside.txt", "outside");
        writeBytes(root / "other" / "T.DBF", "other table");
        // A journal of a writer that no longer runs, naming a victim: an input
        // may point to it.
        writeBytes(root / "other" / ".T.DBF.replacing", "LEXITRAK REPLACE 2\nPID 999999999\nSTATE undo\nT.DBF\t\t\t\n" +
                                                            (victims / "thesis.odt").string() + "\t\t\t\n");
        for (const char* name : {"thesis.odt", "important.txt", "notes.txt", "DATA.DBF"})
            writeBytes(victims / name, std::string("a victim's ") + name);
        writeBytes(victims / ".important.txt.elsewhere.replacing", "a victim's file of a pointer's name");
        writeBytes(victims / ".thesis.odt.old999999999_0", "a victim's file of a backup's name");
        outside = withoutFolder();
    }
    FolderState withoutFolder() const
    {
        FolderState s = folderState(root);
        s.erase("set");
        return s;
    }
    // Recovers twice: the second run finds nothing to do; nothing outside changes.
    void recoverTwice() const
    {
        platform::files::recoverFolder(folder);
        const FolderState once = folderState(folder);
        platform::files::recoverFolder(folder);
        require(folderState(folder) == once, "recovering the folder a second time changed it");
        require(withoutFolder() == outside, "recovery touched a file outside the folder");
    }
};

} // namespace detail

inline void checkRecovery(std::string_view data)
{
    const detail::RecoverySandbox box;
    const platform::ScopedScriptedPrompter told; // what is refused is named to the user
    const auto b0 = data.empty() ? 0 : static_cast<unsigned char>(data[0]);
    if (b0 < 0x80 || data.size() < 3) {
        detail::layOut(
            box.folder, data, [](const std::string&) { return true; }, box.folders);
        const detail::FolderState before = detail::folderState(box.folder);
        box.recoverTwice();
        const detail::FolderState after = detail::folderState(box.folder);
        for (const auto& [name, state] : before) {
            if (detail::writersOwn(name)) continue;
            const auto it = after.find(name);
            require(it != after.end() && it->second == state, "recovery changed or removed a file: " + name);
        }
        return;
    }
    // A replacement killed before a step, then recovery.
    const std::size_t members = (b0 & 3) + 1;
    const auto memberBits = static_cast<unsigned char>(data[1]);
    const int killAt = static_cast<unsigned char>(data[2]) % 16;
    const bool secondSet = b0 & 4;
    std::vector<platform::files::SetMember> set;
    std::vector<std::optional<std::string>> before, after; // content; nullopt: no file
    for (std::size_t i = 0; i < members; ++i) {
        const fs::path target = box.folder / ("M" + std::to_string(i) + ".DAT");
        const bool hasOld = memberBits >> (2 * i) & 1;
        const bool goes = memberBits >> (2 * i + 1) & 1;
        if (hasOld) writeBytes(target, "old " + std::to_string(i));
        before.push_back(hasOld ? std::optional<std::string>("old " + std::to_string(i)) : std::nullopt);
        fs::path replacement;
        if (!goes) {
            replacement = platform::files::temporarySibling(target);
            writeBytes(replacement, "new " + std::to_string(i));
        }
        after.push_back(goes ? std::nullopt : std::optional<std::string>("new " + std::to_string(i)));
        set.push_back({target, replacement});
    }
    // Other files may not take the names of the sets' files or of their
    // temporary files and backups, nor be journals (which could name them).
    detail::layOut(box.folder, data.substr(3), [](const std::string& name) {
        for (const char* taken : {"M0", "M1", "M2", "M3", "S.", ".replacing"})
            if (name.find(taken) != std::string::npos) return false;
        return true;
    });
    const detail::FolderState othersBefore = detail::folderState(box.folder);
    if (secondSet) {
        // Another replacement in the same folder, finished: it must stay as it is.
        writeBytes(box.folder / "S.DAT", "second old");
        const fs::path replacement = platform::files::temporarySibling(box.folder / "S.DAT");
        writeBytes(replacement, "second new");
        require(platform::files::replaceSet({{box.folder / "S.DAT", replacement}}).ok, "a replacement failed");
    }
    const auto result = platform::files::replaceSet(set, [&](int step) { return step < killAt; });
    require(result.ok, "a replacement failed: " + result.error);
    box.recoverTwice();

    const detail::FolderState now = detail::folderState(box.folder);
    const auto content = [&](std::size_t i) -> std::optional<std::string> {
        const auto it = now.find(set[i].target.filename().string());
        if (it == now.end()) return std::nullopt;
        return it->second.content;
    };
    bool allOld = true, allNew = true;
    for (std::size_t i = 0; i < members; ++i) {
        allOld = allOld && content(i) == before[i];
        allNew = allNew && content(i) == after[i];
    }
    require(allOld || allNew, "after recovery the set is partly old and partly new");
    for (const auto& [name, state] : now) {
        if (name.starts_with('M') && name.ends_with(".DAT")) continue;
        if (name == "S.DAT") {
            require(state.content == "second new", "recovery changed a set replaced before");
            continue;
        }
        // Other files stay as they are (temporary files of ended writers go).
        const auto it = othersBefore.find(name);
        require(it != othersBefore.end(), "recovery left a file of the replacement behind: " + name);
        require(it->second == state, "recovery changed another file: " + name);
    }
}

} // namespace fuzzcheck
