#pragma once
// The decimal separator that reports and text dumps write: the user's
// locale's, unless a caller (a test, an option) sets another.

#include <string>

namespace foundation {

const std::string& decimalSeparator();
// An empty text restores the locale's separator.
void setDecimalSeparator(const std::string& separator);

} // namespace foundation
