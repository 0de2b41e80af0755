/*
 * Decides whether the UTF-8 character at a byte position is a letter: ASCII counts only A–Z and
 * a–z, longer sequences are decoded and classified by Qt.
 */
#include "engine/WordScan.h"

#include "foundation/Utf8.h"

#include <QChar>

namespace engine {

bool letterAt(std::string_view s, std::size_t i, std::size_t& length)
{
    length = foundation::utf8SequenceLength(s, i);
    const auto lead = static_cast<unsigned char>(s[i]);
    if (length == 1) return (lead >= 'A' && lead <= 'Z') || (lead >= 'a' && lead <= 'z');
    // The lead byte keeps 5, 4 or 3 bits by sequence length; each continuation adds 6.
    char32_t cp = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return QChar::isLetter(cp);
}

} // namespace engine
