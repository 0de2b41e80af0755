/*
 * Prints grids and pictures, and saves pictures to files. LayoutGrid turns a grid model into
 * column widths, a row height, a scale, column bands and pages, and PaintGridPage draws one of
 * those pages. PrintTheGrid lays the grid out twice, before the print dialog and after it, because
 * the paper and orientation chosen there change the pages. A picture is printed either fitted on
 * one page (GraphicTarget) or cut into tiles (TilePicture), and saved in the format its extension
 * picks (PictureFileFor). Both printers live as long as the PrintSave, so the choices made in one
 * print dialog are there again at the next.
 */
#include "app/common/PrintSave.h"

#include "widgets/ChartStyle.h"

#include "foundation/JpegWriter.h"
#include "foundation/PngWriter.h"
#include "platform/Prompter.h"
#include "platform/SafeFile.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace app {
namespace fs = std::filesystem;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Rounds to the nearest integer, halves to the even neighbour.
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// Restores a printer's orientation when it goes out of scope.
class KeepOrientation {
public:
    // The grid printer is kept from one job to the next, so the orientation that one job's
    // settings impose is put back afterwards.
    explicit KeepOrientation(QPrinter& printer) : printer_(printer), noted_(printer.pageLayout().orientation()) {}
    ~KeepOrientation() { printer_.setPageOrientation(noted_); }
    KeepOrientation(const KeepOrientation&) = delete;
    KeepOrientation& operator=(const KeepOrientation&) = delete;

private:
    QPrinter& printer_;
    QPageLayout::Orientation noted_;
};

// The file is written through writeFileAtomic, and a failure becomes an exception carrying its
// message, which savePicture catches and shows to the user.
void writeBytes(const fs::path& fileName, const QByteArray& bytes)
{
    const auto result = platform::files::writeFileAtomic(
        fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!result.ok) throw std::runtime_error(result.error);
}

// ---- grid pages ------------------------------------------------------------

QFont cellFont() { return QGuiApplication::font(); }

QFont headerFont()
{
    QFont font = cellFont();
    font.setBold(true);
    return font;
}

// The parts of a printed page, in device pixels from the printable area's
// top-left corner.
struct PageFrame {
    double dpi;
    double width, height; // the printable area
    double left, tableWidth;
    double headerSize;
    double bodyTop, bodyHeight;
    double footerTop, footerHeight;

    // Settings sizes are in tenths of a millimetre, 254 to the inch: at 600 dpi a size of 100 (10
    // mm) is 100 * 600 / 254 ≈ 236 pixels.
    double toDevice(double tenthsOfMm) const { return tenthsOfMm * dpi / 254.0; }

    PageFrame(QPaintDevice& device, QSizeF page, const GridPrintSettings& s)
    {
        // The vertical dpi also converts the left and right margins.
        dpi = device.logicalDpiY();
        width = page.width();
        height = page.height();
        left = toDevice(s.LeftSize);
        // The width is at least one pixel, so the scale LayoutGrid derives from it stays positive
        // even when the margins fill the page.
        tableWidth = std::max(1.0, width - left - toDevice(s.RightSize));
        headerSize = toDevice(s.HeaderSize);
        // The footer is never lower than one and a half lines of the cell font, whatever
        // FooterSize asks for.
        footerHeight = std::max(toDevice(s.FooterSize), QFontMetricsF(cellFont(), &device).lineSpacing() * 1.5);
        footerTop = height - footerHeight;
        // A quarter of the title band as space between the title and the table.
        bodyTop = headerSize * 1.25;
        // The body is also at least one pixel high, so the count of rows per page stays defined.
        bodyHeight = std::max(1.0, footerTop - bodyTop);
    }
};

QString cellText(const QAbstractItemModel& grid, int row, int column)
{
    return grid.index(row, column).data(Qt::DisplayRole).toString();
}

QString headerText(const QAbstractItemModel& grid, int column)
{
    return grid.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Half an average character width is used as padding on each side of a cell's text and added once
// to the row height.
double cellPadding(QPaintDevice& device) { return QFontMetricsF(cellFont(), &device).averageCharWidth() * 0.5; }

// This is the printable area in printer pixels at the printer's resolution, with the margins left
// out.
QSizeF printablePage(QPrinter& printer) { return printer.pageLayout().paintRectPixels(printer.resolution()).size(); }

} // namespace

