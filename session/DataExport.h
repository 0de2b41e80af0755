#pragma once
// Export of the last count's results as data the host can read: the keyword
// counts per case written as a new table or added as variables to the data
// table, and keyword-in-context lists written as a table; every table gets
// its variable description file (".STR") beside it.
//
// Nothing here touches a window: the export dialog collects the choices and
// the main window's lists, and calls these with a progress sink.
//
// Values: "Word frequency" is the sum of a keyword's weights in the case
// (several entries of one keyword in a case are summed) rounded to the
// nearest whole number, halves to the even neighbour; "Case occurrence" is 1
// where the keyword occurs; "Percent of all words" is the unrounded sum over
// the case's words x 100, 0 for a case without words. The memory list and
// the work table give the same values.
//
// Field types: counts are numeric fields without decimals, percents numeric
// fields with four decimals (text numbers, which every dBase reader takes);
// the crosstab variables are made after the data table's own fields by type
// (strings stay strings, dates dates, logicals logicals).

#include "engine/XBaseHelpers.h"
#include "platform/DbfTable.h"
#include "platform/FileSet.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class CaseData;
class KwicList;
} // namespace engine

namespace session {

enum class ExportData { Frequency = 0, Occurrence = 1, Percent = 2 };

// The widths of the keyword fields.
struct KeywordField {
    int length;
    int decimals;
};
KeywordField KeywordFieldOf(ExportData kind, bool appendToTable);

// ---- variable descriptions (".STR") -------------------------------------------

// "Frequency of ", "Occurrence of " or "Percent of " + the whole keyword.
std::string KeywordDescription(ExportData kind, const std::string& keyword);
// Fields 1 to 13 of a keyword variable's line (name, then the layout for
// counts or for percents), each followed by a tab.
std::string KeywordLineStart(const std::string& name, ExportData kind);
// The line of a crosstab variable for the new keyword table: the first line of
// the data table's description (after its header line) that begins with the
// name and a tab; else the name with the keyword layout and no description.
std::string FindVariableDescription(const std::vector<std::string>& descriptionLines, const std::string& name,
                                    ExportData kind);
// The index of the line (after the header line) that begins with `name` and a
// tab; -1 when there is none.
int FindDescriptionLine(const std::vector<std::string>& lines, const std::string& name);
// Sets the description of a keyword variable added to the data table: an
// existing line of that name keeps its fields 1 to 13 and gets `description`
// as field 14 (whatever followed field 13 is replaced) and four empty fields;
// otherwise a new line is appended. A list without lines gets the header first.
void PutAppendedDescription(std::vector<std::string>& lines, const std::string& name, ExportData kind,
                            const std::string& description);
// The description lines of a keyword-in-context table.
std::vector<std::string> KwicDescriptionLines();
// A description file as it is stored: its lines as text and the bytes each
// line had, so that a rewrite keeps every line it does not change byte for
// byte. The host reads these files in the code page of their table; a file
// that is UTF-8 (a byte-order mark, or valid UTF-8 with characters beyond
// ASCII) stays UTF-8. An end-of-file mark (1Ah) ends the text: what follows
// it is kept as it is, and new lines go before it.
struct StoredDescription {
    std::vector<std::string> lines;  // UTF-8, without line ends; empty lines at the end dropped
    std::vector<std::string> stored; // per line its bytes in the file, line end included
    std::string rest;                // the bytes after the last line (empty lines)
    std::string tail;                // the end-of-file mark 1Ah and the bytes after it
    bool utf8 = false;
    std::string codePage = "cp1252"; // of the lines that are not UTF-8
};
// A new description file in `codePage` (UTF-8 for "utf-8").
StoredDescription NewDescription(std::string_view codePage);
// Empty when the file is missing or unreadable (a new file in `codePage`).
StoredDescription ReadStoredDescription(const std::filesystem::path& file, std::string_view codePage = "cp1252");
// The code page of a table: its language-driver byte, or its .CPG file (see
// platform::dbf::codePageOfTable); cp1252 when the table cannot be read.
std::string TableCodePage(const std::filesystem::path& table);
// The description file of the table `table`, read in the table's code page.
StoredDescription ReadTableDescription(const std::filesystem::path& table);
// The characters of the lines of `lines` that DescriptionBytes would write
// anew and that the file's code page cannot hold (each once); empty for a
// UTF-8 file.
std::string UnstorableCharacters(const StoredDescription& stored, const std::vector<std::string>& lines);
// The bytes of `lines` as the new content of `stored`: a line equal to the
// line of that number in `stored` keeps its bytes; any other line is written
// in the file's code page and ends as the file's first line does (CR LF in a
// new file). Characters the code page cannot hold give DbfError, unless they
// are among `accepted` (as UnstorableCharacters gives them): those become "?".
std::string DescriptionBytes(const StoredDescription& stored, const std::vector<std::string>& lines,
                             const std::string& accepted = {});
// Reads a description file's lines (UTF-8, or `codePage` when it is not);
// empty when it is missing or unreadable.
std::vector<std::string> ReadDescriptionFile(const std::filesystem::path& file, std::string_view codePage = "cp1252");
// Writes the lines in cp1252 with CR LF (temporary file, then renamed).
// DbfError on failure, also for a character cp1252 cannot hold.
void WriteDescriptionFile(const std::filesystem::path& file, const std::vector<std::string>& lines);
// The description file of a table: the table's name with the extension ".STR"
// (an existing file of that name in another letter case is taken).
std::filesystem::path DescriptionFileOf(const std::filesystem::path& table);

// ---- the data table's files ---------------------------------------------------------

// Whether an export table written as `file` (with its description file
// beside it) would replace a file that belongs to the data table `table`:
// the table, its memo, index and description files (every file of its folder
// named as the table, whatever the extension and the letter case), or the
// index `index` in use.
bool WritesDataTableFile(const std::filesystem::path& file, const std::filesystem::path& table,
                         const std::filesystem::path& index = {});

// ---- variable names ---------------------------------------------------------------

struct NamingRequest {
    std::vector<std::string> keywords;
    bool usePrefix = true;
    std::string prefix = "WORD";
    // Names no keyword may take (compared without regard to case): for a new
    // table "CASENO" and the crosstab variables; for the data table its fields.
    std::vector<std::string> taken;
    // Appending: whether the data table's field `name` may be overwritten for
    // keyword `keyword` (an earlier export made it for that keyword).
    std::function<bool(const std::string& name, int keyword)> reusable;
};

struct KeywordName {
    std::string name;
    bool replaces = false; // an existing field of the data table is overwritten
};

// One name per keyword, in keyword order, all different and none taken:
// prefix + k (k from 1), or with keyword names the keyword cut to 10
// characters through ValidDbfFieldName (an invalid one gets the prefix name).
// A name in use goes to the digit rule: padded with "_" to 10 characters, its
// tenth character becomes "1" to "9", the first free one taken; when all nine
// are in use, the prefix name; when that is in use too, the digit rule on it;
// last, "K" + a number. Appending, a keyword name that is a field of the data
// table the export did not make for that keyword gets the prefix name.
std::vector<KeywordName> KeywordVariableNames(const NamingRequest& request);

// Whether a data-table field was made by an earlier export for `keyword` and
// can take `kind`: its description line's field 14 describes that keyword as
// a description file in `codePage` stores it (a character the code page
// cannot hold stored as the code page writes it, "?"; empty: every character
// kept), and the field is numeric (with decimals for percents).
bool MadeByExport(const std::vector<std::string>& descriptionLines, const platform::DbfFieldDef& field,
                  const std::string& keyword, ExportData kind, std::string_view codePage = {});

// The index of the field named `name` in `fields`, letters compared without
// regard to case as the table does (also letters outside ASCII: "größe"
// finds GRÖßE); -1 when there is none.
int FieldIndexIn(const std::vector<platform::DbfFieldDef>& fields, std::string_view name);

// The characters of texts that a code page cannot hold, gathered text by
// text: each character once, and how many texts held any.
struct UnstorableTexts {
    std::string characters;
    std::int64_t texts = 0;
    bool empty() const { return characters.empty(); }
    // Adds the characters of `utf8` that `codePage` cannot hold; true when it has any.
    bool add(std::string_view utf8, std::string_view codePage);
};
// `utf8` with each character `codePage` cannot hold as "?".
std::string WithUnstorableAsQuestionMarks(std::string_view utf8, std::string_view codePage);

// ---- crosstab variables -------------------------------------------------------------

// The names of the crosstab variables in a new table, in their order: a
// variable's own name when it is a valid field name; else a name derived from
// it as keywords' names are (ValidDbfFieldName: GRÖßE -> GR__E); when that is
// not valid or in use (`taken`, or an earlier variable's), the digit rule of
// KeywordVariableNames, last "VAR" + a number.
std::vector<std::string> CrosstabFieldNames(const std::vector<platform::DbfFieldDef>& crosstab,
                                            const std::vector<std::string>& taken);

// The field made for a crosstab variable after the data table's field:
// C -> C of its length; L -> L; B -> B; D, T -> D; N, F -> N of its length
// and decimals; I -> N 11; Y -> N 20,4; memo and other fields -> C 254.
platform::DbfFieldDef CrosstabFieldFor(const platform::DbfFieldDef& field);
// Writes a crosstab value given as text into a field of that kind; a value
// the field cannot take is left blank.
void PutCrosstabText(platform::DbfTable& table, int index, const std::string& text);
// Copies a field of the current record of `from` into field `index` of the
// current record of `to`, as a value of its kind; blank when it does not fit.
void CopyFieldValue(const platform::DbfTable& from, int fromIndex, platform::DbfTable& to, int index);

// ---- the per-case walk ------------------------------------------------------------

struct CaseValues {
    std::int64_t recNo = 0;
    int words = 0;
    const std::vector<std::string>* crosstab = nullptr;
    const std::vector<double>* values = nullptr; // one per keyword
};

// Progress in percent (0 ends it); may throw to stop the run.
using ExportProgress = engine::ProgressSink;

// Visits every case of the count with the values of the keywords for `kind`.
// Progress every 50 cases.
void WalkCaseValues(const engine::CaseData& data, const std::vector<std::string>& keywords, ExportData kind,
                    const std::function<void(const CaseValues&)>& visit, const ExportProgress& progress = {});

// ---- the keyword table -----------------------------------------------------------

struct KeywordExport {
    std::vector<std::string> keywords; // KeywordList order
    ExportData kind = ExportData::Frequency;
    bool usePrefix = true;
    std::string prefix = "WORD";
    // The data table's fields of the crosstab variables, in command-line order.
    std::vector<platform::DbfFieldDef> crosstab;
    // The code page of the new table and its description file: the data
    // table's, so that the host reads it as it reads its table.
    std::string codePage = "cp1252";
    // Characters of the new table or its description file that their code
    // page cannot hold and that may be written as "?" (the user was told).
    std::string acceptedLoss;
};

// What of the new keyword table and its description file `what.codePage`
// cannot hold: the description lines, and the crosstab values of the cases of
// the count (for the question before the table is written).
UnstorableTexts KeywordTableUnstorable(const KeywordExport& what, const engine::CaseData& data,
                                       const std::vector<std::string>& hostDescription);

// The description lines of the new keyword table: "1111111", the crosstab
// variables' lines (FindVariableDescription, under their names in the new
// table), one line per keyword.
std::vector<std::string> KeywordTableDescription(const KeywordExport& what,
                                                 const std::vector<std::string>& hostDescription);

// Writes the new keyword table `file` (CASENO, the crosstab variables, one
// field per keyword; one record per case of the count) and its description
// file (both in `what.codePage`) under temporary names, then puts both in
// place as one set. A character the code page cannot hold gives DbfError
// (nothing written) unless `what.acceptedLoss` holds it; it is written as "?".
// `hostDescription` holds the data table's description lines (for the
// crosstab variables' lines).
// Returns the field names. DbfError (nothing written) on failure.
std::vector<std::string> WriteKeywordTable(const std::filesystem::path& file, const KeywordExport& what,
                                           const engine::CaseData& data,
                                           const std::vector<std::string>& hostDescription,
                                           const ExportProgress& progress = {});

// What appending to the data table will do: one name per keyword, the fields
// added and those replaced, and the new description lines.
struct AppendPlan {
    std::vector<std::string> keywordFields; // per keyword
    std::vector<std::string> newFields;     // added, in keyword order
    std::vector<std::string> replaced;      // existing fields overwritten
    std::vector<std::string> description;   // the data table's ".STR" lines after the export
    int tableFields = 0;                    // fields of the data table before
    // Characters of the new description lines that the description file's
    // code page (`descriptionCodePage`) cannot hold; written as "?".
    std::string unstorable;
    std::string descriptionCodePage;
    // "Add n and replace m variables?" with the names: at most the first
    // kQuestionNames of each list, then "and k more"; and the characters
    // the description file cannot hold.
    std::string Question() const;
    static constexpr std::size_t kQuestionNames = 12;
};
// `tableFields` are the data table's fields; `description` its ".STR" lines
// (empty when it has none).
// `descriptionCodePage` is the code page the description file is stored in
// (empty for a UTF-8 file): the export's own fields are recognised by their
// descriptions as stored.
AppendPlan PlanAppend(const KeywordExport& what, const std::vector<platform::DbfFieldDef>& tableFields,
                      const std::vector<std::string>& description, std::string_view descriptionCodePage = {});
// The same from the description file as stored (ReadTableDescription): the
// plan names the characters its code page cannot hold.
AppendPlan PlanTableAppend(const KeywordExport& what, const std::vector<platform::DbfFieldDef>& tableFields,
                           const StoredDescription& description);

// Appends the planned fields to the closed data table `table` and fills every
// keyword field: the count's values on its cases, 0 on the records that
// `initialise` marks (by record number; nullptr: every record) and that the
// count did not analyse. The widened table and the new description file are
// made under temporary names (the table checked); then both replace the old
// ones as one set (platform/FileSet), so that a failure or a kill at any
// moment leaves, after the next start's recovery, either the old table with
// its old description file or the new table with the new one. The memo file
// is not rewritten: widening keeps its block numbers. The description file
// keeps the bytes of the lines the export does not change; new lines are in
// the table's code page (see ReadTableDescription), characters it cannot
// hold giving DbfError unless the plan names them. Any failure (also
// a progress sink that throws) leaves the table and its description file as
// they were. `beforeReplaceStep` is passed to the set's replacement (tests).
void AppendKeywordFields(const std::filesystem::path& table, const AppendPlan& plan, ExportData kind,
                         const engine::CaseData& data, const std::vector<std::string>& keywords,
                         const std::vector<bool>* initialise = nullptr, const ExportProgress& progress = {},
                         const platform::files::StepHook& beforeReplaceStep = {});

// ---- the keyword-in-context table ------------------------------------------------------

// A KWIC table being written: created under a temporary name; rows are added
// list by list; Commit() puts it and its description file in place as one
// set. Dropped without Commit(), it leaves nothing. Texts are written in the
// table's code page; what it cannot hold is written as "?" and gathered in
// unstorable(), for the question before Commit().
class KwicTableWriter {
public:
    // DbfError when the table cannot be created. A crosstab variable named as
    // one of the six fields of every row is left out; the others get the
    // names CrosstabFieldNames gives. `codePage` is the table's (the data
    // table's, so that the host reads it as it reads its table).
    KwicTableWriter(std::filesystem::path file, std::vector<platform::DbfFieldDef> crosstab,
                    std::string codePage = "cp1252");
    ~KwicTableWriter();
    KwicTableWriter(const KwicTableWriter&) = delete;
    KwicTableWriter& operator=(const KwicTableWriter&) = delete;

    // One record per row of `list` in its shown order: CASENO, CATEGORY
    // (`category`), VARIABLE (the row's text field), BEFORE (its last 200
    // characters), KEYWORD, AFTER (its first 200 characters), and the crosstab
    // variables copied from the record of `host` (when given and open).
    void AddRows(const engine::KwicList& list, const std::string& category, platform::DbfTable* host);
    std::int64_t rows() const { return rows_; }
    // The characters of the rows so far that the code page cannot hold.
    const UnstorableTexts& unstorable() const { return unstorable_; }
    const std::string& codePage() const { return codePage_; }
    void Commit();

private:
    void put(int index, std::string_view utf8);

    std::filesystem::path file_;
    std::filesystem::path tmp_;
    std::string codePage_;
    UnstorableTexts unstorable_;
    std::vector<platform::DbfFieldDef> crosstab_;
    std::unique_ptr<platform::DbfTable> table_;
    std::int64_t rows_ = 0;
    bool committed_ = false;
};

// The last / first `n` characters of a UTF-8 text.
std::string LastChars(const std::string& text, std::size_t n);
std::string FirstChars(const std::string& text, std::size_t n);

} // namespace session
