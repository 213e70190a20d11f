// Checking a column value of an annotation row before it becomes template text.
#include <cstring>
#include <span>
#include <string_view>

#include "annotation/qvanno.h"
#include "annotation/qvanno_internal.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {

namespace {

// Decides whether one cell of an annotation row may be used, returning 0 for yes and 1 for no.
// kRules pairs column names with rules and is turned at compile time into kRuleTable, which is
// indexed by column. validateOption finds a column's index and expected type and hands over to
// validateKnown, which tests the type first and the rule second. Mistakes go to the pass if there
// is one, else straight to the log; a blank where a rule needs text is turned down without a
// message.
constexpr std::string_view kSpaces[] = {"DATAVALUE",  "DATAPIXEL",   "DATAPERCENT",   "WALLPIXEL",    "WALLPERCENT",
                                        "LAYOUTPIXEL", "LAYOUTPERCENT", "GRAPHPIXEL", "GRAPHPERCENT"};
constexpr std::string_view kAnchors[] = {"TOP",   "TOPLEFT", "TOPRIGHT",   "LEFT",       "CENTER",
                                         "RIGHT", "BOTTOM",  "BOTTOMLEFT", "BOTTOMRIGHT"};
constexpr std::string_view kPatterns[] = {"SOLID",        "DOT",          "DASH",         "THINDOT",
                                          "LONGDASH",     "SHORTDASH",    "MEDIUMDASH",   "DASHDOTDOT",
                                          "DASHDASHDOT",  "SHORTDASHDOT", "MEDIUMDASHDOTDOT",
                                          "LONGDASHSHORTDASH", "MEDIUMDASHSHORTDASH"};

constexpr std::string_view kWeights[] = {"BOLD", "NORMAL"};
constexpr std::string_view kStyles[] = {"ITALIC", "NORMAL"};
constexpr std::string_view kLayers[] = {"FRONT", "BACK"};
constexpr std::string_view kXAxes[] = {"X", "X2"};
constexpr std::string_view kYAxes[] = {"Y", "Y2"};
constexpr std::string_view kShapes[] = {"OPEN", "CLOSED", "FILLED", "BARBED"};
constexpr std::string_view kJustify[] = {"LEFT", "CENTER", "RIGHT"};
constexpr std::string_view kDisplay[] = {"ALL", "FILL", "OUTLINE"};
constexpr std::string_view kImageScale[] = {"FIT", "FITWIDTH", "FITHEIGHT", "TILE"};
constexpr std::string_view kUnits[] = {"DATA", "PIXEL", "PERCENT"};
constexpr std::string_view kDirections[] = {"IN", "OUT", "BOTH", "NONE"};
constexpr std::string_view kBooleans[] = {"TRUE", "FALSE"};

// The rule a column's value is checked by.
enum class Rule { None, Keywords, LinePattern, PositiveSize, Fraction, Offset, Colour, ElementName };
// The keywords count only under Rule::Keywords. The span owns nothing: it points into the constant
// arrays above, which last as long as the program.
struct ColumnRule {
    Rule rule = Rule::None;
    std::span<const std::string_view> keywords = {};
};

struct NamedRule {
    anno::ColumnName column;
    ColumnRule rule;
};
// The order of the entries has no effect, since each is stored by its column's index; if a column
// stood here twice, the later entry would win. A column left out gets Rule::None, so its values
// pass after the type test alone.
constexpr NamedRule kRules[] = {
    {"TEXTWEIGHT", {Rule::Keywords, kWeights}},
    {"TEXTSTYLE", {Rule::Keywords, kStyles}},
    {"X1SPACE", {Rule::Keywords, kSpaces}},
    {"Y1SPACE", {Rule::Keywords, kSpaces}},
    {"X2SPACE", {Rule::Keywords, kSpaces}},
    {"Y2SPACE", {Rule::Keywords, kSpaces}},
    {"DRAWSPACE", {Rule::Keywords, kSpaces}},
    {"ANCHOR", {Rule::Keywords, kAnchors}},
    {"LAYER", {Rule::Keywords, kLayers}},
    {"XAXIS", {Rule::Keywords, kXAxes}},
    {"YAXIS", {Rule::Keywords, kYAxes}},
    {"SHAPE", {Rule::Keywords, kShapes}},
    {"JUSTIFY", {Rule::Keywords, kJustify}},
    {"DISPLAY", {Rule::Keywords, kDisplay}},
    {"IMAGESCALE", {Rule::Keywords, kImageScale}},
    {"WIDTHUNIT", {Rule::Keywords, kUnits}},
    {"HEIGHTUNIT", {Rule::Keywords, kUnits}},
    {"DIRECTION", {Rule::Keywords, kDirections}},
    {"BORDER", {Rule::Keywords, kBooleans}},
    {"LINEPATTERN", {Rule::LinePattern}},
    {"WIDTH", {Rule::PositiveSize}},
    {"HEIGHT", {Rule::PositiveSize}},
    {"SCALE", {Rule::PositiveSize}},
    {"TEXTSIZE", {Rule::PositiveSize}},
    {"LINETHICKNESS", {Rule::PositiveSize}},
    {"TRANSPARENCY", {Rule::Fraction}},
    {"FILLTRANSPARENCY", {Rule::Fraction}},
    {"CORNERRADIUS", {Rule::Fraction}},
    {"DISCRETEOFFSET", {Rule::Offset}},
    {"FILLCOLOR", {Rule::Colour}},
    {"LINECOLOR", {Rule::Colour}},
    {"TEXTCOLOR", {Rule::Colour}},
    {"TEXTSTYLEELEMENT", {Rule::ElementName}},
    {"FILLSTYLEELEMENT", {Rule::ElementName}},
    {"LINESTYLEELEMENT", {Rule::ElementName}},
};

// The rule of every column of the list, by its index.
struct RuleTable {
    ColumnRule rules[anno::kColumnCount];
};
// Starts with all slots at Rule::None and overwrites those named in kRules. As the result
// initialises a constexpr object, an index outside the array stops the build instead of writing
// past the end at run time.
constexpr RuleTable makeRuleTable() {
    RuleTable table{};
    for (const NamedRule& named : kRules) table.rules[named.column.index] = named.rule;
    return table;
}
constexpr RuleTable kRuleTable = makeRuleTable();

// The value equals the keyword without regard to case (same length, host upper-case table).
bool matches(const char* text, int32_t textLength, std::string_view keyword) {
    // Lengths are compared first, so wzbcup is not asked to read past the keyword. Padding counts:
    // BOLD followed by a blank is 5 characters long and does not match.
    return text != nullptr && textLength == static_cast<int32_t>(keyword.size()) &&
           wzbcup(text, keyword.data(), textLength) == 0;
}

bool inList(const char* text, int32_t textLength, std::span<const std::string_view> keywords) {
    for (std::string_view keyword : keywords)
        if (matches(text, textLength, keyword)) return true;
    return false;
}

bool blank(const char* text, int32_t textLength) { return text == nullptr || wzstrip(text, textLength) <= 0; }

// A mistake found in a value: one of the pass (reported once for its kind and column when the
// pass ends), or without a pass logged at once.
void report(anno::Pass* pass, int32_t number, std::string_view name, std::string_view value = {}) {
    if (pass != nullptr) {
        pass->mistake(number, name, {}, value);
        return;
    }
    anno::Mistakes now;
    now.add(number, name, {}, value, {});
    now.report();
}

// A null pointer or a length of zero or less gives an empty view; cast to size_t, a negative
// length would become a huge one.
std::string_view textView(const char* text, int32_t textLength) {
    return text == nullptr || textLength <= 0 ? std::string_view() : std::string_view(text, static_cast<size_t>(textLength));
}

// 854/72 with the value and the column name; nothing for a blank value. Always 1.
int32_t rejectValue(anno::Pass* pass, std::string_view name, const char* text, int32_t textLength) {
    if (!blank(text, textLength)) report(pass, 72, name, textView(text, textLength));
    return 1;
}

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// A style element name: a letter or underscore, then letters, digits and underscores. These
// values are written bare into the template, so nothing else may pass.
bool isElementName(const char* text, int32_t textLength) {
    if (text == nullptr || textLength <= 0) return false;
    for (int32_t i = 0; i < textLength; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Digits are refused only in first place: _a1 passes, while 1a fails at index 0.
        if (!(isLetter(c) || c == '_' || (i > 0 && isDigit(c)))) return false;
    }
    return true;
}

// A colour value written bare: a name, a hexadecimal form (CXrrggbb, #rrggbb) or a style
// reference such as GraphData1:Color. Only letters, digits, underscores, colons, periods and a
// leading number sign.
bool isBareColour(const char* text, int32_t textLength) {
    if (text == nullptr || textLength <= 0) return false;
    for (int32_t i = 0; i < textLength; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!(isLetter(c) || isDigit(c) || c == '_' || c == ':' || c == '.' || (i == 0 && c == '#'))) return false;
    }
    return true;
}

