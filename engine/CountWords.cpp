#include "engine/CountWords.h"

#include "platform/Utf8Chars.h"

#include "engine/CaseSample.h"
#include "engine/FormTable.h"
#include "engine/Lemmatizer.h"
#include "engine/Tokenizer.h"
#include "engine/WordLookup.h"
#include "platform/Folders.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace engine {
namespace fs = std::filesystem;

std::string CaseKeyText(std::string_view Prefix, std::int64_t recNo, const std::vector<std::string>& crosstabValues,
                        int FieldNo, int textFieldCount)
{
    std::string key(Prefix);
    (key += '\t') += std::to_string(recNo);
    for (const std::string& v : crosstabValues) (key += '\t') += v;
    if (textFieldCount > 1) (key += '\t') += std::to_string(FieldNo);
    return key;
}

std::uint32_t CaseUnitKey(int occurrence, int paragraphNo, int sentenceNo, int sectionNo, std::int64_t wordNo)
{
    switch (occurrence) {
    case 1: return static_cast<std::uint32_t>(paragraphNo);
    case 2: return static_cast<std::uint32_t>(sentenceNo);
    case 3: return static_cast<std::uint32_t>(sectionNo);
    case 4: return static_cast<std::uint32_t>(wordNo);
    default: return 1;
    }
}

namespace {

bool fileExists(const std::string& name)
{
    if (name.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(platform::folders::resolveNoCase(name), ec);
}

// What the run counts per distinct word or category: WordList columns 1 to 3
// (a keyword's columns in KeywordList are the same, since every occurrence
// counted as a keyword is counted in WordList too), and where its entry of
// the current case stands. 32 bytes, so that counting touches one line.
struct WordSlot {
    double freq = 0;
    std::uint32_t cases = 0;
    std::uint32_t last = 0;    // record number of the last case
    std::int32_t order = -1;   // place of first insertion into WordList; -1: not in it
    std::int32_t keyword = -1; // slot in the keyword table; -1: no keyword
    std::uint32_t stamp = 0;   // the case in which caseSlot is valid
    std::uint32_t caseSlot = 0;
};

// What is needed of a word now and then.
struct WordNotes {
    std::int32_t underscore = -1; // "_" + the word, once needed
    std::int8_t excluded = -1;    // a category found in the exclusion list: -1 not yet known
    bool category = false;        // the item text of a dictionary entry
};

// A word as it stands in the text (a form: "The" and "THE" are two forms of
// THE), with what its lookups gave, worked out at its first occurrence
// without the text that follows it: the entry found (or -1), the number of
// its overlaps (the equal entries right after it), and whether a phrase may
// start with the word (then every occurrence is looked up with the text that
// follows it).
struct Form {
    std::uint32_t word = 0; // the folded word
    std::int32_t exclusionIndex = -1;
    std::int32_t dictionaryIndex = -1;
    std::uint16_t overlaps = 0;
    bool exclusionPhrase = false;
    bool dictionaryPhrase = false;
};

// A word taken from the text, with where the text and the counters stood
// after it. Words are taken a few dozen at a time, so that the memory their
// lookups need is fetched ahead.
struct Token {
    WordSpan span;         // in the text
    std::string_view word; // as taken: the text's own characters, or with stemming the stem
    std::uint64_t hash;
    Form form;
};

struct KeywordSlot {
    std::uint32_t word;
    int listIndex;   // its item in KeywordList when the run started; -1 for a word the run added
    double inserted; // column 4 of a word the run added
    bool kept = true;
};

// The entries holding "*", "?" or "_" (in matching order), those holding "_"
// and their first words (none when a first word holds a wildcard: it cannot
// be found by an exact search).
void splitPatterns(const TN_StringList& list, TN_StringList& patterns, TN_StringList& phrases, TN_StringList& heads,
                   bool& hasWildcards, bool& hasPhrases)
{
    patterns.Clear();
    phrases.Clear();
    phrases.SetSorted(false);
    heads.Clear();
    heads.SetSorted(false);
    hasWildcards = hasPhrases = false;
    bool wildHead = false;
    for (int i = 0; i < list.Count(); ++i) {
        const std::string& e = list[i];
        const bool wild = hasWildcard(e);
        const bool phrase = e.find('_') != std::string::npos;
        hasWildcards |= wild;
        if (wild || phrase) patterns.Add(e);
        if (phrase) {
            hasPhrases = true;
            phrases.Add(e);
            heads.Add(PhraseHead(e));
            wildHead |= hasWildcard(PhraseHead(e));
        }
    }
    if (wildHead) heads.Clear();
    phrases.SetSorted(true);
    heads.SetSorted(true);
    ReverseList(patterns);
}

} // namespace

// ---- one run ---------------------------------------------------------------------

class WordCounter::Run {
public:
    Run(WordCounter& owner, const Options& options, RecordSource& source)
        : w_(owner), o_(options), src_(source), control_(owner.control_), st_(owner.state)
    {
    }

