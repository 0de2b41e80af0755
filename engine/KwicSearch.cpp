/*
 * Runs a keyword-in-context search over every case, or a sample, of a record source and fills the
 * owner's KwicList. BuildKwicList refuses to start while another run is active, then creates a
 * Run. Its execute sets the context settings, then calls setUp to build the keyword set,
 * tokenizers, lookups and the empty list. It then walks the cases with visitCase and sorts the
 * list. For each text field of a case, searchField skips excluded words and other categories'
 * phrases and hands each keyword match to addOccurrence, which copies the field text into the list
 * once per field and reads the crosstab values once per case.
 */
#include "engine/KwicSearch.h"

#include "engine/CaseSample.h"
#include "engine/CountWords.h"
#include "engine/Lemmatizer.h"
#include "engine/RecordSource.h"
#include "engine/Tokenizer.h"
#include "engine/VarInfo.h"
#include "engine/WordLookup.h"

#include <memory>
#include <optional>

namespace engine {

std::string KwicUserKeyword(std::string_view typed, bool foldToUpper)
{
    // Runs of blanks collapse into one '_', as does a blank right after a typed '_'. Example: "new
    // york" becomes "new_york" before case folding.
    std::string word;
    for (const char c : TrimContext(typed)) {
        if (c == ' ') {
            if (word.empty() || word.back() != '_') word += '_';
        } else {
            word += c;
        }
    }
    return FoldCase(word, foldToUpper);
}

class KwicSearch::Run {
public:
    Run(KwicSearch& owner, const Options& o, RecordSource& source, const WordCounter& counter,
        const KwicRequest& request)
        : s_(owner), o_(o), src_(source), counter_(counter), req_(request), control_(owner.control_)
    {
    }

    KwicOutcome execute();

private:
    void setUp();
    bool visitCase();
    void searchField(int k);
    void skipWords(int words, TextCursor& cursor);
    void addOccurrence(int k, std::size_t start, std::string_view raw, int words, TextCursor& cursor);
    const std::string& categoryOf(int entry) const;
    bool overlapMatchesKeyword(const LookupResult& r) const;

    // s_ receives the keyword, times, context settings and list. The referenced source, counter,
    // request and control must outlive the Run.
    KwicSearch& s_;
    const Options& o_;
    RecordSource& src_;
    const WordCounter& counter_;
    const KwicRequest& req_;
    RunControl& control_;

    bool userDefined_ = false;
    bool included_ = false;
    std::string chosen_; // the chosen entry (or the typed word)
    std::unique_ptr<TLemmatizer> lemmatizer_;
    std::unique_ptr<Tokenizer> splitter_; // splits the text as it stands, without stemming
    std::unique_ptr<Tokenizer> reader_;   // folds and stems for the lookups
    TN_StringList keywords_{true};        // the keyword set: entries, patterns and phrases
    WordLookup keywordLookup_;
    std::optional<WordLookup> dictionary_;
    std::optional<WordLookup> exclusion_;
    // result_ is shared by every lookup and overwritten by each one.
    LookupResult result_;

