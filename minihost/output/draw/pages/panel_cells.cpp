/*
 * Builds the header text of panel cells from their class values and finds which cell a table row
 * belongs to. The finder's constructor turns tuples into string keys through valueKey, and cellOf
 * builds a row's key by the same rules, so both sides must reduce a number to its level's
 * representative before encoding it. One tuple value that does not suit its column switches the
 * whole finder to comparing tuples in order through matches. Either route yields the first tuple
 * that fits.
 */
#include "minihost/output/draw/pages/panel_cells.h"

#include <cmath>
#include <cstring>

namespace minihost::output::draw::drawer {

std::string panelValueText(const PanelValue& v, const ValueFormat& format) {
    if (v.kind == PanelValue::Number) return valueText(format, v.number);
    // A blank text, or no value, is a missing class value: shown as missing values are.
    if (v.kind == PanelValue::Text && v.text.find_first_not_of(' ') != std::string::npos) return v.text;
    return missingValueText();
}

std::string panelCellHeader(const std::vector<std::string>& names, const std::vector<ValueFormat>& formats,
                            const PanelTuple& tuple, bool valuesOnly) {
    std::string header, values;
    // The shorter of names and tuple sets how many pairs appear; a name without a format gets a
    // default one.
    for (std::size_t v = 0; v < names.size() && v < tuple.size(); ++v) {
        if (!header.empty()) header += ", ";
        if (!values.empty()) values += kHeaderValueSep;
        const std::string value = panelValueText(tuple[v], v < formats.size() ? formats[v] : ValueFormat{});
        header += valuesOnly ? value : names[v] + " = " + value;
        values += value;
    }
    // Names A and B with values 1 and x give "A = 1, B = x", then kHeaderShorter, then 1 and x
    // parted by kHeaderValueSep.
    if (!header.empty()) header += kHeaderShorter + values;
    return header;
}

// The tuples and the context are held by reference, so both must outlive the finder.
PanelCellFinder::PanelCellFinder(const DrawContext& ctx, std::vector<int> columns, const std::vector<PanelTuple>& tuples)
    : ctx_(ctx), columns_(std::move(columns)), tuples_(tuples) {
    // Without class columns matches accepts any tuple, so every row falls in cell 0, or in none
    // when there are no tuples.
    keyed_ = !columns_.empty();
    for (int c : columns_) levels_.push_back(c >= 0 ? formattedLevels(ctx_.table(), c) : nullptr);
    for (std::size_t t = 0; keyed_ && t < tuples_.size(); ++t) {
        const PanelTuple& tuple = tuples_[t];
        std::string tupleKey;
        bool matchable = true;
        for (std::size_t v = 0; v < columns_.size() && keyed_; ++v) {
            if (columns_[v] < 0 || v >= tuple.size()) {
                keyed_ = false;
                break;
            }
            const bool numeric = ctx_.numericColumn(columns_[v]);
            const PanelValue& value = tuple[v];
            if (value.kind == PanelValue::Missing) {
                valueKey(tupleKey, numeric, true, 0, {});
            } else if (numeric && value.kind == PanelValue::Number) {
                const double number = value.number;
                if (isMissing(number) || std::isnan(number)) matchable = false;  // equal to no row
                valueKey(tupleKey, true, false, levelValue(v, number), {});
            } else if (!numeric && value.kind == PanelValue::Text) {
                const std::string& text = value.text;
                valueKey(tupleKey, false, text.empty(), 0, text);
            } else {
                // Keys already stored stay in the map but are no longer read, since cellOf tests
                // keyed_ first.
                keyed_ = false;
            }
        }
        // try_emplace keeps the earlier of two tuples with equal keys, as the ordered scan does.
        if (keyed_ && matchable) tupleOfKey_.try_emplace(tupleKey, static_cast<int64_t>(t));
    }
}

int64_t PanelCellFinder::cellOf(int64_t row) const {
    if (!keyed_) {
        for (std::size_t t = 0; t < tuples_.size(); ++t)
            if (matches(tuples_[t], row)) return static_cast<int64_t>(t);
        return -1;
    }
    std::string rowKey;
    for (std::size_t v = 0; v < columns_.size(); ++v) {
        const int c = columns_[v];
        if (ctx_.numericColumn(c)) {
            // levelValue passes a missing number through unchanged, so the missing test below
            // still sees it.
            const double number = levelValue(v, ctx_.cellNumber(c, row));
            valueKey(rowKey, true, isMissing(number), number, {});
        } else {
            const std::string text = ctx_.cellText(c, row);
            valueKey(rowKey, false, text.empty(), 0, text);
        }
    }
    auto it = tupleOfKey_.find(rowKey);
    return it == tupleOfKey_.end() ? -1 : it->second;
}

bool PanelCellFinder::matches(const PanelTuple& tuple, int64_t row) const {
    bool match = true;
    for (std::size_t v = 0; v < columns_.size() && v < tuple.size() && match; ++v) {
        // A column the table lacks rules out no tuple.
        if (columns_[v] < 0) continue;
        if (tuple[v].kind == PanelValue::Number)
            match = levelValue(v, ctx_.cellNumber(columns_[v], row)) == levelValue(v, tuple[v].number);
        else if (tuple[v].kind == PanelValue::Missing) match = ctx_.cellMissing(columns_[v], row);
        else match = ctx_.cellText(columns_[v], row) == tuple[v].text;
    }
    return match;
}

void PanelCellFinder::valueKey(std::string& key, bool numeric, bool missing, double number, const std::string& text) {
    if (missing) {
        key += numeric ? "M" : "T";
    } else if (numeric) {
        // Negative zero equals zero but has other bits; assigning 0 gives both one key.
        if (number == 0) number = 0;
        char bits[sizeof number];
        std::memcpy(bits, &number, sizeof number);
        key += 'N';
        key.append(bits, sizeof bits);
    } else {
        key += 'T';
        key += text;
    }
    // The closing byte keeps neighbouring texts apart: "ab", "c" and "a", "bc" get different keys.
    key += '\0';
}

}  // namespace minihost::output::draw::drawer
