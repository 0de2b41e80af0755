#pragma once
// Fixed-width number entries for reports and grids, and three helpers that
// fit a text into a width (widths count characters, not bytes).

#include "foundation/MissingValue.h"

#include <string>
#include <string_view>

// The program-wide default of FormatNumber's leading-zero switch: on at start;
// the main window, the output report, the crosstab and the clustering switch
// it off, the discriminant analysis on. Callers pass it to FormatNumber.
inline bool DropLeadingZero = true;

// Value as an entry of Width characters (longer when it cannot be shortened)
// with Decimals decimals: the missing value as blanks; a value above 1 in
// magnitude that does not fit loses decimals, then goes to scientific
// notation; 1E36 and more is scientific. With dropLeadingZero a value below 1
// in magnitude loses the "0" before the decimal separator (the locale's).
std::string FormatNumber(double value, int width, int decimals, bool dropLeadingZero);

// S cut to, or padded with blanks on the right to, Width characters.
std::string LeftJustify(std::string_view s, int width);
// S cut to Width characters, or padded with blanks on the left.
std::string RightJustify(std::string_view s, int width);
// S centred in Width blanks (an odd blank goes to the right); a longer S loses
// characters at both ends (an odd one at the right).
std::string CenterText(std::string_view s, int width);
