// REFLINE and DROPLINE: the exact statements on the plot stream, the reference positions, the
// carried variables, the legend registry and the messages of their checks.
#include "fixture.h"
#include "plot/qvplot_translators.h"

namespace qvplot_other_test {
namespace {

using zor::StatementNode;

// Runs REFLINE and DROPLINE statements through their translators and checks both results of each:
// the text on the stream and the changes to the procedure state. Constants can feed the per-axis
// refValues lists, variables go to the lists of carried variables, and a REFLINE name goes to the
// legend registry. The wrappers return the translator's code, 0 for success and 1 for a refused
// option, and leave the text for a separate text() call, because many tests look at the state
// alone.
class ReflineTest : public OtherTest {
protected:
    // Returns -1 when there is no statement, a value that differs from both codes the tests
    // expect, so a parse failure cannot pass for a refusal.
    int32_t refline(const std::string& statement) {
        StatementNode* s = one(statement);
        return s ? qvplot::parseRefline(s, &state_, stream_) : -1;
    }
    int32_t dropline(const std::string& statement) {
        StatementNode* s = one(statement);
        return s ? qvplot::parseDropline(s, &state_, stream_) : -1;
    }
};

TEST_F(ReflineTest, ReferenceLinesWriteOneStatementPerValue) {
    struct Case {
        const char* statement;
        const char* expected;
    };
    // Without AXIS the value belongs to Y, and the secondary axes reuse x= or y= with an extra
    // xaxis or yaxis option. LABEL without a text shows the value itself, so 7 gives "7". A label
    // list shorter than the values leaves the remainder empty: three values with 'a' and 'b' give
    // the third "". The split options are written only along with a label, while label attributes
    // and positions are written without one. NAME alone brings the legend label "Reference Line".
    const Case cases[] = {
        {"REFLINE 5 10 / AXIS=X NOCLIP;", "ReferenceLine x=5 / clip=false;ReferenceLine x=10 / clip=false;"},
        {"REFLINE 3;", "ReferenceLine y=3 / clip=true;"},
        {"REFLINE 1.5 / AXIS=X2;", "ReferenceLine x=1.5 / clip=true xaxis=x2;"},
        {"REFLINE 2 / AXIS=Y2 DISCRETEOFFSET=-0.5 DISCRETETHICKNESS=0.3 DATASKIN=GLOSS TRANSPARENCY=0.4;",
         "ReferenceLine y=2 / discreteOffset=-0.5 clip=true useDiscreteThickness=true discreteLineThickness=0.3 "
         "DataSkin=gloss yaxis=y2 DataTransparency=0.4;"},
        {"REFLINE 'East' 'West' / AXIS=X;", "ReferenceLine x= \"East\" / clip=true;ReferenceLine x= \"West\" / clip=true;"},
        {"REFLINE 4 / NAME='ref' ;", "ReferenceLine y=4 / clip=true NAME=\"ref\" LegendLabel=\"Reference Line\";"},
        {"REFLINE 4 / LEGENDLABEL='Goal';", "ReferenceLine y=4 / clip=true LegendLabel=\"Goal\";"},
        {"REFLINE 4 / LINEATTRS=GraphData1;", "ReferenceLine y=4 / clip=true Lineattrs=GraphData1;"},
        {"REFLINE 4 / LINEATTRS=GraphData1(COLOR=red THICKNESS=2px PATTERN=DASH);",
         "ReferenceLine y=4 / clip=true Lineattrs=GraphData1( Color=CXFF0000 Pattern=20 Thickness=2px);"},
        {"REFLINE 4 / LABEL='Goal \"A\" & 5%' LABELLOC=OUTSIDE LABELPOS=MIN;",
         "ReferenceLine y=4 / clip=true CURVELABEL=\"Goal (*ESC*){unicode '0022'x}A(*ESC*){unicode '0022'x} "
         "(*ESC*){unicode '0026'x} 5(*ESC*){unicode '0025'x}\" CurveLabelLocation=Outside CurveLabelPosition=Min;"},
        {"REFLINE 7 / LABEL;", "ReferenceLine y=7 / clip=true CURVELABEL=\"7\";"},
        {"REFLINE 1 2 3 / LABEL=('a' 'b');",
         "ReferenceLine y=1 / clip=true CURVELABEL=\"a\";ReferenceLine y=2 / clip=true CURVELABEL=\"b\";"
         "ReferenceLine y=3 / clip=true CURVELABEL=\"\";"},
        {"REFLINE 1 / LABEL SPLITCHAR='|' SPLITCHARNODROP SPLITJUSTIFY=RIGHT LABELATTRS=(COLOR=blue SIZE=9pt WEIGHT=BOLD);",
         "ReferenceLine y=1 / clip=true CURVELABEL=\"1\" CurveLabelSplit=true CurveLabelSplitChar=\"|\" "
         "CurveLabelSplitCharDrop=false CurveLabelSplitJustify=Right CurveLabelAttrs=( Color=CX0000FF Size=9pt "
         "Weight=bold );"},
        {"REFLINE 1 / SPLITJUSTIFY=LEFT SPLITCHARNODROP;", "ReferenceLine y=1 / clip=true;"},
        {"REFLINE 1 / LABELATTRS=GraphLabelText;", "ReferenceLine y=1 / clip=true CurveLabelAttrs=GraphLabelText;"},
        {"REFLINE 1 / LABELLOC=INSIDE LABELPOS=MIN;",
         "ReferenceLine y=1 / clip=true CurveLabelLocation=Inside CurveLabelPosition=Min;"},
        {"REFLINE 1 / LABELPOS=AUTO;", "ReferenceLine y=1 / clip=true CurveLabelPosition=Auto;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Each statement gets its own set-up, so lists and registry entries from one case cannot
        // reach the next. The framework also calls SetUp before the body and TearDown after it, so
        // both must tolerate being run twice in a row.
        SetUp();
        EXPECT_EQ(refline(c.statement), 0);
        EXPECT_EQ(text(), c.expected);
        EXPECT_TRUE(messageIds().empty());
        TearDown();
    }
}

// NOCLIP asks for the lines to stay visible, so their numbers are kept for the axis range. An axis
// that no line used keeps a null list.
TEST_F(ReflineTest, NumbersAreKeptForTheExtentsOnlyWithNoclip) {
    ASSERT_EQ(refline("REFLINE 5 10 / AXIS=X NOCLIP;"), 0);
    EXPECT_EQ(doubles(state_.refValuesX), (std::vector<double>{5, 10}));
    EXPECT_EQ(state_.refValuesY, nullptr);
}

// Null and empty differ here: the list of the axis in use is created but holds nothing, because a
// clipped line must not widen the range. The other axes stay null.
TEST_F(ReflineTest, NumbersWithoutNoclipCreateAnEmptyList) {
    ASSERT_EQ(refline("REFLINE 3 / AXIS=Y2;"), 0);
    ASSERT_NE(state_.refValuesY2, nullptr);
    EXPECT_TRUE(doubles(state_.refValuesY2).empty());
    EXPECT_EQ(state_.refValuesY, nullptr);
    EXPECT_EQ(state_.refValuesX, nullptr);
}

// A value on X2 widens the X2 range, not the X range.
TEST_F(ReflineTest, X2LinesGoToTheX2List) {
    ASSERT_EQ(refline("REFLINE 8 / AXIS=X2 NOCLIP;"), 0);
    EXPECT_EQ(doubles(state_.refValuesX2), (std::vector<double>{8}));
    EXPECT_EQ(state_.refValuesX, nullptr);
}

// A variable gives one statement for the whole column, with a capital X= or Y= and the column name
// instead of a value. The bare LABEL points to the same column, so no separate label variable is
// recorded.
TEST_F(ReflineTest, VariableLineRegistersItsColumnAndCarriesIt) {
    ASSERT_EQ(refline("REFLINE Height / AXIS=X LABEL;"), 0);
    EXPECT_EQ(text(), "ReferenceLine X=Height / clip=true CURVELABEL=Height;");
    EXPECT_EQ(columnNames(), (std::vector<std::string>{"Height"}));
    EXPECT_EQ(ints(state_.reflineVars), (std::vector<int32_t>{kHeight}));
    EXPECT_EQ(state_.reflineLabelVars, nullptr);
}

// A label variable that differs from the value variable has to be carried as well, and goes into a
// list of its own.
TEST_F(ReflineTest, VariableLabelGoesToTheCurveLabelRoleAndIsCarried) {
    ASSERT_EQ(refline("REFLINE Weight / LABEL=Name;"), 0);
    EXPECT_EQ(text(), "ReferenceLine Y=Weight / clip=true CURVELABEL=Name;");
    EXPECT_EQ(ints(state_.reflineVars), (std::vector<int32_t>{kWeight}));
    EXPECT_EQ(ints(state_.reflineLabelVars), (std::vector<int32_t>{kName}));
}

// The label is the column already used for the value, so there is nothing more to carry and the
// list stays null rather than empty.
TEST_F(ReflineTest, LabelVariableEqualToTheValueCreatesNoLabelList) {
    ASSERT_EQ(refline("REFLINE Weight / LABEL=Weight;"), 0);
    EXPECT_EQ(state_.reflineLabelVars, nullptr);
}

TEST_F(ReflineTest, NameLiteralModeWritesTheLabelNameAsLiteral) {
    StatementNode* s = one("REFLINE Height / LABEL;");
    ASSERT_NE(s, nullptr);
    // The translator is called directly in this test so that the flag can be set between parsing
    // and translation. With it, both column references are written as name literals, 'Height'n.
    zor::setStateFlag(&state_, 55);
    ASSERT_EQ(qvplot::parseRefline(s, &state_, stream_), 0);
    EXPECT_EQ(text(), "ReferenceLine Y='Height'n / clip=true CURVELABEL='Height'n;");
}

// Both statements carry the name and legend label, but the registry is keyed by name and ends up
// with one entry, so a legend would list the line once.
TEST_F(ReflineTest, NameIsRegisteredForEveryValue) {
    ASSERT_EQ(refline("REFLINE 1 2 / NAME='goal';"), 0);
    EXPECT_EQ(registry(state_.legendRegistry), (std::vector<std::string>{"goal=<Empty>"}));
    EXPECT_EQ(text(),
              "ReferenceLine y=1 / clip=true NAME=\"goal\" LegendLabel=\"Reference Line\";"
              "ReferenceLine y=2 / clip=true NAME=\"goal\" LegendLabel=\"Reference Line\";");
}

TEST_F(ReflineTest, DiscreteOffsetBoundsAreAcceptedAndBeyondFails) {
    // The limit itself is accepted: 0.5 passes and 0.50001 fails.
    ASSERT_EQ(refline("REFLINE 1 / DISCRETEOFFSET=0.5;"), 0);
    EXPECT_EQ(text(), "ReferenceLine y=1 / discreteOffset=0.5 clip=true;");
    // The second half counts messages from scratch, so it starts from a new fixture state.
    TearDown();
    SetUp();
    EXPECT_EQ(refline("REFLINE 1 2 / DISCRETEOFFSET=0.50001;"), 1);
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/67"}));
    // The offset is the first option written, so the refusal stops right after the slash, without
    // a semicolon. The second value is never started, which is also why there is one message for
    // two values.
    EXPECT_EQ(text(), "ReferenceLine y=1 /");
}

// A label variable cannot go with constant values, so each line falls back to its own value as
// label. The note comes once per statement, not once per value.
TEST_F(ReflineTest, LabelVariableWithConstantValuesIsNotedOnce) {
    ASSERT_EQ(refline("REFLINE 1 2 / LABEL=Name;"), 0);
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/93"}));
    EXPECT_EQ(text(), "ReferenceLine y=1 / clip=true CURVELABEL=\"1\";ReferenceLine y=2 / clip=true CURVELABEL=\"2\";");
}

// This note, by contrast, is logged for each value, hence twice. Auto is replaced by Max only in
// combination with LABELLOC=INSIDE; on its own LABELPOS=AUTO is written as Auto.
TEST_F(ReflineTest, InsideAutoPositionBecomesMaxWithANote) {
    ASSERT_EQ(refline("REFLINE 1 2 / LABELLOC=INSIDE LABELPOS=AUTO;"), 0);
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/82", "854/82"}));
    EXPECT_EQ(text(),
              "ReferenceLine y=1 / clip=true CurveLabelLocation=Inside CurveLabelPosition=Max;"
              "ReferenceLine y=2 / clip=true CurveLabelLocation=Inside CurveLabelPosition=Max;");
}

// The value, the name and the legend label each go between double quotes, so all three are
// escaped: the quote becomes 0022, the ampersand 0026 and the percent sign 0025.
TEST_F(ReflineTest, ValueTextsAndNamesAreEscapedInTheirQuotes) {
    ASSERT_EQ(refline("REFLINE 'a\"b' / NAME='n&m' LEGENDLABEL='50%';"), 0);
    EXPECT_EQ(text(),
              "ReferenceLine y= \"a(*ESC*){unicode '0022'x}b\" / clip=true NAME=\"n(*ESC*){unicode '0026'x}m\" "
              "LegendLabel=\"50(*ESC*){unicode '0025'x}\";");
}

// Three significant digits are kept, so 1234567 becomes 1.23e+06. DROPLINE writes the same
// thickness as 1.234567e+06, so the two formats are not interchangeable.
TEST_F(ReflineTest, LongThicknessFitsItsShortField) {
    ASSERT_EQ(refline("REFLINE 1 / LINEATTRS=(THICKNESS=1234567);"), 0);
    EXPECT_EQ(text(), "ReferenceLine y=1 / clip=true Lineattrs=( Thickness=1.23e+06);");
}

// ---------------------------------------------------------------------------------------------

TEST_F(ReflineTest, DropLinesWriteTheirStatement) {
    struct Case {
        const char* statement;
        const char* expected;
    };
    // X is written before Y even when the statement has them the other way round, and options
    // follow a fixed order too. Secondary axes appear as XAxis=x2 and YAxis=y2 at the end, while
    // the coordinates keep the plain X= and Y=.
    const Case cases[] = {
        {"DROPLINE X=5 Y=10 / DROPTO=X;", "Dropline X=5 Y=10 / clip=true DropTo=x;"},
        {"DROPLINE Y=1 X='East' / DROPTO=BOTH NOCLIP;", "Dropline X= \"East\" Y=1 / clip=false DropTo=both;"},
        {"DROPLINE X=1 Y=2 / DATASKIN=MATTE TRANSPARENCY=0.2 DISCRETEOFFSET=0.1 DROPTO=Y;",
         "Dropline X=1 Y=2 / clip=true DataSkin=matte DataTransparency=0.2 DiscreteOffset=0.1 DropTo=y;"},
        {"DROPLINE X=1 Y=2 / LABEL='say \"hi\"' LABELATTRS=(COLOR=red);",
         "Dropline X=1 Y=2 / clip=true Label=\"say (*ESC*){unicode '0022'x}hi(*ESC*){unicode '0022'x}\" "
         "LabelAttrs=( Color=CXFF0000 );"},
        {"DROPLINE X=1 Y=2 / LEGENDLABEL='L' NAME='d1' LINEATTRS=GraphData2(COLOR=blue THICKNESS=1234567 PATTERN=2);",
         "Dropline X=1 Y=2 / clip=true LegendLabel=\"L\" Lineattrs=GraphData2( Color=CX0000FF Pattern=2 "
         "Thickness=1.234567e+06 ) Name=\"d1\";"},
        {"DROPLINE X=1 Y=2 / X2AXIS Y2AXIS;", "Dropline X=1 Y=2 / clip=true XAxis=x2 YAxis=y2;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        SetUp();
        EXPECT_EQ(dropline(c.statement), 0);
        EXPECT_EQ(text(), c.expected);
        EXPECT_TRUE(messageIds().empty());
        // This holds even for the case with NAME='d1': the name is written into the statement, but
        // unlike a reference line a drop line adds no legend entry.
        EXPECT_TRUE(registry(state_.legendRegistry).empty());
        TearDown();
    }
}

// The two coordinates are handled independently: the variable Height is carried, and the constant
// 3 is kept for the Y range because of NOCLIP. X has no constant, so its list stays null. The
// label variable Name is registered as a column but does not join droplineVars.
TEST_F(ReflineTest, DropLineNumbersAndVariables) {
    ASSERT_EQ(dropline("DROPLINE X=Height Y=3 / NOCLIP LABEL=Name;"), 0);
    EXPECT_EQ(text(), "Dropline X=Height Y=3 / clip=false Label=Name;");
    EXPECT_EQ(ints(state_.droplineVars), (std::vector<int32_t>{kHeight}));
    EXPECT_EQ(doubles(state_.refValuesY), (std::vector<double>{3}));
    EXPECT_EQ(state_.refValuesX, nullptr);
    EXPECT_EQ(columnNames(), (std::vector<std::string>{"Height", "Name"}));
}

TEST_F(ReflineTest, DropLineVariablesAreCarriedXFirstEveryTime) {
    // Two statements are needed in one state, so parse() is used here instead of the
    // single-statement wrapper.
    std::vector<StatementNode*> s = parse("DROPLINE Y=Weight X=Height; DROPLINE X=Height Y=Weight;");
    ASSERT_EQ(s.size(), 2u);
    for (StatementNode* n : s) {
        // Flags belong to one statement, so they are copied again before each translation;
        // otherwise the second would run with those of the first.
        copyFlags(n);
        ASSERT_EQ(qvplot::parseDropline(n, &state_, stream_), 0);
    }
    // Height comes first both times although the first statement starts with Y. Repeats are kept,
    // so two statements leave four entries rather than two.
    EXPECT_EQ(ints(state_.droplineVars), (std::vector<int32_t>{kHeight, kWeight, kHeight, kWeight}));
}

// As with reference lines, clipped constants create the lists of both axes but add no numbers to
// them.
TEST_F(ReflineTest, DropLineNumbersWithoutNoclipLeaveEmptyLists) {
    ASSERT_EQ(dropline("DROPLINE X=5 Y=10;"), 0);
    ASSERT_NE(state_.refValuesX, nullptr);
    ASSERT_NE(state_.refValuesY, nullptr);
    EXPECT_TRUE(doubles(state_.refValuesX).empty());
    EXPECT_TRUE(doubles(state_.refValuesY).empty());
}

// The limit of 0.5 applies to negative offsets as well. DROPLINE writes the clip option before it
// checks the offset, so the unfinished text reaches further than that of a refused REFLINE.
TEST_F(ReflineTest, DropLineOffsetBeyondHalfFails) {
    EXPECT_EQ(dropline("DROPLINE X=5 Y=10 / DISCRETEOFFSET=-0.6;"), 1);
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/67"}));
    EXPECT_EQ(text(), "Dropline X=5 Y=10 / clip=true");
}

}  // namespace
}  // namespace qvplot_other_test