    CountResult execute(const CountRequest& request);

private:
    void setUp();
    void countCase();
    void countText(std::string_view text);
    std::size_t processWord(std::size_t at, std::string_view text, TextCursor& cursor);
    std::size_t consume(std::size_t at, int words, TextCursor& cursor);
    void addWord(std::uint32_t id, double weight, bool excluded, int dictIndex);
    void addCaseEntry(std::uint32_t id, double weight);
    bool categoryExcluded(std::uint32_t id);
    // Folds a form met for the first time and looks it up.
    Form newForm(std::string_view token, std::uint64_t hash);
    std::uint32_t intern(std::string_view word);
    void wordProgress();
    void trimKeywords();
    void makeLists();
    void closingSteps();

    WordCounter& w_;
    Options o_;
    RecordSource& src_;
    RunControl& control_;
    CountState& st_;
    CaseStore* store_ = nullptr;

    std::unique_ptr<TLemmatizer> lemmatizer_;
    std::unique_ptr<Tokenizer> tokenizer_;
    WordLookup dictionary_;
    WordLookup exclusion_;
    LookupResult dictResult_;
    LookupResult exclResult_;
    bool exclusionOn_ = false;
    bool allWords_ = false;

    std::vector<WordSlot, HugePageAllocator<WordSlot>> slots_;
    std::vector<WordNotes> notes_;
    FormTable<Form> forms_;
    std::string folded_;
    std::vector<KeywordSlot> keywords_;
    std::vector<std::uint32_t> wordListIds_; // in order of first insertion
    std::vector<std::uint32_t> entryWord_;   // category of each dictionary entry
    std::vector<double> entryWeight_;

