#include "minihost/output/draw/backends/svg_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/looks/marker_shape.h"

namespace minihost::output::draw {

namespace {

constexpr std::size_t kFlushAt = 1 << 16;
// Marker places are written to 1/100 pixel, clamped far outside any picture.
constexpr double kFarAway = 1e7;

// A number to 1/100, without trailing zeros ("12.5", "-3", "0.07").
void appendNumber(std::string& out, double v) {
    if (!std::isfinite(v)) v = 0;
    const long long hundredths = std::llround(std::clamp(v, -kFarAway, kFarAway) * 100);
    const unsigned long long size = static_cast<unsigned long long>(hundredths < 0 ? -hundredths : hundredths);
    if (hundredths < 0) out += '-';
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, size / 100);
    out.append(digits, ec == std::errc() ? static_cast<std::size_t>(end - digits) : 0);
    const unsigned fraction = static_cast<unsigned>(size % 100);
    if (fraction == 0) return;
    out += '.';
    out += static_cast<char>('0' + fraction / 10);
    if (fraction % 10) out += static_cast<char>('0' + fraction % 10);
}

void appendColour(std::string& out, uint32_t rgb) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '#';
    for (int shift = 20; shift >= 0; shift -= 4) out += kHex[(rgb >> shift) & 0xF];
}

std::optional<ClipBox> intersect(const std::optional<ClipBox>& a, const ClipBox& b) {
    if (!a) return std::nullopt;
    const double x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    const double x1 = std::min(a->x + a->w, b.x + b.w), y1 = std::min(a->y + a->h, b.y + b.h);
    if (!(x1 > x0 && y1 > y0)) return std::nullopt;
    return ClipBox{x0, y0, x1 - x0, y1 - y0};
}

// A clip path of that id around the box, and a group drawn through it (left open).
void openClip(std::string& out, const ClipBox& clip, const std::string& id) {
    out += "<defs><clipPath id=\"" + id + "\"><rect x=\"";
    appendNumber(out, clip.x);
    out += "\" y=\"";
    appendNumber(out, clip.y);
    out += "\" width=\"";
    appendNumber(out, clip.w);
    out += "\" height=\"";
    appendNumber(out, clip.h);
    out += "\"/></clipPath></defs>\n<g clip-path=\"url(#" + id + ")\">\n";
}

}  // namespace

std::vector<std::optional<ClipBox>> markerLayerClips(const Figure& fig) {
    std::vector<std::optional<ClipBox>> out(fig.layers.size());
    std::vector<std::optional<ClipBox>> open{ClipBox{0, 0, fig.width, fig.height}};
    for (const FigureOp& op : fig.ops) {
        switch (op.kind) {
            case FigureOp::ClipBegin:
                open.push_back(intersect(open.back(), {op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y}));
                break;
            case FigureOp::ClipEnd:
                if (open.size() > 1) open.pop_back();
                break;
            case FigureOp::Markers:
                if (op.layer < out.size()) out[op.layer] = open.back();
                break;
            default: break;
        }
    }
    return out;
}

void renumberSurfaces(std::string_view text, std::unordered_map<std::string, std::string>& names, std::string& out) {
    static constexpr std::string_view kName = "surface";
    std::size_t from = 0;
    for (std::size_t at = text.find(kName); at != std::string_view::npos; at = text.find(kName, from)) {
        const bool named = at >= 4 && (text.substr(at - 4, 4) == "id=\"" || text[at - 1] == '#');
        std::size_t end = at + kName.size();
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        out.append(text.substr(from, at + kName.size() - from));
        if (!named || end == at + kName.size()) {
            from = at + kName.size();
            continue;
        }
        auto [it, fresh] =
            names.try_emplace(std::string(text.substr(at + kName.size(), end - at - kName.size())), std::string());
        if (fresh) it->second = std::to_string(names.size());
        out += it->second;
        from = end;
    }
    out.append(text.substr(from));
}

namespace {

// Whether cleanUtf8 leaves anything of `text`: it drops control characters but the tab (made a
// blank) and keeps or replaces every other byte.
bool showsAnything(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20 || c == '\t'; });
}

}  // namespace

