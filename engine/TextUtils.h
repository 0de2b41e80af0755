#pragma once
// Small text, file and process routines used across the engine and the
// windows.

#include "engine/RunControl.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// S without its leading and trailing blanks (only " "; tabs and line breaks stay).
std::string TrimBlanks(std::string_view S);

// Replaces Old by New, searching again from the start after each replacement,
// until S holds no Old (so "&&&" with "&&" -> "&" gives "&"). When New is not
// shorter than Old a single left-to-right pass is made instead, so that the
// replacement always ends. An empty Old changes nothing.
std::string ReplaceAll(std::string_view S, std::string_view Old, std::string_view New);

// Every occurrence of Old, left to right and without overlaps, replaced by New
// in one pass (inserted text is not searched again); exact comparison. An
// empty S or Old is returned unchanged.
std::string ReplaceText(std::string_view S, std::string_view Old, std::string_view New);

// Where a keyword-in-context row's occurrence stands in Text: the byte offset
// of the first place where Text holds Occurrence and, after the character
// that follows it, the word characters (letters and "-") of Following come in
// order, other characters of either side skipped. 0 for an empty Occurrence,
// -1 when there is no such place.
long FindPattern(std::string_view Occurrence, std::string_view Following, std::string_view Text);

// The names, without extension, of the entries of a folder matching a mask
// such as "/path/Proof/*.lem" ("*" and "?"; letter case ignored), in word
// order, joined by TAB; empty when none.
std::string ListFiles(const std::filesystem::path& Mask);
std::vector<std::string> listFileNames(const std::filesystem::path& mask);

// Runs a program with its arguments (no shell is involved) in `folder` (the
// current folder when empty) and waits until it ends. A program that cannot
// be started, or ends with an error, is reported to `decisions`; true when it
// ran and ended with exit code 0.
bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& folder = {}, Decisions& decisions = runControl().decisions());

// Appends the blank-separated words of Text as lines of the word-list file
// (created when absent) and marks the results stale, without enabling the
// Recount button.
bool AppendWordsToFile(std::string_view Text, const std::filesystem::path& FileName, RunControl& run = runControl());

} // namespace engine
