// Golden screenshots: a window as the user sees it, compared pixel for pixel with a picture
// recorded in the repository. A missing picture fails and says how to record one; with
// POUDRELLE_UPDATE_GOLDEN=1 in the environment the window's picture is recorded anew (look at
// it before committing it). On a difference the window's picture and a map of the differing
// pixels (red over a faded copy) are saved among the test artifacts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backends/headless/HeadlessDisplay.h"
#include "interface/Bitmap.h"
#include "translation/PngCodec.h"
#include "translation/TranslationUtils.h"

// Saves the window to a PNG in the artifacts directory, then either copies that file over the
// golden one or decodes both files and compares them. The comparison runs on what was read back
// from disk, so both pictures have been through the same decoder. Sizes are checked first, then
// blue, green and red of each pixel, and the difference map is written only when some pixel
// differs.
inline ::testing::AssertionResult MatchesGolden(BPrivate::HeadlessDisplay* display,
                                                const BWindow* window, const std::string& name,
                                                const std::string& goldenDir,
                                                const std::string& artifactsDir) {
    // A failure to create the directory is not reported here; the test goes on to the save, whose
    // status is checked.
    std::error_code ignored;
    std::filesystem::create_directories(artifactsDir, ignored);
    const std::string actualPath = artifactsDir + "/" + name + ".png";
    const std::string goldenPath = goldenDir + "/" + name + ".png";
    if (display->SavePNG(window, actualPath.c_str()) != B_OK)
        return ::testing::AssertionFailure() << "cannot save the window as " << actualPath;
    // Only the exact value 1 records; unset, empty or 0 goes on to the comparison.
    const char* update = std::getenv("POUDRELLE_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        // The error code is reused here and does count: copy_file clears it on success, so an
        // earlier directory error cannot show up as a failed copy.
        std::filesystem::copy_file(actualPath, goldenPath,
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        if (ignored) return ::testing::AssertionFailure() << "cannot record " << goldenPath;
        std::printf("golden picture recorded: %s\n", goldenPath.c_str());
        return ::testing::AssertionSuccess();
    }
    std::unique_ptr<BBitmap> golden(BTranslationUtils::GetBitmapFile(goldenPath.c_str()));
    if (!golden)
        return ::testing::AssertionFailure()
               << "no golden picture " << goldenPath << " (the window is in " << actualPath
               << "; POUDRELLE_UPDATE_GOLDEN=1 records it)";
    std::unique_ptr<BBitmap> actual(BTranslationUtils::GetBitmapFile(actualPath.c_str()));
    if (!actual) return ::testing::AssertionFailure() << "cannot read " << actualPath;
    // The loop below walks both bitmaps with one width and height, so unequal bounds must end
    // here.
    if (actual->Bounds() != golden->Bounds())
        return ::testing::AssertionFailure()
               << name << ": the window is " << actual->Bounds().IntegerWidth() + 1 << " x "
               << actual->Bounds().IntegerHeight() + 1 << ", its golden picture "
               << golden->Bounds().IntegerWidth() + 1 << " x "
               << golden->Bounds().IntegerHeight() + 1 << " (" << actualPath << ")";

    // Bounds are inclusive, so a right edge of 536 means 537 pixels.
    const int32 width = actual->Bounds().IntegerWidth() + 1;
    const int32 height = actual->Bounds().IntegerHeight() + 1;
    std::vector<uint8> map(size_t(width) * size_t(height) * 4);
    int64 differ = 0;
    int32 firstX = -1, firstY = -1;
    for (int32 y = 0; y < height; y++)
        for (int32 x = 0; x < width; x++) {
            // Each bitmap is stepped by its own BytesPerRow, as its rows may be padded; the map's
            // rows are packed at width * 4.
            const auto* a =
                static_cast<const uint8*>(actual->Bits()) + y * actual->BytesPerRow() + x * 4;
            const auto* g =
                static_cast<const uint8*>(golden->Bits()) + y * golden->BytesPerRow() + x * 4;
            uint8* m = &map[(size_t(y) * size_t(width) + size_t(x)) * 4];
            const bool same = a[0] == g[0] && a[1] == g[1] && a[2] == g[2];
            // The counter moves only on a difference, so the position kept is the first in row
            // order: topmost, then leftmost.
            if (!same && differ++ == 0) firstX = x, firstY = y;
            // Bytes run blue, green, red. Fading maps 0 to 192 and 255 to 192 + 63 = 255, so it
            // cannot overflow a byte.
            for (int c = 0; c < 3; c++)
                m[c] = same ? uint8(192 + a[c] / 4) : (c == 2 ? 255 : 0);
            m[3] = 255;
        }
    if (differ == 0) return ::testing::AssertionSuccess();
    const std::string mapPath = artifactsDir + "/" + name + "-diff.png";
    BPrivate::PixelBuffer buffer{map.data(), width, height, width * 4, B_RGB32};
    BPrivate::WritePNG(buffer, mapPath.c_str());
    // At least one pixel differs here, so firstX and firstY are no longer -1.
    const auto* a =
        static_cast<const uint8*>(actual->Bits()) + firstY * actual->BytesPerRow() + firstX * 4;
    const auto* g =
        static_cast<const uint8*>(golden->Bits()) + firstY * golden->BytesPerRow() + firstX * 4;
    return ::testing::AssertionFailure()
           << name << ": " << differ << " pixels differ from " << goldenPath << ", the first at ("
           << firstX << ", " << firstY << "): (" << int(a[2]) << ", " << int(a[1]) << ", "
           << int(a[0]) << ") instead of (" << int(g[2]) << ", " << int(g[1]) << ", " << int(g[0])
           << "); the window is in " << actualPath << ", the differences in " << mapPath;
}
