// Attribute maps end to end: QVPLOT steps with DATTRMAP=, RATTRMAP= and UNIFORM=GROUP run
// through the in-process runner. Each case writes its data sets into a fresh folder and checks
// the attribute-map text of the template exactly, and the warnings the map data sets give.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/manager.h"
#include "minihost/runner/runner.h"
#include "plot/qvplot_entry.h"
#include "tests/support/step_checks.h"

namespace {

namespace fs = std::filesystem;
using minihost::RunResult;
using minihost::StepResult;
using MessageId = std::pair<int, int>;

// The rows are sorted by Sex, so the uniform cases can run BY Sex without a sort step. Age reads
// 13, 13, 14, 14, 14, 12, which is not in sorted order, and those cases expect the values as 13,
// 14, 12. Moving or editing a row therefore changes expected text further down.
const char kPeople[] =
    "Name,Sex,Age,Height,Weight\n"
    "Alice,F,13,56.5,84\n"
    "Barbara,F,13,65.3,98\n"
    "Carol,F,14,62.8,102.5\n"
    "Alfred,M,14,69,112.5\n"
    "Henry,M,14,63.5,102.5\n"
    "James,M,12,57.3,83\n";

// Variables whose names need name literals; sorted by Sex for BY groups.
const char kOdd[] = "Name,my var,O'Hara,Height,Weight,Sex\nA,x,p,1,2,F\nB,y,q,2,3,F\nC,x,p,3,4,M\n";

// One data set of a case. The program refers to it by the same name, so dattrmap=dmap goes with an
// entry named dmap.
struct DataFile {
    std::string name;  // member name; the file is <name>.csv
    // CSV text whose first line names the columns. An empty field stands for a blank value, and a
    // quoted field doubles its inner quotes.
    std::string text;
};

// A data folder with the people data set and the case's own data sets, removed afterwards.
class DataFolder {
public:
    // Writes people first and the case's files after it, so a case that supplies its own people
    // entry would replace the default, because opening the stream truncates the file.
    explicit DataFolder(const std::vector<DataFile>& files) {
        // Shared by all instances in the process, so each folder gets a new number even when its
        // predecessor could not be removed.
        static int counter = 0;
        // The process id keeps test binaries running at the same time apart, and the counter keeps
        // the cases of one process apart, giving for example attrmaps_4321_2 for the second folder
        // of process 4321.
        folder_ = fs::temp_directory_path() /
                  ("attrmaps_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        fs::create_directories(folder_);
        write("people", kPeople);
        for (const DataFile& f : files) write(f.name, f.text);
    }
    // The error_code overload reports a file system failure through its argument. The throwing
    // overload could let an exception leave the destructor, which would end the whole test
    // program. A folder that can't be removed is left behind silently.
    ~DataFolder() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // The reference is valid only as long as the DataFolder lives.
    const fs::path& path() const { return folder_; }

private:
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete before a runner reads it.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / (name + ".csv")) << text;
    }
    fs::path folder_;
};

// Runs one program against a fresh folder and returns the result. The folder is deleted on return,
// so callers can check only what the result holds, not the files. It is declared before the runner
// because locals are destroyed in reverse order, and so the files outlive the runner.
RunResult runProgram(const std::string& program, const std::vector<DataFile>& files,
                     const std::vector<std::pair<std::string, std::string>>& options = {}) {
    // Runs again for every case in the process, so the registration has to accept being repeated.
    minihost::output::registerOutputClasses();
    DataFolder data(files);
    minihost::Runner runner;
    // Binds the procedure name to its entry function in this process, so proc qvplot in a program
    // calls the linked code directly.
    runner.registerModule("QVPLOT", &qvplot::mcn_main);
    runner.setData(data.path());
    // A fixed time keeps the run from depending on when the tests are started.
    runner.setClock("2024-05-01T10:00:00");
    // Options must be in place before run, since they affect how the program is read and written:
    // the cases with name literals such as 'my var'n set NAMERULE=ANY, and MISSING=* turns the
    // expected missing value into an asterisk.
    for (const auto& [name, value] : options) runner.setOption(name, value);
    RunResult result = runner.run(program);
    test_support::expectNoObjectsLeft(result);  // every step releases what it made
    return result;
}

