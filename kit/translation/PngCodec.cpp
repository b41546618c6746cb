/*
 * Turns PNG bytes in memory into a new B_RGB32 bitmap and saves raw pixels as a PNG file, both
 * through libpng's simplified png_image interface. Decoding goes from the signature to the header,
 * then a size check, and only then allocates the bitmap and inflates into it. Writing repacks the
 * pixels into tight RGB or RGBA rows, compresses them in memory and hands the finished bytes to
 * AtomicFile.
 */
#include "translation/PngCodec.h"

#include <cstring>
#include <vector>

#include <png.h>

#include "interface/Bitmap.h"
#include "storage/AtomicFile.h"
#include "storage/Entry.h"

namespace BPrivate {

namespace {

// Deflate expands at most about 1032:1, so a picture needs at least this many bytes per raw
// byte of its rows; a header promising more pixels than its data can hold is refused
// before anything is allocated.
constexpr int64 kMaxInflation = 1032;

bool plausible(const png_image& image, size_t size) {
    int64 w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || w * h > kMaxPicturePixels) return false;
    // A 5000 x 5000 header gives 5000 * (1 + 625) = 3130000 raw bytes at the least, so fewer than
    // 3032 bytes of data are refused.
    int64 leastRaw = h * (1 + (w + 7) / 8); // one bit per pixel plus the filter bytes
    return leastRaw <= int64(size) * kMaxInflation + 1024;
}

} // namespace

bool is_png(const uint8* data, size_t size) {
    static const uint8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return data && size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

BBitmap* decode_png(const uint8* data, size_t size) {
    if (!is_png(data, size)) return nullptr;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return nullptr;
    // Only the header has been read here, so the size is known while no pixel memory exists yet.
    // Until finish_read runs, an early return has to free the image itself.
    if (!plausible(image, size)) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_BGRA; // B, G, R, A bytes: B_RGB32 as it is stored
    BBitmap* bitmap =
        new BBitmap(BRect(0, 0, float(image.width - 1), float(image.height - 1)), B_RGB32);
    if (!bitmap->IsValid()) {
        png_image_free(&image);
        delete bitmap;
        return nullptr;
    }
    // finish_read releases the image whether or not it succeeds.
    if (!png_image_finish_read(&image, nullptr, bitmap->Bits(), bitmap->BytesPerRow(), nullptr)) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

status_t WritePNG(const PixelBuffer& pixels, const char* path, bool withAlpha) {
    if (!path || !pixels.bits || pixels.width <= 0 || pixels.height <= 0) return B_BAD_VALUE;
    if (pixels.space != B_RGB32 && pixels.space != B_RGBA32 && pixels.space != B_CMAP8)
        return B_BAD_VALUE;
    int32 channels = withAlpha ? 4 : 3;
    int64 stride = int64(pixels.width) * channels;
    std::vector<uint8> rows(size_t(stride * pixels.height));
    for (int32 y = 0; y < pixels.height; y++) {
        const uint8* src = pixels.bits + int64(y) * pixels.bytesPerRow;
        uint8* dst = rows.data() + y * stride;
        for (int32 x = 0; x < pixels.width; x++, dst += channels) {
            rgb_color c;
            // B_CMAP8 holds one index byte per pixel, looked up in the color map; the other spaces
            // hold B, G, R, A bytes, put in R, G, B order here.
            if (pixels.space == B_CMAP8)
                c = color_for_index(src[x]);
            else
                c = {src[4 * x + 2], src[4 * x + 1], src[4 * x], src[4 * x + 3]};
            dst[0] = c.red, dst[1] = c.green, dst[2] = c.blue;
            if (withAlpha) dst[3] = c.alpha;
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(pixels.width);
    image.height = png_uint_32(pixels.height);
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // This first call only measures: it compresses without a buffer and sets size. The second
    // takes size as the room available and leaves the bytes written in it, so Write below is given
    // size.
    if (!png_image_write_get_memory_size(image, size, 0, rows.data(), png_int_32(stride), nullptr))
        return B_ERROR;
    std::vector<uint8> file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, rows.data(), png_int_32(stride),
                                   nullptr))
        return B_ERROR;
    entry_ref ref;
    status_t status = get_ref_for_path(path, &ref);
    if (status != B_OK) return status;
    AtomicFile out(ref);
    if ((status = out.InitCheck()) != B_OK) return status;
    if ((status = out.Write(file.data(), size)) != B_OK) return status;
    return out.Commit();
}

} // namespace BPrivate
