#pragma once
// Small helpers for walking UTF-8 text a character (code point) at a time.

#include <cstddef>
#include <string_view>

namespace foundation {

// Length of the UTF-8 sequence that starts at s[i]; 1 for a byte that starts
// no valid sequence, so that any bytes can be walked.
inline std::size_t utf8SequenceLength(std::string_view s, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t n = lead < 0x80                   ? 1
                          : lead >= 0xF0 && lead < 0xF5 ? 4
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                          : lead >= 0xC2 && lead < 0xE0 ? 2
                                                        : 1;
    if (n == 1 || i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

} // namespace foundation
