#pragma once
// What the PNG and JPEG writers share: the pixels as plain 8-bit RGB rows, and
// a C stream open on a temporary name beside the target file, renamed over the
// target only when everything was written.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

class QImage;

namespace foundation::picture {

// Pixels as R, G, B bytes, rows top to bottom, Width * 3 bytes a row, no padding.
struct RgbImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;

    const std::uint8_t* Row(int y) const { return Pixels.data() + static_cast<std::size_t>(y) * Width * 3; }
};

// The picture's colours without alpha (an alpha channel is dropped).
RgbImage FromQImage(const QImage& image);

// A binary C stream on a new temporary file in the target's folder. Commit
// flushes, syncs and closes it and renames it over the target; destroyed
// without a successful Commit it removes the temporary file.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Null when the temporary file could not be created.
    std::FILE* Stream() const { return stream_; }
    // True when the file was written completely and now has the target's name.
    bool Commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* stream_ = nullptr;
};

} // namespace foundation::picture
