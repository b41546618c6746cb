// One sound in memory: mono or stereo signed 16-bit samples at a sample rate, and the
// buffer lock that guards them.
//
// The lock ("maman") is a semaphore of count 1: not recursive. Its place in the lock order is
// one of the three ranks below (SetLockRank gives the sound's role). Whoever reads
// or writes the arrays in bulk takes it with pas_touche() and gives it back with touche(),
// and reads the array pointers only while holding it, since Set and Load replace the arrays.
// Length, SampleRate and IsMono may be read without it (a window showing times never waits
// for a render); what they give is only current while the lock is held.
// Set, Load, Save and the whole-sound operations take it themselves, so they must not be
// called while the caller holds it. The accessors take no lock. Any thread.
#pragma once

#include <atomic>

#include "kernel/OS.h"
#include "storage/Entry.h"
#include "support/LockOrder.h"

// The sounds' ranks, in the range the kit keeps for the program (support/LockOrder.h): the
// renderer locks the destination, then the source; a sound that has not declared its role
// ranks between the two, and two such sounds may be held together in either order. All rank
// above the grain table (synthesis/table.h), which a render reads while it holds them. A render
// holds them for long, so a window holding its own lock may wait for one only briefly.
inline constexpr BPrivate::lock_class kDestinationSoundRank{
    BPrivate::program_lock_rank(0), "destination sound",
    BPrivate::B_LOCK_NOT_REENTRANT | BPrivate::B_LOCK_HELD_FOR_LONG_WORK};
inline constexpr BPrivate::lock_class kSoundRank{BPrivate::program_lock_rank(10), "sound",
                                                 BPrivate::B_LOCK_NOT_REENTRANT |
                                                     BPrivate::B_LOCK_HELD_FOR_LONG_WORK |
                                                     BPrivate::B_LOCK_PEERS_IN_ANY_ORDER};
inline constexpr BPrivate::lock_class kSourceSoundRank{
    BPrivate::program_lock_rank(20), "source sound",
    BPrivate::B_LOCK_NOT_REENTRANT | BPrivate::B_LOCK_HELD_FOR_LONG_WORK};

class soundWave {
public:
    soundWave();
    ~soundWave();
    soundWave(const soundWave&) = delete;
    soundWave& operator=(const soundWave&) = delete;

    // length frames of silence. False (contents kept) when length is out of range or the
    // arrays cannot be allocated.
    bool Set(long length, long rate, bool mono);
    // Replaces the contents by an audio file's; false after an alert, contents kept. A
    // stream of unknown length is decoded to its end.
    bool Load(entry_ref ref, status_t* cause = nullptr);
    // Writes the sound in export format codec (AudioCodecFinder index); false after an alert.
    // A FIFO, a device or standard output gets the whole file in order; a target that is
    // neither such a stream nor a regular file is refused and left alone.
    bool Save(entry_ref ref, int codec, status_t* cause = nullptr);
    // cause, when given, receives on failure why: the platform's status (a missing folder,
    // a full disk, no permission), else B_MEDIA_BAD_FORMAT for a file the program refuses.

    void Normalize();   // peak scaled to 32760, one factor for both channels
    void Interpolate(); // two-tap moving average, in place
    void ToMono();      // SampleL = (SampleR + SampleL) / 2; SampleR kept
    void ToStereo();    // SampleR = SampleL

    // Takes the buffer lock, blocking until it is free.
    void pas_touche(BPrivate::lock_site where = BPrivate::lock_site::current());
    // Takes it if it comes free within timeout microseconds; false, not held, otherwise. For
    // a view that shows its last picture rather than stall behind a long render.
    bool pas_touche_within(bigtime_t timeout,
                           BPrivate::lock_site where = BPrivate::lock_site::current());
    void touche(); // releases it
    // The sound's role in the lock order: kDestinationSoundRank for the sound a render
    // writes, kSourceSoundRank for the one it reads; kSoundRank until set. Call before other
    // threads use the sound.
    void SetLockRank(const BPrivate::lock_class& rank) { lockRank = &rank; }

    int16* SampleL() const { return samplesL; }
    int16* SampleR() const { return samplesR; }
    int16 SampleL(long i) const { return samplesL[i]; } // 0 <= i < Length()
    int16 SampleR(long i) const { return samplesR[i]; }
    int32 Length() const { return length; }
    // Counts the changes made to the samples by anything but a live re-mix: Set, Load and the
    // whole-sound operations count themselves, a writer of the arrays calls Revise under the
    // lock. Whoever keeps a mix of its own in the arrays knows by it when another writer came.
    uint32 Revision() const { return revision.load(std::memory_order_acquire); }
    void Revise() { revision.fetch_add(1, std::memory_order_acq_rel); }
    int32 SampleRate() const { return sampleRate; }
    bool IsMono() const { return mono; }

    // The program's warning alert: empty title, text, one button; returns when dismissed.
    void Warn(const char* text);

private:
    // Both arrays of 2 * frames + 1 zero bytes, or false with nothing allocated.
    static bool Allocate(int32 frames, int16** left, int16** right);
    // Under the lock: frees the current arrays and takes the new ones.
    void Replace(int16* left, int16* right, int32 frames, long rate, bool isMono);

    std::atomic<bool> mono{true};
    std::atomic<int32> sampleRate{0};
    std::atomic<int32> length{0};
    std::atomic<uint32> revision{0};
    int16* samplesL = nullptr;
    int16* samplesR = nullptr;
    sem_id lock;
    const BPrivate::lock_class* lockRank = &kSoundRank;
    [[no_unique_address]] BPrivate::lock_holder holder; // who has the lock, for the checker
};
