// Named cells and flags: the names a description gives to what its statements store (see
// description.h), gathered per cell space and written as a header of constants.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "description.h"

namespace grammargen {

struct NamedNumber {
    std::string name;
    int number = 0;
    std::string file;  // where the name was first given
    int line = 0;
};

struct CellSpace {
    std::string name;
    std::vector<std::string> statements;  // keywords of its statements, or names of its rules
    int cells = -1;                       // the cell count they open (the largest), -1 unknown
    std::vector<NamedNumber> cellNames;   // sorted by number, then name
    std::vector<NamedNumber> flagNames;   // sorted by number, then name
};

// Gathers the names, walking each statement's body (and the rules it calls, with their
// arguments) in its space. Throws DescriptionError, "file:line: ..." first, on a cell or flag
// stored without a name, a statement that stores into no space, or one name given two numbers.
std::vector<CellSpace> collectNames(const Description& description);

// Writes the header: namespace <ns>::<space>::cell and ::flag, one constant per name.
void emitNames(const std::vector<CellSpace>& spaces, const std::string& ns, const std::string& descriptionName,
               std::ostream& out);

}  // namespace grammargen
