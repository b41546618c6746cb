// The records that describe audio data: raw formats, track formats, file formats, buffer
// headers. Plain data; any thread.
#pragma once

#include "support/SupportDefs.h"

enum media_type : int32 {
    B_MEDIA_NO_TYPE = -1,
    B_MEDIA_UNKNOWN_TYPE = 0,
    B_MEDIA_RAW_AUDIO = 1,
    B_MEDIA_RAW_VIDEO = 2,
    B_MEDIA_ENCODED_AUDIO = 10,
    B_MEDIA_ENCODED_VIDEO = 11,
};

enum : uint32 { B_MEDIA_BIG_ENDIAN = 1, B_MEDIA_LITTLE_ENDIAN = 2 };
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
enum : uint32 { B_MEDIA_HOST_ENDIAN = B_MEDIA_BIG_ENDIAN };
#else
enum : uint32 { B_MEDIA_HOST_ENDIAN = B_MEDIA_LITTLE_ENDIAN };
#endif

struct media_raw_audio_format {
    // Sample formats: the low nibble is the size of a sample in bytes.
    enum : uint32 {
        B_AUDIO_UCHAR = 0x11,  // 8-bit unsigned, 128 is silence
        B_AUDIO_CHAR = 0x1,    // 8-bit signed
        B_AUDIO_SHORT = 0x2,   // 16-bit signed
        B_AUDIO_INT = 0x4,     // 32-bit signed (24-bit data sits in the high bits)
        B_AUDIO_FLOAT = 0x24,  // 32-bit float, -1.0 .. 1.0
        B_AUDIO_DOUBLE = 0x28, // 64-bit float
        B_AUDIO_SIZE_MASK = 0xf,
    };

    float frame_rate;     // frames per second
    uint32 channel_count; // samples per frame, interleaved
    uint32 format;        // one of the sample formats above
    uint32 byte_order;    // B_MEDIA_LITTLE_ENDIAN or B_MEDIA_BIG_ENDIAN
    size_t buffer_size;   // bytes per buffer
    uint32 valid_bits;    // bits of each sample the file stores (24 in B_AUDIO_INT), 0 if none
};

enum : uint32 {
    B_AUDIO_UCHAR = media_raw_audio_format::B_AUDIO_UCHAR,
    B_AUDIO_CHAR = media_raw_audio_format::B_AUDIO_CHAR,
    B_AUDIO_SHORT = media_raw_audio_format::B_AUDIO_SHORT,
    B_AUDIO_INT = media_raw_audio_format::B_AUDIO_INT,
    B_AUDIO_FLOAT = media_raw_audio_format::B_AUDIO_FLOAT,
    B_AUDIO_DOUBLE = media_raw_audio_format::B_AUDIO_DOUBLE,
};

struct media_encoded_audio_format {
    media_raw_audio_format output; // what the decoder delivers
    float bit_rate;                // bits per second, 0 when unknown
    size_t frame_size;             // bytes per encoded frame, 0 when variable
};

struct media_format {
    media_type type;
    union {
        media_raw_audio_format raw_audio;
        media_encoded_audio_format encoded_audio;
    } u;
};

struct media_header {
    media_type type;
    size_t size_used;     // bytes of the buffer that hold data
    bigtime_t start_time; // microseconds from the start of the track
};

enum { B_MEDIA_NAME_LENGTH = 64 };

struct media_file_format {
    enum : uint32 {
        B_READABLE = 0x1,
        B_WRITABLE = 0x2,
        B_KNOWS_RAW_AUDIO = 0x10,
        B_KNOWS_ENCODED_AUDIO = 0x20
    };
    enum family : int32 { B_ANY_FORMAT_FAMILY = 0, B_MISC_FORMAT_FAMILY = 99 };

    uint32 capabilities;
    struct {
        int32 node;
        int32 internal_id; // stable: the same format keeps its id from run to run
    } id;
    family family_id;
    int32 version;
    char mime_type[B_MEDIA_NAME_LENGTH];
    char pretty_name[B_MEDIA_NAME_LENGTH];
    char short_name[32];
    char file_extension[8];
};
