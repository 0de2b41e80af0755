/*
 * Checks the word order and the string list built on it. compareWords, WordLess and collationKey
 * must give one order; an equal collation is broken by the bytes. TN_StringList is driven through
 * sorted and unsorted use under each duplicates policy, and randomized runs compare IndexOf with a
 * linear scan of Lines() after every change. Later tests cover bulk adds, sort keys made on
 * threads and lookups into another list, then the word-count columns, item texts, column sorts and
 * text files.
 */
#include "foundation/WordList.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <set>

using foundation::compareWords;

namespace {

// Returns the items in list order as plain strings, so whole lists can be compared with EXPECT_EQ.
std::vector<std::string> strings(const TN_StringList& l) { return l.Lines(); }

// Add returns the position the string took, so SetField reaches the right item even where Add puts
// it somewhere other than the end.
TN_StringList withValues(const std::vector<std::pair<std::string, double>>& items, int field = 1)
{
    TN_StringList l;
    for (const auto& [s, v] : items) l.SetField(l.Add(s), field, v);
    return l;
}

} // namespace

TEST(WordOrder, LocaleOrderCaseSensitiveAndNeverEqualForDistinctStrings)
{
    // In byte order "B" comes before "a"; a negative result shows the locale order is used
    // instead.
    EXPECT_LT(compareWords("apple", "Banana"), 0); // not byte order
    EXPECT_LT(compareWords("Banana", "cherry"), 0);
    EXPECT_NE(compareWords("word", "WORD"), 0);
    EXPECT_EQ(compareWords("word", "word"), 0);
    // Canonically equivalent spellings collate equal; the bytes decide.
    const std::string composed = "caf\u00E9", decomposed = "cafe\u0301";
    EXPECT_NE(compareWords(composed, decomposed), 0);
    EXPECT_EQ(compareWords(composed, decomposed), -compareWords(decomposed, composed));

    // Sort keys give the same order as the comparison.
    std::vector<std::string> words{"zeta", "Zeta", "alpha", "\u00E9t\u00E9", "ete",      "Ete", "b", "B",       "",
                                   "a b",  "a-b",  "ab",    composed,        decomposed, "10",  "9", "\xFF\xFE"};
    // The key sort breaks equal keys by bytes. It can match the WordLess sort only if compareWords
    // breaks collation ties the same way, as the composed and decomposed "café" require.
    auto byCompare = words, byKey = words;
    std::sort(byCompare.begin(), byCompare.end(), foundation::WordLess{});
    std::sort(byKey.begin(), byKey.end(), [](const std::string& a, const std::string& b) {
        const auto ka = foundation::collationKey(a), kb = foundation::collationKey(b);
        return ka != kb ? ka < kb : a < b;
    });
    EXPECT_EQ(byCompare, byKey);
}

TEST(WordOrder, ReverseCharactersKeepsCodePointsWhole)
{
    EXPECT_EQ(foundation::reverseCharacters("abc"), "cba");
    // Reversal works on whole code points: each multi-byte character keeps its own bytes in order.
    EXPECT_EQ(foundation::reverseCharacters("a\u00F1\u20ACb"), "b\u20AC\u00F1a");
    EXPECT_EQ(foundation::reverseCharacters(""), "");
}

TEST(StringList, SortedListOrdersAndAppliesTheDuplicatesPolicy)
{
    TN_StringList l(true);
    // Under the default policy the second "apple" is dropped and five items remain; at the same
    // letters lower case comes before upper.
    for (const char* s : {"cherry", "WORD", "apple", "word", "Banana", "apple"}) l.Add(s);
    EXPECT_EQ(strings(l), (std::vector<std::string>{"apple", "Banana", "cherry", "word", "WORD"}));
    // Adding an existing string returns its current index, here 2, and leaves the count unchanged.
    EXPECT_EQ(l.Add("cherry"), 2);
    EXPECT_EQ(l.IndexOf("WORD"), 4);
    EXPECT_EQ(l.IndexOf("Word"), -1);

    l.SetDuplicates(TDuplicates::dupError);
    // The same string is rejected under dupError, stored under dupAccept at index 0, the front of
    // the run of equal strings, and a sorted list refuses Insert and SetString at a chosen place.
    EXPECT_THROW(l.Add("apple"), EStringListError);
    l.SetDuplicates(TDuplicates::dupAccept);
    EXPECT_EQ(l.Add("apple"), 0);
    EXPECT_EQ(l.Count(), 6);
    EXPECT_THROW(l.Insert(0, "x"), EStringListError);
    EXPECT_THROW(l.SetString(0, "x"), EStringListError);
}

