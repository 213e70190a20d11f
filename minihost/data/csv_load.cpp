// Loading a data set: a CSV file (row 1 the variable names) and an optional JSON sidecar of the
// same name. The file is read in chunks and every value converted once into its column.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "minihost/data/csv_reader.h"
#include "minihost/data/data_sets.h"
#include "minihost/support/executor.h"
#include "minihost/data/formats.h"
#include "minihost/data/written_dates.h"
#include "minihost/support/large_buffer.h"
#include "minihost/supervisor/files.h"
#include "minihost/supervisor/host.h"
#include "zor/spelling.h"

namespace minihost::data {

using support::TaskGroup;
using support::UnclearedVector;
using support::appendValues;
using support::reserveValues;
using support::trimBlanks;
using support::trimTrailingBlanks;
using support::upperCase;
namespace {

namespace fs = std::filesystem;

// ---- sidecar ----

struct SidecarVariable {
    std::string name;
    std::optional<VarType> type;
    std::optional<int32_t> length;
    std::optional<std::string> label;
    FormatSpec format;
    const FormatDef* formatDef = nullptr;
    bool unusable = false;
    bool used = false;
    int64_t line = 0;  // of its name in the sidecar
};

struct Sidecar {
    std::optional<std::string> label;
    std::vector<SidecarVariable> variables;
    std::vector<std::string> sortedBy;
    bool sideDataAllowed = true;
    bool validateVariables = false;
};

int64_t lineOfOffset(const std::string& text, size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
}

// The line of each JSON string of a sidecar's text (the first where the same string stands
// twice), found in one pass: a sidecar describing many variables asks for the line of each.
class StringLines {
public:
    explicit StringLines(const std::string& text) {
        int64_t line = 1;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') ++line;
            if (text[i] != '"') continue;
            const size_t start = i + 1;
            const int64_t startLine = line;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\n') ++line;
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
            }
            lines_.emplace(std::string_view(text).substr(start, i - start), startLine);
        }
    }
    // Line of a string as the JSON writer quotes it, 1 when it cannot be found.
    int64_t of(std::string_view value) const {
        const std::string quoted = nlohmann::json(std::string(value)).dump();
        auto it = lines_.find(std::string_view(quoted).substr(1, quoted.size() - 2));
        return it == lines_.end() ? 1 : it->second;
    }

private:
    std::unordered_map<std::string_view, int64_t> lines_;
};

// A sidecar is a small description; anything larger than this is not one.
constexpr uintmax_t kMaxSidecarBytes = uintmax_t{64} << 20;

// The text of a sidecar file; refused (990/4) when it is not a regular file or is too large.
std::string sidecarText(const fs::path& path, std::string_view dataSetName) {
    if (auto kind = files::foreignKind(path, true))
        failDataSet(dataSetName, path.string() + ": the sidecar is " + *kind + ", not a regular file");
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    auto tooLarge = [&](uintmax_t bytes) {
        failDataSet(dataSetName, path.string() + ": the sidecar has " + std::to_string(bytes) +
                                     " bytes, more than the " + std::to_string(kMaxSidecarBytes) + " a sidecar may have");
    };
    if (!ec && size > kMaxSidecarBytes) tooLarge(size);
    std::ifstream in(path, std::ios::binary);
    if (!in) failDataSet(dataSetName, path.string() + ": cannot be read");
    // Read by pieces up to one byte past the bound: a file that grew since is refused too.
    std::string text;
    text.reserve(ec ? 0 : static_cast<size_t>(size));
    char piece[1 << 16];
    while (in && text.size() <= kMaxSidecarBytes) {
        in.read(piece, sizeof piece);
        text.append(piece, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) failDataSet(dataSetName, path.string() + ": cannot be read");
    if (text.size() > kMaxSidecarBytes) tooLarge(text.size());
    text.erase(0, text.size() - files::withoutByteOrderMarks(text).size());
    return text;
}

// The keys a sidecar may hold, and the fields of each of its variables.
constexpr std::string_view kTopKeys[] = {"label", "variables", "sortedBy", "sideDataAllowed", "validateVariables"};
constexpr std::string_view kFieldKeys[] = {"name", "type", "length", "label", "format", "unusable"};

// "." and a hint that follows a reason (" Did you mean X?"), "" when there is none.
std::string withHint(const std::string& hint) { return hint.empty() ? hint : "." + hint; }

// ". Did you mean "x"?" for the key spelt closest to `key` ("" when none).
template <class Keys>
std::string closeKey(const std::string& key, const Keys& keys) {
    const std::string close = zor::spelling::closestWord(key, keys);
    return close.empty() ? std::string() : ". Did you mean \"" + close + "\"?";
}

Sidecar readSidecar(const fs::path& path, std::string_view dataSetName) {
    const std::string text = sidecarText(path, dataSetName);
    auto fail = [&](int64_t line, const std::string& reason) {
        failDataSet(dataSetName, path.string() + ", line " + std::to_string(line) + ": " + reason);
    };

    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The line and column of the byte the reader stopped at, and what it found there.
        const size_t at = std::min(e.byte > 0 ? e.byte - 1 : 0, text.size());
        const size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
        const size_t column = at - (lineStart == std::string::npos || at == 0 ? 0 : lineStart + 1) + 1;
        const std::string what = e.what();
        const size_t syntax = what.find("syntax error while parsing ");
        std::string why = syntax == std::string::npos ? std::string() : what.substr(syntax + 27);
        if (why.size() > 160) why = why.substr(0, 160) + "...";
        failDataSet(dataSetName, path.string() + ", line " + std::to_string(lineOfOffset(text, at)) + ", column " +
                                     std::to_string(column) + ": not valid JSON" + (why.empty() ? "" : " (" + why + ")"));
    } catch (const nlohmann::json::exception& e) {
        // A number beyond the range of a double: the reader names the number.
        const std::string what = e.what();
        const size_t open = what.find('\''), close = what.rfind('\'');
        const std::string number = open != std::string::npos && close > open ? what.substr(open + 1, close - open - 1) : "";
        const size_t at = number.empty() ? std::string::npos : text.find(number);
        fail(at == std::string::npos ? 1 : lineOfOffset(text, at),
             number.empty() ? std::string("not valid JSON") : "the number " + number.substr(0, 40) +
                                                                  (number.size() > 40 ? "..." : "") + " is out of range");
    }
    if (!doc.is_object()) fail(1, "the sidecar must be a JSON object");

    const StringLines strings(text);
    auto lineOfString = [&strings](std::string_view value) { return strings.of(value); };
    std::unordered_set<std::string> described;  // upper-case names of the variables so far
    Sidecar sc;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        const auto& v = it.value();
        const int64_t line = lineOfString(key);
        if (key == "label") {
            if (!v.is_string()) fail(line, "\"label\" must be a string");
            sc.label = v.get<std::string>();
        } else if (key == "sideDataAllowed" || key == "validateVariables") {
            if (!v.is_boolean()) fail(line, "\"" + key + "\" must be true or false");
            (key == "sideDataAllowed" ? sc.sideDataAllowed : sc.validateVariables) = v.get<bool>();
        } else if (key == "sortedBy") {
            if (!v.is_array()) fail(line, "\"sortedBy\" must be an array of names");
            for (const auto& name : v) {
                if (!name.is_string() || name.get<std::string>().empty() || name.get<std::string>() == "-")
                    fail(line, "\"sortedBy\" must be an array of names");
                sc.sortedBy.push_back(name.get<std::string>());
            }
        } else if (key == "variables") {
            if (!v.is_array()) fail(line, "\"variables\" must be an array");
            for (const auto& var : v) {
                if (!var.is_object() || !var.contains("name") || !var["name"].is_string() ||
                    var["name"].get<std::string>().empty())
                    fail(line, "every entry of \"variables\" needs a \"name\"");
                SidecarVariable sv;
                sv.name = var["name"].get<std::string>();
                const int64_t vline = lineOfString(sv.name);
                sv.line = vline;
                const std::string who = "variable " + sv.name + ": ";
                for (auto f = var.begin(); f != var.end(); ++f) {
                    const std::string& field = f.key();
                    const auto& fv = f.value();
                    if (field == "name") continue;
                    if (field == "type") {
                        std::string t = fv.is_string() ? upperCase(fv.get<std::string>()) : "";
                        if (t == "NUM") sv.type = VarType::Numeric;
                        else if (t == "CHAR") sv.type = VarType::Character;
                        else fail(vline, who + "\"type\" must be \"num\" or \"char\"");
                    } else if (field == "length") {
                        if (!fv.is_number_integer()) fail(vline, who + "\"length\" must be an integer");
                        sv.length = static_cast<int32_t>(std::clamp<int64_t>(fv.get<int64_t>(), -1, 1 << 20));
                    } else if (field == "label") {
                        if (!fv.is_string()) fail(vline, who + "\"label\" must be a string");
                        sv.label = fv.get<std::string>();
                    } else if (field == "format") {
                        if (!fv.is_string()) fail(vline, who + "\"format\" must be a string");
                        const std::string given = fv.get<std::string>();
                        const int64_t fline = lineOfString(given);
                        auto parsed = parseFormatSpec(given);
                        if (!parsed) fail(fline, who + "format " + given + " is not of the form name[w].[d]");
                        sv.format = *parsed;
                        sv.formatDef = findFormat(sv.format.name);
                        if (sv.formatDef == nullptr) {
                            // The format meant, when one is spelled close to it; else every one known.
                            std::string hint = closeFormatName(sv.format.name);
                            if (hint.empty()) {
                                for (const std::string& k : formatNames()) hint += (hint.empty() ? "" : ", ") + k;
                                hint = "; the formats known are " + hint;
                            }
                            fail(fline, who + "unknown format " + sv.format.name + hint);
                        }
                    } else if (field == "unusable") {
                        if (!fv.is_boolean()) fail(vline, who + "\"unusable\" must be true or false");
                        sv.unusable = fv.get<bool>();
                    } else {
                        fail(lineOfString(field), who + "unknown field \"" + field + "\"" + closeKey(field, kFieldKeys));
                    }
                }
                if (!sv.type && sv.formatDef) sv.type = sv.formatDef->kind == zor::kFormatCharacter
                                                            ? VarType::Character
                                                            : VarType::Numeric;
                if (sv.type && sv.formatDef &&
                    (sv.formatDef->kind == zor::kFormatCharacter) != (*sv.type == VarType::Character))
                    fail(vline, who + "format " + sv.format.name + " does not suit a " +
                                    (*sv.type == VarType::Character ? "character" : "numeric") + " variable");
                if (sv.length) {
                    bool numeric = !sv.type || *sv.type == VarType::Numeric;
                    if (numeric && sv.type && (*sv.length < 3 || *sv.length > 8))
                        fail(vline, who + "a numeric length must be 3 to 8");
                    if (!numeric && (*sv.length < 1 || *sv.length > 32767))
                        fail(vline, who + "a character length must be 1 to 32767");
                    if (!sv.type && (*sv.length < 1 || *sv.length > 32767))
                        fail(vline, who + "\"length\" is out of range");
                }
                if (!described.insert(upperCase(sv.name)).second) fail(vline, who + "described twice");
                sc.variables.push_back(std::move(sv));
            }
        } else {
            fail(line, "unknown key \"" + key + "\"" + closeKey(key, kTopKeys));
        }
    }
    return sc;
}

