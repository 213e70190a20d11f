// grammargen DESCRIPTION OUTPUT.cpp SYMBOL [NAMES.h NAMESPACE]
// Reads a grammar description and writes the parse tables as C++ source and, when asked, the
// header of named cells and flags (in namespace NAMESPACE). Fails (status 1, every problem on
// stderr) on a description error or an undeclared LL(1) conflict, and then writes neither.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "description.h"
#include "emit.h"
#include "grammar.h"
#include "names.h"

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

int main(int argc, char** argv) {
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
