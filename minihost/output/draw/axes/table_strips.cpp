#include "minihost/output/draw/axes/table_strips.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "minihost/output/draw/axes/axis_drawer.h"
#include "minihost/output/draw/axes/axis_table_look.h"
#include "minihost/output/draw/values/display_text.h"
#include "minihost/output/draw/plots/plot_builder.h"
#include "minihost/output/draw/plots/shape_drawer.h"
#include "minihost/output/draw/texts/text_fit.h"
#include "minihost/output/draw/texts/text_look.h"
#include "minihost/output/draw/fonts/text_measure.h"

namespace minihost::output::draw::drawer {

using tmpl::Keyword;
using tmpl::LayoutKind;
using tmpl::Statement;
using tmpl::Value;

namespace {

// Where a text anchored at `anchor` stands in a column from `x` `w` wide: its middle, or `inset`
// inside its left or right edge.
double alignedIn(double x, double w, double inset, Anchor anchor) {
    return anchor == Anchor::Start ? x + inset : anchor == Anchor::End ? x + w - inset : x + w / 2;
}

}  // namespace

// A class value of an axis table as its row (column) is labelled: a number through its format,
// a missing value as the missing mark.
std::string TableStrips::classText(int classColumn, const std::string& key) const {
    return plots::groupLabel(classColumn >= 0 ? ctx_.keyShown(classColumn, key) : key);
}

// An axis table over the rows of the graph (see table_strips.h): worked out once.
const TableStrips::GraphTable& TableStrips::graphTable(const Statement& table, const GraphRows& graph, bool side,
                                                      const std::vector<const Statement*>& statements) const {
    // Held with the rows, a set of rows is not freed (and its address not taken again) while known.
    auto [at, fresh] = graphTables_.try_emplace({&table, graph.all.get()});
    GraphTable& known = at->second;
    if (!fresh) return known;
    known.rows = graph.all;
    // The class values of a table's shapes in the order met, and the widest value (at the side).
    const auto classesOf = [&](const RowSet& rows, double* widest) {
        std::vector<std::string> classes;
        const PlotShapes shapes = plotShapes(ctx_, table, rows, 0, false, statements);
        for (const Shape& sh : shapes.shapes) {
            if (sh.kind != Shape::Text || sh.points.empty()) continue;
            if (widest && side) *widest = std::max(*widest, draw::textWidth(displayText(sh.text), axisTableValueStyle(sh)));
            const AxisValue& across = side ? sh.points[0].first : sh.points[0].second;
            if (across.category && std::find(classes.begin(), classes.end(), across.text) == classes.end())
                classes.push_back(across.text);
        }
        return classes;
    };
    known.classes = classesOf(RowSet::orAll(graph.all.get()), &known.widest);
    known.onePerCell = graph.cells != nullptr && !graph.cells->empty() &&
                       std::all_of(graph.cells->begin(), graph.cells->end(), [&](const std::shared_ptr<const RowSet>& cell) {
                           return classesOf(RowSet::orAll(cell.get()), nullptr).size() <= 1;
                       });
    return known;
}

// Inner margins: strips along the top or bottom inside the wall for axis tables and blocks on
// the overlay's x axis; the data take the rest of the height. Strips along the left or right
// (align=left or right) hold columns of values at their y positions, as wide as their widest
// text; the data take the rest of the width. The x values of strips along the top or bottom go
// into `sx`.
InnerMargins TableStrips::innerMargins(const std::vector<const Statement*>& statements, const RowSet& mask,
                                       const GraphRows& graphRows, Scale& sx, bool yReversed, bool discreteX) const {
    InnerMargins out;
    const bool follow = discreteX && sx.collectedAny();
    for (const Statement* st : statements) {
        if (st->keyword != Keyword::InnerMargin) continue;
        InnerMargin m;
        const std::string align = upperText(ctx_.word(ctx_.option(*st, "align")));
        m.top = align == "TOP";
        m.side = align == "LEFT" || align == "RIGHT";
        m.left = align == "LEFT";
        for (const Statement& c : st->children) {
            if (c.info().cls != tmpl::StatementClass::Plot) continue;
            PlotShapes shapes = plotShapes(ctx_, c, mask, 0, false, statements);
            // dropOnMissing=true: a table without a value takes no room and has no label.
            const AxisTableLook look = c.keyword == Keyword::AxisTable ? axisTableLook(ctx_, c) : AxisTableLook{};
            if (look.dropOnMissing && axisTableEmpty(shapes)) continue;
            double widest = 0;
            for (const Shape& sh : shapes.shapes) {
                if (m.side && sh.kind == Shape::Text) {
                    const TextStyle st = axisTableValueStyle(sh);
                    widest = std::max(widest, draw::textWidth(displayText(sh.text), st));
                }
                if (!m.side && !(follow && c.keyword == Keyword::AxisTable))
                    for (const auto& pt : sh.points) sx.add(pt.first);
            }
            // The class values of a table's rows (class= without classDisplay=cluster), in the
            // order met over the graph's rows: every cell has the same rows. A column at the
            // side with class= splits into a column for each class value, each headed by it.
            // Where no cell holds two class values, a cell has the row of its own only.
            std::vector<std::string> classes;
            const bool split = ctx_.roleColumn(c, "class") >= 0;
            if (c.keyword == Keyword::AxisTable && (split || m.side)) {
                const GraphTable& graph = graphTable(c, graphRows, m.side, statements);
                if (split && !graph.onePerCell) classes = graph.classes;
                if (split && graph.onePerCell)
                    for (const Shape& sh : shapes.shapes) {
                        if (sh.kind != Shape::Text || sh.points.empty()) continue;
                        const AxisValue& across = m.side ? sh.points[0].first : sh.points[0].second;
                        if (across.category && classes.empty()) classes.push_back(across.text);
                    }
                // A column at the side as wide in every cell: as its widest value in any.
                if (m.side) widest = std::max(widest, graph.widest);
            }
            // Several values at one place of a row (rows of groups the table does not tell
            // apart) stand one under the other: the row takes as many lines as the most there.
            std::size_t depth = 1;
            if (!m.side && c.keyword == Keyword::AxisTable) {
                std::map<std::tuple<std::string, double, std::string>, std::size_t> atPlace;
                for (const Shape& sh : shapes.shapes) {
                    if (sh.kind != Shape::Text || sh.points.empty()) continue;
                    const auto& [at, across] = sh.points[0];
                    depth = std::max(depth, ++atPlace[{at.text, at.number, across.text}]);
                }
            }
            if (!m.side && c.keyword == Keyword::AxisTable) {
                // Apart from the data by a gap, so that the row labels keep clear of the tick
                // texts at the data's edge.
                m.gap = 5;
                double w = draw::textWidth(tableRowLabel(c), look.label);
                if (!tableRowLabel(c).empty())
                    for (const std::string& k : classes)
                        w = std::max(w, draw::textWidth(displayText(classText(ctx_.roleColumn(c, "class"), k)), look.label));
                double& side = look.labelAtMax ? out.rowLabelsRight : out.rowLabelsLeft;
                side = std::max(side, w);
            }
            if (!m.side && c.keyword == Keyword::BlockPlot) {
                // A block's label beside its row, in the room kept there as for row labels.
                const BlockLabel label = blockLabel(c);
                if (!label.text.empty()) {
                    double& side = label.atEnd ? out.rowLabelsRight : out.rowLabelsLeft;
                    side = std::max(side, draw::textWidth(label.text, label.look));
                }
            }
            const double rowHeight = c.keyword == Keyword::BlockPlot ? blockRowHeight(shapes, blockLabel(c)) : 13;
            m.height += rowHeight * static_cast<double>(std::max<std::size_t>(classes.size(), 1) * depth);
            // A row of a table with a header: a line of its own above its rows.
            if (!m.side && !look.header.empty()) m.height += std::max(13.0, look.headerDepth() + 2);
            double columnW = widest + 8;
            double valueW = columnW;
            double wantW = columnW;
            if (m.side && c.keyword == Keyword::AxisTable) {
                // A column at the side is as wide as its heading and its header too; split by
                // class, each class's column as wide as the widest value or class value.
                // The values need only their own width: a class value wider than its column
                // is cut to it.
                if (classes.size() > 1) {
                    const int cc = ctx_.roleColumn(c, "class");
                    double sub = widest;
                    for (const std::string& k : classes)
                        sub = std::max(sub, draw::textWidth(displayText(classText(cc, k)), look.label));
                    columnW = (sub + 8) * static_cast<double>(classes.size());
                    valueW = (widest + 8) * static_cast<double>(classes.size());
                    wantW = columnW;
                }
                columnW = std::max({columnW, draw::textWidth(tableRowLabel(c), look.label) + 8,
                                    look.header.empty() ? 0.0 : draw::textWidth(look.header, look.headerLook) + 8});
                // The header and the class values take lines beyond the heading, at its end.
                double& head = look.labelAtMax != yReversed ? out.headTop : out.headBottom;
                head = std::max(head, look.headerDepth() + (classes.size() > 1 ? 11 : 0));
            }
            m.width += columnW;
            m.widths.push_back(columnW);
            m.valueWidths.push_back(std::min(valueW, columnW));
            m.wantWidths.push_back(std::min(wantW, columnW));
            m.classes.push_back(std::move(classes));
            m.depths.push_back(depth);
            m.plots.emplace_back(&c, std::move(shapes));
        }
        if (m.side) (m.left ? out.leftStrip : out.rightStrip) += m.width;
        if (m.side)
            for (const double v : m.wantWidths) (m.left ? out.leftNeed : out.rightNeed) += v;
        else (m.top ? out.topStrip : out.bottomStrip) += m.height + m.gap;
        out.margins.push_back(std::move(m));
    }
    return out;
}

void TableStrips::noteValuesOffAxis(const std::vector<const Statement*>& plots, const std::vector<PlotShapes>& shapes,
                                    const InnerMargins& margins, const Scale& sx) const {
    if (sx.type() != AxisType::Discrete || sx.categories().empty()) return;
    const auto note = [&](const Statement& table, const PlotShapes& drawn) {
        if (table.keyword != Keyword::AxisTable || !ctx_.option(table, "x")) return;
        bool placed = false, off = false;
        for (const Shape& sh : drawn.shapes) {
            if (sh.kind != Shape::Text || sh.points.empty()) continue;
            (sx.map(sh.points[0].first) ? placed : off) = true;
        }
        if (!off) return;
        const std::string name = ctx_.word(ctx_.option(table, "x"));
        fig_.statementsLeftOut.push_back(
            {std::string(table.info().name),
             !placed ? "its X= values (" + name + ") are none of the categories its plots give the axis"
                     : "not at those of its X= values (" + name + ") that are none of the categories its plots give the axis",
             table.offset});
    };
    for (std::size_t i = 0; i < plots.size() && i < shapes.size(); ++i) note(*plots[i], shapes[i]);
    for (const InnerMargin& m : margins.margins)
        if (!m.side)
            for (const auto& [table, drawn] : m.plots) note(*table, drawn);
}

// The strips of inner margins inside the plot area: columns of values at their y positions at
// the sides, rows of values at their x positions along the top and bottom, with the row labels
// and headings of axis tables.
void TableStrips::drawInnerMargins(const InnerMargins& margins, const Box& plot, const Scale& sx, const Scale& sy,
                                   bool yReversed, LabelSides labels) {
    // Each margin takes its strip from the plot area's side or end, inwards from the edge.
    double above = plot.y, below = plot.y + plot.h, leftAt = plot.x, rightAt = plot.x + plot.w;
    for (const InnerMargin& m : margins.margins) {
        if (m.side) drawSideMargin(m, plot, sy, yReversed, leftAt, rightAt);
        else drawRowMargin(m, plot, sx, sy, labels, above, below);
    }
}

void TableStrips::drawSideMargin(const InnerMargin& m, const Box& plot, const Scale& sy, bool yReversed, double& leftAt,
                                 double& rightAt) {
    // A column of values at their y positions for each plot, side by side in their
    // strip. A strip narrowed to its room (InnerMargins::sideRoom) takes it from what its
    // columns have beyond their values (headings, headers); with less room than the
    // values need, they are left out (each named), never drawn over the axis's ticks.
    double need = 0, want = 0;
    for (const double v : m.valueWidths) need += v;
    for (const double v : m.wantWidths) want += v;
    const double w = InnerMargins::sideRoom(m.width, want, plot.w);
    const bool valuesFit = need <= w + 0.5;
    const auto columnWidth = [&](std::size_t j) {
        if (w >= m.width || !valuesFit) return m.width > 0 ? m.widths[j] * w / m.width : m.widths[j];
        const double spare = m.width - need;
        return m.valueWidths[j] + (spare > 0 ? (w - need) * (m.widths[j] - m.valueWidths[j]) / spare : 0.0);
    };
    double columnAt = m.left ? leftAt : rightAt - w;
    (m.left ? leftAt : rightAt) += m.left ? w : -w;
    for (std::size_t j = 0; j < m.plots.size(); ++j) {
        // Named references, not a structured binding: the lambdas below take them.
        const Statement* const statement = m.plots[j].first;
        const PlotShapes& shapes = m.plots[j].second;
        const double columnW = columnWidth(j);
        const AxisTableLook look =
            statement->keyword == Keyword::AxisTable ? axisTableLook(ctx_, *statement) : AxisTableLook{};
        // class=: a column for each class value, side by side in the table's column.
        const std::vector<std::string>& classes = m.classes[j];
        const bool split = classes.size() > 1;
        const double subW = split ? columnW / static_cast<double>(classes.size()) : columnW;
        const double columnStart = columnAt;
        const auto subStart = [&](const std::string& k) {
            const auto it = std::find(classes.begin(), classes.end(), k);
            return columnStart + (split && it != classes.end() ? subW * static_cast<double>(it - classes.begin()) : 0.0);
        };
        fig_.part = "margin " + upperText(statement->info().name);
        // valueJustify=: the values lined up among themselves (left, centre or right) in a
        // block as wide as the widest of them, the block placed as valueHAlign= says.
        const std::optional<Anchor> justify = statement->keyword == Keyword::AxisTable ? look.valueJustify : std::nullopt;
        double widest = 0;
        if (justify)
            for (const Shape& sh : shapes.shapes)
                if (sh.kind == Shape::Text) widest = std::max(widest, textWidth(displayText(sh.text), axisTableValueStyle(sh)));
        for (const Shape& sh : shapes.shapes) {
            if (sh.kind != Shape::Text) continue;
            TextStyle st = axisTableValueStyle(sh);
            st.anchor = look.valueAlign;
            // valueHAlign=: the values stand at the middle of their column, or at its
            // left or right edge (4 px in).
            double valueX = alignedIn(subStart(sh.points[0].first.text), subW, 4, look.valueAlign);
            if (justify) {
                const double blockLeft = look.valueAlign == Anchor::Start ? valueX
                                         : look.valueAlign == Anchor::End ? valueX - widest
                                                                          : valueX - widest / 2;
                st.anchor = *justify;
                valueX = alignedIn(blockLeft, widest, 0, *justify);
            }
            const auto y = sy.map(sh.points[0].second);
            if (y && !valuesFit) fig_.textsLeftOut.push_back(leftOutName(fig_.part, displayText(sh.text)));
            else if (y) fig_.text(valueX, *y + 3, displayText(sh.text), st);
        }
        columnAt += columnW;
        // Its heading (its label) at the top of its column, or at its foot where
        // labelPosition= names the axis's end that lies there; its header beyond the
        // heading and the class values of its columns on its inner side, a line each.
        if (statement->keyword != Keyword::AxisTable) continue;
        const bool atTop = look.labelAtMax != yReversed;
        double taken = 0;  // the depth of the lines drawn, from the end inwards
        // The base line of the next line of texts `size` high, and the room it takes.
        const auto lineY = [&](double size) {
            const double y = atTop ? plot.y + taken + size + 2 : plot.y + plot.h - 3 - taken;
            taken += size + 3;
            return y;
        };
        fig_.part = "axis table labels";
        // headerLabel=, aligned by titleHAlign= in the column.
        const auto header = [&] {
            if (look.header.empty()) return;
            TextStyle st = look.headerLook;
            st.anchor = look.headerAlign;
            fig_.text(alignedIn(columnStart, columnW, 4, look.headerAlign), lineY(st.size), fitText(look.header, st, columnW), st);
        };
        // labelHAlign=: at the middle of the column, or at its left or right edge.
        const auto heading = [&] {
            const std::string text = tableRowLabel(*statement);
            if (text.empty()) return;
            TextStyle st = look.label;
            st.anchor = look.labelAlign;
            fig_.text(alignedIn(columnStart, columnW, 4, look.labelAlign), lineY(st.size), fitText(text, st, columnW), st);
        };
        const auto classValues = [&] {
            if (!split) return;
            const int cc = ctx_.roleColumn(*statement, "class");
            TextStyle st = look.label;
            st.anchor = Anchor::Middle;
            const double y = lineY(st.size);
            for (const std::string& k : classes) {
                // Cut to its column, a class value is named as a text that did not stand whole.
                const std::string whole = displayText(classText(cc, k)), shown = fitText(whole, st, subW);
                if (shown != whole) fig_.textsLeftOut.push_back(leftOutName(fig_.part, whole));
                fig_.text(subStart(k) + subW / 2, y, shown, st);
            }
        };
        // From the end inwards: downwards at the top, upwards at the foot.
        header();
        heading();
        classValues();
    }
}

void TableStrips::drawRowMargin(const InnerMargin& m, const Box& plot, const Scale& sx, const Scale& sy, LabelSides labels,
                                double& above, double& below) {
    // The rows of a margin in the order of its statements, top down (as the rows of
    // tables outside the plot area).
    double rowY = m.top ? above : below - m.height;  // the gap on the data side
    (m.top ? above : below) += m.top ? m.height + m.gap : -(m.height + m.gap);
    for (std::size_t j = 0; j < m.plots.size(); ++j) {
        const auto& [statement, shapes] = m.plots[j];
        const std::vector<std::string>& classes = m.classes[j];
        const double depth = static_cast<double>(m.depths[j]);
        const BlockLabel blockText = statement->keyword == Keyword::BlockPlot ? blockLabel(*statement) : BlockLabel{};
        const double h = (statement->keyword == Keyword::BlockPlot ? blockRowHeight(shapes, blockText) : 13) * depth;  // a class row
        // headerLabel=: a line of its own above the table's rows, at the end of its row
        // labels' side.
        const AxisTableLook look = statement->keyword == Keyword::AxisTable ? axisTableLook(ctx_, *statement) : AxisTableLook{};
        if (!look.header.empty()) {
            fig_.part = "axis table labels";
            TextStyle st = look.headerLook;
            st.anchor = look.labelAtMax ? Anchor::End : Anchor::Start;
            const double depth = std::max(13.0, look.headerDepth() + 2);
            fig_.text(look.labelAtMax ? plot.x + plot.w - 2 : plot.x + 2, rowY + depth / 2 + st.size * 0.35, fitText(look.header, st, plot.w - 4), st);
            rowY += depth;
        }
        const Box strip{plot.x, rowY, plot.w, h * static_cast<double>(std::max<std::size_t>(classes.size(), 1))};
        rowY += strip.h;
        // The line of a value: its class's row, and in it the next line free at its place.
        std::map<std::tuple<std::string, double, std::string>, std::size_t> taken;
        const auto lineOf = [&](const Shape& sh) {
            const auto& [at, across] = sh.points[0];
            const auto it = std::find(classes.begin(), classes.end(), across.text);
            const double row = across.category && it != classes.end() ? static_cast<double>(it - classes.begin()) : 0.0;
            return row * depth + static_cast<double>(taken[{at.text, at.number, across.text}]++);
        };
        fig_.part = "margin " + upperText(statement->info().name);
        for (const Shape& sh : shapes.shapes) {
            if (sh.kind == Shape::Text) {
                const TextStyle st = axisTableValueStyle(sh);
                // A value at an end of its row stays within the row (clear of the row
                // labels and of the cell beside).
                const std::string text = displayText(sh.text);
                const double half = std::min(draw::textWidth(text, st), strip.w) / 2;
                if (auto x = sx.map(sh.points[0].first))
                    fig_.text(std::clamp(*x, strip.x + half, strip.x + strip.w - half),
                              strip.y + h / depth * (lineOf(sh) + 0.5) + 3, text, st);
            } else {
                drawShape(ctx_, fig_, sh, sx, sy, strip);
            }
        }
        // A block's label beside its row, as a table's row label stands (in a panel only
        // beside the cells along the edge).
        if (!blockText.text.empty() && (blockText.atEnd ? labels.right : labels.left)) {
            fig_.part = "margin " + upperText(statement->info().name);
            TextStyle st = blockText.look;
            st.anchor = blockText.atEnd ? Anchor::Start : Anchor::End;
            fig_.text(blockText.atEnd ? strip.x + strip.w + 6 : strip.x - 6, strip.y + strip.h / 2 + st.size * 0.35, blockText.text, st);
        }
        // An axis table's row labels beside its rows: its label, or beside each class's
        // row its class value. In a panel only the cells along the left (right) edge
        // have them, in the room kept there: elsewhere they would cover the values of
        // the cell beside.
        if (statement->keyword != Keyword::AxisTable) continue;
        const bool atEnd = look.labelAtMax;
        if (!(atEnd ? labels.right : labels.left)) continue;
        if (const std::string rowLabel = tableRowLabel(*statement); !rowLabel.empty()) {
            fig_.part = "axis table labels";
            TextStyle st = look.label;
            st.anchor = atEnd ? Anchor::Start : Anchor::End;
            const double x = atEnd ? strip.x + strip.w + 6 : strip.x - 6;
            // On the first line of its row. A table of one class here (the class a panel
            // cell holds) is named by its own label: beside the cells of a page's row, which
            // hold other classes, the class would name the wrong one, and the tables of the
            // margin would all read alike.
            if (classes.size() <= 1) fig_.text(x, strip.y + h / depth / 2 + 3, rowLabel, st);
            const int cc = ctx_.roleColumn(*statement, "class");
            for (std::size_t k = 0; classes.size() > 1 && k < classes.size(); ++k)
                fig_.text(x, strip.y + h * static_cast<double>(k) + h / depth / 2 + 3,
                          displayText(classText(cc, classes[k])), st);
        }
    }
}

// The widest row label of a row of axis tables.
double TableStrips::tableLabelWidth(const std::vector<const Statement*>& plots) const {
    double widest = 0;
    for (const Statement* s : plots) {
        if (s->keyword != Keyword::AxisTable || (!ctx_.option(*s, "x") && ctx_.option(*s, "y"))) continue;
        const int cc = ctx_.roleColumn(*s, "class"), vc = ctx_.roleColumn(*s, "value");
        const AxisTableLook look = axisTableLook(ctx_, *s);
        if (look.dropOnMissing && tableHoldsNoValue(*s)) continue;
        if (cc >= 0) {
            for (int64_t r = 0; r < ctx_.rowsOf(cc) && r < 10000; ++r)
                widest = std::max(widest, draw::textWidth(ctx_.shownText(cc, r), look.label));
        } else if (vc >= 0) {
            widest = std::max(widest, draw::textWidth(tableRowLabel(*s), look.label));
        }
    }
    return widest;
}

// The row labels of a row of axis tables (display=(label)): beside each class's row its class
// value, else the value's label, at the start (labelPosition=min) or the end of the row.
void TableStrips::drawTableLabels(const std::vector<const Statement*>& plots, const Box& row, const Scale& sx,
                                  const Scale& sy, bool yReversed) {
    const std::string saved = fig_.part;
    fig_.part = "axis table labels";
    for (const Statement* s : plots) {
        if (s->keyword != Keyword::AxisTable) continue;
        const AxisTableLook look = axisTableLook(ctx_, *s);
        if (look.dropOnMissing && tableHoldsNoValue(*s)) continue;
        TextStyle st = look.label;
        if (!ctx_.option(*s, "x") && ctx_.option(*s, "y")) {
            // A column of values: its label (label=, else the variable's) above it, or below it
            // where labelPosition= names the axis's end that lies there; split by class=, the
            // class values over their columns on the inner side of the label; its header
            // (headerLabel=, aligned by titleHAlign=) a line beyond the label.
            const int vc = ctx_.roleColumn(*s, "value");
            if (vc < 0) continue;
            const bool atTop = look.labelAtMax != yReversed;
            double y = atTop ? row.y - 4 : row.y + row.h + st.size + 2;
            if (const int cc = ctx_.roleColumn(*s, "class");
                cc >= 0 && sx.type() == AxisType::Discrete && sx.categories().size() > 1) {
                TextStyle cs = st;
                cs.anchor = Anchor::Middle;
                const double each = row.w / static_cast<double>(sx.categories().size());
                for (const std::string& k : sx.categories())
                    if (auto x = sx.map(AxisValue::cat(k)))
                        fig_.text(*x, y, fitText(displayText(classText(cc, k)), cs, each), cs);
                y += atTop ? -(st.size + 3) : st.size + 3;
            }
            if (const std::string label = tableRowLabel(*s); !label.empty()) {
                st.anchor = look.labelAlign;
                fig_.text(alignedIn(row.x, row.w, 0, look.labelAlign), y, fitText(label, st, row.w + 8), st);
                y += atTop ? -(st.size + 3) : look.headerDepth();
            }
            if (!look.header.empty()) {
                TextStyle hs = look.headerLook;
                hs.anchor = look.headerAlign;
                fig_.text(alignedIn(row.x, row.w, 0, look.headerAlign), y, fitText(look.header, hs, row.w + 8), hs);
            }
            break;
        }
        // A row of values: its header on a line of its own above it, at the end of its row
        // labels' side.
        if (!look.header.empty()) {
            TextStyle hs = look.headerLook;
            hs.anchor = look.labelAtMax ? Anchor::End : Anchor::Start;
            fig_.text(look.labelAtMax ? row.x + row.w : row.x, row.y - 3, fitText(look.header, hs, row.w), hs);
        }
        const std::string rowLabel = tableRowLabel(*s);
        if (rowLabel.empty()) continue;
        const bool atEnd = look.labelAtMax;
        st.anchor = atEnd ? Anchor::Start : Anchor::End;
        const double x = atEnd ? row.x + row.w + 6 : row.x - 6;
        if (sy.type() == AxisType::Discrete) {
            for (const std::string& c : sy.categories())
                if (auto y = sy.map(AxisValue::cat(c))) fig_.text(x, *y + st.size * 0.35, displayText(c), st);
        } else {
            fig_.text(x, row.y + row.h / 2 + st.size * 0.35, rowLabel, st);
        }
        break;  // one set of labels a row
    }
    fig_.part = saved;
}

TableStrips::HeaderRoom TableStrips::tableHeaderRoom(const Statement& cell) const {
    HeaderRoom room;
    if (!tableOnly(cell)) return room;
    // The y axis of the cell (a column's heading stands at its top where labelPosition= names
    // the end that lies there): the axis the table shares with its plots, whose options the cell
    // repeats, read as that axis reads them.
    const bool yReversed = axisSetup(ctx_, cell, "y", false, nullptr).reverse;
    for (const Statement& t : cell.children) {
        if (t.keyword != Keyword::AxisTable) continue;
        const AxisTableLook look = axisTableLook(ctx_, t);
        if (look.dropOnMissing && tableHoldsNoValue(t)) continue;
        const bool row = ctx_.option(t, "x") || !ctx_.option(t, "y");
        // A column split by class: a line of class values too.
        const double classLine = !row && ctx_.roleColumn(t, "class") >= 0 && tableLines(cell) > 1 ? 11 : 0;
        if (look.header.empty() && classLine == 0) continue;
        double& end = row || look.labelAtMax != yReversed ? room.top : room.foot;
        end = std::max(end, (look.header.empty() ? 0 : look.headerDepth()) + classLine + 3);
    }
    return room;
}

bool TableStrips::tableHoldsNoValue(const Statement& table) const {
    const int vc = ctx_.roleColumn(table, "value");
    if (vc < 0) return true;
    for (int64_t r = 0; r < ctx_.rowsOf(vc); ++r)
        if (!ctx_.cellMissing(vc, r)) return false;
    return true;
}

std::string TableStrips::tableRowLabel(const Statement& table) const {
    const Value* display = ctx_.option(table, "display");
    if (display && upperText(tmpl::toText(*display)).find("LABEL") == std::string::npos) return {};
    if (const Value* given = ctx_.option(table, "label")) return displayText(ctx_.word(given));
    const int vc = ctx_.roleColumn(table, "value");
    if (vc < 0) return {};
    const TableColumn& c = ctx_.table().columns()[static_cast<std::size_t>(vc)];
    return displayText(c.label.empty() ? c.name : c.label);
}

TableStrips::BlockLabel TableStrips::blockLabel(const Statement& block) const { return plots::blockLabelOf(ctx_, block); }

double TableStrips::blockRowHeight(const PlotShapes& shapes, const BlockLabel& label) {
    double height = 16;  // room for values of 8 px
    for (const Shape& sh : shapes.shapes)
        if (sh.look) height = std::max(height, sh.look->size + 8);
    if (!label.text.empty()) height = std::max(height, label.look.size + 8);
    return height;
}

// True for an overlay holding axis tables and nothing else drawn.
bool TableStrips::tableOnly(const Statement& cell) {
    if (cell.keyword != Keyword::Layout || cell.layoutKind != LayoutKind::Overlay) return false;
    bool any = false;
    for (const Statement& c : cell.children) {
        if (c.info().cls != tmpl::StatementClass::Plot) continue;
        if (c.keyword != Keyword::AxisTable) return false;
        any = true;
    }
    return any;
}

std::size_t TableStrips::tableLines(const Statement& cell) const {
    std::size_t lines = 1;
    for (const Statement& c : cell.children) {
        if (c.keyword != Keyword::AxisTable) continue;
        const int cc = ctx_.roleColumn(c, "class");
        if (cc < 0) continue;
        std::vector<std::string> seen;
        for (int64_t r = 0; r < ctx_.rowsOf(cc) && seen.size() < 20; ++r) {
            const std::string v = ctx_.cellText(cc, r);
            if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
        }
        lines = std::max(lines, seen.size());
    }
    return lines;
}

}  // namespace minihost::output::draw::drawer
