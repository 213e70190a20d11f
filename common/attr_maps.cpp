// ID sets of attribute-map data sets, discrete attribute maps from the DATTRMAP= data set, and
// the BY-variable presence check.
#include "common/attr_maps.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/attr_map_reader.h"
#include "common/attr_text.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {

using attrmap::Column;
using attrmap::MapReader;
using attrmap::Reference;

// Rows are read one at a time and each ID goes straight into idSet. A failed bind or a missing ID
// column returns before the first row is read, so the rewind at the end is reached only once
// reading has begun.
int32_t initAttrMapIDLookup(KxObject*, DataSet* dataSet, ProcedureState* state, KxObject* idSet) {
    MapReader reader;
    int32_t result = reader.bind(dataSet, state);
    if (result < 0) return result;
    const Column* id = reader.column("ID");
    if (id == nullptr) return 1;
    while (reader.next()) {
        const std::string value = reader.text(*id);
        // A blank ID is skipped without touching result, so a data set with only blank IDs returns
        // the status of bind.
        if (value.empty()) continue;
        MethodArg add[] = {argHandle(0, qmttxt(value.data(), static_cast<int32_t>(value.size()))), argInt(0, 1)};
        result = kxCall(idSet, M_add, add);
        // Leaves the loop rather than the function, so that the data set is still rewound after a
        // failed add.
        if (result < 0) break;
    }
    xopnt2(dataSet);
    return result;
}

// Counts the BY variables whose names otherDataSet also has and compares that with the number of
// BY variables. With three BY variables of which two are found the answer is 0; with none, 0
// equals 0 and the answer is 1.
int32_t checkForByVars(DataSet* dataSet, DataSet* otherDataSet) {
    int32_t count = 0;
    int32_t* keys = nullptr;
    xbyvinf(dataSet, &count, &keys, nullptr, nullptr, nullptr, nullptr, kByVariableInfo);
    int32_t found = 0;
    for (int32_t i = 0; i < count && keys != nullptr; ++i) {
        VariableInfo* info = nullptr;
        // A key can be negative, and its magnitude is the variable number: -3 looks up variable 3.
        // A variable without usable information is skipped but still belongs to count, so it makes
        // the result 0.
        if (xvname(dataSet, keys[i] < 0 ? -keys[i] : keys[i], &info) < 0 || info == nullptr) continue;
        int32_t number = 0;
        if (xvfind(otherDataSet, info->name, info->nameLength, &number, 0) == 0 && number != 0) ++found;
    }
    return found == count ? 1 : 0;
}

namespace {

// How the value of an attribute column is written.
enum class Form { Text, Quoted, Colour, Number, Fraction, Pattern };

// One column of the data set and the option it turns into. The keyword carries its own leading
// blank and equals sign because the writer puts keyword and value one after the other with nothing
// between.
struct Attribute {
    const char* column;
    const char* keyword;
    Form form;
};

// A style element plus up to four single attributes that end up in one option. A null column name
// marks an unused slot, which writeGroup skips.
struct AttributeGroup {
    const char* keyword;
    const char* styleColumns[2];  // read first, a later one replaces an earlier one
    Attribute attributes[4];
};

// The order here is the order of the output: groups from top to bottom, and attributes within a
// group from first to last.
const AttributeGroup kGroups[] = {
    {" markerattrs=",
     {"MARKERSTYLE", "MARKERSTYLEELEMENT"},
     {{"MARKERCOLOR", " color=", Form::Colour},
      {"MARKERSYMBOL", " symbol=", Form::Text},
      {"MARKERSIZE", " size=", Form::Number},
      {"MARKERTRANSPARENCY", " transparency=", Form::Fraction}}},
    {" lineattrs=",
     {"LINESTYLE", "LINESTYLEELEMENT"},
     {{"LINECOLOR", " color=", Form::Colour},
      {"LINETHICKNESS", " thickness=", Form::Number},
      {"LINEPATTERN", " pattern=", Form::Pattern},
      {nullptr, nullptr, Form::Text}}},
    {" fillattrs=",
     {"FILLSTYLE", "FILLSTYLEELEMENT"},
     {{"FILLCOLOR", " color=", Form::Colour},
      {"FILLTRANSPARENCY", " transparency=", Form::Fraction},
      {nullptr, nullptr, Form::Text},
      {nullptr, nullptr, Form::Text}}},
    {" textattrs=",
     {"TEXTSTYLEELEMENT", nullptr},
     {{"TEXTCOLOR", " color=", Form::Colour},
      {"TEXTFAMILY", " family=", Form::Quoted},
      {"TEXTSTYLE", " style=", Form::Text},
      {"TEXTWEIGHT", " weight=", Form::Text}}},
};

void logColumn(int32_t number, std::string_view column) {
    xpmlog(854, number, static_cast<int32_t>(column.size()), column.data());
}

// Copies the cleaned text into a string of its own, so that callers can keep it or join it to
// other text.
std::string cleaned(std::string_view text) {
    return std::string(attrmap::handleText(CleanChars(text.data(), static_cast<int32_t>(text.size()))));
}

bool isMissing(double value) { return wzmis(value) != 0; }

// Turns rows into map blocks, with the current row held by reader_. writeReferences must run
// before writeHeader and writeValue for a map, since it sets mapName_ and may set plotType_, which
// they read.
class DiscreteWriter {
public:
    DiscreteWriter(ProcedureState* state, KxObject* stream) : st_(state), out_(stream) {}

