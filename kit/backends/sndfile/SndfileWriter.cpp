/*
 * Takes 16-bit frames, gathers them into large blocks and has libsndfile encode them into a
 * temporary file, or into memory when the target is a stream. The order is Open, then Write as
 * often as needed, then Close, which flushes, finishes the header, checks the result and delivers
 * it. The first failure is kept in fStatus; later calls return it, and Close then drops the file
 * instead of delivering it.
 */
#include "backends/sndfile/SndfileWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "backends/sndfile/SndfileFormats.h"

namespace BPrivate {

// A file held in memory, for libsndfile's virtual I/O.
struct SndfileMemory {
    std::vector<uint8> bytes;
    // May lie beyond the end after a seek; the next write then fills the gap with zeros.
    sf_count_t at = 0;
    // Remembers why a write fell short, since libsndfile learns just the short count.
    bool outOfMemory = false;
};

namespace {

SndfileMemory* Memory(void* user) {
    return static_cast<SndfileMemory*>(user);
}

sf_count_t MemoryLength(void* user) {
    return sf_count_t(Memory(user)->bytes.size());
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    SndfileMemory* m = Memory(user);
    sf_count_t base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? m->at
                                           : sf_count_t(m->bytes.size());
    // With base 100, an offset of -100 lands on 0 and -101 is refused. The upper limit keeps base
    // + offset far from overflow.
    if (offset < -base || offset > (sf_count_t(1) << 40)) return -1;
    return m->at = base + offset;
}

sf_count_t MemoryRead(void* data, sf_count_t count, void* user) {
    SndfileMemory* m = Memory(user);
    sf_count_t size = sf_count_t(m->bytes.size());
    sf_count_t n = m->at >= size ? 0 : std::min(count, size - m->at);
    if (n > 0) memcpy(data, m->bytes.data() + m->at, size_t(n));
    m->at += n;
    return n;
}

sf_count_t MemoryWrite(const void* data, sf_count_t count, void* user) {
    SndfileMemory* m = Memory(user);
    size_t end = size_t(m->at + count);
    if (end > m->bytes.size()) {
        try {
            m->bytes.resize(end);
        } catch (const std::bad_alloc&) {
            // An exception must not travel through libsndfile's C code, so the failure becomes a
            // count of 0. The bytes held so far stay as they were.
            m->outOfMemory = true;
            return 0;
        }
    }
    memcpy(m->bytes.data() + m->at, data, size_t(count));
    m->at += count;
    return count;
}

sf_count_t MemoryTell(void* user) {
    return Memory(user)->at;
}

// The order is fixed by SF_VIRTUAL_IO: length, seek, read, write, tell.
SF_VIRTUAL_IO gMemoryIO = {MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};

} // namespace

SndfileWriter::SndfileWriter(const entry_ref& target, int32 majorFormat) : fMajor(majorFormat) {
    bool known = false;
    for (const media_file_format& f : sndfile_file_formats())
        if (f.id.internal_id == majorFormat) known = true;
    if (!known) {
        fStatus = B_MEDIA_NO_HANDLER;
        return;
    }
    fTemp = std::make_unique<AtomicFile>(target);
    fStatus = fTemp->InitCheck();
}

SndfileWriter::~SndfileWriter() {
    // Closing may still write to the descriptor or to fMemory; both exist here, because members
    // are destroyed after this body.
    if (fFile) sf_close(fFile);
    // fTemp, never committed here, removes the temporary file.
}

// The first failure stays in fStatus, as later ones tend to follow from it; the caller still gets
// the status it passed.
status_t SndfileWriter::Fail(status_t status) {
    if (fStatus == B_OK) fStatus = status;
    return status;
}

status_t SndfileWriter::Open(const media_raw_audio_format& format) {
    if (fStatus != B_OK) return fStatus;
    if (fFile) return B_NOT_ALLOWED;
    // The rate tests are written as negations so that NaN, which fails every comparison, is
    // refused too.
    if (format.format != B_AUDIO_SHORT || format.channel_count < 1 || format.channel_count > 1024 ||
        !(format.frame_rate >= 1.0f) || !(format.frame_rate <= 4.0e6f))
        return Fail(B_MEDIA_BAD_FORMAT);
    SF_INFO info = {};
    info.channels = int(format.channel_count);
    info.samplerate = int(format.frame_rate);
    info.format = sndfile_write_format(fMajor, info.channels, info.samplerate);
    if (info.format == 0) return Fail(B_MEDIA_BAD_FORMAT);
    errno = 0;
    if (fTemp->IsStream()) {
        fMemory = std::make_unique<SndfileMemory>();
        fFile = sf_open_virtual(&gMemoryIO, SFM_WRITE, &info, fMemory.get());
    } else {
        // SF_FALSE leaves the descriptor with fTemp, which outlives the libsndfile handle.
        fFile = sf_open_fd(fTemp->Descriptor(), SFM_WRITE, &info, SF_FALSE);
    }
    // The header is written here: on a full disk that is the first write to fail.
    if (!fFile) return Fail(errno == ENOSPC ? B_DEVICE_FULL : B_MEDIA_BAD_FORMAT);
    fChannels = info.channels;
    fVerify = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    // Asks for whole frames: 6 channels give 32768 / 6 = 5461 frames, or 32766 samples. Write
    // fills up to the capacity, and sf_write_short needs a multiple of the channel count.
    fPending.reserve(size_t(kPendingSamples / fChannels) * size_t(fChannels));
    // A byte order of 0 counts as the machine's own.
    uint32 order = format.byte_order ? format.byte_order : B_MEDIA_HOST_ENDIAN;
    fSwap = order != B_MEDIA_HOST_ENDIAN;
    return B_OK;
}

status_t SndfileWriter::SetCopyright(const char* text) {
    if (fStatus != B_OK) return fStatus;
    if (!fFile) return B_NO_INIT;
    if (!text) return B_BAD_VALUE;
    // Not every container has room for it; that does not spoil the file.
    return sf_set_string(fFile, SF_STR_COPYRIGHT, text) == 0 ? B_OK : B_NOT_ALLOWED;
}

// Writes nothing itself: it reports whether libsndfile has met an error since the file was opened.
status_t SndfileWriter::CommitHeader() {
    if (fStatus != B_OK) return fStatus;
    if (!fFile) return B_NO_INIT;
    return sf_error(fFile) == SF_ERR_NO_ERROR ? B_OK : Fail(B_IO_ERROR);
}

status_t SndfileWriter::Write(const void* data, size_t size) {
    if (fStatus != B_OK) return fStatus;
    if (!fFile) return B_NO_INIT;
    size_t frameBytes = 2 * size_t(fChannels);
    if (size % frameBytes != 0 || (size > 0 && !data)) return B_BAD_VALUE;
    // Gathered into large writes: callers hand over small chunks, and each sf_write is a
    // system call. The data need not be aligned.
    const uint8* bytes = static_cast<const uint8*>(data);
    size_t total = size / 2;
    while (total > 0) {
        // At least 1, because a full buffer is flushed before the loop comes round again.
        size_t n = std::min(total, fPending.capacity() - fPending.size());
        size_t at = fPending.size();
        fPending.resize(at + n);
        memcpy(fPending.data() + at, bytes, n * 2);
        // Swapped in the gathered copy, as the caller's data is const: 0x1234 becomes 0x3412.
        if (fSwap)
            for (size_t i = at; i < at + n; ++i)
                fPending[i] =
                    short(uint16((uint16(fPending[i]) << 8) | (uint16(fPending[i]) >> 8)));
        bytes += n * 2;
        total -= n;
        // A remainder waits for the next Write or for Close, so B_OK does not yet mean that the
        // samples reached the file.
        if (fPending.size() == fPending.capacity()) {
            status_t status = Flush();
            if (status != B_OK) return status;
        }
    }
    return B_OK;
}

// Reads errno, so callers clear it before the libsndfile call they ask about; otherwise an old
// ENOSPC would pass for a full disk.
status_t SndfileWriter::WriteError() const {
    if (fMemory && fMemory->outOfMemory) return B_NO_MEMORY;
    return errno == ENOSPC ? B_DEVICE_FULL : B_IO_ERROR;
}

status_t SndfileWriter::Flush() {
    if (fPending.empty()) return B_OK;
    errno = 0;
    sf_count_t n = sf_count_t(fPending.size());
    sf_count_t written = sf_write_short(fFile, fPending.data(), n);
    // Emptied on failure too: the status set below stops further writes, so nothing would be sent
    // again.
    fPending.clear();
    if (written != n) return Fail(WriteError());
    fFramesWritten += int64(n) / fChannels;
    return B_OK;
}

bool SndfileWriter::ReadsBack() const {
    // A header rewritten at close can fail where libsndfile does not say so: the file must
    // announce exactly what was written.
    SF_INFO info = {};
    // Writing left the position elsewhere; the reader has to start at the first byte.
    if (fMemory) fMemory->at = 0;
    SNDFILE* file = fMemory ? sf_open_virtual(&gMemoryIO, SFM_READ, &info, fMemory.get())
                            : sf_open(fTemp->TemporaryPath(), SFM_READ, &info);
    if (!file) return false;
    bool same = info.frames == fFramesWritten && info.channels == fChannels;
    sf_close(file);
    return same;
}

status_t SndfileWriter::Close() {
    // A repeated call returns the earlier failure, or B_NO_INIT after a success.
    if (fClosed) return fStatus == B_OK ? B_NO_INIT : fStatus;
    fClosed = true;
    if (fStatus == B_OK && !fFile) fStatus = B_NO_INIT;
    // The result can be ignored, as a failed Flush has already put its reason into fStatus.
    if (fFile && fStatus == B_OK) Flush();
    if (fFile) {
        // The header is rewritten with the final sizes here; its failure is the file's.
        errno = 0;
        sf_write_sync(fFile);
        // Must be asked before sf_close, which frees the handle.
        int err = sf_error(fFile);
        int closeErr = sf_close(fFile);
        fFile = nullptr;
        if (err != SF_ERR_NO_ERROR || closeErr != 0) Fail(WriteError());
    }
    if (fStatus != B_OK) {
        fTemp.reset();
        return fStatus;
    }
    // Runs after sf_close, when the header is final, and before delivery, so a bad file does not
    // replace the target.
    if (fVerify && !ReadsBack()) {
        fStatus = B_IO_ERROR;
        fTemp.reset();
        return fStatus;
    }
    status_t committed = Deliver();
    fTemp.reset();
    fMemory.reset();
    if (committed != B_OK) fStatus = committed;
    return committed;
}

// Memory is used just for streams; an ordinary file is already in the temporary file and needs
// only the commit.
status_t SndfileWriter::Deliver() {
    if (fMemory) {
        status_t status = fTemp->Write(fMemory->bytes.data(), fMemory->bytes.size());
        if (status != B_OK) return status;
    }
    return fTemp->Commit();
}

} // namespace BPrivate
