// Application-wide helpers: the string table, the file filter of the sample panels and the
// catalogue of export formats.
#pragma once

#include "storage/RefFilter.h"
#include "support/List.h"
#include "support/String.h"

// Shown in place of a text whose resource is missing.
extern const char unknown[];

// The text of 'CSTR' resource id, kept by the resources; never null. Any thread.
const char* StringRC(unsigned long id);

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
