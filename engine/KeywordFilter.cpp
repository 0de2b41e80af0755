#include "engine/KeywordFilter.h"

#include "engine/Lemmatizer.h"
#include "engine/RecordSource.h"
#include "engine/TextUtils.h"
#include "platform/DbfTable.h"
#include "platform/FileSet.h"

#include <exception>

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNotDeleted = "!DELETED()";

} // namespace

std::string FilterIndexCondition(bool caseFilterActive, std::string_view caseFilterText)
{
    if (!caseFilterActive || caseFilterText.empty()) return std::string(kNotDeleted);
    // The brackets keep the "AND" from binding to a part of an ".OR." in the
    // text; the start-up takes exactly this pair off again.
    return "(" + std::string(caseFilterText) + ") AND " + std::string(kNotDeleted);
}

std::string FilterIndexTag(const fs::path& table, bool caseFilterActive)
{
    if (!caseFilterActive) return "MAIN";
    std::string tag = table.stem().string();
    return tag.empty() ? std::string("MAIN") : tag;
}

std::string KeywordFilterDescription(const KeywordFilterChoice& choice)
{
    if (choice.FilterCode1.empty()) return {};
    std::string text = choice.FilterCode1;
    if (!choice.FilterCode2.empty()) {
        switch (choice.Combine) {
        case CodeBoolean::Or: text += " OR "; break;
        case CodeBoolean::And: text += " AND "; break;
        case CodeBoolean::Not: text += " NOT "; break;
        }
        text += choice.FilterCode2;
    }
    if (choice.DoNotContains) text = "NOT(" + text + ")";
    return text;
}

// ---------------------------------------------------------------- search sets

KeywordSearchSets::KeywordSearchSets(const KeywordFilterChoice& choice, bool categorization,
                                     const TN_StringList& DictionaryEntries, const TN_StringList* ExclusionWords,
                                     const TokenizerOptions& words, const TLemmatizer* lemmatizer)
    : choice_(choice), foldToUpper_(words.foldToUpper), tokenizer_(words, lemmatizer)
{
    // The keywords as typed are folded as the words and category names are.
    const std::string code1 = FoldCase(choice_.FilterCode1, foldToUpper_);
    const std::string code2 = FoldCase(choice_.FilterCode2, foldToUpper_);
    if (categorization) {
        for (int i = 0; i < DictionaryEntries.Count(); ++i) {
            const std::string& category = DictionaryEntries.GetItemText(i);
            if (!code1.empty() && category == code1) k1_.Add(DictionaryEntries[i]);
            if (!code2.empty() && category == code2) k2_.Add(DictionaryEntries[i]);
        }
    }
    // The keyword itself (a word when categorisation is off).
    if (!code1.empty()) k1_.Add(code1);
    if (!code2.empty()) k2_.Add(code2);
    lookup1_.build(k1_, tokenizer_);
    lookup2_.build(k2_, tokenizer_);
    if (ExclusionWords && !ExclusionWords->Empty()) exclusion_.emplace(*ExclusionWords, tokenizer_, false);
}

bool KeywordSearchSets::settled(bool found1, bool found2) const
{
    if (choice_.FilterCode2.empty()) return found1;
    switch (choice_.Combine) {
    case CodeBoolean::Or: return found1 || found2;
    case CodeBoolean::And: return found1 && found2;
    case CodeBoolean::Not: return found2; // keyword 2 decides against the record
    }
    return found1 && found2;
}

bool KeywordSearchSets::RecordMatchesFilter(const std::vector<std::string>& texts, TN_StringList* highlightForms)
{
    bool found1 = choice_.FilterCode1.empty();
    bool found2 = choice_.FilterCode2.empty();
    if (found1 && found2) return true;

    TokenizerState state; // brackets and braces start closed for each record
    for (const std::string& text : texts) {
        if (settled(found1, found2)) break;
        FoldInto(text, foldToUpper_, folded_);
        TextCursor cursor(folded_);
        std::string_view word;
        while (!settled(found1, found2) && tokenizer_.NextToken(cursor, state, word)) {
            ++wordsRead_;
            const std::string_view raw = tokenizer_.RawWord();
            const Lookahead ahead{cursor, state.brackets};
            if (exclusion_ && exclusion_->LookupWord(word, raw, &ahead, result_) >= 0) {
                // An excluded word or phrase never counts, nor do the words of the phrase.
                std::string_view skipped;
                for (int i = 1; i < result_.PhraseWordCount && tokenizer_.NextToken(cursor, state, skipped); ++i) {}
                continue;
            }
            if (!found1 && lookup1_.LookupWord(word, raw, &ahead, result_, highlightForms) >= 0) found1 = true;
            if (!found2 && lookup2_.LookupWord(word, raw, &ahead, result_, highlightForms) >= 0) found2 = true;
        }
    }

    bool result = found1;
    if (!choice_.FilterCode2.empty()) {
        switch (choice_.Combine) {
        case CodeBoolean::Or: result = found1 || found2; break;
        case CodeBoolean::And: result = found1 && found2; break;
        case CodeBoolean::Not: result = found1 && !found2; break;
        }
    }
    return choice_.DoNotContains ? !result : result;
}

