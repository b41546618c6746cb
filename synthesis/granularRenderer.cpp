#include "synthesis/granularRenderer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "synthesis/mixSums.h"
#include "synthesis/positionRuns.h"
#include "synthesis/table.h"

// How the mix is split: the destination is cut into chunks of kChunk frames, mixed one chunk
// at a time into a small accumulator that stays in cache (32-bit when the grains of the
// chunk cannot overflow it, else 64-bit) and is then clamped into the destination. The
// chunks are grouped into runs of consecutive chunks; a run is swept in order, carrying the
// read and window positions of the grains that continue into the next chunk. A grain that
// began before a run's first chunk needs its positions at that chunk's first frame; since
// they are accumulated one frame at a time (never multiplied out, which would change some
// frames), a pass before the mix walks each such grain once and records them at every run
// border. Each thread mixes a few runs in turn. Sums of integers do not depend on their
// order, so any split gives the same bytes.

namespace {

const int kWindowSize = 8192;
const int32 kChunk = 8192;
// Below this many grain-frames the threads cost more than they save.
const int64 kSmallRender = int64(1) << 21;
// A run takes about 1 / (kRunShare x threads) of the work left, and never less than
// 1 / (kRunShrink x threads) of all of it.
const int64 kRunShare = 2, kRunShrink = 12;

// A grain ready for mixing: integer end points and the grain's own fields. Kept small and
// the rest derived when needed: a large pattern's copy is written to fresh memory on every
// render, and filling those pages costs more than the arithmetic.
struct Grain {
    int32 d0, d1; // destination frames d0 .. d1 - 1
    int32 s0, s1; // source indices at d0 and at d1
    float volume, pan;
    bool windowed;
    bool checked; // rounding could take an index or a contribution out of range

    double Step() const { return double(s1 - s0) / double(d1 - d0); }
    double WindowStep() const { return double(kWindowSize) / double(d1 - d0); }
    double Left() const { return 1.0 - double(pan); }
    double Right() const { return pan; }
    // |sample| <= 32768 and the window <= 1.
    double Bound() const {
        return std::fabs(double(volume)) * 32768.0 *
               std::max(std::fabs(Left()), std::fabs(Right()));
    }
    // Bound on the magnitude of one contribution, plus one for rounding.
    double Peak() const { return std::min(Bound(), 2147483648.0) + 1; }
};

// A grain's position while it is being mixed.
struct Cursor {
    int32 grain;
    double r, w;
};

// What a run found in its sums.
struct RunResult {
    int64 clipped = 0, peak = 0;
};

struct Job {
    const int16* source;
    int32 lastSource; // sourceFrames - 1
    int16* destL;
    int16* destR;
    int32 destFrames;
    // The frames mixed: firstFrame .. endFrame - 1, the chunks counted from firstFrame. Grains
    // that begin before firstFrame enter through the first run's border.
    int32 firstFrame = 0, endFrame = 0;
    // 0: sums beyond 16 bits are clamped; else every sum is scaled by 32767 / scalePeak.
    int64 scalePeak = 0;
    MixInstructions isa = MixInstructions::Portable;
    std::vector<RunResult> results; // per run
    std::vector<Grain> grains;
    std::vector<int32> byChunk;               // grain indices sorted by the chunk of d0
    std::vector<int32> chunkStart;            // byChunk range of chunk c: chunkStart[c] .. [c + 1]
    std::vector<int32> firstChunk;            // per run; one more entry for the end
    std::vector<std::vector<Cursor>> borders; // per run: grains entering its first chunk
    RenderProgress* progress = nullptr;
    sumsSink* sink = nullptr; // takes the sums instead of the destination
};

bool InUnitSquare(float v) {
    return v >= 0.0f && v <= 1.0f; // false for NaN
}

// The mix's form of a clipped grain; false for one that writes nothing.
bool ToGrain(const grainNode& g, double ns1, double nd1, Grain* m) {
    // Non-finite grains are dropped; a finite one lies in the unit square after Clip.
    if (!InUnitSquare(g.destStart) || !InUnitSquare(g.srcStart) || !InUnitSquare(g.destEnd) ||
        !InUnitSquare(g.srcEnd) || !std::isfinite(g.volume) || !std::isfinite(g.pan))
        return false;
    // Products in double: in float about one grain in eight gets other end points.
    m->s0 = int32(double(g.srcStart) * ns1);
    m->s1 = int32(double(g.srcEnd) * ns1);
    m->d0 = int32(double(g.destStart) * nd1);
    m->d1 = int32(double(g.destEnd) * nd1);
    if (m->d1 <= m->d0) return false;
    m->windowed = g.windowed != 0;
    m->volume = g.volume;
    m->pan = g.pan;
    // Each step of the read position rounds by at most half an ulp of the source's
    // length; below one sample in all it cannot leave the source, since trunc maps
    // -1 < r < 0 to 0.
    double drift = double(m->d1 - m->d0) * (ns1 + 2) * 0x1p-53;
    // The margin covers rounding.
    m->checked = !(m->Bound() < 2147483647.0 - 1024.0) || !(drift < 0.5);
    return true;
}

// Copies what the mix needs from the clipped pattern. Runs under the table's lock.
void CopyGrains(table& pattern, int32 sourceFrames, int32 destFrames, std::vector<Grain>* out) {
    const double ns1 = double(sourceFrames) - 1;
    const double nd1 = double(destFrames) - 1;
    if (sourceFrames <= 0) return;
    size_t n = 0;
    for (const grainNode* g = pattern.Root(); g; g = g->next)
        ++n;
    // Sized and so zeroed first: that sweep takes in the fresh pages faster than the copy
    // faulting them in one at a time.
    out->resize(n);
    size_t kept = 0;
    for (const grainNode* g = pattern.Root(); g; g = g->next)
        kept += ToGrain(*g, ns1, nd1, &(*out)[kept]);
    out->resize(kept);
}

// A left, right pair: the two contributions of a frame are formed side by side, which gives
// the same bits as forming them one after the other. Each lane of these vectors is plain
// IEEE double arithmetic, so lanes computed together equal the scalar results.
typedef double Pair __attribute__((vector_size(16)));
typedef int32 Pair32 __attribute__((vector_size(8)));
typedef int64 Pair64 __attribute__((vector_size(16)));

// The window as doubles (the float values widened, exactly), with the guard entry: the
// frame loop then needs no conversion for it.
const double* WindowAsDouble() {
    static const std::array<double, kWindowSize + 1> window = [] {
        std::array<double, kWindowSize + 1> d;
        const float* g = GaussianWindow();
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = g[i];
        return d;
    }();
    return window.data();
}

// Adds one frame's contributions to acc (one left, right pair).
template <typename Acc> inline void AddFrame(Acc* out, Pair32 whole) {
    if constexpr (sizeof(Acc) == 4) {
        Pair32 sum;
        std::memcpy(&sum, out, sizeof sum);
        sum += whole;
        std::memcpy(out, &sum, sizeof sum);
    } else {
        Pair64 sum;
        std::memcpy(&sum, out, sizeof sum);
        sum += __builtin_convertvector(whole, Pair64);
        std::memcpy(out, &sum, sizeof sum);
    }
}

// A stretch of a grain's frames inside one run of its read positions and one of its window
// positions (positionRuns.h): frame j reads source index (xr + j ir) >> sr and window index
// (xw + j iw) >> sw. The kernels below mix n such frames and leave xr, xw at the frame after.
struct Lanes {
    uint64 xr, xw;
    int64 ir, iw;
    unsigned sr, sw;
};

// The frame loop's constants of one grain.
struct Gains {
    double volume, left, right;
};

// One frame at a time, in plain C++: the loop of any processor, and the short stretches of
// the others. Its products are formed in the order the vector kernels form them.
template <bool Windowed, typename Acc>
__attribute__((always_inline)) inline void OneFrameLoop(const Gains& k, const int16* source,
                                                        Lanes& p, int64 n, Acc* out) {
    const double* window = WindowAsDouble();
    for (; n > 0; --n, out += 2) {
        double a = k.volume;
        if constexpr (Windowed) a *= window[p.xw >> p.sw];
        a *= double(source[p.xr >> p.sr]);
        out[0] += int32(a * k.left); // truncates
        out[1] += int32(a * k.right);
        p.xr += uint64(p.ir);
        p.xw += uint64(p.iw);
    }
}

template <bool Windowed, typename Acc>
void FramesPortable(const Gains& k, const int16* source, Lanes& p, int64 n, Acc* out) {
    OneFrameLoop<Windowed>(k, source, p, n, out);
}

#if defined(__x86_64__)
// The same loop for processors with BMI2 and AVX2: shifts by any register and the shorter
// encodings take about a sixth off each frame.
template <bool Windowed, typename Acc>
__attribute__((target("avx2,bmi2"))) void FramesBmi2(const Gains& k, const int16* source, Lanes& p,
                                                     int64 n, Acc* out) {
    OneFrameLoop<Windowed>(k, source, p, n, out);
}
#endif

#if defined(__x86_64__)

// Adds lr (left, right of one frame, then of the next) to acc; only the first frame unless two.
template <typename Acc> inline void AddFrames(Acc* out, __m128i lr, bool two) {
    if constexpr (sizeof(Acc) == 4) {
        if (two)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<__m128i*>(out)), lr));
        else
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                             _mm_add_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i*>(out)), lr));
    } else {
        const __m128i sign = _mm_srai_epi32(lr, 31);
        __m128i* o = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(o, _mm_add_epi64(_mm_loadu_si128(o), _mm_unpacklo_epi32(lr, sign)));
        if (two)
            _mm_storeu_si128(o + 1,
                             _mm_add_epi64(_mm_loadu_si128(o + 1), _mm_unpackhi_epi32(lr, sign)));
    }
}

