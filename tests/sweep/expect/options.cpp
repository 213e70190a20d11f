// Options drawn as given ("texts"), and the notes a step gives about what it does not draw
// ("notes").
//
// "texts":
//   - panel headers in the size, colour, weight and style PANELBY HEADERATTRS= gives;
//   - an INSET shows its texts ('text', or 'label' and 'value' of each pair; in QVPANEL each
//     variable as "label = value" of its cell, its label or else its name, the value alone
//     with NOLABEL) in the size and colour of TEXTATTRS=, at its POSITION= in its plot area:
//     TOP and BOTTOM centred across it, LEFT and RIGHT centred down it, the corners in them;
//   - annotation TEXT rows in the weight, style and font (serif, fixed width) their columns
//     give, and those placed in wall percent inside the plot areas and on no legend;
//   - an axis table's LABEL= heads its column; an axis's LABEL= is drawn along it; a legend's
//     TITLE= heads it;
//   - each legend entry's text stands whole on the page, clear of the other entries' swatches;
//   - BY groups drawn with NOBYLINE leave no empty band above the graph: the highest thing drawn
//     starts no lower than a title or a margin would put it;
//   - a box plot's DATALABEL labels are values of the DATALABEL= variable (the analysed one
//     without it) of the graph's rows, in the look DATALABELATTRS= gives, and a value lying so
//     far beyond its box that every reading of the quartiles makes it an outlier is labelled;
//   - HISTOGRAM DATALABEL=COUNT labels are whole numbers adding up to the values counted;
//   - a BLOCK with LABEL in the plot area shows its label (LABEL='text', else its variable's
//     label or name) in the look LABELATTRS= gives.
// "notes":
//   - a NOTE 990/60 that an option is not drawn is given only where the picture does not show
//     it, for the options whose look the model can read in the picture (KEYLEGEND BORDER,
//     NOBORDER, OPAQUE; GROUPORDER=; INSET TEXTATTRS=; PANELBY HEADERATTRS=; LABEL= of an axis
//     table);
//   - a NOTE 990/61 that a drawing statement in data values lies in no plot area is given only
//     where an annotation row in data values is not drawn.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <variant>

#include "tests/sweep/expect/model_parts.h"

