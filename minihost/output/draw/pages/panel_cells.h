// The cells of a panel layout as the renderer worked out its page: which cell a table row falls
// in (by its class values), and the header text of each cell.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/context/panel_page.h"
#include "minihost/output/draw/values/value_text.h"

namespace minihost::output::draw::drawer {

// A panel header text may carry after kHeaderShorter the values it names, apart by
// kHeaderValueSep: what a strip too narrow for "name = value, ..." shows (panelHeader).
inline constexpr char kHeaderShorter = '\x1e', kHeaderValueSep = '\x1f';

// A class value as a header shows it: a number through its variable's format (valueText), a
// text as it is, the missing character for a missing number.
std::string panelValueText(const PanelValue& value, const ValueFormat& format);

// A cell's header: "name = value, ..." (the values alone with `valuesOnly`), each value through
// its class variable's format (`formats`, one a name); a full header carries after
// kHeaderShorter its values apart by kHeaderValueSep, what a strip too narrow for it shows.
std::string panelCellHeader(const std::vector<std::string>& names, const std::vector<ValueFormat>& formats,
                            const PanelTuple& tuple, bool valuesOnly);

// Finds the drawn cell of a table row from the cells' tuples of class values (one value a
// class column, `columns`: their columns in the table, -1 for a column it lacks); numbers that
// their column's format shows alike are one value (FormattedLevels). Rows are
// looked up by a key their class values give when every tuple value has its column's kind;
// otherwise they are matched against the tuples one by one.
class PanelCellFinder {
public:
    PanelCellFinder(const DrawContext& ctx, std::vector<int> columns, const std::vector<PanelTuple>& tuples);
    // The row's cell among the tuples; -1: none.
    int64_t cellOf(int64_t row) const;

private:
    const DrawContext& ctx_;
    std::vector<int> columns_;
    const std::vector<PanelTuple>& tuples_;
    bool keyed_ = false;
    std::unordered_map<std::string, int64_t> tupleOfKey_;
    std::vector<std::shared_ptr<const FormattedLevels>> levels_;  // per column (null: none)

    // A number of class column v as one value of its level.
    double levelValue(std::size_t v, double number) const {
        return levels_[v] && !isMissing(number) ? levels_[v]->representative(number) : number;
    }

    bool matches(const PanelTuple& tuple, int64_t row) const;
    // Each value "M" missing, "N" and its bits, "T" and its text, closed by a zero byte.
    static void valueKey(std::string& key, bool numeric, bool missing, double number, const std::string& text);
};

}  // namespace minihost::output::draw::drawer
