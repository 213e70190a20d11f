// Annotations: the drawing statements (texts, lines, arrows, rectangles, ovals, polygons and
// polylines) placed in the graph, layout, wall or data space their options name.
#pragma once
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "minihost/output/draw/base/draw_box.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw::drawer {

// Why a statement naming a secondary axis ("X2", "Y2") its plot area lacks is not drawn.
std::string secondAxisAbsent(const std::string& axis);

class AnnotationDrawer {
public:
    // The areas an annotation's coordinates can be given in.
    struct Spaces {
        Box graph, layout, wall;
        const Scale* sx;  // data values (null outside an overlay)
        const Scale* sy;
        bool withinWall = false;  // a point in data values outside the wall is not drawn
        // The secondary axes' scales (xaxis=X2, yaxis=Y2); null where the plot area has none.
        const Scale* sx2 = nullptr;
        const Scale* sy2 = nullptr;
    };

    AnnotationDrawer(const DrawContext& ctx, Figure& fig) : ctx_(ctx), fig_(fig) {}

    // Whether a drawing statement places a point in data values (its own space options or
    // drawSpace=): it is drawn in the plot areas of the graph, not on the graph itself.
    bool inDataValues(const tmpl::Statement& s) const;

    // Draws the drawing statements `notes` in their spaces.
    void draw(const std::vector<const tmpl::Statement*>& notes, const Spaces& sp);
    // Whether a statement drew anything so far.
    bool drewAnything(const tmpl::Statement& s) const { return drawn_.count(&s) != 0; }
    // Whether a statement named a secondary axis that a plot area it was drawn in did not have.
    bool namedAbsentAxis(const tmpl::Statement& s) const { return offAxis_.count(&s) != 0; }
    // Of the rows a statement carries in data values, those that drew nothing so far: the first
    // of each keyword (its place in the template), or none.
    struct RowLeftOut {
        tmpl::Keyword keyword;
        std::size_t offset;
    };
    std::vector<RowLeftOut> rowsNotDrawn(const tmpl::DrawRows& rows) const;

private:
    const DrawContext& ctx_;
    Figure& fig_;
    std::unordered_set<const tmpl::Statement*> drawn_;
    // Statements that named a secondary axis ("X2", "Y2"): one a plot area lacked, one that
    // placed them.
    mutable std::unordered_map<const tmpl::Statement*, std::string> offAxis_, onAxis_;
    // For rows in data values: which of them drew so far.
    std::unordered_map<const tmpl::DrawRows*, std::vector<bool>> rowsDrawn_;
    using Marks = std::pair<std::size_t, std::size_t>;  // ops, polylines of the run they end with
    Marks marks() const;
    static std::optional<double> inWall(std::optional<double> at, bool isX, const Spaces& sp);

    // A number in the graph, layout or wall space `space` (upper case) names, in the picture.
    static double inSpace(double n, const std::string& space, bool isX, const Spaces& sp);
    std::optional<double> coordinate(const tmpl::Statement& s, const char* option, const char* spaceOption, bool isX,
                                     const Spaces& sp) const;
    double extent(const tmpl::Statement& s, const char* option, const char* unitOption, bool isX, const Spaces& sp) const;
    Paint annotationPaint(const tmpl::Statement& s, const char* lineOption, const char* fillOption, bool fillWanted) const;

    void drawText(const tmpl::Statement& s, const Spaces& sp);
    void placeText(double x, double y, const std::string& text, TextStyle st, const std::string& anchor);
    void drawLine(const tmpl::Statement& s, const Spaces& sp);
    void placeLine(double x1, double y1, double x2, double y2, const Paint& p, bool arrow, const std::string& direction);
    // The rows a drawing statement carries (tmpl::DrawRow), in their order.
    void drawRows(const tmpl::DrawRows& rows, const Spaces& sp);
    void drawBox(const tmpl::Statement& s, const Spaces& sp);
    void drawPoly(const tmpl::Statement& s, const Spaces& sp);
};

}  // namespace minihost::output::draw::drawer