    TokenizerState tok_;
    std::vector<Token> batch_;
    std::string stems_;
    const Token* current_ = nullptr; // the token whose counters give the unit key
    std::vector<CaseEntry> caseEntries_;
    std::vector<std::string> values_;
    std::string raw_;
    std::string text_;
    std::int64_t recNo_ = 0;
    std::int64_t caseNumber_ = 0;
    std::int64_t wordNo_ = 0;
    std::uint16_t field_ = 0;
    std::uint32_t stamp_ = 0;
    double progressStep_ = 100;
    bool listsMade_ = false;
    bool dropUncoded_ = false; // "Don't process uncoded words" with categorisation
    int untilProgress_ = 100;  // words until the next progress report
};

CountResult WordCounter::Run::execute(const CountRequest& request)
{
    RunScope scope(control_); // Stop button shown; the command buttons come back at the end, whatever happens
    const std::uint64_t startedAt = control_.changeNumber();

    // Switches and lemmatizer.
    if (o_.StemmingActive) {
        const fs::path rules = platform::folders::programFolder() / "Proof" / (o_.StemmingList.text() + ".lem");
        lemmatizer_ = std::make_unique<TLemmatizer>(rules.string());
        if (!lemmatizer_->Usable) lemmatizer_.reset();
    }

    // Counters.
    st_ = CountState{};
    exclusionOn_ = o_.ExclusionActive;

    // Per-case storage.
    w_.memoryStore_.clear();
    if (w_.diskStore_) w_.diskStore_->clear();
    w_.words_.clear();
    if (o_.WorkOnDisk) {
        if (!w_.diskStore_) w_.diskStore_ = std::make_unique<DiskCaseStore>(w_.workFolder());
        store_ = w_.diskStore_.get();
    } else {
        store_ = &w_.memoryStore_;
    }
    w_.store_ = store_;
    try {
        store_->beginRun(w_.words_, src_.textFieldCount(), src_.crosstabFields(), src_.codePage());
    } catch (const std::exception& e) {
        RunControl::showError("Unable to create " + (w_.workFolder() / "WORDREC.DBF").string() + "\n" + e.what());
        store_->clear();
        return CountResult::NotRun;
    }

    // Lists.
    w_.WordList.Clear();
    w_.WordList.SetSorted(true);
    if (request.buildDictionary) {
        if (!request.buildDictionary(o_)) control_.requestStop();
    } else if (!o_.SubstitutionActive) {
        w_.KeywordList.Clear(); // no categories: every word counts
    }
    w_.KeywordList.SetSorted(true);
    allWords_ = w_.KeywordList.Empty() || o_.ForceInclude;
    if (request.FirstField == -1) {
        store_->clear();
        return CountResult::NotRun;
    }
    st_.StartTime = std::chrono::system_clock::now();
    src_.startRun(o_);

    try {
        setUp();
        progressStep_ = src_.recordCount() > 0 ? 100.0 / static_cast<double>(src_.recordCount()) : 100.0;
        st_.SampleSeed = request.sampleSeed.value_or(CaseSample::clockSeed());
        CaseSample sample(st_.SampleSeed, o_.SkipSize);
        if (!control_.stopRequested())
            walkCases(src_, o_.SampleOnly ? &sample : nullptr, [this] {
                countCase();
                return !control_.stopRequested();
            });

        const bool stopped = control_.stopRequested();
        forms_ = {}; // the form cache serves the walk only: its memory goes before the lists are made
        if (!stopped) trimKeywords();
        makeLists();
        if (!stopped) {
            control_.showInfo("Sorting word list");
            SortWordList(w_.WordList, w_.KeywordList, o_.SortWordList);
            control_.countCompleted(startedAt);
            if (allWords_ && !o_.CrossInfo) {
                control_.showInfo("Cleaning word list");
                std::vector<bool> keep(slots_.size());
                for (const KeywordSlot& k : keywords_) keep[k.word] = k.kept;
                store_->keepOnly(std::move(keep));
            }
        }
    } catch (...) {
        try {
            closingSteps();
        } catch (...) {
            // the first error is the one to report
        }
        throw;
    }
    closingSteps();
    return control_.stopRequested() ? CountResult::Stopped : CountResult::Completed;
}

void WordCounter::Run::setUp()
{
    // Pattern lists, for the parts of the program that read them.
    splitPatterns(w_.DictionaryEntries, w_.WildcardEntries, w_.PhraseEntries, w_.PhraseHeads, st_.DictHasWildcards,
                  st_.DictHasPhrases);
    w_.BuildExclusionPatterns();

    // Lookups.
    tokenizer_ = std::make_unique<Tokenizer>(tokenizerOptions(o_), lemmatizer_.get());
    dictionary_.build(w_.DictionaryEntries, *tokenizer_, o_.Overlap);
    exclusion_.build(w_.ExclusionWords, *tokenizer_, false);
    exclusionOn_ = exclusionOn_ && !w_.ExclusionWords.Empty();
    dropUncoded_ = o_.UncodedInfo && o_.SubstitutionActive;

    // Categories of the entries, and the keywords the dictionary made.
    const TN_StringList& entries = w_.DictionaryEntries;
    entryWord_.resize(static_cast<std::size_t>(entries.Count()));
    entryWeight_.resize(entryWord_.size());
    for (int i = 0; i < entries.Count(); ++i) {
        const std::string& category = entries.GetItemText(i);
        const std::uint32_t id = intern(category.empty() ? entries[i] : category);
        notes_[id].category = true;
        entryWord_[static_cast<std::size_t>(i)] = id;
        entryWeight_[static_cast<std::size_t>(i)] = entries.GetField(i, 1);
    }
    const TN_StringList& kw = w_.KeywordList;
    keywords_.reserve(static_cast<std::size_t>(kw.Count()));
    for (int i = 0; i < kw.Count(); ++i) {
        const std::uint32_t id = intern(kw[i]);
        slots_[id].keyword = static_cast<std::int32_t>(keywords_.size());
        keywords_.push_back({id, i, 0});
    }
}

std::uint32_t WordCounter::Run::intern(std::string_view word)
{
    const std::uint32_t id = w_.words_.intern(word);
    if (id == slots_.size()) {
        slots_.emplace_back();
        notes_.emplace_back();
    }
    return id;
}

void WordCounter::Run::countCase()
{
    recNo_ = src_.recNo();
    const std::int64_t position = src_.position();
    caseNumber_ = position > 0 ? position : caseNumber_ + 1;
    const int crosstab = static_cast<int>(src_.crosstabFields().size());
    values_.resize(static_cast<std::size_t>(crosstab));
    for (int j = 0; j < crosstab; ++j) values_[static_cast<std::size_t>(j)] = src_.crosstabValue(j);

    wordNo_ = 0;
    tok_.startCase(); // counters to 1, bracket and brace states cleared
    st_.CaseWordCount = 0;
    if (caseNumber_ % 10 == 0) {
        control_.setProgress(progressStep_ * static_cast<double>(caseNumber_));
        control_.processEvents();
    }
    ++st_.CaseCount;
    ++stamp_;
    caseEntries_.clear();

    const int fields = src_.textFieldCount();
    for (int k = 0; k < fields && !control_.stopRequested(); ++k) {
        field_ = static_cast<std::uint16_t>(fields > 1 ? k + 1 : 0);
        src_.recordText(k, raw_);
        // The text is folded before it is split (sixteen bytes at a time
        // where it is ASCII), so that the forms of a word met in the text are
        // one form: fewer to keep and look up. Stems are of folded words too.
        if (o_.FoldToUpper) upperCaseInto(raw_, text_);
        countText(o_.FoldToUpper ? text_ : raw_);
    }

    if (!o_.CrossInfo) store_->addCase(recNo_, static_cast<int>(st_.CaseWordCount), values_, caseEntries_);
}

void WordCounter::Run::wordProgress()
{
    untilProgress_ = 100;
    if (control_.view())
        control_.showInfo("Words processed: " + std::to_string(st_.WordsProcessed) + "  Case #" +
                          std::to_string(caseNumber_) + " ");
    control_.processEvents();
    control_.setProgress(progressStep_ * static_cast<double>(caseNumber_));
}

void WordCounter::Run::countText(std::string_view text)
{
    // Places in the text are kept in 32 bits; a field is read up to its
    // first 4 GB.
    text = text.substr(0, std::min<std::size_t>(text.size(), UINT32_MAX));
    constexpr std::size_t kBatch = 128;
    WordSpan spans[kBatch];
    std::uint32_t stemEnds[kBatch];
    TextCursor cursor(text);
    for (;;) {
        if (control_.stopRequested()) return;
        std::size_t n = 0;
        stems_.clear();
        if (!lemmatizer_) {
            n = tokenizer_->NextWords(cursor, tok_, spans, kBatch);
        } else { // a stem lives in the tokenizer until its next word
            for (std::string_view stem; n < kBatch && !(stem = tokenizer_->NextWord(cursor, tok_)).empty(); ++n) {
                spans[n] = {static_cast<std::uint32_t>(tokenizer_->lastWordStart()),
                            static_cast<std::uint32_t>(tokenizer_->RawWord().size()), tok_.brackets, tok_.ParagraphNo,
                            tok_.SentenceNo, tok_.SectionNo};
                stems_.append(stem);
                stemEnds[n] = static_cast<std::uint32_t>(stems_.size());
            }
        }
        if (n == 0) return;
        // The words stand in the text, or in stems_: bytes after them up to
        // the buffer's end may be read when a form is looked up.
        const char* const readable = lemmatizer_ ? stems_.data() + stems_.size() : text.data() + text.size();
        batch_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            Token& t = batch_[i];
            t.span = spans[i];
            if (lemmatizer_) {
                const std::uint32_t from = i ? stemEnds[i - 1] : 0;
                t.word = std::string_view(stems_).substr(from, stemEnds[i] - from);
            } else {
                t.word = std::string_view(text.data() + t.span.start, t.span.length); // a span lies in the text
            }
            const Form* known = forms_.find(t.word, readable, t.hash);
            t.form = known ? *known : newForm(t.word, t.hash);
            __builtin_prefetch(&slots_[t.form.word]);
        }
        for (std::size_t i = 0; i < batch_.size(); ++i) {
            ++wordNo_;
            ++st_.CaseWordCount;
            ++st_.WordsProcessed;
            if (--untilProgress_ == 0) wordProgress();
            // Most words are plainly excluded, or plainly no dictionary entry.
            const Form& f = batch_[i].form;
            if (f.exclusionIndex >= 0 && !f.exclusionPhrase) {
            } else if (f.dictionaryIndex < 0 && !f.dictionaryPhrase && !f.exclusionPhrase && !dropUncoded_) {
                current_ = &batch_[i];
                addWord(f.word, 1.0, false, -1);
            } else {
                i += processWord(i, text, cursor);
            }
            if (control_.stopRequested()) return;
        }
    }
}