int32_t checkColour(anno::Pass* pass, std::string_view name, const char* text, int32_t textLength) {
    unsigned char result[24];
    // Clearing the buffer gives byte 12 a defined value even if the call leaves it unwritten.
    std::memset(result, 0, sizeof result);
    qmtgtclr(text, textLength, result, 0);
    const bool reference = wzstpos(text, textLength, ':') != -1;
    // A 'c' in byte 12 after qmtgtclr turns the value down unless it holds a colon, so
    // GraphData1:Color passes whatever that byte says. The character test applies to both kinds: a
    // value with a blank or a quote inside is refused in either case.
    const bool accepted = (result[12] != 'c' || reference) && isBareColour(text, textLength);
    if (accepted) return 0;
    // The cut to 9 characters loses nothing for the columns with this rule: FILLCOLOR, LINECOLOR
    // and TEXTCOLOR are each exactly 9 long. A blank value gets no message but still returns 1.
    if (!blank(text, textLength)) report(pass, 77, name.substr(0, 9), textView(text, textLength));
    return 1;
}

// A character line pattern: a pattern name, or a whole number from 1 to 46 and nothing else.
bool isLinePattern(const char* text, int32_t textLength) {
    if (inList(text, textLength, kPatterns)) return true;
    int32_t used = 0;
    int64_t value = 0;
    if (text == nullptr || textLength <= 0) return false;
    if (wzrlchr(text, textLength, 0, &used, &value) != 0) return false;
    // The number must use up the whole text: 12 passes, but 12x fails because used is 2 and
    // textLength is 3. 0 and 47 fail on the range.
    return used == textLength && value >= 1 && value <= 46;
}