void PaintGridPage(QPainter& painter, QPaintDevice& device, QSizeF pageSize, const QAbstractItemModel& grid,
                   const GridPrintSettings& s, const GridLayout& layout, int pageIndex, const std::string& pageTitle)
{
    // A page index outside the layout draws nothing.
    if (pageIndex < 0 || pageIndex >= static_cast<int>(layout.Pages.size())) return;
    const PageFrame frame(device, pageSize, s);
    const QString title = q(pageTitle);
    const GridLayout::Page& page = layout.Pages[pageIndex];
    painter.setPen(Qt::black);

    // The title, centred in the band at the top, shrunk to fit the page.
    const QFont titleFont = cellFont();
    const auto titleFontAt = [&](int height) {
        QFont font = titleFont;
        // The height is in tenths of a millimetre and becomes a pixel size of at least 1.
        font.setPixelSize(std::max(1, roundEven(frame.toDevice(height))));
        return font;
    };
    // The title starts at three quarters of the band height, and TitleFontHeight shrinks it while
    // the title is wider than 90% of the page.
    const int titleHeight = TitleFontHeight(roundEven(0.75 * s.HeaderSize), frame.width, [&](int height) {
        return QFontMetricsF(titleFontAt(height), &device).horizontalAdvance(title);
    });
    painter.setFont(titleFontAt(titleHeight));
    // The title's top sits a quarter of the band below the top of the printable area.
    painter.drawText(QRectF(0, frame.toDevice(s.HeaderSize / 4), frame.width, frame.headerSize),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, title);

    // The table: header row and the page's rows; fixed columns, then the band.
    std::vector<int> columns(static_cast<std::size_t>(std::min<int>(s.FixedColumns, grid.columnCount())));
    std::iota(columns.begin(), columns.end(), 0);
    const ColumnBand& band = layout.Bands[page.Band];
    for (int c = band.First; c < band.End; ++c) columns.push_back(c);

    const double pad = cellPadding(device);
    painter.save();
    // The table is drawn in layout units: translated to the body's corner and scaled, so the
    // widths and row height from LayoutGrid apply unchanged, and a FitToPage shrink reaches both
    // text and lines.
    painter.translate(frame.left, frame.bodyTop);
    painter.scale(layout.Scale, layout.Scale);
    // A pen of width 0 is cosmetic, so grid lines stay one device pixel wide at any scale.
    const QPen gridLine(Qt::gray, 0);
    const auto drawRow = [&](double y, bool header, int row) {
        QFont font = header ? headerFont() : cellFont();
        // Rows that the grid shows in bold print in bold.
        if (!header && grid.index(row, 0).data(Qt::FontRole).value<QFont>().bold()) font.setBold(true);
        const QFontMetricsF metrics(font, &device);
        painter.setFont(font);
        double x = 0;
        for (int c : columns) {
            const double w = layout.Widths[c];
            const QRectF cell(x, y, w, layout.RowHeight);
            if (header && s.ShadedHeader) painter.fillRect(cell, QColor(0xC0, 0xC0, 0xC0));
            painter.setPen(gridLine);
            painter.drawRect(cell);
            painter.setPen(Qt::black);
            Qt::Alignment align = Qt::AlignLeft;
            if (!header) {
                const QVariant a = grid.index(row, c).data(Qt::TextAlignmentRole);
                // Only the horizontal part of the cell's alignment is kept; vertical centring is
                // always used.
                if (a.isValid()) align = Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask;
            }
            const QString text = header ? headerText(grid, c) : cellText(grid, row, c);
            const QRectF inner = cell.adjusted(pad, 0, -pad, 0);
            painter.drawText(inner, align | Qt::AlignVCenter | Qt::TextSingleLine,
                             metrics.elidedText(text, Qt::ElideRight, inner.width()));
            x += w;
        }
    };
    // The header row is at y = 0 on every page, and the page's rows follow one row height apart.
    drawRow(0, true, -1);
    double y = layout.RowHeight;
    for (int r = page.FirstRow; r < page.EndRow; ++r, y += layout.RowHeight) drawRow(y, false, r);
    painter.restore();

    // The footer: date and time at the left, the page number in the middle.
    painter.setFont(cellFont());
    painter.setPen(Qt::black);
    const QRectF footer(frame.left, frame.footerTop, frame.tableWidth, frame.footerHeight);
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter,
                     QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    // The page number is centred on the whole printable width, not on the table's width.
    painter.drawText(QRectF(0, frame.footerTop, frame.width, frame.footerHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                     q(PageNumberText(pageIndex + 1, static_cast<int>(layout.Pages.size()))));
}

// ---- settings and page arithmetic --------------------------------------------

GridPrintSettings WordGridPrintSettings() { return {}; }

GridPrintSettings CrossGridPrintSettings()
{
    GridPrintSettings s;
    s.FooterSize = 30;
    return s;
}

// KWIC grids print in landscape, shrunk to the page width, with shaded headers and a taller
// footer.
GridPrintSettings KwicGridPrintSettings()
{
    GridPrintSettings s;
    s.JobName = "Lexitrak Kwic";
    s.Orientation = QPageLayout::Landscape;
    s.FooterSize = 50;
    s.FitToPage = true;
    s.FixedColumnWidth = 50; // for the fixed columns a KWIC grid declares
    s.ShadedHeader = true;
    return s;
}

int TitleFontHeight(int height, double pageWidth, const std::function<double(int)>& widthAt)
{
    // Each step takes 85% of the height, rounded, but at least 1 less, so small heights still
    // move: 40 → 34 → 29, and 3 → 2. The loop stops once the width is at most 90% of the page, or
    // at height 1.
    height = std::max(1, height);
    while (height > 1 && widthAt(height) > 0.9 * pageWidth)
        height = std::max(1, std::min(roundEven(height * 0.85), height - 1));
    return height;
}

// Widths {30, 50, 40, 60} with 1 fixed column and 130 available leave 100 of room: the bands are
// {1,3} (50 + 40 = 90) and {3,4}, because 90 + 60 would pass 100.
std::vector<ColumnBand> ColumnBands(const std::vector<double>& widths, int fixedColumns, double available)
{
    const int n = static_cast<int>(widths.size());
    const int fixed = std::clamp(fixedColumns, 0, n);
    const double room = available - std::accumulate(widths.begin(), widths.begin() + fixed, 0.0);
    std::vector<ColumnBand> bands;
    for (int first = fixed; first < n;) {
        double used = 0;
        int end = first;
        while (end < n && (end == first || used + widths[end] <= room)) used += widths[end++];
        bands.push_back({first, end});
        first = end;
    }
    // With nothing but fixed columns there is one empty band, so pages still print the fixed
    // columns.
    if (bands.empty()) bands.push_back({fixed, fixed});
    return bands;
}

std::string PageNumberText(int page, int pages) { return "page " + std::to_string(page) + "/" + std::to_string(pages); }

QRect GraphicTarget(QSize page, QSize picture)
{
    if (picture.isEmpty()) return {};
    const double ratio = static_cast<double>(picture.width()) / picture.height();
    // The target spans the page height minus 4% top and bottom, with 1.5% side margins. On a 1000
    // × 800 page a 400 × 200 picture would be 1472 wide at full height (736 × 2), more than the
    // 985 available.
    const int top = roundEven(page.height() * 0.04);
    const int bottom = page.height() - top;
    const int left = roundEven(page.width() * 0.015);
    const int width = roundEven((bottom - top) * ratio);
    if (left + width <= page.width() - left) return {left, top, width, bottom - top};
    // Too wide for the page at full height: fit the width rather than cut it.
    const int fitted = page.width() - 2 * left;
    // In that case the width is fitted instead: 970 wide and 485 high, top-aligned at 32.
    return {left, top, fitted, roundEven(fitted / ratio)};
}

PictureFile PictureFileFor(const fs::path& chosen)
{
    std::string ext = chosen.extension().string();
    // Extensions are compared in lower case, so ".PNG" and ".Jpeg" are recognised.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto with = [&](const char* extension) {
        fs::path p = chosen;
        return p.replace_extension(extension);
    };
    if (ext == ".png") return {chosen, PictureFormat::Png};
    if (ext == ".bmp") return {chosen, PictureFormat::Bmp};
    if (ext == ".jpg" || ext == ".jpeg") return {chosen, PictureFormat::Jpeg};
    if (ext == ".svg") return {chosen, PictureFormat::Svg};
    // Metafile extensions are written as SVG under the same name with ".SVG", and any other
    // extension gives a PNG, so "chart.txt" becomes "chart.PNG".
    if (ext == ".wmf" || ext == ".emf") return {with(".SVG"), PictureFormat::Svg};
    return {with(".PNG"), PictureFormat::Png};
}