TextClips textClips(const Figure& fig) {
    TextClips out;
    out.of_.assign(fig.ops.size(), 0);
    std::vector<std::optional<ClipBox>> open{ClipBox{0, 0, fig.width, fig.height}};
    for (std::size_t i = 0; i < fig.ops.size(); ++i) {
        const FigureOp& op = fig.ops[i];
        if (op.kind == FigureOp::ClipBegin)
            open.push_back(intersect(open.back(), {op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y}));
        else if (op.kind == FigureOp::ClipEnd && open.size() > 1)
            open.pop_back();
        else if (op.kind == FigureOp::Text && !op.layerLabel && open.back() && showsAnything(op.text)) {
            if (out.boxes_.empty() || !(out.boxes_.back() == *open.back())) out.boxes_.push_back(*open.back());
            out.of_[i] = static_cast<uint32_t>(out.boxes_.size());
        }
    }
    return out;
}

namespace {

// `text` as the fonts draw it (cleanUtf8), as XML character data, or as an attribute's value
// between double quotes.
void appendXmlText(std::string& out, std::string_view text, bool attribute) {
    // Most texts are printable ASCII, which cleanUtf8 keeps as it is: escaped as they stand,
    // with no copy made.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b < 0x80;
    });
    std::string cleaned;
    if (!plain) {
        cleaned = cleanUtf8(text);
        text = cleaned;
    }
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"':
                if (attribute) {
                    out += "&quot;";
                    break;
                }
                [[fallthrough]];
            default: out += c;
        }
    }
}

}  // namespace

void appendTextElement(std::string& out, const FigureOp& op) {
    const TextStyle& st = op.textStyle;
    out += "<text x=\"";
    appendNumber(out, op.points[0].x);
    out += "\" y=\"";
    appendNumber(out, op.points[0].y);
    out += "\" font-family=\"";
    appendXmlText(out, st.family.empty() ? kFontFamily : st.family, true);
    out += "\" font-size=\"";
    appendNumber(out, st.size);
    out += '"';
    if (st.bold) out += " font-weight=\"bold\"";
    if (st.italic) out += " font-style=\"italic\"";
    if (st.anchor != Anchor::Start) out += st.anchor == Anchor::Middle ? " text-anchor=\"middle\"" : " text-anchor=\"end\"";
    out += " fill=\"";
    appendColour(out, st.colour);
    out += '"';
    if (st.alpha < 1) {
        out += " fill-opacity=\"";
        appendNumber(out, std::clamp(st.alpha, 0.0, 1.0));
        out += '"';
    }
    if (st.rotate != 0) {
        out += " transform=\"rotate(";
        appendNumber(out, st.rotate);
        out += ' ';
        appendNumber(out, op.points[0].x);
        out += ' ';
        appendNumber(out, op.points[0].y);
        out += ")\"";
    }
    out += " xml:space=\"preserve\">";
    appendXmlText(out, op.text, false);
    out += "</text>\n";
}

namespace {

// Coordinates the writer holds to cairo's fixed point itself: well inside its range (24 bits of
// whole pixels).
constexpr double kFixedReach = 1 << 22;

// A coordinate held to cairo's fixed point (1/256, halves to even, as its conversion rounds).
int64_t cairoFixed(double v) { return static_cast<int64_t>(std::nearbyint(v * 256)); }

// A number as cairo writes it: six decimals (below 0.1: six after its leading zeros), then the
// trailing zeros and a bare decimal point dropped; no sign on zero.
void appendCairoNumber(std::string& out, double d) {
    if (d == 0.0) d = 0.0;
    char buffer[64];
    int decimals = 6;
    if (std::fabs(d) < 0.1) {
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, 18);
        const char* p = buffer;
        if (*p == '-') ++p;
        while (p < end && *p >= '0' && *p <= '9') ++p;
        if (p < end && *p == '.') ++p;
        int zeros = 0;
        while (p < end && *p++ == '0') ++zeros;
        decimals = zeros + 6 < 18 ? zeros + 6 : 18;
    }
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return;
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0') text.remove_suffix(1);
        if (text.back() == '.') text.remove_suffix(1);
    }
    out += text;
}

}  // namespace

