// Axes whose ticks read right whatever their format asks: a date, time or date-time format too
// narrow for the values (DATETIME9. on date-times) writes what it can, or the variable's own
// format does, and never the number of seconds or days behind a date; the bins a heat map or
// histogram shows on its axis each read their own value. Every format the host knows at every
// width on the scale itself, then both procedures end to end, each figure held to the picture
// check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "minihost/data/formats.h"
#include "minihost/output/draw/check/picture_check.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/scales/axis.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;
namespace data = minihost::data;

// The number a text writes (commas aside); nullopt for any other text.
std::optional<double> plainNumber(const std::string& text) {
    std::string clean;
    for (char c : text)
        if (c != ',') clean += c;
    char* end = nullptr;
    const double v = clean.empty() ? NAN : std::strtod(clean.c_str(), &end);
    if (!std::isfinite(v) || end != clean.c_str() + clean.size()) return std::nullopt;
    return v;
}

// Every date, time and date-time format at every width from 1 to 40, over values of each unit
// a variable's format gives (date-times, dates, times of day): the ticks are at least two,
// each written by a date or time format (the one asked for wherever it writes them all, else
// the variable's own or the one asked for made wide enough), none as stars or as the number
// behind its date.
TEST(TimeFormatWidths, EveryFormatAtEveryWidthWritesItsTicks) {
    struct Values {
        const char* name;
        const char* variableFormat;
        double lo, hi;
    };
    const Values values[] = {
        {"date-times over three days", "DATETIME16.", 1730678400, 1730678400 + 3 * 86400 - 3 * 3600},
        {"date-times over a year", "DATETIME18.", 1700000000, 1700000000 + 365 * 86400.0},
        {"dates over ten months", "DATE9.", 19500, 19800},
        {"times of a day", "TIME8.", 6 * 3600, 20 * 3600},
    };
    std::size_t fits = 0;
    for (const std::string& name : data::formatNames()) {
        draw::ValueFormat probe;
        probe.name = name;
        const draw::ValueUnit unit = draw::valueUnit(probe);
        if (unit == draw::ValueUnit::None) continue;
        for (const Values& v : values) {
            const draw::ValueFormat variable = *draw::parseValueFormat(v.variableFormat);
            const draw::ValueUnit dataUnit = draw::valueUnit(variable);
            // A time of day read from dates, or a date from times of a day, says nothing.
            if ((dataUnit == draw::ValueUnit::SecondsOfDay) != (unit == draw::ValueUnit::SecondsOfDay)) continue;
            for (int width = 1; width <= 40; ++width) {
                draw::ValueFormat asked = probe;
                asked.width = width;
                SCOPED_TRACE(name + std::to_string(width) + ". over " + v.name);
                draw::Scale s;
                s.addNumber(v.lo);
                s.addNumber(v.hi);
                s.setFormat(asked);
                s.setDataFormat(variable);
                s.fit(draw::AxisType::Linear, 0, 600, std::nullopt, std::nullopt);
                ++fits;
                ASSERT_GE(s.ticks().size(), 2u);
                EXPECT_NE(draw::valueUnit(s.format()), draw::ValueUnit::None) << "ticks written as numbers";
                bool askedWritesAll = true;
                for (const draw::Tick& t : s.ticks()) {
                    EXPECT_FALSE(t.text.empty());
                    EXPECT_EQ(t.text.find('*'), std::string::npos) << t.text;
                    EXPECT_EQ(t.text, s.shownValue(t.value)) << "not a text of " << s.format().name << s.format().width;
                    const std::optional<double> number = plainNumber(t.text);
                    EXPECT_FALSE(number && std::fabs(*number - t.value) < 1) << t.text << " is the number behind the tick";
                    draw::Scale own;
                    own.setFormat(asked);
                    own.setDataFormat(variable);
                    const std::string text = own.shownValue(t.value);
                    askedWritesAll = askedWritesAll && !text.empty() && text.find('*') == std::string::npos;
                }
                // A format that writes the ticks is the one they are written in.
                if (askedWritesAll && s.format().name == name) {
                    EXPECT_EQ(s.format().width, width);
                }
            }
        }
    }
    EXPECT_GT(fits, 1000u);
}

// DATETIMEw. narrower than a date and time writes the date part; a width with room for no date
// writes nothing, so that the axis takes another format.
TEST(TimeFormatWidths, NarrowDateTimesWriteTheirDate) {
    const data::FormatDef* dt = data::findFormat("DATETIME");
    const double nov4 = 1730678400 + 5 * 3600;  // 04NOV2024:05:00:00
    struct Case {
        int width;
        const char* text;
    };
    const Case cases[] = {{18, "04NOV2024:05:00:00"}, {16, "04NOV24:05:00:00"}, {13, "04NOV24:05:00"}, {12, "04NOV2024"},
                          {10, "04NOV2024"},           {9, "04NOV2024"},         {7, "04NOV24"},       {5, "04NOV"},
                          {4, "****"}};
    for (const Case& c : cases)
        EXPECT_EQ(data::formatNumber(dt, c.width, 0, nov4), std::string(static_cast<std::size_t>(c.width) - std::string(c.text).size(), ' ') + c.text)
            << c.width;
}