// Takes the further words of a matched phrase: from the batch, and from the
// text when the phrase runs past it. Returns the words taken from the batch.
std::size_t WordCounter::Run::consume(std::size_t at, int words, TextCursor& cursor)
{
    const std::size_t inBatch = std::min<std::size_t>(static_cast<std::size_t>(words), batch_.size() - 1 - at);
    current_ = &batch_[at + inBatch];
    std::string_view skipped;
    for (std::size_t k = inBatch; k < static_cast<std::size_t>(words); ++k) {
        if (!tokenizer_->NextToken(cursor, tok_, skipped)) break;
        WordSpan& last = batch_.back().span; // the counters after the last word taken
        last.ParagraphNo = tok_.ParagraphNo;
        last.SentenceNo = tok_.SentenceNo;
        last.SectionNo = tok_.SectionNo;
        current_ = &batch_.back();
    }
    return inBatch;
}

Form WordCounter::Run::newForm(std::string_view token, std::uint64_t hash)
{
    if (o_.FoldToUpper) upperCaseInto(token, folded_);
    else folded_.assign(token);
    Form f;
    f.word = intern(folded_);
    const std::string_view word = w_.words_.text(f.word);
    LookupResult r;
    if (exclusionOn_) {
        f.exclusionIndex = exclusion_.LookupWord(word, r);
        f.exclusionPhrase = exclusion_.MayStartPhrase(word);
    }
    if (o_.SubstitutionActive) {
        f.dictionaryIndex = dictionary_.LookupWord(word, r);
        // A word with more overlaps than kept here (0xFFFF) is looked up every time.
        f.overlaps = static_cast<std::uint16_t>(std::min<std::size_t>(r.OverlapMatches.size(), 0xFFFF));
        f.dictionaryPhrase = dictionary_.MayStartPhrase(word);
    }
    return forms_.add(token, hash, f);
}

