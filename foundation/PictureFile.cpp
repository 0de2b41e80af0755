/*
 * Turns a QImage into tightly packed RGB bytes, and gives writers a C stream on a temporary file
 * that replaces the target only through Commit. A writer constructs TemporaryFile, checks Stream,
 * writes, then calls Commit. The destructor removes the temporary file whenever Commit was not
 * reached.
 */
#include "foundation/PictureFile.h"

#include "platform/SafeFile.h"

#include <QImage>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace foundation::picture {
namespace fs = std::filesystem;

RgbImage FromQImage(const QImage& image)
{
    // Converting first gives every source format three bytes a pixel. QImage scan lines may carry
    // padding at their ends, so rows are copied one at a time into rows of exactly Width * 3
    // bytes, e.g. 9 bytes for a width of 3.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    RgbImage out;
    out.Width = rgb.width();
    out.Height = rgb.height();
    const std::size_t rowBytes = static_cast<std::size_t>(out.Width) * 3;
    out.Pixels.resize(rowBytes * out.Height);
    for (int y = 0; y < out.Height; ++y) std::memcpy(out.Pixels.data() + rowBytes * y, rgb.constScanLine(y), rowBytes);
    return out;
}

TemporaryFile::TemporaryFile(fs::path target)
    : target_(std::move(target)), temporary_(platform::files::temporarySibling(target_))
{
    // O_EXCL: never write through a file or link someone else put there.
    const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // A failed open leaves stream_ null, which Stream reports and Commit answers with false.
    if (fd < 0) return;
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        ::close(fd);
        std::error_code ec;
        fs::remove(temporary_, ec);
    }
}

TemporaryFile::~TemporaryFile()
{
    if (!stream_) return;
    std::fclose(stream_);
    std::error_code ec;
    fs::remove(temporary_, ec);
}

bool TemporaryFile::Commit()
{
    if (!stream_) return false;
    std::FILE* stream = stream_;
    // Cleared before flushing so that the destructor never closes this stream a second time,
    // whatever the outcome.
    stream_ = nullptr;
    const bool written = std::fflush(stream) == 0 && !std::ferror(stream) && ::fsync(::fileno(stream)) == 0;
    const bool closed = std::fclose(stream) == 0;
    std::error_code ec;
    if (!written || !closed) {
        fs::remove(temporary_, ec);
        return false;
    }
    // A replaced file keeps its permissions.
    if (fs::exists(target_, ec)) fs::permissions(temporary_, fs::status(target_, ec).permissions(), ec);
    return platform::files::commitReplace(temporary_, target_).ok;
}

} // namespace foundation::picture