// ---- values ----

constexpr int32_t kMaxCharacterLength = 32767;
// The longest variable name, in bytes (its length is a 16-bit count wherever it is handed on).
constexpr size_t kMaxNameBytes = 32767;
// The header row: far beyond any real one (100,000 names of 32 bytes are some 3 MB).
constexpr size_t kMaxHeaderBytes = size_t{64} << 20;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Exact powers of ten up to 1e22 (each is a double without rounding).
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Plain decimals "[-]digits[.digits]" with at most 15 significant digits: the digits as an
// integer (exact) divided by an exact power of ten is the correctly rounded value. nullopt
// for anything else, which goes to the general conversion.
inline std::optional<double> parsePlainDecimal(const char* p, const char* e) {
    bool negative = false;
    if (p < e && *p == '-') negative = true, ++p;
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    for (; p < e && static_cast<unsigned>(*p - '0') < 10; ++p, ++digits) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    if (p < e && *p == '.') {
        ++p;
        for (; p < e && static_cast<unsigned>(*p - '0') < 10; ++p, ++digits, ++fraction)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    if (p != e || digits == 0 || digits > 15) return std::nullopt;
    double v = static_cast<double>(mantissa) / kPow10[fraction];
    return negative ? -v : v;
}

// The spellings of a missing number (blanks around taken off): empty, ".", and those other
// data tools write, NA, N/A, NaN and null, in any case.
bool missingSpelling(const char* b, const char* e) {
    const size_t n = static_cast<size_t>(e - b);
    if (n == 0 || (n == 1 && *b == '.')) return true;
    if (n > 4 || !(*b == 'N' || *b == 'n')) return false;
    char low[4];
    for (size_t k = 0; k < n; ++k) low[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(b[k])));
    const std::string_view w(low, n);
    return w == "na" || w == "n/a" || w == "nan" || w == "null";
}

// A numeric text: blanks around; empty, "." or another missing spelling is missing. nullopt
// when it is not a number.
std::optional<double> parseNumber(std::string_view s) {
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && isBlank(*b)) ++b;
    while (e > b && isBlank(e[-1])) --e;
    if (missingSpelling(b, e)) return missingValue();
    if (auto plain = parsePlainDecimal(b, e)) return plain;
    const char* p = b;
    if (*p == '+') {
        ++p;
        if (p < e && *p == '-') return std::nullopt;
    }
    const char* digits = p + (p < e && *p == '-' ? 1 : 0);
    if (digits >= e || !(std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.')) return std::nullopt;
    double v;
    auto [end, ec] = std::from_chars(p, e, v);
    if (ec != std::errc() || end != e || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Reads n digits at s[i]; advances i.
bool digitsAt(std::string_view s, size_t& i, size_t n, int& out) {
    if (i + n > s.size()) return false;
    out = 0;
    for (size_t k = 0; k < n; ++k) {
        char c = s[i + k];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    i += n;
    return true;
}

std::optional<double> parseIsoDate(std::string_view s, size_t& i) {
    int y, m, d;
    if (!digitsAt(s, i, 4, y) || i >= s.size() || s[i++] != '-' || !digitsAt(s, i, 2, m) || i >= s.size() ||
        s[i++] != '-' || !digitsAt(s, i, 2, d))
        return std::nullopt;
    if (!validDate(y, m, d)) return std::nullopt;
    return static_cast<double>(dayNumber(y, m, d));
}

// HH:MM[:SS[.fff]] from s[i] to the end.
std::optional<double> parseIsoTime(std::string_view s, size_t& i) {
    int h, m, sec = 0;
    size_t hstart = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == hstart || i - hstart > 6) return std::nullopt;
    h = std::stoi(std::string(s.substr(hstart, i - hstart)));
    if (i >= s.size() || s[i++] != ':' || !digitsAt(s, i, 2, m) || m > 59) return std::nullopt;
    double fraction = 0;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!digitsAt(s, i, 2, sec) || sec > 59) return std::nullopt;
        if (i < s.size() && s[i] == '.') {
            size_t fs = i;
            ++i;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            auto [end, ec] = std::from_chars(s.data() + fs, s.data() + i, fraction);
            if (ec != std::errc() || end != s.data() + i) return std::nullopt;
        }
    }
    return h * 3600.0 + m * 60.0 + sec + fraction;
}

// An ISO date, date-time or time in the unit of a date/time format.
std::optional<double> parseIsoValue(std::string_view raw, FormUnit unit) {
    std::string_view s = trimBlanks(raw);
    size_t i = 0;
    std::optional<double> v;
    if (unit == FormUnit::Days) {
        v = parseIsoDate(s, i);
    } else if (unit == FormUnit::SecondsOfDay) {
        v = parseIsoTime(s, i);
    } else if (unit == FormUnit::Seconds) {
        v = parseIsoDate(s, i);
        if (v) {
            *v *= 86400.0;
            if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) {
                ++i;
                auto t = parseIsoTime(s, i);
                if (!t) return std::nullopt;
                *v += *t;
            }
        }
    }
    if (!v || i != s.size()) return std::nullopt;
    return v;
}

