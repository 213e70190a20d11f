// Template text writers shared by the translators.
#include "common/template_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/services.h"
#include "host/text.h"

namespace zor {

std::string_view handleText(TextHandle handle) {
    if (handle == nullptr) return {};
    const char* text = nullptr;
    int32_t length = 0;
    qmtgstr(nullptr, handle, &text, &length);
    return text == nullptr || length <= 0 ? std::string_view() : std::string_view(text, static_cast<size_t>(length));
}

TextHandle textHandle(std::string_view text) { return qmttxt(text.data(), static_cast<int32_t>(text.size())); }

std::string upperCase(std::string_view text) {
    std::string out(text);
    if (!out.empty()) wzstrup(out.data(), static_cast<int32_t>(out.size()));
    return out;
}

void putEscaped(KxObject* stream, std::string_view text) {
    if (text.empty()) return;
    put(stream, handleText(CleanChars(text.data(), static_cast<int32_t>(text.size()))));
}

void putQuoted(KxObject* stream, std::string_view text) {
    put(stream, "\"");
    putEscaped(stream, text);
    put(stream, "\"");
}

std::string formatG(double value, int32_t field) {
    if (field <= 0) return {};
    // The full "%g" text first; 40 bytes hold any double in that form. A finite value is
    // written here in the very form the host's "%g" gives (six significant digits, as the C
    // library writes them), without a call to the host for each number: a template may hold
    // millions of them.
    char full[40];
    int32_t n = 0;
    const bool finite = std::isfinite(value);
    if (finite) {
        const auto sixDigits = std::to_chars(full, full + sizeof full - 1, value, std::chars_format::general, 6);
        n = sixDigits.ec == std::errc() ? static_cast<int32_t>(sixDigits.ptr - full) : 0;
    } else {
        n = std::clamp(xpsstr(full, static_cast<int32_t>(sizeof full), "%g", value), 0, 39);
    }
    // Six significant digits do not hold every value (a date-time counts seconds in ten
    // digits): a text that does not read back as the value takes the digits it needs.
    full[n] = '\0';
    double readBack = 0;
    if (finite && std::from_chars(full, full + n, readBack).ec != std::errc()) readBack = std::strtod(full, nullptr);
    if (finite && readBack != value) {
        const auto exact = std::to_chars(full, full + sizeof full - 1, value, std::chars_format::general);
        if (exact.ec == std::errc()) n = static_cast<int32_t>(exact.ptr - full);
    }
    if (n <= field) return std::string(full, static_cast<size_t>(n));
    // Too long for the field: fewer significant digits until it fits, never a cut text; when
    // even one digit does not fit, the whole text.
    char shorter[40];
    for (int precision = 5; precision >= 1; --precision) {
        const int m = std::snprintf(shorter, sizeof shorter, "%.*g", precision, value);
        if (m > 0 && m <= field) return std::string(shorter, static_cast<size_t>(m));
    }
    return std::string(full, static_cast<size_t>(n));
}

std::string_view unitText(int32_t unit) {
    static constexpr std::string_view kUnits[] = {"px", "in", "cm", "mm", "%", "pt"};
    return unit >= 1 && unit <= 6 ? kUnits[unit - 1] : std::string_view{};
}

bool isPlainName(std::string_view text) {
    if (text.empty()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!(letter || (digit && i > 0))) return false;
    }
    return true;
}

std::string plainNameForm(std::string_view text) {
    std::string name(text);
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!(letter || (digit && i > 0))) name[i] = '_';
    }
    return name;
}

std::string_view keywordOf(const StatementNode* s) {
    size_t length = sizeof s->keyword;
    while (length > 0 && (s->keyword[length - 1] == ' ' || s->keyword[length - 1] == '\0')) --length;
    return {s->keyword, length};
}

std::string catalogueText(int32_t set, int32_t number, int32_t field) {
    if (field <= 0) return {};
    std::string buffer(static_cast<size_t>(field), ' ');
    xpmstr(buffer.data(), field, set, number);
    buffer.resize(static_cast<size_t>(std::max(0, wzstrip(buffer.data(), field))));
    return buffer;
}

}  // namespace zor
