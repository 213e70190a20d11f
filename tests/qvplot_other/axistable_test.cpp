// XAXISTABLE and YAXISTABLE: the pre-pass that registers their variables, and the translation into
// inside margins and outside cells with their positions and counts.
#include "fixture.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "common/text_escape.h"
#include "host/services.h"
#include "minihost/objects/collections.h"
#include "minihost/objects/kx_layer.h"
#include "plot/qvplot_translators.h"

namespace qvplot_other_test {
namespace {

using zor::KxObject;
using zor::StatementNode;

// The end of the Layout options in a cell for an X table: both Y axes are hidden, and the
// semicolon closes the Layout statement. Other layout options must therefore come before it.
const std::string kHidden =
    " yaxisopts=(display=none griddisplay=off displaySecondary=none) y2axisopts=(display=none griddisplay=off "
    "displaySecondary=none);";
// The same for a cell of a Y table, which hides both X axes.
const std::string kHiddenX =
    " xaxisopts=(display=none griddisplay=off displaySecondary=none) x2axisopts=(display=none griddisplay=off "
    "displaySecondary=none);";

// Translates a table statement and reads its three results: text for inside margins in stream_,
// outside cells in cells_, and the column counts in left_ and right_. The map, the stream and the
// message log grow over the calls of one test, but the two counts start again at 0 for each call.
class AxisTableTest : public OtherTest {
protected:
    void SetUp() override {
        // The base class opens the run and the step first, since the map is created within them.
        OtherTest::SetUp();
        cells_ = make("collection", "associativearray");
    }
    // The primary plot: SCATTER X=Height Y=Weight unless told otherwise.
    void primary(const char* colName = "Height", const char* rowName = "Weight") {
        state_.axisTableColCat = zor::qmttxt(colName, -1);
        state_.axisTableRowCat = zor::qmttxt(rowName, -1);
        // 1 puts the primary plot on the X and Y axes; a test sets the row axis to 2 for Y2.
        state_.axisTableColAxis = 1;
        state_.axisTableRowAxis = 1;
    }
    void table(StatementNode* s, int32_t category = 0, int32_t horizontal = 0) {
        copyFlags(s);
        // Cleared so that the counts describe this statement alone.
        left_ = right_ = 0;
        qvplot::parseAxisTable(s, &state_, stream_, cells_, category, horizontal, &left_, &right_);
    }
    // The cells handed over: "position:text".
    std::vector<std::string> cellTexts() {
        std::vector<std::string> out;
        // The map is keyed by the cell's stream, and its value is the position: 2 for bottom, 3
        // for left and 4 for right in the tests below. A handle that is no map gives an empty
        // result.
        const auto* m = dynamic_cast<const minihost::objects::MapObject*>(minihost::objects::hostObject(cells_));
        if (!m) return out;
        for (std::size_t k = 0; k < m->size(); ++k) {
            const zor::MethodArg* fixed = nullptr;
            const zor::MethodArg key = m->keyAt(k, &fixed);
            // Reads the whole stream and not just its unread part, so the cells can be listed
            // again with the same result.
            out.push_back(std::to_string(m->valueAt(k).value.i32) + ":" +
                          wholeText(static_cast<KxObject*>(key.value.p)));
        }
        return out;
    }
    KxObject* cells_ = nullptr;
    int32_t left_ = 0, right_ = 0;
};

// Three variables give three separate layouts at position 2, in statement order, and nothing goes
// to the main stream. A bottom table adds to neither column count. Height is named through the
// state and is not registered as a column by this call.
TEST_F(AxisTableTest, OutsideXTableGetsOneBottomCellPerVariable) {
    primary();
    table(one("XAXISTABLE Age Sales Name;"));
    EXPECT_EQ(text(), "");
    const std::string head = " Layout Overlay /  walldisplay=none" + kHidden;
    EXPECT_EQ(cellTexts(), (std::vector<std::string>{
                               "2:" + head + " AxisTable Value=Age X=Height / labelPosition=min Display=(Label); endlayout;",
                               "2:" + head + " AxisTable Value=Sales X=Height / labelPosition=min Display=(Label); endlayout;",
                               "2:" + head + " AxisTable Value=Name X=Height / labelPosition=min Display=(Label); endlayout;"}));
    EXPECT_EQ(left_, 0);
    EXPECT_EQ(right_, 0);
    EXPECT_EQ(columnNames(), (std::vector<std::string>{"Age", "Sales", "Name"}));
    EXPECT_TRUE(messageIds().empty());
}

TEST_F(AxisTableTest, OutsideCellCarriesTheAxisText) {
    primary();
    // Stands for the text an earlier XAXIS statement would have left. It is written and closed
    // before the table is translated, and it must appear in the cell ahead of walldisplay and the
    // hidden axes.
    state_.axisOptStreamX = newStream();
    zor::writeText(state_.axisOptStreamX, " xaxisopts=( type=linear )");
    zor::kxCall(state_.axisOptStreamX, zor::M_close);
    table(one("XAXISTABLE Age;"));
    EXPECT_EQ(cellTexts(), (std::vector<std::string>{"2: Layout Overlay /  xaxisopts=( type=linear ) walldisplay=none" +
                                                      kHidden +
                                                      " AxisTable Value=Age X=Height / labelPosition=min Display=(Label); "
                                                      "endlayout;"}));
}

TEST_F(AxisTableTest, YTableAtRightCountsItsColumnsAndGoesLeftOnY2) {
    primary();
    // Each of the two variables takes a column at the right, so right_ becomes 2 and both cells
    // have position 4.
    table(one("YAXISTABLE Age Sales / POSITION=RIGHT;"));
    EXPECT_EQ(right_, 2);
    EXPECT_EQ(left_, 0);
    EXPECT_EQ(cellTexts().size(), 2u);
    EXPECT_EQ(cellTexts()[0], "4: Layout Overlay /  walldisplay=none" + kHiddenX +
                                  " AxisTable Value=Age Y=Weight / labelPosition=max Display=(Label); endlayout;");
    // With the primary plot on Y2, a table without POSITION= goes to the left, position 3, and
    // names its axis with yaxis=y2.
    state_.axisTableRowAxis = 2;
    table(one("YAXISTABLE Age;"));
    EXPECT_EQ(left_, 1);
    EXPECT_EQ(right_, 0);
    // The two cells of the first statement are still in the map, so the new one is the last.
    EXPECT_EQ(cellTexts().back(), "3: Layout Overlay /  walldisplay=none" + kHiddenX +
                                      " AxisTable Value=Age Y=Weight / labelPosition=max yaxis=y2 Display=(Label); endlayout;");
}

TEST_F(AxisTableTest, InsideTablesShareOneMargin) {
    primary();
    // An inside table puts its variables into one InnerMargin block in the main stream and hands
    // over no cells.
    table(one("XAXISTABLE Age Sales / LOCATION=INSIDE SEPARATOR;"));
    EXPECT_EQ(text(), "InnerMargin / align=bottom opaque=true Separator=true;  AxisTable Value=Age X=Height / "
                      "labelPosition=min Display=(Label); AxisTable Value=Sales X=Height / labelPosition=min "
                      "Display=(Label); EndInnerMargin;");
    EXPECT_TRUE(cellTexts().empty());
    // Colour bands on Y take opaque=true out of the margin of a Y table, which otherwise has it.
    state_.colorBandsY = 1;
    table(one("YAXISTABLE Age / LOCATION=INSIDE POSITION=LEFT;"));
    EXPECT_EQ(text(), "InnerMargin / align=left;  AxisTable Value=Age Y=Weight / labelPosition=max Display=(Label); "
                      "EndInnerMargin;");
}

TEST_F(AxisTableTest, ChecksThatSkipTheTable) {
    // Without a primary plot there is no column variable to place the values against, so the table
    // is skipped with 854/96.
    table(one("XAXISTABLE Age;"));
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/96"}));
    EXPECT_EQ(messageText("854/96").find('X') != std::string::npos, true);
    primary();
    // In a horizontal category chart an X table is refused with 854/98. Messages add up within a
    // test, so the first one is listed again.
    table(one("XAXISTABLE Age;"), 1, 1);
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/96", "854/98"}));
    EXPECT_TRUE(cellTexts().empty());
    EXPECT_EQ(text(), "");
}

TEST_F(AxisTableTest, CategoryChartShowsStatistics) {
    primary("Region", "Sales");
    state_.catVarNum = kRegion;
    // In a category chart the table shows statistics. Region becomes _FREQUENCY_ with statistic
    // code 13 and no response variable, recorded as 0; Sales becomes a mean with code 12 and its
    // own variable number. Message 854/133 comes once, while 99, 97 and 128 come once per
    // variable, which makes seven.
    table(one("XAXISTABLE Region Sales / STAT=MEAN X=Age CLASS=Sex INDENTWEIGHT=Age;"), 1, 0);
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/133", "854/99", "854/97", "854/128", "854/99", "854/97", "854/128"}));
    const std::vector<std::string> cells = cellTexts();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_NE(cells[0].find(" AxisTable Value=_FREQUENCY_ X=Region / labelPosition=min Display=(Label); endlayout;"),
              std::string::npos)
        << cells[0];
    EXPECT_NE(cells[1].find(" AxisTable VALUE=_Mean2_Sales_ X=Region / labelPosition=min Display=(Label);"),
              std::string::npos)
        << cells[1];
    // The four lists run in parallel with one entry per table variable, so their entries must be
    // added together.
    EXPECT_EQ(ints(state_.catStatCodes), (std::vector<int32_t>{13, 12}));
    EXPECT_EQ(ints(state_.catResponseVars), (std::vector<int32_t>{0, kSales}));
    EXPECT_EQ(ints(state_.catLabelFlags), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(ints(state_.catResponseAxis), (std::vector<int32_t>{1, 1}));
}

TEST_F(AxisTableTest, ResponseOrderedCategoryCellsCarryTheInternalOrder) {
    primary("Region", "Sales");
    state_.catVarNum = kRegion;
    // Category order 4 must reach the cell as well, or its columns could be sorted differently
    // from those of the chart. Both X axes get sortOrder=_InternalData.
    state_.catOrder = 4;
    state_.groupVarNum = kSex;
    state_.groupOrder = 2;
    // Class=Sex comes from the chart's group variable, as the statement has no CLASS=. Without
    // STAT= the variable is recorded in axisTableVars.
    table(one("XAXISTABLE Name;"), 1, 0);
    EXPECT_EQ(cellTexts(), (std::vector<std::string>{
                               "2: Layout Overlay /  walldisplay=none xaxisopts=(discreteOpts=(sortOrder=_InternalData)) "
                               "x2axisopts=(discreteOpts=(sortOrder=_InternalData))" +
                               kHidden + " AxisTable Value=Name X=Region / labelPosition=min Class=Sex Display=(Label); endlayout;"}));
    EXPECT_EQ(ints(state_.axisTableVars), (std::vector<int32_t>{kName}));
}

TEST_F(AxisTableTest, OptionsInTheirFixedOrder) {
    primary();
    // With X reversed the left end of the axis is its maximum, so LABELPOS=LEFT is written as
    // labelPosition=max.
    state_.reverseX = 1;
    // The options are given in a mixed order and must come out in the translator's own. STAT=PCT
    // is written as stat=sum, and PAD keeps its units as given: top=1 but bottom=2px.
    table(one("XAXISTABLE Age / LOCATION=INSIDE POSITION=TOP CLASSDISPLAY=CLUSTER NOMISSINGCHAR NOMISSINGCLASS "
              "DROPONMISSING TITLE='Ages' LABELPOS=LEFT CLASS=Sex CLASSORDER=DESCENDING STAT=PCT "
              "TITLEATTRS=(COLOR=red) LABELATTRS=GraphLabelText VALUEATTRS=(SIZE=8pt) "
              "NAME='t1' INDENT=2px INDENTWEIGHT=Weight PAD=(TOP=1 BOTTOM=2px) COLORGROUP=Sex "
              "LABEL NOLABEL LABEL='Age \"y\"';"));
    EXPECT_EQ(text(), "InnerMargin / align=top opaque=true;  AxisTable Value=Age X=Height / classdisplay=cluster "
                      "showMissing=false includeMissingClass=false droponmissing=true HeaderLabel=\"Ages\" "
                      "labelPosition=max Class=Sex classorder=descending stat=sum HeaderLabelAttrs=( Color=CXFF0000 ) "
                      "LabelAttrs=GraphLabelText ValueAttrs=( Size=8pt ) "
                      "NAME=\"t1\" Indent=2px indentWeight=Weight pad=( top=1 bottom=2px) colorGroup=Sex "
                      "Display=( Header Label Values) Label=\"Age (*ESC*){unicode '0022'x}y(*ESC*){unicode '0022'x}\"; "
                      "EndInnerMargin;");
    // LABEL given twice: the last one is taken, and said so.
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"990/33", "854/101"}));
    // A Y table takes the alignment options and the left and right padding. LABELPOS=BOTTOM is the
    // low end of an axis that is not reversed, hence labelPosition=min.
    table(one("YAXISTABLE Age / LOCATION=INSIDE VALUEHALIGN=RIGHT VALUEJUSTIFY=LEFT LABELHALIGN=CENTER LABELJUSTIFY=CENTER "
              "TITLEHALIGN=LEFT TITLEJUSTIFY=RIGHT PAD=(LEFT=1 RIGHT=2) LABELPOS=BOTTOM;"));
    EXPECT_EQ(text(), "InnerMargin / align=right opaque=true;  AxisTable Value=Age Y=Weight / labelPosition=min "
                      "ValueHalign=Right ValueJustify=Left LabelHalign=Center LabelJustify=Center TitleHalign=Left "
                      "TitleJustify=Right pad=( left=1 right=2) Display=(Label); EndInnerMargin;");
}

