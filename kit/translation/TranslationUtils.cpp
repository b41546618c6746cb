/*
 * Loads a picture from the application's resources or from a file and hands its bytes to the PNG
 * or BMP decoder. Both ways end in decode_picture, which chooses by the leading bytes, so the
 * resource type and the file name play no part. A missing resource, an unreadable file or unknown
 * data gives null.
 */
#include "translation/TranslationUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/Application.h"
#include "interface/Bitmap.h"
#include "storage/Resources.h"
#include "translation/BmpDecoder.h"
#include "translation/PngCodec.h"

namespace {

// A picture file larger than this is not a picture the program opens.
constexpr off_t kMaxFileSize = off_t(256) << 20;

bool read_file(const char* path, std::vector<uint8>* out) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize;
    if (ok) {
        out->resize(size_t(st.st_size));
        size_t done = 0;
        while (ok && done < out->size()) {
            // read may return less than asked, so the loop goes on from done. A return of 0 means
            // the file ended before the size fstat gave, which fails; EINTR tries again.
            ssize_t n = read(fd, out->data() + done, out->size() - done);
            if (n > 0)
                done += size_t(n);
            else if (n == 0 || errno != EINTR)
                ok = false;
        }
    }
    close(fd);
    return ok;
}

} // namespace

BBitmap* BTranslationUtils::GetBitmap(uint32 type, int32 id) {
    BResources* resources = BApplication::AppResources();
    if (!resources) return nullptr;
    size_t size = 0;
    const void* data = resources->LoadResource(type, id, &size);
    return data ? BPrivate::decode_picture(data, size) : nullptr;
}

BBitmap* BTranslationUtils::GetBitmapFile(const char* path) {
    std::vector<uint8> bytes;
    if (!path || !read_file(path, &bytes)) return nullptr;
    return BPrivate::decode_picture(bytes.data(), bytes.size());
}

namespace BPrivate {

BBitmap* decode_picture(const void* data, size_t size) {
    const uint8* bytes = static_cast<const uint8*>(data);
    if (is_png(bytes, size)) return decode_png(bytes, size);
    if (is_bmp(bytes, size)) return decode_bmp(bytes, size);
    return nullptr;
}

} // namespace BPrivate