    // Compares each row's ID with the one before it and starts a new map when it changes. Only
    // neighbouring rows are joined: IDs A, A, B, A, all referred to, give three blocks, two of
    // them for A. Rows of one map therefore have to stand together to share a block.
    int32_t run(DataSet* dataSet) {
        std::vector<Reference> references;
        int32_t status = attrmap::readReferences(st_->discreteAttrRefs, references);
        // Without references no map can be wanted, so the data set is not even bound.
        if (status < 0 || references.empty()) return status;
        status = reader_.bind(dataSet, st_);
        if (status < 0) return status;
        const Column* id = reader_.column("ID");
        if (id == nullptr) return status;  // no ID column forms no map
        value_ = reader_.column("VALUE");

        int32_t openLength = 0;  // trimmed ID length of the open map, 0 when none is open
        std::string previous;
        while (reader_.next()) {
            const std::string current = idText(*id);
            const int32_t n = wzstrip(current.data(), static_cast<int32_t>(current.size()));
            // While no map is open this is false, so each row of a map that was passed over goes
            // through the reference check again. The lengths are compared first, so that an ID
            // which merely begins with the previous one does not count as equal.
            const bool sameMap = openLength != 0 && n == openLength &&
                                 wzbcup(current.data(), previous.data(), openLength) == 0;
            if (!sameMap) {
                // The open block has to end before the DiscreteAttrVar statements of the next map
                // are written, as those come ahead of its header.
                if (openLength != 0) put("EndDiscreteAttrMap;");
                openLength = 0;
                // The guard keeps a length below zero from turning into a huge unsigned count.
                const std::string upperId = attrmap::upperCase(std::string_view(current).substr(0, static_cast<size_t>(n > 0 ? n : 0)));
                previous = current;
                // A blank ID or a map no plot refers to leaves openLength at 0 and skips
                // writeValue, so such rows put no block or Value statement in the template.
                if (n <= 0 || !writeReferences(upperId, references)) continue;
                writeHeader();
                openLength = n;
            }
            writeValue();
        }
        // The loop closes a map only when another ID follows, so the last one is closed here.
        if (openLength != 0) put("EndDiscreteAttrMap;");
        return status;
    }

private:
    void put(std::string_view text) { writeText(out_, text); }

    // The DiscreteAttrVar statements of the map with this ID; false when no plot refers to it.
    bool writeReferences(const std::string& upperId, const std::vector<Reference>& references) {
        std::string name = "__ATTRMAP__" + upperId;
        // The prefix takes 11 characters, which leaves 89 for the ID.
        if (name.size() > 100) name.resize(100);
        // Cleaned once and kept, so that attrmap= here and name= in the header carry the same
        // text.
        mapName_ = cleaned(name);
        bool any = false;
        for (const Reference& r : references) {
            if (!attrmap::referenceMatches(upperId, r)) continue;
            // The value is written without quotes as attrvar=, so it must be a plain name. A
            // refused reference does not set any: when all matching references are refused, the
            // map is left out as well, and refused_ tells the caller.
            if (!isPlainName(r.value)) {
                attrmap::reportNotAName(r.value, "ATTRID=");
                refused_ = true;
                continue;
            }
            any = true;
            put("DiscreteAttrVar attrvar=");
            put(r.value);
            put(" var=");
            attrmap::writeVariableReference(out_, r.key, stateFlag(st_, kFlagNameLiterals));
            put(" attrmap=\"");
            put(mapName_);
            put("\";");
            // Such a key is an expression and not a column name, so there is no variable whose
            // type could be looked up.
            if (r.key.size() >= 10 && r.key.compare(0, 10, "eval(sort(") == 0) continue;
            int32_t number = 0;
            VariableInfo* info = nullptr;
            if (st_->inputDataSet != nullptr &&
                xvfind(st_->inputDataSet, r.key.data(), static_cast<int32_t>(r.key.size()), &number, 0) == 0 &&
                number != 0 && xvname(st_->inputDataSet, number, &info) >= 0 && info != nullptr)
                plotType_ = info->type;
        }
        return any;
    }