// Keeps the top `length` bytes of a double, as a numeric stored in fewer than 8 bytes holds it.
double truncateStored(double v, int32_t length) {
    if (length >= 8) return v;
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    bits &= ~uint64_t{0} << (8 * (8 - length));
    std::memcpy(&v, &bits, 8);
    return v;
}

// "[+-]digits" with commas between groups of three ("1,234,567", "-12,345.5"): the number,
// nullopt for any other text. `needComma`: a text without a comma is not taken.
std::optional<double> groupedNumber(std::string_view s, bool needComma) {
    std::string plain;
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) plain += s[i++];
    size_t group = 0, groups = 0;
    for (; i < s.size() && s[i] != '.'; ++i) {
        if (s[i] == ',') {
            if (group == 0 || (groups > 0 && group != 3) || (groups == 0 && group > 3)) return std::nullopt;
            ++groups, group = 0;
        } else if (s[i] >= '0' && s[i] <= '9') {
            plain += s[i], ++group;
        } else {
            return std::nullopt;
        }
    }
    if (group == 0 || (groups > 0 && group != 3) || (needComma && groups == 0)) return std::nullopt;
    if (i < s.size()) {
        plain += '.';
        for (++i; i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
            plain += s[i];
        }
    }
    std::optional<double> v = parseNumber(plain);
    if (v && isMissing(*v)) return std::nullopt;
    return v;
}

// A number written as a format of its sidecar writes it: "12.5%" under PERCENTN (0.125),
// "1,234.5" under COMMA, "$1,234.50" under DOLLAR. nullopt for any other text.
std::optional<double> writtenNumber(std::string_view raw, FormForm form) {
    std::string_view s = trimBlanks(raw);
    if (form == FormForm::PercentN) {
        if (s.empty() || s.back() != '%') return std::nullopt;
        s = trimBlanks(s.substr(0, s.size() - 1));
        std::optional<double> v = parseNumber(s);
        if (!v) v = groupedNumber(s, true);
        if (!v || isMissing(*v)) return std::nullopt;
        return *v / 100.0;
    }
    if (form == FormForm::Dollar) {
        std::string unsigned_(s);
        const size_t dollar = unsigned_.find('$');
        if (dollar == std::string::npos || dollar > 1 || (dollar == 1 && unsigned_[0] != '-')) return std::nullopt;
        unsigned_.erase(dollar, 1);
        std::optional<double> v = parseNumber(unsigned_);
        if (!v) v = groupedNumber(unsigned_, true);
        if (!v || isMissing(*v)) return std::nullopt;
        return v;
    }
    if (form == FormForm::Comma) return groupedNumber(s, true);
    return std::nullopt;
}

// What a value of a column read as text would be read as: the kinds a warning tells apart.
enum TextKind : uint8_t {
    kNumberText,     // a number as the file gives numbers
    kMissingText,    // a missing value
    kPercentText,    // a number followed by "%"
    kGroupedText,    // a number with commas between groups of three digits
    kDecimalComma,   // a number with a decimal comma ("1,5", "1.234,5")
    kIsoDateText,    // an ISO date (2024-03-01)
    kIsoDateTimeText,  // an ISO date and time (2024-03-01T10:30 or with a blank)
    kYearLastDate,   // a date with the year last and slashes or dots (20/11/2025, 1.2.25)
    kOtherText,      // anything else
    kTextKinds,
    // Not kinds of values but what the dates with the year last tell of their order: the first
    // that is no date when read day first, and the first that is none read month first.
    kNotDayFirst = kTextKinds,
    kNotMonthFirst,
    kTallySlots
};

