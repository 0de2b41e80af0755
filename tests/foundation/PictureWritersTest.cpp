/*
 * Round-trip tests for the PNG and JPEG writers: each picture is saved into a temporary folder,
 * its header bytes are checked, and Qt decodes it again for comparison with the source pixels. A
 * third test drives both writers into failures and checks the exception text and that no file or
 * temporary file is left behind. `makeImage` builds the inputs, `pngDepthAndType` reads the
 * header, and `entries` counts folder entries to spot leftover files.
 */
#include "common/TestFiles.h"
#include "foundation/JpegWriter.h"
#include "foundation/PngWriter.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Bit depth and colour type from the PNG header chunk.
std::pair<int, int> pngDepthAndType(const fs::path& file)
{
    // The PNG layout puts an 8-byte signature and a 4-byte chunk length before the first chunk
    // type at offset 12. The IHDR data then holds width and height in bytes 16 to 23, bit depth at
    // 24 and colour type at 25, so at least 26 bytes are needed.
    const std::string b = testfiles::readBytes(file);
    // The pair {-1, -1} can never equal an expected pair, so a short or malformed file fails the
    // caller's comparison instead of reading out of range.
    if (b.size() < 26 || b.compare(12, 4, "IHDR") != 0) return {-1, -1};
    return {static_cast<unsigned char>(b[24]), static_cast<unsigned char>(b[25])};
}

QImage makeImage(int w, int h, const std::function<QRgb(int, int)>& colour)
{
    // Format_RGB32 gives every pixel an alpha of 0xff, so any transparency in a decoded file must
    // come from the writer's key colour.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, colour(x, y));
    return image;
}

std::size_t entries(const fs::path& folder)
{
    // The count covers only the folder's direct entries, which is enough to notice a stray
    // temporary file beside the target.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

} // namespace

TEST(PngWriter, WritesRgbOrRgbaWithTheKeyColourTransparent)
{
    QTemporaryDir dir;
    const QImage redBlue = makeImage(2, 1, [](int x, int) { return x == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 255); });
    // Three pixels a row (rows of 9 bytes, no padding), white on top of black.
    const QImage whiteOverBlack =
        makeImage(3, 2, [](int, int y) { return y == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); });

    struct Case {
        const char* name;
        QImage image;
        // No key means the writer is expected to emit plain RGB (PNG colour type 2); any key means
        // RGBA (colour type 6), even when no pixel matches it, as in nokey.png.
        std::optional<QColor> key;
        int colourType;
    };
    const Case cases[] = {
        {"rgb.png", redBlue, std::nullopt, 2},
        {"rgba.png", redBlue, QColor(255, 0, 0), 6},
        {"rows.png", whiteOverBlack, std::nullopt, 2},
        {"nokey.png", whiteOverBlack, QColor(1, 2, 3), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = fs::path(dir.path().toStdString()) / c.name;
        SaveBitmapAsPng(file.string(), c.image, c.key);
        EXPECT_EQ(pngDepthAndType(file), std::make_pair(8, c.colourType));
        const QImage back(QString::fromStdString(file.string()));
        ASSERT_EQ(back.size(), c.image.size());
        for (int y = 0; y < back.height(); ++y) {
            for (int x = 0; x < back.width(); ++x) {
                const QRgb want = c.image.pixel(x, y);
                const QRgb got = back.pixel(x, y);
                EXPECT_EQ(qRed(got), qRed(want));
                EXPECT_EQ(qGreen(got), qGreen(want));
                EXPECT_EQ(qBlue(got), qBlue(want));
                // QColor::rgb() carries a full alpha byte, so the source pixel is ORed with
                // 0xff000000 before comparing. Only exact matches of the key turn transparent,
                // while their red, green and blue values must still survive.
                const bool keyed = c.key && c.key->rgb() == (want | 0xff000000u);
                EXPECT_EQ(qAlpha(got), keyed ? 0 : 255) << x << "," << y;
            }
        }
    }
}

