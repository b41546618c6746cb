/*
 * Opens a regular sound file through libsndfile and hands out its samples in the sample format
 * closest to what the file stores. The constructor does the opening and leaves its outcome in
 * fStatus, which Read checks before it touches the file. The sample format chosen there from the
 * subtype steers both the format descriptions and the decoding call. Frames tempers the header's
 * length with the file's size.
 */
#include "backends/sndfile/SndfileReader.h"

#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <type_traits>

namespace BPrivate {

namespace {

// The bits a subtype stores per sample; 0 for lossy and companded codecs, which have none.
uint32 StoredBits(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_DPCM_8:
        return 8;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_DPCM_16:
    case SF_FORMAT_ALAC_16:
        return 16;
    case SF_FORMAT_ALAC_20:
        return 20;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_ALAC_24:
        return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
    case SF_FORMAT_FLOAT:
        return 32;
    case SF_FORMAT_DOUBLE:
        return 64;
    default:
        return 0;
    }
}

// The resolution a subtype stores; lossy and companded codecs have none and give 16 bits.
uint32 StoredFormat(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_DPCM_8:
        return B_AUDIO_CHAR;
    case SF_FORMAT_PCM_U8:
        return B_AUDIO_UCHAR;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
    case SF_FORMAT_ALAC_32:
    case SF_FORMAT_DWVW_24:
    // This subtype does not tell its width, so StoredBits gives 0 for it while the samples are
    // still read as 32-bit integers.
    case SF_FORMAT_DWVW_N:
        return B_AUDIO_INT;
    case SF_FORMAT_FLOAT:
        return B_AUDIO_FLOAT;
    case SF_FORMAT_DOUBLE:
        return B_AUDIO_DOUBLE;
    default:
        return B_AUDIO_SHORT;
    }
}

// True when samples lie uncompressed in the file, so that bytes and frames convert exactly. FLAC
// is ruled out first because it shares the PCM subtypes though its data is compressed; ALAC has
// subtypes of its own and falls to the default.
bool StoredAsIs(int format) {
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) return false;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return true;
    default:
        return false;
    }
}

} // namespace

static_assert(std::is_same_v<SNDFILE, sf_private_tag>, "libsndfile renamed its file type");

// make_unique zeroes the SF_INFO, which libsndfile needs: format must be 0 when opening for
// reading.
SndfileReader::SndfileReader(const std::string& path) : fInfo(std::make_unique<SF_INFO>()) {
    // Non-blocking so that a FIFO or a device cannot hang the open; only regular files are
    // decoded.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        fStatus = status_from_errno(errno);
        return;
    }
    struct stat st;
    bool statted = fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        close(fd);
        // st is filled only when fstat succeeded, so that case is tested before the mode is looked
        // at.
        fStatus = !statted              ? B_MEDIA_NO_HANDLER
                  : S_ISDIR(st.st_mode) ? B_IS_A_DIRECTORY
                                        : B_NOT_A_FILE;
        return;
    }
    fBytes = int64(st.st_size);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // SF_TRUE hands the descriptor to libsndfile: sf_close in the destructor closes it too.
    fFile = sf_open_fd(fd, SFM_READ, fInfo.get(), SF_TRUE);
    if (!fFile) {
        close(fd);
        fStatus = B_MEDIA_NO_HANDLER;
        return;
    }
    // Later divisions by the channel count rely on this check. The file stays open until the
    // destructor.
    if (fInfo->channels < 1 || fInfo->samplerate < 1) {
        fStatus = B_MEDIA_BAD_FORMAT;
        return;
    }
    fSampleFormat = StoredFormat(fInfo->format & SF_FORMAT_SUBMASK);
    fStatus = B_OK;
}

int64 SndfileReader::Frames() const {
    // libsndfile says "unknown" with its largest count.
    if (fInfo->frames < 0 || fInfo->frames == SF_COUNT_MAX) return -1;
    // A header may announce more than the file holds. PCM keeps every sample whole, so the
    // file's size bounds the count; a codec packs at most a few thousand frames into a byte
    // (silence in FLAC or ALAC), and a count beyond that is no count at all.
    if (StoredAsIs(fInfo->format)) {
        // For 16-bit stereo a frame is 4 bytes, so a 1000-byte file gives at most 250 frames even
        // if its header claims 5000.
        int64 bits = StoredBits(fInfo->format & SF_FORMAT_SUBMASK);
        int64 frameBytes = (bits ? bits / 8 : 2) * fInfo->channels;
        return std::min<int64>(fInfo->frames, fBytes / frameBytes);
    }
    return fInfo->frames <= fBytes * kFramesPerByte ? fInfo->frames : -1;
}

