/*
 * Runs a lemmatiser, built from the chosen rule's .lem file, over the text of the Original page,
 * and maintains the rule's .lex exception list as from=to lines. applyClick lemmatises the text
 * line by line with a progress callback that keeps the window responsive and can stop the run. It
 * then fills the Modified page, with the replaced words on yellow, and the WordList page, with one
 * row per word. The Modified and WordList tabs are in the notebook only while the modified text is
 * non-empty, which RefreshButtons keeps through showPage. Editing the exceptions sets
 * ExceptionsChanged, which enables Save and makes closing ask about the changes.
 */
#include "app/language/LemmaBenchDialog.h"
#include "widgets/PasteGuard.h"

#include "app/common/Controls.h"
#include "app/common/DialogResult.h"

#include "engine/LemmaBench.h"
#include "engine/Lemmatizer.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "widgets/TypedText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

using namespace widgets;

namespace fs = std::filesystem;

namespace app {

namespace {

// Makes a named tool button with its text and tooltip, parented to `parent` so Qt deletes it with
// that widget.
QToolButton* tool(QWidget* parent, const char* name, const QString& text, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    return b;
}

// A numeric cell that sorts by its number.
QTableWidgetItem* numberItem(std::size_t n)
{
    auto* item = new QTableWidgetItem;
    // Storing a number rather than text makes the sortable table put 9 before 10 instead of
    // comparing strings.
    item->setData(Qt::DisplayRole, static_cast<qulonglong>(n));
    return item;
}

} // namespace

// ---------------------------------------------------------------- Add exception

LemmaExceptionDialog::LemmaExceptionDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("EnterExceptionDlg");
    setWindowTitle("Add exception");
    auto* v = new QVBoxLayout(this);
    fromEdit = new QLineEdit(this);
    fromEdit->setObjectName("FromS");
    toEdit = new QLineEdit(this);
    toEdit->setObjectName("ToS");
    // Both fields reject blanks, so each side is a single token in the from=to line that
    // addExceptionClick builds.
    new TypedTextFilter(fromEdit, " ", false);
    new TypedTextFilter(toEdit, " ", false);
    auto* from = new QLabel("Original:", this);
    from->setBuddy(fromEdit);
    auto* to = new QLabel("Lemmatized:", this);
    to->setBuddy(toEdit);
    v->addWidget(from);
    v->addWidget(fromEdit);
    v->addWidget(to);
    v->addWidget(toEdit);
    auto* buttons = new QHBoxLayout;
    okButton = controls::button(this, "OKBtn", "OK");
    okButton->setDefault(true);
    cancelButton = controls::button(this, "CancelBtn", "Cancel");
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    v->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Cancel); });
}

std::optional<LemmaExceptionDialog::Exception> LemmaExceptionDialog::ask(QWidget* parent)
{
    LemmaExceptionDialog dialog(parent);
    // Any result other than Ok yields nullopt. The texts are read after the modal run ends, while
    // the dialog still exists.
    if (dialogResult(platform::prompter().runModal(dialog)) != DialogResult::Ok) return std::nullopt;
    return Exception{dialog.fromEdit->text().toStdString(), dialog.toEdit->text().toStdString()};
}

// ---------------------------------------------------------------- the bench

