// Faulty programs through the real procedures in process: the first message each logs (its
// text, line and column), the step's return code, and that no step logs an ERROR with return
// code 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "minihost/runner/runner.h"

#if HAVE_PROCEDURE_MODULES
namespace {

namespace fs = std::filesystem;
using minihost::LoggedMessage;
using minihost::RunResult;
using minihost::Runner;

// The folder under RUNNER_TEST_DATA with the data sets the programs name. SetUp makes it the
// default data folder of the runner; a test that needs another folder calls setData again before
// its run.
const std::string kData = std::string(RUNNER_TEST_DATA) + "/messages";

// One row of the table: a program and what its run must give. The members are plain literals and
// numbers, so a new fault needs a new row and no new code. Rows whose first message has level E
// expect return code 112; rows with a warning (W) or a note (N) expect 0, since the step still
// draws.
struct FaultCase {
    const char* name;
    const char* program;
    // Compared over its own length, so a row may stop where the text becomes dependent on the
    // machine. "990/4 E: Data set peple cannot be used: " ends just before the path.
    const char* first;  // "SET/NUMBER LEVEL: text" of the step's first message (its start)
    // Counted from 1, with a new line after LF, CRLF or a CR alone.
    int line;
    // Counted from 1 within the line, at the word or value at fault. In "  histogram x=Height;"
    // the two blanks and "histogram " take columns 1 to 12, so the x stands at 13.
    int column;
    int returnCode;
};

// Every step's message list, the "step ended" note left out.
std::vector<LoggedMessage> stepMessages(const RunResult& r) {
    std::vector<LoggedMessage> out;
    // The list is the whole run's, in the order logged, so with one step element 0 is the first
    // thing said about the program. Both set and number must match for a message to be dropped:
    // another set's message 1 stays in. Without the filter a step that ends well would not give an
    // empty list, and the tests for "no message" could not be written.
    for (const auto& m : r.messages)
        if (!(m.set == 990 && m.number == 1)) out.push_back(m);
    return out;
}

// Gives the form the expected texts are written in, so a mismatch prints as two comparable lines:
// set 990, number 175, level 'E' becomes "990/175 E: " followed by the text.
std::string shown(const LoggedMessage& m) {
    return std::to_string(m.set) + "/" + std::to_string(m.number) + " " + std::string(1, m.level) + ": " + m.text;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FaultCase. Without it a failing row would be printed as the raw bytes of the struct, which are
// mostly pointers.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Serves both kinds of test. TEST_P tests run once per row of kCases; TEST_F tests use the same
// set-up but have no parameter, so a call of GetParam() in one of them would abort the test
// program. GoogleTest builds a new fixture object for each test, so options, data folder and echo
// set on the runner in one test do not reach the next.
class FaultyPrograms : public testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        // Within one process the name is the same for each test, because the seed does not change
        // between tests, so the tests depend on the folder being emptied between them.
        out = fs::temp_directory_path() / ("minihost-messages-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(testing::UnitTest::GetInstance()->random_seed()));
        // Clears what an earlier process with the same id may have left, so that no old log or
        // graph can satisfy a check. A path that does not exist is no error for remove_all.
        fs::remove_all(out);
        // Both procedures are registered because the table mixes programs for either one. The
        // paths come from the build, and the file is compiled only when HAVE_PROCEDURE_MODULES is
        // set.
        runner.setModulePath("QVPLOT", QVPLOT_MODULE_FILE);
        runner.setModulePath("QVPANEL", QVPANEL_MODULE_FILE);
        runner.setData(kData);
        runner.setOut(out);
    }
    // Runs after a failed ASSERT too, so a failing test leaves no folder behind. What a test
    // creates beside out, not inside it, has to be removed by the test itself.
    void TearDown() override { fs::remove_all(out); }
    Runner runner;
    fs::path out;
};

// Runs the row's program and compares the first message with the row, then looks for the same
// position in the two places a user can read it: the log text and messages.jsonl.
TEST_P(FaultyPrograms, FirstMessageSaysWhereWhatAndWhy) {
    const FaultCase& c = GetParam();
    const RunResult r = runner.run(c.program);
    // Fatal on purpose, as is the check for an empty list below: steps[0] and messages[0] are read
    // afterwards, and indexing an empty vector is undefined. The log is attached to the checks
    // because it shows what the run said instead.
    ASSERT_EQ(r.steps.size(), 1u) << r.log;
    const auto messages = stepMessages(r);
    ASSERT_FALSE(messages.empty()) << r.log;
    // The text as expected; a data set's path, which depends on where the tests run, follows.
    const std::string first = shown(messages[0]);
    // Cuts the message to the length of the expected start. A message shorter than that is taken
    // whole by substr, so it compares unequal and is printed, with no exception.
    EXPECT_EQ(first.substr(0, std::string(c.first).size()), c.first) << r.log;
    EXPECT_EQ(messages[0].line, c.line) << r.log;
    EXPECT_EQ(messages[0].column, c.column) << r.log;
    EXPECT_EQ(r.steps[0].returnCode, c.returnCode) << r.log;
    // One message per mistake: nothing else is an error but what the first one names.
    int errors = 0;
    // The comparison adds 1 for an error and 0 for a warning or a note.
    for (const auto& m : messages) errors += m.level == 'E';
    // At most one, not exactly one, because the rows that expect a warning or a note have no error
    // at all. For those rows the return code 0 is checked above, and
    // NoErrorComesWithReturnCodeZero refuses an error beside it.
    EXPECT_LE(errors, 1) << r.log;
    // The position is in the log line and in messages.jsonl.
    std::ifstream jsonl(out / "messages.jsonl");
    // The empty braces are the end-of-stream iterator; they also keep the line from being read as
    // a function declaration. If the file could not be opened the string is empty, and the search
    // further down fails.
    const std::string lines(std::istreambuf_iterator<char>(jsonl), {});
    if (messages[0].set != 990 || messages[0].number != 2) {
        const std::string where = " at line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ": ";
        EXPECT_NE(r.log.find(where + messages[0].text), std::string::npos) << r.log;
    }
    EXPECT_NE(lines.find("\"line\":" + std::to_string(c.line) + ",\"column\":" + std::to_string(c.column)),
              std::string::npos)
        << lines;
}

// Runs the same rows again with a rule that needs no expected text: a step that reports success
// must not have logged an error. It reads the messages kept with the step, where the test above
// reads those of the run.
TEST_P(FaultyPrograms, NoErrorComesWithReturnCodeZero) {
    const RunResult r = runner.run(GetParam().program);
    for (const auto& step : r.steps) {
        // A failed step may log errors, so the rule says nothing about it.
        if (step.returnCode != 0) continue;
        for (const auto& m : step.messages) EXPECT_NE(m.level, 'E') << shown(m);
    }
}

// The name of a row becomes part of a test name, so it may hold letters, digits and underscores
// and must not occur twice. The position is that of the word to correct: in "scatter x=Heigth" the
// value at column 13, but in "markerattrs=(colr=red size=9)" the item name at column 44. Rows come
// in pairs for QVPLOT and QVPANEL where both procedures can meet the mistake, the second with a
// name starting with Panel. A row that names a new data set needs its file in the kData folder.
const FaultCase kCases[] = {
    // One message for a mistake a new user makes, never a cascade or a false hint.
    {"VariableWrittenAsAnOption", "proc qvplot data=people;\n  histogram x=Height;\nrun;",
     "990/175 E: HISTOGRAM takes its variable without X=: write HISTOGRAM Height.", 2, 13, 112},
    {"PanelVariableWrittenAsAnOption", "proc qvpanel data=people;\n  panelby Sex;\n  vbox y=Height;\nrun;",
     "990/175 E: VBOX takes its variable without Y=: write VBOX Height.", 3, 8, 112},
    {"NameWithABlank", "proc qvplot data=spaced;\n  scatter x=Body Weight y=Height;\nrun;",
     "990/176 E: Variable Body not found in data set WORK.SPACED; it has a variable Body Weight, a name with a blank: "
     "write it as 'Body Weight'n, with OPTIONS NAMERULE=ANY; before the step.",
     2, 13, 112},
    {"PanelNameWithABlank", "proc qvpanel data=spaced;\n  panelby Name;\n  scatter x=Height y=Body Weight;\nrun;",
     "990/176 E: Variable Body not found in data set WORK.SPACED; it has a variable Body Weight", 3, 22, 112},
    {"MisspelledDataSetOption", "proc qvplot data=people(kep=Height Weight);\n  scatter x=Height y=Weight;\nrun;",
     "990/5 E: The data-set option KEP is not supported. Did you mean KEEP=?", 1, 25, 112},
    {"PanelUnknownDataSetOption", "proc qvpanel data=people(limit=3);\n  panelby Sex;\n  scatter x=Height y=Weight;\nrun;",
     "990/5 E: The data-set option LIMIT is not supported. The data-set options supported are KEEP=, DROP=, MAXROWS= and "
     "SKIPROWS=.",
     1, 26, 112},
    {"DataSetOptionValue", "proc qvplot data=people(keep=Height Weight maxrows=-3);\n  scatter x=Height y=Weight;\nrun;",
     "990/5 E: The data-set option MAXROWS=-3 is not supported.", 1, 44, 112},
    {"IsoDateConstant", "proc qvplot data=people;\n  scatter x=Height y=Weight;\n  refline '2024-03-01'd;\nrun;",
     "990/2 E: Syntax error at line 3, column 11 near \"'2024-03-01'd\": invalid date constant: a date is written "
     "'01MAR2024'd (here '01MAR2024'd).",
     3, 11, 112},
    {"IsoDateTimeConstant", "proc qvpanel data=people;\n  panelby Sex;\n  scatter x=Height y=Weight;\n  refline '2024-03-01T10:30'dt / axis=x;\nrun;",
     "990/2 E: Syntax error at line 4, column 11 near \"'2024-03-01T10:30'dt\": invalid date-time constant: a date-time "
     "is written '01MAR2024:10:30:00'dt (here '01MAR2024:10:30'dt).",
     4, 11, 112},
    {"MisspelledVariable", "proc qvplot data=people;\n  scatter x=Heigth y=Weight;\nrun;",
     "990/3 E: Variable Heigth not found in data set WORK.PEOPLE. Did you mean Height?", 2, 13, 112},
    {"MissingDataSet", "proc qvplot data=peple;\n  scatter x=Height y=Weight;\nrun;",
     "990/4 E: Data set peple cannot be used: ", 1, 18, 112},
    {"BadSidecar", "proc qvplot data=badside;\n  scatter x=Height y=Weight;\nrun;",
     "990/4 E: Data set badside cannot be used: ", 1, 18, 112},
    {"MissingSemicolonAfterProc", "proc qvplot data=people\n  scatter x=Height y=Weight;\nrun;",
     "990/2 E: Syntax error at line 2, column 3 near \"scatter\": expected ';' before SCATTER.", 2, 3, 112},
    {"UnknownStatement", "proc qvplot data=people;\n  scater x=Height y=Weight;\nrun;",
     "990/62 E: SCATER is not a statement of PROC QVPLOT. Did you mean SCATTER?", 2, 3, 112},
    {"UnknownOption", "proc qvplot data=people;\n  scatter x=Height y=Weight / colour=red;\nrun;",
     "990/63 E: COLOUR is not an option of the SCATTER statement. Valid here: ATTRID, CLUSTERWIDTH, ", 2, 31, 112},
    {"UnknownLegendOption", "proc qvplot data=people;\n  scatter x=Height y=Weight;\n  keylegend / postion=right;\nrun;",
     "990/63 E: POSTION is not an option of the KEYLEGEND statement. Did you mean POSITION?", 3, 15, 112},
    {"UnknownOptionValue", "proc qvplot data=people;\n  vbar Sex / response=Weight stat=average;\nrun;",
     "990/64 E: AVERAGE is not a value of STAT= in the VBAR statement. Valid here: FREQ, MEAN, MEDIAN, PCT, PERCENT or "
     "SUM.",
     2, 35, 112},
    {"PanelXaxis", "proc qvpanel data=people;\n  panelby Sex;\n  scatter x=Height y=Weight;\n  xaxis label='H';\nrun;",
     "990/62 E: XAXIS is not a statement of PROC QVPANEL. XAXIS is a statement of PROC QVPLOT. The axis statements of "
     "PROC QVPANEL are COLAXIS (the column axes) and ROWAXIS (the row axes).",
     4, 3, 112},
    {"CharacterHistogram", "proc qvplot data=people;\n  histogram Name;\nrun;",
     "854/6 E: Variable Name is character, but HISTOGRAM takes a numeric variable.", 2, 3, 112},
    {"PanelCharacterWeight", "proc qvpanel data=people;\n  panelby Sex;\n  vbar Sex / response=Height weight=Name;\nrun;",
     "860/12 E: Variable Name is character, but WEIGHT= takes a numeric variable.", 3, 3, 112},
    {"NegativeBins", "proc qvplot data=people;\n  histogram Height / nbins=-3;\nrun;",
     "990/40 E: The value -3 of option NBINS= is out of range: it must lie between 2 and 10000.", 2, 28, 112},
    {"ColumnsBeyondInt", "proc qvpanel data=people;\n  panelby Sex / columns=2147483648;\n  scatter x=Height y=Weight;\nrun;",
     "990/40 E: The value 2147483648 of option COLUMNS= is out of range: it must lie between 1 and 2147483647.", 2, 25,
     112},
    {"MinAboveMax", "proc qvplot data=people;\n  scatter x=Height y=Weight;\n  xaxis min=100 max=10;\nrun;",
     "990/69 N: MIN=100 is greater than MAX=10; the axis is drawn from 10 to 100.", 3, 3, 0},
    {"NumberMinusNumber", "proc qvplot data=people;\n  scatter x=Height y=Weight;\n  refline 60-5 / axis=y;\nrun;",
     "990/2 E: Syntax error at line 3, column 13 near \"-\": '-' is not expected here; the step is not run.", 3, 13, 112},
    // A word the statement cannot take refuses the step: the message never says it is ignored.
    {"SecondReferenceVariable", "proc qvplot data=people;\n  series x=Height y=Weight;\n  refline Height Weight / axis=y;\nrun;",
     "990/2 E: Syntax error at line 3, column 18 near \"Weight\": 'Weight' is not expected here; the step is not run.", 3, 18,
     112},
    {"TemplateOverTheLog", "proc qvplot data=people tmplout='log.txt';\n  scatter x=Height y=Weight;\nrun;",
     "990/29 E: File ", 1, 25, 112},
    {"PanelTemplateOverTheLog",
     "proc qvpanel data=people\n    __tmplout__='log.txt';\n  panelby Sex;\n  scatter x=Height y=Weight;\nrun;",
     "990/29 E: File ", 2, 5, 112},
    // Lines that end with a CR alone are lines as those ending with LF or CRLF are.
    {"CarriageReturnLineEnds", "proc qvplot data=people;\r  scatter x=Height y=Weight;\r  series x=Heigth y=Weight;\rrun;\r",
     "990/3 E: Variable Heigth not found in data set WORK.PEOPLE. Did you mean Height?", 3, 12, 112},
    {"MixedLineEnds", "proc qvplot data=people;\r\n  scatter x=Height y=Weight;\r  vbar Sex;\n  series x=Heigth y=Weight;\rrun;",
     "990/3 E: Variable Heigth not found in data set WORK.PEOPLE. Did you mean Height?", 4, 12, 112},
    {"CarriageReturnRows", "proc qvplot data=crends;\n  scatter x=x y=y;\nrun;",
     "990/4 E: Data set crends cannot be used: ", 1, 18, 112},
    // A control character is named by its code, never written raw.
    {"NextLineCharacter", "proc qvplot data=people;\n\xC2\x85 scatter x=Height y=Weight;\nrun;",
     "990/2 E: Syntax error at line 2, column 1 near \"\\u0085\": unexpected character U+0085", 2, 1, 112},
    // A number beyond a double: the number as written, the option and its range.
    {"NumberBeyondADouble", "proc qvplot data=people;\n  scatter x=Height y=Weight / markerattrs=(size=-1e400);\nrun;",
     "990/40 E: The value -1e400 of option SIZE= is out of range: it must lie between ", 2, 49, 112},
    // A step of its PROC statement alone fails and says why.
    {"OnlyTheProcStatement", "proc qvplot data=people;\nrun;", "854/12 E: There is no plot to draw.", 1, 1, 112},
    {"PanelOnlyTheProcStatement", "proc qvpanel data=people;\nrun;", "860/15 E: There is no plot to draw.", 1, 1, 112},
    // An annotation value refused leaves it out with a warning; the step ends well.
    {"AnnotationSizeRefused", "proc qvplot data=people qvanno=badanno;\n  scatter x=Height y=Weight;\nrun;",
     "854/74 W: The annotation size in column TEXTSIZE must be greater than 0 (at line 2); the value is left out.", 1, 1, 0},
    // The everyday slips: one message each, at the word at fault, saying what to write.
    {"NumberForAVariable", "proc qvplot data=people;\n  scatter x=1 y=Weight;\nrun;",
     "990/104 E: X= takes a variable name, not the number 1.", 2, 13, 112},
    {"QuotedVariable", "proc qvplot data=people;\n  scatter x='Height' y=Weight;\nrun;",
     "990/104 E: X= takes a variable name, not the quoted text 'Height'. Write the name without quotes: X=Height.", 2,
     13, 112},
    {"PanelQuotedVariable", "proc qvpanel data=people;\n  panelby Sex;\n  vbar Sex / response=\"Height\";\nrun;",
     "990/104 E: RESPONSE= takes a variable name, not the quoted text \"Height\". Write the name without quotes: "
     "RESPONSE=Height.",
     3, 23, 112},
    {"SemicolonMissingBeforeRun", "proc qvplot data=people;\n  scatter x=Height y=Weight\nrun;",
     "990/2 E: Syntax error at line 3, column 1 near \"run\": expected ';' before RUN.", 3, 1, 112},
    {"PanelSemicolonMissingBeforeRun", "proc qvpanel data=people;\n  panelby Sex;\n  scatter x=Height y=Weight run;",
     "990/2 E: Syntax error at line 3, column 29 near \"run\": expected ';' before RUN.", 3, 29, 112},
    {"WordForANumber", "proc qvplot data=people;\n  scatter x=Height y=Weight / transparency=high;\nrun;",
     "990/104 E: TRANSPARENCY= takes a number from 0 to 1, not HIGH.", 2, 44, 112},
    {"PanelWordForAWholeNumber", "proc qvpanel data=people;\n  panelby Sex / columns=two;\n  scatter x=Height y=Weight;\nrun;",
     "990/104 E: COLUMNS= takes a whole number of 1 or more, not TWO.", 2, 25, 112},
    {"BareWordForAText", "proc qvplot data=people;\n  scatter x=Height y=Weight;\n  xaxis label=Height;\nrun;",
     "990/104 E: LABEL= takes a quoted text, not HEIGHT. Write it in quotes: LABEL='Height'.", 3, 15, 112},
    {"OptionBeforeItsSlash", "proc qvplot data=people;\n  scatter x=Height y=Weight transparency=0.5;\nrun;",
     "990/2 E: Syntax error at line 2, column 29 near \"transparency\": expected '/' before TRANSPARENCY: the options "
     "of SCATTER follow a '/'.",
     2, 29, 112},
    {"PanelStatementInPlot", "proc qvplot data=people;\n  panelby Sex;\n  scatter x=Height y=Weight;\nrun;",
     "990/62 E: PANELBY is not a statement of PROC QVPLOT. PANELBY is a statement of PROC QVPANEL.", 2, 3, 112},
    {"PanelAxisInPlot", "proc qvplot data=people;\n  scatter x=Height y=Weight;\n  rowaxis label='W';\nrun;",
     "990/62 E: ROWAXIS is not a statement of PROC QVPLOT. ROWAXIS is a statement of PROC QVPANEL. The axis "
     "statements of PROC QVPLOT are XAXIS, X2AXIS, YAXIS and Y2AXIS.",
     3, 3, 112},
    {"PlotAxisTableInPanel",
     "proc qvpanel data=people;\n  panelby Sex;\n  scatter x=Height y=Weight;\n  xaxistable Age;\nrun;",
     "990/62 E: XAXISTABLE is not a statement of PROC QVPANEL. XAXISTABLE is a statement of PROC QVPLOT. The axis "
     "tables of PROC QVPANEL are COLAXISTABLE and ROWAXISTABLE.",
     4, 3, 112},
    {"PlotOptionInPanelby", "proc qvpanel data=people;\n  panelby Sex / uniform=all;\n  scatter x=Height y=Weight;\nrun;",
     "990/63 E: UNIFORM is not an option of the PANELBY statement. UNIFORM= is an option of PROC QVPLOT (the PROC "
     "statement). In PROC QVPANEL, UNISCALE= of PANELBY serves that purpose.",
     2, 17, 112},
    {"PlotOptionInPanelProc", "proc qvpanel data=people uniform=all;\n  panelby Sex;\n  scatter x=Height y=Weight;\nrun;",
     "990/63 E: UNIFORM is not an option of the PROC QVPANEL statement. UNIFORM= is an option of PROC QVPLOT (the PROC "
     "statement). In PROC QVPANEL, UNISCALE= of PANELBY serves that purpose.",
     1, 26, 112},
    {"PanelOptionInPlotProc", "proc qvplot data=people uniscale=all;\n  scatter x=Height y=Weight;\nrun;",
     "990/63 E: UNISCALE is not an option of the PROC QVPLOT statement. UNISCALE= is an option of PROC QVPANEL "
     "(PANELBY). In PROC QVPLOT, UNIFORM= of the PROC statement serves that purpose.",
     1, 25, 112},
    {"PlotTemplateFileInPanel",
     "proc qvpanel data=people tmplout='t.txt';\n  panelby Sex;\n  scatter x=Height y=Weight;\nrun;",
     "990/63 E: TMPLOUT is not an option of the PROC QVPANEL statement. TMPLOUT= is an option of PROC QVPLOT (the PROC "
     "statement). In PROC QVPANEL, __TMPLOUT__= of the PROC statement serves that purpose.",
     1, 26, 112},
    {"OptionOfAnotherStatement", "proc qvplot data=people;\n  scatter x=Height y=Weight / stat=mean;\nrun;",
     "990/63 E: STAT is not an option of the SCATTER statement. It is an option of DOT, VBAR, HBAR, VBARBASIC or "
     "others.",
     2, 31, 112},
    {"MisspelledLibrary", "proc qvplot data=wrk.people;\n  scatter x=Height y=Weight;\nrun;",
     "990/4 E: Data set wrk.people cannot be used: library WRK is not defined. Did you mean WORK?", 1, 18, 112},
    {"MisspelledColour", "proc qvplot data=people;\n  scatter x=Height y=Weight / markerattrs=(color=rd);\nrun;",
     "854/160 W: Colour rd is not recognised; gray is used. Did you mean RED?", 2, 44, 0},
    {"PanelMisspelledColour", "proc qvpanel data=people;\n  panelby Sex;\n  scatter x=Height y=Weight / markerattrs=(color=gren);\nrun;",
     "854/160 W: Colour gren is not recognised; gray is used. Did you mean GREEN?", 3, 44, 0},
    {"MisspelledMarkerSymbol",
     "proc qvplot data=people;\n  scatter x=Height y=Weight / markerattrs=(symbol=circlefiled);\nrun;",
     "990/107 W: Drawing: marker symbol circlefiled is not known; a circle is drawn. Did you mean CIRCLEFILLED?", 2, 44,
     0},
    {"PanelMisspelledDataSymbol",
     "proc qvpanel data=people;\n  panelby Sex;\n  styleattrs datasymbols=(trinagle);\n  scatter x=Height y=Weight;\nrun;",
     "990/107 W: Drawing: marker symbol trinagle is not known; a circle is drawn. Did you mean TRIANGLE?", 3, 14, 0},
    {"MisspelledAxisFormat", "proc qvplot data=people;\n  scatter x=Height y=Weight;\n  xaxis valuesformat=dolar8.;\nrun;",
     "990/108 W: Drawing: format dolar8. is not known; the values it is given for are shown without it. Did you mean "
     "DOLLAR?",
     3, 9, 0},
    {"PanelMisspelledAxisFormat",
     "proc qvpanel data=people;\n  panelby Sex;\n  scatter x=Height y=Weight;\n  rowaxis valuesformat=comam8.;\nrun;",
     "990/108 W: Drawing: format comam8. is not known; the values it is given for are shown without it. Did you mean COMMA?", 4, 11, 0},
    // A drawing warning points at the option inside a list that named it, and at the list
    // when no option inside it does.
    {"SecondColourOfAList",
     "proc qvplot data=people;\n  scatter x=Height y=Weight /\n    markerattrs=(size=9 color=bleu symbol=star);\nrun;",
     "854/160 W: Colour bleu is not recognised; gray is used. Did you mean BLUE?", 3, 25, 0},
    {"PanelColourOfAStyleList",
     "proc qvpanel data=people;\n  panelby Sex;\n  styleattrs datacolors=(red grene);\n  scatter x=Height y=Weight / group=Age;\nrun;",
     "854/160 W: Colour grene is not recognised; gray is used. Did you mean GREEN?", 3, 14, 0},
    // A misspelt item of an option's list is named as an item of that list.
    {"MisspeltAttributeItem", "proc qvplot data=people;\n  scatter x=Height y=Weight / markerattrs=(colr=red size=9);\nrun;",
     "990/184 E: COLR is not an item of MARKERATTRS= in the SCATTER statement. Did you mean COLOR?", 2, 44, 112},
    {"OnlyItemOfAListMisspelt", "proc qvplot data=people;\n  scatter x=Height y=Weight / markerattrs=(sise=9);\nrun;",
     "990/184 E: SISE is not an item of MARKERATTRS= in the SCATTER statement. Did you mean SIZE?", 2, 44, 112},
    {"PanelMisspeltAttributeItem",
     "proc qvpanel data=people;\n  panelby Sex;\n  scatter x=Height y=Weight;\n  rowaxis labelattrs=(wieght=bold);\nrun;",
     "990/184 E: WIEGHT is not an item of LABELATTRS= in the ROWAXIS statement. Did you mean WEIGHT?", 4, 23, 112},
    // BY placeholders that will stand as written are named where they are written.
    {"ByValueWithoutBy", "title 'Site: #VALUE(site)';\nproc qvplot data=people;\n  scatter x=Height y=Weight;\nrun;",
     "990/182 W: #VALUE(site) in TITLE is shown as written: the step has no BY statement, so there is no BY value or "
     "name to put in its place.",
     1, 7, 0},
    {"PanelByNameWithoutBy",
     "footnote3 bold 'By #NAME1';\nproc qvpanel data=people;\n  panelby Sex;\n  scatter x=Height y=Weight;\nrun;",
     "990/182 W: #NAME1 in FOOTNOTE3 is shown as written: the step has no BY statement", 1, 16, 0},
    {"ByValueOfAnotherVariable",
     "proc qvplot data=people;\n  title 'Group: #value(Sx)';\n  by Sex;\n  scatter x=Height y=Weight;\nrun;",
     "990/183 W: #value(Sx) in TITLE is shown as written: Sx is not a BY variable of the step (its BY variable is "
     "Sex). Did you mean Sex?",
     2, 9, 0},
    {"PanelByValueBeyondTheByVariables",
     "title2 '#VALUE3';\nproc qvpanel data=people;\n  panelby Age;\n  by Sex Name notsorted;\n  scatter x=Height y=Weight;\nrun;",
     "990/183 W: #VALUE3 in TITLE2 is shown as written: the step has no BY variable 3 (its BY variables are Sex and "
     "Name).",
     1, 8, 0},
    {"ByValueInAnOption", "proc qvplot data=people;\n  scatter x=Height y=Weight;\n  xaxis label='Height at #VALUE1';\nrun;",
     "990/181 W: #VALUE1 in LABEL= of the XAXIS statement is shown as written: BY values and names are put into "
     "TITLE and FOOTNOTE texts only.",
     3, 9, 0},
    {"PanelGroupLineInALegendTitle",
     "proc qvpanel data=people;\n  panelby Sex;\n  by Sex;\n  scatter x=Height y=Weight / group=Age;\n  keylegend / title='#GROUPLINE';\nrun;",
     "990/181 W: #GROUPLINE in TITLE= of the KEYLEGEND statement is shown as written", 5, 15, 0},
    // A variable the data set's description marks unusable is named.
    {"PanelUnusableVariable", "proc qvpanel data=unusable;\n  panelby x;\n  scatter x=x y=y;\nrun;",
     "860/90 E: Variable flag of the DATA= data set cannot be used: its sidecar entry marks it \"unusable\": true.", 1,
     1, 112},
    {"NumbersReadAsText", "proc qvplot data=numtext;\n  scatter x=Height y=Weight;\nrun;",
     "990/105 W: Variable Weight of ", 1, 18, 0},
    {"TemplateFileInAMissingFolder", "proc qvplot data=people tmplout='nofolder/t.txt';\n  scatter x=Height y=Weight;\nrun;",
     "990/106 E: The template file ", 1, 25, 112},
    {"PanelTemplateFileInAMissingFolder",
     "proc qvpanel data=people __tmplout__='nofolder/t.txt';\n  panelby Sex;\n  scatter x=Height y=Weight;\nrun;",
     "990/106 E: The template file ", 1, 26, 112},
};

// Makes one test per row for each TEST_P above. The lambda names it after the row in place of an
// index, as in Runner/FaultyPrograms.FirstMessageSaysWhereWhatAndWhy/NegativeBins, so one row can
// be picked with a filter and keeps its name when rows are inserted before it.
INSTANTIATE_TEST_SUITE_P(Runner, FaultyPrograms, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// "60 -5" is two numbers: two reference lines, and no message.
TEST_F(FaultyPrograms, ANumberAfterABlankAndAMinusIsNegative) {
    // The counterpart of the row NumberMinusNumber: "60-5" without a blank is refused at the minus
    // sign in column 13, while the blank here makes -5 a second value. The pair fixes where the
    // reader of numbers draws the line.
    const RunResult r = runner.run("proc qvplot data=people;\n  scatter x=Height y=Weight;\n  refline 60 -5 / axis=y;\nrun;");
    ASSERT_EQ(r.steps.size(), 1u) << r.log;
    EXPECT_EQ(r.steps[0].returnCode, 0) << r.log;
    EXPECT_EQ(stepMessages(r).size(), 0u) << r.log;
    std::ifstream in(out / "step1" / "template.txt");
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // One search for both statements together proves that the two lines are there, in the order
    // written and with nothing between them. The return code alone would not show whether -5 had
    // been taken as a value.
    EXPECT_NE(text.find("ReferenceLine y=60 / clip=true;ReferenceLine y=-5 / clip=true;"), std::string::npos) << text;
}

// A NUL byte or an escape sequence (in a program, in a folder's name) is shown as an escape in
// the log, the messages and on the terminal: no raw control byte reaches them.
TEST_F(FaultyPrograms, ControlBytesAreNamedNeverWrittenRaw) {
    // The name holds an ESC byte followed by "[31m", which a terminal would take as a colour
    // change. The hex escape ends at the bracket because that is no hex digit. The folder stands
    // beside out, so TearDown does not remove it.
    const fs::path escaped = out.parent_path() / ("minihost-messages-\x1B[31m-" + std::to_string(::getpid()));
    fs::create_directories(escaped);
    const std::string nul("proc qvplot data=people;\n\0 scatter x=Height y=Weight;\nrun;\n", 59);
    const RunResult first = runner.run(nul);
    runner.setData(escaped);
    // The folder is empty, so the data set cannot be found and the message has to name the path,
    // which brings the ESC byte into the text.
    const RunResult second = runner.run("proc qvplot data=nope;\n  scatter x=Height y=Weight;\nrun;\n");
    // Done before the checks, because a failing ASSERT leaves the test at once and the folder
    // would stay.
    fs::remove_all(escaped);
    ASSERT_FALSE(stepMessages(first).empty()) << first.log;
    EXPECT_EQ(shown(stepMessages(first)[0]),
              "990/2 E: Syntax error at line 2, column 1 near \"\\x00\": unexpected character 0x00; the step is not run.");
    ASSERT_FALSE(stepMessages(second).empty()) << second.log;
    // The doubled backslash looks for the four visible characters \x1B, not for the byte itself.
    EXPECT_NE(shown(stepMessages(second)[0]).find("minihost-messages-\\x1B[31m-"), std::string::npos) << second.log;
    for (const RunResult* r : {&first, &second}) {
        // Binary, so that the bytes are tested as they stand in the file, without any conversion
        // of line ends.
        std::ifstream in(out / "log.txt", std::ios::binary);
        const std::string log(std::istreambuf_iterator<char>(in), {});
        // Tests the log returned in memory and the log on disk byte by byte. The line feed is the
        // one control character let through, so a tab would fail as well. The cast to unsigned
        // char matters: where char is signed, the bytes of UTF-8 text above 0x7F would be negative
        // and count as less than 0x20.
        for (const std::string* text : {&r->log, &log})
            for (char c : *text) EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F);
    }
}

// Names and paths too long say so, with the limit and, for a file, the system's reason.
TEST_F(FaultyPrograms, TooLongSaysHowLongAndTheLimit) {
    // The bad LIBNAME stands before the PROC step and refuses the whole program, hence exit status
    // 2 and a message that speaks of the program and not of a step.
    const RunResult library = runner.run("libname " + std::string(1000, 'l') + " '.';\nproc qvplot data=people;\n"
                                         "  scatter x=Height y=Weight;\nrun;\n");
    EXPECT_EQ(library.exitStatus, 2);
    ASSERT_FALSE(library.messages.empty());
    EXPECT_EQ(shown(library.messages[0]), "990/24 E: Program (program text), line 1: LIBNAME: the library name is 1000 "
                                          "characters long; a name holds at most 32");

    // A 300-byte file name passes the reading of the program and fails when the file is opened, so
    // this is a failed step and not a refused program: the step exists, draws its graph and ends
    // with 112.
    const RunResult file = runner.run("proc qvplot data=people tmplout='" + std::string(300, 'n') +
                                      "';\n  scatter x=Height y=Weight;\nrun;\n");
    ASSERT_EQ(file.steps.size(), 1u) << file.log;
    EXPECT_EQ(file.steps[0].returnCode, 112);
    // Searched from the end of the file name onwards, because the folder in front of it differs
    // from run to run.
    EXPECT_NE(file.log.find(std::string(300, 'n') + " cannot be written (File name too long (a name holds at most 255 "
                                                     "bytes, a path 4095)); the step goes on and draws the graph"),
              std::string::npos)
        << file.log;

    const fs::path data = out.parent_path() / ("minihost-messages-wide-" + std::to_string(::getpid()));
    fs::create_directories(data);
    // The name is one byte over the limit of 32767. The stream is a temporary that closes at the
    // end of this statement, so the file is complete before the run reads it.
    std::ofstream(data / "wide.csv") << std::string(32768, 'a') << ",b\n1,2\n";
    runner.setData(data);
    // The plot uses b alone, which is a good name. The step must fail all the same, because the
    // header row is checked as a whole.
    const RunResult wide = runner.run("proc qvplot data=wide;\n  scatter x=b y=b;\nrun;\n");
    fs::remove_all(data);
    ASSERT_EQ(wide.steps.size(), 1u) << wide.log;
    EXPECT_EQ(wide.steps[0].returnCode, 112);
    // The log is cut to 1000 characters in the failure output, since it may be very long here.
    EXPECT_NE(wide.log.find("line 1: a variable name in the header row is 32768 bytes long; a name holds at most 32767"),
              std::string::npos)
        << wide.log.substr(0, 1000);
}

// A step out of memory (the test hook makes every allocation fail) gives the host's memory
// message, then its return code 1016.
TEST_F(FaultyPrograms, OutOfMemoryGivesTheMemoryMessage) {
    // Has to be set before the run. It stays set on this runner, which lives no longer than this
    // test.
    runner.setOption("FAILALLOC", "1");
    // One step per procedure, so both modules are tried. The second step must run although the
    // first has failed, which the count of two steps checks.
    const RunResult r = runner.run("proc qvplot data=people;\n  scatter x=Height y=Weight;\nrun;\n"
                                   "proc qvpanel data=people;\n  panelby Sex;\n  scatter x=Height y=Weight;\nrun;\n");
    ASSERT_EQ(r.steps.size(), 2u) << r.log;
    for (const auto& step : r.steps) {
        EXPECT_EQ(step.returnCode, 1016) << r.log;
        // The next line reads the element before the last. With fewer than two messages the
        // unsigned subtraction would wrap round and index far outside the vector.
        ASSERT_GE(step.messages.size(), 2u) << r.log;
        // The last message of a step is the note that it ended, so the one before it is the last
        // the step itself gave: with three messages, index 1.
        const auto& last = step.messages[step.messages.size() - 2];  // before the step's end
        EXPECT_EQ(shown(last), "990/22 E: Out of memory (size not known).") << r.log;
    }
}

// What follows the start of the message the table above checks: the parts that name a file.
TEST_F(FaultyPrograms, MessagesThatNameAFileSayWhatToDo) {
    struct Case {
        const char* program;
        std::vector<std::string> parts;  // each in the step's first message, in order
    };
    // Built inside the test and not beside kCases, because one expected text contains the path of
    // out, which is not known before SetUp has run.
    const Case cases[] = {
        {"proc qvplot data=peple;\n  scatter x=Height y=Weight;\nrun;", {"peple.csv: no such file. Did you mean people?"}},
        {"proc qvplot data=keyside;\n  scatter x=Height y=Weight;\nrun;",
         {"keyside.json, line 2: unknown key \"lable\". Did you mean \"label\"?"}},
        {"proc qvplot data=fmtside;\n  scatter x=Height y=Weight;\nrun;",
         {"fmtside.json, line 1: variable Height: unknown format DOLAR. Did you mean DOLLAR?"}},
        {"proc qvplot data=numtext;\n  scatter x=Height y=Weight;\nrun;",
         {"numtext.csv is read as text only because of values that are not numbers (1 of them, the first at line 5: "
          "'10O'); 5 of its values are numbers.",
          "A sidecar giving the variable \"type\": \"num\""}},
        {"proc qvplot data=people tmplout='nofolder/t.txt';\n  scatter x=Height y=Weight;\nrun;",
         {(out / "nofolder" / "t.txt").string() + " cannot be written (No such file or directory); the step goes on "
                                                    "and draws the graph, then ends with return code 112."}},
    };
    for (const Case& c : cases) {
        const RunResult r = runner.run(c.program);
        const auto messages = stepMessages(r);
        ASSERT_FALSE(messages.empty()) << c.program;
        size_t at = 0;
        for (const std::string& part : c.parts) {
            // Each search starts where the part before was found, so the parts must come in the
            // order listed. After a miss at is npos, and a search from there finds nothing, so the
            // parts that follow are reported as lacking too.
            at = messages[0].text.find(part, at);
            EXPECT_NE(at, std::string::npos) << messages[0].text << "\nlacks: " << part;
        }
    }
    // The graph of a step whose template file cannot be written is drawn all the same.
    EXPECT_TRUE(fs::exists(out / "step1" / "graph1.png"));
}

// A misspelt program statement, OPTIONS item, TITLE option, procedure or --option name refuses
// the run (exit status 2) with one message that names the closest word.
TEST_F(FaultyPrograms, RefusedProgramsNameTheWordMeant) {
    // The run is refused before any step, so the row has no return code. Line and column are 0 for
    // a mistake on the command line, which has no place in the program.
    struct Case {
        const char* name;
        const char* program;
        const char* option;  // --option given, "" for none
        const char* first;
        int line;
        int column;
    };
    const Case cases[] = {
        {"Statement", "titel 'People';\nproc qvplot data=people; scatter x=Height y=Weight; run;", "",
         "990/24 E: Program (program text), line 1: statement 'titel' is not valid outside a PROC step. Did you mean "
         "TITLE?",
         1, 1},
        {"Footnote", "proc qvplot data=people; scatter x=Height y=Weight; run;\n  footnot 'x';", "",
         "990/24 E: Program (program text), line 2: statement 'footnot' is not valid outside a PROC step. Did you mean "
         "FOOTNOTE?",
         2, 3},
        {"OptionsItem", "options nobyln;\nproc qvplot data=people; scatter x=Height y=Weight; run;", "",
         "990/24 E: Program (program text), line 1: OPTIONS: unknown option NOBYLN. Did you mean NOBYLINE?", 1, 9},
        {"TitleOption", "title bld 'People';\nproc qvplot data=people; scatter x=Height y=Weight; run;", "",
         "990/24 E: Program (program text), line 1: TITLE: unknown option 'bld' (texts are quoted). Did you mean BOLD?",
         1, 7},
        {"FootnoteShortForm", "proc qvplot data=people; scatter x=Height y=Weight; run;\nfootnote j=left 'x';", "",
         "990/24 E: Program (program text), line 2: FOOTNOTE: unknown option 'j' (texts are quoted). Did you mean "
         "JUSTIFY=?",
         2, 10},
        {"Procedure", "\nproc qvplt data=people; scatter x=Height y=Weight; run;", "",
         "990/15 E: No module for procedure QVPLT. Did you mean QVPLOT?", 2, 1},
        {"CommandLineOption", "proc qvplot data=people; scatter x=Height y=Weight; run;", "RECORDROW",
         "990/66 E: Command line: --option: unknown option RECORDROW. Did you mean RECORDROWS?", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new runner for each case, because an option set for one case would stay set on the
        // fixture's runner and refuse the cases after it as well.
        Runner refused;
        refused.setModulePath("QVPLOT", QVPLOT_MODULE_FILE);
        refused.setData(kData);
        refused.setOut(out);
        // Tests the first character, so the empty string sets nothing. The value is of no account:
        // the name is refused.
        if (*c.option) refused.setOption(c.option, "5");
        const RunResult r = refused.run(c.program);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_TRUE(r.steps.empty());
        // Taken from the run's own list without stepMessages: no step ran, so there is no closing
        // note to leave out. The text is then compared in full and not just by its start.
        ASSERT_EQ(r.messages.size(), 1u) << r.log;
        EXPECT_EQ(shown(r.messages[0]), c.first);
        EXPECT_EQ(r.messages[0].line, c.line);
        EXPECT_EQ(r.messages[0].column, c.column);
    }
}

// Errors and warnings are shown as they are logged, the way a compiler shows them: file, line,
// column, level and number, the text, then the source line with a caret under the column; at
// the end a line per failed step and where the log is.
TEST_F(FaultyPrograms, ErrorsAreShownWithTheirSourceLine) {
    const std::string log = (out / "log.txt").string();
    struct Case {
        const char* program;
        int exitStatus;
        // Everything written to the echo stream, from the first message to the closing line,
        // compared character for character.
        std::string shown;
    };
    // A tab counts as one column and is copied into the caret line, so the caret stays under its
    // character at any tab width. In the first case the tab and "scatter x=" fill columns 1 to 11,
    // and the caret line has the tab and ten blanks before the caret for column 12. The three
    // cases also cover the exit statuses: 1 for a failed step, 2 for a refused program, 0 for a
    // run with a warning alone.
    const Case cases[] = {
        {"proc qvplot data=people;\n\tscatter x=1 y=Weight;\nrun;", 1,
         "(program text):2:12: error 990/104: X= takes a variable name, not the number 1.\n"
         "   2 | \tscatter x=1 y=Weight;\n"
         "     | \t          ^\n"
         "(program text):1: step 1 (PROC QVPLOT) ended with return code 112\n"
         "minihost: 1 of 1 step did not end with return code 0; the log is " +
             log + "\n"},
        {"title 'People';\noptions nobyln;\nproc qvplot data=people; scatter x=Height y=Weight; run;", 2,
         "(program text):2:9: error 990/24: Program (program text), line 2: OPTIONS: unknown option NOBYLN. Did "
         "you mean NOBYLINE?\n"
         "   2 | options nobyln;\n"
         "     |         ^\n"
         "minihost: the program was not run; the log is " +
             log + "\n"},
        // Warnings are shown too; a run that ends well says only where its log is.
        {"proc qvplot data=people;\n  scatter x=Height y=Weight / markerattrs=(color=rd);\nrun;", 0,
         "(program text):2:44: warning 854/160: Colour rd is not recognised; gray is used. Did you mean RED?\n"
         "   2 |   scatter x=Height y=Weight / markerattrs=(color=rd);\n"
         "     |                                            ^\n"
         "minihost: the log is " +
             log + "\n"},
    };
    for (const Case& c : cases) {
        // Hides the function of the same name inside the loop.
        std::ostringstream shown;
        // The runner gets a pointer to a local stream, so the echo must be taken back before the
        // stream goes out of scope at the end of the pass. The checks between are EXPECTs, which
        // do not leave the test early, so the reset is reached.
        runner.setEcho(&shown);
        const RunResult r = runner.run(c.program);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << c.program;
        EXPECT_EQ(shown.str(), c.shown);
        // The log keeps its own form: the message, without the source line.
        EXPECT_EQ(r.log.find("^"), std::string::npos) << r.log;
        runner.setEcho(nullptr);
    }
    // The same kind of mistake once more without an echo, to hold the log's form: the level as a
    // word, then set and number, then the text.
    const RunResult t = runner.run("options nobyln;\nproc qvplot data=people; scatter x=Height y=Weight; run;");
    EXPECT_NE(t.log.find("ERROR 990/24: Program (program text), line 1: OPTIONS: unknown option NOBYLN."),
              std::string::npos)
        << t.log;
}

// A program without a step says so.
TEST_F(FaultyPrograms, AnEmptyProgramGetsANote) {
    // A comment holds no statement, so there is nothing to run and nothing wrong: exit status 0,
    // with a note in place of silence.
    const RunResult r = runner.run("/* nothing yet */\n");
    EXPECT_EQ(r.exitStatus, 0);
    ASSERT_EQ(r.messages.size(), 1u) << r.log;
    EXPECT_EQ(shown(r.messages[0]), "990/67 N: The program holds no PROC step; nothing is run.");
}

// A mistake on the command line names the option, not a program line, and nothing runs.
TEST_F(FaultyPrograms, ACommandLineMistakeNamesTheOption) {
    // SetUp has just removed out, so a folder inside it cannot exist.
    runner.setData(out / "nodir");
    const RunResult r = runner.run("proc qvplot data=people; scatter x=Height y=Weight; run;");
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_TRUE(r.steps.empty());
    ASSERT_FALSE(r.messages.empty());
    EXPECT_EQ(shown(r.messages[0]),
              "990/66 E: Command line: --data: folder '" + (out / "nodir").string() + "' not found.");
    // A mistake on the command line has position 0, and that 0 must not be printed as if it were a
    // place in the program.
    EXPECT_EQ(r.log.find("line 0"), std::string::npos) << r.log;
}

}  // namespace
#endif
