// The host's formatting engine, shared by xpsstr, xebug and xpslog.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "minihost/supervisor/host.h"

namespace minihost {
namespace {

// Widths and precisions beyond this are taken as this: no output needs more.
constexpr int kFieldLimit = 1 << 20;

// Two passes: the first snprintf only measures, the second writes into the grown string. The extra
// byte takes the terminating zero, which the last resize drops. The pattern must hold exactly one
// conversion, matching T. An empty result or an error appends nothing.
template <class T>
void appendC(std::string& out, const std::string& pattern, T value) {
    int n = std::snprintf(nullptr, 0, pattern.c_str(), value);
    if (n <= 0) return;
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(n) + 1);
    std::snprintf(out.data() + at, static_cast<size_t>(n) + 1, pattern.c_str(), value);
    out.resize(at + static_cast<size_t>(n));
}

// Width counts bytes and never cuts: "abc" in width 5 gets two blanks, in width 2 none. A width of
// -1 (none given) adds no padding.
void appendPadded(std::string& out, std::string_view text, int width, bool left) {
    size_t pad = width > 0 && static_cast<size_t>(width) > text.size() ? width - text.size() : 0;
    if (!left) out.append(pad, ' ');
    out.append(text);
    if (left) out.append(pad, ' ');
}

}  // namespace

// One conversion is: '%' flags [width|*] [.precision|.*] [l|ll] conversion. "%*s" (a '*'
// width and no precision) is counted text: the int32 is the exact byte count of the text
// that follows as a pointer, and a negative count writes nothing. A conversion this
// engine does not know is copied to the output as written.
std::string formatText(const char* format, va_list args) {
    std::string out;
    if (!format) return out;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        // Kept so that an unknown or unfinished conversion can be copied out from its '%'.
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        // The test of *p must come first: strchr also finds the terminating zero, so the scan
        // would otherwise run past the end of the format.
        std::string flags;
        while (*p && std::strchr("-0+ ", *p)) flags += *p++;
        int width = -1;
        bool widthStar = false;
        if (*p == '*') {
            widthStar = true;
            width = va_arg(args, int);
            ++p;
        } else if (std::isdigit(static_cast<unsigned char>(*p))) {
            // Capping at every digit keeps the product far below int overflow, however many digits
            // follow.
            width = 0;
            while (std::isdigit(static_cast<unsigned char>(*p))) width = std::min(width * 10 + (*p++ - '0'), kFieldLimit);
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                precision = va_arg(args, int);
                ++p;
            } else {
                // A '.' without digits means precision 0, so "%.s" writes no text.
                precision = 0;
                while (std::isdigit(static_cast<unsigned char>(*p)))
                    precision = std::min(precision * 10 + (*p++ - '0'), kFieldLimit);
            }
        }
        // A negative '*' precision counts as none given.
        bool hasPrecision = precision >= 0;
        int longs = 0;
        while (*p == 'l' && longs < 2) ++longs, ++p;
        char conv = *p;
        if (!conv) {
            out.append(start);
            break;
        }
        ++p;

        // Must come before the negative-width step, which would turn a negative count into left
        // justification. The pointer is fetched even when nothing is written, keeping later
        // arguments in step.
        if (conv == 's' && widthStar && !hasPrecision) {
            const char* text = va_arg(args, const char*);
            if (text && width > 0) out.append(text, static_cast<size_t>(width));
            continue;
        }
        if (width < 0 && widthStar) {  // a negative '*' width means left-justified
            flags += '-';
            // The smallest int has no positive counterpart, so it goes straight to the limit; -8
            // becomes width 8 with '-'.
            width = width == -2147483647 - 1 ? kFieldLimit : std::min(-width, kFieldLimit);
        }
        width = std::min(width, kFieldLimit);
        bool left = flags.find('-') != std::string::npos;

        if (conv == 's') {
            const char* text = va_arg(args, const char*);
            std::string_view sv = text ? std::string_view(text) : std::string_view{};
            // Precision cuts by bytes, before padding: "abcdef" with "%5.3s" gives two blanks and
            // "abc".
            if (hasPrecision) sv = sv.substr(0, std::min(sv.size(), static_cast<size_t>(precision)));
            appendPadded(out, sv, width, left);
            continue;
        }
        if (conv == 'c') {
            char c = static_cast<char>(va_arg(args, int));
            appendPadded(out, std::string_view(&c, 1), width, left);
            continue;
        }
        bool isInt = std::strchr("diuxX", conv) != nullptr;
        bool isFloat = std::strchr("gfe", conv) != nullptr;
        // No value is fetched here, since its type is unknown; the next conversion takes that
        // argument.
        if (!isInt && !isFloat) {
            out.append(start, p);
            continue;
        }
        // "%8X" of 0x1A2B gives "00001A2B".
        if ((conv == 'x' || conv == 'X') && width > 0 && !left && !hasPrecision &&
            flags.find('0') == std::string::npos)
            flags += '0';
        // Rebuilt from the parsed parts with '*' already resolved, so snprintf needs just the
        // value: "%-*d" with 6 becomes "%-6d".
        std::string pattern = "%" + flags;
        if (width >= 0) pattern += std::to_string(width);
        if (hasPrecision) pattern += "." + std::to_string(precision);
        if (isFloat) {
            appendC(out, pattern + conv, va_arg(args, double));
        } else if (conv == 'd' || conv == 'i') {
            // The type fetched must agree with the length modifier, or this value and those after
            // it are misread.
            if (longs == 2) appendC(out, pattern + "lld", va_arg(args, long long));
            else if (longs == 1) appendC(out, pattern + "ld", va_arg(args, long));
            else appendC(out, pattern + "d", va_arg(args, int));
        } else {
            std::string length(static_cast<size_t>(longs), 'l');
            if (longs == 2) appendC(out, pattern + length + conv, va_arg(args, unsigned long long));
            else if (longs == 1) appendC(out, pattern + length + conv, va_arg(args, unsigned long));
            else appendC(out, pattern + conv, va_arg(args, unsigned));
        }
    }
    return out;
}

}  // namespace minihost
