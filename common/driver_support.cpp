// Driver pieces both procedures run the same way.
#include "common/driver_support.h"

#include <cmath>
#include <cstring>

#include "common/attr_text.h"
#include "common/kx_calls.h"
#include "common/template_text.h"
#include "host/entry.h"
#include "host/parse_glue.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {

namespace {

// The value is read through an output cell that kxGetAttributes fills.
int32_t getManagerState(KxObject* manager) {
    MethodArg cells[] = {argFlagOut(A_managerState)};
    kxGetAttributes(manager, cells);
    return cellFlag(cells[0]);
}

void setManagerState(KxObject* manager, int32_t value) {
    MethodArg cells[] = {argFlag(A_managerState, value)};
    kxSetAttributes(manager, cells);
}

// " dataColors=( " and the like over a text list of colours.
void writeColourList(KxObject* out, const StatementNode* s, int cell, std::string_view opening) {
    const OptionCell* c = statementCell(s, cell);
    put(out, opening);
    const int32_t n = zparmn(c);
    for (int32_t i = 0; i < n; ++i) {
        int32_t length = 0;
        const char* text = zparm(c, i, &length);
        char colour[8];
        // process_color returns 0 for a usable colour and fills exactly 8 characters with no NUL,
        // hence the explicit length. A colour it refuses is left out and the rest of the list is
        // still written.
        if (process_color(text, length, colour) == 0) {
            put(out, std::string_view(colour, 8));
            put(out, " ");
        }
    }
    put(out, ")");
}

// Symbol and fill-pattern names are written bare: each must be a plain name.
bool writeNameList(KxObject* out, const StatementNode* s, int cell, std::string_view opening, std::string_view option) {
    const OptionCell* c = statementCell(s, cell);
    put(out, opening);
    const int32_t n = zparmn(c);
    for (int32_t i = 0; i < n; ++i) {
        int32_t length = 0;
        const char* text = zparm(c, i, &length);
        // One bad name ends the whole list, unlike a bad colour. The parenthesis is then still
        // open in the stream, so the caller must not go on to use the text.
        if (!isPlainName(std::string_view(text, static_cast<size_t>(length > 0 ? length : 0)))) {
            xpmlog(990, 27, length, text, static_cast<int32_t>(option.size()), option.data());
            return false;
        }
        put(out, std::string_view(text, static_cast<size_t>(length)));
        put(out, " ");
    }
    put(out, ")");
    return true;
}

// The code of a keyword option. A cell that holds no number gives 0, which the callers turn into
// their default choice.
int32_t ordinal(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    return c->kind == OPTION_NUMBER ? static_cast<int32_t>(c->value.number) : 0;
}

}  // namespace

KxObject* createOutputManager(KxObject* root, int32_t* savedState) {
    MethodArg cells[] = {argText(A_packageName, "qmt"), argText(A_className, "manager"), argFlag(A_managerOption, 1),
                         argObjectOut(A_createdObject)};
    const int32_t status = kxCall(root, M_create, cells);
    KxObject* manager = cellObject(cells[3]);
    if (manager == nullptr) {
        // Without an output manager nothing can be drawn: the host's reason ends the step.
        xprrlog(0, status != 0 ? status : HOST_BAD_STATE);
        return nullptr;
    }
    *savedState = getManagerState(manager);
    // The old state has to be read before this line overwrites it, because restoreManagerState
    // depends on it. When creation fails, savedState is not written.
    setManagerState(manager, 1);
    return manager;
}

void restoreManagerState(KxObject* manager, int32_t savedState) {
    // The running value is 1, so only a saved 0 needs putting back.
    if (manager != nullptr && savedState == 0) setManagerState(manager, 0);
}

// The message text serves as both the name and the label of the new object.
KxObject* createNamedDataObject(KxObject* manager, int32_t set, int32_t number) {
    char name[10];
    const int32_t length = xpmstr(name, sizeof name, set, number);
    TextHandle handle = qmttxt(name, length);
    MethodArg cells[] = {argText(A_packageName, "qmt"), argText(A_className, "data"), argInt(A_createOption, -1),
                         argHandle(A_nameText, handle), argHandle(A_labelText, handle), argObjectOut(A_createdObject)};
    kxCall(manager, M_create, cells);
    return cellObject(cells[5]);
}

