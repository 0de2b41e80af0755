#pragma once
// The clustering's exchange files, their number formats and their readers.
//
//   "CROSS.DAT"     (temporary folder) n; the n item labels; then one line
//                   per pair (i, j), i and j from 1 to n, row by row:
//                   keywords: count TAB similarity; cases: 0 or 1 (the
//                   cosine is zero or not) TAB cosine.
//   "DATA.MAP"      (working folder) n; the labels; then 1 - similarity for
//                   the pairs i < j, row by row.
//   "DATA.CLU"      (working folder) n; the labels in leaf order; then per
//                   merge step "left right" (item numbers from 1).
//   "LEXITRAK.CL3"  (temporary folder) per merge step: left label TAB right
//                   label TAB the merge value with 3 decimals.
// Lines end with CR LF; reals use the decimal separator of the reports.
// The writers put every file under a temporary name first, so a failed or
// stopped run never leaves a half-written file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace analysis {

inline constexpr const char* CrossFileName = "CROSS.DAT";
inline constexpr const char* MapFileName = "DATA.MAP";
inline constexpr const char* TreeFileName = "DATA.CLU";
inline constexpr const char* MergeFileName = "LEXITRAK.CL3";

// Where the exchange files are. Only this program reads them.
struct ClusterFolders {
    std::filesystem::path temp;
    std::filesystem::path work;

    std::filesystem::path crossFile() const { return temp / CrossFileName; }
    std::filesystem::path mapFile() const { return work / MapFileName; }
    std::filesystem::path treeFile() const { return work / TreeFileName; }
    std::filesystem::path mergeFile() const { return temp / MergeFileName; }
    // Both in the run's private temporary folder, so that clustering works
    // whether or not the program folder can be written.
    static ClusterFolders standard();
};

// Raised when an exchange file cannot be written or read back.
class ClusterFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A real in the general format: at most 15 significant digits, trailing
// zeros dropped; fixed notation from 1E-4 up to 15 integer digits, else
// scientific ("1.5E-7", "2E20").
std::string formatGeneral(double value);
// The same, appended to `out`.
void appendGeneral(std::string& out, double value);
// The same, written at `out` with the decimal separator `sep`; returns the
// end. `out` must have room for GeneralTextMax characters and the separator.
inline constexpr std::size_t GeneralTextMax = 40;
char* writeGeneral(char* out, double value, std::string_view sep);
// A real with `decimals` decimals.
std::string formatFixed(double value, int decimals);
// A number written by these formats (either decimal separator); std::nullopt
// when the text is none.
std::optional<double> parseNumber(std::string_view text);

// Field K + 1 of a tab-separated line (K = 0: the first field). With fewer
// than K tabs, the last field.
std::string FieldAfter(std::string_view s, int k);

// Writes lines (each ended by CR LF) to a temporary file beside `target`;
// commit() renames it over the target. Destroyed uncommitted, it removes the
// temporary file. Errors raise ClusterFileError.
class LineFileWriter {
public:
    explicit LineFileWriter(std::filesystem::path target);
    ~LineFileWriter();
    LineFileWriter(const LineFileWriter&) = delete;
    LineFileWriter& operator=(const LineFileWriter&) = delete;

    void line(std::string_view text);
    // Lines already ended by CR LF, written as they are.
    void lines(std::string_view text);
    void commit();

private:
    void flush();

    std::string buffer_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* file_ = nullptr;
};

// The lines of a text file; ClusterFileError when it cannot be read.
std::vector<std::string> readFileLines(const std::filesystem::path& file);

// "DATA.MAP": the labels, and (when asked for) the dissimilarities of the
// pairs i < j, row by row.
struct DataMap {
    std::vector<std::string> labels;
    std::vector<double> dissimilarities;
};
DataMap readDataMap(const std::filesystem::path& file, bool withValues);

// "DATA.CLU": the labels in leaf order and the merge steps (item numbers).
struct DataClu {
    std::vector<std::string> leaves;
    std::vector<std::pair<int, int>> merges;
    // The file's lines as they stand (line 0 the count).
    std::vector<std::string> lines;
};
DataClu readDataClu(const std::filesystem::path& file);

// One line of "LEXITRAK.CL3".
struct MergeLine {
    std::string left;
    std::string right;
    double value = 0;
};
std::optional<MergeLine> parseMergeLine(std::string_view line);

// "CROSS.DAT" read on demand: the labels, the diagonal and the offsets of the
// rows are read once; a row's pairs are parsed when asked for, and the last
// rows asked for are kept.
class CrossDatFile {
public:
    // ClusterFileError when the file is missing or not of this layout.
    explicit CrossDatFile(const std::filesystem::path& file);
    ~CrossDatFile();
    CrossDatFile(const CrossDatFile&) = delete;
    CrossDatFile& operator=(const CrossDatFile&) = delete;

    struct Pair {
        std::string count; // the first field as written
        double similarity = 0;
    };

    int size() const { return static_cast<int>(labels_.size()); }
    const std::vector<std::string>& labels() const { return labels_; }
    // Item i (from 1): its line (i, i).
    const Pair& diagonal(int i) const { return diagonal_.at(static_cast<std::size_t>(i - 1)); }
    // The pairs (i, 1..n); i from 1.
    const std::vector<Pair>& row(int i) const;

private:
    std::FILE* file_ = nullptr;
    std::vector<std::string> labels_;
    std::vector<Pair> diagonal_;
    std::vector<std::int64_t> rowOffsets_;
    mutable std::list<std::pair<int, std::vector<Pair>>> cache_;
};

} // namespace analysis
