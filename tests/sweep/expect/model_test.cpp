// The expectation model on figures made by hand: each rule flags the picture that breaks it and
// passes the one that keeps it, so the model is held to its reading of the options whatever
// the drawer draws today. The program reader is held to the texts a user writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/sweep/expect/model.h"
#include "tests/sweep/expect/program.h"

namespace {

namespace fs = std::filesystem;
using namespace expect;

// ---------------------------------------------------------------- the program reader

TEST(ExpectProgram, ReadsStepsStatementsOptionsAndTitles) {
    const std::vector<Step> steps = readProgram(
        "/* a comment; with a semicolon */\n"
        "options nobyline;\n"
        "title1 'First';\ntitle2 italic 'Second';\n"
        "* a comment statement;\n"
        "proc qvpanel data=depots(maxrows=35) dattrmap=m;\n"
        "  panelby depot / columns=3 headerattrs=(size=14pt color=red) sort=(data ascformat);\n"
        "  vbar weekday / response=km group=g;\n"
        "  inset ('Acid' = 'CH3COOH') / position=topleft;\n"
        "  colaxis values=('Mon' 'Tue') discreteorder=data;\n"
        "run;\n"
        "title 'Only';\n"
        "proc qvplot data=x; scatter x=a y=b; run;\n");
    ASSERT_EQ(steps.size(), 2u);
    const Step& a = steps[0];
    EXPECT_EQ(a.procedure, "QVPANEL");
    EXPECT_FALSE(a.byline);
    EXPECT_EQ(a.titles.at(1), "First");
    EXPECT_EQ(a.titles.at(2), "Second");
    ASSERT_TRUE(a.proc.option("DATA"));
    EXPECT_EQ(a.proc.option("DATA")->text, "depots");
    ASSERT_TRUE(a.proc.option("DATA")->after);
    EXPECT_EQ(a.proc.option("DATA")->after->front().find("MAXROWS")->text, "35");
    ASSERT_EQ(a.statements.size(), 4u);
    const Statement& panelby = a.statements[0];
    EXPECT_EQ(panelby.keyword, "PANELBY");
    EXPECT_EQ(panelby.args.front().text, "depot");
    EXPECT_EQ(panelby.option("HEADERATTRS")->find("SIZE")->text, "14pt");
    EXPECT_EQ(panelby.option("SORT")->items.size(), 2u);
    EXPECT_EQ(a.statements[1].word("RESPONSE"), "KM");
    EXPECT_EQ(a.statements[2].args.front().items.size(), 2u);
    EXPECT_EQ(a.statements[3].option("VALUES")->items[1].text, "Tue");
    EXPECT_TRUE(a.statements[3].option("VALUES")->items[1].quoted);
    EXPECT_EQ(steps[1].titles.size(), 1u);
    EXPECT_EQ(steps[1].titles.at(1), "Only");
    EXPECT_EQ(steps[1].statements.front().word("X"), "A");
}

// ---------------------------------------------------------------- checks over hand-made figures

class ExpectModel : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("expect-model-test-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    void file(const std::string& name, const std::string& text) { std::ofstream(folder_ / name) << text; }

    // The checks that flag the figures of a one-step program.
    std::vector<std::string> flagged(const std::string& program, const std::vector<Seen>& figures,
                                     std::vector<minihost::LoggedMessage> messages = {}) {
        const Report r = checkProgram(program, folder_, figures, {StepOutcome{0, std::move(messages), figures.size()}});
        std::vector<std::string> out;
        for (const Fault& f : r.faults) out.push_back(f.check + ": " + f.what);
        return out;
    }
    static bool has(const std::vector<std::string>& faults, const std::string& check) {
        for (const std::string& f : faults)
            if (f.rfind(check + ":", 0) == 0) return true;
        return false;
    }

    fs::path folder_;
};

// A figure of one plot area with a discrete axis of the ticks given and a linear one.
Seen categories(const std::string& axis, const std::vector<std::string>& ticks, const std::string& plot) {
    Seen s;
    s.width = 640;
    s.height = 480;
    s.areas.push_back({40, 30, 580, 400, 30, 430, 40, 620});
    SeenAxis a;
    a.name = axis;
    a.kind = SeenAxis::Discrete;
    a.used = true;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        a.categories.push_back(ticks[i]);
        a.ticks.push_back({60.0 + 100.0 * static_cast<double>(i), ticks[i], 0});
        a.drawn.push_back(ticks[i]);
    }
    SeenAxis v;
    v.name = axis == "x" ? "y" : "x";
    v.used = true;
    v.ticks = {{430, "0", 0}, {30, "20", 20}};
    v.drawn = {"0", "20"};
    s.axes = {a, v};
    SeenPlot p;
    p.statement = plot;
    p.xAxis = axis == "x" ? 0 : 1;
    p.yAxis = axis == "x" ? 1 : 0;
    s.plots.push_back(p);
    return s;
}

