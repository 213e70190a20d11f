// The data sets a program reads, as the model reads them: through the host's data layer (the
// CSV file and its sidecar, with the variables' types, labels and formats), each value shown
// through its variable's format by the data layer's formats.
#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace minihost::data {
struct Table;
}

namespace expect {

class Data {
public:
    // The data set `name` (a one-level name, WORK) of the folder `folder`, its first `maxRows`
    // rows when given; nullopt, with the reason, when it cannot be read.
    static std::optional<Data> read(const std::filesystem::path& folder, std::string_view name,
                                    std::optional<long> maxRows, std::string* why);

    std::size_t rows() const { return rows_; }
    // A variable's column, case-blind; -1 when absent.
    int column(std::string_view name) const;
    bool numeric(int c) const;
    bool missing(int c, std::size_t r) const;
    double number(int c, std::size_t r) const;
    // A character value without its trailing blanks.
    std::string text(int c, std::size_t r) const;
    // The value as its format shows it, without the blanks around it ("." for a missing number).
    std::string shown(int c, std::size_t r) const;
    // The variable's label, or its name when it has none.
    std::string label(int c) const;
    std::string name(int c) const;
    // The variable's format ("" none), width and decimals.
    std::string format(int c) const;
    int formatWidth(int c) const;
    int formatDecimals(int c) const;

private:
    std::shared_ptr<const minihost::data::Table> table_;
    std::size_t rows_ = 0;
};

// A number shown through a format (name as the data layer knows it, "" for the usual one),
// without the blanks around it.
std::string shownNumber(std::string_view format, int width, int decimals, double value);
// What a format's values count: 0 plain numbers, 1 days, 2 seconds, 3 seconds of a day; -1 unknown.
int formatUnit(std::string_view format);
// Whether a format writes a date, a time or a date-time.
bool timeFormat(std::string_view format);

}  // namespace expect