// Two frames at a time (SSE2, every x86-64 processor): their products and conversions share
// vector instructions, one frame per lane. The loop takes two such pairs a turn, and reads
// the samples of the next four frames before it adds the last four: a read waits for
// memory, and the adds fill that wait.
template <bool Windowed, typename Acc>
void FramesSse2(const Gains& k, const int16* source, Lanes& p, int64 n, Acc* out) {
    const double* window = WindowAsDouble();
    const __m128d volume = _mm_set1_pd(k.volume);
    const __m128d left = _mm_set1_pd(k.left), right = _mm_set1_pd(k.right);
    const __m128d bias = _mm_set1_pd(4503599627403264.0); // 2^52 + 32768
    const uint64 biasBits = 0x4330000000008000ull;
    // The gain of the frames whose positions truncated to b0 and b1 (read index low, window
    // index high) times their samples.
    auto product = [&](uint64 b0, uint64 b1) {
        // double(sample) exactly, from the bits of 2^52 + 32768 + sample.
        const __m128i bits =
            _mm_unpacklo_epi64(_mm_cvtsi64_si128(int64(biasBits + uint64(source[uint32(b0)]))),
                               _mm_cvtsi64_si128(int64(biasBits + uint64(source[uint32(b1)]))));
        const __m128d s = _mm_sub_pd(_mm_castsi128_pd(bits), bias);
        if constexpr (Windowed) {
            const __m128d w = _mm_loadh_pd(_mm_load_sd(window + (b0 >> 32)), window + (b1 >> 32));
            return _mm_mul_pd(_mm_mul_pd(volume, w), s);
        } else {
            return _mm_mul_pd(volume, s);
        }
    };
    auto add = [&](__m128d a, Acc* at, bool two) {
        const __m128i l = _mm_cvttpd_epi32(_mm_mul_pd(a, left)); // truncates
        const __m128i r = _mm_cvttpd_epi32(_mm_mul_pd(a, right));
        AddFrames(at, _mm_unpacklo_epi32(l, r), two);
    };
    uint64 xr = p.xr, xw = p.xw;
    const unsigned sr = p.sr, sw = p.sw;
    auto next = [&] {
        uint64 b = xr >> sr;
        if constexpr (Windowed) b |= (xw >> sw) << 32;
        xr += uint64(p.ir);
        xw += uint64(p.iw);
        return b;
    };
    auto two = [&] {
        const uint64 b0 = next();
        return product(b0, next());
    };
    if (n >= 4) {
        __m128d a01 = two(), a23 = two();
        for (; n >= 8; n -= 4, out += 8) {
            const __m128d n01 = two(), n23 = two();
            add(a01, out, true);
            add(a23, out + 4, true);
            a01 = n01;
            a23 = n23;
        }
        add(a01, out, true);
        add(a23, out + 4, true);
        n -= 4;
        out += 8;
    }
    for (; n >= 2; n -= 2, out += 4)
        add(two(), out, true);
    if (n) {
        const uint64 b0 = next();
        add(product(b0, b0), out, false);
    }
    p.xr = xr;
    p.xw = xw;
}

// The window as floats with 32 guard entries equal to the last, so a 32-entry table loaded
// at any index the window can reach stays inside the array. The floats widen to the
// window's doubles exactly.
const float* PaddedWindow() {
    static const std::array<float, kWindowSize + 33> window = [] {
        std::array<float, kWindowSize + 33> w;
        const float* g = GaussianWindow();
        for (size_t i = 0; i < w.size(); ++i)
            w[i] = g[std::min<size_t>(i, kWindowSize)];
        return w;
    }();
    return window.data();
}

