#pragma once
// The correspondence-analysis dialog of the Crosstab page: on its first
// activation it analyses the keyword-by-group table shown on the page, writes
// the eigenvalues and the coordinates of the groups and of the keywords into
// its report memo, and draws the keywords and groups on its maps.

#include "analysis/CorrespondenceAnalysis.h"
#include "engine/RunControl.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace analysis {
class CrosstabMatrix;
}

class TPcoDLG : public QDialog {
    Q_OBJECT

public:
    // `table` (keywords by groups) must outlive the dialog; `groupLabels`
    // names its columns.
    TPcoDLG(const analysis::CrosstabMatrix& table, std::vector<std::string> groupLabels, QWidget* parent = nullptr);
    ~TPcoDLG() override;

    // The whole analysis: the report, then the maps.
    void Button1Click();
    void PrintDendoClick();

    const analysis::CorrespondenceResult& result() const { return result_; }
    // Options of the analysis (tests choose the keyword coordinates' method).
    analysis::CorrespondenceOptions options;

    QTabWidget* OvcNotebook1 = nullptr;
    QWidget* Map2DPage = nullptr;
    QWidget* Map3DPage = nullptr;
    QWidget* StatisticsPage = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* PrintDendo = nullptr;
    QPushButton* OKBtn = nullptr;
    QProgressBar* Gauge = nullptr;
    QPushButton* StopBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    class Progress;

    void closeDialog();
    void buildMapNotice(QWidget* page, const QString& what);

    const analysis::CrosstabMatrix& table_;
    std::vector<std::string> groupLabels_;
    analysis::CorrespondenceResult result_;
    engine::RunControl control_;
    std::unique_ptr<Progress> progress_;
    bool FirstActivation = true;
    bool running_ = false;
    bool closeAsked_ = false;
};
