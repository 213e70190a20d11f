// The programs of the sweep: for every plot statement of both procedures' grammars, steps over
// each kind of axis (linear, log, reversed, time in its formats, discrete) and each shape of
// data (mixed signs, missing values, blank and hostile texts, one row, ties, extreme
// magnitudes), with and without GROUP=, named by a KEYLEGEND or not, and for QVPANEL over one
// and two class variables, a lattice, BY groups and the orders PANELBY sorts its classes in.
// The statements' required values come from the grammar descriptions; which variable stands
// in each comes from a small table by role.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sweep {

// One data set: its CSV text and its sidecar.
struct DataSet {
    std::string name;
    std::string csv;
    std::string json;
};

// One generated program, one step.
struct Program {
    std::string id;         // stable: procedure, statement, axis kind, data shape, variant
    std::string procedure;  // "QVPLOT" or "QVPANEL"
    // The plot statement's keyword; for the programs that cross an option's rules with the
    // plots (themePrograms), the theme ("ORDER", "PANELS", "KEYLEGEND" ...): the sample takes
    // its programs from each statement and each theme.
    std::string statement;
    std::string text;       // the program
    std::string data;       // the data set it reads
    std::string map;        // the attribute map it reads, "" none
    std::string anno;       // the annotation data set it reads, "" none
};

struct Sweep {
    std::vector<Program> programs;
    std::map<std::string, DataSet> data;  // by name
    // Plot statements of a grammar the generator has no role for, and other problems of the
    // generation (each one line); the sweep reports them as faults of its own.
    std::vector<std::string> problems;
};

// The whole sweep, from the grammar descriptions of both procedures (`root`: the source tree).
Sweep generateSweep(const std::string& root);

// A sample of `programs`: for every statement of each procedure, `perStatement` programs
// drawn with `seed`, in the order of the whole sweep.
std::vector<Program> sampleOf(const std::vector<Program>& programs, std::size_t perStatement, std::uint64_t seed);

}  // namespace sweep
