#include "foundation/Wildcard.h"

#include "foundation/Utf8.h"

using foundation::utf8SequenceLength;

namespace {

struct Matcher {
    std::string_view p;
    std::string_view t;

    bool sameCharacter(std::size_t i, std::size_t pn, std::size_t j) const
    {
        return pn == utf8SequenceLength(t, j) && p.substr(i, pn) == t.substr(j, pn);
    }

    bool onlyStarsFrom(std::size_t i) const { return p.find_first_not_of('*', i) == std::string_view::npos; }

    // Pattern from byte i against text from byte j. `exhausted` is set when a
    // star inside tried every place without success: a later start of this
    // part (an earlier star taking more) cannot succeed either.
    int main(std::size_t i, std::size_t j, bool& exhausted) const
    {
        while (i < p.size()) {
            if (j >= t.size()) return onlyStarsFrom(i) ? wmMatch : wmPatternLeft;
            if (p[i] == '*') return star(i, j, exhausted);
            const std::size_t pn = utf8SequenceLength(p, i);
            if (!(p[i] == '?' || sameCharacter(i, pn, j))) return wmMismatch;
            i += pn;
            j += utf8SequenceLength(t, j);
        }
        return j < t.size() ? wmTextLeft : wmMatch;
    }

    // Pattern from byte i (a star) against text from byte j.
    int star(std::size_t i, std::size_t j, bool& exhausted) const
    {
        // The run of stars and question marks: each "?" takes one character.
        while (i < p.size() && (p[i] == '*' || p[i] == '?')) {
            if (p[i] == '?') {
                if (j >= t.size()) return wmPatternLeft;
                j += utf8SequenceLength(t, j);
            }
            ++i;
        }
        if (i >= p.size()) return wmMatch; // the star takes the rest of the text
        if (j >= t.size()) return wmPatternLeft;
        // Anchor the next literal character at every place it occurs.
        const std::size_t pn = utf8SequenceLength(p, i);
        int last = wmPatternLeft;
        for (std::size_t k = j; k < t.size(); k += utf8SequenceLength(t, k)) {
            if (!sameCharacter(i, pn, k)) continue;
            bool innerExhausted = false;
            last = main(i, k, innerExhausted);
            if (last == wmMatch || innerExhausted) break;
        }
        if (last != wmMatch) exhausted = true;
        return last;
    }
};

} // namespace

int WildcardMatch(std::string_view pattern, std::string_view text)
{
    bool exhausted = false;
    return Matcher{pattern, text}.main(0, 0, exhausted);
}

bool IsWildcardMatch(std::string_view pattern, std::string_view text)
{
    return WildcardMatch(pattern, text) == wmMatch;
}