// How many entries `frames` consecutive frames read at most, from the lowest they read:
// frames - 1 steps of inc units, truncated at both ends, plus the entry they start in.
inline int64 SpanOf(int frames, int64 inc, unsigned shift) {
    const uint64 units = uint64((frames - 1) * (inc < 0 ? -inc : inc));
    return int64(units >> shift) + 2;
}

// Four frames at a time in 256-bit lanes (AVX2, chosen at run time), one frame in each 64-bit
// lane, products in the same order of rounding as the other kernels. Where cross-lane permutes
// and conversions between doubles and integers issue one a cycle (Zen 3), those took most of
// the loop's time, so it uses none:
// - a grain read at up to about two samples a frame finds the samples of four frames in eight
//   consecutive ones, loaded into both halves and picked by a byte shuffle straight into the
//   bits of 2^52 + 32768 + sample, whose double less 2^52 + 32768 is the sample. Other
//   grains, and those reading within eight samples of the source's end, gather;
// - the window values come by four loads at indices the integer unit shifts out of the
//   frames' positions, at any step: that measured cheaper than a shuffled table or a gather;
// - a contribution is truncated by rounding toward zero and adding 1.5 x 2^52, which leaves
//   it as a two's-complement integer in the low bits (it lies within 32 bits), so left and
//   right are interleaved by a blend.
template <bool Windowed, bool SampleShuffle, typename Acc>
__attribute__((target("avx2"))) void FourFrames(const Gains& k, const int16* source,
                                                int32 lastSource, Lanes& p, int64 quads, Acc* out) {
    const double* window = WindowAsDouble();
    const __m256d volume = _mm256_set1_pd(k.volume);
    const __m256d left = _mm256_set1_pd(k.left), right = _mm256_set1_pd(k.right);
    const __m256d bias = _mm256_set1_pd(4503599627403264.0); // 2^52 + 32768
    const __m256i biasBits = _mm256_set1_epi64x(0x4330000000008000ll);
    const __m256i low16 = _mm256_set1_epi64x(0xffff);
    const __m256i sixteen = _mm256_set1_epi64x(16);
    const __m256i beforeLast = _mm256_set1_epi64x(int64(lastSource) - 1);
    // Sample at rel: bytes 2 rel and 2 rel + 1 into the lane's low word, zeros above.
    const __m256i samplePick = _mm256_set1_epi64x(int64(0x8080808080800100ull));
    const __m256i sampleScale = _mm256_set1_epi64x(0x0202);
    const __m256d magic = _mm256_set1_pd(6755399441055744.0); // 1.5 x 2^52
    const __m256i magicBits = _mm256_set1_epi64x(0x4338000000000000ll);
    const __m256i ir = _mm256_set1_epi64x(4 * p.ir);
    const __m128i sr = _mm_cvtsi32_si128(int(p.sr));
    __m256i xr = _mm256_add_epi64(_mm256_set1_epi64x(int64(p.xr)),
                                  _mm256_set_epi64x(3 * p.ir, 2 * p.ir, p.ir, 0));
    // The lowest of the four read positions (the first frame's, or the last's going back),
    // kept both in a register and in every lane, so the lanes find it without a move from
    // the integer unit. Frame j reads (low + ahead_j) >> sr, which is low >> sr plus
    // ((low & below) + ahead_j) >> sr.
    uint64 low = p.xr + (p.ir < 0 ? uint64(3 * p.ir) : 0);
    __m256i lowLanes = _mm256_set1_epi64x(int64(low));
    const __m256i ahead = _mm256_sub_epi64(xr, lowLanes);
    const __m256i below = _mm256_set1_epi64x(int64((uint64(1) << p.sr) - 1));
    const uint64 lowStep = uint64(4 * p.ir), wstep = uint64(4 * p.iw);
    // The window positions of the four frames, each read by a load of its own.
    uint64 w0 = p.xw, w1 = w0 + uint64(p.iw), w2 = w1 + uint64(p.iw), w3 = w2 + uint64(p.iw);
    const unsigned srs = p.sr, sws = p.sw;
    for (int64 q = 0; q < quads; ++q, out += 8) {
        __m256d s;
        if constexpr (SampleShuffle) {
            const __m256i rel =
                _mm256_srl_epi64(_mm256_add_epi64(_mm256_and_si256(lowLanes, below), ahead), sr);
            const __m256i control =
                _mm256_add_epi64(_mm256_mul_epu32(rel, sampleScale), samplePick);
            const __m256i table = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + (low >> srs))));
            const __m256i sample = _mm256_shuffle_epi8(table, control);
            s = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_xor_si256(sample, biasBits)), bias);
        } else {
            const __m256i index = _mm256_srl_epi64(xr, sr);
            // Each lane reads 32 bits at its sample, or at the one before for the last
            // sample, and keeps the half that is its sample.
            const __m256i atLast = _mm256_cmpgt_epi64(index, beforeLast);
            const __m128i pairs = _mm256_i64gather_epi32(reinterpret_cast<const int*>(source),
                                                         _mm256_add_epi64(index, atLast), 2);
            const __m256i sample =
                _mm256_srlv_epi64(_mm256_cvtepu32_epi64(pairs), _mm256_and_si256(atLast, sixteen));
            s = _mm256_sub_pd(
                _mm256_castsi256_pd(_mm256_xor_si256(_mm256_and_si256(sample, low16), biasBits)),
                bias);
        }
        __m256d a;
        if constexpr (Windowed) {
            const __m128d w01 =
                _mm_loadh_pd(_mm_load_sd(window + (w0 >> sws)), window + (w1 >> sws));
            const __m128d w23 =
                _mm_loadh_pd(_mm_load_sd(window + (w2 >> sws)), window + (w3 >> sws));
            const __m256d w = _mm256_insertf128_pd(_mm256_castpd128_pd256(w01), w23, 1);
            a = _mm256_mul_pd(_mm256_mul_pd(volume, w), s);
        } else {
            a = _mm256_mul_pd(volume, s);
        }
        // Exact: the contributions of these grains lie within 32 bits.
        const __m256i l = _mm256_castpd_si256(_mm256_add_pd(
            _mm256_round_pd(_mm256_mul_pd(a, left), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC),
            magic));
        const __m256i r = _mm256_castpd_si256(_mm256_add_pd(
            _mm256_round_pd(_mm256_mul_pd(a, right), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC),
            magic));
        __m256i* o = reinterpret_cast<__m256i*>(out);
        if constexpr (sizeof(Acc) == 4) {
            const __m256i lr = _mm256_blend_epi32(l, _mm256_slli_epi64(r, 32), 0xaa);
            _mm256_storeu_si256(o, _mm256_add_epi32(_mm256_loadu_si256(o), lr));
        } else {
            const __m256i l64 = _mm256_sub_epi64(l, magicBits),
                          r64 = _mm256_sub_epi64(r, magicBits);
            const __m256i lr02 = _mm256_unpacklo_epi64(l64, r64),
                          lr13 = _mm256_unpackhi_epi64(l64, r64);
            _mm256_storeu_si256(o, _mm256_add_epi64(_mm256_loadu_si256(o),
                                                    _mm256_permute2x128_si256(lr02, lr13, 0x20)));
            _mm256_storeu_si256(o + 1,
                                _mm256_add_epi64(_mm256_loadu_si256(o + 1),
                                                 _mm256_permute2x128_si256(lr02, lr13, 0x31)));
        }
        if constexpr (!SampleShuffle) xr = _mm256_add_epi64(xr, ir);
        low += lowStep;
        w0 += wstep;
        w1 += wstep;
        w2 += wstep;
        w3 += wstep;
        if constexpr (SampleShuffle) lowLanes = _mm256_add_epi64(lowLanes, ir);
    }
    p.xr += uint64(4 * quads * p.ir);
    p.xw += uint64(4 * quads * p.iw);
}

