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
#include <memory>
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
#include "minihost/parser/tokenizer.h"
#include "minihost/data/column_advice.h"
#include "minihost/data/text_encoding.h"
#include "minihost/data/value_kinds.h"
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
    // Words read as missing values besides the usual spellings ("n.a.", "-", "-99").
    std::vector<std::string> missing;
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
constexpr std::string_view kFieldKeys[] = {"name", "type", "length", "label", "format", "unusable", "missing"};
// The words a variable's "missing" list may hold: a few short ones.
constexpr size_t kMaxMissingWords = 100;
constexpr size_t kMaxMissingWordBytes = 64;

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
                    } else if (field == "missing") {
                        // The words of the column read as missing values.
                        const std::string what = who + "\"missing\" must be a list of up to " +
                                                 std::to_string(kMaxMissingWords) + " words of 1 to " +
                                                 std::to_string(kMaxMissingWordBytes) + " bytes, such as [\"n.a.\", \"-\"]";
                        if (!fv.is_array() || fv.size() > kMaxMissingWords) fail(vline, what);
                        for (const auto& word : fv) {
                            if (!word.is_string()) fail(vline, what);
                            const std::string w(trimBlanks(word.get<std::string>()));
                            if (w.empty() || w.size() > kMaxMissingWordBytes) fail(vline, what);
                            sv.missing.push_back(w);
                        }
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

// NA, N/A, NaN or null in any case (n is 2 to 4).
[[gnu::noinline]] bool missingWordSpelling(const char* b, size_t n) {
    char low[4];
    for (size_t k = 0; k < n; ++k) low[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(b[k])));
    const std::string_view w(low, n);
    return w == "na" || w == "n/a" || w == "nan" || w == "null";
}

