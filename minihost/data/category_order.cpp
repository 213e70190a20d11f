#include "minihost/data/category_order.h"

namespace minihost::data {

bool categoryBefore(const CategoryKey& a, const CategoryKey& b, CategoryOrder order) {
    if (order != CategoryOrder::Data) {
        if (a.missing != b.missing) return a.missing;
        if (order == CategoryOrder::Formatted && !a.missing) {
            if (a.formatted && b.formatted && a.shown != b.shown) return a.shown < b.shown;
            // Numbers without a format keep their values' order, ahead of what a format writes.
            if (a.formatted != b.formatted) return b.formatted;
        }
        if (!a.missing) {
            if (a.number != b.number) return a.number;
            if (a.number && a.value != b.value) return a.value < b.value;
            if (!a.number && a.text != b.text) return a.text < b.text;
        }
    }
    return a.first < b.first;
}

}  // namespace minihost::data
