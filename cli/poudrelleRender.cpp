// poudrelle-render: renders a grain pattern over a source sample into an audio file, with the
// editor's own code for reading samples and patterns, rendering and writing files.
//
// Exit status: 0 done, 1 a file could not be read or written, 2 a usage mistake; SIGINT,
// SIGTERM and SIGHUP remove the temporary file and end the program by that signal (the
// shell reports 130, 143 and 129).
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/utils.h"
#include "audio/soundWave.h"
#include "interface/Alert.h"
#include "media/MediaFile.h"
#include "media/MediaFormats.h"
#include "media/MediaTrack.h"
#include "storage/AtomicFile.h"
#include "storage/Entry.h"
#include "synthesis/granularRenderer.h"
#include "synthesis/patternFile.h"
#include "synthesis/patternText.h"
#include "synthesis/table.h"

namespace {

const char kProgram[] = "poudrelle-render";
// A source read from a stream is kept in memory: at most this much of it.
const int64 kMostBuffered = int64(2) << 30;

std::string gAlertText;

// The alert's first line: the rest names the file and the cause, which this program says
// in its own words.
int32 keepAlertText(const BAlert& alert) {
    gAlertText = alert.Text();
    gAlertText = gAlertText.substr(0, gAlertText.find('\n'));
    return 0;
}

// Whether a progress line is on the terminal, for the signal handler to clear it.
std::atomic<bool> gProgressShown{false};

// On a stop by signal, after the temporary file is removed: the progress line goes too.
void clearProgress() {
    if (gProgressShown) {
        const char clear[] = "\r\033[K";
        ssize_t ignored = write(STDERR_FILENO, clear, sizeof clear - 1);
        (void)ignored;
    }
}

void usage(FILE* out) {
    fprintf(
        out,
        "usage: %s [options] SOURCE PATTERN OUTPUT\n"
        "       %s --to-text PATTERN OUTPUT\n"
        "Renders the grain PATTERN over the SOURCE sample and writes the result to OUTPUT.\n"
        "PATTERN is a pattern file or a pattern text (one grain a line, as the editor\n"
        "exports it). With --to-text, writes the pattern as text to OUTPUT instead.\n"
        "SOURCE or PATTERN may be - for standard input, OUTPUT - for standard output.\n"
        "\n"
        "  --length SECONDS  length of the rendered sound, whole seconds from 1 to 3600 (default "
        "1)\n"
        "  --format FORMAT   wav or aiff (default: from OUTPUT's extension .wav, .aif or .aiff;\n"
        "                    needed when OUTPUT is -)\n"
        "  --threads N       threads to render with (default: the CPUs this process may use)\n"
        "  --headroom        scale the whole mix down to fit 16 bits instead of clipping the\n"
        "                    samples beyond them\n"
        "  -q, --quiet       print nothing on success, and no progress\n"
        "  -h, --help        show this help\n"
        "  -V, --version     show the version\n"
        "\n"
        "Exit status: 0 done, 1 a file could not be read or written, 2 a usage mistake.\n",
        kProgram, kProgram);
}

int usageError(const std::string& message) {
    fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, message.c_str(),
            kProgram);
    return 2;
}

int fail(const std::string& file, const std::string& message) {
    fprintf(stderr, "%s: %s: %s\n", kProgram, file.c_str(), message.c_str());
    return 1;
}

// What the command line says about a failed file: the system's cause when there is one,
// else the editor's alert text.
std::string cause(status_t status, const std::string& alert) {
    if (status == B_NO_PIPE_READER || status == B_NOT_A_FILE) return CauseText(status);
    const char* text = system_error_text(status);
    return text ? text : alert;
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
    for (char& c : s)
        c = char(tolower(static_cast<unsigned char>(c)));
    return s;
}

int cpusToUse() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// All of a descriptor's bytes; false with errno set when a read fails.
bool readAll(int fd, std::vector<uint8>* out) {
    uint8 block[65536];
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out->insert(out->end(), block, block + n);
    }
}

