#include <cmath>
#include <cstdint>
#include <vector>

#include "minihost/output/draw/figure.h"

namespace minihost::output::draw {

namespace {

// The keys of the lines drawn so far: open addressing over 64-bit keys, 0 never a key.
class KeySet {
public:
    // True when `key` was not in the set (it is now).
    bool insert(uint64_t key) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = mix(key) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == key) return false;
            if (slots_[i] == 0) {
                slots_[i] = key;
                ++count_;
                return true;
            }
        }
    }

private:
    static uint64_t mix(uint64_t k) {
        k ^= k >> 33;
        k *= 0xFF51AFD7ED558CCDull;
        k ^= k >> 33;
        return k;
    }
    void grow() {
        std::vector<uint64_t> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(1024, old.size() * 2), 0);
        const std::size_t mask = slots_.size() - 1;
        for (const uint64_t k : old) {
            if (k == 0) continue;
            std::size_t i = mix(k) & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = k;
        }
    }
    std::vector<uint64_t> slots_;
    std::size_t count_ = 0;
};

// The device pixel a point falls on, as a 16-bit number along each axis; false off that range.
bool pixelOf(const Point& p, double scale, uint64_t& x, uint64_t& y) {
    const double px = std::floor(p.x * scale), py = std::floor(p.y * scale);
    if (!(px >= 0 && py >= 0 && px < 65535 && py < 65535)) return false;
    x = static_cast<uint64_t>(px);
    y = static_cast<uint64_t>(py);
    return true;
}

}  // namespace

void forEachShownPolyline(const PolylineRun& run, double scale, const std::function<void(const Point*, std::size_t)>& fn) {
    const bool opaque = run.paint.stroke && !run.paint.fill && run.paint.strokeAlpha >= 1;
    if (!opaque || run.count() < 2) {
        run.forEach(fn);
        return;
    }
    KeySet drawn;
    run.forEach([&](const Point* first, std::size_t n) {
        uint64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (n == 2 && pixelOf(first[0], scale, x1, y1) && pixelOf(first[1], scale, x2, y2)) {
            // One more than the pixel in each place, so that no key is 0.
            const uint64_t key = ((x1 + 1) << 48) | ((y1 + 1) << 32) | ((x2 + 1) << 16) | (y2 + 1);
            if (!drawn.insert(key)) return;
        }
        fn(first, n);
    });
}

}  // namespace minihost::output::draw
