#pragma once
// A data table with two text fields and one variable, a program folder and a
// Windows folder of its own, and the main window started on them as the host
// would start it.

#include "app/mainwindow/MainWindow.h"
#include "app/pages/FrequenciesPage.h"
#include "app/pages/OptionsPage.h"
#include "engine/RunControl.h"
#include "engine/Settings.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "tests/app/pages/PageControls.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

using app::MainWindow;

namespace fs = std::filesystem;

inline void writeFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// SURVEY.DBF: ANSWER (memo) and REMARK (text) with GROUP (a coded variable).
inline void makeSurveyTable(const fs::path& file)
{
    platform::DbfTable::create(file, {{"ANSWER", 'M', 10, 0}, {"REMARK", 'C', 60, 0}, {"GROUP", 'N', 2, 0}});
    platform::DbfTable t;
    t.open(file);
    const struct {
        const char* answer;
        const char* remark;
        int group;
    } rows[] = {
        {"The service was good and the staff was kind", "good value", 1},
        {"Slow service, cold food and a long wait", "too slow", 2},
        {"Good food, good wine, good company", "good", 1},
        {"The wait was long but the food was good", "", 2},
    };
    for (const auto& r : rows) {
        t.append();
        t.setText("ANSWER", r.answer);
        t.setText("REMARK", r.remark);
        t.setNumber("GROUP", r.group);
    }
    t.post();
    t.close();
}

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = fs::path(dir.path().toStdString());
        programFolder = root / "prog";
        windowsFolder = root / "win";
        fs::create_directories(programFolder);
        fs::create_directories(windowsFolder);
        const char* old = std::getenv("LEXITRAK_WINDIR");
        oldWindir = old ? std::string(old) : std::string();
        hadWindir = old != nullptr;
        setenv("LEXITRAK_WINDIR", windowsFolder.c_str(), 1);
        table = root / "data" / "SURVEY.DBF";
        fs::create_directories(table.parent_path());
        makeSurveyTable(table);
        engine::runControl().countCompleted(engine::runControl().changeNumber()); // no stale results left from before
    }

    void TearDown() override
    {
        form.reset();
        if (hadWindir) setenv("LEXITRAK_WINDIR", oldWindir.c_str(), 1);
        else unsetenv("LEXITRAK_WINDIR");
    }

    std::vector<std::string> hostParams() const { return {table.string(), "ANSWER", "REMARK", "/", "GROUP"}; }

    // Starts the main window as the program block does and runs its first activation.
    MainWindow& start(std::vector<std::string> params)
    {
        form.reset(); // a window started before holds on to the old settings
        settings = std::make_unique<engine::Settings>(programFolder);
        form = std::make_unique<MainWindow>(session::CommandLine{std::move(params)}, *settings);
        form->onHalt = [this](int code) { haltCode = code; };
        form->FormActivate();
        form->FormPaint();
        return *form;
    }
    MainWindow& startFromHost() { return start(hostParams()); }

    // Describes GROUP (SURVEY.STR) and gives its values labels (SURVEY.VLB).
    void describeGroup() const
    {
        writeFile(table.parent_path() / "SURVEY.STR",
                  "Variables of SURVEY\r\nGROUP\t1\t0\t2\t0\t\t\t\t\t\t\t\t0\tGroup\r\n");
        writeFile(table.parent_path() / "SURVEY.VLB", "GROUP\t2\r\n1 = 'Pleased'\r\n2 = 'Annoyed'\r\n");
    }

    QTemporaryDir dir;
    fs::path root, programFolder, windowsFolder, table;
    std::string oldWindir;
    bool hadWindir = false;
    std::unique_ptr<engine::Settings> settings;
    std::unique_ptr<MainWindow> form;
    int haltCode = -1;
};

} // namespace apptest
