/*
 * Keeps a working copy of the desktop clipboard in one message and decides when that copy is
 * stale. Lock only marks the copy unread; the first Data() after it triggers the read, and Commit
 * turns the fields into display items. The serial kept from the last commit or read tells whether
 * the desktop changed since. SendData bypasses the copy while a display is open and answers from
 * it otherwise.
 */
#include "interface/Clipboard.h"

#include <algorithm>

#include "app/Messenger.h"
#include "backends/Display.h"
#include "support/TypeConstants.h"

BClipboard::BClipboard(const char*) {}

bool BClipboard::Lock() {
    fLock.lock();
    // Read lazily: a Lock that only clears and commits never waits for another program.
    fRead = false;
    return true;
}

void BClipboard::Unlock() {
    fLock.unlock();
}

status_t BClipboard::Clear() {
    fData.MakeEmpty();
    // Counts as read, so a Data() that follows under the same Lock returns the emptied message
    // instead of refilling it from the desktop.
    fRead = true;
    return B_OK;
}

void BClipboard::SetReadTypes(std::vector<std::string> types) {
    fReadTypes = std::move(types);
}

BMessage* BClipboard::Data() {
    if (!fRead) ReadDesktop();
    return &fData;
}

namespace {

// The forms read, one B_MIME_TYPE field each, the first of a type kept.
void add_items(BMessage* to, const BPrivate::ClipboardItems& items) {
    for (const BPrivate::ClipboardItem& item : items)
        if (!to->HasField(item.type.c_str()))
            to->AddData(item.type.c_str(), B_MIME_TYPE, item.bytes.data(),
                        ssize_t(item.bytes.size()));
}

std::vector<std::string> with_text(std::vector<std::string> types) {
    // Text goes last, so the caller's own order of preference stands.
    if (std::find(types.begin(), types.end(), BPrivate::kClipboardText) == types.end())
        types.push_back(BPrivate::kClipboardText);
    return types;
}

} // namespace

void BClipboard::ReadDesktop() {
    // Set before the read, so a failed read or a missing display is not tried again until the next
    // Lock.
    fRead = true;
    fReadStatus = B_OK;
    BPrivate::Display* display = BPrivate::display_if_open();
    if (!display) return;
    std::vector<std::string> types = with_text(fReadTypes);
    // Our own fields may not all be among them: ask for what was committed too.
    for (const std::string& type : fCommittedTypes)
        if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    BPrivate::ClipboardItems items;
    uint64 serial = 0;
    fReadStatus = display->ReadClipboard(false, types, &items, &serial);
    // Returning here keeps fData whole, including fields of other types that never went to the
    // desktop. Zero is excluded because fSerial starts at 0 and would match it before any commit.
    if (serial != 0 && serial == fSerial) return; // still what this clipboard committed
    fData.MakeEmpty();
    add_items(&fData, items);
    fSerial = serial;
    fCommittedTypes.clear();
}

status_t BClipboard::Commit() {
    BPrivate::ClipboardItems items;
    fCommittedTypes.clear();
    const char* name = nullptr;
    for (int32 i = 0; fData.GetInfo(B_MIME_TYPE, i, &name, nullptr) == B_OK; ++i) {
        const void* data = nullptr;
        ssize_t size = 0;
        if (fData.FindData(name, B_MIME_TYPE, &data, &size) != B_OK) continue;
        // The bytes are copied by size, so the item no longer depends on fData and embedded zero
        // bytes survive.
        items.push_back({name, std::string(static_cast<const char*>(data), size_t(size))});
        fCommittedTypes.push_back(name);
    }
    if (BPrivate::Display* display = BPrivate::display_if_open())
        fSerial = display->SetClipboard(false, std::move(items));
    return B_OK;
}

status_t BClipboard::SendData(const BMessenger& target, const BMessage& reply,
                              std::vector<std::string> types) {
    if (!target.IsValid()) return B_BAD_VALUE;
    types = with_text(std::move(types));
    BPrivate::Display* display = BPrivate::display_if_open();
    if (!display) { // nothing leaves the process: what it holds
        BMessage answer(reply);
        // The mutex is not recursive: a caller still holding Lock would block here forever.
        std::lock_guard<std::mutex> guard(fLock);
        for (const std::string& type : types) {
            const void* data = nullptr;
            ssize_t size = 0;
            if (fData.FindData(type.c_str(), B_MIME_TYPE, &data, &size) == B_OK)
                answer.AddData(type.c_str(), B_MIME_TYPE, data, size);
        }
        answer.AddInt32(kReadStatusField, B_OK);
        return target.SendMessage(&answer);
    }
    display->ReadClipboardAsync(
        false, std::move(types),
        [target, reply](status_t status, BPrivate::ClipboardItems items, uint64) {
            BMessage answer(reply);
            add_items(&answer, items);
            answer.AddInt32(kReadStatusField, status);
            target.SendMessage(&answer);
        });
    // Says only that the read was requested; its outcome travels in the reply's status field.
    return B_OK;
}

BClipboard* system_clipboard() {
    static BClipboard clipboard("system");
    return &clipboard;
}
