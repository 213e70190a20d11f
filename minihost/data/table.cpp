#include <algorithm>
#include "minihost/data/table.h"

#include "minihost/support/text_util.h"

namespace minihost::data {

using support::equalsCaseBlind;

namespace {
std::string describe(msg::Id id, const std::vector<Insert>& inserts) {
    std::string text = std::to_string(id.set) + "/" + std::to_string(id.number);
    for (const auto& insert : inserts) {
        text += ' ';
        if (const auto* s = std::get_if<std::string>(&insert)) text += *s;
        else if (const auto* i = std::get_if<int32_t>(&insert)) text += std::to_string(*i);
        else if (const auto* l = std::get_if<int64_t>(&insert)) text += std::to_string(*l);
        else text += std::to_string(std::get<double>(insert));
    }
    return text;
}
}  // namespace

DataError::DataError(msg::Id id, std::vector<Insert> inserts)
    : std::runtime_error(describe(id, inserts)), id_(id), inserts_(std::move(inserts)) {}

void logError(const DataError& error) { logMessage(error.id(), error.inserts()); }

void failDataSet(std::string_view what, std::string reason) {
    throw DataError(msg::m990_4, {std::string(what), std::move(reason)});
}

int Table::findColumn(std::string_view name) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (equalsCaseBlind(columns[i].name, name)) return static_cast<int>(i);
    return -1;
}

int64_t Table::lineOf(size_t row) const {
    if (lineStarts.empty() || row >= rows) return 0;
    auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), row,
                               [](size_t r, const LineStart& start) { return r < start.first; });
    if (it == lineStarts.begin()) return 0;
    --it;
    return it->line + static_cast<int64_t>(row - it->first);
}

ColumnView Table::view(size_t index) const {
    if (columns[index].deferred && reordered) {
        const Table& source = *reordered->source;
        const auto from = static_cast<size_t>(reordered->vars[index]);
        if (!(source.columns[from].deferred && source.reordered)) {
            source.ensureValues(from);
            return ColumnView{&source.columns[from], reordered->order.data(), reordered->first};
        }
    }
    ensureValues(index);
    return ColumnView{&columns[index]};
}

void Table::loadDeferredColumns(size_t index) const {
    // The table is shared read-only; filling in its deferred values changes no value a reader
    // has seen, so it is done in place.
    auto& self = const_cast<Table&>(*this);
    if (loadColumn) {
        loadColumn(self, index);
        return;
    }
    if (!loadDeferred) return;
    auto load = std::move(self.loadDeferred);
    self.loadDeferred = nullptr;
    load(self);
}

}  // namespace minihost::data