TEST(StringList, FindOnEqualItemsDependsOnTheDuplicatesPolicy)
{
    TN_StringList l;
    for (const char* s : {"b", "a", "b", "c", "b"}) l.Add(s);
    // The list becomes a b b b c, indexes 0 to 4.
    l.SetSorted(true); // sorting keeps all three b
    int index = -1;
    EXPECT_TRUE(l.Find("b", index));
    EXPECT_EQ(index, 2); // the first the bisection meets
    l.SetDuplicates(TDuplicates::dupAccept);
    EXPECT_TRUE(l.Find("b", index));
    // Under dupAccept Find goes on to the first of the equal items, not just any of them.
    EXPECT_EQ(index, 1); // the first of the three
    EXPECT_FALSE(l.Find("bb", index));
    // On a miss, index is where the string would be inserted: after a, b, b, b and before c, so 4.
    EXPECT_EQ(index, 4);
}

TEST(StringList, IndexErrorsAndPlainOperations)
{
    TN_StringList l;
    // The three line endings all split, giving one, two, three, four.
    l.SetText("one\r\ntwo\nthree\rfour");
    EXPECT_EQ(l.Count(), 4);
    EXPECT_THROW(l.Strings(4), std::out_of_range);
    EXPECT_THROW(l.Delete(-1), std::out_of_range);
    // Index 4 is one past the end and is allowed for Insert (see below), so 5 is the first bad
    // index; -1 is rejected by Delete.
    EXPECT_THROW(l.Insert(5, "x"), std::out_of_range);
    // Trace: four two three one, then four three two one after Move, then "five" appended at index
    // 4, then index 0 replaced; Text ends every line, the last included, with CRLF.
    l.Exchange(0, 3);
    l.Move(1, 2);
    l.Insert(4, "five");
    l.SetString(0, "FOUR");
    EXPECT_EQ(l.Text(), "FOUR\r\nthree\r\ntwo\r\none\r\nfive\r\n");
    EXPECT_EQ(l[2], "two");

    // Moved away, the items go with the list; the list left behind takes new ones.
    TN_StringList moved = std::move(l);
    EXPECT_EQ(moved.IndexOf("two"), 2);
    // The moved-from list must also have dropped its index, so "six" is found at 1 among exactly
    // the two new items.
    l.Add("two");
    l.Add("six");
    EXPECT_EQ(l.Text(), "two\r\nsix\r\n");
    EXPECT_EQ(l.IndexOf("six"), 1);
    EXPECT_EQ(moved.Count(), 5);
}

