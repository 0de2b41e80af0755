#pragma once
// Keyword lists, per-case data and folders for the clustering tests.

#include "analysis/ClusterEngine.h"
#include "common/TestFiles.h"
#include "engine/RunControl.h"
#include "foundation/Locale.h"
#include "foundation/WordList.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace clusterfixture {

using testfiles::readBytes;

// A keyword list with column 1 (frequency) and column 2 (cases).
struct Keyword {
    std::string word;
    double frequency;
    double cases;
};
inline void fill(TN_StringList& list, const std::vector<Keyword>& keywords)
{
    list.Clear();
    for (const Keyword& k : keywords) {
        ItemValues values;
        values.Field[0] = k.frequency;
        values.Field[1] = k.cases;
        list.AddObject(k.word, values);
    }
}

// Keywords whose counts are taken from the cases: frequency = sum of
// weights, cases = cases having the word.
inline void fillFrom(TN_StringList& list, const analysis::CaseWordsList& data)
{
    list.Clear();
    data.forEachCase([&](const analysis::CaseWords& c) {
        for (const auto& e : c.entries) list.AddWordCount(e.word, static_cast<int>(c.record), e.weight);
        return true;
    });
}

// Cases by case: every word once with the unit key 1.
inline analysis::CaseWordsList byCase(const std::vector<std::vector<std::string>>& cases)
{
    analysis::CaseWordsList data;
    std::int64_t record = 0;
    for (const auto& words : cases) {
        std::vector<analysis::CaseWordsList::Entry> entries;
        for (const std::string& w : words) entries.push_back({w, 1, 1});
        data.addCase(++record, static_cast<double>(words.size()), entries);
    }
    return data;
}

// A run's surroundings: folders in a temporary directory, a run control of
// its own, the status texts shown, and "." as the decimal separator.
struct ClusterRun {
    QTemporaryDir dir;
    engine::RunControl control;
    std::vector<std::string> statuses;
    analysis::ClusterOptions options;
    analysis::ClusterState state;

    ClusterRun()
    {
        foundation::setDecimalSeparator(".");
        std::filesystem::create_directories(path() / "temp");
        std::filesystem::create_directories(path() / "program");
        options.folders = {path() / "temp", path() / "program"};
    }
    ~ClusterRun() { foundation::setDecimalSeparator(""); }
    std::filesystem::path path() const { return dir.path().toStdString(); }
    analysis::ClusterFeedback feedback()
    {
        return {control, [this](const std::string& s) { statuses.push_back(s); }};
    }
    analysis::ClusterRunResult words(const TN_StringList& keywords, const analysis::CaseWordsSource& data)
    {
        return analysis::ClusterWords(keywords, data, options, state, feedback());
    }
    analysis::ClusterRunResult cases(const TN_StringList& keywords, const analysis::CaseWordsSource& data,
                                     const analysis::CaseLabeler& label = {})
    {
        return analysis::ClusterCases(keywords, data, label, options, state, feedback());
    }
    std::string file(const std::filesystem::path& p) const { return testfiles::readBytes(p); }
};

// The merge steps as a full scan of the shrinking matrix finds them, rows
// and columns of merged clusters deleted.
inline analysis::MergeSteps referenceAgglomerate(TSingleMatrix s, int n)
{
    analysis::MergeSteps out;
    std::vector<int> rep(static_cast<std::size_t>(n) + 1);
    std::vector<int> size(static_cast<std::size_t>(n) + 1, 1);
    for (int k = 1; k <= n; ++k) rep[static_cast<std::size_t>(k)] = k;
    int m = n;
    for (int step = 1; step < n; ++step) {
        double best = -10000;
        int bi = 0, bj = 0;
        for (int i = 1; i <= m; ++i)
            for (int j = i + 1; j <= m; ++j)
                if (s.Get(i, j) >= best) {
                    best = s.Get(i, j);
                    bi = i;
                    bj = j;
                }
        out.value.push_back(best);
        out.left.push_back(rep[static_cast<std::size_t>(bi)]);
        out.right.push_back(rep[static_cast<std::size_t>(bj)]);
        const double na = size[static_cast<std::size_t>(bi)];
        const double nb = size[static_cast<std::size_t>(bj)];
        for (int k = 1; k <= m; ++k) {
            s.Put(k, bi, static_cast<float>((s.Get(k, bi) * na + s.Get(k, bj) * nb) / (na + nb)));
            s.Put(bi, k, s.Get(k, bi));
        }
        size[static_cast<std::size_t>(bi)] += size[static_cast<std::size_t>(bj)];
        if (bj < m) {
            s.DeleteColumn(bj, m, m - 1);
            s.DeleteRow(bj, m, m - 1);
        }
        for (int k = bj; k < m; ++k) {
            rep[static_cast<std::size_t>(k)] = rep[static_cast<std::size_t>(k + 1)];
            size[static_cast<std::size_t>(k)] = size[static_cast<std::size_t>(k + 1)];
        }
        --m;
    }
    return out;
}

} // namespace clusterfixture
