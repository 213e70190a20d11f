#include "minihost/output/draw/layers/marker_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "minihost/output/draw/base/parallel.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/layers/group_lookup.h"
#include "minihost/support/large_buffer.h"

namespace minihost::output::draw {

namespace {

constexpr double kMaxReductionCells = 16e6;
constexpr double kMaxReductionBits = 256e6;
// Layers of many rows are reduced by several threads, each with pixel bits of its own when
// these take at most kMaxPartBits; each thread takes kRowsPerMarkerPart rows at least.
constexpr double kMaxPartBits = 32e6;
constexpr int64_t kRowsPerMarkerPart = int64_t{1} << 16;

}  // namespace

namespace {

// True when a layer's opaque markers of one size are drawn once per device pixel and style.
bool reduced(const Figure& fig, const MarkerLayer& L, double scale) {
    const double gw = std::ceil(fig.width * scale), gh = std::ceil(fig.height * scale);
    const bool opaque = std::all_of(L.styles.begin(), L.styles.end(), [](const StyleElement& st) { return st.alpha >= 1 && st.fillAlpha >= 1; });
    return L.opacity >= 1 && opaque && L.sizeColumn < 0 && L.labelColumn < 0 && gw * gh <= kMaxReductionCells;
}

}  // namespace

namespace {

// The marker of each row of a layer (rows without one: none).
class MarkerReader {
public:
    explicit MarkerReader(const MarkerLayer& L)
        : L_(L), ctx_(*L.ctx), xs_(ctx_.table(), L.xColumn), ys_(ctx_.table(), L.yColumn), sizes_(ctx_.table(), L.sizeColumn),
          fastX_(xs_.numeric() && L.sx.type() != AxisType::Discrete), fastY_(ys_.numeric() && L.sy.type() != AxisType::Discrete),
          taken_(RowSet::orAll(L.mask.get())) {}

    int64_t rows() const { return ctx_.table().rows(); }
    // The rows the layer takes from `from` to `past` - 1.
    RowSet::Rows taken(int64_t from, int64_t past) const { return taken_.within(from, past); }
    const RowSet& rowSet() const { return taken_; }
    // A lookup of the rows' groups, one for each thread reading rows.
    GroupLookup groups() const { return GroupLookup(ctx_, L_.groupColumn, L_.groupKeys); }

