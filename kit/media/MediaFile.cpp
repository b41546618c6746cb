/*
 * Presents one audio file as either a decoder or an encoder, as chosen by the constructor, which
 * also settles the status that later calls check. At most one track exists at a time; it is made
 * on request and shares the reader or writer with the file. For writing, CreateTrack opens the
 * writer with the raw format, and CloseFile returns the writer's final status.
 */
#include "media/MediaFile.h"

#include "backends/sndfile/SndfileReader.h"
#include "backends/sndfile/SndfileWriter.h"
#include "media/MediaTrack.h"

BMediaFile::BMediaFile(const entry_ref* ref) {
    if (!ref || !ref->IsSet()) {
        fStatus = B_BAD_VALUE;
        return;
    }
    fReader = std::make_shared<BPrivate::SndfileReader>(ref->Path());
    fStatus = fReader->InitCheck();
}

BMediaFile::BMediaFile(const entry_ref* ref, const media_file_format* format, int32)
    : fWriting(true) {
    if (!ref || !ref->IsSet() || !format) {
        fStatus = B_BAD_VALUE;
        return;
    }
    fWriter = std::make_shared<BPrivate::SndfileWriter>(*ref, format->id.internal_id);
    fStatus = fWriter->InitCheck();
}

BMediaFile::~BMediaFile() {
    // The track goes first: it shares the decoder or encoder with the file.
    fTrack.reset();
}

int32 BMediaFile::CountTracks() const {
    // Closing drops the reader, so the count falls to 0 although the status stays B_OK.
    return fStatus == B_OK && fReader ? 1 : 0;
}

BMediaTrack* BMediaFile::TrackAt(int32 index) {
    if (index != 0 || CountTracks() == 0) return nullptr;
    // Repeated calls return the same track until it is released; pointers handed out before that
    // are then dangling.
    if (!fTrack) fTrack.reset(new BMediaTrack(fReader));
    return fTrack.get();
}

status_t BMediaFile::ReleaseTrack(BMediaTrack* track) {
    if (!track || track != fTrack.get()) return B_BAD_VALUE;
    fTrack.reset();
    return B_OK;
}

status_t BMediaFile::ReleaseAllTracks() {
    fTrack.reset();
    return B_OK;
}

BMediaTrack* BMediaFile::CreateTrack(media_format* format) {
    // A second call while a track exists returns null, so the writer is not opened twice.
    if (fStatus != B_OK || !fWriting || fTrack || !format) return nullptr;
    if (format->type != B_MEDIA_RAW_AUDIO) return nullptr;
    if (fWriter->Open(format->u.raw_audio) != B_OK) return nullptr;
    fTrack.reset(new BMediaTrack(fWriter));
    return fTrack.get();
}

status_t BMediaFile::AddCopyright(const char* text) {
    if (fStatus != B_OK) return fStatus;
    if (!fWriting) return B_NOT_ALLOWED;
    return fWriter->SetCopyright(text);
}

status_t BMediaFile::CommitHeader() {
    if (fStatus != B_OK) return fStatus;
    if (!fWriting) return B_NOT_ALLOWED;
    return fWriter->CommitHeader();
}

status_t BMediaFile::CloseFile() {
    fTrack.reset();
    if (fWriting) {
        // No writer exists when the constructor rejected its arguments; its error is the answer.
        if (!fWriter) return fStatus;
        status_t status = fWriter->Close();
        fWriter.reset();
        return status;
    }
    fReader.reset();
    return fStatus == B_OK ? B_OK : fStatus;
}
