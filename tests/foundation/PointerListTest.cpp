/*
 * Tests for TN_List, a list of untyped pointers. They cover its growth sizes, the editing calls,
 * packing out null entries with a per-removal callback, and range checks that throw EListError and
 * leave the list unchanged.
 */
#include "foundation/PointerList.h"

#include <gtest/gtest.h>

namespace {

int a, b, c; // the items: only their addresses matter

std::vector<void*> items(const TN_List& list)
{
    std::vector<void*> out;
    // Copying the contents into a vector lets a single EXPECT_EQ compare the whole order.
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
    return out;
}

void fill(TN_List& list, std::initializer_list<void*> values)
{
    // Clearing first lets one list be refilled for each table case.
    list.Clear();
    for (void* v : values) list.Add(v);
}

} // namespace

TEST(PointerList, GrowsInSmallSteps)
{
    TN_List list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_EQ(list.Capacity(), 4);
    const std::pair<int, int> steps[] = {{4, 8}, {8, 16}, {16, 32}, {32, 48}};
    // Capacity starts at 4 with the first Add. Adding one item to a full list of 4, 8, 16 and 32
    // raises it to 8, 16, 32 and then 48.
    for (auto [count, capacity] : steps) {
        while (list.Count() < count) list.Add(&b);
        list.Add(&c);
        EXPECT_EQ(list.Capacity(), capacity) << "after " << count;
    }
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_EQ(list.Capacity(), 4);
}

TEST(PointerList, EditingOperations)
{
    TN_List list;
    fill(list, {&a, &b, &c});
    EXPECT_EQ(list.Delete(0), &a);
    EXPECT_EQ(items(list), (std::vector<void*>{&b, &c}));

    struct MoveCase {
        int from, to;
        std::vector<void*> result;
    };
    const MoveCase moves[] = {
        {0, 2, {&b, &c, &a}},
        {2, 0, {&c, &a, &b}},
        {1, 1, {&a, &b, &c}},
    };
    for (const MoveCase& m : moves) {
        fill(list, {&a, &b, &c});
        list.Move(m.from, m.to);
        EXPECT_EQ(items(list), m.result) << m.from << "->" << m.to;
    }

    // `&a` appears twice, so Remove must drop only the first copy and return its index, 0; a
    // missing item returns -1.
    fill(list, {&a, &b, &a});
    EXPECT_EQ(list.Remove(&c), -1);
    EXPECT_EQ(list.Remove(&a), 0);
    EXPECT_EQ(items(list), (std::vector<void*>{&b, &a}));
    list.Exchange(0, 1);
    list.Insert(1, &c);
    // Inserting at index Count (3 here) appends to the end.
    list.Insert(3, &c);
    EXPECT_EQ(items(list), (std::vector<void*>{&a, &c, &b, &c}));
    EXPECT_EQ(list.IndexOf(&c), 1);
    EXPECT_EQ(list.First(), &a);
    EXPECT_EQ(list.Last(), &c);
    // Growing the count fills the new slots with nullptr.
    list.SetCount(6);
    EXPECT_EQ(list.Get(5), nullptr);
    list.Put(5, &b);
    EXPECT_EQ(list.Last(), &b);
}

TEST(PointerList, PackNotifiesEveryNilItem)
{
    TN_List list;
    fill(list, {&a, nullptr, &b, nullptr, nullptr, &c});
    std::vector<int> notified;
    list.PackNotify([&](int i) { notified.push_back(i); });
    EXPECT_EQ(items(list), (std::vector<void*>{&a, &b, &c}));
    // Each index is reported at the moment that item is removed, with earlier removals already
    // applied. The nils start at 1, 3 and 4; after the first goes, the others sit at 2 and 3, and
    // after the second goes, the last also sits at 2.
    EXPECT_EQ(notified, (std::vector<int>{1, 2, 2}));
}

TEST(PointerList, IndexesAreChecked)
{
    TN_List list;
    EXPECT_THROW(list.First(), EListError);
    fill(list, {&a});
    EXPECT_THROW(list.Get(1), EListError);
    EXPECT_THROW(list.Get(-1), EListError);
    // Insert accepts positions up to Count, so on a one-item list 1 is valid and 2 throws.
    EXPECT_THROW(list.Insert(2, &b), EListError);
    EXPECT_THROW(list.Move(0, 1), EListError);
    EXPECT_THROW(list.Delete(1), EListError);
    EXPECT_EQ(items(list), std::vector<void*>{&a});
}
