#include "CountTestSupport.h"

#include "engine/CaseData.h"
#include "engine/CountWords.h"
#include "foundation/WordList.h"
#include "platform/DbfIndex.h"
#include "platform/DbfTable.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <tuple>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Four cases of two text fields and one crosstab variable (named like a field
// of the work table), a record the case filter leaves out, and one whose
// variable is missing.
fs::path makeSurvey(const fs::path& dir)
{
    const fs::path file = dir / "SURVEY.DBF";
    platform::DbfTable::create(file, {{"TITLE", 'C', 60, 0}, {"BODY", 'M', 10, 0}, {"FREQ", 'N', 5, 1}});
    platform::DbfTable t;
    t.open(file);
    const struct {
        const char* title;
        const char* body;
        const char* freq;
    } rows[] = {
        {"The cat sat.", "A dog. A cat!\r\nNew paragraph, new cat", "1.5"},
        {"Pneumonoultramicroscopicsilicovolcanoconiosis is long", "", "2"},
        {"skipped words", "never counted", "9"},
        {"no value", "for the variable", ""},
        {"cat cat", "dog", "3"},
        {"Éclair éclair", "Ça va", "12.5"},
    };
    for (const auto& r : rows) {
        t.append();
        t.setText("TITLE", r.title);
        t.setText("BODY", r.body);
        t.setText("FREQ", r.freq);
        t.post();
    }
    t.go(3);
    t.deleteRecord();
    t.close();
    return file;
}

struct Storage : ::testing::Test {
    RunControl control;
    WordCounter counter{control};
    Options options;
    fs::path dir = counttest::freshFolder("casedata");
    platform::DbfTable table;

    Storage()
    {
        counter.setWorkFolder(dir);
        table.open(makeSurvey(dir));
        table.createIndex(dir / "SURVEY.IDX", {"MAIN", "RECNO()", "!DELETED()"});
        options.OccIndicator = 1; // same paragraph
    }

    std::vector<std::string> countItems(bool onDisk, int minStat)
    {
        options.WorkOnDisk = onDisk;
        options.MinStat = minStat;
        DbfRecordSource source(table, {"TITLE", "BODY"}, {"FREQ"});
        EXPECT_EQ(counter.CountWords(options, source, {}), CountResult::Completed);
        std::vector<std::string> out;
        const CaseData& data = counter.CaseRecords();
        data.forEachCase([&](const CaseView& c) {
            out.push_back(data.headerText(c) + " = " + std::to_string(c.wordCount));
            for (const CaseEntry& e : c.entries) out.push_back(data.entryText(c, e) + " = " + std::to_string(e.weight));
            return true;
        });
        return out;
    }
};

} // namespace

TEST_F(Storage, MemoryAndDiskHoldTheSameEntries)
{
    for (const int minStat : {1, 2}) {
        SCOPED_TRACE(minStat);
        const std::vector<std::string> memory = countItems(false, minStat);
        const double catFrequency = counter.KeywordFrequency("CAT", 0);
        const double catEntries = counter.KeywordFrequency("CAT", 1);
        const std::vector<std::string> disk = countItems(true, minStat);
        EXPECT_EQ(memory, disk);
        EXPECT_EQ(counter.KeywordFrequency("CAT", 0), catFrequency);
        EXPECT_EQ(counter.KeywordFrequency("CAT", 1), catEntries);
        EXPECT_EQ(catFrequency, 5);
        EXPECT_EQ(catEntries, 4); // record 1: title, paragraph 1 and 2 of the body; record 5
        EXPECT_EQ(counter.KeywordFrequency("NOSUCHWORD", 0), 0);
        EXPECT_EQ(counter.state.CaseCount, 4);
    }
    const std::vector<std::string> all = countItems(true, 1);
    const std::vector<std::string> head = {"!!!!!!\t1\t1.5\t1 = 11", "A\t1\t1.5\t2\t1 = 2.000000",
                                           "CAT\t1\t1.5\t1\t1 = 1.000000", "CAT\t1\t1.5\t2\t1 = 1.000000",
                                           "CAT\t1\t1.5\t2\t2 = 1.000000"};
    ASSERT_GE(all.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 5), head);
    // The long word is kept whole, though WORDS holds 30 characters.
    EXPECT_NE(
        std::find(all.begin(), all.end(), "PNEUMONOULTRAMICROSCOPICSILICOVOLCANOCONIOSIS\t2\t2.0\t1\t1 = 1.000000"),
        all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "ÉCLAIR\t6\t12.5\t1\t1 = 2.000000"), all.end());
}