TEST_F(ExpectModel, CategoriesComeInTheOrderTheOptionsGive) {
    file("d.csv", "c,n,y\nGamma,20,1\nAlpha,5,2\nBeta,100,3\n");
    file("d.json", "{\"variables\": [{\"name\": \"c\", \"type\": \"char\", \"length\": 8}, "
                   "{\"name\": \"n\", \"type\": \"num\", \"format\": \"5.1\"}, {\"name\": \"y\", \"type\": \"num\"}]}\n");
    const struct {
        const char* program;
        std::vector<std::string> right, wrong;
    } kCases[] = {
        {"proc qvplot data=d; vbar c / response=y; xaxis discreteorder=data; run;", {"Gamma", "Alpha", "Beta"},
         {"Alpha", "Beta", "Gamma"}},
        {"proc qvplot data=d; vbar c / response=y; run;", {"Alpha", "Beta", "Gamma"}, {"Gamma", "Alpha", "Beta"}},
        {"proc qvplot data=d; vbar n / response=y; xaxis discreteorder=formatted; run;", {"100.0", "20.0", "5.0"},
         {"5.0", "20.0", "100.0"}},
        {"proc qvplot data=d; vbarparm category=n response=y; xaxis discreteorder=data; run;", {"20.0", "5.0", "100.0"},
         {"5.0", "20.0", "100.0"}},
        {"proc qvplot data=d; vbar c / response=y categoryorder=respdesc; run;", {"Beta", "Alpha", "Gamma"},
         {"Gamma", "Alpha", "Beta"}},
    };
    for (const auto& c : kCases) {
        EXPECT_FALSE(has(flagged(c.program, {categories("x", c.right, "BARCHARTPARM")}), "order")) << c.program;
        EXPECT_TRUE(has(flagged(c.program, {categories("x", c.wrong, "BARCHARTPARM")}), "order")) << c.program;
    }
    // A category of the data missing from the axis.
    EXPECT_TRUE(has(flagged("proc qvplot data=d; vbar c / response=y; run;", {categories("x", {"Alpha", "Beta"}, "BARCHARTPARM")}),
                    "order"));
}

// CATEGORYORDER= with groups: stacked bars stand by their stack's height, other charts by the
// statistic over all of a category's rows (Qa: means 2 and 9, 5.5 over its rows; Qb 5 and 5;
// Qc 1 and 10.5, 3.375 over its rows; stacks 11, 10, 11.5).
TEST_F(ExpectModel, GroupedResponseOrderFollowsWhatTheChartShows) {
    file("r.csv", "Q,G,Y\nQa,A,2\nQa,B,9\nQb,A,5\nQb,B,5\nQb,B,5\nQc,A,1\nQc,A,1\nQc,A,1\nQc,B,10.5\n");
    const std::vector<std::string> byStack{"Qc", "Qa", "Qb"}, byRows{"Qa", "Qb", "Qc"};
    const std::string stacked = "proc qvplot data=r; vbar Q / response=Y stat=mean group=G categoryorder=respdesc; run;";
    EXPECT_FALSE(has(flagged(stacked, {categories("x", byStack, "BARCHARTPARM")}), "order"));
    EXPECT_TRUE(has(flagged(stacked, {categories("x", byRows, "BARCHARTPARM")}), "order"));
    const std::string cluster =
        "proc qvplot data=r; vbar Q / response=Y stat=mean group=G groupdisplay=cluster categoryorder=respdesc; run;";
    EXPECT_FALSE(has(flagged(cluster, {categories("x", byRows, "BARCHARTPARM")}), "order"));
    EXPECT_TRUE(has(flagged(cluster, {categories("x", byStack, "BARCHARTPARM")}), "order"));
}

