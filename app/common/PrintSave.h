#pragma once
// Printing and saving of results, shared by the main window and the analysis
// windows: a result grid printed with a title on every page, page numbers and
// the date; a picture saved as PNG, BMP, JPEG or SVG, or printed fitted to a
// page. Every file name, title and printer choice goes through the prompter.

#include <QPageLayout>
#include <QRect>
#include <QSize>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractItemModel;
class QImage;
class QPaintDevice;
class QPainter;
class QPrinter;

namespace widgets::chart {
class ChartView;
}

namespace app {

// How a grid prints. Sizes are in tenths of a millimetre.
struct GridPrintSettings {
    std::string JobName = "Lexitrak frequency table";
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    int HeaderSize = 70; // the title band at the top of every page
    int FooterSize = 0;  // the band of the date and page number (at least one line)
    int LeftSize = 50;
    int RightSize = 50;
    bool FitToPage = false;    // shrink the whole grid to the page width
    int FixedColumns = 0;      // leading columns repeated on every page
    int FixedColumnWidth = 0;  // their width; 0 measures them like the others
    bool ShadedHeader = false; // the header row black on silver
};

// The word and phrase grids, the crosstab and the keyword-in-context list.
GridPrintSettings WordGridPrintSettings();
GridPrintSettings CrossGridPrintSettings();
GridPrintSettings KwicGridPrintSettings();

// The height of the page title's font: starting from `height`, shrunk by 15 %
// steps (at least one unit each) while the title, `widthAt(height)` wide, takes
// more than 90 % of `pageWidth`; never below 1.
int TitleFontHeight(int height, double pageWidth, const std::function<double(int)>& widthAt);

// Columns printed side by side: [first, end) of the non-fixed columns of each
// band of pages; the fixed columns are printed in front of every band. A column
// wider than the room left by the fixed ones gets a band of its own.
struct ColumnBand {
    int First = 0;
    int End = 0;
};
std::vector<ColumnBand> ColumnBands(const std::vector<double>& widths, int fixedColumns, double available);

// "page 2/5"
std::string PageNumberText(int page, int pages);

// Where a picture is drawn on a page of the given size: 4 % of the page height
// above and below, 1.5 % of the width at the left, the picture's proportions
// kept; a picture too wide for that height is fitted to the width instead.
QRect GraphicTarget(QSize page, QSize picture);

// A picture too big for one page at a readable size, cut into pages: the
// scale (device pixels per picture pixel) and, a page each, the part of the
// picture it prints (across, then down). The picture is printed at its own
// size (`natural`), smaller when that fits its width on the page, but never
// below `smallest` x natural; what is left over goes on further pages. A
// picture that fits one page whole at that size takes one page.
struct PictureTiles {
    double Scale = 1;
    std::vector<QRect> Parts;
};
PictureTiles TilePicture(QSize picture, QSizeF page, double natural, double smallest = 0.6);

enum class PictureFormat { Png, Bmp, Jpeg, Svg };
struct PictureFile {
    std::filesystem::path Path;
    PictureFormat Format = PictureFormat::Png;
};
// The file a picture is saved to, by the extension of the chosen name: ".png",
// ".bmp", ".jpg"/".jpeg" and ".svg" keep it; the metafile names ".wmf" and
// ".emf" are written as SVG under ".SVG"; any other name becomes a PNG file
// with the extension ".PNG".
PictureFile PictureFileFor(const std::filesystem::path& chosen);

// Writes what `draw` paints on a canvas of `size` as an SVG file (temporary
// name, then renamed). Throws std::runtime_error on failure.
void WriteSvg(const std::filesystem::path& fileName, QSize size, const std::function<void(QPainter&)>& draw,
              const std::string& title);

// The pages of a grid as printed on one printer.
struct GridLayout {
    struct Page {
        int FirstRow = 0; // data rows [FirstRow, EndRow)
        int EndRow = 0;
        int Band = 0;
    };
    std::vector<Page> Pages;
    std::vector<ColumnBand> Bands;
    std::vector<double> Widths; // column widths in device pixels, unscaled
    double RowHeight = 0;
    double Scale = 1; // below 1 when the grid is shrunk to the page width
};
// The pages on `device` with a printable area of `page` device pixels, or on
// the printer as it is set up.
GridLayout LayoutGrid(const QAbstractItemModel& grid, const GridPrintSettings& settings, QPaintDevice& device,
                      QSizeF page);
GridLayout LayoutGrid(const QAbstractItemModel& grid, const GridPrintSettings& settings, QPrinter& printer);

// Paints one page of a laid-out grid: the title centred in the band at the top
// (shrunk to fit), the header row and the page's rows, the date and time at
// the bottom left and the page number at the bottom centre.
void PaintGridPage(QPainter& painter, QPaintDevice& device, QSizeF page, const QAbstractItemModel& grid,
                   const GridPrintSettings& settings, const GridLayout& layout, int pageIndex,
                   const std::string& title);

// The printing and saving services of the main window: keeps the title of the
// last printed grid, the folder of the last saved picture and the two
// printers (grids, pictures) with the user's choices.
class PrintSave {
public:
    PrintSave();
    ~PrintSave();
    PrintSave(const PrintSave&) = delete;
    PrintSave& operator=(const PrintSave&) = delete;

    // Title printed at the top of every page of a grid.
    std::string PrintTitle;

    QPrinter& GridPrinter() { return *gridPrinter_; }
    QPrinter& PicturePrinter() { return *picturePrinter_; }

    // Asks for the title ("Print title"), then for the printer and the page
    // range, and prints the grid's header row and cells. The printer's
    // orientation is as before afterwards. False when cancelled or failed.
    bool PrintTheGrid(const std::string& Title, const QAbstractItemModel& Grid, const GridPrintSettings& Settings = {});
    // Asks for a file name and writes the picture (PictureFileFor). A failure
    // is reported and leaves no file. False when cancelled or failed.
    bool SavePicture(const QImage& Picture);
    // Saves a chart the same way; as SVG (the metafile names) it is drawn
    // as vectors rather than as a bitmap.
    bool SaveChartToDisk(const widgets::chart::ChartView& Chart);
    // Asks for the printer and prints the picture on one page, landscape when
    // it is wider than high, fitted to the page (GraphicTarget).
    bool PrintGraphic(const QImage& Picture);
    // Asks for the printer and prints a tall or wide picture (a dendrogram
    // of hundreds of leaves) on as many pages as keep it readable (TilePicture).
    bool PrintGraphicOnPages(const QImage& Picture);

private:
    bool savePicture(const QImage& Picture, const std::function<void(QPainter&)>& vector);

    std::unique_ptr<QPrinter> gridPrinter_;
    std::unique_ptr<QPrinter> picturePrinter_;
    std::string pictureFolder_;
};

} // namespace app
