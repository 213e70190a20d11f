// The rows of the output table a plot, a layer or a panel cell takes: every row, or runs of
// consecutive rows. A panel's rows come in a few runs (the procedure sorts by the class
// variables), so reading a cell's rows costs as many steps as the cell has rows, not as many as
// the table has.
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace minihost::output::draw {

class RowSet {
public:
    // Rows first to past - 1.
    struct Run {
        int64_t first = 0, past = 0;
    };

    // Every row.
    RowSet() = default;
    // The rows of the runs (in any order; runs that touch or overlap are joined).
    static RowSet ofRuns(std::vector<Run> runs) {
        RowSet s;
        s.every_ = false;
        std::erase_if(runs, [](const Run& r) { return r.past <= r.first; });
        std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.first < b.first; });
        for (const Run& r : runs) {
            if (!s.runs_.empty() && r.first <= s.runs_.back().past)
                s.runs_.back().past = std::max(s.runs_.back().past, r.past);
            else
                s.runs_.push_back(r);
        }
        return s;
    }
    // No row.
    static RowSet none() { return ofRuns({}); }
    // Every row, one set shared by all who need it.
    static const RowSet& all() {
        static const RowSet every;
        return every;
    }
    // The rows `set` takes; every row when null.
    static const RowSet& orAll(const RowSet* set) { return set ? *set : all(); }
    // The rows of any of the sets.
    static RowSet unite(const std::vector<const RowSet*>& sets) {
        std::vector<Run> runs;
        for (const RowSet* s : sets) {
            if (s->every_) return RowSet();
            runs.insert(runs.end(), s->runs_.begin(), s->runs_.end());
        }
        return ofRuns(std::move(runs));
    }

    bool every() const { return every_; }
    const std::vector<Run>& runs() const { return runs_; }

    bool contains(int64_t r) const {
        if (every_) return true;
        // The last run starting at or before r.
        auto it = std::upper_bound(runs_.begin(), runs_.end(), r, [](int64_t v, const Run& run) { return v < run.first; });
        return it != runs_.begin() && r < std::prev(it)->past;
    }

    // How many rows below `limit` the set takes.
    int64_t countBelow(int64_t limit) const {
        if (every_) return std::max<int64_t>(limit, 0);
        int64_t n = 0;
        for (const Run& r : runs_) n += std::max<int64_t>(0, std::min(r.past, limit) - r.first);
        return n;
    }

    // The rows taken from `from` to `past` - 1, in order: for (int64_t r : set.within(0, rows)).
    class Rows {
    public:
        class Iterator {
        public:
            using value_type = int64_t;
            using difference_type = std::ptrdiff_t;
            int64_t operator*() const { return row_; }
            Iterator& operator++() {
                ++row_;
                settle();
                return *this;
            }
            void operator++(int) { ++*this; }
            bool operator==(std::default_sentinel_t) const { return run_ == end_; }

        private:
            friend class Rows;
            Iterator(const Run* run, const Run* end, int64_t row, int64_t past) : run_(run), end_(end), row_(row), past_(past) {
                settle();
            }
            // Moves to the first row taken at or after row_ (the end past `past_`).
            void settle() {
                for (; run_ != end_; ++run_) {
                    if (run_->first >= past_) {
                        run_ = end_;
                        return;
                    }
                    row_ = std::max(row_, run_->first);
                    if (row_ < std::min(run_->past, past_)) return;
                }
            }
            const Run* run_;
            const Run* end_;
            int64_t row_;
            int64_t past_;
        };

        Iterator begin() const {
            const Run* first = set_->every_ ? &whole_ : set_->runs_.data();
            const Run* end = set_->every_ ? &whole_ + 1 : set_->runs_.data() + set_->runs_.size();
            return Iterator(first, end, from_, past_);
        }
        std::default_sentinel_t end() const { return {}; }

    private:
        friend class RowSet;
        Rows(const RowSet& set, int64_t from, int64_t past) : set_(&set), whole_{from, past}, from_(from), past_(past) {}
        const RowSet* set_;
        Run whole_;
        int64_t from_, past_;
    };

    Rows within(int64_t from, int64_t past) const { return Rows(*this, from, past); }

private:
    bool every_ = true;
    std::vector<Run> runs_;
};

}  // namespace minihost::output::draw
