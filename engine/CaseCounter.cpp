#include "engine/CaseCounter.h"

#include "platform/Utf8Chars.h"

#include <algorithm>
#include <span>

namespace engine::counting {

CaseCounter::CaseCounter(const WalkSetup& setup, WordTable& words, RunControl& control, bool ownLookups)
    : s_(setup), o_(*setup.options), words_(words), control_(control)
{
    const TLemmatizer* lemmatizer = setup.lemmatizer;
    if (ownLookups && lemmatizer) {
        lemmatizerCopy_ = std::make_unique<TLemmatizer>(*lemmatizer);
        lemmatizer = lemmatizerCopy_.get();
    }
    tokenizer_ = std::make_unique<Tokenizer>(tokenizerOptions(o_), lemmatizer);
    dictionary_ = setup.dictionaryLookup;
    exclusion_ = setup.exclusionLookup;
    if (ownLookups) {
        dictionaryCopy_ = std::make_unique<WordLookup>(*setup.dictionaryLookup);
        dictionaryCopy_->setTokenizer(*tokenizer_);
        exclusionCopy_ = std::make_unique<WordLookup>(*setup.exclusionLookup);
        exclusionCopy_->setTokenizer(*tokenizer_);
        dictionary_ = dictionaryCopy_.get();
        exclusion_ = exclusionCopy_.get();
    }
    underscores_ = o_.ExcludeCName && !s_.allWords;
    allWords_ = s_.allWords;
    crossInfo_ = o_.CrossInfo;
    occurrence_ = o_.OccIndicator;
    batchAhead_ = !lemmatizer && !tokenizer_->skipsRegions();
    slots_.resize(words_.size());
    for (std::size_t id = 0; id < setup.keyword.size() && id < slots_.size(); ++id)
        slots_[id].keyword = setup.keyword[id];
}

std::uint32_t CaseCounter::intern(std::string_view word)
{
    const std::uint32_t id = words_.intern(word);
    if (id == slots_.size()) slots_.emplace_back();
    return id;
}

void CaseCounter::countedWords(std::vector<CountedWord>& out) const
{
    out.clear();
    out.reserve(counted_.size());
    for (const std::uint32_t id : counted_) {
        const CounterSlot& s = slots_[id];
        out.push_back({id, s.cases, s.last, s.freq});
    }
}

void CaseCounter::beginCase(std::int64_t recNo)
{
    recNo_ = recNo;
    wordNo_ = 0;
    tok_.startCase(); // counters to 1, bracket and brace states cleared
    caseWords_ = 0;
    ++totals_.cases;
    ++stamp_;
    if (entries_ == &caseEntries_) caseEntries_.clear();
    caseBegin_ = entries_->size();
    totals_.lastCaseWords = 0;
}

void CaseCounter::countField(int k, int fields, std::string_view raw)
{
    field_ = static_cast<std::uint16_t>(fields > 1 ? k + 1 : 0);
    // The text is folded before it is split (sixteen bytes at a time where
    // it is ASCII), so that the forms of a word met in the text are one
    // form: fewer to keep and look up. Stems are of folded words too.
    countText(FoldText(raw, o_.FoldToUpper, text_));
    totals_.lastCaseWords = caseWords_;
}

void CaseCounter::countText(std::string_view text)
{
    // Places in the text are kept in 32 bits; a field is read up to its
    // first 4 GB.
    text = text.substr(0, std::min<std::size_t>(text.size(), UINT32_MAX));
    WordSpan* const spans = spans_;
    std::uint32_t stemEnds[kBatch];
    TextCursor cursor(text);
    const TLemmatizer* lemmatizer = tokenizer_->lemmatizer();
    for (;;) {
        if (control_.stopRequested()) return;
        std::size_t n = 0;
        stems_.clear();
        if (!lemmatizer) {
            n = tokenizer_->NextWords(cursor, tok_, spans, kBatch);
        } else { // a stem lives in the tokenizer until its next word
            for (std::string_view stem; n < kBatch && !(stem = tokenizer_->NextWord(cursor, tok_)).empty(); ++n) {
                spans[n] = {static_cast<std::uint32_t>(tokenizer_->lastWordStart()),
                            static_cast<std::uint32_t>(tokenizer_->RawWord().size()),
                            tok_.brackets,
                            tok_.ParagraphNo,
                            tok_.SentenceNo,
                            tok_.SectionNo};
                stems_.append(stem);
                stemEnds[n] = static_cast<std::uint32_t>(stems_.size());
            }
        }
        if (n == 0) return;
        // The words stand in the text, or in stems_: bytes after them up to
        // the buffer's end may be read when a form is looked up.
        const char* const readable = lemmatizer ? stems_.data() + stems_.size() : text.data() + text.size();
        batchSize_ = n;
        Token* const tokens = batch_; // the batch stays until the next one
        std::string_view* const words = batchWords_;
        // The forms' slots are fetched for the whole batch before the first
        // is looked up, and the words' slots before the first is counted.
        const auto keyAll = [&](auto wordAt, auto keyOf) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::string_view w = words[i] = wordAt(i);
                Token& t = tokens[i];
                t.key = keyOf(w);
                forms_.prefetch(t.key.hash);
            }
        };
        const auto keys = [&](auto wordAt, const char* last) {
            // Words stand in order: when the last has sixteen bytes after
            // its start, every one has.
            if (readable - last >= 16)
                keyAll(wordAt, [](std::string_view w) { return FormTable<Form>::keyOfPadded(w); });
            else keyAll(wordAt, [readable](std::string_view w) { return FormTable<Form>::keyOf(w, readable); });
        };
        if (lemmatizer)
            keys(
                [&](std::size_t i) {
                    const std::uint32_t from = i ? stemEnds[i - 1] : 0;
                    return std::string_view(stems_.data() + from, stemEnds[i] - from);
                },
                stems_.data() + (n > 1 ? stemEnds[n - 2] : 0));
        else // a span lies in the text
            keys([&](std::size_t i) { return std::string_view(text.data() + spans[i].start, spans[i].length); },
                 text.data() + spans[n - 1].start);
        // Excluded words that start no phrase (kSkip: about half the words
        // of a usual text) need no more than to be counted as read; the
        // others are gathered, so that the loop that counts them neither
        // tests nor mispredicts the excluded ones.
        std::uint8_t live[kBatch];
        std::size_t m = 0;
        for (std::size_t i = 0; i < n; ++i) {
            Token& t = tokens[i];
            if (const Form* known = forms_.find(words[i], t.key)) [[likely]]
                t.form = *known;
            else t.form = newForm(words[i], t.key.hash);
            __builtin_prefetch(&slots_[t.form.word]);
            live[m] = static_cast<std::uint8_t>(i);
            m += t.form.kind != Form::kSkip;
        }
        // The words a phrase takes after its first are not counted as words
        // read, nor numbered. Progress is reported at every hundredth word
        // read, before the word is counted, excluded ones too.
        const std::int64_t firstWordNo = wordNo_;
        const std::int64_t firstCaseWords = caseWords_;
        const std::int64_t firstWords = totals_.words;
        std::size_t taken = 0;                       // of the batch, by phrases
        std::size_t next = 0;                        // the first word not taken
        std::size_t read = n;                        // the words of the batch gone through
        std::size_t reports = 0;                     // progress reports in the batch
        const auto readUpTo = [&](std::size_t end) { // the words before `end` are gone through
            const auto c = static_cast<std::int64_t>(end - taken);
            wordNo_ = firstWordNo + c;
            caseWords_ = firstCaseWords + c;
            totals_.words = firstWords + c;
        };
        // The word of the batch at which progress is reported next.
        const auto progressAt = [&] { return static_cast<std::size_t>(untilProgress_) + 100 * reports - 1 + taken; };
        std::size_t reportAt = progressAt();
        // Through the words gathered, or when none is excluded (as in a count
        // of all words) through the batch as it stands.
        const auto walk = [&](auto wordAt) {
            for (std::size_t j = 0; j <= m; ++j) {
                const std::size_t i = j < m ? wordAt(j) : n;
                if (i < next) continue;
                if (reportAt <= i && reportAt < n) [[unlikely]] {
                    bool stopped = false;
                    do {
                        readUpTo(reportAt + 1);
                        ++reports;
                        if (progress_) progress_();
                        if (reportAt < i && control_.stopRequested()) { // after an excluded word
                            read = reportAt + 1;
                            stopped = true;
                        }
                        reportAt = progressAt();
                    } while (!stopped && reportAt <= i && reportAt < n);
                    if (stopped) return;
                }
                if (i == n) return;
                wordNo_ = firstWordNo + static_cast<std::int64_t>(i + 1 - taken);
                const Form& f = tokens[i].form;
                if (f.kind == Form::kPlain) {
                    current_ = &spans[i];
                    addWord(f.word, 1.0, false, -1);
                } else if (f.kind == Form::kEntry) { // as processWord() does with it
                    current_ = &spans[i];
                    ++totals_.changed;
                    addWord(f.category, s_.entryWeight[static_cast<std::size_t>(f.dictionaryIndex)], f.categoryExcluded,
                            f.dictionaryIndex);
                } else {
                    const std::size_t t = processWord(i, text, cursor);
                    taken += t;
                    next = i + 1 + t;
                    reportAt = progressAt();
                }
                if (control_.stopRequested()) {
                    read = std::max(next, i + 1);
                    return;
                }
            }
        };
        if (m == n) walk([](std::size_t j) { return j; });
        else walk([&](std::size_t j) { return static_cast<std::size_t>(live[j]); });
        readUpTo(read);
        untilProgress_ += static_cast<int>(100 * reports) - static_cast<int>(read - taken);
        if (read < n) return;
    }
}

