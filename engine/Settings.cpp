/*
 * Keeps the program's option settings and per-word colours in INI files, using one table of key
 * descriptors that both loading and saving walk in order. readOptions and writeOptions convert
 * each table entry between the Options snapshot and an IniFile through the entry's get and set
 * callbacks. Settings owns the snapshot, the paths of the global and per-table files, and the
 * forms bound to it. Its loadOptions and saveOptions first copy the bound forms' controls into the
 * snapshot, and loadOptions copies the result back to the forms afterwards. The table and the
 * Settings object are each built once, on first use.
 */
#include "engine/Settings.h"

#include "engine/Dictionary.h"
#include "engine/RunControl.h"

#include "platform/Folders.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {
namespace fs = std::filesystem;
using platform::IniFile;

// ---------------------------------------------------------------- Options

std::string ListChoice::text() const
{
    // An index of -1, or any index past the end, gives an empty string rather than failing.
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<size_t>(index)] : std::string();
}

// Selects the first entry equal to `t`; when none matches, the current index is kept and false is
// returned.
bool ListChoice::select(std::string_view t)
{
    const auto it = std::find(items.begin(), items.end(), t);
    if (it == items.end()) return false;
    index = static_cast<int>(it - items.begin());
    return true;
}

void CheckList::setChecked(std::size_t i, bool on)
{
    // Grows the flags with false so that any index can be set; for example, ticking entry 4 of an
    // empty list leaves entries 0 to 3 unticked.
    if (checked.size() <= i) checked.resize(i + 1, false);
    checked[i] = on;
}

// The first flag holds only when substitution is off, the second only when it is on, and the third
// only when it is on and the level is above 1. For example, substitution on at level 1 gives
// {false, true, false}.
DependentControls dependentControls(const Options& o)
{
    return {!o.SubstitutionActive, o.SubstitutionActive, o.SubstitutionActive && o.IncludeLevel > 1};
}

// ---------------------------------------------------------------- Key table

