// Where a save may go, and what it does there: one table of targets, each tried by the
// sample save and the pattern save in this process and by poudrelle-render. A row says
// whether the save succeeds and why not; the checks look at what is on disk afterwards
// (the node is never replaced by another kind of node, no temporary file stays), what a
// stream's reader received, and what was said.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/utils.h"
#include "audio/soundWave.h"
#include "interface/Alert.h"
#include "media/MediaFormats.h"
#include "media/MediaTrack.h"
#include "render_fixture.h"
#include "tests/audio/media_fixture.h"
#include "tests/support/TempDir.h"

using namespace rendertest;
namespace fs = std::filesystem;

namespace {

// The value picks a case in two switches of Attempt, one that builds the target and one that
// inspects it after the save, so a new kind needs a case in both and a row in kRows to be tried.
enum class Kind {
    Regular,
    Link,
    DanglingLink,
    LongName,
    Folder,
    Socket,
    FifoWav,
    FifoAiff,
    DevNull,
    Pipe,
    ReadOnlyFile,
    ReadOnlyFolder,
    FullDisk,
    VanishedFolder
};
// Sample and Pattern save inside the test process and hand back a status_t. CommandLine gives just
// an exit status and standard error, so Attempt compares the cause for the first two and the
// message and exit code for the third.
enum class Way { Sample, Pattern, CommandLine };

// Rows are filled by position, so the order of the fields matters. A null why means the alert is
// expected to use text as well.
struct Row {
    const char* name;
    Kind kind;
    status_t cause;   // B_OK: the save succeeds
    const char* text; // what the command line says then
    const char* why;  // the editor's alert says, after the file's name, unless the same
};

// The read-only folder row holds the answer of a read-only mount. When the test runs as an
// ordinary user it swaps in the permission error before calling Attempt.
const Row kRows[] = {
    {"regular file", Kind::Regular, B_OK, "", nullptr},
    {"link to a regular file", Kind::Link, B_OK, "", nullptr},
    {"dangling link", Kind::DanglingLink, B_OK, "", nullptr},
    {"name of 255 bytes", Kind::LongName, B_OK, "", nullptr},
    {"folder", Kind::Folder, B_IS_A_DIRECTORY, "Is a directory", "is a folder"},
    {"socket", Kind::Socket, B_NOT_ALLOWED,
     "not a file, a FIFO or a device: Couldn't save output file.",
     "not a file, a FIFO or a device"},
    {"FIFO read as WAV", Kind::FifoWav, B_OK, "", nullptr},
    {"FIFO read as AIFF", Kind::FifoAiff, B_OK, "", nullptr},
    {"/dev/null", Kind::DevNull, B_OK, "", nullptr},
    {"pipe named by its descriptor", Kind::Pipe, B_OK, "", nullptr},
    {"read-only file", Kind::ReadOnlyFile, B_PERMISSION_DENIED, "Permission denied", nullptr},
    {"read-only folder", Kind::ReadOnlyFolder, B_READ_ONLY_DEVICE, "Read-only file system",
     nullptr},
    {"full disk", Kind::FullDisk, B_DEVICE_FULL, "No space left on device", nullptr},
    {"vanished folder", Kind::VanishedFolder, B_ENTRY_NOT_FOUND, "No such file or directory",
     nullptr},
};

// These bytes are neither a sound nor a pattern, so a save that claims success but leaves them in
// place fails Valid, while a refused save can be checked by finding them unchanged.
const char kOld[] = "the file that was there";

// Filled by keepAlert while the hook is set. Attempt clears it before saving, and Valid clears it
// around its own load, so one step's alerts are not taken for another's.
std::vector<std::string> gAlerts;
int32 keepAlert(const BAlert& alert) {
    gAlerts.push_back(alert.Text());
    return 0;
}

// Finds the format by its exact, case-sensitive short name, then looks for the catalogue entry
// whose codec id equals that format's internal id. The result is the position in the catalogue,
// not the id, and −1 when nothing matches.
int CodecIndex(const char* shortName) {
    AudioCodecFinder catalogue;
    int32 cookie = 0;
    media_file_format f;
    while (get_next_file_format(&cookie, &f) == B_OK)
        if (strcmp(f.short_name, shortName) == 0)
            for (int i = 0; i < catalogue.GetCodecNumbers(); ++i)
                if (catalogue.GetCodecId(i) == f.id.internal_id) return i;
    return -1;
}

// By default a link is examined itself and not what it points to, so a link replaced by a regular
// file is noticed. A path that does not exist gives false.
bool Is(const std::string& path, mode_t type, bool follow = false) {
    struct stat st;
    return (follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) == 0 &&
           (st.st_mode & S_IFMT) == type;
}

// Everything a stream's reader gets, read on a thread of its own. The reader is there before
// the save starts (a save onto a FIFO no program reads is refused), and waits for data, since
// a FIFO no writer has opened yet reads as ended.
class Reader {
public:
    // Takes over fd and closes it when the stream ends. A negative fd, as from a failed open,
    // makes the thread end at once with no bytes.
    void Start(int fd) {
        fThread = std::thread([this, fd] {
            char block[65536];
            pollfd ready = {fd, POLLIN, 0};
            while (fd >= 0 && poll(&ready, 1, -1) == 1) {
                // A read of 0 means the last writer has closed, which ends the loop. EAGAIN can
                // come from the non-blocking FIFO and just leads back to poll.
                ssize_t n = read(fd, block, sizeof block);
                if (n > 0)
                    fBytes.append(block, size_t(n));
                else if (n == 0 || errno != EAGAIN)
                    break;
            }
            if (fd >= 0) close(fd);
        });
    }
    // Joining first makes fBytes safe to read without a lock. Every write end must be closed
    // before this call, or the thread never sees the end and the join hangs. Without a Start it
    // returns an empty string.
    std::string Finish() {
        if (fThread.joinable()) fThread.join();
        return fBytes;
    }

private:
    std::thread fThread;
    std::string fBytes;
};

class SaveTargets : public ::testing::Test {
protected:
    TempDir dir;
    soundWave sound;
    table pattern;
    // The count after an encode and decode, which may be below the 50 that FillPattern adds. Valid
    // compares against it.
    int grains = 0;