// Takes the further words of a matched phrase: from the batch, and from the
// text when the phrase runs past it. Returns the words taken from the batch.
std::size_t CaseCounter::consume(std::size_t at, int words, TextCursor& cursor)
{
    const std::size_t inBatch = std::min<std::size_t>(static_cast<std::size_t>(words), batchSize_ - 1 - at);
    current_ = &spans_[at + inBatch];
    std::string_view skipped;
    for (std::size_t k = inBatch; k < static_cast<std::size_t>(words); ++k) {
        if (!tokenizer_->NextToken(cursor, tok_, skipped)) break;
        WordSpan& last = spans_[batchSize_ - 1]; // the counters after the last word taken
        last.ParagraphNo = tok_.ParagraphNo;
        last.SentenceNo = tok_.SentenceNo;
        last.SectionNo = tok_.SectionNo;
        current_ = &last;
    }
    return inBatch;
}

Form CaseCounter::newForm(std::string_view token, std::uint64_t hash)
{
    // The text was folded before it was split (countField()), and so were
    // stems: the form is the word.
    Form f;
    f.word = intern(token);
    const std::string_view word = words_.text(f.word);
    LookupResult r;
    if (s_.exclusionOn) {
        f.exclusionIndex = exclusion_->LookupWord(word, r);
        f.exclusionPhrase = exclusion_->MayStartPhrase(word);
    }
    if (o_.SubstitutionActive) {
        f.dictionaryIndex = dictionary_->LookupWord(word, r);
        // A word with more overlaps than kept here (0xFFFF) is looked up every time.
        f.overlaps = static_cast<std::uint16_t>(std::min<std::size_t>(r.OverlapMatches.size(), 0xFFFF));
        f.dictionaryPhrase = dictionary_->MayStartPhrase(word);
    }
    // What the walk does with most words, worked out once.
    if (f.exclusionIndex >= 0 && !f.exclusionPhrase) {
        f.kind = Form::kSkip;
    } else if (f.dictionaryIndex < 0 && !f.dictionaryPhrase && !f.exclusionPhrase && !s_.dropUncoded) {
        f.kind = Form::kPlain;
    } else if (f.dictionaryIndex >= 0 && f.exclusionIndex < 0 && !f.exclusionPhrase && !f.dictionaryPhrase &&
               f.overlaps == 0) {
        // The usual entry: the category alone.
        const std::uint32_t category = s_.entryWord[static_cast<std::size_t>(f.dictionaryIndex)];
        f.categoryExcluded = s_.exclusionOn && categoryExcluded(category);
        f.category = category;
        f.kind = Form::kEntry;
    }
    return forms_.add(token, hash, f);
}

