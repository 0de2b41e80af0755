#pragma once
// TN_StringList: the list behind every list of words in the program. A string
// list (optional sorting, duplicates policy, text as lines) whose items may own
// a small record, either six numeric columns (ItemValues) or four columns and a
// second string (ItemTypeS), with counting and sort-by-column operations.
//
// Every comparison is case-sensitive and uses foundation::compareWords, the one
// word order of the program.

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace foundation {

// The word order of the whole program: ICU collation for the user's locale
// (the root collation when the locale is C/POSIX) at tertiary strength, so
// "abc" and "ABC" differ; strings the collation finds equal are ordered by
// their bytes, so two strings compare equal only when they are identical.
// Returns <0, 0 or >0.
int compareWords(std::string_view a, std::string_view b);

struct WordLess {
    bool operator()(std::string_view a, std::string_view b) const { return compareWords(a, b) < 0; }
};

// The collation sort key of a word: comparing two keys bytewise (memcmp, then
// length), and the words' bytes when the keys are equal, gives compareWords.
std::string collationKey(std::string_view word);
// The same, written into `key` (its storage reused).
void collationKey(std::string_view word, std::string& key);

// The collation keys of many words at once: `key(i)` receives the key of
// `word(i)` for i in [0, count), on up to `threads` threads, each with a copy
// of the collator (sharing one is not promised safe). `key` must give each i
// a string of its own.
void collationKeys(std::size_t count, int threads, const std::function<std::string_view(std::size_t)>& word,
                   const std::function<std::string&(std::size_t)>& key);

// The characters (code points) of a UTF-8 word in reverse order.
std::string reverseCharacters(std::string_view utf8);

} // namespace foundation

// Six numeric columns, numbered 1 to 6 (Field[0] is column 1): 1 total weight
// or frequency, 2 number of cases, 3 last case number, 4 insertion order,
// 5 and 6 free.
struct ItemValues {
    std::array<double, 6> Field{};
};

// Four numeric columns laid out like the first four of ItemValues, and the
// item text (a category name in the dictionary entries).
struct ItemTypeS {
    std::array<double, 4> Field{};
    std::string Text;
};

// What an item carries. The list owns it: deleting the item, clearing the list
// or replacing the record frees it.
using ItemRecord = std::variant<std::monostate, ItemValues, ItemTypeS>;

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// Raised by an add that meets a duplicate under dupError and by Insert or a
// string change on a sorted list. Indexes out of range raise std::out_of_range.
class EStringListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TN_StringList {
public:
    TN_StringList();
    explicit TN_StringList(bool sorted, TDuplicates duplicates = TDuplicates::dupIgnore);
    TN_StringList(const TN_StringList&) = delete;
    TN_StringList& operator=(const TN_StringList&) = delete;
    TN_StringList(TN_StringList&&) noexcept;
    TN_StringList& operator=(TN_StringList&&) noexcept;
    ~TN_StringList();

    // ---- the string list ------------------------------------------------

    int Count() const { return static_cast<int>(nodes_.size()); }
    bool Empty() const { return nodes_.empty(); }
    const std::string& Strings(int index) const;
    const std::string& operator[](int index) const { return Strings(index); }
    // Replaces the string of an item (keeps its record). Not allowed on a
    // sorted list.
    void SetString(int index, std::string_view s);
    const ItemRecord& Objects(int index) const;
    void SetObject(int index, ItemRecord record);