// VALUES= texts order a discrete axis. QVPLOT writes them only where the axis is discrete: a
// WATERFALL's CATEGORY= alone leaves its axis automatic, without the list, unless TYPE=DISCRETE.
TEST_F(ExpectModel, ValuesTextsOrderOnlyADiscreteAxis) {
    file("d.csv", "c,y\nGamma,1\nAlpha,2\nBeta,3\n");
    const std::vector<std::string> listed{"Beta", "Gamma", "Alpha"}, other{"Alpha", "Beta", "Gamma"};
    const std::string values = " xaxis values=('Beta' 'Gamma' 'Alpha');";
    const std::string bars = "proc qvplot data=d; vbar c / response=y;" + values + " run;";
    EXPECT_FALSE(has(flagged(bars, {categories("x", listed, "BARCHARTPARM")}), "order"));
    EXPECT_TRUE(has(flagged(bars, {categories("x", other, "BARCHARTPARM")}), "order"));
    const std::string waterfall = "proc qvplot data=d; waterfall category=c response=y;" + values + " run;";
    EXPECT_FALSE(has(flagged(waterfall, {categories("x", other, "WATERFALLCHART")}), "order"));
    EXPECT_FALSE(has(flagged(waterfall, {categories("x", listed, "WATERFALLCHART")}), "order"));
    const std::string typed = "proc qvplot data=d; waterfall category=c response=y; xaxis type=discrete values=('Beta' 'Gamma' 'Alpha'); run;";
    EXPECT_FALSE(has(flagged(typed, {categories("x", listed, "WATERFALLCHART")}), "order"));
    EXPECT_TRUE(has(flagged(typed, {categories("x", other, "WATERFALLCHART")}), "order"));
    // With a chart that makes the axis discrete beside it, the list is written and orders it.
    const std::string both = "proc qvplot data=d; vbar c / response=y; waterfall category=c response=y;" + values + " run;";
    EXPECT_TRUE(has(flagged(both, {categories("x", other, "BARCHARTPARM")}), "order"));
}

// A polygon over a character X puts each value on the discrete axis; a vector, running between
// numbers, has no place there (it is left out with a note), so its values are no categories.
TEST_F(ExpectModel, APolygonsValuesAreCategoriesAVectorsAreNone) {
    file("d.csv", "c,y,i\nB,1,1\nA,2,1\nC,3,1\n");
    EXPECT_TRUE(has(flagged("proc qvplot data=d; polygon x=c y=y id=i; run;", {categories("x", {}, "POLYGONPLOT")}), "order"));
    EXPECT_FALSE(
        has(flagged("proc qvplot data=d; polygon x=c y=y id=i; run;", {categories("x", {"A", "B", "C"}, "POLYGONPLOT")}), "order"));
    EXPECT_FALSE(has(flagged("proc qvplot data=d; vector x=c y=y; run;", {categories("x", {}, "VECTORPLOT")}), "order"));
}

TEST_F(ExpectModel, ALineOverCategoriesJoinsThemInTheAxisOrder) {
    file("d.csv", "c,y\nB,1\nA,2\nC,3\n");
    Seen s = categories("x", {"A", "B", "C"}, "SERIESPLOT");
    SeenLayer l;
    l.line = true;
    l.groups = {""};
    l.lines = {{{160, 300}, {60, 200}, {260, 100}}};  // B, A, C: back, then on
    l.lineGroups = {0};
    s.plots[0].layers.push_back(l);
    EXPECT_TRUE(has(flagged("proc qvplot data=d; vline c / response=y; run;", {s}), "join"));
    s.plots[0].layers[0].lines = {{{60, 200}, {160, 300}, {260, 100}}};
    EXPECT_FALSE(has(flagged("proc qvplot data=d; vline c / response=y; run;", {s}), "join"));
}

// A figure of one plot area whose plot (the template statement given) drew the texts given,
// labels of the data or not, in the size and colour given.
Seen plotWithTexts(const std::string& statement, const std::vector<std::string>& texts, bool label, double size = 10.67,
                   uint32_t colour = 0) {
    Seen s = categories("x", {}, statement);
    for (const std::string& text : texts) {
        SeenText t;
        t.part = "plot " + statement;
        t.text = text;
        t.size = size;
        t.colour = colour;
        t.label = label;
        s.plots[0].texts.push_back(t);
        s.texts.push_back(t);
    }
    return s;
}

