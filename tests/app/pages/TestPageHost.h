#pragma once
// A page host for tests that run a page or a window's host without the main
// window: every request does nothing or answers "none"; a test overrides what
// it watches. The session is the test's.

#include "app/pages/PageHost.h"

#include <stdexcept>

namespace apptest {

class TestPageHost : public app::PageHost {
public:
    QWidget* hostWindow() override { return nullptr; }
    void showStatusNow(const std::string&) override {}
    void updateTableButtons() override {}
    bool showPage(QWidget*) override { return false; }
    bool paragraphMarksShown() const override { return false; }
    void showEditButton() override {}
    void editRecord() override {}
    app::DictionariesPage& dictionariesPage() override { throw std::logic_error("no dictionary page here"); }
    bool foldsToUpper() const override { return true; }
    bool includedWordsShown() const override { return true; }
    int percentDecimals() const override { return 1; }
    int frequencyDecimals() const override { return 1; }
    app::FormSet* forms() override { return nullptr; }
};

} // namespace apptest