    std::vector<bool> memo_;
    TokenizerState tok_;
    std::string text_;
    std::string folded_;
    std::string stem_;
    std::string stemFolded_;
    std::vector<std::string> values_;
    bool valuesRead_ = false;
    bool textKept_ = false; // the list holds the current field's text
    std::string keyword_;
    // position_ is the source's position when that is known, and otherwise a running count of the
    // cases visited.
    std::int64_t position_ = 0;
    // words_ counts tokens across the whole run; it drives event processing and the status
    // messages.
    std::int64_t words_ = 0;
    double progressStep_ = 100;
};

void KwicSearch::Run::setUp()
{
    userDefined_ = req_.List == KwicChoice::UserDefined;
    included_ = req_.List == KwicChoice::Included;
    lemmatizer_ = makeLemmatizer(o_, control_.decisions());
    const TokenizerOptions words = tokenizerOptions(o_);
    splitter_ = std::make_unique<Tokenizer>(words);
    reader_ = std::make_unique<Tokenizer>(words, lemmatizer_.get());

    // The keyword.
    if (userDefined_) {
        // With stemming on, KwicKeyword holds the stem of the typed word, so searchField can match
        // stemmed tokens against it.
        chosen_ = KwicUserKeyword(req_.Word, o_.FoldToUpper);
        s_.KwicKeyword = chosen_;
        if (lemmatizer_) s_.KwicKeyword = FoldCase(lemmatizer_->stem(lowerCase(chosen_)), o_.FoldToUpper);
    } else {
        chosen_ = req_.Word;
        s_.KwicKeyword = chosen_;
    }

    // The keyword set: the typed word or pattern; or the chosen entry and,
    // with categorisation, every dictionary entry of that category.
    const bool categorization = o_.SubstitutionActive;
    const TN_StringList& entries = counter_.DictionaryEntries;
    if (!chosen_.empty()) {
        // The chosen name itself is left out when an included-list search excludes category names
        // under categorisation. The fallback below still adds it if no dictionary entry belongs to
        // that category.
        if (userDefined_ || !(included_ && o_.ExcludeCName && categorization)) keywords_.Add(chosen_);
        if (!userDefined_ && categorization)
            for (int i = 0; i < entries.Count(); ++i)
                if (categoryOf(i) == chosen_) keywords_.Add(entries[i]);
        if (keywords_.Empty()) keywords_.Add(chosen_);
    }
    // The keywords are read with reader_, which folds and stems them in the same way as the tokens
    // they are compared with.
    keywordLookup_.build(keywords_, *reader_);
    if (categorization && !entries.Empty()) dictionary_.emplace(entries, *reader_, o_.Overlap);
    if (o_.ExclusionActive && !userDefined_ && !counter_.ExclusionWords.Empty())
        exclusion_.emplace(counter_.ExclusionWords, *reader_, false);

    // The list.
    std::vector<std::string> variables;
    for (const CrosstabField& f : src_.crosstabFields()) variables.push_back(f.name);
    // The names are padded with empty names, or cut, to the source's text field count so that
    // field indexes line up.
    std::vector<std::string> fields = req_.TextFields;
    fields.resize(static_cast<std::size_t>(src_.textFieldCount()));
    // This replaces any previous list. SetContext copies s_.Context, which execute must already
    // have set.
    s_.list_ = KwicList(std::move(variables), std::move(fields), words);
    s_.list_.SetContext(s_.Context);
    for (int k = 0; k < src_.textFieldCount(); ++k) memo_.push_back(src_.textFieldIsMemo(k));
}

const std::string& KwicSearch::Run::categoryOf(int entry) const
{
    const TN_StringList& entries = counter_.DictionaryEntries;
    const std::string& category = entries.GetItemText(entry);
    // An entry with no category text is its own category.
    return category.empty() ? entries[entry] : category;
}

bool KwicSearch::Run::overlapMatchesKeyword(const LookupResult& r) const
{
    if (!o_.Overlap) return false;
    for (const int m : r.OverlapMatches)
        if (categoryOf(m) == chosen_) return true;
    return false;
}

KwicOutcome KwicSearch::Run::execute()
{
    s_.StartTime = std::chrono::system_clock::now();
    RunScope scope(control_, req_.ShowProgress);
    s_.KwicReady = false;
    s_.KwicSortIndex = o_.KWICSort;
    s_.CountNumber = counter_.countNumber();
    // The delimiter is clamped to 0..4 and the window to 1..50 words before setUp copies the
    // settings into the list.
    s_.Context = {static_cast<KwicDelimiter>(std::clamp(o_.ContextDelimitor, 0, 4)), req_.ParagraphMarks,
                  std::clamp(o_.KwicWindowWords, 1, 50), o_.KwicWithinSentence};
    setUp();

    const std::int64_t records = src_.recordCount();
    // This is the percent per record; for example, 400 records give 0.25 per case.
    progressStep_ = records > 0 ? 100.0 / static_cast<double>(records) : 100.0;
    CaseSample sample(counter_.state.SampleSeed, o_.SkipSize);
    // With an empty keyword set no case is visited, and the result is an empty list.
    if (!keywords_.Empty()) walkCases(src_, o_.SampleOnly ? &sample : nullptr, [this] { return visitCase(); });

    const bool stopped = control_.stopRequested();
    s_.EndTime = std::chrono::system_clock::now();
    // An unknown sort item falls back to item 0, which orders by record number and then keyword.
    if (!s_.list_.Sort(s_.KwicSortIndex, req_.Descriptions)) s_.list_.Sort(0, req_.Descriptions);
    // A stopped run keeps its partial list but is not marked ready.
    s_.KwicReady = !stopped;
    control_.showInfo("Number of items: " + std::to_string(s_.list_.RowCount()));
    return stopped ? KwicOutcome::Stopped : KwicOutcome::Completed;
}

bool KwicSearch::Run::visitCase()
{
    const std::int64_t position = src_.position();
    const bool known = position > 0;
    // A position of 0 or less is treated as unknown and replaced by counting cases; the status
    // then says "CASE #" instead of "Case #".
    position_ = known ? position : position_ + 1;
    // The status is painted every 5th case (and whenever the position is unknown).
    if (req_.ShowProgress && (!known || position_ % 5 == 0)) {
        control_.showInfo((known ? "Case #" : "CASE #") + std::to_string(position_));
        control_.setProgress(progressStep_ * static_cast<double>(position_));
    }
    // Events are let through once per case so that a stop request can arrive.
    control_.processEvents();

    // Crosstab values are read lazily, once per case at its first occurrence, and the tokenizer
    // state is reset for each case.
    valuesRead_ = false;
    tok_.startCase();
    for (int k = 0; k < src_.textFieldCount() && !control_.stopRequested(); ++k) {
        src_.recordText(k, text_);
        searchField(k);
    }
    // Returning false ends the walk.
    return !control_.stopRequested();
}

void KwicSearch::Run::skipWords(int words, TextCursor& cursor)
{
    std::string_view skipped;
    // Stops early at the end of the text; a count of zero or less skips nothing.
    for (int i = 0; i < words; ++i)
        if (!splitter_->NextToken(cursor, tok_, skipped)) return;
}

void KwicSearch::Run::searchField(int k)
{
    // A field's text is copied into the list only at its first occurrence, so fields without hits
    // are never copied.
    textKept_ = false;
    TextCursor cursor(text_);
    std::string_view raw;
    while (!control_.stopRequested() && splitter_->NextToken(cursor, tok_, raw)) {
        // start is taken before the lookups advance the cursor, so it is the offset of the first
        // word of a match.
        const std::size_t start = splitter_->lastWordStart();
        FoldInto(raw, o_.FoldToUpper, folded_);
        std::string_view word = folded_;
        // Lookups compare the stem, upper-cased with FoldToUpper, while folded_ keeps the
        // unstemmed form.
        if (lemmatizer_) {
            lemmatizer_->GetStem(folded_, stem_);
            if (o_.FoldToUpper) {
                upperCaseInto(stem_, stemFolded_);
                word = stemFolded_;
            } else {
                word = stem_;
            }
        }
        if (++words_ % 100 == 0) control_.processEvents();
        if (words_ % 1000 == 0)
            control_.showInfo("CASE #" + std::to_string(position_) + " (" + std::to_string(words_) + " words)");

        // Lookahead lets a lookup try phrases against the words still ahead.
        const Lookahead ahead{cursor, tok_.brackets};
        // An excluded word (or phrase) is passed over as the count passes it over.
        if (exclusion_ && exclusion_->LookupWord(word, folded_, &ahead, result_) >= 0) {
            skipWords(result_.PhraseWordCount - 1, cursor);
            continue;
        }

        int index = keywordLookup_.LookupWord(word, folded_, &ahead, result_);
        int phraseWords = result_.PhraseWordCount;
        // A user-defined keyword that the lookup did not find still matches a token whose stem
        // equals KwicKeyword.
        if (index < 0 && userDefined_ && word == s_.KwicKeyword) {
            index = 0;
            phraseWords = 1;
        }
        // Only single-word hits of an included-list search are checked against the dictionary;
        // after this lookup, result_ holds the dictionary's result.
        if (index >= 0 && phraseWords == 1 && included_ && dictionary_) {
            // A word of the keyword that the dictionary gives to another
            // category here (as the start of a phrase, say) is not listed.
            const int entry = dictionary_->LookupWord(word, folded_, &ahead, result_);
            if (entry >= 0 && categoryOf(entry) != chosen_ && !overlapMatchesKeyword(result_)) {
                skipWords(result_.PhraseWordCount - 1, cursor);
                continue;
            }
        }
        if (index >= 0) {
            addOccurrence(k, start, raw, phraseWords, cursor);
        } else if (dictionary_ && dictionary_->LookupWord(word, folded_, &ahead, result_) >= 0) {
            // A phrase of another category is not searched word by word.
            skipWords(result_.PhraseWordCount - 1, cursor);
        }
    }
}

void KwicSearch::Run::addOccurrence(int k, std::size_t start, std::string_view raw, int words, TextCursor& cursor)
{
    keyword_.assign(raw);
    // end becomes the cursor position after the last phrase word read. If the text ends early, the
    // keyword holds fewer words.
    std::size_t end = cursor.pos;
    std::string_view next;
    for (int i = 1; i < words && splitter_->NextToken(cursor, tok_, next); ++i) {
        (keyword_ += ' ') += splitter_->RawWord();
        end = cursor.pos;
    }
    // The list keeps the field's text once and cuts the contexts from it
    // when a row is read.
    if (!textKept_) {
        // The start and end positions are offsets in text_, the same bytes the list copies here.
        s_.list_.BeginText(text_, memo_[static_cast<std::size_t>(k)]);
        textKept_ = true;
    }
    if (!valuesRead_) {
        const std::vector<CrosstabField>& fields = src_.crosstabFields();
        values_.resize(fields.size());
        for (std::size_t j = 0; j < fields.size(); ++j) {
            // Values are trimmed, and shown as their value labels when descriptions are given.
            std::string value(TrimContext(src_.crosstabValue(static_cast<int>(j))));
            values_[j] = req_.Descriptions ? req_.Descriptions->ValueToLabel(value, fields[j].name) : value;
        }
        valuesRead_ = true;
    }
    // recNo is the source's record number, not position_.
    s_.list_.AddOccurrence(src_.recNo(), k, start, end, keyword_, values_);
}

KwicSearch::KwicSearch(RunControl& control) : control_(control) {}

KwicOutcome KwicSearch::BuildKwicList(const Options& o, RecordSource& source, const WordCounter& counter,
                                      const KwicRequest& request)
{
    // A search asked for while one runs (from an event it lets through), or
    // while a count or any other run goes on, leaves the running one undisturbed.
    if (busy_ || counter.running() || control_.busy()) return KwicOutcome::NotRun;
    const BusyGuard busy(control_);
    busy_ = true;
    // Reset clears busy_ on every exit, including an exception thrown by the run.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{busy_};
    Run run(*this, o, source, counter, request);
    return run.execute();
}

} // namespace engine
