// poudrelle-render: renders a grain pattern over a source sample into an audio file, with the
// editor's own code for reading samples and patterns, rendering and writing files.
#include <getopt.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/utils.h"
#include "audio/soundWave.h"
#include "interface/Alert.h"
#include "media/MediaFormats.h"
#include "storage/Entry.h"
#include "synthesis/granularRenderer.h"
#include "synthesis/patternFile.h"
#include "synthesis/table.h"

namespace {

const char kProgram[] = "poudrelle-render";
const unsigned long kNotAPattern = 206, kPatternNotOpened = 208, kNotSaved = 204;

std::string gAlertText;

int32 keepAlertText(const BAlert& alert) {
    gAlertText = alert.Text();
    return 0;
}

void usage(FILE* out) {
    fprintf(out,
            "usage: %s [options] SOURCE PATTERN OUTPUT\n"
            "Renders the grain PATTERN over the SOURCE sample and writes the result to OUTPUT.\n"
            "\n"
            "  --length SECONDS  length of the rendered sound, whole seconds from 1 to 3600 (default 1)\n"
            "  --format FORMAT   wav or aiff (default: from OUTPUT's extension .wav, .aif or .aiff)\n"
            "  --threads N       threads to render with (default: all cores)\n"
            "  --quiet           print nothing on success\n"
            "  --help            show this help\n"
            "  --version         show the version\n",
            kProgram);
}

int fail(const std::string& file, const std::string& message) {
    fprintf(stderr, "%s: %s: %s\n", kProgram, file.c_str(), message.c_str());
    return 1;
}

int usageError(const char* message) {
    fprintf(stderr, "%s: %s\n", kProgram, message);
    usage(stderr);
    return 2;
}

bool parseCount(const char* text, long low, long high, long* out) {
    char* end = nullptr;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (errno || !end || *end || end == text || value < low || value > high) return false;
    *out = value;
    return true;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
    return s;
}

// The catalogue index of the export format with this short name, or −1.
int codecIndex(const char* shortName) {
    AudioCodecFinder catalogue;
    for (int i = 0; i < catalogue.GetCodecNumbers(); ++i) {
        int32 cookie = 0;
        media_file_format format;
        while (get_next_file_format(&cookie, &format) == B_OK) {
            if (format.id.internal_id == catalogue.GetCodecId(i) &&
                strcmp(format.short_name, shortName) == 0)
                return i;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    long seconds = 1, threads = 0;
    bool quiet = false;
    std::string format;
    static const option options[] = {
        {"length", required_argument, nullptr, 'l'}, {"format", required_argument, nullptr, 'f'},
        {"threads", required_argument, nullptr, 't'}, {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},          {"version", no_argument, nullptr, 'v'},
        {nullptr, 0, nullptr, 0}};
    opterr = 0;
    int option;
    while ((option = getopt_long(argc, argv, "", options, nullptr)) != -1) {
        switch (option) {
        case 'l':
            if (!parseCount(optarg, 1, 3600, &seconds)) return usageError("--length takes whole seconds from 1 to 3600");
            break;
        case 'f':
            format = lower(optarg);
            if (format != "wav" && format != "aiff") return usageError("--format takes wav or aiff");
            break;
        case 't':
            if (!parseCount(optarg, 1, 1024, &threads)) return usageError("--threads takes a number from 1 to 1024");
            break;
        case 'q': quiet = true; break;
        case 'h': usage(stdout); return 0;
        case 'v': printf("%s %s\n", kProgram, POUDRELLE_VERSION); return 0;
        default: return usageError("unknown option");
        }
    }
    if (argc - optind != 3) return usageError("expected SOURCE, PATTERN and OUTPUT");
    const std::string sourcePath = argv[optind], patternPath = argv[optind + 1], outputPath = argv[optind + 2];

    if (format.empty()) {
        std::string ext = lower(outputPath.substr(outputPath.find_last_of('.') == std::string::npos
                                                      ? outputPath.size()
                                                      : outputPath.find_last_of('.')));
        if (ext == ".wav") format = "wav";
        else if (ext == ".aif" || ext == ".aiff") format = "aiff";
        else return usageError("cannot tell the format from OUTPUT's name: give --format wav or --format aiff");
    }

    BPrivate::SetAlertHook(keepAlertText);
    const auto start = std::chrono::steady_clock::now();

    entry_ref sourceRef, patternRef, outputRef;
    if (get_ref_for_path(sourcePath.c_str(), &sourceRef) != B_OK) return fail(sourcePath, StringRC(200));
    soundWave source;
    if (!source.Load(sourceRef)) return fail(sourcePath, gAlertText);
    source.ToMono();

    table pattern;
    status_t status = get_ref_for_path(patternPath.c_str(), &patternRef);
    if (status == B_OK) status = LoadPatternFile(pattern, patternRef);
    if (status != B_OK) return fail(patternPath, StringRC(status == B_BAD_DATA ? kNotAPattern : kPatternNotOpened));

    soundWave destination;
    if (!destination.Set(int32(seconds) * 44100, 44100, false)) return fail(outputPath, "Not enough memory.");
    destination.pas_touche();
    source.pas_touche();
    RenderStats stats = RenderGrains(pattern, source.SampleL(), source.Length(), destination.SampleL(),
                                     destination.SampleR(), destination.Length(), int(threads));
    source.touche();
    destination.touche();

    int codec = codecIndex(format == "wav" ? "wav" : "AIFF");
    if (codec < 0) return fail(outputPath, StringRC(kNotSaved));
    if (get_ref_for_path(outputPath.c_str(), &outputRef) != B_OK) return fail(outputPath, StringRC(kNotSaved));
    if (!destination.Save(outputRef, codec)) return fail(outputPath, gAlertText);

    if (!quiet) {
        double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fprintf(stderr, "%s: rendered %lld grains into %ld s of stereo sound in %.2f s\n", kProgram,
                (long long)stats.grains, seconds, taken);
    }
    return 0;
}
