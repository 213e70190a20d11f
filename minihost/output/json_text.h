// Byte-stable JSON text: object keys sorted, doubles written with %.17g (missing and
// non-finite values as null), no whitespace.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace minihost::output {

std::string stableJson(const nlohmann::json& value);
// The same text, except that the node `hole` (a node inside `value`) is written by `fill`, which
// appends its JSON text: large parts of a record are streamed without building them as nodes.
std::string stableJson(const nlohmann::json& value, const nlohmann::json* hole,
                       const std::function<void(std::string&)>& fill);
// A double for a record: null when missing or not finite.
nlohmann::json jsonNumber(double v);

// Append one value as stableJson writes it, without making a node.
void appendJsonNumber(double v, std::string& out);    // as jsonNumber(v)
void appendJsonInteger(int64_t v, std::string& out);
void appendJsonString(std::string_view s, std::string& out);

}  // namespace minihost::output