// The unsorted list answers IndexOf through an index of first positions; it
// must agree with a plain scan after every kind of change. Strings come and
// go from the list's table of distinct strings: with a few of them, and with
// hundreds, so that the table grows and its slots move on removals; the
// strings the list holds are checked against a count of its own.
TEST(StringList, IndexOfAgreesWithAScanThroughRandomChanges)
{
    // A fixed seed makes each failing step reproduce.
    std::mt19937 rng(7);
    for (const int distinct : {8, 700}) {
        std::vector<std::string> pool{"a", "b", "c", "d", "e", "f", "A", "B"};
        // Filler strings grow the pool to the wanted size, so the 700-string run makes the list's
        // table of distinct strings grow.
        for (int i = static_cast<int>(pool.size()); i < distinct; ++i)
            pool.push_back("w" + std::to_string(i * 7919 % 100003));
        auto pick = [&] { return pool[rng() % pool.size()]; };
        for (bool sorted : {false, true}) {
            SCOPED_TRACE(testing::Message() << distinct << " strings, sorted " << sorted);
            TN_StringList l(sorted, TDuplicates::dupAccept);
            std::multiset<std::string> held;
            std::vector<std::string> model;
            for (int step = 0; step < 4000; ++step) {
                const int n = l.Count();
                const int op = rng() % 7;
                // Op 0 does a bulk add only one time in four; the other times it drops to the
                // plain Add branch. A list with fewer than two items always gets an Add, so the
                // rng() % n picks below never divide by zero.
                if (op == 0 && rng() % 4 == 0) {
                    const std::string a = pick(), b = pick();
                    // The two items carry the two kinds of record, none and ItemValues, so both
                    // kinds are exercised.
                    l.AddObjects({{a, std::monostate{}}, {b, ItemValues{}}});
                    held.insert(a);
                    held.insert(b);
                } else if (op <= 1 || n < 2) {
                    // Under dupAccept Add always stores; reading back the string at the returned
                    // index keeps held in step with what the list holds.
                    held.insert(l[l.Add(pick())]);
                } else if (op == 2) {
                    const int at = rng() % n;
                    // Erasing through find takes out one copy, since the multiset may hold several
                    // equal strings.
                    held.erase(held.find(l[at]));
                    l.Delete(at);
                } else if (op == 3 && !sorted) {
                    const std::string a = pick();
                    l.Insert(rng() % (n + 1), a);
                    held.insert(a);
                } else if (op == 4 && !sorted) {
                    l.Exchange(rng() % n, rng() % n);
                } else if (op == 5 && !sorted) {
                    l.Move(rng() % n, rng() % n);
                } else if (op == 6 && !sorted) {
                    const int at = rng() % n;
                    const std::string a = pick();
                    held.erase(held.find(l[at]));
                    l.SetString(at, a);
                    held.insert(a);
                }
                model = l.Lines();
                ASSERT_EQ(std::multiset<std::string>(model.begin(), model.end()), held) << step;
                for (int k = 0; k < 3; ++k) {
                    const std::string s = pick();
                    const auto it = std::find(model.begin(), model.end(), s);
                    // With dupAccept a sorted list may hold runs of equal strings, and IndexOf
                    // must still return the first, as the scan does.
                    ASSERT_EQ(l.IndexOf(s), it == model.end() ? -1 : int(it - model.begin())) << step;
                }
            }
            if (sorted) {
                EXPECT_TRUE(std::is_sorted(model.begin(), model.end(), foundation::WordLess{}));
            }
        }
    }
}

