// The statement parser's view of the data sets (ParserDataAccess) over the data layer.
#include "minihost/data/parser_access.h"

#include <cerrno>
#include <new>
#include <system_error>

#include "minihost/data/data_sets.h"
#include "minihost/parser/data_access.h"
#include "minihost/supervisor/files.h"
#include "minihost/supervisor/host.h"

namespace minihost::data {
namespace {

// The reason of a data-layer error, as the parser's 990/4 message shows it.
std::string reasonOf(const DataError& e) {
    // Yields an empty string when the error has fewer inserts or the one at i is a number, so
    // wording a reason does not depend on the insert's kind.
    auto text = [&](size_t i) {
        const auto* s = i < e.inserts().size() ? std::get_if<std::string>(&e.inserts()[i]) : nullptr;
        return s ? *s : std::string();
    };
    switch (e.number()) {
    // failDataSet puts what failed first and why second; only the why is taken, so inserts {sales,
    // not found} give "not found".
    case 4: return text(1);
    case 3: return "variable " + text(0) + " not found";
    case 5: return "data-set option " + text(0) + " is not supported";
    // Other numbers fall back to the text DataError builds for itself, the message id followed by
    // its inserts, as in "990/8 age 12".
    default: return e.what();
    }
}

std::string joinWords(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

class DataLayerAccess final : public ParserDataAccess {
public:
    // Returns null with the reason in error when a list does not parse or the open throws. The
    // specific handlers must stand before the one for std::exception, which would otherwise take
    // their errors and lose the reason.
    zor::DataSet* openDataSet(const std::string& name, const minihost::DataSetOptions& given, std::string& error) override {
        try {
            DataSetOptions options;
            options.maxRows = given.maxRows;
            options.skipRows = given.skipRows.value_or(0);
            if (!given.keep.empty() && !readList(given.keep, "KEEP", options.keep, error)) return nullptr;
            options.hasKeep = !given.keep.empty();
            if (!given.drop.empty() && !readList(given.drop, "DROP", options.drop, error)) return nullptr;
            return data::openDataSet(name, options);
        } catch (const DataError& e) {
            error = reasonOf(e);
        } catch (const std::bad_alloc&) {
            // A null result alone would look like an ordinary failed open, so the step is marked
            // as well.
            markStepOutOfMemory();
            error = files::reasonText(ENOMEM);  // in words, never the library's name of the failure
        } catch (const std::system_error& e) {
            error = files::reasonText(e.code().value());
        } catch (const std::exception&) {
            error = "it cannot be read";
        }
        return nullptr;
    }

    // Keeps the name, not the handle, so defaultDataSet can open the data set again later.
    void noteStepInput(zor::DataSet* ds) override {
        if (OpenDataSet* d = findOpen(ds)) setLastDataSet(d->name());
    }

    zor::DataSet* defaultDataSet(std::string& error) override {
        auto last = lastDataSet();
        if (!last) return nullptr;  // error left empty: no earlier data set
        // Opens with empty options, so row limits, KEEP and DROP of the earlier step do not carry
        // over.
        return openDataSet(*last, {}, error);
    }

    int variableCount(zor::DataSet* ds) override {
        OpenDataSet* d = findOpen(ds);
        return d ? d->variableCount() : 0;
    }

    std::string variableName(zor::DataSet* ds, int number) override {
        OpenDataSet* d = findOpen(ds);
        // Variable numbers start at 1: with three variables, 0 and 4 both give an empty name and
        // columnInfo is not asked.
        if (!d || number < 1 || number > d->variableCount()) return {};
        return d->columnInfo(number).name;
    }

    bool variableIsNumeric(zor::DataSet* ds, int number) override {
        OpenDataSet* d = findOpen(ds);
        return d && number >= 1 && number <= d->variableCount() && d->columnInfo(number).numeric();
    }

    std::string dataSetName(zor::DataSet* ds) override {
        OpenDataSet* d = findOpen(ds);
        return d ? d->name() : std::string();
    }

    // 0 stands for an unknown name and for a data set that is not open.
    int findVariable(zor::DataSet* ds, const std::string& name) override {
        OpenDataSet* d = findOpen(ds);
        return d ? d->findVariable(name) : 0;
    }

    // The result has three forms: nothing when the groups are defined (or the data set is not
    // open), a reason when the keys cannot be read, or a variable and observation when the order
    // is wrong.
    std::optional<ByOrderError> defineByGroups(zor::DataSet* ds, const std::vector<int32_t>& variables,
                                               bool notSorted) override {
        OpenDataSet* d = findOpen(ds);
        if (!d) return std::nullopt;
        try {
            d->defineBy(variables, notSorted, /*checkOrder=*/true);
        } catch (const DataError& e) {
            if (e.number() != 8) {
                // The BY variables cannot be read: the step reads no groups at all.
                ByOrderError failed;
                failed.dataSet = d->name();
                failed.reason = reasonOf(e);
                return failed;
            }
            // BY processing stays defined; the caller reports the order.
            d->defineBy(variables, notSorted, /*checkOrder=*/false);
            // Error 8 must carry the variable's name as a string and then the observation as
            // int64_t; std::get throws on another type.
            ByOrderError order;
            order.variable = std::get<std::string>(e.inserts().at(0));
            order.observation = std::get<int64_t>(e.inserts().at(1));
            return order;
        }
        return std::nullopt;
    }

private:
    static bool readList(const std::vector<std::string>& words, const char* option, std::vector<VarListItem>& out,
                         std::string& error) {
        auto items = parseVariableList(joinWords(words));
        if (!items) {
            error = std::string(option) + "=" + joinWords(words) + " is not a variable list";
            return false;
        }
        // Replaced only after a good parse, so a bad list leaves the caller's options as they
        // were.
        out = std::move(*items);
        return true;
    }
};

}  // namespace

void installParserDataAccess() {
    // Static because the registered pointer must outlive this call. Calling again registers the
    // same object, which has no fields to carry over between runs.
    static DataLayerAccess access;
    setParserDataAccess(&access);
}

}  // namespace minihost::data
