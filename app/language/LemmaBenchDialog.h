#pragma once
// "Test Lemmatization": tries the chosen lemmatiser on typed or loaded text,
// shows the changed words on yellow, lists every word with its lemma and
// frequency, times the run, and maintains the lemmatiser's exception file.

#include <QDialog>

#include <filesystem>
#include <functional>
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

// "Add exception": an original word and its lemma (blanks cannot be typed).
class LemmaExceptionDialog : public QDialog {
    Q_OBJECT

public:
    explicit LemmaExceptionDialog(QWidget* parent = nullptr);
    QLineEdit* FromS = nullptr;
    QLineEdit* ToS = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

class LemmaBenchDialog : public QDialog {
    Q_OBJECT

public:
    // `ruleName`: the stemming choice (its ".lem" and ".lex" files in the Proof folder).
    LemmaBenchDialog(const std::filesystem::path& programFolder, const std::string& ruleName, QWidget* parent = nullptr);

    // Seconds, for the timing (a steady clock by default).
    std::function<double()> clock;

    void FormCreate();
    void RefreshButtons();
    void Memo1Change();
    void ApplyBtnClick();
    void RemoveInvariantBtnClick();
    void DelExcBtnClick();
    void SpeedButton5Click();
    void SaveExcBtnClick();
    void SaveBtnClick();
    void LoadButtonClick();

    std::filesystem::path ExceptionFile;
    bool ExceptionsChanged = false;

    QTabWidget* Notebook = nullptr;
    QWidget* OriginalPage = nullptr;
    QWidget* ModifiedPage = nullptr;
    QWidget* WordListPage = nullptr;
    QWidget* ExceptionPage = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTextEdit* Memo2 = nullptr;
    QTableWidget* Grid1 = nullptr;
    QListWidget* ExList = nullptr;
    QToolButton* LoadButton = nullptr;
    QToolButton* NewBtn = nullptr;
    QToolButton* CutBtn = nullptr;
    QToolButton* CopyBtn = nullptr;
    QToolButton* PasteBtn = nullptr;
    QPushButton* ApplyBtn = nullptr;
    QPushButton* StopBtn = nullptr;
    QPushButton* OKbtn = nullptr;
    QToolButton* Cut2Btn = nullptr;
    QToolButton* Copy2Btn = nullptr;
    QToolButton* Paste2Btn = nullptr;
    QToolButton* SaveBtn = nullptr;
    QPushButton* RemoveInvariantBtn = nullptr;
    QPushButton* DelExcBtn = nullptr;
    QPushButton* SpeedButton5 = nullptr;
    QPushButton* SaveExcBtn = nullptr;
    QLabel* Panel6 = nullptr;
    QProgressBar* Gauge = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void showPage(QWidget* page, const QString& title, bool shown);
    bool mayClose();

    std::filesystem::path ruleFile_;
    bool running_ = false;
    bool stop_ = false;
};
