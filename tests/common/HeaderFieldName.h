#pragma once
// Tables as other programs write them: a field named with letters outside
// ASCII, which this program's own writer never makes.

#include "common/TestFiles.h"

#include <filesystem>
#include <string>

namespace testfiles {

// Gives field `index` (0-based) of the table `file` the name `nameBytes` (at
// most 10 bytes, in the code page of `driver`) and the header that
// language-driver byte.
inline void setHeaderFieldName(const std::filesystem::path& file, int index, std::string nameBytes,
                               unsigned char driver)
{
    std::string bytes = readBytes(file);
    nameBytes.resize(11, '\0');
    bytes.replace(static_cast<std::size_t>(32 + 32 * index), 11, nameBytes);
    bytes[29] = static_cast<char>(driver);
    writeBytes(file, bytes);
}

} // namespace testfiles