namespace {

constexpr std::string_view kLexitrak = "Lexitrak";
constexpr std::string_view kSpelling = "Spelling";
constexpr std::string_view kKxd = "KXD";

// Wraps a typed optional default into the variant, so that a missing fixed value stays nullopt and
// the key falls back to the option's current value.
template <class T>
std::optional<OptionValue> fixedValue(const std::optional<T>& v)
{
    if (!v) return std::nullopt;
    return OptionValue(*v);
}

// The getter and setter reach the member through a pointer-to-member, so one helper serves every
// bool option.
OptionKey boolKey(std::string_view section, std::string_view key, bool Options::*m, std::optional<bool> fixed)
{
    return {section,
            key,
            OptionType::Bool,
            fixedValue(fixed),
            [m](const Options& o) { return OptionValue(o.*m); },
            [m](Options& o, const OptionValue& v) { o.*m = std::get<bool>(v); }};
}

// A spin box: values outside its range are brought into it.
OptionKey intKey(std::string_view key, int Options::*m, std::optional<int> fixed, int lo = INT_MIN, int hi = INT_MAX)
{
    // For example, "Phrase frequency" (range 2 to 9999) stored as 1 is read back as 2.
    return {kLexitrak,
            key,
            OptionType::Int,
            fixedValue(fixed),
            [m](const Options& o) { return OptionValue(o.*m); },
            [m, lo, hi](Options& o, const OptionValue& v) { o.*m = std::clamp(std::get<int>(v), lo, hi); }};
}

// A drop-down list of `count` fixed entries: an index outside them leaves no
// selection, and a list without a selection gets its first entry.
OptionKey indexKey(std::string_view key, int Options::*m, int count, std::optional<int> fixed)
{
    return {kLexitrak,
            key,
            OptionType::Int,
            fixedValue(fixed),
            [m](const Options& o) { return OptionValue(o.*m); },
            [m, count](Options& o, const OptionValue& v) {
                const int i = std::get<int>(v);
                // Any index outside 0 to count-1 becomes 0; for example, "Phrase sort" (4 entries)
                // stored as 7 is read as 0.
                o.*m = i >= 0 && i < count ? i : 0;
            }};
}

OptionKey stringKey(std::string_view key, std::string Options::*m, std::optional<std::string> fixed)
{
    return {kLexitrak,
            key,
            OptionType::String,
            fixedValue(fixed),
            [m](const Options& o) { return OptionValue(o.*m); },
            [m](Options& o, const OptionValue& v) { o.*m = std::get<std::string>(v); }};
}

// A key whose value has its own meaning for the option.
OptionKey customKey(std::string_view section, std::string_view key, OptionType type, std::optional<OptionValue> fixed,
                    std::function<OptionValue(const Options&)> get,
                    std::function<void(Options&, const OptionValue&)> set)
{
    return {section, key, type, std::move(fixed), std::move(get), std::move(set)};
}

// A read-only key is skipped by writeOptions, so its getter may be null.
OptionKey readOnly(OptionKey k)
{
    k.use = OptionKey::Use::ReadOnly;
    return k;
}

// Placement keys are written only while the window is not maximised, so a maximised window keeps
// the last normal size and position.
OptionKey placement(OptionKey k)
{
    k.when = OptionKey::When::NotMaximized;
    return k;
}

// The spelling dictionaries are stored as their names, each followed by a TAB.
// Names are compared whole, so "English (UK)" does not also tick "English".
std::vector<std::string> splitAtTabs(std::string_view value)
{
    std::vector<std::string> names;
    size_t start = 0;
    // Using <= lets the loop visit the piece after the last TAB. For example, "English
    // (UK)\tFrench\t" (20 characters) yields "English (UK)" up to the TAB at 12 and "French" up to
    // the TAB at 19, then the empty piece at 20, which is dropped before the loop ends at 21.
    while (start <= value.size()) {
        size_t tab = value.find('\t', start);
        // A last name that has no trailing TAB is taken up to the end of the value.
        if (tab == std::string_view::npos) tab = value.size();
        std::string_view name = value.substr(start, tab - start);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (!name.empty()) names.emplace_back(name);
        start = tab + 1;
    }
    return names;
}

// The wording depends on KeepCodedSegments, which the [KXD] "Included" key sets; the code list is
// appended after the blank line.
std::string codedNotice(const Options& o, const std::string& list)
{
    return std::string(o.KeepCodedSegments ? "Please note that all content analysis performed on coded documents\r\n"
                                             "will be restricted to segments coded as:\r\n\r\n"
                                           : "Please note that all content analysis performed on coded documents\r\n"
                                             "will exclude segments coded as:\r\n\r\n") +
           list;
}

// The order of this table is the reading order, and some setters depend on it. "KWIC memo" copies
// NbWords and WithinSentence, which the two keys just before it have already read, and the [KXD]
// "Code list" setter uses CodedOnly and KeepCodedSegments, which the two [KXD] keys before it have
// set.
std::vector<OptionKey> makeKeys()
{
    using T = OptionType;
    std::vector<OptionKey> k;
    // No fixed default: a missing key keeps the current size and position.
    k.push_back(placement(intKey("Width", &Options::Width, std::nullopt)));
    k.push_back(placement(intKey("Height", &Options::Height, std::nullopt)));
    k.push_back(placement(intKey("Top", &Options::Top, std::nullopt)));
    k.push_back(placement(intKey("Left", &Options::Left, std::nullopt)));
    // true maximises; false leaves the state alone.
    k.push_back(customKey(
        kLexitrak, "Maximized", T::Bool, false, [](const Options& o) { return OptionValue(o.Maximized); },
        [](Options& o, const OptionValue& v) { o.Maximized = o.Maximized || std::get<bool>(v); }));
    // With no fixed default, a missing key keeps the list already in the snapshot, which collect()
    // has filled from the bound forms.
    k.push_back(stringKey("Category List", &Options::ChangeL, std::nullopt));
    k.push_back(boolKey(kLexitrak, "Categorize", &Options::SubstitutionActive, true));
    // Up to the deepest dictionary that can be analysed; the level spin box
    // then keeps it within the loaded dictionary's depth.
    k.push_back(intKey("Level", &Options::IncludeLevel, 1, 1, MaxDictionaryLevels));
    k.push_back(boolKey(kLexitrak, "Stemming", &Options::StemmingActive, false));
    // The stored entry's text is matched against the list's items; an unknown text keeps the
    // current selection.
    k.push_back(customKey(
        kLexitrak, "Stemming type", T::String, std::string(),
        [](const Options& o) { return OptionValue(o.StemmingList.text()); },
        [](Options& o, const OptionValue& v) { o.StemmingList.select(std::get<std::string>(v)); }));
    k.push_back(stringKey("Exclusion List", &Options::ExclusionL, std::nullopt));
    k.push_back(boolKey(kLexitrak, "Exclusion", &Options::ExclusionActive, std::nullopt));
    k.push_back(boolKey(kLexitrak, "InBraces", &Options::InBraces, false));
    k.push_back(boolKey(kLexitrak, "InBracket", &Options::InBracket, false));
    k.push_back(boolKey(kLexitrak, "Ignore Brackets", &Options::IgnoreBracket, false));
    k.push_back(boolKey(kLexitrak, "Full path", &Options::Collapse, false));
    k.push_back(boolKey(kLexitrak, "Last Category", &Options::CatOnly, true));
    k.push_back(boolKey(kLexitrak, "Select", &Options::CanSelect, false));
    k.push_back(boolKey(kLexitrak, "Process Numeric", &Options::ProcessNumeric, std::nullopt));
    k.push_back(intKey("Nb Records to skip", &Options::SkipSize, std::nullopt, 1, 100));
    k.push_back(boolKey(kLexitrak, "Sample Only", &Options::SampleOnly, std::nullopt));
    // Text folding is derived from the case flag, so reading "Case sensitive" as false also turns
    // FoldToUpper on.
    k.push_back(customKey(
        kLexitrak, "Case sensitive", T::Bool, false, [](const Options& o) { return OptionValue(o.CaseSensitive); },
        [](Options& o, const OptionValue& v) {
            o.CaseSensitive = std::get<bool>(v);
            o.FoldToUpper = !o.CaseSensitive;
        }));
    k.push_back(boolKey(kLexitrak, "Overlap", &Options::Overlap, false));
    k.push_back(intKey("Phrase frequency", &Options::MinFreqPhrase, 3, 2, 9999));
    k.push_back(intKey("Phrase length", &Options::MinWords, 3, 2, 100));
    k.push_back(boolKey(kLexitrak, "Remove end stop", &Options::RemoveEndWithStop, true));
    k.push_back(boolKey(kLexitrak, "Remove in dictionary", &Options::RemoveInCat, false));
    // The fixed default 1 lies inside the 4 entries, so a missing key selects the second entry.
    k.push_back(indexKey("Phrase sort", &Options::SortPhraseBy, 4, 1));
    k.push_back(intKey("PCT Decimals", &Options::PctDecimals, 1, 1, 3));
    k.push_back(intKey("Freq Decimals", &Options::FreqDecimals, 1, 0, 3));
    k.push_back(boolKey(kLexitrak, "KWIC Highlight", &Options::ViewText, true));
    k.push_back(intKey("Minimum frequency", &Options::MinStat, 0, 1, 10000));
    k.push_back(boolKey(kLexitrak, "MinStatF", &Options::MinStatF, true));
    k.push_back(boolKey(kLexitrak, "Add frequent words", &Options::ForceInclude, std::nullopt));
    k.push_back(intKey("MinFreq2", &Options::MinStat2, 5, 1, 10000));
    k.push_back(boolKey(kLexitrak, "MinStat2", &Options::MinStatF2, false));
    k.push_back(boolKey(kLexitrak, "Remove words", &Options::ForceExclude, std::nullopt));
    k.push_back(boolKey(kLexitrak, "Exclude Category Names", &Options::ExcludeCName, true));
    k.push_back(intKey("KWIC Window", &Options::NbWords, 5, 1, 50));
    k.push_back(boolKey(kLexitrak, "KWIC Sentence", &Options::WithinSentence, false));
    // Besides the memo value, the setter takes over the KWIC window and sentence options read just
    // above, so the memo's KWIC settings follow the values loaded from this file.
    k.push_back(customKey(
        kLexitrak, "KWIC memo", T::Int, 75, [](const Options& o) { return OptionValue(o.KwicMemo); },
        [](Options& o, const OptionValue& v) {
            o.KwicMemo = std::get<int>(v);
            o.KwicWindowWords = o.NbWords;
            o.KwicWithinSentence = o.WithinSentence;
        }));
    k.push_back(intKey("Dendrogram", &Options::WidthDendrogram, std::nullopt, 40, 250));
    k.push_back(intKey("Dendrogram font", &Options::FontSize, std::nullopt, 4, 30));
    k.push_back(intKey("MDS Tolerance", &Options::ToleranceValue, 6, 2, 9));
    k.push_back(intKey("MDS Iterations", &Options::MaxIterations, 500, 0, 10000));
    k.push_back(boolKey(kLexitrak, "MDS Animation", &Options::Animation, false));
    k.push_back(boolKey(kLexitrak, "MDS Metric", &Options::Classic, true));
    // Whatever is stored, the word list shows the included words.
    OptionKey sortWords = indexKey("Sort words by", &Options::SortWordList, 5, std::nullopt);
    // The wrapper sets Show to 1 before the index is checked by the wrapped setter, so every load
    // resets the word list to its first view.
    sortWords.set = [inner = sortWords.set](Options& o, const OptionValue& v) {
        o.Show = 1;
        inner(o, v);
    };
    k.push_back(std::move(sortWords));
    k.push_back(indexKey("Tabulate", &Options::Lexitrak, 2, std::nullopt));
    k.push_back(indexKey("Display", &Options::DisplayStat, 5, std::nullopt));
    k.push_back(indexKey("Sort by", &Options::SortTableList, 6, std::nullopt));
    k.push_back(indexKey("Keyword List", &Options::KWICList, 3, std::nullopt));
    k.push_back(indexKey("Keyword Sort", &Options::KWICSort, 3, std::nullopt));
    k.push_back(stringKey("User Keyword", &Options::KwicUserWord, std::string()));
    k.push_back(boolKey(kLexitrak, "Custom Colors", &Options::UseCustomColors, false));
    k.push_back(indexKey("Occurrence", &Options::OccIndicator, 5, 0));
    k.push_back(intKey("WindowNWord", &Options::WindowWord, 5, 2, 50));
    k.push_back(boolKey(kLexitrak, "ClusterWord", &Options::ClusterWord, true));
    // Found above "<none>", or "<none>".
    k.push_back(customKey(
        kLexitrak, "Case Desc", T::String, std::string(),
        [](const Options& o) { return OptionValue(o.VarList.text()); },
        [](Options& o, const OptionValue& v) {
            ListChoice& l = o.VarList;
            const auto it = std::find(l.items.begin(), l.items.end(), std::get<std::string>(v));
            const int at = static_cast<int>(it - l.items.begin());
            l.index = it != l.items.end() && at > 0 ? at : (l.items.empty() ? -1 : 0);
        }));
    k.push_back(boolKey(kLexitrak, "Show Record", &Options::ShowRecordText, false));
    k.push_back(intKey("Record window", &Options::RecordWindow, 200));
    k.push_back(boolKey(kLexitrak, "Disable Thesaurus", &Options::NoThesaurus, false));
    // Entries named in the value are ticked; the others keep their state.
    k.push_back(customKey(
        kSpelling, "Dictionaries", T::String, std::string(),
        [](const Options& o) {
            std::string value;
            const CheckList& l = o.DictionaryList;
            // Each ticked entry is followed by a TAB, the form that splitAtTabs reads back; no
            // ticks gives an empty string.
            for (size_t i = 0; i < l.items.size(); ++i)
                if (l.isChecked(i)) value += l.items[i] + "\t";
            return OptionValue(value);
        },
        [](Options& o, const OptionValue& v) {
            CheckList& l = o.DictionaryList;
            // Unnamed entries are never unticked, so an empty value leaves the ticks as they were.
            for (const std::string& name : splitAtTabs(std::get<std::string>(v)))
                for (size_t i = 0; i < l.items.size(); ++i)
                    if (l.items[i] == name) l.setChecked(i, true);
        }));
    k.push_back(boolKey(kSpelling, "Confirm Add", &Options::ConfirmAdd, true));
    k.push_back(boolKey(kSpelling, "Ignore Words with numbers", &Options::IgnoreNumbers, true));
    k.push_back(boolKey(kSpelling, "Ignore Words in Uppercase", &Options::IgnoreUppercase, true));
    // Stored as 1 for one-tailed and 2 for two-tailed; when read, any value other than 1 means
    // two-tailed.
    k.push_back(customKey(
        kLexitrak, "Probability", T::Int, 1, [](const Options& o) { return OptionValue(o.OneTail ? 1 : 2); },
        [](Options& o, const OptionValue& v) { o.OneTail = std::get<int>(v) == 1; }));
    // Only 1 turns relative frequencies on; 0 or any other number turns them off.
    k.push_back(customKey(
        kLexitrak, "RelativeFreq", T::Int, 1, [](const Options& o) { return OptionValue(o.RelFreq ? 1 : 0); },
        [](Options& o, const OptionValue& v) { o.RelFreq = std::get<int>(v) == 1; }));
    k.push_back(boolKey(kLexitrak, "Append to file", &Options::AppendTo, false));
    k.push_back(indexKey("Type of data", &Options::TypeOfData, 3, 0));
    k.push_back(indexKey("Vertical Lines", &Options::Leaves, 2, 0));
    k.push_back(boolKey(kLexitrak, "Use prefix", &Options::UsePrefix, true));
    k.push_back(boolKey(kLexitrak, "Save Words", &Options::SaveWord, true));
    k.push_back(boolKey(kLexitrak, "Save KWIC", &Options::SaveKwic, true));
    k.push_back(boolKey(kLexitrak, "KWIC all", &Options::AllWords, false));
    k.push_back(indexKey("KWIC delimitor", &Options::ContextDelimitor, 5, 0));
    // Written by the coded-document program that starts this one; never written here.
    k.push_back(readOnly(boolKey(kKxd, "SelectedCodes", &Options::CodedOnly, false)));
    // The getter is null. readOptions never calls it because the fixed default 0 is always
    // present, and writeOptions skips read-only keys. "Included" equal to 0 keeps the coded
    // segments; any other value excludes them.
    k.push_back(readOnly(customKey(kKxd, "Included", T::Int, 0, nullptr, [](Options& o, const OptionValue& v) {
        o.KeepCodedSegments = std::get<int>(v) == 0;
    })));
    k.push_back(
        readOnly(customKey(kKxd, "Code list", T::String, std::string(), nullptr, [](Options& o, const OptionValue& v) {
            // For example, "[A],[B]" loses its brackets to become "A,B" and is stored as ",A,B,",
            // so each code can be found with its surrounding commas.
            std::string list = std::get<std::string>(v);
            std::erase_if(list, [](char c) { return c == '[' || c == ']'; });
            // The notice is shown during reading, and only when the "SelectedCodes" key read just
            // before has set CodedOnly.
            if (o.CodedOnly) runControl().decisions().information(codedNotice(o, list));
            o.CodeList = "," + list + ",";
        })));
    k.push_back(boolKey(kLexitrak, "Disable crosstab", &Options::CrossInfo, false));
    k.push_back(customKey(
        kLexitrak, "Note", T::String, std::string(), [](const Options& o) { return OptionValue(o.NoteFields.text()); },
        [](Options& o, const OptionValue& v) { o.NoteFields.select(std::get<std::string>(v)); }));
    k.push_back(readOnly(boolKey(kLexitrak, "NoteVisible", &Options::NoteFieldsVisible, true)));
    k.push_back(boolKey(kLexitrak, "Use Disk", &Options::WorkOnDisk, false));
    // The edit holds at most 6 characters, upper case.
    k.push_back(customKey(
        kLexitrak, "Variable prefix", T::String, std::string("WORD"),
        [](const Options& o) { return OptionValue(o.VarPrefix); },
        [](Options& o, const OptionValue& v) {
            // For example, "wordcount" becomes "WORDCO": the prefix is cut to 6 characters and
            // then put in upper case.
            o.VarPrefix = QString::fromStdString(std::get<std::string>(v)).left(6).toUpper().toStdString();
        }));
    k.push_back(stringKey("Characters", &Options::ValidChar2, std::string("_-'")));
    OptionKey showWords = customKey(
        kLexitrak, "Show words", T::Int, std::nullopt, [](const Options&) { return OptionValue(1); }, nullptr);
    showWords.use = OptionKey::Use::WriteOnly;
    k.push_back(std::move(showWords));
    return k;
}

// The default passed in gives the type's value when the key is missing; its variant must hold the
// alternative matching k.type, or std::get throws.
OptionValue readValue(const IniFile& ini, const OptionKey& k, const OptionValue& def)
{
    switch (k.type) {
    case OptionType::Bool: return ini.readBool(k.section, k.key, std::get<bool>(def));
    case OptionType::Int: return ini.readInteger(k.section, k.key, std::get<int>(def));
    case OptionType::String: return ini.readString(k.section, k.key, std::get<std::string>(def));
    }
    // Reached only if k.type holds a value outside the three enumerators.
    return def;
}

void writeValue(IniFile& ini, const OptionKey& k, const OptionValue& v)
{
    switch (k.type) {
    case OptionType::Bool: ini.writeBool(k.section, k.key, std::get<bool>(v)); break;
    case OptionType::Int: ini.writeInteger(k.section, k.key, std::get<int>(v)); break;
    case OptionType::String: ini.writeString(k.section, k.key, std::get<std::string>(v)); break;
    }
}

} // namespace

