#pragma once
// The classification-analysis dialog: the keywords of the last count as
// predictors, the groups from the crosstab variable chosen on the Crosstab
// page, the analysis options, and the text report of the discriminant
// analysis on its "Results" page.
//
// The cases are read once, when the dialog is first shown. The analysis runs
// when the "Results" page is opened with outdated results, or at once on each
// change of the predictor checks when "Automatic computation" is on.

#include "analysis/DiscriminantAnalysis.h"
#include "app/common/OwnRun.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;
class QToolButton;

namespace app {

// Where the dialog's cases come from.
struct DiscriminantSource {
    // The grouping variable's name (the text of the Crosstab page's "With:").
    std::string groupingVariable;
    // Reads the cases of the last count; may throw std::exception, whose
    // message is shown.
    std::function<analysis::DiscriminantCases()> build;
    // The program's busy state: the analysis holds it while it runs and does
    // not start while another run holds it (engine::runControl() when none).
    engine::RunControl* programRun = nullptr;
};

class DiscriminantDialog : public QDialog {
    Q_OBJECT

public:
    explicit DiscriminantDialog(DiscriminantSource source, QWidget* parent = nullptr);
    // Frees the cases and gives the report formatter back its leading-zero
    // setting.
    ~DiscriminantDialog() override;

    void FormCreate();
    // Only at the first activation: reads the cases and fills the predictor list.
    void FormActivate();
    // The analysis and its report.
    void ComputeDF();
    void ResultChange();
    void settingModified();
    void PredListClickCheck();
    void Selectall1Click();
    void Deselectall1Click();
    void CloseDlg();
    // The report to the clipboard; the report printed.
    void CopyBtnClick();
    void PrintBtnClick();

    bool FirstActivation = true;
    bool ResultsCurrent = false;
    std::string GroupingVariable;
    // The options as the "Analysis" page shows them.
    analysis::DiscriminantOptions options() const;
    const analysis::DiscriminantCases& cases() const { return cases_; }
    // The predictors checked, as keyword indexes in list order.
    std::vector<int> SelectedPredictors() const;
    bool computing() const { return run_.running(); }
    // The last analysis (empty before the first).
    const analysis::DiscriminantResult& lastResult() const { return result_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildOptionsPage();
    void buildResultsPage();
    void buildRulesPage();
    // The controls while the analysis runs (or not).
    void showRunning(bool running);

    DiscriminantSource source_;
    analysis::DiscriminantCases cases_;
    analysis::DiscriminantResult result_;
    bool savedDropLeadingZero_;
    engine::RunControl& programRun_;
    OwnRun run_;
    bool stopRequested_ = false;
    bool closeRequested_ = false;
    bool filling_ = false; // the predictor list is being filled or changed as a whole

    // The controls.
    QTabWidget* Result = nullptr;
    QWidget* OptionsPage = nullptr;
    QWidget* Classification = nullptr;
    QWidget* rulesPage = nullptr;
    QComboBox* AnalType = nullptr;
    QPushButton* closeOptionsButton = nullptr;
    QGroupBox* Predictors = nullptr;
    QListWidget* PredList = nullptr;
    QAction* Selectall1 = nullptr;
    QAction* Deselectall1 = nullptr;
    QRadioButton* PriorEqual = nullptr;
    QRadioButton* PriorAsData = nullptr;
    QCheckBox* AnovaChk = nullptr;
    QCheckBox* PCovChk = nullptr;
    QCheckBox* TotCova = nullptr;
    QCheckBox* ClassTbl = nullptr;
    QCheckBox* ClassCases = nullptr;
    QCheckBox* ClassCoeff = nullptr;
    QCheckBox* RawCoeff = nullptr;
    QCheckBox* StandardCoeff = nullptr;
    QCheckBox* Correl = nullptr;
    QCheckBox* Auto = nullptr;
    QPlainTextEdit* ClassificationEdit = nullptr;
    QPushButton* closeResultsButton = nullptr;
    QToolButton* CopyBtn = nullptr;
    QToolButton* PrintBtn = nullptr;
    QTableWidget* RulesGrid = nullptr;
    QFrame* Info = nullptr;
    QLabel* InfoText = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* StopBtn = nullptr;
};

} // namespace app