bool writesOwnPaths(const PolylineRun& run) {
    if (run.paint.fill) return false;
    for (const Point& p : run.points)
        if (!(std::fabs(p.x) < kFixedReach && std::fabs(p.y) < kFixedReach)) return false;
    std::size_t from = 0;
    for (const uint32_t end : run.ends) {
        if (end < from + 2) return false;
        from = end;
    }
    return true;
}

void appendCairoPathData(std::string& out, const Point* points, std::size_t count) {
    // The path as cairo keeps it: a point on the current one is skipped (but for the first
    // segment), and a segment going on straight from the one before replaces it.
    struct Fixed {
        int64_t x, y;
        bool operator==(const Fixed&) const = default;
    };
    std::vector<Fixed> kept;
    kept.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Fixed q{cairoFixed(points[i].x), cairoFixed(points[i].y)};
        if (kept.size() >= 2) {
            const Fixed current = kept.back();
            if (q == current && kept.size() >= 2) continue;
            if (kept.size() >= 2) {
                const Fixed before = kept[kept.size() - 2];
                if (before == current) {
                    kept.pop_back();
                } else {
                    const int64_t adx = current.x - before.x, ady = current.y - before.y;
                    const int64_t bdx = q.x - current.x, bdy = q.y - current.y;
                    if (ady * bdx == bdy * adx && adx * bdx + ady * bdy >= 0) kept.pop_back();
                }
            }
        }
        kept.push_back(q);
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        out += i == 0 ? "M " : "L ";
        appendCairoNumber(out, static_cast<double>(kept[i].x) / 256);
        out += ' ';
        appendCairoNumber(out, static_cast<double>(kept[i].y) / 256);
        out += ' ';
    }
}

SvgFileWriter::SvgFileWriter(std::FILE* file, const Figure& figure, std::string standIn, MarkerSource markers,
                             StrokeLookSource strokes)
    : file_(file), figure_(figure), standIn_(std::move(standIn)), markers_(std::move(markers)), strokes_(std::move(strokes)),
      clips_(markerLayerClips(figure)), textClips_(draw::textClips(figure)), layerLabels_(figure.layers.size()) {
    // As the figure is drawn: texts one after the other share one stand-in, and a polyline run
    // outside any clip has one when the writer writes its paths.
    int open = 0;
    bool textRun = false;
    for (std::size_t i = 0; i < figure.ops.size(); ++i) {
        const FigureOp& op = figure.ops[i];
        if (op.kind != FigureOp::Text || op.layerLabel) textRun = false;
        if (op.kind == FigureOp::Text && op.layerLabel && op.layer < layerLabels_.size()) layerLabels_[op.layer].push_back(i);
        if (op.kind == FigureOp::ClipBegin) ++open;
        if (op.kind == FigureOp::ClipEnd && open > 0) --open;
        if (op.kind == FigureOp::Markers && op.layer < clips_.size() && clips_[op.layer]) order_.push_back({StandIn::Layer, op.layer});
        if (op.kind == FigureOp::Text && textClips_[i]) {
            if (textRun) {
                order_.back().past = i + 1;
            } else {
                order_.push_back({StandIn::Texts, i, i + 1});
                textRun = true;
            }
        }
        if (op.kind == FigureOp::Polylines && open == 0 && op.layer < figure.polylineRuns.size() &&
            writesOwnPaths(figure.polylineRuns[op.layer]))
            order_.push_back({StandIn::Run, op.layer});
    }
}

void SvgFileWriter::writeRun(std::size_t k) {
    const PolylineRun& run = figure_.polylineRuns[k];
    const StrokeLook look = strokes_ ? strokes_(run.paint) : StrokeLook{};
    if (look.before.empty()) return;
    forEachShownPolyline(run, 1, [&](const Point* first, std::size_t n) {
        out_ += look.before;
        appendCairoPathData(out_, first, n);
        out_ += look.after;
        if (out_.size() >= kFlushAt) flushOut();
    });
}

void SvgFileWriter::writeText(std::size_t k) {
    const ClipBox& clip = *textClips_[k];
    // Clipped like the image (only texts inside a plot area have a clip smaller than the page).
    const bool page = clip.x <= 0 && clip.y <= 0 && clip.w >= figure_.width && clip.h >= figure_.height;
    if (page) {
        appendTextElement(out_, figure_.ops[k]);
        return;
    }
    openClip(out_, clip, "txclip" + std::to_string(++clipIds_));
    appendTextElement(out_, figure_.ops[k]);
    out_ += "</g>\n";
}

