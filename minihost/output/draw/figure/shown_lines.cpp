/*
 * Passes a run's polylines to a callback, leaving out a two-point line whose ends fall on the same
 * device pixels as one already passed from that run.
 */
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw {

namespace {

// The device pixel a point falls on, as a 16-bit number along each axis; false off that range.
bool pixelOf(const Point& p, double scale, uint64_t& x, uint64_t& y) {
    const double px = std::floor(p.x * scale), py = std::floor(p.y * scale);
    // Negated so that NaN fails too, before the casts, which are undefined for it.
    if (!(px >= 0 && py >= 0 && px < 65535 && py < 65535)) return false;
    x = static_cast<uint64_t>(px);
    y = static_cast<uint64_t>(py);
    return true;
}

}  // namespace

void forEachShownPolyline(const PolylineRun& run, double scale, const std::function<void(const Point*, std::size_t)>& fn) {
    // Translucent strokes build up where they overlap, so a repeat there still shows.
    const bool opaque = run.paint.stroke && !run.paint.fill && run.paint.strokeAlpha >= 1;
    if (!opaque || run.count() < 2) {
        run.forEach(fn);
        return;
    }
    std::unordered_set<uint64_t> drawn;
    run.forEach([&](const Point* first, std::size_t n) {
        uint64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (n == 2 && pixelOf(first[0], scale, x1, y1) && pixelOf(first[1], scale, x2, y2)) {
            // Pixels (1,2) to (3,4) give 0x0001000200030004; the same line run backwards gets
            // another key and is kept.
            const uint64_t key = (x1 << 48) | (y1 << 32) | (x2 << 16) | y2;
            if (!drawn.insert(key).second) return;
        }
        fn(first, n);
    });
}

}  // namespace minihost::output::draw