// ---------------------------------------------------------------- the index

FilterResult ApplyKeywordFilter(platform::DbfTable& table, const fs::path& indexFile, const RecordFilter& filter,
                                const Options& options, const std::vector<std::string>& textFields,
                                const KeywordFilterLists& lists, RunControl& control,
                                const platform::files::StepHook& beforeStep)
{
    FilterResult result;
    const auto go = [&](int step) { return !beforeStep || beforeStep(step); };
    const std::string tag = FilterIndexTag(table.path(), filter.CaseFilterActive);
    const std::string condition = FilterIndexCondition(filter.CaseFilterActive, filter.CaseFilterText);
    const bool keywordFilter = !filter.Codes.FilterCode1.empty();

    table.closeIndexes();
    struct MeterOff {
        RunControl& control;
        ~MeterOff() { control.setProgress(0); }
    } meterOff{control};

    if (!keywordFilter) {
        table.createIndex(indexFile, {tag, "RECNO()", condition, false});
        table.setOrder(1);
        table.first();
        return result;
    }

    // The search sets, read as the count reads its words.
    const std::unique_ptr<TLemmatizer> lemmatizer = makeLemmatizer(options);
    KeywordSearchSets sets(filter.Codes, options.SubstitutionActive, lists.DictionaryEntries,
                           options.ExclusionActive ? &lists.ExclusionWords : nullptr, tokenizerOptions(options),
                           lemmatizer.get());
    const std::unique_ptr<platform::xbase::Expression> test =
        platform::xbase::Expression::parseCondition(condition, table);
    if (!test) throw platform::DbfError("Invalid expression: " + filter.CaseFilterText);

    // The new index is built beside the old one, which stays in force on disk
    // until the new one is complete: a run killed or failing part way leaves
    // the previous filter (and the next start removes the leftover).
    if (!go(0)) return result;
    const fs::path building = platform::files::temporarySibling(indexFile);
    // Unless it was moved in (or a test stops as if killed), the new file goes
    // again, closed first so that no later flush writes it back.
    struct Leftover {
        platform::DbfTable& table;
        fs::path file;
        ~Leftover()
        {
            if (file.empty()) return;
            if (std::uncaught_exceptions() > 0) try {
                    table.closeIndexes();
                } catch (...) {
                }
            std::error_code ec;
            fs::remove(file, ec);
        }
    } leftover{table, building};
    table.createIndex(building, {tag, "RECNO()", condition, true});
    table.setOrder(0); // every record, in physical order
    DbfRecordSource source(table, textFields, {});
    source.startRun(options);
    const RunScope scope(control); // a stop left from before is cleared; the Stop button shows
    const std::int64_t records = table.recordCount();
    std::vector<std::string> texts(textFields.size());
    bool stopped = false;
    std::int64_t n = 0;
    for (bool more = source.first(); more; more = source.skip(1)) {
        if (++n % 10 == 0 && control.step(static_cast<double>(n), static_cast<double>(records))) {
            stopped = true;
            break;
        }
        if (!test->test(table)) continue;
        for (std::size_t k = 0; k < texts.size(); ++k) source.recordText(static_cast<int>(k), texts[k]);
        if (sets.RecordMatchesFilter(texts, lists.HighlightForms)) table.addKey(tag);
    }

    if (stopped) {
        // A half-scanned index would filter silently by part of the table:
        // the case filter alone is put in force instead.
        table.closeIndexes();
        table.createIndex(indexFile, {tag, "RECNO()", condition, false});
        result.outcome = FilterOutcome::Stopped;
    } else {
        if (!go(1)) {
            leftover.file.clear(); // as a killed run leaves it
            return result;
        }
        table.closeIndexes(); // writes the keys to the new file
        if (!go(2)) {
            leftover.file.clear();
            return result;
        }
        leftover.file.clear();
        if (const auto moved = platform::files::commitReplace(building, indexFile); !moved.ok)
            throw platform::DbfError(moved.error);
        table.openIndex(indexFile);
        result.KeywordFilterText = KeywordFilterDescription(filter.Codes);
    }
    table.setOrder(1);
    table.first();
    return result;
}

// ---------------------------------------------------------------- status

RecordStatus RecordStatusText(std::int64_t keys, std::int64_t records, bool caseFilterActive,
                              std::string_view caseFilterText, std::string_view keywordFilterText)
{
    RecordStatus status;
    status.caption = std::to_string(keys) + "/" + std::to_string(records) + " records";
    if (caseFilterActive) {
        std::string text;
        if (!caseFilterText.empty() && !keywordFilterText.empty())
            text = std::string(caseFilterText) + " && " + std::string(keywordFilterText);
        else text = std::string(caseFilterText.empty() ? keywordFilterText : caseFilterText);
        if (!text.empty()) status.caption += " (" + text + ")";
    }
    status.hint = " " + ReplaceAll(status.caption, "&&", "&") + " ";
    return status;
}

} // namespace engine
