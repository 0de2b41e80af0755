#pragma once
// The one rule for the letters of a word, wherever it comes from: the text
// being counted, a word typed into a box, a dictionary or exclusion file, a
// phrase, a search. Every place a word enters folds it here, so that a word
// typed one way matches the same word written another way in the text.
//
// The fold of a word (or of a whole text, which folds each of its words
// alike):
// - Unicode normalisation form C: "e" followed by U+0301 is the composed "é";
// - the typographic apostrophes U+2019 and U+02BC are "'";
// - when upper-casing, simple case mapping: every character becomes one
//   character ("ß" stays "ß", "ı" becomes "I", "ς" becomes "Σ"), so "Straße"
//   and "Strasse" stay two words.
// ASCII text is folded sixteen bytes or more at a time and is never normalised
// (it is in form C already). Invalid bytes are kept as they are.
//
// What a word is made of is classed here too, for every script: letters, the
// decimal digits of any script (words when numbers are accepted), and the
// apostrophes that count as "'". A stemmer goes after the fold, on folded words.

#include <cstdint>
#include <string>
#include <string_view>

namespace foundation {

// The fold of `s` into `out` (which must not hold `s`).
void foldWordInto(std::string_view s, bool upperCase, std::string& out);
std::string foldWord(std::string_view s, bool upperCase);
// The fold of a whole text: `s` itself when folding leaves it as it is (ASCII
// text that is not upper-cased), else the fold, kept in `buffer`.
std::string_view foldText(std::string_view s, bool upperCase, std::string& buffer);

// Full Unicode lower-casing (one character may become several); no
// normalisation. For the stemmer's rules, not for words as counted.
void lowerCaseInto(std::string_view s, std::string& out);
std::string lowerCase(std::string_view s);

// What a character is to a word, as bits: a letter of any script (general
// category L; U+02BC, a "modifier letter" to Unicode, is an apostrophe here,
// not a letter), a decimal digit of any script (general category Nd), a
// combining mark (Mn, Mc). Looked up in a table below U+0800.
enum WordClass : unsigned { kWordLetter = 1, kWordDigit = 2, kWordMark = 4 };
unsigned wordClass(char32_t c);
// The classes of U+0000 to U+07FF (the characters of one and two bytes), for
// callers that look many up.
constexpr char32_t kWordClassTableSize = 0x800;
const std::uint8_t* wordClassTable();
inline bool isWordLetter(char32_t c) { return (wordClass(c) & kWordLetter) != 0; }
inline bool isWordDigit(char32_t c) { return (wordClass(c) & kWordDigit) != 0; }
// The typographic apostrophes that a word holds as "'".
constexpr bool isTypographicApostrophe(char32_t c) { return c == 0x2019 || c == 0x02BC; }

} // namespace foundation