    // Adds at the end, or on a sorted list at its place under the duplicates
    // policy: an equal item under dupIgnore leaves the list as it is (the record
    // passed is dropped) and returns the equal item's index; under dupError it
    // raises EStringListError. Returns the item's index.
    int Add(std::string_view s);
    int AddObject(std::string_view s, ItemRecord record);
    // Inserts before `index` (0..Count). Not allowed on a sorted list.
    void Insert(int index, std::string_view s);
    void InsertObject(int index, std::string_view s, ItemRecord record);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);
    void Move(int from, int to);
    // Adds each string as Add does.
    void AddStrings(const std::vector<std::string>& lines);
    // Adds every item (string and record) as AddObject does, with the storage
    // for all of them reserved at once.
    void AddObjects(std::vector<std::pair<std::string_view, ItemRecord>> items);
    // The same for `count` items made one at a time: item(i, record) fills
    // the record of item i and returns its string, which stays valid until
    // the sixteenth call after it. A long list is added without a copy of
    // all its items.
    void AddObjects(std::size_t count, const std::function<std::string_view(std::size_t, ItemRecord&)>& item);
    // Fetches into the cache what reading the items after `index` (in list
    // order) will need: a walk over a long list calls it at each item.
    void ReadAhead(int index) const
    {
        if (index >= 0) fetchAhead(static_cast<std::size_t>(index), 1);
    }
    // Makes the collation keys that sorting and finding order the items by,
    // for the strings that have none yet, on `threads` threads: a long list
    // about to be sorted. The keys of strings that `known` holds with their
    // keys made are copied from it (a key depends on the string alone).
    void MakeKeys(int threads, const TN_StringList* known = nullptr);
    // Makes this list a copy of `source`: strings, records, Sorted, Duplicates.
    void Assign(const TN_StringList& source);

    bool Sorted() const { return sorted_; }
    // Switching it on sorts the list.
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }

    // Index of the first item equal to s (a sorted list: see Find); -1 if none.
    int IndexOf(std::string_view s) const;
    // other.IndexOf() of each item's string, in item order: looked up on up to
    // `threads` threads where `other` answers without changing (its index of
    // first places is up to date, and on a sorted list no two items alike).
    std::vector<int> IndexesIn(const TN_StringList& other, int threads) const;
    // Bisection over a sorted list. On a hit it stops at the first equal item
    // it meets, or under dupAccept at the first of the equal items; on a miss
    // `index` is the insertion position.
    bool Find(std::string_view s, int& index) const;
    // Sorts by compareWords (a quicksort; nothing when Sorted is already on).
    void Sort();

    // The strings, each followed by CR LF; SetText clears and adds the lines
    // (CR, LF or CR LF) of `text`.
    std::string Text() const;
    void SetText(std::string_view text);
    std::vector<std::string> Lines() const;
    // Reads a text file (UTF-8, or cp1252) into the list as SetText does;
    // false, and the list unchanged, when it cannot be read.
    bool LoadFromFile(const std::filesystem::path& file);
    // Writes the lines with CR LF, never leaving a half-written file.
    bool SaveToFile(const std::filesystem::path& file) const;

    // ---- the word list --------------------------------------------------
    // Columns are numbered 1 to 6 (1 to 4 for ItemTypeS). A column number
    // outside the record is refused: GetField gives 0, SetField, the column
    // sorts change nothing.

    // Adds every item of `source` (strings and copies of their records) as
    // AddObject does.
    void AddList(const TN_StringList& source);
    // Sorted list under dupIgnore: every item gets a fresh zeroed ItemValues in
    // place of its record. Any other list: every item present at the start is
    // added once more (AddObject) with a zeroed ItemValues.
    void ReAddWithRecords();
    // The counting operation: finds Word (adding it with a zeroed record and
    // column 4 := the new count when absent); column 1 += Weight; column 2 += 1
    // when CaseNo differs from column 3 or is 0; column 3 := CaseNo. Returns
    // the item's index.
    int AddWordCount(std::string_view word, int caseNo, double weight);
    // Adds without looking for the word first: column 1 := Value, 2 := 1,
    // 3 := CaseNo, 4 := the count before the addition, then AddObject.
    void AppendWord(std::string_view word, int caseNo, double value);
    // Counts an item found before: column 1 += Weight; column 2 += 1 when
    // CaseNo differs from column 3; column 3 := CaseNo. An item without a record
    // first gets a zeroed ItemValues.
    void CountAt(int index, int caseNo, double weight);
    // Column `field` of the item's record; 0 for a negative index, an item
    // without a record or a column the record lacks.
    double GetField(int index, int field) const;
    // Stores into a column, first attaching a zeroed ItemValues to an item
    // without a record.
    void SetField(int index, int field, double value);
    // Orders the items by a column (values compared as they are; NaN after
    // every number in either direction), equal values by compareWords of the
    // strings, then in their previous order. Leaves Sorted off.
    void SortByField(int field, bool ascending);
    // As SortByField, equal values ordered by their reversed strings (by word
    // ending, characters reversed as code points).
    void SortByFieldThenEnding(int field, bool ascending);
    // The item's ItemTypeS text; empty for a negative index or another record.
    const std::string& GetItemText(int index) const;
    // Attaches an ItemTypeS holding Text to an item without a record; an item
    // with a record keeps it unchanged.
    void SetItemText(int index, std::string_view text);
    // Both free every record and empty the list.
    void ClearRecords() { Clear(); }
    void ClearItemTexts() { Clear(); }
    // First item whose ItemTypeS text equals `text` byte for byte; -1 if none.
    int IndexOfItemText(std::string_view text) const;
    // ClearRecords, then every line of the file added through Add (a missing or
    // unreadable file leaves the list empty).
    void LoadFromTextFile(const std::filesystem::path& file);

