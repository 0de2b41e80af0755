/*
 * Draws a clustering tree as text, one grid row per leaf, and appends it to the report file.
 * DendrogramText places each merge at a column chosen by merge order or by merge value, draws each
 * side's line to it and a bar joining the two rows, then moves the merged leaves to the bar's
 * middle row so that later merges start there. DendrogramTextFromFiles reads leaves and merges
 * from the cluster files for it.
 */
#include "analysis/DendrogramReport.h"

#include "foundation/NumberFormat.h"
#include "foundation/Utf8.h"
#include "foundation/WordList.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace analysis {

namespace {

// Counts UTF-8 characters, so the label column is as wide as the longest leaf in characters, not
// bytes.
std::size_t characters(std::string_view s)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); i += foundation::utf8SequenceLength(s, i)) ++count;
    return count;
}

int roundEven(double x) { return static_cast<int>(std::nearbyint(x)); }

// The column of a merge value on the scale (1.0 at the left).
int valueColumn(double value, int width)
{
    // Similarity 1.0 lands at the left: with width 70, 1.0 gives 0, clamped to 1; 0.5 gives 34.3,
    // so 34; 0.0 gives 68.6, so 69.
    return std::clamp(roundEven(width * (1 - (value + 0.02) / 1.02)), 1, width);
}

} // namespace

std::vector<std::string> DendrogramText(const std::vector<std::string>& leaves, const std::vector<MergeLine>& merges,
                                        const DendrogramTextOptions& options)
{
    const int n = static_cast<int>(leaves.size());
    const int width = std::max(40, options.width);
    const int count = static_cast<int>(merges.size());
    std::unordered_map<std::string_view, int> rowOf;
    for (int i = 0; i < n; ++i) rowOf.emplace(leaves[static_cast<std::size_t>(i)], i);

    std::vector<std::string> grid(static_cast<std::size_t>(n), std::string(static_cast<std::size_t>(width) + 1, ' '));
    const auto put = [&](int row, int col, char c) {
        char& cell = grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
        // A '+' always wins, and two different line characters meeting, such as '-' crossing '|',
        // become '+'.
        if (cell == ' ' || c == '+') cell = c;
        else if (cell != c) cell = '+';
    };
    // For each leaf, the row and end column of the cluster it now belongs to; a lone leaf keeps
    // its row and column 0.
    std::vector<int> y(static_cast<std::size_t>(n));
    std::vector<int> x(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) y[static_cast<std::size_t>(i)] = i;
    const auto horizontal = [&](int row, int from, int to) {
        // A drawn cluster continues from its bar with '+'; the line stops before the merge column,
        // which the bar fills.
        if (from > 0) put(row, from, '+');
        for (int c = from > 0 ? from + 1 : 0; c < to; ++c) put(row, c, '-');
    };
    for (int m = 1; m <= count; ++m) {
        const MergeLine& merge = merges[static_cast<std::size_t>(m - 1)];
        const auto left = rowOf.find(merge.left);
        const auto right = rowOf.find(merge.right);
        // A skipped merge still counts in m, so by merge order its column stays empty.
        if (left == rowOf.end() || right == rowOf.end()) continue;
        const int a = left->second;
        const int b = right->second;
        const int ya = y[static_cast<std::size_t>(a)];
        const int yb = y[static_cast<std::size_t>(b)];
        const int xm = options.similarityScale ? valueColumn(merge.value, width)
                                               : std::max(1, roundEven(static_cast<double>(m) * width / count));
        horizontal(ya, x[static_cast<std::size_t>(a)], xm);
        horizontal(yb, x[static_cast<std::size_t>(b)], xm);
        for (int row = std::min(ya, yb); row <= std::max(ya, yb); ++row)
            put(row, xm, row == ya || row == yb ? '+' : '|');
        const int mid = (ya + yb) / 2;
        // Every leaf between a and b in leaf order moves to the new row and column.
        for (int p = std::min(a, b); p <= std::max(a, b); ++p) {
            y[static_cast<std::size_t>(p)] = mid;
            x[static_cast<std::size_t>(p)] = xm;
        }
    }

    std::size_t labelWidth = 0;
    for (const std::string& leaf : leaves) labelWidth = std::max(labelWidth, characters(leaf));
    std::vector<std::string> lines = {options.title, ""};
    const auto trimRight = [](std::string s) {
        // On an all-blank string npos + 1 wraps to 0, so the whole string is erased.
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    };
    for (int i = 0; i < n; ++i) {
        const std::string& leaf = leaves[static_cast<std::size_t>(i)];
        lines.push_back(trimRight(' ' + RightJustify(leaf, static_cast<int>(labelWidth)) + ' ' +
                                  grid[static_cast<std::size_t>(i)]));
    }
    if (options.similarityScale) {
        // Covers the leading blank, the label and the blank after it, so axis column 0 lines up
        // with grid column 0.
        const std::string indent(labelWidth + 2, ' ');
        std::string axis(static_cast<std::size_t>(width) + 1, '-');
        std::string values(static_cast<std::size_t>(width) + 4, ' ');
        for (int k = 0; k <= 5; ++k) {
            const double v = 1 - 0.2 * k;
            const int col = valueColumn(v, width);
            axis[static_cast<std::size_t>(col)] = '+';
            const std::string text = formatFixed(v, 1);
            // A value's text starts one column left of its tick, kept inside the line.
            const int at = std::clamp(col - 1, 0, static_cast<int>(values.size() - text.size()));
            values.replace(static_cast<std::size_t>(at), text.size(), text);
        }
        lines.push_back(indent + axis);
        lines.push_back(trimRight(indent + values));
    }
    return lines;
}

std::vector<std::string> DendrogramTextFromFiles(const ClusterFolders& folders, const DendrogramTextOptions& options)
{
    const DataClu tree = readDataClu(folders.treeFile());
    std::vector<MergeLine> merges;
    for (const std::string& line : readFileLines(folders.mergeFile()))
        if (const auto merge = parseMergeLine(line)) merges.push_back(*merge);
    return DendrogramText(tree.leaves, merges, options);
}

bool DendrogramToReport(const std::filesystem::path& reportFile, const std::vector<std::string>& section)
{
    TN_StringList report(false);
    std::error_code error;
    if (std::filesystem::exists(reportFile, error)) {
        // A report that exists but cannot be loaded is left unwritten.
        if (!report.LoadFromFile(reportFile)) return false;
        report.Add("");
        report.Add(" Dendrogram");
    }
    for (const std::string& line : section) report.Add(line);
    return report.SaveToFile(reportFile);
}

} // namespace analysis
