#pragma once
// Writing a picture as a PNG file: 8 bits per channel, RGB, or RGBA with the
// pixels of one key colour fully transparent. The file is written under a
// temporary name and renamed when complete, so a failed save leaves no file
// and an existing file of that name unchanged.

#include "foundation/PictureFile.h"

#include <QColor>
#include <optional>
#include <stdexcept>
#include <string>

class QImage;

// Raised when a picture cannot be written:
// "Error Opening File <name>!" when the file cannot be created,
// "Error Writing PNG File!" when encoding or writing fails.
class EPngError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes Bitmap to FileName: RGB without a TransparentColor; with one, RGBA
// whose pixels of exactly that colour have alpha 0 and all others 255. The
// bitmap's own alpha channel, if any, is not written.
void SaveBitmapAsPng(const std::string& FileName, const QImage& Bitmap,
                     const std::optional<QColor>& TransparentColor = std::nullopt);

namespace foundation::png {

struct KeyColour {
    std::uint8_t R = 0, G = 0, B = 0;
};

// The writer itself, on plain RGB rows.
void WritePng(const std::filesystem::path& fileName, const picture::RgbImage& image,
              std::optional<KeyColour> transparent = std::nullopt);

} // namespace foundation::png
