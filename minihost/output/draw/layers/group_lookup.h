// A row's group among a layer's group keys, as the layers read their rows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/output/draw/context/draw_context.h"

namespace minihost::output::draw {

// Finds a row's group among the layer's keys (rows of no key: the extra style after them)
// without making a text for text columns.
class GroupLookup {
public:
    GroupLookup(const DrawContext& ctx, int column, const std::vector<std::string>& keys)
        : ctx_(ctx), column_(column), other_(keys.size()) {
        for (const std::string& k : keys) index_.add(k);
        // A text column read through its index: each of its texts found among the keys once.
        rows_ = column >= 0 ? ctx.textIndex(column) : nullptr;
        if (rows_) {
            for (const std::string& text : rows_->texts) keyOf_.push_back(lookUp(text));
            empty_ = lookUp("");
        }
    }
    std::size_t find(int64_t row) {
        if (column_ < 0) return 0;
        if (rows_) {
            if (row < 0 || static_cast<std::size_t>(row) >= rows_->rowText.size()) return empty_;
            const uint16_t k = rows_->rowText[static_cast<std::size_t>(row)];
            return k == DrawContext::TextColumnIndex::kNoText ? empty_ : keyOf_[k];
        }
        const std::optional<std::string_view> view = ctx_.textView(column_, row);
        return view ? lookUp(*view) : lookUp(ctx_.cellText(column_, row));
    }

private:
    std::size_t lookUp(std::string_view text) {
        const std::size_t at = index_.find(text);
        return at == TextIndex::npos ? other_ : at;
    }

    const DrawContext& ctx_;
    int column_;
    std::size_t other_;
    TextIndex index_;
    const DrawContext::TextColumnIndex* rows_ = nullptr;
    std::vector<std::size_t> keyOf_;  // per text of the column's index: its key
    std::size_t empty_ = 0;           // the key of an empty text
};

}  // namespace minihost::output::draw