std::size_t CaseCounter::processWord(std::size_t at, std::string_view text, TextCursor& cursor)
{
    // Words repeat: each form was looked up once (newForm()), and is looked
    // up again only where a phrase may start with it.
    const std::string_view word = batchWords_[at];
    const WordSpan& span = spans_[at];
    const Form& f = batch_[at].form;
    const std::uint32_t id = f.word;
    current_ = &span;
    Lookahead ahead;
    const auto following = [&] {
        if (batchAhead_) { // the rest of the batch, then the text after it
            ahead.cursor = cursor;
            ahead.brackets = tok_.brackets;
            ahead.taken = std::span<const std::string_view>(batchWords_ + at + 1, batchSize_ - at - 1);
        } else {
            ahead.cursor = TextCursor(text);
            ahead.cursor.pos = span.start + span.length;
            ahead.brackets = span.brackets;
        }
        return &ahead;
    };

    if (s_.exclusionOn) {
        int found = f.exclusionIndex;
        int words = 1;
        if (f.exclusionPhrase && exclusion_->LookupPhrase(words_.text(id), word, following(), exclResult_)) {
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
        dictionary_->LookupWord(words_.text(id), dictResult_);
        overlaps = static_cast<int>(dictResult_.OverlapMatches.size());
    }
    if (f.dictionaryPhrase && dictionary_->LookupPhrase(words_.text(id), word, following(), dictResult_)) {
        dictIndex = dictResult_.index;
        words = dictResult_.PhraseWordCount;
        overlaps = static_cast<int>(dictResult_.OverlapMatches.size());
    }
    if (dictIndex < 0) {
        if (!s_.dropUncoded) addWord(id, 1.0, false, -1);
        return 0;
    }

    ++totals_.changed;
    const std::size_t taken = words > 1 ? consume(at, words - 1, cursor) : 0;
    // The word's category, then each further category of an overlap, each
    // tested against the exclusion list on its own.
    for (int index = dictIndex; index <= dictIndex + overlaps; ++index) {
        const std::uint32_t category = s_.entryWord[static_cast<std::size_t>(index)];
        addWord(category, s_.entryWeight[static_cast<std::size_t>(index)], s_.exclusionOn && categoryExcluded(category),
                index);
    }
    return taken;
}

std::uint32_t CaseCounter::underscored(std::uint32_t id)
{
    if (underscore_.size() <= id) underscore_.resize(slots_.size(), -1);
    if (underscore_[id] < 0) underscore_[id] = static_cast<std::int32_t>(intern("_" + std::string(words_.text(id))));
    return static_cast<std::uint32_t>(underscore_[id]);
}

bool CaseCounter::categoryExcluded(std::uint32_t id)
{
    std::int8_t& known = slots_[id].excluded;
    if (known < 0) {
        LookupResult r;
        known = exclusion_->LookupWord(words_.text(id), r) >= 0 ? 1 : 0;
    }
    return known == 1;
}

// Inlined into the loop over the words: it runs once per word counted.
[[gnu::always_inline]] inline void CaseCounter::addWord(std::uint32_t id, double weight, bool excluded, int dictIndex)
{
    CounterSlot* slot = &slots_[id];
    if (underscores_ && slot->keyword && dictIndex == -1) [[unlikely]] {
        id = underscored(id);
        slot = &slots_[id]; // (the slots may have moved)
    }
    if (excluded) {
        ++totals_.excluded;
        return;
    }
    ++totals_.nonExcluded;
    const auto recNo = static_cast<std::uint32_t>(recNo_);
    CounterSlot& s = *slot;
    if (s.stretch != stretch_) {
        s.stretch = stretch_;
        counted_.push_back(id);
        s.freq = weight;
        s.cases = 1;
        s.last = recNo;
    } else {
        s.freq += weight;
        if (s.last != recNo) s.cases += 1;
        s.last = recNo;
    }
    if (!allWords_ && !s.keyword) return;
    ++totals_.included;
    if (!crossInfo_) addCaseEntry(id, weight, s);
}

[[gnu::always_inline]] inline void CaseCounter::addCaseEntry(std::uint32_t id, double weight, CounterSlot& s)
{
    const std::uint32_t unit = occurrence_ == 0 ? 1u // by case, the usual choice
                                                : CaseUnitKey(occurrence_, current_->ParagraphNo, current_->SentenceNo,
                                                              current_->SectionNo, wordNo_);
    // Fields and units only grow within a case, so an entry with the same key
    // can only be the word's latest one.
    if (s.stamp == stamp_) {
        CaseEntry& e = (*entries_)[s.caseSlot];
        if (e.field == field_ && e.unit == unit) {
            e.weight += weight;
            return;
        }
    }
    s.stamp = stamp_;
    s.caseSlot = static_cast<std::uint32_t>(entries_->size());
    entries_->push_back({weight, id, unit, field_});
}
} // namespace engine::counting