TEST_F(ExpectModel, BoxOutliersHistogramCountsAndABlocksLabelAreDrawnAsAsked) {
    // Box a: 1 to 10 and 100 (beyond doubt an outlier), labelled by t.
    std::string rows = "c,y,t,h\n";
    for (int i = 1; i <= 10; ++i) rows += "a," + std::to_string(i) + ",r" + std::to_string(i) + "," + std::to_string(i % 3) + "\n";
    rows += "a,100,far,1\n";
    file("d.csv", rows);
    const std::string box = "proc qvplot data=d; vbox y / category=c datalabel=t; run;";
    EXPECT_FALSE(has(flagged(box, {plotWithTexts("BOXPLOT", {"far"}, true)}), "texts"));
    // The outlier unlabelled, a label of no row, the analysed value where the variable is asked.
    EXPECT_TRUE(has(flagged(box, {plotWithTexts("BOXPLOT", {}, true)}), "texts"));
    EXPECT_TRUE(has(flagged(box, {plotWithTexts("BOXPLOT", {"far", "nobody"}, true)}), "texts"));
    EXPECT_TRUE(has(flagged(box, {plotWithTexts("BOXPLOT", {"100"}, true)}), "texts"));
    EXPECT_FALSE(has(flagged("proc qvplot data=d; vbox y / category=c datalabel; run;", {plotWithTexts("BOXPLOT", {"100"}, true)}),
                     "texts"));
    // DATALABELATTRS=: the label's look.
    const std::string red = "proc qvplot data=d; vbox y / category=c datalabel=t datalabelattrs=(color=red); run;";
    EXPECT_FALSE(has(flagged(red, {plotWithTexts("BOXPLOT", {"far"}, true, 10.67, 0xFF0000)}), "texts"));
    EXPECT_TRUE(has(flagged(red, {plotWithTexts("BOXPLOT", {"far"}, true)}), "texts"));
    // Counts over bins in percent: whole numbers adding up to the eleven values.
    const std::string counts = "proc qvplot data=d; histogram y / datalabel=count; run;";
    EXPECT_FALSE(has(flagged(counts, {plotWithTexts("HISTOGRAM", {"10", "1"}, true)}), "texts"));
    EXPECT_TRUE(has(flagged(counts, {plotWithTexts("HISTOGRAM", {"90.91", "9.091"}, true)}), "texts"));
    EXPECT_TRUE(has(flagged(counts, {plotWithTexts("HISTOGRAM", {}, true)}), "texts"));
    // A block's label in the plot area: its text, in the look LABELATTRS= gives.
    const std::string block = "proc qvplot data=d; block x=y block=c / label='Phase' labelattrs=(color=red); run;";
    EXPECT_FALSE(has(flagged(block, {plotWithTexts("BLOCKPLOT", {"a", "Phase"}, false, 10.67, 0xFF0000)}), "texts"));
    EXPECT_TRUE(has(flagged(block, {plotWithTexts("BLOCKPLOT", {"a"}, false, 10.67, 0xFF0000)}), "texts"));
    EXPECT_TRUE(has(flagged(block, {plotWithTexts("BLOCKPLOT", {"a", "Phase"}, false)}), "texts"));
    EXPECT_FALSE(has(flagged("proc qvplot data=d; block x=y block=c / label; run;", {plotWithTexts("BLOCKPLOT", {"c"}, false)}),
                     "texts"));
    EXPECT_TRUE(has(flagged("proc qvplot data=d; block x=y block=c / label; run;", {plotWithTexts("BLOCKPLOT", {}, false)}),
                    "texts"));
}

