#include "synthesis/patternFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "storage/AtomicFile.h"
#include "storage/File.h"
#include "storage/NodeInfo.h"
#include "synthesis/table.h"

namespace {

const char kSignature[kPatternSignatureSize] = "PulverinthicorePattern";

// What a record gives back: the fields read, in record order.
struct Record {
    float destStart, srcStart, destEnd, srcEnd, volume, pan;
    uint8 windowed;
};

void PutFloat(uint8* p, float v) {
    uint32 bits = std::bit_cast<uint32>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = uint8(bits >> (8 * i));
}

float GetFloat(const uint8* p) {
    uint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= uint32(p[i]) << (8 * i);
    return std::bit_cast<float>(bits);
}

bool HasSignature(const uint8* p) {
    return std::memcmp(p, kSignature, kPatternSignatureSize) == 0;
}

// Appends the grains of the whole records in bytes; those with a non-finite field that is
// read back are dropped like degenerate grains.
// Whether the fields a render reads back are finite (a record or a grain).
template <class Grain> bool ReadBackFinite(const Grain& g) {
    return std::isfinite(g.destStart) && std::isfinite(g.srcStart) && std::isfinite(g.destEnd) &&
           std::isfinite(g.srcEnd) && std::isfinite(g.volume) && std::isfinite(g.pan);
}

void ParseRecords(const uint8* bytes, size_t size, std::vector<Record>* out) {
    for (; size >= kPatternRecordSize; bytes += kPatternRecordSize, size -= kPatternRecordSize) {
        Record r;
        r.destStart = GetFloat(bytes);
        r.srcStart = GetFloat(bytes + 4);
        r.destEnd = GetFloat(bytes + 8);
        r.srcEnd = GetFloat(bytes + 12);
        r.volume = GetFloat(bytes + 16);
        r.pan = GetFloat(bytes + 20);
        r.windowed = bytes[32];
        if (ReadBackFinite(r)) out->push_back(r);
    }
}

// The pattern becomes the records, cleaned up. Fails only when memory runs out, keeping
// the grains appended before.
status_t Replace(table& pattern, const std::vector<Record>& records) {
    table::Locker lock(pattern);
    pattern.Extermination();
    status_t status = B_OK;
    for (const Record& r : records) {
        grainNode g{};
        g.destStart = r.destStart;
        g.srcStart = r.srcStart;
        g.destEnd = r.destEnd;
        g.srcEnd = r.srcEnd;
        g.volume = r.volume;
        g.pan = r.pan;
        g.windowed = r.windowed;
        if (!pattern.AddGrain(g)) {
            status = B_NO_MEMORY;
            break;
        }
    }
    pattern.CleanUp();
    return status;
}

// Typed before it takes the target's place, so a saved pattern is never seen untyped. Only a
// regular file is opened again by name: that can never wait for a reader. Without a type
// (a file system with no extended attributes) the file is still known by its content.
void MarkAsPattern(const BPrivate::AtomicFile& file) {
    struct stat st;
    if (fstat(file.Descriptor(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    BNode node(file.TemporaryPath());
    BNodeInfo(&node).SetType(kPatternMimeType);
}

} // namespace

std::vector<uint8> EncodeGrains(const grainNode* grains, size_t count) {
    std::vector<uint8> out(kPatternSignatureSize + count * kPatternRecordSize, 0);
    std::memcpy(out.data(), kSignature, kPatternSignatureSize);
    uint8* p = out.data() + kPatternSignatureSize;
    for (size_t i = 0; i < count; ++i, p += kPatternRecordSize) {
        const grainNode* g = &grains[i];
        const float fields[] = {g->destStart, g->srcStart, g->destEnd,  g->srcEnd,
                                g->volume,    g->pan,      g->duration, g->ratio};
        for (int f = 0; f < 8; ++f)
            PutFloat(p + 4 * f, fields[f]);
        p[32] = g->windowed; // 33..39 stay zero: equal patterns give equal files
    }
    return out;
}

std::vector<uint8> EncodePattern(table& pattern) {
    std::vector<grainNode> grains;
    {
        table::Locker lock(pattern);
        for (const grainNode* g = pattern.Root(); g; g = g->next)
            grains.push_back(*g);
    }
    return EncodeGrains(grains.data(), grains.size());
}

status_t ReadPatternRecords(const void* data, size_t size, std::vector<grainNode>* out) {
    const uint8* bytes = static_cast<const uint8*>(data);
    if (size < kPatternSignatureSize || !HasSignature(bytes)) return B_BAD_DATA;
    bytes += kPatternSignatureSize;
    size -= kPatternSignatureSize;
    try {
        out->reserve(out->size() + size / kPatternRecordSize);
        for (; size >= kPatternRecordSize;
             bytes += kPatternRecordSize, size -= kPatternRecordSize) {
            grainNode g = {};
            float* fields[] = {&g.destStart, &g.srcStart, &g.destEnd,  &g.srcEnd,
                               &g.volume,    &g.pan,      &g.duration, &g.ratio};
            for (int f = 0; f < 8; ++f)
                *fields[f] = GetFloat(bytes + 4 * f);
            g.windowed = bytes[32];
            out->push_back(g);
        }
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

status_t ReadPatternGrains(const void* data, size_t size, std::vector<grainNode>* out) {
    const size_t first = out->size();
    status_t status = ReadPatternRecords(data, size, out);
    out->erase(std::remove_if(out->begin() + ptrdiff_t(first), out->end(),
                              [](const grainNode& g) { return !ReadBackFinite(g); }),
               out->end());
    return status;
}

status_t DecodePattern(const void* data, size_t size, table& pattern) {
    const uint8* bytes = static_cast<const uint8*>(data);
    if (size < kPatternSignatureSize || !HasSignature(bytes)) return B_BAD_DATA;
    std::vector<Record> records;
    ParseRecords(bytes + kPatternSignatureSize, size - kPatternSignatureSize, &records);
    return Replace(pattern, records);
}

status_t SavePatternFile(table& pattern, const entry_ref& target) {
    std::vector<uint8> bytes = EncodePattern(pattern);
    BPrivate::AtomicFile file(target);
    if (file.InitCheck() != B_OK) return file.InitCheck();
    if (status_t status = file.Write(bytes.data(), bytes.size()); status != B_OK) return status;
    MarkAsPattern(file);
    return file.Commit();
}

status_t LoadPatternFile(table& pattern, const entry_ref& source) {
    BFile file(&source, B_READ_ONLY);
    if (file.InitCheck() != B_OK) return file.InitCheck();
    // A pipe or a device could keep the reader waiting for ever: only a file is read.
    struct stat st;
    if (file.GetStat(&st) != B_OK || !S_ISREG(st.st_mode)) return B_NOT_A_FILE;
    uint8 signature[kPatternSignatureSize];
    ssize_t got = file.Read(signature, sizeof signature);
    if (got < 0) return status_t(got);
    if (size_t(got) < sizeof signature || !HasSignature(signature)) return B_BAD_DATA;

    // Read in blocks of whole records, carrying a partial one over, so a large file never
    // needs to be in memory twice; the pattern is replaced only once all of it was read.
    std::vector<Record> records;
    std::vector<uint8> block(4096 * kPatternRecordSize);
    size_t carried = 0;
    for (;;) {
        ssize_t n = file.Read(block.data() + carried, block.size() - carried);
        if (n < 0) return status_t(n);
        if (n == 0) break;
        size_t have = carried + size_t(n);
        size_t whole = have - have % kPatternRecordSize;
        ParseRecords(block.data(), whole, &records);
        carried = have - whole;
        std::memmove(block.data(), block.data() + whole, carried);
    }
    return Replace(pattern, records);
}
