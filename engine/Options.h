#pragma once
// The options of an analysis as one plain value: every setting that the
// options files hold, named after the control that shows it (main window
// unless noted), plus the option variables that live outside the controls.
// Forms copy their controls into it and back through OptionsBinding
// (engine/Settings.h); the engine's runs read it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A drop-down list whose entries are known only to its form (rule files,
// variables, note fields). `index` -1 means no selection.
struct ListChoice {
    std::vector<std::string> items;
    int index = -1;

    // The selected entry's text, or "" without a selection.
    std::string text() const;
    // Selects the first entry equal to `text`; false (selection unchanged) when
    // there is none.
    bool select(std::string_view text);
};

// A list of check boxes (the spelling dictionaries).
struct CheckList {
    std::vector<std::string> items;
    std::vector<bool> checked; // parallel to items; missing entries read as unchecked

    bool isChecked(std::size_t i) const { return i < checked.size() && checked[i]; }
    void setChecked(std::size_t i, bool on);
};

struct Options {
    // --- Main window placement
    int Width = 0;
    int Height = 0;
    int Top = 0;
    int Left = 0;
    bool Maximized = false;

    // --- Dictionaries page
    std::string ChangeL;            // categorisation dictionary path
    bool SubstitutionActive = true; // "&Categorization:"
    int IncludeLevel = 1;           // "Level of analysis:" 1..4
    bool StemmingActive = false;
    ListChoice StemmingList; // rule files
    std::string ExclusionL;  // exclusion list path
    bool ExclusionActive = true;
    bool Collapse = false;  // "Use full path as category name"
    bool CatOnly = false;   // "Categories only"
    bool CanSelect = false; // "Select items"
    bool Overlap = false;   // "Allow overlaps"

    // --- Options pages
    bool InBraces = false;       // "Don't process text within &braces"
    bool InBracket = false;      // "Process &only text within brackets"
    bool IgnoreBracket = false;  // "Don't process text within brackets"
    bool ProcessNumeric = false; // "Accept &numeric characters"
    int SkipSize = 5;            // random sample 1 out of, 1..100
    bool SampleOnly = false;
    bool CaseSensitive = false;
    bool ForceInclude = false;      // "Add words with:" (its own tick; greyed without categorisation)
    bool MinStatF = true;           // frequency (else `MinStatR`, case occurrence)
    int MinStat = 30;               // 1..10000
    bool ForceExclude = false;      // " Remove words with:"
    bool MinStatF2 = true;          // frequency (else `MinStatR2`)
    int MinStat2 = 30;              // 1..10000
    bool ExcludeCName = true;       // "Exclude words equal to category names from categories"
    bool CrossInfo = false;         // "Disable crosstab and cluster (faster)"
    bool UncodedInfo = false;       // "Don't process uncoded words " (not saved)
    bool WorkOnDisk = false;        // else `WorkInMemory`
    std::string ValidChar2 = "_'-"; // extra word characters
    bool NoThesaurus = false;       // "Disable English thesaurus"
    ListChoice NoteFields;
    bool NoteFieldsVisible = true; // `NoteFields` and its label "Note taking field:"
    int PctDecimals = 1;           // 1..3
    int FreqDecimals = 1;          // 0..3

    // --- Speller (section [Spelling])
    CheckList DictionaryList;
    bool ConfirmAdd = true;
    bool IgnoreNumbers = true;
    bool IgnoreUppercase = true;

    // --- Phrase finder
    int MinFreqPhrase = 3; // 2..9999
    int MinWords = 3;      // 2..100
    bool RemoveEndWithStop = true;
    bool RemoveInCat = false;
    int SortPhraseBy = 1; // 0 Phrases, 1 Frequency, 2 Case occurrence, 3 Phrase length

    // --- Result pages (drop-down indexes, -1 without a selection)
    int Show = 1;          // 0 All, 1 Included, 2 Leftover
    int SortWordList = 0;  // 0 Word .. 4 Word ending
    int Lexitrak = 0;      // 0 Keyword frequency, 1 Case occurrence
    int DisplayStat = 0;   // 0 Count .. 4 Word percent
    int SortTableList = 0; // 0 Keyword .. 5 Probability
    int StatType = -1;
    int AgreeType = -1;
    int KWICList = 0; // 0 Included, 1 Leftover, 2 User defined
    int KWICSort = 0; // 0 Case number, 1 Keyword & Before, 2 Keyword & After
    std::string KwicUserWord;
    int ContextDelimitor = 0; // 0 None .. 4 Window of n words
    bool ViewText = true;     // "View highlight text under KWIC list"
    int KwicMemo = 75;        // height of the KWIC text pane
    bool OneTail = true;      // else `TwoTails`
    bool RelFreq = true;      // else `AbsFreq`

    // --- KWIC window settings dialog
    int NbWords = 5; // 1..50
    bool WithinSentence = false;

    // --- Dendrogram window
    int WidthDendrogram = 70; // 40..250
    int FontSize = 9;         // 4..30
    int ToleranceValue = 6;   // 2..9
    int MaxIterations = 500;  // 0..10000
    bool Animation = false;
    bool Classic = true;     // else `RandomLocation`
    int OccIndicator = 0;    // 0 By case .. 4 Window of n words
    int WindowWord = 5;      // 2..50
    bool ClusterWord = true; // else `ClusterRecords`
    ListChoice VarList;      // entry 0 is "<none>"
    int Leaves = 0;          // 0 Agglomeration Order, 1 Similarity Index

    // --- Export dialog
    bool AppendTo = false;          // else `CreateNew`
    int TypeOfData = 0;             // 0 Word frequency, 1 Case occurrence, 2 Percent of all words
    bool UsePrefix = true;          // else `UseWord`
    std::string VarPrefix = "WORD"; // at most 6 characters, upper case
    bool SaveWord = true;
    bool SaveKwic = true;
    bool AllWords = false; // else `CurrentWord`

    // --- Option variables outside the controls
    bool StartedFromHost = false; // enables the output report on Close
    bool FoldToUpper = true;      // not "Case sensitive"
    bool UseCustomColors = false;
    bool ShowRecordText = false;
    int RecordWindow = 200;
    bool CodedOnly = false; // [KXD] "SelectedCodes"
    bool KeepCodedSegments = true;
    std::string CodeList; // ",code1,code2,"
    int KwicWindowWords = 5;
    bool KwicWithinSentence = false;
};

// Visibility and state of the controls that follow other options.
struct DependentControls {
    bool forceIncludeGrayed;  // "Add words with:" shown greyed without categorisation
    bool includeLevelVisible; // "Level of analysis:" and `IncludeLevel`
    bool collapseVisible;     // `Collapse`, and `CatOnly` with it
};
DependentControls dependentControls(const Options& o);

} // namespace engine