// Needs a source of two samples or more; the frames left over go through the SSE2 loop.
template <bool Windowed, typename Acc>
void FramesAvx2(const Gains& k, const int16* source, int32 lastSource, Lanes& p, int64 n,
                Acc* out) {
    const int64 quads = n / 4;
    if (quads > 0) {
        // The highest index the loop reads, at its first frame or its last.
        const uint64 lastUnits = p.xr + uint64((4 * quads - 1) * p.ir);
        const int64 highest = int64(std::max(p.xr, lastUnits) >> p.sr);
        const bool shuffle = SpanOf(4, p.ir, p.sr) <= 8 && highest + 8 <= int64(lastSource) + 1;
        if (shuffle)
            FourFrames<Windowed, true>(k, source, lastSource, p, quads, out);
        else
            FourFrames<Windowed, false>(k, source, lastSource, p, quads, out);
        out += 8 * quads;
    }
    if (n % 4) FramesSse2<Windowed>(k, source, p, n % 4, out);
}

#endif

#if defined(__x86_64__)

// Eight frames at a time in 512-bit lanes (AVX-512, chosen at run time). A grain read at
// no more than about four source samples a frame finds the samples of eight frames in 32
// consecutive ones: one load and a word permute take them, and the bits of 2^52 + 32768 +
// sample give their doubles exactly. The window values likewise come from 32 consecutive
// floats by one permute, and by a gather in the short grains that step further. Products
// and conversions are formed as in the other kernels; the sums go into the accumulator
// sixteen at a time. Steeper grains take the AVX2 loop, the frames left over the one-frame
// loop.
// GCC 12's AVX-512 intrinsics start from deliberately undefined vectors, which it then
// reports as maybe uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
template <bool Windowed, bool WindowGather, typename Acc>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx2,bmi2"))) void
EightFrames(const Gains& k, const int16* source, int32 lastSource, Lanes& p, int64 octs, Acc* out) {
    const double* windowD = WindowAsDouble();
    const float* windowF = PaddedWindow();
    const __m512d volume = _mm512_set1_pd(k.volume);
    const __m512d left = _mm512_set1_pd(k.left), right = _mm512_set1_pd(k.right);
    const __m512d bias = _mm512_set1_pd(4503599627403264.0); // 2^52 + 32768
    const __m512i low16 = _mm512_set1_epi64(0xffff);
    const __m512i biasBits = _mm512_set1_epi64(0x4330000000008000ll);
    const __m512i steps = _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i lr = _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
    const __m512i ir = _mm512_set1_epi64(8 * p.ir), iw = _mm512_set1_epi64(8 * p.iw);
    const __m128i sr = _mm_cvtsi32_si128(int(p.sr)), sw = _mm_cvtsi32_si128(int(p.sw));
    __m512i xr = _mm512_add_epi64(_mm512_set1_epi64(int64(p.xr)),
                                  _mm512_mullo_epi64(steps, _mm512_set1_epi64(p.ir)));
    __m512i xw = _mm512_add_epi64(_mm512_set1_epi64(int64(p.xw)),
                                  _mm512_mullo_epi64(steps, _mm512_set1_epi64(p.iw)));
    // The lowest of the eight read positions: the first frame's, or the last's going back.
    uint64 low = p.xr + (p.ir < 0 ? uint64(7 * p.ir) : 0), wlow = p.xw;
    const uint64 lowStep = uint64(8 * p.ir), wlowStep = uint64(8 * p.iw);
    // Shifts are below 64 (positionRuns.h).
    const unsigned srs = p.sr, sws = p.sw;
    const int64 sourceFrames = int64(lastSource) + 1;
    for (int64 q = 0; q < octs; ++q, out += 16) {
        const int64 base = int64(low >> srs);
        // Samples past the source's end are not read: near it the load leaves them out.
        const int64 avail = sourceFrames - base;
        const __m512i table =
            avail >= 32 ? _mm512_loadu_si512(source + base)
                        : _mm512_maskz_loadu_epi16(_bzhi_u32(~0u, unsigned(avail)), source + base);
        const __m512i at = _mm512_sub_epi64(_mm512_srl_epi64(xr, sr), _mm512_set1_epi64(base));
        // Each sample lands in the low word of its lane.
        const __m512i words = _mm512_permutexvar_epi16(at, table);
        const __m512d s = _mm512_sub_pd(
            _mm512_castsi512_pd(_mm512_ternarylogic_epi64(words, low16, biasBits, 0x6a)), bias);
        __m512d a;
        if constexpr (Windowed) {
            const __m512i wi = _mm512_srl_epi64(xw, sw);
            __m512d w;
            if constexpr (WindowGather) {
                w = _mm512_i64gather_pd(wi, windowD, 8);
            } else {
                const int64 wbase = int64(wlow >> sws);
                const __m256i wat =
                    _mm512_cvtepi64_epi32(_mm512_sub_epi64(wi, _mm512_set1_epi64(wbase)));
                const __m512 lo = _mm512_loadu_ps(windowF + wbase);
                const __m512 hi = _mm512_loadu_ps(windowF + wbase + 16);
                const __m512 picked = _mm512_permutex2var_ps(lo, _mm512_zextsi256_si512(wat), hi);
                w = _mm512_cvtps_pd(_mm512_castps512_ps256(picked));
            }
            a = _mm512_mul_pd(_mm512_mul_pd(volume, w), s);
        } else {
            a = _mm512_mul_pd(volume, s);
        }
        const __m256i l = _mm512_cvttpd_epi32(_mm512_mul_pd(a, left)); // truncates
        const __m256i r = _mm512_cvttpd_epi32(_mm512_mul_pd(a, right));
        const __m512i both =
            _mm512_permutex2var_epi32(_mm512_zextsi256_si512(l), lr, _mm512_zextsi256_si512(r));
        if constexpr (sizeof(Acc) == 4) {
            _mm512_storeu_si512(out, _mm512_add_epi32(_mm512_loadu_si512(out), both));
        } else {
            _mm512_storeu_si512(
                out, _mm512_add_epi64(_mm512_loadu_si512(out),
                                      _mm512_cvtepi32_epi64(_mm512_castsi512_si256(both))));
            _mm512_storeu_si512(out + 8, _mm512_add_epi64(_mm512_loadu_si512(out + 8),
                                                          _mm512_cvtepi32_epi64(
                                                              _mm512_extracti64x4_epi64(both, 1))));
        }
        xr = _mm512_add_epi64(xr, ir);
        xw = _mm512_add_epi64(xw, iw);
        low += lowStep;
        wlow += wlowStep;
    }
    p.xr += uint64(8 * octs * p.ir);
    p.xw += uint64(8 * octs * p.iw);
}

