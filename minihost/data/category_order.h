// The orders a variable's values take as categories (the levels of a summary's classes, the
// categories of a discrete axis): one rule, so that a summary's rows and the axis drawn over
// them agree.
#pragma once
#include <cstdint>
#include <string_view>

namespace minihost::data {

// DATA: as the values first come; FORMATTED: by the texts their format writes; UNFORMATTED: by
// the values themselves.
enum class CategoryOrder { Data, Formatted, Unformatted };

// What a category is ordered by.
struct CategoryKey {
    bool missing = false;     // the missing value (a blank text, a missing number)
    bool number = false;      // it stands for numbers, else for a text
    bool formatted = false;   // `shown` is a format's text (a text, or a number with a format)
    double value = 0;         // a number category: the smallest value it stands for
    std::string_view text;    // a text category: its bytes
    std::string_view shown;   // the text its format writes, without blanks at either end
    int64_t first = 0;        // where it first comes (the data's order)
};

// Whether `a` comes before `b`. DATA: the one that comes first. The others: the missing value
// first; FORMATTED: categories with a format's text by that text's bytes; then numbers by value
// (a category standing for several values by the smallest) before texts by their bytes; a tie
// (values shown alike) by where they first come.
bool categoryBefore(const CategoryKey& a, const CategoryKey& b, CategoryOrder order);

}  // namespace minihost::data
