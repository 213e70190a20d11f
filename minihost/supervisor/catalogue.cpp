#include "minihost/supervisor/catalogue.h"

#include <map>
#include <stdexcept>
#include <string_view>

namespace minihost::catalogue {
namespace {

// messages.cat is one raw string: its first and last lines open and close the literal.
constexpr const char* kCatalogueText =
#include "minihost/supervisor/messages.cat"
    ;

struct Catalogue {
    std::vector<Entry> entries;
    std::map<std::pair<int, int>, size_t> index;
};

// A line is "SET NUMBER LEVEL TEXT": two decimal numbers, one level letter, one blank, then
// the text to the end of the line. Blank lines and lines starting with '#' are comments.
Entry parseLine(std::string_view line) {
    Entry e;
    size_t pos = 0;
    auto number = [&](int& out) {
        size_t start = pos;
        int v = 0;
        while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') v = v * 10 + (line[pos++] - '0');
        if (pos == start || pos >= line.size() || line[pos] != ' ')
            throw std::logic_error("message catalogue: malformed line: " + std::string(line));
        out = v;
        ++pos;
    };
    number(e.set);
    number(e.number);
    if (pos + 1 >= line.size() || std::string_view("EWNT").find(line[pos]) == std::string_view::npos ||
        line[pos + 1] != ' ')
        throw std::logic_error("message catalogue: bad level: " + std::string(line));
    e.level = line[pos];
    e.text = std::string(line.substr(pos + 2));
    return e;
}

const Catalogue& catalogue() {
    static const Catalogue c = [] {
        Catalogue cat;
        std::string_view text(kCatalogueText);
        while (!text.empty()) {
            size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
            if (line.empty() || line[0] == '#') continue;
            Entry e = parseLine(line);
            if (!cat.index.emplace(std::pair{e.set, e.number}, cat.entries.size()).second)
                throw std::logic_error("message catalogue: duplicate message: " + std::string(line));
            cat.entries.push_back(std::move(e));
        }
        return cat;
    }();
    return c;
}

}  // namespace

const Entry* find(int set, int number) {
    const Catalogue& c = catalogue();
    auto it = c.index.find({set, number});
    return it == c.index.end() ? nullptr : &c.entries[it->second];
}

const std::vector<Entry>& all() { return catalogue().entries; }

std::vector<char> insertCodes(const std::string& text) {
    std::vector<char> codes;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        char c = text[i + 1];
        if (c == 'T' || c == 'I' || c == 'L' || c == 'D') codes.push_back(c);
        ++i;  // also skips the second '%' of "%%"
    }
    return codes;
}

}  // namespace minihost::catalogue
