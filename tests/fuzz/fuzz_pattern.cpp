// Pattern bytes from the fuzzer: read as a pattern file, written again and read back, then
// rendered over small sounds of a few shapes. Aborts when the round trip changes a grain,
// when clipping leaves a grain outside the unit square or too short, or when the render
// differs from the frame-by-frame mix. Bytes that read as a pattern text (or as a pattern
// file) also go through the text: written as text and read back, they give the same file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "synthesis/granularRenderer.h"
#include "synthesis/patternFile.h"
#include "synthesis/patternText.h"
#include "synthesis/table.h"
#include "tests/synthesis/grains.h"
#include "tests/synthesis/referenceMix.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_pattern: %s\n", what);
    std::abort();
}

bool SameBits(const std::vector<Seg>& a, const std::vector<Seg>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const float x[] = {a[i].x0, a[i].y0, a[i].x1, a[i].y1, a[i].volume, a[i].pan};
        const float y[] = {b[i].x0, b[i].y0, b[i].x1, b[i].y1, b[i].volume, b[i].pan};
        if (std::memcmp(x, y, sizeof x) != 0 || a[i].windowed != b[i].windowed) return false;
    }
    return true;
}

// A fixed noise of the given length, made once.
const std::vector<int16>& Source(int32 frames) {
    static std::map<int32, std::vector<int16>> sources;
    std::vector<int16>& s = sources[frames];
    if (s.size() != size_t(frames)) {
        s.resize(size_t(frames));
        uint32 x = 12345;
        for (int16& v : s) {
            x = x * 1103515245u + 12345u;
            v = int16(x >> 16);
        }
    }
    return s;
}

void CheckClipped(const std::vector<Seg>& grains) {
    for (const Seg& g : grains) {
        for (float v : {g.x0, g.y0, g.x1, g.y1})
            Check(v >= 0.0f && v <= 1.0f, "a clipped grain lies outside the unit square");
        Check(std::fabs(double(g.x1) - g.x0) >= 0.0004 && std::fabs(double(g.y1) - g.y0) >= 0.0004,
              "a clipped grain is shorter than the minimum extent");
    }
}

// The text of these grains reads back to the same pattern file, and to the same text.
void CheckTextRoundTrip(const std::string& text, const std::vector<uint8>& file) {
    table back;
    patternTextError error;
    Check(DecodePatternText(text.data(), text.size(), back, &error) == B_OK,
          "a written text is refused");
    Check(EncodePattern(back) == file, "a text read back gives another pattern file");
    Check(EncodePatternText(back) == text, "a text read back is written otherwise");
}

void CheckText(const uint8_t* data, size_t size) {
    std::string text;
    if (IsPatternText(data, size)) {
        table pattern;
        patternTextError error;
        Fill(pattern, {{0.1f, 0.1f, 0.2f, 0.2f}});
        const std::vector<uint8> before = EncodePattern(pattern);
        if (DecodePatternText(data, size, pattern, &error) != B_OK) {
            Check(error.line > 0 && EncodePattern(pattern) == before,
                  "a refused text changed the pattern or named no line");
            return;
        }
        CheckTextRoundTrip(EncodePatternText(pattern), EncodePattern(pattern));
    } else if (PatternFileToText(data, size, &text) == B_OK) {
        std::vector<grainNode> records;
        Check(ReadPatternRecords(data, size, &records) == B_OK, "records unread");
        std::erase_if(records, [](const grainNode& g) {
            return !std::isfinite(g.destStart) || !std::isfinite(g.srcStart) ||
                   !std::isfinite(g.destEnd) || !std::isfinite(g.srcEnd) ||
                   !std::isfinite(g.volume) || !std::isfinite(g.pan);
        });
        // A text keeps a NaN's sign, not its payload.
        for (grainNode& g : records)
            for (float* f : {&g.duration, &g.ratio})
                if (std::isnan(*f)) *f = std::copysign(std::numeric_limits<float>::quiet_NaN(), *f);
        CheckTextRoundTrip(text, EncodeGrains(records.data(), records.size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckText(data, size);
    table pattern;
    if (DecodePattern(data, size, pattern) != B_OK) {
        Check(pattern.Root() == nullptr, "a refused file changed the pattern");
        return 0;
    }
    const std::vector<Seg> read = Grains(pattern);
    const std::vector<uint8> bytes = EncodePattern(pattern);
    Check(bytes.size() == kPatternSignatureSize + read.size() * kPatternRecordSize,
          "the written file has the wrong size");
    table back;
    Check(DecodePattern(bytes.data(), bytes.size(), back) == B_OK, "the written file is refused");
    Check(SameBits(Grains(back), read), "reading the written file gives other grains");

    // Rendering clips the pattern for good; later renders see it clipped.
    const struct {
        int32 sourceFrames, destFrames;
    } shapes[] = {{441, 1500}, {3000, 700}, {1, 2}, {0, 50}};
    for (const auto& shape : shapes) {
        const std::vector<int16>& source = Source(shape.sourceFrames);
        // A span of the frames, on the pattern as it is: it clips a copy.
        const std::vector<Seg> unclipped = Grains(pattern);
        const int32 first = int32(size % 1000) - 100, last = first + int32(size % 613);
        Stereo span(shape.destFrames, 4321);
        RenderSpan(pattern, source.data(), shape.sourceFrames, span.l.data(), span.r.data(),
                   shape.destFrames, first, last, 1);
        Check(SameBits(Grains(pattern), unclipped), "a span render changed the pattern");
        Stereo out(shape.destFrames, 1234);
        RenderGrains(pattern, source.data(), shape.sourceFrames, out.l.data(), out.r.data(),
                     shape.destFrames, 1);
        const std::vector<Seg> clipped = Grains(pattern);
        CheckClipped(clipped);
        Check(out == ReferenceMix(clipped, source, shape.destFrames),
              "the render differs from the frame-by-frame mix");
        for (int32 i = 0; i < shape.destFrames; ++i) {
            const bool inside = i >= first && i <= last;
            Check(span.l[size_t(i)] == (inside ? out.l[size_t(i)] : 4321) &&
                      span.r[size_t(i)] == (inside ? out.r[size_t(i)] : 4321),
                  "a span render differs from the same frames of the whole render");
        }
    }
    return 0;
}