// A list switched between sorted and not: wherever its items stand and
// however often each occurs, IndexOf finds an item with the string, and the
// only one where there is one.
TEST(StringList, IndexOfFollowsSortingOnAndOff)
{
    std::mt19937 rng(11);
    const std::vector<std::string> pool{"a", "b", "c", "\u00E9", "e", "f", "A", "B", "ab", "Ab", "z", "Z"};
    auto pick = [&] { return pool[rng() % pool.size()]; };
    TN_StringList l(false);
    for (int step = 0; step < 4000; ++step) {
        const int n = l.Count();
        const int op = rng() % 9;
        // Sorting flips only on op 0 at steps divisible by 7; other op-0 steps fall to Add.
        if (op == 0 && step % 7 == 0) {
            l.SetSorted(!l.Sorted());
        } else if (op <= 2 || n < 2) {
            l.Add(pick());
        } else if (op == 3) {
            l.Delete(rng() % n);
        } else if (op == 4) {
            // Deleting the last item covers removal at the end, apart from the random positions
            // above.
            l.Delete(n - 1);
        } else if (op == 5) {
            l.Add(pick());
            // MakeKeys after an Add checks that keys made on a list that is already built keep
            // lookups right.
            l.MakeKeys(3);
        } else if (op == 6 && !l.Sorted()) {
            l.Insert(rng() % (n + 1), pick());
        } else if (op == 7 && !l.Sorted()) {
            l.Exchange(rng() % n, rng() % n);
        } else if (op == 8) {
            // Clear is reached only with at least two items; the next steps start again from
            // empty.
            l.Clear();
        }
        const std::vector<std::string> model = l.Lines();
        for (const std::string& s : pool) {
            const auto occurs = std::count(model.begin(), model.end(), s);
            const int at = l.IndexOf(s);
            if (occurs == 0) {
                ASSERT_EQ(at, -1) << step << " " << s;
                continue;
            }
            ASSERT_GE(at, 0) << step << " " << s;
            ASSERT_EQ(model[std::size_t(at)], s) << step;
            // A sorted list may hold repeats left from unsorted times, and then any index holding
            // the string is accepted; otherwise it must be the first occurrence.
            if (occurs == 1 || !l.Sorted()) {
                ASSERT_EQ(at, int(std::find(model.begin(), model.end(), s) - model.begin())) << step << " " << s;
            }
        }
        if (l.Sorted()) {
            ASSERT_TRUE(std::is_sorted(model.begin(), model.end(), foundation::WordLess{})) << step;
        }
    }
}

// Items added at once keep their records, and a list of distinct items sorts
// into the word order with each record following its string.
TEST(StringList, AddObjectsThenSortKeepsRecordsWithTheirStrings)
{
    const std::vector<std::string> words{"zeta", "Zeta", "alpha", "\u00E9t\u00E9", "ete",        "Ete", "b", "B",
                                         "",     "a b",  "ab",    "caf\u00E9",     "cafe\u0301", "10",  "9"};
    std::vector<std::pair<std::string_view, ItemRecord>> items;
    for (std::size_t i = 0; i < words.size(); ++i) {
        ItemValues v;
        // Field[0] is read back as field 1 below, so each item's field 1 records its position in
        // words.
        v.Field[0] = double(i);
        items.emplace_back(words[i], v);
    }
    TN_StringList l(false);
    l.AddObjects(std::move(items));
    ASSERT_EQ(strings(l), words);
    // Before sorting, items keep the order given, so "ete" stays at index 4.
    EXPECT_EQ(l.IndexOf("ete"), 4);
    l.SetSorted(true);
    auto expected = words;
    std::sort(expected.begin(), expected.end(), foundation::WordLess{});
    ASSERT_EQ(strings(l), expected);
    for (int i = 0; i < l.Count(); ++i) {
        // Field 1 gives the item's place in words, so a record that stayed behind when its string
        // moved would name another string.
        EXPECT_EQ(words[std::size_t(l.GetField(i, 1))], l[i]);
        EXPECT_EQ(l.IndexOf(l[i]), i);
    }
    // On a sorted list each item goes to its place under the duplicates policy.
    l.AddObjects({{"zeta", std::monostate{}}, {"beta", std::monostate{}}});
    EXPECT_EQ(l.Count(), int(words.size()) + 1);
    const auto after = strings(l);
    EXPECT_TRUE(std::is_sorted(after.begin(), after.end(), foundation::WordLess{}));
}