LemmaBenchDialog::LemmaBenchDialog(const fs::path& programFolder, const std::string& ruleName, QWidget* parent,
                                   engine::RunControl& run)
    : QDialog(parent), run_(run)
{
    setObjectName("TestLemDLG");
    setWindowTitle("Test Lemmatization");
    setSizeGripEnabled(true);
    // The rule and exception files in Proof are matched whatever the case of their names; e.g.
    // ruleName "en" gives Proof/en.lem and Proof/en.lex.
    ruleFile_ = platform::folders::resolveNoCase(programFolder / "Proof" / (ruleName + ".lem"));
    ExceptionFile = platform::folders::resolveNoCase(programFolder / "Proof" / (ruleName + ".lex"));
    // The default clock is steady, so changes to the wall clock do not skew the timing; it is
    // public and can be replaced.
    clock = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };

    auto* v = new QVBoxLayout(this);
    Notebook = new QTabWidget(this);
    Notebook->setObjectName("Notebook");
    v->addWidget(Notebook, 1);
    // Each page gets its own Close button. All of them call reject, which goes through mayClose,
    // so a run or unsaved exceptions can keep the dialog open.
    const auto closeButton = [this](QWidget* page, const char* name) {
        auto* b = controls::button(page, name, "Close");
        b->setToolTip("Close editor");
        connect(b, &QPushButton::clicked, this, [this] { reject(); });
        return b;
    };

    // Original
    OriginalPage = new QWidget(Notebook);
    OriginalPage->setObjectName("OriginalPage");
    {
        auto* p = new QVBoxLayout(OriginalPage);
        auto* bar = new QHBoxLayout;
        LoadButton = tool(OriginalPage, "LoadButton", "Load...", "Load a text file");
        NewBtn = tool(OriginalPage, "NewBtn", "New", "Clear the text");
        CutBtn = tool(OriginalPage, "CutBtn", "Cut", "Cut");
        CopyBtn = tool(OriginalPage, "CopyBtn", "Copy", "Copy");
        PasteBtn = tool(OriginalPage, "PasteBtn", "Paste", "Paste");
        applyButton = controls::button(OriginalPage, "ApplyBtn", "Apply");
        applyButton->setToolTip("Lemmatize the text");
        stopButton = controls::button(OriginalPage, "StopBtn", "&Stop");
        stopButton->hide();
        closeBenchButton = closeButton(OriginalPage, "OKbtn");
        for (QWidget* w :
             std::initializer_list<QWidget*>{LoadButton, NewBtn, CutBtn, CopyBtn, PasteBtn, applyButton, stopButton})
            bar->addWidget(w);
        bar->addStretch();
        bar->addWidget(closeBenchButton);
        p->addLayout(bar);
        originalText = new PlainTextEdit(OriginalPage);
        originalText->setObjectName("originalText");
        p->addWidget(originalText, 1);
    }
    Notebook->addTab(OriginalPage, "Original");

    // Modified
    ModifiedPage = new QWidget(this);
    ModifiedPage->setObjectName("ModifiedPage");
    ModifiedPage->hide();
    {
        auto* p = new QVBoxLayout(ModifiedPage);
        auto* bar = new QHBoxLayout;
        Cut2Btn = tool(ModifiedPage, "Cut2Btn", "Cut", "Cut");
        Copy2Btn = tool(ModifiedPage, "Copy2Btn", "Copy", "Copy");
        Paste2Btn = tool(ModifiedPage, "Paste2Btn", "Paste", "Paste");
        SaveBtn = tool(ModifiedPage, "SaveBtn", "Save...", "Save the modified text");
        for (QWidget* w : std::initializer_list<QWidget*>{Cut2Btn, Copy2Btn, Paste2Btn, SaveBtn}) bar->addWidget(w);
        bar->addStretch();
        bar->addWidget(closeButton(ModifiedPage, "Close2Btn"));
        p->addLayout(bar);
        modifiedText = new TextEdit(ModifiedPage);
        modifiedText->setObjectName("modifiedText");
        modifiedText->setAcceptRichText(false);
        p->addWidget(modifiedText, 1);
        rateLabel = new QLabel(ModifiedPage);
        rateLabel->setObjectName("rateLabel");
        rateLabel->setFrameShape(QFrame::Panel);
        rateLabel->setFrameShadow(QFrame::Sunken);
        p->addWidget(rateLabel);
    }

    // WordList
    WordListPage = new QWidget(this);
    WordListPage->setObjectName("WordListPage");
    WordListPage->hide();
    {
        auto* p = new QVBoxLayout(WordListPage);
        auto* bar = new QHBoxLayout;
        RemoveInvariantBtn = controls::button(WordListPage, "RemoveInvariantBtn", "Remove invariant");
        RemoveInvariantBtn->setToolTip("Remove the words the lemmatizer left unchanged");
        bar->addWidget(RemoveInvariantBtn);
        bar->addStretch();
        bar->addWidget(closeButton(WordListPage, "Close3Btn"));
        p->addLayout(bar);
        // applyClick fills all five columns; RemoveInvariantBtnClick reads column 1, Substituted,
        // to find the words the lemmatiser left as they were.
        wordTable = new QTableWidget(0, 5, WordListPage);
        wordTable->setObjectName("wordTable");
        wordTable->setHorizontalHeaderLabels({"Original", "Substituted", "Length", "Freq", "Inverted"});
        wordTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
        wordTable->setSortingEnabled(true);
        wordTable->verticalHeader()->hide();
        p->addWidget(wordTable, 1);
    }

    // Exception list
    ExceptionPage = new QWidget(Notebook);
    ExceptionPage->setObjectName("ExceptionPage");
    {
        auto* p = new QVBoxLayout(ExceptionPage);
        auto* bar = new QHBoxLayout;
        addExceptionButton = controls::button(ExceptionPage, "addExceptionButton", "Add...");
        addExceptionButton->setToolTip("Add an exception");
        DelExcBtn = controls::button(ExceptionPage, "DelExcBtn", "Delete");
        DelExcBtn->setToolTip("Delete the selected exceptions");
        SaveExcBtn = controls::button(ExceptionPage, "SaveExcBtn", "Save");
        SaveExcBtn->setToolTip("Save the exception list");
        for (QWidget* w : std::initializer_list<QWidget*>{addExceptionButton, DelExcBtn, SaveExcBtn}) bar->addWidget(w);
        bar->addStretch();
        bar->addWidget(closeButton(ExceptionPage, "Close4Btn"));
        p->addLayout(bar);
        ExList = new QListWidget(ExceptionPage);
        ExList->setObjectName("ExList");
        // The list keeps itself sorted. addExceptionClick therefore looks up entries by their
        // current row, built from the list rather than from the file.
        ExList->setSortingEnabled(true);
        ExList->setSelectionMode(QAbstractItemView::ExtendedSelection);
        p->addWidget(ExList, 1);
    }
    Notebook->addTab(ExceptionPage, "Exception list");

    progressBar = new QProgressBar(this);
    progressBar->setObjectName("Gauge");
    progressBar->hide();
    v->addWidget(progressBar);

    connect(LoadButton, &QToolButton::clicked, this, [this] { LoadButtonClick(); });
    connect(NewBtn, &QToolButton::clicked, originalText, &QPlainTextEdit::clear);
    connect(CutBtn, &QToolButton::clicked, originalText, &QPlainTextEdit::cut);
    connect(CopyBtn, &QToolButton::clicked, originalText, &QPlainTextEdit::copy);
    connect(PasteBtn, &QToolButton::clicked, originalText, &QPlainTextEdit::paste);
    connect(Cut2Btn, &QToolButton::clicked, modifiedText, &QTextEdit::cut);
    connect(Copy2Btn, &QToolButton::clicked, modifiedText, &QTextEdit::copy);
    connect(Paste2Btn, &QToolButton::clicked, modifiedText, &QTextEdit::paste);
    connect(SaveBtn, &QToolButton::clicked, this, [this] { SaveBtnClick(); });
    connect(applyButton, &QPushButton::clicked, this, [this] { applyClick(); });
    // Stop only sets a flag. The progress callback in applyClick returns that flag to the
    // lemmatiser, which ends the pass early.
    connect(stopButton, &QPushButton::clicked, this, [this] { stop_ = true; });
    connect(RemoveInvariantBtn, &QPushButton::clicked, this, [this] { RemoveInvariantBtnClick(); });
    connect(DelExcBtn, &QPushButton::clicked, this, [this] { DelExcBtnClick(); });
    connect(addExceptionButton, &QPushButton::clicked, this, [this] { addExceptionClick(); });
    connect(SaveExcBtn, &QPushButton::clicked, this, [this] { SaveExcBtnClick(); });
    connect(originalText, &QPlainTextEdit::textChanged, this, [this] { originalTextChanged(); });
    connect(modifiedText, &QTextEdit::textChanged, this, [this] { RefreshButtons(); });
    connect(ExList, &QListWidget::itemSelectionChanged, this, [this] { RefreshButtons(); });

    // FormCreate loads the exception file. The two calls after it set the button states and leave
    // the result tabs out for the empty start.
    FormCreate();
    originalTextChanged();
    RefreshButtons();
    resize(560, 420);
}

