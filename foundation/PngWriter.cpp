/*
 * Encodes RgbImage rows with libpng into a TemporaryFile and commits it, throwing EPngError when
 * either step fails. WritePng first builds the row pointers libpng needs, widening each pixel to
 * RGBA when a key colour is given. SaveBitmapAsPng converts a QImage and a QColor into those plain
 * types and hands them on.
 */
#include "foundation/PngWriter.h"

#include <QColor>
#include <QImage>
#include <csetjmp>
#include <png.h>

namespace foundation::png {
namespace {

// Never returns to libpng: it jumps to the setjmp in encode, which frees the structures and
// reports failure. Warnings are dropped.
[[noreturn]] void failPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump back to the setjmp below, so this
// frame holds nothing that needs a destructor.
bool encode(std::FILE* out, int width, int height, int colourType, png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Any later libpng error lands here with a nonzero result, and both structures are destroyed
    // before returning false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_write_flush(png);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

void WritePng(const std::filesystem::path& fileName, const picture::RgbImage& image,
              std::optional<KeyColour> transparent)
{
    const int bytesPerPixel = transparent ? 4 : 3;
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width) * bytesPerPixel;
    std::vector<std::uint8_t> buffer;
    // With a key colour each pixel gets a fourth byte: 0 when all three channels equal the key
    // exactly, else 255. For key (255, 0, 255), pixel (255, 0, 255) becomes (255, 0, 255, 0) and
    // pixel (255, 0, 254) becomes (255, 0, 254, 255).
    if (transparent) {
        buffer.resize(rowBytes * image.Height);
        std::uint8_t* out = buffer.data();
        for (int y = 0; y < image.Height; ++y) {
            const std::uint8_t* in = image.Row(y);
            for (int x = 0; x < image.Width; ++x, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                const bool key = in[0] == transparent->R && in[1] == transparent->G && in[2] == transparent->B;
                out[3] = key ? 0 : 255;
            }
        }
    }
    const std::uint8_t* base = transparent ? buffer.data() : image.Pixels.data();
    std::vector<png_bytep> rows(image.Height);
    // Rows point into either the RGBA buffer or the image's own pixels, both alive until encode
    // returns. libpng's row type is non-const, hence the cast.
    for (int y = 0; y < image.Height; ++y) rows[y] = const_cast<png_bytep>(base + rowBytes * y);

    picture::TemporaryFile file(fileName);
    if (!file.Stream()) throw EPngError("Error Opening File " + fileName.string() + "!");
    const int colourType = transparent ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    // Commit runs only after a successful encode. On an encode failure the TemporaryFile
    // destructor removes the partial file and leaves the target untouched.
    if (!encode(file.Stream(), image.Width, image.Height, colourType, rows.data()) || !file.Commit())
        throw EPngError("Error Writing PNG File!");
}

} // namespace foundation::png

void SaveBitmapAsPng(const std::string& FileName, const QImage& Bitmap, const std::optional<QColor>& TransparentColor)
{
    std::optional<foundation::png::KeyColour> key;
    // Only red, green and blue are taken, so the colour's alpha plays no part in matching.
    if (TransparentColor)
        key = foundation::png::KeyColour{static_cast<std::uint8_t>(TransparentColor->red()),
                                         static_cast<std::uint8_t>(TransparentColor->green()),
                                         static_cast<std::uint8_t>(TransparentColor->blue())};
    foundation::png::WritePng(FileName, foundation::picture::FromQImage(Bitmap), key);
}
