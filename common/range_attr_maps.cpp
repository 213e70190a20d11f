// Range attribute maps from the RATTRMAP= data set: RangeAttrVar statements for the references
// the plots made, and one RangeAttrMap block per referenced map, kept back until the whole map
// proved valid.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/attr_map_reader.h"
#include "common/attr_maps.h"
#include "common/text_escape.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {

using attrmap::Column;
using attrmap::MapReader;
using attrmap::Reference;

namespace {

// Turns rows of a range attribute map data set into statement text on an output stream. The entry
// function at the end builds one RangeWriter per call; its run() loads the references, binds the
// reader, and then groups adjacent rows by ID. A new ID first finishes the block still open, then
// writes its reference statements, and each of its rows adds one range to a block held in memory.
// A bad bound discards that block, and the flags open_ and dropped_ tell run() whether there is a
// block to finish or rows to skip.
constexpr std::string_view kBoundCharacters = "0123456789.-";

// Whether the data set has a colour-model list: a column named prefix followed by digits that
// read as the number 1.
bool hasModelList(const MapReader& reader, const std::vector<std::string>& names, std::string_view prefix) {
    for (const std::string& name : names) {
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const char* digits = name.c_str() + prefix.size();
        // The digit test comes first because strtol would also take blanks or a sign. For the
        // prefix COLORMODEL, COLORMODEL1 counts, COLORMODELSTYLE stops here, and COLORMODEL10
        // reads as 10 and does not count.
        if (*digits < '0' || *digits > '9') continue;
        if (std::strtol(digits, nullptr, 10) == 1 && reader.column(name) != nullptr) return true;
    }
    return false;
}

// Holds the state of one pass over the data set. The block fields describe only the current ID, so
// run() has to close or drop one map before it starts the next.
class RangeWriter {
public:
    RangeWriter(ProcedureState* state, KxObject* stream) : st_(state), out_(stream) {}

    int32_t run(DataSet* dataSet) {
        std::vector<Reference> references;
        int32_t status = attrmap::readReferences(st_->rangeAttrRefs, references);
        // With no references nothing could be written, so the data set is not even bound.
        if (status < 0 || references.empty()) return status;
        status = reader_.bind(dataSet, st_);
        if (status < 0) return status;
        const Column* id = reader_.column("ID");
        if (id == nullptr) return status;
        // Needs the bound reader, and has to run before hasModelList, which searches names_.
        collectNames(dataSet);
        modelList_ = hasModelList(reader_, names_, "COLORMODEL");
        altModelList_ = hasModelList(reader_, names_, "ALTCOLORMODEL");

        int32_t openLength = 0;
        std::string previous;
        while (reader_.next()) {
            const std::string current = id->type == kVarCharacter
                                            ? std::string(reader_.bytes(*id), static_cast<size_t>(id->length))
                                            : reader_.text(*id);
            const int32_t n = wzstrip(current.data(), static_cast<int32_t>(current.size()));
            // openLength is 0 on the first row and after an ID that got no reference, so such a
            // row always starts afresh. Rows of one ID must be adjacent: an ID that returns later
            // is handled as a new map. Rows of a dropped map are passed over here.
            if (openLength != 0 && n == openLength && wzbcup(current.data(), previous.data(), openLength) == 0) {
                if (!dropped_) writeRange();
                continue;
            }
            // The finished block goes out before the next ID's reference statements reach the same
            // stream.
            if (openLength != 0 && open_) finishMap();
            const std::string upperId =
                attrmap::upperCase(std::string_view(current).substr(0, static_cast<size_t>(n > 0 ? n : 0)));
            previous = current;
            std::string name = "__RATTRMAP__" + upperId;
            // The prefix takes 12 characters, which leaves 88 for the ID.
            if (name.size() > 100) name.resize(100);
            // Set before writeReferences, which puts this name into each statement; the block
            // header below repeats it, so the two agree.
            mapName_ = std::string(attrmap::handleText(CleanChars(name.data(), static_cast<int32_t>(name.size()))));
            // A blank ID, or one for which no reference was written, gets no block. Clearing
            // openLength makes the next row go through the whole test again.
            if (n <= 0 || !writeReferences(upperId, references)) {
                openLength = 0;
                dropped_ = false;
                continue;
            }
            block_ = "RangeAttrMap name=\"" + mapName_ + "\";";
            open_ = true;
            openLength = n;
            // Reset before writeRange, since that call may drop the new map on its very first row.
            dropped_ = false;
            writeRange();
        }
        // The last map has no following ID to close it.
        if (open_) finishMap();
        return status;
    }

private:
    void collectNames(DataSet* dataSet) {
        int32_t count = 0;
        xvallvr(dataSet, &count);
        for (int32_t number = 1; number <= count; ++number) {
            VariableInfo* info = nullptr;
            // A variable that cannot be described is left out of the names and does not stop the
            // run.
            if (xvname(dataSet, number, &info) < 0 || info == nullptr) continue;
            names_.push_back(attrmap::upperCase(std::string_view(info->name, static_cast<size_t>(info->nameLength))));
        }
    }

