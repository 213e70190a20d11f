#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

#include "minihost/output/draw/axis_table_look.h"
#include "minihost/output/draw/graph_drawer_impl.h"

namespace minihost::output::draw::drawer {

void GraphDrawer::drawOverlay(const Statement& layout, const std::vector<const Statement*>& statements, const Box& box,
                              const Mask& maskPtr, const std::string& header, OverlayShare* share) {
    const bool table = share && tableOnly(layout);
    const RowSet& mask = RowSet::orAll(maskPtr.get());
    const bool inPanel = !mask.every();
    // Shapes over every row fix the axes (shared by all cells of a panel), then the shapes of
    // the rows drawn.
    const bool cycle = upperText(ctx_.word(layout.option("cycleattrs"))) == "TRUE";
    std::vector<const Statement*> plots;
    for (const Statement* s : statements) {
        if (s->info().cls != tmpl::StatementClass::Plot || s->keyword == Keyword::DiscreteLegend ||
            s->keyword == Keyword::ContinuousLegend || skipped(*s))
            continue;
        // Columns computed over all rows cannot be split into panels; columns the data bring
        // (merged per panel, each row carrying its panel's values) can.
        if (inPanel && usesComputedColumns(*s) && !computedColumnsInTable(ctx_, *s, statements)) continue;
        plots.push_back(s);
    }
    // A panel whose row or column shares the range of its own cells only (rowDataRange= or
    // columnDataRange=union) takes that axis's domain from those cells' rows.
    const bool split = panelDomainX_ || panelDomainY_;
    // The cells of a panel page without split ranges share one domain over every row.
    const bool shareDomain = sharePanelDomain_ && !split && inPanel;
    const bool reuseDomain = shareDomain && panelDomain_ && panelDomain_->layout == &layout &&
                             panelDomain_->statements == statements;
    std::vector<PlotShapes> ownDomain, domainY, shown;
    std::vector<PlotShapes>& domain = reuseDomain ? panelDomain_->domain : ownDomain;
    std::size_t rank = 0;
    for (const Statement* s : plots) {
        // Bars sum their rows: over the rows of several panels they would add the panels up, so
        // their domain is that of each panel's bars.
        const bool sums = inPanel && !panelCells_.empty() && sumsRows(*s);
        if (!reuseDomain)
            domain.push_back(sums ? panelSumDomain(*s, panelDomainX_.get(), rank, cycle, statements)
                                  : plotShapes(ctx_, *s, RowSet::orAll(panelDomainX_.get()), rank, cycle, statements));
        if (split)
            domainY.push_back(sums ? panelSumDomain(*s, panelDomainY_.get(), rank, cycle, statements)
                                   : plotShapes(ctx_, *s, RowSet::orAll(panelDomainY_.get()), rank, cycle, statements));
        // Marker and line layers read their rows through their own mask.
        const auto restrict = [](PlotShapes& p, const Mask& rows) {
            if (!rows) return;
            for (MarkerLayer& l : p.markerLayers) l.mask = rows;
            for (LineLayer& l : p.lineLayers) l.mask = rows;
        };
        if (split) {
            restrict(domain.back(), panelDomainX_);
            restrict(domainY.back(), panelDomainY_);
        }
        // A measuring pass looks at the axes only.
        if (panelAxes_.measure) shown.emplace_back();
        else shown.push_back(!inPanel ? domain.back() : plotShapes(ctx_, *s, mask, rank, cycle, statements));
        if (isDataPlot(*s)) ++rank;
    }
    // Plots on the secondary axes (xaxis=x2, yaxis=y2) have scales of their own, drawn along
    // the top and the right; without a plot on a primary axis, the secondary one serves both.
    std::vector<bool> onX2, onY2;
    bool anyX1 = false, anyX2 = false, anyY1 = false, anyY2 = false;
    for (const Statement* st : plots) {
        onX2.push_back(upperText(ctx_.word(st->option("xaxis"))) == "X2");
        onY2.push_back(upperText(ctx_.word(st->option("yaxis"))) == "Y2");
        (onX2.back() ? anyX2 : anyX1) = true;
        (onY2.back() ? anyY2 : anyY1) = true;
    }
    const bool useX2 = anyX2 && anyX1, useY2 = anyY2 && anyY1;
    if (!useX2) onX2.assign(onX2.size(), false);
    if (!useY2) onY2.assign(onY2.size(), false);
    struct AxisFacts {
        bool category = false, zero = false;
        std::string label;
        std::vector<double> bins;  // the first bin axis's ticks
    } fx[2], fy[2];
    for (std::size_t i = 0; i < domain.size(); ++i) {
        const PlotShapes& p = domain[i];
        AxisFacts& x = fx[onX2[i]];
        AxisFacts& y = fy[onY2[i]];
        x.category = x.category || p.categoryX;
        y.category = y.category || p.categoryY;
        x.zero = x.zero || p.zeroOnX;
        y.zero = y.zero || p.zeroOnY;
        if (x.label.empty()) x.label = p.xLabel;
        if (y.label.empty()) y.label = p.yLabel;
        if (x.bins.empty()) x.bins = p.binTicksX;
        if (y.bins.empty()) y.bins = p.binTicksY;
    }
    const bool catX = fx[0].category, catY = fy[0].category, zeroX = fx[0].zero, zeroY = fy[0].zero;
    std::string xLabel = fx[0].label, yLabel = fy[0].label;
    AxisSetup ax = pageAxisSetup(layout, "x", catX), ay = pageAxisSetup(layout, "y", catY);
    if (!ax.label.empty()) xLabel = ax.label;
    if (!ay.label.empty()) yLabel = ay.label;
    AxisSetup ax2 = pageAxisSetup(layout, "x2", fx[1].category), ay2 = pageAxisSetup(layout, "y2", fy[1].category);
    std::string x2Label = ax2.label.empty() ? fx[1].label : ax2.label;
    std::string y2Label = ay2.label.empty() ? fy[1].label : ay2.label;
    for (auto [a, facts] : {std::pair{&ax, &fx[0]}, {&ay, &fy[0]}, {&ax2, &fx[1]}, {&ay2, &fy[1]}}) a->binTicks = facts->bins;
    Scale sx, sy, sx2, sy2;
    if (reuseDomain) {
        sx = panelDomain_->sx;
        sy = panelDomain_->sy;
        sx2 = panelDomain_->sx2;
        sy2 = panelDomain_->sy2;
    }
    for (std::size_t i = 0; !reuseDomain && i < domain.size(); ++i) {
        Scale& tx = onX2[i] ? sx2 : sx;
        Scale& ty = onY2[i] ? sy2 : sy;
        Scale unusedX, unusedY;
        for (const Shape& s : domain[i].shapes)
            for (const auto& [x, y] : s.scaled ? s.points : decltype(s.points){}) {
                if (s.kind != Shape::RefY) tx.add(x);
                if (!split && s.kind != Shape::RefX && s.kind != Shape::Fringe && s.kind != Shape::XBand) ty.add(y);
            }
        for (const MarkerLayer& layer : domain[i].markerLayers) addToScales(layer, tx, split ? unusedY : ty);
        for (const LineLayer& layer : domain[i].lineLayers) addToScales(layer, tx, split ? unusedY : ty);
        if (!split) continue;
        for (const Shape& s : domainY[i].shapes)
            for (const auto& [x, y] : s.scaled ? s.points : decltype(s.points){})
                if (s.kind != Shape::RefX && s.kind != Shape::Fringe && s.kind != Shape::XBand) ty.add(y);
        for (const MarkerLayer& layer : domainY[i].markerLayers) addToScales(layer, unusedX, ty);
        for (const LineLayer& layer : domainY[i].lineLayers) addToScales(layer, unusedX, ty);
    }
    if (shareDomain && !reuseDomain) {
        panelDomain_ = std::make_unique<SharedDomain>();
        panelDomain_->layout = &layout;
        panelDomain_->statements = statements;
        panelDomain_->domain = std::move(ownDomain);
        panelDomain_->sx = sx;
        panelDomain_->sy = sy;
        panelDomain_->sx2 = sx2;
        panelDomain_->sy2 = sy2;
    }
    // Inner margins: strips along the top or bottom inside the wall for axis tables and
    // blocks on the overlay's x axis; the data take the rest of the height.
    // Strips along the left or right (align=left or right) hold columns of values at their y
    // positions, as wide as their widest text; the data take the rest of the width.
    struct Margin {
        bool top = false, side = false, left = false;
        std::vector<std::pair<const Statement*, PlotShapes>> plots;
        // Each plot's column (strips at the side: the plots stand side by side) and its rows
        // (strips along the top or bottom: one row, or one a class value of an axis table).
        std::vector<double> widths;
        std::vector<std::vector<std::string>> classes;
        std::vector<std::size_t> depths;  // the lines of each class row
        double height = 0, width = 0;
        double gap = 0;  // between the data and the rows of axis tables along the top or bottom
    };
    std::vector<Margin> margins;
    double topStrip = 0, bottomStrip = 0, leftStrip = 0, rightStrip = 0;
    // The widest row labels of the axis tables in strips along the top or bottom, left of their
    // rows or, with labelPosition=max, right of them.
    double rowLabelsLeft = 0, rowLabelsRight = 0;
    for (const Statement* st : statements) {
        if (st->keyword != Keyword::InnerMargin) continue;
        Margin m;
        const std::string align = upperText(ctx_.word(st->option("align")));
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
                    widest = std::max(widest, draw::textWidth(displayText(sh.text), st.size, st.bold));
                }
                if (!m.side)
                    for (const auto& pt : sh.points) sx.add(pt.first);
            }
            // The class values of a table's rows (class= without classDisplay=cluster), in the
            // order met.
            std::vector<std::string> classes;
            // Several values at one place of a row (rows of groups the table does not tell
            // apart) stand one under the other: the row takes as many lines as the most there.
            std::size_t depth = 1;
            if (!m.side && c.keyword == Keyword::AxisTable) {
                std::map<std::tuple<std::string, double, std::string>, std::size_t> atPlace;
                for (const Shape& sh : shapes.shapes) {
                    if (sh.kind != Shape::Text || sh.points.empty()) continue;
                    const auto& [at, across] = sh.points[0];
                    depth = std::max(depth, ++atPlace[{at.text, at.number, across.text}]);
                    if (across.category && std::find(classes.begin(), classes.end(), across.text) == classes.end())
                        classes.push_back(across.text);
                }
            }
            if (!m.side && c.keyword == Keyword::AxisTable) {
                // Apart from the data by a gap, so that the row labels keep clear of the tick
                // texts at the data's edge.
                m.gap = 5;
                double w = draw::textWidth(tableRowLabel(c), look.label.size, look.label.bold);
                if (!tableRowLabel(c).empty())
                    for (const std::string& k : classes)
                        w = std::max(w, draw::textWidth(displayText(k), look.label.size, look.label.bold));
                double& side = look.labelAtMax ? rowLabelsRight : rowLabelsLeft;
                side = std::max(side, w);
            }
            m.height += (c.keyword == Keyword::BlockPlot ? 16 : 13) * static_cast<double>(std::max<std::size_t>(classes.size(), 1) * depth);
            // A column at the side is as wide as its heading too.
            if (m.side && c.keyword == Keyword::AxisTable)
                widest = std::max(widest, draw::textWidth(tableRowLabel(c), look.label.size, look.label.bold));
            m.width += widest + 8;
            m.widths.push_back(widest + 8);
            m.classes.push_back(std::move(classes));
            m.depths.push_back(depth);
            m.plots.emplace_back(&c, std::move(shapes));
        }
        if (m.side) (m.left ? leftStrip : rightStrip) += m.width;
        else (m.top ? topStrip : bottomStrip) += m.height + m.gap;
        margins.push_back(std::move(m));
    }
    if (share && share->measure) share->x.merge(sx);
    if (share && !share->measure) sx.merge(share->x);
    if (table) {
        ax.hidden = ay.hidden = true;
        if (!share->vertical) ay.reverse = true;  // class rows from the top down
    }
    // Categories: the tick list first, then as found (sorted when asked). In the rows' own
    // order (the procedure has sorted them) the values found come first, then any tick
    // value no row holds.
    auto orderOf = [](const AxisSetup& a, const Scale& probe, AxisType t) {
        if (t == AxisType::Discrete && a.internalOrder) {
            Scale copy = probe;
            copy.setDataOrder(true);
            copy.fit(AxisType::Discrete, 0, 1, std::nullopt, std::nullopt);
            std::vector<std::string> order = copy.categories();
            for (const std::string& v : a.order)
                if (std::find(order.begin(), order.end(), v) == order.end()) order.push_back(v);
            return order;
        }
        std::vector<std::string> order = a.order;
        if (t == AxisType::Discrete && order.empty() && a.sortAscending) {
            Scale copy = probe;
            copy.fit(AxisType::Discrete, 0, 1, std::nullopt, std::nullopt);
            order = copy.categories();
            std::sort(order.begin(), order.end());
        }
        return order;
    };

    // An axis shows the format of the variable of its first plot that has one, unless it gives
    // its own: numbers along it, and numbers as categories (dates by month on a bar chart).
    const auto variableFormat = [&](bool isX, bool second) {
        for (std::size_t i = 0; i < plots.size(); ++i) {
            if ((isX ? onX2[i] : onY2[i]) != second) continue;
            int col = ctx_.roleColumn(*plots[i], isX ? "x" : "y");
            const bool horizontal = upperText(ctx_.word(plots[i]->option("orient"))) == "HORIZONTAL";
            if (col < 0 && isX != horizontal) col = ctx_.roleColumn(*plots[i], "category");
            if (const ValueFormat f = ctx_.columnFormat(col); !f.empty()) return f;
        }
        return ValueFormat{};
    };
    for (auto [a, isX, second] : {std::tuple{&ax, true, false}, {&ay, false, false}, {&ax2, true, true}, {&ay2, false, true}})
        if (a->format.empty()) a->format = variableFormat(isX, second);
    prepareScale(sx, ax);
    prepareScale(sy, ay);
    prepareScale(sx2, ax2);
    prepareScale(sy2, ay2);
    // Room at the ends of numeric axes so that what is drawn at the ends of the data stays
    // inside the plot area: half the largest marker (bubbles: the largest bubble), and above
    // the data, a line for data labels.
    double markerRoom = 6, labelRoom = 0;
    for (const PlotShapes& p : shown) {
        for (const MarkerLayer& l : p.markerLayers) {
            for (const StyleElement& st : l.styles) markerRoom = std::max(markerRoom, st.markerSize / 2 + 2);
            if (l.sizeColumn >= 0) markerRoom = std::max(markerRoom, bubbleDiameter(1, 1) / 2 + 2);
            if (l.labelColumn >= 0) labelRoom = 12;
        }
        for (const Shape& sh : p.shapes) {
            if (sh.kind == Shape::Marker)
                markerRoom = std::max(markerRoom, (sh.markerSize > 0 ? sh.markerSize : sh.style.markerSize) / 2 + 2);
            if (sh.kind == Shape::Text) labelRoom = 12;
        }
    }
    markerRoom = std::min(markerRoom, 40.0);
    // Labels beside the ends of curves: room inside the wall after the data (anchor Start) or
    // before it (End), and beside the wall for labels outside it.
    double labelAfter = 0, labelBefore = 0, labelOutside = 0;
    for (const PlotShapes& p : shown)
        for (const Shape& sh : p.shapes) {
            if ((sh.kind != Shape::Label && sh.kind != Shape::Slope) || sh.text.empty()) continue;
            const double w = textWidth(displayText(sh.text), 8) + 4;
            if (!sh.outside && (sh.kind == Shape::Slope || sh.anchor == Anchor::Middle)) continue;
            double& room = sh.outside ? labelOutside : sh.anchor == Anchor::Start ? labelAfter : labelBefore;
            room = std::max(room, w);
        }

    // Room for tick texts and labels.
    Box plot = box;
    if (!header.empty()) {
        plot.y += 14;
        plot.h -= 14;
    }
    const double tickSize = 8.5, labelSize = 10;
    Scale probeY = sy;
    probeY.fit(ay.type, 0, 100, ay.viewMin, ay.viewMax, ay.base, orderOf(ay, sy, ay.type), zeroY);
    double yTickWidth = 0;
    for (const Tick& t : probeY.ticks()) yTickWidth = std::max(yTickWidth, textWidth(t.text, tickSize));
    // Axis labels longer than their axis take a line more for each line they wrap onto (the
    // lengths as near as known before the plot area is settled).
    const auto moreLines = [&](const std::string& text, double length) {
        const std::size_t n = axisLabelLines(text, labelSize, length).size();
        return n > 1 ? static_cast<double>(n - 1) * labelSize * kLabelLineStep : 0.0;
    };
    const double xLabelRoom = xLabel.empty() ? 0 : labelSize + 6;
    const double yLabelRoom =
        yLabel.empty() ? 0 : labelSize + 6 + moreLines(yLabel, plot.h - 6 - (ax.hidden ? 6 : tickSize + 10 + xLabelRoom));
    double left = ay.hidden ? 6 : yTickWidth + 10 + yLabelRoom;
    double right = 10, top = 0;
    // Room for the row labels of axis tables in inner margins (beside the axis label).
    if (rowLabelsLeft > 0) left = std::max(left, rowLabelsLeft + 10 + (ay.hidden ? 0 : yLabelRoom));
    if (rowLabelsRight > 0) right = std::max(right, rowLabelsRight + 10);
    if (useY2 && !ay2.hidden) {
        Scale probe = sy2;
        probe.fit(ay2.type, 0, 100, ay2.viewMin, ay2.viewMax, ay2.base, orderOf(ay2, sy2, ay2.type), fy[1].zero);
        double widest = 0;
        for (const Tick& t : probe.ticks()) widest = std::max(widest, textWidth(t.text, tickSize));
        right = widest + 10 + (y2Label.empty() ? 0 : labelSize + 6) +
                moreLines(y2Label, plot.h - 6 - (ax.hidden ? 6 : tickSize + 10 + xLabelRoom));
    }
    right += std::min(labelOutside, box.w / 4);
    if (useX2 && !ax2.hidden) top = tickSize + 10 + (x2Label.empty() ? 0 : labelSize + 6) + moreLines(x2Label, box.w - left - right);
    // Category texts too wide for their place are turned; they then need more room below.
    double xTurned = 0;
    if (ax.type == AxisType::Discrete) {
        Scale probeX = sx;
        probeX.fit(ax.type, 0, box.w - left - 10, ax.viewMin, ax.viewMax, ax.base, orderOf(ax, sx, ax.type));
        double widest = 0;
        for (const Tick& t : probeX.ticks()) widest = std::max(widest, textWidth(displayText(t.text), tickSize));
        if (widest > probeX.bandWidth() - 2) xTurned = std::min(widest * 0.71, box.h / 4);
    }
    const double bottom = ax.hidden ? 6 : tickSize + 10 + xTurned + xLabelRoom + moreLines(xLabel, box.w - left - right);
    if (panelAxes_.measure) {
        panelAxes_.left = left;
        panelAxes_.right = right;
        panelAxes_.bottom = bottom;
        panelAxes_.top = top;
        return;
    }
    if (share && share->measure) {
        share->left = std::max(share->left, table ? tableLabelWidth(plots) + 12 : left);
        share->right = std::max(share->right, right);
        return;
    }
    if (share && share->vertical) {
        plot.x += 4;
        plot.w -= 8;
    } else if (share) {
        plot.x += share->left;
        plot.w -= share->left + share->right;
    } else {
        plot.x += left;
        plot.w -= left + right;
    }
    plot.y += 6 + top;
    plot.h -= bottom + 6 + top;
    if (table && share->vertical) {  // a column of texts beside the plot's area
        plot.y = share->top;
        plot.h = share->height;
    } else if (table) {  // a line of texts filling its row
        plot.y = box.y;
        plot.h = box.h;
    }
    if (panelAxes_.active) plot = panelAxes_.plot;  // a panel cell's place on its page
    if (plot.w < 10 || plot.h < 10) return;
    // reverse=true turns an axis end for end.
    // Offsets: the room given by offsetmin= and offsetmax= (parts of the axis length); without
    // them, numeric axes keep what is drawn at the ends of the data clear of the wall's edge,
    // except at a bar's zero base and at an end a view range fixes away from the data (data
    // reaching a view range's end, such as a limit the range was made to hold, keep their room).
    auto pad = [&](const AxisSetup& a, const Scale& collected, bool zero, bool end, double length, double extra) {
        if (const std::optional<double>& given = end ? a.offsetMax : a.offsetMin) return *given * length;
        const std::optional<double>& view = end ? a.viewMax : a.viewMin;
        bool fixed = view.has_value() && !(end ? a.offsetMaxAuto : a.offsetMinAuto);
        if (fixed && a.type == AxisType::Linear)
            if (const auto range = collected.numberRange())
                fixed = end ? range->second < *view : range->first > *view;
        if (a.type == AxisType::Discrete || fixed) return 0.0;
        if (zero) {
            Scale probe = collected;
            probe.fit(a.type, 0, 100, a.viewMin, a.viewMax, a.base, {}, true);
            if ((end ? probe.viewHigh() : probe.viewLow()) == 0) return 0.0;
        }
        return std::min(markerRoom + extra, length / 4);
    };
    const double padL = pad(ax, sx, zeroX, false, plot.w, labelBefore), padR = pad(ax, sx, zeroX, true, plot.w, labelAfter);
    const double padB = pad(ay, sy, zeroY, false, plot.h, 0), padT = pad(ay, sy, zeroY, true, plot.h, labelRoom);
    const double dataLeft = plot.x + std::min(leftStrip, plot.w / 3), dataRight = plot.x + plot.w - std::min(rightStrip, plot.w / 3);
    const double xFrom = ax.reverse ? dataRight - padL : dataLeft + padL, xTo = ax.reverse ? dataLeft + padR : dataRight - padR;
    const double dataTop = plot.y + std::min(topStrip, plot.h / 3), dataBottom = plot.y + plot.h - std::min(bottomStrip, plot.h / 3);
    const double yFrom = ay.reverse ? dataTop + padB : dataBottom - padB, yTo = ay.reverse ? dataBottom - padT : dataTop + padT;
    sx.fit(ax.type, xFrom, xTo, ax.viewMin, ax.viewMax, ax.base, orderOf(ax, sx, ax.type), zeroX);
    sy.fit(ay.type, yFrom, yTo, ay.viewMin, ay.viewMax, ay.base, orderOf(ay, sy, ay.type), zeroY);
    // The pixel ends the scales are fitted to (moved below for texts beyond the data).
    double xLow = xFrom, xHigh = xTo, yLow = yFrom, yHigh = yTo;
    if (!ay.reverse) {
        // A data label beyond a bar ending at the wall's edge: the scale leaves it a line of room.
        double needTop = 0, needBottom = 0;
        for (const PlotShapes& p : domain)
            for (const Shape& sh : p.shapes) {
                const bool beyond = (sh.kind == Shape::Text && sh.cssClass == "datalabel") || sh.kind == Shape::Label;
                if (!beyond || sh.markerSize == 0) continue;
                const auto y = sy.map(sh.points[0].second);
                if (!y) continue;
                if (sh.markerSize < 0) needTop = std::max(needTop, yTo + 14 - *y);
                else needBottom = std::max(needBottom, *y - (yFrom - 14));
            }
        if (needTop > 0 || needBottom > 0) {
            yLow = yFrom - std::min(needBottom, plot.h / 4);
            yHigh = yTo + std::min(needTop, plot.h / 4);
            sy.fit(ay.type, yLow, yHigh, ay.viewMin, ay.viewMax, ay.base, orderOf(ay, sy, ay.type), zeroY);
        }
    }
    // A column of axis table values at the side with a heading: the data keep clear of the
    // heading's line, at the top or the bottom as labelPosition= puts it (the same room in
    // every cell of a panel).
    bool headedTop = false, headedBottom = false;
    for (const Margin& m : margins)
        for (const auto& [statement, shapes] : m.plots)
            if (m.side && statement->keyword == Keyword::AxisTable && !tableRowLabel(*statement).empty())
                (axisTableLook(ctx_, *statement).labelAtMax != ay.reverse ? headedTop : headedBottom) = true;
    if ((headedTop || headedBottom) && ay.type != AxisType::Discrete) {
        if (headedTop) (ay.reverse ? yLow : yHigh) += 12;
        if (headedBottom) (ay.reverse ? yHigh : yLow) -= 12;
        sy.fit(ay.type, yLow, yHigh, ay.viewMin, ay.viewMax, ay.base, orderOf(ay, sy, ay.type), zeroY);
    }
    // Texts standing beyond the data (bar labels, stack totals, box statistics, the texts of a
    // text plot) are drawn whole inside the wall: where one reaches past an edge of the wall
    // (measured as drawn, turned texts by their turned extent), the scale across that edge
    // leaves it the room (a few rounds, as each new scale moves the texts again).
    for (int round = 0; round < 4; ++round) {
        double needL = 0, needR = 0, needT = 0, needB = 0;
        for (std::size_t i = 0; i < domain.size(); ++i) {
            if (onX2[i] || onY2[i]) continue;
            for (const Shape& sh : domain[i].shapes) {
                if (sh.kind != Shape::Text || sh.text.empty() ||
                    (sh.cssClass != "datalabel" && sh.cssClass != "box-stat" && sh.cssClass != "text"))
                    continue;
                const auto x = sx.map(sh.points[0].first), y = sy.map(sh.points[0].second);
                if (!x || !y) continue;
                TextStyle st;
                const Point at = shapeTextAt(sh, {*x, *y}, st);
                const TextBox b = textBox(at.x, at.y, displayText(sh.text), st);
                needL = std::max(needL, plot.x + 2 - b.x);
                needR = std::max(needR, b.x + b.w - (plot.x + plot.w - 2));
                needT = std::max(needT, plot.y + 2 - b.y);
                needB = std::max(needB, b.y + b.h - (plot.y + plot.h - 2));
            }
        }
        // The values of axis tables in strips along the top or bottom, centred at their x.
        for (const Margin& m : margins)
            for (const auto& [statement, shapes] : m.plots)
                for (const Shape& sh : shapes.shapes) {
                    if (m.side || sh.kind != Shape::Text || sh.text.empty()) continue;
                    const auto x = sx.map(sh.points[0].first);
                    if (!x) continue;
                    const TextStyle st = axisTableValueStyle(sh);
                    const double half = draw::textWidth(displayText(sh.text), st.size, st.bold) / 2;
                    needL = std::max(needL, plot.x + 1 - (*x - half));
                    needR = std::max(needR, *x + half - (plot.x + plot.w - 1));
                }
        const bool moveX = ax.type != AxisType::Discrete && (needL > 0.5 || needR > 0.5);
        const bool moveY = ay.type != AxisType::Discrete && (needT > 0.5 || needB > 0.5);
        if (!moveX && !moveY) break;
        // The ends as drawn from the left (top) on, each moved in by what it lacks (at most a
        // third of the length in all); `lowFirst`: the scale's low end is drawn first.
        const auto moveIn = [&](Scale& scale, const AxisSetup& a, bool zero, double& low, double& high, bool lowFirst,
                                double start, double length, double needStart, double needEnd) {
            const double first = std::min(std::min(low, high) + needStart, start + length / 3);
            const double last = std::max(std::max(low, high) - needEnd, start + length * 2 / 3);
            (lowFirst ? low : high) = first;
            (lowFirst ? high : low) = last;
            scale.fit(a.type, low, high, a.viewMin, a.viewMax, a.base, orderOf(a, scale, a.type), zero);
        };
        if (moveX) moveIn(sx, ax, zeroX, xLow, xHigh, !ax.reverse, plot.x, plot.w, needL, needR);
        if (moveY) moveIn(sy, ay, zeroY, yLow, yHigh, ay.reverse, plot.y, plot.h, needT, needB);
    }
    // The secondary axes span the same sides with offsets of their own.
    if (useX2) {
        const double l = pad(ax2, sx2, fx[1].zero, false, plot.w, 0), r = pad(ax2, sx2, fx[1].zero, true, plot.w, 0);
        const double from = plot.x + (ax2.reverse ? plot.w - l : l), to = ax2.reverse ? plot.x + r : plot.x + plot.w - r;
        sx2.fit(ax2.type, from, to, ax2.viewMin, ax2.viewMax, ax2.base, orderOf(ax2, sx2, ax2.type), fx[1].zero);
    }
    if (useY2) {
        const double b = pad(ay2, sy2, fy[1].zero, false, plot.h, 0), t = pad(ay2, sy2, fy[1].zero, true, plot.h, labelRoom);
        const double from = ay2.reverse ? dataTop + b : dataBottom - b, to = ay2.reverse ? dataBottom - t : dataTop + t;
        sy2.fit(ay2.type, from, to, ay2.viewMin, ay2.viewMax, ay2.base, orderOf(ay2, sy2, ay2.type), fy[1].zero);
    }

    lastPlot_ = plot;
    if (!header.empty()) panelHeader(header, {plot.x, box.y + 1, plot.w, 13}, false);
    if (!table) drawWall(layout, plot, true);
    if (useX2) drawGrid(plot, sx2, ax2, true);
    if (useY2) drawGrid(plot, sy2, ay2, false);
    drawGridAndAxes(plot, sx, sy, ax, ay, xLabel, yLabel, tickSize, labelSize, box);
    if (useX2 && !ax2.hidden) drawSecondaryAxis(plot, sx2, true, x2Label, tickSize, labelSize);
    if (useY2 && !ay2.hidden) drawSecondaryAxis(plot, sy2, false, y2Label, tickSize, labelSize);
    // A row of table values is not cut at the ends of its row. The data keep out of the strips
    // of inner margins along the top and bottom (bars do not run through their tables).
    if (!table) fig_.clip(plot.x, dataTop, plot.w, dataBottom - dataTop);
    for (std::size_t i = 0; i < plots.size(); ++i) {
        fig_.part = "plot " + upperText(plots[i]->info().name);
        const Scale& px = onX2[i] ? sx2 : sx;
        const Scale& py = onY2[i] ? sy2 : sy;
        // A column of table values in a cell of its own stands where valueHAlign= puts it.
        const Anchor align = table && share->vertical && plots[i]->keyword == Keyword::AxisTable
                                 ? axisTableLook(ctx_, *plots[i]).valueAlign
                                 : Anchor::Middle;
        for (const Shape& s : shown[i].shapes) {
            if (align == Anchor::Middle || s.kind != Shape::Text) {
                drawShape(s, px, py, plot);
            } else if (const auto y = py.map(s.points[0].second)) {
                TextStyle st = axisTableValueStyle(s);
                st.anchor = align;
                fig_.text(align == Anchor::Start ? plot.x + 4 : plot.x + plot.w - 4, *y, displayText(s.text), st);
            }
        }
        // A layer placed on this cell's rows and scales.
        auto placed = [&](auto layer) {
            layer.mask = maskPtr;
            layer.sx = px;
            layer.sy = py;
            return layer;
        };
        for (const LineLayer& layer : shown[i].lineLayers) fig_.lines(placed(layer));
        for (const MarkerLayer& layer : shown[i].markerLayers) fig_.markers(placed(layer));
    }
    if (!table) fig_.endClip();
    {
        double above = plot.y, below = plot.y + plot.h, leftAt = plot.x, rightAt = plot.x + plot.w;
        for (const Margin& m : margins) {
            if (m.side) {
                // A column of values at their y positions for each plot, side by side in their
                // strip (narrowed alike when the strip is).
                const double w = std::min(m.width, plot.w / 3), narrow = m.width > 0 ? w / m.width : 1;
                double columnAt = m.left ? leftAt : rightAt - w;
                (m.left ? leftAt : rightAt) += m.left ? w : -w;
                for (std::size_t j = 0; j < m.plots.size(); ++j) {
                    const auto& [statement, shapes] = m.plots[j];
                    const double columnW = m.widths[j] * narrow, x = columnAt + columnW / 2;
                    const AxisTableLook look =
                        statement->keyword == Keyword::AxisTable ? axisTableLook(ctx_, *statement) : AxisTableLook{};
                    // valueHAlign=: the values stand at the middle of their column, or at its
                    // left or right edge (4 px in).
                    const double valueX = look.valueAlign == Anchor::Start ? columnAt + 4
                                          : look.valueAlign == Anchor::End ? columnAt + columnW - 4
                                                                           : x;
                    columnAt += columnW;
                    fig_.part = "margin " + upperText(statement->info().name);
                    for (const Shape& sh : shapes.shapes) {
                        if (sh.kind != Shape::Text) continue;
                        TextStyle st = axisTableValueStyle(sh);
                        st.anchor = look.valueAlign;
                        if (auto y = sy.map(sh.points[0].second)) fig_.text(valueX, *y + 3, displayText(sh.text), st);
                    }
                    // Its heading (its label) at the top of its column, or at its foot where
                    // labelPosition= names the axis's end that lies there.
                    if (statement->keyword != Keyword::AxisTable) continue;
                    if (const std::string heading = tableRowLabel(*statement); !heading.empty()) {
                        fig_.part = "axis table labels";
                        const bool atTop = look.labelAtMax != ay.reverse;
                        fig_.text(x, atTop ? plot.y + 10 : plot.y + plot.h - 3,
                                  fitText(heading, look.label.size, look.label.bold, columnW), look.label);
                    }
                }
                continue;
            }
            // The rows of a margin in the order of its statements, top down (as the rows of
            // tables outside the plot area).
            double rowY = m.top ? above : below - m.height;  // the gap on the data side
            (m.top ? above : below) += m.top ? m.height + m.gap : -(m.height + m.gap);
            for (std::size_t j = 0; j < m.plots.size(); ++j) {
                const auto& [statement, shapes] = m.plots[j];
                const std::vector<std::string>& classes = m.classes[j];
                const double depth = static_cast<double>(m.depths[j]);
                const double h = (statement->keyword == Keyword::BlockPlot ? 16 : 13) * depth;  // a class row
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
                        const double half = std::min(draw::textWidth(text, st.size, st.bold), strip.w) / 2;
                        if (auto x = sx.map(sh.points[0].first))
                            fig_.text(std::clamp(*x, strip.x + half, strip.x + strip.w - half),
                                      strip.y + h / depth * (lineOf(sh) + 0.5) + 3, text, st);
                    } else {
                        drawShape(sh, sx, sy, strip);
                    }
                }
                // An axis table's row labels beside its rows: its label, or beside each class's
                // row its class value. In a panel only the cells along the left (right) edge
                // have them, in the room kept there: elsewhere they would cover the values of
                // the cell beside.
                if (statement->keyword != Keyword::AxisTable) continue;
                const AxisTableLook look = axisTableLook(ctx_, *statement);
                const bool atEnd = look.labelAtMax;
                if (panelAxes_.active && !axisTexts(false, atEnd)) continue;
                if (const std::string rowLabel = tableRowLabel(*statement); !rowLabel.empty()) {
                    fig_.part = "axis table labels";
                    TextStyle st = look.label;
                    st.anchor = atEnd ? Anchor::Start : Anchor::End;
                    const double x = atEnd ? strip.x + strip.w + 6 : strip.x - 6;
                    // On the first line of its row.
                    if (classes.empty()) fig_.text(x, strip.y + h / depth / 2 + 3, rowLabel, st);
                    for (std::size_t k = 0; k < classes.size(); ++k)
                        fig_.text(x, strip.y + h * static_cast<double>(k) + h / depth / 2 + 3, displayText(classes[k]), st);
                }
            }
        }
    }
    if (!table) drawWall(layout, plot, false);
    if (table) drawTableLabels(plots, plot, sy, ay.reverse);
    std::vector<const Statement*> notes;
    for (const Statement* st : statements)
        if (st->info().cls == tmpl::StatementClass::Draw) notes.push_back(st);
    drawAnnotations(notes, {{0, 0, fig_.width, fig_.height}, box, plot, &sx, &sy});
    drawInsideLegends(statements, plot);
    for (const Statement* st : statements)
        if (st->keyword == Keyword::Layout) drawInset(*st, plot);
    if (!panelInset_.lines.empty())
        drawInsetBox(panelInset_, plot);
    double py = plot.y + 4;
    for (std::size_t i = 0; i < plots.size(); ++i)
        if (shown[i].placeholder) {
            placeholder(std::string(plots[i]->info().name), plot.x + 4, py, false);
            py += 16;
        }
}

