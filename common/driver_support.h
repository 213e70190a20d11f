// Pieces of a procedure driver that both procedures run the same way, each reading the cells
// and messages that differ from its caller: the output manager and the data object, the name
// rule, copying a section stream into the template, the STYLEATTRS and PAD options of the
// graph, the dynamic values handed to the renderer, and compiling the template.
#pragma once
#include <cstdint>
#include <string_view>

#include "zor/kx.h"
#include "zor/parse.h"

namespace zor {

// Return codes of a step.
inline constexpr int32_t kReturnDone = 0;
inline constexpr int32_t kReturnFailed = 112;
inline constexpr int32_t kReturnOutOfMemory = 1016;

// A view-range bound on a log axis of the given base code (1 natural, 2, 10; other codes: the
// value itself), as the renderer's dynamic values take it.
double logOf(double value, int32_t base);

// ---- the start and the end of a run ----
// Hands the step to the host parser with the procedure's grammar and callback. The first
// statement (the PROC statement), or NULL when the parser could not start, the step did not
// parse or it holds no statement; *control is the parse control (NULL when none).
StatementNode* parseStep(ParseControl** control, GrammarCallback callback, GrammarDescriptor* grammar);

// While one lives, the step's ParseControl points at the statement being translated, so that
// the host gives the messages logged meanwhile that statement's position; at its end it points
// where it pointed before.
class TranslatingStatement {
public:
    explicit TranslatingStatement(StatementNode* statement);
    ~TranslatingStatement();
    TranslatingStatement(const TranslatingStatement&) = delete;
    TranslatingStatement& operator=(const TranslatingStatement&) = delete;

private:
    ParseControl* control_;
    StatementNode* previous_ = nullptr;
};
// The end of every run, after the procedure has released its own objects: the step's
// "___graph___" entry removed, the string manager and the output manager released, the memory
// message for an out-of-memory end, and the exit with the return code.
[[noreturn]] void endRun(KxObject*& stringManager, KxObject*& manager, int32_t returnCode);

// ---- output manager and data object ----
// The output manager made on root with managerOption 1; a failure's status is logged and NULL
// returned. The manager's managerState goes to *savedState and the state is set to 1.
KxObject* createOutputManager(KxObject* root, int32_t* savedState);
// Puts back a managerState of 0 saved by createOutputManager (a saved 1 is left alone).
void restoreManagerState(KxObject* manager, int32_t savedState);

// The "qmt"/"data" object made on the manager, its name and label the text of catalogue
// message set/number (at most 10 characters); NULL when it could not be made.
KxObject* createNamedDataObject(KxObject* manager, int32_t set, int32_t number);

// The host's name rule setting: 0 and *anyNames (the rule is ANY), or the nonzero status of
// the read.
int32_t readNameRule(bool* anyNames);

// Copies the whole text of a closed stream to the end of an open one (the host copies it
// over, so the module holds no block of it); the stream is closed again.
void copyStreamText(KxObject* from, KxObject* to);
// The same, then releases `from` (null after it), which gives its text back at once: a stream
// as large as the template (the rows of an annotation data set) is held once, not twice.
void moveStreamText(KxObject*& from, KxObject* to);
// Takes the whole text of a closed stream into a new block of the pool (its length in
// `length`), then releases the stream: the stream gives up its text as the block fills, so
// the text is held once, never twice, even for a moment. Null with
// `length` 0 when the stream is empty; null with `length` -1 when the block cannot be had.
char* takeStreamText(KxObject*& from, KxObject* root, int64_t& length);
// Gives a block of takeStreamText back to the pool (text null after it): once compiled, the
// template is held by the compiled tree alone.
void releaseTemplateText(KxObject* root, char*& text, int64_t length);

// ---- graph options ----
// Cells of the STYLEATTRS statement.
struct StyleAttrsCells {
    int dataColors, dataContrastColors, dataSymbols, dataLinePatterns, dataFillPatterns;
    int axisExtent, axisBreak, backColor, wallColor;
};
// What writeStyleAttrs leaves for the caller: a refused name, and the wall colour text.
struct StyleAttrsResult {
    bool badName = false;
    const char* wallColor = nullptr;
    int32_t wallColorLength = 0;
};
// Writes the style options of a STYLEATTRS statement. A symbol or fill-pattern name that is not
// a plain name is refused (990/27) and ends the writing with badName set.
void writeStyleAttrs(KxObject* out, const StatementNode* s, const StyleAttrsCells& cells, StyleAttrsResult& result);

// Cells of PAD=: the single value and its unit, the four sides (left, right, top, bottom in
// consecutive cells) whose units follow the single value's unit.
struct PadCells {
    int pad, padUnit, firstSide;
};
// " pad=" with the single value or the "(left= ...)" sides when any is given; nothing otherwise.
void writePad(KxObject* out, const StatementNode* s, const PadCells& cells);

// ---- dynamic values ----
// One named dynamic value handed to the renderer: a pair of argument cells.
struct DynamicEntry {
    MethodArg name;   // itemName (311), text handle
    MethodArg value;  // itemValue (287), text handle or double
};
static_assert(sizeof(DynamicEntry) == 64);

// The dynamic values of one render in the caller's cells; entries beyond the capacity are
// dropped.
struct DynamicValues {
    DynamicEntry* cells;
    int32_t capacity;
    int32_t count = 0;

    void add(TextHandle name, MethodArg value);
    void addText(std::string_view name, TextHandle value);
    void addNumber(std::string_view name, double value);
    // The dynamics argument cell of the render call.
    MethodArg cell() const;
};

// ---- template ----
// The graph description: the DESCRIPTION= text (one blank when it is empty), or the text of
// catalogue message set/number when the option is not given.
TextHandle templateDescription(const OptionCell& description, int32_t set, int32_t number);
// Compiles the template text under templateName with a "proc"/"template" compiler made on root
// (kept in *compiler for the caller to release) and sets its templateOption 1. The compiled
// template, or NULL.
KxObject* compileTemplate(KxObject* root, const char* text, int32_t length, std::string_view templateName,
                          KxObject** compiler);

}  // namespace zor
