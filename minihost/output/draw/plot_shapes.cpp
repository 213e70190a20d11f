#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_set>

#include "minihost/output/draw/draw_context.h"
#include "minihost/output/draw/colour_response.h"
#include "minihost/output/draw/error_bars.h"
#include "minihost/output/draw/fill_pattern.h"
#include "minihost/output/draw/parallel.h"
#include "minihost/data/table.h"
#include "minihost/output/render_record.h"

namespace minihost::output::draw {

// Rows of a text column indexed, and of columns added to scales, by one thread at least.
constexpr int64_t kRowsPerIndexPart = int64_t{1} << 16;
constexpr int64_t kRowsPerScalePart = int64_t{1} << 16;

using tmpl::Keyword;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

std::string upperText(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// ---------------------------------------------------------------- context

const DynamicValue* DrawContext::dynamic(std::string_view name) const {
    const DynamicValue* found = nullptr;
    for (const DynamicValue& d : dynamics_)
        if (d.hasValue() && tmpl::equalsIgnoreCase(d.name, name)) found = &d;  // the last wins
    return found;
}

std::optional<double> DrawContext::number(const Value& v) const {
    if (v.kind == ValueKind::Number) return v.number;
    if (v.kind == ValueKind::Identifier && v.dynamicRef) {
        const DynamicValue* d = dynamic(v.text);
        if (!d) return std::nullopt;
        if (d->type != 66) return d->number;
        char* end = nullptr;
        const double n = std::strtod(d->text.c_str(), &end);
        if (!d->text.empty() && end && *end == '\0') return n;
    }
    return std::nullopt;
}

std::optional<double> DrawContext::number(const Statement& s, std::string_view option) const {
    const Value* v = s.option(option);
    if (!v) return std::nullopt;
    auto n = number(*v);
    if (n && isMissing(*n)) return std::nullopt;
    return n;
}

std::string DrawContext::word(const Value* v) const {
    if (!v) return {};
    if (v->kind == ValueKind::Identifier && v->dynamicRef) {
        const DynamicValue* d = dynamic(v->text);
        if (!d) return {};
        return d->type == 66 ? d->text : numberText(d->number);
    }
    if (v->kind == ValueKind::List && !v->items.empty()) return word(&v->items.front().value);
    if (v->kind == ValueKind::Number) return numberText(v->number);
    return v->text;
}

int DrawContext::roleColumn(const Statement& s, std::string_view option) const {
    const Value* v = s.option(option);
    if (!v) return -1;
    if (v->kind == ValueKind::Eval) {
        // eval(sort(column, ...)) orders a column: the column itself gives the values.
        const tmpl::Expr* e = v->expression();
        if (e && e->kind == tmpl::ExprKind::Call && !e->args.empty() && e->args[0].kind == tmpl::ExprKind::Column)
            return table_.findColumn(e->args[0].text);
        if (e && e->kind == tmpl::ExprKind::Column) return table_.findColumn(e->text);
        return -1;
    }
    if (v->kind == ValueKind::Identifier || v->kind == ValueKind::NameLiteral || v->kind == ValueKind::String) {
        const std::string name = v->kind == ValueKind::Identifier ? word(v) : v->text;
        if (name.empty()) return -1;
        return table_.findColumn(name);
    }
    return -1;
}

bool DrawContext::numericColumn(int col) const {
    return col >= 0 && isNumericType(table_.columns[static_cast<std::size_t>(col)].type);
}

double DrawContext::cellNumber(int col, int64_t row) const { return NumberColumn(table_, col)(row); }

std::string DrawContext::cellText(int col, int64_t row) const {
    if (col < 0 || row >= table_.rows) return {};
    const TableColumn& c = table_.columns[static_cast<std::size_t>(col)];
    if (isNumericType(c.type)) {
        const double v = numericValue(table_.row(row) + c.offset, c.type, c.length);
        return isMissing(v) ? std::string() : numberText(v);
    }
    return textValue(table_.row(row) + c.offset, c.type, c.length);
}

bool DrawContext::cellMissing(int col, int64_t row) const {
    if (col < 0) return true;
    if (numericColumn(col)) return isMissing(cellNumber(col, row));
    return cellText(col, row).empty();
}

std::optional<std::string_view> DrawContext::textView(int col, int64_t row) const {
    if (col < 0 || row >= table_.rows) return std::nullopt;
    const TableColumn& c = table_.columns[static_cast<std::size_t>(col)];
    if (!isTextType(c.type)) return std::nullopt;
    return data::trimTrailingBlanks(std::string_view(table_.row(row) + c.offset, static_cast<std::size_t>(std::max(c.length, 0))));
}

int64_t DrawContext::rowsOf(int col) const {
    const std::optional<double> own = columnAttribute(col, kNobsAttribute);
    if (!own || !(*own >= 0) || *own >= static_cast<double>(table_.rows)) return table_.rows;
    return static_cast<int64_t>(*own);
}

const DrawContext::TextColumnIndex* DrawContext::textIndex(int col) const {
    if (col < 0 || static_cast<std::size_t>(col) >= table_.columns.size() ||
        !isTextType(table_.columns[static_cast<std::size_t>(col)].type))
        return nullptr;
    const std::lock_guard<std::mutex> lock(indexLock_);
    auto [it, fresh] = textIndexes_.try_emplace(col);
    if (!fresh) return it->second.get();
    auto index = std::make_unique<TextColumnIndex>();
    const int64_t rows = rowsOf(col);
    std::vector<uint16_t>& rowText = index->rowText;
    rowText.resize(static_cast<std::size_t>(rows), TextColumnIndex::kNoText);
    // Long columns are read in parts at once, each part numbering the texts in the order it
    // meets them; the parts' numbers are then mapped to the column's order of first appearance.
    const int parts = partsFor(rows, kRowsPerIndexPart);
    std::vector<TextIndex> found(static_cast<std::size_t>(parts));
    std::vector<char> full(static_cast<std::size_t>(parts), 0);
    inParts(0, rows, parts, [&](int part, int64_t from, int64_t to) {
        TextIndex texts;  // a part's own: the parts' indexes side by side would share cache lines
        for (int64_t r = from; r < to; ++r) {
            const std::string_view view = *textView(col, r);
            if (view.empty()) continue;
            const std::size_t k = texts.add(view);
            if (k >= TextColumnIndex::kNoText) {
                full[static_cast<std::size_t>(part)] = 1;
                return;
            }
            rowText[static_cast<std::size_t>(r)] = static_cast<uint16_t>(k);
        }
        found[static_cast<std::size_t>(part)] = std::move(texts);
    });
    if (std::find(full.begin(), full.end(), 1) != full.end()) return nullptr;  // it->second stays null
    TextIndex texts;
    std::vector<std::vector<uint16_t>> renumber(static_cast<std::size_t>(parts));
    bool same = true;
    for (std::size_t part = 0; part < found.size(); ++part) {
        for (const std::string& text : found[part].texts()) {
            const std::size_t k = texts.add(text);
            if (k >= TextColumnIndex::kNoText) return nullptr;
            same = same && k == renumber[part].size();
            renumber[part].push_back(static_cast<uint16_t>(k));
        }
    }
    if (!same)
        inParts(0, rows, parts, [&](int part, int64_t from, int64_t to) {
            const std::vector<uint16_t>& number = renumber[static_cast<std::size_t>(part)];
            for (int64_t r = from; r < to; ++r) {
                uint16_t& k = rowText[static_cast<std::size_t>(r)];
                if (k != TextColumnIndex::kNoText) k = number[k];
            }
        });
    index->texts = texts.texts();
    it->second = std::move(index);
    return it->second.get();
}

AxisValue DrawContext::cellAxis(int col, int64_t row) const {
    if (numericColumn(col)) return AxisValue::num(cellNumber(col, row));
    return AxisValue::cat(cellText(col, row));
}

std::optional<double> DrawContext::columnAttribute(int col, std::string_view name) const {
    if (col < 0) return std::nullopt;
    return attributeNumber(table_.columns[static_cast<std::size_t>(col)], name);
}

// ---------------------------------------------------------------- plots

const Statement* bandFit(const Statement& band, const std::vector<const Statement*>& siblings, std::string* limits) {
    const Value* ref = band.positional(0);
    if (!ref) return nullptr;
    for (const Statement* fit : siblings) {
        if (fit->keyword != Keyword::RegressionPlot && fit->keyword != Keyword::LoessPlot &&
            fit->keyword != Keyword::PBSplinePlot)
            continue;
        for (const char* opt : {"clm", "cli"}) {
            const Value* v = fit->option(opt);
            if (!v || !tmpl::equalsIgnoreCase(v->text, ref->text)) continue;
            if (limits) *limits = upperText(opt);
            return fit;
        }
    }
    return nullptr;
}

bool usesComputedColumns(const Statement& s) { return !computedColumns(s).empty() || s.keyword == Keyword::ModelBand; }

bool computedColumnsInTable(const DrawContext& ctx, const Statement& s, const std::vector<const Statement*>& siblings) {
    // A band draws the limits of the fit that names it (clm="name" or cli="name").
    if (s.keyword == Keyword::ModelBand) {
        const Statement* fit = bandFit(s, siblings);
        return fit && computedColumnsInTable(ctx, *fit, siblings);
    }
    const std::vector<ComputedColumn> columns = computedColumns(s);
    if (columns.empty()) return false;
    for (const ComputedColumn& c : columns)
        if (ctx.columnNamed(c.name) < 0) return false;
    return true;
}

namespace {

struct Builder {
    const DrawContext& ctx;
    const Statement& s;
    const std::vector<bool>& mask;
    StyleElement base;
    PlotShapes out;

    bool rowIn(int64_t r) const { return rowTaken(mask, r); }

    std::string columnTitle(int col) const {
        if (col < 0) return {};
        const TableColumn& c = ctx.table().columns[static_cast<std::size_t>(col)];
        return c.label.empty() ? c.name : c.label;
    }
    std::string legendLabel() const {
        if (const Value* v = s.option("legendlabel")) return ctx.word(v);
        if (const int y = ctx.roleColumn(s, "y"); y >= 0) return columnTitle(y);
        if (const Value* v = s.option("name")) return ctx.word(v);
        return std::string(s.info().name);
    }
    bool horizontal() const { return upperText(ctx.word(s.option("orient"))) == "HORIZONTAL"; }

    // Group order (first appearance) of a column over the rows taken; blank texts are no group.
    std::vector<std::string> groups(int col, bool useMask) const {
        if (col < 0) return {};
        if (const DrawContext::TextColumnIndex* index = ctx.textIndex(col)) {
            if (!useMask || mask.empty()) return index->texts;
            // The texts of the rows taken, in the order they first appear.
            std::vector<std::string> keys;
            std::vector<bool> seen(index->texts.size(), false);
            for (std::size_t r = 0; r < index->rowText.size(); ++r) {
                const uint16_t k = index->rowText[r];
                if (k == DrawContext::TextColumnIndex::kNoText || seen[k] || !rowIn(static_cast<int64_t>(r))) continue;
                seen[k] = true;
                keys.push_back(index->texts[k]);
            }
            return keys;
        }
        TextIndex keys;
        const int64_t rows = ctx.rowsOf(col);
        for (int64_t r = 0; r < rows; ++r) {
            if (useMask && !rowIn(r)) continue;
            if (auto view = ctx.textView(col, r)) {
                if (!view->empty()) keys.add(*view);
                continue;
            }
            if (ctx.cellMissing(col, r) && !ctx.numericColumn(col)) continue;
            keys.add(ctx.cellText(col, r));
        }
        return keys.texts();
    }
    StyleElement styleFor(const std::vector<std::string>& keys, const std::string& key, const Value* attrs,
                          bool fill = false) const {
        auto it = std::find(keys.begin(), keys.end(), key);
        StyleElement st = keys.empty() ? base : groupStyle(static_cast<std::size_t>(it - keys.begin()));
        if (!keys.empty()) st.thickness = base.thickness;
        // A group colour wins over a style element; explicit colours in a list still apply.
        if (keys.empty()) return applyAttrs(st, attrs, fill);
        if (attrs && attrs->kind == ValueKind::List) return applyAttrs(st, attrs, fill);
        return st;
    }
    void legendForGroups(const std::vector<std::string>& keys, LegendEntry::Kind kind, const Value* attrs, bool fill = false) {
        if (keys.empty()) {
            out.legend.push_back({kind, legendLabel(), applyAttrs(base, attrs, fill)});
            return;
        }
        for (const std::string& k : keys) out.legend.push_back({kind, k, styleFor(keys, k, attrs, fill)});
    }

    void points(std::string_view xOpt, std::string_view yOpt) {
        const int xc = ctx.roleColumn(s, xOpt), yc = ctx.roleColumn(s, yOpt);
        if (xc < 0 || yc < 0) return;
        out.xLabel = columnTitle(xc);
        out.yLabel = columnTitle(yc);
        out.categoryX = !ctx.numericColumn(xc);
        out.categoryY = !ctx.numericColumn(yc);
        MarkerLayer layer;
        layer.ctx = &ctx;
        layer.xColumn = xc;
        layer.yColumn = yc;
        layer.groupColumn = ctx.roleColumn(s, "group");
        layer.groupKeys = groups(layer.groupColumn, false);
        const Value* attrs = s.option("markerattrs");
        // Rows of a group the keys lack (blank texts) take the next colour.
        for (std::size_t k = 0; k <= layer.groupKeys.size(); ++k) {
            layer.styles.push_back(styleFor(layer.groupKeys, k < layer.groupKeys.size() ? layer.groupKeys[k] : std::string(), attrs));
            if (layer.groupKeys.empty()) break;
        }
        layer.filled = upperText(ctx.word(s.option("filledoutlinedmarkers"))) == "TRUE";
        if (s.keyword == Keyword::BubblePlot) {
            layer.sizeColumn = ctx.roleColumn(s, "size");
            if (layer.sizeColumn < 0) return;
            for (int64_t r = 0; r < ctx.table().rows; ++r)
                if (!ctx.cellMissing(layer.sizeColumn, r))
                    layer.sizeMax = std::max(layer.sizeMax, std::fabs(ctx.cellNumber(layer.sizeColumn, r)));
            for (StyleElement& st : layer.styles) st.symbol = "circle";
            layer.opacity = 0.6;
            layer.filled = true;
        }
        layer.labelColumn = ctx.roleColumn(s, "datalabel");
        out.markerLayers.push_back(std::move(layer));
        legendForGroups(out.markerLayers.back().groupKeys, LegendEntry::MarkerSwatch, attrs);
    }

    // Lines through (x, y) per group: series, step and fit-like lines.
    void lines(int xc, int yc, int gc, const Value* attrs, bool step, bool sortByX, const char* cls) {
        if (xc < 0 || yc < 0) return;
        const auto keys = groups(gc, false);
        std::vector<std::string> order = keys.empty() ? std::vector<std::string>{""} : keys;
        const int64_t rows = std::min(ctx.rowsOf(xc), ctx.rowsOf(yc));
        for (const std::string& key : order) {
            std::vector<std::pair<AxisValue, AxisValue>> pts;
            for (int64_t r = 0; r < rows; ++r) {
                if (!rowIn(r) || ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
                if (gc >= 0 && ctx.cellText(gc, r) != key) continue;
                pts.push_back({ctx.cellAxis(xc, r), ctx.cellAxis(yc, r)});
            }
            if (sortByX && ctx.numericColumn(xc))
                std::stable_sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first.number < b.first.number; });
            if (step && pts.size() > 1) {
                std::vector<std::pair<AxisValue, AxisValue>> stepped;
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    if (i > 0) stepped.push_back({pts[i].first, pts[i - 1].second});
                    stepped.push_back(pts[i]);
                }
                pts = std::move(stepped);
            }
            if (pts.empty()) continue;
            Shape line;
            line.kind = Shape::Line;
            line.points = std::move(pts);
            line.style = styleFor(keys, key, attrs);
            line.cssClass = cls;
            out.shapes.push_back(std::move(line));
        }
        legendForGroups(keys, LegendEntry::LineSwatch, attrs);
    }

    // Series and steps: lines read from the columns when drawn.
    void lineLayer(int xc, int yc, int gc, const Value* attrs, bool step) {
        if (xc < 0 || yc < 0) return;
        LineLayer layer;
        layer.ctx = &ctx;
        layer.xColumn = xc;
        layer.yColumn = yc;
        layer.groupColumn = gc;
        layer.groupKeys = groups(gc, false);
        layer.step = step;
        for (std::size_t k = 0; k <= layer.groupKeys.size(); ++k) {
            layer.styles.push_back(styleFor(layer.groupKeys, k < layer.groupKeys.size() ? layer.groupKeys[k] : std::string(), attrs));
            if (layer.groupKeys.empty()) break;
        }
        out.lineLayers.push_back(std::move(layer));
        legendForGroups(out.lineLayers.back().groupKeys, LegendEntry::LineSwatch, attrs);
    }

    // display=(markers) puts a marker on every point of a line or needle plot; the legend keeps
    // the lines.
    void displayedMarkers() {
        const Value* d = s.option("display");
        if (d == nullptr || upperText(tmpl::toText(*d)).find("MARKERS") == std::string::npos) return;
        const std::size_t legendSize = out.legend.size();
        if (horizontal()) points("y", "x");
        else points("x", "y");
        out.legend.resize(legendSize);
    }

    void needles() {
        const int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y");
        if (xc < 0 || yc < 0) return;
        out.xLabel = columnTitle(xc);
        out.yLabel = columnTitle(yc);
        out.categoryX = !ctx.numericColumn(xc);
        const std::size_t before = out.lineLayers.size();
        lineLayer(xc, yc, ctx.roleColumn(s, "group"), s.option("lineattrs"), false);
        if (out.lineLayers.size() > before) out.lineLayers.back().needleBase = ctx.number(s, "baseline").value_or(0);
        out.zeroOnY = true;
    }

    // Bars: category -> (group -> value), stacked or clustered.
    void bars(bool parm) {
        const int cc = ctx.roleColumn(s, s.option("category") ? "category" : "x");
        if (cc < 0) return;
        const int yc = ctx.roleColumn(s, parm ? "y" : "response");
        const int yc2 = yc >= 0 ? yc : (parm ? -1 : ctx.roleColumn(s, "y"));
        if (parm && yc2 < 0) return;
        const int gc = ctx.roleColumn(s, "group");
        const int fc = ctx.roleColumn(s, "freq");
        const bool horiz = horizontal();
        const bool cluster = upperText(ctx.word(s.option("groupdisplay"))) == "CLUSTER";
        const auto keys = groups(gc, false);
        std::vector<std::string> cats;
        std::map<std::pair<std::string, std::string>, double> sums, weights;
        // stat=mean: the mean response of a bar; otherwise the sum (the count without a response).
        const bool mean = yc2 >= 0 && upperText(ctx.word(s.option("stat"))) == "MEAN";
        // Limits of bars given by parameters: (lower, upper) of each bar's row.
        const auto [lowerCol, upperCol] = parm ? errorColumns(ctx, s, "errorlower", "errorupper") : std::pair{-1, -1};
        std::map<std::pair<std::string, std::string>, std::pair<double, double>> limits;
        // A colour response: each bar's sum and count of the column (its colour the mean, or the
        // sum under colorstat=sum).
        const int colourCol = colourResponseColumn(ctx, s);
        std::map<std::pair<std::string, std::string>, std::pair<double, double>> colours;
        for (int64_t r = 0; r < ctx.table().rows; ++r) {
            if (!rowIn(r) || ctx.cellMissing(cc, r)) continue;
            double v = 1;
            if (yc2 >= 0) {
                if (ctx.cellMissing(yc2, r)) continue;
                v = ctx.cellNumber(yc2, r);
            }
            if (fc >= 0 && !ctx.cellMissing(fc, r)) v *= ctx.cellNumber(fc, r);
            const std::string c = ctx.cellText(cc, r);
            if (std::find(cats.begin(), cats.end(), c) == cats.end()) cats.push_back(c);
            const std::pair<std::string, std::string> key{c, gc >= 0 ? ctx.cellText(gc, r) : ""};
            sums[key] += v;
            if (colourCol >= 0 && !ctx.cellMissing(colourCol, r)) {
                colours[key].first += ctx.cellNumber(colourCol, r);
                colours[key].second += 1;
            }
            if (lowerCol >= 0 || upperCol >= 0)
                limits[key] = {lowerCol >= 0 ? ctx.cellNumber(lowerCol, r) : missingDouble(),
                               upperCol >= 0 ? ctx.cellNumber(upperCol, r) : missingDouble()};
            weights[key] += fc >= 0 && !ctx.cellMissing(fc, r) ? ctx.cellNumber(fc, r) : 1;
        }
        const bool colourSum = upperText(ctx.word(s.option("colorstat"))) == "SUM";
        for (auto& [key, c] : colours) c.first = colourSum ? c.first : c.first / c.second;
        ColourRamp ramp;
        ramp.colours = rampColours(ctx, s, false);
        // Bars given by parameters share one range over every row (each panel the same).
        if (parm && colourCol >= 0)
            for (int64_t r = 0; r < ctx.table().rows; ++r) ramp.add(ctx.cellNumber(colourCol, r));
        else
            for (const auto& [key, c] : colours) ramp.add(c.first);
        const double width = std::clamp(ctx.number(s, "barwidth").value_or(0.8), 0.05, 1.0);
        const Value* attrs = s.option("fillattrs");
        const std::string labelType = upperText(ctx.word(s.option("datalabeltype")));
        const bool labels = (s.option("datalabeltype") && labelType != "NONE") ||
                            upperText(ctx.word(s.option("datalabel"))) == "TRUE";
        const std::vector<std::string> gl = keys.empty() ? std::vector<std::string>{""} : keys;
        for (const std::string& c : cats) {
            double stack = 0;
            for (std::size_t g = 0; g < gl.size(); ++g) {
                auto it = sums.find({c, gl[g]});
                if (it == sums.end()) continue;
                if (mean) it->second = weights[it->first] > 0 ? it->second / weights[it->first] : 0;
                double lo = 0, hi = it->second;
                double left = -width / 2, right = width / 2;
                if (cluster && gl.size() > 1) {
                    const double w = width / static_cast<double>(gl.size());
                    left = -width / 2 + w * static_cast<double>(g);
                    right = left + w;
                } else if (gl.size() > 1) {
                    lo = stack;
                    hi = stack + it->second;
                    stack = hi;
                }
                Shape bar;
                bar.kind = Shape::Rect;
                AxisValue c0 = AxisValue::cat(c, left), c1 = AxisValue::cat(c, right);
                if (horiz) bar.points = {{AxisValue::num(lo), c0}, {AxisValue::num(hi), c1}};
                else bar.points = {{c0, AxisValue::num(lo)}, {c1, AxisValue::num(hi)}};
                StyleElement st = styleFor(keys, gl[g], attrs, true);
                if (auto c = colours.find(it->first); c != colours.end()) st.fill = ramp.at(c->second.first);
                bar.style = st;
                bar.cssClass = "bar";
                out.shapes.push_back(std::move(bar));
                if (auto l = limits.find(it->first); l != limits.end())
                    addErrorBars(out, errorBarLook(ctx, s, keys.empty() ? *styleElement("GraphError") : st),
                                 AxisValue::cat(c, (left + right) / 2), hi, l->second.first, l->second.second, horiz);
                if (labels) {
                    // The value just beyond the bar's end.
                    Shape t;
                    t.kind = Shape::Text;
                    const AxisValue mid = AxisValue::cat(c, (left + right) / 2), end = AxisValue::num(hi);
                    t.points = {horiz ? std::make_pair(end, mid) : std::make_pair(mid, end)};
                    t.text = numberText(it->second);
                    t.style = *styleElement("GraphDataText");
                    t.markerSize = horiz ? 0 : -6;
                    if (horiz) t.anchor = Anchor::Start;
                    t.cssClass = "datalabel";
                    out.shapes.push_back(std::move(t));
                }
            }
        }
        (horiz ? out.zeroOnX : out.zeroOnY) = true;
        (horiz ? out.categoryY : out.categoryX) = true;
        const std::string catTitle = columnTitle(cc);
        const std::string valueTitle = yc2 >= 0 ? columnTitle(yc2) : "Frequency";
        out.xLabel = horiz ? valueTitle : catTitle;
        out.yLabel = horiz ? catTitle : valueTitle;
        if (colourCol >= 0 && ramp.any) out.legend.push_back(ramp.legend());
        else legendForGroups(keys, LegendEntry::FillSwatch, attrs, true);
    }

    // The analysed data column: X=, or the first positional value of histograms and density plots.
    int analysedColumn() const {
        if (const int x = ctx.roleColumn(s, "x"); x >= 0) return x;
        const Value* v = s.positional(0);
        if (v && (v->kind == ValueKind::Identifier || v->kind == ValueKind::NameLiteral))
            return ctx.columnNamed(v->kind == ValueKind::Identifier ? ctx.word(v) : v->text);
        return -1;
    }

    int computed(const std::string& role) const {
        for (const ComputedColumn& c : computedColumns(s))
            if (c.role == role) return ctx.columnNamed(c.name);
        return -1;
    }

    void histogram() {
        const int xc = computed("X"), yc = computed("Y"), gc = computed("GP");
        if (xc < 0 || yc < 0) return;
        std::vector<double> mids;
        for (int64_t r = 0; r < ctx.table().rows; ++r)
            if (rowIn(r) && !ctx.cellMissing(xc, r)) mids.push_back(ctx.cellNumber(xc, r));
        std::vector<double> sorted = mids;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        double width = ctx.number(s, "binwidth").value_or(0);
        if (!(width > 0)) {
            width = 0;
            for (std::size_t i = 1; i < sorted.size(); ++i)
                if (width == 0 || sorted[i] - sorted[i - 1] < width) width = sorted[i] - sorted[i - 1];
            if (!(width > 0)) width = 1;
        }
        const auto keys = groups(gc, false);
        const Value* attrs = s.option("fillattrs");
        for (int64_t r = 0; r < ctx.table().rows; ++r) {
            if (!rowIn(r) || ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
            const double m = ctx.cellNumber(xc, r), h = ctx.cellNumber(yc, r);
            Shape bar;
            bar.kind = Shape::Rect;
            bar.points = {{AxisValue::num(m - width / 2), AxisValue::num(0)}, {AxisValue::num(m + width / 2), AxisValue::num(h)}};
            bar.style = styleFor(keys, gc >= 0 ? ctx.cellText(gc, r) : "", attrs, true);
            if (!keys.empty()) bar.opacity = 0.6;
            bar.cssClass = "bin";
            out.shapes.push_back(std::move(bar));
        }
        out.zeroOnY = true;
        out.xLabel = columnTitle(analysedColumn());
        const std::string scale = upperText(ctx.word(s.option("scale")));
        out.yLabel = scale == "COUNT" ? "Count" : scale == "PROPORTION" ? "Proportion" : scale == "DENSITY" ? "Density" : "Percent";
        legendForGroups(keys, LegendEntry::FillSwatch, attrs, true);
    }

    void boxes() {
        const int st = computed("ST"), yc = computed("Y"), xc = computed("X"), gc = computed("GP");
        if (st < 0 || yc < 0) return;
        const bool horiz = horizontal();
        const auto keys = groups(gc, false);
        struct Box {
            std::string cat, group;
            std::map<std::string, double> stats;
            std::vector<std::pair<double, bool>> outliers;  // value, far out
        };
        std::vector<Box> boxes;
        for (int64_t r = 0; r < ctx.table().rows; ++r) {
            if (!rowIn(r)) continue;
            std::string status = ctx.cellText(st, r);
            if (status.empty() || ctx.cellMissing(yc, r)) continue;
            const std::string cat = xc >= 0 ? ctx.cellText(xc, r) : std::string();
            const std::string grp = gc >= 0 ? ctx.cellText(gc, r) : std::string();
            auto it = std::find_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.cat == cat && b.group == grp; });
            if (it == boxes.end()) it = boxes.insert(boxes.end(), Box{cat, grp, {}, {}});
            const double v = ctx.cellNumber(yc, r);
            // Outliers: a status led by a blank (as computed) or reading OUTLIER or FAROUT (as
            // merged from panels); FAROUT marks the far-out ones.
            const std::string kind = upperText(status);
            if (status[0] == ' ' || kind.rfind("OUTLIER", 0) == 0 || kind.rfind("FAROUT", 0) == 0)
                it->outliers.push_back({v, kind.find("FAROUT") != std::string::npos});
            else it->stats[kind] = v;
        }
        const std::string only = ctx.roleColumn(s, "y") >= 0 ? columnTitle(ctx.roleColumn(s, "y")) : "";
        const double width = std::clamp(ctx.number(s, "boxwidth").value_or(0.6), 0.05, 1.0);
        const std::size_t ng = std::max<std::size_t>(keys.size(), 1);
        const Value* attrs = s.option("fillattrs");
        for (const Box& b : boxes) {
            auto get = [&](const char* k) -> std::optional<double> {
                auto it = b.stats.find(k);
                if (it == b.stats.end() || isMissing(it->second)) return std::nullopt;
                return it->second;
            };
            const auto q1 = get("Q1"), q3 = get("Q3"), med = get("MEDIAN"), mean = get("MEAN"), lo = get("MIN"), hi = get("MAX");
            if (!q1 || !q3) continue;
            const std::size_t g = keys.empty() ? 0 : static_cast<std::size_t>(std::find(keys.begin(), keys.end(), b.group) - keys.begin());
            const double slot = width / static_cast<double>(ng);
            const double centre = -width / 2 + slot * (static_cast<double>(g) + 0.5);
            const double half = slot * 0.4;
            const std::string cat = xc >= 0 ? b.cat : only;
            auto at = [&](double off, double v) {
                AxisValue c = AxisValue::cat(cat, centre + off), n = AxisValue::num(v);
                return horiz ? std::make_pair(n, c) : std::make_pair(c, n);
            };
            StyleElement style = styleFor(keys, b.group, attrs, true);
            Shape body;
            body.kind = Shape::Rect;
            body.points = {at(-half, *q1), at(half, *q3)};
            body.style = style;
            body.opacity = keys.empty() ? 0.8 : 0.7;
            body.cssClass = "box";
            out.shapes.push_back(body);
            auto line = [&](std::pair<AxisValue, AxisValue> a, std::pair<AxisValue, AxisValue> z, const char* cls) {
                Shape l;
                l.kind = Shape::Line;
                l.points = {a, z};
                l.style = style;
                l.style.thickness = 1;
                l.cssClass = cls;
                out.shapes.push_back(std::move(l));
            };
            if (med) line(at(-half, *med), at(half, *med), "box-median");
            if (lo) {
                line(at(0, *lo), at(0, *q1), "box-whisker");
                line(at(-half / 2, *lo), at(half / 2, *lo), "box-whisker");
            }
            if (hi) {
                line(at(0, *q3), at(0, *hi), "box-whisker");
                line(at(-half / 2, *hi), at(half / 2, *hi), "box-whisker");
            }
            if (mean) {
                Shape m;
                m.kind = Shape::Marker;
                m.points = {at(0, *mean)};
                m.style = style;
                m.style.symbol = "diamond";
                m.filled = false;
                m.cssClass = "box-mean";
                out.shapes.push_back(std::move(m));
            }
            for (const auto& [v, far] : b.outliers) {
                Shape m;
                m.kind = Shape::Marker;
                m.points = {at(0, v)};
                m.style = style;
                m.style.symbol = far ? "asterisk" : "circle";
                m.filled = false;
                m.cssClass = "box-outlier";
                out.shapes.push_back(std::move(m));
            }
        }
        (horiz ? out.categoryY : out.categoryX) = true;
        const int cc = ctx.roleColumn(s, s.option("category") ? "category" : "x");
        (horiz ? out.yLabel : out.xLabel) = columnTitle(cc);
        (horiz ? out.xLabel : out.yLabel) = only;
        legendForGroups(keys, LegendEntry::FillSwatch, attrs, true);
    }