TEST(JpegWriter, WritesAProgressiveFileThatDecodesCloseToTheSource)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "tree.jpg";
    // Flat 8x8 blocks survive the compression almost unchanged.
    const QRgb palette[] = {qRgb(200, 30, 30), qRgb(20, 160, 40), qRgb(30, 40, 220), qRgb(250, 250, 250)};
    // The palette index (x / 8 + y / 8) % 4 changes only at multiples of 8, so each JPEG block is
    // a single flat colour.
    const QImage image = makeImage(37, 21, [&](int x, int y) { return palette[(x / 8 + y / 8) % 4]; });
    SaveBitmapAsJpeg(file.string(), image);

    const std::string bytes = testfiles::readBytes(file);
    // 0xFF 0xC2 is the JPEG start-of-frame marker for progressive DCT.
    EXPECT_NE(bytes.find("\xFF\xC2"), std::string::npos) << "no progressive frame header";
    const QImage back(QString::fromStdString(file.string()));
    ASSERT_EQ(back.size(), image.size());
    int worst = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (x % 8 > 0 && x % 8 < 7 && y % 8 > 0 && y % 8 < 7 && x < 32 && y < 16) {
                const QRgb a = image.pixel(x, y), b = back.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
    // The largest single-channel error over all measured pixels may be at most 24 levels.
    EXPECT_LE(worst, 24);
}

// A save that cannot be completed throws, and leaves neither the new file
// nor a temporary one; a file of the same name stays as it was.
TEST(PictureWriters, FailuresThrowAndLeaveNoFile)
{
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    const fs::path locked = root / "locked";
    fs::create_directory(locked);
    ::chmod(locked.c_str(), 0555);
    // Root ignores the 0555 mode, so the locked-folder cases run only when writing there is really
    // refused.
    const bool lockHolds = ::access(locked.c_str(), W_OK) != 0; // not for root
    std::ofstream(root / "plain.txt") << "x";

    using Writer = std::function<void(const std::string&, const QImage&)>;
    struct Format {
        const char* name;
        Writer write;
        const char* writeError;
    };
    const Format formats[] = {
        {"png", [](const std::string& f, const QImage& i) { SaveBitmapAsPng(f, i); }, "Error Writing PNG File!"},
        {"png with key", [](const std::string& f, const QImage& i) { SaveBitmapAsPng(f, i, QColor(Qt::white)); },
         "Error Writing PNG File!"},
        {"jpeg", [](const std::string& f, const QImage& i) { SaveBitmapAsJpeg(f, i); }, "Error Writing JPEG File!"},
    };
    const QImage good = makeImage(4, 4, [](int, int) { return qRgb(9, 9, 9); });
    // The targets fail in four ways: a parent folder that does not exist, a parent that is a
    // regular file, a path under /proc, and a folder without write permission.
    const std::vector<fs::path> unwritable = {root / "missing" / "x.pic", root / "plain.txt" / "x.pic",
                                              "/proc/lexitrak-x.pic", locked / "x.pic"};

    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        for (const fs::path& target : unwritable) {
            // Without a working lock, the locked target would be written successfully and the test
            // would report a false failure, so it is skipped.
            if (target.parent_path() == locked && !lockHolds) {
                continue;
            }
            try {
                f.write(target.string(), good);
                ADD_FAILURE() << "no error for " << target;
            } catch (const std::runtime_error& e) {
                // Each of these targets must fail while the file is being opened, and the message
                // embeds the full target path.
                EXPECT_EQ(std::string(e.what()), "Error Opening File " + target.string() + "!");
            }
            EXPECT_FALSE(fs::exists(target));
        }
        if (lockHolds) {
            // An empty locked folder shows the writer did not leave a temporary file there either.
            EXPECT_EQ(entries(locked), 0u);
        }

        // An empty picture cannot be encoded: the old file is kept.
        const fs::path existing = root / "keep.pic";
        std::ofstream(existing) << "old";
        const std::size_t before = entries(root);
        try {
            // An empty QImage gets past file opening but fails during encoding, so the
            // format-specific write error is expected instead of the open error.
            f.write(existing.string(), QImage());
            ADD_FAILURE() << "no error for an empty picture";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), f.writeError);
        }
        EXPECT_EQ(testfiles::readBytes(existing), "old");
        // An unchanged entry count shows that no temporary file from the failed encode is left
        // next to "keep.pic".
        EXPECT_EQ(entries(root), before);
    }
    ::chmod(locked.c_str(), 0755);
}
