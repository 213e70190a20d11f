/*
 * Checks OPTIONS items and stores them in a RunOptions. optionItemFromText splits a written item
 * into name and value; applyOption finds the name in kOptions, lets checkValue test the value by
 * the option's kind, and then sets a field or an entry of options.text. Errors come back as text,
 * with nullopt for success, and a refused item leaves the options unchanged.
 */
#include "minihost/runner/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

#include "minihost/support/text_util.h"
#include "zor/spelling.h"

namespace minihost::runner {
namespace {

// Takes 1 to 32 characters, the first a letter or underscore. The casts matter because isalpha and
// isalnum are undefined for negative char values.
bool isName(std::string_view text) {
    if (text.empty() || text.size() > 32) return false;
    if (!(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// A whole decimal integer within [low, high].
std::optional<int64_t> integer(const std::string& text, int64_t low, int64_t high) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" fail. It stops at the
    // first character that is not a digit, so "12x" is caught by ptr != end; empty and overflowing
    // text set ec.
    if (ec != std::errc() || ptr != end || value < low || value > high) return std::nullopt;
    return value;
}

// The kind also decides whether a value must be present: applyOption refuses one for Flag and
// requires one for the other kinds.
enum class Kind {
    Flag,        // no value
    Text,        // any text
    OneChar,     // exactly one character
    Integer,     // any integer
    Count,       // non-negative integer
    Positive,    // positive integer
    NameRule,    // ANY | STRICT
    OnOff,       // ON | OFF
    MemberName,  // lib.member or member
};

struct OptionDef {
    const char* name;
    Kind kind;
};

// Every item OPTIONS accepts.
constexpr OptionDef kOptions[] = {
    {"BYLINE", Kind::Flag},        {"NOBYLINE", Kind::Flag},      {"DEBUG", Kind::Text},
    {"DEVICE", Kind::Text},        {"MISSING", Kind::OneChar},    {"QMTLANGCHG", Kind::Integer},
    {"DEBUGMODULES", Kind::Text},  {"NAMERULE", Kind::NameRule},  {"OBSLIMIT", Kind::Count},
    {"CELLLIMIT", Kind::Count},    {"BINLIMIT", Kind::Count},     {"SUBPIXEL", Kind::OnOff},
    {"LAST", Kind::MemberName},    {"NOOUTPUTSTORE", Kind::Flag}, {"FAILGATES", Kind::Flag},
    {"FAILALLOC", Kind::Positive}, {"RECORDROWS", Kind::Count},
};

// May rewrite `value`: the keyword kinds are folded to upper case, so "strict" is stored as
// "STRICT". The other kinds keep the text as written.
std::optional<std::string> checkValue(const OptionDef& def, std::string& value) {
    const std::string name = def.name;
    switch (def.kind) {
        case Kind::Flag:
        case Kind::Text:
            return std::nullopt;
        case Kind::OneChar:
            if (value.size() != 1) return name + "= takes exactly one character";
            return std::nullopt;
        case Kind::Integer:
            if (!integer(value, INT32_MIN, INT32_MAX)) return name + "= takes a whole number from -2147483648 to 2147483647, not '" + value + "'";
            return std::nullopt;
        case Kind::Count:
            if (!integer(value, 0, INT32_MAX)) return name + "= takes a whole number from 0 to 2147483647, not '" + value + "'";
            return std::nullopt;
        case Kind::Positive:
            if (!integer(value, 1, INT32_MAX)) return name + "= takes a whole number from 1 to 2147483647, not '" + value + "'";
            return std::nullopt;
        case Kind::NameRule:
            value = support::upperCase(value);
            if (value != "ANY" && value != "STRICT") return name + "= takes ANY or STRICT, not '" + value + "'";
            return std::nullopt;
        case Kind::OnOff:
            value = support::upperCase(value);
            if (value != "ON" && value != "OFF") return name + "= takes ON or OFF, not '" + value + "'";
            return std::nullopt;
        // Splits at the first dot and both sides must be names. "A.B.C" fails because "B.C" still
        // holds a dot, and ".B" fails on its empty library.
        case Kind::MemberName: {
            const auto dot = value.find('.');
            const bool ok = dot == std::string::npos
                                ? isName(value)
                                : isName(std::string_view(value).substr(0, dot)) &&
                                      isName(std::string_view(value).substr(dot + 1));
            if (!ok) return name + "= takes a data set name (member or library.member), not '" + value + "'";
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

// Nothing in `options` is written until the name, the presence of a value and the value itself
// have passed. When an item is repeated, the later one wins.
std::optional<std::string> applyOption(RunOptions& options, const OptionItem& item) {
    const std::string name = support::upperCase(item.name);
    const OptionDef* def = nullptr;
    for (const auto& d : kOptions)
        if (name == d.name) def = &d;
    if (def == nullptr) {
        std::vector<std::string_view> known;
        for (const auto& d : kOptions) known.emplace_back(d.name);
        const std::string hint = zor::spelling::didYouMean(name, known);
        return "unknown option " + (name.empty() ? std::string("''") : name) + (hint.empty() ? "" : "." + hint);
    }
    // What counts is whether '=' was given, not whether text follows: "BYLINE=" is refused here,
    // while "DEVICE=" passes with an empty value.
    if (def->kind == Kind::Flag && item.hasValue) return name + " takes no value";
    if (def->kind != Kind::Flag && !item.hasValue) return name + " needs a value (" + name + "=...)";

    std::string value = item.value;
    // Works on a copy, so the caller's item keeps its spelling while the folded value is stored.
    if (auto error = checkValue(*def, value)) return error;

    if (name == "BYLINE") {
        options.byline = true;
    } else if (name == "NOBYLINE") {
        // Shares its field with BYLINE, so the last of the two applied decides.
        options.byline = false;
    } else if (name == "NOOUTPUTSTORE") {
        options.noOutputStore = true;
    } else if (name == "FAILGATES") {
        options.failGates = true;
    } else if (name == "FAILALLOC") {
        // The dereference relies on checkValue having accepted the same range for Kind::Positive;
        // a change of FAILALLOC's kind in kOptions must keep that true. For "007" the field gets 7
        // while the text entry keeps "007".
        options.failAllocAfter = static_cast<int>(*integer(value, 1, INT32_MAX));
        options.text[name] = value;
    } else {
        // Numbers are stored here as text too, under the upper-case name, so a reader has to
        // convert them.
        options.text[name] = value;
    }
    return std::nullopt;
}

// Only the first '=' splits: "debug=a=b" gives the name DEBUG and the value "a=b". The value's
// case is kept, since whether to fold it depends on the kind, which is looked up later.
OptionItem optionItemFromText(const std::string& text) {
    OptionItem item;
    const auto eq = text.find('=');
    if (eq == std::string::npos) {
        item.name = support::upperCase(text);
    } else {
        item.name = support::upperCase(text.substr(0, eq));
        item.value = text.substr(eq + 1);
        item.hasValue = true;
    }
    return item;
}

}  // namespace minihost::runner