// Keys made on several threads sort a long list into the word order.
TEST(StringList, KeysMadeOnThreadsSortIntoTheWordOrder)
{
    const std::vector<std::string> letters{"a", "A", "\u00E9", "e", "E", "\u00DF", "s", "o", "\u00F6", "-"};
    std::mt19937 rng(3);
    std::vector<std::string> words;
    std::vector<std::pair<std::string_view, ItemRecord>> items;
    // 20000 words of one to six characters from ten choices, so many repeat and many differ only
    // in case or accent.
    for (int i = 0; i < 20000; ++i) {
        std::string w;
        for (unsigned k = 1 + rng() % 6; k > 0; --k) w += letters[rng() % letters.size()];
        words.push_back(w);
    }
    for (const std::string& w : words) items.emplace_back(w, std::monostate{});
    TN_StringList l(false);
    l.AddObjects(std::move(items));
    l.MakeKeys(4);
    l.SetSorted(true);
    std::sort(words.begin(), words.end(), foundation::WordLess{});
    // Both sides drop adjacent repeats, so the check does not depend on how many copies the list
    // kept.
    words.erase(std::unique(words.begin(), words.end()), words.end());
    auto got = strings(l);
    got.erase(std::unique(got.begin(), got.end()), got.end());
    EXPECT_EQ(got, words);
    // IndexOf on the sorted list finds the first, middle and last distinct words.
    for (const std::string& w : {words.front(), words[words.size() / 2], words.back()}) EXPECT_EQ(l[l.IndexOf(w)], w);

    // A list of some of those words and new ones takes the keys it can from
    // the first list and sorts into the same order.
    std::vector<std::string> some;
    for (std::size_t i = 0; i < words.size(); i += 3) some.push_back(words[i]);
    for (const char* w : {"éééx", "aa-ss", "zzz"}) some.push_back(w);
    std::vector<std::pair<std::string_view, ItemRecord>> someItems;
    // The items go in reversed, so sorting must reorder them rather than find them already sorted.
    for (auto it = some.rbegin(); it != some.rend(); ++it) someItems.emplace_back(*it, std::monostate{});
    TN_StringList k(false);
    k.AddObjects(std::move(someItems));
    // Keys for strings also in l can come from l; the three new words need keys of their own, and
    // the order must still match WordLess.
    k.MakeKeys(2, &l);
    k.SetSorted(true);
    std::sort(some.begin(), some.end(), foundation::WordLess{});
    EXPECT_EQ(strings(k), some);
}

// Each item's place in another list, looked up on threads where that list
// allows it: the same as IndexOf item by item, whatever state the other
// list is in.
TEST(StringList, IndexesInAnotherListAgreeWithIndexOf)
{
    std::mt19937 rng(5);
    std::vector<std::string> words;
    // Numbers are drawn below 30000, so among 20000 words many repeat.
    for (int i = 0; i < 20000; ++i) words.push_back("w" + std::to_string(rng() % 30000));
    TN_StringList unsorted(false); // with equal items
    for (const std::string& w : words) unsorted.Add(w);
    TN_StringList distinct(false); // each word once, then sorted (as a count's word list)
    for (const std::string& w : std::set<std::string>(words.begin(), words.end())) distinct.Add(w);
    distinct.SetSorted(true);
    struct Case {
        const char* name;
        bool sorted;
        TDuplicates duplicates;
        bool exchanged; // an unsorted list whose index of first places is out of date
        int items = 12000;
    };
    for (const Case& c : {Case{"sorted", true, TDuplicates::dupIgnore, false},
                          Case{"sorted with equal items", true, TDuplicates::dupAccept, false},
                          Case{"unsorted", false, TDuplicates::dupAccept, false},
                          Case{"unsorted, changed", false, TDuplicates::dupAccept, true},
                          Case{"empty", true, TDuplicates::dupIgnore, false, 0},
                          // a few words beside many, as the keywords beside all words
                          Case{"short, sorted", true, TDuplicates::dupIgnore, false, 40},
                          Case{"short, with equal items", false, TDuplicates::dupAccept, false, 40}}) {
        SCOPED_TRACE(c.name);
        TN_StringList other(c.sorted, c.duplicates);
        // About a quarter of the items are a string absent from both lists of all words, and of
        // the words many are missing from other.
        for (int i = 0; i < c.items; ++i) other.Add(i % 4 == 3 ? "not in all" : words[rng() % words.size()]);
        // The swap lets an unsorted list be tested after a change that moves items without adding
        // or removing any.
        if (c.exchanged) other.Exchange(0, other.Count() - 1);
        for (const TN_StringList* all : {&unsorted, &distinct}) {
            for (const int threads : {1, 4}) {
                // One and four threads must give the same answer, and both must match IndexOf item
                // by item.
                const std::vector<int> got = all->IndexesIn(other, threads);
                ASSERT_EQ(got.size(), static_cast<std::size_t>(all->Count()));
                for (int i = 0; i < all->Count(); ++i)
                    ASSERT_EQ(got[static_cast<std::size_t>(i)], other.IndexOf((*all)[i]))
                        << (*all)[i] << " on " << threads;
            }
        }
    }
}

