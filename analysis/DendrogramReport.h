#pragma once
// The dendrogram section of the report to the host: the tree of the last
// clustering drawn with characters, one line per item in leaf order:
//
//     APPLE ---+
//    BANANA ---+----+
//    CHERRY --------+
//
// Merges are placed by merge order, or by merge value on a scale from 1.0 to
// 0.0 written under the tree.

#include "analysis/ClusterFiles.h"

#include <filesystem>
#include <string>
#include <vector>

namespace analysis {

struct DendrogramTextOptions {
    int width = 70;               // columns of the tree ("Width of tree:"), at least 40
    bool similarityScale = false; // "Similarity Index" rather than "Agglomeration Order"
    std::string title;            // first line of the section
};

// The section's lines: the title, an empty line, the tree and (by value) the
// scale. `leaves` in leaf order; merge lines that name no leaf are left out.
std::vector<std::string> DendrogramText(const std::vector<std::string>& leaves, const std::vector<MergeLine>& merges,
                                        const DendrogramTextOptions& options);

// The section from the exchange files "DATA.CLU" and "LEXITRAK.CL3";
// ClusterFileError when they cannot be read.
std::vector<std::string> DendrogramTextFromFiles(const ClusterFolders& folders, const DendrogramTextOptions& options);

// Appends to the report file an empty line, the line " Dendrogram" and the
// section (the heading only when the report file exists), never leaving it
// half-written. False when it cannot be written.
bool DendrogramToReport(const std::filesystem::path& reportFile, const std::vector<std::string>& section);

} // namespace analysis
