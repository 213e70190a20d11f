// Cell and flag numbers of QVPLOT's statements, as the grammar (qvplot.grammar) stores them and
// the driver, the statistics and the translators read them: cells::<statement>::cell::X is
// OptionCell X of the statement's node, cells::<statement>::flag::X is StatementFlags bit X.
// Names are the option keywords; NAME_PART is a part of an option (an attribute inside
// parentheses, a unit), NAME_STATEMENT the form of a keyword that only some statements take.
#pragma once

namespace qvplot::cells {

// The PROC statement (21 cells); BY fills its cell 0 and flag 7.
namespace proc {
namespace cell {
inline constexpr int DATA = 1;
inline constexpr int BY_VARIABLES = 0;
// Holds one of the codes of namespace uniform in qvplot_axisranges.h, from kGroup (1) to kAll (7).
// That header also names this cell by its number, so the two must agree.
inline constexpr int UNIFORM = 2;
inline constexpr int TMPLOUT = 3;
inline constexpr int DESCRIPTION = 4;
// Each padding value has its unit five cells further on: PAD 8 with 13, PAD_LEFT 9 with 14, up to
// PAD_BOTTOM 12 with 17. Plot statements keep the same distance, while the axis table and legend
// paddings put the unit in the next cell.
inline constexpr int PAD = 8;
inline constexpr int PAD_UNIT = 13;
inline constexpr int PAD_LEFT = 9;
inline constexpr int PAD_LEFT_UNIT = 14;
inline constexpr int PAD_RIGHT = 10;
inline constexpr int PAD_RIGHT_UNIT = 15;
inline constexpr int PAD_TOP = 11;
inline constexpr int PAD_TOP_UNIT = 16;
inline constexpr int PAD_BOTTOM = 12;
inline constexpr int PAD_BOTTOM_UNIT = 17;
inline constexpr int PCTLEVEL = 18;
inline constexpr int PCTNDEC = 19;
// Cells are indexed directly by these numbers, as getAxisTableInfo does with
// statement->cells[cell]. Numbers 0 to 20 therefore need 21 slots, and a higher number needs a
// larger node.
inline constexpr int ASPECT = 20;
}  // namespace cell
namespace flag {
inline constexpr int BY = 7;
// An option and its NO form have separate bits, here 56 and 63, so neither being set is a state of
// its own. A clear NOCYCLEATTRS bit does not show that CYCLEATTRS was given.
inline constexpr int CYCLEATTRS = 56;
inline constexpr int NOCYCLEATTRS = 63;
inline constexpr int NOAUTOLEGEND = 61;
inline constexpr int NOBORDER = 6;
inline constexpr int NOWALL = 10;
// Flag numbers have a meaning only within their statement. Bits 11 and 12 are OPAQUE and NOOPAQUE
// here and in the legend, but DISPLAY_NONE and DISPLAY_ALL on an axis statement, so the
// statement's kind must be known before a bit is read.
inline constexpr int OPAQUE = 11;
inline constexpr int NOOPAQUE = 12;
inline constexpr int SUBPIXEL = 13;
inline constexpr int NOSUBPIXEL = 14;
}  // namespace flag
}  // namespace proc

// XAXIS, X2AXIS, YAXIS, Y2AXIS (63 cells). RANGES= pairs: map low -> high in RANGES_PAIRS (kind 99).
namespace axis {
namespace cell {
inline constexpr int MIN = 9;
inline constexpr int MAX = 10;
inline constexpr int OFFSETMIN = 18;
inline constexpr int OFFSETMAX = 19;
inline constexpr int VALUES = 11;
inline constexpr int VALUESDISPLAY = 38;
inline constexpr int LABEL = 12;
inline constexpr int TYPE = 13;
inline constexpr int LOGBASE = 14;
inline constexpr int LOGSTYLE = 15;
inline constexpr int INTERVAL = 20;
inline constexpr int MINORINTERVAL = 39;
inline constexpr int MINORCOUNT = 40;
// Label and value text use the same offsets from their head cell: colour +1, size +2, family +3,
// weight +4, style +5 and size unit +6. That gives 1 to 7 for the label and 24 to 30 for the
// values; other statements order these parts differently.
inline constexpr int LABELATTRS = 1;
inline constexpr int LABELATTRS_COLOR = 2;
inline constexpr int LABELATTRS_SIZE = 3;
inline constexpr int LABELATTRS_SIZE_UNIT = 7;
inline constexpr int LABELATTRS_FAMILY = 4;
inline constexpr int LABELATTRS_WEIGHT = 5;
inline constexpr int LABELATTRS_STYLE = 6;
inline constexpr int VALUEATTRS = 24;
inline constexpr int VALUEATTRS_COLOR = 25;
inline constexpr int VALUEATTRS_SIZE = 26;
inline constexpr int VALUEATTRS_SIZE_UNIT = 30;
inline constexpr int VALUEATTRS_FAMILY = 27;
inline constexpr int VALUEATTRS_WEIGHT = 28;
inline constexpr int VALUEATTRS_STYLE = 29;
inline constexpr int THRESHOLDMIN = 31;
inline constexpr int THRESHOLDMAX = 32;
inline constexpr int COLORBANDS = 41;
inline constexpr int COLORBANDSATTRS = 42;
inline constexpr int COLORBANDSATTRS_COLOR = 43;
inline constexpr int COLORBANDSATTRS_TRANSPARENCY = 44;
inline constexpr int TICKSTYLE = 63;
inline constexpr int LOGVTYPE = 37;
inline constexpr int SPLITCHAR = 35;
inline constexpr int SPLITJUSTIFY = 36;
inline constexpr int VALUESFORMAT = 21;
inline constexpr int DISCRETEORDER = 17;
// Both grid groups run in the order colour, thickness, thickness unit, pattern: 48 to 52 for
// GRIDATTRS and 53 to 57 for MINORGRIDATTRS. The line groups of the plot statements do not, so an
// offset taken from here cannot be reused there.
inline constexpr int GRIDATTRS = 48;
inline constexpr int GRIDATTRS_COLOR = 49;
inline constexpr int GRIDATTRS_THICKNESS = 50;
inline constexpr int GRIDATTRS_THICKNESS_UNIT = 51;
inline constexpr int GRIDATTRS_PATTERN = 52;
inline constexpr int MINORGRIDATTRS = 53;
inline constexpr int MINORGRIDATTRS_COLOR = 54;
inline constexpr int MINORGRIDATTRS_THICKNESS = 55;
inline constexpr int MINORGRIDATTRS_THICKNESS_UNIT = 56;
inline constexpr int MINORGRIDATTRS_PATTERN = 57;
inline constexpr int FITPOLICY = 8;
inline constexpr int VALUESROTATE = 60;
inline constexpr int LABELPOS = 34;
inline constexpr int LABELPOS_Y = 33;
inline constexpr int VALUESHALIGN = 61;
// The low, high and pair cells are adjacent, 45 to 47, but the two marks lie apart at 58 and 59.
// Clearing or copying cells 45 to 47 as a block would leave the marks behind.
inline constexpr int RANGES_LOW = 45;
inline constexpr int RANGES_HIGH = 46;
inline constexpr int RANGES_PAIRS = 47;
inline constexpr int RANGES_LOW_MARK = 58;
inline constexpr int RANGES_HIGH_MARK = 59;
}  // namespace cell
namespace flag {
// DISPLAY and its variants fill bits 10 to 16, one bit each, so several NO forms can be set at
// once, for instance NOTICKS and NOLINE as bits 13 and 15. Bit 17 already belongs to GRID.
inline constexpr int DISPLAY = 10;
inline constexpr int DISPLAY_NONE = 11;
inline constexpr int DISPLAY_ALL = 12;
inline constexpr int DISPLAY_NOTICKS = 13;
inline constexpr int DISPLAY_NOVALUES = 14;
inline constexpr int DISPLAY_NOLINE = 15;
inline constexpr int DISPLAY_NOLABEL = 16;
inline constexpr int VALUESHINT = 35;
inline constexpr int GRID = 17;
// Bit 72 lies beyond a 64-bit word, and a test written as 1ULL << 72 is undefined in C++. Read
// flags by their number, as the calls of flag and stateFlag do.
inline constexpr int MINORGRID = 72;
inline constexpr int INTEGER = 40;
inline constexpr int MINOR = 43;
inline constexpr int REFTICKS_VALUES = 59;
inline constexpr int REFTICKS_LABEL = 60;
inline constexpr int REFTICKS = 67;
inline constexpr int SPLITCHARNODROP = 57;
inline constexpr int REVERSE = 54;
inline constexpr int NOTIMESPLIT = 45;
}  // namespace flag
}  // namespace axis

// XAXISTABLE, YAXISTABLE (60 cells).
namespace axistable {
namespace cell {
// parseAxisTable reads this cell as a list of int32_t variable numbers of kind OPTION_NAMES, with
// the length in value.count, and writes one table per entry until one fails. Another kind, or no
// data, counts as zero variables.
inline constexpr int VARIABLES = 1;
inline constexpr int NAME = 9;
inline constexpr int CLASSDISPLAY = 43;
// The parts do not follow their head without a gap: 17, between LABELATTRS and its colour, is
// COLORGROUP, and the size unit is at 30. TITLEATTRS has its unit at 29 and VALUEATTRS at 31, both
// away from the rest of their group.
inline constexpr int LABELATTRS = 16;
inline constexpr int LABELATTRS_COLOR = 18;
inline constexpr int LABELATTRS_SIZE = 19;
inline constexpr int LABELATTRS_SIZE_UNIT = 30;
inline constexpr int LABELATTRS_FAMILY = 20;
inline constexpr int LABELATTRS_WEIGHT = 21;
inline constexpr int LABELATTRS_STYLE = 22;
inline constexpr int CLASS = 7;
inline constexpr int COLORGROUP = 17;
inline constexpr int TITLE = 5;
inline constexpr int TITLEATTRS = 10;
inline constexpr int TITLEATTRS_COLOR = 11;
inline constexpr int TITLEATTRS_SIZE = 12;
inline constexpr int TITLEATTRS_SIZE_UNIT = 29;
inline constexpr int TITLEATTRS_FAMILY = 13;
inline constexpr int TITLEATTRS_WEIGHT = 14;
inline constexpr int TITLEATTRS_STYLE = 15;
inline constexpr int VALUEATTRS = 23;
inline constexpr int VALUEATTRS_COLOR = 24;
inline constexpr int VALUEATTRS_SIZE = 25;
inline constexpr int VALUEATTRS_SIZE_UNIT = 31;
inline constexpr int VALUEATTRS_FAMILY = 26;
inline constexpr int VALUEATTRS_WEIGHT = 27;
inline constexpr int VALUEATTRS_STYLE = 28;
// parseAxisTable treats code 1 as inside the plot and every other code as outside, where each
// variable gets an overlay cell of its own.
inline constexpr int LOCATION = 6;
inline constexpr int LABEL = 45;
inline constexpr int ATTRID = 32;
inline constexpr int STAT = 36;
inline constexpr int TEXTGROUP = 37;
inline constexpr int TEXTGROUPID = 38;
inline constexpr int CLASSORDER = 44;
inline constexpr int INDENT = 46;
inline constexpr int INDENT_UNIT = 47;
inline constexpr int INDENTWEIGHT = 48;
// Code 0 is read as no position given. parseAxisTable then chooses by the axis in use: a primary X
// axis gives bottom and X2 gives top, a primary Y axis gives right and Y2 gives left.
inline constexpr int POSITION = 4;
inline constexpr int LABELPOS = 8;
inline constexpr int PAD = 49;
inline constexpr int PAD_UNIT = 50;
inline constexpr int PAD_TOP = 55;
inline constexpr int PAD_TOP_UNIT = 56;
inline constexpr int PAD_BOTTOM = 57;
inline constexpr int PAD_BOTTOM_UNIT = 58;
inline constexpr int X = 2;
inline constexpr int PAD_LEFT = 51;
inline constexpr int PAD_LEFT_UNIT = 52;
inline constexpr int PAD_RIGHT = 53;
inline constexpr int PAD_RIGHT_UNIT = 54;
inline constexpr int VALUEHALIGN = 39;
inline constexpr int VALUEJUSTIFY = 40;
inline constexpr int LABELHALIGN = 41;
inline constexpr int LABELJUSTIFY = 42;
inline constexpr int TITLEHALIGN = 59;
inline constexpr int TITLEJUSTIFY = 60;
inline constexpr int Y = 3;
}  // namespace cell
namespace flag {
inline constexpr int LABEL = 15;
inline constexpr int NOLABEL = 16;
inline constexpr int NOSTATLABEL = 33;
inline constexpr int STATLABEL = 78;
inline constexpr int SEPARATOR = 31;
inline constexpr int DROPONMISSING = 77;
inline constexpr int NOMISSINGCLASS = 25;
inline constexpr int NOMISSINGCHAR = 88;
// parseAxisTable tests this bit and Y2AXIS on the procedure state, not on the table statement.
// They must therefore keep the numbers that the plot flags of the same names have.
inline constexpr int X2AXIS = 18;
inline constexpr int Y2AXIS = 19;
}  // namespace flag
}  // namespace axistable

// DISCRETELEGEND, KEYLEGEND (43 cells).
namespace legend {
namespace cell {
inline constexpr int NAMES = 7;
inline constexpr int LOCATION = 1;
inline constexpr int POSITION = 2;
inline constexpr int SORTORDER = 25;
inline constexpr int TYPE = 23;
inline constexpr int DOWN = 4;
inline constexpr int ACROSS = 3;
inline constexpr int TITLE = 5;
// Legend, gradient legend and inset keep their title in the same cells: TITLE 5, TITLEATTRS 9,
// size unit 6 and the other parts at 13 to 17. Changing one namespace alone would break any code
// that handles these titles with one set of numbers.
inline constexpr int TITLEATTRS = 9;
inline constexpr int TITLEATTRS_COLOR = 13;
inline constexpr int TITLEATTRS_SIZE = 14;
inline constexpr int TITLEATTRS_SIZE_UNIT = 6;
inline constexpr int TITLEATTRS_FAMILY = 15;
inline constexpr int TITLEATTRS_WEIGHT = 16;
inline constexpr int TITLEATTRS_STYLE = 17;
// The parts lie at 18 to 22 with the size unit at 8. INSET has its TEXTATTRS in the same cells
// except for the unit, which is 7 there, so the two groups cannot share a full set of cell
// numbers.
inline constexpr int VALUEATTRS = 10;
inline constexpr int VALUEATTRS_COLOR = 18;
inline constexpr int VALUEATTRS_SIZE = 19;
inline constexpr int VALUEATTRS_SIZE_UNIT = 8;
inline constexpr int VALUEATTRS_FAMILY = 20;
inline constexpr int VALUEATTRS_WEIGHT = 21;
inline constexpr int VALUEATTRS_STYLE = 22;
inline constexpr int LINELENGTH = 37;
inline constexpr int LINELENGTH_UNIT = 38;
inline constexpr int EXCLUDE = 39;
inline constexpr int FILLHEIGHT = 40;
inline constexpr int FILLHEIGHT_UNIT = 41;
inline constexpr int SCALE = 42;
inline constexpr int FILLASPECT = 43;
// Each unit follows its value, from OUTERPAD at 26 and 27 to OUTERPAD_BOTTOM at 34 and 35.
// GRADLEGEND repeats these ten numbers unchanged.
inline constexpr int OUTERPAD = 26;
inline constexpr int OUTERPAD_UNIT = 27;
inline constexpr int OUTERPAD_LEFT = 28;
inline constexpr int OUTERPAD_LEFT_UNIT = 29;
inline constexpr int OUTERPAD_RIGHT = 30;
inline constexpr int OUTERPAD_RIGHT_UNIT = 31;
inline constexpr int OUTERPAD_TOP = 32;
inline constexpr int OUTERPAD_TOP_UNIT = 33;
inline constexpr int OUTERPAD_BOTTOM = 34;
inline constexpr int OUTERPAD_BOTTOM_UNIT = 35;
}  // namespace cell
namespace flag {
inline constexpr int BORDER = 5;
inline constexpr int NOBORDER = 6;
inline constexpr int OPAQUE = 11;
inline constexpr int NOOPAQUE = 12;
inline constexpr int AUTOITEMSIZE = 1;
inline constexpr int AUTOOUTLINE = 2;
}  // namespace flag
}  // namespace legend

// GRADLEGEND (36 cells).
namespace gradlegend {
namespace cell {
inline constexpr int NAME = 7;
inline constexpr int POSITION = 2;
inline constexpr int TITLE = 5;
inline constexpr int TITLEATTRS = 9;
inline constexpr int TITLEATTRS_COLOR = 13;
inline constexpr int TITLEATTRS_SIZE = 14;
inline constexpr int TITLEATTRS_SIZE_UNIT = 6;
inline constexpr int TITLEATTRS_FAMILY = 15;
inline constexpr int TITLEATTRS_WEIGHT = 16;
inline constexpr int TITLEATTRS_STYLE = 17;
inline constexpr int EXTRACTSCALE = 36;
inline constexpr int OUTERPAD = 26;
inline constexpr int OUTERPAD_UNIT = 27;
inline constexpr int OUTERPAD_LEFT = 28;
inline constexpr int OUTERPAD_LEFT_UNIT = 29;
inline constexpr int OUTERPAD_RIGHT = 30;
inline constexpr int OUTERPAD_RIGHT_UNIT = 31;
inline constexpr int OUTERPAD_TOP = 32;
inline constexpr int OUTERPAD_TOP_UNIT = 33;
inline constexpr int OUTERPAD_BOTTOM = 34;
inline constexpr int OUTERPAD_BOTTOM_UNIT = 35;
}  // namespace cell
namespace flag {
inline constexpr int BORDER = 5;
inline constexpr int NOBORDER = 6;
inline constexpr int NOTITLE = 50;
inline constexpr int INTEGER = 40;
inline constexpr int EXTRACTSCALE = 73;
}  // namespace flag
}  // namespace gradlegend

// LEGENDITEM (36 cells); TYPE= is the keyword as text.
namespace legenditem {
namespace cell {
// The cells run from 1 to 36 without a gap or a shared number, so a new part needs 37 or higher,
// and a node with room for it.
inline constexpr int TYPE = 1;
inline constexpr int NAME = 2;
inline constexpr int FILLATTRS = 3;
inline constexpr int FILLATTRS_COLOR = 4;
inline constexpr int FILLATTRS_TRANSPARENCY = 5;
// Line and outline groups use head, colour, thickness, thickness unit, pattern: 6 to 10 and 11 to
// 15. LINEATTRS on a plot statement uses 54, 14, 16, 68 and 15 in that order, so code for one
// cannot read the other with the same numbers.
inline constexpr int LINEATTRS = 6;
inline constexpr int LINEATTRS_COLOR = 7;
inline constexpr int LINEATTRS_THICKNESS = 8;
inline constexpr int LINEATTRS_THICKNESS_UNIT = 9;
inline constexpr int LINEATTRS_PATTERN = 10;
inline constexpr int OUTLINEATTRS = 11;
inline constexpr int OUTLINEATTRS_COLOR = 12;
inline constexpr int OUTLINEATTRS_THICKNESS = 13;
inline constexpr int OUTLINEATTRS_THICKNESS_UNIT = 14;
inline constexpr int OUTLINEATTRS_PATTERN = 15;
inline constexpr int MARKERATTRS = 16;
inline constexpr int MARKERATTRS_COLOR = 17;
inline constexpr int MARKERATTRS_SYMBOL = 18;
inline constexpr int MARKERATTRS_SIZE = 19;
inline constexpr int MARKERATTRS_SIZE_UNIT = 20;
inline constexpr int LABELATTRS = 28;
inline constexpr int LABELATTRS_COLOR = 29;
inline constexpr int LABELATTRS_SIZE = 30;
inline constexpr int LABELATTRS_SIZE_UNIT = 31;
inline constexpr int LABELATTRS_FAMILY = 32;
inline constexpr int LABELATTRS_WEIGHT = 33;
inline constexpr int LABELATTRS_STYLE = 34;
inline constexpr int LABEL = 35;
inline constexpr int TEXTATTRS = 21;
inline constexpr int TEXTATTRS_COLOR = 22;
inline constexpr int TEXTATTRS_SIZE = 23;
inline constexpr int TEXTATTRS_SIZE_UNIT = 24;
inline constexpr int TEXTATTRS_FAMILY = 25;
inline constexpr int TEXTATTRS_WEIGHT = 26;
inline constexpr int TEXTATTRS_STYLE = 27;
inline constexpr int TEXT = 36;
}  // namespace cell
namespace flag {
inline constexpr int NOOUTLINE = 47;
inline constexpr int NOFILL = 49;
inline constexpr int FILLEDOUTLINEDMARKERS = 64;
}  // namespace flag
}  // namespace legenditem

// INSET (23 cells). PAIRS: list label, value, ... (kind 99) made by the callback.
namespace inset {
namespace cell {
// The list holds two entries per pair, so label i is entry 2i and its value entry 2i + 1, counting
// from 0; three pairs make six entries.
inline constexpr int PAIRS = 4;
inline constexpr int PAIR_LABEL = 6;
inline constexpr int PAIR_VALUE = 7;
inline constexpr int TEXTS = 8;
inline constexpr int POSITION = 2;
inline constexpr int TITLE = 5;
inline constexpr int TITLEATTRS = 9;
inline constexpr int TITLEATTRS_COLOR = 13;
inline constexpr int TITLEATTRS_SIZE = 14;
inline constexpr int TITLEATTRS_SIZE_UNIT = 6;
inline constexpr int TITLEATTRS_FAMILY = 15;
inline constexpr int TITLEATTRS_WEIGHT = 16;
inline constexpr int TITLEATTRS_STYLE = 17;
inline constexpr int TEXTATTRS = 10;
inline constexpr int TEXTATTRS_COLOR = 18;
inline constexpr int TEXTATTRS_SIZE = 19;
inline constexpr int TEXTATTRS_SIZE_UNIT = 7;
inline constexpr int TEXTATTRS_FAMILY = 20;
inline constexpr int TEXTATTRS_WEIGHT = 21;
inline constexpr int TEXTATTRS_STYLE = 22;
inline constexpr int LABELALIGN = 11;
inline constexpr int VALUEALIGN = 12;
inline constexpr int BACKCOLOR = 23;
}  // namespace cell
namespace flag {
inline constexpr int BORDER = 5;
inline constexpr int NOBORDER = 6;
inline constexpr int OPAQUE = 11;
}  // namespace flag
}  // namespace inset

// SYMBOLCHAR, SYMBOLIMAGE (12 cells). CHAR_TEXT: the quoted CHAR= text, lower case (kind 3).
namespace symbol {
namespace cell {
inline constexpr int IMAGE = 1;
inline constexpr int CHAR_TEXT = 2;
inline constexpr int CHAR_LETTER = 3;
inline constexpr int NAME = 9;
inline constexpr int HOFFSET = 4;
inline constexpr int VOFFSET = 5;
inline constexpr int SCALE = 7;
inline constexpr int ROTATE = 8;
inline constexpr int TEXTATTRS = 6;  // style name as text
// Only family, weight and style have cells, at 10 to 12, with none for a colour or a size. They do
// not adjoin their head at 6, as 7 to 9 are SCALE, ROTATE and NAME.
inline constexpr int TEXTATTRS_FAMILY = 10;
inline constexpr int TEXTATTRS_WEIGHT = 11;
inline constexpr int TEXTATTRS_STYLE = 12;
}  // namespace cell
}  // namespace symbol

// STYLEATTRS (9 cells).
namespace styleattrs {
namespace cell {
inline constexpr int DATACOLORS = 1;
inline constexpr int DATACONTRASTCOLORS = 2;
inline constexpr int DATASYMBOLS = 3;
inline constexpr int DATALINEPATTERNS = 4;
inline constexpr int DATAFILLPATTERNS = 5;
inline constexpr int AXISEXTENT = 6;
inline constexpr int AXISBREAK = 7;
inline constexpr int BACKCOLOR = 8;
inline constexpr int WALLCOLOR = 9;
}  // namespace cell
namespace flag {
}  // namespace flag
}  // namespace styleattrs

// Plot statements (314 cells, one cell space). Required values first, then the options;
// a second form of a keyword on other statements ends in _2, _3.
namespace plot {
namespace cell {
// getAxisTableInfo reads cells 2 and 3 by their literal numbers whatever the keyword, which works
// since X, CATEGORY and VARIABLE are all 2 and Y, RESPONSE and BOX_VARIABLE are all 3. For HBAR it
// puts cell 2 on the row side, for a keyword outside its horizontal list on the column side.
inline constexpr int X = 2;
inline constexpr int Y = 3;
inline constexpr int CATEGORY = 2;
inline constexpr int RESPONSE = 3;
inline constexpr int VARIABLE = 2;
inline constexpr int BOX_VARIABLE = 3;
// Cell 4 is UPPER, SLOPE or DROPTO depending on the statement, so its content has no meaning
// before the keyword is known. LOWER has 5 to itself.
inline constexpr int UPPER = 4;
inline constexpr int LOWER = 5;
inline constexpr int SLOPE = 4;
inline constexpr int TEXT = 263;
inline constexpr int SIZE = 160;
inline constexpr int ID = 225;
inline constexpr int BLOCK = 3;
inline constexpr int HIGH = 179;
inline constexpr int LOW = 180;
// The same cell as GROUP. A switch cannot list both names, since equal case labels do not compile,
// and a test for one is also true for the other.
inline constexpr int COLORGROUP = 17;
inline constexpr int COLORRESPONSE = 241;
inline constexpr int SEMIMAJOR = 305;
inline constexpr int SEMIMINOR = 306;
inline constexpr int REFLINE_VALUES = 6;
inline constexpr int ALPHA = 34;
inline constexpr int ALTFILLATTRS = 201;
inline constexpr int ALTFILLATTRS_COLOR = 202;
inline constexpr int ALTFILLATTRS_TRANSPARENCY = 203;
inline constexpr int ARROWDIRECTION = 79;
// Shares cell 79 with ARROWDIRECTION, and both ARROWHEADSHAPE forms share 78. The cell number
// alone does not tell which keyword was written.
inline constexpr int ARROWHEADPOS = 79;
inline constexpr int ARROWHEADSCALE = 287;
inline constexpr int ARROWHEADSHAPE_SERIES = 78;
inline constexpr int ARROWHEADSHAPE_VECTOR = 78;
inline constexpr int ATTRID = 130;
inline constexpr int AXIS = 33;
inline constexpr int BACKLIGHT = 257;
inline constexpr int BARWIDTH = 77;
inline constexpr int BASELINE = 30;
// Pattern comes before thickness here, at 237 and 238, while the error bar, connect, median and
// whisker groups have thickness first. A helper that computes parts by offset from the head would
// mix up the two.
inline constexpr int BASELINEATTRS = 235;
inline constexpr int BASELINEATTRS_COLOR = 236;
inline constexpr int BASELINEATTRS_THICKNESS = 238;
inline constexpr int BASELINEATTRS_THICKNESS_UNIT = 239;
inline constexpr int BASELINEATTRS_PATTERN = 237;
inline constexpr int BINSTART = 124;
inline constexpr int BINWIDTH = 125;
inline constexpr int BLOCKLABEL = 198;
inline constexpr int BOUNDARY = 57;
inline constexpr int BOXWIDTH = 51;
inline constexpr int BRADIUSMAX = 163;
// Unit cells 164 and 162 also serve SIZEMAX, THICKMAX and SIZEMIN, whose values have cells of
// their own at 283 and 282. The unit must be paired with the value cell of the statement at hand.
inline constexpr int BRADIUSMAX_UNIT = 164;
inline constexpr int BRADIUSMIN = 161;
inline constexpr int BRADIUSMIN_UNIT = 162;
// ERRORCAPSCALE and LIMITCAPSCALE are the same cell. As the highest number it sets the node size:
// direct indexing needs slots 0 to 314.
inline constexpr int CAPSCALE = 314;
inline constexpr int CAPSHAPE = 159;
inline constexpr int CATEGORYORDER = 189;
inline constexpr int CLASS = 199;
inline constexpr int CLI = 46;
// One option is spread over several ranges: head 48, line parts 95 to 98, their thickness unit 70,
// fill 99 and 100, fill transparency 192. CLMATTRS mirrors it with 47, 89 to 92, 69, 93, 94 and
// 191. No fixed distance leads from one set to the other.
inline constexpr int CLIATTRS = 48;
inline constexpr int CLIATTRS_CLILINEATTRS = 95;
inline constexpr int CLIATTRS_CLILINEATTRS_COLOR = 96;
inline constexpr int CLIATTRS_CLILINEATTRS_THICKNESS = 97;
inline constexpr int CLIATTRS_CLILINEATTRS_THICKNESS_UNIT = 70;
inline constexpr int CLIATTRS_CLILINEATTRS_PATTERN = 98;
inline constexpr int CLIFILLATTRS = 99;
inline constexpr int CLIFILLATTRS_COLOR = 100;
inline constexpr int CLIFILLATTRS_TRANSPARENCY = 192;
// Cell 222 is also HEIGHT. HEIGHT_UNIT at 223 belongs to that reading only and must not be applied
// to a cap shape.
inline constexpr int CLIPCAPSHAPE = 222;
inline constexpr int CLM = 45;
inline constexpr int CLMATTRS = 47;
inline constexpr int CLMATTRS_CLMLINEATTRS = 89;
inline constexpr int CLMATTRS_CLMLINEATTRS_COLOR = 90;
inline constexpr int CLMATTRS_CLMLINEATTRS_THICKNESS = 91;
inline constexpr int CLMATTRS_CLMLINEATTRS_THICKNESS_UNIT = 69;
inline constexpr int CLMATTRS_CLMLINEATTRS_PATTERN = 92;
inline constexpr int CLMFILLATTRS = 93;
inline constexpr int CLMFILLATTRS_COLOR = 94;
inline constexpr int CLMFILLATTRS_TRANSPARENCY = 191;
inline constexpr int CLMTRANSPARENCY = 242;
inline constexpr int CLOSE = 172;
inline constexpr int CLUSTERAXIS = 262;
inline constexpr int CLUSTERWIDTH = 167;
inline constexpr int COLORMODEL = 243;
inline constexpr int COLORMODEL_LIST = 244;
// Here the suffix marks different cells, 291 and 285, whereas the DEGREE and DATALABELFITPOLICY
// forms share one cell each. Whether two forms are interchangeable has to be checked by number,
// not by name.
inline constexpr int COLORSTAT_HEATMAP = 291;
inline constexpr int COLORSTAT_BAR = 285;
inline constexpr int CONNECT = 126;
inline constexpr int CONNECTATTRS = 144;
inline constexpr int CONNECTATTRS_COLOR = 145;
inline constexpr int CONNECTATTRS_THICKNESS = 146;
inline constexpr int CONNECTATTRS_THICKNESS_UNIT = 148;
inline constexpr int CONNECTATTRS_PATTERN = 147;
inline constexpr int CONTRIBUTEOFFSETS = 255;
inline constexpr int CONTRIBUTEOFFSETS_LIST = 256;
inline constexpr int CURVELABEL = 26;
inline constexpr int CURVELABEL_DENSITY = 26;
// LABELATTRS is this same group under another name, and DATALABELATTRS at 111 to 116 with unit 132
// is likewise shared by TEXTATTRS and VALUEATTRS. Changing one declaration separates names that
// now reach the same stored values.
inline constexpr int CURVELABELATTRS = 117;
inline constexpr int CURVELABELATTRS_COLOR = 118;
inline constexpr int CURVELABELATTRS_SIZE = 119;
inline constexpr int CURVELABELATTRS_SIZE_UNIT = 133;
inline constexpr int CURVELABELATTRS_FAMILY = 120;
inline constexpr int CURVELABELATTRS_WEIGHT = 121;
inline constexpr int CURVELABELATTRS_STYLE = 122;
inline constexpr int CURVELABELLOC = 23;
inline constexpr int CURVELABELLOWER = 87;
inline constexpr int CURVELABELPOS = 24;
inline constexpr int CURVELABELPOS_LINEPARM = 24;
inline constexpr int CURVELABELUPPER = 88;
inline constexpr int DATALABEL = 18;
// The histogram form has its own cell, 224 instead of 18, but the flag number 2 is the same for
// both, so checking the flag does not tell which cell to read.
inline constexpr int DATALABEL_HISTOGRAM = 224;
inline constexpr int DATALABELATTRS = 111;
inline constexpr int DATALABELATTRS_COLOR = 112;
inline constexpr int DATALABELATTRS_SIZE = 113;
inline constexpr int DATALABELATTRS_SIZE_UNIT = 132;
inline constexpr int DATALABELATTRS_FAMILY = 114;
inline constexpr int DATALABELATTRS_WEIGHT = 115;
inline constexpr int DATALABELATTRS_STYLE = 116;
inline constexpr int DATALABELFITPOLICY_VBAR = 221;
inline constexpr int DATALABELFITPOLICY_HBAR = 221;
inline constexpr int DATALABELFITPOLICY_VBARBASIC = 221;
inline constexpr int DATALABELFORMAT = 279;
inline constexpr int DATALABELPOS = 128;
inline constexpr int DATALABELPOS_H = 128;
inline constexpr int DATALABELPOS_V = 128;
inline constexpr int DATASKIN = 170;
inline constexpr int DEGREE_LOESS = 37;
inline constexpr int DEGREE_REG = 37;
inline constexpr int DEGREE_PBSPLINE = 37;
inline constexpr int DISCRETEOFFSET = 129;
inline constexpr int DISCRETETHICKNESS = 309;
inline constexpr int DISPLAYBASELINE = 308;
inline constexpr int DISPLAYSTATS = 310;
inline constexpr int DRAWORDER = 288;
inline constexpr int DROPTO = 4;
inline constexpr int ERRORBARATTRS = 82;
inline constexpr int ERRORBARATTRS_COLOR = 83;
inline constexpr int ERRORBARATTRS_THICKNESS = 84;
inline constexpr int ERRORBARATTRS_THICKNESS_UNIT = 86;
inline constexpr int ERRORBARATTRS_PATTERN = 85;
inline constexpr int ERRORCAPSCALE = 314;
// Head 55, colour 35 and transparency 190 are in three separate places. The CLM and CLI fills have
// their own transparency cells, 191 and 192, so a value in 190 is not theirs; TRANSPARENCY at 29
// and CLMTRANSPARENCY at 242 are two more cells.
inline constexpr int FILLATTRS = 55;
inline constexpr int FILLATTRS_COLOR = 35;
inline constexpr int FILLATTRS_TRANSPARENCY = 190;
inline constexpr int FILLENDCOLOR = 307;
inline constexpr int FILLPATTERNATTRS = 311;
inline constexpr int FILLPATTERNATTRS_COLOR = 312;
inline constexpr int FILLPATTERNATTRS_PATTERN = 313;
inline constexpr int FILLTYPE_BLOCK = 200;
inline constexpr int FILLTYPE = 265;
inline constexpr int FINALBARATTRS = 184;
inline constexpr int FINALBARATTRS_COLOR = 185;
inline constexpr int FINALBARTICKVALUE = 188;
inline constexpr int FREQ = 43;
inline constexpr int GROUP = 17;
inline constexpr int GROUPDISPLAY = 165;
inline constexpr int GROUPDISPLAY_BAR = 165;
inline constexpr int GROUPLC = 266;
inline constexpr int GROUPLP = 267;
inline constexpr int GROUPMC = 268;
inline constexpr int GROUPMS = 269;
inline constexpr int GROUPORDER = 166;
inline constexpr int HEIGHT = 222;
inline constexpr int HEIGHT_UNIT = 223;
inline constexpr int HIGHCAP = 175;
inline constexpr int HIGHLABEL = 173;
inline constexpr int INITIALBARATTRS = 182;
inline constexpr int INITIALBARATTRS_COLOR = 183;
inline constexpr int INITIALBARTICKVALUE = 187;
inline constexpr int INITIALBARVALUE = 186;
inline constexpr int INTBOXWIDTH = 214;
inline constexpr int INTBOXWIDTH_UNIT = 215;
inline constexpr int INTERPOLATION = 41;
inline constexpr int INTERVALBARWIDTH = 178;
inline constexpr int INTERVALBARWIDTH_UNIT = 67;
inline constexpr int JITTERWIDTH = 264;
inline constexpr int JUSTIFY = 25;
inline constexpr int LABEL_BLOCK = 196;
inline constexpr int LABEL_REFLINE = 31;
inline constexpr int LABEL_REFLINE_LIST = 32;
inline constexpr int LABEL_DROPLINE = 12;
inline constexpr int LABEL_POLYGON = 231;
inline constexpr int LABELATTRS = 117;
inline constexpr int LABELATTRS_COLOR = 118;
inline constexpr int LABELATTRS_SIZE = 119;
inline constexpr int LABELATTRS_SIZE_UNIT = 133;
inline constexpr int LABELATTRS_FAMILY = 120;
inline constexpr int LABELATTRS_WEIGHT = 121;
inline constexpr int LABELATTRS_STYLE = 122;
inline constexpr int LABELLOC_REFLINE = 23;
inline constexpr int LABELLOC_POLYGON = 229;
inline constexpr int LABELPOS_REFLINE = 24;
inline constexpr int LABELPOS_POLYGON = 228;
inline constexpr int LABELPOS_BLOCK = 204;
inline constexpr int LCATTRID = 295;
inline constexpr int LEGENDLABEL = 10;
inline constexpr int LIMITATTRS = 82;
inline constexpr int LIMITATTRS_COLOR = 83;
inline constexpr int LIMITATTRS_THICKNESS = 84;
inline constexpr int LIMITATTRS_THICKNESS_UNIT = 86;
inline constexpr int LIMITATTRS_PATTERN = 85;
inline constexpr int LIMITCAPSCALE = 314;
inline constexpr int LIMITLOWER = 169;
inline constexpr int LIMITS = 64;
inline constexpr int LIMITSTAT = 65;
inline constexpr int LIMITUPPER = 168;
// The group is head 54, colour 14, pattern 15, thickness 16 and unit 68. OUTLINEATTRS_HEATMAP has
// the same five numbers, while the plain OUTLINEATTRS is 208 with 210 to 212 and has no pattern
// cell, so the two outline forms cannot stand in for each other.
inline constexpr int LINEATTRS = 54;
inline constexpr int LINEATTRS_COLOR = 14;
inline constexpr int LINEATTRS_THICKNESS = 16;
inline constexpr int LINEATTRS_THICKNESS_UNIT = 68;
inline constexpr int LINEATTRS_PATTERN = 15;
inline constexpr int LOWCAP = 176;
inline constexpr int LOWLABEL = 174;
inline constexpr int LPATTRID = 296;
inline constexpr int MARKERATTRS = 53;
inline constexpr int MARKERATTRS_COLOR = 11;
inline constexpr int MARKERATTRS_SYMBOL = 12;
inline constexpr int MARKERATTRS_SIZE = 13;
// One unit cell serves three sizes: this one, MARKERCHARATTRS_SIZE at 73 and INTERVALBARWIDTH at
// 178. The number 67 alone does not tell which value the unit belongs to.
inline constexpr int MARKERATTRS_SIZE_UNIT = 67;
inline constexpr int MARKERCHAR = 27;
inline constexpr int MARKERCHARATTRS = 76;
inline constexpr int MARKERCHARATTRS_COLOR = 71;
inline constexpr int MARKERCHARATTRS_FAMILY = 72;
inline constexpr int MARKERCHARATTRS_SIZE = 73;
inline constexpr int MARKERCHARATTRS_SIZE_UNIT = 67;
inline constexpr int MARKERCHARATTRS_WEIGHT = 74;
inline constexpr int MARKERCHARATTRS_STYLE = 75;
inline constexpr int MARKERFILLATTRS = 207;
inline constexpr int MARKERFILLATTRS_COLOR = 209;
inline constexpr int MARKEROUTLINEATTRS = 208;
inline constexpr int MARKEROUTLINEATTRS_COLOR = 210;
inline constexpr int MARKEROUTLINEATTRS_THICKNESS = 211;
inline constexpr int MARKEROUTLINEATTRS_THICKNESS_UNIT = 212;
inline constexpr int MAXPOINTS = 42;
inline constexpr int MCATTRID = 293;
inline constexpr int MEANATTRS = 134;
inline constexpr int MEANATTRS_COLOR = 135;
inline constexpr int MEANATTRS_SYMBOL = 136;
inline constexpr int MEANATTRS_SIZE = 137;
inline constexpr int MEANATTRS_SIZE_UNIT = 138;
inline constexpr int MEDIANATTRS = 149;
inline constexpr int MEDIANATTRS_COLOR = 150;
inline constexpr int MEDIANATTRS_THICKNESS = 151;
inline constexpr int MEDIANATTRS_THICKNESS_UNIT = 153;
inline constexpr int MEDIANATTRS_PATTERN = 152;
inline constexpr int MODELNAME = 52;
inline constexpr int MSATTRID = 294;
inline constexpr int NAME = 9;
inline constexpr int NBINS = 123;
inline constexpr int NKNOTS = 44;
inline constexpr int NUMSTD = 66;
inline constexpr int NXBINS = 297;
inline constexpr int NYBINS = 300;
inline constexpr int OPEN = 171;
inline constexpr int OUTLIERATTRS = 139;
inline constexpr int OUTLIERATTRS_COLOR = 140;
inline constexpr int OUTLIERATTRS_SYMBOL = 141;
inline constexpr int OUTLIERATTRS_SIZE = 142;
inline constexpr int OUTLIERATTRS_SIZE_UNIT = 143;
inline constexpr int OUTLINEATTRS = 208;
inline constexpr int OUTLINEATTRS_COLOR = 210;
inline constexpr int OUTLINEATTRS_THICKNESS = 211;
inline constexpr int OUTLINEATTRS_THICKNESS_UNIT = 212;
inline constexpr int OUTLINEATTRS_HEATMAP = 54;
inline constexpr int OUTLINEATTRS_HEATMAP_COLOR = 14;
inline constexpr int OUTLINEATTRS_HEATMAP_THICKNESS = 16;
inline constexpr int OUTLINEATTRS_HEATMAP_THICKNESS_UNIT = 68;
inline constexpr int OUTLINEATTRS_HEATMAP_PATTERN = 15;
// Units follow five cells after the values, 245 to 249 with 250 to 254. BOTTOM closes that run and
// lacks the PAD_ prefix of the other sides, so a search for PAD_BOTTOM finds nothing in this
// namespace.
inline constexpr int PAD = 245;
inline constexpr int PAD_UNIT = 250;
inline constexpr int PAD_LEFT = 246;
inline constexpr int PAD_LEFT_UNIT = 251;
inline constexpr int PAD_RIGHT = 247;
inline constexpr int PAD_RIGHT_UNIT = 252;
inline constexpr int PAD_TOP = 248;
inline constexpr int PAD_TOP_UNIT = 253;
inline constexpr int BOTTOM = 249;
inline constexpr int BOTTOM_UNIT = 254;
inline constexpr int PERCENTILE = 49;
inline constexpr int POSITION_TEXT = 258;
inline constexpr int POSITION_BLOCK = 197;
inline constexpr int RATTRID = 292;
inline constexpr int REWEIGHT = 40;
inline constexpr int ROTATE = 232;
inline constexpr int ROTATE_VARIABLE = 233;
inline constexpr int ROTATELABEL = 234;
inline constexpr int SCALE_DENSITY = 56;
inline constexpr int SCALE_HISTOGRAM = 56;
inline constexpr int SEGLABELATTRS = 270;
inline constexpr int SEGLABELATTRS_COLOR = 271;
inline constexpr int SEGLABELATTRS_SIZE = 272;
inline constexpr int SEGLABELATTRS_SIZE_UNIT = 273;
inline constexpr int SEGLABELATTRS_FAMILY = 274;
inline constexpr int SEGLABELATTRS_WEIGHT = 275;
inline constexpr int SEGLABELATTRS_STYLE = 276;
inline constexpr int SEGLABELFITPOLICY = 277;
inline constexpr int SEGLABELFORMAT = 278;
inline constexpr int SEGPOINTS = 286;
inline constexpr int SIZEMAX = 283;
inline constexpr int SIZEMAX_UNIT = 164;
inline constexpr int SIZEMAXRESPONSE = 284;
inline constexpr int SIZEMIN = 282;
inline constexpr int SIZEMIN_UNIT = 162;
inline constexpr int SIZERESPONSE = 281;
inline constexpr int SMOOTH = 38;
inline constexpr int SPLITCHAR = 205;
inline constexpr int SPLITJUSTIFY = 206;
inline constexpr int SPLITPOLICY = 261;
inline constexpr int SPLITWIDTH = 259;
inline constexpr int STAT = 63;
inline constexpr int STAT_BARBASIC = 181;
inline constexpr int STAT_WATERFALL = 181;
inline constexpr int TEXTATTRS = 111;
inline constexpr int TEXTATTRS_COLOR = 112;
inline constexpr int TEXTATTRS_SIZE = 113;
inline constexpr int TEXTATTRS_SIZE_UNIT = 132;
inline constexpr int TEXTATTRS_FAMILY = 114;
inline constexpr int TEXTATTRS_WEIGHT = 115;
inline constexpr int TEXTATTRS_STYLE = 116;
inline constexpr int THICKMAX = 283;
inline constexpr int THICKMAX_UNIT = 164;
inline constexpr int THICKMAXRESP = 284;
inline constexpr int THICKRESP = 281;
// TIP is at 216, 220, 303 or 304 depending on the form, but all four NONE forms are flag 70.
// TIPFORMAT 217 and TIPLABEL 218 exist once, without variants.
inline constexpr int TIP = 216;
inline constexpr int TIP_HEATMAP = 303;
inline constexpr int TIP_BOX = 220;
inline constexpr int TIP_BARBASIC = 304;
inline constexpr int TIPFORMAT = 217;
inline constexpr int TIPLABEL = 218;
inline constexpr int TRANSPARENCY = 29;
// The TYPE names do not share a cell: 131 for the band, 177 for the high-low form and 36 for the
// ellipse. The density form takes four cells, 58 to 61, in the order weight, C, mu, sigma.
inline constexpr int TYPE_BAND = 131;
inline constexpr int TYPE_DENSITY_MU = 60;
inline constexpr int TYPE_DENSITY_SIGMA = 61;
inline constexpr int TYPE_DENSITY_C = 59;
inline constexpr int TYPE_DENSITY_WEIGHT = 58;
inline constexpr int TYPE_HIGHLOW = 177;
inline constexpr int TYPE_ELLIPSE = 36;
inline constexpr int URL = 62;
inline constexpr int VALUEATTRS = 111;
inline constexpr int VALUEATTRS_COLOR = 112;
inline constexpr int VALUEATTRS_SIZE = 113;
inline constexpr int VALUEATTRS_SIZE_UNIT = 132;
inline constexpr int VALUEATTRS_FAMILY = 114;
inline constexpr int VALUEATTRS_WEIGHT = 115;
inline constexpr int VALUEATTRS_STYLE = 116;
inline constexpr int VALUEFITPOLICY = 193;
inline constexpr int VALUEHALIGN = 194;
inline constexpr int VALUEVALIGN = 195;
inline constexpr int VCENTER = 260;
inline constexpr int WEIGHT = 39;
inline constexpr int WHISKERATTRS = 154;
inline constexpr int WHISKERATTRS_COLOR = 155;
inline constexpr int WHISKERATTRS_THICKNESS = 156;
inline constexpr int WHISKERATTRS_THICKNESS_UNIT = 158;
inline constexpr int WHISKERATTRS_PATTERN = 157;
inline constexpr int WHISKERPCT = 240;
inline constexpr int XBINSIZE = 299;
inline constexpr int XBINSTART = 298;
// By number the order is YERRORUPPER 19, YERRORLOWER 20, XERRORUPPER 21, XERRORLOWER 22: Y before
// X and upper before lower, unlike the order of the declarations. A loop over 19 to 22 must go by
// the numbers.
inline constexpr int XERRORLOWER = 22;
inline constexpr int XERRORUPPER = 21;
inline constexpr int XOFFSET = 226;
inline constexpr int XORIGIN = 80;
inline constexpr int XVALUES = 289;
inline constexpr int YBINSIZE = 302;
inline constexpr int YBINSTART = 301;
inline constexpr int YERRORLOWER = 20;
inline constexpr int YERRORUPPER = 19;
inline constexpr int YOFFSET = 227;
inline constexpr int YORIGIN = 81;
inline constexpr int YVALUES = 290;
}  // namespace cell
namespace flag {
// Bits 46 to 49 are outline, no outline, fill and no fill, and the CLMATTRS forms use the very
// same bits. CLIATTRS has its own four, 93 to 96, so bits 46 to 49 say nothing about CLI. BACKFILL
// is again bit 48.
inline constexpr int OUTLINE = 46;
inline constexpr int ABSSCALE = 80;
inline constexpr int BACKFILL = 48;
inline constexpr int BACKLIGHT = 76;
inline constexpr int BREAK = 53;
inline constexpr int CLI = 9;
inline constexpr int CLIATTRS_OUTLINE = 93;
inline constexpr int CLIATTRS_NOOUTLINE = 94;
inline constexpr int CLIATTRS_FILL = 95;
// The highest flag number in this header is 96, so flag storage indexed by these numbers has to
// cover at least 97 bits.
inline constexpr int CLIATTRS_NOFILL = 96;
inline constexpr int CLIP = 51;
inline constexpr int CLIPCAP = 71;
inline constexpr int CLM = 8;
inline constexpr int CLMATTRS_OUTLINE = 46;
inline constexpr int CLMATTRS_NOOUTLINE = 47;
inline constexpr int CLMATTRS_FILL = 48;
inline constexpr int CLMATTRS_NOFILL = 49;
inline constexpr int CURVELABEL = 3;
inline constexpr int CURVELABEL_DENSITY = 3;
// This flag is separate from the cell DATALABEL at 18, although the name is the same. CLM and CLI
// likewise have both a flag, 8 and 9, and a cell, 45 and 46.
inline constexpr int DATALABEL = 2;
inline constexpr int DATALABEL_HISTOGRAM = 2;
inline constexpr int DATALABEL_FLAG = 2;
inline constexpr int DISCRETEX = 85;
inline constexpr int DISCRETEY = 86;
inline constexpr int DISPLAYSTATS = 90;
inline constexpr int EXTENDMISSING = 17;
inline constexpr int EXTREME = 36;
inline constexpr int FILL = 48;
inline constexpr int FILLEDOUTLINEDMARKERS = 64;
inline constexpr int FILLPATTERN = 91;
// Bit 92 is separate from JITTER and JITTER_SCATTER, which share 65. A test of bit 65 alone says
// nothing about the uniform form.
inline constexpr int JITTER_SCATTER_UNIFORM = 92;
inline constexpr int JITTER_SCATTER = 65;
inline constexpr int JITTER = 65;
inline constexpr int LABEL_BLOCK = 15;
inline constexpr int LABEL_REFLINE = 3;
inline constexpr int LABEL_POLYGON = 3;
inline constexpr int LABELFAR = 39;
inline constexpr int LABELSTRIP = 69;
inline constexpr int MARKERS = 1;
inline constexpr int MISSING = 38;
inline constexpr int NOARROWHEADS = 30;
inline constexpr int NOCAPS = 40;
// Bit 27 is both NOCLIP and NOEXTEND, while CLIP is bit 51. The keyword of the statement decides
// which of the two names applies.
inline constexpr int NOCLIP = 27;
inline constexpr int NOERRORCAPS = 68;
inline constexpr int NOEXTEND = 27;
inline constexpr int NOFILL = 49;
inline constexpr int NOLABEL = 16;
// The three bits are independent, 58 for the fit, 59 for CLM and 60 for CLI, so each can be set
// without the others.
inline constexpr int NOLEGCLI = 60;
inline constexpr int NOLEGCLM = 59;
inline constexpr int NOLEGFIT = 58;
inline constexpr int NOLIMITCAPS = 68;
inline constexpr int NOMARKERS = 26;
inline constexpr int NOMEAN = 43;
inline constexpr int NOMEDIAN = 45;
inline constexpr int NOMISSINGCLASS = 25;
inline constexpr int NOMISSINGCOLOR = 25;
inline constexpr int NOMISSINGGROUP = 25;
inline constexpr int NOOUTLIERS = 54;
inline constexpr int NOOUTLINE = 47;
inline constexpr int NOSTATLABEL = 33;
inline constexpr int NOTCHES = 35;
inline constexpr int NOVALUES = 14;
inline constexpr int NOZEROBARS = 87;
inline constexpr int PROPORTIONAL = 89;
inline constexpr int SEGLABEL = 79;
inline constexpr int SHOWBINS = 41;
inline constexpr int SHOWXBINS = 81;
inline constexpr int SHOWYBINS = 82;
inline constexpr int SMOOTHCONNECT = 44;
inline constexpr int SPLITCHARNODROP = 57;
inline constexpr int SPREAD = 37;
inline constexpr int STATLABEL = 78;
inline constexpr int STRIP = 69;
inline constexpr int TIP_NONE = 70;
inline constexpr int TIP_HEATMAP_NONE = 70;
inline constexpr int TIP_BOX_NONE = 70;
inline constexpr int TIP_BARBASIC_NONE = 70;
inline constexpr int KERNEL = 42;
inline constexpr int VALUES = 13;
// Must stay 18, and Y2AXIS 19: getAxisTableInfo tests these bits on the state as bare literals to
// choose axis code 2, from which parseAxisTable derives the secondary axis and the default side.
inline constexpr int X2AXIS = 18;
inline constexpr int XENDLABELS = 83;
inline constexpr int Y2AXIS = 19;
inline constexpr int YENDLABELS = 84;
}  // namespace flag
}  // namespace plot


}  // namespace qvplot::cells