void LemmaBenchDialog::FormCreate()
{
    ExList->clear();
    // A missing or unreadable file leaves the list empty. Blank lines are skipped, so a later save
    // drops them.
    if (const auto text = platform::text::readTextFile(ExceptionFile)) {
        for (const std::string& line : platform::text::splitLines(*text))
            if (!line.empty()) ExList->addItem(QString::fromStdString(line));
    }
    // A fresh load counts as unchanged, so closing right away asks nothing.
    ExceptionsChanged = false;
}

void LemmaBenchDialog::showPage(QWidget* page, const QString& title, bool shown)
{
    const int at = Notebook->indexOf(page);
    // Modified always goes in at index 1, right after Original. WordList goes in after Modified,
    // which RefreshButtons has already shown, so WordList lands before the Exception list.
    if (shown && at < 0)
        Notebook->insertTab(page == ModifiedPage ? 1 : Notebook->indexOf(ModifiedPage) + 1, page, title);
    else if (!shown && at >= 0) {
        Notebook->removeTab(at);
        // removeTab does not delete the page; hiding it stops it from drawing as a plain child of
        // the dialog.
        page->hide();
    }
}

void LemmaBenchDialog::RefreshButtons()
{
    SaveExcBtn->setEnabled(ExceptionsChanged);
    DelExcBtn->setEnabled(!ExList->selectedItems().isEmpty());
    // Both result tabs follow whether the modified text is empty, so clearing that text by hand
    // removes them as well.
    const bool modified = !modifiedText->document()->isEmpty();
    showPage(ModifiedPage, "Modified", modified);
    showPage(WordListPage, "WordList", modified);
}

