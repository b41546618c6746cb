// Application-wide helpers: the string table, the file filter of the sample panels and the
// catalogue of export formats.
#pragma once

#include <string>

#include "storage/RefFilter.h"
#include "support/List.h"
#include "support/String.h"
#include "support/SupportDefs.h"

// Shown in place of a text whose resource is missing.
extern const char unknown[];

// The rate the destination is always made at (and the silent source of a new start).
inline constexpr int32 kDestinationRate = 44100;

// The ids of the program's texts ('CSTR' resources, resources/strings.txt).
enum StringId : unsigned long {
    kReady = 100,
    kInterpolating = 101,
    kNormalizing = 102,
    kRendering = 103,
    kDecoding = 104,
    kEncoding = 105,
    kBadMediaFile = 200,
    kNoAudioTrack = 201,
    kNot16Bits = 202,
    kBadChannels = 203,
    kSampleNotSaved = 204,
    kPatternNotSaved = 205,
    kNotAPattern = 206,
    kTooLong = 207,
    kPatternNotOpened = 208,
    kNoAudio = 209,
    kSavedAs = 210,
    kNoSource = 211,
    kNoSoundOutput = 212,
};

// The text of 'CSTR' resource id, kept by the resources; never null. Any thread.
const char* StringRC(unsigned long id);

// The system's words for why a file failed: strerror of the errno a status carries, "is a
// folder", "not an audio file" for a file no reader recognises, or "" when the status says
// nothing more than the alert does. Any thread.
std::string CauseText(status_t status);
// An alert's text: the message, then on a line of its own the file's name and, when there
// is one, the cause ("Couldn't save output file.\nx.wav: Read-only file system").
std::string FailureText(const char* message, const std::string& fileName, const std::string& cause);
// What a refused sample format is called: "24-bit", "32-bit float", "8-bit".
struct media_raw_audio_format;
std::string ResolutionName(const media_raw_audio_format& raw);
// What to do about samples of another resolution, as ResolutionName gives it: "24-bit
// samples: convert it to 16 bits, e.g. sox IN -b 16 OUT".
std::string ResolutionAdvice(const std::string& resolution);

// Saved names carry their format. The catalogue index of the export format whose short
// name is shortName ("wav", "AIFF"), or -1. Any thread.
int CodecOfShortName(const char* shortName);
// The export format a name's extension says (".wav"; ".aif" or ".aiff"; any case), or -1.
int CodecOfName(const std::string& name);
// The name a sample is saved under in format codec: as given when its extension is an
// export format's (which then decides the format), else with codec's extension added.
std::string SampleFileName(const std::string& name, int codec);
// The name a pattern is saved under: ending in ".pattern", added when missing.
std::string PatternFileName(const std::string& name);

// Lists folders and files whose MIME type starts with "audio". Runs on the file panel's
// thread and touches nothing of the program's.
class AudioFileFilter : public BRefFilter {
public:
    AudioFileFilter() = default;
    bool Filter(const entry_ref* ref, BNode* node, struct stat* st, const char* filetype) override;
    ~AudioFileFilter() override = default;
};

// The export formats: the media writers' file formats whose short name is exactly "wav" or
// "AIFF", in the order the platform lists them. Built on the thread that needs it.
class AudioCodecFinder {
public:
    enum { kCapacity = 255 };

    AudioCodecFinder();
    ~AudioCodecFinder();
    AudioCodecFinder(const AudioCodecFinder&) = delete;
    AudioCodecFinder& operator=(const AudioCodecFinder&) = delete;

    int GetCodecNumbers() const { return names.CountItems(); }
    // i in 0 .. GetCodecNumbers() - 1; an index outside gives an empty text / id -1.
    const BString* GetCodecName(int i) const;
    const BString* GetCodecMime(int i) const;
    int32 GetCodecId(int i) const;

private:
    BList names{20};
    BList mimeTypes{20};
    int32 ids[kCapacity];
};