bool SvgFileWriter::take(const char* data, std::size_t length) {
    pending_.append(data, length);
    std::size_t from = 0;
    for (std::size_t nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n', from)) {
        line(std::string_view(pending_).substr(from, nl + 1 - from));
        from = nl + 1;
    }
    pending_.erase(0, from);
    return ok_;
}

bool SvgFileWriter::finish() {
    if (!pending_.empty()) line(pending_);
    pending_.clear();
    flushOut();
    return ok_;
}

void SvgFileWriter::line(std::string_view text) {
    const auto writeNext = [&] {
        const StandIn& s = order_[next_++];
        if (s.kind == StandIn::Texts) {
            // A run may hold a million texts: written out as they come.
            for (std::size_t k = s.index; k < s.past; ++k) {
                if (textClips_[k]) writeText(k);
                if (out_.size() >= kFlushAt) flushOut();
            }
        } else if (s.kind == StandIn::Run) {
            writeRun(s.index);
        } else {
            writeLayer(s.index);
        }
    };
    if (next_ < order_.size() && text.substr(0, standIn_.size()) == standIn_) {
        writeNext();
        return;
    }
    // A stand-in cairo left out (it never should) still gets its layer or text, over the rest.
    if (text.substr(0, 6) == "</svg>")
        while (next_ < order_.size()) writeNext();
    renumberSurfaces(text, surfaces_, out_);
    if (out_.size() >= kFlushAt) flushOut();
}

int SvgFileWriter::lookId(const MarkerLayer& L, std::size_t style, double r) {
    const StyleElement& st = L.styles[style];
    bool filled = L.filled;
    const std::string_view base = baseSymbol(st.symbol, filled);
    const MarkerShape& shape = markerShape(base);
    filled = filled && shape.closed;
    // Markers filled as outlined take the fill colour inside, filled symbols their own colour.
    const uint32_t inside = L.filled ? st.fill : st.color;
    std::string key(base);
    key += '|';
    appendColour(key, st.color);
    appendColour(key, inside);
    key += filled ? "|f|" : "|o|";
    appendNumber(key, r);
    key += '|';
    appendNumber(key, L.opacity * 100);
    key += '|';
    appendNumber(key, st.alpha * 100);
    key += '|';
    appendNumber(key, st.fillAlpha * 100);
    key += '|';
    appendNumber(key, st.markerOutline * 100);
    key += '|' + st.markerDash;
    if (st.glyph) {
        const SymbolGlyph& g = *st.glyph;
        key += '|' + g.text + '|' + (g.bold ? 'b' : '-') + (g.italic ? 'i' : '-') + g.family;
        for (double v : {g.scale, g.rotate, g.hOffset, g.vOffset}) {
            key += '|';
            appendNumber(key, v * 100);
        }
    }
    auto [it, fresh] = looks_.try_emplace(std::move(key), static_cast<int>(looks_.size()) + 1);
    if (!fresh) return it->second;
    const double alpha = std::clamp(st.alpha, 0.0, 1.0);
    if (st.glyph) {
        // A character as the marker, as the image draws it: filled, centred, shifted and turned.
        const SymbolGlyph& g = *st.glyph;
        const double height = glyphHeight(st, 2 * r);
        FigureOp glyph;
        glyph.kind = FigureOp::Text;
        glyph.text = g.text;
        glyph.textStyle.size = height;
        glyph.textStyle.colour = st.color;
        glyph.textStyle.bold = g.bold;
        glyph.textStyle.italic = g.italic;
        glyph.textStyle.family = g.family;
        // The baseline a little over a third of the height below the middle centres most characters.
        glyph.points = {{g.hOffset * height, -g.vOffset * height + 0.35 * height}};
        out_ += "<defs><g id=\"mk";
        out_ += std::to_string(it->second);
        out_ += "\" transform=\"rotate(";
        appendNumber(out_, -g.rotate);
        out_ += ")\" opacity=\"";
        appendNumber(out_, alpha);
        out_ += "\">";
        appendTextElement(out_, glyph);
        out_ += "</g></defs>\n";
        return it->second;
    }
    // The look as the image draws it: the outline filled at the layer's opacity when filled,
    // stroked in the marker's colour as wide as its outline (one pixel unless a bubble's
    // outline says) and dashed as it says.
    out_ += "<defs><path id=\"mk";
    out_ += std::to_string(it->second);
    out_ += "\" d=\"";
    if (shape.circle) {
        // Two half circles from (r, 0) round to (-r, 0) and back.
        out_ += 'M';
        appendNumber(out_, r);
        out_ += " 0";
        for (double to : {-r, r}) {
            out_ += 'A';
            appendNumber(out_, r);
            out_ += ' ';
            appendNumber(out_, r);
            out_ += " 0 1 1 ";
            appendNumber(out_, to);
            out_ += " 0";
        }
        out_ += 'Z';
    } else {
        for (const std::vector<Point>& run : shape.runs) {
            for (std::size_t i = 0; i < run.size(); ++i) {
                out_ += i == 0 ? 'M' : 'L';
                appendNumber(out_, run[i].x * r);
                out_ += ' ';
                appendNumber(out_, run[i].y * r);
            }
            if (shape.closed) out_ += 'Z';
        }
    }
    out_ += "\" style=\"";
    if (filled) {
        out_ += "fill:";
        appendColour(out_, inside);
        out_ += ";fill-opacity:";
        appendNumber(out_, std::clamp(L.opacity * st.fillAlpha, 0.0, 1.0));
    } else {
        out_ += "fill:none";
    }
    out_ += ";stroke:";
    appendColour(out_, st.color);
    out_ += ";stroke-width:";
    appendNumber(out_, boundedSize(st.markerOutline, kMaxLineWidth));
    out_ += ";stroke-linejoin:round";
    if (!st.markerDash.empty()) {
        out_ += ";stroke-dasharray:";
        out_ += st.markerDash;
    }
    if (alpha < 1) {
        // The marker faded whole, fill and outline together, as the image does.
        out_ += ";opacity:";
        appendNumber(out_, alpha);
    }
    out_ += "\"/></defs>\n";
    return it->second;
}