struct Drawn {
    std::vector<std::string> faults;                  // of the invariants asked for
    std::vector<std::vector<std::string>> xTexts;     // per figure: the tick texts along X
    std::vector<std::vector<double>> xValues;         // per figure: their values
    std::string log;
};

Drawn run(const std::string& name, const std::string& program, const std::set<std::string>& invariants) {
    Drawn d;
    draw_tests::runTakingFigures(name, program, d.log, [&](const draw::Figure& f) {
        for (const draw::PictureFault& p : draw::pictureFaults(f))
            if (invariants.count(p.invariant)) d.faults.push_back(p.text());
        std::vector<std::string> texts;
        std::vector<double> values;
        for (const auto& a : f.audit.axes) {
            if (a.name != "x" || !a.valuesShown || a.hidden) continue;
            for (const draw::Tick& t : a.scale.ticks()) {
                texts.push_back(t.text);
                values.push_back(t.value);
            }
            break;
        }
        d.xTexts.push_back(texts);
        d.xValues.push_back(values);
    });
    return d;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& t : v) s += t + " | ";
    return s;
}

// A date-time axis asked to write its ticks in DATETIMEw. of every width, in both procedures:
// day ticks read as their dates (the date part, or the date and time where the width has
// room), never as seconds; the picture check finds no tick reading as the number behind it.
TEST(TimeFormatWidths, DateTimeAxesOfBothProceduresReadAsDates) {
    struct Case {
        const char* format;
        std::vector<std::string> texts;  // the day ticks, in order
    };
    const Case cases[] = {
        {"datetime7.", {"04NOV24", "05NOV24", "06NOV24"}},
        {"datetime9.", {"04NOV2024", "05NOV2024", "06NOV2024"}},
        {"datetime10.", {"04NOV2024", "05NOV2024", "06NOV2024"}},
        {"datetime13.", {"04NOV24:00:00", "05NOV24:00:00", "06NOV24:00:00"}},
        {"datetime16.", {"04NOV24:00:00:00", "05NOV24:00:00:00", "06NOV24:00:00:00"}},
        // No width of DATETIME has room for a date: the variable's own format (DATETIME16.).
        {"datetime4.", {"04NOV24:00:00:00", "05NOV24:00:00:00", "06NOV24:00:00:00"}},
        {"dtdate9.", {"04NOV2024", "05NOV2024", "06NOV2024"}},
        {"date9.", {"04NOV2024", "05NOV2024", "06NOV2024"}},
    };
    const std::string procedures[] = {
        "proc qvplot data=stationtemps; series x=ts y=temp / group=st; xaxis interval=day valuesformat=",
        "proc qvpanel data=stationtemps; panelby st / columns=2; series x=ts y=temp; colaxis interval=day valuesformat=",
    };
    for (const std::string& head : procedures)
        for (const Case& c : cases) {
            const std::string program = head + c.format + "; run;";
            SCOPED_TRACE(program);
            const Drawn d = run("narrow_datetimes", program, {"axis-label", "axis-ticks"});
            EXPECT_TRUE(d.faults.empty()) << joined(d.faults);
            ASSERT_FALSE(d.xTexts.empty());
            for (std::size_t k = 0; k < d.xTexts.size(); ++k) {
                const std::vector<std::string>& texts = d.xTexts[k];
                EXPECT_GE(texts.size(), c.texts.size()) << joined(texts);
                for (const std::string& t : c.texts)
                    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t << " in " << joined(texts);
                for (std::size_t i = 0; i < texts.size(); ++i) {
                    const std::optional<double> n = plainNumber(texts[i]);
                    EXPECT_FALSE(n && std::fabs(*n - d.xValues[k][i]) < 1) << texts[i];
                }
            }
            EXPECT_EQ(d.log.find("WARNING"), std::string::npos) << d.log;
        }
}