    void computedLine(const char* cls, bool closed) {
        const int xc = computed("X"), yc = computed("Y"), gc = computed("GP");
        if (xc < 0 || yc < 0) return;
        const std::size_t before = out.shapes.size();
        lines(xc, yc, gc, s.option("lineattrs"), false, !closed, cls);
        for (std::size_t i = before; i < out.shapes.size(); ++i)
            if (closed && !out.shapes[i].points.empty()) out.shapes[i].points.push_back(out.shapes[i].points.front());
        const int dx = analysedColumn(), dy = ctx.roleColumn(s, "y");
        out.xLabel = columnTitle(dx);
        if (dy >= 0) out.yLabel = columnTitle(dy);
    }

    // Ellipses as areas: a closed outline (OutLineAttrs=) and a fill (FillAttrs=) as Display= asks
    // (the outline alone by default), each group in its colours, DataTransparency= on both.
    void ellipse() {
        const int xc = computed("X"), yc = computed("Y"), gc = computed("GP");
        if (xc < 0 || yc < 0) return;
        const auto words = displayWords(s.option("display") ? tmpl::toText(*s.option("display")) : "");
        auto shows = [&](const char* w) { return std::find(words.begin(), words.end(), w) != words.end(); };
        const bool all = shows("ALL");
        const bool fill = all || shows("FILL"), pattern = all || shows("FILLPATTERN");
        const bool outline = words.empty() || all || shows("OUTLINE") || shows("LINE");
        // The pattern: FillPatternAttrs=(... pattern=name); right-slanted lines by default.
        std::string patternName = "R1";
        const Value* patternAttrs = s.option("fillpatternattrs");
        if (patternAttrs && patternAttrs->kind == ValueKind::List)
            for (const tmpl::Item& item : patternAttrs->items)
                if (item.isOption() && tmpl::equalsIgnoreCase(item.name, "pattern")) patternName = ctx.word(&item.value);
        const double opacity = 1 - std::clamp(ctx.number(s, "datatransparency").value_or(0), 0.0, 1.0);
        const Value* lineAttrs = s.option("outlineattrs") ? s.option("outlineattrs") : s.option("lineattrs");
        const Value* fillAttrs = s.option("fillattrs");
        const auto keys = groups(gc, false);
        for (const std::string& key : keys.empty() ? std::vector<std::string>{""} : keys) {
            std::vector<std::pair<AxisValue, AxisValue>> pts;
            for (int64_t r = 0; r < ctx.table().rows; ++r) {
                if (!rowIn(r) || ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
                if (gc >= 0 && ctx.cellText(gc, r) != key) continue;
                pts.push_back({ctx.cellAxis(xc, r), ctx.cellAxis(yc, r)});
            }
            if (pts.size() < 2) continue;
            pts.push_back(pts.front());
            auto area = [&](StyleElement style, std::string patternShown, const char* cls) {
                Shape a;
                a.kind = Shape::Area;
                a.points = pts;
                a.style = std::move(style);
                a.outlined = false;
                a.opacity = opacity;
                a.pattern = std::move(patternShown);
                a.cssClass = cls;
                out.shapes.push_back(std::move(a));
            };
            if (fill) area(styleFor(keys, key, fillAttrs, true), "", "ellipse-fill");
            if (pattern) area(applyAttrs(styleFor(keys, key, lineAttrs), patternAttrs), patternName, "ellipse-pattern");
            if (outline) {
                Shape l;
                l.kind = Shape::Line;
                l.points = std::move(pts);
                l.style = styleFor(keys, key, lineAttrs);
                l.opacity = opacity;
                l.cssClass = "ellipse";
                out.shapes.push_back(std::move(l));
            }
        }
        legendForGroups(keys, outline ? LegendEntry::LineSwatch : LegendEntry::FillSwatch, outline ? lineAttrs : fillAttrs, !outline);
        out.xLabel = columnTitle(ctx.roleColumn(s, "x"));
        out.yLabel = columnTitle(ctx.roleColumn(s, "y"));
    }

    void band(int xc, int lc, int uc, int gc, bool outline, const Value* fillAttrs, const Value* lineAttrs,
              std::optional<double> lowConst, std::optional<double> highConst, bool horiz) {
        if (xc < 0 || (lc < 0 && !lowConst) || (uc < 0 && !highConst)) return;
        const auto keys = groups(gc, false);
        const std::vector<std::string> order = keys.empty() ? std::vector<std::string>{""} : keys;
        const int64_t rowCount = ctx.rowsOf(xc);
        for (const std::string& key : order) {
            std::vector<std::tuple<AxisValue, double, double>> rows;
            for (int64_t r = 0; r < rowCount; ++r) {
                if (!rowIn(r) || ctx.cellMissing(xc, r)) continue;
                if (gc >= 0 && ctx.cellText(gc, r) != key) continue;
                const double lo = lc >= 0 ? ctx.cellNumber(lc, r) : *lowConst;
                const double hi = uc >= 0 ? ctx.cellNumber(uc, r) : *highConst;
                if (isMissing(lo) || isMissing(hi)) continue;
                rows.emplace_back(ctx.cellAxis(xc, r), lo, hi);
            }
            if (ctx.numericColumn(xc))
                std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return std::get<0>(a).number < std::get<0>(b).number; });
            if (rows.empty()) continue;
            auto pt = [&](const AxisValue& x, double v) {
                return horiz ? std::make_pair(AxisValue::num(v), x) : std::make_pair(x, AxisValue::num(v));
            };
            if (outline) {
                StyleElement st = applyAttrs(base, lineAttrs);
                for (int side = 0; side < 2; ++side) {
                    Shape l;
                    l.kind = Shape::Line;
                    for (const auto& [x, lo, hi] : rows) l.points.push_back(pt(x, side == 0 ? lo : hi));
                    l.style = st;
                    l.cssClass = "band-limit";
                    out.shapes.push_back(std::move(l));
                }
            } else {
                Shape a;
                a.kind = Shape::Area;
                for (const auto& [x, lo, hi] : rows) a.points.push_back(pt(x, hi));
                for (auto it = rows.rbegin(); it != rows.rend(); ++it) a.points.push_back(pt(std::get<0>(*it), std::get<1>(*it)));
                a.style = keys.empty() ? applyAttrs(base, fillAttrs, true) : styleFor(keys, key, fillAttrs, true);
                a.outlined = false;
                a.opacity = keys.empty() ? 1 : 0.4;
                a.cssClass = "band";
                out.shapes.push_back(std::move(a));
            }
        }
        StyleElement legendStyle = outline ? applyAttrs(base, lineAttrs) : applyAttrs(base, fillAttrs, true);
        out.legend.push_back({outline ? LegendEntry::LineSwatch : LegendEntry::FillSwatch, legendLabel(), legendStyle});
    }

    bool displayOutlineOnly() const {
        const Value* d = s.option("display");
        if (!d) return false;
        std::string all = upperText(tmpl::toText(*d));
        return all.find("OUTLINE") != std::string::npos && all.find("FILL") == std::string::npos;
    }

    void modelBand(const std::vector<const Statement*>& siblings) {
        std::string kind;
        if (const Statement* fit = bandFit(s, siblings, &kind)) {
            int xc = -1, lc = -1, uc = -1, gc = -1;
            for (const ComputedColumn& c : computedColumns(*fit)) {
                const int k = ctx.columnNamed(c.name);
                if (c.role == "X") xc = k;
                if (c.role == kind + "LL") lc = k;
                if (c.role == kind + "LU") uc = k;
                if (c.role == "GP") gc = k;
            }
            band(xc, lc, uc, gc, displayOutlineOnly(), s.option("fillattrs"), s.option("outlineattrs"), std::nullopt,
                 std::nullopt, false);
        }
    }

    void bandPlot() {
        const bool horiz = !s.option("x") && s.option("y");
        const int xc = ctx.roleColumn(s, horiz ? "y" : "x");
        const int lc = ctx.roleColumn(s, "limitlower"), uc = ctx.roleColumn(s, "limitupper");
        band(xc, lc, uc, ctx.roleColumn(s, "group"), displayOutlineOnly(), s.option("fillattrs"),
             s.option("outlineattrs"), lc < 0 ? ctx.number(s, "limitlower") : std::nullopt,
             uc < 0 ? ctx.number(s, "limitupper") : std::nullopt, horiz);
        out.xLabel = columnTitle(xc);
    }

    void referenceLines() {
        for (const char* axis : {"x", "y"}) {
            const Value* v = s.option(axis);
            if (!v) continue;
            std::vector<AxisValue> values;
            const int col = ctx.roleColumn(s, axis);
            if (col >= 0) {
                for (int64_t r = 0; r < ctx.table().rows; ++r)
                    if (rowIn(r) && !ctx.cellMissing(col, r)) values.push_back(ctx.cellAxis(col, r));
            } else if (auto n = ctx.number(*v)) {
                values.push_back(AxisValue::num(*n));
            } else if (v->kind == ValueKind::String) {
                values.push_back(AxisValue::cat(v->text));
            }
            StyleElement st = applyAttrs(*styleElement("GraphReference"), s.option("lineattrs"));
            const std::string label = ctx.word(s.option("curvelabel"));
            for (const AxisValue& a : values) {
                Shape l;
                l.text = label;
                l.kind = axis[0] == 'x' ? Shape::RefX : Shape::RefY;
                l.points = {{a, a}};
                l.style = st;
                l.cssClass = "refline";
                out.shapes.push_back(std::move(l));
            }
        }
    }

    // The smallest gap between distinct values of a numeric column (1 without two values).
    double smallestGap(int col, bool rowsTaken = true) const {
        std::vector<double> v;
        for (int64_t r = 0; r < ctx.table().rows; ++r)
            if ((!rowsTaken || rowIn(r)) && !ctx.cellMissing(col, r)) v.push_back(ctx.cellNumber(col, r));
        std::sort(v.begin(), v.end());
        double gap = 0;
        for (std::size_t i = 1; i < v.size(); ++i)
            if (v[i] > v[i - 1] && (gap == 0 || v[i] - v[i - 1] < gap)) gap = v[i] - v[i - 1];
        return gap > 0 ? gap : 1;
    }

    // Cells of a grid given by the data: one per row at (x, y), as wide as the closest values.
    void heatMapParm() {
        const int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y"), cr = ctx.roleColumn(s, "colorresponse");
        if (xc < 0 || yc < 0 || cr < 0 || !ctx.numericColumn(xc) || !ctx.numericColumn(yc) || !ctx.numericColumn(cr)) return;
        heatCells(xc, yc, cr, smallestGap(xc), smallestGap(yc));
        out.xLabel = columnTitle(xc);
        out.yLabel = columnTitle(yc);
    }

    // The ellipse of semimajor=, semiminor=, slope= (of the major axis) around xorigin=, yorigin=.
    void ellipseParm() {
        const auto a = ctx.number(s, "semimajor"), b = ctx.number(s, "semiminor");
        if (!a || !b) return;
        const double x0 = ctx.number(s, "xorigin").value_or(0), y0 = ctx.number(s, "yorigin").value_or(0);
        const double angle = std::atan(ctx.number(s, "slope").value_or(0));
        Shape l;
        l.kind = Shape::Line;
        for (int k = 0; k <= 72; ++k) {
            const double t = k * 2 * M_PI / 72;
            l.points.push_back({AxisValue::num(x0 + *a * std::cos(t) * std::cos(angle) - *b * std::sin(t) * std::sin(angle)),
                                AxisValue::num(y0 + *a * std::cos(t) * std::sin(angle) + *b * std::sin(t) * std::cos(angle))});
        }
        l.style = applyAttrs(base, s.option("outlineattrs"));
        out.shapes.push_back(std::move(l));
        out.legend.push_back({LegendEntry::LineSwatch, legendLabel(), applyAttrs(base, s.option("outlineattrs"))});
    }

    void heatMap() {
        const int xc = computed("X"), yc = computed("Y"), cr = computed("CR");
        if (xc < 0 || yc < 0 || cr < 0) return;
        heatCells(xc, yc, cr, binIncrement(cr, xc, "XBIN_INCREMENT", "xbinsize"),
                  binIncrement(cr, yc, "YBIN_INCREMENT", "ybinsize"));
        out.xLabel = columnTitle(ctx.roleColumn(s, "x"));
        out.yLabel = columnTitle(ctx.roleColumn(s, "y"));
    }

    // The bin width along one axis: the count column's increment, else the bin size the template
    // gives, else the closest two bin centres of the whole graph (tables merged per panel carry no
    // column attributes; the cells of every panel have the one size).
    double binIncrement(int cr, int centres, const char* attribute, const char* option) const {
        if (auto a = ctx.columnAttribute(cr, attribute); a && *a > 0) return *a;
        if (auto n = ctx.number(s, option); n && *n > 0) return *n;
        return smallestGap(centres, false);
    }

    void heatCells(int xc, int yc, int cr, double dx, double dy) {
        ColourRamp ramp;
        // Binned counts take the count ramp; a colour response of the template the response ramp.
        ramp.colours = rampColours(ctx, s, s.keyword == Keyword::HeatMap && !s.option("colorresponse"));
        for (int64_t r = 0; r < ctx.table().rows; ++r) ramp.add(ctx.cellNumber(cr, r));
        for (int64_t r = 0; r < ctx.table().rows; ++r) {
            if (!rowIn(r) || ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r) || ctx.cellMissing(cr, r)) continue;
            const double x = ctx.cellNumber(xc, r), y = ctx.cellNumber(yc, r);
            Shape cell;
            cell.kind = Shape::Rect;
            cell.points = {{AxisValue::num(x - dx / 2), AxisValue::num(y - dy / 2)}, {AxisValue::num(x + dx / 2), AxisValue::num(y + dy / 2)}};
            cell.style.fill = ramp.high > ramp.low ? ramp.at(ctx.cellNumber(cr, r)) : ramp.colours.back();
            cell.outlined = false;
            cell.cssClass = "heat";
            out.shapes.push_back(std::move(cell));
        }
        if (ramp.any) out.legend.push_back(ramp.legend());
    }

    void highLow() {
        const int xc = ctx.roleColumn(s, s.option("x") ? "x" : "y");
        const int hc = ctx.roleColumn(s, "high"), lc = ctx.roleColumn(s, "low");
        if (xc < 0 || hc < 0 || lc < 0) return;
        const bool horiz = !s.option("x");
        (horiz ? out.categoryY : out.categoryX) = !ctx.numericColumn(xc);
        (horiz ? out.yLabel : out.xLabel) = columnTitle(xc);
        for (int64_t r = 0; r < ctx.table().rows; ++r) {
            if (!rowIn(r) || ctx.cellMissing(xc, r) || ctx.cellMissing(hc, r) || ctx.cellMissing(lc, r)) continue;
            Shape l;
            l.kind = Shape::Line;
            AxisValue x = ctx.cellAxis(xc, r), a = AxisValue::num(ctx.cellNumber(lc, r)), b = AxisValue::num(ctx.cellNumber(hc, r));
            l.points = horiz ? std::vector<std::pair<AxisValue, AxisValue>>{{a, x}, {b, x}}
                             : std::vector<std::pair<AxisValue, AxisValue>>{{x, a}, {x, b}};
            l.style = applyAttrs(base, s.option("lineattrs"));
            l.cssClass = "highlow";
            out.shapes.push_back(std::move(l));
        }
        out.legend.push_back({LegendEntry::LineSwatch, legendLabel(), applyAttrs(base, s.option("lineattrs"))});
    }

    // Arrows from an origin (xorigin=/yorigin=, 0 by default) to each (x, y).
    void vectors() {
        const int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y");
        if (xc < 0 || yc < 0 || !ctx.numericColumn(xc) || !ctx.numericColumn(yc)) return;
        out.xLabel = columnTitle(xc);
        out.yLabel = columnTitle(yc);
        const int oxc = ctx.roleColumn(s, "xorigin"), oyc = ctx.roleColumn(s, "yorigin");
        const double ox0 = oxc < 0 ? ctx.number(s, "xorigin").value_or(0) : 0;
        const double oy0 = oyc < 0 ? ctx.number(s, "yorigin").value_or(0) : 0;
        const StyleElement st = applyAttrs(base, s.option("lineattrs"));
        for (int64_t r = 0; r < ctx.table().rows; ++r) {
            if (!rowIn(r) || ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
            const double ox = oxc >= 0 ? ctx.cellNumber(oxc, r) : ox0, oy = oyc >= 0 ? ctx.cellNumber(oyc, r) : oy0;
            if (isMissing(ox) || isMissing(oy)) continue;
            Shape l;
            l.kind = Shape::Arrow;
            l.points = {{AxisValue::num(ox), AxisValue::num(oy)}, {AxisValue::num(ctx.cellNumber(xc, r)), AxisValue::num(ctx.cellNumber(yc, r))}};
            l.style = st;
            out.shapes.push_back(std::move(l));
        }
        out.legend.push_back({LegendEntry::LineSwatch, legendLabel(), st});
    }

    // Short ticks along the bottom of the plot area, one per x value.
    void fringe() {
        const int xc = analysedColumn();
        if (xc < 0) return;
        out.xLabel = columnTitle(xc);
        out.categoryX = !ctx.numericColumn(xc);
        const StyleElement st = applyAttrs(base, s.option("lineattrs"));
        for (int64_t r = 0; r < ctx.table().rows; ++r) {
            if (!rowIn(r) || ctx.cellMissing(xc, r)) continue;
            Shape l;
            l.kind = Shape::Fringe;
            l.points = {{ctx.cellAxis(xc, r), AxisValue::num(0)}};
            l.style = st;
            out.shapes.push_back(std::move(l));
        }
    }

    // Lines from each (x, y) to the x axis (dropto=x, the default) or the y axis (dropto=y).
    void droplines() {
        const Value* xv = s.option("x");
        const Value* yv = s.option("y");
        if (!xv || !yv) return;
        const auto xn = ctx.number(*xv), yn = ctx.number(*yv);
        const int xc = xn ? -1 : ctx.roleColumn(s, "x"), yc = yn ? -1 : ctx.roleColumn(s, "y");
        const bool toY = upperText(ctx.word(s.option("dropto"))) == "Y";
        const StyleElement st = applyAttrs(*styleElement("GraphReference"), s.option("lineattrs"));
        auto one = [&](AxisValue x, AxisValue y) {
            Shape l;
            l.kind = toY ? Shape::DropY : Shape::DropX;
            l.points = {{std::move(x), std::move(y)}};
            l.style = st;
            out.shapes.push_back(std::move(l));
        };
        if (xc < 0 && yc < 0) {
            if (xn && yn) one(AxisValue::num(*xn), AxisValue::num(*yn));
            return;
        }
        for (int64_t r = 0; r < ctx.table().rows; ++r) {
            if (!rowIn(r) || (xc >= 0 && ctx.cellMissing(xc, r)) || (yc >= 0 && ctx.cellMissing(yc, r))) continue;
            one(xc >= 0 ? ctx.cellAxis(xc, r) : AxisValue::num(*xn), yc >= 0 ? ctx.cellAxis(yc, r) : AxisValue::num(*yn));
        }
    }

    // A row of texts (value=) at the positions of x= (or y=, a column of texts at those y).
    void axisTable() {
        const bool vertical = !s.option("x") && s.option("y");
        const int pc = ctx.roleColumn(s, vertical ? "y" : "x"), vc = ctx.roleColumn(s, "value");
        if (pc < 0 || vc < 0) return;
        (vertical ? out.categoryY : out.categoryX) = !ctx.numericColumn(pc);
        (vertical ? out.yLabel : out.xLabel) = columnTitle(pc);
        for (int64_t r = 0; r < ctx.table().rows; ++r) {
            if (!rowIn(r) || ctx.cellMissing(pc, r) || ctx.cellMissing(vc, r)) continue;
            Shape t;
            t.kind = Shape::Text;
            t.points = {vertical ? std::make_pair(AxisValue::num(0), ctx.cellAxis(pc, r)) : std::make_pair(ctx.cellAxis(pc, r), AxisValue::num(0))};
            t.text = ctx.cellText(vc, r);
            t.style = *styleElement("GraphValueText");
            t.cssClass = "axistable";
            out.shapes.push_back(std::move(t));
        }
    }

    // Runs of equal block= values along x as bands of alternating shades, each labelled.
    void blocks() {
        const int xc = ctx.roleColumn(s, "x"), bc = ctx.roleColumn(s, "block");
        if (xc < 0 || bc < 0) return;
        out.xLabel = columnTitle(xc);
        out.categoryX = !ctx.numericColumn(xc);
        const bool numeric = ctx.numericColumn(xc);
        struct Run {
            AxisValue start, end;
            std::string value;
        };
        std::vector<Run> runs;
        for (int64_t r = 0; r < ctx.table().rows; ++r) {
            if (!rowIn(r) || ctx.cellMissing(xc, r)) continue;
            const std::string v = ctx.cellText(bc, r);
            const AxisValue x = ctx.cellAxis(xc, r);
            if (runs.empty() || runs.back().value != v) {
                if (!runs.empty() && numeric) runs.back().end = x;  // a band reaches the next one's start
                runs.push_back({x, x, v});
            } else if (!numeric || runs.back().end.number < x.number) {
                runs.back().end = x;
            }
        }
        // The last band reaches as far beyond its last x as the closest two x values lie apart.
        if (numeric && !runs.empty()) {
            double step = 0, prev = 0;
            bool first = true;
            for (int64_t r = 0; r < ctx.table().rows; ++r) {
                if (!rowIn(r) || ctx.cellMissing(xc, r)) continue;
                const double x = ctx.cellNumber(xc, r);
                if (!first && x > prev && (step == 0 || x - prev < step)) step = x - prev;
                prev = x;
                first = false;
            }
            runs.back().end.number += step;
        }
        const bool labels = !s.option("display") || upperText(tmpl::toText(*s.option("display"))).find("VALUES") != std::string::npos;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            Shape band;
            band.kind = Shape::XBand;
            AxisValue a = runs[i].start, z = runs[i].end;
            if (!numeric) {
                a = AxisValue::cat(a.text, -0.5);
                z = AxisValue::cat(z.text, 0.5);
            }
            band.points = {{a, AxisValue::num(0)}, {z, AxisValue::num(0)}};
            band.style = base;
            band.style.fill = i % 2 == 0 ? 0xE3E8F0 : 0xF4F6F9;
            band.style.color = styleElement("GraphValueText")->color;
            if (labels) band.text = runs[i].value;
            out.shapes.push_back(std::move(band));
        }
    }

    // Each category's response as a bar from the running total to the new total.
    void waterfall() {
        const int cc = ctx.roleColumn(s, "category"), yc = ctx.roleColumn(s, "response");
        if (cc < 0 || yc < 0) return;
        out.categoryX = true;
        out.zeroOnY = true;
        out.xLabel = columnTitle(cc);
        out.yLabel = columnTitle(yc);
        const double width = std::clamp(ctx.number(s, "barwidth").value_or(0.7), 0.05, 1.0);
        const Value* attrs = s.option("fillattrs");
        // The responses of a category are summed; categories keep their order of appearance.
        std::vector<std::pair<std::string, double>> sums;
        for (int64_t r = 0; r < ctx.table().rows; ++r) {
            if (!rowIn(r) || ctx.cellMissing(cc, r) || ctx.cellMissing(yc, r)) continue;
            const std::string c = ctx.cellText(cc, r);
            auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& e) { return e.first == c; });
            if (it == sums.end()) sums.emplace_back(c, ctx.cellNumber(yc, r));
            else it->second += ctx.cellNumber(yc, r);
        }
        double total = 0;
        for (const auto& [c, v] : sums) {
            Shape bar;
            bar.kind = Shape::Rect;
            bar.points = {{AxisValue::cat(c, -width / 2), AxisValue::num(total)}, {AxisValue::cat(c, width / 2), AxisValue::num(total + v)}};
            bar.style = applyAttrs(groupStyle(v < 0 ? 1 : 0), attrs, true);
            out.shapes.push_back(std::move(bar));
            total += v;
        }
        out.legend.push_back({LegendEntry::FillSwatch, legendLabel(), applyAttrs(base, attrs, true)});
    }

    // One polygon per id= value through its rows' (x, y), in row order.
    void polygons() {
        const int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y"), ic = ctx.roleColumn(s, "id");
        if (xc < 0 || yc < 0 || ic < 0) return;
        out.xLabel = columnTitle(xc);
        out.yLabel = columnTitle(yc);
        const std::string display = s.option("display") ? upperText(tmpl::toText(*s.option("display"))) : "";
        const bool fill = display.find("FILL") != std::string::npos || display.find("ALL") != std::string::npos;
        const auto ids = groups(ic, true);
        const int gc = ctx.roleColumn(s, "group");
        const auto keys = groups(gc, false);
        for (const std::string& id : ids) {
            Shape a;
            a.kind = Shape::Area;
            std::string group;
            for (int64_t r = 0; r < ctx.table().rows; ++r) {
                if (!rowIn(r) || ctx.cellText(ic, r) != id || ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
                a.points.push_back({ctx.cellAxis(xc, r), ctx.cellAxis(yc, r)});
                if (gc >= 0 && group.empty()) group = ctx.cellText(gc, r);
            }
            if (a.points.size() < 2) continue;
            a.style = styleFor(keys, group, s.option("fillattrs"), true);
            a.filled = fill;
            a.opacity = fill ? 1 : 0;
            a.outlined = display.empty() || display.find("OUTLINE") != std::string::npos || display.find("ALL") != std::string::npos;
            out.shapes.push_back(std::move(a));
        }
        legendForGroups(keys, LegendEntry::FillSwatch, s.option("fillattrs"), true);
    }

    // A line through (x, y) with slope=, across the plot area.
    void lineParm() {
        const Value* xv = s.option("x");
        const Value* yv = s.option("y");
        if (!xv || !yv) return;
        const StyleElement st = applyAttrs(base, s.option("lineattrs"));
        const int xc = ctx.number(*xv) ? -1 : ctx.roleColumn(s, "x");
        const int yc = ctx.number(*yv) ? -1 : ctx.roleColumn(s, "y");
        const int sc = s.option("slope") && !ctx.number(s, "slope") ? ctx.roleColumn(s, "slope") : -1;
        auto one = [&](double x, double y, double slope) {
            if (isMissing(x) || isMissing(y) || isMissing(slope)) return;
            Shape l;
            l.kind = Shape::Slope;
            l.points = {{AxisValue::num(x), AxisValue::num(y)}};
            l.slope = slope;
            l.style = st;
            out.shapes.push_back(std::move(l));
        };
        if (xc < 0 && yc < 0 && sc < 0) {
            one(*ctx.number(*xv), *ctx.number(*yv), ctx.number(s, "slope").value_or(0));
        } else {
            for (int64_t r = 0; r < ctx.table().rows; ++r) {
                if (!rowIn(r)) continue;
                one(xc >= 0 ? ctx.cellNumber(xc, r) : *ctx.number(*xv), yc >= 0 ? ctx.cellNumber(yc, r) : *ctx.number(*yv),
                    sc >= 0 ? ctx.cellNumber(sc, r) : ctx.number(s, "slope").value_or(0));
            }
        }
        out.legend.push_back({LegendEntry::LineSwatch, legendLabel(), st});
    }

    void texts() {
        const int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y"), tc = ctx.roleColumn(s, "text");
        if (xc < 0 || yc < 0 || tc < 0) return;
        for (int64_t r = 0; r < ctx.table().rows; ++r) {
            if (!rowIn(r) || ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
            Shape t;
            t.kind = Shape::Text;
            t.points = {{ctx.cellAxis(xc, r), ctx.cellAxis(yc, r)}};
            t.text = ctx.cellText(tc, r);
            t.style = *styleElement("GraphDataText");
            t.cssClass = "text";
            out.shapes.push_back(std::move(t));
        }
    }
};

}  // namespace

