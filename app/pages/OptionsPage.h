#pragma once
// The Options page of the main window: three tabs of switches bound to the
// options. "Analysis" (which words count as keywords, how text is read,
// which cases are read, where the work tables are kept, the KWIC text),
// "Speller/Thesaurus" (the spelling dictionaries and the speller's switches)
// and "Others" (the note field, the decimals, paragraph marks, the update
// check). Every change makes the results stale; the page copies its controls
// into the options and back.

#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace engine {
struct Options;
}
namespace platform {
class DbfTable;
}
namespace session {
class Session;
}

namespace session {
struct DictionaryLocks;
}
namespace app {

class PageHost;

class OptionsPage : public QWidget {
    Q_OBJECT

public:
    OptionsPage(session::Session& session, PageHost& host, QWidget* parent = nullptr);
    ~OptionsPage() override;

    // --- Options ------------------------------------------------------------
    // The page's controls into the options, and back (without running their handlers).
    void toOptions(engine::Options& o) const;
    void fromOptions(const engine::Options& o);
    // The text switches before the table's options are read: text within
    // braces skipped, brackets not looked at.
    void setTextDefaults();

    // --- What other pages read ------------------------------------------------
    bool caseSensitive() const;
    // "Add words with:" ticked and in force (categorisation on).
    bool addWordsInForce() const;
    // "Disable crosstab and cluster".
    bool crosstabDisabled() const;
    // The highlighted text shown under the KWIC list.
    bool kwicTextShown() const;
    bool paragraphMarksShown() const;
    bool thesaurusDisabled() const;
    int percentDecimals() const;
    int frequencyDecimals() const;

    // --- What the window tells the page -----------------------------------------
    // "Add words with:" greyed (partly ticked) while categorisation is off,
    // else its own tick.
    void showAddWords(bool categorisationOn);
    // The options the dictionary's information file locks cannot be changed.
    void applyLocks(const session::DictionaryLocks& locks);
    // The note field's list: "<none>", then the table's text and memo fields.
    void fillNoteFields(const platform::DbfTable* table);
    // The spelling dictionaries, none ticked.
    void setSpellingDictionaries(const std::vector<std::string>& names);
    // Opening the page shows its first tab.
    void showFirstTab();

signals:
    void crosstabDisabledChanged(bool disabled);
    void kwicTextToggled(bool shown);
    // The decimals of frequencies or percentages changed.
    void decimalsChanged();
    // "Find/Replace all misspelled words".
    void misspelledWordsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildAnalysisTab();
    QWidget* buildSpellerTab();
    QWidget* buildOthersTab();
    void connectHandlers();

    void caseSensitiveClick();
    void onlyInBracketsClick();
    void skipBracketsClick();
    void crosstabDisabledClick();
    void addWordsClick();
    void checkForUpdatesClick();

    session::Session& session_;
    PageHost& host_;

    QTabWidget* tabs = nullptr;
    // "Analysis"
    QGroupBox* keywordsGroup = nullptr;
    QGroupBox* textGroup = nullptr;
    QGroupBox* casesGroup = nullptr;
    QGroupBox* workSpaceGroup = nullptr;
    QCheckBox* addWordsCheck = nullptr;
    QRadioButton* addByFrequencyRadio = nullptr;
    QRadioButton* addByCasesRadio = nullptr;
    QSpinBox* addThresholdSpin = nullptr;
    QCheckBox* removeWordsCheck = nullptr;
    QRadioButton* removeByFrequencyRadio = nullptr;
    QRadioButton* removeByCasesRadio = nullptr;
    QSpinBox* removeThresholdSpin = nullptr;
    QCheckBox* excludeCategoryNamesCheck = nullptr;
    QCheckBox* skipBracesCheck = nullptr;
    QCheckBox* onlyInBracketsCheck = nullptr;
    QCheckBox* skipBracketsCheck = nullptr;
    QCheckBox* sampleCheck = nullptr;
    QSpinBox* sampleSizeSpin = nullptr;
    QCheckBox* acceptNumbersCheck = nullptr;
    QLineEdit* validCharactersEdit = nullptr;
    QCheckBox* caseSensitiveCheck = nullptr;
    QCheckBox* disableCrosstabCheck = nullptr;
    QCheckBox* skipUncodedCheck = nullptr;
    QRadioButton* inMemoryRadio = nullptr;
    QRadioButton* onDiskRadio = nullptr;
    QCheckBox* kwicTextCheck = nullptr;
    // "Speller/Thesaurus"
    QListWidget* spellingDictionaryList = nullptr;
    QCheckBox* confirmAddCheck = nullptr;
    QCheckBox* ignoreNumbersCheck = nullptr;
    QCheckBox* ignoreUppercaseCheck = nullptr;
    QCheckBox* noThesaurusCheck = nullptr;
    QPushButton* misspelledWordsButton = nullptr;
    // "Others"
    QLabel* noteFieldLabel = nullptr;
    QComboBox* noteFieldCombo = nullptr;
    QSpinBox* percentDecimalsSpin = nullptr;
    QSpinBox* frequencyDecimalsSpin = nullptr;
    QPushButton* checkUpdatesButton = nullptr;
    QCheckBox* paragraphMarksCheck = nullptr;

    bool addWordsOwn_ = false;      // "Add words with:"'s own tick while it is shown greyed
    bool categorisationOn_ = false; // as last told by showAddWords
};

} // namespace app
