// How the statement parser reaches data sets: opening a named data set (with the options
// written in parentheses after its name), its variables, the default data set of a step, and
// BY processing. The data layer implements it; tests use a fake.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zor/forward.h"

namespace minihost {

// Data-set options read from "name(...)": MAXROWS=n, SKIPROWS=n, KEEP=names, DROP=names.
struct DataSetOptions {
    std::optional<int64_t> maxRows;
    std::optional<int64_t> skipRows;
    std::vector<std::string> keep;
    std::vector<std::string> drop;
};
// What follows "The data-set option X is not supported." (990/5) for an option named `name`:
// the supported option spelt closest to it, else the list of them. Said by the parser, which
// checks the options written after a data set's name, and by the data room, which reads them.
std::string dataSetOptionHint(std::string_view name);

// A data set not in BY order: the first variable out of order and the observation (1-based).
// Or, with `reason` set, BY processing that could not be defined at all because the BY
// variables' values could not be read (the data set's file changed since it was read): the
// data set's name and the reason, for 990/4.
struct ByOrderError {
    std::string variable;
    int64_t observation = 0;
    std::string dataSet;
    std::string reason;
};

class ParserDataAccess {
public:
    virtual ~ParserDataAccess() = default;

    // Opens the data set for reading. name: "member" or "library.member" as written (quotes
    // removed). On failure returns nullptr and sets error to the reason (file and line if any).
    virtual zor::DataSet* openDataSet(const std::string& name, const DataSetOptions& options,
                                      std::string& error) = 0;
    // The data set a step without DATA= reads: the last DATA= of an earlier step, or the
    // LAST= option. nullptr when there is none (or it cannot be opened; error then says why).
    virtual zor::DataSet* defaultDataSet(std::string& error) = 0;

    // Variables of an open data set, numbered from 1 in data-set order.
    virtual int variableCount(zor::DataSet* ds) = 0;
    virtual std::string variableName(zor::DataSet* ds, int number) = 0;
    virtual bool variableIsNumeric(zor::DataSet* ds, int number) = 0;
    // The data set's name as messages show it ("LIB.MEMBER"); "" when not known.
    virtual std::string dataSetName(zor::DataSet* ds) {
        (void)ds;
        return {};
    }
    // Number of the variable with this name (case-blind), 0 when there is none.
    virtual int findVariable(zor::DataSet* ds, const std::string& name) = 0;

    // Defines BY processing on the data set: signed variable numbers (negative = descending).
    // Unless notSorted, checks that the observations are in that order; the first violation
    // comes back (and BY processing is still defined). BY processing that cannot be defined
    // comes back with its reason (and none is defined).
    virtual std::optional<ByOrderError> defineByGroups(zor::DataSet* ds, const std::vector<int32_t>& variables,
                                                       bool notSorted) = 0;

    // The step's input data set (its DATA=) was opened: it becomes the default of later steps.
    virtual void noteStepInput(zor::DataSet* ds) { (void)ds; }
};

// The data access the parser uses (nullptr: no data sets; every data-set name is "not found").
void setParserDataAccess(ParserDataAccess* access);
ParserDataAccess* parserDataAccess();

}  // namespace minihost
