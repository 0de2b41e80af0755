#pragma once
// Matching a word against a dictionary or exclusion pattern: "?" stands for
// exactly one character (code point), "*" for any run of characters, none
// included. The comparison is case-sensitive; callers fold case beforehand.

#include <string_view>

// Outcome codes of WildcardMatch.
enum : int {
    wmMatch = 1,       // the whole text matches the whole pattern
    wmTextLeft = 2,    // the pattern was used up while text remains
    wmPatternLeft = 3, // the text was used up while pattern remains, or
                       // nothing after a star could be anchored
    wmMismatch = 5,    // a literal character differs from the text's
};

// Matches the whole of `text` against the whole of `pattern`. Every way a star
// can be placed is tried (backtracking), so "*ing" matches SINGING; when none
// matches the code tells how the last attempt failed.
int WildcardMatch(std::string_view pattern, std::string_view text);

// True exactly when WildcardMatch gives wmMatch.
bool IsWildcardMatch(std::string_view pattern, std::string_view text);