SndfileReader::~SndfileReader() {
    if (fFile) sf_close(fFile);
}

media_format SndfileReader::Encoded() const {
    media_format f = {};
    media_raw_audio_format raw = Decoded().u.raw_audio;
    if (StoredAsIs(fInfo->format)) {
        f.type = B_MEDIA_RAW_AUDIO;
        f.u.raw_audio = raw;
        f.u.raw_audio.byte_order = (fInfo->format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG
                                       ? B_MEDIA_BIG_ENDIAN
                                       : B_MEDIA_LITTLE_ENDIAN;
    } else {
        f.type = B_MEDIA_ENCODED_AUDIO;
        f.u.encoded_audio.output = raw;
    }
    return f;
}

media_format SndfileReader::Decoded() const {
    media_format f = {};
    f.type = B_MEDIA_RAW_AUDIO;
    f.u.raw_audio.frame_rate = float(fInfo->samplerate);
    f.u.raw_audio.channel_count = uint32(fInfo->channels);
    f.u.raw_audio.format = fSampleFormat;
    f.u.raw_audio.byte_order = B_MEDIA_HOST_ENDIAN;
    f.u.raw_audio.buffer_size = kBufferSize;
    // 24-bit PCM is described as B_AUDIO_INT with 24 valid bits; a lossy codec gets 0.
    f.u.raw_audio.valid_bits = StoredBits(fInfo->format & SF_FORMAT_SUBMASK);
    return f;
}

// The buffer must hold kBufferSize bytes, the size Decoded announces. The count is in frames, not
// samples or bytes.
status_t SndfileReader::Read(void* buffer, int64* count) {
    if (!count) return B_BAD_VALUE;
    *count = 0;
    if (fStatus != B_OK) return fStatus;
    if (!buffer) return B_BAD_VALUE;
    size_t sampleBytes = fSampleFormat & media_raw_audio_format::B_AUDIO_SIZE_MASK;
    sf_count_t frames = sf_count_t(kBufferSize / (sampleBytes * size_t(fInfo->channels)));
    // A single frame is larger than the buffer; reading zero frames would look like the end of the
    // file.
    if (frames == 0) return B_MEDIA_BAD_FORMAT;
    sf_count_t got = 0;
    switch (fSampleFormat) {
    case B_AUDIO_SHORT:
        got = sf_readf_short(fFile, static_cast<short*>(buffer), frames);
        break;
    case B_AUDIO_INT:
        got = sf_readf_int(fFile, static_cast<int*>(buffer), frames);
        break;
    case B_AUDIO_FLOAT:
        got = sf_readf_float(fFile, static_cast<float*>(buffer), frames);
        break;
    case B_AUDIO_DOUBLE:
        got = sf_readf_double(fFile, static_cast<double*>(buffer), frames);
        break;
    default: { // 8-bit
        // The samples arrive as shorts, twice the size of the 8-bit output, so they cannot go
        // straight into the caller's buffer.
        fScratch.resize(size_t(frames) * size_t(fInfo->channels));
        got = sf_readf_short(fFile, fScratch.data(), frames);
        int8* out = static_cast<int8*>(buffer);
        bool unsignedSamples = fSampleFormat == B_AUDIO_UCHAR;
        for (sf_count_t i = 0; i < got * fInfo->channels; ++i) {
            // libsndfile scales 8-bit samples to 16 bits around zero. An unsigned 200 arrives as
            // 72 * 256 = 18432; the shift gives 72 and adding 128 restores 200, whose bits the
            // int8 keeps.
            int v = fScratch[size_t(i)] >> 8;
            out[i] = int8(unsignedSamples ? v + 128 : v);
        }
        break;
    }
    }
    if (got < 0) got = 0;
    *count = got;
    // The end of the file is B_OK with a count of 0. Frames decoded before an error are still
    // delivered with B_OK.
    if (got == 0 && sf_error(fFile) != SF_ERR_NO_ERROR) return B_IO_ERROR;
    return B_OK;
}

} // namespace BPrivate