// The attribute-map section of a template: what stands between the begingraph statement and
// the first title or layout.
std::string attrSection(const std::string& text) {
    // The match is exact, including spaces and the semicolon. If the template writer changes this
    // statement, every case fails here with the marker text below.
    const std::string begin = "begingraph / collation=binary;";
    const size_t start = text.find(begin);
    // A visible marker instead of an empty string, because several cases expect an empty section
    // and would otherwise pass on a template that has no begingraph statement.
    if (start == std::string::npos) return "<no begingraph>";
    const size_t from = start + begin.size();
    // The search starts after the begin statement. The trailing space is part of the pattern, and
    // a map value containing "layout " or "EntryTitle" would cut the section short, so test data
    // must avoid both.
    size_t end = text.find("layout ", from);
    const size_t title = text.find("EntryTitle", from);
    // npos is the largest size_t, so one comparison covers a missing marker too. With the layout
    // at 300 and a title at 250 the end becomes 250; with no title the layout position stays; with
    // no layout any title wins.
    if (title < end) end = title;
    // With neither marker found, everything after the begin statement is returned.
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The messages of set 854 and the 990/27 and 990/68 name checks, in order.
std::vector<MessageId> mapMessages(const StepResult& step) {
    std::vector<MessageId> out;
    // Order and repeats are kept, so a message given for two rows shows up twice, as {854, 110}
    // does for two character sizes. Messages outside the filter do not affect a case's list.
    for (const auto& m : step.messages)
        if (m.set == 854 || (m.set == 990 && (m.number == 27 || m.number == 68))) out.emplace_back(m.set, m.number);
    return out;
}

// The tables fill this struct by position, so a new field belongs at the end with a default value.
// A case that sets options must also give plotText, if only as an empty string.
struct MapCase {
    // Becomes part of the test name, so it may hold only letters, digits and underscores and must
    // be unique within its table.
    const char* name;
    // Must produce exactly one step and one template, as the test asserts both counts.
    std::string program;
    // Data sets besides people, which is present in every run.
    std::vector<DataFile> files;
    // Compared character for character, with no line breaks between statements. In the discrete
    // cases attrvar joins the id as the plot writes it to the upper-cased variable, with other
    // characters turned into underscores: A1 and 'my var'n give A1_MY_VAR. The map name
    // upper-cases the id, so sexmap gives __ATTRMAP__SEXMAP. Empty means that no attribute
    // statement may appear.
    std::string section;                 // exact attribute-map section
    // An empty list is a check as well: none of these messages may be given.
    std::vector<MessageId> messages;     // exact 854 messages (and 990/27, 990/68)
    // Searched for anywhere in the template, with letter case counting. Left empty, the check is
    // skipped.
    std::string plotText = "";           // a piece the plot statement must hold
    // Name and value pairs handed to the runner before the program starts.
    std::vector<std::pair<std::string, std::string>> options = {};
};

// Holds no state of its own. The discrete, range and uniform tables all run through this one
// fixture and test body.
class AttributeMaps : public testing::TestWithParam<MapCase> {};

TEST_P(AttributeMaps, WriteTheirExactSection) {
    const MapCase& c = GetParam();
    RunResult result = runProgram(c.program, c.files, c.options);
    // Fatal, because the next line indexes the vector. The log is printed on failure to show what
    // the program did.
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    // Holds for the cases that expect messages too: an unknown id or a dropped map must not raise
    // the return code.
    EXPECT_EQ(step.returnCode, 0) << step.log;
    // One template is expected even from the uniform cases, where BY Sex forms two groups.
    ASSERT_EQ(step.templates.size(), 1u) << step.log;
    EXPECT_EQ(attrSection(step.templates[0]), c.section) << step.templates[0];
    // Compares whole lists, so a missing, extra or reordered message fails.
    EXPECT_EQ(mapMessages(step), c.messages) << step.log;
    // Every plot finds its columns: a role naming an attribute variable draws from its var= column.
    for (const auto& m : step.messages) EXPECT_FALSE(m.set == 990 && m.number == 11) << m.text;
    // Shows which column the plot draws from: Group=sexmap_SEX when the map is used, plain
    // Group=Sex when the id is unknown or the data set is rejected.
    if (!c.plotText.empty()) {
        EXPECT_NE(step.templates[0].find(c.plotText), std::string::npos) << step.templates[0];
    }
}

// gtest appends this to the test name, as in
// Discrete/AttributeMaps.WriteTheirExactSection/MarkerAndLineColours.
std::string caseName(const testing::TestParamInfo<MapCase>& info) { return info.param.name; }

// ---------------------------------------------------------------------------------------------
// Discrete maps (DATTRMAP=)
// ---------------------------------------------------------------------------------------------

const std::string kScatterSex = "scatter x=Height y=Weight / group=Sex attrid=";
// The plots text must end with its own semicolon, and procOptions needs a leading blank because it
// directly follows dmap. With kScatterSex + "g;" the result is "proc qvplot data=people
// dattrmap=dmap; scatter x=Height y=Weight / group=Sex attrid=g; run;".
std::string dattrStep(const std::string& plots, const std::string& procOptions = "") {
    return "proc qvplot data=people dattrmap=dmap" + procOptions + "; " + plots + " run;";
}

const MapCase kDiscreteCases[] = {
    {"MarkerAndLineColours",
     dattrStep(kScatterSex + "sexmap;"),
     {{"dmap",
       "ID,VALUE,MARKERCOLOR,LINECOLOR,MARKERSYMBOL\n"
       "sexmap,F,red,CXFFC0CB,circle\n"
       "sexmap,M,CX0000FF,CX000080,square\n"
       "other,F,CX00FF00,CX00FF00,star\n"}},
     "DiscreteAttrVar attrvar=sexmap_SEX var=SEX attrmap=\"__ATTRMAP__SEXMAP\";"
     "DiscreteAttrMap name=\"__ATTRMAP__SEXMAP\" /;"
     "Value \"F\" / markerattrs=( color=CXFF0000 symbol=circle) lineattrs=( color=CXFFC0CB);"
     "Value \"M\" / markerattrs=( color=CX0000FF symbol=square) lineattrs=( color=CX000080);"
     "EndDiscreteAttrMap;",
     {},
     "Group=sexmap_SEX"},
    {"EveryAttributeGroup",
     dattrStep(kScatterSex + "g;"),
     {{"dmap",
       "ID,VALUE,SHOW,NOCASE,MARKERSTYLEELEMENT,MARKERCOLOR,MARKERSIZE,MARKERTRANSPARENCY,LINETHICKNESS,"
       "LINEPATTERN,FILLCOLOR,FILLTRANSPARENCY,TEXTSTYLEELEMENT,TEXTCOLOR,TEXTFAMILY,TEXTWEIGHT\n"
       "g,F,Attrmap,true,GraphData2,CXFF0000,8,0.5,2,2.9,CX0000FF,0.25,GraphLabelText,CX00FF00,Arial,bold\n"
       "g,M,Attrmap,true,GraphData3,,,1.5,,-2.9,,,,,,\n"}},
     "DiscreteAttrVar attrvar=g_SEX var=SEX attrmap=\"__ATTRMAP__G\";"
     "DiscreteAttrMap name=\"__ATTRMAP__G\" / discreteLegendEntryPolicy=attrmap ignoreCase=true;"
     "Value \"F\" / markerattrs=GraphData2( color=CXFF0000 size=8 transparency=0.5)"
     " lineattrs=( thickness=2 pattern=2) fillattrs=( color=CX0000FF transparency=0.25)"
     " textattrs=GraphLabelText( color=CX00FF00 family=\"Arial\" weight=bold);"
     "Value \"M\" / markerattrs=GraphData3 lineattrs=( pattern=-2);"
     "EndDiscreteAttrMap;",
     {{854, 111}, {854, 111}}},
    {"HeaderOptionsComeFromTheFirstRowOnly",
     dattrStep(kScatterSex + "g;"),
     {{"dmap", "ID,VALUE,SHOW,NOCASE\ng,F,,\ng,M,ATTRMAP,TRUE\n"}},
     "DiscreteAttrVar attrvar=g_SEX var=SEX attrmap=\"__ATTRMAP__G\";DiscreteAttrMap name=\"__ATTRMAP__G\" /;"
     "Value \"F\" /;Value \"M\" /;EndDiscreteAttrMap;",
     {}},
    {"CharacterSizeIsReportedOnEveryRow",
     dattrStep(kScatterSex + "g;"),
     {{"dmap", "ID,VALUE,MARKERSIZE\ng,F,big\ng,M,small\n"}},
     "DiscreteAttrVar attrvar=g_SEX var=SEX attrmap=\"__ATTRMAP__G\";DiscreteAttrMap name=\"__ATTRMAP__G\" /;"
     "Value \"F\" /;Value \"M\" /;EndDiscreteAttrMap;",
     {{854, 110}, {854, 110}}},
    {"OtherMissingAndEscapedValues",
     dattrStep(kScatterSex + "g;"),
     {{"dmap", "ID,VALUE,FILLCOLOR\ng,_other_,CXFF0000\ng,_Missing_,\ng,\"Say \"\"hi\"\" & 100%\",\n"}},
     "DiscreteAttrVar attrvar=g_SEX var=SEX attrmap=\"__ATTRMAP__G\";DiscreteAttrMap name=\"__ATTRMAP__G\" /;"
     "Value Other / fillattrs=( color=CXFF0000);Value \" \" \".\" /;"
     "Value \"Say (*ESC*){unicode '0022'x}hi(*ESC*){unicode '0022'x} (*ESC*){unicode '0026'x} "
     "100(*ESC*){unicode '0025'x}\" /;EndDiscreteAttrMap;",
     {}},
    {"MissingCharacterOption",
     dattrStep(kScatterSex + "g;"),
     {{"dmap", "ID,VALUE\ng,_MISSING_\n"}},
     "DiscreteAttrVar attrvar=g_SEX var=SEX attrmap=\"__ATTRMAP__G\";DiscreteAttrMap name=\"__ATTRMAP__G\" /;"
     "Value \" \" \"*\" /;EndDiscreteAttrMap;",
     {},
     "",
     {{"MISSING", "*"}}},
    {"StyleElementAloneAndTextStyleElementWithColour",
     dattrStep(kScatterSex + "g;"),
     {{"dmap", "ID,VALUE,MARKERSTYLE,MARKERSTYLEELEMENT,MARKERCOLOR,TEXTSTYLEELEMENT,TEXTCOLOR\n"
               "g,F,GraphData1,GraphData2,,GraphValueText,CXFF0000\n"}},
     "DiscreteAttrVar attrvar=g_SEX var=SEX attrmap=\"__ATTRMAP__G\";DiscreteAttrMap name=\"__ATTRMAP__G\" /;"
     "Value \"F\" / markerattrs=GraphData2 textattrs=GraphValueText( color=CXFF0000);EndDiscreteAttrMap;",
     {}},
    {"ReturningIdStartsAnotherMapAndCaseBlindIdsJoin",
     dattrStep(kScatterSex + "A;"),
     {{"dmap", "ID,VALUE\nA,F\na,M\nB,F\nA,X\n"}},
     "DiscreteAttrVar attrvar=A_SEX var=SEX attrmap=\"__ATTRMAP__A\";DiscreteAttrMap name=\"__ATTRMAP__A\" /;"
     "Value \"F\" /;Value \"M\" /;EndDiscreteAttrMap;"
     "DiscreteAttrVar attrvar=A_SEX var=SEX attrmap=\"__ATTRMAP__A\";DiscreteAttrMap name=\"__ATTRMAP__A\" /;"
     "Value \"X\" /;EndDiscreteAttrMap;",
     {}},
    {"TwoPlotsShareOneMap",
     dattrStep(kScatterSex + "A; scatter x=Height y=Age / group=Name attrid=A;"),
     {{"dmap", "ID,VALUE\nA,F\n"}},
     "DiscreteAttrVar attrvar=A_SEX var=SEX attrmap=\"__ATTRMAP__A\";"
     "DiscreteAttrVar attrvar=A_NAME var=NAME attrmap=\"__ATTRMAP__A\";"
     "DiscreteAttrMap name=\"__ATTRMAP__A\" /;Value \"F\" /;EndDiscreteAttrMap;",
     {}},
    {"BlankValueOfCharacterAndNumericVariables",
     dattrStep(kScatterSex + "c; scatter x=Height y=Age / group=Age attrid=n;"),
     {{"dmap", "ID,VALUE\nc,F\nc,\nn,13\nn,12.5\nn,\n"}},
     "DiscreteAttrVar attrvar=c_SEX var=SEX attrmap=\"__ATTRMAP__C\";DiscreteAttrMap name=\"__ATTRMAP__C\" /;"
     "Value \"F\" /;Value \" \" /;EndDiscreteAttrMap;"
     "DiscreteAttrVar attrvar=n_AGE var=AGE attrmap=\"__ATTRMAP__N\";DiscreteAttrMap name=\"__ATTRMAP__N\" /;"
     "Value \"13\" /;Value \"12.5\" /;Value \".\" /;EndDiscreteAttrMap;",
     {}},
    {"UnreferencedMapsWriteNothing",
     dattrStep("scatter x=Height y=Weight / group=Sex;"),
     {{"dmap", "ID,VALUE\nA,F\n"}},
     "",
     {}},
    {"UnknownAttrIdIsReported",
     dattrStep(kScatterSex + "Z;"),
     {{"dmap", "ID,VALUE\nA,F\n"}},
     "",
     {{854, 80}},
     "Group=Sex"},
    {"IdsKeepTheirLetterCaseInTheSet",
     dattrStep(kScatterSex + "a;"),
     {{"dmap", "ID,VALUE\nA,F\n"}},
     "",
     {{854, 80}}},
    {"DataSetWithoutValueIsNotUsed",
     dattrStep(kScatterSex + "A;"),
     {{"dmap", "ID,COLOR\nA,red\n"}},
     "",
     {{854, 68}},
     "Group=Sex"},
    {"IdColumnNameIsCaseBlind",
     dattrStep(kScatterSex + "A;"),
     {{"dmap", "iD,Value\nA,F\n"}},
     "DiscreteAttrVar attrvar=A_SEX var=SEX attrmap=\"__ATTRMAP__A\";DiscreteAttrMap name=\"__ATTRMAP__A\" /;"
     "Value \"F\" /;EndDiscreteAttrMap;",
     {}},
    {"NameLiteralVariable",
     "proc qvplot data=odd dattrmap=dmap; scatter x=Height y=Weight / group='my var'n attrid=A1; run;",
     {{"odd", kOdd}, {"dmap", "ID,VALUE,MARKERCOLOR\nA1,x,CXFF0000\n"}},
     "DiscreteAttrVar attrvar=A1_MY_VAR var='MY VAR'n attrmap=\"__ATTRMAP__A1\";"
     "DiscreteAttrMap name=\"__ATTRMAP__A1\" /;Value \"x\" / markerattrs=( color=CXFF0000);EndDiscreteAttrMap;",
     {},
     "Group=A1_MY_VAR",
     {{"NAMERULE", "ANY"}}},
    {"BlockReferenceInNameLiteralMode",
     "proc qvplot data=odd dattrmap=dmap; block x=Height block='my var'n / attrid=A1; run;",
     {{"odd", kOdd}, {"dmap", "ID,VALUE,FILLCOLOR\nA1,x,CXFF0000\n"}},
     "DiscreteAttrVar attrvar=A1_MY_VAR var='MY VAR'n attrmap=\"__ATTRMAP__A1\";"
     "DiscreteAttrMap name=\"__ATTRMAP__A1\" /;Value \"x\" / fillattrs=( color=CXFF0000);EndDiscreteAttrMap;",
     {},
     "Block=A1_MY_VAR",
     {{"NAMERULE", "ANY"}}},
    {"BlockReferenceOfPlainNameInNameLiteralMode",
     "proc qvplot data=odd dattrmap=dmap; block x=Height block=Sex / attrid=A1; "
     "scatter x='my var'n y=Weight; run;",
     {{"odd", kOdd}, {"dmap", "ID,VALUE,FILLCOLOR\nA1,F,CXFF0000\n"}},
     "DiscreteAttrVar attrvar=A1_SEX var=SEX attrmap=\"__ATTRMAP__A1\";"
     "DiscreteAttrMap name=\"__ATTRMAP__A1\" /;Value \"F\" / fillattrs=( color=CXFF0000);EndDiscreteAttrMap;",
     {},
     "Block=A1_SEX",
     {{"NAMERULE", "ANY"}}},
    {"FitStatementOnUnsortedGroups",
     dattrStep("reg x=Height y=Weight / group=Age attrid=A1;"),
     {{"dmap", "ID,VALUE\nA1,12\n"}},
     "DiscreteAttrVar attrvar=A1_AGE var=AGE attrmap=\"__ATTRMAP__A1\";"
     "DiscreteAttrVar attrvar=A1_eval_sort_AGE__RETAIN_ALL__ var=eval(sort(AGE, RETAIN=ALL)) "
     "attrmap=\"__ATTRMAP__A1\";DiscreteAttrMap name=\"__ATTRMAP__A1\" /;Value \"12\" /;EndDiscreteAttrMap;",
     {},
     "Group=A1_eval_sort_AGE__RETAIN_ALL__"},
    {"BareWordsThatAreNotNamesAreLeftOut",
     dattrStep(kScatterSex + "g;"),
     {{"dmap", "ID,VALUE,MARKERSYMBOL,LINESTYLEELEMENT,LINECOLOR\ng,F,circle;x,a b,CXFF0000\n"}},
     "DiscreteAttrVar attrvar=g_SEX var=SEX attrmap=\"__ATTRMAP__G\";DiscreteAttrMap name=\"__ATTRMAP__G\" /;"
     "Value \"F\" / lineattrs=( color=CXFF0000);EndDiscreteAttrMap;",
     {{990, 68}, {990, 68}}},
};

// The prefix keeps the instantiations of the same suite apart. It also lets two tables reuse a
// case name, as UnreferencedMapsWriteNothing does here and in the range table.
INSTANTIATE_TEST_SUITE_P(Discrete, AttributeMaps, testing::ValuesIn(kDiscreteCases), caseName);

// ---------------------------------------------------------------------------------------------
// Range maps (RATTRMAP=)
// ---------------------------------------------------------------------------------------------

std::string rattrStep(const std::string& plots) {
    // Counterpart of dattrStep for range maps: the case must supply a data set named rmap, and
    // plots must end with a semicolon.
    return "proc qvplot data=people rattrmap=rmap; " + plots + " run;";
}
// Left open at the end so that each case can append its id and the semicolon. The response
// variable is Weight, which is why the expected names end in _WEIGHT.
const std::string kResponse = "scatter x=Height y=Weight / colorresponse=Weight rattrid=";
// The statement expected whenever id r is used with Weight. Like the strings above, it has to be
// defined before the tables that use it, because these objects are initialised in file order.
const std::string kWeightVar = "RangeAttrVar attrvar=r_WEIGHT var=WEIGHT attrmap=\"__RATTRMAP__R\";";

// Excluded bounds put < beside the dash, so 0 and 10 with both excluded give 0<-<10, while false
// and 0 keep a bound included. Word bounds carry a trailing blank, as in "min -max ", and numbers
// do not. Colour names stay as given here, unlike in discrete maps. A blank COLORMODEL1 suppresses
// the list even when COLORMODEL2 holds blue. Under, Over, Missing and Other rows ignore MAX. The
// map bad has two faulty rows but gives one message, and good is still written.
const MapCase kRangeCases[] = {
    {"BoundsAndColour",
     rattrStep(kResponse + "wt;"),
     {{"rmap", "ID,MIN,MAX,COLOR\nwt,0,100,red\nwt,100,_MAX_,CX0000FF\n"}},
     "RangeAttrVar attrvar=wt_WEIGHT var=WEIGHT attrmap=\"__RATTRMAP__WT\";RangeAttrMap name=\"__RATTRMAP__WT\";"
     "Range 0-100 / rangeColor=red;Range 100-max  / rangeColor=CX0000FF;EndRangeAttrMap;",
     {},
     "colorResponse=wt_WEIGHT"},
    {"ExclusionsWordsAndColourModels",
     rattrStep(kResponse + "r;"),
     {{"rmap",
       "ID,MIN,MAX,EXCLUDEMIN,EXCLUDEMAX,COLORMODEL1,COLORMODEL2,COLORMODEL3,COLORMODELSTYLE,ALTCOLOR\n"
       "r,_MIN_,_MAX_,,,red,blue,,ThreeColor,green\n"
       "r,0,10,true,1,,blue,,ThreeColor,\n"
       "r,_other_,x,,,yellow,,,,\n"
       "r,-5.5,_MAXABS_,false,0,,,,,\n"}},
     kWeightVar + "RangeAttrMap name=\"__RATTRMAP__R\";"
                  "Range min -max  / rangecolormodel=(red blue ) RangeAltColor=green;"
                  "Range 0<-<10 /;"
                  "Range Other / rangecolormodel=(yellow );"
                  "Range -5.5-maxabs  /;EndRangeAttrMap;",
     {}},
    {"ColourModelStyleWithoutList",
     rattrStep(kResponse + "r;"),
     {{"rmap", "ID,MIN,MAX,COLORMODELSTYLE,ALTCOLORMODEL1,ALTCOLORMODELSTYLE,ALTCOLOR\n"
               "r,_NEGMAX_,5,TwoColorRamp,white,ignored,black\n"
               "r,_NEGMAXABS_,6,,,,\n"}},
     kWeightVar + "RangeAttrMap name=\"__RATTRMAP__R\";"
                  "Range negmax -5 / rangecolorModel=TwoColorRamp rangealtcolormodel=(white ) RangeAltColor=black;"
                  "Range negmaxabs -6 /;EndRangeAttrMap;",
     {}},
    {"SpecialRowsIgnoreTheirMax",
     rattrStep(kResponse + "r;"),
     {{"rmap", "ID,MIN,MAX\nr,_UNDER_,junk\nr,_Over_,\nr,_missing_,\n"}},
     kWeightVar + "RangeAttrMap name=\"__RATTRMAP__R\";Range Under /;Range Over /;Range Missing /;EndRangeAttrMap;",
     {}},
    {"BadLowerBoundDropsOnlyItsMap",
     rattrStep(kResponse + "bad; scatter x=Height y=Age / colorresponse=Age rattrid=good;"),
     {{"rmap", "ID,MIN,MAX\nbad,0,10\nbad,5a,20\nbad,7b,30\ngood,0,50\n"}},
     "RangeAttrVar attrvar=bad_WEIGHT var=WEIGHT attrmap=\"__RATTRMAP__BAD\";"
     "RangeAttrVar attrvar=good_AGE var=AGE attrmap=\"__RATTRMAP__GOOD\";"
     "RangeAttrMap name=\"__RATTRMAP__GOOD\";Range 0-50 /;EndRangeAttrMap;",
     {{854, 119}}},
    {"UnreferencedMapsWriteNothing",
     rattrStep("scatter x=Height y=Weight / colorresponse=Weight;"),
     {{"rmap", "ID,MIN,MAX\nr,0,1\n"}},
     "",
     {}},
    {"UnknownRattrIdIsReported",
     rattrStep(kResponse + "nope;"),
     {{"rmap", "ID,MIN,MAX\nr,0,1\n"}},
     "",
     {{854, 122}}},
};

INSTANTIATE_TEST_SUITE_P(Range, AttributeMaps, testing::ValuesIn(kRangeCases), caseName);

// A bad bound drops the map's block with its own message; the RangeAttrVar statement stays.
struct BadBoundCase {
    const char* name;
    // Text of the rmap data set. Its rows must use the id r, which the program refers to.
    std::string data;
    // The single message the map must give.
    MessageId message;
};

// Separate from AttributeMaps because only the data and the message vary; the program and the
// expected section are the same in each case.
class BadRangeBounds : public testing::TestWithParam<BadBoundCase> {};

TEST_P(BadRangeBounds, DropTheMapWithTheirMessage) {
    const BadBoundCase& c = GetParam();
    // No people entry is needed, as the data folder adds it.
    RunResult result = runProgram(rattrStep(kResponse + "r;"), {{"rmap", c.data}});
    ASSERT_EQ(result.steps.size(), 1u) << result.log;
    const StepResult& step = result.steps[0];
    ASSERT_EQ(step.templates.size(), 1u) << step.log;
    // Only the variable statement is left. Rows before the faulty one are dropped with it, so a
    // valid 1 to 2 range ahead of a blank bound must not appear.
    EXPECT_EQ(attrSection(step.templates[0]), kWeightVar);
    // Exactly one message, even when several rows are at fault: without a MAX column both the row
    // for 1 and the row for 2 lack an upper bound, yet 854/125 comes once.
    EXPECT_EQ(mapMessages(step), std::vector<MessageId>{c.message}) << step.log;
}

// Lower bounds have three messages: 117 for blank or missing, 118 for an unknown word, 119 for
// text that is not a number. Upper bounds have two, 120 for an unknown word and 121 for the rest,
// blank and missing included. A missing MAX column gives 125, but only once a row needs an upper
// bound, which _OTHER_ does not.
const BadBoundCase kBadBounds[] = {
    {"BlankLowerBound", "ID,MIN,MAX\nr,1,2\nr,,3\n", {854, 117}},
    {"MissingNumericLowerBound", "ID,MIN,MAX\nr,1,2\nr,.,3\n", {854, 117}},
    {"UnknownLowerWord", "ID,MIN,MAX\nr,_LOW_,3\n", {854, 118}},
    {"LowerBoundNotANumber", "ID,MIN,MAX\nr,5a,3\n", {854, 119}},
    {"UnknownUpperWord", "ID,MIN,MAX\nr,1,_TOP_\n", {854, 120}},
    {"UpperBoundNotANumber", "ID,MIN,MAX\nr,1,3x\n", {854, 121}},
    {"BlankUpperBound", "ID,MIN,MAX\nr,1,_MAX_\nr,2,\n", {854, 121}},
    {"MissingNumericUpperBound", "ID,MIN,MAX\nr,1,3\nr,2,.\n", {854, 121}},
    {"NoMaxColumn", "ID,MIN,COLOR\nr,_OTHER_,red\nr,1,blue\nr,2,green\n", {854, 125}},
};

// Needs its own lambda because caseName takes MapCase parameters. The Range prefix can be used
// again, since the suite name differs.
INSTANTIATE_TEST_SUITE_P(Range, BadRangeBounds, testing::ValuesIn(kBadBounds),
                         [](const testing::TestParamInfo<BadBoundCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Uniform group maps (UNIFORM=GROUP over BY groups)
// ---------------------------------------------------------------------------------------------

const MapCase kUniformCases[] = {
    {"NameLiteralVariable",
     "proc qvplot data=odd uniform=group; by Sex; scatter x=Height y=Weight / group='O''Hara'n; run;",
     {{"odd", kOdd}},
     "DiscreteAttrVar attrvar=__ATTRVAR1__ var='O''Hara'n attrmap=\"__ATTRMAP__\";"
     "DiscreteAttrMap name=\"__ATTRMAP__\" / autocycleattrs=1;Value \"p\";Value \"q\";EndDiscreteAttrMap;",
     {},
     "Group=__ATTRVAR1__",
     {{"NAMERULE", "ANY"}}},
    {"FitStatementAddsTheSortedExpression",
     "proc qvplot data=people uniform=group; by Sex; reg x=Height y=Weight / group=Age; run;",
     {},
     "DiscreteAttrVar attrvar=__ATTRVAR1__ var=Age attrmap=\"__ATTRMAP__\";"
     "DiscreteAttrVar attrvar=__ATTRVAR1__ var=eval(sort(AGE, RETAIN=ALL)) attrmap=\"__ATTRMAP__\";"
     "DiscreteAttrMap name=\"__ATTRMAP__\" / autocycleattrs=1;Value \"13\";Value \"14\";Value \"12\";"
     "EndDiscreteAttrMap;",
     {}},

    {"OneGroupVariable",
     "proc qvplot data=people uniform=group; by Sex; scatter x=Height y=Weight / group=Age; run;",
     {},
     "DiscreteAttrVar attrvar=__ATTRVAR1__ var=Age attrmap=\"__ATTRMAP__\";"
     "DiscreteAttrMap name=\"__ATTRMAP__\" / autocycleattrs=1;Value \"13\";Value \"14\";Value \"12\";"
     "EndDiscreteAttrMap;",
     {},
     "Group=__ATTRVAR1__"},
    {"TwoGroupVariablesGetNumberedMaps",
     "proc qvplot data=people uniform=all; by Sex; scatter x=Height y=Weight / group=Age; "
     "scatter x=Height y=Age / group=Name; run;",
     {},
     "DiscreteAttrVar attrvar=__ATTRVAR1__ var=Age attrmap=\"__ATTRMAP__\";"
     "DiscreteAttrMap name=\"__ATTRMAP__\" / autocycleattrs=1;Value \"13\";Value \"14\";Value \"12\";"
     "EndDiscreteAttrMap;"
     "DiscreteAttrVar attrvar=__ATTRVAR2__ var=Name attrmap=\"__ATTRMAP__1\";"
     "DiscreteAttrMap name=\"__ATTRMAP__1\" / autocycleattrs=1;Value \"Alice\";Value \"Barbara\";Value \"Carol\";"
     "Value \"Alfred\";Value \"Henry\";Value \"James\";EndDiscreteAttrMap;",
     {}},
    {"MissingAndQuotedValues",
     "proc qvplot data=groups uniform=group; by Sex; scatter x=Height y=Weight / group=Team; "
     "scatter x=Height y=Weight / group=Level; run;",
     {{"groups", "Sex,Team,Level,Height,Weight\nF,\"a \"\"b\"\"\",1,1,1\nF,,.,2,2\nM,c,2,3,3\n"}},
     "DiscreteAttrVar attrvar=__ATTRVAR1__ var=Team attrmap=\"__ATTRMAP__\";"
     "DiscreteAttrMap name=\"__ATTRMAP__\" / autocycleattrs=1;"
     "Value \"a (*ESC*){unicode '0022'x}b(*ESC*){unicode '0022'x}\";Value \" \";Value \"c\";EndDiscreteAttrMap;"
     "DiscreteAttrVar attrvar=__ATTRVAR2__ var=Level attrmap=\"__ATTRMAP__1\";"
     "DiscreteAttrMap name=\"__ATTRMAP__1\" / autocycleattrs=1;Value \"1\";Value \".\";Value \"2\";"
     "EndDiscreteAttrMap;",
     {}},
    {"VariableWithItsOwnMapIsSkipped",
     "proc qvplot data=people dattrmap=dmap uniform=group; by Sex; scatter x=Height y=Weight / group=Name attrid=A; "
     "scatter x=Height y=Age / group=Age; run;",
     {{"dmap", "ID,VALUE\nA,Alice\n"}},
     "DiscreteAttrVar attrvar=A_NAME var=NAME attrmap=\"__ATTRMAP__A\";DiscreteAttrMap name=\"__ATTRMAP__A\" /;"
     "Value \"Alice\" /;EndDiscreteAttrMap;"
     "DiscreteAttrVar attrvar=__ATTRVAR1__ var=Age attrmap=\"__ATTRMAP__\";"
     "DiscreteAttrMap name=\"__ATTRMAP__\" / autocycleattrs=1;Value \"13\";Value \"14\";Value \"12\";"
     "EndDiscreteAttrMap;",
     {}},
    {"NoUniformGroupWritesNothing",
     "proc qvplot data=people uniform=scale; by Sex; scatter x=Height y=Weight / group=Age; run;",
     {},
     "",
     {}},
};

// Uniform values are listed in the order they first appear across all BY groups: F gives 13 and
// 14, then M adds 12. Numbering is uneven by design of the expected text: the first map is
// __ATTRMAP__ with __ATTRVAR1__, the second __ATTRMAP__1 with __ATTRVAR2__. A variable that has
// its own attrid map takes no number, so Age is still __ATTRVAR1__ next to Name with id A.
// UNIFORM=ALL writes these maps as well, UNIFORM=SCALE does not.
INSTANTIATE_TEST_SUITE_P(Uniform, AttributeMaps, testing::ValuesIn(kUniformCases), caseName);

}  // namespace