std::size_t WordCounter::Run::processWord(std::size_t at, std::string_view text, TextCursor& cursor)
{
    // Words repeat: each form was folded and looked up once (newForm()), and is
    // looked up again only where a phrase may start with it.
    const Token& token = batch_[at];
    const Form& f = token.form;
    const std::uint32_t id = f.word;
    current_ = &token;
    Lookahead ahead;
    const auto following = [&] {
        ahead.cursor = TextCursor(text);
        ahead.cursor.pos = token.span.start + token.span.length;
        ahead.brackets = token.span.brackets;
        return &ahead;
    };

    if (exclusionOn_) {
        int found = f.exclusionIndex;
        int words = 1;
        if (f.exclusionPhrase &&
            exclusion_.LookupPhrase(w_.words_.text(id), token.word, following(), exclResult_)) {
            found = exclResult_.index;
            words = exclResult_.PhraseWordCount;
        }
        if (found >= 0) return words > 1 ? consume(at, words - 1, cursor) : 0;
    }

    // The entry found, the words it takes, and its overlaps: the equal entries
    // right after it.
    int dictIndex = f.dictionaryIndex;
    int words = 1;
    int overlaps = f.overlaps;
    if (f.overlaps == 0xFFFF) { // more overlaps than a form keeps
        dictionary_.LookupWord(w_.words_.text(id), dictResult_);
        overlaps = static_cast<int>(dictResult_.OverlapMatches.size());
    }
    if (f.dictionaryPhrase &&
        dictionary_.LookupPhrase(w_.words_.text(id), token.word, following(), dictResult_)) {
        dictIndex = dictResult_.index;
        words = dictResult_.PhraseWordCount;
        overlaps = static_cast<int>(dictResult_.OverlapMatches.size());
    }
    if (dictIndex < 0) {
        if (!dropUncoded_) addWord(id, 1.0, false, -1);
        return 0;
    }

    ++st_.ChangedCount;
    const std::size_t taken = words > 1 ? consume(at, words - 1, cursor) : 0;
    // The word's category, then each further category of an overlap, each
    // tested against the exclusion list on its own.
    for (int index = dictIndex; index <= dictIndex + overlaps; ++index) {
        const std::uint32_t category = entryWord_[static_cast<std::size_t>(index)];
        addWord(category, entryWeight_[static_cast<std::size_t>(index)], exclusionOn_ && categoryExcluded(category),
                index);
    }
    return taken;
}

