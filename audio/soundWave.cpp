#include "audio/soundWave.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/utils.h"
#include "interface/Alert.h"
#include "media/MediaFile.h"
#include "media/MediaFormats.h"
#include "media/MediaTrack.h"
#include "storage/Node.h"
#include "storage/NodeInfo.h"

soundWave::soundWave() : lock(create_sem(1, "maman")) {}

soundWave::~soundWave() {
    free(samplesR);
    free(samplesL);
    delete_sem(lock);
}

bool soundWave::Allocate(int32 frames, int16** left, int16** right) {
    if (frames < 0) return false;
    // One spare byte after the samples, as every array of a sound has.
    size_t bytes = 2 * size_t(frames) + 1;
    *right = static_cast<int16*>(calloc(1, bytes));
    *left = static_cast<int16*>(calloc(1, bytes));
    if (*left && *right) return true;
    free(*left);
    free(*right);
    *left = *right = nullptr;
    return false;
}

void soundWave::Replace(int16* left, int16* right, int32 frames, long rate, bool isMono) {
    free(samplesR);
    free(samplesL);
    samplesR = right;
    samplesL = left;
    mono = isMono;
    length = frames;
    sampleRate = int32(rate);
    Revise();
}

bool soundWave::Set(long frames, long rate, bool isMono) {
    if (frames < 0 || frames > INT32_MAX || rate < 0 || rate > INT32_MAX) return false;
    // Allocated before the old arrays go, so a failure keeps the sound as it was.
    int16 *left, *right;
    if (!Allocate(int32(frames), &left, &right)) return false;
    pas_touche();
    Replace(left, right, int32(frames), rate, isMono);
    touche();
    return true;
}

void soundWave::Normalize() {
    pas_touche();
    const int32 n = length;
    int32 peak = 0;
    auto scan = [&](const int16* x) {
        for (int32 i = 0; i < n; ++i) {
            int32 m = x[i] < 0 ? -int32(x[i]) : int32(x[i]);
            if (m > peak) peak = m;
        }
    };
    scan(samplesL);
    if (!mono) scan(samplesR);
    if (peak > 0) {
        double factor = 32760.0 / peak;
        auto scale = [&](int16* x) {
            for (int32 i = 0; i < n; ++i)
                x[i] = int16(factor * x[i]);
        };
        scale(samplesL);
        if (!mono) scale(samplesR);
    }
    Revise();
    touche();
}

void soundWave::Interpolate() {
    pas_touche();
    const int32 n = length;
    auto smooth = [&](int16* x) {
        for (int32 i = 0; i + 1 < n; ++i)
            x[i] = int16((int32(x[i]) + int32(x[i + 1])) / 2);
    };
    smooth(samplesL);
    if (!mono) smooth(samplesR);
    Revise();
    touche();
}

void soundWave::ToMono() {
    if (mono) return;
    pas_touche();
    const int32 n = length;
    for (int32 i = 0; i < n; ++i)
        samplesL[i] = int16((int32(samplesR[i]) + int32(samplesL[i])) / 2);
    mono = true;
    Revise();
    touche();
}

void soundWave::ToStereo() {
    if (!mono) return;
    pas_touche();
    const int32 n = length;
    for (int32 i = 0; i < n; ++i)
        samplesR[i] = samplesL[i];
    mono = false;
    Revise();
    touche();
}

void soundWave::pas_touche(BPrivate::lock_site where) {
    BPrivate::lock_order_acquire(this, *lockRank, "sound", where);
#ifdef POUDRELLE_LOCK_ORDER
    // A window holding its own lock may not wait here long (support/LockOrder.h).
    const bigtime_t bound = BPrivate::lock_wait_bound(this, *lockRank);
    if (bound != B_INFINITE_TIMEOUT) {
        status_t status;
        do {
            status = acquire_sem_etc(lock, 1, B_RELATIVE_TIMEOUT, bound);
        } while (status == B_INTERRUPTED);
        if (status == B_TIMED_OUT)
            BPrivate::lock_waited_too_long(this, *lockRank, "sound", where, holder.thread(),
                                           holder.site());
        holder.took(where);
        return;
    }
#endif
    // Interrupted waits are retried: returning without the lock would let two holders in.
    while (acquire_sem(lock) == B_INTERRUPTED) {
    }
    holder.took(where);
}