void WriteSvg(const fs::path& fileName, QSize size, const std::function<void(QPainter&)>& draw,
              const std::string& title)
{
    // The SVG is built in memory and only then written atomically, so a failed drawing leaves no
    // partial file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    // The view box equals the size, so the drawing's coordinates are picture pixels.
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(q(title));
    QPainter painter;
    // An empty size throws before anything is written.
    if (size.isEmpty() || !painter.begin(&generator)) throw std::runtime_error("Error Writing SVG File!");
    draw(painter);
    painter.end();
    writeBytes(fileName, buffer.data());
}

GridLayout LayoutGrid(const QAbstractItemModel& grid, const GridPrintSettings& s, QPrinter& printer)
{
    return LayoutGrid(grid, s, printer, printablePage(printer));
}

GridLayout LayoutGrid(const QAbstractItemModel& grid, const GridPrintSettings& s, QPaintDevice& device, QSizeF page)
{
    GridLayout layout;
    const PageFrame frame(device, page, s);
    const QFontMetricsF cells(cellFont(), &device);
    const QFontMetricsF header(headerFont(), &device);
    const double pad = cellPadding(device);
    const int rows = grid.rowCount();
    const int columns = grid.columnCount();

    layout.Widths.resize(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        // A column is as wide as its widest text, the bold header included; every row is measured,
        // so the cost grows with rows × columns.
        double w = header.horizontalAdvance(headerText(grid, c));
        for (int r = 0; r < rows; ++r) w = std::max(w, cells.horizontalAdvance(cellText(grid, r, c)));
        layout.Widths[c] =
            c < s.FixedColumns && s.FixedColumnWidth > 0 ? frame.toDevice(s.FixedColumnWidth) : w + 2 * pad;
    }
    layout.RowHeight = std::max(cells.lineSpacing(), header.lineSpacing()) + pad;

    if (s.FitToPage) {
        const double total = std::accumulate(layout.Widths.begin(), layout.Widths.end(), 0.0);
        // The scale only ever shrinks; a table narrower than the page keeps scale 1.
        if (total > frame.tableWidth) layout.Scale = frame.tableWidth / total;
    }
    // Bands are measured in unscaled units, so the page width is divided by the scale: 1000 pixels
    // at scale 0.5 hold 2000 units of columns.
    layout.Bands = ColumnBands(layout.Widths, s.FixedColumns, frame.tableWidth / layout.Scale);

    // The header row is printed on every page.
    const double body = frame.bodyHeight / layout.Scale;
    // One row is kept for the header: a body of 1000 with rows 40 high holds 25 rows, so 24 grid
    // rows go on each page, and never fewer than 1.
    const int rowsPerPage = std::max(1, static_cast<int>(std::floor(body / layout.RowHeight)) - 1);
    for (int b = 0; b < static_cast<int>(layout.Bands.size()); ++b) {
        int first = 0;
        // The do-while gives every band at least one page even for an empty grid. Pages are
        // ordered band by band, with all rows of band 0 first.
        do {
            const int end = std::min(rows, first + rowsPerPage);
            layout.Pages.push_back({first, end, b});
            first = end;
        } while (first < rows);
    }
    return layout;
}

