#pragma once
// The missing value of host data and of formatted output.

inline constexpr double MissingValue = -1.66E+308;
inline constexpr int MissingInteger = -214748364;

inline bool IsMissing(double x) { return x == MissingValue; }