bool WordCounter::Run::categoryExcluded(std::uint32_t id)
{
    std::int8_t& known = notes_[id].excluded;
    if (known < 0) {
        LookupResult r;
        known = exclusion_.LookupWord(w_.words_.text(id), r) >= 0 ? 1 : 0;
    }
    return known == 1;
}

// Inlined into the loop over the words: it runs once per word counted.
[[gnu::always_inline]] inline void WordCounter::Run::addWord(std::uint32_t id, double weight, bool excluded, int dictIndex)
{
    int k = slots_[id].keyword;
    if (o_.ExcludeCName && k >= 0 && dictIndex == -1 && !allWords_) {
        // A text word spelled like a category is counted apart from the category.
        if (notes_[id].underscore < 0) {
            const std::uint32_t under = intern("_" + std::string(w_.words_.text(id)));
            notes_[id].underscore = static_cast<std::int32_t>(under);
        }
        id = static_cast<std::uint32_t>(notes_[id].underscore);
        k = slots_[id].keyword;
    }
    if (excluded) {
        ++st_.ExcludedCount;
        return;
    }
    st_.NonExcludedTotal += 1;
    const auto recNo = static_cast<std::uint32_t>(recNo_);
    WordSlot& s = slots_[id];
    if (s.order < 0) {
        s.order = static_cast<std::int32_t>(wordListIds_.size());
        wordListIds_.push_back(id);
        s.freq = weight;
        s.cases = 1;
        s.last = recNo;
    } else {
        s.freq += weight;
        if (s.last != recNo) s.cases += 1;
        s.last = recNo;
    }
    if (!allWords_ && k < 0) return;
    if (k < 0) {
        s.keyword = static_cast<std::int32_t>(keywords_.size());
        keywords_.push_back({id, -1, static_cast<double>(keywords_.size())});
    }
    st_.IncludedTotal += 1;
    if (!o_.CrossInfo) addCaseEntry(id, weight);
}

[[gnu::always_inline]] inline void WordCounter::Run::addCaseEntry(std::uint32_t id, double weight)
{
    const std::uint32_t unit =
        o_.OccIndicator == 0 ? 1u // by case, the usual choice
                             : CaseUnitKey(o_.OccIndicator, current_->span.ParagraphNo, current_->span.SentenceNo,
                                           current_->span.SectionNo, wordNo_);
    WordSlot& s = slots_[id];
    // Fields and units only grow within a case, so an entry with the same key
    // can only be the word's latest one.
    if (s.stamp == stamp_) {
        CaseEntry& e = caseEntries_[s.caseSlot];
        if (e.field == field_ && e.unit == unit) {
            e.weight += weight;
            return;
        }
    }
    s.stamp = stamp_;
    s.caseSlot = static_cast<std::uint32_t>(caseEntries_.size());
    caseEntries_.push_back({weight, id, unit, field_});
}

void WordCounter::Run::trimKeywords()
{
    const auto value = [this](const KeywordSlot& k, bool byFrequency) {
        const WordSlot& s = slots_[k.word];
        return byFrequency ? s.freq : s.cases;
    };
    if (!o_.SubstitutionActive || o_.ForceInclude) {
        control_.showInfo("Adjusting word list");
        for (KeywordSlot& k : keywords_)
            if (value(k, o_.MinStatF) < o_.MinStat && !notes_[k.word].category) k.kept = false;
    }
    control_.showInfo("Removing words");
    for (KeywordSlot& k : keywords_) {
        if (o_.ForceExclude ? value(k, o_.MinStatF2) < o_.MinStat2 : slots_[k.word].freq == 0) k.kept = false;
    }
}