TEST_F(Storage, TheWorkTableHasItsFieldsAndIndex)
{
    countItems(true, 1);
    platform::DbfTable work;
    work.open(dir / "WORDREC.DBF", platform::DbfOpenMode::ReadOnly);
    std::vector<std::string> names;
    for (int i = 0; i < work.fieldCount(); ++i) names.push_back(work.fieldDef(i).name);
    const std::vector<std::string> expected = {"CASENO", "WORDS", "FREQ", "VAR1", "WORDNO", "UNITNO", "KEYNO"};
    EXPECT_EQ(names, expected);
    work.first();
    EXPECT_EQ(work.text("WORDS"), "!!!!!!");
    EXPECT_EQ(work.text("VAR1"), "1.5");
    EXPECT_EQ(work.number("FREQ"), 11);
    const auto tags = platform::dbf::readIndexFile(dir / "WORDREC.CDX");
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].definition.tag, "ONWORDS");
    EXPECT_EQ(tags[0].definition.key, "WORDS");
}

TEST(WorkTableFieldNames, NamesThatClashOrDoNotFitAreMapped)
{
    const std::vector<CrosstabField> fields = {{"SEX"},          {"WORDS"}, {"freq"}, {"VAR2"},
                                               {"A_LONG_NAME_"}, {"1ST"},   {"sex"}};
    const std::vector<std::string> expected = {"SEX", "VAR1", "VAR3", "VAR2", "VAR4", "VAR5", "VAR6"};
    EXPECT_EQ(workTableFieldNames(fields), expected);
}

// The packed memory store against the work table and against the entries as
// given, on random cases: whole and fractional weights, units, big word
// numbers, several text fields, a case larger than a chunk, and the cleaning
// step (most entries kept, few kept so that chunks empty, none kept).
TEST(CaseStores, PackedEntriesReadBackAsGivenAndAsTheWorkTableHoldsThem)
{
    std::mt19937 rng(17);
    WordTable words;
    for (int w = 0; w < 3000; ++w) words.intern("W" + std::to_string(w * 7919 % 3001));
    const std::function<bool(std::uint32_t)> rules[] = {[](std::uint32_t w) { return w % 5 != 0; },
                                                        [](std::uint32_t w) { return w % 97 == 3; },
                                                        [](std::uint32_t) { return false; }};
    for (const int textFields : {1, 3})
        for (const auto& kept : rules) {
            SCOPED_TRACE(textFields);
            const fs::path dir = counttest::freshFolder("casestores");
            MemoryCaseStore memory;
            DiskCaseStore disk(dir);
            std::vector<CrosstabField> crosstab = {{"GROUP", 'C', 10, 0}};
            memory.beginRun(words, textFields, crosstab, "cp1252");
            disk.beginRun(words, textFields, crosstab, "cp1252");
            std::map<std::int64_t, std::multiset<std::string>> given;
            for (std::int64_t recNo = 1; recNo <= 400; ++recNo) {
                std::vector<CaseEntry> entries;
                const int count = recNo == 7 ? 200'000 : static_cast<int>(rng() % 40);
                std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint16_t>> seen;
                for (int k = 0; k < count; ++k) {
                    CaseEntry e;
                    e.word = static_cast<std::uint32_t>(rng() % words.size());
                    // Numbers of one to five packed bytes.
                    e.unit =
                        rng() % 3 == 0 ? 1 + static_cast<std::uint32_t>(rng() % (rng() % 2 ? 100000 : 50'000'000)) : 1;
                    e.weight = rng() % 4 == 0    ? (rng() % 1000) / 8.0
                               : rng() % 40 == 0 ? 4'000'000'000.0 + static_cast<double>(rng() % 1000)
                               : rng() % 3 == 0  ? 1.0
                                                 : static_cast<double>(1 + rng() % 300);
                    e.field = textFields > 1 ? static_cast<std::uint16_t>(1 + rng() % textFields) : 0;
                    if (!seen.insert({e.word, e.unit, e.field}).second) continue;
                    entries.push_back(e);
                }
                const std::vector<std::string> values = {std::to_string(recNo % 5)};
                memory.addCase(recNo, 1000 + static_cast<int>(recNo), values, entries);
                disk.addCase(recNo, 1000 + static_cast<int>(recNo), values, entries);
                for (const CaseEntry& e : entries)
                    if (kept(e.word)) // the cleaning step keeps these
                        given[recNo].insert(std::to_string(e.word) + "/" + std::to_string(e.unit) + "/" +
                                            std::to_string(e.field) + "/" + std::to_string(e.weight));
            }
            std::vector<bool> keep(words.size());
            for (std::uint32_t w = 0; w < words.size(); ++w) keep[w] = kept(w);
            memory.keepOnly(keep);
            disk.keepOnly(keep);
            memory.endRun();
            disk.endRun();

            const auto read = [](const CaseData& data) {
                std::vector<std::string> out;
                std::map<std::int64_t, std::multiset<std::string>> sets;
                data.forEachCase([&](const CaseView& c) {
                    out.push_back(data.headerText(c) + " = " + std::to_string(c.wordCount));
                    for (const CaseEntry& e : c.entries) {
                        out.push_back(data.entryText(c, e) + " = " + std::to_string(e.weight));
                        sets[c.recNo].insert(std::to_string(e.word) + "/" + std::to_string(e.unit) + "/" +
                                             std::to_string(e.field) + "/" + std::to_string(e.weight));
                    }
                    return true;
                });
                return std::make_pair(out, sets);
            };
            const auto fromMemory = read(memory);
            const auto fromDisk = read(disk);
            EXPECT_EQ(fromMemory.first, fromDisk.first);
            EXPECT_EQ(fromMemory.second, given);
            // Every case stays, also one the cleaning left with no entry.
            EXPECT_LT(given.size(), 400u);
            EXPECT_EQ(memory.caseCount(), 400);
            EXPECT_EQ(std::count_if(fromMemory.first.begin(), fromMemory.first.end(),
                                    [](const std::string& line) { return line.starts_with("!!!!!!"); }),
                      400);
            EXPECT_EQ(memory.itemCount(), disk.itemCount());
            EXPECT_EQ(memory.caseCount(), disk.caseCount());
        }
}

