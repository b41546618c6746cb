/*
 * Answers resource lookups by scanning one table shared by the whole process. register_resources
 * copies the entry records into it, but not the names and bytes they point to, so those must
 * outlive every lookup. BResources holds no data of its own: each object sees the same table, and
 * Application merely hands out a common one. A single mutex guards the table while it is searched
 * or extended.
 */
#include "storage/Resources.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Filled by static initialisers of the compiled resources, before main.
std::vector<BPrivate::resource_entry>& table() {
    // Built on the first call, so a static initialiser in another source file can register its
    // entries whatever order the files are initialised in.
    static std::vector<BPrivate::resource_entry> entries;
    return entries;
}

std::mutex& tableLock() {
    static std::mutex lock;
    return lock;
}

// When two entries share type and id, the one registered first wins. The pointer is used after the
// lock is released, and an insert may move the entries, so registration has to be over before
// lookups begin.
const BPrivate::resource_entry* find(type_code type, int32 id) {
    std::lock_guard<std::mutex> lock(tableLock());
    for (const auto& e : table())
        if (e.type == type && e.id == id) return &e;
    return nullptr;
}

const BPrivate::resource_entry* find(type_code type, const char* name) {
    // Entries without a name carry "", so an empty search would otherwise match the first unnamed
    // one.
    if (!name || !*name) return nullptr;
    std::lock_guard<std::mutex> lock(tableLock());
    for (const auto& e : table())
        if (e.type == type && strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

} // namespace

bool BPrivate::register_resources(const resource_entry* entries, size_t count) {
    std::lock_guard<std::mutex> lock(tableLock());
    table().insert(table().end(), entries, entries + count);
    return true;
}

BResources* BResources::Application() {
    static BResources resources;
    return &resources;
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* outSize) const {
    const BPrivate::resource_entry* e = find(type, id);
    if (outSize) *outSize = e ? e->size : 0;
    return e ? e->data : nullptr;
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* outSize) const {
    const BPrivate::resource_entry* e = find(type, name);
    if (outSize) *outSize = e ? e->size : 0;
    return e ? e->data : nullptr;
}

bool BResources::HasResource(type_code type, int32 id) const {
    return find(type, id) != nullptr;
}

bool BResources::HasResource(type_code type, const char* name) const {
    return find(type, name) != nullptr;
}

int32 BResources::CountResources() const {
    std::lock_guard<std::mutex> lock(tableLock());
    return int32(table().size());
}

// Entries are numbered from 0 in the order they were registered. Each output may be null, and none
// is written when the index is out of range.
bool BResources::GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
                                 size_t* size) const {
    std::lock_guard<std::mutex> lock(tableLock());
    if (index < 0 || size_t(index) >= table().size()) return false;
    const auto& e = table()[size_t(index)];
    if (type) *type = e.type;
    if (id) *id = e.id;
    if (name) *name = e.name;
    if (size) *size = e.size;
    return true;
}
