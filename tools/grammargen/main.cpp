// grammargen DESCRIPTION OUTPUT.cpp SYMBOL [NAMES.h NAMESPACE]
// Reads a grammar description and writes the parse tables as C++ source and, when asked, the
// header of named cells and flags (in namespace NAMESPACE). Fails (status 1, every problem on
// stderr) on a description error or an undeclared LL(1) conflict, and then writes neither.
// grammargen --words OUTPUT.cpp PROC=DESCRIPTION...
// grammargen --options OUTPUT.md PROC=DESCRIPTION...
// Write, from the descriptions of several procedures, the host's table of their statement and
// option words, or the user's guide's tables of their statements and options.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "description.h"
#include "emit.h"
#include "grammar.h"
#include "names.h"
#include "vocabulary.h"

namespace {

template <class Write>
bool writeFile(const char* path, Write write) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cerr << "grammargen: cannot write " << path << "\n";
        return false;
    }
    write(out);
    out.close();
    if (!out) {
        std::cerr << "grammargen: writing " << path << " failed\n";
        return false;
    }
    return true;
}

}  // namespace

// --words / --options: the procedures' words from their descriptions.
int writeVocabulary(int argc, char** argv) {
    const std::string mode = argv[1];
    try {
        std::vector<grammargen::Description> descriptions;
        std::vector<std::string> names;
        for (int k = 3; k < argc; ++k) {
            const std::string arg = argv[k];
            const auto eq = arg.find('=');
            if (eq == std::string::npos || eq == 0) {
                std::cerr << "grammargen: " << arg << ": expected PROC=DESCRIPTION\n";
                return 2;
            }
            names.push_back(arg.substr(0, eq));
            descriptions.push_back(grammargen::readDescription(arg.substr(eq + 1)));
            grammargen::buildTables(descriptions.back());  // a description the tables refuse is refused here too
        }
        std::vector<std::pair<grammargen::Vocabulary, const grammargen::Description*>> procedures;
        for (size_t k = 0; k < descriptions.size(); ++k)
            procedures.push_back({{names[k], grammargen::collectVocabulary(descriptions[k])}, &descriptions[k]});
        const bool ok = writeFile(argv[2], [&](std::ostream& out) {
            if (mode == "--words") {
                std::vector<grammargen::Vocabulary> words;
                for (const auto& p : procedures) words.push_back(p.first);
                grammargen::emitWords(words, out);
            } else {
                grammargen::emitOptionTable(procedures, out);
            }
        });
        if (ok) return 0;
    } catch (const grammargen::GrammarError& e) {
        for (const auto& m : e.messages) std::cerr << "grammargen: " << m << "\n";
    } catch (const std::exception& e) {
        std::cerr << "grammargen: " << e.what() << "\n";
    }
    std::remove(argv[2]);
    return 1;
}

int main(int argc, char** argv) {
    if (argc >= 4 && (std::string(argv[1]) == "--words" || std::string(argv[1]) == "--options"))
        return writeVocabulary(argc, argv);
    if (argc != 4 && argc != 6) {
        std::cerr << "usage: grammargen DESCRIPTION OUTPUT.cpp SYMBOL [NAMES.h NAMESPACE]\n";
        return 2;
    }
    const bool withNames = argc == 6;
    try {
        grammargen::Description d = grammargen::readDescription(argv[1]);
        grammargen::Tables t = grammargen::buildTables(d);
        std::vector<grammargen::CellSpace> names;
        if (withNames) names = grammargen::collectNames(d);
        if (writeFile(argv[2], [&](std::ostream& out) { grammargen::emitSource(t, argv[3], argv[1], out); }) &&
            (!withNames ||
             writeFile(argv[4], [&](std::ostream& out) { grammargen::emitNames(names, argv[5], argv[1], out); })))
            return 0;
    } catch (const grammargen::GrammarError& e) {
        for (const auto& m : e.messages) std::cerr << "grammargen: " << m << "\n";
    } catch (const std::exception& e) {
        std::cerr << "grammargen: " << e.what() << "\n";
    }
    std::remove(argv[2]);
    if (withNames) std::remove(argv[4]);
    return 1;
}
