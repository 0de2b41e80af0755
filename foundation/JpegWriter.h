#pragma once
// Writing a picture as a JPEG file (baseline colour, by default quality 90 and
// progressive). The file is written under a temporary name and renamed when
// complete, so a failed save leaves no file and an existing file unchanged.

#include "foundation/PictureFile.h"

#include <stdexcept>
#include <string>

class QImage;

// Raised when a picture cannot be written:
// "Error Opening File <name>!" when the file cannot be created,
// "Error Writing JPEG File!" when encoding or writing fails.
class EJpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes Bitmap (its alpha channel dropped) to FileName.
void SaveBitmapAsJpeg(const std::string& FileName, const QImage& Bitmap, int Quality = 90, bool Progressive = true);

namespace foundation::jpeg {

// The writer itself, on plain RGB rows. Quality 1 to 100.
void WriteJpeg(const std::filesystem::path& fileName, const picture::RgbImage& image, int quality = 90,
               bool progressive = true);

} // namespace foundation::jpeg
