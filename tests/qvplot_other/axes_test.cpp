// XAXIS, YAXIS, X2AXIS, Y2AXIS: the axis-options text, the sub-option groups of each axis type,
// the state records (type, log base, category order, the per-axis text) and the messages.
#include "fixture.h"
#include "plot/qvplot_translators.h"
#include "zor/kx.h"

namespace qvplot_other_test {
namespace {

using zor::StatementNode;

// Adds one helper that parses an axis statement and translates it at once, using the state and
// stream of the base fixture. State set by one call is still there for the next call in the same
// test.
class AxesTest : public OtherTest {
protected:
    // Returns just the text written since the last read of stream_, so several calls in one test
    // can be compared one by one. If the statement did not parse it returns a marker that matches
    // no expected text.
    std::string axis(const std::string& statement, int32_t mode = 0) {
        StatementNode* s = one(statement);
        if (!s) return "<no statement>";
        qvplot::parseAxes(s, &state_, stream_, mode);
        return text();
    }
};

// Compares the complete option text, so the order in which options are written is checked too: it
// is fixed by the translator and does not follow the order in the statement.
TEST_F(AxesTest, AxisTextByTypeAndOption) {
    struct Case {
        const char* statement;
        // Used when the statement has no TYPE=; 0 means no plot has set one, and the axis is then
        // written as type=auto.
        int32_t stateType;  // the type the plots gave the axis
        // Asks for view limit placeholders. Mode 1 puts __VIEWMIN__ and __VIEWMAX__ on a linear
        // YAXIS but nothing on XAXIS; mode 4 does it for Y2AXIS, where an explicit MAX=9 takes the
        // place of the upper placeholder.
        int32_t mode;
        const char* expected;
    };
    // Several rows differ by one option to show its effect. VALUES=(1 2 3) also sets viewmin=1 and
    // viewmax=3 from the ends of the list; with VALUESHINT these derived limits go away and only
    // MIN=0 is left, as viewmin=0. Switching off all four display parts gives display=none, while
    // NOLINE alone lists the three that remain. With type=auto, FITPOLICY=ROTATE goes into both
    // the discrete and the linear group, but SPLIT only into the discrete one.
    const Case cases[] = {
        {"XAXIS;", 0, 0, " xaxisopts=( type=auto discreteopts=( TickValueFitPolicy=SplitRotate ) )"},
        {"YAXIS;", 0, 0, " yaxisopts=( labelFitPolicy=Split type=auto )"},
        {"YAXIS;", zor::kAxisTypeLinear, 0, " yaxisopts=( labelFitPolicy=Split type=linear )"},
        {"X2AXIS TYPE=LOG LOGVTYPE=EXPONENT LOGBASE=2 LOGSTYLE=LOGEXPAND;", 0, 0,
         " x2axisopts=( type=log logopts=( valuesType=Exponent Base=2 TickIntervalStyle=LogExpand ) )"},
        {"XAXIS TYPE=LINEAR VALUES=(1 2 3);", 0, 0,
         " xaxisopts=( type=linear linearopts=( tickvaluelist=( 1 2 3 ) viewmin=1 viewmax=3 ) )"},
        {"XAXIS TYPE=LINEAR VALUES=(1 2 3) VALUESHINT MIN=0;", 0, 0,
         " xaxisopts=( type=linear linearopts=( tickvaluelist=( 1 2 3 ) viewmin=0 ) )"},
        {"XAXIS VALUES=(1 2) FITPOLICY=SPLIT;", 0, 0,
         " xaxisopts=( type=auto discreteopts=( TickValueFitPolicy=Split ) linearopts=( tickvaluelist=( 1 2 ) viewmin=1 "
         "viewmax=2 ) )"},
        {"XAXIS FITPOLICY=ROTATE;", 0, 0,
         " xaxisopts=( type=auto discreteopts=( TickValueFitPolicy=Rotate ) linearopts=( TickValueFitPolicy=Rotate ) )"},
        {"XAXIS DISPLAY=(NOTICKS NOVALUES NOLINE NOLABEL);", zor::kAxisTypeLinear, 0,
         " xaxisopts=( display=none type=linear )"},
        {"XAXIS DISPLAY=(NOLINE);", zor::kAxisTypeLinear, 0, " xaxisopts=( display=( ticks tickvalues label ) type=linear )"},
        {"YAXIS;", zor::kAxisTypeLinear, 1, " yaxisopts=( labelFitPolicy=Split type=linear linearopts=( viewmin=__VIEWMIN__ "
                                             "viewmax=__VIEWMAX__ ) )"},
        {"Y2AXIS MAX=9;", zor::kAxisTypeLinear, 4,
         " y2axisopts=( labelFitPolicy=Split type=linear linearopts=( viewmin=__VIEWMIN2__ viewmax=9 ) )"},
        {"XAXIS;", zor::kAxisTypeLinear, 1, " xaxisopts=( type=linear )"},
        {"XAXIS RANGES=(MIN-10 20-MAX);", zor::kAxisTypeLinear, 0,
         " xaxisopts=( type=linear linearopts=( includeRanges=(MIN-10 20-MAX ) ) )"},
        {"XAXIS TYPE=DISCRETE GRID COLORBANDS=ODD GRIDATTRS=(COLOR=red);", 0, 0,
         " xaxisopts=( type=discrete discreteopts=( TickValueFitPolicy=SplitRotate colorbands=odd ) )"},
        {"XAXIS GRID GRIDATTRS=GraphGridLines(COLOR=red THICKNESS=2px PATTERN=2) MINORGRID;", zor::kAxisTypeLinear, 0,
         " xaxisopts=( type=linear linearopts=( minorgrid=true ) griddisplay=on GridAttrs=GraphGridLines( Color=CXFF0000 "
         "Thickness=2px Pattern=2) )"},
        {"XAXIS LABELPOS=LEFT LABEL='Age \"yrs\"';", zor::kAxisTypeLinear, 0,
         " xaxisopts=( LabelPosition=Left Label=\"Age (*ESC*){unicode '0022'x}yrs(*ESC*){unicode '0022'x}\" "
         "type=linear )"},
        {"YAXIS LABELPOS=CENTER REVERSE REFTICKS=(VALUES LABEL) OFFSETMIN=0.1 OFFSETMAX=0.2 TICKSTYLE=INSIDE "
         "VALUESHALIGN=RIGHT LABELATTRS=GraphLabelText(COLOR=blue SIZE=10pt) VALUEATTRS=(WEIGHT=BOLD);",
         zor::kAxisTypeLinear, 0,
         " yaxisopts=( reverse=true displaysecondary=(line ticks tickvalues label) LabelPosition=Center "
         "labelFitPolicy=Split TickStyle=Inside offsetmin=0.1 offsetmax=0.2 LabelAttrs=GraphLabelText( Color=CX0000FF "
         "Size=10pt) TickValueAttrs=( Weight=bold) TickValueHAlign=right type=linear )"},
        {"XAXIS TYPE=TIME INTERVAL=MONTH MINORINTERVAL=WEEK NOTIMESPLIT MINOR VALUESFORMAT=DATE9.;", 0, 0,
         " xaxisopts=( type=time timeopts=( MinorTicks=true SplitTickValue=false Interval=MONTH MinorTickInterval=WEEK "
         "TickValueFormat=DATE9. ) )"},
        {"XAXIS TYPE=DISCRETE VALUES=('a' 'b') VALUESDISPLAY=('A' 'B') SPLITCHAR=',' SPLITCHARNODROP "
         "SPLITJUSTIFY=CENTER TICKSTYLE=INBETWEEN VALUESFORMAT=$CHAR8. VALUESROTATE=VERTICAL;",
         0, 0,
         " xaxisopts=( type=discrete discreteopts=( tickvaluelist=(  \"a\" \"b\") tickdisplaylist=( \"A\" \"B\") "
         "TickValueFitPolicy=SplitRotate TickValueSplitCharDrop=false TickValueSplitChar=\",\" "
         "TickValueSplitJustify=Center tickType=inBetween TickValueFormat=$CHAR8. TickValueRotation=Vertical ) )"},
        {"XAXIS INTEGER MINORCOUNT=3 THRESHOLDMIN=0 THRESHOLDMAX=1;", zor::kAxisTypeLinear, 0,
         " xaxisopts=( type=linear linearopts=( Integer=true thresholdmin=0 thresholdmax=1 MinorTickCount=3 ) )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // A new run for each row zeroes state_ and opens a new stream; otherwise axis text, types
        // or messages of one row would show up in the next.
        SetUp();
        // The type goes to all four axes, so a row need not say which axis it is about.
        state_.axisTypeX = state_.axisTypeY = state_.axisTypeX2 = state_.axisTypeY2 = c.stateType;
        EXPECT_EQ(axis(c.statement, c.mode), c.expected);
        // The translator writes the same text twice, to the output stream and to a stream kept for
        // the axis. A row has one statement and starts from zeroed state, so just one of the four
        // handles is set and the chain picks it.
        EXPECT_EQ(wholeText(state_.axisOptStreamX ? state_.axisOptStreamX
                            : state_.axisOptStreamY ? state_.axisOptStreamY
                            : state_.axisOptStreamX2 ? state_.axisOptStreamX2
                                                     : state_.axisOptStreamY2),
                  c.expected);
        EXPECT_TRUE(messageIds().empty());
        TearDown();
    }
}

// The base is recorded when LOGVTYPE=EXPONENT goes with it, as for X2 here. For Y, LOGBASE=2
// without LOGVTYPE leaves the recorded base at 0, though the type is still recorded as log.
TEST_F(AxesTest, TypeAndLogBaseAreRecorded) {
    axis("X2AXIS TYPE=LOG LOGVTYPE=EXPONENT LOGBASE=2;");
    EXPECT_EQ(state_.axisTypeX2, zor::kAxisTypeLog);
    EXPECT_EQ(state_.axisLogBaseX2, 2);
    axis("YAXIS TYPE=LOG LOGBASE=2;");
    EXPECT_EQ(state_.axisLogBaseY, 0);
    EXPECT_EQ(state_.axisTypeY, zor::kAxisTypeLog);
}

// A base of 3 is refused with message 854/5, and 10 is then both written and recorded, so the text
// and the state agree.
TEST_F(AxesTest, UnknownLogBaseIsReportedAndWrittenAsTen) {
    EXPECT_EQ(axis("YAXIS TYPE=LOG LOGVTYPE=EXPONENT LOGBASE=3;"),
              " yaxisopts=( labelFitPolicy=Split type=log logopts=( valuesType=Exponent Base=10 ) )");
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/5"}));
    EXPECT_EQ(state_.axisLogBaseY, 10);
}

// The whole list is dropped, not cut short. The limits that would come from its ends, 1 and 1001,
// go with it, so viewmin=5 from MIN= is the only linear option left.
TEST_F(AxesTest, TooManyTickValuesAreDropped) {
    std::string values;
    for (int k = 1; k <= 1001; ++k) values += std::to_string(k) + " ";
    EXPECT_EQ(axis("XAXIS TYPE=LINEAR VALUES=(" + values + ") MIN=5;"), " xaxisopts=( type=linear linearopts=( viewmin=5 ) )");
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"860/49"}));
}

