// QVPANEL's plot statements, parsed by the host parser: each statement's required values, then
// option forms grouped by statement, with the cells (number, kind, value) and flags each sets
// and nothing else. Where a cell or keyword means different things in different statements,
// every variant has its rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

#include "harness.h"

namespace qvpanel_test {
namespace {

// SIZE=12PT fills two cells, the number 12 and the unit code 6. The rows below show the other unit
// codes: PX 1, IN 2, CM 3, MM 4, PCT 5. A size with no unit, as in THICKNESS=2, leaves the unit
// cell not given, so its row lists only the number. BOLD and ITALIC each give code 2, in their own
// cells.
constexpr const char* kTA = "(COLOR=red SIZE=12PT FAMILY='Arial' WEIGHT=BOLD STYLE=ITALIC)";

// A text-attribute group given in full (kTA): cells style-less COLOR, SIZE, unit, FAMILY,
// WEIGHT, STYLE.
std::vector<Expect> textGroup(int color, int size, int unit, int family, int weight, int style) {
    // The cell numbers of a group follow no fixed step, so each caller passes all six.
    // DATALABELATTRS passes 110, 111, 108, 112, 113, 114, which puts red in 110, the 12 in 111 and
    // the unit 6 in 108. The values here are tied to kTA: change one and the other has to follow.
    return {Txt{color, "red"}, Num{size, 12}, Num{unit, 6}, Txt{family, "Arial"}, Num{weight, 2}, Num{style, 2}};
}
// Nothing is put between the two parts, so the option text brings its own trailing blank after the
// style name: "DATALABELATTRS=DL " becomes "DATALABELATTRS=DL (COLOR=red ...". The name DL isn't
// part of textGroup and needs a Name expectation of its own.
std::string withTA(const char* option) { return std::string(option) + kTA; }

// clang-format off
const Row kRequired[] = {
    {"SCATTER", "X=X Y=Y", {Vars{2, {vX}}, Vars{3, {vY}}}},
    {"SERIES", "Y=Y X=X", {Vars{2, {vX}}, Vars{3, {vY}}}},
    {"SPLINE", "X=X Y=Y", {Vars{2, {vX}}, Vars{3, {vY}}}},
    {"STEP", "X=X Y=Y", {Vars{2, {vX}}, Vars{3, {vY}}}},
    {"NEEDLE", "X=X Y=Y", {Vars{2, {vX}}, Vars{3, {vY}}}},
    {"VECTOR", "X=X Y=Y", {Vars{2, {vX}}, Vars{3, {vY}}}},
    {"ELLIPSE", "X=X Y=Y", {Vars{2, {vX}}, Vars{3, {vY}}}},
    {"REG", "X=X Y=Y", {Vars{2, {vX}}, Vars{3, {vY}}}},
    {"LOESS", "X=X Y=Y", {Vars{2, {vX}}, Vars{3, {vY}}}},
    {"PBSPLINE", "X=X Y=Y", {Vars{2, {vX}}, Vars{3, {vY}}}},
    {"HEATMAP", "X=X Y=Y", {Vars{2, {vX}}, Vars{3, {vY}}}},
    {"BUBBLE", "SIZE=Z X=X Y=Y", {Vars{2, {vX}}, Vars{3, {vY}}, Vars{153, {vZ}}}},
    {"BUBBLE", "Y=Y SIZE=Z X=X", {Vars{2, {vX}}, Vars{3, {vY}}, Vars{153, {vZ}}}},
    {"TEXT", "X=X Y=Y TEXT=LBL", {Vars{2, {vX}}, Vars{3, {vY}}, Vars{243, {vLBL}}}},
    {"TEXT", "TEXT=C Y=Y X=X", {Vars{2, {vX}}, Vars{3, {vY}}, Vars{243, {vC}}}},
    {"POLYGON", "X=X ID=G Y=Y", {Vars{2, {vX}}, Vars{3, {vY}}, Vars{205, {vG}}}},
    {"BLOCK", "X=X BLOCK=G", {Vars{2, {vX}}, Vars{3, {vG}}}},
    {"BLOCK", "BLOCK=G X=X", {Vars{2, {vX}}, Vars{3, {vG}}}},
    {"HIGHLOW", "X=X HIGH=V1 LOW=V2", {Vars{2, {vX}}, Vars{168, {vV1}}, Vars{169, {vV2}}}},
    {"HIGHLOW", "LOW=V2 Y=Y HIGH=V1", {Vars{3, {vY}}, Vars{168, {vV1}}, Vars{169, {vV2}}}},
    {"BAND", "X=X UPPER=V1 LOWER=V2", {Vars{2, {vX}}, Vars{4, {vV1}}, Vars{5, {vV2}}}},
    {"BAND", "LOWER=0 Y=Y UPPER=10.5", {Vars{3, {vY}}, Num{4, 10.5}, Num{5, 0}}},
    {"HEATMAPPARM", "X=X Y=Y COLORGROUP=G", {Vars{2, {vX}}, Vars{3, {vY}}, Vars{17, {vG}}}},
    {"HEATMAPPARM", "COLORRESPONSE=Z X=X Y=Y", {Vars{2, {vX}}, Vars{3, {vY}}, Vars{221, {vZ}}}},
    {"DROPLINE", "X=X Y=Y", {Vars{2, {vX}}, Vars{3, {vY}}}},
    {"DROPLINE", "X=5 Y=2.5", {Num{2, 5}, Num{3, 2.5}}},
    {"DROPLINE", "Y='01JAN1970'd X='b'", {Txt{2, "b"}, Num{3, 0}}},
    {"DROPLINE", "X='a' Y=Y", {Txt{2, "a"}, Vars{3, {vY}}}},
    {"LINEPARM", "X=0 Y=1 SLOPE=2", {Num{2, 0}, Num{3, 1}, Num{4, 2}}},
    {"LINEPARM", "SLOPE=Z Y=Y X=X", {Vars{2, {vX}}, Vars{3, {vY}}, Vars{4, {vZ}}}},
    {"ELLIPSEPARM", "SEMIMAJOR=2 SEMIMINOR=1", {Num{286, 2}, Num{287, 1}}},
    {"ELLIPSEPARM", "SEMIMINOR=V2 SEMIMAJOR=V1", {Vars{286, {vV1}}, Vars{287, {vV2}}}},
    {"VBARPARM", "CATEGORY=G RESPONSE=Y", {Vars{2, {vG}}, Vars{3, {vY}}}},
    {"HBARPARM", "RESPONSE=Y CATEGORY=G", {Vars{2, {vG}}, Vars{3, {vY}}}},
    {"VBAR", "G", {Vars{2, {vG}}}},
    {"HBAR", "G", {Vars{2, {vG}}}},
    {"VBARBASIC", "G", {Vars{2, {vG}}}},
    {"HBARBASIC", "G", {Vars{2, {vG}}}},
    {"VLINE", "G", {Vars{2, {vG}}}},
    {"HLINE", "G", {Vars{2, {vG}}}},
    {"DOT", "G", {Vars{2, {vG}}}},
    {"HISTOGRAM", "X", {Vars{2, {vX}}}},
    {"DENSITY", "X", {Vars{2, {vX}}}},
    {"FRINGE", "X", {Vars{2, {vX}}}},
    {"VBOX", "Y", {Vars{3, {vY}}}},
    {"HBOX", "Y", {Vars{3, {vY}}}},
    {"REFLINE", "1 2 5", {Nums{6, {1, 2, 5}}}},
    {"REFLINE", "0 TO 10 BY 5", {Nums{6, {0, 5, 10}}}},
    {"REFLINE", "'a' 'b'", {Txts{6, {"a", "b"}}}},
    {"REFLINE", "Z", {Vars{6, {vZ}}}},
};
// clang-format on

// Rows whose expectations are built (text-attribute groups) are made here.
std::vector<Row> optionRows() {
    // A Row stores bare pointers, and ValuesIn copies the rows but not the texts behind them, so
    // the texts have to outlive this function; hence static. A deque leaves its elements in place
    // when it grows at the end, while a vector could move its strings and leave earlier c_str
    // pointers dangling.
    static std::deque<std::string> keep;  // option texts the rows point to
    // Builds the full option text, stores it and hands back a pointer that fits Row::option. Rows
    // with a plain literal don't need this, since literals last for the whole program.
    auto ta = [&](const char* option) {
        keep.push_back(withTA(option));
        // The pointer stays valid as long as the stored string is neither changed nor removed, so
        // entries are only ever added to keep.
        return keep.back().c_str();
    };
    // Each prefix ends in " /", which checkRow cuts off to parse the statement without the option.
    // SCATTER X=X Y=Y then holds cells 2 and 3 in the baseline, so the rows list just what the
    // option adds. The required part must therefore be a valid statement by itself: if the
    // baseline were rejected, cells 2 and 3 would count as set by the option and the row would
    // fail.
    const char* S = "SCATTER X=X Y=Y /";
    // LINEATTRS goes to cells 56, 14, 15, 16 and 66, and the curve label to cell 26 with flag 3.
    // CURVELABEL without a value sets the flag alone, so the flag tells that the option was
    // written, and the cell holds a text only when one was given.
    const char* SE = "SERIES X=X Y=Y /";
    // Long and short spellings of an option share a cell: THICKMAX and THICKNESSMAX both write
    // 263. With a unit, 5PX also puts code 1 in cell 152; the plain 5 used here leaves 152 not
    // given, and the row would fail if it were filled with a default.
    const char* SP = "SPLINE X=X Y=Y /";
    // JUSTIFY fills cell 25 with LEFT 1, RIGHT 2, CENTER 3. Cells and flags are numbered
    // separately, so this cell has nothing to do with flag 25, which NOMISSINGGROUP sets.
    const char* ST = "STEP X=X Y=Y /";
    const char* NE = "NEEDLE X=X Y=Y /";
    // ARROWDIRECTION shares cell 77 with ARROWHEADPOS of SERIES: IN and START both give 1, OUT and
    // END 2, BOTH 3. XORIGIN and YORIGIN take a number or a variable, so one row gives a number to
    // the first and a variable to the second, and the kind of the cell tells them apart.
    const char* VE = "VECTOR X=X Y=Y /";
    // Bounds given as variables put cells 4 and 5 in the baseline beside the X variable in 2.
    // Constant bounds are covered by kRequired and by the prefix in allStatements. Cell 4 is
    // reused by other statements: it is DROPTO in DROPLINE and the slope in LINEPARM.
    const char* BA = "BAND X=X UPPER=V1 LOWER=V2 /";
    // SIZE puts cell 153 in the baseline. A radius takes two cells, value and then unit:
    // BRADIUSMIN uses 149 and 150, BRADIUSMAX 151 and 152, so BRADIUSMAX=10MM gives 10 in 151 and
    // code 4 in 152.
    const char* BU = "BUBBLE X=X Y=Y SIZE=Z /";
    // SIZEMIN and SIZEMAX keep their units in 150 and 152, as the BUBBLE radii do, but their
    // values go to 262 and 263. PAD has one value cell for a single number and one for each side,
    // every one with its own unit cell; in PAD=(LEFT=1 RIGHT=2IN ...) the left side has no unit,
    // so 231 stays not given and isn't listed.
    const char* TX = "TEXT X=X Y=Y TEXT=LBL /";
    // A single quoted label is kept as a name text in cell 31. A list of labels or a label
    // variable goes to cell 32 instead. Those rows write out their own prefix, two labels for
    // REFLINE 1 2 and a label variable for REFLINE Z.
    const char* RL = "REFLINE 1 /";
    // The label goes to cell 12, as a text or a variable, and its style name to 117, though the
    // rest of the text group uses the same cells as the REFLINE label, 100 to 104 and 107. In
    // SCATTER cell 12 is the marker symbol, so a cell number means something only together with
    // its statement.
    const char* DL = "DROPLINE X=X Y=Y /";
    // SLOPE is a required value here and so part of the baseline, while ELLIPSEPARM takes it as an
    // option in the same cell 4. NOEXTEND sets flag 27, which is the flag that NOCLIP sets in
    // REFLINE and DROPLINE.
    const char* LP = "LINEPARM X=0 Y=0 SLOPE=1 /";
    const char* EL = "ELLIPSE X=X Y=Y /";
    // The required part fills only cells 286 and 287, so the origin and the slope are options that
    // must show up as added cells. XORIGIN and YORIGIN use 78 and 79, as in VECTOR.
    const char* EP = "ELLIPSEPARM SEMIMAJOR=2 SEMIMINOR=1 /";
    // HIGHCAP and LOWCAP take a keyword or a variable in the same cell: HIGHCAP=NONE gives the
    // number 1, HIGHCAP=C gives variable 12. INTERVALBARWIDTH puts its unit in cell 65, the unit
    // cell of the marker size in SCATTER.
    const char* HL = "HIGHLOW X=X HIGH=V1 LOW=V2 /";
    // OUTLINEATTRS lands in the cells that LINEATTRS fills in SERIES, 56, 14, 15, 16 and 66; in
    // TEXT the same keyword goes to 189, 191, 192 and 193. A TIP list is stored as codes in cell
    // 284, X 1, Y 2, COLORRESPONSE 3, and not as variable numbers in 196 as for SCATTER.
    const char* HM = "HEATMAP X=X Y=Y /";
    // Uses the COLORRESPONSE form of the required values; allStatements has the COLORGROUP form.
    // TIP is a variable list in cell 196 here: (X Z) gives 1 and 3 because X and Z are the first
    // and third variables of the data set, not because of keyword codes as in HEATMAP.
    const char* HP = "HEATMAPPARM X=X Y=Y COLORRESPONSE=Z /";
    // The CLM and CLI groups look alike but use separate cells and flags. OUTLINE, NOOUTLINE, FILL
    // and NOFILL set flags 46 to 49 inside CLMATTRS and 93 to 96 inside CLIATTRS, and the line
    // thickness units go to cells 67 and 68. Mixing up the two numberings makes a row fail, since
    // the flag sets must match exactly.
    const char* RG = "REG X=X Y=Y /";
    const char* LO = "LOESS X=X Y=Y /";
    // DEGREE=0 is a given value: the cell has the number kind and holds 0, which differs from a
    // cell that is not given. checkRow decides by the kind and not by the value which cells were
    // set, so zeros such as this one or BASELINE=0 still count.
    const char* PB = "PBSPLINE X=X Y=Y /";
    // STAT goes to cell 8 and COLORSTAT to 265. The COLORSTAT codes are the STAT codes plus 10:
    // SUM is 1 and 11, MEDIAN 5 and 15. PCT and PERCENT are two spellings of one code, 4 or 14.
    // RESPONSE is optional here and adds cell 3.
    const char* VB = "VBAR G /";
    const char* HB = "HBAR G /";
    // The basic bar charts keep STAT in cell 271, not 8, and COLORSTAT in 272, the cell that
    // HEATMAP uses as well. SUM, MEAN, FREQ and PCT have the same codes 1 to 4 as in cell 8, and
    // PROPORTION is 6. Their TIP list holds codes in cell 285: CATEGORY 1, RESPONSE 2, GROUP 3.
    const char* VBB = "VBARBASIC G /";
    const char* HBB = "HBARBASIC G /";
    // Category and response are both required, so the baseline holds cells 2 and 3. LIMITUPPER and
    // LIMITLOWER name variables and go to 157 and 158, apart from the LIMITS and LIMITSTAT codes
    // that VBAR keeps in 49 and 50.
    const char* VBP = "VBARPARM CATEGORY=G RESPONSE=Y /";
    const char* HBP = "HBARPARM CATEGORY=G RESPONSE=Y /";
    // MARKERS and BREAK set flags 1 and 53 as in SERIES, and NOLIMITCAPS sets 68, the flag of
    // NOERRORCAPS in SCATTER.
    const char* VL = "VLINE G /";
    const char* HLN = "HLINE G /";
    // LIMITCAPSCALE shares cell 295 with ERRORCAPSCALE and with CAPSCALE of the box plots. It is
    // the highest cell that checkRow looks at for a plot statement, so a new cell beyond it also
    // needs a larger default in cellCount.
    const char* DO = "DOT G /";
    // The analysis variable fills cell 3, not 2, and CATEGORY=G then adds 2. DISPLAYSTATS has
    // three forms: bare, it sets flag 90 only; with ALL, it adds a text list of one item; with
    // parentheses, the list has one item per keyword in the order written, and the comparison
    // depends on that order.
    const char* VX = "VBOX Y /";
    const char* HX = "HBOX Y /";
    // DATALABEL=NONE still sets flag 2 and puts code 1 in cell 204. Flag 2 thus tells that the
    // option was written, not which value it had; the bare DATALABEL sets the flag and leaves 204
    // not given.
    const char* HI = "HISTOGRAM X /";
    // TYPE=NORMAL has an empty expectation list, so its row passes only if the option adds no cell
    // and no flag to the baseline. With (MU=10 SIGMA=2) it adds just cells 61 and 62. TYPE=KERNEL
    // differs by setting flag 42, with or without its own values.
    const char* DE = "DENSITY X /";
    // HEIGHT=5PCT expects 5 twice for different reasons: the height itself in cell 202 and the
    // unit code of PCT in 203. Cell 202 is CLIPCAPSHAPE in HIGHLOW.
    const char* FR = "FRINGE X /";
    // BLOCK=G fills cell 3, which holds the Y variable in many other statements. LABEL sets flag
    // 15 here and not flag 3 as in REFLINE and POLYGON, and a label text goes to cell 178.
    // NOMISSINGCLASS sets flag 25, the same as NOMISSINGGROUP elsewhere.
    const char* BL = "BLOCK X=X BLOCK=G /";
    // ROTATE picks its cell by the type of the value: 30 goes to cell 212 and the variable Z to
    // 213. XOFFSET and YOFFSET keep one cell each for both types, so there only the kind tells a
    // number from a variable.
    const char* PO = "POLYGON X=X Y=Y ID=G /";

    // Joins the style name expectation with the six of textGroup. The order has no effect on the
    // set comparison in checkRow; it only decides which value is checked first.
    auto plus = [](std::vector<Expect> a, std::vector<Expect> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    // clang-format off
    return {
        // ---- options most statements take
        {S, "NAME='p1'", {Txt{9, "p1"}}},
        {BL, "NAME='b'", {Txt{9, "b"}}},
        {HM, "NAME='h'", {Txt{9, "h"}}},
        {SE, "LEGENDLABEL='Sales'", {Txt{10, "Sales"}}},
        {PO, "LEGENDLABEL='Area'", {Txt{10, "Area"}}},
        {S, "GROUP=G", {Vars{17, {vG}}}},
        {VX, "GROUP=G", {Vars{17, {vG}}}},
        {S, "TRANSPARENCY=0.25", {Num{29, 0.25}}},
        {HP, "TRANSPARENCY=1", {Num{29, 1}}},
        {S, "DISCRETEOFFSET=-0.2", {Num{120, -0.2}}},
        {S, "ATTRID=myid", {Txt{121, "myid"}}},
        {BL, "ATTRID='my id'", {Txt{121, "my id"}}},
        {S, "URL=LBL", {Vars{63, {vLBL}}}},
        {S, "SPLITCHAR='|'", {Txt{186, "|"}}},
        {S, "SPLITJUSTIFY=LEFT", {Num{187, 1}}},
        {PO, "SPLITJUSTIFY=CENTER", {Num{187, 3}}},
        {S, "SPLITCHARNODROP", {Flag{57}}},
        {S, "NOMISSINGGROUP", {Flag{25}}},
        {S, "DATASKIN=NONE", {Num{159, 1}}},
        {VB, "DATASKIN=PRESSED", {Num{159, 2}}},
        {HI, "DATASKIN=SHEEN", {Num{159, 3}}},
        {PO, "DATASKIN=CRISP", {Num{159, 4}}},
        {RL, "DATASKIN=GLOSS", {Num{159, 5}}},
        {DL, "DATASKIN=MATTE", {Num{159, 6}}},
        {S, "GROUPDISPLAY=OVERLAY", {Num{154, 3}}},
        {S, "GROUPDISPLAY=CLUSTER", {Num{154, 2}}},
        {VB, "GROUPDISPLAY=STACK", {Num{154, 1}}},
        {HBP, "GROUPDISPLAY=CLUSTER", {Num{154, 2}}},
        {S, "GROUPORDER=DATA", {Num{155, 1}}},
        {VX, "GROUPORDER=ASCENDING", {Num{155, 2}}},
        {HL, "GROUPORDER=DESCENDING", {Num{155, 3}}},
        {VBB, "GROUPORDER=REVERSEDATA", {Num{155, 4}}},
        {S, "CLUSTERWIDTH=0.5", {Num{156, 0.5}}},
        {S, "COLORRESPONSE=Z", {Vars{221, {vZ}}}},
        {S, "COLORMODEL=TwoColorRamp", {Name{223, "TwoColorRamp"}}},
        {S, "COLORMODEL=(red 'CX00FF00' blue)", {Txts{224, {"red", "CX00FF00", "blue"}}}},
        {S, "RATTRID=rid", {Txt{273, "rid"}}},
        {S, "TIP=NONE", {Flag{70}}},
        {S, "TIP=(X Y V1-V2)", {Vars{196, {vX, vY, vV1, vV2}}}},
        {S, "TIPFORMAT=(BEST6. DOLLAR8.2 auto)", {Txts{197, {"BEST6.", "DOLLAR8.2", "auto"}}}},
        {S, "TIPLABEL=('Height' wt)", {Txts{198, {"Height", "wt"}}, Nums{199, {1, 2}}}},
        {S, "DATALABEL", {Flag{2}}},
        {S, "DATALABEL=LBL", {Vars{18, {vLBL}}, Flag{2}}},
        {S, ta("DATALABELATTRS=DL "), plus({Name{109, "DL"}}, textGroup(110, 111, 108, 112, 113, 114))},
        {S, "DATALABELPOS=TOP", {Num{174, 2}}},
        {S, "DATALABELPOS=BOTTOM", {Num{174, 3}}},
        {S, "DATALABELPOS=LEFT", {Num{174, 4}}},
        {S, "DATALABELPOS=RIGHT", {Num{174, 5}}},
        {S, "DATALABELPOS=TOPLEFT", {Num{174, 6}}},
        {S, "DATALABELPOS=TOPRIGHT", {Num{174, 7}}},
        {S, "DATALABELPOS=BOTTOMLEFT", {Num{174, 8}}},
        {S, "DATALABELPOS=BOTTOMRIGHT", {Num{174, 9}}},
        {S, "DATALABELPOS=CENTER", {Num{174, 10}}},

        // ---- SCATTER
        {S, "MARKERATTRS=GraphData1 (COLOR=red SYMBOL=CircleFilled SIZE=5PX)",
         {Name{55, "GraphData1"}, Txt{11, "red"}, Txt{12, "CircleFilled"}, Num{13, 5}, Num{65, 1}}},
        {S, "FILLEDOUTLINEDMARKERS", {Flag{64}}},
        {S, "MARKERFILLATTRS=MF (COLOR=blue)", {Name{188, "MF"}, Txt{190, "blue"}}},
        {S, "MARKEROUTLINEATTRS=MO (COLOR=blue THICKNESS=2MM)",
         {Name{189, "MO"}, Txt{191, "blue"}, Num{192, 2}, Num{193, 4}}},
        {S, ta("MARKERCHARATTRS=MC "), plus({Name{75, "MC"}}, textGroup(70, 72, 65, 71, 73, 74))},
        {S, "MARKERCHAR=C", {Vars{27, {vC}}}},
        {S, "YERRORUPPER=V1 YERRORLOWER=V2", {Vars{19, {vV1}}, Vars{20, {vV2}}}},
        {S, "XERRORUPPER=V1 XERRORLOWER=V2", {Vars{21, {vV1}}, Vars{22, {vV2}}}},
        {S, "FREQ=W", {Vars{43, {vW}}}},
        {S, "ERRORBARATTRS=EB (COLOR=red THICKNESS=2PT PATTERN=DOT)",
         {Name{80, "EB"}, Txt{81, "red"}, Num{82, 2}, Num{84, 6}, Num{83, 34}}},
        {S, "ERRORCAPSCALE=0.5", {Num{295, 0.5}}},
        {S, "NOERRORCAPS", {Flag{68}}},
        {S, "JITTER", {Flag{65}}},
        {S, "JITTER=UNIFORM", {Flag{65}, Flag{92}}},
        {S, "JITTERWIDTH=0.3", {Num{244, 0.3}}},
        {S, "LABELSTRIP", {Flag{69}}},

        // ---- SERIES, SPLINE, STEP, NEEDLE, VECTOR
        {SE, "LINEATTRS=GraphData2 (COLOR=green PATTERN=DASH THICKNESS=3PX)",
         {Name{56, "GraphData2"}, Txt{14, "green"}, Num{15, 20}, Num{16, 3}, Num{66, 1}}},
        {SE, "MARKERS", {Flag{1}}},
        {SE, "BREAK", {Flag{53}}},
        {SE, "SMOOTHCONNECT", {Flag{44}}},
        {SE, "CURVELABEL", {Flag{3}}},
        {SE, "CURVELABEL='Trend'", {Txt{26, "Trend"}, Flag{3}}},
        {SE, "CURVELABELPOS=MIN", {Num{24, 2}}},
        {SE, "CURVELABELPOS=MAX", {Num{24, 3}}},
        {SE, "CURVELABELPOS=START", {Num{24, 4}}},
        {SP, "CURVELABELPOS=END", {Num{24, 5}}},
        {SE, ta("CURVELABELATTRS=CL "), plus({Name{99, "CL"}}, textGroup(100, 101, 107, 102, 103, 104))},
        {SE, "GROUPLC=G GROUPLP=TYPE", {Vars{246, {vG}}, Vars{247, {vTYPE}}}},
        {SE, "GROUPMC=G GROUPMS=TYPE", {Vars{248, {vG}}, Vars{249, {vTYPE}}}},
        {SE, "MCATTRID=a MSATTRID=b LCATTRID=c LPATTRID=d",
         {Txt{274, "a"}, Txt{275, "b"}, Txt{276, "c"}, Txt{277, "d"}}},
        {SE, "ARROWHEADSHAPE=OPEN", {Num{76, 1}}},
        {SE, "ARROWSHAPE=FILLED", {Num{76, 3}}},
        {ST, "ARROWHEADSHAPE=BARBED", {Num{76, 4}}},
        {SE, "ARROWHEADPOS=START", {Num{77, 1}}},
        {SE, "ARROWPOS=END", {Num{77, 2}}},
        {SP, "ARROWHEADPOS=BOTH", {Num{77, 3}}},
        {SE, "ARROWHEADSCALE=1.5", {Num{267, 1.5}}},
        {SP, "ARROWSCALE=0", {Num{267, 0}}},
        {SE, "THICKRESP=Z", {Vars{261, {vZ}}}},
        {VE, "THICKNESSRESPONSE=Z", {Vars{261, {vZ}}}},
        {SE, "THICKMAX=5PX", {Num{263, 5}, Num{152, 1}}},
        {SP, "THICKNESSMAX=5", {Num{263, 5}}},
        {SE, "THICKMAXRESP=100", {Num{264, 100}}},
        {ST, "THICKNESSMAXRESPONSE=10", {Num{264, 10}}},
        {SP, "SEGPOINTS=20", {Num{266, 20}}},
        {ST, "JUSTIFY=LEFT", {Num{25, 1}}},
        {ST, "JUSTIFY=RIGHT", {Num{25, 2}}},
        {ST, "JUSTIFY=CENTER", {Num{25, 3}}},
        {ST, "ERRORBARATTRS=(COLOR=red)", {Txt{81, "red"}}},
        {NE, "BASELINE=0.5", {Num{30, 0.5}}},
        {NE, "BASELINEATTRS=BL (COLOR=gray PATTERN=SOLID THICKNESS=1PX)",
         {Name{215, "BL"}, Txt{216, "gray"}, Num{217, 1}, Num{218, 1}, Num{219, 1}}},
        {NE, "DISPLAYBASELINE=AUTO", {Num{289, 1}}},
        {NE, "DISPLAYBASELINE=ON", {Num{289, 2}}},
        {VB, "DISPLAYBASELINE=OFF", {Num{289, 3}}},
        {VE, "ARROWHEADSHAPE=CLOSED", {Num{76, 2}}},
        {VE, "ARROWDIRECTION=IN", {Num{77, 1}}},
        {VE, "ARROWDIR=OUT", {Num{77, 2}}},
        {VE, "ARROWDIRECTION=BOTH", {Num{77, 3}}},
        {VE, "XORIGIN=0 YORIGIN=V1", {Num{78, 0}, Vars{79, {vV1}}}},
        {VE, "NOARROWHEADS", {Flag{30}}},

        // ---- BAND, BUBBLE, TEXT
        {BA, "FILLATTRS=GraphBand (COLOR=gray TRANSPARENCY=0.4)", {Name{57, "GraphBand"}, Txt{35, "gray"}, Num{171, 0.4}}},
        {BA, "FILLPATTERNATTRS=FP (COLOR=red PATTERN=R3)", {Name{292, "FP"}, Txt{293, "red"}, Txt{294, "R3"}}},
        {BA, "FILLPATTERN", {Flag{91}}},
        {BA, "MODELNAME='fit'", {Txt{64, "fit"}}},
        {BA, "CURVELABELLOWER='lo' CURVELABELUPPER='hi'", {Txt{85, "lo"}, Txt{86, "hi"}}},
        {BA, "TYPE=SERIES", {Num{122, 1}}},
        {BA, "TYPE=STEP", {Num{122, 2}}},
        {BA, "NOEXTEND", {Flag{27}}},
        {BA, "OUTLINE NOOUTLINE FILL NOFILL", {Flag{46}, Flag{47}, Flag{48}, Flag{49}}},
        {BU, "BRADIUSMIN=2PX BRADIUSMAX=10MM", {Num{149, 2}, Num{150, 1}, Num{151, 10}, Num{152, 4}}},
        {BU, "DRAWORDER=SIZE", {Num{268, 1}}},
        {BU, "DRAWORDER=DATA", {Num{268, 2}}},
        {BU, "ABSSCALE", {Flag{80}}},
        {BU, "PROPORTIONAL", {Flag{89}}},
        {TX, ta("TEXTATTRS=GraphValueText "), plus({Name{109, "GraphValueText"}}, textGroup(110, 111, 108, 112, 113, 114))},
        {TX, "OUTLINEATTRS=O (COLOR=black THICKNESS=1PT)", {Name{189, "O"}, Txt{191, "black"}, Num{192, 1}, Num{193, 6}}},
        {TX, "BACKFILL", {Flag{48}}},
        {TX, "OUTLINE", {Flag{46}}},
        {TX, "STRIP", {Flag{69}}},
        {TX, "BACKLIGHT", {Flag{76}}},
        {TX, "BACKLIGHT=0.5", {Num{237, 0.5}, Flag{76}}},
        {TX, "PAD=3PX", {Num{225, 3}, Num{230, 1}}},
        {TX, "PAD=(LEFT=1 RIGHT=2IN TOP=3CM BOTTOM=4MM)",
         {Num{226, 1}, Num{227, 2}, Num{232, 2}, Num{228, 3}, Num{233, 3}, Num{229, 4}, Num{234, 4}}},
        {TX, "PAD=(LEFT=1PCT)", {Num{226, 1}, Num{231, 5}}},
        {TX, "CONTRIBUTEOFFSETS=ALL", {Num{235, 1}}},
        {TX, "CONTRIBUTEOFFSETS=NONE", {Num{235, 2}}},
        {TX, "CONTRIBUTEOFFSETS=(XMIN XMAX YMIN YMAX)", {Nums{236, {1, 2, 3, 4}}}},
        {TX, "POSITION=G", {Vars{238, {vG}}}},
        {TX, "POSITION=TOPRIGHT", {Num{238, 2}}},
        {TX, "POSITION=SW", {Num{238, 6}}},
        {TX, "POSITION=CENTER", {Num{238, 9}}},
        {TX, "ROTATE=45", {Num{212, 45}}},
        {TX, "ROTATE=Z", {Vars{213, {vZ}}}},
        {TX, "SPLITWIDTH=10", {Num{239, 10}}},
        {TX, "VCENTER=BBOX", {Num{240, 1}}},
        {TX, "VCENTER=BASELINE", {Num{240, 2}}},
        {TX, "SPLITPOLICY=NONE", {Num{241, 1}}},
        {TX, "SPLITPOLICY=SPLITALWAYS", {Num{241, 3}}},
        {TX, "CLUSTERAXIS=X", {Num{242, 1}}},
        {TX, "CLUSTERAXIS=Y", {Num{242, 2}}},
        {TX, "SIZERESPONSE=Z", {Vars{261, {vZ}}}},
        {TX, "SIZEMIN=5PT SIZEMAX=20PT", {Num{262, 5}, Num{150, 6}, Num{263, 20}, Num{152, 6}}},
        {TX, "SIZEMAXRESPONSE=100", {Num{264, 100}}},

        // ---- REFLINE, DROPLINE, LINEPARM
        {RL, "LABEL", {Flag{3}}},
        {RL, "LABEL='Goal'", {Name{31, "Goal"}, Flag{3}}},
        {"REFLINE 1 2 /", "LABEL=('one' 'two')", {Txts{32, {"one", "two"}}, Flag{3}}},
        {"REFLINE Z /", "LABEL=LBL", {Vars{32, {vLBL}}, Flag{3}}},
        {RL, "LABELPOS=AUTO", {Num{24, 1}}},
        {RL, "LABELPOS=MIN", {Num{24, 2}}},
        {RL, "LABELPOS=MAX", {Num{24, 3}}},
        {RL, "AXIS=Y", {Num{33, 1}}},
        {RL, "AXIS=X", {Num{33, 2}}},
        {RL, ta("LABELATTRS=RL "), plus({Name{99, "RL"}}, textGroup(100, 101, 107, 102, 103, 104))},
        {RL, "NOCLIP", {Flag{27}}},
        {RL, "DISCRETETHICKNESS=0.5", {Num{290, 0.5}}},
        {RL, "LINEATTRS=(THICKNESS=2)", {Num{16, 2}}},
        {DL, "DROPTO=X", {Num{4, 1}}},
        {DL, "DROPTO=Y", {Num{4, 2}}},
        {DL, "DROPTO=BOTH", {Num{4, 3}}},
        {DL, "LABEL='Peak'", {Txt{12, "Peak"}}},
        {DL, "LABEL=LBL", {Vars{12, {vLBL}}}},
        {DL, ta("LABELATTRS=DropLabel "), plus({Name{117, "DropLabel"}}, textGroup(100, 101, 107, 102, 103, 104))},
        {DL, "NOCLIP", {Flag{27}}},
        {LP, "CURVELABELPOS=MIN", {Num{24, 2}}},
        {LP, "CURVELABELPOS=MAX", {Num{24, 3}}},
        {LP, "CURVELABEL='fit'", {Txt{26, "fit"}, Flag{3}}},
        {LP, "NOEXTEND", {Flag{27}}},
        {LP, "CLIP", {Flag{28}}},
        {LP, "GROUP=G NOMISSINGGROUP", {Vars{17, {vG}}, Flag{25}}},

        // ---- ELLIPSE, ELLIPSEPARM
        {EL, "TYPE=MEAN", {Num{36, 1}}},
        {EL, "TYPE=PREDICTED", {Num{36, 2}}},
        {EL, "ALPHA=0.05", {Num{34, 0.05}}},
        {EL, "FREQ=W", {Vars{43, {vW}}}},
        {EP, "SLOPE=0.5", {Num{4, 0.5}}},
        {EP, "SLOPE=Z", {Vars{4, {vZ}}}},
        {EP, "XORIGIN=V1 YORIGIN=2", {Vars{78, {vV1}}, Num{79, 2}}},
        {EP, "FILL NOOUTLINE", {Flag{48}, Flag{47}}},

        // ---- HIGHLOW
        {HL, "OPEN=V3 CLOSE=Z", {Vars{160, {vV3}}, Vars{161, {vZ}}}},
        {HL, "HIGHLABEL=LBL LOWLABEL=C", {Vars{162, {vLBL}}, Vars{163, {vC}}}},
        {HL, "HIGHCAP=NONE", {Num{164, 1}}},
        {HL, "HIGHCAP=CLOSEDARROW", {Num{164, 6}}},
        {HL, "HIGHCAP=C", {Vars{164, {vC}}}},
        {HL, "LOWCAP=SERIF", {Num{165, 2}}},
        {HL, "LOWCAP=BARBEDARROW", {Num{165, 3}}},
        {HL, "LOWCAP=FILLEDARROW", {Num{165, 4}}},
        {HL, "LOWCAP=OPENARROW", {Num{165, 5}}},
        {HL, "LOWCAP=C", {Vars{165, {vC}}}},
        {HL, "TYPE=LINE", {Num{166, 1}}},
        {HL, "TYPE=BAR", {Num{166, 2}}},
        {HL, "INTERVALBARWIDTH=10PX", {Num{167, 10}, Num{65, 1}}},
        {HL, "BARWIDTH=0.8", {Num{69, 0.8}}},
        {HL, "CLIPCAP", {Flag{71}}},
        {HL, "CLIPCAPSHAPE=DEFAULT", {Num{202, 1}}},
        {HL, "CLIPCAPSHAPE=CLIPPEDARROW", {Num{202, 7}}},
        {HL, "LABELATTRS=(COLOR=red)", {Txt{100, "red"}}},

        // ---- HEATMAP, HEATMAPPARM
        {HM, "OUTLINEATTRS=HO (COLOR=white PATTERN=DOT THICKNESS=1PX)",
         {Name{56, "HO"}, Txt{14, "white"}, Num{15, 34}, Num{16, 1}, Num{66, 1}}},
        {HM, "COLORSTAT=SUM", {Num{272, 11}}},
        {HM, "COLORSTAT=MEAN", {Num{272, 12}}},
        {HM, "COLORSTAT=FREQ", {Num{272, 13}}},
        {HM, "COLORSTAT=PCT", {Num{272, 14}}},
        {HM, "COLORSTAT=PERCENT", {Num{272, 14}}},
        {HM, "XBINSTART=0 XBINSIZE=2 YBINSTART=1 YBINSIZE=3",
         {Num{279, 0}, Num{280, 2}, Num{282, 1}, Num{283, 3}}},
        {HM, "TIP=(X Y COLORRESPONSE)", {Nums{284, {1, 2, 3}}}},
        {HM, "TIP=NONE", {Flag{70}}},
        {HM, "WEIGHT=W FREQ=W", {Vars{39, {vW}}, Vars{43, {vW}}}},
        {HM, "SHOWXBINS SHOWYBINS XENDLABELS YENDLABELS DISCRETEX DISCRETEY",
         {Flag{81}, Flag{82}, Flag{83}, Flag{84}, Flag{85}, Flag{86}}},
        {HP, "XVALUES=MIDPOINTS", {Num{269, 1}}},
        {HP, "XVALUES=LEFTPOINTS", {Num{269, 2}}},
        {HP, "YVALUES=RIGHTPOINTS", {Num{270, 3}}},
        {HP, "NOMISSINGCOLOR", {Flag{25}}},
        {HP, "TIP=(X Z)", {Vars{196, {vX, vZ}}}},

        // ---- REG, LOESS, PBSPLINE
        {RG, "DEGREE=1", {Num{37, 1}}},
        {RG, "DEGREE=10", {Num{37, 10}}},
        {LO, "DEGREE=2", {Num{37, 2}}},
        {PB, "DEGREE=0", {Num{37, 0}}},
        {LO, "SMOOTH=0.5", {Num{38, 0.5}}},
        {PB, "SMOOTH=10", {Num{38, 10}}},
        {RG, "WEIGHT=W", {Vars{39, {vW}}}},
        {LO, "REWEIGHT=3", {Num{40, 3}}},
        {LO, "INTERPOLATION=CUBIC", {Num{41, 1}}},
        {LO, "INTERPOLATION=LINEAR", {Num{41, 2}}},
        {RG, "MAXPOINTS=500", {Num{42, 500}}},
        {PB, "NKNOTS=100", {Num{44, 100}}},
        {RG, "CLM", {Flag{8}}},
        {RG, "CLM='95% CLM'", {Txt{45, "95% CLM"}, Flag{8}}},
        {PB, "CLI='pred'", {Txt{46, "pred"}, Flag{9}}},
        {RG, "CLMATTRS=GraphConfidence", {Name{47, "GraphConfidence"}}},
        {RG, "CLMATTRS=(CLMLINEATTRS=CL (COLOR=red THICKNESS=2PX PATTERN=DASH))",
         {Name{87, "CL"}, Txt{88, "red"}, Num{89, 2}, Num{67, 1}, Num{90, 20}}},
        {LO, "CLMATTRS=(CLMFILLATTRS=CF (COLOR=gray TRANSPARENCY=0.5) OUTLINE NOOUTLINE FILL NOFILL)",
         {Name{91, "CF"}, Txt{92, "gray"}, Num{172, 0.5}, Flag{46}, Flag{47}, Flag{48}, Flag{49}}},
        {RG, "CLIATTRS=GraphPrediction", {Name{48, "GraphPrediction"}}},
        {PB, "CLIATTRS=(CLILINEATTRS=IL (COLOR=red THICKNESS=2IN PATTERN=DOT))",
         {Name{93, "IL"}, Txt{94, "red"}, Num{95, 2}, Num{68, 2}, Num{96, 34}}},
        {RG, "CLIATTRS=(CLIFILLATTRS=IF (COLOR=gray TRANSPARENCY=0.3) OUTLINE NOOUTLINE FILL NOFILL)",
         {Name{97, "IF"}, Txt{98, "gray"}, Num{173, 0.3}, Flag{93}, Flag{94}, Flag{95}, Flag{96}}},
        {RG, "CLMTRANSPARENCY=0.4", {Num{222, 0.4}}},
        {RG, "NOMARKERS NOLEGFIT NOLEGCLM NOLEGCLI", {Flag{26}, Flag{58}, Flag{59}, Flag{60}}},
        {LO, "JITTER", {Flag{65}}},
        {PB, "ALPHA=0.1", {Num{34, 0.1}}},

        // ---- bar charts
        {VB, "RESPONSE=Y", {Vars{3, {vY}}}},
        {VB, "STAT=SUM", {Num{8, 1}}},
        {VB, "STAT=MEAN", {Num{8, 2}}},
        {HB, "STAT=FREQ", {Num{8, 3}}},
        {VL, "STAT=PCT", {Num{8, 4}}},
        {DO, "STAT=PERCENT", {Num{8, 4}}},
        {VB, "STAT=MEDIAN", {Num{8, 5}}},
        {VBB, "STAT=SUM", {Num{271, 1}}},
        {VBB, "STAT=MEAN", {Num{271, 2}}},
        {HBB, "STAT=FREQ", {Num{271, 3}}},
        {HBB, "STAT=PCT", {Num{271, 4}}},
        {VBB, "STAT=PROPORTION", {Num{271, 6}}},
        {VB, "COLORSTAT=SUM", {Num{265, 11}}},
        {HB, "COLORSTAT=PERCENT", {Num{265, 14}}},
        {DO, "COLORSTAT=MEDIAN", {Num{265, 15}}},
        {VBB, "COLORSTAT=MEAN", {Num{272, 12}}},
        {HBB, "COLORSTAT=FREQ", {Num{272, 13}}},
        {VB, "CATEGORYORDER=RESPASC", {Num{170, 4}}},
        {VB, "CATEGORYORDER=RESPONSEASCENDING", {Num{170, 4}}},
        {HB, "CATEGORYORDER=RESPDESC", {Num{170, 5}}},
        {VL, "CATEGORYORDER=RESPDES", {Num{170, 5}}},
        {DO, "CATEGORYORDER=RESPONSEDESCENDING", {Num{170, 5}}},
        {VB, "ALPHA=0.01", {Num{34, 0.01}}},
        {VB, "LIMITS=BOTH", {Num{49, 1}}},
        {VB, "LIMITS=UPPER", {Num{49, 2}}},
        {DO, "LIMITS=LOWER", {Num{49, 3}}},
        {VB, "LIMITSTAT=CLM", {Num{50, 1}}},
        {VB, "LIMITSTAT=STDERR", {Num{50, 2}}},
        {HLN, "LIMITSTAT=STDDEV", {Num{50, 3}}},
        {VB, "NUMSTD=2", {Num{51, 2}}},
        {VB, "LIMITATTRS=LA (COLOR=red THICKNESS=1PX PATTERN=SOLID)",
         {Name{80, "LA"}, Txt{81, "red"}, Num{82, 1}, Num{84, 1}, Num{83, 1}}},
        {VB, "LIMITCAPSCALE=1.5", {Num{295, 1.5}}},
        {VB, "BASELINE=0", {Num{30, 0}}},
        {VB, "BARWIDTH=0.5", {Num{69, 0.5}}},
        {VB, "FILLTYPE=SOLID", {Num{245, 1}}},
        {HB, "FILLTYPE=GRADIENT", {Num{245, 2}}},
        {HI, "FILLTYPE=ALPHAGRADIENT", {Num{245, 3}}},
        {VB, "FILLENDCOLOR=white", {Txt{288, "white"}}},
        {VB, "OUTLINEATTRS=(COLOR=black)", {Txt{191, "black"}}},
        {VB, ta("SEGLABELATTRS=SL "), plus({Name{250, "SL"}}, textGroup(251, 252, 253, 254, 255, 256))},
        {VB, "SEGLABELFITPOLICY=THIN", {Num{257, 1}}},
        {VB, "SEGLABELFITPOLICY=NONE", {Num{257, 2}}},
        {VB, "SEGLABELFITPOLICY=NOCLIP", {Num{257, 3}}},
        {VB, "SEGLABELFORMAT=PERCENT8.1", {Name{258, "PERCENT8.1"}}},
        {VB, "SEGLABEL", {Flag{79}}},
        {VB, "DATALABELFITPOLICY=NONE", {Num{201, 1}}},
        {VB, "DATALABELFITPOLICY=SPLIT", {Num{201, 2}}},
        {VBP, "DATALABELFITPOLICY=SPLITALWAYS", {Num{201, 3}}},
        {VB, "DATALABELFITPOLICY=ROTATE", {Num{201, 4}}},
        {HB, "DATALABELFITPOLICY=NONE", {Num{201, 1}}},
        {HBB, "DATALABELFITPOLICY=INSIDEPREFERRED", {Num{201, 5}}},
        {HBP, "DATALABELFITPOLICY=INSIDEPREFERRED", {Num{201, 5}}},
        {VBB, "DATALABELFITPOLICY=NONE", {Num{201, 1}}},
        {VBB, "DATALABEL", {Flag{2}}},
        {VBB, "DATALABELFORMAT=BEST6.", {Name{259, "BEST6."}}},
        {VBB, "TIP=(CATEGORY RESPONSE GROUP)", {Nums{285, {1, 2, 3}}}},
        {HBB, "TIP=NONE", {Flag{70}}},
        {VBP, "LIMITUPPER=V1 LIMITLOWER=V2", {Vars{157, {vV1}}, Vars{158, {vV2}}}},
        {VB, "MISSING NOZEROBARS NOSTATLABEL STATLABEL", {Flag{38}, Flag{87}, Flag{33}, Flag{78}}},
        {VB, "SPLITCHAR='/' SPLITCHARNODROP", {Txt{186, "/"}, Flag{57}}},
        {VBP, "SPLITCHAR='/'", {Txt{186, "/"}}},
        {VL, "MARKERS BREAK NOLIMITCAPS", {Flag{1}, Flag{53}, Flag{68}}},
        {HLN, "CURVELABEL='c' CURVELABELPOS=END", {Txt{26, "c"}, Flag{3}, Num{24, 5}}},
        {DO, "LIMITCAPSCALE=0", {Num{295, 0}}},

        // ---- VBOX, HBOX
        {VX, "CATEGORY=G", {Vars{2, {vG}}}},
        {VX, "PERCENTILE=5", {Num{52, 5}}},
        {VX, "BOXWIDTH=0.4", {Num{54, 0.4}}},
        {VX, "CONNECT=MEAN", {Num{118, 1}}},
        {HX, "CONNECT=MAX", {Num{118, 6}}},
        {VX, "MEANATTRS=MA (COLOR=red SYMBOL=Diamond SIZE=7PX)",
         {Name{123, "MA"}, Txt{124, "red"}, Txt{125, "Diamond"}, Num{126, 7}, Num{127, 1}}},
        {VX, "OUTLIERATTRS=OA (COLOR=red SYMBOL=X SIZE=7PT)",
         {Name{128, "OA"}, Txt{129, "red"}, Txt{130, "X"}, Num{131, 7}, Num{132, 6}}},
        {VX, "CONNECTATTRS=CA (COLOR=red THICKNESS=2PX PATTERN=DOT)",
         {Name{133, "CA"}, Txt{134, "red"}, Num{135, 2}, Num{137, 1}, Num{136, 34}}},
        {VX, "MEDIANATTRS=MD (COLOR=red THICKNESS=2PX PATTERN=DOT)",
         {Name{138, "MD"}, Txt{139, "red"}, Num{140, 2}, Num{142, 1}, Num{141, 34}}},
        {VX, "WHISKERATTRS=WA (COLOR=red THICKNESS=2PX PATTERN=DOT)",
         {Name{143, "WA"}, Txt{144, "red"}, Num{145, 2}, Num{147, 1}, Num{146, 34}}},
        {VX, "CAPSHAPE=SERIF", {Num{148, 1}}},
        {VX, "CAPSHAPE=LINE", {Num{148, 2}}},
        {VX, "CAPSHAPE=BRACKET", {Num{148, 3}}},
        {HX, "CAPSHAPE=NONE", {Num{148, 4}}},
        {VX, "CAPSCALE=0.5", {Num{295, 0.5}}},
        {VX, "INTBOXWIDTH=10", {Num{194, 10}}},
        {VX, "INTBOXWIDTH=10PX", {Num{194, 10}, Num{195, 1}}},
        {VX, "TIP=(CATEGORY N STD MIN MAX Q1 Q3 MEAN MEDIAN)", {Nums{200, {1, 2, 3, 4, 5, 6, 7, 8, 9}}}},
        {VX, "WHISKERPCT=5", {Num{220, 5}}},
        {VX, "DISPLAYSTATS", {Flag{90}}},
        {VX, "DISPLAYSTATS=ALL", {Txts{291, {"ALL"}}, Flag{90}}},
        {VX, "DISPLAYSTATS=(MAX MEDIAN MEAN MIN N Q1 Q3 STD RANGE IQR DATAMIN DATAMAX SUMWGT)",
         {Txts{291, {"MAX", "MEDIAN", "MEAN", "MIN", "N", "Q1", "Q3", "STD", "RANGE", "IQR", "DATAMIN", "DATAMAX",
                     "SUMWGT"}}, Flag{90}}},
        {VX, "NOTCHES EXTREME SPREAD LABELFAR NOCAPS", {Flag{35}, Flag{36}, Flag{37}, Flag{39}, Flag{40}}},
        {VX, "NOMEAN NOMEDIAN NOOUTLIERS MISSING", {Flag{43}, Flag{45}, Flag{54}, Flag{38}}},
        {HX, "FILL NOFILL FILLPATTERN", {Flag{48}, Flag{49}, Flag{91}}},
        {VX, "DATALABEL=LBL", {Vars{18, {vLBL}}, Flag{2}}},

        // ---- HISTOGRAM, DENSITY, FRINGE
        {HI, "SCALE=PERCENT", {Num{58, 1}}},
        {HI, "SCALE=COUNT", {Num{58, 2}}},
        {HI, "SCALE=PROPORTION", {Num{58, 3}}},
        {DE, "SCALE=DENSITY", {Num{58, 4}}},
        {HI, "BOUNDARY=UPPER", {Num{59, 1}}},
        {HI, "BOUNDARY=LOWER", {Num{59, 2}}},
        {HI, "NBINS=10", {Num{115, 10}}},
        {HI, "BINSTART=0 BINWIDTH=5", {Num{116, 0}, Num{117, 5}}},
        {HI, "DATALABEL", {Flag{2}}},
        {HI, "DATALABEL=NONE", {Num{204, 1}, Flag{2}}},
        {HI, "DATALABEL=AUTO", {Num{204, 2}, Flag{2}}},
        {HI, "DATALABEL=COUNT", {Num{204, 3}, Flag{2}}},
        {HI, "DATALABEL=PERCENT", {Num{204, 4}, Flag{2}}},
        {HI, "DATALABEL=PROPORTION", {Num{204, 5}, Flag{2}}},
        {HI, "DATALABEL=DENSITY", {Num{204, 6}, Flag{2}}},
        {HI, "FREQ=W WEIGHT=W", {Vars{43, {vW}}, Vars{39, {vW}}}},
        {DE, "TYPE=NORMAL", {}},
        {DE, "TYPE=NORMAL (MU=10 SIGMA=2)", {Num{61, 10}, Num{62, 2}}},
        {DE, "TYPE=KERNEL", {Flag{42}}},
        {DE, "TYPE=KERNEL (C=0.5 WEIGHT=NORMAL)", {Num{60, 0.5}, Num{28, 1}, Flag{42}}},
        {DE, "TYPE=KERNEL (WEIGHT=QUADRATIC)", {Num{28, 2}, Flag{42}}},
        {DE, "TYPE=KERNEL (WEIGHT=TRIANGULAR)", {Num{28, 3}, Flag{42}}},
        {DE, "CURVELABEL", {Flag{3}}},
        {DE, "CURVELABEL='Normal'", {Txt{26, "Normal"}, Flag{3}}},
        {DE, "CURVELABELPOS=START", {Num{24, 4}}},
        {FR, "HEIGHT=5", {Num{202, 5}}},
        {FR, "HEIGHT=5PCT", {Num{202, 5}, Num{203, 5}}},
        {FR, "NOMISSINGGROUP", {Flag{25}}},

        // ---- BLOCK
        {BL, ta("VALUEATTRS=BV "), plus({Name{109, "BV"}}, textGroup(110, 111, 108, 112, 113, 114))},
        {BL, "VALUEFITPOLICY=TRUNCATE", {Num{175, 1}}},
        {BL, "VALUEFITPOLICY=NONE", {Num{175, 5}}},
        {BL, "VALUEHALIGN=START", {Num{176, 4}}},
        {BL, "VALUEHALIGN=LEFT", {Num{176, 1}}},
        {BL, "VALUEVALIGN=BOTTOM", {Num{177, 3}}},
        {BL, "LABEL", {Flag{15}}},
        {BL, "LABEL='Phase'", {Txt{178, "Phase"}, Flag{15}}},
        {BL, "BLOCKLABEL=LBL", {Vars{179, {vLBL}}}},
        {BL, "CLASS=TYPE", {Vars{180, {vTYPE}}}},
        {BL, "FILLTYPE=MULTICOLOR", {Num{181, 1}}},
        {BL, "FILLTYPE=ALTERNATE", {Num{181, 2}}},
        {BL, "ALTFILLATTRS=AF (COLOR=gray TRANSPARENCY=0.1)", {Name{182, "AF"}, Txt{183, "gray"}, Num{184, 0.1}}},
        {BL, "LABELPOS=LEFT", {Num{185, 1}}},
        {BL, "LABELPOSITION=BOTTOM", {Num{185, 4}}},
        {BL, ta("LABELATTRS=BLA "), plus({Name{99, "BLA"}}, textGroup(100, 101, 107, 102, 103, 104))},
        {BL, "VALUES NOVALUES NOLABEL EXTENDMISSING NOMISSINGCLASS",
         {Flag{13}, Flag{14}, Flag{16}, Flag{17}, Flag{25}}},

        // ---- POLYGON
        {PO, "XOFFSET=1 YOFFSET=V1", {Num{206, 1}, Vars{207, {vV1}}}},
        {PO, "LABELPOS=CENTER", {Num{208, 1}}},
        {PO, "LABELPOS=YMAX", {Num{208, 5}}},
        {PO, "LABELLOC=INSIDEBBOX", {Num{209, 1}}},
        {PO, "LABELLOC=OUTSIDEBBOX", {Num{209, 2}}},
        {PO, "LABEL", {Flag{3}}},
        {PO, "LABEL=LBL", {Vars{211, {vLBL}}, Flag{3}}},
        {PO, "ROTATE=30", {Num{212, 30}}},
        {PO, "ROTATE=Z", {Vars{213, {vZ}}}},
        {PO, "ROTATELABEL=AUTO", {Num{214, 1}}},
        {PO, "ROTATELABEL=NONE", {Num{214, 2}}},
        {PO, "ROTATELABEL=VERTICAL", {Num{214, 3}}},
        {PO, "BACKLIGHT=1", {Num{237, 1}, Flag{76}}},
        {PO, "FILLATTRS=(COLOR=red)", {Txt{35, "red"}}},
    };
    // clang-format on
}

// Each plot statement with its required part, for the options many of them share.
const std::vector<std::pair<std::string, std::string>>& allStatements() {
    // Some required parts differ from the prefixes in optionRows: BAND has Y=Y with constant
    // bounds, DROPLINE a constant point, HIGHLOW a Y variable and HEATMAPPARM a COLORGROUP, so
    // shared options are parsed behind those forms too. The first string of a pair is the name
    // that the lists in kShared are matched against and has to be spelled the same way there.
    static const std::vector<std::pair<std::string, std::string>> all = {
        {"SCATTER", "SCATTER X=X Y=Y /"}, {"SERIES", "SERIES X=X Y=Y /"}, {"SPLINE", "SPLINE X=X Y=Y /"},
        {"STEP", "STEP X=X Y=Y /"}, {"NEEDLE", "NEEDLE X=X Y=Y /"}, {"VECTOR", "VECTOR X=X Y=Y /"},
        {"BAND", "BAND Y=Y UPPER=1 LOWER=0 /"}, {"BUBBLE", "BUBBLE X=X Y=Y SIZE=Z /"},
        {"TEXT", "TEXT X=X Y=Y TEXT=LBL /"}, {"REFLINE", "REFLINE 0 /"}, {"DROPLINE", "DROPLINE X=1 Y=2 /"},
        {"LINEPARM", "LINEPARM X=0 Y=0 SLOPE=1 /"}, {"ELLIPSE", "ELLIPSE X=X Y=Y /"},
        {"ELLIPSEPARM", "ELLIPSEPARM SEMIMAJOR=2 SEMIMINOR=1 /"}, {"HIGHLOW", "HIGHLOW Y=Y HIGH=V1 LOW=V2 /"},
        {"HEATMAP", "HEATMAP X=X Y=Y /"}, {"HEATMAPPARM", "HEATMAPPARM X=X Y=Y COLORGROUP=G /"},
        {"REG", "REG X=X Y=Y /"}, {"LOESS", "LOESS X=X Y=Y /"}, {"PBSPLINE", "PBSPLINE X=X Y=Y /"},
        {"VBAR", "VBAR G /"}, {"HBAR", "HBAR G /"}, {"VBARBASIC", "VBARBASIC G /"}, {"HBARBASIC", "HBARBASIC G /"},
        {"VBARPARM", "VBARPARM CATEGORY=G RESPONSE=Y /"}, {"HBARPARM", "HBARPARM RESPONSE=Y CATEGORY=G /"},
        {"VLINE", "VLINE G /"}, {"HLINE", "HLINE G /"}, {"DOT", "DOT G /"}, {"VBOX", "VBOX Y /"},
        {"HBOX", "HBOX Y /"}, {"HISTOGRAM", "HISTOGRAM X /"}, {"DENSITY", "DENSITY X /"}, {"FRINGE", "FRINGE X /"},
        {"BLOCK", "BLOCK X=X BLOCK=G /"}, {"POLYGON", "POLYGON X=X Y=Y ID=G /"}};
    // The reference stays valid for the whole program, because the list is a function static that
    // is built on the first call.
    return all;
}

// An option form given to every statement of a list (or to all but some).
struct Shared {
    // Points to a literal, so a Row can carry the pointer on without a stored copy.
    const char* option;
    // One expectation serves every taker, so an option belongs in kShared only if it uses the same
    // cell or flag in each of them. STAT doesn't fit, for example: it is cell 8 in VBAR and 271 in
    // VBARBASIC.
    std::vector<Expect> expect;
    // A statement left off a non-empty list is still tested: StatementsNotListedRejectTheOption
    // then demands that it refuses the option. When the grammar lets one more statement take the
    // option, its name has to be added here.
    std::vector<std::string> statements;  // empty: all
    // Wins over the list above: a name in both is not a taker. The entries of kShared use it with
    // an empty list, to say all statements but these.
    std::vector<std::string> except;
};

// clang-format off
const Shared kShared[] = {
        {"NAME='n'", {Txt{9, "n"}}, {}, {}},
        {"TRANSPARENCY=0.5", {Num{29, 0.5}}, {}, {}},
        {"LEGENDLABEL='l'", {Txt{10, "l"}}, {}, {"HEATMAP", "HEATMAPPARM", "BLOCK"}},
        {"ATTRID=a", {Txt{121, "a"}},
         {"SCATTER", "SERIES", "SPLINE", "STEP", "NEEDLE", "VECTOR", "BAND", "BUBBLE", "TEXT", "LINEPARM", "HIGHLOW",
          "HEATMAPPARM", "REG", "LOESS", "PBSPLINE", "VBAR", "HBAR", "VBARBASIC", "HBARBASIC", "VBARPARM",
          "HBARPARM", "VLINE", "HLINE", "DOT", "VBOX", "HBOX", "HISTOGRAM", "DENSITY", "FRINGE", "BLOCK", "POLYGON"}, {}},
        {"LINEATTRS=(COLOR=red)", {Txt{14, "red"}},
         {"SERIES", "SPLINE", "STEP", "NEEDLE", "VECTOR", "BAND", "BUBBLE", "REFLINE", "DROPLINE", "LINEPARM",
          "ELLIPSE", "ELLIPSEPARM", "HIGHLOW", "REG", "LOESS", "PBSPLINE", "VLINE", "HLINE", "VBOX", "HBOX",
          "DENSITY", "FRINGE", "BLOCK", "POLYGON"}, {}},
        {"FILLATTRS=(TRANSPARENCY=0.2)", {Num{171, 0.2}},
         {"BAND", "BUBBLE", "TEXT", "ELLIPSE", "ELLIPSEPARM", "HIGHLOW", "HEATMAP", "HEATMAPPARM", "VBAR", "HBAR",
          "VBARBASIC", "HBARBASIC", "VBARPARM", "HBARPARM", "VBOX", "HBOX", "HISTOGRAM", "BLOCK", "POLYGON"}, {}},
        {"DISCRETEOFFSET=0.1", {Num{120, 0.1}},
         {"SCATTER", "SERIES", "SPLINE", "STEP", "NEEDLE", "BAND", "TEXT", "REFLINE", "DROPLINE", "HIGHLOW", "VBAR",
          "HBAR", "VBARBASIC", "HBARBASIC", "VBARPARM", "HBARPARM", "VLINE", "HLINE", "DOT", "VBOX", "HBOX"}, {}},
        {"TIPFORMAT=(BEST6.)", {Txts{197, {"BEST6."}}}, {}, {"REFLINE", "DROPLINE", "LINEPARM", "ELLIPSE",
          "ELLIPSEPARM", "HISTOGRAM", "DENSITY", "BLOCK"}},
        {"TIPLABEL=('t')", {Txts{198, {"t"}}, Nums{199, {1}}}, {}, {"REFLINE", "DROPLINE", "LINEPARM", "ELLIPSE",
          "ELLIPSEPARM", "HISTOGRAM", "DENSITY", "BLOCK"}},
        {"TIP=NONE", {Flag{70}}, {}, {"REFLINE", "DROPLINE", "LINEPARM", "ELLIPSE", "ELLIPSEPARM", "HISTOGRAM",
          "DENSITY", "BLOCK"}},
        {"DATASKIN=GLOSS", {Num{159, 5}},
         {"SCATTER", "SERIES", "SPLINE", "STEP", "NEEDLE", "VECTOR", "BUBBLE", "REFLINE", "DROPLINE", "HIGHLOW",
          "VBAR", "HBAR", "VBARBASIC", "HBARBASIC", "VBARPARM", "HBARPARM", "VLINE", "HLINE", "DOT", "VBOX", "HBOX",
          "HISTOGRAM", "POLYGON"}, {}},
        {"COLORMODEL=(red)", {Txts{224, {"red"}}},
         {"SCATTER", "SERIES", "SPLINE", "VECTOR", "BUBBLE", "TEXT", "HIGHLOW", "HEATMAP", "HEATMAPPARM", "VBAR",
          "HBAR", "VBARBASIC", "HBARBASIC", "VBARPARM", "HBARPARM", "DOT", "POLYGON"}, {}},
        {"RATTRID=r", {Txt{273, "r"}},
         {"SCATTER", "SERIES", "SPLINE", "VECTOR", "BUBBLE", "TEXT", "HIGHLOW", "HEATMAP", "HEATMAPPARM", "VBAR",
          "HBAR", "VBARBASIC", "HBARBASIC", "VBARPARM", "HBARPARM", "DOT", "POLYGON"}, {}},
        {"SPLITCHARNODROP", {Flag{57}},
         {"SCATTER", "SERIES", "SPLINE", "STEP", "NEEDLE", "VECTOR", "BAND", "BUBBLE", "TEXT", "REFLINE", "LINEPARM",
          "REG", "LOESS", "PBSPLINE", "VBAR", "VBARPARM", "VLINE", "HLINE", "DOT", "VBOX", "HBOX", "DENSITY", "BLOCK",
          "POLYGON"}, {}},
        {"MISSING", {Flag{38}},
         {"VBAR", "HBAR", "VBARBASIC", "HBARBASIC", "VBARPARM", "HBARPARM", "VLINE", "HLINE", "DOT", "VBOX", "HBOX"}, {}},
        {"FILLPATTERN", {Flag{91}},
         {"BAND", "BUBBLE", "ELLIPSE", "ELLIPSEPARM", "HIGHLOW", "VBAR", "HBAR", "VBARBASIC", "HBARBASIC", "VBARPARM",
          "HBARPARM", "VBOX", "HBOX", "HISTOGRAM", "POLYGON"}, {}},
};
// clang-format on

bool takes(const Shared& sh, const std::string& name) {
    // Compares whole names, so VBAR in a list doesn't bring in VBARPARM or VBARBASIC.
    auto in = [&](const std::vector<std::string>& v) { return std::find(v.begin(), v.end(), name) != v.end(); };
    // For NAME='n' both lists are empty, so each statement takes it. For LEGENDLABEL the first
    // part is true for each name and the second turns away HEATMAP, HEATMAPPARM and BLOCK. For
    // MISSING the list decides: VBOX is in it, SCATTER is not.
    return (sh.statements.empty() || in(sh.statements)) && !in(sh.except);
}

// Pairs each shared option with the statements that take it. allStatements has 36 entries, so
// NAME='n' gives 36 rows, LEGENDLABEL 33 after its three exceptions, and MISSING 11, one per
// listed name. The pairs dropped here are the ones the reject test at the end parses, so the two
// tests together cover each pair once.
std::vector<Row> sharedRows() {
    // Holds the prefixes this time, one copy per row. As in optionRows, the rows keep pointers
    // into it after the function returns, so it is static and a deque.
    static std::deque<std::string> keep;
    std::vector<Row> rows;
    for (const Shared& sh : kShared) {
        for (const auto& [name, prefix] : allStatements()) {
            if (!takes(sh, name)) continue;
            keep.push_back(prefix);
            // The pointer is taken from the stored copy, and expect is copied into the row, so the
            // row doesn't depend on the loop variables.
            rows.push_back(Row{keep.back().c_str(), sh.option, sh.expect});
        }
    }
    // The order is option by option, with the statements in the order of allStatements inside
    // each. gtest numbers the generated tests by that position, so a new entry in the middle
    // shifts the numbers of those after it.
    return rows;
}

// Runs one Row per test on a parser shared by the suite, so the program run and its folder are set
// up once and not for each row. Sharing works because StepParser::parse ends the step of the
// previous test before it starts its own.
class PlotTable : public ::testing::TestWithParam<Row> {
protected:
    // gtest treats each instantiation below as a suite of its own, so this runs once for Required,
    // once for Options and once for Shared, with a fresh parser each time.
    static void SetUpTestSuite() { parser = new StepParser; }
    // Deleting the parser ends the last step and the program run and removes the folder. It has to
    // happen before the next suite creates its own parser, because both work on the same global
    // minihost state.
    static void TearDownTestSuite() {
        delete parser;
        parser = nullptr;
    }
    // Static because the suite hooks are static and because gtest makes a new PlotTable object for
    // each test.
    static StepParser* parser;
};
StepParser* PlotTable::parser = nullptr;

// checkRow does the comparing and reports the step text on a mismatch; gtest prints the row itself
// through the operator<< declared in harness.h.
TEST_P(PlotTable, SetsItsCellsAndFlags) { checkRow(*parser, GetParam()); }

// No prefix of these rows ends in a slash, so checkRow parses "; SCATTER X=X Y=Y;" and takes the
// keyword alone as the baseline. The expectations therefore list the required cells themselves, 2
// and 3 in this case.
INSTANTIATE_TEST_SUITE_P(Required, PlotTable, ::testing::ValuesIn(kRequired));
// A row such as TRANSPARENCY=0.25 is parsed as "; SCATTER X=X Y=Y / TRANSPARENCY=0.25;" against
// the baseline "; SCATTER X=X Y=Y;". Cells 2 and 3 cancel out, and cell 29 with 0.25 is what must
// remain.
INSTANTIATE_TEST_SUITE_P(Options, PlotTable, ::testing::ValuesIn(optionRows()));
// Some forms of optionRows come up again here with other required values, for example
// DATASKIN=GLOSS on DROPLINE X=1 Y=2.
INSTANTIATE_TEST_SUITE_P(Shared, PlotTable, ::testing::ValuesIn(sharedRows()));

// The statements a shared option is not listed for reject it.
TEST(PlotTableShared, StatementsNotListedRejectTheOption) {
    // This test isn't part of the PlotTable suite and can't use its parser, which exists only
    // while that suite runs. One local parser serves the whole grid and cleans up when the test
    // ends.
    StepParser parser;
    for (const Shared& sh : kShared) {
        for (const auto& [name, prefix] : allStatements()) {
            // The same function that selects the rows in sharedRows is used the other way round
            // here, so a pair is expected either to be accepted or to be rejected and none falls
            // between the two.
            if (takes(sh, name)) continue;
            // The same text that checkRow would build for this pair, made by hand because stepText
            // is private to harness.cpp. The prefix already ends in its slash: "; BLOCK X=X
            // BLOCK=G / LEGENDLABEL='l';". Since that required part is accepted in sharedRows with
            // other options, a rejection here comes from the added option.
            const std::string step = "; " + prefix + " " + sh.option + ";";
            // A rejected step needs no clean-up here; the next parse, or the destructor after the
            // last one, closes it.
            ParseResult r = parser.parse(step);
            // Return code 1 is the rejection, against 0 in checkRow. EXPECT lets the loop go on,
            // so one run lists each pair that was accepted by mistake, with its step text.
            EXPECT_EQ(r.rc, 1) << step;
        }
    }
}

}  // namespace
}  // namespace qvpanel_test
