// A label whose caption marks a letter with "&" shows that letter underlined
// and moves the focus to its control; without a control to move to, the "&"
// would be shown as it is. Every label of the program's windows is checked.
#include "app/charts/ChartSeriesEditor.h"
#include "app/language/SpellCheckDialog.h"
#include "app/mainwindow/ProgramForms.h"
#include "tests/app/mainwindow/MainWindowFixture.h"

#include <QLabel>
#include <QTextDocument>

#include <vector>

using app::MainWindow;

namespace {

using apptest::MainFormTest;

// "&Series:" marks a letter; "Walls && Frame" shows an ampersand.
bool marksALetter(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') return true;
        ++i;
    }
    return false;
}

TEST_F(MainFormTest, EveryLabelThatMarksALetterMovesTheFocusToItsControl)
{
    platform::ScopedScriptedPrompter prompter;
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);

    std::vector<QWidget*> windows{&f};
    for (QDialog* form : forms.all()) windows.push_back(form);
    std::vector<std::unique_ptr<QDialog>> made;
    for (const app::DialogSpec& entry : app::mainWindowDialogs()) made.push_back(entry.make(f));
    auto* chart = dynamic_cast<widgets::chart::ChartView*>(forms.chartWindow()->findChild<QWidget*>("BarChart"));
    ASSERT_NE(chart, nullptr);
    made.push_back(std::make_unique<app::ChartSeriesEditor>(*chart));
    made.push_back(std::make_unique<app::SpellCheckDialog>());
    for (const auto& dialog : made) windows.push_back(dialog.get());

    int checked = 0;
    for (QWidget* window : windows)
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            const QString text = label->text();
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
            if (rich || !marksALetter(text)) continue;
            ++checked;
            EXPECT_NE(label->buddy(), nullptr)
                << window->objectName().toStdString() << ": \"" << text.toStdString() << "\" shows its \"&\"";
        }
    EXPECT_GE(checked, 3); // the series editor's and the spell check's labels at least
}

} // namespace
