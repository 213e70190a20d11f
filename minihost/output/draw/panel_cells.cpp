/*
 * Words the headers of panel cells and finds the cell a data row falls in. The finder turns each
 * cell's class values into a byte key once, when built; cellOf builds a row's key the same way and
 * looks it up. If some tuple can't be keyed, rows are compared with the tuples one by one instead.
 */
#include "minihost/output/draw/panel_cells.h"

#include <cmath>
#include <cstring>

namespace minihost::output::draw::drawer {

using nlohmann::json;

std::string panelValueText(const json& v) {
    return v.is_number() ? numberText(v.get<double>()) : v.is_string() ? v.get<std::string>() : std::string(".");
}

std::string panelCellHeader(const std::vector<std::string>& names, const json& tuple, bool valuesOnly) {
    std::string header, values;
    for (std::size_t v = 0; v < names.size() && v < tuple.size(); ++v) {
        if (!header.empty()) header += ", ";
        if (!values.empty()) values += kHeaderValueSep;
        header += valuesOnly ? panelValueText(tuple[v]) : names[v] + " = " + panelValueText(tuple[v]);
        values += panelValueText(tuple[v]);
    }
    // Both forms travel in one string: Sex F and Age 12 give "Sex = F, Age = 12", then
    // kHeaderShorter, then the values alone joined by kHeaderValueSep.
    if (!header.empty()) header += kHeaderShorter + values;
    return header;
}

// Keeps pointers to the tuples, so they must outlive the finder; a cell's number is its place
// among them.
PanelCellFinder::PanelCellFinder(const DrawContext& ctx, std::vector<int> columns, std::vector<const json*> tuples)
    : ctx_(ctx), columns_(std::move(columns)), tuples_(std::move(tuples)) {
    keyed_ = !columns_.empty();
    for (std::size_t t = 0; keyed_ && t < tuples_.size(); ++t) {
        const json& tuple = *tuples_[t];
        std::string tupleKey;
        bool matchable = true;
        for (std::size_t v = 0; v < columns_.size() && keyed_; ++v) {
            if (columns_[v] < 0 || v >= tuple.size()) {
                keyed_ = false;
                break;
            }
            const bool numeric = ctx_.numericColumn(columns_[v]);
            const json& value = tuple[v];
            if (value.is_null()) {
                valueKey(tupleKey, numeric, true, 0, {});
            } else if (numeric && value.is_number()) {
                const double number = value.get<double>();
                if (isMissing(number) || std::isnan(number)) matchable = false;  // equal to no row
                valueKey(tupleKey, true, false, number, {});
            } else if (!numeric && value.is_string()) {
                const std::string& text = value.get_ref<const std::string&>();
                valueKey(tupleKey, false, text.empty(), 0, text);
            } else {
                // A value whose type differs from its column's has no key, and one such value puts
                // every row on the comparing path.
                keyed_ = false;
            }
        }
        // Of equal tuples the first keeps the key, just as the scan in cellOf returns the first
        // match.
        if (keyed_ && matchable) tupleOfKey_.try_emplace(tupleKey, static_cast<int64_t>(t));
    }
}

int64_t PanelCellFinder::cellOf(int64_t row) const {
    if (!keyed_) {
        for (std::size_t t = 0; t < tuples_.size(); ++t)
            if (matches(*tuples_[t], row)) return static_cast<int64_t>(t);
        return -1;
    }
    std::string rowKey;
    for (int c : columns_) {
        if (ctx_.numericColumn(c)) {
            const double number = ctx_.cellNumber(c, row);
            valueKey(rowKey, true, isMissing(number), number, {});
        } else {
            const std::string text = ctx_.cellText(c, row);
            valueKey(rowKey, false, text.empty(), 0, text);
        }
    }
    auto it = tupleOfKey_.find(rowKey);
    return it == tupleOfKey_.end() ? -1 : it->second;
}

// Columns below 0 are passed over; with no columns at all any tuple matches, so each row falls in
// the first cell.
bool PanelCellFinder::matches(const json& tuple, int64_t row) const {
    bool match = true;
    for (std::size_t v = 0; v < columns_.size() && v < tuple.size() && match; ++v) {
        if (columns_[v] < 0) continue;
        if (tuple[v].is_number()) match = ctx_.cellNumber(columns_[v], row) == tuple[v].get<double>();
        else if (tuple[v].is_null()) match = ctx_.cellMissing(columns_[v], row);
        else match = ctx_.cellText(columns_[v], row) == tuple[v].get<std::string>();
    }
    return match;
}

void PanelCellFinder::valueKey(std::string& key, bool numeric, bool missing, double number, const std::string& text) {
    if (missing) {
        // A missing text gets the same key as a blank one, so null and "" name one cell.
        key += numeric ? "M" : "T";
    } else if (numeric) {
        // -0.0 equals 0.0 but has another sign bit; storing 0 gives both the same bytes.
        if (number == 0) number = 0;
        char bits[sizeof number];
        std::memcpy(bits, &number, sizeof number);
        key += 'N';
        key.append(bits, sizeof bits);
    } else {
        key += 'T';
        key += text;
    }
    key += '\0';
}

}  // namespace minihost::output::draw::drawer
