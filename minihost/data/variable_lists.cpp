// Variable lists (the nine forms) and data-set options.
#include <cctype>

#include "minihost/data/data_sets.h"
#include "minihost/parser/data_access.h"
#include "zor/spelling.h"

namespace minihost::data {

using support::equalsCaseBlind;
using support::trimBlanks;
using support::upperCase;
namespace {

// The cast to unsigned char matters wherever char is signed: isalpha is undefined for a negative
// value other than EOF.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A cursor over text it does not own. Reading a token first skips blanks, so "a - b" and "a-b"
// scan alike.
struct Scanner {
    std::string_view s;
    size_t i = 0;
    void blanks() {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    bool done() {
        blanks();
        return i >= s.size();
    }
    // Returns an empty string when the next character cannot start a name, and then moves over
    // blanks alone; callers take that as a syntax error.
    std::string name() {
        blanks();
        size_t start = i;
        if (i < s.size() && isNameStart(s[i]))
            while (i < s.size() && isNameChar(s[i])) ++i;
        return std::string(s.substr(start, i - start));
    }
    // A plain prefix test: "-" also succeeds in front of "--", so a caller must try the longer
    // sign first. On failure nothing but blanks has been passed.
    bool take(std::string_view t) {
        blanks();
        if (s.substr(i, t.size()) != t) return false;
        i += t.size();
        return true;
    }
};

// "abc12" -> ("abc", "12"); digits empty when the name does not end in digits.
std::pair<std::string_view, std::string_view> splitNumberedName(std::string_view name) {
    // Walks back from the end, so digits inside the name stay in the first part: "x1y10" gives
    // "x1y" and "10". Both views point into the caller's text.
    size_t d = name.size();
    while (d > 0 && std::isdigit(static_cast<unsigned char>(name[d - 1]))) --d;
    return {name.substr(0, d), name.substr(d)};
}

}  // namespace

// Rebuilds a normal spelling from the form, not the text as typed: "_char_" comes back as
// "_CHARACTER_" and "a-char-b" as "a-CHARACTER-b". Error messages of resolve quote it.
std::string VarListItem::text() const {
    switch (form) {
    case VarListForm::Name: return first;
    case VarListForm::NumberedRange: return first + "-" + second;
    case VarListForm::PositionRange: return first + "--" + second;
    case VarListForm::NumericRange: return first + "-NUMERIC-" + second;
    case VarListForm::CharacterRange: return first + "-CHARACTER-" + second;
    case VarListForm::Prefix: return first + ":";
    case VarListForm::AllNumeric: return "_NUMERIC_";
    case VarListForm::AllCharacter: return "_CHARACTER_";
    case VarListForm::All: return "_ALL_";
    }
    return first;
}

// Checks syntax alone; whether the variables exist is settled later by resolve. Blank text gives
// an empty list, not nullopt, so a caller that needs at least one item must test for both.
std::optional<std::vector<VarListItem>> parseVariableList(std::string_view text) {
    std::vector<VarListItem> items;
    Scanner sc{text};
    while (!sc.done()) {
        VarListItem item;
        item.first = sc.name();
        if (item.first.empty()) return std::nullopt;
        std::string upper = upperCase(item.first);
        // These words are taken before a range sign is looked for, so they cannot begin a range:
        // in "_ALL_-x" the "-" is left over and fails as the next name.
        if (upper == "_NUMERIC_") item.form = VarListForm::AllNumeric;
        else if (upper == "_CHAR_" || upper == "_CHARACTER_") item.form = VarListForm::AllCharacter;
        else if (upper == "_ALL_") item.form = VarListForm::All;
        if (item.form != VarListForm::Name) {
            item.first.clear();
            items.push_back(std::move(item));
            continue;
        }
        // "--" has to be tried before "-", or "a--b" would be taken as a numbered range with no
        // second name.
        if (sc.take(":")) {
            item.form = VarListForm::Prefix;
        } else if (sc.take("--")) {
            item.form = VarListForm::PositionRange;
            item.second = sc.name();
            if (item.second.empty()) return std::nullopt;
        } else if (sc.take("-")) {
            // This word may be a type or the end of the range; another "-" after it decides.
            // "a-NUMERIC-b" is a typed range, while "a-numeric" stays a numbered range ending at
            // "numeric", which resolve refuses for want of digits.
            std::string word = sc.name();
            std::string kind = upperCase(word);
            size_t save = sc.i;
            if ((kind == "NUMERIC" || kind == "CHAR" || kind == "CHARACTER") && sc.take("-")) {
                item.form = kind == "NUMERIC" ? VarListForm::NumericRange : VarListForm::CharacterRange;
                item.second = sc.name();
                if (item.second.empty()) return std::nullopt;
            } else {
                sc.i = save;
                item.form = VarListForm::NumberedRange;
                item.second = word;
                // The end must be a full name: "x1-x5" passes, but "x1-5" stops here because a
                // digit starts no name.
                if (item.second.empty()) return std::nullopt;
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Gives variable numbers, counted from 1, or throws DataError quoting the item; an empty result is
// never returned.
std::vector<int32_t> OpenDataSet::resolve(const VarListItem& item) const {
    std::vector<int32_t> out;
    // The return type is a formality: the call throws, so the code after a failed check can rely
    // on that check.
    auto fail = [&]() -> std::vector<int32_t> { throw DataError(msg::m990_3, {item.text()}); };
    const int32_t n = variableCount();
    auto byType = [&](int32_t from, int32_t to, std::optional<VarType> type) {
        for (int32_t v = from; v <= to; ++v)
            if (!type || columnInfo(v).type == *type) out.push_back(v);
    };
    switch (item.form) {
    case VarListForm::Name: {
        int32_t v = findVariable(item.first);
        if (v == 0) fail();
        out.push_back(v);
        break;
    }
    case VarListForm::NumberedRange: {
        auto [p1, d1] = splitNumberedName(item.first);
        auto [p2, d2] = splitNumberedName(item.second);
        // Nine digits at most keep std::stol within a 32-bit long. The stems must agree but for
        // case.
        if (d1.empty() || d2.empty() || !equalsCaseBlind(p1, p2) || d1.size() > 9 || d2.size() > 9) fail();
        long a = std::stol(std::string(d1)), b = std::stol(std::string(d2));
        // The range must run upwards, and the cap bounds the loop before any lookup is made.
        if (a > b || b - a > 100000) fail();
        for (long k = a; k <= b; ++k) {
            std::string digits = std::to_string(k);
            // A leading zero in the first name sets the width: x08-x11 looks up x08, x09, x10 and
            // x11, whereas x8-x11 looks up x8 and x9 unpadded.
            if (d1[0] == '0' && digits.size() < d1.size()) digits.insert(0, d1.size() - digits.size(), '0');
            int32_t v = findVariable(std::string(p1) + digits);
            // A gap is an error, not skipped: x1-x3 needs x2 as well.
            if (v == 0) fail();
            out.push_back(v);
        }
        break;
    }
    case VarListForm::PositionRange:
    case VarListForm::NumericRange:
    case VarListForm::CharacterRange: {
        int32_t a = findVariable(item.first), b = findVariable(item.second);
        // Here the ends are compared by position in the data set, not by name, and the first may
        // not stand after the second.
        if (a == 0 || b == 0 || a > b) fail();
        std::optional<VarType> type;
        if (item.form == VarListForm::NumericRange) type = VarType::Numeric;
        if (item.form == VarListForm::CharacterRange) type = VarType::Character;
        byType(a, b, type);
        break;
    }
    case VarListForm::Prefix:
        for (int32_t v = 1; v <= n; ++v) {
            const std::string& name = columnInfo(v).name;
            // A variable whose whole name equals the prefix matches too.
            if (name.size() >= item.first.size() && equalsCaseBlind(std::string_view(name).substr(0, item.first.size()), item.first))
                out.push_back(v);
        }
        break;
    case VarListForm::AllNumeric: byType(1, n, VarType::Numeric); break;
    case VarListForm::AllCharacter: byType(1, n, VarType::Character); break;
    case VarListForm::All: byType(1, n, std::nullopt); break;
    }
    // Catches forms that looked up no single name: a prefix without a match, or _CHARACTER_ where
    // each variable is numeric.
    if (out.empty()) fail();
    return out;
}

// Keeps the order of the list and any repeats: where x1 to x3 are variables 1 to 3, "x1 x1-x3"
// gives 1, 1, 2, 3.
std::vector<int32_t> OpenDataSet::resolve(std::span<const VarListItem> items) const {
    std::vector<int32_t> out;
    for (const auto& item : items) {
        auto part = resolve(item);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Works in two passes: the first finds each "=" and the name before it, the second cuts the values
// out between them. A value therefore cannot hold "=": in "KEEP=DROP=x" the value of KEEP is
// empty, which is an error.
DataSetOptions parseDataSetOptions(std::string_view text) {
    DataSetOptions options;
    // Each option is "NAME=value"; a value runs up to the name of the next option.
    struct Found {
        size_t nameStart, equals;
    };
    std::vector<Found> found;
    for (size_t e = text.find('='); e != std::string_view::npos; e = text.find('=', e + 1)) {
        // Steps back over blanks and then over the name, so "KEEP = a" is accepted; "a==b" has no
        // name before its second "=" and is refused.
        size_t end = e;
        while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
        size_t start = end;
        while (start > 0 && isNameChar(text[start - 1])) --start;
        if (start == end) throw DataError(msg::m990_5, {std::string(trimBlanks(text)), std::string()});
        found.push_back({start, e});
    }
    // Text before the first name belongs to no option. Without any "=" that is the whole text, so
    // "KEEP a b" is reported by its first word.
    std::string_view leading = trimBlanks(found.empty() ? text : text.substr(0, found[0].nameStart));
    if (!leading.empty()) {
        Scanner sc{leading};
        std::string word = sc.name();
        throw DataError(msg::m990_5, {word.empty() ? std::string(leading) : word, std::string()});
    }
    for (size_t k = 0; k < found.size(); ++k) {
        std::string name = upperCase(text.substr(found[k].nameStart, found[k].equals - found[k].nameStart));
        name = std::string(trimBlanks(name));
        // The next name starts after this "=", since "=" is no name character, so the length below
        // cannot wrap around.
        size_t valueEnd = k + 1 < found.size() ? found[k + 1].nameStart : text.size();
        std::string_view value = trimBlanks(text.substr(found[k].equals + 1, valueEnd - found[k].equals - 1));
        const std::string asWritten = name + "=" + std::string(value);
        if (name == "MAXROWS" || name == "SKIPROWS") {
            int64_t n = 0;
            // Eighteen digits fit in int64_t, so std::stoll cannot overflow. A sign is no digit,
            // so negative counts are refused, while 0 is accepted.
            bool ok = !value.empty() && value.size() <= 18;
            for (char c : value) ok = ok && std::isdigit(static_cast<unsigned char>(c));
            if (ok) n = std::stoll(std::string(value));
            if (!ok) throw DataError(msg::m990_5, {asWritten, std::string()});
            (name == "MAXROWS" ? options.maxRows.emplace() : options.skipRows) = n;
        } else if (name == "KEEP" || name == "DROP") {
            auto items = parseVariableList(value);
            if (!items || items->empty()) throw DataError(msg::m990_5, {asWritten, std::string()});
            // A repeated KEEP or DROP adds to its list, unlike the row counts, where the last one
            // given wins.
            auto& list = name == "KEEP" ? options.keep : options.drop;
            list.insert(list.end(), items->begin(), items->end());
            if (name == "KEEP") options.hasKeep = true;
        } else {
            throw DataError(msg::m990_5, {name, dataSetOptionHint(name)});
        }
    }
    return options;
}

}  // namespace minihost::data