TEST_F(AxisTableTest, AttributeMapGroups) {
    primary();
    // TEXTGROUP= without an attribute map is reported as 854/109 and left out of the text. NOLABEL
    // switches the display from Label to Values.
    table(one("XAXISTABLE Age / LOCATION=INSIDE TEXTGROUP=Sex NOLABEL;"));
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/109"}));
    EXPECT_NE(text().find(" labelPosition=min Display=(Values);"), std::string::npos);

    state_.hasDiscreteAttrMap = 1;
    // An ID has to be registered before ATTRID= can name it. A group is then written as the ID, an
    // underscore and the variable name in upper case, such as myid_SEX, and is recorded under that
    // upper-case name.
    mapAdd(state_.discreteAttrIds, "myid", "");
    table(one("XAXISTABLE Age / LOCATION=INSIDE COLORGROUP=Sex TEXTGROUP=Region ATTRID=myid;"));
    EXPECT_NE(text().find(" colorGroup=myid_SEX textGroup=myid_REGION Display=(Label);"), std::string::npos);
    EXPECT_EQ(registry(state_.discreteAttrRefs), (std::vector<std::string>{"SEX=myid_SEX", "REGION=myid_REGION"}));
    EXPECT_EQ(registry(state_.uniformClassVars), (std::vector<std::string>{"SEX=", "REGION=REGION"}));

    // Sex is already tied to myid, so a second ID for it is refused with 854/81 and the group is
    // written plainly as Sex. An ID that was never registered gives 854/80.
    mapAdd(state_.discreteAttrIds, "other", "");
    table(one("XAXISTABLE Age / LOCATION=INSIDE COLORGROUP=Sex ATTRID=other;"));
    EXPECT_NE(text().find(" colorGroup=Sex Display=(Label);"), std::string::npos);
    table(one("XAXISTABLE Age / LOCATION=INSIDE COLORGROUP=Sex ATTRID=nosuch;"));
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"854/109", "854/81", "854/80"}));
}

