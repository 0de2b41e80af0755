#pragma once
// Walking the letters of UTF-8 text: a letter is any character that Unicode
// classes as a letter.

#include <cstddef>
#include <string_view>

namespace engine {

// Whether the character at byte `i` of `s` is a letter; `length` receives its
// length in bytes.
bool letterAt(std::string_view s, std::size_t i, std::size_t& length);

} // namespace engine