    // Map header; SHOW= and NOCASE= are read from the map's first row only.
    void writeHeader() {
        put("DiscreteAttrMap name=\"");
        put(mapName_);
        put("\" /");
        if (startsWith("SHOW", "ATTRMAP")) put(" discreteLegendEntryPolicy=attrmap");
        if (startsWith("NOCASE", "TRUE")) put(" ignoreCase=true");
        put(";");
    }

    // The ID of the current row: a character ID as stored, a numeric one as its number.
    std::string idText(const Column& id) const {
        // A character ID keeps its full stored width, trailing blanks included; run measures the
        // trimmed length itself.
        if (id.type == kVarCharacter) return std::string(reader_.bytes(id), static_cast<size_t>(id.length));
        return reader_.text(id);
    }

    // Tests the first characters of a character column without regard to case: for TRUE, both
    // "true" and "Trueish" match. A column narrower than the word cannot match and is turned away
    // first, which keeps the read inside the stored bytes.
    bool startsWith(std::string_view column, std::string_view word) const {
        const Column* c = reader_.column(column);
        if (c == nullptr || c->type != kVarCharacter || c->length < static_cast<int32_t>(word.size())) return false;
        return attrmap::upperCase(std::string_view(reader_.bytes(*c), word.size())) == word;
    }

    // Writes one Value statement: the value, a slash, the attribute groups and the closing
    // semicolon. The words _OTHER_ and _MISSING_ are special in any case, but only in a character
    // column.
    void writeValue() {
        const bool character = value_ != nullptr && value_->type == kVarCharacter;
        const std::string_view text = value_ != nullptr ? reader_.trimmed(*value_) : std::string_view();
        const std::string word = character ? attrmap::upperCase(text) : std::string();
        if (character && word == "_OTHER_") {
            put("Value Other /");
        } else if (character && word == "_MISSING_") {
            int32_t length = 0;
            const char* missing = xoptcgt("MISSING", &length);
            // Only the first character of the MISSING option is used, with a period when the
            // option gives none. With a period the statement starts as Value " " "." / and so
            // lists both the blank and the missing character.
            const std::string_view first = missing != nullptr && length > 0 ? std::string_view(missing, 1) : ".";
            put("Value \" \" \"");
            put(cleaned(first));
            put("\" /");
        } else {
            put("Value \"");
            // A missing VALUE column is treated like a blank value. It becomes a blank when the
            // plot variable is known to be character and a period otherwise, also when its type is
            // unknown.
            if (text.empty() || value_ == nullptr) {
                put(plotType_ == kVarCharacter ? " " : ".");
            } else if (character) {
                put(cleaned(text));
            } else {
                const double v = reader_.number(*value_);
                put(isMissing(v) ? "." : formatG(v));
            }
            put("\" /");
        }
        for (const AttributeGroup& g : kGroups) writeGroup(g);
        put(";");
    }

    // Writes keyword, style element and the attributes in parentheses. A style S with a colour and
    // size 9 gives markerattrs=S( color=CXFF0000 size=9); a style alone is written without
    // parentheses, and a row with neither writes nothing.
    void writeGroup(const AttributeGroup& group) {
        std::string style;
        for (const char* name : group.styleColumns) {
            if (name == nullptr) continue;
            if (const Column* c = reader_.column(name)) {
                // The later column replaces the style even when its own value is blank. The style
                // is written unquoted, so text that is not a bare word is reported and dropped.
                style = reader_.text(*c);
                if (!style.empty() && !attrmap::isBareWord(style)) {
                    attrmap::reportValueLeftOut(style, name);
                    style.clear();
                }
            }
        }
        bool opened = false;
        for (const Attribute& a : group.attributes) {
            if (a.column == nullptr) continue;
            const Column* c = reader_.column(a.column);
            if (c == nullptr) continue;
            const std::optional<std::string> value = valueOf(a, *c);
            if (!value) continue;
            // The keyword and opening parenthesis wait for the first attribute that has a value,
            // so an empty pair of parentheses is never written.
            if (!opened) {
                put(group.keyword);
                put(style);
                put("(");
                style.clear();
                opened = true;
            }
            put(a.keyword);
            put(*value);
        }
        if (opened) {
            put(")");
        } else if (!style.empty()) {
            put(group.keyword);
            put(style);
        }
    }

