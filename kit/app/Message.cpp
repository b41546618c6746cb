/*
 * Stores named, typed fields as raw byte strings in a list and turns that list into a flat byte
 * buffer and back. The typed Add calls encode their value and go through AddData, which keeps one
 * entry per name and one type per entry. The typed Find calls go through FindData, mostly by way
 * of FindFixed, which also checks the stored size. Flatten writes one record per item, and
 * Unflatten rebuilds the list by passing each record to AddData, so received fields obey the same
 * rules as added ones. A nested message is stored as its flattened bytes. Nothing here locks.
 */
#include "app/Message.h"

#include <cstring>

#include "app/Messenger.h"

namespace {

const char kMagic[4] = {'P', 'M', 'S', 'G'};

// Appends the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void put32(std::vector<char>& out, uint32 v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xff));
}

uint32 get32(const char* p) {
    // Bytes are read as unsigned, because a plain char of 0x80 or above may be negative and would
    // spread its sign over the higher bits.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32(u[0]) | uint32(u[1]) << 8 | uint32(u[2]) << 16 | uint32(u[3]) << 24;
}

} // namespace

// The fields are copied in full, but both messages then point to the same return address object.
// That is harmless, since SetReturnAddress installs a new object and leaves the old one unchanged.
BMessage::BMessage(const BMessage& other)
    : what(other.what), fFields(other.fFields), fDropped(other.fDropped),
      fReturnAddress(other.fReturnAddress) {}

BMessage& BMessage::operator=(const BMessage& other) {
    if (this != &other) {
        what = other.what;
        fFields = other.fFields;
        fDropped = other.fDropped;
        fReturnAddress = other.fReturnAddress;
    }
    return *this;
}

BMessage::~BMessage() = default;

// Linear search in the order the fields were added. AddData never makes a second entry for a name,
// so the first match is the only one. The pointer holds only until fields are added or removed.
const BMessage::Field* BMessage::FindField(const char* name) const {
    if (!name) return nullptr;
    for (const Field& f : fFields)
        if (f.name == name) return &f;
    return nullptr;
}

BMessage::Field* BMessage::FindField(const char* name) {
    return const_cast<Field*>(static_cast<const BMessage*>(this)->FindField(name));
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t size) {
    // The 255 limit lets the name length fit the single byte Flatten gives it. B_ANY_TYPE is
    // refused because the lookups use it as a wildcard. A size of 0 is allowed, even with null
    // data, and stores an empty item.
    if (!name || !*name || strlen(name) > 255 || size < 0 || (size > 0 && !data) ||
        type == B_ANY_TYPE)
        return B_BAD_VALUE;
    Field* f = FindField(name);
    // All items of a field share one type, so a second type under the same name is refused and the
    // field stays as it was.
    if (f && f->type != type) return B_BAD_TYPE;
    if (!f) {
        fFields.push_back({name, type, {}});
        f = &fFields.back();
    }
    const char* bytes = static_cast<const char*>(data);
    f->items.emplace_back(bytes, bytes + size);
    return B_OK;
}

status_t BMessage::AddBool(const char* name, bool value) {
    char b = value ? 1 : 0;
    return AddData(name, B_BOOL_TYPE, &b, 1);
}

status_t BMessage::AddString(const char* name, const char* value) {
    if (!value) value = "";
    // The terminating 0 is stored too, as FindString demands it: "abc" takes 4 bytes, and a null
    // value is stored as "" in 1 byte.
    return AddData(name, B_STRING_TYPE, value, ssize_t(strlen(value) + 1));
}

// Stores the address itself, not what it points to, so the pointed-to object must outlive its use
// by the receiver.
status_t BMessage::AddPointer(const char* name, const void* pointer) {
    return AddData(name, B_POINTER_TYPE, &pointer, sizeof pointer);
}

status_t BMessage::AddPoint(const char* name, BPoint point) {
    float v[2] = {point.x, point.y};
    return AddData(name, B_POINT_TYPE, v, sizeof v);
}

status_t BMessage::AddRect(const char* name, BRect rect) {
    float v[4] = {rect.left, rect.top, rect.right, rect.bottom};
    return AddData(name, B_RECT_TYPE, v, sizeof v);
}

