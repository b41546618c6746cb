/*
 * The list operations that take an index or search for a pointer. Indices are checked before the
 * vector is touched, so a bad one is reported by the return value and leaves the list as it was.
 */
#include "support/List.h"

#include <algorithm>

bool BList::AddItem(void* item, int32 index) {
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > CountItems()) return false;
    fItems.insert(fItems.begin() + index, item);
    return true;
}

void* BList::ItemAt(int32 index) const {
    return index >= 0 && index < CountItems() ? fItems[size_t(index)] : nullptr;
}

void* BList::RemoveItem(int32 index) {
    if (index < 0 || index >= CountItems()) return nullptr;
    void* item = fItems[size_t(index)];
    fItems.erase(fItems.begin() + index);
    return item;
}

// Removes only the first match, so a pointer added twice stays in the list once.
bool BList::RemoveItem(void* item) {
    int32 index = IndexOf(item);
    if (index < 0) return false;
    fItems.erase(fItems.begin() + index);
    return true;
}

int32 BList::IndexOf(void* item) const {
    auto it = std::find(fItems.begin(), fItems.end(), item);
    return it == fItems.end() ? -1 : int32(it - fItems.begin());
}
