// Axes: an axis's options read into its setup, the scale prepared from it, and the axis drawn
// along the plot area (its line, tick marks and texts, label and grid lines).
#pragma once
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/output/draw/base/draw_box.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw::drawer {

// A list of texts: a list value's items, or a text of blank-separated words and quoted texts
// (numbers written as keyText writes them: the keys of numeric categories). `words`, when
// given, tells for each whether it was written as a text (quoted), never a number.
std::vector<std::string> tickList(const DrawContext& ctx, const tmpl::Value* v, std::vector<bool>* words = nullptr);

// An axis label as shown along an axis `length` long: its lines, wrapped between words (none
// for an empty label); each line after the first takes kLabelLineStep times the size more room.
std::vector<std::string> axisLabelLines(const std::string& label, double size, double length);
constexpr double kLabelLineStep = 1.2;
// The size of an axis's tick values and of its label, unless it gives its own.
constexpr double kAxisValueSize = 8.5, kAxisLabelSize = 10;

// The parts of an axis shown: its line, tick marks, tick values and label.
struct AxisParts {
    bool line = true, ticks = true, values = true, label = true;
    bool any() const { return line || ticks || values || label; }
};

// The length of a tick mark.
constexpr double kTickLength = 4;

// What an axis's options ask for.
struct AxisSetup {
    AxisType type = AxisType::Linear;
    std::optional<double> viewMin, viewMax;
    double base = 10;
    std::vector<std::string> order;    // tickValueList=
    std::vector<bool> orderWords;      // which of `order` were written as texts
    bool orderFixed = false;           // `order` written out in full: its order stands
    std::vector<std::string> display;  // tickDisplayList=: texts shown at the ticks of `order`
    CategorySort sort = CategorySort::Default;  // sortOrder= of a discrete axis
    bool internalOrder = false;  // sortOrder=_InternalData: the order of the rows
    std::string label;
    bool hidden = false;
    bool reverse = false;
    bool integer = false;
    // Grid lines the axis options ask for (griddisplay=on, minorgrid=true), in their look.
    std::optional<StyleElement> grid, minorGrid;
    // offsetmin=, offsetmax=: room at the ends in parts of the axis length (none: worked out).
    std::optional<double> offsetMin, offsetMax;
    bool offsetMinAuto = false, offsetMaxAuto = false;  // offsetmin=auto: room even in a given view
    ValueFormat format;  // tickValueFormat= (else the format of the axis's variable)
    ValueFormat dataFormat;  // the format of the axis's variable
    std::vector<double> binTicks;  // a bin axis's ticks, drawn unless a tick list is given
    CalendarInterval interval = CalendarInterval::Auto;  // interval=: the step of date ticks
    // display=(...): the parts shown (a list names them; ALL or none given: every part).
    bool showLine = true, showTicks = true, showValues = true, showLabel = true;
    // labelAttrs= and tickValueAttrs=: the looks of the label and the tick values (none: the
    // axis's own).
    std::optional<TextStyle> labelLook, valueLook;
    // labelPosition=: LEFT, RIGHT (along X), TOP, BOTTOM (along Y), else centred.
    std::string labelPosition;
    // tickValueHAlign=: the tick values of a Y axis LEFT, CENTER or RIGHT (the default) in
    // their column.
    std::string valueHAlign;
    // tickValueRotation=: tick values turned by this many degrees (negative: upwards).
    std::optional<double> valueRotation;
    // tickValueFitPolicy=: what tick values too wide for their place do (STAGGER, THIN,
    // ROTATE..., NONE; "" the axis's own way).
    std::string fitPolicy;
    // tickValueSplitChar=: the characters SPLIT and SPLITALWAYS split tick values at (dropped).
    std::string splitChars = " ";
    // Date-time values a line cannot hold split once more, between the date and the time (the
    // axis's own way with them; see ownSplit).
    bool splitDateTime = false;
    // A panel cell beside on the left shows its tick texts level with this axis's (X axes), its
    // plot area starting besideLeftPitch before this one's (0: not known). The cells of a row
    // are laid out alike, so its axis ends that far before this one's end.
    bool textsBesideLeft = false;
    double besideLeftPitch = 0;
    // How far left and right turned tick texts of an X axis may run (a panel cell standing
    // lower in a column beside): a text reaching past is shortened or left out as at the
    // page's edge.
    double textsLeftEnd = -std::numeric_limits<double>::infinity();
    double textsRightEnd = std::numeric_limits<double>::infinity();
    // colorBands=ODD or EVEN: every other interval between ticks filled, in colorBandsAttrs=.
    std::string colorBands;
    StyleElement bandLook;
    LogStyle logStyle = LogStyle::Expand;  // tickIntervalStyle= of a log axis
    bool powerTexts = false;               // valuesType=exponent: ticks written as powers
    int minorCount = 0;                    // minorTicks=true: the minor ticks between ticks
    // displaySecondary=: the parts drawn along the opposite edge where no secondary axis stands
    // (none given: nothing); altDisplay= and altDisplaySecondary=: the parts of both edges in
    // every other row (column) of a panel's cells, where given.
    std::optional<AxisParts> opposite, altPrimary, altOpposite;
    // A secondary axis asking for parts along its opposite edge, which it does not draw: the
    // list as written and where it stands in the template (for the log).
    std::optional<std::pair<std::string, std::size_t>> oppositeNotDrawn;
    // The lengths of a tick mark out of the plot area and into it (minor ticks: half of them).
    double tickOut = kTickLength, tickIn = 0;
};

// The parts an axis's display list (or ALL, NONE) names; none for an option not given.
std::optional<AxisParts> displayParts(const DrawContext& ctx, const tmpl::Value* display);
// The setup with the parts shown set to `parts`.
AxisSetup withParts(AxisSetup a, const AxisParts& parts);
// The parts an axis setup shows.
inline AxisParts partsOf(const AxisSetup& a) { return {a.showLine, a.showTicks, a.showValues, a.showLabel}; }

// The lines a tick value of an X axis is written on: split at the axis's split characters when
// its fit policy is SPLITALWAYS, or SPLIT and the widest value (`tooWide`) does not fit its
// place; else the text alone. A date-time value of an axis splitting them (splitDateTime)
// that has no split character is split at the colon between its date and its time.
std::vector<std::string> tickValueLines(const AxisSetup& a, const std::string& text, bool tooWide);
// The setup as a date or time axis without a fit policy of its own splits values too wide for
// their place: as SPLITROTATE does (at blanks, values in words), date-times between their date
// and their time too (tickSplit does that only where thinning them would leave one).
AxisSetup ownSplit(AxisSetup a, const Scale& scale);
// Whether tick values are split onto lines, into how many at most, and the widest line (else the
// widest value): always under SPLITALWAYS; under SPLIT and SPLITROTATE when the widest value
// (`widest`) does not fit its place (`spacing`), SPLITROTATE only where the split lines then
// fit (else the values are turned). `width`: a text's width as drawn.
struct TickSplit {
    bool split = false;
    std::size_t lines = 1;
    double widestLine = 0;
    bool dateTimes = false;  // date-times split between their date and time (ownSplit)
};
TickSplit tickSplit(const AxisSetup& a, const Scale& scale, double widest, double spacing,
                    const std::function<double(const std::string&)>& width);
// The line step of split tick values, in their size.
constexpr double kTickLineStep = 1.15;

// The size of an axis's tick values and label as drawn (`tickSize`, `labelSize`: the
// axis's own).
inline double valueSizeOf(const AxisSetup& a, double tickSize) { return a.valueLook ? a.valueLook->size : tickSize; }
inline double labelSizeOf(const AxisSetup& a, double labelSize) { return a.labelLook ? a.labelLook->size : labelSize; }

// The setup of a layout's axis ("x", "y", "x2" or "y2"); `categoryWanted`: its plots ask for a
// discrete axis. `panel`: the panel layout whose prototype `layout` is (null: none), whose row
// and column axis options the prototype takes.
AxisSetup axisSetup(const DrawContext& ctx, const tmpl::Statement& layout, const char* axis, bool categoryWanted,
                    const tmpl::Statement* panel);
// The axis's tick values, format and category order given to its scale.
void prepareScale(Scale& scale, const AxisSetup& a);
// The order a discrete axis asks of its categories: its sort order and tick list (an empty rule
// for a numeric axis).
CategoryRule categoryRule(const AxisSetup& a);

// Draws axes into a figure. Its own state: the widest tick text of the scales drawn, measured
// once for all scales sharing their category texts (the cells of a panel page over thousands
// of categories).
class AxisDrawer {
public:
    // Axes drawn in the looks `state` resolves.
    explicit AxisDrawer(const DrawingState& state) : state_(state) {}

    // The sides whose tick texts and label are shown (cells of a panel page that share an axis
    // with others show its texts along the page's edge only).
    struct Texts {
        bool x = true, y = true;
    };

    // Grid lines across the plot area at an axis's ticks (minor ones halfway between).
    void drawGrid(Figure& fig, const Box& plot, const Scale& scale, const AxisSetup& a, bool isX) const;
    // The grid lines and the X and Y axes along the bottom and left of the plot area, their
    // texts within `box`.
    void drawGridAndAxes(Figure& fig, const Box& plot, const Scale& sx, const Scale& sy, const AxisSetup& ax,
                         const AxisSetup& ay, const std::string& xLabel, const std::string& yLabel, double tickSize,
                         double labelSize, const Box& box, Texts texts);
    // The X2 axis along the top of the plot area or the Y2 axis along its right side; `texts`:
    // whether its tick texts and label are shown.
    void drawSecondaryAxis(Figure& fig, const Box& plot, const Scale& scale, const AxisSetup& a, bool isX,
                           const std::string& label, double tickSize, double labelSize, bool texts) const;
    // The bands colorBands= asks for across the plot area, under the plots.
    void drawColorBands(Figure& fig, const Box& plot, const Scale& scale, const AxisSetup& a, bool isX) const;

private:
    // The widest tick text of a scale as drawn at `size`.
    double widestTick(const Scale& scale, double size);
    // How the tick texts of an X axis fit along it: their look (turned or upright), the least
    // spacing of its ticks, every k-th shown, staggered on two lines, or split onto lines (as
    // `splitAxis`'s fit policy splits them).
    struct XTickFit {
        TextStyle look;
        double spacing = 0;
        std::size_t every = 1, splitLines = 1;
        bool stagger = false, split = false;
        AxisSetup splitAxis;
    };
    XTickFit xTickFit(const Box& plot, const Scale& sx, const AxisSetup& ax, const TextStyle& tick, const TextStyle& label,
                      const std::string& xLabel, const Box& box);
    // The X axis along the bottom of the plot area and the Y axis along its left side, with
    // their tick texts and label when `texts` (within `box`).
    void drawXAxis(Figure& fig, const Box& plot, const Scale& sx, const AxisSetup& ax, const std::string& xLabel,
                   double tickSize, double labelSize, const Box& box, bool texts);
    void drawYAxis(Figure& fig, const Box& plot, const Scale& sy, const AxisSetup& ay, const std::string& yLabel,
                   double tickSize, double labelSize, const Box& box, bool texts);
    struct TickWidth {
        std::shared_ptr<const void> source;
        double size = 0, widest = 0;
    };
    const DrawingState& state_;
    std::vector<TickWidth> tickWidths_;
};

}  // namespace minihost::output::draw::drawer