int32_t readNameRule(bool* anyNames) {
    char buffer[8];
    // On the way in this is the room in the buffer; on the way out it is the length of the value,
    // which the comparison needs because the text is not taken to end in NUL.
    int32_t length = sizeof buffer;
    const int32_t status = xyrcgef(nullptr, kSettingNameRule, nullptr, nullptr, nullptr, buffer, &length, nullptr,
                                   controlBlock()->task->sessionEnv);
    // On failure anyNames keeps whatever the caller had in it.
    if (status != 0) return status;
    *anyNames = length == 3 && std::memcmp(buffer, "ANY", 3) == 0;
    return 0;
}

// Appends the whole text of one stream to another. An absent or empty source adds nothing. The
// source is opened and closed here but not released; the target is neither opened nor closed, so
// that is up to the caller.
void copyStreamText(KxObject* from, KxObject* to) {
    if (from == nullptr || kx::contentLength(from) <= 0) return;
    kx::open(from, 'I');
    kx::appendStream(from, to);
    kx::close(from);
}

// The source is released even when it had no text to copy, so the caller must not use it
// afterwards.
void moveStreamText(KxObject*& from, KxObject* to) {
    copyStreamText(from, to);
    kx::release(from);
}

// There are three outcomes: a block with its length, null with length 0 for an empty stream, and
// null with length -1 when memory runs out. Only the first releases the stream; after the other
// two it still belongs to the caller. The block has no room for a closing NUL, so text and length
// must travel together.
char* takeStreamText(KxObject*& from, KxObject* root, int64_t& length) {
    kx::close(from);
    length = kx::contentLength(from);
    if (length <= 0) {
        length = 0;
        return nullptr;
    }
    char* text = static_cast<char*>(vmalcp_handler(root->kxPool, length, 0x2000));
    if (text == nullptr) {
        length = -1;
        return nullptr;
    }
    // Taken, not copied: the stream lets go of each part of the text once it is in the block.
    kx::open(from, 'T');
    length = kx::read(from, text, length);
    kx::close(from);
    kx::release(from);
    return text;
}

// The block goes back to the pool of the same root object that takeStreamText allocated from, so
// both calls need the same root. The length is part of the release. The pointer is cleared in
// every case, which makes a second call harmless.
void releaseTemplateText(KxObject* root, char*& text, int64_t length) {
    if (text != nullptr && root != nullptr) vmfree_handler(root->kxPool, text, length, kFreeSized);
    text = nullptr;
}

