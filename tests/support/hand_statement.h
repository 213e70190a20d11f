// A plot statement built by hand as the parser would leave it: keyword, flags and 315 cells,
// for the translator tests that hand statements straight to a translator.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "zor/parse.h"

namespace test_support {

class Statement {
public:
    explicit Statement(std::string_view keyword) : cells_(315) {
        std::memset(&node_, 0, sizeof node_);
        std::memset(node_.keyword, ' ', sizeof node_.keyword);
        std::memcpy(node_.keyword, keyword.data(), keyword.size());
        node_.cells = cells_.data();
        node_.cellCount = static_cast<int32_t>(cells_.size());
        for (zor::OptionCell& c : cells_) std::memset(&c, 0, sizeof c);
    }
    Statement& var(int cell, int32_t variable) {
        auto& store = ints_.emplace_back(1, variable);
        cells_[cell].kind = zor::OPTION_NAMES;
        cells_[cell].value.count = 1;
        cells_[cell].data = store.data();
        return *this;
    }
    // X= and Y= of the plots that have them (cells 2 and 3).
    Statement& xy(int32_t x, int32_t y) { return var(kXCell, x).var(kYCell, y); }
    Statement& num(int cell, double value) {
        cells_[cell].kind = zor::OPTION_NUMBER;
        cells_[cell].value.number = value;
        return *this;
    }
    Statement& text(int cell, std::string_view value) {
        auto& store = texts_.emplace_back(value);
        cells_[cell].kind = zor::OPTION_TEXT;
        cells_[cell].value.count = static_cast<int32_t>(store.size());
        cells_[cell].data = store.data();
        return *this;
    }
    Statement& flag(int n) {
        zor::setFlag(node_.flags, n);
        return *this;
    }
    zor::StatementNode* node() { return &node_; }
    bool has(int cell) const { return cells_[cell].kind != zor::OPTION_NOT_GIVEN; }

private:
    static constexpr int kXCell = 2, kYCell = 3;

    zor::StatementNode node_;
    std::vector<zor::OptionCell> cells_;
    std::deque<std::vector<int32_t>> ints_;
    std::deque<std::string> texts_;
};

}  // namespace test_support
