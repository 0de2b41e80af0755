#pragma once
// "Test Lemmatization": tries the chosen lemmatiser on typed or loaded text,
// shows the changed words on yellow, lists every word with its lemma and
// frequency, times the run, and maintains the lemmatiser's exception file.

#include "engine/RunControl.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class QToolButton;
class QWidget;

namespace app {

// "Add exception": an original word and its lemma (blanks cannot be typed).
class LemmaExceptionDialog : public QDialog {
    Q_OBJECT

public:
    // An exception: `from` is lemmatised as `to`.
    struct Exception {
        std::string from;
        std::string to;
    };

    explicit LemmaExceptionDialog(QWidget* parent = nullptr);

    // Asks for an exception; nullopt when the user cancelled.
    static std::optional<Exception> ask(QWidget* parent);

private:
    QLineEdit* fromEdit = nullptr;
    QLineEdit* toEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

class LemmaBenchDialog : public QDialog {
    Q_OBJECT

public:
    // `ruleName`: the stemming choice (its ".lem" and ".lex" files in the Proof folder).
    LemmaBenchDialog(const std::filesystem::path& programFolder, const std::string& ruleName, QWidget* parent = nullptr,
                     engine::RunControl& run = engine::runControl());

    // A run of the lemmatiser is going on (it holds the run control's busy
    // state: it does not start while another run holds it).
    bool running() const { return busy_.has_value(); }

    // Seconds, for the timing (a steady clock by default).
    std::function<double()> clock;

    void FormCreate();
    void RefreshButtons();
    void originalTextChanged();
    void applyClick();
    void RemoveInvariantBtnClick();
    void DelExcBtnClick();
    void addExceptionClick();
    void SaveExcBtnClick();
    void SaveBtnClick();
    void LoadButtonClick();

    std::filesystem::path ExceptionFile;
    bool ExceptionsChanged = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void showPage(QWidget* page, const QString& title, bool shown);
    bool mayClose();

    std::filesystem::path ruleFile_;
    engine::RunControl& run_;
    std::optional<engine::BusyGuard> busy_;
    bool stop_ = false;

    QTabWidget* Notebook = nullptr;
    QWidget* OriginalPage = nullptr;
    QWidget* ModifiedPage = nullptr;
    QWidget* WordListPage = nullptr;
    QWidget* ExceptionPage = nullptr;
    QPlainTextEdit* originalText = nullptr;
    QTextEdit* modifiedText = nullptr;
    QTableWidget* wordTable = nullptr;
    QListWidget* ExList = nullptr;
    QToolButton* LoadButton = nullptr;
    QToolButton* NewBtn = nullptr;
    QToolButton* CutBtn = nullptr;
    QToolButton* CopyBtn = nullptr;
    QToolButton* PasteBtn = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* closeBenchButton = nullptr;
    QToolButton* Cut2Btn = nullptr;
    QToolButton* Copy2Btn = nullptr;
    QToolButton* Paste2Btn = nullptr;
    QToolButton* SaveBtn = nullptr;
    QPushButton* RemoveInvariantBtn = nullptr;
    QPushButton* DelExcBtn = nullptr;
    QPushButton* addExceptionButton = nullptr;
    QPushButton* SaveExcBtn = nullptr;
    QLabel* rateLabel = nullptr;
    QProgressBar* progressBar = nullptr;
};

} // namespace app
