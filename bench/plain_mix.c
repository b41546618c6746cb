/* The baseline the renderer is measured against: the mix written as plainly as it can be,
 * one grain at a time and one frame at a time, exact sums clamped once to 16 bits, in C
 * compiled with -O2 and nothing else.
 *
 * plain_mix SOURCE.wav PATTERN SECONDS OUTPUT.wav
 * The pattern is taken as it is (already clipped to the unit square); the source must be
 * mono. The output has the bytes poudrelle-render writes for the same files. */
#include <math.h>
#include <sndfile.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static float field(const unsigned char* record, int i) {
    float f;
    memcpy(&f, record + 4 * i, 4);
    return f;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: plain_mix SOURCE.wav PATTERN SECONDS OUTPUT.wav\n");
        return 2;
    }
    SF_INFO info;
    memset(&info, 0, sizeof info);
    SNDFILE* in = sf_open(argv[1], SFM_READ, &info);
    if (!in) {
        fprintf(stderr, "plain_mix: %s: %s\n", argv[1], sf_strerror(NULL));
        return 1;
    }
    if (info.channels != 1) {
        fprintf(stderr, "plain_mix: %s: not mono\n", argv[1]);
        return 1;
    }
    /* The editor's source holds one decoded buffer (4096 bytes) of silence after the file's
     * frames, and that silence counts in its length. */
    long ns = (long)info.frames + 2048;
    short* s = calloc((size_t)ns, sizeof(short));
    sf_readf_short(in, s, info.frames);
    sf_close(in);

    FILE* p = fopen(argv[2], "rb");
    if (!p) {
        perror(argv[2]);
        return 1;
    }
    fseek(p, 0, SEEK_END);
    long size = ftell(p);
    fseek(p, 0, SEEK_SET);
    unsigned char* bytes = malloc((size_t)size + 1);
    if (fread(bytes, 1, (size_t)size, p) != (size_t)size) return 1;
    fclose(p);
    long grains = (size - 23) / 40;

    long nd = atol(argv[3]) * 44100;
    int64_t* sumL = calloc((size_t)nd + 1, sizeof(int64_t));
    int64_t* sumR = calloc((size_t)nd + 1, sizeof(int64_t));
    float g[8192];
    for (int i = 0; i < 8192; ++i) {
        double x = (i - 4096) / 2048.0;
        g[i] = (float)exp(-(x * x));
    }
    for (long n = 0; n < grains; ++n) {
        const unsigned char* r = bytes + 23 + 40 * n;
        float volume = field(r, 4), pan = field(r, 5);
        int windowed = r[32] != 0;
        int s0 = (int)((double)field(r, 1) * (double)(ns - 1));
        int s1 = (int)((double)field(r, 3) * (double)(ns - 1));
        int d0 = (int)((double)field(r, 0) * (double)(nd - 1));
        int d1 = (int)((double)field(r, 2) * (double)(nd - 1));
        double step = (double)(s1 - s0) / (double)(d1 - d0);
        double ws = 8192.0 / (double)(d1 - d0);
        double pos = s0, w = 0;
        for (int i = d0; i < d1; ++i) {
            int k = (int)pos;
            double l, rr;
            if (windowed) {
                double v = g[(int)w];
                l = (double)volume * v * (double)s[k] * (1.0 - (double)pan);
                rr = v * (double)volume * (double)s[k] * (double)pan;
            } else {
                l = (double)volume * (double)s[k] * (1.0 - (double)pan);
                rr = (double)volume * (double)s[k] * (double)pan;
            }
            sumL[i] += (int)l;
            sumR[i] += (int)rr;
            pos += step;
            w += ws;
        }
    }
    short* out = malloc(sizeof(short) * 2 * (size_t)nd);
    for (long i = 0; i < nd; ++i) {
        int64_t a = sumL[i], b = sumR[i];
        /* The editor's files carry the right array's sample first. */
        out[2 * i] = (short)(b > 32767 ? 32767 : b < -32768 ? -32768 : b);
        out[2 * i + 1] = (short)(a > 32767 ? 32767 : a < -32768 ? -32768 : a);
    }
    SF_INFO o;
    memset(&o, 0, sizeof o);
    o.samplerate = 44100;
    o.channels = 2;
    o.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(argv[4], SFM_WRITE, &o);
    if (!f || sf_writef_short(f, out, nd) != nd) {
        fprintf(stderr, "plain_mix: %s: %s\n", argv[4], sf_strerror(f));
        return 1;
    }
    sf_close(f);
    return 0;
}