// A pipe, a terminal or standard input is read whole into an anonymous file in memory, so
// the decoder can seek in it as in any file. Returns the ref to read, or a failure status
// (B_MEDIA_BAD_FORMAT for a stream longer than any sound, such as /dev/zero).
status_t bufferedSource(const std::string& path, entry_ref* ref) {
    int in = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return status_from_errno(errno);
    int copy = memfd_create("poudrelle-source", MFD_CLOEXEC);
    status_t status = copy < 0 ? status_from_errno(errno) : B_OK;
    uint8 block[65536];
    int64 total = 0;
    while (status == B_OK) {
        ssize_t n = read(in, block, sizeof block);
        if (n > 0 && (total += n) > kMostBuffered) status = B_MEDIA_BAD_FORMAT;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) status = status_from_errno(errno);
            break;
        }
        for (ssize_t done = 0; done < n && status == B_OK;) {
            ssize_t w = write(copy, block + done, size_t(n - done));
            if (w < 0 && errno != EINTR) status = status_from_errno(errno);
            if (w > 0) done += w;
        }
    }
    if (in != STDIN_FILENO) close(in);
    if (status != B_OK) {
        if (copy >= 0) close(copy);
        return status;
    }
    // Kept open for the life of the program; the decoder opens it by name.
    *ref = entry_ref("/proc/self/fd", std::to_string(copy).c_str());
    return B_OK;
}

bool isStream(const std::string& path) {
    struct stat st;
    return path == "-" ||
           (stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)));
}

// "24-bit", "32-bit float", ... for a sample format the program does not take.
std::string resolutionName(const entry_ref& ref) {
    BMediaFile file(&ref);
    BMediaTrack* track = file.InitCheck() == B_OK ? file.TrackAt(0) : nullptr;
    media_format format = {};
    if (!track || track->DecodedFormat(&format) != B_OK) return "";
    return ResolutionName(format.u.raw_audio);
}

// All the bytes of a pattern file, of standard input, or of a pipe or device named: the
// user asked for that stream, so its writer is waited for.
status_t readPattern(const std::string& path, std::vector<uint8>* bytes) {
    if (!isStream(path)) {
        entry_ref ref;
        status_t status = get_ref_for_path(path.c_str(), &ref);
        return status == B_OK ? ReadWholeFile(ref, bytes) : status;
    }
    int in = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bool read = in >= 0 && readAll(in, bytes);
    status_t status = read ? B_OK : status_from_errno(errno);
    if (in > STDIN_FILENO) close(in);
    return status;
}

// A pattern file or a pattern text, told apart by their first bytes; *why says what is wrong
// with a text that was refused.
status_t loadPattern(const std::string& path, table* pattern, std::string* why) {
    std::vector<uint8> bytes;
    if (status_t status = readPattern(path, &bytes); status != B_OK) return status;
    if (!IsPatternText(bytes.data(), bytes.size()))
        return DecodePattern(bytes.data(), bytes.size(), *pattern);
    patternTextError error;
    status_t status = DecodePatternText(bytes.data(), bytes.size(), *pattern, &error);
    *why = error.Text();
    return status;
}