void LemmaBenchDialog::originalTextChanged()
{
    applyButton->setEnabled(!running() && !originalText->document()->isEmpty());
}

void LemmaBenchDialog::applyClick()
{
    // A second run is refused while this dialog is running, or while another holder keeps the run
    // control busy.
    if (running() || run_.busy()) return;
    std::vector<std::string> lines;
    // Splitting on '\n' keeps empty lines as empty entries.
    for (const QString& l : originalText->toPlainText().split('\n')) lines.push_back(l.toStdString());
    // busy_ holds the guard for the whole run. running() is true from here until busy_.reset(), so
    // Apply stays off and closing only stops the run.
    busy_.emplace(run_);
    stop_ = false;
    applyButton->setEnabled(false);
    stopButton->show();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    progressBar->setValue(0);
    progressBar->show();
    modifiedText->clear();

    // started is read before the lemmatiser is built, so building it from ruleFile_ on every Apply
    // counts in the timed span.
    const double started = clock();
    const TLemmatizer lemmatizer(ruleFile_.string());
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const engine::LemmaBenchResult r =
        engine::LemmatiseLines(lines, lemmatizer, {}, [this, &sinceEvents](std::size_t done, std::size_t total) {
            // Percent done, with total floored at 1 so an empty input cannot divide by zero; e.g.
            // 37 of 200 lines shows 18.
            progressBar->setValue(static_cast<int>(done * 100 / std::max<std::size_t>(total, 1)));
            // Events are processed at most every 50 ms, so Stop and repaints work without slowing
            // each step. An Apply click during this returns early because running() is true.
            if (sinceEvents.elapsed() >= 50) {
                QCoreApplication::processEvents();
                sinceEvents.restart();
            }
            return stop_;
        });
    const double seconds = clock() - started;

    // The text, with the lemmas that replaced a word on yellow.
    QStringList out;
    for (const std::string& l : r.lines) out << QString::fromStdString(l);
    {
        // Signals are blocked so that setting the text and highlighting it do not call
        // RefreshButtons for every change; RefreshButtons is called once at the end.
        const QSignalBlocker quiet(modifiedText);
        modifiedText->setPlainText(out.join('\n'));
        QTextCharFormat yellow;
        yellow.setBackground(Qt::yellow);
        for (const engine::LemmaBenchRange& c : r.changed) {
            const QTextBlock block = modifiedText->document()->findBlockByNumber(static_cast<int>(c.line));
            const std::string& line = r.lines[c.line];
            // c.start and c.length are byte offsets into the UTF-8 line. Decoding the bytes before
            // the range and inside it turns them into the UTF-16 positions the document uses. E.g.
            // in "café x", a range at byte 6 gives from 5, because é takes two bytes but one
            // position.
            const int from = static_cast<int>(QString::fromUtf8(line.data(), static_cast<qsizetype>(c.start)).size());
            const int length =
                static_cast<int>(QString::fromUtf8(line.data() + c.start, static_cast<qsizetype>(c.length)).size());
            QTextCursor cursor(block);
            cursor.setPosition(block.position() + from);
            cursor.setPosition(block.position() + from + length, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(yellow);
        }
    }

    // Sorting is off while filling; otherwise each setItem could move the row before its other
    // cells are written.
    wordTable->setSortingEnabled(false);
    wordTable->setRowCount(0);
    // At least one row is kept even when there are no words, and RemoveInvariantBtnClick never
    // removes the last row.
    wordTable->setRowCount(std::max<int>(1, static_cast<int>(r.rows.size())));
    for (int i = 0; i < static_cast<int>(r.rows.size()); ++i) {
        const engine::LemmaBenchRow& row = r.rows[static_cast<std::size_t>(i)];
        wordTable->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(row.original)));
        wordTable->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(row.substituted)));
        wordTable->setItem(i, 2, numberItem(row.length));
        wordTable->setItem(i, 3, numberItem(static_cast<std::size_t>(row.freq)));
        wordTable->setItem(i, 4, new QTableWidgetItem(QString::fromStdString(row.inverted)));
    }
    wordTable->setSortingEnabled(true);
    RemoveInvariantBtn->setEnabled(true);

    // The locale's group separator as one Latin-1 char for the rate text. It is ',' when the
    // locale has none, or when toLatin1 gives 0 for a separator outside Latin-1.
    const char group = QLocale().groupSeparator().isEmpty() ? ',' : QLocale().groupSeparator().front().toLatin1();
    rateLabel->setText(QString::fromStdString(engine::LemmaBenchRateText(r.words, seconds, group ? group : ',')) +
                       (r.stopped ? " (stopped)" : ""));
    progressBar->hide();
    stopButton->hide();
    QApplication::restoreOverrideCursor();
    // The guard is released before originalTextChanged, so Apply can be enabled again.
    busy_.reset();
    originalTextChanged();
    RefreshButtons();
}