    // Writes one statement for each reference that matches the ID, so several can point to the
    // same map. Returns false when none matched or every match was refused, and the caller then
    // builds no block.
    bool writeReferences(const std::string& upperId, const std::vector<Reference>& references) {
        bool any = false;
        for (const Reference& r : references) {
            if (!attrmap::referenceMatches(upperId, r)) continue;
            // The value is written without quotes, so only a plain name may pass. A refusal skips
            // this reference alone, but refused_ changes the final return code.
            if (!isPlainName(r.value)) {
                attrmap::reportNotAName(r.value, "RATTRID=");
                refused_ = true;
                continue;
            }
            any = true;
            writeText(out_, "RangeAttrVar attrvar=");
            writeText(out_, r.value);
            writeText(out_, " var=");
            attrmap::writeVariableReference(out_, r.key, stateFlag(st_, kFlagNameLiterals));
            writeText(out_, " attrmap=\"");
            writeText(out_, mapName_);
            writeText(out_, "\";");
        }
        return any;
    }

    // Drops the open map: its block is not written, its further rows are skipped.
    void drop(int32_t message) {
        xpmlog(854, message);
        // Ranges collected from earlier rows go too. With dropped_ set, run() skips the remaining
        // rows of this ID, and with open_ cleared nothing tries to finish the block.
        block_.clear();
        open_ = false;
        dropped_ = true;
    }

    void finishMap() {
        block_ += "EndRangeAttrMap;";
        writeText(out_, block_);
        block_.clear();
        // Cleared so that the end of run() does not write the same block twice.
        open_ = false;
    }

    // An absent column means the bound is included. Character values count as TRUE in any case;
    // numeric ones only when exactly 1.
    bool excluded(std::string_view column) const {
        const Column* c = reader_.column(column);
        if (c == nullptr) return false;
        if (c->type == kVarCharacter) return attrmap::upperCase(reader_.trimmed(*c)) == "TRUE";
        const double v = reader_.number(*c);
        return wzmis(v) == 0 && v == 1.0;
    }

    // A bound given as text: a number, or one of the words allowed on its side.
    enum class Bound { Number, Word, BadWord, NotNumber };
    static Bound classify(std::string_view text) {
        // The result is used as the offset of the first character outside the set, negative if
        // there is none. So -2.5 is a Number, _MIN_ fails at 0 and is a Word, and 10x fails at 2
        // and is NotNumber. Only the characters are checked, not their arrangement.
        const int32_t at = wzstver(text.data(), static_cast<int32_t>(text.size()), kBoundCharacters.data(),
                                   static_cast<int32_t>(kBoundCharacters.size()));
        if (at < 0) return Bound::Number;
        return at == 0 ? Bound::Word : Bound::NotNumber;
    }

    // Builds one range in a local string, so a return through drop() leaves no partial text in the
    // block. A character MIN of 0, EXCLUDEMAX of TRUE and a character MAX of 10 give "Range 0-<10
    // /".
    void writeRange() {
        std::string text;
        const Column* minColumn = reader_.column("MIN");
        const std::string_view minText = minColumn != nullptr ? reader_.trimmed(*minColumn) : std::string_view();
        const bool minCharacter = minColumn != nullptr && minColumn->type == kVarCharacter;
        const std::string word = minCharacter ? attrmap::upperCase(minText) : std::string();
        // These four keywords describe a whole range by themselves, so MAX and the exclusion
        // columns are not read for them.
        if (minCharacter && word == "_OTHER_") {
            text = "Range Other /";
        } else if (minCharacter && word == "_UNDER_") {
            text = "Range Under /";
        } else if (minCharacter && word == "_OVER_") {
            text = "Range Over /";
        } else if (minCharacter && word == "_MISSING_") {
            text = "Range Missing /";
        } else {
            // Lower bound.
            if (minColumn == nullptr || (minCharacter && minText.empty())) return drop(117);
            if (!minCharacter) {
                const double v = reader_.number(*minColumn);
                if (wzmis(v) != 0) return drop(117);
                text = "Range " + formatG(v);
            } else {
                switch (classify(minText)) {
                    case Bound::Number:
                        text = "Range " + std::string(attrmap::handleText(
                                              CleanChars(minText.data(), static_cast<int32_t>(minText.size()))));
                        break;
                    case Bound::Word:
                        // Compared as stored, without the upper-casing used for the four keywords
                        // above. Any other word drops the map.
                        if (minText == "_MIN_") text = "Range min ";
                        else if (minText == "_NEGMAX_") text = "Range negmax ";
                        else if (minText == "_NEGMAXABS_") text = "Range negmaxabs ";
                        else return drop(118);
                        break;
                    default: return drop(119);
                }
            }
            // The mark for the lower bound stands before the dash and the one for the upper bound
            // after it, so both together give "<-<".
            if (excluded("EXCLUDEMIN")) text += "<";
            text += "-";
            if (excluded("EXCLUDEMAX")) text += "<";
            // Upper bound.
            const Column* maxColumn = reader_.column("MAX");
            if (maxColumn == nullptr) return drop(125);
            if (maxColumn->type != kVarCharacter) {
                const double v = reader_.number(*maxColumn);
                if (wzmis(v) != 0) return drop(121);
                text += formatG(v);
            } else {
                const std::string_view maxText = reader_.trimmed(*maxColumn);
                if (maxText.empty()) return drop(121);
                switch (classify(maxText)) {
                    case Bound::Number:
                        text += attrmap::handleText(CleanChars(maxText.data(), static_cast<int32_t>(maxText.size())));
                        break;
                    case Bound::Word:
                        if (maxText == "_MAX_") text += "max ";
                        else if (maxText == "_MAXABS_") text += "maxabs ";
                        else return drop(120);
                        break;
                    default: return drop(121);
                }
            }
            text += " /";
        }
        // Colour options follow the slash, which every branch above has already added.
        writeColours(text);
        text += ";";
        block_ += text;
    }