// The wall: its fill under the plots, its outline over them (walldisplay= none, (fill),
// (outline), or both by default).
void GraphDrawer::drawWall(const Statement& layout, const Box& plot, bool fillPass) {
    fig_.part = "wall";
    bool fill = true, outline = true;
    if (const Value* v = layout.option("walldisplay")) {
        const std::string text = upperText(tmpl::toText(*v));
        if (text.find("NONE") != std::string::npos) fill = outline = false;
        else if (text.find("STANDARD") == std::string::npos) {
            fill = text.find("FILL") != std::string::npos;
            outline = text.find("OUTLINE") != std::string::npos;
        }
    }
    const StyleElement walls = *styleElement("GraphWalls");
    Paint p;
    if (fillPass) {
        if (!fill) return;
        p.fill = true;
        p.fillColour = walls.fill;
        if (const Value* c = layout.option("wallcolor"))
            if (auto rgb = colourOf(*c)) p.fillColour = *rgb;
    } else {
        if (!outline) return;
        p.stroke = true;
        p.strokeColour = walls.color;
    }
    fig_.rect(plot.x, plot.y, plot.w, plot.h, p);
}

// A panel header: a strip in the header background holding the text in the header's look,
// shortened with an ellipsis to fit (turned: along a strip at the side, read downwards, or
// upwards with `upwards`).
void GraphDrawer::panelHeader(const std::string& text, const Box& strip, bool turned, bool upwards) {
    const std::string saved = fig_.part;
    fig_.part = "header";
    Paint paint;
    paint.fill = true;
    paint.fillColour = headerFill_;
    paint.stroke = headerBorder_;
    paint.strokeColour = styleElement("GraphOutlines")->color;
    paint.strokeWidth = 0.5;
    fig_.rect(strip.x, strip.y, strip.w, strip.h, paint);
    TextStyle st = headerText_;
    const std::string shown = headerFit(text, st, (turned ? strip.h : strip.w) - 4);
    if (turned) {
        st.rotate = upwards ? -90 : 90;
        fig_.text(strip.x + strip.w / 2 + (upwards ? st.size : -st.size) * 0.35, strip.y + strip.h / 2, shown, st);
    } else {
        fig_.text(strip.x + strip.w / 2, strip.y + strip.h - 3, shown, st);
    }
    fig_.part = saved;
}