const std::vector<OptionKey>& optionKeys()
{
    // Built on the first call and shared by every later reading and writing.
    static const std::vector<OptionKey> keys = makeKeys();
    return keys;
}

void readOptions(const IniFile& ini, Options& o)
{
    for (const OptionKey& k : optionKeys()) {
        // Write-only keys are skipped because their setter is null.
        if (k.use == OptionKey::Use::WriteOnly) continue;
        // A fixed default makes a missing key reset the option; without one, the option's current
        // value, from an earlier load or from the forms, is kept.
        k.set(o, readValue(ini, k, k.fixedDefault ? *k.fixedDefault : k.get(o)));
    }
    // Drop-down lists without a selection get their first entry.
    for (int Options::*list : {&Options::Show, &Options::SortWordList, &Options::DisplayStat, &Options::SortTableList,
                               &Options::StatType, &Options::AgreeType, &Options::KWICList, &Options::KWICSort,
                               &Options::TypeOfData, &Options::Leaves, &Options::ContextDelimitor})
        if (o.*list < 0) o.*list = 0;
    // A case list that has entries but no selection gets its first entry; an empty list stays at
    // -1.
    if (o.VarList.index < 0 && !o.VarList.items.empty()) o.VarList.index = 0;
}

void writeOptions(IniFile& ini, const Options& o)
{
    const auto& keys = optionKeys();
    const auto written = [](const OptionKey& k) { return k.use != OptionKey::Use::ReadOnly; };
    // The result is dereferenced without a check, so the table must keep a "Maximized" key.
    const auto maximized =
        std::find_if(keys.begin(), keys.end(), [](const OptionKey& k) { return k.key == "Maximized"; });
    // "Maximized" is written first and on its own; the identity test in the last loop keeps it
    // from being written a second time.
    writeValue(ini, *maximized, maximized->get(o));
    if (!o.Maximized)
        for (const OptionKey& k : keys)
            if (k.when == OptionKey::When::NotMaximized) writeValue(ini, k, k.get(o));
    // The first pass writes every key outside [Spelling] and the second writes the [Spelling]
    // keys, so that section comes last whatever its keys' places in the table.
    for (const bool spelling : {false, true})
        for (const OptionKey& k : keys)
            if (written(k) && &k != &*maximized && k.when == OptionKey::When::Always &&
                (k.section == kSpelling) == spelling)
                writeValue(ini, k, k.get(o));
}