TEST(WordList, CountingByCase)
{
    struct Step {
        const char* word;
        int caseNo;
        double weight;
        double frequency, cases, lastCase;
    };
    // Case 0 counts every call as a case of its own; a repeated case number
    // counts once.
    const Step steps[] = {
        {"sun", 5, 1, 1, 1, 5},  {"sun", 5, 1, 2, 1, 5},  {"sun", 6, 2.5, 4.5, 2, 6},    {"moon", 0, 1, 1, 1, 0},
        {"moon", 0, 1, 2, 2, 0}, {"moon", 3, 1, 3, 3, 3}, {"moon", 3, 0.25, 3.25, 3, 3}, {"Sun", 6, 1, 1, 1, 6},
    };
    TN_StringList l(true);
    for (const auto& s : steps) {
        // AddWordCount returns the word's index in the sorted list, which moves as words are added
        // in front of it.
        const int i = l.AddWordCount(s.word, s.caseNo, s.weight);
        EXPECT_EQ(l[i], s.word);
        EXPECT_DOUBLE_EQ(l.GetField(i, 1), s.frequency) << s.word;
        EXPECT_EQ(l.GetField(i, 2), s.cases) << s.word;
        EXPECT_EQ(l.GetField(i, 3), s.lastCase) << s.word;
    }
    // Column 4: the count just after each word was added, untouched later.
    EXPECT_EQ(strings(l), (std::vector<std::string>{"moon", "sun", "Sun"}));
    // Trace: sun came first (count 1), moon second (2), Sun third (3); sorting later moved them
    // without touching this column.
    EXPECT_EQ(l.GetField(0, 4), 2);
    EXPECT_EQ(l.GetField(1, 4), 1);
    EXPECT_EQ(l.GetField(2, 4), 3);
    // "apple" sorts to the front, and its column 4 holds the count of 4 right after it was added.
    EXPECT_EQ(l.AddWordCount("apple", 1, 1), 0); // its sorted position
    EXPECT_EQ(l.GetField(0, 4), 4);
}

TEST(WordList, CountAtAndAppendWord)
{
    TN_StringList l;
    l.AppendWord("x", 7, 2.0);
    l.AppendWord("y", 8, 1.0);
    // Unlike AddWordCount, AppendWord stores the count from before the addition: y makes two, yet
    // 1 is stored.
    EXPECT_EQ(l.GetField(1, 4), 1); // the count before the addition
    EXPECT_EQ(l.GetField(0, 1), 2);
    EXPECT_EQ(l.GetField(0, 2), 1);
    l.CountAt(0, 7, 1.5); // same case: weight but no case
    EXPECT_EQ(l.GetField(0, 1), 3.5);
    EXPECT_EQ(l.GetField(0, 2), 1);
    // Trace: 7 to 0 is a new case, so cases 2; the second 0 matches the last case and cases stays
    // 2.
    l.CountAt(0, 0, 1); // case 0 is a case number like any other here
    l.CountAt(0, 0, 1);
    EXPECT_EQ(l.GetField(0, 2), 2);
    l.Add("plain");
    l.CountAt(2, 4, 1); // an item without a record gets one
    EXPECT_EQ(l.GetField(2, 2), 1);
}

