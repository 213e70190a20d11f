// LEGENDITEM: the LegendItem statement and its registration.
#include "common/legend_items.h"
#include "fixture.h"

namespace qvplot_other_test {
namespace {

// Parses one LEGENDITEM statement, runs its translator against the fixture's state and stream, and
// compares the generated template text exactly. The state lives for a whole test, so names
// registered by successive statements build up in legendRegistry, while text() hands back just
// what was written since its last call.
class LegendItemTest : public OtherTest {
protected:
    // A missing statement yields a marker string that matches no expected text, so the comparison
    // fails instead of passing null to the translator. In that case rc is left untouched.
    std::string item(const std::string& statement, int32_t* rc = nullptr) {
        zor::StatementNode* s = one(statement);
        if (!s) return "<no statement>";
        const int32_t r = zor::parseLegendItemStmt(s, &state_, stream_);
        if (rc) *rc = r;
        return text();
    }
};

TEST_F(LegendItemTest, Statements) {
    struct Case {
        const char* statement;
        const char* expected;
    };
    // NOFILL alone leaves the outline as the display, but NOFILL with NOOUTLINE writes no
    // FillDisplay at all. TYPE comes before NAME in the output whichever was written first.
    const Case cases[] = {
        {"LEGENDITEM TYPE=MARKER NAME='m';", "LegendItem TYPE=MARKER NAME=\"m\" /;"},
        {"LEGENDITEM NAME='f' TYPE=FILL / FILLATTRS=(TRANSPARENCY=0.3) NOFILL;",
         "LegendItem TYPE=FILL NAME=\"f\" / FillAttrs=( Transparency=0.3) FillDisplay=( Outline);"},
        {"LEGENDITEM TYPE=FILL NAME='f' / FILLATTRS=GraphData1(COLOR=red) NOFILL NOOUTLINE;",
         "LegendItem TYPE=FILL NAME=\"f\" / FillAttrs=GraphData1(Color=CXFF0000);"},
        {"LEGENDITEM TYPE=LINE NAME='l' / LINEATTRS=GraphFit(COLOR=blue THICKNESS=2px PATTERN=DASH) "
         "OUTLINEATTRS=GraphOutlines;",
         "LegendItem TYPE=LINE NAME=\"l\" / Lineattrs=GraphFit( Color=CX0000FF Thickness=2px Pattern=20) "
         "outlineAttrs=GraphOutlines;"},
        {"LEGENDITEM TYPE=MARKER NAME='m' / MARKERATTRS=GraphData2(SYMBOL=CircleFilled SIZE=9px) FILLEDOUTLINEDMARKERS;",
         "LegendItem TYPE=MARKER NAME=\"m\" / Markerattrs=GraphData2( Symbol=CircleFilled Size=9px) "
         "filledOutlinedMarker=true;"},
        {"LEGENDITEM TYPE=TEXT NAME='t' / TEXT='a \"b\"' TEXTATTRS=(WEIGHT=NORMAL STYLE=ITALIC FAMILY='Arial') "
         "LABEL='Lab' LABELATTRS=GraphLabelText;",
         "LegendItem TYPE=TEXT NAME=\"t\" / TextAttrs=( Family=\"Arial\" Weight=normal Style=italic ) "
         "LabelAttrs=GraphLabelText LABEL=\"Lab\" TEXT=\"a (*ESC*){unicode '0022'x}b(*ESC*){unicode '0022'x}\";"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(item(c.statement), c.expected);
    }
    // Six statements leave four entries: m and f are each used twice but keep a single entry, at
    // the place of their first use.
    EXPECT_EQ(registry(state_.legendRegistry),
              (std::vector<std::string>{"m=<Empty>", "f=<Empty>", "l=<Empty>", "t=<Empty>"}));
}

TEST_F(LegendItemTest, QuotedSymbolThatIsNotANameIsRefused) {
    // Starts at 0 so that the expected 1 can come only from the translator. A refused statement
    // leaves nothing on the stream, not even its opening words.
    int32_t rc = 0;
    EXPECT_EQ(item("LEGENDITEM TYPE=MARKER NAME='m' / MARKERATTRS=(SYMBOL='a b');", &rc), "");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"990/27"}));
}

}  // namespace
}  // namespace qvplot_other_test
