// An audio file, opened for reading (its tracks are decoded) or created for writing (one
// raw track, written to a temporary file in the target's folder that replaces the target
// only when CloseFile() succeeds; a FIFO, a device or standard output gets the finished file
// from CloseFile() instead, and any other kind of node is refused, see AtomicFile). One
// thread at a time uses a file and its tracks.
#pragma once

#include <memory>
#include <string>

#include "media/MediaDefs.h"
#include "storage/Entry.h"

class BMediaTrack;

namespace BPrivate {
class SndfileReader;
class SndfileWriter;
} // namespace BPrivate

class BMediaFile {
public:
    explicit BMediaFile(const entry_ref* ref); // for reading
    BMediaFile(const entry_ref* ref, const media_file_format* format, int32 flags = 0); // writing
    ~BMediaFile(); // closes; an unclosed written file is discarded
    BMediaFile(const BMediaFile&) = delete;
    BMediaFile& operator=(const BMediaFile&) = delete;

    // B_OK when a reader recognised the file, or the file could be created for writing.
    status_t InitCheck() const { return fStatus; }

    // Reading.
    int32 CountTracks() const;
    BMediaTrack* TrackAt(int32 index); // owned by the file
    status_t ReleaseTrack(BMediaTrack* track);
    status_t ReleaseAllTracks();

    // Writing, in this order: CreateTrack, AddCopyright, CommitHeader, chunks, CloseFile.
    BMediaTrack* CreateTrack(media_format* format); // raw audio only; owned by the file
    status_t AddCopyright(const char* text);
    status_t CommitHeader();

    // Finishes the file. For a written file, B_OK only when every byte reached the target.
    status_t CloseFile();

private:
    status_t fStatus = B_NO_INIT;
    bool fWriting = false;
    std::shared_ptr<BPrivate::SndfileReader> fReader;
    std::shared_ptr<BPrivate::SndfileWriter> fWriter;
    std::unique_ptr<BMediaTrack> fTrack;
};