void LemmaBenchDialog::RemoveInvariantBtnClick()
{
    progressBar->show();
    const int rows = wordTable->rowCount();
    // Walking backwards keeps the indices of the rows not yet visited valid after removeRow, and
    // rowCount() > 1 keeps one row. A row whose Substituted cell is missing or empty is removed.
    for (int i = rows - 1; i >= 0 && wordTable->rowCount() > 1; --i) {
        const QTableWidgetItem* substituted = wordTable->item(i, 1);
        if (!substituted || substituted->text().isEmpty()) wordTable->removeRow(i);
        // Progress updates on every tenth row; e.g. with 200 rows, i = 150 shows 25.
        if (i % 10 == 0) progressBar->setValue(rows > 0 ? (rows - i) * 100 / rows : 0);
    }
    progressBar->hide();
    // The button stays off until the next Apply refills the table.
    RemoveInvariantBtn->setEnabled(false);
}

void LemmaBenchDialog::DelExcBtnClick()
{
    const auto selected = ExList->selectedItems();
    if (selected.isEmpty()) return;
    // Deleting a QListWidgetItem also takes it out of the list.
    for (QListWidgetItem* item : selected) delete item;
    ExceptionsChanged = true;
    RefreshButtons();
}

void LemmaBenchDialog::addExceptionClick()
{
    const auto exception = LemmaExceptionDialog::ask(this);
    if (!exception) return;
    const std::string& from = exception->from;
    const std::string& to = exception->to;
    // An empty original word is dropped without a message, but an empty lemma is stored as
    // "from=".
    if (from.empty()) return;
    std::vector<std::string> lines;
    for (int i = 0; i < ExList->count(); ++i) lines.push_back(ExList->item(i)->text().toStdString());
    // The lines are in list order, so a non-negative result is the row to delete before the new
    // entry is added.
    const int existing = engine::FindException(lines, from);
    if (existing >= 0) {
        if (platform::prompter().ask("Do you want to overwrite existing entry?", "Confirm",
                                     {platform::Answer::Yes, platform::Answer::No}) != platform::Answer::Yes)
            return;
        delete ExList->item(existing);
    }
    ExList->addItem(QString::fromStdString(from + "=" + to));
    ExceptionsChanged = true;
    RefreshButtons();
}

