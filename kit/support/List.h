// An ordered list of untyped pointers; the list owns none of them.
#pragma once

#include <vector>

#include "support/SupportDefs.h"

class BList {
public:
    // blockSize only sets how much room is reserved at first; the list grows past it. Zero or a
    // negative size reserves one place.
    explicit BList(int32 blockSize = 20) { fItems.reserve(size_t(blockSize > 0 ? blockSize : 1)); }

    bool AddItem(void* item) {
        fItems.push_back(item);
        return true;
    }
    bool AddItem(void* item, int32 index);
    // Null for an index out of range, which looks the same as a null pointer stored in the list.
    void* ItemAt(int32 index) const;
    void* FirstItem() const { return ItemAt(0); }
    // On an empty list this asks for index -1, which ItemAt answers with null.
    void* LastItem() const { return ItemAt(CountItems() - 1); }
    void* RemoveItem(int32 index);
    bool RemoveItem(void* item);
    int32 IndexOf(void* item) const;
    bool HasItem(void* item) const { return IndexOf(item) >= 0; }
    int32 CountItems() const { return int32(fItems.size()); }
    bool IsEmpty() const { return fItems.empty(); }
    void MakeEmpty() { fItems.clear(); }

private:
    std::vector<void*> fItems;
};
