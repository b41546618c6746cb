#include "audio/soundWave.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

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
    int32 peak = 0;
    auto scan = [&](const int16* x) {
        for (int32 i = 0; i < length; ++i) {
            int32 m = x[i] < 0 ? -int32(x[i]) : int32(x[i]);
            if (m > peak) peak = m;
        }
    };
    scan(samplesL);
    if (!mono) scan(samplesR);
    if (peak > 0) {
        double factor = 32760.0 / peak;
        auto scale = [&](int16* x) {
            for (int32 i = 0; i < length; ++i)
                x[i] = int16(factor * x[i]);
        };
        scale(samplesL);
        if (!mono) scale(samplesR);
    }
    touche();
}

void soundWave::Interpolate() {
    pas_touche();
    auto smooth = [&](int16* x) {
        for (int32 i = 0; i + 1 < length; ++i)
            x[i] = int16((int32(x[i]) + int32(x[i + 1])) / 2);
    };
    smooth(samplesL);
    if (!mono) smooth(samplesR);
    touche();
}

void soundWave::ToMono() {
    if (mono) return;
    pas_touche();
    for (int32 i = 0; i < length; ++i)
        samplesL[i] = int16((int32(samplesR[i]) + int32(samplesL[i])) / 2);
    mono = true;
    touche();
}

void soundWave::ToStereo() {
    if (!mono) return;
    pas_touche();
    for (int32 i = 0; i < length; ++i)
        samplesR[i] = samplesL[i];
    mono = false;
    touche();
}

void soundWave::pas_touche(std::source_location where) {
    BPrivate::lock_order_acquire(this, lockRank, "sound", where);
    // Interrupted waits are retried: returning without the lock would let two holders in.
    while (acquire_sem(lock) == B_INTERRUPTED) {
    }
}

void soundWave::touche() {
    BPrivate::lock_order_release(this);
    release_sem(lock);
}

void soundWave::Warn(const char* text) {
    BAlert* alert =
        new BAlert("", text, "missa ita est", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    alert->Go();
}

namespace {

// Closes the media file and shows string id in the warning alert; always false.
bool Refuse(soundWave* wave, BMediaFile& file, unsigned long id) {
    file.CloseFile();
    wave->Warn(StringRC(id));
    return false;
}

} // namespace

bool soundWave::Load(entry_ref ref) {
    media_format format;
    memset(&format, 0, sizeof format);
    BMediaFile file(&ref);
    if (file.InitCheck() != B_OK) return Refuse(this, file, 200);

    // The last audio track of the file is the one read.
    BMediaTrack* track = nullptr;
    for (int32 i = 0; i < file.CountTracks(); ++i) {
        BMediaTrack* t = file.TrackAt(i);
        if (!t || t->EncodedFormat(&format) != B_OK) continue;
        if (format.type == B_MEDIA_RAW_AUDIO || format.type == B_MEDIA_ENCODED_AUDIO) track = t;
    }
    if (!track) return Refuse(this, file, 201);

    track->EncodedFormat(&format);
    track->DecodedFormat(&format);
    const media_raw_audio_format& raw = format.u.raw_audio;
    if (raw.format != B_AUDIO_SHORT) return Refuse(this, file, 202);
    if (raw.channel_count != 1 && raw.channel_count != 2) return Refuse(this, file, 203);
    bool isMono = raw.channel_count == 1;
    int32 channels = int32(raw.channel_count);
    // A rate no 32-bit count holds is no rate at all.
    if (!(raw.frame_rate >= 1.0f && raw.frame_rate < 2147483520.0f)) return Refuse(this, file, 200);
    long rate = long(raw.frame_rate);

    // Room for the announced frames and one buffer more; a count that does not fit in 32
    // bits, or arrays that cannot be had, refuse the file and leave the sound as it was.
    size_t bufferSize = raw.buffer_size;
    int64 announced = track->CountFrames();
    int64 frames = announced + int64(bufferSize / (2 * size_t(channels)));
    if (announced < 0 || bufferSize < 2 * size_t(channels) || bufferSize > (64u << 20) ||
        frames > INT32_MAX)
        return Refuse(this, file, 207);
    std::unique_ptr<int16[]> buffer(new (std::nothrow) int16[bufferSize / 2 + 1]);
    int16 *left, *right;
    if (!buffer || !Allocate(int32(frames), &left, &right)) return Refuse(this, file, 207);

    pas_touche();
    Replace(left, right, int32(frames), rate, isMono);
    touche();

    pas_touche();
    const int16* in = buffer.get();
    int64 maxRead = int64(bufferSize / (2 * size_t(channels)));
    int32 written = 0;
    for (;;) {
        int64 count = 0;
        track->ReadFrames(buffer.get(), &count, nullptr);
        if (count <= 0) break;
        // A decoder that gives more than asked or than announced is cut at the arrays' end.
        if (count > maxRead) count = maxRead;
        int32 n = int32(std::min<int64>(count, int64(length - written)));
        if (isMono) {
            memcpy(samplesL + written, in, size_t(n) * 2);
        } else {
            for (int32 i = 0; i < n; ++i) {
                samplesR[written + i] = in[2 * i];
                samplesL[written + i] = in[2 * i + 1];
            }
        }
        written += n;
        if (written >= length) break;
    }
    file.ReleaseAllTracks();
    file.CloseFile();
    touche();
    return true;
}

namespace {
const char kCopyright[] = "Poudrelle granular synthesis editor";
}

bool soundWave::Save(entry_ref ref, int codec) {
    AudioCodecFinder catalogue;
    if (codec < 0 || codec >= catalogue.GetCodecNumbers()) {
        Warn(StringRC(204));
        return false;
    }
    int32 cookie = 0;
    media_file_format fileFormat;
    bool found = false;
    while (get_next_file_format(&cookie, &fileFormat) == B_OK) {
        if (fileFormat.id.internal_id == catalogue.GetCodecId(codec)) {
            found = true;
            break;
        }
    }
    if (!found) {
        Warn(StringRC(204));
        return false;
    }

    BMediaFile file(&ref, &fileFormat, 0);
    if (file.InitCheck() != B_OK) {
        Warn(StringRC(204));
        return false;
    }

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
    bool ok = track != nullptr;
    if (ok) {
        file.AddCopyright(kCopyright);
        ok = file.CommitHeader() == B_OK;
    }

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
        ok = track->WriteChunk(chunk, size_t(n) * size_t(channels) * 2, 0) == B_OK;
        if (remaining == 0) break;
    }
    // A file that was not completed never replaces the one at ref.
    status_t closed = file.CloseFile();
    touche();
    if (!ok || closed != B_OK) {
        Warn(StringRC(204));
        return false;
    }

    BNode node(&ref);
    BNodeInfo* info = new BNodeInfo;
    info->SetTo(&node);
    info->SetType(catalogue.GetCodecMime(codec)->String());
    delete info;
    return true;
}
