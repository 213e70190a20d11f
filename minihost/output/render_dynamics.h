// The dynamic values of one render, as the template's values read them: a value naming a declared
// dynamic takes the value given for it (an unset one counts as absent); others stand as written.
#pragma once
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/output/table/output_table.h"
#include "minihost/output/table/pending_output.h"
#include "minihost/output/template/template_compiler.h"

namespace minihost::output {

// The outcome of resolving one template value: kind says whether number or text holds it, and
// Absent leaves both at their defaults.
struct Resolved {
    enum Kind { Absent, Number, Text } kind = Absent;
    double number = 0;
    std::string text;
};

// Keeps the given values of declared dynamics under lower-case names, so lookups ignore case, and
// turns template values into numbers or texts through them.
class Dynamics {
public:
    Dynamics(const tmpl::TemplateTree& tree, const std::vector<DynamicValue>& given) {
        for (const DynamicValue& d : given) {
            const bool declared = tree.isDynamic(d.name);
            // One flag per given value, undeclared and repeated names included, so that ignored(k)
            // lines up with the k-th value given.
            ignored_.push_back(!declared);
            if (declared) values_[folded(d.name)] = d;  // a name given twice: the last wins
        }
    }
    // The pointer leads into values_, so it must not outlive this object; null means undeclared,
    // not given or without a value.
    const DynamicValue* find(std::string_view name) const {
        auto it = values_.find(folded(name));
        return it == values_.end() || !it->second.hasValue() ? nullptr : &it->second;
    }
    // The index is not checked: k must be below the number of values given to the constructor.
    bool ignored(std::size_t k) const { return ignored_[k]; }
    // Copies ordered by lower-case name, not in the order given; dynamics given without a value
    // are included.
    std::vector<DynamicValue> resolvedValues() const {
        std::vector<DynamicValue> out;
        for (const auto& [name, v] : values_) out.push_back(v);
        return out;
    }

    Resolved resolve(const tmpl::Value& v) const {
        Resolved r;
        switch (v.kind) {
            case tmpl::ValueKind::Identifier:
                // Only the dynamicRef mark makes an identifier a dynamic; without it the name
                // itself is the text, as with a column name.
                if (v.dynamicRef) {
                    const DynamicValue* d = find(v.text);
                    if (!d) return r;  // an unset dynamic counts as absent
                    if (d->type == 66) {
                        r.kind = Resolved::Text;
                        r.text = d->text;
                    } else {
                        r.kind = Resolved::Number;
                        r.number = d->number;
                    }
                    return r;
                }
                r.kind = Resolved::Text;
                r.text = v.text;
                return r;
            case tmpl::ValueKind::Number:
                r.kind = Resolved::Number;
                r.number = v.number;
                return r;
            // A missing value is a number here, not Absent, so number() returns it instead of
            // nullopt.
            case tmpl::ValueKind::Missing:
                r.kind = Resolved::Number;
                r.number = missingDouble();
                return r;
            case tmpl::ValueKind::String:
            case tmpl::ValueKind::NameLiteral:
            case tmpl::ValueKind::RichText:
                r.kind = Resolved::Text;
                r.text = v.text;
                return r;
            default:
                r.kind = Resolved::Text;
                r.text = tmpl::toText(v);
                return r;
        }
    }
    std::optional<double> number(const tmpl::Statement& s, std::string_view option) const {
        const tmpl::Value* v = s.option(option);
        if (!v) return std::nullopt;
        Resolved r = resolve(*v);
        if (r.kind == Resolved::Number) return r.number;
        if (r.kind == Resolved::Text) {
            char* end = nullptr;
            const double d = std::strtod(r.text.c_str(), &end);
            // The whole text must be a number: "12" gives 12, "12px" stops at the p and gives
            // nullopt. Empty text also ends at the terminator, so without its own test it would
            // count as 0.
            if (end && *end == '\0' && !r.text.empty()) return d;
        }
        return std::nullopt;
    }

private:
    static std::string folded(std::string_view s) {
        std::string out(s);
        // The cast to unsigned char is needed because std::tolower is undefined for negative char
        // values.
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    }
    std::map<std::string, DynamicValue> values_;
    std::vector<bool> ignored_;
};

}  // namespace minihost::output
