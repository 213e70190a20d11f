// What a shape of a plot stands for: the drawer, the label rules and the picture check tell
// shapes apart by their role, never by a name.
#pragma once
#include <cstdint>

namespace minihost::output::draw {

enum class ShapeRole : uint8_t {
    None,
    // Texts.
    Text,          // a text plot's text
    DataLabel,     // a bar's, marker's or segment's value beside it
    SegmentLabel,  // a value inside its bar segment
    CurveLabel,    // a curve's name at its end
    PolygonLabel,  // a polygon's label at its centre
    BoxStatistic,  // a statistic of a box plot
    AxisTable,     // a value of an axis table
    BlockLabel,    // a block's label in a corner of the plot area
    // Bars and bins.
    Bar,
    Bin,
    WaterfallInitial,
    WaterfallFinal,
    WaterfallConnect,
    // Box plots.
    Box,
    BoxNotched,
    BoxMedian,
    BoxWhisker,
    BoxMean,
    BoxOutlier,
    BoxConnect,
    // Marks of the data.
    ErrorBar,
    Gradient,   // a mark coloured by a response
    Thickness,  // a segment whose width follows a response
    Heat,
    Needle,
    Cluster,
    ClusterLine,
    HighLow,
    HighLowOpen,
    HighLowClose,
    // Curves, bands and ellipses.
    Density,
    Fit,
    Ellipse,
    EllipseFill,
    EllipsePattern,
    Band,
    BandLimit,
    // Reference lines.
    RefLine,
};

// Whether texts of this role are labels of the data (TextStyle::label): each must stand clear of
// the labels drawn before it, or it is left out.
constexpr bool labelsData(ShapeRole r) {
    return r == ShapeRole::DataLabel || r == ShapeRole::SegmentLabel || r == ShapeRole::BoxStatistic ||
           r == ShapeRole::CurveLabel || r == ShapeRole::PolygonLabel;
}

}  // namespace minihost::output::draw