void LemmaBenchDialog::SaveExcBtnClick()
{
    std::vector<std::string> lines;
    for (int i = 0; i < ExList->count(); ++i) lines.push_back(ExList->item(i)->text().toStdString());
    // If the write fails, ExceptionsChanged stays true, and mayClose relies on that to keep the
    // window open.
    const auto written = platform::files::writeFileAtomic(ExceptionFile, platform::text::joinLinesCrLf(lines));
    if (!written.ok) {
        platform::prompter().error("Unable to save " + ExceptionFile.string() + ": " + written.error);
        return;
    }
    ExceptionsChanged = false;
    RefreshButtons();
}

void LemmaBenchDialog::SaveBtnClick()
{
    auto file = platform::prompter().saveFile("Save As", "", "Text file (*.txt);;All files (*)");
    if (!file || file->empty()) return;
    fs::path target = *file;
    // A name with no extension gets ".TXT"; e.g. "notes" becomes "notes.TXT".
    if (!target.has_extension()) target += ".TXT";
    // The file dialog asked about the name as chosen; the name with the
    // extension added is asked about here.
    std::error_code ec;
    if (target != fs::path(*file) && fs::exists(target, ec) &&
        !platform::prompter().confirm(target.string() + " already exists.\nDo you want to replace it?"))
        return;
    std::vector<std::string> lines;
    for (const QString& l : modifiedText->toPlainText().split('\n')) lines.push_back(l.toStdString());
    const auto written = platform::files::writeFileAtomic(target, platform::text::joinLinesCrLf(lines));
    if (!written.ok) platform::prompter().error("Unable to save " + target.string() + ": " + written.error);
}

void LemmaBenchDialog::LoadButtonClick()
{
    const auto file = platform::prompter().openFile("Open", "", "Text file (*.txt);;All files (*)");
    if (!file || file->empty()) return;
    const auto text = platform::text::readTextFile(*file);
    if (!text) {
        platform::prompter().error("Unable to read " + *file + ".");
        return;
    }
    QStringList lines;
    for (const std::string& l : platform::text::splitLines(*text)) lines << QString::fromStdString(l);
    originalText->setPlainText(lines.join('\n'));
}

bool LemmaBenchDialog::mayClose()
{
    // During a run, a close request only asks the run to stop; the dialog stays open until it is
    // closed again.
    if (running()) {
        stop_ = true;
        return false;
    }
    if (!ExceptionsChanged) return true;
    const platform::Answer a =
        platform::prompter().ask("The exception list was changed. Save the changes?", "Confirm",
                                 {platform::Answer::Yes, platform::Answer::No, platform::Answer::Cancel});
    if (a == platform::Answer::Cancel) return false;
    if (a == platform::Answer::Yes) {
        SaveExcBtnClick();
        return !ExceptionsChanged; // a failed save keeps the window open
    }
    return true;
}

void LemmaBenchDialog::closeEvent(QCloseEvent* event)
{
    // Both the title-bar close and reject, which Escape and every Close button reach, go through
    // mayClose.
    if (!mayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void LemmaBenchDialog::reject()
{
    if (mayClose()) QDialog::reject();
}

} // namespace app