void addToScales(const MarkerLayer& layer, Scale& sx, Scale& sy) {
    addToScales(*layer.ctx, layer.mask.get(), layer.xColumn, layer.yColumn, sx, sy);
}

void addToScales(const LineLayer& layer, Scale& sx, Scale& sy) {
    addToScales(*layer.ctx, layer.mask.get(), layer.xColumn, layer.yColumn, sx, sy);
    if (layer.needleBase) sy.addNumber(*layer.needleBase);
}

void addToScales(const DrawContext& ctx, const std::vector<bool>* rows, int xColumn, int yColumn, Scale& sx, Scale& sy) {
    struct {
        int xColumn, yColumn;
    } layer{xColumn, yColumn};
    const std::vector<bool>* mask = rows && !rows->empty() ? rows : nullptr;
    const NumberColumn xs(ctx.table(), layer.xColumn), ys(ctx.table(), layer.yColumn);
    const bool numX = xs.numeric(), numY = ys.numeric();
    auto collect = [&](int64_t from, int64_t to, Scale& x, Scale& y) {
        for (int64_t r = from; r < to; ++r) {
            if (mask && (r >= static_cast<int64_t>(mask->size()) || !(*mask)[static_cast<std::size_t>(r)])) continue;
            if (numX && numY) {
                const double vx = xs(r), vy = ys(r);
                if (isMissing(vx) || isMissing(vy)) continue;
                x.addNumber(vx);
                y.addNumber(vy);
                continue;
            }
            if (ctx.cellMissing(layer.xColumn, r) || ctx.cellMissing(layer.yColumn, r)) continue;
            x.add(ctx.cellAxis(layer.xColumn, r));
            y.add(ctx.cellAxis(layer.yColumn, r));
        }
    };
    const int64_t count = ctx.table().rows;
    const int parts = partsFor(count, kRowsPerScalePart);
    if (parts == 1) {
        collect(0, count, sx, sy);
        return;
    }
    // Long columns are collected in parts at once, each into scales of its own.
    std::vector<Scale> partX(static_cast<std::size_t>(parts)), partY(static_cast<std::size_t>(parts));
    inParts(0, count, parts, [&](int part, int64_t from, int64_t to) {
        Scale x, y;  // a part's own: scales side by side would share cache lines
        collect(from, to, x, y);
        partX[static_cast<std::size_t>(part)] = std::move(x);
        partY[static_cast<std::size_t>(part)] = std::move(y);
    });
    for (std::size_t part = 0; part < partX.size(); ++part) {
        sx.addLater(partX[part]);
        sy.addLater(partY[part]);
    }
}

