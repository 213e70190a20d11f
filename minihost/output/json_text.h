// Byte-stable JSON text: object keys sorted, doubles written with %.17g (missing and
// non-finite values as null), no whitespace.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace minihost::output {

std::string stableJson(const nlohmann::json& value);
// A double for a record: null when missing or not finite.
nlohmann::json jsonNumber(double v);

}  // namespace minihost::output