    void SetUp() override {
        ASSERT_TRUE(MakeSource(dir / "source.wav"));
        ASSERT_TRUE(MakePattern(dir / "grains.pattern"));
        ASSERT_TRUE(sound.Set(44100, 44100, false));
        for (int32 i = 0; i < sound.Length(); ++i) {
            // The two channels follow different ramps, so swapped channels or shifted frames show
            // up. Left stays within −10000 to 9999 and right within −15000 to 14999, both inside
            // int16; frame 1, for example, holds −9993 and −14987.
            sound.SampleL()[i] = int16(i * 7 % 20000 - 10000);
            sound.SampleR()[i] = int16(i * 13 % 30000 - 15000);
        }
        FillPattern(pattern, 50);
        // As many grains as a pattern file of them gives back, degenerate ones dropped.
        std::vector<uint8> bytes = EncodePattern(pattern);
        table back;
        ASSERT_EQ(DecodePattern(bytes.data(), bytes.size(), back), B_OK);
        for (const grainNode* g = back.Root(); g; g = g->next)
            ++grains;
        BPrivate::SetAlertHook(keepAlert);
    }
    void TearDown() override { BPrivate::SetAlertHook(nullptr); }

    // Whether bytes are a whole file of what the way saves; "" when they are.
    std::string Valid(Way way, const std::string& bytes, bool aiff) {
        if (way == Way::Pattern) {
            table back;
            if (DecodePattern(bytes.data(), bytes.size(), back) != B_OK)
                return "not a pattern file";
            int n = 0;
            for (const grainNode* g = back.Root(); g; g = g->next)
                ++n;
            return n == grains ? "" : "a pattern of " + std::to_string(n) + " grains";
        }
        // Load takes a file, while the bytes may have come from a stream, so they go to a copy
        // first. It lies in dir and not in the target folder, where it would upset the checks for
        // emptiness and leftovers.
        std::string copy = dir / (aiff ? "received.aiff" : "received.wav");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the copy before Load opens it.
        std::ofstream(copy, std::ios::binary) << bytes;
        soundWave back;
        entry_ref ref;
        get_ref_for_path(copy.c_str(), &ref);
        gAlerts.clear();
        bool loaded = back.Load(ref);
        gAlerts.clear();
        unlink(copy.c_str());
        if (!loaded) return "not a sound file (" + std::to_string(bytes.size()) + " bytes)";
        // The length is only a lower bound because poudrelle-render works from source.wav and not
        // from sound. Exact samples are compared for the sample save alone.
        if (back.IsMono() || back.Length() < 44100)
            return "a sound of " + std::to_string(back.Length()) + " frames";
        if (way == Way::Sample)
            for (int32 i = 0; i < 44100; ++i)
                if (back.SampleL(i) != sound.SampleL(i) || back.SampleR(i) != sound.SampleR(i))
                    return "other samples from frame " + std::to_string(i);
        return "";
    }