void writeStyleAttrs(KxObject* out, const StatementNode* s, const StyleAttrsCells& cells, StyleAttrsResult& result) {
    // Written while the graph is assembled, as the STYLEATTRS statement's own text.
    const TranslatingStatement translating(const_cast<StatementNode*>(s));
    auto textCell = [&](int cell) { return statementCell(s, cell)->kind == OPTION_TEXT; };
    if (textCell(cells.dataColors)) writeColourList(out, s, cells.dataColors, " dataColors=( ");
    if (textCell(cells.dataContrastColors)) writeColourList(out, s, cells.dataContrastColors, " dataContrastColors=( ");
    if (textCell(cells.dataSymbols) && !writeNameList(out, s, cells.dataSymbols, " dataSymbols=( ", "DATASYMBOLS=")) {
        // The options after the bad list are not written, and the unfinished text stays in the
        // stream, so the caller has to check badName.
        result.badName = true;
        return;
    }
    if (given(s, cells.dataLinePatterns)) {
        const OptionCell* c = statementCell(s, cells.dataLinePatterns);
        put(out, " dataLinePatterns=( ");
        if (c->kind == OPTION_NUMBER) {
            const double* values = static_cast<const double*>(c->data);
            // Without an array the cell holds a single value in value.number; with one,
            // value.count gives its size. Each value is cut to a whole number, so 2.9 is written
            // as 2.
            const int32_t n = values == nullptr ? 1 : c->value.count;
            for (int32_t i = 0; i < n; ++i) {
                const double value = values == nullptr ? c->value.number : values[i];
                char digits[12];
                const int32_t length = wzcichr(static_cast<int32_t>(value), digits);
                put(out, std::string_view(digits, static_cast<size_t>(length)));
                put(out, " ");
            }
        }
        put(out, ")");
    }
    if (textCell(cells.dataFillPatterns) &&
        !writeNameList(out, s, cells.dataFillPatterns, " dataFillPatterns=( ", "DATAFILLPATTERNS=")) {
        result.badName = true;
        return;
    }
    if (given(s, cells.axisExtent)) {
        put(out, " axisLineExtent=");
        put(out, ordinal(s, cells.axisExtent) == 2 ? "data" : "full");
    }
    if (given(s, cells.axisBreak)) {
        static constexpr std::string_view kSymbols[] = {"Z", "Bracket", "Notch", "SlantedLeft",
                                                        "SlantedRight", "Squiggle", "Spark", "Z"};
        const int32_t value = ordinal(s, cells.axisBreak);
        put(out, " axisBreakType=axis");
        put(out, " axisBreakSymbol=");
        // Entry 0 is the default: 3 gives SlantedLeft, while 0 or 9 falls back to Z.
        put(out, kSymbols[value >= 1 && value <= 7 ? value : 0]);
    }
    if (textCell(cells.backColor)) {
        const OptionCell* c = statementCell(s, cells.backColor);
        char colour[8];
        if (process_color(static_cast<const char*>(c->data), c->value.count, colour) == 0) {
            put(out, " BackgroundColor=");
            put(out, std::string_view(colour, 8));
        }
    }
    if (textCell(cells.wallColor)) {
        const OptionCell* c = statementCell(s, cells.wallColor);
        // Only a pointer into the statement's cell is handed on, with no copy and no colour check.
        // It is usable as long as the cell's text lives, and only together with its length.
        result.wallColor = static_cast<const char*>(c->data);
        result.wallColorLength = c->value.count;
    }
}

// The four side cells must be consecutive in the order left, right, top, bottom. The unit cells
// start with the one for the overall value, followed by the sides in the same order. Nothing is
// written when neither the overall value nor a side is given.
void writePad(KxObject* out, const StatementNode* s, const PadCells& cells) {
    bool padGiven = given(s, cells.pad);
    for (int side = 0; side < 4; ++side) padGiven = padGiven || given(s, cells.firstSide + side);
    if (!padGiven) return;
    put(out, " pad=");
    // The overall value wins, and any sides given beside it are ignored.
    if (given(s, cells.pad)) {
        put(out, formatG(statementCell(s, cells.pad)->value.number, 32));
        put(out, unitText(ordinal(s, cells.padUnit)));
        return;
    }
    static constexpr std::string_view kSides[] = {" left=", " right=", " top=", " bottom="};
    put(out, "(");
    for (int side = 0; side < 4; ++side) {
        const int cell = cells.firstSide + side;
        if (!given(s, cell)) continue;
        put(out, kSides[side]);
        put(out, formatG(statementCell(s, cell)->value.number, 32));
        // Side 0 reads the unit at padUnit + 1, since padUnit itself belongs to the overall value.
        put(out, unitText(ordinal(s, cells.padUnit + 1 + side)));
    }
    put(out, ")");
}

void DynamicValues::add(TextHandle name, MethodArg value) {
    // Once the array is full, further values are dropped without a message, so the capacity must
    // cover everything the caller adds.
    if (count >= capacity) return;
    DynamicEntry& entry = cells[count++];
    entry.name = argHandle(A_itemName, name);
    // The id is set here whatever the caller passed, which is why addText and addNumber can build
    // their cells with id 0.
    value.id = A_itemValue;
    entry.value = value;
}

void DynamicValues::addText(std::string_view name, TextHandle value) { add(textHandle(name), argHandle(0, value)); }