TEST_F(ExpectModel, PanelsHaveTheHeadersOfTheirClassesInOrder) {
    file("d.csv", "p,x,y\nB,1,1\nA,2,2\n,3,3\nB,4,4\n");
    const auto page = [](std::vector<std::string> headers) {
        Seen s;
        s.width = 640;
        s.height = 480;
        for (std::size_t i = 0; i < headers.size(); ++i) {
            SeenText t;
            t.part = "header";
            t.text = headers[i];
            t.x = 100 + 300.0 * static_cast<double>(i);
            t.y = 40;
            t.size = 12;
            s.texts.push_back(t);
        }
        return s;
    };
    const std::string program = "proc qvpanel data=d; panelby p; scatter x=x y=y; run;";
    EXPECT_FALSE(has(flagged(program, {page({"p = A", "p = B"})}), "panels"));
    EXPECT_TRUE(has(flagged(program, {page({"p = B", "p = A"})}), "panels"));
    // The row without a class belongs to no panel, unless MISSING makes one of it.
    EXPECT_TRUE(has(flagged(program, {page({"p = .", "p = A", "p = B"})}), "panels"));
    EXPECT_FALSE(has(flagged("proc qvpanel data=d; panelby p / missing; scatter x=x y=y; run;", {page({"p = .", "p = A", "p = B"})}),
                     "panels"));
    // Header looks as HEADERATTRS= gives them.
    EXPECT_TRUE(has(flagged("proc qvpanel data=d; panelby p / headerattrs=(size=14pt); scatter x=x y=y; run;",
                            {page({"p = A", "p = B"})}),
                    "texts"));
}

TEST_F(ExpectModel, GroupsTakeTheLooksOfTheirMapAndTheLegendListsThemInOrder) {
    file("d.csv", "x,y,s,g\n1,1,1,Zeta\n2,2,2,Alpha\n3,3,3,Beta\n");
    file("m.csv", "ID,Value,FillColor,MarkerColor\nm,Alpha,CXE0C000,CXD01010\nm,_OTHER_,CX808080,CX808080\n");
    const auto figure = [](uint32_t alphaFill, std::vector<std::string> legend) {
        Seen s = categories("x", {}, "BUBBLEPLOT");
        s.axes[0].kind = SeenAxis::Linear;
        s.axes[0].ticks = {{40, "0", 0}, {620, "4", 4}};
        SeenLayer l;
        l.groups = {"Zeta", "Alpha", "Beta"};
        l.looks = {{0x808080, 0x808080, "circle", "", ""}, {0xD01010, alphaFill, "circle", "", ""}, {0x808080, 0x808080, "circle", "", ""}};
        s.plots[0].layers.push_back(l);
        SeenLegend L;
        L.entries.push_back({3, "g", {}});
        for (const std::string& e : legend) L.entries.push_back({0, e, {}});
        s.legends.push_back(L);
        return s;
    };
    const std::string program = "proc qvplot data=d dattrmap=m; bubble x=x y=y size=s / group=g attrid=m; run;";
    EXPECT_FALSE(has(flagged(program, {figure(0xE0C000, {"Zeta", "Alpha", "Beta"})}), "looks"));
    EXPECT_TRUE(has(flagged(program, {figure(0x8FAADC, {"Zeta", "Alpha", "Beta"})}), "looks"));
    EXPECT_FALSE(has(flagged(program, {figure(0xE0C000, {"Zeta", "Alpha", "Beta"})}), "legend"));
    EXPECT_TRUE(has(flagged(program, {figure(0xE0C000, {"Alpha", "Beta", "Zeta"})}), "legend"));
}

