#pragma once
// A categorisation dictionary in a temporary folder, loaded as the main window
// loads it (with its ".~AT" undo copy), with category descriptions and the
// dictionary model that edits it; every write is counted.
//
// MEALS.CAT:                 descriptions:
//   MEAL                       FOOD        "Things to eat"
//   	DINNER (1)              FOOD\FRUIT  "Sweet" CR LF "and fresh"
//   FOOD                       FOODSTUFF   "Raw"
//   	FRUIT
//   		APPLE (1)
//   		pear (2)
//   	BREAD (1)
//   FOODSTUFF
//   	FLOUR (1)
//   DRINK
//   	WINE (1.5)

#include "app/dictionary/AddWordsDialog.h"
#include "common/TestFiles.h"
#include "engine/Dictionary.h"
#include "engine/Options.h"
#include "engine/RunControl.h"
#include "foundation/OutlineModel.h"
#include "foundation/WordList.h"
#include "platform/Prompter.h"
#include "session/DictionaryInfo.h"
#include "session/DictionaryModel.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace apptest {

using testfiles::readBytes;

namespace fs = std::filesystem;

// The file's lines joined by "\n".
inline std::string readLines(const fs::path& file)
{
    std::string text = testfiles::readBytes(file), out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\r') out += text[i];
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

constexpr const char* kMeals = "MEAL\n\tDINNER (1)\nFOOD\n\tFRUIT\n\t\tAPPLE (1)\n\t\tpear (2)\n\tBREAD (1)\n"
                               "FOODSTUFF\n\tFLOUR (1)\nDRINK\n\tWINE (1.5)";

struct DictionaryFixture : app::DictionaryEditor {
    QTemporaryDir dir;
    fs::path root{dir.path().toStdString()};
    fs::path cat = root / "MEALS.CAT";
    engine::Options options;
    foundation::OutlineModel tree, exclusionTree;
    TN_StringList entries, keywords, excluded;
    engine::RunControl run;
    engine::Dictionaries dict{options, tree, exclusionTree, entries, keywords, excluded, run};
    session::DictionaryInfo info;
    int treeSaves = 0;
    int infoSaves = 0;
    int undoCopies = 0; // batches that made sure of the undo copy
    session::DictionaryModel model{tree,
                                   info,
                                   run,
                                   {[this] {
                                        ++treeSaves;
                                        return dict.SaveDictionaryAs(dict.dictionaryFile());
                                    },
                                    [this] {
                                        ++infoSaves;
                                        return info.SaveDictInfo(options);
                                    },
                                    [this] { ++undoCopies; }}};
    platform::ScopedScriptedPrompter prompts;

    DictionaryFixture()
    {
        fs::copy_file(fs::path(LEXITRAK_TEST_DATA) / "dict" / "Meals.cat", cat);
        options.ChangeL = cat.string();
        options.ExclusionActive = false;
        dict.LoadDictionary(true);
        info.LoadDictInfo(cat, options);
        info.SetCategoryDescription("FOOD", "Things to eat");
        info.SetCategoryDescription("FOOD\\FRUIT", "Sweet\r\nand fresh");
        info.SetCategoryDescription("FOODSTUFF", "Raw");
        app::setDictionaryEditor(this);
    }
    ~DictionaryFixture() override
    {
        if (app::dictionaryEditor() == this) app::setDictionaryEditor(nullptr);
    }

    // The item whose full path is `path`; 0 when there is none.
    int at(const std::string& path) const
    {
        for (int i = 1; i <= tree.ItemCount(); ++i)
            if (tree.Items(i).FullPath() == path) return i;
        return 0;
    }
    std::vector<std::string> describedPaths() const
    {
        std::vector<std::string> paths;
        for (const auto& entry : info.CategoryDescriptions()) paths.push_back(entry.first);
        return paths;
    }
    std::string fileLines() const { return readLines(cat); }

    // app::DictionaryEditor
    session::DictionaryModel* dictionaryModel() override { return &model; }
    bool foldToUpper() const override { return true; }
    void addWords(std::string_view words, std::string_view category, double weight) override
    {
        model.AddInclusionWords(words, category, {weight, false, true});
    }
};

} // namespace apptest
