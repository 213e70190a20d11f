// Rows read straight from the source give what reading the statement's values gives: the same
// rows (numbers to the bit, words, texts, ranks and places), the same statements left standing
// on their own, and the same first malformation with its place and reason.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/template/template_test_util.h"

namespace tmpltest {
namespace {

// What compiling a template gives, with the rows read one way or the other.
CompileResult compiled(const std::string& text, bool direct) {
    setDirectDrawRows(direct);
    CompileResult r = compileTemplate(text);
    setDirectDrawRows(true);
    return r;
}

::testing::AssertionResult sameRows(const Statement& a, const Statement& b) {
    if (bool(a.drawRows) != bool(b.drawRows)) return ::testing::AssertionFailure() << "rows of " << toText(a);
    if (a.drawRows) {
        const DrawRows& x = *a.drawRows;
        const DrawRows& y = *b.drawRows;
        if (x.words != y.words || x.text != y.text || x.rows.size() != y.rows.size())
            return ::testing::AssertionFailure() << "rows of " << toText(a) << " vs " << toText(b);
        for (std::size_t i = 0; i < x.rows.size(); ++i) {
            const DrawRow& r = x.rows[i];
            const DrawRow& s = y.rows[i];
            if (r.keyword != s.keyword || r.quote != s.quote || std::memcmp(r.words, s.words, sizeof r.words) != 0 ||
                r.hasRotate != s.hasRotate || r.ordinal != s.ordinal || r.textLength != s.textLength ||
                r.offset != s.offset || r.textAt != s.textAt ||
                std::memcmp(r.numbers, s.numbers, sizeof r.numbers) != 0)
                return ::testing::AssertionFailure() << "row " << i << ": " << toText(x, r) << " vs " << toText(y, s);
        }
    }
    if (a.line != b.line || a.column != b.column || a.offset != b.offset)
        return ::testing::AssertionFailure() << "place of " << toText(a);
    for (std::size_t i = 0; i < a.children.size() && i < b.children.size(); ++i) {
        auto r = sameRows(a.children[i], b.children[i]);
        if (!r) return r;
    }
    return ::testing::AssertionSuccess();
}

// Both readings of a template agree; `rows` is how many rows the direct one made.
void expectSameReadings(const std::string& text, std::size_t* rows = nullptr) {
    SCOPED_TRACE(text);
    const CompileResult direct = compiled(text, true);
    const CompileResult byValues = compiled(text, false);
    ASSERT_EQ(bool(direct), bool(byValues));
    if (!direct) {
        EXPECT_EQ(direct.error->line, byValues.error->line);
        EXPECT_EQ(direct.error->column, byValues.error->column);
        EXPECT_EQ(direct.error->keyword, byValues.error->keyword);
        EXPECT_EQ(direct.error->reason, byValues.error->reason);
        return;
    }
    EXPECT_TRUE(sameStatement(direct.tree->define, byValues.tree->define));
    EXPECT_TRUE(sameRows(direct.tree->define, byValues.tree->define));
    EXPECT_EQ(toText(*direct.tree), toText(*byValues.tree));
    if (rows) {
        *rows = 0;
        forEachStatement(direct.tree->define, [&](const Statement& s) {
            if (s.drawRows) *rows += s.drawRows->rows.size();
        });
    }
}

const std::string kLine =
    "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent;";

std::string afterCarrier(const std::string& statements) {
    return "define statgraph g;dynamic dyn Dyn2;begingraph;layout overlay;ScatterPlot X=a Y=b;" + kLine + statements +
           kLine + "endlayout;endgraph;end;";
}

// Statements after a line that carries rows: rows, statements of their own, and malformed
// ones, each read both ways.
TEST(DrawRowReading, StatementsAfterACarrierReadTheSameBothWays) {
    struct Case {
        const char* statement;
        bool row;  // the statement is a row of the line before it
    };
    const Case cases[] = {
        // Rows: any case of names, blanks or none, numbers of every plain spelling.
        {"DrawLine X1=5 Y1=6 X2=7 Y2=8 / X1SPACE=graphpixel Y1SPACE=wallpercent X2SPACE=wallpercent Y2SPACE=wallpercent;", true},
        {"drawline x1=5 y1=6 x2=7 y2=8 / x1space=WallPercent y1space=wallpercent x2space=wallpercent y2space=wallpercent;", true},
        {"DrawArrow X1 = -0 Y1= +3 X2 =.5 Y2=-.25/X1SPACE=graphpercent Y1SPACE=graphpercent X2SPACE=graphpercent Y2SPACE=graphpercent;", true},
        {"DrawLine Y2SPACE=a X1=1e5 Y1=2E-3 X2=1. Y2=007 X1SPACE=b Y1SPACE=c X2SPACE=d;", true},
        {"DrawLine X1=123456789012345 Y1=1234567890123456 X2=-999999999999999 Y2=0.1 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;", true},
        {"DrawLine X1=1e308 Y1=4.9e-324 X2=2.2250738585072014e-308 Y2=-1e-300 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;", true},
        {"DrawLine\nX1=1\tY1=2\rX2=3\fY2=4\v/\nX1SPACE=a\nY1SPACE=a X2SPACE=a Y2SPACE=a\n;", true},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;", true},
        {"DrawLine / X1=1 Y1=2 X2=3 Y2=4 X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;", true},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a /;", true},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 X1SPACE=_a Y1SPACE=a_1 X2SPACE=A Y2SPACE=dynamo;", true},
        {"DrawText \"a\" / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent;", true},
        {"DrawText 'it''s' / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent ROTATE=-90 ANCHOR=topleft;", true},
        {"DrawText \"\"\"\"\"\" / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent;", true},
        {"DrawText \"\" / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent;", true},
        {"DrawText \"a;b/c'd\" / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent;", true},
        {"DrawText X=1 Y=2 \"mid\" XSPACE=wallpercent YSPACE=wallpercent;", true},
        {"DrawText X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent\"end\";", true},
        {"DrawText \"a\"/X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent ROTATE=0 ANCHOR=cxyz;", true},
        {"DrawText \"a\" / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent ANCHOR=minimum;", true},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=min Y1SPACE=Negmax X2SPACE=negmaxabs Y2SPACE=a;", true},
        // Statements of their own: units, ranges, missing values, strings, formats, style
        // references, calls, colours, ranges of words, dynamics, data values, a name
        // literal, a hexadecimal string, a second text, an option not of the form, an option
        // twice, one missing.
        {"DrawLine X1=1px Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1PCT Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1% Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1-2 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1<-2 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=. Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=\"1\" Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=x Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=best8. Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a:b Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=f(1) Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=f (1) Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=eval(1) Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=cx00ff00 Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=#00ff00 Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=NegMax -max Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a-b Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=DYN Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=dyn2 Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=DataValue Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE='a'n Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=(a) Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a X1=1;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a layer=front;", false},
        {"DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a extra;", false},
        {"DrawLine \"t\" X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawLine X_1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;", false},
        {"DrawText \"a\"x / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent;", false},
        {"DrawText '61'x / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent;", false},
        {"DrawText 'a'n / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent;", false},
        {"DrawText \"a\" \"b\" / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent;", false},
        {"DrawText / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent;", false},
        {"DrawText \"a\" / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent ROTATE=5pt;", false},
        {"DrawText {sup '2'} / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent;", false},
        {"DrawText \"a\" / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent X1=1;", false},
        {"DrawText \"a\" / X=1 Y=2 X1SPACE=wallpercent YSPACE=wallpercent;", false},
        {"DrawRectangle X=1 Y=1 WIDTH=2 HEIGHT=2;", false},
    };
    for (const Case& c : cases) {
        std::size_t rows = 0;
        expectSameReadings(afterCarrier(c.statement), &rows);
        // A row, and the line after it, are rows of the line before; a statement of its own
        // ends the run, and the line after it carries none yet.
        EXPECT_EQ(rows, c.row ? 2u : 0u) << c.statement;
    }
}

// Malformed statements where a row may stand: the same first malformation either way.
TEST(DrawRowReading, MalformationsWhereARowMayStandAreTheSame) {
    const char* cases[] = {
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a",
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a / Y1SPACE=a X2SPACE=a Y2SPACE=a;",
        "DrawLine X1= Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;",
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=;",
        "DrawLine X1=1x Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;",
        "DrawLine X1=1.5.5 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;",
        "DrawLine X1=1e Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;",
        "DrawLine X1=1e-400 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;",
        "DrawLine X1=1e999 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;",
        "DrawLine X1=1<2 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;",
        "DrawLine X1=1- Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;",
        "DrawLine X1=1Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;",
        "DrawLine X1==1 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;",
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a. Y1SPACE=a X2SPACE=a Y2SPACE=a;",
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a: Y1SPACE=a X2SPACE=a Y2SPACE=a;",
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a< Y1SPACE=a X2SPACE=a Y2SPACE=a;",
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=f(1 Y1SPACE=a X2SPACE=a Y2SPACE=a;",
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a endlayout;",
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a )",
        "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a = 3;",
        "DrawText \"a / X=1 Y=2 XSPACE=a YSPACE=a;",
        "DrawText \"a\"q / X=1 Y=2 XSPACE=a YSPACE=a;",
        "DrawText \"a\" / X=1 Y=2 XSPACE=a YSPACE=a \xff;",
        "DrawText 'g'x / X=1 Y=2 XSPACE=a YSPACE=a;",
        "DrawText ''n / X=1 Y=2 XSPACE=a YSPACE=a;",
        "Drawtexts \"a\" / X=1 Y=2 XSPACE=a YSPACE=a;",
        "BeginPolygon X=1 Y=2;Draw X=1 Y=2;DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;",
    };
    for (const char* c : cases) {
        expectSameReadings(afterCarrier(c));
        expectSameReadings(afterCarrier(std::string(c) + ";"));
    }
}

// Every combination of a value spelling in each place of a row reads the same both ways.
TEST(DrawRowReading, ValueSpellingsReadTheSameBothWays) {
    const char* numbers[] = {"0", "-0", "+0", "12", "-7", "+7", ".5", "-.5", "+.5", "1.", "1.25", "1e3", "1E+3",
                             "2e-3", "1e", "5px", "5 px", "5%", "1-2", ".", "x", "\"1\"", "0x10", "99999999999999999"};
    const char* words[] = {"a", "WallPercent", "_x", "a1", "datavalue", "dyn", "min", "negmaxabs", "cxABCDEF",
                           "cxABCDEG", "a.", "a:b", "f()", "(a)", "'a'", "1", "a-b", "a -b",
                           // after rows naming the same word: a range that word starts
                           "min -b", "min-b", "Min <-b", "negmax <- b", "a<-b"};
    const char* texts[] = {"\"t\"", "'t'", "\"\"", "\"a\"\"b\"", "'a''b'''", "\"a\"x", "'61'x", "'v'n", "{a}",
                           "\"a\" \"b\"", "t", "\"a'b\""};
    std::string statements;
    for (const char* n : numbers) {
        statements += std::string("DrawLine X1=") + n + " Y1=1 X2=" + n + " Y2=2 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;";
        statements += std::string("DrawText \"n\" / X=1 Y=") + n + " ROTATE=" + n + " XSPACE=a YSPACE=a;";
    }
    for (const char* w : words) {
        statements += std::string("DrawArrow X1=1 Y1=1 X2=1 Y2=2 / X1SPACE=") + w + " Y1SPACE=a X2SPACE=" + w + " Y2SPACE=b;";
        statements += std::string("DrawText \"w\" / X=1 Y=2 XSPACE=") + w + " YSPACE=a ANCHOR=" + w + ";";
    }
    for (const char* t : texts) statements += std::string("DrawText ") + t + " / X=1 Y=2 XSPACE=a YSPACE=a;";
    // One run of them all (each after the one before), and each alone after a carrier.
    expectSameReadings(afterCarrier(statements));
    for (const char* n : numbers)
        expectSameReadings(afterCarrier(std::string("DrawLine X1=") + n + " Y1=1 X2=1 Y2=2 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;"));
    for (const char* w : words)
        expectSameReadings(afterCarrier(std::string("DrawLine X1=1 Y1=1 X2=1 Y2=2 / X1SPACE=a Y1SPACE=") + w + " X2SPACE=a Y2SPACE=a;"));
    for (const char* t : texts)
        expectSameReadings(afterCarrier(std::string("DrawText ") + t + " / X=1 Y=2 XSPACE=a YSPACE=a;"));
}

// Rows naming more words than one carrier may hold: from the first word too many on, the
// statement carries rows of its own, the same way either way.
TEST(DrawRowReading, RowsBeyondTheWordsACarrierHoldsReadTheSame) {
    std::string statements;
    for (int i = 0; i < 300; ++i) {
        const std::string a = "w" + std::to_string(i), b = "v" + std::to_string(i % 7);
        statements += "DrawLine X1=" + std::to_string(i) + " Y1=1 X2=2 Y2=3 / X1SPACE=" + a + " Y1SPACE=" + b +
                      " X2SPACE=a Y2SPACE=" + a + "x;";
    }
    std::size_t rows = 0;
    expectSameReadings(afterCarrier(statements), &rows);
    EXPECT_GT(rows, 200u);
    // The words of a run that starts a new carrier are looked up among that one's words.
    expectSameReadings(afterCarrier(statements + "DrawRectangle X=1 Y=1 WIDTH=2 HEIGHT=2;" + statements));
}

// The word a row names is found again after other rows named other words in its place.
TEST(DrawRowReading, WordsOfRowsAreTheOnesWritten) {
    const std::string text = afterCarrier(
        "DrawLine X1=1 Y1=1 X2=1 Y2=1 / X1SPACE=b Y1SPACE=c X2SPACE=b Y2SPACE=wallpercent;"
        "DrawLine X1=2 Y1=2 X2=2 Y2=2 / X1SPACE=c Y1SPACE=b X2SPACE=b Y2SPACE=b;"
        "DrawText \"t\" / X=3 Y=3 XSPACE=b YSPACE=wallpercent ANCHOR=c;"
        "DrawLine X1=4 Y1=4 X2=4 Y2=4 / X1SPACE=wallpercent Y1SPACE=c X2SPACE=B Y2SPACE=b;");
    expectSameReadings(text);
    const TemplateTree t = mustCompile(text);
    const Statement& carrier = t.graph()->children[0].children[1];
    ASSERT_TRUE(carrier.drawRows);
    const DrawRows& rows = *carrier.drawRows;
    ASSERT_EQ(rows.rows.size(), 5u);
    const auto words = [&](std::size_t i) {
        std::string out;
        for (std::uint8_t w : rows.rows[i].words) out += std::string(rows.word(w)) + ",";
        return out;
    };
    EXPECT_EQ(words(0), "b,c,b,wallpercent,");
    EXPECT_EQ(words(1), "c,b,b,b,");
    EXPECT_EQ(words(2), "b,wallpercent,c,,");
    EXPECT_EQ(words(3), "wallpercent,c,B,b,");
    EXPECT_EQ(words(4), "wallpercent,wallpercent,wallpercent,wallpercent,");
    EXPECT_TRUE(std::signbit(mustCompile(afterCarrier("DrawLine X1=-0 Y1=1 X2=1 Y2=2 / X1SPACE=a Y1SPACE=a X2SPACE=a Y2SPACE=a;"))
                                 .graph()->children[0].children[1].drawRows->rows[0].numbers[0]));
}

// Rows whose spaces name data values are drawn in the plot areas by their axes, the others on
// the graph: a carrier takes only rows of its own kind (any space naming data values makes a row
// of that kind, an anchor of that name does not), read the same either way.
TEST(DrawRowReading, RowsInDataValuesFollowACarrierOfTheirKind) {
    const std::string data = "DrawLine X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=datavalue Y1SPACE=datavalue X2SPACE=datavalue Y2SPACE=datavalue;";
    const std::string mixed = "DrawArrow X1=1 Y1=2 X2=3 Y2=4 / X1SPACE=wallpercent Y1SPACE=wallpercent X2SPACE=DataValue Y2SPACE=wallpercent;";
    const std::string text = "DrawText \"t\" / X=1 Y=2 XSPACE=wallpercent YSPACE=DATAVALUE;";
    const std::string anchored = "DrawText \"t\" / X=1 Y=2 XSPACE=wallpercent YSPACE=wallpercent ANCHOR=datavalue;";
    const std::string text_ = "define statgraph g;begingraph;layout overlay;ScatterPlot X=a Y=b;" + data + data + mixed + text +
                              kLine + kLine + anchored + data + data + "endlayout;endgraph;end;";
    std::size_t rows = 0;
    expectSameReadings(text_, &rows);
    const TemplateTree t = mustCompile(text_);
    const auto& children = t.graph()->children[0].children;
    // The scatter, then carriers: data (3 rows of data values), wall (2 rows: a line and the
    // anchored text), data (1 row).
    ASSERT_EQ(children.size(), 4u);
    ASSERT_TRUE(children[1].drawRows && children[2].drawRows && children[3].drawRows);
    EXPECT_EQ(children[1].drawRows->rows.size(), 3u);
    EXPECT_EQ(children[2].drawRows->rows.size(), 2u);
    EXPECT_EQ(children[3].drawRows->rows.size(), 1u);
    EXPECT_EQ(rows, 6u);
}


// The store of the rows' texts: every text read back as added, whole, across the blocks it
// fills (many small texts, one larger than any block, empty ones), doubled quotes made one, and
// two stores of the same texts equal, one text more not.
TEST(RowTextStore, TextsReadBackWholeAcrossBlocks) {
    RowTexts store, same;
    std::vector<std::pair<std::size_t, std::string>> added;
    const auto add = [&](const std::string& text) {
        const std::size_t place = store.add(text);
        EXPECT_EQ(same.add(text), place);
        added.emplace_back(place, text);
    };
    for (int i = 0; i < 40000; ++i) add("label " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'x'));
    add("");
    add(std::string(9u << 20, 'L'));
    for (int i = 0; i < 100; ++i) add("after " + std::to_string(i));
    std::size_t bytes = 0;
    for (const auto& [place, text] : added) {
        ASSERT_EQ(store.at(place, static_cast<std::uint32_t>(text.size())), text);
        bytes += text.size();
    }
    EXPECT_EQ(store.size(), bytes);
    EXPECT_TRUE(store == same);
    same.add("one more");
    EXPECT_FALSE(store == same);

    struct Case {
        std::string asWritten, text;
        char quote;
    } cases[] = {
        {"plain", "plain", '"'}, {"say \"\"hi\"\"", "say \"hi\"", '"'}, {"it''s", "it's", '\''},
        {"''''", "''", '\''},    {"", "", '"'},                         {"\"\"", "\"", '"'},
    };
    for (const Case& c : cases) {
        const std::size_t before = store.size();
        const std::size_t place = store.addUndoubled(c.asWritten, c.quote);
        EXPECT_EQ(store.size() - before, c.text.size()) << c.asWritten;
        EXPECT_EQ(store.at(place, static_cast<std::uint32_t>(c.text.size())), c.text) << c.asWritten;
    }
}

}  // namespace
}  // namespace tmpltest