TEST_F(ExpectModel, TickTextsReadAsTheirValues) {
    file("d.csv", "t,y\n1730678400,1\n1730764800,2\n");
    file("d.json", "{\"variables\": [{\"name\": \"t\", \"type\": \"num\", \"format\": \"DATETIME16.\"}, "
                   "{\"name\": \"y\", \"type\": \"num\"}]}\n");
    const auto figure = [](std::vector<std::string> texts, std::vector<std::string> drawn) {
        Seen s = categories("x", {}, "SCATTERPLOT");
        SeenAxis& a = s.axes[0];
        a.kind = SeenAxis::Time;
        a.format = "DATETIME";
        a.formatWidth = 9;
        a.categories.clear();
        a.ticks.clear();
        for (std::size_t i = 0; i < texts.size(); ++i)
            a.ticks.push_back({60.0 + 150.0 * static_cast<double>(i), texts[i], 1730678400.0 + 86400.0 * static_cast<double>(i)});
        a.drawn = std::move(drawn);
        return s;
    };
    const std::string program = "proc qvplot data=d; scatter x=t y=y; xaxis valuesformat=datetime9.; run;";
    EXPECT_FALSE(has(flagged(program, {figure({"04NOV24", "05NOV24", "06NOV24"}, {"04NOV24", "05NOV24", "06NOV24"})}), "ticks"));
    EXPECT_TRUE(has(flagged(program, {figure({"1,730,678,400", "1,730,764,800"}, {"1,730,678,400", "1,730,764,800"})}), "ticks"));
    // A value no date-time can write (far beyond the calendar) may read as its number.
    const auto far = [&](double value) {
        Seen s = figure({"x"}, {"x"});
        s.axes[0].ticks = {{60, "-5,000,000,000,000", value}};
        s.axes[0].drawn = {"-5,000,000,000,000"};
        return s;
    };
    EXPECT_FALSE(has(flagged(program, {far(-5e15)}), "ticks"));
    // Ticks thinned evenly from the first keep their texts; a text left out alone does not.
    EXPECT_FALSE(has(flagged(program, {figure({"04NOV24", "05NOV24", "06NOV24"}, {"04NOV24", "06NOV24"})}), "ticks"));
    EXPECT_TRUE(has(flagged(program, {figure({"04NOV24", "05NOV24", "06NOV24"}, {"05NOV24", "06NOV24"})}), "ticks"));
    // Every k-th text from one of the first k reads evenly (an end text that would stand over its
    // neighbour starts the count later); an end text left out alone, or one text of several,
    // does not.
    const std::vector<std::string> four = {"04NOV24", "05NOV24", "06NOV24", "07NOV24"};
    EXPECT_FALSE(has(flagged(program, {figure(four, {"05NOV24", "07NOV24"})}), "ticks"));
    EXPECT_FALSE(has(flagged(program, {figure(four, {"04NOV24", "07NOV24"})}), "ticks"));
    EXPECT_TRUE(has(flagged(program, {figure(four, {"04NOV24", "05NOV24", "06NOV24"})}), "ticks"));
    EXPECT_TRUE(has(flagged(program, {figure(four, {"05NOV24"})}), "ticks"));
}

// A text drawn is a whole text, or the lines of one split one after another: a tick's text is
// not drawn by another that holds it ("0.00001" by "0.000015"), nor by pieces of other texts
// ("01/01/2024" by "01/10/2023" and "01/04/2024"), and a number is never read as split at its
// thousands separators. Read so, the first two would look unevenly thinned and the third evenly.
TEST_F(ExpectModel, TickTextsAreDrawnWholeOrAsTheirLines) {
    file("d.csv", "t,y\n1,1\n2,2\n");
    const auto figure = [](std::vector<std::string> texts, std::vector<double> values, std::vector<std::string> drawn) {
        Seen s = categories("x", {}, "SCATTERPLOT");
        SeenAxis& a = s.axes[0];
        a.kind = SeenAxis::Linear;
        a.categories.clear();
        a.ticks.clear();
        for (std::size_t i = 0; i < texts.size(); ++i)
            a.ticks.push_back({60.0 + 100.0 * static_cast<double>(i), texts[i], i < values.size() ? values[i] : static_cast<double>(i)});
        a.drawn = std::move(drawn);
        return s;
    };
    const std::string program = "proc qvplot data=d; scatter x=t y=y; run;";
    EXPECT_FALSE(has(flagged(program, {figure({"0.000005", "0.00001", "0.000015", "0.00002"}, {5e-6, 1e-5, 1.5e-5, 2e-5},
                                              {"0.000005", "0.000015"})}),
                     "ticks"));
    EXPECT_FALSE(has(flagged(program, {figure({"01/10/2023", "01/01/2024", "01/04/2024", "01/07/2024"}, {},
                                              {"01/10/2023", "01/04/2024"})}),
                     "ticks"));
    EXPECT_TRUE(has(flagged(program, {figure({"10,000,000,000", "10,000,000,000.4", "10,000,000,000.8"},
                                             {1e10, 1e10 + 0.4, 1e10 + 0.8}, {"10,000,000,000.4", "10,000,000,000.8"})}),
                    "ticks"));
    // Split onto lines drawn one after another (a date-time between its date and its time): drawn.
    EXPECT_FALSE(has(flagged(program, {figure({"Jan 2024", "Feb 2024"}, {}, {"Jan", "2024", "Feb", "2024"})}), "ticks"));
    EXPECT_FALSE(has(flagged(program, {figure({"01NOV2023:00:00:00", "01DEC2023:00:00:00"}, {},
                                              {"01NOV2023", "00:00:00", "01DEC2023", "00:00:00"})}),
                     "ticks"));
    EXPECT_TRUE(has(flagged(program, {figure({"Jan 2024", "Feb 2024", "Mar 2024"}, {}, {"Jan", "2024", "Feb", "Mar"})}),
                    "ticks"));
    // A long date split at each blank, its commas kept at the lines' ends.
    EXPECT_FALSE(has(flagged(program, {figure({"Wednesday, January 1, 2020", "Saturday, January 1, 2022"}, {},
                                              {"Wednesday,", "January", "1,", "2020", "Saturday,", "January", "1,", "2022"})}),
                     "ticks"));
}

