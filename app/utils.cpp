/*
 * Supplies user-facing texts, file names with their extensions, and the catalogue of sound formats
 * a sample can be exported to. A format is known by its index in AudioCodecFinder, which keeps
 * just the WAV and AIFF entries of the media library's list, in that list's order. The name
 * helpers build a fresh catalogue when they need one and go from index to internal id to short
 * name, so an index keeps its meaning only while the library's list stays the same.
 */
#include "app/utils.h"

#include <cstring>

#include "app/Application.h"
#include "media/MediaDefs.h"
#include "media/MediaFormats.h"
#include "storage/NodeInfo.h"
#include "storage/StorageDefs.h"

const char unknown[] = "(!) res not loaded";

const char* StringRC(unsigned long id) {
    BResources* resources = BApplication::AppResources();
    // Resource ids are int32: a larger value would turn negative in the cast, so it gets the
    // fallback text, as a missing id does.
    if (resources && id <= 0x7fffffffUL && resources->HasResource('CSTR', int32(id))) {
        size_t size = 0;
        const void* text = resources->LoadResource('CSTR', int32(id), &size);
        if (text) return static_cast<const char*>(text);
    }
    return unknown;
}

std::string CauseText(status_t status) {
    switch (status) {
    case B_OK:
        return "";
    case B_IS_A_DIRECTORY:
        return "is a folder";
    case B_MEDIA_NO_HANDLER:
    case B_MEDIA_BAD_FORMAT:
        return "not an audio file";
    case B_NOT_ALLOWED:
        return "not a file, a FIFO or a device";
    case B_NOT_A_FILE:
        return "a pipe, a device or a socket, not a file";
    case B_NO_PIPE_READER:
        return "no program is reading this pipe";
    default:
        break;
    }
    const char* text = system_error_text(status);
    return text ? text : "";
}

std::string FailureText(const char* message, const std::string& fileName,
                        const std::string& cause) {
    std::string text = message ? message : "";
    // Without a file name the cause is dropped too, since it is written after the name, as in
    // "a.wav: is a folder".
    if (fileName.empty()) return text;
    text += "\n";
    text += fileName;
    if (!cause.empty()) text += ": " + cause;
    return text;
}

std::string ResolutionName(const media_raw_audio_format& raw) {
    switch (raw.format) {
    case B_AUDIO_FLOAT:
        return "32-bit float";
    case B_AUDIO_DOUBLE:
        return "64-bit float";
    case B_AUDIO_CHAR:
    case B_AUDIO_UCHAR:
        return "8-bit";
    default:
        // A valid_bits of 0 counts as the full 32, while 24 gives "24-bit".
        return std::to_string(raw.valid_bits ? raw.valid_bits : 32) + "-bit";
    }
}

std::string ResolutionAdvice(const std::string& resolution) {
    return resolution + " samples: convert it to 16 bits, e.g. sox IN -b 16 OUT";
}

namespace {

std::string Lower(std::string s) {
    // The cast matters where char is signed: tolower is undefined for negative values other than
    // EOF.
    for (char& c : s)
        c = char(tolower(static_cast<unsigned char>(c)));
    return s;
}

// The ending must be given in lower case, as only the name is lowered. The name must be longer
// than it, so ".wav" alone does not match.
bool EndsWith(const std::string& name, const char* end) {
    size_t n = strlen(end);
    return name.size() > n && Lower(name.substr(name.size() - n)) == end;
}

// The short name of export format codec, "" for an index outside the catalogue.
std::string ShortNameOf(int codec) {
    AudioCodecFinder catalogue;
    int32 id = catalogue.GetCodecId(codec);
    int32 cookie = 0;
    media_file_format format;
    while (id >= 0 && get_next_file_format(&cookie, &format) == B_OK)
        if (format.id.internal_id == id) return format.short_name;
    return "";
}

} // namespace

int CodecOfShortName(const char* shortName) {
    AudioCodecFinder catalogue;
    for (int i = 0; i < catalogue.GetCodecNumbers(); ++i)
        if (ShortNameOf(i) == shortName) return i;
    return -1;
}

int CodecOfName(const std::string& name) {
    if (EndsWith(name, ".wav")) return CodecOfShortName("wav");
    if (EndsWith(name, ".aif") || EndsWith(name, ".aiff")) return CodecOfShortName("AIFF");
    return -1;
}

// An extension that names a catalogued format wins over codec: with the AIFF index "a.WAV" stays
// as it is, but "a.mp3" becomes "a.mp3.aiff".
std::string SampleFileName(const std::string& name, int codec) {
    if (CodecOfName(name) >= 0) return name;
    std::string shortName = ShortNameOf(codec);
    if (shortName == "wav") return name + ".wav";
    if (shortName == "AIFF") return name + ".aiff";
    return name;
}

std::string PatternFileName(const std::string& name) {
    return EndsWith(name, ".pattern") ? name : name + ".pattern";
}

// Folders pass before any type is read. A file passes by its MIME type alone, so one whose type
// cannot be read is refused whatever its extension.
bool AudioFileFilter::Filter(const entry_ref*, BNode* node, struct stat*, const char*) {
    if (!node || node->InitCheck() != B_OK) return false;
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
        // Written before names grows, while CountItems() is still the new entry's index; ids,
        // names and mimeTypes must stay aligned.
        ids[names.CountItems()] = format.id.internal_id;
        BString* name = new BString(format.pretty_name);
        name->Append("...");
        names.AddItem(name);
        mimeTypes.AddItem(new BString(format.mime_type));
    }
}

AudioCodecFinder::~AudioCodecFinder() {
    // The lists hold bare pointers and do not delete them, so the strings made in the constructor
    // are freed here.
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

// The -1 for an index outside the catalogue makes ShortNameOf skip its search and return "".
int32 AudioCodecFinder::GetCodecId(int i) const {
    return i >= 0 && i < GetCodecNumbers() ? ids[i] : -1;
}