// ---- the services ---------------------------------------------------------------

PrintSave::PrintSave()
    : gridPrinter_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      picturePrinter_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
}

PrintSave::~PrintSave() = default;

bool PrintSave::PrintTheGrid(const std::string& Title, const QAbstractItemModel& Grid,
                             const GridPrintSettings& Settings)
{
    QPrinter& printer = *gridPrinter_;
    const KeepOrientation keep(printer);
    PrintTitle = Title;
    // The prompt offers the given title; cancelling it prints nothing and returns false.
    const auto answer = platform::prompter().input("Print title", "Title:", PrintTitle);
    if (!answer) return false;
    PrintTitle = *answer;

    printer.setPageOrientation(Settings.Orientation);
    printer.setDocName(q(Settings.JobName));
    // This count, from the settings' orientation, sets the range the dialog offers.
    const int proposed = static_cast<int>(LayoutGrid(Grid, Settings, printer).Pages.size());
    printer.setFromTo(1, proposed);
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, proposed);
    if (platform::prompter().runModal(dialog) != QDialog::Accepted) return false;

    // The choices made in the dialog (paper, orientation) may change the pages.
    const GridLayout layout = LayoutGrid(Grid, Settings, printer);
    const int pages = static_cast<int>(layout.Pages.size());
    int from = 1;
    int to = pages;
    // With 5 pages and a chosen range of 3 to 9, pages 3 to 5 print; a from-page of 0 prints them
    // all.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::min(printer.fromPage(), pages);
        to = std::clamp(printer.toPage(), from, pages);
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        platform::prompter().error("The printer could not be started.");
        return false;
    }
    for (int p = from; p <= to; ++p) {
        // A new page is started between pages only, never before the first.
        if (p > from) printer.newPage();
        PaintGridPage(painter, printer, printablePage(printer), Grid, Settings, layout, p - 1, PrintTitle);
    }
    // What end() returns reports whether the job finished.
    return painter.end();
}

