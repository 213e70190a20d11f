// What the drawing tests share: a runner set up to run programs over the test data, and the
// pixels of the PNG files they write, read back with cairo.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "minihost/runner/runner.h"
#include "panel/qvpanl_entry.h"
#include "plot/qvplot_entry.h"

namespace drawtest {

// Both procedures, the test data, a fixed clock and the output folder.
inline void prepareRunner(minihost::Runner& runner, const std::filesystem::path& out) {
    runner.registerModule("QVPLOT", &qvplot::mcn_main);
    runner.registerModule("QVPANEL", &qvpanel::mcn_main);
    runner.setData(DRAW_TEST_DATA);
    runner.setClock("2024-05-01T10:00:00");
    runner.setOut(out);
}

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

}  // namespace drawtest