// The spellings of a missing number (blanks around taken off): empty, ".", and those other
// data tools write, NA, N/A, NaN and null, in any case. Told at once for every other value
// that does not start with N: this is asked of every value of a numeric column.
inline bool missingSpelling(const char* b, const char* e) {
    const size_t n = static_cast<size_t>(e - b);
    if (n == 0 || (n == 1 && *b == '.')) return true;
    if (n > 4 || n < 2 || !(*b == 'N' || *b == 'n')) return false;
    return missingWordSpelling(b, n);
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

// Keeps the top `length` bytes of a double, as a numeric stored in fewer than 8 bytes holds it.
double truncateStored(double v, int32_t length) {
    if (length >= 8) return v;
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    bits &= ~uint64_t{0} << (8 * (8 - length));
    std::memcpy(&v, &bits, 8);
    return v;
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
    // Its format reads dates written as digits alone (20251120 under YYMMDD): tried first.
    bool digitDates = false;
    // Its format is a date or date-time format that reads digits as a count (DATE, DATETIME):
    // a number that is a date written as digits (20251120) is refused, not read as a count.
    bool refusesDigitDates = false;
    // The words its sidecar entry names as missing ("missing": ["n.a.", "-"]), upper case, and
    // those of them that are numbers ("-99").
    std::vector<std::string> missingWords;
    std::vector<double> missingNumbers;
    // A column the header row names no variable for (after the last name): read as text, and
    // left out when it holds no value.
    bool unnamed = false;
    // Numbers are read otherwise than plainly (digitDates, refusesDigitDates, missingNumbers).
    bool checksNumbers = false;

    // A plain decimal ("-12.5") is one of its numbers for certain, told without converting it:
    // no date format reads digits as a date (20251120) or refuses them.
    bool takesPlainDecimals() const { return !digitDates && !refusesDigitDates; }

    bool missingWord(std::string_view v) const {
        if (missingWords.empty()) [[likely]]
            return false;
        return listedWord(v);
    }
    bool listedWord(std::string_view v) const {
        const std::string w = upperCase(trimBlanks(v));
        return std::find(missingWords.begin(), missingWords.end(), w) != missingWords.end();
    }
};

// True for a text parsePlainDecimal takes ("[-]digits[.digits]", at most 15 digits): a number
// for certain, told without converting it.
[[gnu::always_inline]] inline bool plainDecimalText(std::string_view v) {
    const char* p = v.data();
    const char* e = p + v.size();
    if (p < e && *p == '-') ++p;
    const char* first = p;
    bool point = false;
    for (; p < e; ++p) {
        if (static_cast<unsigned>(*p - '0') < 10) continue;
        if (*p != '.' || point) return false;
        point = true;
    }
    // Every character after the sign is a digit but the one point.
    const ptrdiff_t digits = (e - first) - (point ? 1 : 0);
    return digits > 0 && digits <= 15;
}

// A missing number: empty, "." or another missing spelling.
bool isMissingText(std::string_view v) {
    v = trimBlanks(v);
    return missingSpelling(v.data(), v.data() + v.size());
}

// A value of a numeric column that is not a plain number: a date/time text under a date/time
// format (as the format writes it, or in the ISO form), a number written in the form of its
// PERCENTN, COMMA or DOLLAR format, or a word its sidecar names as missing.
[[gnu::noinline]] std::optional<double> textNumberOf(std::string_view v, const ColumnPlan& plan) {
    std::optional<double> x;
    // The format's own forms first: MMSS reads 630:00 as minutes and seconds, not as hours.
    if (!plan.dates.empty()) x = plan.dates.read(v);
    if (!x && plan.isoUnit != FormUnit::None) x = parseIsoValue(v, plan.isoUnit);
    if (!x && plan.writtenForm != FormForm::Best) x = writtenNumber(v, plan.writtenForm);
    if (!x && plan.missingWord(v)) x = missingValue();
    return x;
}

// A value of a column that reads numbers otherwise: dates written as digits under a format
// that reads them (a text of six or eight digits that names no day refused), a date written
// as digits refused by a format that would count it, numbers its sidecar names as missing.
[[gnu::noinline]] std::optional<double> checkedNumberOf(std::string_view v, const ColumnPlan& plan) {
    if (plan.digitDates) {
        if (std::optional<double> d = plan.dates.readDigits(v)) return d;
        if (WrittenDateReader::dateDigits(v)) return std::nullopt;
    }
    const std::optional<double> x = parseNumber(v);
    if (!x) return textNumberOf(v, plan);
    if (std::find(plan.missingNumbers.begin(), plan.missingNumbers.end(), *x) != plan.missingNumbers.end()) return missingValue();
    if (plan.refusesDigitDates && digitsOfADate(*x)) return std::nullopt;
    return x;
}

// A value of a numeric column: a number, or what the column's sidecar entry reads besides.
inline std::optional<double> numberOf(std::string_view v, const ColumnPlan& plan) {
    if (plan.checksNumbers) [[unlikely]]
        return checkedNumberOf(v, plan);
    if (std::optional<double> x = parseNumber(v)) return x;
    return textNumberOf(v, plan);
}

// The kind of a value of a column read as text; `number` its value when it is a number.
TextKind textKind(std::string_view raw, const ColumnPlan& plan, double& number) {
    if (std::optional<double> x = numberOf(raw, plan)) {
        number = *x;
        return isMissing(*x) ? kMissingText : kNumberText;
    }
    return textKindOfWord(raw);
}

// The values of a character column as read: side by side without their trailing blanks, with
// each one's byte count (a value is at most kMaxCharacterLength bytes: two bytes hold it).
struct CharBuilder {
    UnclearedVector<char> bytes;
    UnclearedVector<uint16_t> sizes;
    size_t longest = 0;
    size_t blanks = 0;  // values of no bytes among them

    void add(std::string_view stored) {
        appendValues(bytes, stored.data(), stored.size());
        sizes.push_back(static_cast<uint16_t>(stored.size()));
        longest = std::max(longest, stored.size());
        blanks += stored.empty() ? 1 : 0;
    }
};
static_assert(kMaxCharacterLength <= UINT16_MAX);

// The size of the processor's cache line (or a multiple of it): what threads write often is
// kept that far apart.
constexpr size_t kCacheLine = 128;

struct PassResult {
    std::vector<int> flipped;  // columns found to be character after numeric rows
    bool reencode = false;     // bytes that are not UTF-8 were met: read again as Windows-1252
};

class Loader {
public:
    Loader(const fs::path& csv, std::string_view dataSetName, ColumnFilter wanted)
        : csv_(csv), name_(dataSetName), wanted_(std::move(wanted)) {}

    std::shared_ptr<Table> load() {
        fs::path sidecarPath = csv_;
        sidecarPath.replace_extension(".json");
        if (sidecarThere(sidecarPath)) {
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
            if (result.reencode) {
                // Read again from the start, the bytes that are not UTF-8 as Windows-1252, the
                // values counted again.
                repairEncoding_ = true;
                textReasons_.clear();
                watched_.clear();
                continue;
            }
            if (result.flipped.empty()) {
                deferLoading(*table);
                noteColumns(*table);
                return table;
            }
            for (int c : result.flipped) plans_[c].type = VarType::Character, plans_[c].typeFixed = true;
        }
    }

private:
    // Whether a sidecar stands beside the file. A symbolic link that leads nowhere (a moved
    // file, a link to itself) is a sidecar that cannot be read, refused as such.
    bool sidecarThere(const fs::path& path) const {
        std::error_code ec;
        const fs::file_status link = fs::symlink_status(path, ec);
        if (ec || !fs::exists(link)) return false;
        if (!fs::is_symlink(link)) return true;
        (void)fs::status(path, ec);
        if (!ec) return true;
        std::error_code targetError;
        const fs::path target = fs::read_symlink(path, targetError);
        std::string why = ec == std::errc::too_many_symbolic_link_levels
                              ? "a symbolic link in a loop (too many levels of symbolic links)"
                              : "a symbolic link to " + (targetError ? std::string("a file") : "'" + target.string() + "'") +
                                    ", which is not there";
        failDataSet(name_, path.string() + ": the sidecar cannot be read: it is " + why);
    }

    // A column of a type the file decides, read as text: how many of its values are of each
    // kind, and the first of each kind with its line; counted over the whole file while most
    // of its values read as numbers, dates or date-times, over a first sample of them else.
    struct TextReason {
        KindTally tally;
        int64_t seen = 0;       // values counted
        bool complete = false;  // counted (a later pass leaves it alone)
    };
    // Values a column read as text is counted over before it may be judged a column of texts.
    static constexpr int64_t kTextSample = 1000;

    // A column of a type the file decides turns character at a value that is not a number:
    // its values are counted from here on (the numbers it held so far counted).
    void startWatching(size_t c, int64_t line, std::string_view value, int64_t numbers, bool wholeNumbers = true) {
        if (textReasons_.count(c)) return;
        TextReason r;
        r.tally.count[kNumberText] = numbers;
        r.tally.wholeNumbers = wholeNumbers;
        r.seen = numbers;
        double x = 0;
        r.tally.add(textKind(value, plans_[c], x), line, value, x);
        textReasons_.emplace(c, std::move(r));
        if (watched_.size() <= c) watched_.resize(plans_.size(), 0);
        watched_[c] = 1;
    }

    // One more value of a column read as text.
    void watch(size_t c, int64_t line, std::string_view value) {
        if (c >= watched_.size() || !watched_[c]) return;
        TextReason& r = textReasons_.find(c)->second;
        double x = 0;
        r.tally.add(textKind(value, plans_[c], x), line, value, x);
        if (++r.seen == kTextSample) judge(c, r);
    }

    // A column whose sample holds as many texts as values that read as numbers or dates is a
    // column of texts: nothing is said of it, and its other values are not looked at.
    void judge(size_t c, TextReason& r) {
        const int64_t texts = r.tally.count[kOtherText] + r.tally.count[kBadDateText];
        if (texts < r.tally.valued()) return;
        r.complete = true;
        watched_[c] = 0;
    }

    // A column read as text while most of its values would read as numbers, dates or date-times
    // gets a warning, logged by each step that names it: which values spoil it, how many, the
    // first with its line, and the sidecar entry that reads them.
    void noteTextColumns(Table& table) const {
        const ColumnAdviceFiles files{csv_.string(), sidecarFile(), sidecar_.has_value()};
        for (const auto& [c, r] : textReasons_) {
            if (c >= table.columns.size()) continue;
            const std::vector<std::string> known = plans_[c].sidecar ? plans_[c].sidecar->missing : std::vector<std::string>();
            if (auto note = adviseTextColumn(c, table.columns[c].name, r.tally, files, known)) table.notes.push_back(std::move(*note));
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
        const ColumnPlan& plan = plans_[c];
        const std::string shown(v.substr(0, 200));
        std::string reason = "value '" + shown + "' of numeric variable " + name + " is not a number";
        if (!plan.sidecar) return reason;
        const SidecarVariable& sv = *plan.sidecar;
        const std::string entry = "the entry of " + sv.name + " in " + sidecarFile() + " (line " + std::to_string(sv.line) + ")";
        // A date written as digits under a format that counts days or seconds.
        if (const std::optional<double> x = parseNumber(v); x && plan.refusesDigitDates && digitsOfADate(*x)) {
            const std::string date = dayText(static_cast<double>(*digitsOfADate(*x)));
            const double days = plan.isoUnit == FormUnit::Seconds ? std::floor(*x / 86400.0) : *x;
            return "value '" + shown + "' of numeric variable " + name + " is a date written as digits (" + date + "); " + entry +
                   " makes it numeric by its format " + std::string(sv.formatDef->name) + ", which would read it as " +
                   (plan.isoUnit == FormUnit::Seconds ? "seconds" : "days") + " counted from 1 January 1970 (" + dayText(days) +
                   "). The entry {\"name\": \"" + sv.name + "\", \"format\": \"YYMMDD10.\"} reads such digits as dates (" +
                   shown + " as " + date + ")";
        }
        const bool byFormat = !sv.type || plan.isoUnit != FormUnit::None || plan.writtenForm != FormForm::Best;
        reason += "; " + entry + " makes it numeric";
        if (byFormat && sv.formatDef) {
            reason += " by its format " + std::string(sv.formatDef->name);
            // The ISO form, then the forms the format writes itself.
            const std::string own = plan.dates.empty() ? std::string() : ", " + plan.dates.examples();
            if (plan.isoUnit == FormUnit::Days) reason += ", which reads numbers and dates written as 2024-03-01" + own;
            else if (plan.isoUnit == FormUnit::Seconds) reason += ", which reads numbers and dates with times written as 2024-03-01T10:30:00" + own;
            else if (plan.isoUnit == FormUnit::SecondsOfDay) reason += ", which reads numbers and times written as 10:30:00" + own;
            else if (plan.writtenForm == FormForm::PercentN) reason += ", which reads numbers such as 12.5, 1,234.5 and 12.5%";
            else if (plan.writtenForm == FormForm::Comma)
                reason += ", which reads numbers such as 1234.5, 1,234.5, (30) and amounts with a currency sign (€3.40)";
            else if (plan.writtenForm == FormForm::Dollar) reason += ", which reads numbers such as 1234.5, 1,234.5, $1,234.50 and ($30)";
        } else {
            reason += " (\"type\": \"num\")";
        }
        // A word for a missing value: the entry's list reads it.
        if (missingLikeWord(v)) {
            std::vector<std::string> words(sv.missing.begin(), sv.missing.end());
            words.emplace_back(trimBlanks(v));
            std::string list;
            for (const std::string& w : words) list += (list.empty() ? "" : ", ") + nlohmann::json(w).dump();
            reason += ". If it stands for a missing value, the entry's list \"missing\": [" + list + "] reads it as one";
        }
        return reason;
    }

    [[noreturn]] void fail(int64_t line, const std::string& reason) const {
        failDataSet(name_, csv_.string() + ", line " + std::to_string(line) + ": " + reason);
    }

    void planColumns(const std::vector<std::string>& names) {
        plans_.assign(names.size(), ColumnPlan{});
        for (size_t c = named_; c < names.size(); ++c) {
            plans_[c].unnamed = true;
            plans_[c].type = VarType::Character;
            plans_[c].typeFixed = true;
        }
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
                plan.digitDates = plan.dates.readsDigits();
                plan.refusesDigitDates = !plan.digitDates && sv.formatDef->unit != FormUnit::SecondsOfDay;
            }
            for (const std::string& word : sv.missing) {
                if (std::optional<double> x = parseNumber(word); x && !isMissing(*x)) plan.missingNumbers.push_back(*x);
                else plan.missingWords.push_back(upperCase(trimBlanks(word)));
            }
            plan.checksNumbers = plan.digitDates || plan.refusesDigitDates || !plan.missingNumbers.empty();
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
        // A file saved as UTF-16 holds a zero byte in every
        // other byte of its names.
        const bool utf16 = !fields.empty() && (fields[0].substr(0, 2) == "\xFF\xFE" || fields[0].substr(0, 2) == "\xFE\xFF" ||
                                               std::any_of(fields.begin(), fields.end(), [](std::string_view f) {
                                                   return f.find('\0') != std::string_view::npos;
                                               }));
        if (utf16)
            fail(line, "the file is saved as UTF-16; minihost reads CSV files saved "
                       "as UTF-8: save it as CSV in UTF-8, with commas between values");
        checkTitleRows(fields, line);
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
                               "'. Save the file with commas between values and a point as the decimal separator " +
                               "(or replace each " + (separator == ';' ? "semicolon" : "tab") +
                               " by a comma, and each decimal comma by a point)");
            }
        }
        // Columns after the last name that the header row names nothing for (every line ending
        // in a comma, as spreadsheets save a sheet one column wider than its data).
        size_t named = fields.size();
        while (named > 1 && trimBlanks(fields[named - 1]).empty()) --named;
        std::vector<std::string> names;
        std::unordered_set<std::string> seen;  // upper-case names so far
        for (size_t k = 0; k < fields.size(); ++k) {
            std::string n(trimBlanks(fields[k]));
            // Rows end with LF or CRLF; a CR alone (files of old editors) leaves the whole file
            // one line, which would be read as a header of names that run into each other.
            if (n.find('\r') != std::string::npos)
                fail(line, "its lines end with a carriage return alone (CR); rows must end with LF or CRLF");
            if (n.size() > kMaxNameBytes)
                fail(line, "a variable name in the header row is " + std::to_string(n.size()) +
                               " bytes long; a name holds at most " + std::to_string(kMaxNameBytes));
            if (k >= named) {
                names.emplace_back();
                continue;
            }
            if (n.empty()) {
                if (fields.size() == 1) fail(line, "an empty variable name in the header row");
                fail(line, "the header row names no variable for column " + std::to_string(k + 1) +
                               (k == 0 ? ", the first" : ", after " + std::string(trimBlanks(fields[k - 1]))) +
                               ": give each column a name");
            }
            if (!seen.insert(upperCase(n)).second) fail(line, "variable " + n + " is named twice in the header row");
            names.push_back(std::move(n));
        }
        named_ = named;
        return names;
    }

    // A header row of one text with the names on a line below it is a title above the header,
    // as spreadsheets save a sheet's title: refused with the lines named (a file's first line
    // names its variables).
    void checkTitleRows(const std::vector<std::string_view>& header, int64_t headerLine) const {
        auto filled = [](const std::vector<std::string_view>& f) {
            return static_cast<size_t>(std::count_if(f.begin(), f.end(), [](std::string_view v) { return !trimBlanks(v).empty(); }));
        };
        if (filled(header) > 1) return;
        // Names between semicolons or tabs are a header of another separator.
        const auto otherSeparator = [](std::string_view f) { return f.find_first_of(";\t") != std::string_view::npos; };
        if (!header.empty() && otherSeparator(trimBlanks(header[0]))) return;
        const std::string title(trimBlanks(header.empty() ? std::string_view() : header[0]).substr(0, 60));
        CsvReader again(csv_);
        again.setLimits({static_cast<size_t>(kMaxCharacterLength), 0, kMaxHeaderBytes});
        std::vector<std::string_view> fields;
        int64_t line = 0;
        again.next(fields, line);  // the header row read above
        // The names may stand a few lines below the title, after blank lines or a subtitle.
        for (int k = 0; k < 5 && again.next(fields, line) && again.overlong() == CsvReader::Overlong::None; ++k) {
            const size_t n = filled(fields);
            if (n <= 1) continue;
            // A row of names: every one filled and none a number.
            const size_t named = static_cast<size_t>(
                std::count_if(fields.begin(), fields.end(), [](std::string_view v) {
                    const std::string_view t = trimBlanks(v);
                    return !t.empty() && !parseNumber(t);
                }));
            if (named < 2 || named + 1 < n || std::any_of(fields.begin(), fields.end(), otherSeparator)) return;
            std::string list;
            for (size_t f = 0, shown = 0; f < fields.size() && shown < 6; ++f) {
                const std::string_view t = trimBlanks(fields[f]);
                if (t.empty()) continue;
                list += (shown++ ? ", " : "") + std::string(t.substr(0, 40));
            }
            if (n > 6) list += ", ...";
            fail(headerLine, "the first line holds " + (title.empty() ? std::string("no name") : "'" + title + "' alone") +
                                 ", and line " + std::to_string(line) + " names " + std::to_string(n) + " columns (" + list +
                                 "): the lines above line " + std::to_string(line) +
                                 " are a title above the header row, as a spreadsheet saves one. Delete them, so that the "
                                 "file's first line names the variables (SKIPROWS= skips observations after the header row, "
                                 "not lines before it)");
        }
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
                if (col.type == VarType::Numeric && plans_[c].takesPlainDecimals() && plainDecimalText(v)) {
                    ++pass.numbersSeen[c];  // a number for certain, and not a missing one
                } else if (col.type == VarType::Numeric && !numberOf(v, plans_[c])) {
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
                if (col.type == VarType::Character && plans_[c].missingWord(v)) v = {};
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
                              std::count_if(col.numbers.begin(), col.numbers.end(), [](double x) { return !isMissing(x); }),
                              std::all_of(col.numbers.begin(), col.numbers.end(),
                                          [](double x) { return isMissing(x) || x == std::floor(x); }));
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
            if (plans_[c].missingWord(v)) [[unlikely]]
                v = {};
            cb.add(trimTrailingBlanks(v));
        }
        ++pass.rows;
    }

    // The table once every row is read: its columns finished, and what the sidecar says of it.
    void finishTable(Table& table, PassColumns& pass) {
        table.rows = pass.rows;
        for (size_t c = 0; c < table.columns.size(); ++c) {
            Column& col = table.columns[c];
            col.deferred = !convert_[c];
            if (plans_[c].unnamed) continue;
            if (!col.deferred && col.type == VarType::Character) findMergedCells(c, pass.chars[c]);
            finishColumn(col, pass.chars[c], plans_[c], pass.rows);
        }
        if (named_ < table.columns.size()) {
            // The columns the header names nothing for are left out when they hold nothing.
            for (size_t c = named_; c < table.columns.size(); ++c)
                if (pass.chars[c].longest > 0) failUnnamedValue(c);
            table.notes.push_back(Table::ColumnNote{Table::kWholeTable, msg::m990_196,
                                                    {csv_.string(), static_cast<int64_t>(named_ + 1)}});
            table.columns.resize(named_);
        }
        if (repairEncoding_)
            table.notes.push_back(Table::ColumnNote{Table::kWholeTable, msg::m990_194,
                                                    {csv_.string(), invalidLine_, showInvalidBytes(invalidValue_),
                                                     repairedAsWindows1252(invalidValue_)}});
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

    // A value in a column the header row names nothing for: refused with its line.
    [[noreturn]] void failUnnamedValue(size_t c) const {
        CsvReader reader(csv_);
        std::vector<std::string_view> fields;
        int64_t line = 0;
        reader.next(fields, line);
        while (reader.next(fields, line))
            if (fields.size() > c && !trimBlanks(fields[c]).empty()) break;
        const std::string value = fields.size() > c ? std::string(trimBlanks(fields[c]).substr(0, 60)) : std::string();
        failDataSet(name_, csv_.string() + ", line " + std::to_string(line) + ": the header row names no variable for column " +
                               std::to_string(c + 1) + ", but this row has a value there ('" + value +
                               "'): give the column a name in the header row, or remove the value");
    }

    // A text column whose blanks stand in runs below its values, as a spreadsheet saves cells
    // merged over several rows: kept for a note that the blanks are missing values.
    struct MergedCells {
        size_t column = 0;
        int64_t blanks = 0;
        size_t firstBlank = 0;  // its row
        std::string above;      // the value above it
    };
    void findMergedCells(size_t c, const CharBuilder& cb) {
        const auto& sizes = cb.sizes;
        const size_t rows = sizes.size();
        // Fewer blanks than values (the blanks counted as the values came) leave nothing to say.
        if (rows < 3 || sizes[0] == 0 || cb.blanks < rows - cb.blanks) return;
        // Blanks, and blanks right below a value (the first of a run), counted without a branch.
        size_t blanks = 0, runs = 0;
        for (size_t r = 1; r < rows; ++r) {
            const size_t blank = sizes[r] == 0;
            blanks += blank;
            runs += blank & static_cast<size_t>(sizes[r - 1] != 0);
        }
        if (runs < 2 || blanks < rows - blanks) return;
        size_t firstBlank = 1;
        while (sizes[firstBlank] != 0) ++firstBlank;
        size_t at = 0;
        for (size_t r = 0; r + 1 < firstBlank; ++r) at += sizes[r];
        merged_.push_back({c, static_cast<int64_t>(blanks), firstBlank,
                           std::string(cb.bytes.data() + at, std::min<size_t>(sizes[firstBlank - 1], 60))});
    }

    // The notes on how the columns of the table loaded were read.
    void noteColumns(Table& table) const {
        noteTextColumns(table);
        for (const MergedCells& m : merged_)
            table.notes.push_back(Table::ColumnNote{m.column, msg::m990_195,
                                                    {table.columns[m.column].name, csv_.string(), m.blanks,
                                                     table.lineOf(m.firstBlank), m.above, table.lineOf(m.firstBlank - 1),
                                                     std::string(1, missingCharacter())}});
        for (size_t c = 0; c < table.columns.size(); ++c)
            if (!table.columns[c].deferred && table.columns[c].type == VarType::Numeric) noteFarDates(table, c);
    }

    // Numbers that a date or date-time format of the sidecar puts decades or more away (every
    // one after 2050): a warning with the range and the likely cause.
    void noteFarDates(Table& table, size_t c) const {
        const ColumnPlan& plan = plans_[c];
        if (!plan.sidecar || !plan.sidecar->formatDef) return;
        const FormUnit unit = plan.sidecar->formatDef->unit;
        if (unit != FormUnit::Days && unit != FormUnit::Seconds) return;
        const Column& col = table.columns[c];
        double lo = 0, hi = 0;
        bool any = false;
        for (double v : col.numbers) {
            if (isMissing(v)) continue;
            if (!any) lo = hi = v, any = true;
            lo = std::min(lo, v), hi = std::max(hi, v);
        }
        if (!any) return;
        const double perDay = unit == FormUnit::Days ? 1.0 : 86400.0;
        const double from2050 = static_cast<double>(dayNumber(2050, 1, 1));
        const std::string format = plan.sidecar->format.name + (plan.sidecar->format.width ? std::to_string(plan.sidecar->format.width) : "") +
                                   "." + (plan.sidecar->format.decimals ? std::to_string(plan.sidecar->format.decimals) : "");
        // Spreadsheets count days from 30 December 1899: day 25569 is 1 January 1970.
        constexpr double kSerialOf1970 = 25569;
        const double serialLo = dayNumber(1900, 1, 1) + kSerialOf1970, serialHi = dayNumber(2100, 1, 1) + kSerialOf1970;
        std::string cause;
        if (unit == FormUnit::Days && lo / perDay >= from2050) {
            if (lo >= serialLo && hi < serialHi)
                cause = "They look like a spreadsheet's serial day numbers, counted from 30 December 1899 (" +
                        shownNumber(lo) + " is " + dayText(lo - kSerialOf1970) +
                        "): save the column with its dates written out (" + dayText(lo - kSerialOf1970) +
                        "), which the format reads as dates.";
            else if (lo >= 1e8)
                cause = "They look like seconds, as date-times are counted: the sidecar entry {\"name\": \"" + col.name +
                        "\", \"format\": \"DATETIME18.\"} in " + sidecarFile() + " shows them as date-times.";
            else
                cause = "Check what the numbers count: a date format reads days from 1 January 1970.";
        } else if (unit == FormUnit::Seconds && lo / perDay >= from2050) {
            cause = lo >= 1e11 ? "They look like milliseconds: save them as seconds, or as date-times written out (2025-11-20T10:30:00)."
                               : "Check what the numbers count: a date-time format reads seconds from 1 January 1970.";
        } else if (unit == FormUnit::Seconds && lo >= 0 && hi < 100 * 86400.0 && hi >= 1) {
            cause = "They look like numbers of days, where a date-time format counts seconds: save the column with its "
                    "date-times written out (2025-11-20T10:30:00), which the format reads.";
        } else {
            return;
        }
        table.notes.push_back(Table::ColumnNote{c, msg::m990_193,
                                                {col.name, csv_.string(), format, std::string(unit == FormUnit::Days ? "days" : "seconds"),
                                                 instantText(lo, unit), instantText(hi, unit), cause}});
    }

    static std::string shownNumber(double v) {
        char b[64];
        std::snprintf(b, sizeof b, "%.15g", v);
        return b;
    }
    // A day as 2023-03-15, or its year where it has more than four digits.
    static std::string dayText(double day) {
        int64_t y;
        unsigned m, d;
        parser::civilFromDays(static_cast<int64_t>(std::floor(day)), y, m, d);
        if (y < 0 || y > 9999) return "a day of the year " + std::to_string(y);
        char b[32];
        std::snprintf(b, sizeof b, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
        return b;
    }
    static std::string instantText(double v, FormUnit unit) {
        if (std::fabs(v) > 1e15) return shownNumber(v);
        return dayText(unit == FormUnit::Days ? v : std::floor(v / 86400.0));
    }

    PassResult pass(Table& table) {
        merged_.clear();
        CsvReader reader(csv_);
        if (!reader.ok()) failDataSet(name_, csv_.string() + ": cannot be read");
        reader.setRepairEncoding(repairEncoding_);
        PassResult result;
        // Bytes that are not UTF-8: the file is read again from the start, those bytes read as
        // Windows-1252.
        auto notUtf8 = [&] {
            if (!reader.invalidUtf8() || repairEncoding_) return false;
            invalidLine_ = reader.invalidLine();
            invalidValue_ = reader.invalidValue();
            result.reencode = true;
            return true;
        };
        checkSameFile(reader);
        std::vector<std::string_view> fields;
        int64_t line = 0;
        const std::vector<std::string> names = readHeader(reader, fields, line);
        if (notUtf8()) return result;
        if (plans_.empty()) planColumns(names);
        const size_t ncols = names.size();
        reader.setLimits({static_cast<size_t>(kMaxCharacterLength), ncols, 0});
        if (convert_.empty()) {
            convert_.assign(ncols, 1);
            if (wanted_)
                for (size_t c = 0; c < ncols; ++c) convert_[c] = wanted_(names[c]) ? 1 : 0;
            for (size_t c = named_; c < ncols; ++c) convert_[c] = 0;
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
        int64_t pendingEmpty = 0, pendingEmptyLine = 0;
        bool reserved = false;

        while (reader.next(fields, line)) {
            if (notUtf8()) return result;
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
                for (auto& [c, reason] : textReasons_)
                    if (watched_[c] && reason.seen < kTextSample) judge(c, reason);
                if (pendingEmpty == 0 && result.flipped.empty() && !repairEncoding_ &&
                    readPlain(reader, table, columns.chars, columns.rows, line)) {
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
            // A row may leave out the empty values of the columns after the last name.
            if (fields.size() < ncols && fields.size() >= named_) fields.resize(ncols);
            if (fields.size() != ncols)
                fail(line, std::to_string(fields.size()) + " values where the header row names " + std::to_string(named_) +
                               (named_ < ncols ? " (and " + std::to_string(ncols - named_) + " columns without a name)" : ""));
            table.noteLine(columns.rows, line);
            addRow(table, columns, result, fields, line);
        }
        if (reader.readError()) failDataSet(name_, csv_.string() + ": read error");
        checkSameFile(reader);  // not written to while it was read
        for (auto& [column, reason] : textReasons_) reason.complete = true;
        std::fill(watched_.begin(), watched_.end(), 0);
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

    // What the reading of a plain stretch asks of a column at each of its values, side by side
    // for every column (made once, read at every value).
    struct PlainColumn {
        const ColumnPlan* plan = nullptr;
        VarType type = VarType::Numeric;
        bool convert = false;  // its values are kept (else only checked)
        bool counted = false;  // its kinds of values are counted (a column read as text)
        bool plainNumbers = true;  // ColumnPlan::takesPlainDecimals
        bool missingWords = false;  // its sidecar names words it reads as missing
        // Where the piece reading a stretch puts the column's values and counts.
        NumberValues* numbers = nullptr;
        CharBuilder* chars = nullptr;
        KindTally* tally = nullptr;
    };

    // Converts the lines in [b, e) and adds them to `out` (its columns made beforehand, which
    // `columns` points into); out.plain turns false at the first thing a plain file does not hold (a
    // quote, an empty line, a count of values other than the header's, a value its column's type
    // rejects, an overlong text), and what `out` holds is then of no use.
    static void readLines(const char* b, const char* e, const std::vector<PlainColumn>& columns, PlainPiece& out) {
        const PlainColumn* const first = columns.data();
        const PlainColumn* const end = first + columns.size();
        if (std::memchr(b, '"', static_cast<size_t>(e - b)) != nullptr) {
            out.plain = false;
            return;
        }
        // Bytes that are not UTF-8 are met row by row, which names the first and reads the file again.
        if (hasHighBytes(b, static_cast<size_t>(e - b)) &&
            firstInvalidUtf8(std::string_view(b, static_cast<size_t>(e - b))) != std::string_view::npos) {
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
            const auto row = static_cast<int64_t>(out.rows);
            const PlainColumn* column = first;
            for (const char* p = b;; ++column) {
                const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(stop - p)));
                const std::string_view v(p, static_cast<size_t>((comma ? comma : stop) - p));
                if (column == end || !plainValue(*column, v, row)) {
                    out.plain = false;
                    return;
                }
                if (!comma) break;
                p = comma + 1;
            }
            if (column + 1 != end) {
                out.plain = false;
                return;
            }
            ++out.rows;
            b = next;
        }
    }

    // One value of a column (in row `row` of a piece), as the row-by-row reading takes it when
    // nothing changes the column's type; false when it would.
    static bool plainValue(const PlainColumn& column, std::string_view v, int64_t row) {
        if (column.type == VarType::Numeric) {
            if (!column.convert) return (column.plainNumbers && plainDecimalText(v)) || numberOf(v, *column.plan).has_value();
            std::optional<double> x = numberOf(v, *column.plan);
            if (!x) return false;
            column.numbers->push_back(*x);
            return true;
        }
        if (v.size() > kMaxCharacterLength) return false;
        if (column.counted) [[unlikely]] {
            double x = 0;
            column.tally->add(textKind(v, *column.plan, x), row, v, x);
        }
        if (column.missingWords && column.plan->listedWord(v)) [[unlikely]]
            v = {};
        const std::string_view stored = trimTrailingBlanks(v);
        CharBuilder& cb = *column.chars;
        if (column.convert) cb.add(stored);
        else cb.longest = std::max(cb.longest, stored.size());
        return true;
    }

    // Reads the bytes [from, to) of the file (whole lines) into `out` by blocks of whole lines,
    // each converted straight into `out`'s columns, made room in for about `rowsHint` rows (and
    // a text column for `textBytes[c]` bytes a row).
    static void readRange(int fd, uint64_t from, uint64_t to, const std::vector<PlainColumn>& columns, size_t rowsHint,
                          const std::vector<double>& textBytes, PlainPiece& out) {
        const size_t ncols = columns.size();
        out.numbers.assign(ncols, {});
        out.chars.assign(ncols, {});
        out.tallies.assign(ncols, {});
        std::vector<PlainColumn> own(columns);
        for (size_t c = 0; c < ncols; ++c) {
            own[c].numbers = &out.numbers[c];
            own[c].chars = &out.chars[c];
            own[c].tally = &out.tallies[c];
        }
        for (size_t c = 0; c < ncols; ++c) {
            if (!columns[c].convert) continue;
            if (columns[c].type == VarType::Numeric) {
                out.numbers[c].reserve(rowsHint);
            } else {
                out.chars[c].sizes.reserve(rowsHint);
                out.chars[c].bytes.reserve(static_cast<size_t>(textBytes[c] * static_cast<double>(rowsHint)));
            }
        }
        // Not cleared: only the bytes read into it are looked at.
        size_t size = static_cast<size_t>(std::min<uint64_t>(kPlainBlock, to - from)) + 1;
        auto buf = std::make_unique_for_overwrite<char[]>(size);
        size_t have = 0;
        uint64_t at = from;
        while (at < to || have > 0) {
            if (at < to) {
                if (have == size) {  // a line longer than the block
                    // A value beyond the longest text, or more values than the columns, is
                    // read (and reported) row by row, which stops at it.
                    const char* lastComma = static_cast<const char*>(memrchr(buf.get(), ',', have));
                    const size_t tail = lastComma ? static_cast<size_t>(buf.get() + have - lastComma - 1) : have;
                    if (tail > static_cast<size_t>(kMaxCharacterLength) ||
                        static_cast<size_t>(std::count(buf.get(), buf.get() + have, ',')) >= ncols) {
                        out.plain = false;
                        return;
                    }
                    auto grown = std::make_unique_for_overwrite<char[]>(size * 2);
                    std::memcpy(grown.get(), buf.get(), have);
                    buf = std::move(grown);
                    size *= 2;
                }
                const ssize_t n = ::pread(fd, buf.get() + have, static_cast<size_t>(std::min<uint64_t>(size - have, to - at)),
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
                const char* last = static_cast<const char*>(memrchr(buf.get(), '\n', have));
                if (!last) continue;
                usable = static_cast<size_t>(last - buf.get()) + 1;
            }
            readLines(buf.get(), buf.get() + usable, own, out);
            if (!out.plain) return;
            std::memmove(buf.get(), buf.get() + usable, have - usable);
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
        // The columns read as text whose values are still counted are counted by each piece.
        counted_.assign(ncols, 0);
        for (const auto& [c, reason] : textReasons_)
            if (!reason.complete && c < ncols) counted_[c] = 1;
        std::vector<PlainColumn> columns(ncols);
        for (size_t c = 0; c < ncols; ++c) {
            const ColumnPlan& plan = plans_[c];
            columns[c] = PlainColumn{&plan, table.columns[c].type, convert_[c] != 0, counted_[c] != 0,
                                     plan.takesPlainDecimals(), !plan.missingWords.empty()};
        }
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
                readRange(fd, cuts[k], cuts[k + 1], columns, hint, textBytes, pieces[k]);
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
                cb.blanks += from.blanks;
                from = CharBuilder();
            }
        }
        // A plain stretch holds one row a line: the first value of a kind is on the line of the
        // first record read here plus the rows before it.
        int64_t rowsBefore = 0;
        for (const PlainPiece& piece : pieces) {
            for (auto& [c, reason] : textReasons_) {
                if (c >= ncols || !counted_[c]) continue;
                reason.tally.merge(piece.tallies[c], firstLine + rowsBefore);
                reason.seen += static_cast<int64_t>(piece.rows);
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
    std::vector<char> watched_;  // per column: 1 while its values are counted (textReasons_)
    size_t named_ = 0;           // columns the header row names; those after them have no name
    std::vector<MergedCells> merged_;  // of the last pass
    // The file is not UTF-8: its bytes that are not are read as Windows-1252; the first line
    // holding some and its value.
    bool repairEncoding_ = false;
    int64_t invalidLine_ = 0;
    std::string invalidValue_;
    std::optional<FileIdentity> read_;  // the file as the first pass found it

    // Plain files are read by at most kPlainThreads threads, each a stretch of at least
    // kPlainRunMin bytes read in blocks of kPlainBlock bytes.
    static constexpr size_t kPlainBlock = size_t{1} << 20;
    static constexpr size_t kPlainThreads = 4;
    static constexpr size_t kPlainRunMin = size_t{1} << 20;
};

}  // namespace

std::shared_ptr<Table> loadCsv(const std::filesystem::path& csv, std::string_view dataSetName, ColumnFilter wanted) {
    return Loader(csv, dataSetName, std::move(wanted)).load();
}

}  // namespace minihost::data
