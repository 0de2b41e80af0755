/*
 * Keeps untyped pointers in a std::vector, with Count as its size and Capacity as its capacity.
 * Every member that takes an index goes through CheckIndex, which throws EListError; only Insert
 * also accepts Count. Growth runs from Insert through Grow, GrowTarget, SetCapacity and Realloc,
 * so the capacity requested rises in fixed steps rather than by the vector's own growth.
 */
#include "foundation/PointerList.h"

#include <algorithm>
#include <string>

EListError::EListError(int index) : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")") {}

void** TN_CustomList::ItemAddress(int Index) { return FList.data() + Index; }

void TN_CustomList::Realloc(int NewCapacity)
{
    NewCapacity = std::max(NewCapacity, 0);
    // Build the new block first, so that a failed allocation leaves the list
    // as it was.
    std::vector<void*> block;
    block.reserve(static_cast<size_t>(NewCapacity));
    const int kept = std::min(Count(), NewCapacity);
    // When NewCapacity is below Count, only the first NewCapacity items survive. The swap then
    // hands the old block to `block`, which frees it on return.
    block.assign(FList.begin(), FList.begin() + kept);
    FList.swap(block);
}

void TN_CustomList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count()) throw EListError(Index);
}

int TN_CustomList::GrowTarget() const
{
    const int capacity = Capacity();
    // The steps go from 0 slots to 4, 4 to 8, 8 to 16, then 16 more each time: 16 to 32, 32 to 48.
    if (capacity <= 4) return capacity + 4;
    if (capacity <= 8) return capacity + 8;
    return capacity + 16;
}

void* TN_CustomList::Get(int Index) const
{
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)];
}

void TN_CustomList::Put(int Index, void* Item)
{
    CheckIndex(Index);
    FList[static_cast<size_t>(Index)] = Item;
}

void TN_CustomList::SetCapacity(int NewCapacity)
{
    if (NewCapacity != Capacity()) Realloc(NewCapacity);
}

void TN_CustomList::SetCount(int NewCount)
{
    if (NewCount < 0) throw EListError(NewCount);
    if (NewCount > Capacity()) SetCapacity(NewCount);
    FList.resize(static_cast<size_t>(NewCount), nullptr);
}

int TN_CustomList::Add(void* Item)
{
    Insert(Count(), Item);
    return Count() - 1;
}

// Swapping with an empty vector releases the storage, which clear() would keep.
void TN_CustomList::Clear() { std::vector<void*>().swap(FList); }

void* TN_CustomList::Delete(int Index)
{
    void* item = Get(Index);
    FList.erase(FList.begin() + Index);
    return item;
}

void TN_CustomList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
}

int TN_CustomList::IndexOf(const void* Item) const
{
    const auto it = std::find(FList.begin(), FList.end(), Item);
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TN_CustomList::Insert(int Index, void* Item)
{
    if (Index != Count()) CheckIndex(Index);
    if (Count() >= Capacity()) Grow();
    FList.insert(FList.begin() + Index, Item);
}

void TN_CustomList::Move(int CurIndex, int NewIndex)
{
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    if (CurIndex == NewIndex) return;
    const auto cur = FList.begin() + CurIndex;
    const auto dest = FList.begin() + NewIndex;
    // Rotation shifts the items between the two positions by one place. In A B C D, moving index 3
    // to 1 gives A D B C, and moving 1 to 3 gives A C D B.
    if (NewIndex < CurIndex) std::rotate(dest, cur, cur + 1);
    else std::rotate(cur, cur + 1, dest + 1);
}

void TN_CustomList::Pack() { PackNotify(nullptr); }

int TN_CustomList::Remove(const void* Item)
{
    const int index = IndexOf(Item);
    if (index >= 0) Delete(index);
    return index;
}

void TN_CustomList::PackNotify(const std::function<void(int)>& Notify)
{
    size_t kept = 0;
    for (void* item : FList) {
        // Non-null items are moved down in place. kept is both the write position and the index a
        // removed nil would have had, so for nil, B, nil the callback gets 0 then 1.
        if (item) FList[kept++] = item;
        else if (Notify) Notify(static_cast<int>(kept));
    }
    FList.resize(kept);
}