// Cases sorted together (the radix sort of the usual cases, the others one by
// one) come out as each case sorted on its own: words of one weight at the
// collation's first level, cases of one unit and field, of several, empty
// ones, and a word number above the rest.
TEST(CaseStores, CasesSortedTogetherAsOneByOne)
{
    std::mt19937 rng(5);
    WordTable words;
    for (const char* w : {"apple", "Apple", "APPLE", "b", "B", "zebra", "Zebra", "été", "ete", "Ete"}) words.intern(w);
    for (int w = 0; w < 5000; ++w) words.intern("W" + std::to_string(w * 7919 % 5003));
    std::vector<std::uint32_t> all(words.size());
    for (std::uint32_t w = 0; w < all.size(); ++w) all[w] = w;
    const WordTable::Order order = words.order(all);

    std::vector<CaseEntry> entries;
    std::vector<std::size_t> ends;
    for (int c = 0; c < 1500; ++c) {
        const int kind = static_cast<int>(rng() % 4); // 0, 1: the usual; 2: units vary; 3: empty
        const int count = kind == 3 ? 0 : static_cast<int>(rng() % 60);
        const std::uint32_t unit = kind == 1 ? 3 : 1;
        std::set<std::tuple<std::uint32_t, std::uint32_t>> seen;
        for (int k = 0; k < count; ++k) {
            CaseEntry e;
            e.word = static_cast<std::uint32_t>(rng() % 20 == 0 ? rng() % 10 : rng() % words.size());
            e.unit = kind == 2 ? 1 + static_cast<std::uint32_t>(rng() % 12) : unit;
            e.weight = 1 + static_cast<double>(rng() % 9);
            if (!seen.insert({e.word, e.unit}).second) continue;
            entries.push_back(e);
        }
        ends.push_back(entries.size());
    }
    std::vector<CaseEntry> oneByOne = entries;
    std::size_t begin = 0;
    for (const std::size_t end : ends) {
        sortCaseEntries(std::span<CaseEntry>(oneByOne).subspan(begin, end - begin), order);
        begin = end;
    }
    sortCaseEntries(entries, ends, order);
    ASSERT_EQ(entries.size(), oneByOne.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].word, oneByOne[i].word) << i;
        EXPECT_EQ(entries[i].unit, oneByOne[i].unit) << i;
        EXPECT_EQ(entries[i].weight, oneByOne[i].weight) << i;
    }
}