// ---------------------------------------------------------------------------------------------

TEST_F(AxisTableTest, PrePassRegistersVariablesAndWritesNothing) {
    StatementNode* s = one("XAXISTABLE Age Sales / X=Height CLASS=Sex COLORGROUP=Region;");
    qvplot::parseAxisTableVars(minihost::objects::stepRoot(), s, &state_, 0, 0);
    // Shows the order of registration: the first table variable, then those named in options, and
    // the remaining table variables last.
    EXPECT_EQ(columnNames(), (std::vector<std::string>{"Age", "Height", "Sex", "Region", "Sales"}));
    EXPECT_EQ(text(), "");
    EXPECT_TRUE(registry(state_.discreteAttrRefs).empty());
}

TEST_F(AxisTableTest, PrePassOfACategoryChartUsesItsCategoryAndGroup) {
    state_.catVarNum = kRegion;
    state_.groupVarNum = kSex;
    // Y=Height is ignored in a category chart: Region and Sex are registered from the state in its
    // place.
    StatementNode* s = one("YAXISTABLE Age / Y=Height;");
    qvplot::parseAxisTableVars(minihost::objects::stepRoot(), s, &state_, 1, 1);
    EXPECT_EQ(columnNames(), (std::vector<std::string>{"Age", "Region", "Sex"}));
}

