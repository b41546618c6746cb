/*
 * Looks up interface texts in the application's resources, decides which entries a sample panel
 * lists, and catalogues the export formats. The catalogue is filled once, in its constructor; the
 * getters only read it. One index addresses a format's name, MIME type and id alike, so the three
 * must grow together.
 */
#include "app/utils.h"

#include <cstring>

#include "app/Application.h"
#include "media/MediaFormats.h"
#include "storage/NodeInfo.h"
#include "storage/StorageDefs.h"

const char unknown[] = "(!) res not loaded";

const char* StringRC(unsigned long id) {
    BResources* resources = BApplication::AppResources();
    // The bound comes before the cast: a larger id would turn negative as an int32.
    if (resources && id <= 0x7fffffffUL && resources->HasResource('CSTR', int32(id))) {
        size_t size = 0;
        const void* text = resources->LoadResource('CSTR', int32(id), &size);
        if (text) return static_cast<const char*>(text);
    }
    return unknown;
}

bool AudioFileFilter::Filter(const entry_ref*, BNode* node, struct stat*, const char*) {
    if (!node || node->InitCheck() != B_OK) return false;
    // Folders pass so that the user can browse through them; isAudioFile in granApp rejects them
    // itself.
    if (node->IsDirectory()) return true;
    BNodeInfo info;
    if (info.SetTo(node) != B_OK) return false;
    char type[B_MIME_TYPE_LENGTH];
    if (info.GetType(type) != B_OK) return false;
    return strncmp(type, "audio", 5) == 0;
}

namespace {
// A catalogue with an index outside it answers with this rather than a null string.
const BString gNoText;
} // namespace

AudioCodecFinder::AudioCodecFinder() {
    int32 cookie = 0;
    media_file_format format;
    while (get_next_file_format(&cookie, &format) == B_OK) {
        if (strcmp(format.short_name, "wav") != 0 && strcmp(format.short_name, "AIFF") != 0)
            continue;
        if (names.CountItems() >= kCapacity) break;
        // Stored before AddItem raises the count, so the id lands at the index its name is about
        // to get.
        ids[names.CountItems()] = format.id.internal_id;
        BString* name = new BString(format.pretty_name);
        name->Append("...");
        names.AddItem(name);
        mimeTypes.AddItem(new BString(format.mime_type));
    }
}

AudioCodecFinder::~AudioCodecFinder() {
    for (int32 i = 0; i < names.CountItems(); ++i)
        delete static_cast<BString*>(names.ItemAt(i));
    for (int32 i = 0; i < mimeTypes.CountItems(); ++i)
        delete static_cast<BString*>(mimeTypes.ItemAt(i));
}

const BString* AudioCodecFinder::GetCodecName(int i) const {
    const BString* s = static_cast<BString*>(names.ItemAt(i));
    return s ? s : &gNoText;
}

const BString* AudioCodecFinder::GetCodecMime(int i) const {
    const BString* s = static_cast<BString*>(mimeTypes.ItemAt(i));
    return s ? s : &gNoText;
}

int32 AudioCodecFinder::GetCodecId(int i) const {
    // Elements of ids past the count are never set, so the range check also keeps them from being
    // read.
    return i >= 0 && i < GetCodecNumbers() ? ids[i] : -1;
}