TEST_F(AxesTest, SecondStatementForTheSameAxisIsAppendedToItsText) {
    state_.axisTypeX = zor::kAxisTypeLinear;
    // Both statements come from one parse, so the one() helper does not fit and the flags are
    // copied by hand before each translation.
    std::vector<StatementNode*> s = parse("XAXIS GRID; XAXIS REVERSE;");
    ASSERT_EQ(s.size(), 2u);
    for (StatementNode* n : s) {
        copyFlags(n);
        qvplot::parseAxes(n, &state_, stream_, 0);
    }
    const std::string both = " xaxisopts=( type=linear griddisplay=on ) xaxisopts=( reverse=true type=linear )";
    EXPECT_EQ(text(), both);
    EXPECT_EQ(wholeText(state_.axisOptStreamX), both);
}

TEST_F(AxesTest, DiscreteOrderAndCategoryTickList) {
    // A category variable together with this X type brings in the category tick list.
    // DISCRETEORDER=DATA is recorded as catOrder 1 and written as sortOrder=data.
    state_.catVarNum = kRegion;
    state_.primaryXType = 2;
    EXPECT_EQ(axis("XAXIS TYPE=DISCRETE DISCRETEORDER=DATA;"),
              " xaxisopts=( type=discrete discreteopts=( TickValueFitPolicy=SplitRotate sortOrder=data "
              "tickValueList=_ticklist_ ) )");
    EXPECT_EQ(state_.catOrder, 1);
    // Order 4, set beforehand, wins over the statement: DISCRETEORDER=FORMATTED neither changes it
    // nor is written, and sortOrder=_InternalData appears instead. The tick list is missing in
    // that case but comes back in the next one, which has no DISCRETEORDER=.
    state_.catOrder = 4;
    EXPECT_EQ(axis("YAXIS TYPE=DISCRETE DISCRETEORDER=FORMATTED;"),
              " yaxisopts=( labelFitPolicy=Split type=discrete discreteopts=( sortOrder=_InternalData ) )");
    EXPECT_EQ(state_.catOrder, 4);
    EXPECT_EQ(axis("YAXIS TYPE=DISCRETE REVERSE;"),
              " yaxisopts=( reverse=true labelFitPolicy=Split type=discrete discreteopts=( sortOrder=_InternalData "
              "tickValueList=_ticklist_ ) )");
}