#pragma GCC diagnostic pop

template <bool Windowed, typename Acc>
void FramesAvx512(const Gains& k, const int16* source, int32 lastSource, Lanes& p, int64 n,
                  Acc* out) {
    if (SpanOf(8, p.ir, p.sr) > 32) {
        FramesAvx2<Windowed>(k, source, lastSource, p, n, out);
        return;
    }
    const int64 octs = n / 8;
    if (!Windowed)
        EightFrames<false, false>(k, source, lastSource, p, octs, out);
    else if (SpanOf(8, p.iw, p.sw) > 32)
        EightFrames<true, true>(k, source, lastSource, p, octs, out);
    else
        EightFrames<true, false>(k, source, lastSource, p, octs, out);
    if (n % 8) FramesBmi2<Windowed>(k, source, p, n % 8, out + 16 * octs);
}

#endif

// Which kernel the renders use: a MixInstructions value.
std::atomic<int> gInstructions{int(MixInstructions::Best)};

bool Available(MixInstructions which) {
    switch (which) {
#if defined(__x86_64__)
    case MixInstructions::Avx2: {
        static const bool avx2 = __builtin_cpu_supports("avx2");
        return avx2;
    }
    case MixInstructions::Avx512: {
        static const bool avx512 =
            __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
            __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
        return avx512;
    }
    case MixInstructions::Bmi2: {
        static const bool bmi2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
        return bmi2;
    }
    case MixInstructions::Sse2:
        return true;
#endif
    case MixInstructions::Best:
    case MixInstructions::Portable:
        return true;
    default:
        return false;
    }
}

// The widest loop the processor has (bench/README.md): eight frames in AVX-512, else four
// in AVX2, which measured faster than the one-frame loop once most samples came by a load
// and a shuffle.
MixInstructions BestInstructions() {
    if (Available(MixInstructions::Avx512)) return MixInstructions::Avx512;
    return Available(MixInstructions::Avx2) ? MixInstructions::Avx2 : MixInstructions::Portable;
}

// Stretches shorter than this take the pair loop: the wide one costs more to set up.
const int64 kShortStretch = 12;

// Mixes frames f .. end - 1 of one grain into acc (interleaved left, right; acc[0] is frame
// base), advancing the cursor, for a grain whose read positions and contributions cannot
// leave their ranges. The positions come in runs of integer progressions (positionRuns.h)
// that give the chain's bits without its dependent additions; a step no run covers is taken
// in double, one frame.
template <bool Windowed, typename Acc>
void MixFast(const Grain& g, Cursor& c, int32 f, int32 end, int32 base, const int16* source,
             int32 lastSource, MixInstructions isa, Acc* acc) {
    const double step = g.Step(), ws = g.WindowStep();
    const Gains k = {g.volume, g.Left(), g.Right()};
    double r = c.r, w = c.w;
    Acc* out = acc + 2 * (f - base);
    // Each run is planned once and carried on until it ends. A run is planned for no more
    // steps than the frames left, so one that ends before them ends at its binade's end, and
    // planning again from there would fail: the next step is taken in double at once.
    PositionRun rr, wr = {0, 0, 63, 1.0, INT64_MAX};
    bool readRun = false, windowRun = !Windowed, readEnded = false, windowEnded = false;
    for (int64 todo = end - f; todo > 0;) {
        if (!readRun && !readEnded) readRun = PlanRun(r, step, &rr, todo);
        if (!windowRun && !windowEnded) windowRun = PlanRun(w, ws, &wr, todo);
        if (!readRun || !windowRun) {
            // Truncated toward zero: -1 < r < 0 reads sample 0. Both fit 32 bits here.
            Lanes one = {uint64(uint32(int32(r))), uint64(uint32(int32(w))), 0, 0, 0, 0};
            FramesPortable<Windowed>(k, source, one, 1, out);
            r += step;
            if constexpr (Windowed) w += ws;
            // A run that held goes on: its next value is the sum just formed.
            readEnded = windowEnded = false;
            if (readRun) {
                rr.units += uint64(rr.inc);
                readRun = --rr.count > 0;
                readEnded = !readRun;
            }
            if (Windowed && windowRun) {
                wr.units += uint64(wr.inc);
                windowRun = --wr.count > 0;
                windowEnded = !windowRun;
            }
            out += 2;
            --todo;
            continue;
        }
        const int64 n = std::min({rr.count, wr.count, todo});
        Lanes p = {rr.units, wr.units, rr.inc, wr.inc, rr.shift, wr.shift};
        const bool wide = n >= kShortStretch && lastSource >= 1;
        switch (!wide && isa == MixInstructions::Avx2     ? MixInstructions::Sse2
                : !wide && isa == MixInstructions::Avx512 ? MixInstructions::Bmi2
                                                          : isa) {
#if defined(__x86_64__)
        case MixInstructions::Bmi2:
            FramesBmi2<Windowed>(k, source, p, n, out);
            break;
        case MixInstructions::Avx2:
            FramesAvx2<Windowed>(k, source, lastSource, p, n, out);
            break;
        case MixInstructions::Avx512:
            FramesAvx512<Windowed>(k, source, lastSource, p, n, out);
            break;
        case MixInstructions::Sse2:
            FramesSse2<Windowed>(k, source, p, n, out);
            break;
#endif
        default:
            FramesPortable<Windowed>(k, source, p, n, out);
            break;
        }
        out += 2 * n;
        todo -= n;
        rr.units = p.xr;
        rr.count -= n;
        readRun = rr.count > 0;
        readEnded = !readRun;
        r = double(p.xr) * rr.unit;
        if constexpr (Windowed) {
            wr.units = p.xw;
            wr.count -= n;
            windowRun = wr.count > 0;
            windowEnded = !windowRun;
            w = double(p.xw) * wr.unit;
        }
    }
    c.r = r;
    c.w = w;
}

