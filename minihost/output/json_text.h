// Byte-stable JSON text: object keys sorted, doubles written in the shortest text that reads
// back exactly (missing and non-finite values as null), no whitespace.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace minihost::output {

std::string stableJson(const nlohmann::json& value);
// A node inside a value whose text `fill` appends in its place.
struct JsonHole {
    const nlohmann::json* node = nullptr;
    std::function<void(std::string&)> fill;
};
// The same text, except that each hole's node is written by its fill: large parts of a record
// are streamed without building them as nodes.
std::string stableJson(const nlohmann::json& value, const std::vector<JsonHole>& holes);
// A double for a record: null when missing or not finite.
nlohmann::json jsonNumber(double v);

// Append one value as stableJson writes it, without making a node.
void appendJsonNumber(double v, std::string& out);    // as jsonNumber(v)
void appendJsonInteger(int64_t v, std::string& out);
void appendJsonString(std::string_view s, std::string& out);

}  // namespace minihost::output