// Without a vector painter, an SVG just embeds the bitmap.
bool PrintSave::SavePicture(const QImage& Picture) { return savePicture(Picture, {}); }

bool PrintSave::SaveChartToDisk(const widgets::chart::ChartView& Chart)
{
    const QImage picture = Chart.toImage();
    // For SVG the chart is painted again as vectors, over the image's rectangle.
    return savePicture(picture, [&](QPainter& p) { Chart.paintChart(p, picture.rect()); });
}

bool PrintSave::savePicture(const QImage& Picture, const std::function<void(QPainter&)>& vector)
{
    // The dialog opens in the folder of the last saved picture.
    const auto chosen = platform::prompter().saveFile(
        "Save picture", pictureFolder_,
        "Portable Network Graphic (*.png);;Windows Bitmap (*.bmp);;JPEG (*.jpg);;Scalable Vector Graphics (*.svg)");
    if (!chosen) return false;
    const PictureFile file = PictureFileFor(*chosen);
    // The folder remembered is the one of the final path, after any change of extension.
    pictureFolder_ = file.Path.parent_path().string();
    try {
        switch (file.Format) {
        case PictureFormat::Png: SaveBitmapAsPng(file.Path.string(), Picture); break;
        case PictureFormat::Jpeg: SaveBitmapAsJpeg(file.Path.string(), Picture, 90, true); break;
        case PictureFormat::Bmp: {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            // A BMP is encoded in memory and then written atomically like the other formats.
            if (!Picture.save(&buffer, "BMP")) throw std::runtime_error("Error Writing BMP File!");
            writeBytes(file.Path, buffer.data());
            break;
        }
        case PictureFormat::Svg:
            if (vector) WriteSvg(file.Path, Picture.size(), vector, "Lexitrak chart");
            else
                WriteSvg(
                    file.Path, Picture.size(), [&](QPainter& p) { p.drawImage(0, 0, Picture); }, "Lexitrak picture");
            break;
        }
    } catch (const std::exception& e) {
        // Any writer's exception is shown to the user and turns into false.
        platform::prompter().error(e.what());
        return false;
    }
    return true;
}

