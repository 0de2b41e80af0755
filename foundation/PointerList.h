#pragma once
// Growable list of untyped, non-owned pointers. Every operation is virtual so
// that a descendant may replace any step (addressing, growth, range checks).
// Capacity grows in small steps (4, 8, then 16 slots at a time), which keeps
// the many short lists of a tree small.

#include <functional>
#include <stdexcept>
#include <vector>

// Raised for an index outside the list.
class EListError : public std::out_of_range {
public:
    explicit EListError(int index);
};

class TN_CustomList {
public:
    TN_CustomList() = default;
    virtual ~TN_CustomList() = default;
    TN_CustomList(const TN_CustomList&) = delete;
    TN_CustomList& operator=(const TN_CustomList&) = delete;

    int Count() const { return static_cast<int>(FList.size()); }
    int Capacity() const { return static_cast<int>(FList.capacity()); }

    // Address of slot Index (no check).
    virtual void** ItemAddress(int Index);
    // Resizes the storage to NewCapacity slots; items beyond it are dropped.
    virtual void Realloc(int NewCapacity);
    // Range check: Index must lie in 0..Count-1 (EListError otherwise).
    virtual void CheckIndex(int Index) const;
    // Capacity to grow to from the current one.
    virtual int GrowTarget() const;
    virtual void* Get(int Index) const;
    virtual void Put(int Index, void* Item);
    virtual void SetCapacity(int NewCapacity);
    // New slots are nil.
    virtual void SetCount(int NewCount);
    // Appends; returns the new item's index.
    virtual int Add(void* Item);
    // Frees the storage.
    virtual void Clear();
    // Removes and returns the item at Index.
    virtual void* Delete(int Index);
    virtual void Exchange(int Index1, int Index2);
    // First slot holding Item, -1 when absent.
    virtual int IndexOf(const void* Item) const;
    // Index may equal Count (append).
    virtual void Insert(int Index, void* Item);
    virtual void Move(int CurIndex, int NewIndex);
    // Removes every nil item.
    virtual void Pack();
    // Removes the first occurrence of Item; its former index, -1 when absent.
    virtual int Remove(const void* Item);

    void* First() const { return Get(0); }
    void* Last() const { return Get(Count() - 1); }
    void Grow() { SetCapacity(GrowTarget()); }
    // Removes every nil item, keeping the order of the others. Notify (when
    // given) is called for each nil item, in order of position, with the
    // index the item has at that moment (the nil items before it already gone).
    void PackNotify(const std::function<void(int)>& Notify);

protected:
    std::vector<void*> FList;
};

class TN_List : public TN_CustomList {};
