#include "minihost/output/json_text.h"

#include <cmath>
#include <cstdio>

#include "minihost/output/output_table.h"

namespace minihost::output {
namespace {

void write(const nlohmann::json& v, std::string& out) {
    switch (v.type()) {
        case nlohmann::json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {  // std::map: keys in sorted order
                if (!first) out += ',';
                first = false;
                out += nlohmann::json(it.key()).dump();
                out += ':';
                write(it.value(), out);
            }
            out += '}';
            break;
        }
        case nlohmann::json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& e : v) {
                if (!first) out += ',';
                first = false;
                write(e, out);
            }
            out += ']';
            break;
        }
        case nlohmann::json::value_t::number_float: {
            const double d = v.get<double>();
            if (!std::isfinite(d) || isMissing(d)) {
                out += "null";
            } else {
                char buffer[40];
                std::snprintf(buffer, sizeof buffer, "%.17g", d);
                out += buffer;
            }
            break;
        }
        default: out += v.dump(); break;
    }
}

}  // namespace

std::string stableJson(const nlohmann::json& value) {
    std::string out;
    write(value, out);
    return out;
}

nlohmann::json jsonNumber(double v) {
    if (!std::isfinite(v) || isMissing(v)) return nullptr;
    return v;
}

}  // namespace minihost::output