// The check itself: an axis of a date-time format written as the seconds behind its dates is a
// fault of its reading.
TEST(TimeFormatWidths, TheCheckNamesSecondsShownForDates) {
    draw::Figure f;
    f.width = 640;
    f.height = 480;
    draw::FigureAudit::Area area;
    area.x = 50, area.y = 20, area.w = 500, area.h = 400;
    area.dataLeft = 50, area.dataTop = 20, area.dataRight = 550, area.dataBottom = 420;
    f.audit.areas.push_back(area);
    draw::FigureAudit::Axis x;
    x.name = "x";
    x.kind = draw::FigureAudit::AxisKind::Time;
    x.used = true;
    draw::Scale s;
    s.addNumber(1730650000);
    s.addNumber(1730950000);
    s.setTickValues({1730650000, 1730750000, 1730850000, 1730950000});
    s.fit(draw::AxisType::Linear, 50, 550, std::nullopt, std::nullopt);
    // Written as numbers, then marked as an axis of DATETIME9. values.
    std::vector<draw::Tick> ticks = s.ticks();
    draw::ValueFormat dt9 = *draw::parseValueFormat("DATETIME9.");
    draw::Scale marked = s;
    marked.setFormat(dt9);
    x.scale = marked;
    // The scale as drawn keeps the numbers' texts: fitted once more with a tick list whose texts
    // are the numbers.
    std::vector<std::string> keys, texts;
    for (const draw::Tick& t : ticks) {
        keys.push_back(draw::keyText(t.value));
        texts.push_back(t.text);
    }
    x.scale.setTickDisplay(keys, texts);
    x.scale.fit(draw::AxisType::Linear, 50, 550, std::nullopt, std::nullopt);
    f.part = "axis x";
    const std::size_t from = f.ops.size();
    for (const draw::Tick& t : x.scale.ticks()) f.text(t.position, 440, t.text, draw::TextStyle{});
    x.ops = {from, f.ops.size()};
    f.audit.axes.push_back(x);
    bool named = false;
    for (const draw::PictureFault& p : draw::pictureFaults(f))
        named = named || (p.invariant == "axis-label" && p.value.find("1,730,750,000") != std::string::npos);
    EXPECT_TRUE(named);
}

// Bins shown on a heat map's axes (SHOWXBINS, SHOWYBINS) and a histogram's (SHOWBINS): one text
// per bin, each its own and within a tenth of a bin of the value it marks, in both procedures.
TEST(BinTicks, EachBinReadsItsOwnValue) {
    struct Case {
        const char* program;
        std::vector<std::string> texts;  // some of the texts along X, in order
    };
    const Case cases[] = {
        {"proc qvplot data=waithours; heatmap x=Hour y=Wait / xbinsize=1 ybinsize=10 showxbins; run;",
         {"5.5", "6.5", "7.5", "8.5", "9.5", "10.5", "11.5", "12.5"}},
        {"proc qvplot data=waithours; heatmap x=Hour y=Wait / xbinsize=2 ybinsize=10 showxbins; run;", {}},
        {"proc qvplot data=waithours; heatmap x=Wait y=Hour / xbinsize=10 ybinsize=1 showybins; run;", {}},
        {"proc qvplot data=waithours; histogram Hour / binwidth=1 showbins; run;", {"5", "6", "7", "8", "9", "10", "11", "12"}},
        {"proc qvpanel data=waithours; panelby Hour / columns=4; heatmap x=Wait y=Wait / xbinsize=5 showxbins; run;", {}},
        {"proc qvpanel data=stationtemps; panelby st; heatmap x=temp y=temp / xbinsize=1 ybinsize=3 showxbins showybins; run;", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::vector<std::vector<std::pair<std::string, double>>> axes;  // per axis of bins: its ticks
        std::vector<double> widths;
        std::string log;
        std::vector<std::string> faults;
        draw_tests::runTakingFigures("bin_ticks", c.program, log, [&](const draw::Figure& f) {
            for (const draw::PictureFault& p : draw::pictureFaults(f))
                if (p.invariant == "axis-label") faults.push_back(p.text());
            for (const auto& a : f.audit.axes) {
                if (!a.valuesShown || a.hidden || a.scale.ticks().size() < 2) continue;
                std::vector<std::pair<std::string, double>> ticks;
                for (const draw::Tick& t : a.scale.ticks()) ticks.emplace_back(t.text, t.value);
                axes.push_back(ticks);
            }
        });
        EXPECT_TRUE(faults.empty()) << joined(faults);
        ASSERT_FALSE(axes.empty());
        for (const auto& ticks : axes) {
            std::set<std::string> seen;
            for (std::size_t i = 0; i < ticks.size(); ++i) {
                EXPECT_TRUE(seen.insert(ticks[i].first).second) << "two ticks read " << ticks[i].first;
                const std::optional<double> n = plainNumber(ticks[i].first);
                if (!n || i == 0) continue;
                const double step = ticks[i].second - ticks[i - 1].second;
                EXPECT_LE(std::fabs(*n - ticks[i].second), std::fabs(step) * 0.1 + 1e-9) << ticks[i].first << " for " << ticks[i].second;
            }
        }
        if (!c.texts.empty()) {
            std::vector<std::string> x;
            for (const auto& [t, v] : axes.front()) x.push_back(t);
            auto at = x.begin();
            for (const std::string& t : c.texts) {
                at = std::find(at, x.end(), t);
                EXPECT_NE(at, x.end()) << t << " in " << joined(x);
            }
        }
    }
}

}  // namespace