PlotShapes plotShapes(const DrawContext& ctx, const Statement& s, const std::vector<bool>& mask, std::size_t plotIndex,
                      bool cycle, const std::vector<const Statement*>& siblings) {
    Builder b{ctx, s, mask, groupStyle(cycle ? plotIndex : 0), {}};
    switch (s.keyword) {
        case Keyword::ScatterPlot:
        case Keyword::BubblePlot:
            b.points("x", "y");
            addScatterErrorBars(ctx, s, mask, b.out);
            colourMarkersByResponse(ctx, s, mask, b.out);
            break;
        case Keyword::SeriesPlot:
        case Keyword::StepPlot: {
            // orient=horizontal: the Y= values run along x, the X= values along y.
            int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y");
            if (b.horizontal()) std::swap(xc, yc);
            b.out.xLabel = b.columnTitle(xc);
            b.out.yLabel = b.columnTitle(yc);
            b.out.categoryX = xc >= 0 && !ctx.numericColumn(xc);
            b.out.categoryY = yc >= 0 && !ctx.numericColumn(yc);
            b.lineLayer(xc, yc, ctx.roleColumn(s, "group"), s.option("lineattrs"), s.keyword == Keyword::StepPlot);
            if (s.keyword == Keyword::SeriesPlot) colourLinesByResponse(ctx, s, mask, b.out);
            b.displayedMarkers();
            break;
        }
        case Keyword::NeedlePlot:
            b.needles();
            b.displayedMarkers();
            break;
        case Keyword::BarChart: b.bars(false); break;
        case Keyword::BarChartParm: b.bars(true); break;
        case Keyword::Histogram: b.histogram(); break;
        case Keyword::BoxPlot: b.boxes(); break;
        case Keyword::DensityPlot:
            b.base = *styleElement("GraphFit");
            b.computedLine("density", false);
            break;
        case Keyword::RegressionPlot:
        case Keyword::LoessPlot:
        case Keyword::PBSplinePlot:
            b.base = *styleElement("GraphFit");
            b.computedLine("fit", false);
            break;
        case Keyword::Ellipse:
            b.base = *styleElement("GraphFit");
            b.ellipse();
            break;
        case Keyword::ModelBand:
            b.base = *styleElement("GraphConfidence");
            if (b.displayOutlineOnly()) b.base = *styleElement("GraphPredictionLimits");
            b.modelBand(siblings);
            break;
        case Keyword::BandPlot:
            b.base = *styleElement("GraphConfidence");
            b.bandPlot();
            break;
        case Keyword::ReferenceLine: b.referenceLines(); break;
        case Keyword::HeatMap: b.heatMap(); break;
        case Keyword::HighLowPlot: b.highLow(); break;
        case Keyword::TextPlot: b.texts(); break;
        case Keyword::VectorPlot: b.vectors(); break;
        case Keyword::FringePlot: b.fringe(); break;
        case Keyword::Dropline: b.droplines(); break;
        case Keyword::AxisTable: b.axisTable(); break;
        case Keyword::BlockPlot: b.blocks(); break;
        case Keyword::WaterfallChart: b.waterfall(); break;
        case Keyword::PolygonPlot: b.polygons(); break;
        case Keyword::LineParm: b.lineParm(); break;
        case Keyword::HeatMapParm: b.heatMapParm(); break;
        case Keyword::EllipseParm:
            b.base = *styleElement("GraphFit");
            b.ellipseParm();
            break;
        case Keyword::DiscreteLegend:
        case Keyword::ContinuousLegend:
        case Keyword::Entry: break;
        default: b.out.placeholder = true; break;
    }
    return std::move(b.out);
}

}  // namespace minihost::output::draw