TEST(WordList, FieldsAndItemTexts)
{
    TN_StringList l;
    l.Add("a");
    l.Add("b");
    // Negative indexes read as 0, yet index 2, one past the end of two items, throws.
    EXPECT_EQ(l.GetField(-1, 1), 0);
    EXPECT_EQ(l.GetField(0, 1), 0); // no record
    EXPECT_THROW(l.GetField(2, 1), std::out_of_range);
    // Field 7 is refused outright: the item gets no record at all, not an empty one.
    l.SetField(0, 7, 1.0); // refused
    EXPECT_TRUE(std::holds_alternative<std::monostate>(l.Objects(0)));
    l.SetField(0, 6, 9.0);
    EXPECT_EQ(l.GetField(0, 6), 9);
    EXPECT_EQ(l.GetField(0, 0), 0);

    l.SetItemText(1, "Category");
    // The first text given to an item stays; later calls do not replace it.
    l.SetItemText(1, "Other"); // keeps the first text
    EXPECT_EQ(l.GetItemText(1), "Category");
    EXPECT_EQ(l.GetItemText(0), "");
    EXPECT_EQ(l.GetItemText(-3), "");
    l.SetField(1, 1, 2.5);
    // Field 5 is not stored for an item with a text and reads back as 0.
    l.SetField(1, 5, 1.0); // ItemTypeS has four columns
    EXPECT_EQ(l.GetField(1, 1), 2.5);
    EXPECT_EQ(l.GetField(1, 5), 0);
    EXPECT_EQ(l.IndexOfItemText("Category"), 1);
    // Item texts are looked up with case counting.
    EXPECT_EQ(l.IndexOfItemText("category"), -1);
}

TEST(WordList, AddListCopiesRecords)
{
    TN_StringList source;
    source.AddWordCount("w", 1, 3);
    TN_StringList target(true);
    target.AddList(source);
    // Changing and clearing the source afterward must not reach the target, so AddList copied the
    // records.
    source.SetField(0, 1, 100);
    source.ClearRecords();
    EXPECT_EQ(source.Count(), 0);
    ASSERT_EQ(target.Count(), 1);
    EXPECT_EQ(target.GetField(0, 1), 3);
    // Adding the list to itself must leave it unchanged: each string is already there, so under
    // dupIgnore it is dropped.
    target.AddList(target); // itself: under dupIgnore nothing changes
    EXPECT_EQ(target.Count(), 1);
}

TEST(WordList, ReAddWithRecords)
{
    TN_StringList sorted(true);
    sorted.AddWordCount("b", 1, 5);
    sorted.AddWordCount("a", 1, 5);
    // The sorted list keeps two items, each on a fresh record: frequency and column 4 are 0.
    sorted.ReAddWithRecords();
    EXPECT_EQ(sorted.Count(), 2);
    EXPECT_EQ(sorted.GetField(0, 1), 0);
    EXPECT_EQ(sorted.GetField(1, 4), 0);

    TN_StringList plain;
    plain.Add("b");
    plain.Add("a");
    plain.ReAddWithRecords();
    // Unsorted, the strings go in again after the originals, and the new copies carry ItemValues
    // records.
    EXPECT_EQ(strings(plain), (std::vector<std::string>{"b", "a", "b", "a"}));
    EXPECT_TRUE(std::holds_alternative<ItemValues>(plain.Objects(3)));
}

struct ColumnSortCase {
    const char* name;
    std::vector<std::pair<std::string, double>> items;
    bool ascending;
    bool byEnding;
    std::vector<std::string> expected;
};

// Failure output names a case by its name instead of dumping its fields.
void PrintTo(const ColumnSortCase& c, std::ostream* os) { *os << c.name; }

class ColumnSort : public testing::TestWithParam<ColumnSortCase> {};

