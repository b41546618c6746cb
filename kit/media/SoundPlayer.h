// Plays sound produced by a fill function on the system's audio output.
//
// The fill function runs on the player's own audio thread, once per output buffer. It may
// touch only what its cookie leads to, must not take a lock that another thread holds for
// long, must not allocate, and must never call the player. The buffer it is given is
// silence already; what it does not write stays silent.
//
// The other operations are called from one thread at a time (the owner serialises them).
// Stop(true, ...) returns only when the fill function has returned and will not be called
// again, so after it the cookie's data may be freed.
#pragma once

#include <memory>
#include <string>

#include "media/MediaDefs.h"

namespace BPrivate {
class SoundOutput;
}

class BSoundPlayer {
public:
    typedef void (*BufferPlayerFunc)(void* cookie, void* buffer, size_t size,
                                     const media_raw_audio_format& format);
    typedef void (*EventNotifierFunc)(void* cookie, int32 what, ...);

    BSoundPlayer(const media_raw_audio_format* format, const char* name = nullptr,
                 BufferPlayerFunc playFunc = nullptr, EventNotifierFunc notifier = nullptr,
                 void* cookie = nullptr);
    ~BSoundPlayer(); // stops first
    BSoundPlayer(const BSoundPlayer&) = delete;
    BSoundPlayer& operator=(const BSoundPlayer&) = delete;

    status_t InitCheck() const { return fStatus; }
    // When InitCheck fails, why, in the sound driver's words where it gave some.
    std::string FailureReason() const { return fReason; }
    media_raw_audio_format Format() const { return fFormat; }
    const char* Name() const { return fName; }

    status_t Start();
    void Stop(bool block = true, bool flush = true);
    bool HasData() const;
    void SetHasData(bool hasData);

private:
    static void Fill(void* self, uint8* stream, size_t size);

    status_t fStatus = B_NO_INIT;
    std::string fReason;
    char fName[64] = {};
    media_raw_audio_format fFormat = {};
    BufferPlayerFunc fPlay;
    void* fCookie;
    std::unique_ptr<BPrivate::SoundOutput> fOutput;
    struct Flags;
    std::unique_ptr<Flags> fFlags;
};