std::string headerFit(const std::string& text, TextStyle& st, double width) {
    const std::size_t cut = text.find(kHeaderShorter);
    const std::string full = text.substr(0, cut);
    if (cut == std::string::npos || draw::textWidth(full, st.size, st.bold) <= width) return fitText(full, st.size, st.bold, width);
    // Too narrow for the names: the values alone, apart by commas, in a smaller size if need
    // be (down to 6 px), and at last each value shortened alike so that every one shows.
    std::vector<std::string> values;
    for (std::size_t at = cut + 1;;) {
        const std::size_t end = text.find(kHeaderValueSep, at);
        values.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    const auto joined = [&](std::size_t keep) {
        std::string out;
        for (const std::string& v : values) {
            if (!out.empty()) out += ", ";
            out += keep >= v.size() ? v : fitText(v, st.size, st.bold, draw::textWidth(v.substr(0, keep), st.size, st.bold) + 1);
        }
        return out;
    };
    std::size_t longest = 0;
    for (const std::string& v : values) longest = std::max(longest, v.size());
    const double size = st.size;
    for (st.size = size; st.size >= std::min(6.0, size); st.size -= 0.5)
        if (draw::textWidth(joined(longest), st.size, st.bold) <= width) return joined(longest);
    st.size = std::min(6.0, size);
    for (std::size_t keep = longest; keep > 1; --keep)
        if (const std::string shorter = joined(keep); draw::textWidth(shorter, st.size, st.bold) <= width) return shorter;
    return fitText(joined(1), st.size, st.bold, width);
}

std::string fitText(const std::string& text, double size, bool bold, double width) {
    if (draw::textWidth(text, size, bold) <= width) return text;
    static const std::string kEllipsis = "\u2026";
    // The first `bytes` bytes cut back to a whole UTF-8 character, without trailing blanks.
    auto prefix = [&text](std::size_t bytes) {
        while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
        while (bytes > 0 && text[bytes - 1] == ' ') --bytes;
        return text.substr(0, bytes);
    };
    auto fits = [&](std::size_t bytes) {
        const std::string cut = prefix(bytes);
        return cut.empty() || draw::textWidth(cut + kEllipsis, size, bold) <= width;
    };
    // The longest prefix with the ellipsis that fits: found by doubling a length that fits, then
    // halving the step between one that fits and one that does not, so that a long text costs a
    // few measurements of about the width's length, never one per character.
    std::size_t good = 0, bad = 1;
    while (bad < text.size() && fits(bad)) good = bad, bad *= 2;
    bad = std::min(bad, text.size());
    while (bad - good > 1) {
        const std::size_t middle = good + (bad - good) / 2;
        (fits(middle) ? good : bad) = middle;
    }
    const std::string cut = prefix(good);
    return cut.empty() ? std::string() : cut + kEllipsis;
}

// The widest row label of a row of axis tables.
double GraphDrawer::tableLabelWidth(const std::vector<const Statement*>& plots) const {
    double widest = 0;
    for (const Statement* s : plots) {
        if (s->keyword != Keyword::AxisTable || (!s->option("x") && s->option("y"))) continue;
        const int cc = ctx_.roleColumn(*s, "class"), vc = ctx_.roleColumn(*s, "value");
        const AxisTableLook look = axisTableLook(ctx_, *s);
        if (look.dropOnMissing && tableHoldsNoValue(*s)) continue;
        if (cc >= 0) {
            for (int64_t r = 0; r < ctx_.rowsOf(cc) && r < 10000; ++r)
                widest = std::max(widest, draw::textWidth(ctx_.cellText(cc, r), look.label.size, look.label.bold));
        } else if (vc >= 0) {
            const TableColumn& c = ctx_.table().columns[static_cast<std::size_t>(vc)];
            widest = std::max(widest, draw::textWidth(c.label.empty() ? c.name : c.label, look.label.size, look.label.bold));
        }
    }
    return widest;
}

// The row labels of a row of axis tables (display=(label)): beside each class's row its class
// value, else the value's label, at the start (labelPosition=min) or the end of the row.
void GraphDrawer::drawTableLabels(const std::vector<const Statement*>& plots, const Box& row, const Scale& sy,
                                  bool yReversed) {
    const std::string saved = fig_.part;
    fig_.part = "axis table labels";
    for (const Statement* s : plots) {
        if (s->keyword != Keyword::AxisTable) continue;
        const AxisTableLook look = axisTableLook(ctx_, *s);
        if (look.dropOnMissing && tableHoldsNoValue(*s)) continue;
        TextStyle st = look.label;
        const Value* display = s->option("display");
        if (!s->option("x") && s->option("y")) {
            // A column of values: its label above it, or below it where labelPosition= names
            // the axis's end that lies there.
            const int vc = ctx_.roleColumn(*s, "value");
            if (vc < 0 || (display && upperText(tmpl::toText(*display)).find("LABEL") == std::string::npos)) continue;
            const TableColumn& c = ctx_.table().columns[static_cast<std::size_t>(vc)];
            const bool atTop = look.labelAtMax != yReversed;
            fig_.text(row.x + row.w / 2, atTop ? row.y - 4 : row.y + row.h + st.size + 2,
                      fitText(displayText(c.label.empty() ? c.name : c.label), st.size, st.bold, row.w + 8), st);
            break;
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

bool GraphDrawer::tableHoldsNoValue(const Statement& table) const {
    const int vc = ctx_.roleColumn(table, "value");
    if (vc < 0) return true;
    for (int64_t r = 0; r < ctx_.rowsOf(vc); ++r)
        if (!ctx_.cellMissing(vc, r)) return false;
    return true;
}

std::string GraphDrawer::tableRowLabel(const Statement& table) const {
    const Value* display = table.option("display");
    if (display && upperText(tmpl::toText(*display)).find("LABEL") == std::string::npos) return {};
    if (const Value* given = table.option("label")) return displayText(ctx_.word(given));
    const int vc = ctx_.roleColumn(table, "value");
    if (vc < 0) return {};
    const TableColumn& c = ctx_.table().columns[static_cast<std::size_t>(vc)];
    return displayText(c.label.empty() ? c.name : c.label);
}

}  // namespace minihost::output::draw::drawer
