// Columns of minihost data tables built by hand for the tests: numeric (optionally labelled) and
// character columns of blank-padded values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "minihost/data/table.h"

namespace test_support {

inline minihost::data::Column numeric(std::string name, std::vector<double> values, std::string label = "") {
    minihost::data::Column c;
    c.name = std::move(name);
    c.hasLabel = !label.empty();
    c.label = std::move(label);
    c.type = minihost::data::VarType::Numeric;
    c.length = 8;
    for (double v : values) c.numbers.push_back(v);
    return c;
}

inline minihost::data::Column character(std::string name, int32_t length, std::vector<std::string> values) {
    minihost::data::Column c;
    c.name = std::move(name);
    c.type = minihost::data::VarType::Character;
    c.length = length;
    for (std::string v : values) {
        v.resize(static_cast<std::size_t>(length), ' ');
        c.chars.insert(c.chars.end(), v.begin(), v.end());
    }
    return c;
}

}  // namespace test_support