// ---------------------------------------------------------------- Colours

namespace {
constexpr std::string_view kBColors = "BColors";
constexpr std::string_view kFColors = "FColors";

// The value is clamped to the int range and then rounded in the current rounding mode, which
// rounds to nearest by default. For example, 3.6 gives 4 and 1e12 gives INT_MAX.
int colourNumber(double column)
{
    return static_cast<int>(std::nearbyint(std::clamp(column, double(INT_MIN), double(INT_MAX))));
}
} // namespace

void writeWordColours(IniFile& ini, const std::vector<KeywordColour>& words)
{
    for (const KeywordColour& w : words) {
        const int back = colourNumber(w.background);
        // The -1 test uses the unrounded value, so only exactly -1.0 counts, while the window
        // colour is compared after rounding.
        if (w.background == -1 || back == WindowColour) ini.deleteKey(kBColors, w.word);
        else ini.writeInteger(kBColors, w.word, back);
        const int fore = colourNumber(w.foreground);
        if (fore == NoTextColour) ini.deleteKey(kFColors, w.word);
        else ini.writeInteger(kFColors, w.word, fore);
    }
}

void readWordColours(const IniFile& ini, std::vector<KeywordColour>& words)
{
    for (KeywordColour& w : words) {
        // A word with no stored colour gets no text colour and the window background; a stored
        // background of -1 is also read as the window background.
        w.foreground = ini.readInteger(kFColors, w.word, NoTextColour);
        const int back = ini.readInteger(kBColors, w.word, WindowColour);
        w.background = back == -1 ? WindowColour : back;
    }
}