    // A colour text as stored; one that cannot stand bare is reported and left out.
    std::string colourText(const Column& c, std::string_view column) const {
        const std::string text = reader_.text(c);
        // An empty value is left out silently; only a value that is present but unusable is
        // reported.
        if (text.empty()) return {};
        if (!attrmap::isBareWord(text)) {
            attrmap::reportValueLeftOut(text, column);
            return {};
        }
        return std::string(text);
    }

    // A numbered list takes precedence: the style column is looked at only when the data set has
    // no list.
    void writeModel(std::string& text, bool list, std::string_view prefix, std::string_view listKeyword,
                    std::string_view styleColumn, std::string_view styleKeyword) const {
        if (list) {
            bool any = false;
            for (int k = 1;; ++k) {
                const std::string name = std::string(prefix) + std::to_string(k);
                const Column* c = reader_.column(name);
                // The list ends at the first gap: with columns 1, 2 and 4 filled, only 1 and 2 are
                // used.
                if (c == nullptr || reader_.text(*c).empty()) break;
                const std::string value = colourText(*c, name);
                // A refused colour is skipped without ending the list.
                if (value.empty()) continue;
                // The opening keyword waits for the first usable colour, so a list with none
                // leaves no empty parentheses. RED and BLUE give "(RED BLUE )".
                if (!any) text += listKeyword;
                any = true;
                text += value;
                text += " ";
            }
            if (any) text += ")";
        } else if (const Column* c = reader_.column(styleColumn)) {
            const std::string value = colourText(*c, styleColumn);
            if (!value.empty()) text += std::string(styleKeyword) + value;
        }
    }

    void writeColours(std::string& text) const {
        writeModel(text, modelList_, "COLORMODEL", " rangecolormodel=(", "COLORMODELSTYLE", " rangecolorModel=");
        writeModel(text, altModelList_, "ALTCOLORMODEL", " rangealtcolormodel=(", "ALTCOLORMODELSTYLE",
                   " rangeAltColorModel=");
        if (const Column* c = reader_.column("COLOR")) {
            const std::string value = colourText(*c, "COLOR");
            if (!value.empty()) text += " rangeColor=" + value;
        }
        if (const Column* c = reader_.column("ALTCOLOR")) {
            const std::string value = colourText(*c, "ALTCOLOR");
            if (!value.empty()) text += " RangeAltColor=" + value;
        }
    }

    ProcedureState* st_;
    KxObject* out_;
    MapReader reader_;
    // Upper-cased, because hasModelList compares prefixes exactly.
    std::vector<std::string> names_;
    bool modelList_ = false;
    bool altModelList_ = false;
    std::string mapName_;
    std::string block_;  // the open map's block, written out when the map ends valid
    bool open_ = false;
    // Tells a dropped map from one that is still collecting rows; it holds until the next ID.
    bool dropped_ = false;

public:
    bool refused_ = false;  // a reference name was not written
};

}  // namespace

int32_t processRangeAttrMapDataSet(KxObject*, DataSet* dataSet, ProcedureState* state, KxObject* stream) {
    if (state == nullptr || state->rangeAttrRefs == nullptr) return 0;
    RangeWriter writer(state, stream);
    const int32_t status = writer.run(dataSet);
    // A refusal can only happen after the references were read and the data set bound, so this
    // code never hides a negative status from those steps. The maps that could be written are
    // already on the stream.
    return writer.refused_ ? kAttrMapReferenceRefused : status;
}

}  // namespace zor
