// Compares two PNG pictures as a person would see them drift: the share of
// pixels whose colour differs by more than a font's anti-aliasing does.
// Usage: picture_diff EXPECTED.png FRESH.png [MOST_APART]
// MOST_APART is the share of pixels that may differ (0.01 by default); a
// pixel differs when a channel is more than 48 of 255 apart. Prints what it
// found; exits 0 when the two match, 1 when they drift or differ in size,
// 2 when one cannot be read.
// Usage: picture_diff --count R,G,B PICTURE.png
// Prints how many pixels are within a font's anti-aliasing of that colour,
// for telling whether something of a known colour is shown.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Pixels.h"

namespace {

cairo_surface_t* load(const char* path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
    std::fprintf(stderr, "%s: %s\n", path, cairo_status_to_string(cairo_surface_status(surface)));
    cairo_surface_destroy(surface);
    return nullptr;
}

// A pixel as 0xRRGGBB over black, whatever the picture's format.
std::uint32_t rgbAt(cairo_surface_t* surface, int x, int y) {
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    switch (cairo_image_surface_get_format(surface)) {
        case CAIRO_FORMAT_ARGB32:
        case CAIRO_FORMAT_RGB24: {
            std::uint32_t pixel;
            __builtin_memcpy(&pixel, row + 4 * x, sizeof pixel);
            return pixel & 0xFFFFFFu;
        }
        case CAIRO_FORMAT_A8: return row[x] * 0x010101u;
        default: return 0;
    }
}

int countNear(const char* colour, const char* path) {
    unsigned r = 0, g = 0, b = 0;
    if (std::sscanf(colour, "%u,%u,%u", &r, &g, &b) != 3 || r > 255 || g > 255 || b > 255) {
        std::fprintf(stderr, "not a colour: %s (R,G,B from 0 to 255)\n", colour);
        return 2;
    }
    cairo_surface_t* picture = load(path);
    if (picture == nullptr) return 2;
    const std::uint32_t wanted = r << 16 | g << 8 | b;
    long near = 0;
    for (int y = 0; y < cairo_image_surface_get_height(picture); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(picture); ++x)
            near += pixelsApart(rgbAt(picture, x, y), wanted) ? 0 : 1;
    cairo_surface_destroy(picture);
    std::printf("%ld\n", near);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--count") == 0) return countNear(argv[2], argv[3]);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s EXPECTED.png FRESH.png [MOST_APART]\n", argv[0]);
        return 2;
    }
    const double mostApart = argc > 3 ? std::atof(argv[3]) : 0.01;
    cairo_surface_t* expected = load(argv[1]);
    cairo_surface_t* fresh = load(argv[2]);
    if (expected == nullptr || fresh == nullptr) {
        if (expected != nullptr) cairo_surface_destroy(expected);
        if (fresh != nullptr) cairo_surface_destroy(fresh);
        return 2;
    }
    const int width = cairo_image_surface_get_width(expected), height = cairo_image_surface_get_height(expected);
    int result = 0;
    if (width != cairo_image_surface_get_width(fresh) || height != cairo_image_surface_get_height(fresh)) {
        std::printf("%dx%d against %dx%d\n", width, height, cairo_image_surface_get_width(fresh),
                    cairo_image_surface_get_height(fresh));
        result = 1;
    } else {
        long differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) differing += pixelsApart(rgbAt(expected, x, y), rgbAt(fresh, x, y)) ? 1 : 0;
        const double share = static_cast<double>(differing) / (static_cast<double>(width) * height);
        std::printf("%ld of %d pixels apart (%.3f %%, at most %.3f %%)\n", differing, width * height, 100.0 * share,
                    100.0 * mostApart);
        result = share <= mostApart ? 0 : 1;
    }
    cairo_surface_destroy(expected);
    cairo_surface_destroy(fresh);
    return result;
}