private:
    // One entry per distinct string in the list: the string itself (items
    // point at it), with its collation key computed on first need.
    struct Entry {
        std::string key;
        bool hasKey = false;
        int uses = 0;   // items holding this string
        int first = -1; // first index, while the list's index is valid
    };
    struct EntryRef {
        std::string first; // the string
        Entry second;
        std::uint32_t hash = 0; // low bits of its hash
        std::uint32_t self = 0; // its number in the table (kEmpty once freed)
    };
    // The distinct strings: entries in blocks that never move (items keep
    // pointers to them), found through an open-addressing index of 8-byte
    // slots (hash bits and entry number), so that adding or finding a string
    // mostly reads one slot and one entry, and adding allocates nothing but
    // a long string's bytes.
    class EntryTable {
    public:
        EntryTable() = default;
        EntryTable(EntryTable&& other) noexcept { *this = std::move(other); }
        EntryTable& operator=(EntryTable&& other) noexcept; // leaves `other` empty
        static std::uint32_t hashOf(std::string_view s);
        std::size_t size() const { return live_; }
        void reserve(std::size_t count);
        void clear();
        EntryRef* find(std::string_view s) const;
        // The same for a string whose hash an entry holds (`EntryRef::hash`).
        EntryRef* find(std::string_view s, std::uint32_t hash) const { return probe(s, hash); }
        void prefetch(std::uint32_t hash) const
        {
            if (!slots_.empty()) __builtin_prefetch(&slots_[hash & mask_]);
        }
        // Finds `s`, adding it (with no uses yet) when absent.
        EntryRef* findOrAdd(std::string_view s) { return findOrAdd(s, hashOf(s)); }
        EntryRef* findOrAdd(std::string_view s, std::uint32_t hash);
        void erase(EntryRef* e);
        // Calls f(EntryRef&) for every entry in the table.
        template <class F>
        void forEach(F&& f)
        {
            for (std::uint32_t i = 0; i < used_; ++i)
                if (EntryRef& e = at(i); e.self != kEmpty) f(e);
        }

    private:
        static constexpr std::uint32_t kBlockBits = 7;      // 128 entries a block: small lists stay small
        static constexpr std::uint32_t kEmpty = UINT32_MAX; // an empty slot; the number of a freed entry
        struct Slot {
            std::uint32_t hash = 0;
            std::uint32_t entry = kEmpty;
        };
        EntryRef& at(std::uint32_t i) const { return blocks_[i >> kBlockBits][i & ((1u << kBlockBits) - 1)]; }
        // The entry holding `s` (whose hash is `hash`), or nullptr.
        EntryRef* probe(std::string_view s, std::uint32_t hash) const;
        std::size_t slotOf(const EntryRef& e) const;
        void growTo(std::size_t size);
        EntryRef* addHashed(std::string_view s, std::uint32_t hash);

        std::vector<std::unique_ptr<EntryRef[]>> blocks_;
        std::vector<std::uint32_t> free_; // numbers of erased entries, for reuse
        std::vector<Slot> slots_;
        std::size_t mask_ = 0;
        std::uint32_t used_ = 0; // entries ever taken in the blocks
        std::size_t live_ = 0;
    };
    struct Node {
        EntryRef* entry;
        ItemRecord record;
        // The first eight bytes of the collation key (big-endian), so that a
        // bisection mostly decides without leaving the node.
        std::uint64_t keyPrefix = 0;
        bool hasPrefix = false;
    };

    void checkIndex(int index) const;
    EntryRef* acquire(std::string_view s);
    void release(EntryRef* e);
    const std::string& keyOf(EntryRef& e) const;
    int compareAt(int index, std::uint64_t prefix, std::string_view key, std::string_view s) const;
    bool findKeyed(std::string_view s, const std::string& key, int& index) const;
    int insertNode(int index, std::string_view s, ItemRecord record);
    void eraseNode(int index);
    void indexChanged();
    void rebuildIndex();
    // Fetches what a walk over the items from i on, a step of `step` at a
    // time, reads a few items later.
    void fetchAhead(std::size_t i, std::ptrdiff_t step) const;
    void quickSort(int lo, int hi);
    Node* newNode(EntryRef* e, ItemRecord record);
    double* columns(Node& n, int& count);
    void sortByKeys(int field, bool ascending, bool byEnding);
    static std::uint64_t prefixOf(std::string_view key);

    // pool_ owns the nodes in no particular order (those of deleted items wait
    // in free_ for reuse); nodes_ is the list order. Plain pointers keep
    // insertion into a long sorted list a memmove.
    std::deque<Node> pool_;
    std::vector<Node*> free_;
    std::vector<Node*> nodes_;
    mutable EntryTable entries_;
    bool sorted_ = false;
    TDuplicates duplicates_ = TDuplicates::dupIgnore;
    mutable bool indexValid_ = true;
    mutable int staleLookups_ = 0;
};
