#include <malloc.h>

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

std::optional<ColumnView> Table::loadedView(size_t index) const {
    const Column& column = columns[index];
    if (!column.deferred) return ColumnView(&column);
    if (!reordered || column.loadFailure) return std::nullopt;
    const Table& source = *reordered->source;
    const auto from = static_cast<size_t>(reordered->vars[index]);
    const Column& read = source.columns[from];
    if (read.deferred) return std::nullopt;
    return ColumnView(&read, reordered->order.data(), reordered->first);
}

ColumnView Table::view(size_t index) {
    if (columns[index].deferred && reordered && !columns[index].loadFailure) {
        Table& source = *reordered->source;
        const auto from = static_cast<size_t>(reordered->vars[index]);
        // A source column read in place is read through the order; one that is itself read
        // through another order is gathered into this table instead.
        if (!(source.columns[from].deferred && source.reordered)) {
            source.ensureValues(from);
            return ColumnView(&source.columns[from], reordered->order.data(), reordered->first);
        }
    }
    ensureValues(index);
    return ColumnView(&columns[index]);
}

void Table::ensureValues(size_t index) {
    Column& column = columns[index];
    if (!column.deferred) return;
    if (column.loadFailure) throw *column.loadFailure;
    if (loadColumn) {
        try {
            loadColumn(*this, index);
        } catch (const DataError& e) {
            column.loadFailure = std::make_shared<const DataError>(e);
            throw;
        }
    } else if (loadDeferred) {
        loadDeferredColumns();
    }
    // A loader that left the column without values (none to call, or one that did not fill it)
    // is a failure of its own, never a column read as if it held values.
    if (column.deferred) {
        if (!column.loadFailure)
            column.loadFailure = std::make_shared<const DataError>(
                msg::m990_4, std::vector<Insert>{source, "the values of variable " + column.name + " could not be read"});
        throw *column.loadFailure;
    }
}

void Table::loadDeferredColumns() {
    try {
        loadDeferred(*this);
    } catch (const DataError& e) {
        // The file can no longer be read as it was: the columns left deferred keep the reason.
        const auto failure = std::make_shared<const DataError>(e);
        for (Column& c : columns)
            if (c.deferred && !c.loadFailure) c.loadFailure = failure;
        loadDeferred = nullptr;
        throw;
    }
    loadDeferred = nullptr;
    // What the second read of the file used on the way (its pieces of the file, a whole table
    // read again) is free now: given back to the system before the step goes on with the values.
    ::malloc_trim(0);
}

}  // namespace minihost::data
