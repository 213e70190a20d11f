// Lines drawn where their values are, in both procedures: a LINEPARM line rises by its SLOPE=
// whatever the size of the axes' numbers; a fit (its curve, its band) that goes to 0 or below
// on a log axis is drawn in the pieces that have values, with the note, never joined across the
// stretch without them; a curve whose last value a log axis cannot show keeps its curve label at
// its last drawn point.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;
namespace fs = std::filesystem;

// A scratch folder for data sets written by a test, named as a library in its programs (apart
// from the output folder the runner makes and removes under the run's name).
struct Library {
    fs::path dir;
    explicit Library(const std::string& name)
        : dir(fs::temp_directory_path() / (name + "_data_" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Library() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void write(const std::string& file, const std::string& text) const { std::ofstream(dir / file) << text; }
    std::string libname() const { return "libname t '" + dir.string() + "';\n"; }
};

const draw::FigureAudit::Axis* axisOf(const draw::Figure& f, const std::string& name, std::size_t area = 0) {
    for (const auto& a : f.audit.axes)
        if (a.name == name && a.area == area) return &a;
    return nullptr;
}

// The lines and paths a plot drew, per figure: their points in data units of the area's axes.
using Curve = std::vector<std::pair<double, double>>;
std::vector<Curve> curvesOf(const draw::Figure& f, const std::string& part) {
    std::vector<Curve> out;
    for (const auto& area : f.audit.areas) {
        const std::size_t index = static_cast<std::size_t>(&area - f.audit.areas.data());
        const auto* x = axisOf(f, "x", index);
        const auto* y = axisOf(f, "y", index);
        if (!x || !y) continue;
        for (std::size_t k = area.ops.from; k < area.ops.to && k < f.ops.size(); ++k) {
            const draw::FigureOp& op = f.ops[k];
            if (op.part.find(part) == std::string::npos) continue;
            if (op.kind != draw::FigureOp::Line && op.kind != draw::FigureOp::Path) continue;
            Curve c;
            for (const draw::Point& p : op.points) c.emplace_back(x->scale.unmapNumber(p.x), y->scale.unmapNumber(p.y));
            out.push_back(std::move(c));
        }
    }
    return out;
}

// LINEPARM through (0, 0) with slopes of either sign over values in the billionths up to the
// millions: the line drawn rises by SLOPE= per unit of x, and its two slopes differ as theirs do.
TEST(LinesWhereValuesAre, LineParmHonoursItsSlopeAtAnyMagnitude) {
    const Library lib("lineparm_magnitudes");
    const double magnitudes[] = {1e-9, 1e-5, 1e-3, 1, 1e6};
    const double slopes[] = {0.6, 3, -0.5};
    for (double m : magnitudes) {
        std::string csv = "Dose,Conc,P\n";
        for (int k = 0; k <= 10; ++k) {
            char row[128];
            std::snprintf(row, sizeof row, "%.17g,%.17g,%s\n", k * m, 0.6 * k * m, k % 2 ? "A" : "B");
            csv += row;
        }
        lib.write("dose.csv", csv);
        for (double slope : slopes) {
            char s[32];
            std::snprintf(s, sizeof s, "%g", slope);
            const std::string programs[] = {
                lib.libname() + "proc qvplot data=t.dose; scatter x=Dose y=Conc; lineparm x=0 y=0 slope=" + s + "; run;",
                lib.libname() + "proc qvpanel data=t.dose; panelby P; scatter x=Dose y=Conc; lineparm x=0 y=0 slope=" + s + "; run;",
            };
            for (const std::string& program : programs) {
                SCOPED_TRACE(program);
                std::string log;
                std::size_t lines = 0;
                draw_tests::runTakingFigures("lineparm_magnitudes", program, log, [&](const draw::Figure& f) {
                    for (const Curve& c : curvesOf(f, "LINEPARM")) {
                        ASSERT_EQ(c.size(), 2u);
                        const double dx = c[1].first - c[0].first, dy = c[1].second - c[0].second;
                        ASSERT_GT(std::fabs(dx), 0);
                        EXPECT_NEAR(dy / dx, slope, std::fabs(slope) * 1e-3) << "magnitude " << m;
                        // Through the anchor: y = slope x on the line.
                        EXPECT_NEAR(c[0].second, slope * c[0].first, std::fabs(dy) * 1e-3 + 1e-300);
                        ++lines;
                    }
                });
                EXPECT_GE(lines, 1u) << log;
            }
        }
    }
}

// Fits over data that dip below 0 (the quadratic fit is below 0 from about x=3.6 to 6.7), on a
// log Y axis: the curve is drawn in two pieces, no segment joins across x=5 where the fit has
// no value, and the note names the statement; the same fit on a linear axis is one piece.
TEST(LinesWhereValuesAre, FitsOffALogAxisAreDrawnInPieces) {
    const Library lib("log_fit_pieces");
    lib.write("dip.csv", "X,Y,P\n1,40,A\n2,12,A\n3,3,A\n4,-2,A\n5,-4,A\n6,-3,A\n7,2,A\n8,10,A\n9,35,A\n"
                         "1,40,B\n2,12,B\n3,3,B\n4,-2,B\n5,-4,B\n6,-3,B\n7,2,B\n8,10,B\n9,35,B\n");
    struct Case {
        const char* statement;
        const char* part;  // of the curve's ops
    };
    const Case cases[] = {
        {"reg x=X y=Y / degree=2", "REGRESSIONPLOT"},
        {"reg x=X y=Y / degree=2 clm", "REGRESSIONPLOT"},
        {"reg x=X y=Y / degree=3 cli", "REGRESSIONPLOT"},
        {"loess x=X y=Y", "LOESSPLOT"},
        {"pbspline x=X y=Y", "PBSPLINEPLOT"},
    };
    for (const Case& c : cases)
        for (const bool panel : {false, true})
            for (const bool log : {true, false}) {
                const std::string program = lib.libname() + (panel ? "proc qvpanel data=t.dip; panelby P; " : "proc qvplot data=t.dip; ") +
                                            c.statement + ";" + (log ? (panel ? " rowaxis type=log;" : " yaxis type=log;") : "") + " run;";
                SCOPED_TRACE(program);
                std::string text;
                std::size_t figures = 0;
                draw_tests::runTakingFigures("log_fit_pieces", program, text, [&](const draw::Figure& f) {
                    ++figures;
                    std::size_t pieces = 0;
                    for (const Curve& curve : curvesOf(f, c.part)) {
                        if (curve.size() < 2) continue;
                        ++pieces;
                        for (std::size_t i = 1; i < curve.size(); ++i) {
                            const double a = std::min(curve[i - 1].first, curve[i].first), b = std::max(curve[i - 1].first, curve[i].first);
                            if (log) {
                                EXPECT_FALSE(a < 5 && b > 5) << "a segment from x=" << a << " to " << b;
                            }
                        }
                    }
                    // Per plot area: two pieces on the log axis (more for the panels' cells).
                    if (log) EXPECT_GE(pieces, 2u * (panel ? 2 : 1));
                    else EXPECT_EQ(pieces, panel ? 2u : 1u);
                });
                EXPECT_GE(figures, 1u);
                EXPECT_EQ(text.find("990/190") != std::string::npos || text.find("at values of 0 or below are not drawn") != std::string::npos, log)
                    << text;
            }
}

// Curve labels on a log axis: Bravo ends at -1 and Charlie at 0, the others above 0; each of the
// four curves is labelled, Bravo and Charlie at their last drawn point (x=9), in both
// procedures.
TEST(LinesWhereValuesAre, CurveLabelsStayAtTheLastDrawnPoint) {
    const char* const programs[] = {
        "proc qvplot data=logends noautolegend; series x=X y=Y / group=G curvelabel; yaxis type=log; run;",
        "proc qvplot data=logends noautolegend; series x=X y=Y / group=G curvelabel curvelabelpos=end; yaxis type=log; run;",
        "proc qvpanel data=logends noautolegend; panelby G / columns=2; series x=X y=Y / curvelabel='Y'; rowaxis type=log; run;",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        std::string log;
        std::vector<std::pair<std::string, double>> labels;  // text, x of its place in data units
        draw_tests::runTakingFigures("curve_labels_log", program, log, [&](const draw::Figure& f) {
            for (const auto& area : f.audit.areas) {
                const std::size_t index = static_cast<std::size_t>(&area - f.audit.areas.data());
                const auto* x = axisOf(f, "x", index);
                if (!x) continue;
                for (std::size_t k = area.ops.from; k < area.ops.to && k < f.ops.size(); ++k) {
                    const draw::FigureOp& op = f.ops[k];
                    if (op.kind != draw::FigureOp::Text || op.part.find("SERIESPLOT") == std::string::npos) continue;
                    labels.emplace_back(op.text, x->scale.unmapNumber(op.points.empty() ? 0 : op.points[0].x));
                }
            }
        });
        const bool panel = std::string(program).find("qvpanel") != std::string::npos;
        std::set<std::string> texts;
        for (const auto& [t, at] : labels) texts.insert(t);
        if (panel) EXPECT_EQ(labels.size(), 4u) << log;
        else EXPECT_EQ(texts, (std::set<std::string>{"Alpha", "Bravo", "Charlie", "Delta"})) << log;
        // Every label stands by its curve's last drawn point: x=10, or x=9 where the tenth
        // value has no place (the label beside or before it, within a unit).
        for (const auto& [t, at] : labels) EXPECT_GT(at, 7.5) << t;
    }
}

}  // namespace