TEST_F(AxisTableTest, PrePassRecordsMappedColourGroupsSilently) {
    state_.hasDiscreteAttrMap = 1;
    // The group name is what the class registry holds as the value for REGION.
    state_.groupVarName = zor::qmttxt("Sex", -1);
    mapAdd(state_.discreteAttrIds, "id1", "");
    StatementNode* s = one("XAXISTABLE Age / COLORGROUP=Region ATTRID=id1;");
    qvplot::parseAxisTableVars(minihost::objects::stepRoot(), s, &state_, 0, 0);
    EXPECT_EQ(registry(state_.discreteAttrRefs), (std::vector<std::string>{"REGION=id1_REGION"}));
    EXPECT_EQ(registry(state_.uniformClassVars), (std::vector<std::string>{"REGION=Sex"}));
    // The unknown ID adds no entry, so the count stays at 1, and no message is logged here; the
    // translation is what reports it as 854/80.
    StatementNode* t = one("XAXISTABLE Age / COLORGROUP=Region ATTRID=nosuch;");
    qvplot::parseAxisTableVars(minihost::objects::stepRoot(), t, &state_, 0, 0);
    EXPECT_TRUE(messageIds().empty());
    EXPECT_EQ(registry(state_.discreteAttrRefs).size(), 1u);
}

TEST_F(AxisTableTest, PrePassWithoutVariablesRegistersNothing) {
    StatementNode* s = one("XAXISTABLE Age;");
    // The variable cell is marked as not given by hand after a normal parse, to give the pre-pass
    // a statement without table variables.
    zor::writableCell(s, 1)->kind = zor::OPTION_NOT_GIVEN;
    qvplot::parseAxisTableVars(minihost::objects::stepRoot(), s, &state_, 0, 0);
    EXPECT_TRUE(columnNames().empty());
}

}  // namespace
}  // namespace qvplot_other_test