namespace {

std::string fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Random cases for both stores: words of one to forty letters (accented ones
// among them, some longer than WORDS holds), whole and fractional weights,
// units, text fields, cases without entries and one large case.
struct RandomCases {
    WordTable words;
    struct Case {
        std::int64_t recNo;
        int wordCount;
        std::vector<std::string> values;
        std::vector<CaseEntry> entries;
    };
    std::vector<Case> cases;

    RandomCases(int textFields, unsigned seed)
    {
        std::mt19937 rng(seed);
        for (int w = 0; w < 2000; ++w) {
            std::string word = (w % 11 == 0 ? "É" : "") + std::to_string(w * 7919 % 2003);
            word.append(static_cast<std::size_t>(rng() % 40), static_cast<char>('A' + rng() % 26));
            words.intern(word);
        }
        const char* const groups[] = {"north", "süd", "", "a value longer than its field"};
        for (std::int64_t recNo = 1; recNo <= 300; ++recNo) {
            Case c{recNo * 3, 1000 + static_cast<int>(recNo), {groups[rng() % 4], std::to_string(rng() % 100)}, {}};
            const int count = recNo == 150 ? 3000 : recNo % 17 == 0 ? 0 : static_cast<int>(rng() % 30);
            std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint16_t>> seen;
            for (int k = 0; k < count; ++k) {
                CaseEntry e;
                e.word = static_cast<std::uint32_t>(rng() % words.size());
                e.unit = rng() % 3 == 0 ? 1 + static_cast<std::uint32_t>(rng() % 5000) : 1;
                e.weight = rng() % 4 == 0 ? (rng() % 1000) / 8.0 : static_cast<double>(1 + rng() % 300);
                e.field = textFields > 1 ? static_cast<std::uint16_t>(1 + rng() % textFields) : 0;
                if (seen.insert({e.word, e.unit, e.field}).second) c.entries.push_back(e);
            }
            cases.push_back(std::move(c));
        }
    }

    // With `early` the store is told that the cases are done before the run
    // ends, and asked how many it holds meanwhile (it waits for the table).
    void fill(CaseStore& store, int textFields, const std::vector<bool>* keep, bool early = false) const
    {
        store.beginRun(words, textFields, {{"GROUP", 'C', 12, 0}, {"SCORE", 'N', 4, 0}}, "cp1252");
        for (const Case& c : cases) store.addCase(c.recNo, c.wordCount, c.values, c.entries);
        if (keep) store.keepOnly(*keep);
        if (early) {
            store.casesDone();
            EXPECT_GT(store.caseCount(), 0);
        }
        store.endRun();
    }
};

// The work table as one row at a time gives it: the cases of `data` (as
// they read back from memory) through DbfRecordWriter::add(), into a table
// of the fields of `like`.
fs::path tableRowByRow(const CaseData& data, const fs::path& like, const fs::path& file)
{
    std::vector<platform::DbfFieldDef> defs;
    {
        platform::DbfTable t;
        t.open(like, platform::DbfOpenMode::ReadOnly);
        for (int i = 0; i < t.fieldCount(); ++i) defs.push_back(t.fieldDef(i));
    }
    platform::DbfTable::create(file, defs, platform::DbfFormat::VisualFoxPro, "cp1252");
    platform::DbfTable t;
    t.open(file);
    const bool units = t.fieldIndex("UNITNO") >= 0;
    platform::DbfRecordWriter w(t);
    data.forEachCase([&](const CaseView& c) {
        w.setInteger(t.fieldIndex("CASENO"), c.recNo);
        for (std::size_t j = 0; j < c.crosstabValues->size(); ++j)
            w.setText(t.fieldIndex(j == 0 ? "GROUP" : "SCORE"), (*c.crosstabValues)[j]);
        const auto row = [&](std::string_view word, double freq, std::int64_t wordNo, std::int64_t unit,
                             std::int64_t key) {
            w.setText(t.fieldIndex("WORDS"), word);
            w.setDouble(t.fieldIndex("FREQ"), freq);
            w.setInteger(t.fieldIndex("WORDNO"), wordNo);
            if (units) w.setInteger(t.fieldIndex("UNITNO"), unit);
            w.setInteger(t.fieldIndex("KEYNO"), key);
            w.add();
        };
        row("!!!!!!", c.wordCount, 1, 1, 0);
        for (const CaseEntry& e : c.entries)
            row(data.word(e), e.weight, units ? e.field : e.unit, e.unit, e.word + std::int64_t{1});
        return true;
    });
    w.finish();
    return file;
}

// The bytes of a table but the date of its last change.
std::string withoutDate(std::string bytes)
{
    if (bytes.size() > 4) bytes.replace(1, 3, "---");
    return bytes;
}

} // namespace

// The work table made by the pipeline (spool read on one thread, rows laid
// out on others, written in batch order) is byte for byte the table written
// one row at a time, whatever the threads and the batch size (a batch of one
// entry holds one case; a case larger than a batch), written in endRun() or
// from casesDone() on, with one text field and with three (UNITNO), with and
// without the cleaning step.
TEST(CaseStores, PipelinedWorkTableIsTheTableWrittenRowByRow)
{
    for (const int textFields : {1, 3})
        for (const int cleaning : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << textFields << " text fields, cleaning " << cleaning);
            const RandomCases given(textFields, 40 + static_cast<unsigned>(textFields + cleaning));
            std::vector<bool> keep(given.words.size());
            for (std::size_t w = 0; w < keep.size(); ++w) keep[w] = cleaning == 1 ? w % 4 != 0 : w % 50 == 7;
            const std::vector<bool>* kept = cleaning ? &keep : nullptr;

            const fs::path dir = counttest::freshFolder("pipelined");
            MemoryCaseStore memory;
            given.fill(memory, textFields, kept);
            std::string expected;
            const struct {
                int threads;
                int batch;
                bool early; // written from casesDone() on
            } ways[] = {{1, 0, false}, {2, 1, false}, {3, 7, true}, {5, 100, false},
                        {4, 0, true},  {0, 0, false}, {1, 5, true}};
            for (const auto& [threads, batch, early] : ways) {
                SCOPED_TRACE(testing::Message()
                             << threads << " threads, batches of " << batch << (early ? ", early" : ""));
                DiskCaseStore disk(dir);
                disk.setTableWriting(threads, static_cast<std::size_t>(batch));
                given.fill(disk, textFields, kept, early);
                if (expected.empty())
                    expected = withoutDate(fileBytes(tableRowByRow(memory, disk.tablePath(), dir / "ROWS.DBF")));
                const std::string bytes = withoutDate(fileBytes(disk.tablePath()));
                ASSERT_EQ(bytes.size(), expected.size());
                EXPECT_TRUE(bytes == expected)
                    << "from byte "
                    << std::mismatch(bytes.begin(), bytes.end(), expected.begin()).first - bytes.begin();
                EXPECT_EQ(disk.caseCount(), memory.caseCount());
                EXPECT_EQ(disk.itemCount(), memory.itemCount());
                platform::DbfTable t;
                t.open(disk.tablePath(), platform::DbfOpenMode::ReadOnly);
                EXPECT_EQ(t.recordCount(), memory.itemCount());
                EXPECT_EQ(t.fieldIndex("UNITNO") >= 0, textFields > 1);
            }
            EXPECT_GT(memory.caseCount(), cleaning == 2 ? 10 : 250);
        }
}

