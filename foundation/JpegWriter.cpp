/*
 * Encodes an RGB picture as a JPEG file through libjpeg and only keeps the file when encoding
 * succeeds. SaveBitmapAsJpeg converts a QImage with FromQImage and passes it to WriteJpeg.
 * WriteJpeg clamps the quality, opens a picture::TemporaryFile and calls encode. encode installs
 * an error manager whose exit handler long-jumps back into encode, so a libjpeg failure comes back
 * as false instead of ending the process.
 */
#include "foundation/JpegWriter.h"

#include <QImage>
#include <algorithm>
#include <csetjmp>
#include <jpeglib.h>

namespace foundation::jpeg {
namespace {

// The jpeg_error_mgr must stay the first member: failJpeg casts the error pointer libjpeg holds
// back to ErrorManager to reach the jump buffer.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Takes the place of libjpeg's default exit handler and never returns; setjmp in encode then
// yields 1.
[[noreturn]] void failJpeg(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
// Warnings and trace messages are discarded.
void ignoreMessage(j_common_ptr) {}

// libjpeg reports errors by a long jump back to the setjmp below, so this
// frame holds nothing that needs a destructor.
bool encode(std::FILE* out, const picture::RgbImage& image, int quality, bool progressive)
{
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = failJpeg;
    errors.base.output_message = ignoreMessage;
    // Nonzero only after failJpeg has jumped back here; destroying the compressor releases
    // libjpeg's memory.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(image.Width);
    info.image_height = static_cast<JDIMENSION>(image.Height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space and component count must be set
    // before it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.Row(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

void WriteJpeg(const std::filesystem::path& fileName, const picture::RgbImage& image, int quality, bool progressive)
{
    picture::TemporaryFile file(fileName);
    if (!file.Stream()) throw EJpegError("Error Opening File " + fileName.string() + "!");
    // Commit runs only after encode succeeds. A quality of 0 is sent as 1 and 150 as 100.
    if (!encode(file.Stream(), image, std::clamp(quality, 1, 100), progressive) || !file.Commit())
        throw EJpegError("Error Writing JPEG File!");
}

} // namespace foundation::jpeg

void SaveBitmapAsJpeg(const std::string& FileName, const QImage& Bitmap, int Quality, bool Progressive)
{
    foundation::jpeg::WriteJpeg(FileName, foundation::picture::FromQImage(Bitmap), Quality, Progressive);
}