    // Prepares the target in folder, saves to it one way, and checks it all; "" when all is
    // as the row says, else what differs.
    std::string Attempt(const Row& row, Way way, const std::string& folder) {
        const bool aiff = row.kind == Kind::FifoAiff;
        const std::string ext = way == Way::Pattern ? ".pattern" : aiff ? ".aiff" : ".wav";
        std::string name = "out" + ext;
        // The extension counts towards the 255 bytes: 251 letters and ".wav", or 247 and
        // ".pattern". That is the longest name common Linux file systems take, so a temporary name
        // made by lengthening it would not fit.
        if (row.kind == Kind::LongName) name = std::string(255 - ext.size(), 'n') + ext;
        std::string path = folder + "/" + name, pointee = folder + "/pointee" + ext;
        Reader reader;
        int pipeEnds[2] = {-1, -1};
        switch (row.kind) {
        case Kind::Regular:
        case Kind::LongName:
            std::ofstream(path) << kOld;
            break;
        case Kind::Link:
            std::ofstream(pointee) << kOld;
            // The link's text is relative, so it resolves in the link's own folder, where pointee
            // lies.
            symlink(("pointee" + ext).c_str(), path.c_str());
            break;
        case Kind::DanglingLink:
            symlink(("pointee" + ext).c_str(), path.c_str());
            break;
        case Kind::Folder:
            fs::create_directory(path);
            break;
        case Kind::Socket: {
            int s = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            // The test is >= and not > because strcpy also needs room for the closing zero byte.
            if (path.size() >= sizeof address.sun_path) return "socket path too long";
            strcpy(address.sun_path, path.c_str());
            bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
            // Closing the descriptor leaves the socket's node in the folder, and that node is the
            // target.
            close(s);
            break;
        }
        case Kind::FifoWav:
        case Kind::FifoAiff:
            mkfifo(path.c_str(), 0644);
            // Without O_NONBLOCK this open would wait for a writer, and the save that would be the
            // writer has not started yet.
            reader.Start(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            break;
        case Kind::DevNull:
            path = "/dev/null";
            break;
        case Kind::Pipe:
            if (pipe2(pipeEnds, O_CLOEXEC) != 0) return "no pipe";
            reader.Start(pipeEnds[0]);
            // The program gets the write end as its standard output, through Render's outFd, and
            // is told "-". The saves in this process reach the same pipe through its descriptor's
            // path.
            path = way == Way::CommandLine ? "-" : "/proc/self/fd/" + std::to_string(pipeEnds[1]);
            break;
        case Kind::ReadOnlyFile:
            std::ofstream(path) << kOld;
            chmod(path.c_str(), 0444);
            break;
        case Kind::ReadOnlyFolder:
            chmod(folder.c_str(), 0555);
            break;
        case Kind::FullDisk: {
            // The old file has to be written before the filler, since afterwards there is no room
            // for it.
            std::ofstream(path) << kOld;
            // Fill what is left, so the next byte anyone writes finds no room.
            int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
            std::vector<char> block(4096, 'f');
            // A short write still counts as progress, so the loop goes on until a write fails and
            // the last partial block is used up too. The caller must have put folder on a small
            // file system of its own.
            while (write(fd, block.data(), block.size()) > 0) {
            }
            close(fd);
            break;
        }
        case Kind::VanishedFolder:
            fs::remove_all(folder);
            break;
        }

        // Save.
        std::string problems;
        // Collects failures instead of stopping at the first, so one attempt reports everything
        // that differs. The message is built even when ok is true, so calls inside it, such as
        // Valid, run either way.
        auto expect = [&](bool ok, const std::string& what) {
            if (!ok) problems += what + "; ";
        };
        gAlerts.clear();
        status_t cause = B_OK;
        bool saved = false;
        std::string said;
        entry_ref ref;
        get_ref_for_path(path.c_str(), &ref);
        if (way == Way::Sample) {
            saved = sound.Save(ref, CodecIndex(aiff ? "AIFF" : "wav"), &cause);
            for (const std::string& a : gAlerts)
                said += a;
            // For the folder row the sample save must say "Couldn't save output file.", then on a
            // new line "out.wav: is a folder".
            const std::string why = row.why ? row.why : row.text;
            expect(said == (saved ? ""
                                  : "Couldn't save output file.\n" +
                                        fs::path(path).filename().string() + ": " + why),
                   "alerts: " + said);
        } else if (way == Way::Pattern) {
            cause = SavePatternFile(pattern, ref);
            saved = cause == B_OK;
        } else {
            std::vector<std::string> args = {"--quiet", dir / "source.wav", dir / "grains.pattern",
                                             path};
            // Neither "-" nor /dev/null has an extension to tell the format by, so it is named
            // outright.
            if (row.kind == Kind::Pipe || row.kind == Kind::DevNull)
                args.insert(args.begin(), {"--format", aiff ? "aiff" : "wav"});
            // For targets other than the pipe pipeEnds[1] is −1, which Render turns into
            // /dev/null.
            Outcome o = Render(args, -1, pipeEnds[1]);
            saved = o.exit == 0;
            std::string shown = path == "-" ? "standard output" : path;
            expect(o.err == (saved ? "" : "poudrelle-render: " + shown + ": " + row.text + "\n"),
                   "said: " + o.err);
            expect(o.exit == (row.cause == B_OK ? 0 : 1), "exit " + std::to_string(o.exit));
        }
        // The test's own write end has to go before Finish, or the reader would wait for ever for
        // the end of the pipe.
        if (pipeEnds[1] >= 0) close(pipeEnds[1]);
        if (row.kind == Kind::FifoWav || row.kind == Kind::FifoAiff) {
            // A reader still waiting for a writer that never came is let go.
            int w = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            // Opening and closing a write end causes the hang-up that wakes poll, and the read
            // then returns 0. If the reader has already finished, the open fails and there is
            // nothing to close.
            if (w >= 0) close(w);
        }
        expect(saved == (row.cause == B_OK), saved ? "saved" : "not saved");
        if (way != Way::CommandLine && !saved)
            expect(cause == row.cause, "cause " + std::to_string(cause));
        const std::string received = reader.Finish();

        // What is there afterwards.
        switch (row.kind) {
        case Kind::Regular:
        case Kind::LongName:
            expect(Is(path, S_IFREG), "no file");
            expect(Valid(way, Slurp(path), aiff) == "", "file: " + Valid(way, Slurp(path), aiff));
            break;
        case Kind::Link:
        case Kind::DanglingLink:
            expect(Is(path, S_IFLNK), "the link is gone");
            // The data must land in the pointee with the link left as it was. For the dangling
            // link the save has to create that file.
            expect(Valid(way, Slurp(pointee), aiff) == "",
                   "pointee: " + Valid(way, Slurp(pointee), aiff));
            break;
        case Kind::Folder:
            // The order matters: is_empty throws on a path that does not exist, so the kind is
            // checked first.
            expect(Is(path, S_IFDIR) && fs::is_empty(path), "folder changed");
            break;
        case Kind::Socket:
            expect(Is(path, S_IFSOCK), "socket replaced");
            break;
        case Kind::FifoWav:
        case Kind::FifoAiff:
        case Kind::Pipe:
            if (row.kind != Kind::Pipe) expect(Is(path, S_IFIFO), "FIFO replaced");
            expect(Valid(way, received, aiff) == "", "received: " + Valid(way, received, aiff));
            break;
        case Kind::DevNull:
            expect(Is(path, S_IFCHR), "/dev/null replaced");
            break;
        case Kind::ReadOnlyFile: {
            struct stat st;
            expect(Slurp(path) == kOld && stat(path.c_str(), &st) == 0 &&
                       (st.st_mode & 0777) == 0444,
                   "read-only file changed");
            break;
        }
        case Kind::ReadOnlyFolder:
            // Gives write permission back so that an ordinary user can clear the folder later.
            chmod(folder.c_str(), 0755);
            expect(fs::is_empty(folder), "something was written");
            break;
        case Kind::FullDisk:
            expect(Slurp(path) == kOld, "the old file changed");
            break;
        case Kind::VanishedFolder:
            expect(!fs::exists(folder), "the folder came back");
            break;
        }
        // A name starting with a dot counts as a leftover temporary file; pointee and filler pass.
        // The outer test is needed because iterating over the vanished folder would throw.
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                expect(entry.path().filename().string()[0] != '.',
                       "left " + entry.path().filename().string());
        return problems;
    }
};

} // namespace

TEST_F(SaveTargets, EachTargetGetsTheFileOrARefusalAndKeepsItsKind) {
    int skipped = 0;
    for (const Row& row : kRows) {
        for (Way way : {Way::Sample, Way::Pattern, Way::CommandLine}) {
            const char* wayName = way == Way::Sample    ? "sample save"
                                  : way == Way::Pattern ? "pattern save"
                                                        : "poudrelle-render";
            SCOPED_TRACE(std::string(row.name) + ", " + wayName);
            const std::string folder = dir / "target";
            // Each attempt starts from an empty folder. The last one may have left files or
            // removed the folder itself, and remove_all accepts a missing path.
            fs::remove_all(folder);
            fs::create_directory(folder);
            std::string problems;
            const bool root = geteuid() == 0;
            if (row.kind == Kind::FullDisk || (row.kind == Kind::ReadOnlyFolder && root)) {
                // Root writes into any folder, and filling the real disk is no test: both
                // get a small tmpfs of their own.
                std::optional<std::string> found =
                    mediatest::InOwnMounts(folder, row.kind == Kind::ReadOnlyFolder,
                                           [&] { return Attempt(row, way, folder); });
                // No value means the private mounts could not be made, so the attempt is counted
                // as skipped and not as failed.
                if (!found) {
                    ++skipped;
                    continue;
                }
                problems = *found;
            } else {
                // An ordinary user is stopped by the folder's 0555 mode and not by a read-only
                // mount, so a copy of the row expects the other error.
                Row asked = row;
                if (row.kind == Kind::ReadOnlyFolder)
                    asked = {row.name, row.kind, B_PERMISSION_DENIED, "Permission denied", nullptr};
                problems = Attempt(asked, way, folder);
            }
            EXPECT_EQ(problems, "");
        }
    }
    if (skipped) std::printf("%d rows skipped: no mount namespace here\n", skipped);
}

TEST_F(SaveTargets, ModesComeFromTheUmaskOrTheOldFileAndNoOtherThreadSeesTheUmaskChange) {
    // With this mask a file asked for as 0666 comes out as 0640, the mode both threads check for.
    // The umask belongs to the whole process, so a save that changed it even briefly could give
    // the other thread's files a different mode.
    const mode_t mask = umask(027);
    const std::string folder = dir / "modes";
    fs::create_directory(folder);
    // Another thread makes files all along: the saves never change the umask it gets.
    std::atomic<bool> saving{true};
    std::atomic<int> wrongModes{0};
    std::thread other([&] {
        for (int i = 0; saving; ++i) {
            std::string path = folder + "/other" + std::to_string(i % 8);
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            struct stat st;
            if (fd >= 0 && fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0640) ++wrongModes;
            if (fd >= 0) close(fd);
            unlink(path.c_str());
        }
    });
    for (int i = 0; i < 100; ++i) {
        std::string name = "new" + std::to_string(i) + ".pattern";
        ASSERT_EQ(SavePatternFile(pattern, entry_ref(folder.c_str(), name.c_str())), B_OK);
        struct stat st;
        ASSERT_EQ(stat((folder + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
    }
    // Must come before the join, since the other thread loops until it sees this.
    saving = false;
    other.join();
    EXPECT_EQ(wrongModes, 0);
    // A file that was there keeps its own mode, whatever the umask.
    std::string kept = folder + "/kept.wav";
    std::ofstream(kept) << kOld;
    // The umask above could not produce 0604 from 0666, so finding it after the save shows that
    // the mode came from the old file. chmod itself ignores the umask.
    chmod(kept.c_str(), 0604);
    ASSERT_TRUE(sound.Save(entry_ref(folder.c_str(), "kept.wav"), CodecIndex("wav")));
    struct stat st;
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    umask(mask);
}

namespace {
std::string gSwapped; // the target the hook puts a FIFO in place of
// Swaps the node on the first chunk written, then empties gSwapped so later chunks leave the FIFO
// alone. Returning B_OK lets the writing go on, so the save has to notice the change by itself.
status_t PutFifoInPlace(const void*, size_t) {
    if (!gSwapped.empty()) {
        unlink(gSwapped.c_str());
        mkfifo(gSwapped.c_str(), 0644);
        gSwapped.clear();
    }
    return B_OK;
}
} // namespace

TEST_F(SaveTargets, ANodeThatTakesTheTargetsPlaceDuringTheSaveIsKept) {
    const std::string folder = dir / "swap";
    fs::create_directory(folder);
    gSwapped = folder + "/out.wav";
    // A regular file is there when the save starts, so the target looks acceptable at first and
    // turns into a FIFO only once data is being written.
    std::ofstream(gSwapped) << kOld;
    BPrivate::SetWriteChunkHook(PutFifoInPlace);
    status_t cause = B_OK;
    EXPECT_FALSE(sound.Save(entry_ref(folder.c_str(), "out.wav"), CodecIndex("wav"), &cause));
    BPrivate::SetWriteChunkHook(nullptr);
    // The same cause as for the socket row.
    EXPECT_EQ(cause, B_NOT_ALLOWED);
    EXPECT_TRUE(Is(folder + "/out.wav", S_IFIFO));
    // Nothing but the FIFO may remain, so a temporary file left by the refused save fails here.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "out.wav");
}