void DynamicValues::addNumber(std::string_view name, double value) { add(textHandle(name), argDouble(0, value)); }

// Each entry is handed over as two neighbouring cells, name then value, so three values make a
// count of 6. DynamicEntry must therefore keep the name first and the value right behind it. The
// cell points at the entries, which have to outlive the call that uses it.
MethodArg DynamicValues::cell() const { return argCells(A_dynamics, count > 0 ? &cells[0].name : nullptr, 2 * count); }

TextHandle templateDescription(const OptionCell& description, int32_t set, int32_t number) {
    if (description.kind == OPTION_TEXT) {
        TextHandle text = qmttxt(static_cast<const char*>(description.data), description.value.count);
        // When no handle comes back for the given text, a single blank stands in for it.
        return text != nullptr ? text : qmttxt(" ", 1);
    }
    char buffer[40];
    const int32_t fetched = xpmstr(buffer, sizeof buffer, set, number);
    return qmttxt(buffer, fetched);
}

// The compiler object is handed out before the compilation runs, so after a failed compile the
// caller may still hold one to release. A null result means that either the compiler could not be
// created or it produced no template.
KxObject* compileTemplate(KxObject* root, const char* text, int32_t length, std::string_view templateName,
                          KxObject** compiler) {
    *compiler = kx::create(root, "proc", "template");
    if (*compiler == nullptr) return nullptr;
    MethodArg compile[] = {argData(A_sourceText, text), argInt(A_textLength, length),
                           argHandle(A_templateName, textHandle(templateName)), argObjectOut(A_createdObject)};
    kxCall(*compiler, M_compile, compile);
    KxObject* compiled = cellObject(compile[3]);
    if (compiled == nullptr) return nullptr;
    MethodArg option[] = {argInt(A_templateOption, 1)};
    kxSetAttributes(compiled, option);
    return compiled;
}

TranslatingStatement::TranslatingStatement(StatementNode* statement) : control_(currentParseControl()) {
    // Without a parse control neither the constructor nor the destructor changes anything.
    if (control_ == nullptr) return;
    // Keeping the earlier statement lets these objects nest, provided they end in reverse order.
    previous_ = control_->currentStatement;
    control_->currentStatement = statement;
}

TranslatingStatement::~TranslatingStatement() {
    if (control_ != nullptr) control_->currentStatement = previous_;
}

// The control is looked up after xinit, and the callback is installed before the parse starts.
// Null comes back for a missing control, a parse error or an input without statements; in the last
// two cases control is set, so the caller can look at parseError to tell them apart.
StatementNode* parseStep(ParseControl** control, GrammarCallback callback, GrammarDescriptor* grammar) {
    xinit();
    *control = currentParseControl();
    if (*control == nullptr) return nullptr;
    (*control)->grammarCallback = callback;
    xsparse(grammar, nullptr);
    if ((*control)->parseError != 0) return nullptr;
    return (*control)->firstStatement;
}

void endRun(KxObject*& stringManager, KxObject*& manager, int32_t returnCode) {
    static constexpr char kGraphItemName[] = "___graph___";
    // The length leaves out the closing NUL of the array, giving 11 characters.
    qmtdels(kGraphItemName, static_cast<int32_t>(sizeof kGraphItemName - 1));
    kx::release(stringManager);
    kx::release(manager);
    // The memory message has to come before exitStep, which ends the step with the return code.
    if (returnCode == kReturnOutOfMemory) xmemmsg(0);
    exitStep(returnCode, 0);
}

// Base 1 stands for the natural logarithm, and any base other than 1, 2 and 10 returns the value
// unchanged. There is no range check: 0 gives minus infinity and a negative value NaN.
double logOf(double value, int32_t base) {
    switch (base) {
        case 1: return std::log(value);
        // For 8 this is about 0.903 / 0.301, that is 3. The quotient is rounded, so compare
        // results with a tolerance.
        case 2: return std::log10(value) / std::log10(2.0);
        case 10: return std::log10(value);
        default: return value;
    }
}

}  // namespace zor
