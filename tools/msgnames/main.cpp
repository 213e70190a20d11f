// Build-time generator: the message catalogue -> a header naming every message.
//   msgnames CATALOGUE HEADER
// Writes `inline constexpr Id mSET_NUMBER{SET, NUMBER};` for each catalogue line, so that code
// naming a message the catalogue lacks does not compile. Fails on a line it cannot read and on
// a pair named twice.
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: msgnames CATALOGUE HEADER\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "msgnames: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream out;
    out << "// Generated from messages.cat by tools/msgnames at build time: do not edit.\n"
           "// Every message of the catalogue by name: mSET_NUMBER.\n"
           "#pragma once\n\n"
           "namespace minihost::msg {\n\n"
           "// A catalogue message: its set and number. Named by the constants below; the constructor is\n"
           "// explicit so that a bare pair of numbers is not taken for one.\n"
           "struct Id {\n"
           "    constexpr explicit Id(int inSet, int inNumber) : set(inSet), number(inNumber) {}\n"
           "    int set;\n"
           "    int number;\n"
           "    friend constexpr bool operator==(Id, Id) = default;\n"
           "};\n\n";
    std::set<std::pair<int, int>> seen;
    std::string line;
    int lineNumber = 0;
    bool inside = false;  // between the raw string's first and last lines
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!inside) {
            inside = line.rfind("R\"catalogue(", 0) == 0;
            continue;
        }
        if (line.rfind(")catalogue\"", 0) == 0) break;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int set = 0, number = 0;
        std::string level;
        if (!(fields >> set >> number >> level) || level.size() != 1 || std::string("EWNT").find(level[0]) == std::string::npos) {
            std::cerr << argv[1] << ":" << lineNumber << ": not a catalogue line: " << line << "\n";
            return 1;
        }
        if (!seen.insert({set, number}).second) {
            std::cerr << argv[1] << ":" << lineNumber << ": " << set << "/" << number << " named twice\n";
            return 1;
        }
        out << "inline constexpr Id m" << set << "_" << number << "{" << set << ", " << number << "};\n";
    }
    out << "\n}  // namespace minihost::msg\n";
    // Written only when it changes, so that a catalogue edit of texts alone rebuilds nothing.
    {
        std::ifstream old(argv[2]);
        std::ostringstream was;
        was << old.rdbuf();
        if (old && was.str() == out.str()) return 0;
    }
    std::ofstream header(argv[2]);
    header << out.str();
    if (!header.flush()) {
        std::cerr << "msgnames: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