PictureTiles TilePicture(QSize picture, QSizeF page, double natural, double smallest)
{
    PictureTiles tiles;
    // An empty picture or page, or a natural scale that is not positive, gives no parts.
    if (picture.isEmpty() || page.isEmpty() || !(natural > 0)) return tiles;
    const double fitWidth = page.width() / picture.width();
    const double fitWhole = std::min(fitWidth, page.height() / picture.height());
    const double least = natural * std::clamp(smallest, 0.01, 1.0);
    // Take printer 600 dpi and picture 96 dpi, so natural = 6.25, and smallest = 0.5, so least =
    // 3.125. A 2000 × 3000 picture on a 4800 × 6600 page fits whole only at 2.2, which is below
    // least, so it is tiled.
    if (fitWhole >= least) { // one page at a readable size
        tiles.Scale = std::min(natural, fitWhole);
        // A picture that fits whole is never enlarged past its natural size.
        tiles.Parts.push_back(QRect(QPoint(0, 0), picture));
        return tiles;
    }
    // In the example, fitWidth 2.4 is clamped up to 3.125, so each page holds 1536 × 2112 picture
    // pixels, and the picture goes on 4 pages.
    tiles.Scale = std::clamp(fitWidth, least, natural);
    // Whole picture pixels a page, at least one.
    const int across = std::max(1, static_cast<int>(std::floor(page.width() / tiles.Scale + 1e-9)));
    const int down = std::max(1, static_cast<int>(std::floor(page.height() / tiles.Scale + 1e-9)));
    // Tiles run row by row, left to right, and the last ones in each direction are cut to what is
    // left of the picture.
    for (int top = 0; top < picture.height(); top += down)
        for (int left = 0; left < picture.width(); left += across)
            tiles.Parts.push_back(
                QRect(left, top, std::min(across, picture.width() - left), std::min(down, picture.height() - top)));
    return tiles;
}

bool PrintSave::PrintGraphicOnPages(const QImage& Picture)
{
    QCoreApplication::processEvents();
    QPrinter& printer = *picturePrinter_;
    // The dialog always opens in portrait; the user may change that there.
    printer.setPageOrientation(QPageLayout::Portrait);
    QPrintDialog dialog(&printer);
    if (platform::prompter().runModal(dialog) != QDialog::Accepted) return false;
    // A null picture is only noticed after the dialog, and returns false without a message.
    if (Picture.isNull()) return false;
    // Dots per metre become dots per inch: 3780 × 0.0254 ≈ 96. A picture without a resolution is
    // taken as 96 dpi.
    const double pictureDpi = Picture.dotsPerMeterX() > 0 ? Picture.dotsPerMeterX() * 0.0254 : 96.0;
    const PictureTiles tiles = TilePicture(Picture.size(), printablePage(printer), printer.resolution() / pictureDpi);
    QPainter painter;
    if (!painter.begin(&printer)) {
        platform::prompter().error("The printer could not be started.");
        return false;
    }
    for (std::size_t i = 0; i < tiles.Parts.size(); ++i) {
        if (i > 0) printer.newPage();
        const QRect& part = tiles.Parts[i];
        // Each tile starts at the top-left of the printable area and is drawn at the common scale.
        painter.drawImage(QRectF(0, 0, part.width() * tiles.Scale, part.height() * tiles.Scale), Picture, part);
    }
    return painter.end();
}

bool PrintSave::PrintGraphic(const QImage& Picture)
{
    QCoreApplication::processEvents();
    QPrinter& printer = *picturePrinter_;
    QPrintDialog dialog(&printer);
    if (platform::prompter().runModal(dialog) != QDialog::Accepted) return false;
    if (Picture.isNull()) return false;
    const double ratio = static_cast<double>(Picture.width()) / Picture.height();
    // The orientation follows the picture's shape after the dialog: wider than high prints
    // landscape.
    printer.setPageOrientation(ratio > 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    QPainter painter;
    if (!painter.begin(&printer)) {
        platform::prompter().error("The printer could not be started.");
        return false;
    }
    // The picture is drawn into the margin-bounded target GraphicTarget works out, with its shape
    // kept.
    painter.drawImage(GraphicTarget(page.size(), Picture.size()), Picture);
    return painter.end();
}

} // namespace app
