// Annotation data sets end to end: a SCATTER step with QVANNO= naming a CSV written by the
// test; the annotation section of the template (between the plot and "endlayout;") must hold
// exactly the expected draw statements, and rejected values give their messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "plot/qvplot_entry.h"

namespace {

namespace fs = std::filesystem;
using minihost::RunResult;
using minihost::StepResult;
using MessageId = std::pair<int, int>;

// The smallest data that gives the scatter something to plot. The expected annotation text does
// not depend on these values.
const char kPeople[] =
    "Name,Sex,Age,Height,Weight\n"
    "Alice,F,13,56.5,84\n"
    "Barbara,F,13,65.3,98\n"
    "Alfred,M,14,69,112.5\n";

// runAnno searches for this text character by character, so a change in how the scatter statement
// is written makes every test here report a missing frame until this string follows.
const std::string kScatter =
    "ScatterPlot X=Height Y=Weight / subpixel=off primary=true LegendLabel=\"Weight\" NAME=\"SCATTER\";";

// A data folder of its own for each run: people.csv and the annotation data set anno.csv.
class AnnoFolder {
public:
    // Writes the files during construction, so the folder is ready for Runner::setData as soon as
    // the object exists. The object must outlive the run, because its destructor deletes the data.
    AnnoFolder(const std::string& annoCsv, const std::string& annoSidecar) {
        // The counter separates the folders of one process, while the seed and the object's
        // address make a clash with another process running at the same time less likely.
        folder_ = fs::temp_directory_path() /
                  ("zor_anno_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   std::to_string(counter_++) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(folder_);
        // Each stream is a temporary that closes at the end of its statement, so the file is
        // complete on disk before the runner opens it.
        std::ofstream(folder_ / "people.csv") << kPeople;
        std::ofstream(folder_ / "anno.csv") << annoCsv;
        // Without a sidecar no anno.json is written, and the column types follow from the CSV
        // values; a test that needs a given type or length passes one.
        if (!annoSidecar.empty()) std::ofstream(folder_ / "anno.json") << annoSidecar;
    }
    ~AnnoFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the test program.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const fs::path& path() const { return folder_; }

private:
    static inline int counter_ = 0;
    fs::path folder_;
};

struct AnnoRun {
    StepResult step;
    std::string annotation;  // the template text between the plot statement and "endlayout;"
    bool framed = false;     // the template had the expected frame around it
};

// Runs one step and cuts the annotation out of its template. Whenever the run does not have the
// expected form it returns early with framed still false, so tests check framed first and print
// the log to show why.
AnnoRun runAnno(const std::string& annoCsv, const std::string& annoSidecar = "") {
    minihost::output::registerOutputClasses();
    // Lives until the method returns, which is after the run, so the data set is there while the
    // step reads it.
    AnnoFolder folder(annoCsv, annoSidecar);
    minihost::Runner runner;
    runner.registerModule("QVPLOT", &qvplot::mcn_main);
    runner.setData(folder.path());
    runner.setClock("2024-05-01T10:00:00");
    RunResult result =
        runner.run("proc qvplot data=people qvanno=anno; scatter x=Height y=Weight; run;");
    AnnoRun run;
    // Exactly one step with exactly one template is expected. The step is stored between the two
    // checks, so its log is available even when no template was made.
    if (result.steps.size() != 1) return run;
    run.step = result.steps[0];
    if (run.step.templates.size() != 1) return run;
    const std::string& text = run.step.templates[0];
    // The head ends with the scatter statement, so what follows it up to the tail is annotation
    // and nothing else.
    const std::string head = "layout overlay / yaxisopts=(labelFitPolicy=Split) y2axisopts=(labelFitPolicy=Split);" +
                             kScatter;
    const std::string tail = "endlayout;endgraph;end;";
    const size_t start = text.find(head);
    // The size is checked before the subtraction: with a template shorter than the tail the
    // unsigned difference would wrap round, and compare would throw.
    if (start == std::string::npos || text.size() < tail.size() ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
        return run;
    const size_t from = start + head.size();
    // The second argument is a length, not an end position. For a template of 500 characters, a
    // head ending at 300 and the 23 characters of the tail, it is 500 - 23 - 300 = 177.
    run.annotation = text.substr(from, text.size() - tail.size() - from);
    // rfind with position 0 can match only at the start, so this is a test for the prefix. The
    // annotation is already filled in when this fails.
    run.framed = text.rfind("define statgraph qvplot;begingraph / collation=binary;", 0) == 0;
    return run;
}

// Keeps the annotation messages in log order, repeats included, so an expected list also proves
// how often a message came. Messages with other numbers are ignored, and a test that cares about
// them has to look at the log or the return code.
std::vector<MessageId> annoMessages(const StepResult& step) {
    std::vector<MessageId> ids;
    for (const auto& m : step.messages)
        if (m.set == 854 && ((m.number >= 69 && m.number <= 77) || m.number == 162 || m.number == 17))
            ids.emplace_back(m.set, m.number);
    return ids;
}

// Looks only at the first message with this id and skips inserts that are not text. An empty
// result can mean either that the message is absent or that it has no text inserts.
std::vector<std::string> stringInserts(const StepResult& step, MessageId id) {
    for (const auto& m : step.messages) {
        if (m.set != id.first || m.number != id.second) continue;
        std::vector<std::string> texts;
        for (const auto& insert : m.inserts)
            if (const auto* s = std::get_if<std::string>(&insert)) texts.push_back(*s);
        return texts;
    }
    return {};
}

// Every function in one data set, with the continuation rows between them.
TEST(AnnotationTemplate, EveryFunctionGivesItsDrawStatement) {
    // The rows depend on their order: TEXTCONT extends the TEXT before it, and POLYCONT adds
    // points to the open polygon or polyline until another function closes it. Arrow and oval are
    // spelled in mixed case because function names match in any case. The second LINE leaves X1
    // blank and gives XC1 instead, and the last TEXT has no label.
    const std::string csv =
        "FUNCTION,X1,Y1,X2,Y2,XC1,WIDTH,HEIGHT,LABEL,TEXTCOLOR,TEXTSIZE,TEXTWEIGHT,X1SPACE,FILLCOLOR,LINECOLOR,"
        "LINETHICKNESS,DISPLAY\n"
        "TEXT,5,10,,,,,,Peak,red,12,,datavalue,yellow,,,\n"
        "TEXTCONT,,,,,,,,here,,,bold,,,,,\n"
        "LINE,1,2,3,4,,,,,,,,,,blue,2,\n"
        "Arrow,1,1,2,2,,,,,,,,,,,,\n"
        "RECTANGLE,10,20,,,,5,3,,,,,datavalue,red,,2,FILL\n"
        "oval,4,4,,,,1,2,,,,,,,,,all\n"
        "POLYGON,1,1,,,,,,,,,,,green,,,\n"
        "POLYCONT,2,2,,,,,,,,,,,,,,\n"
        "POLYCONT,3,1,,,,,,,,,,,,,,\n"
        "POLYLINE,0,0,,,,,,,,,,,,,,\n"
        "POLYCONT,5,5,,,,,,,,,,,,,,\n"
        "LINE,,2,3,4,A,,,,,,,,,,,\n"
        "TEXT,1,1,,,,,,,,,,,,,,\n";
    AnnoRun run = runAnno(csv);
    ASSERT_TRUE(run.framed) << run.step.log;
    EXPECT_EQ(run.step.returnCode, 0) << run.step.log;
    // TEXT and TEXTCONT become one DrawText in which each piece has its own text attributes, while
    // the position and background come from the TEXT row. X1SPACE turns into XSPACE for statements
    // with a single point. The character coordinate A is written after the numeric ones, and the
    // missing label becomes a quoted blank. DrawText starts without the leading blank that the
    // other statements have.
    EXPECT_EQ(run.annotation,
              "DrawText  TEXTATTRS=( COLOR=red SIZE=12)  \"Peak\" TEXTATTRS=( WEIGHT=bold)  \"here\""
              " / X=5 Y=10 XSPACE=datavalue backgroundAttrs=( COLOR=yellow transparency=0);"
              " DrawLine X1=1 Y1=2 X2=3 Y2=4 / lineAttrs=( COLOR=blue THICKNESS=2);"
              " DrawArrow X1=1 Y1=1 X2=2 Y2=2 /;"
              " DrawRectangle X=10 Y=20 WIDTH=5 HEIGHT=3 / XSPACE=datavalue fillAttrs=( COLOR=red)"
              " outlineAttrs=( THICKNESS=2) DISPLAY=(FILL);"
              " DrawOval X=4 Y=4 WIDTH=1 HEIGHT=2 / DISPLAY=all;"
              " BeginPolygon X=1 Y=1 / fillAttrs=( COLOR=green); Draw X=2 Y=2 /; Draw X=3 Y=1 /;EndPolygon;"
              " BeginPolyline X=0 Y=0 /; Draw X=5 Y=5 /;EndPolyline;"
              " DrawLine Y1=2 X2=3 Y2=4 X1=\"A\" /;"
              "DrawText ' ' / X=1 Y=1;");
    EXPECT_TRUE(annoMessages(run.step).empty());
}

struct AnnoCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within its table.
    const char* name;
    std::string csv;
    // An empty text means that no row may draw anything.
    std::string annotation;
    // Compared as a whole list, so an empty one demands that no annotation message appears.
    std::vector<MessageId> messages;
};

// One fixture serves the Reader, Shapes, Texts and Repeats tables. The prefix given at each
// instantiation keeps their names apart, so StyleElementAlone can appear in two tables.
class AnnotationCases : public testing::TestWithParam<AnnoCase> {};

TEST_P(AnnotationCases, WriteTheirStatementsAndMessages) {
    const AnnoCase& c = GetParam();
    // Each case gets a new folder and a new runner, so nothing remembered about a value or
    // function in one case reaches the next.
    AnnoRun run = runAnno(c.csv);
    ASSERT_TRUE(run.framed) << run.step.log;
    EXPECT_EQ(run.annotation, c.annotation) << run.step.log;
    EXPECT_EQ(annoMessages(run.step), c.messages) << run.step.log;
}

// Short names for the message ids that the tables expect; the digits are the message number within
// set 854.
const MessageId k69{854, 69}, k70{854, 70}, k71{854, 71}, k72{854, 72}, k73{854, 73}, k74{854, 74}, k75{854, 75},
    k76{854, 76}, k77{854, 77};

// How rows are read and when open statements end. In UnknownFunctionEndsPolygon the CIRCLE row
// draws nothing but still closes the polygon, so the POLYCONT after it is written as a Draw
// outside any polygon. A POLYGON that lacks a coordinate opens nothing, so no EndPolygon follows
// either. TextWithoutLabelColumn expects three messages because three different functions each
// lack something; a repeat of one function would not add another.
const AnnoCase kReaderCases[] = {
    {"NoObservations", "FUNCTION,X1,Y1\n", "", {}},
    {"NoFunctionColumn", "X1,Y1,X2,Y2\n1,2,3,4\n", "", {}},
    {"LeadingBlankSelectsNothing", "FUNCTION,X1,Y1,X2,Y2\n\" LINE\",1,2,3,4\n", "", {}},
    {"UnknownFunctionEndsPolygon",
     "FUNCTION,X1,Y1\nPOLYGON,1,1\nCIRCLE,2,2\nPOLYCONT,3,3\n",
     " BeginPolygon X=1 Y=1 /;EndPolygon; Draw X=3 Y=3 /;", {}},
    {"PolygonAsLastRow", "FUNCTION,X1,Y1\nPOLYGON,1,1\n", " BeginPolygon X=1 Y=1 /;EndPolygon;", {}},
    {"TextcontWithoutText", "FUNCTION,LABEL\nTEXTCONT,a\n", "", {k69}},
    {"TextThenText", "FUNCTION,LABEL,X1\nTEXT,a,1\nTEXT,b,2\n",
     "DrawText  \"a\" / X=1;DrawText  \"b\" / X=2;", {}},
    {"TextWithoutLabelColumn", "FUNCTION,X1\nTEXT,1\nTEXTCONT,2\nLINE,3\n", "", {k70, k70, k70}},
    {"TextcontRowsThenEndOfData", "FUNCTION,LABEL,X1\nTEXT,a,1\nTEXTCONT,b,\nTEXTCONT,c,\n",
     "DrawText  \"a\" \"b\" \"c\" / X=1;", {}},
    {"PolylineEndedByText", "FUNCTION,X1,Y1,LABEL\nPOLYLINE,1,1,\nPOLYCONT,2,2,\nTEXT,3,3,t\n",
     " BeginPolyline X=1 Y=1 /; Draw X=2 Y=2 /;EndPolyline;DrawText  \"t\" / X=3 Y=3;", {}},
    {"FailedPolygonOpensNothing", "FUNCTION,X1,Y1\nPOLYGON,,1\nPOLYCONT,3,3\n", " Draw X=3 Y=3 /;", {k70}},
};
// The lambda turns the name field into the test name, giving
// Reader/AnnotationCases.WriteTheirStatementsAndMessages/NoObservations; without it the cases
// would only be numbered.
INSTANTIATE_TEST_SUITE_P(Reader, AnnotationCases, testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Coordinates, sizes and option groups of the drawing functions. A missing coordinate or one of
// the wrong type drops the row, while a rejected option drops only itself. For RECTANGLE a zero
// width is reported, but an empty width cell drops the row silently. FILLTRANSPARENCY alone opens
// fillAttrs for a rectangle and stands outside any group for a polygon. A rejected colour must not
// open a group, so lineAttrs starts with the pattern that follows. Quotes and percent signs inside
// text appear as unicode escapes, 0022 and 0025.
const AnnoCase kShapeCases[] = {
    {"LineNeedsEveryAxis", "FUNCTION,X1,Y1,X2\nLINE,1,2,3\n", "", {k70}},
    {"LineBlankCharacterCoordinate", "FUNCTION,XC1,Y1,X2,Y2\nLINE,,2,3,4\nLINE,B,2,3,4\n",
     " DrawLine Y1=2 X2=3 Y2=4 X1=\"B\" /;", {k70}},
    {"NumericCoordinateWins", "FUNCTION,X1,XC1,Y1,X2,Y2\nLINE,1,A,2,3,4\n", " DrawLine X1=1 Y1=2 X2=3 Y2=4 /;", {}},
    {"CharacterCoordinateQuotedSafely", "FUNCTION,XC1,YC1,X2,Y2\nLINE,\"a\"\"b\",50%,3,4\n",
     " DrawLine X2=3 Y2=4 X1=\"a(*ESC*){unicode '0022'x}b\" Y1=\"50(*ESC*){unicode '0025'x}\" /;", {}},
    {"RectangleWidthZero", "FUNCTION,X1,Y1,WIDTH,HEIGHT\nRECTANGLE,1,1,0,2\n", "", {k74}},
    {"RectangleWidthMissing", "FUNCTION,X1,Y1,WIDTH,HEIGHT\nRECTANGLE,1,1,,2\n", "", {}},
    {"RectangleTransparencyOpensFill",
     "FUNCTION,X1,Y1,WIDTH,HEIGHT,FILLTRANSPARENCY\nRECTANGLE,1,1,2,2,0.5\n",
     " DrawRectangle X=1 Y=1 WIDTH=2 HEIGHT=2 / fillAttrs=( TRANSPARENCY=0.5);", {}},
    {"PolygonTransparencyOutsideGroup", "FUNCTION,X1,Y1,FILLTRANSPARENCY\nPOLYGON,1,1,0.5\n",
     " BeginPolygon X=1 Y=1 / TRANSPARENCY=0.5;EndPolygon;", {}},
    {"StyleElementThenColour",
     "FUNCTION,X1,Y1,X2,Y2,LINESTYLEELEMENT,LINECOLOR\nLINE,1,1,2,2,GraphData1,red\n",
     " DrawLine X1=1 Y1=1 X2=2 Y2=2 / lineAttrs=GraphData1( COLOR=red);", {}},
    {"StyleElementAlone", "FUNCTION,X1,Y1,X2,Y2,LINESTYLEELEMENT\nLINE,1,1,2,2,GraphData1\n",
     " DrawLine X1=1 Y1=1 X2=2 Y2=2 / lineAttrs=GraphData1;", {}},
    {"BadColourDoesNotOpenGroup",
     "FUNCTION,X1,Y1,X2,Y2,LINECOLOR,LINEPATTERN\nLINE,1,1,2,2,notacolour,dash\n",
     " DrawLine X1=1 Y1=1 X2=2 Y2=2 / lineAttrs=( PATTERN=dash);", {k77}},
    {"ArrowOptionsAndGroupClosedAtScale",
     "FUNCTION,X1,Y1,X2,Y2,LINETHICKNESS,SCALE,SHAPE,DIRECTION,URL\nARROW,1,1,2,2,3,0.5,barbed,both,http://x\n",
     " DrawArrow X1=1 Y1=1 X2=2 Y2=2 / lineAttrs=( THICKNESS=3) ARROWHEADSCALE=0.5 ARROWHEADSHAPE=barbed"
     " ARROWHEADDIRECTION=both URL=\"http://x\";",
     {}},
    {"CharacterAndNamedPatterns", "FUNCTION,X1,Y1,X2,Y2,LINEPATTERN\nLINE,1,1,2,2,3\nLINE,1,1,2,2,dash\n",
     " DrawLine X1=1 Y1=1 X2=2 Y2=2 / lineAttrs=( PATTERN=3); DrawLine X1=1 Y1=1 X2=2 Y2=2 / lineAttrs=( PATTERN=dash);",
     {}},
    {"WrongTypeOptionLeftOut", "FUNCTION,X1,Y1,X2,Y2,LAYER\nLINE,1,1,2,2,3\n", " DrawLine X1=1 Y1=1 X2=2 Y2=2 /;",
     {k71}},
    {"WrongTypeCoordinateEndsRow", "FUNCTION,X1,XC1,Y1,X2,Y2\nLINE,1,7,2,3,4\n", "", {k71}},
    {"ImageQuotedPathAndOptions",
     "FUNCTION,IMAGE,X1,YC1,WIDTH,WIDTHUNIT,HEIGHT,HEIGHTUNIT,LINECOLOR,IMAGESCALE\n"
     "IMAGE,\"pics/a \"\"b\"\".png\",3,mid,10,pixel,20,percent,red,fit\n",
     " DrawImage \"pics/a (*ESC*){unicode '0022'x}b(*ESC*){unicode '0022'x}.png\" / X=3 Y=\"mid\" SCALE=fit"
     " borderAttrs=( COLOR=red) WIDTH=10 SIZEUNIT=pixel HEIGHT=20 SIZEUNIT=percent;",
     {}},
    {"NumericDisplayLeftOutSilently", "FUNCTION,X1,Y1,WIDTH,HEIGHT,DISPLAY\nOVAL,1,1,2,2,1\n",
     " DrawOval X=1 Y=1 WIDTH=2 HEIGHT=2 /;", {}},
    {"AnchorWithLeadingBlank", "FUNCTION,X1,Y1,WIDTH,HEIGHT,ANCHOR\nOVAL,1,1,2,2,\" TOP\"\nOVAL,1,1,2,2,top\n",
     " DrawOval X=1 Y=1 WIDTH=2 HEIGHT=2 /; DrawOval X=1 Y=1 WIDTH=2 HEIGHT=2 / ANCHOR=top;", {k72}},
    {"RectangleCornerRadiusAndUnits",
     "FUNCTION,X1,Y1,WIDTH,HEIGHT,CORNERRADIUS,WIDTHUNIT,HEIGHTUNIT,FILLSTYLEELEMENT,LINECOLOR\n"
     "RECTANGLE,1,1,2,2,0.2,percent,pixel,GraphData2,red\n",
     " DrawRectangle X=1 Y=1 WIDTH=2 HEIGHT=2 / fillAttrs=GraphData2 outlineAttrs=( COLOR=red) CORNERRADIUS=0.2"
     " WIDTHUNIT=percent HEIGHTUNIT=pixel;",
     {}},
    {"ImageWithoutImageColumn", "FUNCTION,X1\nIMAGE,1\n", "", {k70}},
};
INSTANTIATE_TEST_SUITE_P(Shapes, AnnotationCases, testing::ValuesIn(kShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Text attributes and label contents. A style element alone is written without parentheses, and
// one with further attributes is followed by them in parentheses. The LINE columns style the
// border of a text. FILLTRANSPARENCY without FILLCOLOR is dropped without a message, whereas
// TEXTSIZE 0 is dropped with one. A function such as {sup 2} stays outside the quotes, so the text
// around it is split into separate strings. TEXTCONT adds only its label: its X1 of 2 is ignored
// and X stays 1.
const AnnoCase kTextCases[] = {
    {"StyleElementAlone", "FUNCTION,LABEL,TEXTSTYLEELEMENT\nTEXT,a,GraphValueText\n",
     "DrawText  TEXTATTRS=GraphValueText \"a\" /;", {}},
    {"StyleElementAndColour", "FUNCTION,LABEL,TEXTSTYLEELEMENT,TEXTCOLOR\nTEXT,a,GraphValueText,red\n",
     "DrawText  TEXTATTRS=GraphValueText( COLOR=red)  \"a\" /;", {}},
    {"FontQuotedBlankFontLeftOut", "FUNCTION,LABEL,TEXTFONT\nTEXT,a,Arial\nTEXT,b,\n",
     "DrawText  TEXTATTRS=( FAMILY=\"Arial\")  \"a\" /;DrawText  \"b\" /;", {}},
    {"TextSizeZero", "FUNCTION,LABEL,TEXTSIZE\nTEXT,a,0\n", "DrawText  \"a\" /;", {k74}},
    {"TransparencyWithoutFillLeftOut", "FUNCTION,LABEL,FILLTRANSPARENCY\nTEXT,a,0.3\n", "DrawText  \"a\" /;", {}},
    {"BackgroundWithTransparency", "FUNCTION,LABEL,FILLCOLOR,FILLTRANSPARENCY\nTEXT,a,red,0.3\n",
     "DrawText  \"a\" / backgroundAttrs=( COLOR=red TRANSPARENCY=0.3);", {}},
    {"BorderGroupAndCharacterCoordinates",
     "FUNCTION,LABEL,XC1,YC1,LINESTYLEELEMENT,LINEPATTERN,ROTATE,JUSTIFY\nTEXT,a,Mon,Tue,GraphBorderLines,2,45,left\n",
     "DrawText  \"a\" / X=\"Mon\" Y=\"Tue\" JUSTIFY=left BORDERATTRS=GraphBorderLines( PATTERN=2) ROTATE=45;", {}},
    {"EscapeFunctionStaysBare", "FUNCTION,LABEL\nTEXT,x^{sup 2} & y\n",
     "DrawText  \"x\" {sup 2} \" (*ESC*){unicode '0026'x} y\" /;", {}},
    {"NumericLabel", "FUNCTION,LABEL\nTEXT,42\n", "DrawText  \"42\" /;", {}},
    {"TextcontOptionsNotRead", "FUNCTION,LABEL,X1\nTEXT,a,1\nTEXTCONT,b,2\n", "DrawText  \"a\" \"b\" / X=1;", {}},
};
INSTANTIATE_TEST_SUITE_P(Texts, AnnotationCases, testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows that repeat a value, change it, or change the function: a value that passed its check on
// one row and a function read on one row are known for the rows after them, and a value that
// failed is left out of every row that gives it, named once.
const AnnoCase kRepeatCases[] = {
    {"RejectedValueLeftOutOfEveryRow", "FUNCTION,X1,Y1,X2,Y2,DRAWSPACE\nLINE,1,1,2,2,page\nLINE,1,1,2,2,page\n",
     " DrawLine X1=1 Y1=1 X2=2 Y2=2 /; DrawLine X1=1 Y1=1 X2=2 Y2=2 /;", {k72}},
    {"AcceptedValueThenOtherCaseThenLonger",
     "FUNCTION,X1,Y1,X2,Y2,DRAWSPACE\nLINE,1,1,2,2,wallpercent\nLINE,1,1,2,2,WALLPERCENT\nLINE,1,1,2,2,wallpercentx\n"
     "LINE,1,1,2,2,wallpercent\n",
     " DrawLine X1=1 Y1=1 X2=2 Y2=2 / DRAWSPACE=wallpercent; DrawLine X1=1 Y1=1 X2=2 Y2=2 / DRAWSPACE=WALLPERCENT;"
     " DrawLine X1=1 Y1=1 X2=2 Y2=2 /; DrawLine X1=1 Y1=1 X2=2 Y2=2 / DRAWSPACE=wallpercent;",
     {k72}},
    {"ColourAcceptedRejectedAccepted",
     "FUNCTION,X1,Y1,X2,Y2,LINECOLOR\nLINE,1,1,2,2,red\nLINE,1,1,2,2,nocolour\nLINE,1,1,2,2,red\n",
     " DrawLine X1=1 Y1=1 X2=2 Y2=2 / lineAttrs=( COLOR=red); DrawLine X1=1 Y1=1 X2=2 Y2=2 /;"
     " DrawLine X1=1 Y1=1 X2=2 Y2=2 / lineAttrs=( COLOR=red);",
     {k77}},
    {"SameValueInTwoColumns", "FUNCTION,XC1,YC1,X2,Y2,LINECOLOR\nLINE,red,red,2,2,red\nLINE,a;b,red,2,2,a;b\n",
     " DrawLine X2=2 Y2=2 X1=\"red\" Y1=\"red\" / lineAttrs=( COLOR=red); DrawLine X2=2 Y2=2 X1=\"a;b\" Y1=\"red\" /;",
     {k77}},
    {"FunctionChangesAndChangesCase",
     "FUNCTION,X1,Y1,X2,Y2,LABEL\nLINE,1,1,2,2,\nline,1,1,2,2,\nTEXT,1,1,2,2,t\nLine,1,1,2,2,\nLINES,1,1,2,2,\n"
     "LINE,1,1,2,2,\n",
     " DrawLine X1=1 Y1=1 X2=2 Y2=2 /; DrawLine X1=1 Y1=1 X2=2 Y2=2 /;DrawText  \"t\" / X=1 Y=1;"
     " DrawLine X1=1 Y1=1 X2=2 Y2=2 /; DrawLine X1=1 Y1=1 X2=2 Y2=2 /;",
     {}},
    {"WholeAndOtherNumbers",
     "FUNCTION,X1,Y1,X2,Y2\nLINE,999999,-999999,1000000,-0\nLINE,0.5,-3,1e-7,123456789\n"
     "LINE,2147483647,-2147483648,100000,-100000\n",
     " DrawLine X1=999999 Y1=-999999 X2=1e+06 Y2=-0 /; DrawLine X1=0.5 Y1=-3 X2=1e-07 Y2=1.23456789e+08 /;"
     " DrawLine X1=2.147483647e+09 Y1=-2.147483648e+09 X2=100000 Y2=-100000 /;",
     {}},
    {"PlainAndRichLabelsInOneStatement",
     "FUNCTION,LABEL\nTEXT,\"say \"\"hi\"\" 50%\"\nTEXT,a^b\nTEXT,(*ESC*){sup 2}x\nTEXT,x^{sup 2}\nTEXTCONT,b\n"
     "TEXTCONT,c^{sub 1}\nTEXTCONT,d & e\nTEXT,a^{sup 2\nTEXT,ok\n",
     "DrawText  \"say (*ESC*){unicode '0022'x}hi(*ESC*){unicode '0022'x} 50(*ESC*){unicode '0025'x}\" /;"
     "DrawText  \"a^b\" /;DrawText  {sup 2} \"x\" /;"
     "DrawText  \"x\" {sup 2} \"b\" \"c\" {sub 1} \"d (*ESC*){unicode '0026'x} e\" /;"
     "DrawText  \"a\" \"{sup 2\" /;DrawText  \"ok\" /;",
     {{854, 17}}},
};
// These cases need several rows in one data set, since what is checked is what carries over from
// one row to the next.
INSTANTIATE_TEST_SUITE_P(Repeats, AnnotationCases, testing::ValuesIn(kRepeatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rejected values: each row is a LINE at fixed coordinates with one option column; the option is
// left out and the row still drawn.
struct BadValue {
    const char* name;
    // The sixth column of the data set, after FUNCTION and the four coordinates, and the only one
    // that differs between cases.
    const char* column;
    // Pasted into the CSV as it stands, so it must hold no comma, quote or line break. As the
    // column has this one value, the value also decides the column's type: 3 makes it numeric and
    // 3;x makes it text.
    const char* value;
    // Expected for rejected values; the cases that keep their option list none.
    std::vector<MessageId> messages;
    bool written;  // the option survives
};

class AnnotationValidation : public testing::TestWithParam<BadValue> {};

TEST_P(AnnotationValidation, RejectsOrKeepsTheValue) {
    const BadValue& c = GetParam();
    // For LINEPATTERN and 47 this gives a header ending in LINEPATTERN and the single row
    // LINE,1,1,2,2,47.
    const std::string csv = std::string("FUNCTION,X1,Y1,X2,Y2,") + c.column + "\nLINE,1,1,2,2," + c.value + "\n";
    AnnoRun run = runAnno(csv);
    ASSERT_TRUE(run.framed) << run.step.log;
    EXPECT_EQ(annoMessages(run.step), c.messages) << run.step.log;
    // The statement with no option at all, which is what a rejected value must leave behind.
    const std::string bare = " DrawLine X1=1 Y1=1 X2=2 Y2=2 /;";
    if (c.written) {
        // An accepted option is checked loosely: the statement must differ from the bare one and
        // still begin with the same coordinates. The prefix stops before the semicolon, because
        // the option text goes there. The exact spelling of options is covered by the tables
        // above.
        EXPECT_NE(run.annotation, bare) << run.annotation;
        EXPECT_EQ(run.annotation.rfind(" DrawLine X1=1 Y1=1 X2=2 Y2=2 /", 0), 0u) << run.annotation;
    } else {
        EXPECT_EQ(run.annotation, bare);
    }
}

// Values on both sides of each limit. Patterns run from 1 to 46, so 0 and 47 give 854/73, while an
// unknown word or a number with a tail gives 854/72. Transparency accepts both 0 and 1 and rejects
// 1.5. An offset of -0.5 is still accepted and -0.6 is not. Thickness must be above 0. A column of
// the wrong type, such as a numeric LAYER, gives 854/71 whatever its value.
const BadValue kBadValues[] = {
    {"PatternNumericThree", "LINEPATTERN", "3", {}, true},
    {"PatternNumericTooBig", "LINEPATTERN", "47", {k73}, false},
    {"PatternNumericZero", "LINEPATTERN", "0", {k73}, false},
    {"PatternName", "LINEPATTERN", "longdash", {}, true},
    {"PatternWord", "LINEPATTERN", "wavy", {k72}, false},
    {"PatternNumberWithTail", "LINEPATTERN", "3;x", {k72}, false},
    {"TransparencyZero", "TRANSPARENCY", "0", {}, true},
    {"TransparencyOne", "TRANSPARENCY", "1", {}, true},
    {"TransparencyAbove", "TRANSPARENCY", "1.5", {k75}, false},
    {"TransparencyCharacter", "TRANSPARENCY", "half", {k71}, false},
    {"OffsetLowEdge", "DISCRETEOFFSET", "-0.5", {}, true},
    {"OffsetBelow", "DISCRETEOFFSET", "-0.6", {k76}, false},
    {"ThicknessZero", "LINETHICKNESS", "0", {k74}, false},
    {"SpaceLowerCase", "DRAWSPACE", "graphpercent", {}, true},
    {"SpaceUnknown", "DRAWSPACE", "page", {k72}, false},
    {"LayerNumeric", "LAYER", "1", {k71}, false},
    {"AxisX2", "XAXIS", "x2", {}, true},
    {"AxisZ", "XAXIS", "z", {k72}, false},
    {"ColourBad", "LINECOLOR", "nocolour", {k77}, false},
    {"ColourHex", "LINECOLOR", "CXFF0000", {}, true},
    {"ColourReference", "LINECOLOR", "GraphData1:ContrastColor", {}, true},
    {"ColourReferenceWithSyntax", "LINECOLOR", "a:b;DrawText", {k77}, false},
    {"StyleElementWithSyntax", "LINESTYLEELEMENT", "GraphData1;x", {k72}, false},
    {"UrlQuoted", "URL", "u", {}, true},
};
// The prefix Values and the name field together form the test names, as in the tables above.
INSTANTIATE_TEST_SUITE_P(Values, AnnotationValidation, testing::ValuesIn(kBadValues),
                         [](const auto& info) { return std::string(info.param.name); });

// Numeric columns stored in fewer than 8 bytes still reach the writers as whole doubles, and a
// character column of digits is a character line pattern.
TEST(AnnotationColumns, ShortNumericsAndCharacterDigits) {
    // The sidecar shortens X1 to 3 bytes and Y1 to 4; 1.5 and 2 need few significant bits, so they
    // survive the shortening exactly and any difference comes from the reading. It also declares
    // LINEPATTERN as character, although its values are digits.
    AnnoRun run = runAnno("FUNCTION,X1,Y1,X2,Y2,LINEPATTERN\nLINE,1.5,2,3,4,3\nLINE,1.5,2,3,4,47\n",
                          R"({"variables": [{"name": "X1", "type": "num", "length": 3},
                                            {"name": "Y1", "type": "num", "length": 4},
                                            {"name": "LINEPATTERN", "type": "char"}]})");
    ASSERT_TRUE(run.framed) << run.step.log;
    EXPECT_EQ(run.annotation,
              " DrawLine X1=1.5 Y1=2 X2=3 Y2=4 / lineAttrs=( PATTERN=3); DrawLine X1=1.5 Y1=2 X2=3 Y2=4 /;");
    // As text, 47 is a word that is not allowed and gives 854/72; in a numeric column the same
    // value gives 854/73.
    EXPECT_EQ(annoMessages(run.step), std::vector<MessageId>{k72});
}

TEST(AnnotationMessages, NameTheValueTheColumnAndTheRow) {
    AnnoRun run = runAnno("FUNCTION,X1,Y1,X2,Y2,DRAWSPACE\nLINE,1,1,2,2,page\n");
    ASSERT_TRUE(run.framed) << run.step.log;
    EXPECT_EQ(stringInserts(run.step, k72), (std::vector<std::string>{"page", "DRAWSPACE", " (at line 2)"}));
    // The HEIGHT column exists here but the OVAL row leaves it empty, which draws nothing and
    // gives no message. The next run has no HEIGHT column at all, and that is reported with the
    // function, the column and the line.
    run = runAnno("FUNCTION,X1,Y1,WIDTH,HEIGHT\nRECTANGLE,1,1,2,2\nOVAL,1,1,2,\n");
    EXPECT_EQ(annoMessages(run.step), std::vector<MessageId>{});
    run = runAnno("FUNCTION,X1,Y1,WIDTH\nOVAL,1,1,2\n");
    EXPECT_EQ(stringInserts(run.step, k70), (std::vector<std::string>{"OVAL", "HEIGHT", " (at line 2)"}));
    // A row after a value holding line breaks begins on a later line than its number tells.
    run = runAnno("FUNCTION,X1,Y1,X2,Y2,LABEL,DRAWSPACE\nLINE,1,1,2,2,\"a\nb\nc\",\nLINE,1,1,2,2,,page\n");
    EXPECT_EQ(stringInserts(run.step, k72), (std::vector<std::string>{"page", "DRAWSPACE", " (at line 5)"}));
}

// A mistake made in every row of a data set is named once, however many rows make it: its
// column (or function), the count of rows and the first row's line; the log stays the size of
// the mistakes, not of the data.
struct FloodCase {
    const char* name;
    // Holds the column names without a line break, which the test adds.
    const char* header;
    const char* row;        // the row of the mistake
    // The only annotation message the run may give, and it may come only once.
    MessageId message;
    std::string names;      // a text the message holds
};

class AnnotationFlood : public testing::TestWithParam<FloodCase> {};

TEST_P(AnnotationFlood, OneMessageNamesTheColumnTheRowsAndTheFirstLine) {
    const FloodCase& c = GetParam();
    // The same mistake in 10 and in 10000 rows must give the same single message; only the count
    // in its text may differ.
    for (const int rows : {10, 10000}) {
        std::string csv = std::string(c.header) + "\n";
        for (int i = 0; i < rows; ++i) csv += std::string(c.row) + "\n";
        const AnnoRun run = runAnno(csv);
        ASSERT_TRUE(run.framed) << run.step.log;
        EXPECT_EQ(annoMessages(run.step), std::vector<MessageId>{c.message}) << rows;
        std::string text;
        // Keeps the text of the last matching message. The check above has already established
        // that there should be only one.
        for (const auto& m : run.step.messages)
            if (m.set == c.message.first && m.number == c.message.second) text = m.text;
        EXPECT_NE(text.find(c.names), std::string::npos) << text;
        EXPECT_NE(text.find(" (" + std::to_string(rows) + " rows, the first at line 2)"), std::string::npos) << text;
        // One limit serves both sizes. A log that grew by even one byte for each row would pass it
        // with 10 rows and break it with 10000.
        EXPECT_LT(run.step.log.size(), 2000u) << rows;
    }
}

// One mistake for each message number, with a piece of the message that names the column, the
// function or the permitted range. Apart from the mistake the rows are filled in far enough that
// no second message appears: the OVAL row has its position and width, so only HEIGHT is missing.
const FloodCase kFloodCases[] = {
    {"ValueNotAllowed", "FUNCTION,X1,Y1,X2,Y2,X1SPACE", "LINE,1,1,2,2,nowhere", {854, 72}, "nowhere is not allowed in the annotation column X1SPACE"},
    {"MissingColumn", "FUNCTION,X1,Y1,X2,Y2,WIDTH", "OVAL,1,1,,,5", {854, 70}, "OVAL needs a value of HEIGHT"},
    {"WrongType", "FUNCTION,X1,Y1,X2,Y2,LAYER", "LINE,1,1,2,2,3", {854, 71}, "column LAYER has the wrong type"},
    {"PatternOutOfRange", "FUNCTION,X1,Y1,X2,Y2,LINEPATTERN", "LINE,1,1,2,2,99", {854, 73}, "between 1 and 46"},
    {"SizeNotAbove0", "FUNCTION,X1,Y1,X2,Y2,LINETHICKNESS", "LINE,1,1,2,2,-1", {854, 74}, "column LINETHICKNESS"},
    {"FractionOutOfRange", "FUNCTION,X1,Y1,X2,Y2,TRANSPARENCY", "LINE,1,1,2,2,3", {854, 75}, "column TRANSPARENCY"},
    {"OffsetOutOfRange", "FUNCTION,X1,Y1,X2,Y2,DISCRETEOFFSET", "LINE,1,1,2,2,0.9", {854, 76}, "column DISCRETEOFFSET"},
    {"NoColour", "FUNCTION,X1,Y1,X2,Y2,LINECOLOR", "LINE,1,1,2,2,nocolour", {854, 77}, "LINECOLOR holds an invalid colour, nocolour"},
    {"TextcontWithoutText", "FUNCTION,X1,Y1,X2,Y2,LABEL", "TEXTCONT,,,,,a", {854, 69}, "TEXTCONT has no TEXT before it"},
    {"UnclosedRichText", "FUNCTION,X1,Y1,X2,Y2,LABEL", "TEXT,1,1,,,a^{sup 2", {854, 17}, "not closed"},
};
// Each case runs both row counts inside one test, so the name tells the mistake and not the size.
INSTANTIATE_TEST_SUITE_P(Rows, AnnotationFlood, testing::ValuesIn(kFloodCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One stray word in a column of numbers makes the column text: the message names that value and
// its line, and the rows left without it, not the type of every row.
TEST(AnnotationFlood, AStrayWordInAColumnOfNumbersIsNamedWithItsLine) {
    std::string csv = "FUNCTION,X1,Y1,X2,Y2\n";
    for (int i = 0; i < 2000; ++i) csv += "LINE," + std::string(i == 7 ? "left" : std::to_string(i % 100)) + ",1,2,2\n";
    const AnnoRun run = runAnno(csv);
    ASSERT_TRUE(run.framed) << run.step.log;
    // Only 854/162 may appear. A wrong-type message, 854/71, would blame the column as a whole and
    // hide the one value that caused it.
    EXPECT_EQ(annoMessages(run.step), std::vector<MessageId>({{854, 162}}));
    // The count is 2000 and not 1, because the whole column X1 has become text and the rows with
    // good numbers lose it too.
    EXPECT_EQ(stringInserts(run.step, {854, 162}),
              (std::vector<std::string>{"X1", "the value 'left' at line 9", " (2000 rows, the first at line 2)"}));
}

}  // namespace

namespace {

// Many rows of LINE or TEXT, as the rows of a large annotation data set: the data set and the
// statements each row must give, in order.
struct ManyRows {
    // The input and the expected output are built in the same loop, so they cannot drift apart in
    // number or order of rows.
    std::string csv;
    std::string statements;
};

// Builds either LINE or TEXT rows from the row number alone. For i = 15 a LINE row gets x 15, y
// 105 % 100 = 5, x2 45 and y2 165 % 100 = 65. The different factors give the four coordinates
// different sequences, so swapped columns show up in the comparison.
ManyRows manyRows(bool lines, int rows) {
    ManyRows out;
    // The column names are in lower case here and in upper case elsewhere in these tests; both
    // must be recognised.
    out.csv = lines ? "function,x1,y1,x2,y2,x1space,y1space,x2space,y2space\n" : "function,label,x1,y1,x1space,y1space\n";
    for (int i = 0; i < rows; ++i) {
        const std::string x = std::to_string(i % 100), y = std::to_string(i * 7 % 100);
        if (lines) {
            const std::string x2 = std::to_string(i * 3 % 100), y2 = std::to_string(i * 11 % 100);
            out.csv += "LINE," + x + "," + y + "," + x2 + "," + y2 + ",wallpercent,wallpercent,wallpercent,wallpercent\n";
            // Has to match the writer's text exactly, including the leading blank and the order of
            // the options, because the whole annotation is compared as one string.
            out.statements += " DrawLine X1=" + x + " Y1=" + y + " X2=" + x2 + " Y2=" + y2 +
                              " / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent;";
        } else {
            // The label carries the row number, so each TEXT statement is unique and a lost or
            // doubled row cannot be hidden by an equal neighbour. LINE coordinates repeat after
            // 100 rows.
            const std::string label = "t" + std::to_string(i);
            out.csv += "TEXT," + label + "," + x + "," + y + ",wallpercent,wallpercent\n";
            out.statements += "DrawText  \"" + label + "\" / X=" + x + " Y=" + y + " XSPACE=wallpercent YSPACE=wallpercent;";
        }
    }
    return out;
}

}  // namespace

// The rows of a large data set pass through several streams, each holding its text in blocks
// of up to a megabyte, and are compiled from the module's one block: every row's statement
// arrives whole and in order, whatever block boundaries its text straddles, and the template
// compiles (a row lost, doubled or cut at a boundary shows here).
TEST(AnnotationRows, ManyRowsArriveWholeAndInOrder) {
    // One row is the control without any block boundary. A LINE statement takes about 115
    // characters, so 9000 rows come to about a million and 25000 to nearly three million; 30000
    // TEXT statements come to about two million. The large sizes must stay well above one block
    // for the test to keep its purpose.
    const struct {
        bool lines;
        int rows;
    } cases[] = {{true, 1}, {true, 9000}, {true, 25000}, {false, 1}, {false, 30000}};
    for (const auto& c : cases) {
        const ManyRows rows = manyRows(c.lines, c.rows);
        const AnnoRun run = runAnno(rows.csv);
        // EXPECT rather than ASSERT, so a failure at one size still lets the remaining sizes run
        // and show where the trouble begins.
        EXPECT_TRUE(run.framed) << c.rows;
        EXPECT_EQ(run.step.returnCode, 0) << c.rows;
        // The sizes are compared first, because a difference tells at once whether text was lost
        // or doubled.
        EXPECT_EQ(run.annotation.size(), rows.statements.size()) << c.rows;
        // Comparing inside EXPECT_TRUE prints only the kind and number of rows on failure;
        // EXPECT_EQ would print both strings, which run to megabytes.
        EXPECT_TRUE(run.annotation == rows.statements) << (c.lines ? "LINE " : "TEXT ") << c.rows;
    }
}