// "[+-]d+,d+" that is not groups of three, or "[+-]d{1,3}(.ddd)+,d+": a decimal comma.
bool decimalCommaText(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const size_t comma = s.find(',', i);
    if (comma == std::string_view::npos || comma == i || comma + 1 == s.size()) return false;
    for (size_t k = comma + 1; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    // Before the comma: digits, or digits grouped by points.
    size_t group = 0, groups = 0;
    for (size_t k = i; k < comma; ++k) {
        if (s[k] == '.') {
            if (group == 0 || (groups > 0 && group != 3) || (groups == 0 && group > 3)) return false;
            ++groups, group = 0;
        } else if (s[k] >= '0' && s[k] <= '9') {
            ++group;
        } else {
            return false;
        }
    }
    return group > 0 && (groups == 0 || group == 3);
}

// ---- loading ----

struct ColumnPlan {
    VarType type = VarType::Numeric;
    bool typeFixed = false;          // from the sidecar
    const SidecarVariable* sidecar = nullptr;
    FormUnit isoUnit = FormUnit::None;  // date/time format: ISO texts convert
    // PERCENTN, COMMA or DOLLAR format: numbers written in its form convert (Best: none).
    FormForm writtenForm = FormForm::Best;
    // Date or time format: the texts it writes convert too (20/11/2025 under DDMMYY).
    WrittenDateReader dates;
};

// True for a text parsePlainDecimal takes ("[-]digits[.digits]", at most 15 digits): a number
// for certain, told without converting it.
bool plainDecimalText(std::string_view v) {
    const char* p = v.data();
    const char* e = p + v.size();
    if (p < e && *p == '-') ++p;
    int digits = 0;
    bool point = false;
    for (; p < e; ++p) {
        if (static_cast<unsigned>(*p - '0') < 10) ++digits;
        else if (*p == '.' && !point) point = true;
        else return false;
    }
    return digits > 0 && digits <= 15;
}

// A missing number: empty, "." or another missing spelling.
bool isMissingText(std::string_view v) {
    v = trimBlanks(v);
    return missingSpelling(v.data(), v.data() + v.size());
}

// A value of a numeric column: a number, a date/time text under a date/time format (as the
// format writes it, or in the ISO form), or a number written in the form of its PERCENTN,
// COMMA or DOLLAR format.
std::optional<double> numberOf(std::string_view v, const ColumnPlan& plan) {
    std::optional<double> x = parseNumber(v);
    // The format's own forms first: MMSS reads 630:00 as minutes and seconds, not as hours.
    if (!x && !plan.dates.empty()) x = plan.dates.read(v);
    if (!x && plan.isoUnit != FormUnit::None) x = parseIsoValue(v, plan.isoUnit);
    if (!x && plan.writtenForm != FormForm::Best) x = writtenNumber(v, plan.writtenForm);
    return x;
}

// The kind of a value of a column read as text.
TextKind textKind(std::string_view raw, const ColumnPlan& plan) {
    const std::string_view v = trimBlanks(raw);
    if (v.empty()) return kMissingText;
    const char first = v[0];
    const bool numberLike = (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.';
    if (!numberLike && first != 'N' && first != 'n' && plan.dates.empty()) return kOtherText;
    if (std::optional<double> x = numberOf(v, plan)) return isMissing(*x) ? kMissingText : kNumberText;
    if (!numberLike) return kOtherText;
    if (v.back() == '%') return writtenNumber(v, FormForm::PercentN) ? kPercentText : kOtherText;
    if (v.find(',') != std::string_view::npos) {
        if (groupedNumber(v, true)) return kGroupedText;
        return decimalCommaText(v) ? kDecimalComma : kOtherText;
    }
    if (parseIsoValue(v, FormUnit::Days)) return kIsoDateText;
    if (parseIsoValue(v, FormUnit::Seconds)) return kIsoDateTimeText;
    if (std::optional<YearLastDate> d = yearLastDate(v))
        if (validDate(d->year, d->second, d->first) || validDate(d->year, d->first, d->second)) return kYearLastDate;
    return kOtherText;
}

// The words a range attribute map writes for the open ends and the special ranges of its
// bounds: a column of numbers and these words holds them as they must be, as text.
bool rangeEndWord(std::string_view value) {
    static const char* const kWords[] = {"_MIN_", "_MAX_", "_NEGMAX_", "_NEGMAXABS_", "_MAXABS_",
                                         "_OTHER_", "_UNDER_", "_OVER_", "_MISSING_"};
    const std::string_view v = trimBlanks(value);
    return std::any_of(std::begin(kWords), std::end(kWords), [&](const char* w) {
        const std::string_view k(w);
        return v.size() == k.size() && std::equal(v.begin(), v.end(), k.begin(), [](char a, char b) {
                   return std::toupper(static_cast<unsigned char>(a)) == b;
               });
    });
}

// How many values of each kind a column read as text holds, and the first of each kind (its
// line, or in a piece read apart its row there, and its text).
struct KindTally {
    std::array<int64_t, kTallySlots> count{};
    std::array<int64_t, kTallySlots> at{};
    std::array<std::string, kTallySlots> value;
    // Every value that is not a number is a word of a range attribute map's open ends (_MIN_,
    // _MAX_ ...): the column is such a map's bound, text by design, not a mistake.
    bool rangeEndsOnly = true;

    void add(TextKind kind, int64_t where, std::string_view v) {
        if (kind != kNumberText && kind != kMissingText) rangeEndsOnly = rangeEndsOnly && rangeEndWord(v);
        record(kind, where, v);
        if (kind == kYearLastDate) {
            const std::optional<YearLastDate> d = yearLastDate(v);
            if (!validDate(d->year, d->second, d->first)) record(kNotDayFirst, where, v);
            if (!validDate(d->year, d->first, d->second)) record(kNotMonthFirst, where, v);
        }
    }

private:
    void record(int slot, int64_t where, std::string_view v) {
        if (count[slot]++ == 0 && slot != kNumberText && slot != kMissingText) {
            at[slot] = where;
            value[slot] = std::string(v.substr(0, 80));
        }
    }
};

// The values of a character column as read: side by side without their trailing blanks, with
// each one's byte count (a value is at most kMaxCharacterLength bytes: two bytes hold it).
struct CharBuilder {
    UnclearedVector<char> bytes;
    UnclearedVector<uint16_t> sizes;
    size_t longest = 0;

    void add(std::string_view stored) {
        appendValues(bytes, stored.data(), stored.size());
        sizes.push_back(static_cast<uint16_t>(stored.size()));
        longest = std::max(longest, stored.size());
    }
};
static_assert(kMaxCharacterLength <= UINT16_MAX);

// The size of the processor's cache line (or a multiple of it): what threads write often is
// kept that far apart.
constexpr size_t kCacheLine = 128;

struct PassResult {
    std::vector<int> flipped;  // columns found to be character after numeric rows
};

class Loader {
public:
    Loader(const fs::path& csv, std::string_view dataSetName, ColumnFilter wanted)
        : csv_(csv), name_(dataSetName), wanted_(std::move(wanted)) {}

    std::shared_ptr<Table> load() {
        fs::path sidecarPath = csv_;
        sidecarPath.replace_extension(".json");
        std::error_code ec;
        if (fs::exists(sidecarPath, ec)) {
            try {
                sidecar_ = readSidecar(sidecarPath, name_);
            } catch (const nlohmann::json::exception&) {
                // Whatever else the JSON reader finds wrong: never its own text, never past here.
                failDataSet(name_, sidecarPath.string() + ": not a valid sidecar");
            }
        }
        for (;;) {
            auto table = std::make_shared<Table>();
            PassResult result = pass(*table);
            if (result.flipped.empty()) {
                deferLoading(*table);
                noteTextColumns(*table);
                return table;
            }
            for (int c : result.flipped) plans_[c].type = VarType::Character, plans_[c].typeFixed = true;
        }
    }

private:
    // A column of a type the file decides, read as text: how many of its values are of each
    // kind, counted over the whole file, and the first of each kind with its line.
    struct TextReason {
        KindTally tally;
        bool complete = false;  // counted over the whole file (a later pass leaves it alone)
    };

    // A column of a type the file decides turns character at a value that is not a number:
    // its values are counted from here on (the numbers it held so far counted).
    void startWatching(size_t c, int64_t line, std::string_view value, int64_t numbers) {
        if (textReasons_.count(c)) return;
        TextReason r;
        r.tally.count[kNumberText] = numbers;
        r.tally.add(textKind(value, plans_[c]), line, value);
        textReasons_.emplace(c, std::move(r));
    }

    // One more value of a column read as text.
    void watch(size_t c, int64_t line, std::string_view value) {
        auto it = textReasons_.find(c);
        if (it == textReasons_.end() || it->second.complete) return;
        it->second.tally.add(textKind(value, plans_[c]), line, value);
    }

    // A column read as text while most of its values would read as numbers, dates or date-times
    // gets a note, logged by each step that names it: which values spoil it, how many, the
    // first with its line, and how to read them.
    void noteTextColumns(Table& table) const {
        const std::string sidecar = sidecarFile();
        for (const auto& reason : textReasons_) {
            const size_t c = reason.first;
            const TextReason& r = reason.second;
            if (c >= table.columns.size() || r.tally.rangeEndsOnly) continue;
            const auto& n = r.tally.count;
            const int64_t valued = n[kNumberText] + n[kPercentText] + n[kGroupedText] + n[kDecimalComma] +
                                   n[kIsoDateText] + n[kIsoDateTimeText] + n[kYearLastDate];
            if (valued <= n[kOtherText]) continue;
            // What spoils it: the kind of most values that are not plain numbers.
            TextKind worst = kOtherText;
            for (TextKind k : {kPercentText, kGroupedText, kDecimalComma, kIsoDateText, kIsoDateTimeText, kYearLastDate})
                if (n[k] > n[worst]) worst = k;
            if (n[worst] == 0) continue;
            const std::string& name = table.columns[c].name;
            // The sidecar the entry goes in; one that is not there yet is shown whole.
            auto inSidecar = [&](const std::string& format) {
                if (sidecar_) return sidecar;
                return sidecar + " (a new file: {\"variables\": [{\"name\": \"" + name + "\", \"format\": \"" + format + "\"}]})";
            };
            auto note = [&](msg::Id id, std::vector<Insert> inserts) {
                table.notes.push_back(Table::ColumnNote{c, id, std::move(inserts)});
            };
            const int64_t count = n[worst], line = r.tally.at[worst];
            const std::string& value = r.tally.value[worst];
            switch (worst) {
                case kPercentText:
                    note(msg::m990_171, {name, csv_.string(), count, line, value, n[kNumberText], name, inSidecar("PERCENTN8.1")});
                    break;
                case kGroupedText:
                    note(msg::m990_172, {name, csv_.string(), count, line, value, n[kNumberText], name, inSidecar("COMMA12.")});
                    break;
                case kDecimalComma:
                    note(msg::m990_173, {name, csv_.string(), count, line, value, n[kNumberText]});
                    break;
                case kIsoDateText:
                case kIsoDateTimeText: {
                    const bool dates = worst == kIsoDateText;
                    const std::string format = dates ? "YYMMDD10." : "DATETIME18.";
                    note(msg::m990_174, {name, csv_.string(), std::string(dates ? "dates" : "dates with times"), count, line,
                                         value, name, format, inSidecar(format)});
                    break;
                }
                case kYearLastDate: {
                    // The order of day and month: the one no value rules out, else both.
                    const bool dayFirst = n[kNotDayFirst] == 0, monthFirst = n[kNotMonthFirst] == 0;
                    if (dayFirst != monthFirst) {
                        const TextKind ruledOut = dayFirst ? kNotMonthFirst : kNotDayFirst;
                        const std::string format = dayFirst ? "DDMMYY10." : "MMDDYY10.";
                        note(msg::m990_177, {name, csv_.string(), count, line, value, std::string(dayFirst ? "day" : "month"),
                                             r.tally.value[ruledOut], r.tally.at[ruledOut],
                                             std::string(dayFirst ? "month" : "day"), name, format, inSidecar(format)});
                    } else {
                        std::string order;
                        if (dayFirst)
                            order = "Each of them is a date read day first and read month first: the values do not tell which is meant.";
                        else
                            order = "Neither order reads them all: '" + r.tally.value[kNotDayFirst] + "' (line " +
                                    std::to_string(r.tally.at[kNotDayFirst]) + ") is not a date read day first, '" +
                                    r.tally.value[kNotMonthFirst] + "' (line " + std::to_string(r.tally.at[kNotMonthFirst]) +
                                    ") not one read month first; the entry chosen refuses each value it does not read, with its line.";
                        note(msg::m990_178, {name, csv_.string(), count, line, value, order, name, name,
                                             sidecar_ ? sidecar : sidecar + " (a new file: {\"variables\": [the entry]})"});
                    }
                    break;
                }
                default:
                    note(msg::m990_105, {name, csv_.string(), count, line, value, n[kNumberText]});
                    break;
            }
        }
    }

    // Leaves the table a way to convert its deferred columns later: a copy of this loader
    // with every type as found reads the file again and converts those columns only.
    void deferLoading(Table& table) const {
        std::vector<char> deferred(table.columns.size(), 0);
        bool any = false;
        for (size_t c = 0; c < table.columns.size(); ++c) any |= (deferred[c] = table.columns[c].deferred) != 0;
        if (!any) return;
        auto again = std::make_shared<Loader>(*this);
        for (size_t c = 0; c < table.columns.size(); ++c) {
            ColumnPlan& plan = again->plans_[c];
            plan.type = table.columns[c].type;
            plan.typeFixed = true;
            if (plan.sidecar) plan.sidecar = &again->sidecar_->variables[static_cast<size_t>(plan.sidecar - sidecar_->variables.data())];
        }
        again->convert_ = deferred;
        again->wanted_ = nullptr;
        table.loadDeferred = [again](Table& target) { again->fill(target); };
    }

    // Converts the deferred columns of `target` from a second read of the file, which must be
    // the file the first read read (pass checks it). Nothing of `target` changes unless every
    // deferred column is read as it was described.
    void fill(Table& target) {
        Table read;
        pass(read);
        auto changed = [&](const std::string& what) {
            failDataSet(name_, csv_.string() + ": the file changed while the program ran: " + what);
        };
        if (read.rows != target.rows)
            changed("it has " + std::to_string(read.rows) + " rows where " + std::to_string(target.rows) + " were read");
        if (read.columns.size() != target.columns.size())
            changed("it has " + std::to_string(read.columns.size()) + " columns where " +
                    std::to_string(target.columns.size()) + " were read");
        for (size_t c = 0; c < target.columns.size(); ++c) {
            const Column& to = target.columns[c];
            const Column& from = read.columns[c];
            if (to.deferred && (from.type != to.type || from.length != to.length))
                changed("variable " + to.name + " is no longer read as it was (its type or length changed)");
        }
        for (size_t c = 0; c < target.columns.size(); ++c) {
            Column& to = target.columns[c];
            if (!to.deferred) continue;
            to.numbers = std::move(read.columns[c].numbers);
            to.chars = std::move(read.columns[c].chars);
            to.deferred = false;
        }
    }

    // The file a pass reads is the file the first pass read (the same file, of the same size,
    // unchanged since): a file replaced or written to while the program runs is refused, never
    // read as if it were the one described.
    void checkSameFile(const CsvReader& reader) {
        const std::optional<FileIdentity> now = reader.identity();
        if (!now) failDataSet(name_, csv_.string() + ": cannot be read");
        if (!read_) {
            read_ = now;
            return;
        }
        if (*now != *read_)
            failDataSet(name_, csv_.string() + ": the file changed while the program ran: " + identityChange(*read_, *now));
    }

    // Why a value of a variable its sidecar makes numeric is refused: the entry that makes it so,
    // and the form its date or time format reads.
    std::string notANumber(size_t c, const std::string& name, std::string_view v) const {
        std::string reason = "value '" + std::string(v.substr(0, 200)) + "' of numeric variable " + name + " is not a number";
        const ColumnPlan& plan = plans_[c];
        if (!plan.sidecar) return reason;
        const SidecarVariable& sv = *plan.sidecar;
        const bool byFormat = !sv.type || plan.isoUnit != FormUnit::None || plan.writtenForm != FormForm::Best;
        reason += "; the entry of " + sv.name + " in " + sidecarFile() + " (line " + std::to_string(sv.line) + ") makes it numeric";
        if (byFormat && sv.formatDef) {
            reason += " by its format " + std::string(sv.formatDef->name);
            // The ISO form, then the forms the format writes itself.
            const std::string own = plan.dates.empty() ? std::string() : ", " + plan.dates.examples();
            if (plan.isoUnit == FormUnit::Days) reason += ", which reads numbers and dates written as 2024-03-01" + own;
            else if (plan.isoUnit == FormUnit::Seconds) reason += ", which reads numbers and dates with times written as 2024-03-01T10:30:00" + own;
            else if (plan.isoUnit == FormUnit::SecondsOfDay) reason += ", which reads numbers and times written as 10:30:00" + own;
            else if (plan.writtenForm == FormForm::PercentN) reason += ", which reads numbers such as 12.5 and 12.5%";
            else if (plan.writtenForm == FormForm::Comma) reason += ", which reads numbers such as 1234.5 and 1,234.5";
            else if (plan.writtenForm == FormForm::Dollar) reason += ", which reads numbers such as 1234.5 and $1,234.50";
        } else {
            reason += " (\"type\": \"num\")";
        }
        return reason;
    }

    [[noreturn]] void fail(int64_t line, const std::string& reason) {
        failDataSet(name_, csv_.string() + ", line " + std::to_string(line) + ": " + reason);
    }

    void planColumns(const std::vector<std::string>& names) {
        plans_.assign(names.size(), ColumnPlan{});
        if (!sidecar_) return;
        std::unordered_map<std::string, size_t> columnOf;  // upper-case name -> column
        columnOf.reserve(names.size());
        for (size_t c = 0; c < names.size(); ++c) columnOf.emplace(upperCase(names[c]), c);
        for (auto& sv : sidecar_->variables) {
            auto it = columnOf.find(upperCase(sv.name));
            // Named with its line in the sidecar and the column spelt closest to it.
            if (it == columnOf.end())
                failDataSet(name_, sidecarFile() + (sv.line > 0 ? ", line " + std::to_string(sv.line) : std::string()) +
                                       ": variable " + sv.name + " is not a column of " + csv_.string() +
                                       withHint(zor::spelling::didYouMean(sv.name, names)));
            ColumnPlan& plan = plans_[it->second];
            plan.sidecar = &sv;
            if (sv.type) plan.type = *sv.type, plan.typeFixed = true;
            if (sv.formatDef && sv.formatDef->unit != FormUnit::None) {
                plan.isoUnit = sv.formatDef->unit;
                plan.dates = WrittenDateReader(*sv.formatDef);
            }
            if (sv.formatDef && (sv.formatDef->form == FormForm::PercentN || sv.formatDef->form == FormForm::Comma ||
                                 sv.formatDef->form == FormForm::Dollar))
                plan.writtenForm = sv.formatDef->form;
        }
        for (const auto& key : sidecar_->sortedBy) {
            std::string_view n = key;
            if (!n.empty() && n[0] == '-') n.remove_prefix(1);
            if (!columnOf.count(upperCase(n)))
                failDataSet(name_, sidecarFile() + ": sortedBy names " + std::string(n) + ", not a column of " +
                                       csv_.string() + withHint(zor::spelling::didYouMean(n, names)));
        }
    }

    std::string sidecarFile() const {
        fs::path p = csv_;
        p.replace_extension(".json");
        return p.string();
    }

    // The header row: the variables' names, each checked (its length, not empty, not named
    // twice, no lone carriage return), and a file of one column whose header holds semicolons or
    // tabs between names refused as a file of another separator.
    std::vector<std::string> readHeader(CsvReader& reader, std::vector<std::string_view>& fields, int64_t& line) {
        reader.setLimits({static_cast<size_t>(kMaxCharacterLength), 0, kMaxHeaderBytes});
        if (!reader.next(fields, line)) fail(1, "no header row");
        if (reader.unterminatedQuote()) fail(line, "a quoted value is not closed");
        if (reader.overlong() == CsvReader::Overlong::Record)
            fail(line, "the header row has more than the " + std::to_string(kMaxHeaderBytes) + " bytes a header row may have");
        if (reader.overlong() != CsvReader::Overlong::None)
            fail(line, "a variable name in the header row is longer than " + std::to_string(kMaxCharacterLength) + " bytes");
        // A file of one column whose header holds semicolons or tabs between names is a file of
        // another separator (an export where the comma is the decimal separator).
        if (fields.size() == 1) {
            for (const char separator : {';', '\t'}) {
                const std::string_view header = trimBlanks(fields[0]);
                const size_t at = header.find(separator);
                if (at == std::string_view::npos || at == 0 || at + 1 == header.size()) continue;
                fail(line, std::string("its values are separated by ") + (separator == ';' ? "semicolons (;)" : "tabs") +
                               ", not commas: the header row reads as one variable named '" +
                               std::string(header.substr(0, 60)) + (header.size() > 60 ? "..." : "") +
                               "'. Save the file with commas between values (and a point as the decimal separator)");
            }
        }
        std::vector<std::string> names;
        std::unordered_set<std::string> seen;  // upper-case names so far
        for (auto f : fields) {
            std::string n(trimBlanks(f));
            // Rows end with LF or CRLF; a CR alone (files of old editors) leaves the whole file
            // one line, which would be read as a header of names that run into each other.
            if (n.find('\r') != std::string::npos)
                fail(line, "its lines end with a carriage return alone (CR); rows must end with LF or CRLF");
            if (n.size() > kMaxNameBytes)
                fail(line, "a variable name in the header row is " + std::to_string(n.size()) +
                               " bytes long; a name holds at most " + std::to_string(kMaxNameBytes));
            if (n.empty()) fail(line, "an empty variable name in the header row");
            if (!seen.insert(upperCase(n)).second) fail(line, "variable " + n + " is named twice in the header row");
            names.push_back(std::move(n));
        }
        return names;
    }

    // What a pass keeps of its columns while it reads the rows one by one.
    struct PassColumns {
        std::vector<CharBuilder> chars;
        // Columns found to be character after numeric rows: their values in this pass are
        // dropped and the file is read again with the column as character.
        std::vector<char> discard;
        std::vector<int64_t> numbersSeen;  // columns not converted: their numbers so far
        size_t rows = 0;
    };

    // Adds one row's values (from line `valueLine`): a converted column keeps its value; one
    // not converted is only checked (type, errors, longest value). A numeric column that meets a
    // value that is no number becomes character (after numeric rows: noted in `result`).
    void addRow(Table& table, PassColumns& pass, PassResult& result, const std::vector<std::string_view>& values,
                int64_t valueLine) {
        const size_t ncols = table.columns.size();
        for (size_t c = 0; c < ncols; ++c) {
            std::string_view v = values[c];
            Column& col = table.columns[c];
            if (!convert_[c]) {
                // Checked as a converted column is (type, errors, longest value), not kept.
                if (col.type == VarType::Numeric && !numberOf(v, plans_[c])) {
                    if (plans_[c].typeFixed) fail(valueLine, notANumber(c, col.name, v));
                    col.type = VarType::Character;
                    startWatching(c, valueLine, v, pass.numbersSeen[c]);
                } else if (col.type == VarType::Numeric) {
                    if (!isMissingText(v)) ++pass.numbersSeen[c];
                } else {
                    watch(c, valueLine, v);
                }
                if (col.type == VarType::Character && v.size() > kMaxCharacterLength)
                    fail(valueLine, "value of variable " + col.name + " is longer than 32767 bytes");
                pass.chars[c].longest = std::max(pass.chars[c].longest, trimTrailingBlanks(v).size());
                continue;
            }
            if (col.type == VarType::Numeric) {
                if (std::optional<double> x = numberOf(v, plans_[c])) {
                    col.numbers.push_back(*x);
                    continue;
                }
                if (plans_[c].typeFixed) fail(valueLine, notANumber(c, col.name, v));
                col.type = VarType::Character;
                startWatching(c, valueLine, v,
                              std::count_if(col.numbers.begin(), col.numbers.end(), [](double x) { return !isMissing(x); }));
                col.numbers = {};
                if (pass.rows > 0) {
                    pass.discard[c] = 1;
                    result.flipped.push_back(static_cast<int>(c));
                    continue;
                }
            } else {
                watch(c, valueLine, v);
            }
            if (pass.discard[c]) continue;
            CharBuilder& cb = pass.chars[c];
            if (v.size() > kMaxCharacterLength)
                fail(valueLine, "value of variable " + col.name + " is longer than 32767 bytes");
            cb.add(trimTrailingBlanks(v));
        }
        ++pass.rows;
    }

    // The table once every row is read: its columns finished, and what the sidecar says of it.
    void finishTable(Table& table, PassColumns& pass) {
        table.rows = pass.rows;
        for (size_t c = 0; c < table.columns.size(); ++c) {
            table.columns[c].deferred = !convert_[c];
            finishColumn(table.columns[c], pass.chars[c], plans_[c], pass.rows);
        }
        if (sidecar_) {
            if (sidecar_->label) table.label = *sidecar_->label;
            table.sideDataAllowed = sidecar_->sideDataAllowed;
            table.validateVariables = sidecar_->validateVariables;
            for (const auto& key : sidecar_->sortedBy) {
                bool descending = key[0] == '-';
                int c = table.findColumn(descending ? std::string_view(key).substr(1) : std::string_view(key));
                table.sortedBy.push_back(descending ? -(c + 1) : c + 1);
            }
        }
    }

    PassResult pass(Table& table) {
        CsvReader reader(csv_);
        if (!reader.ok()) failDataSet(name_, csv_.string() + ": cannot be read");
        checkSameFile(reader);
        std::vector<std::string_view> fields;
        int64_t line = 0;
        const std::vector<std::string> names = readHeader(reader, fields, line);
        if (plans_.empty()) planColumns(names);
        const size_t ncols = names.size();
        reader.setLimits({static_cast<size_t>(kMaxCharacterLength), ncols, 0});
        if (convert_.empty()) {
            convert_.assign(ncols, 1);
            if (wanted_)
                for (size_t c = 0; c < ncols; ++c) convert_[c] = wanted_(names[c]) ? 1 : 0;
        }

        table.source = csv_.string();
        table.columns.resize(ncols);
        PassColumns columns;
        columns.chars.resize(ncols);
        columns.discard.assign(ncols, 0);
        columns.numbersSeen.assign(ncols, 0);
        for (size_t c = 0; c < ncols; ++c) {
            table.columns[c].name = names[c];
            table.columns[c].type = plans_[c].type;
        }
        PassResult result;
        int64_t pendingEmpty = 0, pendingEmptyLine = 0;
        bool reserved = false;

        while (reader.next(fields, line)) {
            if (reader.unterminatedQuote()) fail(line, "a quoted value is not closed");
            if (reader.overlong() == CsvReader::Overlong::Value)
                fail(line, "value of variable " + names[std::min(reader.overlongValue(), ncols - 1)] + " is longer than " +
                               std::to_string(kMaxCharacterLength) + " bytes");
            if (reader.overlong() != CsvReader::Overlong::None)
                fail(line, "more than " + std::to_string(ncols) + " values where the header row names " + std::to_string(ncols));
            if (!reserved && columns.rows == 1024) {
                reserved = true;
                // The first rows have settled the column types: the rest of a plain file is
                // read by several threads at once (this record included), which makes room in
                // the columns itself; else the rows go on one by one into room for the rows
                // the file's size promises.
                if (pendingEmpty == 0 && result.flipped.empty() && readPlain(reader, table, columns.chars, columns.rows, line)) {
                    // One row a line from this record on.
                    table.noteLine(columns.rows, line);
                    break;
                }
                size_t estimate = reader.estimateRecords();
                for (size_t c = 0; c < ncols; ++c)
                    if (table.columns[c].type == VarType::Numeric && convert_[c]) table.columns[c].numbers.reserve(estimate);
            }
            bool empty = fields.size() == 1 && fields[0].empty();
            if (empty) {
                // Empty lines at the end of the file are ignored; elsewhere they are rows.
                if (pendingEmpty++ == 0) pendingEmptyLine = line;
                continue;
            }
            if (pendingEmpty > 0) {
                if (ncols != 1) fail(pendingEmptyLine, "an empty line where " + std::to_string(ncols) + " values are needed");
                std::vector<std::string_view> blank(1);
                for (int64_t k = 0; pendingEmpty > 0; --pendingEmpty, ++k) {
                    table.noteLine(columns.rows, pendingEmptyLine + k);
                    addRow(table, columns, result, blank, pendingEmptyLine);
                }
            }
            if (fields.size() != ncols)
                fail(line, std::to_string(fields.size()) + " values where the header row names " + std::to_string(ncols));
            table.noteLine(columns.rows, line);
            addRow(table, columns, result, fields, line);
        }
        if (reader.readError()) failDataSet(name_, csv_.string() + ": read error");
        checkSameFile(reader);  // not written to while it was read
        for (auto& [column, reason] : textReasons_) reason.complete = true;
        if (!result.flipped.empty()) return result;
        finishTable(table, columns);
        return result;
    }

    // What one thread makes of a run of whole lines of a plain file. Each piece keeps a cache
    // line of its own: the pieces lie side by side, and a thread counting its rows in a line it
    // shares with the next piece's column pointers slows both threads down at every value.
    struct alignas(kCacheLine) PlainPiece {
        std::vector<NumberValues> numbers;  // per column (converted numeric ones)
        std::vector<CharBuilder> chars;     // per column
        std::vector<KindTally> tallies;     // per column counted (rows of the piece for lines)
        size_t rows = 0;
        bool plain = true;
    };

    // Converts the lines in [b, e) and adds them to `out` (its columns made beforehand), columns
    // of the types given; out.plain turns false at the first thing a plain file does not hold (a
    // quote, an empty line, a count of values other than the header's, a value its column's type
    // rejects, an overlong text), and what `out` holds is then of no use.
    void readLines(const char* b, const char* e, const std::vector<VarType>& types, PlainPiece& out) const {
        const size_t ncols = plans_.size();
        if (std::memchr(b, '"', static_cast<size_t>(e - b)) != nullptr) {
            out.plain = false;
            return;
        }
        while (b < e) {
            const char* nl = static_cast<const char*>(std::memchr(b, '\n', static_cast<size_t>(e - b)));
            const char* next = nl ? nl + 1 : e;
            const char* stop = nl ? nl : e;
            if (stop > b && stop[-1] == '\r') --stop;
            if (stop == b) {
                out.plain = false;
                return;
            }
            size_t c = 0;
            for (const char* p = b;; ++c) {
                const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(stop - p)));
                const std::string_view v(p, static_cast<size_t>((comma ? comma : stop) - p));
                if (c >= ncols || !plainValue(c, types[c], v, out)) {
                    out.plain = false;
                    return;
                }
                if (!comma) break;
                p = comma + 1;
            }
            if (c + 1 != ncols) {
                out.plain = false;
                return;
            }
            ++out.rows;
            b = next;
        }
    }

    // One value of column c into a piece, as the row-by-row reading takes it when nothing
    // changes the column's type; false when it would.
    bool plainValue(size_t c, VarType type, std::string_view v, PlainPiece& out) const {
        if (type == VarType::Numeric) {
            if (!convert_[c]) return plainDecimalText(v) || numberOf(v, plans_[c]).has_value();
            std::optional<double> x = numberOf(v, plans_[c]);
            if (!x) return false;
            out.numbers[c].push_back(*x);
            return true;
        }
        if (v.size() > kMaxCharacterLength) return false;
        if (counted_[c]) out.tallies[c].add(textKind(v, plans_[c]), static_cast<int64_t>(out.rows), v);
        const std::string_view stored = trimTrailingBlanks(v);
        CharBuilder& cb = out.chars[c];
        if (convert_[c]) cb.add(stored);
        else cb.longest = std::max(cb.longest, stored.size());
        return true;
    }

    // Reads the bytes [from, to) of the file (whole lines) into `out` by blocks of whole lines,
    // each converted straight into `out`'s columns, made room in for about `rowsHint` rows (and
    // a text column for `textBytes[c]` bytes a row).
    void readRange(int fd, uint64_t from, uint64_t to, const std::vector<VarType>& types, size_t rowsHint,
                   const std::vector<double>& textBytes, PlainPiece& out) const {
        const size_t ncols = plans_.size();
        out.numbers.assign(ncols, {});
        out.chars.assign(ncols, {});
        out.tallies.assign(ncols, {});
        for (size_t c = 0; c < ncols; ++c) {
            if (!convert_[c]) continue;
            if (types[c] == VarType::Numeric) {
                out.numbers[c].reserve(rowsHint);
            } else {
                out.chars[c].sizes.reserve(rowsHint);
                out.chars[c].bytes.reserve(static_cast<size_t>(textBytes[c] * static_cast<double>(rowsHint)));
            }
        }
        std::vector<char> buf(static_cast<size_t>(std::min<uint64_t>(kPlainBlock, to - from)) + 1);
        size_t have = 0;
        uint64_t at = from;
        while (at < to || have > 0) {
            if (at < to) {
                if (have == buf.size()) {  // a line longer than the block
                    // A value beyond the longest text, or more values than the columns, is
                    // read (and reported) row by row, which stops at it.
                    const char* lastComma = static_cast<const char*>(memrchr(buf.data(), ',', have));
                    const size_t tail = lastComma ? static_cast<size_t>(buf.data() + have - lastComma - 1) : have;
                    if (tail > static_cast<size_t>(kMaxCharacterLength) ||
                        static_cast<size_t>(std::count(buf.data(), buf.data() + have, ',')) >= ncols) {
                        out.plain = false;
                        return;
                    }
                    buf.resize(buf.size() * 2);
                }
                const ssize_t n = ::pread(fd, buf.data() + have, static_cast<size_t>(std::min<uint64_t>(buf.size() - have, to - at)),
                                          static_cast<off_t>(at));
                if (n <= 0) {
                    out.plain = false;
                    return;
                }
                at += static_cast<uint64_t>(n);
                have += static_cast<size_t>(n);
            }
            size_t usable = have;
            if (at < to) {
                const char* last = static_cast<const char*>(memrchr(buf.data(), '\n', have));
                if (!last) continue;
                usable = static_cast<size_t>(last - buf.data()) + 1;
            }
            readLines(buf.data(), buf.data() + usable, types, out);
            if (!out.plain) return;
            std::memmove(buf.data(), buf.data() + usable, have - usable);
            have -= usable;
        }
    }

    // Reads the rest of a plain file, from the record the reader returned last, by several
    // threads at once, each a stretch of whole lines read by blocks, adding to the table's
    // columns, `chars` and `rows`; the reader then has nothing more to give. False (nothing
    // changed) when the rest is not plain: it is then read row by row, which also reports any
    // fault with its line.
    bool readPlain(CsvReader& reader, Table& table, std::vector<CharBuilder>& chars, size_t& rows, int64_t firstLine) {
        const size_t ncols = plans_.size();
        std::vector<VarType> types(ncols);
        for (size_t c = 0; c < ncols; ++c) types[c] = table.columns[c].type;
        // The columns read as text whose values are still counted are counted by each piece.
        counted_.assign(ncols, 0);
        for (const auto& [c, reason] : textReasons_)
            if (!reason.complete && c < ncols) counted_[c] = 1;
        // The file the reader has open (a file put in its place since is not read).
        const int fd = reader.descriptor();
        if (fd < 0) return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0) return false;
        const uint64_t from = reader.recordStart(), to = static_cast<uint64_t>(st.st_size);
        if (to <= from || rows == 0) return false;
        const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
        const size_t threads = static_cast<size_t>(
            std::clamp<uint64_t>((to - from) / kPlainRunMin, 1, std::min<uint64_t>(kPlainThreads, hardware)));
        // Each thread starts at the beginning of a line.
        std::vector<uint64_t> cuts{from};
        for (size_t k = 1; k < threads; ++k) {
            uint64_t at = std::max(cuts.back(), from + (to - from) * k / threads);
            char probe[4096];
            for (;;) {
                const ssize_t n = ::pread(fd, probe, sizeof probe, static_cast<off_t>(at));
                if (n <= 0) {
                    at = to;
                    break;
                }
                if (const void* nl = std::memchr(probe, '\n', static_cast<size_t>(n))) {
                    at += static_cast<uint64_t>(static_cast<const char*>(nl) - probe) + 1;
                    break;
                }
                at += static_cast<uint64_t>(n);
            }
            cuts.push_back(std::min(at, to));
        }
        cuts.push_back(to);
        // Rows to make room for, from the bytes per row of the rows read so far.
        const double perRow = static_cast<double>(from) / static_cast<double>(rows);
        std::vector<double> textBytes(ncols);
        for (size_t c = 0; c < ncols; ++c)
            textBytes[c] = static_cast<double>(chars[c].bytes.size()) / static_cast<double>(rows) * 1.05;
        // The stretches are cut as above however many threads the budget gives: the pieces
        // joined are the same.
        std::vector<PlainPiece> pieces(threads);
        auto work = [&](size_t k) {
            try {
                const auto hint = static_cast<size_t>(static_cast<double>(cuts[k + 1] - cuts[k]) / perRow * 1.05) + 16;
                readRange(fd, cuts[k], cuts[k + 1], types, hint, textBytes, pieces[k]);
            } catch (...) {
                pieces[k].plain = false;
            }
        };
        {
            TaskGroup others;
            for (size_t k = 1; k < threads; ++k) others.run([&work, k] { work(k); });
            work(0);
            others.wait();
        }
        for (const PlainPiece& piece : pieces)
            if (!piece.plain) return false;
        // Each column made room in for all its values at once, then filled piece by piece, each
        // piece's values let go as soon as they are in: the values are held about once, not twice.
        for (size_t c = 0; c < ncols; ++c) {
            size_t values = 0, texts = chars[c].sizes.size(), bytes = chars[c].bytes.size();
            for (const PlainPiece& piece : pieces) {
                values += piece.numbers[c].size();
                texts += piece.chars[c].sizes.size();
                bytes += piece.chars[c].bytes.size();
            }
            NumberValues& numbers = table.columns[c].numbers;
            const size_t wanted = numbers.size() + values;
            if (values > 0 && numbers.capacity() != wanted) {
                NumberValues exact;
                exact.reserve(wanted);
                appendValues(exact, numbers.data(), numbers.size());
                numbers.swap(exact);
            }
            CharBuilder& cb = chars[c];
            reserveValues(cb.bytes, bytes);
            reserveValues(cb.sizes, texts);
            for (PlainPiece& piece : pieces) {
                appendValues(numbers, piece.numbers[c].data(), piece.numbers[c].size());
                NumberValues().swap(piece.numbers[c]);
                CharBuilder& from = piece.chars[c];
                appendValues(cb.bytes, from.bytes.data(), from.bytes.size());
                appendValues(cb.sizes, from.sizes.data(), from.sizes.size());
                cb.longest = std::max(cb.longest, from.longest);
                from = CharBuilder();
            }
        }
        // A plain stretch holds one row a line: the first value of a kind is on the line of the
        // first record read here plus the rows before it.
        int64_t rowsBefore = 0;
        for (const PlainPiece& piece : pieces) {
            for (auto& [c, reason] : textReasons_) {
                if (c >= ncols || !counted_[c]) continue;
                const KindTally& from = piece.tallies[c];
                KindTally& to = reason.tally;
                to.rangeEndsOnly = to.rangeEndsOnly && from.rangeEndsOnly;
                for (size_t k = 0; k < kTallySlots; ++k) {
                    if (from.count[k] == 0) continue;
                    if (to.count[k] == 0) {
                        to.at[k] = firstLine + rowsBefore + from.at[k];
                        to.value[k] = from.value[k];
                    }
                    to.count[k] += from.count[k];
                }
            }
            rowsBefore += static_cast<int64_t>(piece.rows);
        }
        for (const PlainPiece& piece : pieces) rows += piece.rows;
        reader.skipToEnd();
        return true;
    }

    void finishColumn(Column& col, CharBuilder& cb, const ColumnPlan& plan, size_t rows) {
        const SidecarVariable* sv = plan.sidecar;
        if (sv) {
            if (sv->label) col.label = *sv->label, col.hasLabel = true;
            col.format = sv->format;
            col.unusable = sv->unusable;
        }
        if (col.type == VarType::Numeric) {
            col.length = sv && sv->length ? *sv->length : 8;
            if (col.length < 3 || col.length > 8)
                failDataSet(name_, sidecarFile() + ": variable " + col.name + ": a numeric length must be 3 to 8");
            if (col.deferred) return;
            if (col.length < 8)
                for (auto& v : col.numbers) v = truncateStored(v, col.length);
            if (col.numbers.capacity() > rows + rows / 8 + 16) col.numbers.shrink_to_fit();
            return;
        }
        col.length = sv && sv->length ? *sv->length : static_cast<int32_t>(std::max<size_t>(cb.longest, 1));
        if (col.deferred) return;
        const auto length = static_cast<size_t>(col.length);
        col.chars.assign(rows * length, ' ');
        const char* from = cb.bytes.data();
        char* to = col.chars.data();
        for (size_t r = 0; r < rows; ++r, to += length) {
            const size_t size = cb.sizes[r];
            std::memcpy(to, from, std::min(size, length));
            from += size;
        }
        cb = CharBuilder();  // the values are in the column now
    }

    fs::path csv_;
    std::string name_;
    ColumnFilter wanted_;
    std::map<size_t, TextReason> textReasons_;  // per column read as text
    std::optional<Sidecar> sidecar_;
    std::vector<ColumnPlan> plans_;
    std::vector<char> convert_;  // per column: 1 when its values are converted in this pass
    std::vector<char> counted_;  // per column: 1 when the plain reading counts its kinds of values
    std::optional<FileIdentity> read_;  // the file as the first pass found it

    // Plain files are read by at most kPlainThreads threads, each a stretch of at least
    // kPlainRunMin bytes read in blocks of kPlainBlock bytes.
    static constexpr size_t kPlainBlock = size_t{4} << 20;
    static constexpr size_t kPlainThreads = 4;
    static constexpr size_t kPlainRunMin = size_t{1} << 20;
};

}  // namespace

std::shared_ptr<Table> loadCsv(const std::filesystem::path& csv, std::string_view dataSetName, ColumnFilter wanted) {
    return Loader(csv, dataSetName, std::move(wanted)).load();
}

}  // namespace minihost::data