void WordCounter::Run::makeLists()
{
    // The word list, in the order the words were met, then sorted.
    std::vector<std::pair<std::string_view, ItemRecord>> items;
    items.reserve(wordListIds_.size());
    for (const std::uint32_t id : wordListIds_) {
        const WordSlot& s = slots_[id];
        ItemValues v;
        v.Field = {s.freq, static_cast<double>(s.cases), static_cast<double>(s.last), static_cast<double>(s.order), 0, 0};
        items.emplace_back(w_.words_.text(id), v);
    }
    TN_StringList words(false);
    words.AddObjects(std::move(items));
    words.SetSorted(true);
    w_.WordList = std::move(words);

    // The keywords kept: the dictionary's with their counts, then the words
    // the run added.
    const TN_StringList& old = w_.KeywordList;
    items.clear();
    for (const KeywordSlot& k : keywords_) {
        if (!k.kept) continue;
        ItemRecord record = ItemValues{};
        if (k.listIndex >= 0 && !std::holds_alternative<std::monostate>(old.Objects(k.listIndex)))
            record = old.Objects(k.listIndex);
        double* columns = nullptr;
        if (auto* v = std::get_if<ItemValues>(&record)) columns = v->Field.data();
        else columns = std::get<ItemTypeS>(record).Field.data();
        const WordSlot& s = slots_[k.word];
        columns[0] = s.freq;
        columns[1] = s.cases;
        columns[2] = s.last;
        if (k.listIndex < 0) columns[3] = k.inserted;
        items.emplace_back(w_.words_.text(k.word), std::move(record));
    }
    TN_StringList keywords(false);
    keywords.AddObjects(std::move(items));
    keywords.SetSorted(true);
    w_.KeywordList = std::move(keywords);
    listsMade_ = true;
}

void WordCounter::Run::closingSteps()
{
    if (!listsMade_) makeLists();
    st_.TreeButtonEnabled = !(st_.CaseCount >= 10000 && w_.KeywordList.Count() >= 10000);
    st_.EndTime = std::chrono::system_clock::now();
    control_.setProgress(0);
    w_.FillFrequencyGrid(o_);
    lemmatizer_.reset();
    store_->endRun(); // the work table and its index "ONWORDS"
    control_.processEvents();
}

// ---- the counter -------------------------------------------------------------------

WordCounter::WordCounter(RunControl& control) : control_(control) {}

WordCounter::~WordCounter() = default;

const CaseData& WordCounter::CaseRecords() const { return *store_; }

fs::path WordCounter::workFolder() const
{
    if (workFolder_.empty()) {
        // A folder of this counter's own in the run's private temporary
        // folder: another instance, or another counter, never shares it.
        static std::atomic<unsigned> next{0};
        workFolder_ = platform::folders::tempFolder() / ("work" + std::to_string(next++));
        std::error_code ec;
        fs::create_directories(workFolder_, ec);
    }
    return workFolder_;
}

void WordCounter::FillFrequencyGrid(const Options& options)
{
    const FrequencyInput in{WordList,
                            KeywordList,
                            options.Show,
                            static_cast<double>(state.WordsProcessed),
                            static_cast<double>(state.CaseCount),
                            state.elapsedSeconds(),
                            FrequencyFormats::withDecimals(options.PctDecimals, options.FreqDecimals)};
    FrequencyTotals totals;
    grid_ = engine::FillFrequencyGrid(in, totals);
    state.NonExcludedTotal = totals.NonExcludedTotal;
    state.IncludedTotal = totals.IncludedTotal;
    state.DistinctWordCount = totals.DistinctWordCount;
    control_.showInfo(grid_.status);
}

void WordCounter::BuildExclusionPatterns()
{
    splitPatterns(ExclusionWords, ExclusionPatterns, ExclusionPhrases, ExclusionPhraseHeads, state.ExclHasWildcards,
                  state.ExclHasPhrases);
}

CountResult WordCounter::CountWords(Options& options, RecordSource& source, const CountRequest& request)
{
    if (running_) return CountResult::NotRun; // a page change while counting starts no second run
    running_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{running_};

    if (!fileExists(options.ChangeL)) options.SubstitutionActive = false;
    if (!fileExists(options.ExclusionL)) options.ExclusionActive = false;
    Run run(*this, options, source);
    return run.execute(request);
}

} // namespace engine