void SvgFileWriter::writeLayer(std::size_t k) {
    const MarkerLayer& L = figure_.layers[k];
    const ClipBox& clip = *clips_[k];
    openClip(out_, clip, "mkclip" + std::to_string(++clipIds_));
    std::vector<int> ids(L.styles.size(), 0);
    markers_(L, [&](const PlacedMarker& m) {
        double r = boundedSize(m.size > 0 ? m.size : L.styles[m.style].markerSize, kMaxMarkerSize) / 2;
        // A marker wholly outside the clip shows nothing.
        const double reach = markerReach(L.styles[m.style], r);
        if (m.x + reach + 1 < clip.x || m.x - reach - 1 > clip.x + clip.w || m.y + reach + 1 < clip.y || m.y - reach - 1 > clip.y + clip.h)
            return;
        int id = 0;
        if (m.size > 0) {
            r = std::round(r * 20) / 20;  // bubble sizes to 1/20 pixel: a bounded number of looks
            id = lookId(L, m.style, r);
        } else {
            int& known = ids[m.style];
            if (known == 0) known = lookId(L, m.style, r);
            id = known;
        }
        out_ += "<use xlink:href=\"#mk";
        char digits[16];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, id);
        out_.append(digits, ec == std::errc() ? static_cast<std::size_t>(end - digits) : 0);
        out_ += "\" x=\"";
        appendNumber(out_, m.x);
        out_ += "\" y=\"";
        appendNumber(out_, m.y);
        out_ += "\"/>\n";
        if (out_.size() >= kFlushAt) flushOut();
    });
    // Data labels over the markers (the drawer placed them).
    for (const std::size_t at : layerLabels_[k]) {
        const FigureOp& label = figure_.ops[at];
        if (!cleanUtf8(label.text).empty()) appendTextElement(out_, label);
        if (out_.size() >= kFlushAt) flushOut();
    }
    out_ += "</g>\n";
}

void SvgFileWriter::flushOut() {
    if (out_.empty()) return;
    if (ok_ && std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size()) ok_ = false;
    out_.clear();
}

}  // namespace minihost::output::draw
