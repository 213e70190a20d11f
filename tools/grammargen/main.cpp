// grammargen DESCRIPTION OUTPUT.cpp SYMBOL
// Reads a grammar description and writes the parse tables as C++ source. Fails (status 1,
// every problem on stderr) on a description error or an undeclared LL(1) conflict.
#include <fstream>
#include <iostream>

#include "description.h"
#include "emit.h"
#include "grammar.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: grammargen DESCRIPTION OUTPUT.cpp SYMBOL\n";
        return 2;
    }
    try {
        grammargen::Description d = grammargen::readDescription(argv[1]);
        grammargen::Tables t = grammargen::buildTables(d);
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        if (!out) {
            std::cerr << "grammargen: cannot write " << argv[2] << "\n";
            return 1;
        }
        grammargen::emitSource(t, argv[3], argv[1], out);
        out.close();
        if (!out) {
            std::cerr << "grammargen: writing " << argv[2] << " failed\n";
            return 1;
        }
        return 0;
    } catch (const grammargen::GrammarError& e) {
        for (const auto& m : e.messages) std::cerr << "grammargen: " << m << "\n";
    } catch (const std::exception& e) {
        std::cerr << "grammargen: " << e.what() << "\n";
    }
    std::remove(argv[2]);
    return 1;
}
