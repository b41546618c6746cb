// A message: a 32-bit code and named, typed fields, each holding one or more items.
// Find* of a missing field, a field of another type or an index past its items returns an
// error and leaves the output alone. A message is not shared between threads: it is owned
// by whoever holds it (the sender until it is posted, then the receiving looper).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "storage/Entry.h"
#include "support/Rect.h"
#include "support/String.h"
#include "support/SupportDefs.h"

class BHandler;
class BLooper;
class BMessenger;

class BMessage {
public:
    uint32 what = 0;

    BMessage() = default;
    explicit BMessage(uint32 what) : what(what) {}
    BMessage(const BMessage& other);
    BMessage& operator=(const BMessage& other);
    virtual ~BMessage();

    status_t AddData(const char* name, type_code type, const void* data, ssize_t size);
    status_t AddInt8(const char* name, int8 value) { return AddData(name, B_INT8_TYPE, &value, 1); }
    status_t AddInt16(const char* name, int16 value) {
        return AddData(name, B_INT16_TYPE, &value, 2);
    }
    status_t AddInt32(const char* name, int32 value) {
        return AddData(name, B_INT32_TYPE, &value, 4);
    }
    status_t AddInt64(const char* name, int64 value) {
        return AddData(name, B_INT64_TYPE, &value, 8);
    }
    status_t AddFloat(const char* name, float value) {
        return AddData(name, B_FLOAT_TYPE, &value, 4);
    }
    status_t AddDouble(const char* name, double value) {
        return AddData(name, B_DOUBLE_TYPE, &value, 8);
    }
    status_t AddBool(const char* name, bool value);
    status_t AddString(const char* name, const char* value);
    status_t AddString(const char* name, const BString& value) {
        return AddString(name, value.String());
    }
    status_t AddPointer(const char* name, const void* pointer);
    status_t AddPoint(const char* name, BPoint point);
    status_t AddRect(const char* name, BRect rect);
    status_t AddRef(const char* name, const entry_ref* ref);
    status_t AddMessage(const char* name, const BMessage* message);

    status_t FindData(const char* name, type_code type, int32 index, const void** data,
                      ssize_t* size) const;
    status_t FindData(const char* name, type_code type, const void** data, ssize_t* size) const {
        return FindData(name, type, 0, data, size);
    }
    status_t FindInt8(const char* name, int8* value) const { return FindInt8(name, 0, value); }
    status_t FindInt8(const char* name, int32 index, int8* value) const;
    status_t FindInt16(const char* name, int16* value) const { return FindInt16(name, 0, value); }
    status_t FindInt16(const char* name, int32 index, int16* value) const;
    status_t FindInt32(const char* name, int32* value) const { return FindInt32(name, 0, value); }
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindInt64(const char* name, int64* value) const { return FindInt64(name, 0, value); }
    status_t FindInt64(const char* name, int32 index, int64* value) const;
    status_t FindFloat(const char* name, float* value) const { return FindFloat(name, 0, value); }
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindDouble(const char* name, double* value) const {
        return FindDouble(name, 0, value);
    }
    status_t FindDouble(const char* name, int32 index, double* value) const;
    status_t FindBool(const char* name, bool* value) const { return FindBool(name, 0, value); }
    status_t FindBool(const char* name, int32 index, bool* value) const;
    // The text stays owned by the message.
    status_t FindString(const char* name, const char** value) const {
        return FindString(name, 0, value);
    }
    status_t FindString(const char* name, int32 index, const char** value) const;
    status_t FindString(const char* name, BString* value) const {
        return FindString(name, 0, value);
    }
    status_t FindString(const char* name, int32 index, BString* value) const;
    status_t FindPointer(const char* name, void** pointer) const {
        return FindPointer(name, 0, pointer);
    }
    status_t FindPointer(const char* name, int32 index, void** pointer) const;
    status_t FindPoint(const char* name, BPoint* point) const { return FindPoint(name, 0, point); }
    status_t FindPoint(const char* name, int32 index, BPoint* point) const;
    status_t FindRect(const char* name, BRect* rect) const { return FindRect(name, 0, rect); }
    status_t FindRect(const char* name, int32 index, BRect* rect) const;
    status_t FindRef(const char* name, entry_ref* ref) const { return FindRef(name, 0, ref); }
    status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
    status_t FindMessage(const char* name, BMessage* message) const {
        return FindMessage(name, 0, message);
    }
    status_t FindMessage(const char* name, int32 index, BMessage* message) const;

    // Convenience lookups that give a default when the field is missing.
    int32 GetInt32(const char* name, int32 fallback) const;
    float GetFloat(const char* name, float fallback) const;
    bool GetBool(const char* name, bool fallback) const;
    const char* GetString(const char* name, const char* fallback) const;

    status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t size);
    status_t ReplaceInt32(const char* name, int32 value) {
        return ReplaceData(name, B_INT32_TYPE, &value, 4);
    }
    status_t ReplaceFloat(const char* name, float value) {
        return ReplaceData(name, B_FLOAT_TYPE, &value, 4);
    }
    status_t ReplaceBool(const char* name, bool value);
    status_t ReplaceString(const char* name, const char* value);
    status_t RemoveName(const char* name);
    status_t MakeEmpty();

    bool HasField(const char* name) const;
    status_t GetInfo(const char* name, type_code* type, int32* count) const;
    int32 CountNames(type_code type = B_ANY_TYPE) const;
    // The index-th field of the type (B_ANY_TYPE: of any), in the order they were added.
    status_t GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound,
                     int32* countFound = nullptr) const;
    bool IsEmpty() const { return fFields.empty(); }

    // Flattened form, little-endian:
    //   "PMSG" | what u32 | record count u32 | total size u32 |
    //   records: type u32 | name length u8 | name bytes | data size u32 | data |
    //   a final 0 byte.
    // One record per item; items of one field are records with the same name, in order.
    ssize_t FlattenedSize() const;
    status_t Flatten(char* buffer, ssize_t size) const;
    std::vector<char> Flatten() const;
    // Checks every length against the buffer: bad input gives B_BAD_DATA, never a crash.
    status_t Unflatten(const char* buffer, ssize_t size);

    // Who posted it and where replies go.
    bool WasDropped() const { return fDropped; }
    void SetDropped(bool dropped) { fDropped = dropped; }
    BMessenger ReturnAddress() const;
    void SetReturnAddress(const BMessenger& messenger);

private:
    struct Field {
        std::string name;
        type_code type;
        std::vector<std::vector<char>> items;
    };
    const Field* FindField(const char* name) const;
    Field* FindField(const char* name);
    status_t FindFixed(const char* name, type_code type, int32 index, void* out, size_t size) const;

    std::vector<Field> fFields;
    bool fDropped = false;
    std::shared_ptr<BMessenger> fReturnAddress;
};