// The same for grains where rounding could carry the read position past an end of the
// source or a contribution past 32 bits: the index and the contributions are clamped.
template <bool Windowed, typename Acc>
void MixChecked(const Grain& g, Cursor& c, int32 f, int32 end, int32 base, const int16* source,
                int64 lastSource, Acc* acc) {
    const double* window = WindowAsDouble();
    const double volume = g.volume, step = g.Step(), ws = g.WindowStep();
    const Pair gains = {g.Left(), g.Right()};
    const Pair lo = {-2147483648.0, -2147483648.0}, hi = {2147483647.0, 2147483647.0};
    double r = c.r, w = c.w;
    Acc* out = acc + 2 * (f - base);
    for (int32 n = end - f; n > 0; --n, out += 2) {
        int64 k = std::min(std::max<int64>(int64(r), 0), lastSource);
        double a;
        if constexpr (Windowed) {
            a = volume * window[int64(w)] * double(source[k]);
            w += ws;
        } else {
            a = volume * double(source[k]);
        }
        Pair contribution = Pair{a, a} * gains;
        contribution = contribution < lo ? lo : contribution;
        contribution = contribution > hi ? hi : contribution;
        AddFrame(out, __builtin_convertvector(contribution, Pair32)); // truncates
        r += step;
    }
    c.r = r;
    c.w = w;
}

template <typename Acc>
void Mix(const Job& job, Cursor& c, int32 f, int32 end, int32 base, Acc* acc) {
    const Grain& g = job.grains[size_t(c.grain)];
    const int16* s = job.source;
    if (g.checked) {
        if (g.windowed)
            MixChecked<true>(g, c, f, end, base, s, job.lastSource, acc);
        else
            MixChecked<false>(g, c, f, end, base, s, job.lastSource, acc);
    } else {
        if (g.windowed)
            MixFast<true>(g, c, f, end, base, s, job.lastSource, job.isa, acc);
        else
            MixFast<false>(g, c, f, end, base, s, job.lastSource, job.isa, acc);
    }
}

// Writes a chunk's sums into the destination, clamped or scaled, and counts those beyond
// 16 bits.
template <typename Acc>
void Store(const Job& job, const Acc* acc, int32 frames, int16* left, int16* right,
           RunResult* result) {
    CountBeyond16(acc, frames, &result->clipped, &result->peak);
    if (job.scalePeak) {
        // |v| <= scalePeak, so the quotient lies within +-32767; 128 bits for the product.
        const __int128 peakSum = job.scalePeak;
        for (int32 i = 0; i < frames; ++i) {
            left[i] = int16(__int128(acc[2 * i]) * 32767 / peakSum);
            right[i] = int16(__int128(acc[2 * i + 1]) * 32767 / peakSum);
        }
        return;
    }
    Clamp16(acc, frames, left, right);
}

bool Cancelled(const Job& job) {
    return job.progress && job.progress->cancel.load(std::memory_order_relaxed);
}

// Mixes run t: chunks firstChunk[t] .. firstChunk[t + 1] - 1.
void Sweep(const Job& job, int t, RunResult* result) {
    // Sized for the chunks there are; the wide accumulator only once a chunk needs it.
    const size_t span = 2 * size_t(std::min(kChunk, job.endFrame - job.firstFrame));
    std::vector<int32> narrow(span);
    std::vector<int64> wide;
    std::vector<Cursor> here = job.borders[size_t(t)], next;
    for (int32 c = job.firstChunk[size_t(t)]; c < job.firstChunk[size_t(t) + 1]; ++c) {
        if (Cancelled(job)) return;
        const int32 f0 = job.firstFrame + c * kChunk;
        const int32 f1 = int32(std::min<int64>(int64(f0) + kChunk, job.endFrame));
        for (int32 i = job.chunkStart[size_t(c)]; i < job.chunkStart[size_t(c) + 1]; ++i) {
            int32 gi = job.byChunk[size_t(i)];
            here.push_back(Cursor{gi, double(job.grains[size_t(gi)].s0), 0.0});
        }
        if (job.sink && here.empty()) continue; // a keeper's sums there stay as they are
        double peaks = 0;
        for (const Cursor& cur : here)
            peaks += job.grains[size_t(cur.grain)].Peak();
        const bool fits = peaks < 2147483647.0 - 1024.0;
        if (fits)
            std::fill(narrow.begin(), narrow.begin() + 2 * (f1 - f0), 0);
        else
            wide.assign(span, 0);
        next.clear();
        int64 mixed = 0;
        for (Cursor cur : here) {
            const Grain& g = job.grains[size_t(cur.grain)];
            int32 from = std::max(g.d0, f0), end = std::min(g.d1, f1);
            if (fits)
                Mix(job, cur, from, end, f0, narrow.data());
            else
                Mix(job, cur, from, end, f0, wide.data());
            mixed += end - from;
            if (g.d1 > f1) next.push_back(cur);
        }
        // The headroom's second pass is not counted: the progress stays whole, never beyond.
        if (job.progress && !job.scalePeak) {
            job.progress->grainFrames.fetch_add(mixed, std::memory_order_relaxed);
            job.progress->grains.fetch_add(int32(here.size() - next.size()),
                                           std::memory_order_relaxed);
        }
        std::swap(here, next);
        if (job.sink && fits)
            job.sink->Take(f0, f1 - f0, narrow.data());
        else if (job.sink)
            job.sink->Take(f0, f1 - f0, wide.data());
        else if (fits)
            Store(job, narrow.data(), f1 - f0, job.destL + f0, job.destR + f0, result);
        else
            Store(job, wide.data(), f1 - f0, job.destL + f0, job.destR + f0, result);
    }
}

// Runs body(0) .. body(n - 1), on new threads where the system gives them.
template <typename F> void Parallel(int n, F body) {
    std::vector<std::thread> threads;
    std::vector<int> inline_;
    for (int t = 1; t < n; ++t) {
        try {
            threads.emplace_back(body, t);
        } catch (const std::system_error&) {
            inline_.push_back(t);
        }
    }
    body(0);
    for (int t : inline_)
        body(t);
    for (std::thread& th : threads)
        th.join();
}