// Packs both strings into one item, each ended by a 0 byte: directory "/tmp" and name "a" give 4 +
// 1 + 1 + 1 = 7 bytes.
status_t BMessage::AddRef(const char* name, const entry_ref* ref) {
    if (!ref) return B_BAD_VALUE;
    std::string bytes = ref->directory;
    bytes.push_back(0);
    bytes += ref->name;
    bytes.push_back(0);
    return AddData(name, B_REF_TYPE, bytes.data(), ssize_t(bytes.size()));
}

status_t BMessage::AddMessage(const char* name, const BMessage* message) {
    if (!message) return B_BAD_VALUE;
    std::vector<char> flat = message->Flatten();
    return AddData(name, B_MESSAGE_TYPE, flat.data(), ssize_t(flat.size()));
}

// Hands out a pointer into the message's own storage, not a copy, so it must not be used after
// that item is replaced or removed or the message is destroyed. Either output may be null.
status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* size) const {
    const Field* f = FindField(name);
    if (!f) return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && f->type != type) return B_BAD_TYPE;
    if (index < 0 || size_t(index) >= f->items.size()) return B_BAD_INDEX;
    const std::vector<char>& item = f->items[size_t(index)];
    if (data) *data = item.data();
    if (size) *size = ssize_t(item.size());
    return B_OK;
}

status_t BMessage::FindFixed(const char* name, type_code type, int32 index, void* out,
                             size_t size) const {
    const void* data;
    ssize_t got;
    status_t s = FindData(name, type, index, &data, &got);
    if (s != B_OK) return s;
    // The size is compared before copying, since AddData accepts any size for any type and a
    // shorter item would be read past its end.
    if (size_t(got) != size) return B_BAD_DATA;
    if (out) memcpy(out, data, size);
    return B_OK;
}