TEST_P(ColumnSort, Orders)
{
    const auto& c = GetParam();
    TN_StringList l = withValues(c.items, 2);
    // Sorting by a column must turn the word sort off, as checked below.
    l.SetSorted(true);
    if (c.byEnding) l.SortByFieldThenEnding(2, c.ascending);
    else l.SortByField(2, c.ascending);
    EXPECT_FALSE(l.Sorted());
    EXPECT_EQ(strings(l), c.expected);
    for (int i = 0; i < l.Count(); ++i) // the records travel with their strings
        for (const auto& [s, v] : c.items)
            if (s == l[i] && !std::isnan(v)) {
                EXPECT_EQ(l.GetField(i, 2), v);
            }
}

// NaN sorts last whether the order is ascending or descending.
const double NaN = std::numeric_limits<double>::quiet_NaN();
// 300 bytes, long enough to check that long words are kept whole.
const std::string longWord(300, 'q');

INSTANTIATE_TEST_SUITE_P(
    WordList, ColumnSort,
    testing::Values(
        ColumnSortCase{
            "TiesByWord", {{"zebra", 10}, {"three", 3}, {"Apple", 10}}, false, false, {"Apple", "zebra", "three"}},
        ColumnSortCase{
            "AboveHundredThousand", {{"a", 99999}, {"b", 250000}, {"c", 100001}}, false, false, {"b", "c", "a"}},
        ColumnSortCase{
            "AboveHundredThousandAscending", {{"b", 250000}, {"a", -200000}, {"c", 5}}, true, false, {"a", "c", "b"}},
        ColumnSortCase{"FractionalWeights", {{"x", 2.4}, {"y", 2.6}, {"z", 2.5}}, false, false, {"y", "z", "x"}},
        ColumnSortCase{"NaNLastEitherWay", {{"n", NaN}, {"a", 1}, {"b", 2}}, true, false, {"a", "b", "n"}},
        ColumnSortCase{"NaNLastDescending", {{"n", NaN}, {"a", 1}, {"b", 2}}, false, false, {"b", "a", "n"}},
        ColumnSortCase{"LongWordsStayWhole", {{longWord, 2}, {"s", 1}}, true, false, {"s", longWord}},
        ColumnSortCase{"TiesByEnding",
                       {{"walking", 1}, {"talked", 1}, {"singing", 1}, {"sing", 1}, {"top", 5}},
                       false,
                       true,
                       {"top", "talked", "singing", "walking", "sing"}},
        ColumnSortCase{
            "EndingByCodePoints", {{"\u00E9a", 1}, {"za", 1}, {"ea", 1}}, true, true, {"ea", "\u00E9a", "za"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WordList, ColumnSortWithAFieldOutOfRangeChangesNothing)
{
    TN_StringList l = withValues({{"b", 1}, {"a", 2}});
    // With the field out of range the list keeps its order as it stands.
    l.SortByField(9, true);
    EXPECT_EQ(strings(l), (std::vector<std::string>{"b", "a"}));
}

TEST(WordList, TextFiles)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    TN_StringList l(true);
    l.AddWordCount("old", 1, 1);
    // Loading a file that does not exist still empties the list: "old" is gone.
    l.LoadFromTextFile(folder / "missing.txt");
    EXPECT_EQ(l.Count(), 0);

    std::ofstream(folder / "words.txt", std::ios::binary) << "pear\r\nApple\r\npear\napple\n";
    // Mixed endings split the same way; the sorted list drops the second "pear" and orders apple
    // before Apple.
    l.LoadFromTextFile(folder / "words.txt");
    EXPECT_EQ(strings(l), (std::vector<std::string>{"apple", "Apple", "pear"}));

    ASSERT_TRUE(l.SaveToFile(folder / "out.txt"));
    TN_StringList back;
    // LoadFromFile reports a missing file as false, and the saved text ends every line with CRLF.
    EXPECT_FALSE(back.LoadFromFile(folder / "none.txt"));
    ASSERT_TRUE(back.LoadFromFile(folder / "out.txt"));
    EXPECT_EQ(back.Text(), "apple\r\nApple\r\npear\r\n");
}