bool soundWave::pas_touche_within(bigtime_t timeout, BPrivate::lock_site where) {
    bigtime_t limit = timeout;
#ifdef POUDRELLE_LOCK_ORDER
    // A limit longer than a window may wait is held to that bound.
    const bigtime_t bound = BPrivate::lock_wait_bound(this, *lockRank);
    limit = std::min(limit, bound);
#endif
    status_t status;
    do {
        status = acquire_sem_etc(lock, 1, B_RELATIVE_TIMEOUT, limit);
    } while (status == B_INTERRUPTED);
#ifdef POUDRELLE_LOCK_ORDER
    if (status == B_TIMED_OUT && limit < timeout)
        BPrivate::lock_waited_too_long(this, *lockRank, "sound", where, holder.thread(),
                                       holder.site());
#endif
    if (status != B_OK) return false;
    holder.took(where);
    // A wait with a limit cannot deadlock: recorded for the order, not checked.
    BPrivate::lock_order_acquire(this, *lockRank, "sound", where, false);
    return true;
}

void soundWave::touche() {
    holder.gave();
    BPrivate::lock_order_release(this);
    release_sem(lock);
}

void soundWave::Warn(const char* text) {
    BAlert* alert =
        new BAlert("", text, "missa ita est", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    alert->Go();
}

namespace {

// Closes the media file and shows string id in the warning alert, with the file's name and
// what is wrong with it (detail, else the platform's cause); always false. The cause, when
// the caller asked for it, is what the platform said, else the alert's reason.
bool Refuse(soundWave* wave, BMediaFile& file, const entry_ref& ref, unsigned long id,
            status_t* cause, status_t why = B_MEDIA_BAD_FORMAT, const std::string& detail = "") {
    file.CloseFile();
    if (cause) *cause = why;
    std::string because = detail;
    // A refusal of the program's own says no more than its alert, but the reader's does.
    if (because.empty() && (id == kBadMediaFile || why != B_MEDIA_BAD_FORMAT))
        because = CauseText(why);
    wave->Warn(FailureText(StringRC(id), ref.name, because).c_str());
    return false;
}

// Channel arrays that grow as decoded frames arrive; both are always of 2 * capacity + 1
// bytes, zero past what was written.
struct GrowingArrays {
    int16 *left = nullptr, *right = nullptr;
    int32 capacity = 0, written = 0;

    ~GrowingArrays() {
        free(left);
        free(right);
    }
    bool Reserve(int64 frames) {
        if (frames <= capacity) return true;
        if (frames > INT32_MAX) return false;
        size_t bytes = 2 * size_t(frames) + 1, old = 2 * size_t(capacity) + 1;
        for (int16** array : {&left, &right}) {
            // The first arrays come zeroed from calloc, untouched until samples arrive.
            if (!*array) {
                *array = static_cast<int16*>(calloc(1, bytes));
                if (!*array) return false;
                continue;
            }
            void* grown = realloc(*array, bytes);
            if (!grown) return false;
            memset(static_cast<uint8*>(grown) + old, 0, bytes - old);
            *array = static_cast<int16*>(grown);
        }
        capacity = int32(frames);
        return true;
    }
    // Gives back what a doubling took beyond frames.
    void Shrink(int32 frames) {
        if (frames >= capacity) return;
        for (int16** array : {&left, &right})
            if (void* kept = realloc(*array, 2 * size_t(frames) + 1))
                *array = static_cast<int16*>(kept);
        capacity = frames;
    }
    // Room for n more frames: doubling, so a long stream of unknown length costs few copies.
    bool MakeRoom(int64 n) {
        int64 need = int64(written) + n;
        if (need <= capacity) return true;
        return Reserve(std::max(need, std::min<int64>(2 * int64(capacity), INT32_MAX)));
    }
};

} // namespace

bool soundWave::Load(entry_ref ref, status_t* cause) {
    media_format format;
    memset(&format, 0, sizeof format);
    BMediaFile file(&ref);
    if (file.InitCheck() != B_OK)
        return Refuse(this, file, ref, kBadMediaFile, cause, file.InitCheck());

    // The last audio track of the file is the one read.
    BMediaTrack* track = nullptr;
    for (int32 i = 0; i < file.CountTracks(); ++i) {
        BMediaTrack* t = file.TrackAt(i);
        if (!t || t->EncodedFormat(&format) != B_OK) continue;
        if (format.type == B_MEDIA_RAW_AUDIO || format.type == B_MEDIA_ENCODED_AUDIO) track = t;
    }
    if (!track) return Refuse(this, file, ref, kNoAudioTrack, cause);

    track->EncodedFormat(&format);
    track->DecodedFormat(&format);
    const media_raw_audio_format& raw = format.u.raw_audio;
    if (raw.format != B_AUDIO_SHORT)
        return Refuse(this, file, ref, kNot16Bits, cause, B_MEDIA_BAD_FORMAT,
                      ResolutionAdvice(ResolutionName(raw)));
    if (raw.channel_count != 1 && raw.channel_count != 2)
        return Refuse(this, file, ref, kBadChannels, cause, B_MEDIA_BAD_FORMAT,
                      std::to_string(raw.channel_count) + " channels");
    bool isMono = raw.channel_count == 1;
    int32 channels = int32(raw.channel_count);
    // A rate no 32-bit count holds is no rate at all.
    if (!(raw.frame_rate >= 1.0f && raw.frame_rate < 2147483520.0f))
        return Refuse(this, file, ref, kBadMediaFile, cause);
    long rate = long(raw.frame_rate);

    size_t bufferSize = raw.buffer_size;
    if (bufferSize < 2 * size_t(channels) || bufferSize > (64u << 20))
        return Refuse(this, file, ref, kTooLong, cause);
    const int64 maxRead = int64(bufferSize / (2 * size_t(channels)));
    // The sound holds what was decoded, at least the announced frames, and one buffer more.
    // A stream of unknown length (−1) or one that goes on past its count is decoded to the
    // end, the arrays growing; a count too large for a sound refuses the file at once.
    int64 announced = track->CountFrames();
    if (announced > INT32_MAX - maxRead) return Refuse(this, file, ref, kTooLong, cause);
    if (announced < 0) announced = 0;
    std::unique_ptr<int16[]> buffer(new (std::nothrow) int16[bufferSize / 2 + 1]);
    GrowingArrays arrays;
    if (!buffer || !arrays.Reserve(announced + maxRead))
        return Refuse(this, file, ref, kTooLong, cause, B_NO_MEMORY);

    const int16* in = buffer.get();
    for (;;) {
        int64 count = 0;
        track->ReadFrames(buffer.get(), &count, nullptr);
        if (count <= 0) break;
        // A decoder that gives more than asked is cut to what the buffer holds.
        if (count > maxRead) count = maxRead;
        if (!arrays.MakeRoom(count + maxRead))
            return Refuse(this, file, ref, kTooLong, cause,
                          int64(arrays.written) + count + maxRead > INT32_MAX ? B_MEDIA_BAD_FORMAT
                                                                              : B_NO_MEMORY);
        int32 n = int32(count), at = arrays.written;
        if (isMono) {
            memcpy(arrays.left + at, in, size_t(n) * 2);
        } else {
            for (int32 i = 0; i < n; ++i) {
                arrays.right[at + i] = in[2 * i];
                arrays.left[at + i] = in[2 * i + 1];
            }
        }
        arrays.written += n;
    }
    // A file of no frames would leave the sound one buffer of silence: nothing to draw on.
    if (arrays.written == 0) return Refuse(this, file, ref, kNoAudio, cause);
    file.ReleaseAllTracks();
    file.CloseFile();

    const int32 frames = int32(std::max<int64>(arrays.written, announced) + maxRead);
    arrays.Shrink(frames);
    // Replaced only once the whole file was read, so a failure leaves the sound as it was.
    pas_touche();
    Replace(arrays.left, arrays.right, frames, rate, isMono);
    touche();
    arrays.left = arrays.right = nullptr;
    return true;
}

namespace {
const char kCopyright[] = "Poudrelle granular synthesis editor";
}

bool soundWave::Save(entry_ref ref, int codec, status_t* cause) {
    AudioCodecFinder catalogue;
    // Every failure shows the alert; the cause goes to the caller who asked for it.
    auto refuse = [&](status_t why) {
        if (cause) *cause = why;
        // A format that went missing is the program's trouble, not the file's.
        bool formatGone = why == B_MEDIA_NO_HANDLER || why == B_MEDIA_BAD_FORMAT;
        Warn(FailureText(StringRC(kSampleNotSaved), ref.name, formatGone ? "" : CauseText(why))
                 .c_str());
        return false;
    };
    if (codec < 0 || codec >= catalogue.GetCodecNumbers()) return refuse(B_BAD_INDEX);
    int32 cookie = 0;
    media_file_format fileFormat;
    bool found = false;
    while (get_next_file_format(&cookie, &fileFormat) == B_OK) {
        if (fileFormat.id.internal_id == catalogue.GetCodecId(codec)) {
            found = true;
            break;
        }
    }
    if (!found) return refuse(B_MEDIA_NO_HANDLER);

    BMediaFile file(&ref, &fileFormat, 0);
    if (file.InitCheck() != B_OK) return refuse(file.InitCheck());

    pas_touche();
    // Read under the lock: a resize on another thread may not slip in between.
    int32 channels = mono ? 1 : 2;
    media_format format;
    memset(&format, 0, sizeof format);
    format.type = B_MEDIA_RAW_AUDIO;
    format.u.raw_audio.frame_rate = float(sampleRate);
    format.u.raw_audio.channel_count = uint32(channels);
    format.u.raw_audio.format = B_AUDIO_SHORT;
    format.u.raw_audio.byte_order = B_MEDIA_LITTLE_ENDIAN;
    format.u.raw_audio.buffer_size = 2048 >> channels;
    BMediaTrack* track = file.CreateTrack(&format);
    status_t status = track ? B_OK : B_MEDIA_BAD_FORMAT;
    if (track) {
        file.AddCopyright(kCopyright);
        status = file.CommitHeader();
    }
    bool ok = status == B_OK;

    // One reused chunk, little-endian 16-bit frames, SampleR first in a stereo frame.
    const int64 chunkFrames = int64(format.u.raw_audio.buffer_size);
    uint8 chunk[2048];
    int64 remaining = ok ? int64(length) : 0;
    int64 done = 0;
    while (ok) {
        int64 n = std::min(remaining, chunkFrames);
        uint8* out = chunk;
        for (int64 i = done; i < done + n; ++i) {
            if (!mono) {
                *out++ = uint8(uint16(samplesR[i]));
                *out++ = uint8(uint16(samplesR[i]) >> 8);
            }
            *out++ = uint8(uint16(samplesL[i]));
            *out++ = uint8(uint16(samplesL[i]) >> 8);
        }
        done += n;
        remaining -= n;
        status = track->WriteChunk(chunk, size_t(n) * size_t(channels) * 2, 0);
        ok = status == B_OK;
        if (remaining == 0) break;
    }
    // A file that was not completed never replaces the one at ref.
    status_t closed = file.CloseFile();
    touche();
    if (!ok || closed != B_OK) {
        // A track that could not be made leaves its reason (a full disk) with the file.
        return refuse(ok || (!track && closed != B_OK) ? closed : status);
    }

    BNode node(&ref);
    BNodeInfo* info = new BNodeInfo;
    info->SetTo(&node);
    info->SetType(catalogue.GetCodecMime(codec)->String());
    delete info;
    return true;
}
