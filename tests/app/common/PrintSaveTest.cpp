/*
 * Tests of the printing and saving helpers. They cover the title font that shrinks until it fits,
 * how grid layout splits rows into pages and wide columns into bands, page painting into an image,
 * picture placement and tiling, and choosing a picture format from the file extension. The
 * PrintSave flows run against a scripted prompter, which answers title inputs, file names and
 * print dialogs in the order they come and records what was shown. Printed output goes to PDF
 * files in temporary folders. Their page count and media boxes are read back with regular
 * expressions.
 */
#include "app/common/PrintSave.h"

#include "common/TestFiles.h"
#include "platform/Prompter.h"

#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace app;

namespace {

int pdfPageCount(const fs::path& file)
{
    // Latin-1 maps each byte to one character, so binary parts of the PDF do not stop the search.
    const QString pdf = QString::fromLatin1(QByteArray::fromStdString(testfiles::readBytes(file)));
    // The lookahead keeps "/Type /Pages", the page tree node, from being counted as a page.
    return static_cast<int>(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
}

// The page sizes of a PDF in points, from its media boxes.
std::vector<QSizeF> pdfPageSizes(const fs::path& file)
{
    const QString pdf = QString::fromLatin1(QByteArray::fromStdString(testfiles::readBytes(file)));
    std::vector<QSizeF> sizes;
    // Only media boxes with origin 0 0 are read. The first number is the width and the second the
    // height, both in points.
    const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0 0 ([0-9.]+) ([0-9.]+)"));
    for (auto it = box.globalMatch(pdf); it.hasNext();) {
        const auto m = it.next();
        sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

// Must be called before each print, so that the next print goes to this file on an A4 page.
void toPdf(QPrinter& printer, const fs::path& file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file.string()));
    printer.setPageSize(QPageSize(QPageSize::A4));
}

std::unique_ptr<QStandardItemModel> wordTable(int rows)
{
    // rows x 3 items. Frequencies fall from 1000, and the percentage repeats every ten rows: row
    // 13 gives "WORD13", 987 and "3.00%".
    auto model = std::make_unique<QStandardItemModel>(rows, 3);
    model->setHorizontalHeaderLabels({"Word", "Frequency", "% Shown"});
    for (int r = 0; r < rows; ++r) {
        model->setItem(r, 0, new QStandardItem(QStringLiteral("WORD%1").arg(r)));
        model->setItem(r, 1, new QStandardItem(QString::number(1000 - r)));
        model->setItem(r, 2, new QStandardItem(QStringLiteral("%1.00%").arg(r % 10)));
    }
    return model;
}

// A print dialog answer: OK, optionally with a page range.
std::function<int(QDialog&)> acceptPrint(int from = 0, int to = 0)
{
    // The answer 1 stands for accepting the dialog. With from left at 0, the printer is not
    // touched and the whole document prints.
    return [from, to](QDialog& d) {
        if (from > 0) {
            // Only a print dialog may be scripted this way. Any other dialog throws std::bad_cast.
            QPrinter* printer = dynamic_cast<QPrintDialog&>(d).printer();
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(from, to);
        }
        return 1;
    };
}

} // namespace

TEST(GridPrinting, TitleShrinksBy15PercentUntilItTakesAtMost90PercentOfThePage)
{
    const auto tenCharacters = [](int height) { return height * 10.0; };
    // The limit is 90% of 1000, that is 900.
    EXPECT_EQ(TitleFontHeight(53, 1000, tenCharacters), 53); // 530 fits
    // 40 characters: 2120, then 45, 38, 32, 27, 23, 20 (800 <= 900).
    EXPECT_EQ(TitleFontHeight(53, 1000, [](int h) { return h * 40.0; }), 20);
    // Rounding alone would stop at 3 (3 * 0.85 rounds to 3); it still ends.
    EXPECT_EQ(TitleFontHeight(53, 1000, [](int) { return 1e9; }), 1);
}

TEST(GridPrinting, APageShowsTheTitleCentredAndShrunkToThePage)
{
    // An A4 landscape page at 100 dpi.
    QImage page(1169, 827, QImage::Format_RGB32);
    // 3937 dots per metre is 100 dpi (100 / 0.0254). A 1169 x 827 image at 100 dpi is an A4 page
    // turned sideways.
    page.setDotsPerMeterX(3937);
    page.setDotsPerMeterY(3937);
    const auto model = wordTable(3);
    const GridPrintSettings settings = KwicGridPrintSettings();
    const GridLayout layout = LayoutGrid(*model, settings, page, page.size());
    ASSERT_EQ(layout.Pages.size(), 1u);

    // A short title, and 120 W's that are far too wide at the starting height and must be shrunk.
    for (const std::string& title : {std::string("Key-Word-in-context for LOVE"), std::string(120, 'W')}) {
        page.fill(Qt::white);
        QPainter painter(&page);
        PaintGridPage(painter, page, page.size(), *model, settings, layout, 0, title);
        painter.end();
        // The ink of the title band (above the table, which starts 8.75 mm down).
        int left = page.width(), right = -1;
        // 8.75 mm at 100 dpi is about 34 pixels, so rows 0 to 29 hold only title ink.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixel(x, y) != qRgb(255, 255, 255)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, left) << title;
        // Centred: the blank margins on the left and right differ by at most 4 pixels.
        EXPECT_NEAR(left, page.width() - 1 - right, 4) << title;
        // At most 90% of 1169, that is 1052 pixels.
        EXPECT_LE(right - left + 1, 0.9 * page.width()) << title;
        if (title.size() > 100) {
            // More than 70% of the width, about 818 pixels, so the long title was not shrunk well
            // below the 90% limit.
            EXPECT_GT(right - left + 1, 0.7 * page.width()); // shrunk no more than needed
        }
    }
}

TEST(GridPrinting, ColumnsTooWideForOnePageGoInBandsAfterTheFixedColumns)
{
    // widths are the columns' widths, the first fixed columns are repeated on every band,
    // available is the page width, and bands are the expected [First, End) column ranges.
    struct Case {
        std::vector<double> widths;
        int fixed;
        double available;
        std::vector<std::pair<int, int>> bands;
    };
    // Second case: the fixed 30 leaves 110. 50 + 50 fits, giving [1, 3); adding the next 50 would
    // not, so [3, 4); 200 alone goes into [4, 5). When only fixed columns exist, or none at all,
    // the result is one empty band.
    const Case cases[] = {
        {{30, 50, 50}, 0, 200, {{0, 3}}},
        {{30, 50, 50, 50, 200}, 1, 140, {{1, 3}, {3, 4}, {4, 5}}}, // 200 alone is cut
        {{30, 50}, 2, 40, {{2, 2}}},                               // only fixed columns
        {{}, 0, 100, {{0, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> got;
        for (const ColumnBand& b : ColumnBands(c.widths, c.fixed, c.available)) got.emplace_back(b.First, b.End);
        EXPECT_EQ(got, c.bands);
    }
    EXPECT_EQ(PageNumberText(2, 5), "page 2/5");
}

TEST(GridPrinting, PrintsEveryPageOrTheChosenRangeToPdf)
{
    QTemporaryDir dir;
    const fs::path all = fs::path(dir.path().toStdString()) / "all.pdf";
    const fs::path second = fs::path(dir.path().toStdString()) / "second.pdf";
    // 150 rows, more than one page can hold, so both the whole print and a one-page range can be
    // compared.
    const auto model = wordTable(150);
    PrintSave out;
    QPrinter& printer = out.GridPrinter();
    // PrintTheGrid must leave this orientation as it found it, even though the pages come out in
    // portrait.
    printer.setPageOrientation(QPageLayout::Landscape); // as the user left it

    platform::ScopedScriptedPrompter script;
    // The two title inputs and the two print dialogs are answered in turn: the first print takes
    // all pages, the second only page 2.
    script->texts = {std::string("All words by frequency"), std::string("Second page")};
    script->dialogs = {acceptPrint(), acceptPrint(2, 2)};

    toPdf(printer, all);
    ASSERT_TRUE(out.PrintTheGrid("Words sorted by frequency", *model, WordGridPrintSettings()));
    // PrintTitle keeps the title typed in the input, not the default passed to PrintTheGrid.
    EXPECT_EQ(out.PrintTitle, "All words by frequency");
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    printer.setPageOrientation(QPageLayout::Portrait);
    // The page count is worked out again in portrait, the orientation the PDF pages have, so it
    // can be compared with the file.
    const int pages = static_cast<int>(LayoutGrid(*model, WordGridPrintSettings(), printer).Pages.size());
    EXPECT_GT(pages, 2);
    EXPECT_EQ(pdfPageCount(all), pages);
    for (const QSizeF& page : pdfPageSizes(all)) EXPECT_LT(page.width(), page.height()); // portrait

    toPdf(printer, second);
    ASSERT_TRUE(out.PrintTheGrid("Words", *model, WordGridPrintSettings()));
    EXPECT_EQ(pdfPageCount(second), 1);
    // Two title inputs were shown, one for each print.
    EXPECT_EQ(script->count("input"), 2);
    EXPECT_EQ(script->shown[0].caption, "Print title");
    EXPECT_EQ(script->shown[0].text, "Title:");
}

TEST(GridPrinting, WideGridsShrinkToThePageOrPrintInColumnBands)
{
    // Twelve columns, each of 40 repeated letters 'a' to 'l', too wide for one page together.
    QStandardItemModel wide(3, 12);
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 3; ++r) wide.setItem(r, c, new QStandardItem(QString(40, QChar('a' + c))));
    PrintSave out;
    GridPrintSettings banded = WordGridPrintSettings();
    // With one fixed column, the bands start after it at column 1 and end at 12. There are only
    // three rows, so each band takes one page.
    banded.FixedColumns = 1;
    const GridLayout bands = LayoutGrid(wide, banded, out.GridPrinter());
    EXPECT_GT(bands.Bands.size(), 1u);
    EXPECT_EQ(bands.Pages.size(), bands.Bands.size());
    EXPECT_EQ(bands.Bands.front().First, 1);
    EXPECT_EQ(bands.Bands.back().End, 12);

    // The key-word-in-context settings keep all columns in one band and scale the grid down to the
    // page instead.
    const GridLayout kwic = LayoutGrid(wide, KwicGridPrintSettings(), out.GridPrinter());
    EXPECT_EQ(kwic.Bands.size(), 1u);
    EXPECT_LT(kwic.Scale, 1.0);
}

TEST(GridPrinting, CancellingTheTitleOrThePrinterPrintsNothing)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "none.pdf";
    const auto model = wordTable(5);
    PrintSave out;
    toPdf(out.GridPrinter(), file);
    out.GridPrinter().setPageOrientation(QPageLayout::Portrait);

    platform::ScopedScriptedPrompter script;
    // The first print is cancelled at its title input. The second gets a title, but its print
    // dialog is cancelled.
    script->texts = {std::nullopt, std::string("Title")}; // cancel, then OK
    script->dialogs = {[](QDialog&) { return 0; }};       // print dialog cancelled
    EXPECT_FALSE(out.PrintTheGrid("Key-Word-in-context", *model, KwicGridPrintSettings()));
    EXPECT_FALSE(out.PrintTheGrid("Key-Word-in-context", *model, KwicGridPrintSettings()));
    // Only one print dialog was shown, so a cancelled title stops before the print dialog.
    EXPECT_EQ(script->count("dialog"), 1);
    EXPECT_FALSE(fs::exists(file));
    // The orientation set before printing is still there after both cancelled prints.
    EXPECT_EQ(out.GridPrinter().pageLayout().orientation(), QPageLayout::Portrait);
}

TEST(PicturePrinting, PicturesKeepTheirProportionsAndFitThePage)
{
    struct Case {
        QSize page, picture;
        QRect target;
    };
    // In every case the left margin is 1.5% of the page width and the top margin 4% of the page
    // height; the picture fits a room of 97% by 92% and keeps its proportions. Example: a 200 x
    // 100 picture in a 1940 x 828 room is bounded by the height, giving 1656 x 828.
    const Case cases[] = {
        // Twice as wide as high on a wide page: the full printable height.
        {{2000, 900}, {200, 100}, {30, 36, 1656, 828}},
        // Portrait picture on a portrait page.
        {{1000, 1400}, {100, 200}, {15, 56, 644, 1288}},
        // Much wider than the page: fitted to the width, not cut at the right.
        {{1000, 700}, {1000, 100}, {15, 28, 970, 97}},
    };
    for (const Case& c : cases) {
        const QRect r = GraphicTarget(c.page, c.picture);
        EXPECT_EQ(r, c.target);
        // The target never runs past the right edge of the page.
        EXPECT_LE(r.right(), c.page.width());
    }
    // A picture with no size gets an empty target.
    EXPECT_TRUE(GraphicTarget({1000, 700}, {0, 0}).isEmpty());
}

TEST(PicturePrinting, PrintsWidePicturesInLandscape)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "tree.pdf";
    QImage picture(300, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    PrintSave out;
    toPdf(out.PicturePrinter(), file);

    platform::ScopedScriptedPrompter script;
    // The first print dialog is cancelled and the second accepted, so the first print must write
    // no file.
    script->dialogs = {[](QDialog&) { return 0; }, acceptPrint()};
    EXPECT_FALSE(out.PrintGraphic(picture));
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(out.PrintGraphic(picture));
    EXPECT_EQ(pdfPageCount(file), 1);
    const auto sizes = pdfPageSizes(file);
    ASSERT_FALSE(sizes.empty());
    // A picture three times as wide as high is printed on a page wider than high.
    EXPECT_GT(sizes[0].width(), sizes[0].height());
}

TEST(PicturePrinting, BigPicturesGoOnAsManyPagesAsKeepThemReadable)
{
    // A page of 4000 x 6000 device pixels; the picture's own size is 6.25
    // device pixels a picture pixel (600 dpi over 96 dpi).
    const QSizeF page(4000, 6000);
    // Expected scales below 6.25 stop at 3.75, which is 0.6 of it.
    const double natural = 6.25;
    const struct Case {
        QSize picture;
        double scale;
        int columns;
        int rows;
    } cases[] = {
        {{400, 300}, 6.25, 1, 1},   // fits at its own size
        {{1000, 1500}, 4.0, 1, 1},  // shrunk to the page, still readable
        {{1200, 1500}, 3.75, 2, 1}, // shrunk to the smallest readable size: two pages across
        {{600, 6000}, 6.25, 1, 7},  // a tall tree: its own size, page after page
        {{900, 6000}, 4.444, 1, 5}, // a wider one: fitted to the width, page after page
        {{3000, 400}, 3.75, 3, 1},  // too wide even at the smallest readable size: across too
    };
    // Example: 1200 x 1500 fits one page at min(4000/1200, 6000/1500), about 3.33, which is below
    // 3.75, so it is printed at 3.75. That is 4500 wide, so two pages across, and 5625 high, so
    // one row. Likewise 3000 x 400 at 3.75 is 11250 wide, which makes three pages across.
    for (const Case& c : cases) {
        const app::PictureTiles tiles = app::TilePicture(c.picture, page, natural);
        EXPECT_NEAR(tiles.Scale, c.scale, 0.001) << c.picture.width() << "x" << c.picture.height();
        ASSERT_EQ(tiles.Parts.size(), static_cast<std::size_t>(c.columns * c.rows));
        // The parts cover the picture once, and each fits its page.
        long long area = 0;
        QRect covered;
        for (const QRect& part : tiles.Parts) {
            // The extra 1e-6 allows for rounding in the scaled part sizes.
            EXPECT_LE(part.width() * tiles.Scale, page.width() + 1e-6);
            EXPECT_LE(part.height() * tiles.Scale, page.height() + 1e-6);
            area += static_cast<long long>(part.width()) * part.height();
            // QRect's |= gives the bounding rectangle of the parts, so it shows that they reach
            // every edge of the picture.
            covered |= part;
        }
        EXPECT_EQ(area, static_cast<long long>(c.picture.width()) * c.picture.height());
        EXPECT_EQ(covered, QRect(QPoint(0, 0), c.picture));
    }
    // A picture with no size gives no parts.
    EXPECT_TRUE(app::TilePicture({0, 0}, page, natural).Parts.empty());
}

TEST(PicturePrinting, ATallPicturePrintsOnSeveralPages)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "tree.pdf";
    // 500 x 4000 is much taller than wide, so it is printed over more than two pages.
    QImage picture(500, 4000, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    PrintSave out;
    toPdf(out.PicturePrinter(), file);
    platform::ScopedScriptedPrompter script;
    script->dialogs = {acceptPrint()};
    ASSERT_TRUE(out.PrintGraphicOnPages(picture));
    EXPECT_GT(pdfPageCount(file), 2);
}

TEST(PictureSaving, ExtensionChoosesTheFormat)
{
    struct Case {
        const char* chosen;
        const char* path;
        PictureFormat format;
    };
    // PNG, BMP, JPEG and SVG extensions are kept in any letter case. With no extension, ".PNG" is
    // added; an unknown one like ".gif" is replaced by ".PNG", and ".emf" or ".wmf" by ".SVG". A
    // dot in a folder name, as in "/d/a.b/tree", is not taken as an extension.
    const Case cases[] = {
        {"/d/tree.png", "/d/tree.png", PictureFormat::Png},     {"/d/tree.PNG", "/d/tree.PNG", PictureFormat::Png},
        {"/d/tree", "/d/tree.PNG", PictureFormat::Png},         {"/d/tree.gif", "/d/tree.PNG", PictureFormat::Png},
        {"/d/tree.bmp", "/d/tree.bmp", PictureFormat::Bmp},     {"/d/tree.jpg", "/d/tree.jpg", PictureFormat::Jpeg},
        {"/d/tree.JPEG", "/d/tree.JPEG", PictureFormat::Jpeg},  {"/d/tree.svg", "/d/tree.svg", PictureFormat::Svg},
        {"/d/tree.emf", "/d/tree.SVG", PictureFormat::Svg},     {"/d/tree.wmf", "/d/tree.SVG", PictureFormat::Svg},
        {"/d/a.b/tree", "/d/a.b/tree.PNG", PictureFormat::Png},
    };
    for (const Case& c : cases) {
        const PictureFile f = PictureFileFor(c.chosen);
        EXPECT_EQ(f.Path, fs::path(c.path)) << c.chosen;
        EXPECT_EQ(f.Format, c.format) << c.chosen;
    }
}

TEST(PictureSaving, WritesEachFormatAndRemembersTheFolder)
{
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // A red 16 x 16 square in the top left corner of a white picture. Pixel (4, 4) must come back
    // red and (30, 20) white.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) picture.setPixelColor(x, y, Qt::red);

    struct Case {
        const char* chosen;
        const char* written;
        const char* decoder; // nullptr: SVG
    };
    const Case cases[] = {
        {"a.png", "a.png", "PNG"},  {"b", "b.PNG", "PNG"},       {"c.bmp", "c.bmp", "BMP"},
        {"d.jpg", "d.jpg", "JPEG"}, {"e.emf", "e.SVG", nullptr},
    };
    PrintSave out;
    platform::ScopedScriptedPrompter script;
    // Each save takes the next path in this list as its answer, so the five saves write five
    // files.
    for (const Case& c : cases) script->texts.push_back((root / c.chosen).string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        ASSERT_TRUE(out.SavePicture(picture));
        const fs::path written = root / c.written;
        ASSERT_TRUE(fs::exists(written));
        if (c.decoder) {
            const QImage back(QString::fromStdString(written.string()), c.decoder);
            EXPECT_EQ(back.size(), picture.size());
            // The bounds allow for lossy JPEG coding.
            EXPECT_GT(back.pixelColor(4, 4).red(), 200);
            EXPECT_LT(back.pixelColor(4, 4).green(), 60);
            EXPECT_GT(back.pixelColor(30, 20).green(), 200);
        } else {
            const std::string svg = testfiles::readBytes(written);
            EXPECT_NE(svg.find("<svg"), std::string::npos);
            EXPECT_NE(svg.find("<image"), std::string::npos);
        }
    }
    // The first save prompt starts with no folder. The second starts in the folder of the first
    // save.
    EXPECT_EQ(fs::path(script->shown[0].text), fs::path());
    EXPECT_EQ(fs::path(script->shown[1].text), root);
    // Exactly the five files were written, with the letter case each case expects.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 5);
}

TEST(PictureSaving, CancelWritesNothingAndAFailureIsReported)
{
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    PrintSave out;
    platform::ScopedScriptedPrompter script;
    // The first answer cancels. The four after it name files in a folder that does not exist.
    script->texts = {std::nullopt};
    for (const char* name : {"x.png", "x.jpg", "x.bmp", "x.svg"})
        script->texts.push_back((root / "missing" / name).string());

    EXPECT_FALSE(out.SavePicture(picture));
    // Cancelling is not an error and shows no message.
    EXPECT_EQ(script->count("error"), 0);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(out.SavePicture(picture));
    EXPECT_EQ(script->count("error"), 4);
    // shown[0] is the cancelled prompt and shown[1] the second prompt, so shown[2] is the error
    // that followed it.
    EXPECT_EQ(script->shown[2].kind, "error");
    EXPECT_EQ(script->shown[2].text, "Error Opening File " + (root / "missing" / "x.png").string() + "!");
    // A failed save does not create the missing folder, and it leaves the temporary folder empty.
    EXPECT_FALSE(fs::exists(root / "missing"));
    EXPECT_TRUE(fs::is_empty(root));
}
