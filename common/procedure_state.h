// The record of one graph-procedure run and its data extents. Both live in the procedure entry's
// frame for the whole run, are zeroed before the step is parsed, and are handed by pointer to the
// translators, shared utilities, annotation code and statistics. One layout serves QVPLOT and
// QVPANEL: fields that only one procedure uses stay zero in the other.
#pragma once
#include <cstdint>

#include "zor/data.h"
#include "zor/forward.h"
#include "zor/kx.h"
#include "zor/layout.h"
#include "zor/parse.h"
#include "zor/records.h"

namespace zor {

// Axis type codes of axisTypeX .. axisTypeY2.
inline constexpr int32_t kAxisTypeUnset = 0;
inline constexpr int32_t kAxisTypeLinear = 22;
inline constexpr int32_t kAxisTypeLog = 23;
inline constexpr int32_t kAxisTypeTime = 24;
inline constexpr int32_t kAxisTypeDiscrete = 25;

// uniformGroupMode.
inline constexpr int32_t kUniformGroupNone = 0;
inline constexpr int32_t kUniformGroupValues = 1;   // UNIFORM= with a group part
inline constexpr int32_t kUniformGroupFitMarkers = 2;  // a fit statement with markers became primary

// catOrder: 1 to 3 from an axis DISCRETEORDER=, 4 and 5 from a plot's CATEGORYORDER=.
inline constexpr int32_t kCatOrderDefault = 0;
inline constexpr int32_t kCatOrderData = 1;
inline constexpr int32_t kCatOrderFormatted = 2;
inline constexpr int32_t kCatOrderUnformatted = 3;
inline constexpr int32_t kCatOrderRespAsc = 4;
inline constexpr int32_t kCatOrderRespDesc = 5;

// catOrderAxis: the axis that carries catOrder.
inline constexpr int32_t kCatOrderAxisNone = 0;
inline constexpr int32_t kCatOrderAxisX = 1;
inline constexpr int32_t kCatOrderAxisY = 2;
inline constexpr int32_t kCatOrderAxisX2 = 3;
inline constexpr int32_t kCatOrderAxisY2 = 4;

// groupDisplay (GROUPDISPLAY=).
inline constexpr int32_t kGroupDisplayStack = 1;
inline constexpr int32_t kGroupDisplayCluster = 2;
inline constexpr int32_t kGroupDisplayOverlay = 3;

// groupOrder (GROUPORDER=).
inline constexpr int32_t kGroupOrderData = 1;
inline constexpr int32_t kGroupOrderAscending = 2;
inline constexpr int32_t kGroupOrderDescending = 3;
inline constexpr int32_t kGroupOrderReverseData = 4;

// pctLevel (PCTLEVEL=); 1 is the default.
inline constexpr int32_t kPctLevelGraph = 1;
inline constexpr int32_t kPctLevelBy = 2;
inline constexpr int32_t kPctLevelCell = 3;  // QVPANEL
inline constexpr int32_t kPctLevelGroup = 4;

// subpixelMode.
inline constexpr int32_t kSubpixelNone = 0;
inline constexpr int32_t kSubpixelPreferred = 1;  // a plot prefers sub-pixel rendering
inline constexpr int32_t kSubpixelRequested = 2;  // the output settings or SUBPIXEL ask for it
inline constexpr int32_t kSubpixelFirstScatter = -1;  // set by the first-scatter check

// catPlotKinds entries.
inline constexpr int32_t kCatPlotBar = 1;
inline constexpr int32_t kCatPlotLine = 2;
inline constexpr int32_t kCatPlotDot = 3;
inline constexpr int32_t kCatPlotOther = 4;

// catResponseAxis entries and axisTableColAxis / axisTableRowAxis.
inline constexpr int32_t kResponseAxisPrimary = 1;
inline constexpr int32_t kResponseAxisSecondary = 2;

// Values of legendRegistry: whether the named plot has a group variable.
inline constexpr const char kLegendGroup[] = "<Group>";
inline constexpr const char kLegendEmpty[] = "<Empty>";

// Flags the drivers add to the statement-flag copy stmtFlags (numbering of StatementFlags).
inline constexpr int kFlagUniformScaling = 7;      // HISTOGRAM, DENSITY, ELLIPSE: uniform scaling across BY groups
inline constexpr int kFlagForceGrid = 17;          // Y-axis statement of a step with a DOT statement
inline constexpr int kFlagManyVbarVline = 34;      // VBAR, VLINE: more than one VBAR/VLINE statement
inline constexpr int kFlagAxisOffsets = 32;         // QVPANEL axes: offsets from the _offsetmin_/_offsetmax_ dynamics
inline constexpr int kFlagIntegerResponse = 40;    // axis statements on the response side
inline constexpr int kFlagHiddenHistogram = 52;    // DENSITY needs the hidden histogram
inline constexpr int kFlagReverseToggled = 54;     // category axis statement of horizontal charts
inline constexpr int kFlagNameLiterals = 55;       // every statement: names are written as name literals
inline constexpr int kFlagAttrCycling = 56;        // every statement: attribute cycling in effect
inline constexpr int kFlagManyHistograms = 62;     // HISTOGRAM, DENSITY: more than one histogram, or DENSITY with HISTOGRAM
inline constexpr int kFlagAxisTableOutside = 66;   // axis statements: an axis table outside the plot area
// The driver clears flags 0 to 63 of the copy after the dispatch pass.
inline constexpr int kFlagsClearedAfterDispatch = 64;

// Format name of the first variable placed on an axis: 16-bit length and 256 characters.
struct AxisFormatName {
    int16_t length;
    char text[256];
};
ZOR_CHECK_SIZE(AxisFormatName, 258);

// Per-axis orders differ between groups of fields: axisFormat*, reverse*, refValues* and
// axisOptStream* run X, Y, X2, Y2; axisType* and axisTimeKind* run X, X2, Y, Y2;
// axisLogBase* runs Y, Y2, X, X2. Integers are 32-bit; map and list fields are "collection"
// objects, NULL until their creator runs; text fields are host text handles.
struct ProcedureState {
    // +0 the DATA= data set (PROC cell 1); QVPANEL replaces it by its sorted work data set
    DataSet* inputDataSet;
    // +8 copy of the `StatementFlags` of the statement being translated, plus the flags the
    // drivers add (kFlag* above)
    StatementFlags stmtFlags;
    // +40 axis type code of X: 0 unset, 22 linear, 23 log, 24 time, 25 discrete
    int32_t axisTypeX;
    // +44 same for X2
    int32_t axisTypeX2;
    // +48 same for Y
    int32_t axisTypeY;
    // +52 same for Y2
    int32_t axisTypeY2;
    // +56 map: variable name -> `ColumnUsage` of every variable used in a role
    KxObject* columnUsage;
    // +64 list: variable numbers registered as data columns, in column order
    KxObject* columnVarNums;
    // +72 the "qmt"/"data" object that collects the prepared columns
    KxObject* dataObject;
    // +80 map: plot NAME= -> "<Group>" or "<Empty>" (whether the plot has a group variable)
    KxObject* legendRegistry;
    // +88 the "qmt"/"string_manager" used with `qmtgstr`
    KxObject* stringManager;
    // +96 host variable-transfer handle for row reading
    TransferList* varGetHandle;
    // +104 type of the GROUP=/COLORGROUP= variable (1 numeric, 2 character)
    int32_t groupVarType;
    // +108 0 none; 1 group values must be uniform across BY groups (UNIFORM= with a group part); 2
    // a fit statement with markers became primary
    int32_t uniformGroupMode;
    // +112 text: label (or name) of the group variable, used as legend title
    TextHandle groupLabel;
    // +120 text: label of the COLORRESPONSE= variable (0 when it has none)
    TextHandle colorResponseLabel;
    // +128 list: QVPLOT: created by the driver and filled by the translators; QVPANEL: the PANELBY
    // class variables
    KxObject* classVars;
    // +136 text: name of the GROUP=/COLORGROUP= variable
    TextHandle groupVarName;
    // +144 text: name of the COLORRESPONSE= variable
    TextHandle colorResponseName;
    // +152 variable number of the group variable of the category plots (0 none)
    int32_t groupVarNum;
    uint8_t pad156[4];
    // +160 list: per summarised category statement: its response variable number
    KxObject* catResponseVars;
    // +168 the category variable of the summarised category plots (all must agree)
    int32_t catVarNum;
    // +172 category variable of parameter and basic bar charts
    int32_t catVarNumParm;
    // +176 WEIGHT= variable number
    int32_t weightVarNum;
    uint8_t pad180[4];
    // +184 list: per summarised category statement: its statistic code
    KxObject* catStatCodes;
    // +192 list: URL= variables to carry into the summary data
    KxObject* urlVars;
    // +200 QVPANEL only: missing class values are shown
    int32_t panelMissingClass;
    // +204 a category statement includes missing category values
    int32_t catIncludeMissing;
    // +208 category order: 0 default; 1 to 3 from an axis DISCRETEORDER= (DATA, FORMATTED,
    // UNFORMATTED); 4 RESPASC, 5 RESPDESC from a plot's CATEGORYORDER=
    int32_t catOrder;
    // +212 FREQ= variable number
    int32_t freqVarNum;
    // +216 list: QVPANEL only: per BY group, its split data tables
    KxObject* panelSplitData;
    // +224 list: QVPANEL only: panels per graph
    KxObject* cellsPerGraph;
    // +232 QVPANEL only: the order of the sorted class data: key count and key array
    SortInfo sortInfo;
    // +256 map: QVPANEL only: distinct values of the lattice column variable
    KxObject* latticeColValues;
    // +264 map: QVPANEL only: same for the row variable
    KxObject* latticeRowValues;
    // +272 result of `checkAutoCycle` (0 to 9)
    int32_t autoCycleCode;
    // +276 running index of the "GraphData%d" style names; set to 1 with `autoCycleCode`
    int32_t styleIndex;
    // +280 list: distinct numeric category values over all BY groups
    KxObject* catValuesNum;
    // +288 list: character category values over all BY groups, as counted texts: with a category
    // format the first raw value met for each distinct formatted value, without one the distinct
    // raw values
    KxObject* catValuesChar;
    // +296 text: name of the category variable
    TextHandle catVarName;
    // +304 type (1 numeric, 2 character) of a category statement's first variable; picks the
    // ascending sort option of box-plot category axes
    int32_t primaryXType;
    // +308 width of the category format (0 default)
    int32_t catFormatWidth;
    // +312 decimals of the category format
    int32_t catFormatDecimals;
    uint8_t pad316[4];
    // +320 host format handle of the category variable
    HostFormat* catFormat;
    // +328 16-bit length and 256 characters: format name of the first variable placed on X
    AxisFormatName axisFormatX;
    // +586 same for Y
    AxisFormatName axisFormatY;
    // +844 same for X2
    AxisFormatName axisFormatX2;
    // +1102 same for Y2
    AxisFormatName axisFormatY2;
    // +1360 date/time class of X's format (isDateTime)
    int32_t axisTimeKindX;
    // +1364 same X2
    int32_t axisTimeKindX2;
    // +1368 same Y
    int32_t axisTimeKindY;
    // +1372 same Y2
    int32_t axisTimeKindY2;
    // +1376 axis that carries `catOrder`: 1 X, 2 Y, 3 X2, 4 Y2; 0 none
    int32_t catOrderAxis;
    uint8_t pad1380[4];
    // +1384 map: unique-name registry of defaultName and the uniform map writer
    KxObject* nameRegistry;
    // +1392 list: per summarised category statement: its `LimitsSpec` or NULL
    KxObject* catLimits;
    // +1400 list: per summarised category statement: response axis (1 primary, 2 secondary)
    KxObject* catResponseAxis;
    // +1408 ALPHA= of the last limits request
    double limitsAlpha;
    // +1416 list: QVPANEL only: variable numbers of the class-format index columns
    KxObject* classFmtIndexVars;
    // +1424 QVPANEL only: the output manager
    KxObject* outputManager;
    // +1432 list: per summarised category statement: 0/1 from its statement flag 33
    KxObject* catLabelFlags;
    // +1440 list: DATALABEL= variables to carry into the summary data
    KxObject* dataLabelVars;
    // +1448 list: REFLINE value variables to carry
    KxObject* reflineVars;
    // +1456 list: REFLINE label variables to carry
    KxObject* reflineLabelVars;
    // +1464 list: TIP= variables to carry
    KxObject* tipVars;
    // +1472 list: axis-table variables to carry
    KxObject* axisTableVars;
    // +1480 text: name of the response variable of the first statistic used for response ordering
    TextHandle sortStatVarName;
    // +1488 text: name of the first statistic column used for response ordering
    TextHandle sortStatColumn;
    // +1496 its statistic code
    int32_t sortStatCode;
    // +1500 histogram bin request
    int32_t binOption;
    // +1504 map: range attribute-map references: key = the colour-response variable's name in
    // upper case, as the translator wrote it; value = the attribute-variable name the translator
    // wrote into the plot statement (the RATTRID= value, an underscore and that name)
    KxObject* rangeAttrRefs;
    // +1512 map: colour-response variable -> generated "__ATTRVAR%d__" name
    KxObject* colorRespAttrVars;
    // +1520 map: discrete attribute-map references: key = the plot variable's name in upper case,
    // as the translator wrote it (it may also be an expression that begins "eval(sort("); value =
    // the attribute-variable name the translator wrote into the plot statement (the ATTRID= value,
    // an underscore and that name)
    KxObject* discreteAttrRefs;
    // +1528 map: group or colour-group variable -> generated "__ATTRVAR%d__" name
    KxObject* groupAttrVars;
    // +1536 map: group or colour-group variable -> its name: the columns whose distinct values the
    // BY-group pre-pass collects
    KxObject* uniformClassVars;
    // +1544 map: class column name -> list of its distinct formatted values (counted texts, in the
    // order first met)
    KxObject* uniformClassValues;
    // +1552 counter of the generated names of `groupAttrVars`
    int32_t attrVarCounter;
    // +1556 counter of the generated names of `colorRespAttrVars`
    int32_t colorRespAttrCounter;
    // +1560 the DATTRMAP= data set is usable (has ID and VALUE)
    int32_t hasDiscreteAttrMap;
    // +1564 the RATTRMAP= data set is usable (has ID and MIN)
    int32_t hasRangeAttrMap;
    // +1568 GROUPORDER=
    int32_t groupOrder;
    // +1572 the QVPLOT fit translator's: GROUP= variable number of the first grouped fit
    // statement of the run, 0 until then
    int32_t fitAttrCounter;
    // +1576 QVPANEL only: GROUP= variable of the first grouped fit statement, 0 until one is
    // translated
    int32_t fitGroupVarNum;
    uint8_t pad1580[4];
    // +1584 map: set of the ID values of the DATTRMAP= data set
    KxObject* discreteAttrIds;
    // +1592 map: set of the ID values of the RATTRMAP= data set
    KxObject* rangeAttrIds;
    // +1600 GROUPDISPLAY= (1 STACK, 2 CLUSTER, 3 OVERLAY)
    int32_t groupDisplay;
    uint8_t pad1604[4];
    // +1608 text: text written for missing class and group values
    TextHandle missingText;
    // +1616 PCTLEVEL= (1 GRAPH, 2 BY, 3 CELL in QVPANEL, 4 GROUP; default 1)
    int32_t pctLevel;
    // +1620 decimals of percent values (PCTNDEC= or computed, 1 to 4)
    int32_t pctDecimals;
    // +1624 PCTNDEC= was given with a value of 0 or more
    int32_t pctDecimalsGiven;
    uint8_t pad1628[4];
    // +1632 map: set of group-variable names (NULL in QVPLOT)
    KxObject* groupVarSet;
    // +1640 list: QVPANEL only: INSET variables to carry
    KxObject* insetVars;
    // +1648 0 none; 1 a plot prefers sub-pixel rendering; 2 the output settings or SUBPIXEL ask
    // for it; -1 set by the first-scatter check
    int32_t subpixelMode;
    // +1652 a later SCATTER/SERIES followed the first one
    int32_t laterScatterSeen;
    // +1656 X variable number of the first SCATTER/SERIES
    int32_t firstScatterXVar;
    // +1660 its Y variable number
    int32_t firstScatterYVar;
    // +1664 text: category variable name of the X axis for axis tables
    TextHandle axisTableColCat;
    // +1672 text: same for the Y axis
    TextHandle axisTableRowCat;
    // +1680 axis of that X category (1 primary, 2 secondary)
    int32_t axisTableColAxis;
    // +1684 same for Y
    int32_t axisTableRowAxis;
    // +1688 map: QVPANEL only: PANELBY sort options
    KxObject* panelSortOptions;
    // +1696 QVPANEL only: PANELBY sort mode
    int32_t panelSortMode;
    // +1700 QVPANEL only: X variable of the primary plot
    int32_t primaryXVar;
    // +1704 QVPANEL only: Y variable of the primary plot
    int32_t primaryYVar;
    uint8_t pad1708[4];
    // +1712 text: name of the last statistic column made for a response
    TextHandle lastStatColumn;
    // +1720 longest axis label on the X side (XAXIS/X2AXIS LABEL=, axis-table labels)
    int32_t maxLabelLenX;
    // +1724 same for the Y side
    int32_t maxLabelLenY;
    // +1728 variable whose value filters the roles
    int32_t filterVarNum;
    // +1732 COLORBANDS=ODD or EVEN on an X-side axis statement
    int32_t colorBandsX;
    // +1736 same for the Y side
    int32_t colorBandsY;
    // +1740 reverse toggle of X
    int32_t reverseX;
    // +1744 same Y
    int32_t reverseY;
    // +1748 same X2
    int32_t reverseX2;
    // +1752 same Y2
    int32_t reverseY2;
    uint8_t pad1756[4];
    // +1760 QVPLOT only: temporary stream that held X default axis options
    KxObject* axisOptStreamX;
    // +1768 same Y
    KxObject* axisOptStreamY;
    // +1776 same X2
    KxObject* axisOptStreamX2;
    // +1784 same Y2
    KxObject* axisOptStreamY2;
    // +1792 list: numeric reference values on X (REFLINE, DROPLINE) for the axis extents
    KxObject* refValuesX;
    // +1800 list: same on Y
    KxObject* refValuesY;
    // +1808 list: same on X2
    KxObject* refValuesX2;
    // +1816 list: same on Y2
    KxObject* refValuesY2;
    // +1824 list: per summarised category statement: 1 bar, 2 line, 3 dot, 4 other
    KxObject* catPlotKinds;
    // +1832 list: DROPLINE variables to carry
    KxObject* droplineVars;
    // +1840 smallest BASELINEINTERCEPT= of non-stacked bar statements
    double baseline;
    // +1848 `baseline` given
    int32_t baselineSet;
    uint8_t pad1852[4];
    // +1856 QVPLOT only: same for statements on the secondary response axis
    double baseline2;
    // +1864 QVPLOT only: `baseline2` given
    int32_t baseline2Set;
    uint8_t pad1868[4];
    // +1872 map: colour-response plot NAME= -> colour-response variable label
    KxObject* colorRespRegistry;
    // +1880 a grouped parameter bar chart stacks its groups
    int32_t stackedBarParm;
    uint8_t pad1884[4];
    // +1888 list: variable pairs of parameter and basic bar charts
    KxObject* barParmCatVars;
    // +1896 list: per BY group: map category value -> sort statistic
    KxObject* catSortMaps;
    // +1904 QVPANEL only: a heat map asks for two-dimensional binning
    int32_t bin2D;
    // +1908 a HEATMAP statement is present
    int32_t hasHeatMap;
    // +1912 log base code of the Y axis
    int32_t axisLogBaseY;
    // +1916 same Y2
    int32_t axisLogBaseY2;
    // +1920 same X
    int32_t axisLogBaseX;
    // +1924 same X2
    int32_t axisLogBaseX2;
    // +1928 a VBOX or HBOX statement became the primary plot
    int32_t hasBoxPlot;
    // +1932 information item 159 of the input data set
    int32_t dataSetInfo159;
    // +1936 always zero; keeps the record at its 2296 bytes
    uint8_t reserved1936[360];
};
ZOR_CHECK_SIZE(ProcedureState, 2296);
ZOR_CHECK_OFFSET(ProcedureState, inputDataSet, 0);
ZOR_CHECK_OFFSET(ProcedureState, stmtFlags, 8);
ZOR_CHECK_OFFSET(ProcedureState, axisTypeX, 40);
ZOR_CHECK_OFFSET(ProcedureState, axisTypeX2, 44);
ZOR_CHECK_OFFSET(ProcedureState, axisTypeY, 48);
ZOR_CHECK_OFFSET(ProcedureState, axisTypeY2, 52);
ZOR_CHECK_OFFSET(ProcedureState, columnUsage, 56);
ZOR_CHECK_OFFSET(ProcedureState, columnVarNums, 64);
ZOR_CHECK_OFFSET(ProcedureState, dataObject, 72);
ZOR_CHECK_OFFSET(ProcedureState, legendRegistry, 80);
ZOR_CHECK_OFFSET(ProcedureState, stringManager, 88);
ZOR_CHECK_OFFSET(ProcedureState, varGetHandle, 96);
ZOR_CHECK_OFFSET(ProcedureState, groupVarType, 104);
ZOR_CHECK_OFFSET(ProcedureState, uniformGroupMode, 108);
ZOR_CHECK_OFFSET(ProcedureState, groupLabel, 112);
ZOR_CHECK_OFFSET(ProcedureState, colorResponseLabel, 120);
ZOR_CHECK_OFFSET(ProcedureState, classVars, 128);
ZOR_CHECK_OFFSET(ProcedureState, groupVarName, 136);
ZOR_CHECK_OFFSET(ProcedureState, colorResponseName, 144);
ZOR_CHECK_OFFSET(ProcedureState, groupVarNum, 152);
ZOR_CHECK_OFFSET(ProcedureState, catResponseVars, 160);
ZOR_CHECK_OFFSET(ProcedureState, catVarNum, 168);
ZOR_CHECK_OFFSET(ProcedureState, catVarNumParm, 172);
ZOR_CHECK_OFFSET(ProcedureState, weightVarNum, 176);
ZOR_CHECK_OFFSET(ProcedureState, catStatCodes, 184);
ZOR_CHECK_OFFSET(ProcedureState, urlVars, 192);
ZOR_CHECK_OFFSET(ProcedureState, panelMissingClass, 200);
ZOR_CHECK_OFFSET(ProcedureState, catIncludeMissing, 204);
ZOR_CHECK_OFFSET(ProcedureState, catOrder, 208);
ZOR_CHECK_OFFSET(ProcedureState, freqVarNum, 212);
ZOR_CHECK_OFFSET(ProcedureState, panelSplitData, 216);
ZOR_CHECK_OFFSET(ProcedureState, cellsPerGraph, 224);
ZOR_CHECK_OFFSET(ProcedureState, sortInfo, 232);
ZOR_CHECK_OFFSET(ProcedureState, latticeColValues, 256);
ZOR_CHECK_OFFSET(ProcedureState, latticeRowValues, 264);
ZOR_CHECK_OFFSET(ProcedureState, autoCycleCode, 272);
ZOR_CHECK_OFFSET(ProcedureState, styleIndex, 276);
ZOR_CHECK_OFFSET(ProcedureState, catValuesNum, 280);
ZOR_CHECK_OFFSET(ProcedureState, catValuesChar, 288);
ZOR_CHECK_OFFSET(ProcedureState, catVarName, 296);
ZOR_CHECK_OFFSET(ProcedureState, primaryXType, 304);
ZOR_CHECK_OFFSET(ProcedureState, catFormatWidth, 308);
ZOR_CHECK_OFFSET(ProcedureState, catFormatDecimals, 312);
ZOR_CHECK_OFFSET(ProcedureState, catFormat, 320);
ZOR_CHECK_OFFSET(ProcedureState, axisFormatX, 328);
ZOR_CHECK_OFFSET(ProcedureState, axisFormatY, 586);
ZOR_CHECK_OFFSET(ProcedureState, axisFormatX2, 844);
ZOR_CHECK_OFFSET(ProcedureState, axisFormatY2, 1102);
ZOR_CHECK_OFFSET(ProcedureState, axisTimeKindX, 1360);
ZOR_CHECK_OFFSET(ProcedureState, axisTimeKindX2, 1364);
ZOR_CHECK_OFFSET(ProcedureState, axisTimeKindY, 1368);
ZOR_CHECK_OFFSET(ProcedureState, axisTimeKindY2, 1372);
ZOR_CHECK_OFFSET(ProcedureState, catOrderAxis, 1376);
ZOR_CHECK_OFFSET(ProcedureState, nameRegistry, 1384);
ZOR_CHECK_OFFSET(ProcedureState, catLimits, 1392);
ZOR_CHECK_OFFSET(ProcedureState, catResponseAxis, 1400);
ZOR_CHECK_OFFSET(ProcedureState, limitsAlpha, 1408);
ZOR_CHECK_OFFSET(ProcedureState, classFmtIndexVars, 1416);
ZOR_CHECK_OFFSET(ProcedureState, outputManager, 1424);
ZOR_CHECK_OFFSET(ProcedureState, catLabelFlags, 1432);
ZOR_CHECK_OFFSET(ProcedureState, dataLabelVars, 1440);
ZOR_CHECK_OFFSET(ProcedureState, reflineVars, 1448);
ZOR_CHECK_OFFSET(ProcedureState, reflineLabelVars, 1456);
ZOR_CHECK_OFFSET(ProcedureState, tipVars, 1464);
ZOR_CHECK_OFFSET(ProcedureState, axisTableVars, 1472);
ZOR_CHECK_OFFSET(ProcedureState, sortStatVarName, 1480);
ZOR_CHECK_OFFSET(ProcedureState, sortStatColumn, 1488);
ZOR_CHECK_OFFSET(ProcedureState, sortStatCode, 1496);
ZOR_CHECK_OFFSET(ProcedureState, binOption, 1500);
ZOR_CHECK_OFFSET(ProcedureState, rangeAttrRefs, 1504);
ZOR_CHECK_OFFSET(ProcedureState, colorRespAttrVars, 1512);
ZOR_CHECK_OFFSET(ProcedureState, discreteAttrRefs, 1520);
ZOR_CHECK_OFFSET(ProcedureState, groupAttrVars, 1528);
ZOR_CHECK_OFFSET(ProcedureState, uniformClassVars, 1536);
ZOR_CHECK_OFFSET(ProcedureState, uniformClassValues, 1544);
ZOR_CHECK_OFFSET(ProcedureState, attrVarCounter, 1552);
ZOR_CHECK_OFFSET(ProcedureState, colorRespAttrCounter, 1556);
ZOR_CHECK_OFFSET(ProcedureState, hasDiscreteAttrMap, 1560);
ZOR_CHECK_OFFSET(ProcedureState, hasRangeAttrMap, 1564);
ZOR_CHECK_OFFSET(ProcedureState, groupOrder, 1568);
ZOR_CHECK_OFFSET(ProcedureState, fitAttrCounter, 1572);
ZOR_CHECK_OFFSET(ProcedureState, fitGroupVarNum, 1576);
ZOR_CHECK_OFFSET(ProcedureState, discreteAttrIds, 1584);
ZOR_CHECK_OFFSET(ProcedureState, rangeAttrIds, 1592);
ZOR_CHECK_OFFSET(ProcedureState, groupDisplay, 1600);
ZOR_CHECK_OFFSET(ProcedureState, missingText, 1608);
ZOR_CHECK_OFFSET(ProcedureState, pctLevel, 1616);
ZOR_CHECK_OFFSET(ProcedureState, pctDecimals, 1620);
ZOR_CHECK_OFFSET(ProcedureState, pctDecimalsGiven, 1624);
ZOR_CHECK_OFFSET(ProcedureState, groupVarSet, 1632);
ZOR_CHECK_OFFSET(ProcedureState, insetVars, 1640);
ZOR_CHECK_OFFSET(ProcedureState, subpixelMode, 1648);
ZOR_CHECK_OFFSET(ProcedureState, laterScatterSeen, 1652);
ZOR_CHECK_OFFSET(ProcedureState, firstScatterXVar, 1656);
ZOR_CHECK_OFFSET(ProcedureState, firstScatterYVar, 1660);
ZOR_CHECK_OFFSET(ProcedureState, axisTableColCat, 1664);
ZOR_CHECK_OFFSET(ProcedureState, axisTableRowCat, 1672);
ZOR_CHECK_OFFSET(ProcedureState, axisTableColAxis, 1680);
ZOR_CHECK_OFFSET(ProcedureState, axisTableRowAxis, 1684);
ZOR_CHECK_OFFSET(ProcedureState, panelSortOptions, 1688);
ZOR_CHECK_OFFSET(ProcedureState, panelSortMode, 1696);
ZOR_CHECK_OFFSET(ProcedureState, primaryXVar, 1700);
ZOR_CHECK_OFFSET(ProcedureState, primaryYVar, 1704);
ZOR_CHECK_OFFSET(ProcedureState, lastStatColumn, 1712);
ZOR_CHECK_OFFSET(ProcedureState, maxLabelLenX, 1720);
ZOR_CHECK_OFFSET(ProcedureState, maxLabelLenY, 1724);
ZOR_CHECK_OFFSET(ProcedureState, filterVarNum, 1728);
ZOR_CHECK_OFFSET(ProcedureState, colorBandsX, 1732);
ZOR_CHECK_OFFSET(ProcedureState, colorBandsY, 1736);
ZOR_CHECK_OFFSET(ProcedureState, reverseX, 1740);
ZOR_CHECK_OFFSET(ProcedureState, reverseY, 1744);
ZOR_CHECK_OFFSET(ProcedureState, reverseX2, 1748);
ZOR_CHECK_OFFSET(ProcedureState, reverseY2, 1752);
ZOR_CHECK_OFFSET(ProcedureState, axisOptStreamX, 1760);
ZOR_CHECK_OFFSET(ProcedureState, axisOptStreamY, 1768);
ZOR_CHECK_OFFSET(ProcedureState, axisOptStreamX2, 1776);
ZOR_CHECK_OFFSET(ProcedureState, axisOptStreamY2, 1784);
ZOR_CHECK_OFFSET(ProcedureState, refValuesX, 1792);
ZOR_CHECK_OFFSET(ProcedureState, refValuesY, 1800);
ZOR_CHECK_OFFSET(ProcedureState, refValuesX2, 1808);
ZOR_CHECK_OFFSET(ProcedureState, refValuesY2, 1816);
ZOR_CHECK_OFFSET(ProcedureState, catPlotKinds, 1824);
ZOR_CHECK_OFFSET(ProcedureState, droplineVars, 1832);
ZOR_CHECK_OFFSET(ProcedureState, baseline, 1840);
ZOR_CHECK_OFFSET(ProcedureState, baselineSet, 1848);
ZOR_CHECK_OFFSET(ProcedureState, baseline2, 1856);
ZOR_CHECK_OFFSET(ProcedureState, baseline2Set, 1864);
ZOR_CHECK_OFFSET(ProcedureState, colorRespRegistry, 1872);
ZOR_CHECK_OFFSET(ProcedureState, stackedBarParm, 1880);
ZOR_CHECK_OFFSET(ProcedureState, barParmCatVars, 1888);
ZOR_CHECK_OFFSET(ProcedureState, catSortMaps, 1896);
ZOR_CHECK_OFFSET(ProcedureState, bin2D, 1904);
ZOR_CHECK_OFFSET(ProcedureState, hasHeatMap, 1908);
ZOR_CHECK_OFFSET(ProcedureState, axisLogBaseY, 1912);
ZOR_CHECK_OFFSET(ProcedureState, axisLogBaseY2, 1916);
ZOR_CHECK_OFFSET(ProcedureState, axisLogBaseX, 1920);
ZOR_CHECK_OFFSET(ProcedureState, axisLogBaseX2, 1924);
ZOR_CHECK_OFFSET(ProcedureState, hasBoxPlot, 1928);
ZOR_CHECK_OFFSET(ProcedureState, dataSetInfo159, 1932);

// Start value of a pair that has seen no value yet: (kRangeStartMin, kRangeStartMax).
inline constexpr double kRangeStartMin = 1.7976931348623157e308;
inline constexpr double kRangeStartMax = -1.7976931348623157e308;

// Data extents of a run: four (minimum, maximum) pairs, the BY-group count and the count of
// observations the pre-pass read (missing values included).
struct AxisRanges {
    double xMin;               // +0
    double xMax;               // +8
    double yMin;               // +16
    double yMax;               // +24
    double x2Min;              // +32
    double x2Max;              // +40
    double y2Min;              // +48
    double y2Max;              // +56
    int32_t byGroupCount;      // +64
    uint8_t pad68[4];
    double observationCount;   // +72 the values the pre-pass reads for the histogram bin rule
};
ZOR_CHECK_SIZE(AxisRanges, 80);
ZOR_CHECK_OFFSET(AxisRanges, xMin, 0);
ZOR_CHECK_OFFSET(AxisRanges, xMax, 8);
ZOR_CHECK_OFFSET(AxisRanges, yMin, 16);
ZOR_CHECK_OFFSET(AxisRanges, yMax, 24);
ZOR_CHECK_OFFSET(AxisRanges, x2Min, 32);
ZOR_CHECK_OFFSET(AxisRanges, x2Max, 40);
ZOR_CHECK_OFFSET(AxisRanges, y2Min, 48);
ZOR_CHECK_OFFSET(AxisRanges, y2Max, 56);
ZOR_CHECK_OFFSET(AxisRanges, byGroupCount, 64);
ZOR_CHECK_OFFSET(AxisRanges, observationCount, 72);

// A pair that still holds the start values has seen no value.
inline constexpr bool rangeUnseen(double minimum, double maximum) {
    return minimum == kRangeStartMin && maximum == kRangeStartMax;
}
// Sets one pair to the start values before it is widened.
inline void startRange(double& minimum, double& maximum) {
    minimum = kRangeStartMin;
    maximum = kRangeStartMax;
}

// Flag n of the run's statement-flag copy.
inline bool stateFlag(const ProcedureState* state, int n) { return testFlag(state->stmtFlags, n); }
inline void setStateFlag(ProcedureState* state, int n) { setFlag(state->stmtFlags, n); }
inline void clearStateFlag(ProcedureState* state, int n) {
    if (n >= 0 && n < 256) state->stmtFlags.bytes[n / 8] = static_cast<uint8_t>(state->stmtFlags.bytes[n / 8] & ~(0x80u >> (n % 8)));
}

}  // namespace zor
