// The pixels of the PNG files the drawing tests write, read back with cairo.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

namespace draw_tests {

// The colour of a PNG pixel as 0xRRGGBB (opaque images); 0 when it does not decode.
inline uint32_t pngPixel(const std::filesystem::path& file, int x, int y) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    uint32_t rgb = 0;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && x >= 0 && y >= 0 && x < cairo_image_surface_get_width(s) &&
        y < cairo_image_surface_get_height(s)) {
        cairo_surface_flush(s);
        const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        std::memcpy(&rgb, row + 4 * x, 4);
        rgb &= 0xFFFFFF;
    }
    cairo_surface_destroy(s);
    return rgb;
}

}  // namespace draw_tests