    // Gives the text to write after the attribute's keyword, or nothing when the attribute is to
    // be left out of this row.
    std::optional<std::string> valueOf(const Attribute& a, const Column& c) {
        switch (a.form) {
            case Form::Text: {
                const std::string text = reader_.text(c);
                if (text.empty()) return std::nullopt;
                if (!attrmap::isBareWord(text)) {
                    attrmap::reportValueLeftOut(text, a.column);
                    return std::nullopt;
                }
                return std::string(text);
            }
            case Form::Quoted: {
                const std::string text = reader_.text(c);
                if (text.empty()) return std::nullopt;
                return "\"" + cleaned(text) + "\"";
            }
            case Form::Colour: {
                const std::string text = reader_.text(c);
                if (text.empty()) return std::nullopt;
                char colour[kColourTextLength];
                process_color(text.data(), static_cast<int32_t>(text.size()), colour);
                // The colour text has no terminator, so the length must be passed.
                return std::string(colour, sizeof colour);
            }
            case Form::Number:
            case Form::Fraction: {
                if (c.type != kVarNumeric) {
                    logColumn(110, a.column);
                    return std::nullopt;
                }
                const double v = reader_.number(c);
                // Both ends are allowed, so 0 and 1 pass while 1.2 is reported. A missing fraction
                // is reported too, unlike a missing size or thickness, which is dropped silently.
                if (a.form == Form::Fraction && (isMissing(v) || v < 0 || v > 1)) {
                    logColumn(111, a.column);
                    return std::nullopt;
                }
                // A missing size or thickness has no text the template takes; it is left out.
                if (isMissing(v)) return std::nullopt;
                return formatG(v);
            }
            case Form::Pattern: {
                // A character pattern follows the Text rules under the same column name, so that a
                // report still names the right column.
                if (c.type == kVarCharacter) return valueOf(Attribute{a.column, a.keyword, Form::Text}, c);
                const double v = reader_.number(c);
                if (isMissing(v) || std::isnan(v)) return std::nullopt;
                // The fraction is cut off and the number held within the 32-bit range before the
                // cast, which would be undefined outside it: 2.9 gives 2 and 3e9 gives 2147483647.
                const double t = std::trunc(v);
                const double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
                return std::to_string(static_cast<int32_t>(t < lo ? lo : (t > hi ? hi : t)));
            }
        }
        return std::nullopt;
    }

    ProcedureState* st_;
    KxObject* out_;
    MapReader reader_;
    // Null when the data set has no VALUE column; each row is then written as a blank value.
    const Column* value_ = nullptr;
    // Quoted name of the current map, set by writeReferences.
    std::string mapName_;
    // Type of the plot variable of the last reference found in the input data set (0 unknown);
    // it decides how a blank VALUE is written and carries over from map to map.
    uint8_t plotType_ = 0;

public:
    bool refused_ = false;  // a reference name was not written
};

}  // namespace

int32_t processAttrMapDataSet(KxObject*, DataSet* dataSet, ProcedureState* state, KxObject* stream) {
    if (state == nullptr || state->discreteAttrRefs == nullptr) return 0;
    DiscreteWriter writer(state, stream);
    const int32_t status = writer.run(dataSet);
    // A refused reference outranks the status of the run.
    return writer.refused_ ? kAttrMapReferenceRefused : status;
}

// Each writer stands on the right of |=, so a refusal in one does not keep the next from running.
// Only refusals count here; other statuses are dropped.
bool writeAttributeMaps(KxObject* kxRoot, DataSet* discrete, DataSet* range, ProcedureState* state, KxObject* stream,
                        bool nameLiterals, int32_t cycleFlag) {
    bool refused = false;
    if (state->hasDiscreteAttrMap)
        refused |= processAttrMapDataSet(kxRoot, discrete, state, stream) == kAttrMapReferenceRefused;
    if (state->hasRangeAttrMap)
        refused |= processRangeAttrMapDataSet(kxRoot, range, state, stream) == kAttrMapReferenceRefused;
    // The discrete writer reads this flag when it writes var=, so setting it earlier would change
    // how the data set maps are written.
    if (nameLiterals) setStateFlag(state, kFlagNameLiterals);
    if (state->uniformGroupMode != 0)
        refused |= createAttrMapsFromVars(state, stream, cycleFlag) == kAttrMapReferenceRefused;
    return !refused;
}

}  // namespace zor