status_t BMessage::FindInt8(const char* n, int32 i, int8* v) const {
    return FindFixed(n, B_INT8_TYPE, i, v, 1);
}
status_t BMessage::FindInt16(const char* n, int32 i, int16* v) const {
    return FindFixed(n, B_INT16_TYPE, i, v, 2);
}
status_t BMessage::FindInt32(const char* n, int32 i, int32* v) const {
    return FindFixed(n, B_INT32_TYPE, i, v, 4);
}
status_t BMessage::FindInt64(const char* n, int32 i, int64* v) const {
    return FindFixed(n, B_INT64_TYPE, i, v, 8);
}
status_t BMessage::FindFloat(const char* n, int32 i, float* v) const {
    return FindFixed(n, B_FLOAT_TYPE, i, v, 4);
}
status_t BMessage::FindDouble(const char* n, int32 i, double* v) const {
    return FindFixed(n, B_DOUBLE_TYPE, i, v, 8);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const {
    char b;
    status_t s = FindFixed(name, B_BOOL_TYPE, index, &b, 1);
    if (s == B_OK && value) *value = b != 0;
    return s;
}

status_t BMessage::FindString(const char* name, int32 index, const char** value) const {
    const void* data;
    ssize_t size;
    status_t s = FindData(name, B_STRING_TYPE, index, &data, &size);
    if (s != B_OK) return s;
    // Without a final 0 byte a caller would read past the item, so such data is refused. An empty
    // item fails the first test, which keeps size - 1 in range.
    if (size < 1 || static_cast<const char*>(data)[size - 1] != 0) return B_BAD_DATA;
    if (value) *value = static_cast<const char*>(data);
    return B_OK;
}

status_t BMessage::FindString(const char* name, int32 index, BString* value) const {
    const char* text;
    status_t s = FindString(name, index, &text);
    if (s == B_OK && value) value->SetTo(text);
    return s;
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const {
    return FindFixed(name, B_POINTER_TYPE, index, pointer, sizeof(void*));
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* point) const {
    float v[2];
    status_t s = FindFixed(name, B_POINT_TYPE, index, v, sizeof v);
    if (s == B_OK && point) *point = BPoint(v[0], v[1]);
    return s;
}

status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const {
    float v[4];
    status_t s = FindFixed(name, B_RECT_TYPE, index, v, sizeof v);
    if (s == B_OK && rect) *rect = BRect(v[0], v[1], v[2], v[3]);
    return s;
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const {
    const void* data;
    ssize_t size;
    status_t s = FindData(name, B_REF_TYPE, index, &data, &size);
    if (s != B_OK) return s;
    const char* bytes = static_cast<const char*>(data);
    const void* firstNul = memchr(bytes, 0, size_t(size));
    if (!firstNul || bytes[size - 1] != 0) return B_BAD_DATA;
    size_t dirLength = size_t(static_cast<const char*>(firstNul) - bytes);
    if (ref) {
        ref->directory.assign(bytes, dirLength);
        ref->name.assign(bytes + dirLength + 1);
    }
    return B_OK;
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const {
    const void* data;
    ssize_t size;
    status_t s = FindData(name, B_MESSAGE_TYPE, index, &data, &size);
    if (s != B_OK) return s;
    // With no output message this only confirms that the item exists with the right type; its
    // bytes are not parsed.
    if (!message) return B_OK;
    return message->Unflatten(static_cast<const char*>(data), size);
}

// The fallback is returned for any failed lookup, so a field of another type or a wrong size gives
// it as well as a missing one. The other Get calls here work the same way.
int32 BMessage::GetInt32(const char* name, int32 fallback) const {
    int32 v;
    return FindInt32(name, &v) == B_OK ? v : fallback;
}

float BMessage::GetFloat(const char* name, float fallback) const {
    float v;
    return FindFloat(name, &v) == B_OK ? v : fallback;
}

bool BMessage::GetBool(const char* name, bool fallback) const {
    bool v;
    return FindBool(name, &v) == B_OK ? v : fallback;
}

// The result points into the message or is the caller's own fallback pointer, so its lifetime
// depends on which was returned.
const char* BMessage::GetString(const char* name, const char* fallback) const {
    const char* v;
    return FindString(name, &v) == B_OK ? v : fallback;
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t size) {
    Field* f = FindField(name);
    if (!f) return B_NAME_NOT_FOUND;
    if (f->type != type) return B_BAD_TYPE;
    if (size < 0 || (size > 0 && !data)) return B_BAD_VALUE;
    const char* bytes = static_cast<const char*>(data);
    // Only the first item is overwritten, and its size may change; further items stay. Item 0
    // exists because AddData stores an item whenever it creates a field.
    f->items.at(0).assign(bytes, bytes + size);
    return B_OK;
}

status_t BMessage::ReplaceBool(const char* name, bool value) {
    char b = value ? 1 : 0;
    return ReplaceData(name, B_BOOL_TYPE, &b, 1);
}

status_t BMessage::ReplaceString(const char* name, const char* value) {
    if (!value) value = "";
    return ReplaceData(name, B_STRING_TYPE, value, ssize_t(strlen(value) + 1));
}

status_t BMessage::RemoveName(const char* name) {
    for (auto it = fFields.begin(); it != fFields.end(); ++it) {
        if (name && it->name == name) {
            // Erasing invalidates the iterator, so the loop must end here. Names are unique, so
            // nothing else could match.
            fFields.erase(it);
            return B_OK;
        }
    }
    return B_NAME_NOT_FOUND;
}

// Drops the fields only; the code, the dropped flag and the return address stay.
status_t BMessage::MakeEmpty() {
    fFields.clear();
    return B_OK;
}

bool BMessage::HasField(const char* name) const {
    return FindField(name) != nullptr;
}

status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const {
    const Field* f = FindField(name);
    if (!f) return B_NAME_NOT_FOUND;
    if (type) *type = f->type;
    if (count) *count = int32(f->items.size());
    return B_OK;
}

// Counts fields, not items: one name holding three items adds 1.
int32 BMessage::CountNames(type_code type) const {
    int32 n = 0;
    for (const Field& f : fFields)
        if (type == B_ANY_TYPE || f.type == type) ++n;
    return n;
}

status_t BMessage::GetInfo(type_code type, int32 index, const char** nameFound,
                           type_code* typeFound, int32* countFound) const {
    for (const Field& f : fFields) {
        if (type != B_ANY_TYPE && f.type != type) continue;
        // The index counts down over matching fields only. For index 1 the first match is passed
        // over and lowers it to 0, and the second match is reported.
        if (index-- > 0) continue;
        if (nameFound) *nameFound = f.name.c_str();
        if (typeFound) *typeFound = f.type;
        if (countFound) *countFound = int32(f.items.size());
        return B_OK;
    }
    return B_BAD_INDEX;
}

std::vector<char> BMessage::Flatten() const {
    std::vector<char> out(kMagic, kMagic + 4);
    put32(out, what);
    uint32 records = 0;
    for (const Field& f : fFields)
        records += uint32(f.items.size());
    put32(out, records);
    put32(out, 0); // total size, filled in below
    for (const Field& f : fFields) {
        for (const std::vector<char>& item : f.items) {
            put32(out, f.type);
            // A length above 127 may turn negative as a char, but the byte is intact and Unflatten
            // reads it as unsigned.
            out.push_back(char(f.name.size()));
            out.insert(out.end(), f.name.begin(), f.name.end());
            put32(out, uint32(item.size()));
            out.insert(out.end(), item.begin(), item.end());
        }
    }
    out.push_back(0);
    uint32 total = uint32(out.size());
    // Offset 12 follows the magic, the code and the record count, 4 bytes each. An empty message
    // totals 16 + 1 = 17 bytes; one 4-byte item named "x" adds 4 + 1 + 1 + 4 + 4 = 14, giving 31.
    for (int i = 0; i < 4; ++i)
        out[size_t(12 + i)] = char((total >> (8 * i)) & 0xff);
    return out;
}

// Builds the whole flat form just to measure it, so calling this and then Flatten does the work
// twice.
ssize_t BMessage::FlattenedSize() const {
    return ssize_t(Flatten().size());
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const {
    std::vector<char> flat = Flatten();
    if (!buffer || size < ssize_t(flat.size())) return B_BAD_VALUE;
    memcpy(buffer, flat.data(), flat.size());
    return B_OK;
}

status_t BMessage::Unflatten(const char* buffer, ssize_t size) {
    // 17 bytes is the 16-byte header plus the final 0, so the header reads below stay inside the
    // buffer.
    if (!buffer || size < 17 || memcmp(buffer, kMagic, 4) != 0) return B_BAD_DATA;
    uint32 total = get32(buffer + 12);
    if (total != uint64(size) || buffer[size - 1] != 0) return B_BAD_DATA;
    // Records are collected in a separate message, so a failure midway leaves this one unchanged.
    BMessage result(get32(buffer + 4));
    uint32 records = get32(buffer + 8);
    // end is the position of the final 0 byte. pos never passes it, so end - pos cannot wrap
    // around. In the 31-byte example pos runs 16, 21, 22, 26, 30, and 30 is end.
    size_t pos = 16, end = size_t(size) - 1;
    for (uint32 r = 0; r < records; ++r) {
        // 5 bytes are the type and the name length. A record takes at least 10 bytes, so an
        // inflated record count fails here once the buffer is used up.
        if (end - pos < 5) return B_BAD_DATA;
        type_code type = get32(buffer + pos);
        size_t nameLength = static_cast<unsigned char>(buffer[pos + 4]);
        pos += 5;
        // The extra 4 covers the data size that follows the name.
        if (nameLength == 0 || end - pos < nameLength + 4) return B_BAD_DATA;
        std::string name(buffer + pos, nameLength);
        // AddData takes a C string, so a 0 inside the name would silently shorten it.
        if (name.find('\0') != std::string::npos) return B_BAD_DATA;
        pos += nameLength;
        uint32 dataSize = get32(buffer + pos);
        pos += 4;
        if (end - pos < dataSize) return B_BAD_DATA;
        // Records repeating a name become further items of one field, in order. A repeated name
        // with a different type makes AddData fail, and the whole buffer is refused.
        if (result.AddData(name.c_str(), type, buffer + pos, ssize_t(dataSize)) != B_OK)
            return B_BAD_DATA;
        pos += dataSize;
    }
    // Bytes left over after the last counted record mean the count and the contents disagree.
    if (pos != end) return B_BAD_DATA;
    *this = result;
    // The assignment above replaces everything, so the dropped flag and return address go back to
    // their defaults; neither is part of the flat form.
    return B_OK;
}

// Gives a default messenger, with both tokens 0, when no return address was set.
BMessenger BMessage::ReturnAddress() const {
    return fReturnAddress ? *fReturnAddress : BMessenger();
}

void BMessage::SetReturnAddress(const BMessenger& messenger) {
    fReturnAddress = std::make_shared<BMessenger>(messenger);
}