namespace {

// Lowers the largest file this process may write, for the test's scope.
struct FileSizeLimit {
    rlimit saved{};
    sighandler_t handler;
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        handler = std::signal(SIGXFSZ, SIG_IGN); // a write past it fails instead
        rlimit lower = saved;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
    }
};

} // namespace

// An error while the table is made (a weight no field can hold, found by a
// thread laying out rows; a write that fails, on the writing thread) is
// raised by endRun() after every thread is done, also when the table was
// begun by casesDone(), and the table holds what one thread would have
// written before the error, closed (it opens again).
TEST(CaseStores, WorkTableErrorsAreRaisedAfterTheThreads)
{
    const RandomCases given(1, 9);
    const fs::path dir = counttest::freshFolder("pipelined_errors");
    const auto fill = [&](DiskCaseStore& disk, bool badWeight) {
        disk.beginRun(given.words, 1, {{"GROUP", 'C', 12, 0}, {"SCORE", 'N', 4, 0}}, "cp1252");
        for (const RandomCases::Case& c : given.cases) {
            std::vector<CaseEntry> entries = c.entries;
            if (badWeight && c.recNo == 3 * 200 && !entries.empty())
                entries.back().weight = std::numeric_limits<double>::infinity();
            disk.addCase(c.recNo, c.wordCount, c.values, entries);
        }
    };
    for (const bool badWeight : {true, false}) {
        SCOPED_TRACE(badWeight ? "a weight that is not finite" : "a write that fails");
        std::string oneThread;
        for (const auto& [threads, early] : {std::pair{1, false}, {4, false}, {2, false}, {4, true}, {1, true}}) {
            SCOPED_TRACE(testing::Message() << threads << (early ? " threads, from casesDone()" : " threads"));
            DiskCaseStore disk(dir);
            disk.setTableWriting(threads, 50);
            fill(disk, badWeight);
            std::string message;
            {
                std::optional<FileSizeLimit> limit;
                if (!badWeight) limit.emplace(64 * 1024);
                if (early) disk.casesDone(); // the error waits for endRun()
                try {
                    disk.endRun();
                } catch (const platform::DbfError& e) {
                    message = e.what();
                }
            }
            EXPECT_NE(message.find(badWeight ? "FREQ" : "Cannot write"), std::string::npos) << message;
            platform::DbfTable t;
            ASSERT_NO_THROW(t.open(disk.tablePath())); // closed, not locked
            t.close();
            const std::string bytes = withoutDate(fileBytes(disk.tablePath()));
            EXPECT_GT(bytes.size(), 4096u);
            if (oneThread.empty()) oneThread = bytes;
            EXPECT_TRUE(bytes == oneThread);
        }
    }
    // A table that cannot be opened any more: casesDone() says nothing,
    // endRun() raises it.
    DiskCaseStore disk(dir);
    fill(disk, false);
    fs::remove(disk.tablePath());
    EXPECT_NO_THROW(disk.casesDone());
    EXPECT_THROW(disk.endRun(), platform::DbfError);
    EXPECT_NO_THROW(disk.endRun()); // once
}