    // The marker of row r, one of the rows taken.
    std::optional<PlacedMarker> operator()(GroupLookup& groups, int64_t r) const {
        std::optional<double> x, y;
        if (fastX_) {
            const double v = xs_(r);
            if (isMissing(v)) return std::nullopt;
            x = L_.sx.mapNumber(v);
        } else {
            const std::optional<AxisValue> place = ctx_.axisPlace(L_.xColumn, r);
            if (!place) return std::nullopt;
            x = L_.sx.map(*place);
        }
        if (!x) return std::nullopt;
        if (fastY_) {
            const double v = ys_(r);
            if (isMissing(v)) return std::nullopt;
            y = L_.sy.mapNumber(v);
        } else {
            const std::optional<AxisValue> place = ctx_.axisPlace(L_.yColumn, r);
            if (!place) return std::nullopt;
            y = L_.sy.map(*place);
        }
        if (!y) return std::nullopt;
        const std::size_t g = groups.find(r);
        if (g >= L_.styles.size()) return std::nullopt;
        double size = 0;
        if (L_.sizeColumn >= 0) {
            const double s = sizes_(r);
            if (isMissing(s) || L_.sizeMax <= 0) return std::nullopt;
            size = bubbleDiameter(s, L_.sizeMax);
        }
        return PlacedMarker{*x, *y, g, size, r};
    }

private:
    const MarkerLayer& L_;
    const DrawContext& ctx_;
    const NumberColumn xs_, ys_, sizes_;
    const bool fastX_, fastY_;
    const RowSet& taken_;
};

// The markers drawn of a layer whose opaque markers of fixed size are reduced: a marker on a
// device pixel that already shows one of its style adds nothing. They come group by group
// (each group over the earlier ones, as separate layers would be), which lets a group's
// markers share one path, and in row order within a group.
ReducedMarkers reducedMarkers(const Figure& fig, const MarkerLayer& L, double scale) {
    const MarkerReader read(L);
    const int64_t rows = read.rows();
    const std::size_t styles = L.styles.size();
    const double gw = std::ceil(fig.width * scale), gh = std::ceil(fig.height * scale);
    const auto cells = static_cast<std::size_t>(gw * gh);
    const double bits = static_cast<double>(cells) * static_cast<double>(styles);
    const bool bitset = bits <= kMaxReductionBits;
    // The pixels that show a marker of each style.
    struct PixelsShown {
        std::vector<uint64_t> bits;
        std::unordered_set<uint64_t> keys;
    };
    // Whether a marker is the first of its style on its device pixel (markers off the picture
    // always are).
    auto firstOnPixel = [&](PixelsShown& shown, std::size_t style, double x, double y) {
        const double px = std::floor(x * scale), py = std::floor(y * scale);
        if (!(px >= 0 && py >= 0 && px < gw && py < gh)) return true;
        const uint64_t key = static_cast<uint64_t>(style) * cells + static_cast<uint64_t>(py * gw + px);
        if (!bitset) return shown.keys.insert(key).second;
        if (shown.bits.empty()) shown.bits.assign((cells * styles + 63) / 64, 0);
        uint64_t& word = shown.bits[key / 64];
        const uint64_t bit = uint64_t{1} << (key % 64);
        if (word & bit) return false;
        word |= bit;
        return true;
    };
    // Long layers are read in parts at once, each keeping the first marker of each style on
    // each pixel among its rows; of those, the first in row order over all the parts is drawn
    // (styles never share a pixel: each style's are sifted on a thread). Each part keeps pixels
    // of its own, so parts are only made while these are few. A part keeps a marker's place
    // and row only (its style is its list's, its size none): a dense layer's parts each keep
    // nearly every pixel.
    const std::vector<int64_t> bounds =
        bitset && bits <= kMaxPartBits ? partBounds(read.rowSet(), rows, kRowsPerMarkerPart) : std::vector<int64_t>{0, rows};
    const std::size_t parts = bounds.size() - 1;
    using Kept = ReducedMarkers::Marker;
    using KeptRows = std::vector<Kept, support::LargeBufferAllocator<Kept>>;
    std::vector<std::vector<KeptRows>> kept(parts);
    inParts(bounds, [&](int part, int64_t from, int64_t to) {
        GroupLookup groups = read.groups();
        PixelsShown shown;
        std::vector<KeptRows> own(styles);
        if (styles == 1) {
            // At most a marker a row taken, and one a pixel.
            const int64_t taken = read.rowSet().countBelow(to) - read.rowSet().countBelow(from);
            own[0].reserve(std::min(static_cast<std::size_t>(std::max<int64_t>(taken, 0)), cells + 1));
        }
        for (const int64_t r : read.taken(from, to)) {
            const std::optional<PlacedMarker> m = read(groups, r);
            if (m && firstOnPixel(shown, m->style, m->x, m->y)) own[m->style].push_back({m->x, m->y, r});
        }
        kept[static_cast<std::size_t>(part)] = std::move(own);
    });
    if (parts > 1) {
        const auto count = static_cast<int64_t>(styles);
        inParts(0, count, partsFor(count, 1), [&](int, int64_t from, int64_t to) {
            for (auto g = static_cast<std::size_t>(from); g < static_cast<std::size_t>(to); ++g) {
                PixelsShown shown;
                for (auto& part : kept) {
                    KeptRows& rowsKept = part[g];
                    std::size_t stay = 0;
                    for (const Kept& k : rowsKept)
                        if (firstOnPixel(shown, g, k.x, k.y)) rowsKept[stay++] = k;
                    rowsKept.resize(stay);
                }
            }
        });
    }
    ReducedMarkers out;
    // Each style's markers follow the earlier styles'.
    std::size_t end = 0;
    for (std::size_t g = 0; g < styles; ++g) {
        for (const auto& part : kept) end += part[g].size();
        out.styleEnds.push_back(end);
    }
    // Copied into a list of their own size: the parts made room for a marker a row.
    out.markers.reserve(end);
    for (std::size_t g = 0; g < styles; ++g)
        for (auto& part : kept) {
            out.markers.insert(out.markers.end(), part[g].begin(), part[g].end());
            part[g] = {};
        }
    return out;
}

}  // namespace

void placeMarkers(Figure& fig) {
    for (MarkerLayer& L : fig.layers) {
        if (!reduced(fig, L, 1)) continue;
        L.placed.reset();
        L.placed = std::make_shared<ReducedMarkers>(reducedMarkers(fig, L, 1));
    }
}

std::vector<bool> stylesWithMarkers(const MarkerLayer& L) {
    std::vector<bool> shown(L.styles.size(), false);
    std::size_t left = shown.size();
    const MarkerReader read(L);
    GroupLookup groups = read.groups();
    for (const int64_t r : read.taken(0, read.rows())) {
        if (left == 0) break;
        const std::optional<PlacedMarker> m = read(groups, r);
        if (m && m->style < shown.size() && !shown[m->style]) {
            shown[m->style] = true;
            --left;
        }
    }
    return shown;
}

void forEachMarker(const Figure& fig, const MarkerLayer& L, double scale, const std::function<void(const PlacedMarker&)>& fn) {
    if (L.placed && scale == 1) {
        L.placed->forEach(fn);
        return;
    }
    if (reduced(fig, L, scale)) {
        reducedMarkers(fig, L, scale).forEach(fn);
        return;
    }
    const MarkerReader read(L);
    GroupLookup groups = read.groups();
    for (const int64_t r : read.taken(0, read.rows()))
        if (const std::optional<PlacedMarker> m = read(groups, r)) fn(*m);
}

}  // namespace minihost::output::draw