// ---------------------------------------------------------------- Settings

Settings::Settings(fs::path programFolder)
    : programFolder_(programFolder.empty() ? platform::folders::programFolder() : std::move(programFolder))
{
}

// The global file always sits in the program folder given to the constructor, whatever table is
// open.
fs::path Settings::globalIniPath() const { return programFolder_ / "Lexitrak.ini"; }

fs::path Settings::tempFolder() { return platform::folders::tempFolder(); }

fs::path Settings::windowsFolder() { return platform::folders::windowsFolder(); }

// The options file shares the data table's folder and stem; for example, "survey.dbf" gives
// "survey.XPJ" or "survey.OPT", depending on the extension in use.
fs::path Settings::optionsFile() const
{
    if (dataFilePath_.empty()) return {};
    return fs::path(dataFilePath_).replace_extension(optionsFileExt_);
}

void Settings::bind(OptionsBinding* form)
{
    // Null forms and forms already bound are ignored, so a form is collected from only once.
    if (form && std::find(forms_.begin(), forms_.end(), form) == forms_.end()) forms_.push_back(form);
}

// Removes every occurrence of the form; an unbound form leaves the list unchanged.
void Settings::unbind(OptionsBinding* form) { std::erase(forms_, form); }

bool Settings::isBound(const OptionsBinding* form) const
{
    return std::find(forms_.begin(), forms_.end(), form) != forms_.end();
}