// The chunk holding frame d, -1 before the first.
int32 ChunkOf(const Job& job, int32 d) {
    return d < job.firstFrame ? -1 : (d - job.firstFrame) / kChunk;
}

// Sorts the grains that begin in the frames mixed by their first chunk and returns the work
// (frames mixed, plus a little per chunk for the clamp into the destination) of every chunk.
std::vector<int64> IndexChunks(Job& job, int32 chunks) {
    job.chunkStart.assign(size_t(chunks) + 1, 0);
    std::vector<int64> work(size_t(chunks), kChunk / 8);
    std::vector<int64> full(size_t(chunks) + 1, 0); // difference array of whole chunks
    for (const Grain& g : job.grains) {
        // The grain's frames within the mix, counted from its first frame.
        const int32 e0 = std::max(g.d0, job.firstFrame) - job.firstFrame;
        const int32 e1 = std::min(g.d1, job.endFrame) - job.firstFrame;
        int32 a = e0 / kChunk, b = (e1 - 1) / kChunk;
        if (g.d0 >= job.firstFrame) ++job.chunkStart[size_t(a) + 1];
        if (a == b) {
            work[size_t(a)] += e1 - e0;
        } else {
            work[size_t(a)] += int64(a + 1) * kChunk - e0;
            work[size_t(b)] += e1 - int64(b) * kChunk;
            full[size_t(a) + 1] += 1;
            full[size_t(b)] -= 1;
        }
    }
    int64 covering = 0;
    for (int32 c = 0; c < chunks; ++c) {
        covering += full[size_t(c)];
        work[size_t(c)] += covering * kChunk;
        job.chunkStart[size_t(c) + 1] += job.chunkStart[size_t(c)];
    }
    job.byChunk.resize(size_t(job.chunkStart.back()));
    std::vector<int32> fill(job.chunkStart.begin(), job.chunkStart.end() - 1);
    for (size_t i = 0; i < job.grains.size(); ++i) {
        const int32 c = ChunkOf(job, job.grains[i].d0);
        if (c >= 0) job.byChunk[size_t(fill[size_t(c)]++)] = int32(i);
    }
    return work;
}

// Cuts the chunks into runs of consecutive chunks for `threads` threads and returns how many.
// The runs shrink along the destination, each about a share of the work left after it
// began: taken in order, the large ones keep every thread busy and the small ones at the
// end even out when the threads finish.
int SplitChunks(Job& job, const std::vector<int64>& work, int threads) {
    const int32 chunks = int32(work.size());
    job.firstChunk.assign(1, 0);
    if (threads == 1) {
        job.firstChunk.push_back(chunks);
        return 1;
    }
    int64 left = 0;
    for (int64 w : work)
        left += w;
    const int64 least = left / (kRunShrink * threads);
    int64 done = 0;
    for (int32 c = 0; c < chunks; ++c) {
        done += work[size_t(c)];
        const int64 target = std::max(left / (kRunShare * threads), least);
        if (done >= target && c + 1 < chunks) {
            job.firstChunk.push_back(c + 1);
            left -= done;
            done = 0;
        }
    }
    job.firstChunk.push_back(chunks);
    return int(job.firstChunk.size()) - 1;
}

// Walks every grain that crosses the border of a run (the first run's border too, for a
// grain that begins before the frames mixed), on up to `threads` threads, and records its
// cursor at each border it crosses.
void FindBorders(Job& job, int runs, int threads) {
    job.borders.assign(size_t(runs), {});
    std::vector<int64> borderFrame(static_cast<size_t>(runs));
    for (int t = 0; t < runs; ++t)
        borderFrame[size_t(t)] = job.firstFrame + int64(job.firstChunk[size_t(t)]) * kChunk;
    // Slots first, so the walks can fill them from several threads without sharing.
    struct Crossing {
        int32 grain;
        int first, last; // borders first .. last - 1 are inside the grain
    };
    // The run of every chunk: the first border after a grain's first frame is the end of the
    // run holding that frame, found without a search (a search per grain costs more than
    // the walks it sets up).
    std::vector<int> runOf(size_t(job.firstChunk[size_t(runs)]));
    for (int t = 0; t < runs; ++t)
        for (int32 c = job.firstChunk[size_t(t)]; c < job.firstChunk[size_t(t) + 1]; ++c)
            runOf[size_t(c)] = t;
    std::vector<Crossing> crossings;
    std::vector<size_t> count(size_t(runs), 0);
    for (size_t i = 0; i < job.grains.size(); ++i) {
        const Grain& g = job.grains[i];
        const int32 c = ChunkOf(job, g.d0);
        int lo = c < 0 ? 0 : runOf[size_t(c)] + 1, hi = lo;
        while (hi < runs && borderFrame[size_t(hi)] < g.d1)
            ++hi;
        if (lo == hi) continue;
        crossings.push_back({int32(i), lo, hi});
        for (int t = lo; t < hi; ++t)
            ++count[size_t(t)];
    }
    if (crossings.empty()) return;
    for (int t = 0; t < runs; ++t) {
        job.borders[size_t(t)].resize(count[size_t(t)]);
        count[size_t(t)] = 0;
    }
    std::vector<size_t> slots; // per crossing and border crossed: the slot there
    std::vector<size_t> firstSlot(crossings.size());
    for (size_t i = 0; i < crossings.size(); ++i) {
        firstSlot[i] = slots.size();
        for (int t = crossings[i].first; t < crossings[i].last; ++t)
            slots.push_back(count[size_t(t)]++);
    }

    std::atomic<size_t> nextCrossing{0};
    Parallel(std::min<int>(threads, int(crossings.size())), [&](int) {
        // Crossings are taken a batch at a time: one shared counter per crossing costs more
        // than its positions on many cores.
        const size_t kBatch = 64;
        for (;;) {
            if (Cancelled(job)) return;
            const size_t from = std::min(nextCrossing.fetch_add(kBatch), crossings.size());
            const size_t to = std::min(from + kBatch, crossings.size());
            if (from == to) return;
            for (size_t i = from; i < to; ++i) {
                const Crossing& x = crossings[i];
                const Grain& g = job.grains[size_t(x.grain)];
                double r = g.s0, w = 0;
                int64 frame = g.d0;
                for (int t = x.first; t < x.last; ++t) {
                    const int64 n = borderFrame[size_t(t)] - frame;
                    r = Advance(r, g.Step(), n);
                    if (g.windowed) w = Advance(w, g.WindowStep(), n);
                    frame += n;
                    const size_t slot = slots[firstSlot[i] + size_t(t - x.first)];
                    job.borders[size_t(t)][slot] = Cursor{x.grain, r, w};
                }
            }
        }
    });
}

} // namespace