// A table begun by casesDone() and not ended (a run cleared, a store
// dropped) is waited for; the next run of the store writes its own table.
TEST(CaseStores, ATableBegunAndNotEndedIsWaitedFor)
{
    const RandomCases given(1, 3);
    const fs::path dir = counttest::freshFolder("pipelined_dropped");
    MemoryCaseStore memory;
    given.fill(memory, 1, nullptr);
    {
        DiskCaseStore dropped(dir);
        dropped.setTableWriting(3, 20);
        dropped.beginRun(given.words, 1, {{"GROUP", 'C', 12, 0}, {"SCORE", 'N', 4, 0}}, "cp1252");
        for (const RandomCases::Case& c : given.cases) dropped.addCase(c.recNo, c.wordCount, c.values, c.entries);
        dropped.casesDone();
    }
    DiskCaseStore disk(dir);
    disk.setTableWriting(3, 20);
    disk.beginRun(given.words, 1, {{"GROUP", 'C', 12, 0}, {"SCORE", 'N', 4, 0}}, "cp1252");
    for (const RandomCases::Case& c : given.cases) disk.addCase(c.recNo, c.wordCount, c.values, c.entries);
    disk.casesDone();
    disk.clear();
    EXPECT_EQ(disk.caseCount(), 0);
    given.fill(disk, 1, nullptr, true);
    EXPECT_EQ(disk.itemCount(), memory.itemCount());
    const std::string expected = withoutDate(fileBytes(tableRowByRow(memory, disk.tablePath(), dir / "ROWS.DBF")));
    EXPECT_TRUE(withoutDate(fileBytes(disk.tablePath())) == expected);
}

// The word order of many words (their keys made on several threads) is the
// program's word order, compareWords: accented and capitalised forms, words
// alike in their first letters, digits.
TEST(WordOrder, ManyWordsInTheProgramsOrder)
{
    std::mt19937 rng(11);
    WordTable words;
    const char* const stems[] = {"a", "é", "E", "internationalisation", "Zebra", "zèbre", "1", "ß", "ÆON"};
    while (words.size() < 30000) {
        std::string w = stems[rng() % std::size(stems)];
        for (int n = static_cast<int>(rng() % 6); n > 0; --n)
            w += static_cast<char>((rng() % 2 ? 'a' : 'A') + rng() % 26);
        words.intern(w);
    }
    std::vector<std::uint32_t> ids(words.size());
    for (std::uint32_t i = 0; i < ids.size(); ++i) ids[i] = i;
    const WordTable::Order order = words.order(ids);
    std::vector<std::uint32_t> expected = ids;
    std::sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
        return foundation::compareWords(words.text(a), words.text(b)) < 0;
    });
    std::vector<std::uint32_t> byRank(ids.size());
    for (const std::uint32_t id : ids) byRank[order.rank[id]] = id;
    EXPECT_TRUE(byRank == expected);
}