// Both limits count as inside, and so does a NaN, because comparisons with it are false. A rule
// that must turn down missing numbers calls wzmis first.
bool outside(double value, double low, double high) { return value < low || value > high; }

}  // namespace

// Serves a caller without a pass: the index and expected type are worked out from the name, and
// the null pass handed on sends a mistake to the log at once.
int32_t validateOption(const char* name, int32_t nameLength, int32_t actualType, const char* text,
                       int32_t textLength, KxObject* knownColumns, double number) {
    const std::string_view column(name, static_cast<size_t>(nameLength > 0 ? nameLength : 0));

    // The expected type from the known-column table (absent names have none).
    MethodArg cells[] = {argText(0, column), argIntOut(0)};
    // Without a table cells[1] keeps its initial 0, which validateKnown takes as no expected type,
    // so the type test is skipped.
    if (knownColumns != nullptr) kxCall(knownColumns, M_get, cells);
    const int32_t expected = cellInt(cells[1]);
    return anno::validateKnown(anno::ColumnName(column, anno::columnIndex(column)), expected, actualType, text,
                               textLength, number, nullptr);
}

namespace anno {

// The keyword, colour and element rules read text, the size, fraction and offset rules read
// number, and LinePattern chooses by actualType. The type test comes first because the other rules
// do not check that the argument they read fits the column's actual type.
int32_t validateKnown(ColumnName name, int32_t expected, int32_t actualType, const char* text, int32_t textLength,
                      double number, Pass* pass) {
    const std::string_view column = name.name;
    // An expected type of 0 means none is known. Text in a numeric column goes to the pass
    // together with its value; other mismatches, and this one without a pass, give message 71.
    // Either way no rule is run.
    if (expected != 0 && expected != actualType) {
        // Text where numbers belong: which of its values are numbers tells what made it text.
        if (pass != nullptr && expected == kAnnoNumeric && actualType == kAnnoCharacter)
            pass->textOfNumbers(column, textView(text, textLength));
        else
            report(pass, 71, column);
        return 1;
    }
    // The index is tested before use, as a column outside the list has no slot in the table and
    // gets the default rule None.
    const ColumnRule rule = name.index == kNoColumn ? ColumnRule{} : kRuleTable.rules[name.index];
    switch (rule.rule) {
        case Rule::None: return 0;
        case Rule::Keywords:
            if (blank(text, textLength)) return 1;
            if (!inList(text, textLength, rule.keywords)) return rejectValue(pass, column, text, textLength);
            return 0;
        case Rule::LinePattern:
            if (actualType == kAnnoNumeric) {
                if (wzmis(number) != 0) return 1;
                if (outside(number, 1, 46)) {
                    report(pass, 73, column);
                    return 1;
                }
                return 0;
            }
            if (blank(text, textLength)) return 1;
            return isLinePattern(text, textLength) ? 0 : rejectValue(pass, column, text, textLength);
        case Rule::PositiveSize:
            if (wzmis(number) != 0) return 1;
            if (number <= 0) {
                report(pass, 74, column);
                return 1;
            }
            return 0;
        case Rule::Fraction:
            if (outside(number, 0, 1)) {
                report(pass, 75, column);
                return 1;
            }
            return 0;
        case Rule::Offset:
            if (outside(number, -0.5, 0.5)) {
                // DISCRETEOFFSET, the one column with this rule, is exactly 14 characters long, so
                // the cut leaves it whole.
                report(pass, 76, column.substr(0, 14));
                return 1;
            }
            return 0;
        case Rule::Colour: return checkColour(pass, column, text, textLength);
        case Rule::ElementName:
            if (blank(text, textLength)) return 1;
            return isElementName(text, textLength) ? 0 : rejectValue(pass, column, text, textLength);
    }
    return 0;
}

}  // namespace anno

}  // namespace zor