const float* GaussianWindow() {
    // One guard entry equal to the last: over 2^31 frames the window position drifts by
    // less than 2^-9 through rounding, so it may reach 8192 but never 8193.
    static const std::array<float, kWindowSize + 1> window = [] {
        std::array<float, kWindowSize + 1> g;
        for (int i = 0; i < kWindowSize; ++i) {
            double x = (i - 4096) / 2048.0;
            g[size_t(i)] = float(std::exp(-(x * x)));
        }
        g[kWindowSize] = g[kWindowSize - 1];
        return g;
    }();
    return window.data();
}

namespace {

// Mixes job.grains into frames job.firstFrame .. job.endFrame - 1 on up to `threads` threads.
void MixJob(Job& job, int threads, bool headroom, RenderStats* stats) {
    const MixInstructions chosen = MixInstructions(gInstructions.load());
    job.isa = chosen == MixInstructions::Best ? BestInstructions() : chosen;
    stats->grains = int32(job.grains.size());
    for (const Grain& g : job.grains)
        stats->grainFrames += std::min(g.d1, job.endFrame) - std::max(g.d0, job.firstFrame);
    if (job.progress) {
        job.progress->totalGrains = stats->grains;
        job.progress->totalGrainFrames = stats->grainFrames;
    }
    if (job.endFrame <= job.firstFrame) return;

    const int32 chunks = int32((int64(job.endFrame) - job.firstFrame + kChunk - 1) / kChunk);
    std::vector<int64> work = IndexChunks(job, chunks);
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    if (stats->grainFrames < kSmallRender) threads = 1;
    threads = std::min<int>(threads, chunks);
    // Several runs per thread, taken in turn, so a thread slowed down by other programs
    // holds up nobody.
    const int runs = SplitChunks(job, work, threads);
    FindBorders(job, runs, threads);
    stats->threads = threads;
    auto pass = [&] {
        job.results.assign(size_t(runs), RunResult{});
        std::atomic<int> nextRun{0};
        Parallel(threads, [&](int) {
            for (int run; (run = nextRun.fetch_add(1)) < runs;)
                Sweep(job, run, &job.results[size_t(run)]);
        });
    };
    pass();
    stats->cancelled = Cancelled(job);
    for (const RunResult& r : job.results) {
        stats->clippedSamples += r.clipped;
        stats->peak = std::max(stats->peak, r.peak);
    }
    if (headroom && stats->peak > 32767 && !stats->cancelled) {
        // The peak is known only once every sum was formed: the mix is formed again.
        job.scalePeak = stats->peak;
        pass();
        stats->scale = 32767.0 / double(stats->peak);
        stats->cancelled = Cancelled(job);
    }
}

} // namespace

bool ChooseMixInstructions(MixInstructions which) {
    if (!Available(which)) return false;
    gInstructions = int(which);
    return true;
}

RenderStats RenderGrains(table& pattern, const int16* source, int32 sourceFrames, int16* destL,
                         int16* destR, int32 destFrames, int threads, RenderProgress* progress,
                         bool headroom) {
    Job job;
    job.source = source;
    job.lastSource = sourceFrames - 1;
    job.destL = destL;
    job.destR = destR;
    job.destFrames = std::max<int32>(destFrames, 0);
    job.endFrame = job.destFrames;
    job.progress = progress;
    {
        table::Locker lock(pattern);
        pattern.Clip();
        CopyGrains(pattern, sourceFrames, job.destFrames, &job.grains);
    }
    RenderStats stats;
    MixJob(job, threads, headroom, &stats);
    return stats;
}

RenderStats RenderSpan(const table& pattern, const int16* source, int32 sourceFrames, int16* destL,
                       int16* destR, int32 destFrames, int32 firstFrame, int32 lastFrame,
                       int threads) {
    Job job;
    job.source = source;
    job.lastSource = sourceFrames - 1;
    job.destL = destL;
    job.destR = destR;
    job.destFrames = std::max<int32>(destFrames, 0);
    job.firstFrame = std::max<int32>(firstFrame, 0);
    job.endFrame = int32(std::min<int64>(int64(lastFrame) + 1, job.destFrames));
    RenderStats stats;
    if (job.endFrame <= job.firstFrame) return stats;
    const double ns1 = double(sourceFrames) - 1, nd1 = double(job.destFrames) - 1;
    // Clipping only shortens a grain along its line, so one whose drawn extent misses the
    // span by more than rounding can move it is passed over: it is neither copied nor clipped.
    const double margin = 4 + nd1 * 1e-6;
    const double lo = (double(job.firstFrame) - margin) / nd1;
    const double hi = (double(job.endFrame) + margin) / nd1;
    std::vector<grainNode> nodes;
    // With no source the span is silent, as a whole render is. Finding the grains changes
    // nothing of the pattern.
    if (sourceFrames > 0) const_cast<table&>(pattern).Covering(lo, hi, &nodes);
    for (grainNode& node : nodes) {
        Grain g;
        if (ClipGrain(&node) && ToGrain(node, ns1, nd1, &g) && g.d0 < job.endFrame &&
            g.d1 > job.firstFrame)
            job.grains.push_back(g);
    }
    MixJob(job, threads, false, &stats);
    return stats;
}

bool GrainFrames(const grainNode& clipped, int32 sourceFrames, int32 destFrames, int32* first,
                 int32* end, int64* peak) {
    Grain g;
    if (sourceFrames <= 0 || destFrames <= 0 ||
        !ToGrain(clipped, double(sourceFrames) - 1, double(destFrames) - 1, &g))
        return false;
    *first = g.d0;
    *end = g.d1;
    *peak = int64(std::ceil(g.Peak()));
    return true;
}

void MixSums(const std::vector<grainNode>& clipped, const int16* source, int32 sourceFrames,
             int32 destFrames, int32 firstFrame, int32 endFrame, int threads, sumsSink& sink) {
    Job job;
    job.source = source;
    job.lastSource = sourceFrames - 1;
    job.destFrames = std::max<int32>(destFrames, 0);
    job.firstFrame = std::max<int32>(firstFrame, 0);
    job.endFrame = std::min(endFrame, job.destFrames);
    job.sink = &sink;
    if (job.endFrame <= job.firstFrame || sourceFrames <= 0) return;
    const double ns1 = double(sourceFrames) - 1, nd1 = double(job.destFrames) - 1;
    for (const grainNode& node : clipped) {
        Grain g;
        if (ToGrain(node, ns1, nd1, &g) && g.d0 < job.endFrame && g.d1 > job.firstFrame)
            job.grains.push_back(g);
    }
    RenderStats stats;
    MixJob(job, threads, false, &stats);
}