TEST_F(ExpectModel, AWaterfallRunsItsTotalInTheAxisOrder) {
    file("d.csv", "c,y\nB,2\nA,1\n");
    const auto figure = [](double aFrom, double bFrom) {
        Seen s = categories("x", {"A", "B"}, "WATERFALLCHART");
        SeenMark a, b;
        a.kind = b.kind = 3;
        a.role = b.role = "bar";
        a.points = {{{true, "A", -0.4}, {false, "", aFrom}}, {{true, "A", 0.4}, {false, "", aFrom + 1}}};
        b.points = {{{true, "B", -0.4}, {false, "", bFrom}}, {{true, "B", 0.4}, {false, "", bFrom + 2}}};
        s.plots[0].marks = {b, a};
        s.plots[0].shapes = 2;
        return s;
    };
    const std::string program = "proc qvplot data=d; waterfall category=c response=y; run;";
    EXPECT_FALSE(has(flagged(program, {figure(0, 1)}), "values"));
    EXPECT_TRUE(has(flagged(program, {figure(2, 0)}), "values"));
}

// Bars of rows given by parameters: a category's bar is one of its rows (never their sum),
// and every bar, of any bar plot, ends inside its plot area unless the program narrows the axis.
TEST_F(ExpectModel, BarsOfRowsStandForARowAndInsideTheirAxis) {
    file("d.csv", "c,y\nA,30\nA,40\nB,20\n");
    // A bar of category `cat` from 0 to `value`, its box reaching up to `top` px (the area runs
    // from 30 to 430 px; the value axis puts 0 at 430 px and 20 at 30 px).
    const auto bar = [](const std::string& cat, double value, double top) {
        SeenMark m;
        m.kind = 3;
        m.role = "bar";
        m.points = {{{true, cat, -0.4}, {false, "", 0}}, {{true, cat, 0.4}, {false, "", value}}};
        m.boxes.push_back({"plot", 50, top, 60, 430 - top, true, true, 0, 0});
        return m;
    };
    const auto figure = [](const std::string& plot, std::vector<SeenMark> marks) {
        Seen s = categories("x", {"A", "B"}, plot);
        s.plots[0].shapes = marks.size();
        s.plots[0].marks = std::move(marks);
        return s;
    };
    const struct {
        const char* what;
        const char* program;
        std::vector<SeenMark> marks;
        bool row, inside;  // the "values" check passes on the rows, on the area
    } kCases[] = {
        {"a row each", "proc qvplot data=d; vbarparm category=c response=y; run;", {bar("A", 30, 40), bar("A", 40, 35), bar("B", 20, 230)},
         true, true},
        {"the sum of the rows", "proc qvplot data=d; vbarparm category=c response=y; run;", {bar("A", 70, 35), bar("B", 20, 230)},
         false, true},
        {"a bar past the area", "proc qvpanel data=d; panelby c; vbarparm category=c response=y; run;",
         {bar("A", 40, 35), bar("B", 20, 10)}, true, false},
        {"a summarised bar past the area", "proc qvplot data=d; vbar c / response=y stat=mean; run;", {bar("B", 20, 10)}, true,
         false},
        {"a waterfall's bar past the area", "proc qvplot data=d; waterfall category=c response=y; run;", {bar("B", 20, 10)}, true,
         false},
        {"the axis narrowed by the program", "proc qvplot data=d; vbar c / response=y stat=mean; yaxis max=10; run;",
         {bar("B", 20, 10)}, true, true},
    };
    for (const auto& c : kCases) {
        const std::string plot = std::string(c.program).find("waterfall") != std::string::npos ? "WATERFALLCHART" : "BARCHARTPARM";
        const std::vector<std::string> faults = flagged(c.program, {figure(plot, c.marks)});
        bool rowFault = false, areaFault = false;
        for (const std::string& f : faults) {
            if (f.rfind("values:", 0) != 0) continue;
            if (f.find("the value of none of its") != std::string::npos) rowFault = true;
            if (f.find("reaches past its plot area") != std::string::npos) areaFault = true;
        }
        EXPECT_EQ(rowFault, !c.row) << c.what;
        EXPECT_EQ(areaFault, !c.inside) << c.what;
    }
}

