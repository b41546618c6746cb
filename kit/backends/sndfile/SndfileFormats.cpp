/*
 * Asks libsndfile which container formats it knows, keeps those it can write in mono or stereo at
 * 44100 Hz, and describes them as media_file_format records. The list is built on the first call
 * and shared from then on. The function that picks a sample encoding for a container also serves
 * as the test of writability while the list is built, so a listed format has an encoding for at
 * least one of the two layouts.
 */
#include "backends/sndfile/SndfileFormats.h"

#include <sndfile.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace BPrivate {

namespace {

struct Naming {
    int major;
    const char* shortName;
    const char* mime;
};

// Short names are part of the program's vocabulary: they must not follow libsndfile's
// wording, which may change between versions.
const Naming kNames[] = {
    {SF_FORMAT_WAV, "wav", "audio/x-wav"},       {SF_FORMAT_AIFF, "AIFF", "audio/x-aiff"},
    {SF_FORMAT_AU, "au", "audio/basic"},         {SF_FORMAT_RAW, "raw", "audio/x-raw"},
    {SF_FORMAT_PAF, "paf", "audio/x-paf"},       {SF_FORMAT_SVX, "svx", "audio/x-svx"},
    {SF_FORMAT_NIST, "nist", "audio/x-nist"},    {SF_FORMAT_VOC, "voc", "audio/x-voc"},
    {SF_FORMAT_IRCAM, "ircam", "audio/x-ircam"}, {SF_FORMAT_W64, "w64", "audio/x-w64"},
    {SF_FORMAT_MAT4, "mat4", "audio/x-mat4"},    {SF_FORMAT_MAT5, "mat5", "audio/x-mat5"},
    {SF_FORMAT_PVF, "pvf", "audio/x-pvf"},       {SF_FORMAT_XI, "xi", "audio/x-xi"},
    {SF_FORMAT_HTK, "htk", "audio/x-htk"},       {SF_FORMAT_SDS, "sds", "audio/x-sds"},
    {SF_FORMAT_AVR, "avr", "audio/x-avr"},       {SF_FORMAT_WAVEX, "wavex", "audio/x-wav"},
    {SF_FORMAT_SD2, "sd2", "audio/x-sd2"},       {SF_FORMAT_FLAC, "flac", "audio/flac"},
    {SF_FORMAT_CAF, "caf", "audio/x-caf"},       {SF_FORMAT_WVE, "wve", "audio/x-wve"},
    {SF_FORMAT_OGG, "ogg", "audio/ogg"},         {SF_FORMAT_MPC2K, "mpc2k", "audio/x-mpc2k"},
    {SF_FORMAT_RF64, "rf64", "audio/x-rf64"},
#ifdef SF_FORMAT_MPEG
    {SF_FORMAT_MPEG, "mp3", "audio/mpeg"},
#endif
};

// Tests container, encoding, channels and rate together, without opening a file: a container may
// take an encoding in stereo and refuse it with more channels.
bool Valid(int format, int channels, int rate) {
    SF_INFO info = {};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    return sf_format_check(&info) != 0;
}

// Text too long for the field is cut and still ends in a zero byte; a null source gives an empty
// string.
void Copy(char* to, size_t size, const char* from) {
    snprintf(to, size, "%s", from ? from : "");
}

std::vector<media_file_format> Build() {
    std::vector<media_file_format> formats;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof(count));
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info = {};
        // The field carries the list index in, and the format's id comes back in it.
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof(info)) != 0) continue;
        int major = info.format & SF_FORMAT_TYPEMASK;
        // Probing both layouts keeps a container that takes just one of them.
        if (!sndfile_write_format(major, 1, 44100) && !sndfile_write_format(major, 2, 44100))
            continue;
        media_file_format f = {};
        f.capabilities = media_file_format::B_READABLE | media_file_format::B_WRITABLE |
                         media_file_format::B_KNOWS_RAW_AUDIO;
        f.id.node = 0;
        f.id.internal_id = major;
        f.family_id = media_file_format::B_MISC_FORMAT_FAMILY;
        f.version = 100;
        Copy(f.pretty_name, sizeof f.pretty_name, info.name);
        Copy(f.file_extension, sizeof f.file_extension, info.extension);
        const Naming* naming = nullptr;
        for (const Naming& n : kNames)
            if (n.major == major) naming = &n;
        if (naming) {
            Copy(f.short_name, sizeof f.short_name, naming->shortName);
            Copy(f.mime_type, sizeof f.mime_type, naming->mime);
        } else {
            // A format newer than this table: named after its extension and id.
            char name[32];
            // With extension "XYZ" and major 0x990000 the name becomes "xyz-990000" and the MIME
            // type "audio/x-xyz-990000".
            snprintf(name, sizeof name, "%s-%x", info.extension ? info.extension : "x", major);
            for (char* p = name; *p; ++p)
                *p = char(tolower(static_cast<unsigned char>(*p)));
            Copy(f.short_name, sizeof f.short_name, name);
            snprintf(f.mime_type, sizeof f.mime_type, "audio/x-%s", name);
        }
        formats.push_back(f);
    }
    return formats;
}

} // namespace

const std::vector<media_file_format>& sndfile_file_formats() {
    // The language runs this initialization once, even when several threads arrive together, and
    // the reference stays good until the program's static objects are destroyed.
    static const std::vector<media_file_format> formats = Build();
    return formats;
}

int sndfile_write_format(int32 major, int channels, int rate) {
    // major must be a bare container id: subtype or byte order bits would mix with the encoding
    // added below.
    if (major <= 0 || (major & ~SF_FORMAT_TYPEMASK) != 0 || channels < 1 || rate < 1) return 0;
    if (Valid(major | SF_FORMAT_PCM_16, channels, rate)) return major | SF_FORMAT_PCM_16;
    // Containers without 16-bit PCM (Ogg, MP3, ...) take their first encoder that fits.
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &count, sizeof(count));
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info = {};
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &info, sizeof(info)) != 0) continue;
        // The mask leaves the encoding alone, so that it can be joined to major. Where several
        // fit, libsndfile's own order decides.
        int format = major | (info.format & SF_FORMAT_SUBMASK);
        if (Valid(format, channels, rate)) return format;
    }
    return 0;
}

} // namespace BPrivate
