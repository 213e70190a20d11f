// The parts of the expectation model share one reading of a step: its plot statements with the
// variables they take, its data set and attribute map, the graphs it must draw (one per BY
// group, and for QVPANEL one per page of panels) with the rows each graph and each panel cell
// holds, and the figures drawn for them. Each part (order.cpp, panels.cpp, looks.cpp,
// values.cpp, options.cpp) holds the figures to its rules and counts what it compared.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/sweep/expect/data.h"
#include "tests/sweep/expect/model.h"
#include "tests/sweep/expect/program.h"
#include "tests/sweep/expect/seen.h"

namespace expect {

// How a plot statement puts its values on the axes.
enum class Family {
    Category,      // VBAR HBAR VLINE HLINE DOT VBARBASIC HBARBASIC: a summary per category
    Parm,          // VBARPARM HBARPARM: bars of the values given
    Waterfall,     // WATERFALL: running totals
    Box,           // VBOX HBOX
    Points,        // X= and Y= (SCATTER SERIES STEP NEEDLE TEXT BUBBLE HIGHLOW ...)
    Distribution,  // HISTOGRAM DENSITY FRINGE: one variable along X
    Fit,           // REG LOESS PBSPLINE
    Other,         // reference lines, ellipses, drop lines, polygons ...
};

struct Plot {
    const Statement* st = nullptr;
    std::string keyword;       // as written, upper case
    std::string drawnAs;       // the plot statement of the figure it becomes ("BARCHARTPARM")
    Family family = Family::Other;
    bool horizontal = false;   // the category (or box) axis is Y
    int category = -1;         // the variable on the category axis (or the discrete X)
    int response = -1;         // the response (Y, RESPONSE=, the box or distribution variable)
    int x = -1, y = -1;        // X= and Y= of a point plot
    int group = -1;            // GROUP=
    std::string stat;          // the statistic of a summary (FREQ, SUM, MEAN ...)
    bool discreteX = false;    // a point plot whose X axis is discrete
    bool summarised = false;   // the module summarises its response per category (not VBARBASIC, HBARBASIC)
    // The variables each row must hold to be drawn (category, response, X, Y, group, and the
    // other roles the statement names).
    std::vector<int> roles;
    std::string name;          // NAME=
};

// A panel cell: its class values as shown and its rows.
struct Cell {
    std::vector<std::string> values;  // the formatted class values, one per class variable
    std::vector<std::size_t> rows;
    std::string header;               // the header a panel layout gives it
};

// One graph the step must draw: a BY group (and a page of its panels), and the figure drawn.
struct Graph {
    std::size_t by = 0;                 // the BY group
    std::vector<std::size_t> rows;      // its rows (in a panel: in some cell of the BY group)
    std::vector<std::size_t> allRows;   // the BY group's rows in panels (every page)
    std::vector<std::size_t> panelRows; // QVPANEL: the rows in panels of every BY group
    // The rows in the order the data bring them (QVPANEL: the BY group's rows in some panel),
    // and QVPANEL's rows panel by panel in the panels' order (the data sorted by the classes):
    // "the order the data come in" reads either way there.
    std::vector<std::size_t> dataOrder, panelOrder;
    std::vector<Cell> cells;            // QVPANEL: the cells of this page, in order
    const Seen* seen = nullptr;
};

struct StepModel {
    const Step* step = nullptr;
    Report* report = nullptr;
    std::optional<Data> data;
    std::optional<Data> map;            // DATTRMAP=
    std::vector<Plot> plots;
    const Statement* panelby = nullptr;
    std::vector<int> classVars;         // PANELBY variables
    std::vector<int> byVars;
    std::vector<const Seen*> figures;   // the figures the step drew, in order
    std::vector<Graph> graphs;          // in the order they are drawn (matched with the figures)
    bool graphsKnown = false;           // the figures were matched with the graphs
    std::vector<minihost::LoggedMessage> messages;
    bool panel() const { return step->procedure == "QVPANEL"; }
    // The axis statement for "x" or "y" (QVPANEL: COLAXIS, ROWAXIS); null when none.
    const Statement* axisStatement(const std::string& axis) const;
    // Whether the step logged the message set/number.
    bool logged(int set, int number) const;
    // Whether a NOTE 990/60 says that `option` (as "GROUPORDER") of `statement` (as "VBAR") is not
    // drawn: the picture is then excused from it.
    bool noted(const std::string& option, const std::string& statement) const;
    void fault(const std::string& check, const std::string& what) const { report->fault(check, what); }
    void count(const std::string& check, std::size_t n = 1) const { report->count(check, n); }
};

// ---- helpers shared by the parts

// Trimmed of blanks at both ends.
std::string trim(const std::string& s);
// A number written as a program or an attribute map writes it; nullopt when it is not one.
std::optional<double> numberIn(const std::string& s);
// A colour value of the output system as 0xRRGGBB; nullopt when the text is not a colour.
std::optional<uint32_t> colourIn(const std::string& s);
// A size written as 14pt, 12px, 0.2in or a bare number (points), in picture pixels.
std::optional<double> pixelsIn(const std::string& s);
// Whether two category texts name the same value (equal texts, or the same number).
bool sameCategory(const std::string& a, const std::string& b);
// The texts of a list in the order given, without missing ones ("", ".").
std::vector<std::string> present(const std::vector<std::string>& list);
// The picture position of a number along an axis, read from its ticks as a user reads it
// (two ticks with different values); nullopt when the axis cannot say.
std::optional<double> placeOf(const SeenAxis& axis, double value);
// The number at a picture position along an axis, read from its ticks; nullopt when unknown.
std::optional<double> valueAt(const SeenAxis& axis, double position);
// The axis of a figure a plot stands on: its X (or Y) axis in the area; null when none.
const SeenAxis* axisOf(const Seen& s, int index);
// The axis whose tick texts a reader of a panel cell's axis reads: the cell's own, or, where
// it shows no values, the shown axis of the same name in the same row (Y) or column (X).
const SeenAxis* readAxis(const Seen& s, int index);
// The plots of a figure drawn for a statement (by the statement it becomes), area by area.
std::vector<std::size_t> figurePlots(const Seen& s, const Plot& p);
// Whether a row holds every variable a plot draws it by (a missing value of the group or the
// category counts as one where the plot gives MISSING).
bool complete(const StepModel& m, const Plot& p, std::size_t row);
// A value of a row as the plot shows it: the variable's formatted text.
std::string shownValue(const StepModel& m, int column, std::size_t row);

// The cells of a BY group's rows in the order PANELBY SORT= asks, with their headers; `tied`
// (when given) marks each cell whose place ties with the one before on the statistic sorted by.
std::vector<Cell> panelCells(const StepModel& m, const std::vector<std::size_t>& rows, std::vector<bool>* tied);

// Whether the legend of the groups of the plots with GROUPORDER= lists them in the order asked;
// nullopt when the model cannot tell.
std::optional<bool> groupOrderShown(const StepModel& m);

// ---- the parts
void checkOrder(const StepModel& m);     // "order" and "join"
void checkPanels(const StepModel& m);    // "panels" and "cell-rows"
void checkLooks(const StepModel& m);     // "looks" and "legend"
void checkValues(const StepModel& m);    // "values" and "ticks"
void checkOptions(const StepModel& m, const std::filesystem::path& folder);  // "texts" and "notes"

}  // namespace expect