void Settings::collect()
{
    // Forms are visited in bind order, so when two forms copy the same option, the later-bound
    // one's value wins.
    for (OptionsBinding* f : forms_) f->controlsToOptions(options_);
}

void Settings::loadOptions(bool fromGlobal)
{
    const auto exists = [](const fs::path& p) {
        // The name is looked up without regard to case in the table's folder, so "SURVEY.xpj" also
        // counts as present.
        return !p.empty() && platform::folders::findNoCase(p.parent_path(), p.filename().string()).has_value();
    };
    optionsFileExt_ = ".XPJ";
    // ".XPJ" is preferred; the existence check below then applies to ".OPT".
    if (!exists(optionsFile())) optionsFileExt_ = ".OPT";

    // The controls are collected first, so that keys without a fixed default fall back to what the
    // forms currently show.
    collect();
    if (fromGlobal || !exists(optionsFile())) {
        IniFile global(globalIniPath());
        // The flag is read with a default of true and then written back as true, so the save below
        // always has a change to store.
        options_.StartedFromHost = global.readBool("Options", "From Numeris", true);
        global.writeBool("Options", "From Numeris", true);
        readOptions(global, options_);
        const platform::files::WriteResult r = global.save();
        // A failed save is reported only once per Settings object, and not at all after
        // programFolderReadOnlyTold(); loading goes on with the options already read.
        if (!r.ok && !globalWriteReported_) {
            globalWriteReported_ = true;
            runControl().decisions().warning(r.error);
        }
    } else {
        readOptions(IniFile(optionsFile()), options_);
    }
    // Each bound form takes the loaded snapshot back and runs its own handlers.
    for (OptionsBinding* f : forms_) f->optionsToControls(options_);
}

platform::files::WriteResult Settings::saveOptions(const fs::path& file)
{
    // Collected first, so the file holds what the controls show now, not the last loaded values.
    collect();
    IniFile ini(file);
    writeOptions(ini, options_);
    return ini.save();
}

void Settings::loadWordColours(std::vector<KeywordColour>& words) const
{
    if (optionsFile().empty()) {
        // Without a table, every word is reset to no colours instead of reading a file.
        for (KeywordColour& w : words) w = {w.word, double(WindowColour), double(NoTextColour)};
        return;
    }
    readWordColours(IniFile(optionsFile()), words);
}

platform::files::WriteResult Settings::saveWordColours(const std::vector<KeywordColour>& words) const
{
    // Without a table there is no file to write, so a failed result is returned and nothing is
    // written.
    if (optionsFile().empty()) return {false, "No data table is open"};
    IniFile ini(optionsFile());
    writeWordColours(ini, words);
    return ini.save();
}

Settings& settings()
{
    // Created on the first call with an empty folder, so the program folder comes from
    // platform::folders.
    static Settings s;
    return s;
}

} // namespace engine
