#include "minihost/data/table.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "minihost/data/in_parts.h"

namespace minihost::data {

namespace {
std::string describe(int number, const std::vector<Insert>& inserts) {
    std::string text = "990/" + std::to_string(number);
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

DataError::DataError(int number, std::vector<Insert> inserts)
    : std::runtime_error(describe(number, inserts)), number_(number), inserts_(std::move(inserts)) {}

void logError(const DataError& error) { logMessage(990, error.number(), error.inserts()); }

void failDataSet(std::string_view what, std::string reason) {
    throw DataError(4, {std::string(what), std::move(reason)});
}

namespace {
constexpr uintptr_t kPage = 4096;

// The whole pages of [from, from + bytes), as addresses [first, past): the first and last pages
// of a block may be shared with other blocks.
struct Pages {
    uintptr_t first, past;
};
[[maybe_unused]] Pages wholePages(const void* from, size_t bytes) {
    const auto start = reinterpret_cast<uintptr_t>(from);
    return {(start + kPage - 1) / kPage * kPage, (start + bytes) / kPage * kPage};
}
}

Task makeResidentInBackground(const void* from, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    static std::atomic<bool> unsupported{false};
    if (unsupported.load(std::memory_order_relaxed)) return Task();
    const Pages whole = wholePages(from, bytes);
    const uintptr_t first = whole.first, past = whole.past;
    if (past <= first) return Task();
    // No thread to be had: the pages are made resident as they are written.
    return Task::startBeside([first, past] {
        if (madvise(reinterpret_cast<void*>(first), past - first, MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
            unsupported.store(true, std::memory_order_relaxed);
    });
#else
    (void)from;
    (void)bytes;
    return Task();
#endif
}

void makeResident(const void* from, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const Pages whole = wholePages(from, bytes);
    const uintptr_t first = whole.first, past = whole.past;
    if (past <= first) return;
    const auto pages = static_cast<int64_t>((past - first) / kPage);
    const int parts = partsFor(pages, int64_t{16 << 20} / static_cast<int64_t>(kPage));
    if (parts < 2) return;
    inParts(0, pages, parts, [first](int, int64_t a, int64_t b) {
        madvise(reinterpret_cast<void*>(first + static_cast<uintptr_t>(a) * kPage),
                static_cast<size_t>(b - a) * kPage, MADV_POPULATE_WRITE);
    });
#else
    (void)from;
    (void)bytes;
#endif
}

int Table::findColumn(std::string_view name) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (equalsCaseBlind(columns[i].name, name)) return static_cast<int>(i);
    return -1;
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

bool equalsCaseBlind(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string upperCase(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

std::string_view trimTrailingBlanks(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ') --e;
    return s.substr(0, e);
}

}  // namespace minihost::data
