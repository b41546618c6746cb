// The splash picture decodes to the size the splash window shows, and the committed file is
// exactly what its generator makes.
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storage/Resources.h"
#include "tests/support/TempDir.h"

// Follows the splash from its generator to the bytes built into the program. One test decodes the
// resource with libpng, fed from memory through Reader, and checks its format and rough
// brightness. The other runs the generator as a child process and compares its output with the
// committed file, then that file with the resource.
extern char** environ;

namespace {

struct Reader {
    // Not owned. The offset at never passes size, so size - at cannot wrap around.
    const unsigned char* data;
    size_t size, at;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // png_error does not return: it jumps back to the setjmp in the test, so the copy below never
    // reads past the end.
    if (length > r->size - r->at) png_error(png, "truncated");
    memcpy(out, r->data + r->at, length);
    r->at += length;
}

TEST(Splash, DecodesTo537By379InterlacedPalette) {
    size_t size = 0;
    const auto* data = static_cast<const unsigned char*>(
        BResources::Application()->LoadResource('PNG ', 1, &size));
    ASSERT_NE(data, nullptr);
    Reader reader{data, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<unsigned char> pixels;
    bool decoded = false;
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    if (!setjmp(png_jmpbuf(png))) {
        png_set_read_fn(png, &reader, readFromMemory);
        png_read_info(png, info);
        // Asked before the conversion to RGB is applied, so depth and colour type are those stored
        // in the file.
        png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
        png_set_palette_to_rgb(png);
        png_set_interlace_handling(png);
        // Applies the conversions requested above; only afterwards does png_get_rowbytes give the
        // size of a converted row.
        png_read_update_info(png, info);
        pixels.resize(png_get_rowbytes(png, info) * height);
        std::vector<png_bytep> rows;
        for (png_uint_32 y = 0; y < height; ++y)
            rows.push_back(pixels.data() + y * png_get_rowbytes(png, info));
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        // Reached only when no libpng call has jumped out, so any error leaves it false.
        decoded = true;
    }
    // Runs after success and failure alike, and before the assertion that may leave the test.
    png_destroy_read_struct(&png, &info, nullptr);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(width, 537u);
    EXPECT_EQ(height, 379u);
    EXPECT_EQ(depth, 8);
    EXPECT_EQ(colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(interlace, PNG_INTERLACE_ADAM7);
    // A picture, not a flat field: the lettering is nearly white, the ground dark.
    int light = 0, dark = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
        // The sum goes up to 765: over 680 means about 227 a channel, under 200 about 67.
        int sum = pixels[i] + pixels[i + 1] + pixels[i + 2];
        light += sum > 680;
        dark += sum < 200;
    }
    EXPECT_GT(light, 1000);
    EXPECT_GT(dark, 10000);
}

std::vector<char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Splash, RegeneratingGivesTheCommittedBytes) {
    TempDir folder;
    std::string out = folder / "splash.png";
    char* argv[] = {const_cast<char*>(SPLASHGEN), const_cast<char*>(out.c_str()), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, SPLASHGEN, nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::vector<char> made = readFile(out), committed = readFile(SPLASH_PNG);
    // readFile returns nothing for a file it cannot open, and two empty results would compare
    // equal.
    EXPECT_FALSE(committed.empty());
    EXPECT_TRUE(made == committed)
        << "resources/splash.png differs from what splashgen makes; run the regenerate-splash "
           "target and commit the result";
    // The compiled-in picture is the committed one.
    size_t size = 0;
    const void* data = BResources::Application()->LoadResource('PNG ', 1, &size);
    // Must hold before the memcmp, which reads size bytes from both.
    ASSERT_EQ(size, committed.size());
    EXPECT_EQ(memcmp(data, committed.data(), size), 0);
}

} // namespace