// --to-text: the pattern's grains, every field as the file holds it, as text.
int toText(const std::string& patternPath, const std::string& outputPath) {
    const std::string patternName = patternPath == "-" ? "standard input" : patternPath;
    const std::string outputName = outputPath == "-" ? "standard output" : outputPath;
    std::vector<uint8> bytes;
    status_t status = readPattern(patternPath, &bytes);
    if (status != B_OK) return fail(patternName, cause(status, StringRC(kPatternNotOpened)));
    std::string text;
    if (IsPatternText(bytes.data(), bytes.size())) {
        table pattern;
        patternTextError error;
        if (DecodePatternText(bytes.data(), bytes.size(), pattern, &error) != B_OK)
            return fail(patternName, error.Text());
        text = EncodePatternText(pattern);
    } else if ((status = PatternFileToText(bytes.data(), bytes.size(), &text)) != B_OK) {
        return fail(patternName, cause(status, StringRC(kNotAPattern)));
    }
    entry_ref outputRef("/proc/self/fd", "1");
    if (outputPath != "-" && (status = get_ref_for_path(outputPath.c_str(), &outputRef)) != B_OK)
        return fail(outputName, cause(status, StringRC(kSampleNotSaved)));
    BPrivate::AtomicFile file(outputRef);
    if ((status = file.InitCheck()) == B_OK &&
        (status = file.Write(text.data(), text.size())) == B_OK)
        status = file.Commit();
    if (status != B_OK) return fail(outputName, cause(status, StringRC(kSampleNotSaved)));
    return 0;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (a == "-" || b == "-" || stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Renders; with the progress shown, on its own thread while one line on standard error says
// how far it is, a few times a second once it has taken half a second, cleared at the end.
RenderStats renderWithProgress(table& pattern, soundWave& source, soundWave& destination,
                               int threads, bool showProgress, bool headroom) {
    auto render = [&](RenderProgress* progress) {
        return RenderGrains(pattern, source.SampleL(), source.Length(), destination.SampleL(),
                            destination.SampleR(), destination.Length(), threads, progress,
                            headroom);
    };
    // Without a progress line nothing needs waking: the render runs here and the program
    // goes on the moment it ends.
    if (!showProgress) return render(nullptr);
    RenderProgress progress;
    RenderStats stats;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread worker([&] {
        RenderStats result = render(&progress);
        std::lock_guard<std::mutex> hold(lock);
        stats = result;
        done = true;
        ended.notify_one();
    });
    const auto start = std::chrono::steady_clock::now();
    auto next = start + std::chrono::milliseconds(500);
    {
        std::unique_lock<std::mutex> hold(lock);
        while (!ended.wait_until(hold, next, [&] { return done; })) {
            double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            int64 total = progress.totalGrainFrames;
            double percent = total > 0 ? 100.0 * double(progress.grainFrames) / double(total) : 0.0;
            fprintf(stderr, "\r%s: %d of %d grains mixed, %.0f %%, %.1f s\033[K", kProgram,
                    int(progress.grains), int(progress.totalGrains), percent, elapsed);
            fflush(stderr);
            gProgressShown = true;
            next += std::chrono::milliseconds(250);
        }
    }
    worker.join();
    if (gProgressShown) {
        fputs("\r\033[K", stderr);
        fflush(stderr);
        gProgressShown = false;
    }
    return stats;
}

// The option getopt_long stopped at, as it was written (without a value after '=').
std::string optionName(char** argv) {
    std::string word = optind > 0 ? argv[optind - 1] : "";
    if (word.compare(0, 2, "--") == 0) return word.substr(0, word.find('='));
    return std::string("-") + char(optopt);
}

} // namespace

int main(int argc, char** argv) {
    long seconds = 1, threads = 0;
    bool quiet = false, asText = false, headroom = false;
    std::string format;
    static const option options[] = {{"length", required_argument, nullptr, 'l'},
                                     {"format", required_argument, nullptr, 'f'},
                                     {"threads", required_argument, nullptr, 't'},
                                     {"quiet", no_argument, nullptr, 'q'},
                                     {"to-text", no_argument, nullptr, 'T'},
                                     {"headroom", no_argument, nullptr, 'H'},
                                     {"help", no_argument, nullptr, 'h'},
                                     {"version", no_argument, nullptr, 'V'},
                                     {nullptr, 0, nullptr, 0}};
    opterr = 0;
    int option;
    while ((option = getopt_long(argc, argv, ":hqV", options, nullptr)) != -1) {
        switch (option) {
        case 'l':
            if (!parseCount(optarg, 1, 3600, &seconds))
                return usageError("--length takes whole seconds from 1 to 3600");
            break;
        case 'f':
            format = lower(optarg);
            if (format != "wav" && format != "aiff")
                return usageError("--format takes wav or aiff");
            break;
        case 't':
            if (!parseCount(optarg, 1, 1024, &threads))
                return usageError("--threads takes a number from 1 to 1024");
            break;
        case 'q':
            quiet = true;
            break;
        case 'T':
            asText = true;
            break;
        case 'H':
            headroom = true;
            break;
        case 'h':
            usage(stdout);
            return 0;
        case 'V':
            printf("%s %s\n", kProgram, POUDRELLE_VERSION);
            return 0;
        case ':':
            return usageError("option '" + optionName(argv) + "' needs a value");
        default:
            return usageError("unknown option '" + optionName(argv) + "'");
        }
    }
    const int given = argc - optind;
    if (asText) {
        if (given != 2)
            return usageError(given < 2
                                  ? "--to-text needs PATTERN and OUTPUT"
                                  : std::string("unexpected argument '") + argv[optind + 2] + "'");
        if (sameFile(argv[optind], argv[optind + 1]))
            return fail(argv[optind + 1], "output is the pattern");
        BPrivate::RemoveTemporaryFilesOnStop(clearProgress);
        return toText(argv[optind], argv[optind + 1]);
    }
    if (given < 3) {
        const char* missing[] = {"SOURCE, PATTERN and OUTPUT", "PATTERN and OUTPUT", "OUTPUT"};
        return usageError(std::string("missing ") + missing[given]);
    }
    if (given > 3) return usageError(std::string("unexpected argument '") + argv[optind + 3] + "'");
    const std::string sourcePath = argv[optind], patternPath = argv[optind + 1],
                      outputPath = argv[optind + 2];
    const bool toStdout = outputPath == "-";
    if (sourcePath == "-" && patternPath == "-")
        return usageError("SOURCE and PATTERN cannot both be standard input");

    if (format.empty()) {
        if (toStdout)
            return usageError("writing to standard output needs --format wav or --format aiff");
        size_t dot = outputPath.find_last_of('.');
        std::string ext =
            lower(outputPath.substr(dot == std::string::npos ? outputPath.size() : dot));
        if (ext == ".wav")
            format = "wav";
        else if (ext == ".aif" || ext == ".aiff")
            format = "aiff";
        else
            return usageError(
                "cannot tell the format from OUTPUT's name: give --format wav or --format aiff");
    }
    const std::string sourceName = sourcePath == "-" ? "standard input" : sourcePath;
    const std::string patternName = patternPath == "-" ? "standard input" : patternPath;
    const std::string outputName = toStdout ? "standard output" : outputPath;
    if (sameFile(outputPath, sourcePath)) return fail(outputName, "output is the source");
    if (sameFile(outputPath, patternPath)) return fail(outputName, "output is the pattern");

    if (toStdout && fcntl(STDOUT_FILENO, F_GETFD) < 0) return fail(outputName, strerror(EBADF));
    // The mistakes that can be seen before a long render: the save would refuse them after.
    if (!toStdout) {
        struct stat st;
        std::string folder = outputPath.find('/') == std::string::npos
                                 ? "."
                                 : outputPath.substr(0, outputPath.rfind('/') + 1);
        if (stat(outputPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return fail(outputName, strerror(EISDIR));
        if (stat(folder.c_str(), &st) != 0) return fail(outputName, strerror(errno));
    }
    // A closed standard descriptor is filled, so no file the program opens takes its number.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0) open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);

    // The renderer chooses no display and no sound output (backends/Backends.h): it shows
    // nothing and plays nothing, and the alerts of the sound it renders come here as text.
    BPrivate::SetAlertHook(keepAlertText);
    BPrivate::RemoveTemporaryFilesOnStop(clearProgress);
    const auto start = std::chrono::steady_clock::now();

    entry_ref sourceRef, outputRef;
    status_t status = isStream(sourcePath) ? bufferedSource(sourcePath, &sourceRef)
                                           : get_ref_for_path(sourcePath.c_str(), &sourceRef);
    if (status != B_OK)
        return fail(
            sourceName,
            cause(status, StringRC(status == B_MEDIA_BAD_FORMAT ? kTooLong : kBadMediaFile)));
    soundWave source;
    if (!source.Load(sourceRef, &status)) {
        if (gAlertText == StringRC(kNot16Bits))
            return fail(sourceName, gAlertText + " This file has " +
                                        ResolutionAdvice(resolutionName(sourceRef)));
        return fail(sourceName, cause(status, gAlertText));
    }
    source.ToMono();

    table pattern;
    std::string why;
    status = loadPattern(patternPath, &pattern, &why);
    if (status != B_OK && !why.empty()) return fail(patternName, why);
    if (status != B_OK)
        return fail(patternName, cause(status, StringRC(status == B_BAD_DATA ? kNotAPattern
                                                                             : kPatternNotOpened)));

    soundWave destination;
    if (!destination.Set(int32(seconds) * kDestinationRate, kDestinationRate, false))
        return fail(outputName, strerror(ENOMEM));
    // As in the editor: a render locks the destination, then the source.
    destination.SetLockRank(kDestinationSoundRank);
    source.SetLockRank(kSourceSoundRank);
    destination.pas_touche();
    source.pas_touche();
    const bool showProgress = !quiet && isatty(STDERR_FILENO);
    RenderStats stats =
        renderWithProgress(pattern, source, destination, threads > 0 ? int(threads) : cpusToUse(),
                           showProgress, headroom);
    source.touche();
    destination.touche();

    int codec = CodecOfShortName(format == "wav" ? "wav" : "AIFF");
    if (codec < 0) return fail(outputName, StringRC(kSampleNotSaved));
    // Standard output is written through the descriptor the program was given.
    status = toStdout ? (outputRef = entry_ref("/proc/self/fd", "1"), B_OK)
                      : get_ref_for_path(outputPath.c_str(), &outputRef);
    if (status != B_OK) return fail(outputName, cause(status, StringRC(kSampleNotSaved)));
    if (!destination.Save(outputRef, codec, &status)) {
        // A pipe whose reader went away reports a write error: say what it was.
        pollfd out = {STDOUT_FILENO, POLLOUT, 0};
        if (toStdout && status == B_IO_ERROR && poll(&out, 1, 0) == 1 && (out.revents & POLLERR))
            return fail(outputName, strerror(EPIPE));
        if (status == B_NOT_ALLOWED)
            return fail(outputName, "not a file, a FIFO or a device: " + gAlertText);
        return fail(outputName, cause(status, gAlertText));
    }

    if (!quiet && headroom) {
        if (stats.scale < 1.0)
            fprintf(stderr, "%s: headroom: the mix was scaled by %.6f (peak %lld)\n", kProgram,
                    stats.scale, (long long)stats.peak);
        else
            fprintf(stderr, "%s: headroom: the mix fits, scale 1 (peak %lld)\n", kProgram,
                    (long long)stats.peak);
    } else if (!quiet && stats.clippedSamples > 0) {
        fprintf(stderr,
                "%s: warning: %lld samples clipped (peak %lld, full scale 32767); --headroom "
                "scales the mix to fit\n",
                kProgram, (long long)stats.clippedSamples, (long long)stats.peak);
    }
    if (!quiet) {
        double taken =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fprintf(stderr,
                "%s: rendered %lld grains into %ld s of stereo sound on %d thread%s in %.2f s\n",
                kProgram, (long long)stats.grains, seconds, stats.threads,
                stats.threads == 1 ? "" : "s", taken);
    }
    return 0;
}
