/*
 * Writes JSON values as compact text, appending to one string as it walks the value depth first.
 * Strings, signed integers and floating-point numbers go through the same append functions that
 * callers can use directly, so both ways give the same text. A caller may also name nodes whose
 * text it writes itself during the walk.
 */
#include "minihost/output/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "minihost/output/table/output_table.h"

namespace minihost::output {
namespace {

// A finite double in the shortest text that reads back as the same double.
void appendDouble(double d, std::string& out) {
    char buffer[40];
    // The shortest form of a double needs at most 24 characters, so the buffer is large enough. A
    // whole value has no decimal point: 2.0 is written as 2.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
    out.append(buffer, r.ptr);
}

// True when the text needs no escaping: printable ASCII without quote or backslash.
bool plainText(std::string_view s) {
    // Bytes from 0x80 up fail as well, which sends non-ASCII text to the path that checks its
    // UTF-8.
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') return false;
    }
    return true;
}

struct Writer {
    const std::vector<JsonHole>* holes = nullptr;

    void write(const nlohmann::json& v, std::string& out) const {
        // Holes match by address, not by content, so a node must belong to the very value being
        // written; a copy of it would not match. The test comes before the type is looked at, so a
        // hole can replace a whole object or array, and its fill must append one complete JSON
        // value.
        if (holes)
            for (const JsonHole& h : *holes)
                if (&v == h.node) {
                    h.fill(out);
                    return;
                }
        switch (v.type()) {
            case nlohmann::json::value_t::object: {
                out += '{';
                bool first = true;
                for (auto it = v.begin(); it != v.end(); ++it) {  // std::map: keys in sorted order
                    if (!first) out += ',';
                    first = false;
                    appendJsonString(it.key(), out);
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
            case nlohmann::json::value_t::number_float: appendJsonNumber(v.get<double>(), out); break;
            case nlohmann::json::value_t::number_integer: appendJsonInteger(v.get<int64_t>(), out); break;
            case nlohmann::json::value_t::string: appendJsonString(v.get_ref<const std::string&>(), out); break;
            // Booleans, null and unsigned integers come here.
            default: out += v.dump(); break;
        }
    }
};

}  // namespace

void appendJsonNumber(double v, std::string& out) {
    if (!std::isfinite(v) || isMissing(v))
        out += "null";
    else
        appendDouble(v, out);
}

void appendJsonInteger(int64_t v, std::string& out) {
    // The longest value, -9223372036854775808, takes 20 characters.
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr);
}

void appendJsonString(std::string_view s, std::string& out) {
    if (plainText(s)) {
        out += '"';
        out += s;
        out += '"';
    } else {
        // Escapes, and replaces each byte that is not part of valid UTF-8 by U+FFFD.
        out += nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

std::string stableJson(const nlohmann::json& value) {
    std::string out;
    Writer{}.write(value, out);
    return out;
}

std::string stableJson(const nlohmann::json& value, const std::vector<JsonHole>& holes) {
    std::string out;
    Writer{&holes}.write(value, out);
    return out;
}

nlohmann::json jsonNumber(double v) {
    // nullptr becomes JSON null, the same result appendJsonNumber writes for these values.
    if (!std::isfinite(v) || isMissing(v)) return nullptr;
    return v;
}

}  // namespace minihost::output