namespace expect {

namespace {

constexpr double kNear = 30;  // pixels from an edge of the plot area an inset stands within

std::string num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

std::string hex(uint32_t c) {
    char b[16];
    std::snprintf(b, sizeof b, "#%06x", c);
    return b;
}

std::string insertText(const minihost::Insert& i) {
    if (const auto* s = std::get_if<std::string>(&i)) return *s;
    if (const auto* n = std::get_if<int32_t>(&i)) return std::to_string(*n);
    if (const auto* n = std::get_if<int64_t>(&i)) return std::to_string(*n);
    if (const auto* d = std::get_if<double>(&i)) return num(*d);
    return {};
}

// The look an attribute list (SIZE= COLOR= WEIGHT= STYLE=) asks for.
struct TextLook {
    std::optional<double> size;
    std::optional<uint32_t> colour;
    std::optional<bool> bold, italic;
    bool any() const { return size || colour || bold || italic; }
};

TextLook textLookOf(const Value* v) {
    TextLook l;
    if (!v) return l;
    if (const Value* s = v->find("SIZE")) l.size = pixelsIn(s->text);
    if (const Value* c = v->find("COLOR")) l.colour = colourIn(c->text);
    if (const Value* w = v->find("WEIGHT")) l.bold = w->upper() == "BOLD";
    if (const Value* s = v->find("STYLE")) l.italic = s->upper() == "ITALIC";
    return l;
}

// Empty when the text is drawn in the look asked for, else how it differs.
std::string lookDiffers(const TextLook& want, const SeenText& t) {
    if (want.size && std::fabs(*want.size - t.size) > 0.2)
        return "size " + num(t.size) + " px where " + num(*want.size) + " px are asked";
    if (want.colour && *want.colour != t.colour) return "colour " + hex(t.colour) + " where " + hex(*want.colour) + " is asked";
    if (want.bold && *want.bold != t.bold) return std::string(t.bold ? "bold" : "regular") + " where " + (*want.bold ? "bold" : "regular") + " is asked";
    if (want.italic && *want.italic != t.italic) return std::string(t.italic ? "italic" : "upright") + " where " + (*want.italic ? "italic" : "upright") + " is asked";
    return {};
}

// ---------------------------------------------------------------- headers

// Whether every header is drawn as HEADERATTRS= asks (counting what it compares).
bool headersAsAsked(const StepModel& m, bool report) {
    if (!m.panelby) return true;
    const TextLook want = textLookOf(m.panelby->option("HEADERATTRS"));
    if (!want.any() || (report && m.noted("HEADERATTRS", "PANELBY"))) return true;
    for (const Seen* f : m.figures) {
        for (const SeenText& t : f->texts) {
            if (t.part != "header") continue;
            if (report) m.count("texts");
            const std::string d = lookDiffers(want, t);
            if (!d.empty()) {
                if (report) m.fault("texts", "PANELBY HEADERATTRS=: the header \"" + t.text + "\" is drawn in " + d);
                return false;
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------- insets

struct InsetWant {
    const Statement* st = nullptr;
    std::vector<std::string> texts;  // the texts it shows, in one cell
};

// The texts of an inset in a cell (the cell's rows for variables); nullopt when the model
// leaves them open (a variable that takes several values in the cell).
std::optional<std::vector<std::string>> insetTexts(const StepModel& m, const Statement& st, const std::vector<std::size_t>& rows) {
    std::vector<std::string> out;
    const bool nolabel = st.has("NOLABEL");
    for (const Value& v : st.args) {
        if (v.quoted) {
            out.push_back(trim(v.text));
        } else if (v.list) {
            for (const Value& i : v.items) out.push_back(trim(i.text));
        } else if (m.panel()) {
            const int c = m.data->column(v.text);
            if (c < 0) return std::nullopt;
            std::set<std::string> values;
            for (std::size_t r : rows) values.insert(trim(m.data->shown(c, r)));
            if (values.size() != 1) return std::nullopt;
            out.push_back(nolabel ? *values.begin() : trim(m.data->label(c)) + " = " + *values.begin());
        } else {
            return std::nullopt;
        }
    }
    return out;
}

void checkInsets(const StepModel& m, const Graph& g) {
    const Seen& s = *g.seen;
    std::vector<const SeenText*> insetTextsDrawn;
    for (const SeenText& t : s.texts)
        if (t.part == "inset") insetTextsDrawn.push_back(&t);
    // The cells of the graph, each with its area (in reading order).
    std::vector<std::size_t> areas(s.areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) areas[i] = i;
    std::stable_sort(areas.begin(), areas.end(), [&](std::size_t a, std::size_t b) {
        if (std::fabs(s.areas[a].y - s.areas[b].y) > 2) return s.areas[a].y < s.areas[b].y;
        return s.areas[a].x < s.areas[b].x;
    });
    for (const Statement& st : m.step->statements) {
        if (st.keyword != "INSET") continue;
        TextLook look = textLookOf(st.option("TEXTATTRS"));
        if (m.noted("TEXTATTRS", "INSET")) look = TextLook{};
        const std::string position = st.word("POSITION");
        for (std::size_t ci = 0; ci < areas.size(); ++ci) {
            if (m.panel() && (ci >= g.cells.size() || m.panelby->word("START") == "BOTTOMLEFT")) break;
            const std::vector<std::size_t>& rows = m.panel() ? g.cells[ci].rows : g.rows;
            const auto want = insetTexts(m, st, rows);
            if (!want || want->empty()) continue;
            const SeenArea& a = s.areas[areas[ci]];
            // The texts drawn for it inside the cell's area.
            double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
            for (const std::string& w : *want) {
                m.count("texts");
                const SeenText* found = nullptr;
                for (const SeenText* t : insetTextsDrawn)
                    if (trim(t->text) == w && t->x >= a.x - 1 && t->x <= a.x + a.w + 1 && t->y >= a.y - 1 && t->y <= a.y + a.h + 1)
                        found = t;
                if (!found) {
                    std::string drawn;
                    for (const SeenText* t : insetTextsDrawn)
                        if (t->x >= a.x - 1 && t->x <= a.x + a.w + 1 && t->y >= a.y - 1 && t->y <= a.y + a.h + 1)
                            drawn += (drawn.empty() ? "\"" : ", \"") + t->text + "\"";
                    m.fault("texts", "INSET: \"" + w + "\" is not drawn" + (m.panel() ? " in panel \"" + g.cells[ci].header + "\"" : "") +
                                         (drawn.empty() ? "" : " (the inset texts there: " + drawn + ")"));
                    return;
                }
                const std::string d = lookDiffers(look, *found);
                if (!d.empty()) {
                    m.fault("texts", "INSET TEXTATTRS=: \"" + w + "\" is drawn in " + d);
                    return;
                }
                left = std::min(left, found->left);
                right = std::max(right, found->right);
                top = std::min(top, found->top);
                bottom = std::max(bottom, found->bottom);
            }
            if (position.empty() || want->size() > 1) continue;
            // Where it stands in the area.
            const double cx = (left + right) / 2, cy = (top + bottom) / 2;
            const double ax = a.x + a.w / 2, ay = a.y + a.h / 2;
            const bool nearTop = top - a.y <= kNear, nearBottom = a.y + a.h - bottom <= kNear;
            const bool nearLeft = left - a.x <= kNear, nearRight = a.x + a.w - right <= kNear;
            const bool centredX = std::fabs(cx - ax) <= 3, centredY = std::fabs(cy - ay) <= 3;
            bool right_place = true;
            if (position == "TOP") right_place = nearTop && centredX;
            else if (position == "BOTTOM") right_place = nearBottom && centredX;
            else if (position == "LEFT") right_place = nearLeft && centredY;
            else if (position == "RIGHT") right_place = nearRight && centredY;
            else if (position == "TOPLEFT") right_place = nearTop && nearLeft;
            else if (position == "TOPRIGHT") right_place = nearTop && nearRight;
            else if (position == "BOTTOMLEFT") right_place = nearBottom && nearLeft;
            else if (position == "BOTTOMRIGHT") right_place = nearBottom && nearRight;
            m.count("texts");
            if (!right_place) {
                m.fault("texts", "INSET POSITION=" + position + ": \"" + want->front() + "\" stands at (" + num(cx) + ", " + num(cy) +
                                     " px) in the plot area (" + num(a.x) + ", " + num(a.y) + ") to (" + num(a.x + a.w) + ", " +
                                     num(a.y + a.h) + ")");
                return;
            }
        }
    }
}

// Whether every inset text is drawn as TEXTATTRS= asks.
bool insetLooksAsAsked(const StepModel& m) {
    for (const Statement& st : m.step->statements) {
        if (st.keyword != "INSET") continue;
        const TextLook look = textLookOf(st.option("TEXTATTRS"));
        if (!look.any()) continue;
        for (const Seen* f : m.figures)
            for (const SeenText& t : f->texts)
                if (t.part == "inset" && !lookDiffers(look, t).empty()) return false;
    }
    return true;
}

// ---------------------------------------------------------------- annotations

struct AnnoText {
    std::string label;
    std::string xSpace, ySpace;
    std::string weight, style, font;
};

std::vector<AnnoText> annotationTexts(const StepModel& m, const std::filesystem::path& folder) {
    std::vector<AnnoText> out;
    const Value* v = m.step->proc.option("QVANNO");
    if (!v) v = m.step->proc.option("SGANNO");
    if (!v) return out;
    std::string why;
    const std::optional<Data> d = Data::read(folder, v->text, std::nullopt, &why);
    if (!d) return out;
    const int fn = d->column("FUNCTION"), label = d->column("LABEL");
    if (fn < 0 || label < 0) return out;
    const auto text = [&](const char* name, std::size_t r) {
        const int c = d->column(name);
        return c >= 0 ? trim(d->shown(c, r)) : std::string();
    };
    for (std::size_t r = 0; r < d->rows(); ++r) {
        if (upperCase(trim(d->text(fn, r))) != "TEXT") continue;
        AnnoText a;
        a.label = trim(d->text(label, r));
        a.xSpace = upperCase(text("X1SPACE", r));
        a.ySpace = upperCase(text("Y1SPACE", r));
        a.weight = upperCase(text("TEXTWEIGHT", r));
        a.style = upperCase(text("TEXTSTYLE", r));
        a.font = upperCase(text("TEXTFONT", r));
        out.push_back(std::move(a));
    }
    return out;
}

void checkAnnotations(const StepModel& m, const std::vector<AnnoText>& annos) {
    for (const Seen* f : m.figures) {
        const Seen& s = *f;
        double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
        for (const SeenArea& a : s.areas) {
            left = std::min(left, a.x);
            top = std::min(top, a.y);
            right = std::max(right, a.x + a.w);
            bottom = std::max(bottom, a.y + a.h);
        }
        for (const AnnoText& a : annos) {
            if (a.label.empty()) continue;
            for (const SeenText& t : s.texts) {
                if (t.part != "annotation" || trim(t.text) != a.label) continue;
                m.count("texts");
                std::string d;
                if (a.weight == "BOLD" && !t.bold) d = "regular where TEXTWEIGHT=bold asks bold";
                else if (a.style == "ITALIC" && !t.italic) d = "upright where TEXTSTYLE=italic asks italic";
                else if ((a.font.find("SERIF") != std::string::npos && a.font.find("SANS") == std::string::npos) ||
                         a.font.find("MONO") != std::string::npos || a.font.find("COURIER") != std::string::npos)
                    if (t.family.empty()) d = "the usual face where TEXTFONT=" + a.font + " asks another";
                if (!d.empty()) {
                    m.fault("texts", "annotation text \"" + a.label + "\" is drawn " + d);
                    return;
                }
                // A text placed in wall percent stands inside the plot areas, and on no legend.
                if (a.xSpace == "WALLPERCENT" && a.ySpace == "WALLPERCENT" && !s.areas.empty()) {
                    m.count("texts");
                    bool onLegend = false;
                    for (const SeenLegend& l : s.legends)
                        for (const SeenText& e : l.texts)
                            if (t.left < e.right && e.left < t.right && t.top < e.bottom && e.top < t.bottom) onLegend = true;
                    if (t.y < top - 1 || t.y > bottom + 1 || t.x < left - 1 || t.x > right + 1 || onLegend) {
                        m.fault("texts", "annotation text \"" + a.label + "\" placed in wall percent is drawn at (" + num(t.x) + ", " +
                                             num(t.y) + " px)" + (onLegend ? " on a legend entry" : "") +
                                             ", outside the plot areas (" + num(left) + ", " + num(top) + ") to (" + num(right) +
                                             ", " + num(bottom) + ")");
                        return;
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------- labels, titles, legends

void checkLabels(const StepModel& m, const Seen& s) {
    for (const Statement& st : m.step->statements) {
        const bool table = st.keyword.find("AXISTABLE") != std::string::npos;
        const bool axis = st.keyword == "XAXIS" || st.keyword == "YAXIS" || st.keyword == "COLAXIS" || st.keyword == "ROWAXIS";
        if (!table && !axis) continue;
        const Value* label = st.option("LABEL");
        // With CLASS= the class values head the rows of the table.
        if (!label || !label->quoted || trim(label->text).empty() || st.has("DISPLAY") || st.has("CLASS")) continue;
        // (A note that LABEL= is not drawn does not excuse another text heading the column.)
        const std::string want = trim(label->text);
        m.count("texts");
        bool drawn = false;
        for (const SeenText& t : s.texts) {
            if (table && t.part.find("axis table") == std::string::npos && t.part.rfind("margin", 0) != 0) continue;
            if (axis && t.part.rfind("axis", 0) != 0) continue;
            if (trim(t.text) == want || (t.text.size() > 3 && want.rfind(t.text.substr(0, t.text.size() - 3), 0) == 0)) drawn = true;
        }
        if (!drawn) {
            m.fault("texts", st.keyword + " LABEL='" + want + "' is not drawn" + (table ? " over its column" : " along its axis"));
            return;
        }
    }
    // An axis's label in the look LABELATTRS= gives: the texts along the axis that are no tick's.
    for (const Statement& st : m.step->statements) {
        const bool x = st.keyword == "XAXIS" || st.keyword == "COLAXIS", y = st.keyword == "YAXIS" || st.keyword == "ROWAXIS";
        if (!x && !y) continue;
        const TextLook want = textLookOf(st.option("LABELATTRS"));
        if (!want.any() || m.noted("LABELATTRS", st.keyword)) continue;
        const std::string part = x ? "axis x" : "axis y";
        for (const SeenAxis& a : s.axes) {
            if (a.name != (x ? "x" : "y") || !a.used || a.hidden) continue;
            for (const SeenText& t : s.texts) {
                if (t.part != part) continue;
                const bool tick = std::any_of(a.ticks.begin(), a.ticks.end(), [&](const SeenTick& k) { return trim(k.text) == trim(t.text); });
                if (tick || trim(t.text).empty()) continue;
                m.count("texts");
                const std::string d = lookDiffers(want, t);
                if (!d.empty()) {
                    m.fault("texts", st.keyword + " LABELATTRS=: the axis label \"" + t.text + "\" is drawn in " + d);
                    return;
                }
            }
        }
    }
    for (const Statement& st : m.step->statements) {
        if (st.keyword != "KEYLEGEND") continue;
        const Value* title = st.option("TITLE");
        if (!title || trim(title->text).empty() || s.legends.empty()) continue;
        m.count("texts");
        bool drawn = false;
        for (const SeenLegend& l : s.legends)
            for (const SeenEntry& e : l.entries)
                if (e.kind == 3 && trim(e.label) == trim(title->text)) drawn = true;
        if (!drawn) {
            m.fault("texts", "KEYLEGEND TITLE='" + trim(title->text) + "' heads no legend");
            return;
        }
    }
}

// Each legend entry's text stands whole on the page and clear of the other entries' swatches.
void checkLegendTexts(const StepModel& m, const Seen& s) {
    for (const SeenLegend& l : s.legends) {
        for (const SeenText& t : l.texts) {
            m.count("texts");
            if (t.left < -0.5 || t.right > s.width + 0.5 || t.top < -0.5 || t.bottom > s.height + 0.5) {
                m.fault("texts", "the legend text \"" + t.text + "\" reaches past the page (" + num(t.left) + " to " + num(t.right) +
                                     " px of " + num(s.width) + ")");
                return;
            }
            // The swatches: small boxes, and the lines of line swatches.
            std::vector<std::array<double, 4>> swatches;
            for (const SeenBox& b : l.boxes)
                if (b.w <= 40 && b.h <= 40)  // not the legend's own box
                    swatches.push_back({std::min(b.x, b.x + b.w), std::max(b.x, b.x + b.w), std::min(b.y, b.y + b.h),
                                        std::max(b.y, b.y + b.h)});
            for (const SeenPath& path : s.paths) {
                if (path.part != "legend" || path.points.empty()) continue;
                std::array<double, 4> box{1e9, -1e9, 1e9, -1e9};
                for (const auto& [x, y] : path.points)
                    box = {std::min(box[0], x), std::max(box[1], x), std::min(box[2], y), std::max(box[3], y)};
                if (box[1] - box[0] <= 40 && box[3] - box[2] <= 40) swatches.push_back(box);
            }
            for (const auto& b : swatches) {
                if (std::min(t.right, b[1]) - std::max(t.left, b[0]) > 1 && std::min(t.bottom, b[3] + 0.5) - std::max(t.top, b[2] - 0.5) > 0) {
                    m.fault("texts", "the legend text \"" + t.text + "\" is drawn over a swatch (" + num(b[0]) + " to " + num(b[1]) +
                                         " px across)");
                    return;
                }
            }
        }
    }
}

// A legend's title and the labels of its entries in the looks TITLEATTRS= and VALUEATTRS= give,
// unless noted as not drawn. Read where the step has one legend statement and no LEGENDITEM (an
// item's LABELATTRS= gives its own look), so that the page's legend texts are known to be its.
void checkLegendLooks(const StepModel& m, const Seen& s) {
    const Statement* legend = nullptr;
    int legends = 0;
    for (const Statement& st : m.step->statements) {
        if (st.keyword == "LEGENDITEM") return;
        if (st.keyword == "KEYLEGEND" || st.keyword == "DISCRETELEGEND" || st.keyword == "GRADLEGEND") {
            legend = &st;
            ++legends;
        }
    }
    if (legends != 1 || s.legends.size() != 1) return;
    const Value* title = legend->option("TITLE");
    const TextLook titleLook = textLookOf(legend->option("TITLEATTRS")), valueLook = textLookOf(legend->option("VALUEATTRS"));
    const bool titleAsked = titleLook.any() && !m.noted("TITLEATTRS", legend->keyword);
    const bool valuesAsked = valueLook.any() && legend->keyword != "GRADLEGEND" && !m.noted("VALUEATTRS", legend->keyword);
    if (!titleAsked && !valuesAsked) return;
    const SeenLegend& l = s.legends[0];
    for (const SeenText& t : l.texts) {
        const bool isTitle = title && title->quoted && trim(t.text) == trim(title->text);
        const bool isEntry = std::any_of(l.entries.begin(), l.entries.end(), [&](const SeenEntry& e) {
            return e.kind != 3 && e.kind != 4 && trim(e.label) == trim(t.text);
        });
        if (isTitle == isEntry || (isTitle && !titleAsked) || (isEntry && !valuesAsked)) continue;
        m.count("texts");
        const std::string d = lookDiffers(isTitle ? titleLook : valueLook, t);
        if (!d.empty()) {
            m.fault("texts", legend->keyword + (isTitle ? " TITLEATTRS=: the title \"" : " VALUEATTRS=: the entry \"") + t.text +
                                 "\" is drawn in " + d);
            return;
        }
    }
}

// BY groups without the BY line: no empty band above the graph.
void checkByLine(const StepModel& m, const Seen& s) {
    if (m.byVars.empty()) return;
    double highest = 1e9;
    for (const SeenText& t : s.texts) highest = std::min(highest, t.top);
    for (const SeenBox& b : s.boxes)
        if (b.part != "frame") highest = std::min(highest, std::min(b.y, b.y + b.h));
    for (const SeenArea& a : s.areas) highest = std::min(highest, a.y);
    if (m.step->byline) return;
    m.count("texts");
    // Without titles the page's margin is the band above the graph; a title puts its own text
    // highest.
    if (highest > 16) m.fault("texts", "NOBYLINE: nothing is drawn in the top " + num(highest) + " px of the graph");
}

// Each curve of a plot with CURVELABEL is labelled (its group's value, or the text given), or
// a NOTE 990/73 says the graph is too crowded for its texts.
void checkCurveLabels(const StepModel& m, const Seen& s) {
    if (m.logged(990, 73)) return;
    for (const Plot& p : m.plots) {
        const Value* v = p.st->option("CURVELABEL");
        if (!v || p.family != Family::Points || p.x < 0 || p.y < 0 || p.group < 0 || p.drawnAs != "SERIESPLOT") continue;
        if (v->quoted) continue;
        const Data& d = *m.data;
        for (std::size_t pi : figurePlots(s, p)) {
            const SeenPlot& sp = s.plots[pi];
            const SeenAxis* ay = axisOf(s, sp.yAxis);
            const bool logY = ay && ay->kind == SeenAxis::Log;
            std::set<std::string> groups;
            for (std::size_t r = 0; r < d.rows(); ++r)
                if (!d.missing(p.group, r) && !d.missing(p.x, r) && !d.missing(p.y, r) && (!logY || d.number(p.y, r) > 0))
                    groups.insert(trim(d.shown(p.group, r)));
            // Only groups drawn in this plot (a BY group or a cell holds some of them).
            std::set<std::string> drawn;
            for (const SeenLayer& l : sp.layers)
                for (std::size_t k = 0; k < l.lineGroups.size(); ++k)
                    if (l.lineGroups[k] < l.groups.size()) drawn.insert(trim(l.groups[l.lineGroups[k]]));
            for (const std::string& g : groups) {
                if (!drawn.count(g)) continue;
                m.count("texts");
                const bool labelled = std::any_of(sp.texts.begin(), sp.texts.end(), [&](const SeenText& t) { return trim(t.text) == g; });
                if (!labelled) {
                    m.fault("texts", p.keyword + " CURVELABEL: the curve of \"" + g + "\" has no label, and no note says why");
                    return;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- notes

// Whether a legend is drawn with a border, or a background.
bool legendBox(const Seen& s, bool wantFill) {
    for (const SeenLegend& l : s.legends)
        for (const SeenBox& b : l.boxes) {
            if (b.w <= 40 && b.h <= 40) continue;
            if (wantFill ? b.fill : b.stroke) return true;
        }
    return false;
}

void checkNotDrawnNotes(const StepModel& m) {
    for (const minihost::LoggedMessage& msg : m.messages) {
        if (msg.set != 990 || (msg.number != 60 && msg.number != 61) || msg.inserts.size() < 2) continue;
        const std::string option = upperCase(trim(insertText(msg.inserts[0])));
        const std::string statement = upperCase(trim(insertText(msg.inserts[1])));
        std::optional<bool> shown;  // the picture shows what the note says is not drawn
        if (msg.number == 61) {
            // "statement DrawText is not drawn: its data values lie in no plot area"
            continue;
        }
        const std::string opt = option.substr(0, option.find('='));
        if (statement == "KEYLEGEND" && (opt == "NOBORDER" || opt == "BORDER" || opt == "OPAQUE" || opt == "NOOPAQUE")) {
            bool all = true, any = false;
            for (const Seen* f : m.figures) {
                if (f->legends.empty()) continue;
                any = true;
                const bool has = legendBox(*f, opt == "OPAQUE" || opt == "NOOPAQUE");
                const bool asked = opt == "BORDER" || opt == "OPAQUE";
                all = all && has == asked;
            }
            if (any) shown = all;
        } else if (opt == "GROUPORDER") {
            shown = groupOrderShown(m);
        } else if (statement == "INSET" && opt == "TEXTATTRS") {
            shown = insetLooksAsAsked(m);
        } else if (statement == "PANELBY" && opt == "HEADERATTRS") {
            shown = headersAsAsked(m, false);
        } else if (statement.find("AXISTABLE") != std::string::npos && opt == "LABEL") {
            continue;  // held by "texts"
        }
        if (!shown) continue;
        m.count("notes");
        if (*shown)
            m.fault("notes", "NOTE 990/60 says " + option + " of " + statement + " is not drawn, but the picture shows it");
    }
}

void checkDataValueNote(const StepModel& m, const std::vector<AnnoText>& annos) {
    if (!m.logged(990, 61)) return;
    std::vector<const AnnoText*> inData;
    for (const AnnoText& a : annos)
        if (a.xSpace == "DATAVALUE" && a.ySpace == "DATAVALUE" && !a.label.empty()) inData.push_back(&a);
    if (inData.empty()) return;
    for (const minihost::LoggedMessage& msg : m.messages) {
        if (msg.set != 990 || msg.number != 61 || msg.inserts.empty()) continue;
        if (upperCase(trim(insertText(msg.inserts[0]))) != "DRAWTEXT") continue;
        m.count("notes");
        bool all = true;
        for (const AnnoText* a : inData) {
            bool drawn = false;
            for (const Seen* f : m.figures)
                for (const SeenText& t : f->texts)
                    if (t.part == "annotation" && trim(t.text) == a->label) drawn = true;
            all = all && drawn;
        }
        if (all)
            m.fault("notes", "NOTE 990/61 says a DrawText in data values lies in no plot area, but every annotation text in data "
                             "values is drawn");
        return;
    }
}

}  // namespace

// The texts drawn for a plot statement in a figure.
std::vector<const SeenText*> plotTexts(const Seen& s, const Plot& p) {
    std::vector<const SeenText*> out;
    for (std::size_t pi : figurePlots(s, p))
        for (const SeenText& t : s.plots[pi].texts) out.push_back(&t);
    return out;
}

// The rows of a graph the figure shows: the cells of its page in a panel, else its rows.
std::vector<std::size_t> shownRows(const StepModel& m, const Graph& g) {
    if (!m.panel()) return g.rows;
    std::vector<std::size_t> rows;
    for (const Cell& c : g.cells) rows.insert(rows.end(), c.rows.begin(), c.rows.end());
    return rows;
}

// Whether no other statement of the step becomes the same kind of plot: the texts of the
// figure's plots of that kind are then this statement's.
bool alone(const StepModel& m, const Plot& p) {
    return std::count_if(m.plots.begin(), m.plots.end(), [&](const Plot& o) { return o.drawnAs == p.drawnAs; }) == 1;
}

void checkBoxLabels(const StepModel& m, const Plot& p, const Graph& g) {
    const Statement& st = *p.st;
    if (!alone(m, p)) return;
    if (p.family != Family::Box || !st.has("DATALABEL") || m.noted("DATALABEL", p.keyword)) return;
    if (!g.seen->labelsLeftOut.empty()) return;  // labels without room are left out, and said so
    const Data& d = *m.data;
    const Value* named = st.option("DATALABEL");
    const int labelColumn = named && !named->text.empty() && !named->quoted ? d.column(named->text) : p.response;
    if (labelColumn < 0 || p.response < 0) return;
    const std::vector<std::size_t> rows = shownRows(m, g);
    std::set<std::string> values;
    for (std::size_t r : rows) values.insert(trim(shownValue(m, labelColumn, r)));
    const TextLook want = m.noted("DATALABELATTRS", p.keyword) ? TextLook{} : textLookOf(st.option("DATALABELATTRS"));
    const std::vector<const SeenText*> texts = plotTexts(*g.seen, p);
    std::multiset<std::string> drawn;
    for (const SeenText* t : texts) {
        if (!t->label) continue;
        m.count("texts");
        drawn.insert(trim(t->text));
        if (!values.count(trim(t->text))) {
            m.fault("texts", p.keyword + " DATALABEL: the label \"" + t->text + "\" is no value of " + d.name(labelColumn) + " in the graph");
            return;
        }
        if (const std::string diff = lookDiffers(want, *t); !diff.empty()) {
            m.fault("texts", p.keyword + " DATALABELATTRS=: the label \"" + t->text + "\" is drawn in " + diff);
            return;
        }
    }
    // Outliers beyond doubt: one box per category, no weights, whiskers at 1.5 IQR, outliers
    // shown; a value more than 1.5 times the widest reading of the spread beyond the widest
    // reading of the quartiles is an outlier however the quartiles are read.
    if (st.has("NOOUTLIERS") || st.has("EXTREME") || st.has("WHISKERPCT") || st.has("FREQ") || st.has("WEIGHT") ||
        st.has("GROUP") || st.has("DISPLAY") || m.panel())
        return;
    std::map<std::string, std::vector<std::pair<double, std::size_t>>> boxes;
    for (std::size_t r : rows) {
        if (d.missing(p.response, r) || (p.category >= 0 && trim(shownValue(m, p.category, r)).empty())) continue;
        boxes[p.category >= 0 ? shownValue(m, p.category, r) : std::string()].push_back({d.number(p.response, r), r});
    }
    for (auto& [cat, values] : boxes) {
        if (values.size() < 5) continue;
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        // The lowest first and the highest third quartile any usual reading gives.
        const std::size_t low = (n + 1) / 4 >= 1 ? (n + 1) / 4 - 1 : 0, high = std::min(n - 1, (3 * (n + 1) + 3) / 4 - 1);
        const double q1 = values[low].first, q3 = values[high].first;
        const double reach = 1.5 * (q3 - q1);
        for (const auto& [v, r] : values) {
            if (v >= q1 - reach && v <= q3 + reach) continue;
            const std::string label = trim(shownValue(m, labelColumn, r));
            if (label.empty() || label == ".") continue;
            m.count("texts");
            if (!drawn.count(label)) {
                m.fault("texts", p.keyword + " DATALABEL: the outlier " + num(v) + " of \"" + cat + "\" has no label \"" + label + "\"");
                return;
            }
        }
    }
}

void checkHistogramCounts(const StepModel& m, const Plot& p, const Graph& g) {
    const Statement& st = *p.st;
    if (p.keyword != "HISTOGRAM" || st.word("DATALABEL") != "COUNT" || m.noted("DATALABEL", p.keyword)) return;
    if (st.has("FREQ") || st.has("WEIGHT") || st.has("GROUP") || p.response < 0 || !g.seen->labelsLeftOut.empty() || !alone(m, p)) return;
    const TextLook want = m.noted("DATALABELATTRS", p.keyword) ? TextLook{} : textLookOf(st.option("DATALABELATTRS"));
    double sum = 0;
    bool any = false;
    for (const SeenText* t : plotTexts(*g.seen, p)) {
        if (!t->label) continue;
        m.count("texts");
        any = true;
        const std::optional<double> n = numberIn(trim(t->text));
        if (!n || *n != std::floor(*n) || *n < 1) {
            m.fault("texts", "HISTOGRAM DATALABEL=COUNT: the label \"" + t->text + "\" is no count");
            return;
        }
        if (const std::string diff = lookDiffers(want, *t); !diff.empty()) {
            m.fault("texts", "HISTOGRAM DATALABELATTRS=: the label \"" + t->text + "\" is drawn in " + diff);
            return;
        }
        sum += *n;
    }
    double counted = 0;
    for (std::size_t r : shownRows(m, g))
        if (!m.data->missing(p.response, r)) ++counted;
    m.count("texts");
    if (counted > 0 && (!any || sum != counted))
        m.fault("texts", "HISTOGRAM DATALABEL=COUNT: the bins' labels add up to " + num(sum) + " where " + num(counted) + " values are counted");
}

void checkBlockLabel(const StepModel& m, const Plot& p, const Graph& g) {
    const Statement& st = *p.st;
    if (p.keyword != "BLOCK" || !st.has("LABEL") || st.has("NOLABEL") || m.noted("LABEL", p.keyword)) return;
    const std::string position = st.word("POSITION");
    if (position == "TOP" || position == "BOTTOM") return;  // in a margin, beside its row
    const Value* given = st.option("LABEL");
    std::string want = given && given->quoted ? trim(given->text) : std::string();
    if (want.empty()) {
        const int block = st.option("BLOCK") ? m.data->column(st.option("BLOCK")->text) : -1;
        if (block < 0) return;
        want = m.data->label(block).empty() ? m.data->name(block) : m.data->label(block);
    }
    if (want.empty()) return;
    const bool leftOut = std::any_of(g.seen->textsLeftOut.begin(), g.seen->textsLeftOut.end(),
                                     [&](const std::string& t) { return t.find(want) != std::string::npos; });
    if (leftOut) return;
    const TextLook look = m.noted("LABELATTRS", p.keyword) ? TextLook{} : textLookOf(st.option("LABELATTRS"));
    m.count("texts");
    for (const SeenText* t : plotTexts(*g.seen, p))
        if (trim(t->text) == want) {
            if (const std::string diff = lookDiffers(look, *t); !diff.empty())
                m.fault("texts", "BLOCK LABELATTRS=: the label \"" + want + "\" is drawn in " + diff);
            return;
        }
    m.fault("texts", "BLOCK LABEL: the label \"" + want + "\" is not drawn in the plot area");
}

void checkOptions(const StepModel& m, const std::filesystem::path& folder) {
    headersAsAsked(m, true);
    const std::vector<AnnoText> annos = annotationTexts(m, folder);
    checkAnnotations(m, annos);
    for (const Seen* f : m.figures) {
        checkLabels(m, *f);
        checkLegendTexts(m, *f);
        checkLegendLooks(m, *f);
        checkByLine(m, *f);
        checkCurveLabels(m, *f);
    }
    checkNotDrawnNotes(m);
    checkDataValueNote(m, annos);
    if (!m.graphsKnown) return;
    for (const Graph& g : m.graphs) {
        if (!g.seen) continue;
        checkInsets(m, g);
        for (const Plot& p : m.plots) {
            checkBoxLabels(m, p, g);
            checkHistogramCounts(m, p, g);
            checkBlockLabel(m, p, g);
        }
    }
}

}  // namespace expect
