// A control looked up under a name the window does not have fails the asking
// test with the name in the message, and the test goes on against a blank
// stand-in instead of dereferencing a null pointer.
#include "tests/app/common/ControlLookup.h"

#include <gtest/gtest-spi.h>

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <functional>

namespace {

// A control that cannot be made without arguments.
class NeedsAParent : public QWidget {
public:
    explicit NeedsAParent(QWidget* parent) : QWidget(parent) {}
};

QDialog& window()
{
    static QDialog* dialog = [] {
        auto* d = new QDialog;
        d->setObjectName("LookupDlg");
        (new QPushButton("OK", d))->setObjectName("okButton");
        (new QSpinBox(d))->setObjectName("countSpin");
        (new QAction("Copy", d))->setObjectName("copyAction");
        return d;
    }();
    return *dialog;
}

TEST(ControlLookup, FindsAControlByNameAndType)
{
    EXPECT_EQ(apptest::control<QPushButton>(window(), "okButton")->text(), "OK");
    EXPECT_EQ(apptest::control<QAction>(window(), "copyAction")->text(), "Copy");
    EXPECT_EQ(apptest::control(window(), "countSpin"), window().findChild<QSpinBox*>("countSpin"));
}

TEST(ControlLookup, AMissingControlFailsTheTestAndLeavesAUsableStandIn)
{
    struct Case {
        const char* what;
        std::function<void()> lookup;
    };
    const Case cases[] = {
        {"a renamed button",
         [] {
             QPushButton* b = apptest::control<QPushButton>(window(), "BitBtn2");
             b->click(); // a blank button: no crash
         }},
        {"the right name but another type", [] { apptest::control<QLineEdit>(window(), "okButton")->setText("7"); }},
        {"a menu command", [] { apptest::control<QAction>(window(), "pasteAction")->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NONFATAL_FAILURE(c.lookup(), "no control named");
    }
    EXPECT_NONFATAL_FAILURE(apptest::control<QSpinBox>(window(), "countSpinBox"),
                            "countSpinBox\" of type QSpinBox in LookupDlg");
}

TEST(ControlLookup, AMissingControlWithoutABlankFormThrowsForTheTestAlone)
{
    EXPECT_NONFATAL_FAILURE(
        { EXPECT_THROW(apptest::control<NeedsAParent>(window(), "panel"), apptest::MissingControl); },
        "no control named \"panel\"");
}

} // namespace
