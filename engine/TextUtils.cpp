/*
 * Small string, folder-listing, process and word-list routines. ReplaceText and ReplaceAll build a
 * new string and leave the input untouched; ReplaceAll hands the work to ReplaceText when New is
 * not shorter than Old. FindPattern finds each occurrence and checks what follows it with a
 * file-local matcher that skips UTF-8 characters other than letters and "-". ListFiles joins the
 * sorted stems from listFileNames. RunAndWait and AppendWordsToFile report failures through a
 * Decisions object and also return false.
 */
#include "engine/TextUtils.h"

#include "engine/Tokenizer.h"
#include "foundation/Blanks.h"
#include "foundation/Wildcard.h"
#include "foundation/WordList.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;

namespace engine {

std::string TrimBlanks(std::string_view S) { return std::string(foundation::trimBlanks(S)); }

std::string ReplaceText(std::string_view S, std::string_view Old, std::string_view New)
{
    // An empty Old would match at every position and the loop would never advance, so S is
    // returned as is.
    if (S.empty() || Old.empty()) return std::string(S);
    std::string out;
    std::size_t pos = 0;
    // Each search starts after the previous match, so inserted text is never searched again and
    // matches do not overlap: "aaa" with "aa" -> "b" gives "ba".
    for (std::size_t at; (at = S.find(Old, pos)) != std::string_view::npos; pos = at + Old.size()) {
        out.append(S.substr(pos, at - pos));
        out.append(New);
    }
    out.append(S.substr(pos));
    return out;
}

std::string ReplaceAll(std::string_view S, std::string_view Old, std::string_view New)
{
    if (Old.empty()) return std::string(S);
    if (New.size() >= Old.size()) return ReplaceText(S, Old, New); // repeating might never end
    std::string s(S);
    // Searching from the start each time lets a replacement form a new match with the text before
    // it; this ends because each step shortens s by Old.size() - New.size() bytes.
    for (std::size_t at; (at = s.find(Old)) != std::string::npos;) s.replace(at, Old.size(), New);
    return s;
}

namespace {

bool isPatternWordChar(char32_t c)
{
    // Setting the 0x20 bit maps 'A'-'Z' onto 'a'-'z', so one range test covers both cases of ASCII
    // letters; beyond ASCII, ICU's alphabetic property decides.
    return c == '-' || (c < 0x80 ? ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') : u_isalpha(static_cast<UChar32>(c)));
}

// Whether the word characters of `following` come in order in `text` from
// the character after `cursor` on.
bool followsAt(std::string_view following, std::string_view text, std::size_t cursor)
{
    for (std::size_t i = 0; i < following.size();) {
        char32_t want;
        // A character of `following` that is not a letter or "-" is passed over without consuming
        // any text.
        i += decodeUtf8(following, i, want);
        if (!isPatternWordChar(want)) continue;
        char32_t have = 0;
        do { // at least one step, so the character right after the match is never compared
            // Running out of text before every wanted character is found means no match here.
            if (cursor >= text.size()) return false;
            // The cursor moves past the character under it and then stays on the next one while it
            // is compared, so the search for the next wanted character starts past the one just
            // matched.
            cursor += decodeUtf8(text, cursor, have);
            if (cursor >= text.size()) return false;
            decodeUtf8(text, cursor, have);
        } while (!isPatternWordChar(have));
        if (have != want) return false;
    }
    return true;
}

} // namespace

long FindPattern(std::string_view Occurrence, std::string_view Following, std::string_view Text)
{
    if (Occurrence.empty()) return 0;
    // Searching again from p + 1 also tries overlapping occurrences. For Occurrence "ab",
    // Following "c" and Text "ab cx", the match at 0 skips the blank after "ab", finds "c", and 0
    // is returned.
    for (std::size_t p = Text.find(Occurrence); p != std::string_view::npos; p = Text.find(Occurrence, p + 1))
        if (followsAt(Following, Text, p + Occurrence.size())) return static_cast<long>(p);
    return -1;
}

std::vector<std::string> listFileNames(const fs::path& mask)
{
    // A mask without a folder part lists the current folder.
    const fs::path folder = mask.has_parent_path() ? mask.parent_path() : fs::path(".");
    // The mask and each entry name are both upper-cased before matching, so "*.LEM" also lists
    // "a.lem".
    const std::string pattern = upperCase(mask.filename().string());
    std::vector<std::string> names;
    std::error_code ec;
    // An error opening or advancing the iterator ends the listing quietly with the names found so
    // far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The stem drops only the last extension: "a.b.lem" is listed as "a.b".
        if (IsWildcardMatch(pattern, upperCase(name))) names.push_back(it->path().stem().string());
    }
    std::sort(names.begin(), names.end(), foundation::WordLess{});
    return names;
}

std::string ListFiles(const fs::path& Mask)
{
    std::string out;
    for (const std::string& name : listFileNames(Mask)) {
        if (!out.empty()) out += '\t';
        out += name;
    }
    return out;
}

bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments, const fs::path& folder,
                Decisions& decisions)
{
    // argv[0] is the program name as given; the strings are copied into args because posix_spawnp
    // takes non-const char*, and they must live until the call returns.
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes folder before the program starts, so the caller's working folder is left
    // as it was.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    // posix_spawnp searches PATH for a name without a slash and returns an error number instead of
    // setting errno, hence strerror(rc).
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        decisions.error("Unable to run " + program + ": " + std::strerror(rc));
        return false;
    }
    int status = 0;
    // A wait interrupted by a signal (EINTR) is simply repeated; any other error is reported and
    // ends the call.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            decisions.error("Unable to wait for " + program + ": " + std::strerror(errno));
            return false;
        }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) // the child could not run the program
        decisions.error("Unable to run " + program);
    else if (WIFEXITED(status))
        decisions.error(program + " ended with error code " + std::to_string(WEXITSTATUS(status)));
    else decisions.error(program + " was stopped");
    return false;
}

bool AppendWordsToFile(std::string_view Text, const fs::path& FileName, RunControl& run)
{
    std::vector<std::string> lines;
    // A missing or unreadable file gives an empty optional, so the words start a new list.
    if (const auto text = platform::text::readTextFile(FileName)) lines = platform::text::splitLines(*text);
    // SplitWords returns one empty string for a blank text, which the empty check drops.
    for (std::string& w : SplitWords(TrimBlanks(Text)))
        if (!w.empty()) lines.push_back(std::move(w));
    // The whole list is rewritten with CR LF line ends in one atomic write.
    const auto r = platform::files::writeFileAtomic(FileName, platform::text::joinLinesCrLf(lines));
    if (!r.ok) run.decisions().error("Unable to save " + FileName.string() + ": " + r.error);
    run.markRecountNeeded(); // the word lists changed: stale, and Recount offered
    return r.ok;
}

} // namespace engine