TEST_F(ExpectModel, ANoteThatAnOptionIsNotDrawnIsTrue) {
    file("d.csv", "x,y,g\n1,1,a\n2,2,b\n");
    Seen s = categories("x", {}, "SERIESPLOT");
    s.axes[0].kind = SeenAxis::Linear;
    s.axes[0].ticks = {{40, "0", 0}, {620, "4", 4}};
    SeenLegend L;
    L.entries = {{1, "a", {}}, {1, "b", {}}};
    s.legends.push_back(L);
    minihost::LoggedMessage note;
    note.set = 990;
    note.number = 60;
    note.level = 'N';
    note.inserts = {std::string("NOBORDER"), std::string("KEYLEGEND")};
    const std::string program = "proc qvplot data=d; series x=x y=y / group=g name='s'; keylegend 's' / noborder; run;";
    // No border drawn: the note is false.
    EXPECT_TRUE(has(flagged(program, {s}, {note}), "notes"));
    // A border drawn: the note is true.
    s.legends[0].boxes.push_back({"legend", 300, 440, 120, 20, false, true, 0, 0x404040});
    EXPECT_FALSE(has(flagged(program, {s}, {note}), "notes"));
}

TEST_F(ExpectModel, AnInsetStandsAtItsPositionWithItsTexts) {
    file("d.csv", "x,y\n1,1\n2,2\n");
    const auto figure = [](double x, double y, const std::string& text) {
        Seen s = categories("x", {}, "SCATTERPLOT");
        s.axes[0].kind = SeenAxis::Linear;
        s.axes[0].ticks = {{40, "0", 0}, {620, "4", 4}};
        SeenText t;
        t.part = "inset";
        t.text = text;
        t.x = x;
        t.y = y;
        t.left = x - 20;
        t.right = x + 20;
        t.top = y - 5;
        t.bottom = y + 5;
        t.size = 8.5;
        s.texts.push_back(t);
        return s;
    };
    // The plot area runs from (40, 30) to (620, 430): TOP is centred across it near its top.
    const std::string top = "proc qvplot data=d; scatter x=x y=y; inset 'Note' / position=top; run;";
    EXPECT_FALSE(has(flagged(top, {figure(330, 45, "Note")}), "texts"));
    EXPECT_TRUE(has(flagged(top, {figure(590, 45, "Note")}), "texts"));
    EXPECT_TRUE(has(flagged(top, {figure(330, 45, "Other")}), "texts"));
    const std::string left = "proc qvplot data=d; scatter x=x y=y; inset 'Note' / position=left; run;";
    EXPECT_FALSE(has(flagged(left, {figure(65, 230, "Note")}), "texts"));
    EXPECT_TRUE(has(flagged(left, {figure(65, 45, "Note")}), "texts"));
}

TEST_F(ExpectModel, ANoteThatAnOptionIsNotDrawnExcusesThePicture) {
    file("d.csv", "c,y\nGamma,1\nAlpha,2\n");
    const std::string program = "proc qvplot data=d; vbar c / response=y; xaxis discreteorder=data; run;";
    const Seen wrong = categories("x", {"Alpha", "Gamma"}, "BARCHARTPARM");
    EXPECT_TRUE(has(flagged(program, {wrong}), "order"));
    minihost::LoggedMessage note;
    note.set = 990;
    note.number = 60;
    note.level = 'N';
    note.inserts = {std::string("DISCRETEORDER="), std::string("XAXIS")};
    EXPECT_FALSE(has(flagged(program, {wrong}, {note}), "order"));
}

TEST_F(ExpectModel, AStepThatDrawsNothingSaysWhy) {
    file("d.csv", "x,y\n1,1\n");
    const std::string program = "proc qvplot data=d; scatter x=x y=y; run;";
    EXPECT_TRUE(has(flagged(program, {}), "notes"));
    minihost::LoggedMessage why;
    why.set = 990;
    why.number = 61;
    why.level = 'N';
    EXPECT_FALSE(has(flagged(program, {}, {why}), "notes"));
}

}  // namespace
