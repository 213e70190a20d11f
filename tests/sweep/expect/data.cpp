/*
 * Reads a CSV data set and answers questions about its cells, names, labels and formats, so that
 * expected results can be worked out from the data. Reading finds the file, takes its table from a
 * cache shared by the process or loads it, and applies the row limit. Each Data shares ownership
 * of a table that no longer changes and keeps its own row count. The accessors take a column
 * number from the lookup by name, and the functions at the end also work without any data.
 */
#include "tests/sweep/expect/data.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "minihost/data/data_sets.h"
#include "minihost/data/formats.h"
#include "minihost/data/table.h"

namespace expect {

namespace fs = std::filesystem;
namespace data = minihost::data;

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trimmed(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return std::string(s.substr(a, b - a));
}

}  // namespace

// On failure the result is empty, and the reason is written only if the caller passed a place for
// it.
std::optional<Data> Data::read(const fs::path& folder, std::string_view name, std::optional<long> maxRows,
                               std::string* why) {
    // The file of the member, found case-blind.
    const std::string want = lower(name) + ".csv";
    fs::path file;
    std::error_code ec;
    // The lower-case name is tried directly, and the folder is listed only when that fails. The
    // error code keeps a folder that cannot be opened from throwing here; it then counts as a
    // missing file.
    if (fs::is_regular_file(folder / want, ec))
        file = folder / want;
    else
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (lower(e.path().filename().string()) == want) file = e.path();
    if (file.empty()) {
        if (why) *why = "no file " + want + " in " + folder.string();
        return std::nullopt;
    }
    Data d;
    // A file read before, unchanged since, is read once (a sweep runs many programs over the
    // same data sets).
    struct Loaded {
        // Time and size together tell whether the file is still the one that was loaded.
        fs::file_time_type when;
        std::uintmax_t size = 0;
        std::shared_ptr<const data::Table> table;
    };
    static std::mutex lock;
    static std::map<std::string, Loaded> loaded;
    const fs::file_time_type when = fs::last_write_time(file, ec);
    const std::uintmax_t size = fs::file_size(file, ec);
    // The name is part of the key as the caller spelled it, because it is also handed to the
    // loader. Asking for "Sales" and "sales" therefore makes two entries for one file.
    const std::string key = file.string() + "|" + std::string(name);
    {
        // Held for the lookup only, so a slow load does not block other threads. Two threads may
        // then load the same file at once; each gets a full table and the later one stays in the
        // cache.
        std::lock_guard<std::mutex> hold(lock);
        auto it = loaded.find(key);
        if (it != loaded.end() && it->second.when == when && it->second.size == size) d.table_ = it->second.table;
    }
    if (!d.table_) {
        try {
            std::shared_ptr<data::Table> t = data::loadCsv(file, name);
            // Every column is filled while this thread alone holds the table, before it is shared
            // as const.
            for (std::size_t c = 0; c < t->columns.size(); ++c) t->ensureValues(c);
            d.table_ = t;
        } catch (const std::exception& e) {
            if (why) *why = std::string("cannot read ") + file.string() + ": " + e.what();
            // A failed load is not remembered, so the next call tries again.
            return std::nullopt;
        }
        std::lock_guard<std::mutex> hold(lock);
        // Keeps the cache from growing without end. Tables in use survive the clearing, since each
        // Data holds its own reference.
        if (loaded.size() > 256) loaded.clear();
        loaded[key] = {when, size, d.table_};
    }
    d.rows_ = d.table_->rows;
    // The limit shortens this view and leaves the shared table whole. Of 10 rows, a limit of 3
    // shows 3 and a limit of 0 shows none; a negative limit, or one above 10, shows all.
    if (maxRows && *maxRows >= 0 && static_cast<std::size_t>(*maxRows) < d.rows_) d.rows_ = static_cast<std::size_t>(*maxRows);
    return d;
}

// Gives -1 for an unknown name. The other accessors use the number as an index without checking
// it, so callers must test for -1 first.
int Data::column(std::string_view name) const { return table_ ? table_->findColumn(name) : -1; }

bool Data::numeric(int c) const { return table_->columns[static_cast<std::size_t>(c)].numeric(); }

bool Data::missing(int c, std::size_t r) const {
    const data::Column& col = table_->columns[static_cast<std::size_t>(c)];
    if (col.numeric()) return data::isMissing(col.number(r));
    // A character value counts as missing when it is empty or all blanks.
    return trimmed(col.text(r)).empty();
}

double Data::number(int c, std::size_t r) const { return table_->columns[static_cast<std::size_t>(c)].number(r); }

// Removes only the padding at the end; leading blanks are part of the value and stay.
std::string Data::text(int c, std::size_t r) const {
    std::string_view t = table_->columns[static_cast<std::size_t>(c)].text(r);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return std::string(t);
}

std::string Data::shown(int c, std::size_t r) const {
    const data::Column& col = table_->columns[static_cast<std::size_t>(c)];
    if (!col.numeric()) return text(c, r);
    return shownNumber(col.format.name, col.format.width, col.format.decimals, col.number(r));
}

std::string Data::label(int c) const {
    const data::Column& col = table_->columns[static_cast<std::size_t>(c)];
    return col.hasLabel && !col.label.empty() ? col.label : col.name;
}

std::string Data::name(int c) const { return table_->columns[static_cast<std::size_t>(c)].name; }
std::string Data::format(int c) const { return table_->columns[static_cast<std::size_t>(c)].format.name; }
int Data::formatWidth(int c) const { return table_->columns[static_cast<std::size_t>(c)].format.width; }
int Data::formatDecimals(int c) const { return table_->columns[static_cast<std::size_t>(c)].format.decimals; }

std::string shownNumber(std::string_view format, int width, int decimals, double value) {
    const data::FormatDef* def = format.empty() ? nullptr : data::findFormat(format);
    // Comes before the choice of format, so a missing value shows as a single dot under any
    // format.
    if (data::isMissing(value)) return ".";
    // With no format, or one that is not known, the number is written in a width of 12 and the
    // given width and decimals are ignored.
    if (!def) return trimmed(data::formatNumber(nullptr, 12, 0, value));
    return trimmed(data::formatNumber(def, width, decimals, value));
}

// No format at all counts as a plain number and gives 0, while a name that cannot be found gives
// -1.
int formatUnit(std::string_view format) {
    if (format.empty()) return 0;
    const data::FormatDef* def = data::findFormat(format);
    if (!def) return -1;
    switch (def->unit) {
        case data::FormUnit::None: return 0;
        case data::FormUnit::Days: return 1;
        case data::FormUnit::Seconds: return 2;
        case data::FormUnit::SecondsOfDay: return 3;
    }
    return -1;
}

// Testing for above 0 leaves out plain numbers and unknown formats alike.
bool timeFormat(std::string_view format) { return formatUnit(format) > 0; }

}  // namespace expect
