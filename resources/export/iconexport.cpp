// Writes the program's icon as PNG files for the Linux desktop: poudrelle-SIZE.png for the
// sizes desktops ask for, each scaled from the drawn icon without blurring.
// Usage: iconexport FOLDER
#include <iostream>

#include "PictureExport.h"
#include "storage/Resources.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: iconexport FOLDER\n";
        return 2;
    }
    BResources* res = BResources::Application();
    size_t largeSize = 0, smallSize = 0;
    const auto* large = static_cast<const uint8_t*>(res->LoadResource('ICON', 101, &largeSize));
    const auto* small = static_cast<const uint8_t*>(res->LoadResource('MICN', 101, &smallSize));
    if (!large || !small || largeSize != 32 * 32 || smallSize != 16 * 16) {
        std::cerr << "iconexport: the icons are missing from the resources\n";
        return 1;
    }
    const RgbaImage big = indexed_image(large, 32, 32), little = indexed_image(small, 16, 16);
    // Whole multiples of a drawn size where one exists: 48 is the small icon tripled.
    const struct {
        int size;
        const RgbaImage& from;
    } kSizes[] = {{16, little}, {32, big}, {48, little}, {128, big}, {256, big}};
    for (const auto& s : kSizes) {
        std::string path = std::string(argv[1]) + "/poudrelle-" + std::to_string(s.size) + ".png";
        std::string error;
        if (!write_png(path, scaled_nearest(s.from, s.size, s.size), &error)) {
            std::cerr << "iconexport: " << error << "\n";
            return 1;
        }
    }
    return 0;
}