TEST_F(AxesTest, SideLabelPositionAndDriverFlagSuppressTheLabelFit) {
    // With these label lengths, 10 for X and 2 for Y, XAXIS gets labelFitPolicy=Split, which it
    // lacks when both are 0. LABELPOS=RIGHT takes it away again, while DATACENTER keeps it.
    state_.maxLabelLenX = 10;
    state_.maxLabelLenY = 2;
    EXPECT_EQ(axis("XAXIS;"), " xaxisopts=( labelFitPolicy=Split type=auto discreteopts=( TickValueFitPolicy=SplitRotate ) )");
    EXPECT_EQ(axis("XAXIS LABELPOS=RIGHT;"),
              " xaxisopts=( LabelPosition=Right type=auto discreteopts=( TickValueFitPolicy=SplitRotate ) )");
    EXPECT_EQ(axis("XAXIS LABELPOS=DATACENTER;"),
              " xaxisopts=( LabelPosition=DataCenter labelFitPolicy=Split type=auto discreteopts=( TickValueFitPolicy=SplitRotate ) )");
    StatementNode* s = one("XAXIS;");
    // The flag is set between parsing and translating, so axis(), which does both in one go,
    // cannot be used. The result lacks labelFitPolicy although the label lengths have not changed.
    zor::setStateFlag(&state_, 66);
    qvplot::parseAxes(s, &state_, stream_, 0);
    EXPECT_EQ(text(), " xaxisopts=( type=auto discreteopts=( TickValueFitPolicy=SplitRotate ) )");
}

}  // namespace
}  // namespace qvplot_other_test
