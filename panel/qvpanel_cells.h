// Cell and flag numbers of QVPANEL's statements, as the grammar (qvpanel.grammar) stores them
// and the driver, the statistics and the translators read them: cell k is OptionCell k of the
// statement's node, flag n is StatementFlags bit n. The plot statements' numbers differ from
// QVPLOT's (qvplot::cells); each module reads its own.
//
// Attribute groups store: a style-element name (kind 3), then COLOR (text), SIZE or THICKNESS
// (number) with its unit code (1 px, 2 in, 3 cm, 4 mm, 5 %, 6 pt), FAMILY (text), WEIGHT
// (1 normal, 2 bold), STYLE (1 normal, 2 italic), PATTERN (line-pattern number), TRANSPARENCY.
#pragma once

namespace qvpanel::cells {

// ---- The PROC statement.
namespace proc {
// Equals the highest cell number, kRattrmap's 21, not the count of names: 2 and 6 have no name
// here. A cell added past 21 must raise it too, as the blocks of this header keep the two equal.
inline constexpr int kCellCount = 21;
// The only cell numbered 0 in this header; a loop over the PROC statement's cells that starts at 1
// passes over the BY variables.
inline constexpr int kByVariables = 0;     // BY variables (set by the BY statement)
inline constexpr int kData = 1;            // data set
inline constexpr int kTemplateFile = 3;    // __TMPLOUT__= text
inline constexpr int kDescription = 4;
inline constexpr int kDattrmap = 5;        // data set
inline constexpr int kQvanno = 7;          // data set
// Each padding amount has its unit five cells on: kPad 8 with kPadUnit 13, kPadBottom 12 with
// kPadBottomUnit 17.
inline constexpr int kPad = 8;
inline constexpr int kPadLeft = 9;
inline constexpr int kPadRight = 10;
inline constexpr int kPadTop = 11;
inline constexpr int kPadBottom = 12;
inline constexpr int kPadUnit = 13;
inline constexpr int kPadLeftUnit = 14;
inline constexpr int kPadRightUnit = 15;
inline constexpr int kPadTopUnit = 16;
inline constexpr int kPadBottomUnit = 17;
inline constexpr int kPctLevel = 18;       // 1 GRAPH, 2 BY, 3 CELL, 4 GROUP
inline constexpr int kPctNdec = 19;
inline constexpr int kAspect = 20;
inline constexpr int kRattrmap = 21;       // data set
namespace flag {
inline constexpr int kBy = 7;
// The two forms have a bit each, so a statement with neither set can be told from an explicit
// NOOPAQUE. The subpixel bits work the same way.
inline constexpr int kOpaque = 11;
inline constexpr int kNoOpaque = 12;
inline constexpr int kSubpixel = 13;
inline constexpr int kNoSubpixel = 14;
// Its negative is 63, not 57: unlike the pairs above, the two are not neighbours, so the negative
// cannot be had by adding 1.
inline constexpr int kCycleAttrs = 56;
inline constexpr int kNoAutoLegend = 61;
inline constexpr int kNoCycleAttrs = 63;
}  // namespace flag
}  // namespace proc

// ---- PANELBY.
namespace panelby {
// The highest cell number, kHeaderBackColor's. Numbers 1, 3 to 7 and 18 to 20 have no name in this
// block.
inline constexpr int kCellCount = 28;
inline constexpr int kVariables = 2;
inline constexpr int kLayout = 8;          // 1 PANEL, 2 LATTICE, 3 ROWLATTICE, 4 COLUMNLATTICE
inline constexpr int kColumns = 9;
inline constexpr int kRows = 10;
inline constexpr int kSpacing = 11;
// Code 3 is the bits of 1 and 2 together, here and in the two header positions below.
// plot::kLimits is not coded that way.
inline constexpr int kUniscale = 12;       // 1 ROW, 2 COLUMN, 3 ALL
inline constexpr int kRowHeaderPos = 13;   // 1 LEFT, 2 RIGHT, 3 BOTH
inline constexpr int kColHeaderPos = 14;   // 1 TOP, 2 BOTTOM, 3 BOTH
inline constexpr int kStart = 15;          // 1 TOPLEFT, 2 BOTTOMLEFT
// Read with a longer table, up to 12, than the entries of kSortList, which stop at 5; a code from
// one must not be looked up in the other.
inline constexpr int kSort = 16;           // 1 AUTO ... 12 DESCFREQ
inline constexpr int kSortList = 17;       // numbers: 1 AUTO, 2 ASCENDING, 3 ASCFORMAT, 4 DESCENDING, 5 DESCFORMAT
// The style-element name of the group; normal or italic is kHeaderAttrsStyleCode, 26. Cells 21 to
// 27 follow the order of the axis label group at 1 to 7, each 20 higher.
inline constexpr int kHeaderAttrsStyle = 21;
inline constexpr int kHeaderAttrsColor = 22;
inline constexpr int kHeaderAttrsSize = 23;
inline constexpr int kHeaderAttrsFamily = 24;
inline constexpr int kHeaderAttrsWeight = 25;
inline constexpr int kHeaderAttrsStyleCode = 26;
// SIZE=10pt leaves 10 in kHeaderAttrsSize and 6 here. The unit stands four cells after the size,
// not next to it.
inline constexpr int kHeaderAttrsSizeUnit = 27;
inline constexpr int kHeaderBackColor = 28;
namespace flag {
inline constexpr int kSparse = 4;
// BORDER and NOBORDER are 5 and 6 in the legend and inset blocks as well.
inline constexpr int kBorder = 5;
inline constexpr int kNoBorder = 6;
inline constexpr int kNoWall = 10;
inline constexpr int kNoHeader = 17;
inline constexpr int kSkipEmptyCells = 18;
// 19 for PANELBY, but 89 for the plot statements under the same name.
inline constexpr int kProportional = 19;
inline constexpr int kNoHeaderBorder = 27;
inline constexpr int kMissing = 38;
inline constexpr int kNoVarName = 44;
inline constexpr int kOnePanel = 51;
}  // namespace flag
}  // namespace panelby

// ---- COLAXIS and ROWAXIS.
namespace axis {
// The highest cell number, kValuesHalign's. COLAXIS and ROWAXIS share this layout, though some
// cells are marked for one of them only; 16, 22 and 23 have no name.
inline constexpr int kCellCount = 56;
// Label cells 1 to 7 and value cells 24 to 30 hold their parts in the same order, 23 apart: the
// size is 3 and 26, its unit 7 and 30.
inline constexpr int kLabelAttrsStyle = 1;
inline constexpr int kLabelAttrsColor = 2;
inline constexpr int kLabelAttrsSize = 3;
inline constexpr int kLabelAttrsFamily = 4;
inline constexpr int kLabelAttrsWeight = 5;
inline constexpr int kLabelAttrsStyleCode = 6;
inline constexpr int kLabelAttrsSizeUnit = 7;
inline constexpr int kFitPolicy = 8;
inline constexpr int kMin = 9;
inline constexpr int kMax = 10;
// The cell number does not tell which list is stored, so the kind of the value must be looked at
// before it is read.
inline constexpr int kValues = 11;             // number list or text list
inline constexpr int kLabel = 12;              // name text
inline constexpr int kType = 13;               // 1 LINEAR, 2 LOG, 3 TIME, 4 DISCRETE
// No logarithm has base 1, so 1 is free to stand for E. A reader must turn it into e first:
// dividing by the logarithm of a plain 1 would divide by 0.
inline constexpr int kLogBase = 14;            // E stored as 1
inline constexpr int kLogStyle = 15;
inline constexpr int kDiscreteOrder = 17;
inline constexpr int kOffsetMin = 18;
inline constexpr int kOffsetMax = 19;
inline constexpr int kInterval = 20;
inline constexpr int kValuesFormat = 21;
inline constexpr int kValueAttrsStyle = 24;
inline constexpr int kValueAttrsColor = 25;
inline constexpr int kValueAttrsSize = 26;
inline constexpr int kValueAttrsFamily = 27;
inline constexpr int kValueAttrsWeight = 28;
inline constexpr int kValueAttrsStyleCode = 29;
inline constexpr int kValueAttrsSizeUnit = 30;
inline constexpr int kThresholdMin = 31;
inline constexpr int kThresholdMax = 32;
// Codes 1 and 2 depend on the axis, TOP and BOTTOM here but LEFT and RIGHT in kColLabelPos; 3 and
// 4 mean the same in both.
inline constexpr int kRowLabelPos = 33;        // ROWAXIS LABELPOS=: 1 TOP, 2 BOTTOM, 3 CENTER, 4 DATACENTER
inline constexpr int kColLabelPos = 34;        // COLAXIS LABELPOS=: 1 LEFT, 2 RIGHT, 3 CENTER, 4 DATACENTER
inline constexpr int kSplitChar = 35;
inline constexpr int kSplitJustify = 36;
inline constexpr int kLogVType = 37;
inline constexpr int kValuesDisplay = 38;      // text list
inline constexpr int kMinorInterval = 39;
inline constexpr int kMinorCount = 40;
inline constexpr int kColorBands = 41;
inline constexpr int kColorBandsAttrsStyle = 42;
inline constexpr int kColorBandsAttrsColor = 43;
inline constexpr int kColorBandsAttrsTransparency = 44;
// Grid cells 45 to 49 and minor-grid cells 50 to 54 run in the same order, five apart. The unit
// comes straight after the thickness and before the pattern, while the plot block's kLimitAttrs
// cells have the pattern first.
inline constexpr int kGridAttrsStyle = 45;
inline constexpr int kGridAttrsColor = 46;
inline constexpr int kGridAttrsThickness = 47;
inline constexpr int kGridAttrsThicknessUnit = 48;
inline constexpr int kGridAttrsPattern = 49;
inline constexpr int kMinorGridAttrsStyle = 50;
inline constexpr int kMinorGridAttrsColor = 51;
inline constexpr int kMinorGridAttrsThickness = 52;
inline constexpr int kMinorGridAttrsThicknessUnit = 53;
inline constexpr int kMinorGridAttrsPattern = 54;
inline constexpr int kValuesRotate = 55;       // COLAXIS
inline constexpr int kValuesHalign = 56;       // ROWAXIS
namespace flag {
// A flag number has a meaning only together with its statement: 10 is kNoWall for PANELBY, and 11,
// kDisplayNone here, is kOpaque for the PROC statement.
inline constexpr int kDisplay = 10;
inline constexpr int kDisplayNone = 11;
inline constexpr int kDisplayAll = 12;
inline constexpr int kNoTicks = 13;
inline constexpr int kNoValues = 14;
inline constexpr int kNoLine = 15;
inline constexpr int kNoLabel = 16;
inline constexpr int kGrid = 17;
inline constexpr int kAlternate = 34;
inline constexpr int kValuesHint = 35;
inline constexpr int kInteger = 40;
inline constexpr int kMinor = 43;
inline constexpr int kNoTimeSplit = 45;
inline constexpr int kReverse = 54;
// The same bit, 57, as in the plot block, although the split character itself is cell 35 here and
// cell 186 there.
inline constexpr int kSplitCharNoDrop = 57;
inline constexpr int kRefTicksValues = 59;
inline constexpr int kRefTicksLabel = 60;
inline constexpr int kRefTicks = 67;
// Flags above 63 do not fit one 64-bit word, and shifting such a word by 72 is undefined in C++.
inline constexpr int kMinorGrid = 72;
}  // namespace flag
}  // namespace axis

// ---- COLAXISTABLE and ROWAXISTABLE.
namespace axistable {
// The highest cell number, kTitleJustify's. One layout serves both statements, with the cells that
// belong to one of them marked; 6 and 33 to 35 have no name.
inline constexpr int kCellCount = 57;
inline constexpr int kVariables = 1;
inline constexpr int kX = 2;                   // COLAXISTABLE
inline constexpr int kY = 3;                   // ROWAXISTABLE
// The same code is not the same side everywhere: 2 is BOTTOM here but RIGHT in legend::kPosition,
// and 3 is LEFT here but BOTTOM there.
inline constexpr int kPosition = 4;            // 1 TOP, 2 BOTTOM, 3 LEFT, 4 RIGHT
inline constexpr int kTitle = 5;
inline constexpr int kClass = 7;
inline constexpr int kLabelPos = 8;            // 1 TOP, 2 BOTTOM, 3 LEFT, 4 RIGHT
inline constexpr int kName = 9;
inline constexpr int kTitleAttrsStyle = 10;
inline constexpr int kTitleAttrsColor = 11;
inline constexpr int kTitleAttrsSize = 12;
inline constexpr int kTitleAttrsFamily = 13;
inline constexpr int kTitleAttrsWeight = 14;
inline constexpr int kTitleAttrsStyleCode = 15;
// The label group has a foreign cell inside: kColorGroup, 17, stands between its style name, 16,
// and its color, 18. The offsets of the title group at 10 to 15 therefore do not carry over to it.
inline constexpr int kLabelAttrsStyle = 16;
inline constexpr int kColorGroup = 17;
inline constexpr int kLabelAttrsColor = 18;
inline constexpr int kLabelAttrsSize = 19;
inline constexpr int kLabelAttrsFamily = 20;
inline constexpr int kLabelAttrsWeight = 21;
inline constexpr int kLabelAttrsStyleCode = 22;
inline constexpr int kValueAttrsStyle = 23;
inline constexpr int kValueAttrsColor = 24;
inline constexpr int kValueAttrsSize = 25;
inline constexpr int kValueAttrsFamily = 26;
inline constexpr int kValueAttrsWeight = 27;
inline constexpr int kValueAttrsStyleCode = 28;
// The three size units stand together behind the groups, in the order title, label, value: the
// value size in 25 has its unit in 31.
inline constexpr int kTitleAttrsSizeUnit = 29;
inline constexpr int kLabelAttrsSizeUnit = 30;
inline constexpr int kValueAttrsSizeUnit = 31;
inline constexpr int kAttrId = 32;
// Codes start at 11, as in plot::kColorStat, while plot::kStat starts at 1. MEDIAN is 15 here and
// 5 there, so a code cannot pass between the two unchanged.
inline constexpr int kStat = 36;               // 11 SUM ... 15 MEDIAN
inline constexpr int kTextGroup = 37;
inline constexpr int kTextGroupId = 38;
inline constexpr int kValueHalign = 39;        // ROWAXISTABLE: 1 LEFT, 2 RIGHT, 3 CENTER
inline constexpr int kValueJustify = 40;
inline constexpr int kLabelHalign = 41;
inline constexpr int kLabelJustify = 42;
// STACK and CLUSTER have the same codes as in plot::kGroupDisplay, which adds 3 OVERLAY.
inline constexpr int kClassDisplay = 43;       // 1 STACK, 2 CLUSTER
inline constexpr int kClassOrder = 44;
inline constexpr int kLabel = 45;
// Each unit directly follows its amount: 46 and 47, 48 and 49, on to 54 and 55. The PROC and plot
// statements keep five amounts first and their units five cells later.
inline constexpr int kPad = 46;
inline constexpr int kPadUnit = 47;
inline constexpr int kPadLeft = 48;            // ROWAXISTABLE
inline constexpr int kPadLeftUnit = 49;
inline constexpr int kPadRight = 50;
inline constexpr int kPadRightUnit = 51;
inline constexpr int kPadTop = 52;             // COLAXISTABLE
inline constexpr int kPadTopUnit = 53;
inline constexpr int kPadBottom = 54;
inline constexpr int kPadBottomUnit = 55;
inline constexpr int kTitleHalign = 56;        // ROWAXISTABLE
inline constexpr int kTitleJustify = 57;
namespace flag {
// Bit 15, under the same name as cell 45. Both are plain ints, so the compiler accepts one where
// the other is meant.
inline constexpr int kLabel = 15;
inline constexpr int kNoLabel = 16;
inline constexpr int kNoMissingClass = 25;
inline constexpr int kSeparator = 31;
// This bit and kStatLabel, 78, have the same numbers in the plot block.
inline constexpr int kNoStatLabel = 33;
inline constexpr int kDropOnMissing = 77;
inline constexpr int kStatLabel = 78;
inline constexpr int kNoMissingChar = 88;
}  // namespace flag
}  // namespace axistable

// ---- KEYLEGEND, DISCRETELEGEND and GRADLEGEND (GRADLEGEND uses the cells it shares with them).
namespace legend {
// The highest cell number, kFillAspect's; 1, 11, 12 and 24 have no name.
inline constexpr int kCellCount = 43;
// GRADLEGEND's cells end with kExtractScale at 36, so those from kLineLength, 37, to kFillAspect,
// 43, must not be read from its node.
inline constexpr int kGradCellCount = 36;
// The codes go clockwise from the top, unlike those of axistable::kPosition.
inline constexpr int kPosition = 2;            // 1 TOP, 2 RIGHT, 3 BOTTOM, 4 LEFT
inline constexpr int kAcross = 3;
inline constexpr int kDown = 4;
inline constexpr int kTitle = 5;
// The size units stand ahead of their groups: 6 for the title size in 14, and 8 for the value size
// in 19.
inline constexpr int kTitleAttrsSizeUnit = 6;
// A reader shared by the three legends has to know the statement first, since the content is a
// list for two of them and a single text for the third.
inline constexpr int kPlotNames = 7;           // text list (GRADLEGEND: one text)
inline constexpr int kValueAttrsSizeUnit = 8;
inline constexpr int kTitleAttrsStyle = 9;
inline constexpr int kValueAttrsStyle = 10;
inline constexpr int kTitleAttrsColor = 13;
inline constexpr int kTitleAttrsSize = 14;
inline constexpr int kTitleAttrsFamily = 15;
inline constexpr int kTitleAttrsWeight = 16;
inline constexpr int kTitleAttrsStyleCode = 17;
inline constexpr int kValueAttrsColor = 18;
inline constexpr int kValueAttrsSize = 19;
inline constexpr int kValueAttrsFamily = 20;
inline constexpr int kValueAttrsWeight = 21;
inline constexpr int kValueAttrsStyleCode = 22;
inline constexpr int kType = 23;               // 1 FILL ... 8 MARKERSYMBOL
inline constexpr int kSortOrder = 25;          // 1 ASCENDING, 2 DESCENDING, 3 REVERSEAUTO
// Amount and unit stand side by side, 26 and 27, followed by such pairs for left, right, top and
// bottom up to 35.
inline constexpr int kOuterPad = 26;
inline constexpr int kOuterPadUnit = 27;
inline constexpr int kOuterPadLeft = 28;
inline constexpr int kOuterPadLeftUnit = 29;
inline constexpr int kOuterPadRight = 30;
inline constexpr int kOuterPadRightUnit = 31;
inline constexpr int kOuterPadTop = 32;
inline constexpr int kOuterPadTopUnit = 33;
inline constexpr int kOuterPadBottom = 34;
inline constexpr int kOuterPadBottomUnit = 35;
inline constexpr int kExtractScale = 36;       // GRADLEGEND: 1 DEFAULT, 2 SCIENTIFIC
inline constexpr int kLineLength = 37;
inline constexpr int kLineLengthUnit = 38;
inline constexpr int kExclude = 39;            // text list
inline constexpr int kFillHeight = 40;
inline constexpr int kFillHeightUnit = 41;
inline constexpr int kScale = 42;
inline constexpr int kFillAspect = 43;         // GOLDEN stored as -999
// A value of the cell kFillAspect, not a cell number, hence a double. It must be tested for before
// the value is used as a ratio; -999 is exact in a double, so a plain comparison finds it.
inline constexpr double kFillAspectGolden = -999;
namespace flag {
inline constexpr int kAutoItemSize = 1;
inline constexpr int kAutoOutline = 2;
inline constexpr int kBorder = 5;
inline constexpr int kNoBorder = 6;
inline constexpr int kInteger = 40;            // GRADLEGEND
inline constexpr int kNoTitle = 50;            // GRADLEGEND
// Bit 73, separate from the cell of the same name, 36, which holds the code 1 or 2.
inline constexpr int kExtractScale = 73;       // GRADLEGEND
}  // namespace flag
}  // namespace legend

// ---- LEGENDITEM.
namespace legenditem {
// The cells run from 1 to 36 without a gap, so here the highest number is also their count.
inline constexpr int kCellCount = 36;
// Stored as a word, not as a code like axis::kType and legend::kType.
inline constexpr int kType = 1;                // text: FILL, MARKER, MARKERLINE, LINE or TEXT
inline constexpr int kName = 2;
inline constexpr int kFillAttrsStyle = 3;
inline constexpr int kFillAttrsColor = 4;
inline constexpr int kFillAttrsTransparency = 5;
// Line cells 6 to 10 and outline cells 11 to 15 run in the same order, five apart, with the unit
// directly after the thickness: 8 and 9, 13 and 14.
inline constexpr int kLineAttrsStyle = 6;
inline constexpr int kLineAttrsColor = 7;
inline constexpr int kLineAttrsThickness = 8;
inline constexpr int kLineAttrsThicknessUnit = 9;
inline constexpr int kLineAttrsPattern = 10;
inline constexpr int kOutlineAttrsStyle = 11;
inline constexpr int kOutlineAttrsColor = 12;
inline constexpr int kOutlineAttrsThickness = 13;
inline constexpr int kOutlineAttrsThicknessUnit = 14;
inline constexpr int kOutlineAttrsPattern = 15;
inline constexpr int kMarkerAttrsStyle = 16;
inline constexpr int kMarkerAttrsColor = 17;
inline constexpr int kMarkerAttrsSymbol = 18;
inline constexpr int kMarkerAttrsSize = 19;
inline constexpr int kMarkerAttrsSizeUnit = 20;
// Text cells 21 to 27 and label cells 28 to 34 run in the same order, seven apart. The size unit
// comes right after the size, 23 and 24, not at the end of the group as in the axis block.
inline constexpr int kTextAttrsStyle = 21;
inline constexpr int kTextAttrsColor = 22;
inline constexpr int kTextAttrsSize = 23;
inline constexpr int kTextAttrsSizeUnit = 24;
inline constexpr int kTextAttrsFamily = 25;
inline constexpr int kTextAttrsWeight = 26;
inline constexpr int kTextAttrsStyleCode = 27;
inline constexpr int kLabelAttrsStyle = 28;
inline constexpr int kLabelAttrsColor = 29;
inline constexpr int kLabelAttrsSize = 30;
inline constexpr int kLabelAttrsSizeUnit = 31;
inline constexpr int kLabelAttrsFamily = 32;
inline constexpr int kLabelAttrsWeight = 33;
inline constexpr int kLabelAttrsStyleCode = 34;
inline constexpr int kLabel = 35;
inline constexpr int kText = 36;
namespace flag {
// These three bits have the same numbers in the plot block.
inline constexpr int kNoOutline = 47;
inline constexpr int kNoFill = 49;
inline constexpr int kFilledOutlinedMarkers = 64;
}  // namespace flag
}  // namespace legenditem

// ---- INSET.
namespace inset {
// The highest cell number, kSeparator's; 1, 7, 11, 12, 23 and 24 have no name.
inline constexpr int kCellCount = 25;
inline constexpr int kVariables = 2;
// TOPLEFT is 8 on this compass but 1 in panelby::kStart, and the legends' positions have another
// table of four sides.
inline constexpr int kPosition = 3;            // compass 1 TOP ... 8 TOPLEFT
inline constexpr int kBackColor = 4;
inline constexpr int kTitle = 5;
inline constexpr int kTitleAttrsSizeUnit = 6;
inline constexpr int kTextAttrsSizeUnit = 8;
// The title and text cells up to 22 match the legend block's, with the text group where legends
// have their value group: size 19 and unit 8 in both. Cell 25 no longer matches; it is kSortOrder
// there.
inline constexpr int kTitleAttrsStyle = 9;
inline constexpr int kTextAttrsStyle = 10;
inline constexpr int kTitleAttrsColor = 13;
inline constexpr int kTitleAttrsSize = 14;
inline constexpr int kTitleAttrsFamily = 15;
inline constexpr int kTitleAttrsWeight = 16;
inline constexpr int kTitleAttrsStyleCode = 17;
inline constexpr int kTextAttrsColor = 18;
inline constexpr int kTextAttrsSize = 19;
inline constexpr int kTextAttrsFamily = 20;
inline constexpr int kTextAttrsWeight = 21;
inline constexpr int kTextAttrsStyleCode = 22;
inline constexpr int kSeparator = 25;
namespace flag {
inline constexpr int kBorder = 5;
inline constexpr int kNoBorder = 6;
inline constexpr int kOpaque = 11;
inline constexpr int kNoLabel = 16;
}  // namespace flag
}  // namespace inset

// ---- STYLEATTRS.
namespace styleattrs {
inline constexpr int kCellCount = 7;
inline constexpr int kDataColors = 1;          // text list
inline constexpr int kDataContrastColors = 2;  // text list
inline constexpr int kDataSymbols = 3;         // text list
// The one number list among the five data lists, so a loop that reads cells 1 to 5 as texts must
// leave it out.
inline constexpr int kDataLinePatterns = 4;    // number list
inline constexpr int kDataFillPatterns = 5;    // text list
inline constexpr int kBackColor = 6;
inline constexpr int kWallColor = 7;
}  // namespace styleattrs

// ---- SYMBOLCHAR and SYMBOLIMAGE.
namespace symbol {
inline constexpr int kCellCount = 12;
inline constexpr int kImage = 1;               // SYMBOLIMAGE, name text
// Lower-casing changes the letter digits: '03B1'x is held with 03b1, so comparisons and hex
// parsing must accept small letters.
inline constexpr int kCharHex = 2;             // SYMBOLCHAR 'hhhh'x, lower-cased token (kind 3)
// Twenty-four letters in two cases make the 48 codes, so a small letter and its capital are
// different codes.
inline constexpr int kCharGreek = 3;           // SYMBOLCHAR Greek letter 1 ALPHA ... 48 OMEGA_U
inline constexpr int kHOffset = 4;
inline constexpr int kVOffset = 5;
inline constexpr int kTextAttrsStyle = 6;
inline constexpr int kScale = 7;
inline constexpr int kRotate = 8;
inline constexpr int kName = 9;
inline constexpr int kTextAttrsFamily = 10;
inline constexpr int kTextAttrsWeight = 11;
inline constexpr int kTextAttrsStyleCode = 12;
}  // namespace symbol

// ---- The plot statements (SCATTER ... POLYGON): one layout for all. Where a cell means
// different options in different statements, each meaning has its name.
namespace plot {
// The highest cell number, kCapScale's. It counts neither names nor options: some numbers have
// several names, and others, such as 1, 7, 23 and 53, have none.
inline constexpr int kCellCount = 295;
// Names with the same number read the same cell, and only the statement tells which of them
// applies. They cannot both be case labels of one switch, since C++ rejects duplicates.
inline constexpr int kX = 2;                   // also CATEGORY= and the one variable of the
inline constexpr int kCategory = 2;            // category and distribution charts
inline constexpr int kY = 3;                   // also RESPONSE=, BLOCK= and the box variable
inline constexpr int kResponse = 3;
inline constexpr int kBlock = 3;
// Cell 4 has three readings. A 2 is the code for Y in a DROPLINE but a slope of 2 in a LINEPARM,
// so the statement must be known before the value is used.
inline constexpr int kDropTo = 4;              // DROPLINE: 1 X, 2 Y, 3 BOTH
inline constexpr int kSlope = 4;               // LINEPARM, ELLIPSEPARM
inline constexpr int kUpper = 4;               // BAND
inline constexpr int kLower = 5;               // BAND
inline constexpr int kRefValues = 6;           // REFLINE: number list, text list or variable
inline constexpr int kStat = 8;                // 1 SUM, 2 MEAN, 3 FREQ, 4 PCT, 5 MEDIAN
inline constexpr int kName = 9;
inline constexpr int kLegendLabel = 10;
// The marker group is scattered: color, symbol and size at 11 to 13, the style name at 55 and the
// size unit at 65.
inline constexpr int kMarkerAttrsColor = 11;
inline constexpr int kMarkerAttrsSymbol = 12;
inline constexpr int kMarkerAttrsSize = 13;
// The line group has its style name at 56 and its unit at 66. The pattern precedes the thickness,
// the reverse of the limit, connect, median and whisker groups.
inline constexpr int kLineAttrsColor = 14;
inline constexpr int kLineAttrsPattern = 15;
inline constexpr int kLineAttrsThickness = 16;
// Shares 12 with kMarkerAttrsSymbol. Kind 5 is what tells a label given as text from the name of a
// variable.
inline constexpr int kDropLabel = 12;          // DROPLINE LABEL=: text (kind 5) or variable
inline constexpr int kGroup = 17;              // also HEATMAPPARM COLORGROUP=
inline constexpr int kColorGroup = 17;
inline constexpr int kDataLabel = 18;
// Upper comes before lower in cells 19 to 22; kCurveLabelLower and kCurveLabelUpper, 85 and 86, go
// the other way round.
inline constexpr int kYErrorUpper = 19;
inline constexpr int kYErrorLower = 20;
inline constexpr int kXErrorUpper = 21;
inline constexpr int kXErrorLower = 22;
// MIN and MAX are 2 and 3 for curve and reference-line labels alike; 1 AUTO belongs to
// kRefLabelPos, 4 and 5 to this table.
inline constexpr int kCurveLabelPos = 24;      // 2 MIN, 3 MAX, 4 START, 5 END
inline constexpr int kRefLabelPos = 24;        // REFLINE LABELPOS=: 1 AUTO, 2 MIN, 3 MAX
inline constexpr int kJustify = 25;
inline constexpr int kCurveLabel = 26;
inline constexpr int kMarkerChar = 27;
inline constexpr int kKernelWeight = 28;       // DENSITY TYPE=KERNEL(WEIGHT=)
inline constexpr int kTransparency = 29;
inline constexpr int kBaseline = 30;
// A single text is stored here, a list of texts or a variable in the next cell, so a reader has to
// look at both.
inline constexpr int kRefLabel = 31;           // REFLINE LABEL='text' (name text)
inline constexpr int kRefLabels = 32;          // REFLINE LABEL=(texts) or variable
// Y is 1 and X is 2, the reverse of kDropTo.
inline constexpr int kRefAxis = 33;            // 1 Y, 2 X
inline constexpr int kAlpha = 34;
inline constexpr int kFillAttrsColor = 35;
inline constexpr int kEllipseType = 36;        // 1 MEAN, 2 PREDICTED
inline constexpr int kDegree = 37;
inline constexpr int kSmooth = 38;
inline constexpr int kWeight = 39;
inline constexpr int kReweight = 40;
inline constexpr int kInterpolation = 41;
inline constexpr int kMaxPoints = 42;
inline constexpr int kFreq = 43;
inline constexpr int kNKnots = 44;
inline constexpr int kClm = 45;
inline constexpr int kCli = 46;
inline constexpr int kClmAttrsStyle = 47;
inline constexpr int kCliAttrsStyle = 48;
// BOTH is 1, not 3, so these codes cannot be tested as bits: the upper limit is wanted for 1 or 2,
// the lower for 1 or 3.
inline constexpr int kLimits = 49;             // 1 BOTH, 2 UPPER, 3 LOWER
inline constexpr int kLimitStat = 50;          // 1 CLM, 2 STDERR, 3 STDDEV
inline constexpr int kNumStd = 51;
inline constexpr int kPercentile = 52;
inline constexpr int kBoxWidth = 54;
inline constexpr int kMarkerAttrsStyle = 55;
inline constexpr int kLineAttrsStyle = 56;     // also HEATMAP OUTLINEATTRS=
// The rest of the fill group is elsewhere: the color at 35 and the transparency at 171.
inline constexpr int kFillAttrsStyle = 57;
inline constexpr int kScale = 58;              // 1 PERCENT, 2 COUNT, 3 PROPORTION, 4 DENSITY
inline constexpr int kBoundary = 59;
inline constexpr int kKernelC = 60;
inline constexpr int kNormalMu = 61;
inline constexpr int kNormalSigma = 62;
inline constexpr int kUrl = 63;
inline constexpr int kModelName = 64;
// One unit cell serves kMarkerAttrsSize, kMarkerCharAttrsSize and kIntervalBarWidth, so a
// statement holds a single unit here, not one for each option.
inline constexpr int kMarkerSizeUnit = 65;     // MARKERATTRS=, MARKERCHARATTRS= SIZE; INTERVALBARWIDTH=
inline constexpr int kIntervalBarWidthUnit = 65;
inline constexpr int kLineThicknessUnit = 66;
inline constexpr int kClmLineThicknessUnit = 67;
inline constexpr int kCliLineThicknessUnit = 68;
inline constexpr int kBarWidth = 69;
// This group ends with its style name, at 75, where the label, data-label and segment-label groups
// begin with theirs.
inline constexpr int kMarkerCharAttrsColor = 70;
inline constexpr int kMarkerCharAttrsFamily = 71;
inline constexpr int kMarkerCharAttrsSize = 72;
inline constexpr int kMarkerCharAttrsWeight = 73;
inline constexpr int kMarkerCharAttrsStyleCode = 74;
inline constexpr int kMarkerCharAttrsStyle = 75;
inline constexpr int kArrowheadShape = 76;     // 1 OPEN, 2 CLOSED, 3 FILLED, 4 BARBED
// 1 and 2 are IN and OUT for VECTOR but START and END for SERIES, SPLINE and STEP; 3 is BOTH
// either way.
inline constexpr int kArrowDirection = 77;     // VECTOR: 1 IN, 2 OUT, 3 BOTH
inline constexpr int kArrowheadPos = 77;       // SERIES, SPLINE, STEP: 1 START, 2 END, 3 BOTH
inline constexpr int kXOrigin = 78;
inline constexpr int kYOrigin = 79;
// Style name, color, thickness, pattern and unit lie in a row. The connect, median and whisker
// groups at 133, 138 and 143 keep this order, so the whisker pattern is 143 + 3 = 146.
inline constexpr int kLimitAttrsStyle = 80;    // also ERRORBARATTRS=
inline constexpr int kLimitAttrsColor = 81;
inline constexpr int kLimitAttrsThickness = 82;
inline constexpr int kLimitAttrsPattern = 83;
inline constexpr int kLimitAttrsThicknessUnit = 84;
inline constexpr int kCurveLabelLower = 85;
inline constexpr int kCurveLabelUpper = 86;
// CLM cells 87 to 92 and CLI cells 93 to 98 run alike, six apart. Their thickness units are not
// among them but at 67 and 68, and their fill transparencies at 172 and 173.
inline constexpr int kClmLineAttrsStyle = 87;
inline constexpr int kClmLineAttrsColor = 88;
inline constexpr int kClmLineAttrsThickness = 89;
inline constexpr int kClmLineAttrsPattern = 90;
inline constexpr int kClmFillAttrsStyle = 91;
inline constexpr int kClmFillAttrsColor = 92;
inline constexpr int kCliLineAttrsStyle = 93;
inline constexpr int kCliLineAttrsColor = 94;
inline constexpr int kCliLineAttrsThickness = 95;
inline constexpr int kCliLineAttrsPattern = 96;
inline constexpr int kCliFillAttrsStyle = 97;
inline constexpr int kCliFillAttrsColor = 98;
// Cells 99 to 104 and the data-label cells 109 to 114 run alike, ten apart, but the size units do
// not: they are 107 and 108. Adding ten to 107 would land on kBinWidth.
inline constexpr int kLabelAttrsStyle = 99;    // also CURVELABELATTRS=
inline constexpr int kLabelAttrsColor = 100;
inline constexpr int kLabelAttrsSize = 101;
inline constexpr int kLabelAttrsFamily = 102;
inline constexpr int kLabelAttrsWeight = 103;
inline constexpr int kLabelAttrsStyleCode = 104;
inline constexpr int kLabelAttrsSizeUnit = 107;
inline constexpr int kDataLabelAttrsSizeUnit = 108;
inline constexpr int kDataLabelAttrsStyle = 109;  // also VALUEATTRS= (BLOCK), TEXTATTRS= (TEXT)
inline constexpr int kDataLabelAttrsColor = 110;
inline constexpr int kDataLabelAttrsSize = 111;
inline constexpr int kDataLabelAttrsFamily = 112;
inline constexpr int kDataLabelAttrsWeight = 113;
inline constexpr int kDataLabelAttrsStyleCode = 114;
inline constexpr int kNBins = 115;
inline constexpr int kBinStart = 116;
// The same cell holds a style name for DROPLINE, under kDropLabelAttrsStyle, so it is a number
// only where the statement has bins.
inline constexpr int kBinWidth = 117;
inline constexpr int kDropLabelAttrsStyle = 117;  // DROPLINE LABELATTRS= style name
inline constexpr int kConnect = 118;
inline constexpr int kDiscreteOffset = 120;
inline constexpr int kAttrId = 121;
inline constexpr int kBandType = 122;          // 1 SERIES, 2 STEP
// Mean cells 123 to 127 and outlier cells 128 to 132 run in the same order, five apart: the symbol
// is 125 and 130.
inline constexpr int kMeanAttrsStyle = 123;
inline constexpr int kMeanAttrsColor = 124;
inline constexpr int kMeanAttrsSymbol = 125;
inline constexpr int kMeanAttrsSize = 126;
inline constexpr int kMeanAttrsSizeUnit = 127;
inline constexpr int kOutlierAttrsStyle = 128;
inline constexpr int kOutlierAttrsColor = 129;
inline constexpr int kOutlierAttrsSymbol = 130;
inline constexpr int kOutlierAttrsSize = 131;
inline constexpr int kOutlierAttrsSizeUnit = 132;
inline constexpr int kConnectAttrsStyle = 133;
inline constexpr int kConnectAttrsColor = 134;
inline constexpr int kConnectAttrsThickness = 135;
inline constexpr int kConnectAttrsPattern = 136;
inline constexpr int kConnectAttrsThicknessUnit = 137;
inline constexpr int kMedianAttrsStyle = 138;
inline constexpr int kMedianAttrsColor = 139;
inline constexpr int kMedianAttrsThickness = 140;
inline constexpr int kMedianAttrsPattern = 141;
inline constexpr int kMedianAttrsThicknessUnit = 142;
inline constexpr int kWhiskerAttrsStyle = 143;
inline constexpr int kWhiskerAttrsColor = 144;
inline constexpr int kWhiskerAttrsThickness = 145;
inline constexpr int kWhiskerAttrsPattern = 146;
inline constexpr int kWhiskerAttrsThicknessUnit = 147;
inline constexpr int kCapShape = 148;
inline constexpr int kBRadiusMin = 149;
// The unit of kBRadiusMin next to it and also of kSizeMin, far off at 262. kMaxSizeUnit serves
// kBRadiusMax and kSizeMax, 263, in the same way.
inline constexpr int kMinSizeUnit = 150;       // BRADIUSMIN= (BUBBLE), SIZEMIN= (TEXT)
inline constexpr int kBRadiusMax = 151;
inline constexpr int kMaxSizeUnit = 152;       // BRADIUSMAX=, SIZEMAX=, THICKMAX=
inline constexpr int kBubbleSize = 153;
inline constexpr int kGroupDisplay = 154;      // 1 STACK, 2 CLUSTER, 3 OVERLAY
inline constexpr int kGroupOrder = 155;
inline constexpr int kClusterWidth = 156;
inline constexpr int kLimitUpper = 157;
inline constexpr int kLimitLower = 158;
inline constexpr int kDataSkin = 159;
inline constexpr int kOpen = 160;
inline constexpr int kClose = 161;
inline constexpr int kHighLabel = 162;
inline constexpr int kLowLabel = 163;
// The kind of the value decides between the two; a reader that expects a code would misread the
// variable form.
inline constexpr int kHighCap = 164;           // cap code or variable
inline constexpr int kLowCap = 165;
inline constexpr int kHighLowType = 166;       // 1 LINE, 2 BAR
inline constexpr int kIntervalBarWidth = 167;
inline constexpr int kHigh = 168;
inline constexpr int kLow = 169;
inline constexpr int kCategoryOrder = 170;     // 4 RESPASC, 5 RESPDESC
inline constexpr int kFillAttrsTransparency = 171;
inline constexpr int kClmFillAttrsTransparency = 172;
inline constexpr int kCliFillAttrsTransparency = 173;
inline constexpr int kDataLabelPos = 174;
inline constexpr int kValueFitPolicy = 175;
inline constexpr int kValueHalign = 176;
inline constexpr int kValueValign = 177;
// The text form only: a label taken from a variable is in the next cell, and flag::kBlockLabel,
// 15, is a separate bit with this cell's name.
inline constexpr int kBlockLabel = 178;        // BLOCK LABEL='text'
inline constexpr int kBlockLabelVariable = 179;
inline constexpr int kBlockClass = 180;
inline constexpr int kBlockFillType = 181;     // 1 MULTICOLOR, 2 ALTERNATE
inline constexpr int kAltFillAttrsStyle = 182;
inline constexpr int kAltFillAttrsColor = 183;
inline constexpr int kAltFillAttrsTransparency = 184;
inline constexpr int kBlockLabelPos = 185;
inline constexpr int kSplitChar = 186;
inline constexpr int kSplitJustify = 187;
// The marker-fill and outline groups interleave: style names at 188 and 189, colors at 190 and
// 191, then the outline's thickness and unit.
inline constexpr int kMarkerFillAttrsStyle = 188;
inline constexpr int kOutlineAttrsStyle = 189;  // MARKEROUTLINEATTRS=, OUTLINEATTRS=
inline constexpr int kMarkerFillAttrsColor = 190;
inline constexpr int kOutlineAttrsColor = 191;
inline constexpr int kOutlineAttrsThickness = 192;
inline constexpr int kOutlineAttrsThicknessUnit = 193;
inline constexpr int kIntBoxWidth = 194;
inline constexpr int kIntBoxWidthUnit = 195;
inline constexpr int kTip = 196;               // variables
inline constexpr int kTipFormat = 197;         // text list
inline constexpr int kTipLabel = 198;          // text list
// Keeps what the texts in kTipLabel do not show by themselves: whether a label was written in
// quotes or as a name.
inline constexpr int kTipLabelKinds = 199;     // number list: 1 quoted, 2 name
inline constexpr int kBoxTip = 200;            // number list
inline constexpr int kDataLabelFitPolicy = 201;
inline constexpr int kFringeHeight = 202;
// Shares 202 with the fringe height, whose unit in 203 does not belong to this shape.
inline constexpr int kClipCapShape = 202;      // HIGHLOW
inline constexpr int kFringeHeightUnit = 203;
inline constexpr int kHistogramDataLabel = 204;
inline constexpr int kPolygonId = 205;
inline constexpr int kXOffset = 206;
inline constexpr int kYOffset = 207;
inline constexpr int kPolygonLabelPos = 208;
inline constexpr int kPolygonLabelLoc = 209;
inline constexpr int kPolygonLabel = 211;
inline constexpr int kRotate = 212;
inline constexpr int kRotateVariable = 213;
inline constexpr int kRotateLabel = 214;
// The pattern, 217, comes before the thickness, 218, the other way round from the limit group at
// 80. Code that reads both groups by the same offsets would swap the two.
inline constexpr int kBaselineAttrsStyle = 215;
inline constexpr int kBaselineAttrsColor = 216;
inline constexpr int kBaselineAttrsPattern = 217;
inline constexpr int kBaselineAttrsThickness = 218;
inline constexpr int kBaselineAttrsThicknessUnit = 219;
inline constexpr int kWhiskerPct = 220;
inline constexpr int kColorResponse = 221;
inline constexpr int kClmTransparency = 222;
// A color model given by name is stored here and one given as a list in the next cell, so both
// have to be considered.
inline constexpr int kColorModel = 223;        // name text
inline constexpr int kColorModelList = 224;    // text list
// Five amounts, then their five units, as on the PROC statement: kPadLeft, 226, has its unit in
// 231.
inline constexpr int kPad = 225;
inline constexpr int kPadLeft = 226;
inline constexpr int kPadRight = 227;
inline constexpr int kPadTop = 228;
inline constexpr int kPadBottom = 229;
inline constexpr int kPadUnit = 230;
inline constexpr int kPadLeftUnit = 231;
inline constexpr int kPadRightUnit = 232;
inline constexpr int kPadTopUnit = 233;
inline constexpr int kPadBottomUnit = 234;
// 1 is ALL in this cell but XMIN in the list cell that follows, so each form needs its own
// decoding.
inline constexpr int kContributeOffsets = 235;      // 1 ALL, 2 NONE
inline constexpr int kContributeOffsetsList = 236;  // 1 XMIN, 2 XMAX, 3 YMIN, 4 YMAX
inline constexpr int kBacklight = 237;
inline constexpr int kTextPosition = 238;      // variable, compass 1..8 or 9 CENTER
inline constexpr int kSplitWidth = 239;
inline constexpr int kVCenter = 240;
inline constexpr int kSplitPolicy = 241;
inline constexpr int kClusterAxis = 242;
inline constexpr int kText = 243;
inline constexpr int kJitterWidth = 244;
inline constexpr int kFillType = 245;          // 1 SOLID, 2 GRADIENT, 3 ALPHAGRADIENT
// The order is Lc, Lp, Mc, Ms here, but the matching AttrId cells at 274 to 277 go Mc, Ms, Lc, Lp.
// kGroupLc, 246, pairs with 276 and kGroupMc, 248, with 274, so no single offset links them.
inline constexpr int kGroupLc = 246;
inline constexpr int kGroupLp = 247;
inline constexpr int kGroupMc = 248;
inline constexpr int kGroupMs = 249;
// Ordered like the text group of legenditem, with the size unit directly after the size, unlike
// the label groups at 99 and 109.
inline constexpr int kSegLabelAttrsStyle = 250;
inline constexpr int kSegLabelAttrsColor = 251;
inline constexpr int kSegLabelAttrsSize = 252;
inline constexpr int kSegLabelAttrsSizeUnit = 253;
inline constexpr int kSegLabelAttrsFamily = 254;
inline constexpr int kSegLabelAttrsWeight = 255;
inline constexpr int kSegLabelAttrsStyleCode = 256;
inline constexpr int kSegLabelFitPolicy = 257;
inline constexpr int kSegLabelFormat = 258;
inline constexpr int kDataLabelFormat = 259;
inline constexpr int kSizeResponse = 261;      // also THICKRESP=
inline constexpr int kSizeMin = 262;
inline constexpr int kSizeMax = 263;           // also THICKMAX=
inline constexpr int kSizeMaxResponse = 264;   // also THICKMAXRESP=
inline constexpr int kColorStat = 265;         // 11 SUM ... 15 MEDIAN (VBAR, HBAR, DOT)
inline constexpr int kSegPoints = 266;
inline constexpr int kArrowheadScale = 267;
inline constexpr int kDrawOrder = 268;
inline constexpr int kXValues = 269;
inline constexpr int kYValues = 270;
// A cell and a table of its own: kStat, 8, ends at 5 MEDIAN, while this one goes on to 6.
inline constexpr int kBasicStat = 271;         // VBARBASIC, HBARBASIC: 1 SUM ... 6 PROPORTION
inline constexpr int kBasicColorStat = 272;    // HEATMAP, VBARBASIC, HBARBASIC: 11 SUM ... 14 PCT
inline constexpr int kRattrId = 273;
inline constexpr int kMcAttrId = 274;
inline constexpr int kMsAttrId = 275;
inline constexpr int kLcAttrId = 276;
inline constexpr int kLpAttrId = 277;
// The X and Y bin cells are three apart: start 279 and 282, size 280 and 283. They are separate
// from kBinStart and kBinWidth at 116 and 117.
inline constexpr int kXBinStart = 279;
inline constexpr int kXBinSize = 280;
inline constexpr int kYBinStart = 282;
inline constexpr int kYBinSize = 283;
inline constexpr int kHeatmapTip = 284;        // 1 X, 2 Y, 3 COLORRESPONSE
inline constexpr int kBasicTip = 285;          // 1 CATEGORY, 2 RESPONSE, 3 GROUP
inline constexpr int kSemiMajor = 286;
inline constexpr int kSemiMinor = 287;
inline constexpr int kFillEndColor = 288;
inline constexpr int kDisplayBaseline = 289;
inline constexpr int kDiscreteThickness = 290;
inline constexpr int kDisplayStats = 291;      // text list
inline constexpr int kFillPatternAttrsStyle = 292;
inline constexpr int kFillPatternAttrsColor = 293;
inline constexpr int kFillPatternAttrsPattern = 294;
inline constexpr int kCapScale = 295;          // also LIMITCAPSCALE=, ERRORCAPSCALE=

namespace flag {
inline constexpr int kMarkers = 1;
// Some bits share a cell's name: kDataLabel is bit 2 and cell 18, kClm bit 8 and cell 45, kCli bit
// 9 and cell 46. Using directives for both namespaces would make such a name ambiguous.
inline constexpr int kDataLabel = 2;
inline constexpr int kCurveLabel = 3;          // also LABEL (REFLINE, POLYGON)
inline constexpr int kLabel = 3;
inline constexpr int kClm = 8;
inline constexpr int kCli = 9;
inline constexpr int kValues = 13;
inline constexpr int kNoValues = 14;
inline constexpr int kBlockLabel = 15;
inline constexpr int kNoLabel = 16;
inline constexpr int kExtendMissing = 17;
inline constexpr int kNoMissingGroup = 25;     // also NOMISSINGCLASS, NOMISSINGCOLOR
inline constexpr int kNoMarkers = 26;
// Here the negative form comes first, with kClip at 28. Bit 27 alone does not tell NOCLIP from
// NOEXTEND; the statement does.
inline constexpr int kNoClip = 27;             // also NOEXTEND
inline constexpr int kNoExtend = 27;
inline constexpr int kClip = 28;
inline constexpr int kNoArrowheads = 30;
inline constexpr int kNoStatLabel = 33;
inline constexpr int kNotches = 35;
inline constexpr int kExtreme = 36;
inline constexpr int kSpread = 37;
inline constexpr int kMissing = 38;
inline constexpr int kLabelFar = 39;
inline constexpr int kNoCaps = 40;
inline constexpr int kKernel = 42;
inline constexpr int kNoMean = 43;
inline constexpr int kSmoothConnect = 44;
inline constexpr int kNoMedian = 45;
// CLMATTRS= shares this bit with the outline option, whereas CLI has bits of its own, 93 to 96, in
// the same order as 46 to 49.
inline constexpr int kOutline = 46;            // also CLMATTRS=(OUTLINE)
inline constexpr int kNoOutline = 47;
inline constexpr int kFill = 48;               // also BACKFILL
inline constexpr int kNoFill = 49;
inline constexpr int kBreak = 53;
inline constexpr int kNoOutliers = 54;
inline constexpr int kSplitCharNoDrop = 57;
inline constexpr int kNoLegFit = 58;
inline constexpr int kNoLegClm = 59;
inline constexpr int kNoLegCli = 60;
inline constexpr int kFilledOutlinedMarkers = 64;
// kJitterUniform, 92, is a bit of its own, so testing this one does not tell whether that one is
// set.
inline constexpr int kJitter = 65;
inline constexpr int kNoErrorCaps = 68;        // also NOLIMITCAPS
inline constexpr int kStrip = 69;              // also LABELSTRIP
// A bit of its own keeps an explicit NONE apart from a kTip cell that was simply left empty.
inline constexpr int kTipNone = 70;
inline constexpr int kClipCap = 71;
inline constexpr int kBacklight = 76;
inline constexpr int kStatLabel = 78;
inline constexpr int kSegLabel = 79;
inline constexpr int kAbsScale = 80;
inline constexpr int kShowXBins = 81;
inline constexpr int kShowYBins = 82;
inline constexpr int kXEndLabels = 83;
inline constexpr int kYEndLabels = 84;
inline constexpr int kDiscreteX = 85;
inline constexpr int kDiscreteY = 86;
inline constexpr int kNoZeroBars = 87;
inline constexpr int kProportional = 89;
inline constexpr int kDisplayStats = 90;
inline constexpr int kFillPattern = 91;
inline constexpr int kJitterUniform = 92;
inline constexpr int kCliOutline = 93;
inline constexpr int kCliNoOutline = 94;
inline constexpr int kCliFill = 95;
// The highest flag number in this header; a set of bits counted from 0 needs at least 97 of them
// to hold it.
inline constexpr int kCliNoFill = 96;
}  // namespace flag
}  // namespace plot

}  // namespace qvpanel::cells
