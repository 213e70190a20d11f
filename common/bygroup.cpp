// The BY-group pre-pass.
#include "common/bygroup.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/category_sections.h"
#include "common/computed_readback.h"
#include "common/panel_rows.h"
#include "common/kx_calls.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {
namespace {

// Reads the input data set once, across its BY groups, to collect axis ranges, distinct category
// values, distinct formatted class values and the counts of groups and observations. The setup
// steps of PrePass ask the data object for the address of each variable's value and size one
// shared text buffer; readAll then delivers row after row and the collectors read through those
// addresses. Results go into the caller's AxisRanges and ProcedureState. A failed call throws
// PassFailed, which process_bygroup catches before it lets cleanUp rewind the data set.
constexpr int32_t kBufferFlags = 0x2000;
constexpr int kUsageAxisByte = 2;  // byte of the ColumnUsage record holding the axis-role bits
constexpr int kUsageFilterByte = 3;  // byte holding the row filters of histograms and density plots
constexpr uint8_t kRoleX = 0x08;
constexpr uint8_t kRoleY = 0x04;
constexpr uint8_t kRoleX2 = 0x20;
constexpr uint8_t kRoleY2 = 0x10;

// A method call that failed (negative status) ends the pass; the status travels as the throw.
struct PassFailed {
    int32_t status;
};
// Statuses of zero and above pass through unchanged, so a caller such as usageOf can still tell
// kStatusOk from a milder outcome.
int32_t check(int32_t status) {
    if (status < 0) throw PassFailed{status};
    return status;
}

KxObject* createCollection(KxObject* root, std::string_view className) {
    int32_t status = 0;
    KxObject* made = kx::create(root, "collection", className, &status);
    check(status);
    return made;
}

int32_t elementCount(KxObject* collection) {
    int32_t status = 0;
    const int32_t count = kx::elementCount(collection, &status);
    check(status);
    return count;
}

// The caller has to release the iterator, on the normal path as well as when a check throws inside
// its loop.
KxObject* iteratorOf(KxObject* collection) {
    MethodArg cells[] = {argObjectOut(0)};
    check(kxCall(collection, M_iterator, cells));
    return cellObject(cells[0]);
}

// The attribute to read is the caller's choice: setUpRanges walks the keys of columnUsage,
// setUpClasses the values of uniformClassVars.
TextHandle currentHandle(KxObject* iterator, uint16_t which) {
    MethodArg cells[] = {argHandleOut(which)};
    check(kxGetAttributes(iterator, cells));
    return cellHandle(cells[0]);
}

// Adds the value unless the list already holds it.
void addIfAbsent(KxObject* list, const MethodArg& value) {
    MethodArg contains[] = {value, argIntOut(0)};
    check(kxCall(list, M_containsKey, contains));
    if (cellInt(contains[1]) != 0) return;
    MethodArg add[] = {value};
    check(kxCall(list, M_add, add));
}

// The test and the add are separate here because collectCategory tests one list and then adds to
// two; addIfAbsent covers the case of a single list.
bool listHolds(KxObject* list, const MethodArg& value) {
    MethodArg contains[] = {value, argIntOut(0)};
    check(kxCall(list, M_containsKey, contains));
    return cellInt(contains[1]) != 0;
}

void addValue(KxObject* list, const MethodArg& value) {
    MethodArg add[] = {value};
    check(kxCall(list, M_add, add));
}

double doubleAt(const void* address) {
    double value;
    // Copying the bytes asks nothing of the address's alignment, which a direct read through a
    // double pointer would.
    std::memcpy(&value, address, sizeof value);
    return value;
}

// A value type other than these two is handled as numeric and read through doubleAt.
bool isText(int32_t valueType) { return valueType == kColumnCharacter || valueType == 6; }

// The format named by the handle's characters, or by the given literal.
HostFormat* lookUpFormat(KxObject* stringManager, TextHandle name, FormatInfo* info) {
    const char* text = nullptr;
    int32_t length = 0;
    qmtgstr(stringManager, name, &text, &length);
    HostFormat* format = nullptr;
    xfrname(controlBlock()->task->sessionEnv, text, length, kFormatLookup, info, &format);
    return format;
}
HostFormat* lookUpFormat(std::string_view name, FormatInfo* info) {
    HostFormat* format = nullptr;
    xfrname(controlBlock()->task->sessionEnv, name.data(), static_cast<int32_t>(name.size()), kFormatLookup, info,
            &format);
    return format;
}

// One numeric role variable: its value in the current row, the pairs it widens and the rows it
// leaves out of the ranges and the count.
struct RangeColumn {
    // Taken once during setup and read again for each row; a null address makes the row steps pass
    // over the column.
    const void* valueAddress;
    uint8_t roles;
    uint8_t filter;
};

// One uniform class column and the list of its distinct formatted values.
struct ClassColumn {
    ClassColumnInfo info;
    // The same list that setUpClasses adds to uniformClassValues under the variable's name.
    KxObject* values;
};

void widen(double value, double& minimum, double& maximum) {
    // Two separate tests, because the first value may have to set both ends: a pair starting at 10
    // and -10 becomes 3 and 3 after the value 3. An else would leave the maximum behind.
    if (value < minimum) minimum = value;
    if (value > maximum) maximum = value;
}

// Used for a single pass: run does the work and may throw at any checked call, then cleanUp must
// follow whatever the outcome.
class PrePass {
public:
    PrePass(KxObject* root, ProcedureState* state, AxisRanges* ranges, int32_t mode)
        : root_(root), st_(state), ranges_(ranges), mode_(mode) {}

    void run() {
        ranges_->byGroupCount = 0;
        if (mode_ & kPrePassAxisRanges) setUpRanges();
        // The category is collected whenever the state names one, whatever the mode bits; ranges
        // and class values each need their own bit.
        if (st_->catVarNum != 0 || st_->catVarNumParm != 0) setUpCategory();
        if ((mode_ & kPrePassClassValues) && elementCount(st_->uniformClassVars) > 0) setUpClasses();
        // Must follow the category and class setup, since both may raise bufferSize_. A category
        // needing 12 characters and a class column needing 20 give one buffer of 20.
        setUpBuffer();
        readAll();
    }

    // Always run, also after a failure.
    void cleanUp() {
        if (st_->inputDataSet != nullptr) xbyrwnd(st_->inputDataSet, kRewindFirstGroup);
        if (formattedValues_ != nullptr) {
            // The status is not checked on purpose of control flow: cleanUp runs outside the try
            // block of process_bygroup, so a PassFailed thrown here would escape to the caller.
            kxCall(formattedValues_, M_clear);
            kxRelease(formattedValues_);
            formattedValues_ = nullptr;
        }
    }

private:
    void setUpRanges() {
        const int32_t n = elementCount(st_->columnUsage);
        // With no usage records the column list stays empty; each row then passes rowUsed and
        // counts as one observation.
        if (n > 0) {
            KxObject* iterator = iteratorOf(st_->columnUsage);
            try {
                for (int32_t i = 0; i < n; ++i) {
                    TextHandle name = currentHandle(iterator, A_currentKey);
                    MethodArg column[] = {argHandle(A_columnName, name), argAddressOut(A_valueAddress)};
                    check(kxCall(st_->dataObject, M_getColumn, column));
                    const ColumnUsageBytes usage = usageOf(name);
                    rangeColumns_.push_back({cellAddress(column[1]), usage.roles, usage.filter});
                    kxCall(iterator, M_next);
                }
            } catch (const PassFailed&) {
                // The iterator is released before the failure travels on, as nothing further up
                // knows about it.
                kxRelease(iterator);
                throw;
            }
            kxRelease(iterator);
        }
        // When stackedBarParm is set, the pairs keep the values they hold on entry, and the rows
        // can only widen them further.
        if (st_->stackedBarParm == 0) {
            startRange(ranges_->xMin, ranges_->xMax);
            startRange(ranges_->yMin, ranges_->yMax);
            startRange(ranges_->x2Min, ranges_->x2Max);
            startRange(ranges_->y2Min, ranges_->y2Max);
        }
    }

    // The axis-role bits and row filters of the variable's ColumnUsage record (0 when it has none).
    struct ColumnUsageBytes {
        uint8_t roles = 0, filter = 0;
    };
    ColumnUsageBytes usageOf(TextHandle name) {
        MethodArg cells[] = {argHandle(0, name), argText(0, nullptr, 0)};
        ColumnUsageBytes usage;
        // No record, or a null one, leaves both bytes 0, so the column widens nothing and filters
        // nothing. A short record gives what it has: with 3 bytes the roles are read and the
        // filter stays 0.
        if (check(kxCall(st_->columnUsage, M_get, cells)) != kStatusOk || cellText(cells[1]) == nullptr) return usage;
        if (cellCount(cells[1]) > kUsageAxisByte) usage.roles = static_cast<uint8_t>(cellText(cells[1])[kUsageAxisByte]);
        if (cellCount(cells[1]) > kUsageFilterByte) usage.filter = static_cast<uint8_t>(cellText(cells[1])[kUsageFilterByte]);
        return usage;
    }

    void setUpCategory() {
        MethodArg column[] = {argHandle(A_columnName, st_->catVarName), argIntOut(A_valueType),
                              argAddressOut(A_valueAddress), argIntOut(A_textLength), argHandleOut(A_formatName),
                              argIntOut(A_formatDecimals), argIntOut(A_formatWidth)};
        check(kxCall(st_->dataObject, M_getColumn, column));
        catType_ = cellInt(column[1]);
        catAddress_ = cellAddress(column[2]);
        catLength_ = cellInt(column[3]);
        st_->catFormatDecimals = cellInt(column[5]);
        st_->catFormatWidth = cellInt(column[6]);
        if (TextHandle formatName = cellHandle(column[4]); formatName != nullptr) {
            FormatInfo info{};
            st_->catFormat = lookUpFormat(st_->stringManager, formatName, &info);
            // A width or decimal count of zero or less counts as not given and takes the format's
            // default: width 0 with a default of 8 becomes 8.
            if (st_->catFormatWidth <= 0) st_->catFormatWidth = info.defaultWidth;
            if (st_->catFormatDecimals <= 0) st_->catFormatDecimals = info.defaultDecimals;
            // Created only for a category with a format name; collectCategory takes its presence
            // as the sign to compare formatted text.
            formattedValues_ = createCollection(root_, "list");
        }
        if (isText(catType_)) {
            st_->catValuesChar = createCollection(root_, "list");
            // catList_ points at whichever of the state's two lists fits the type, so the
            // collecting code can add without asking again which one it is.
            catList_ = st_->catValuesChar;
        } else {
            st_->catValuesNum = createCollection(root_, "list");
            catList_ = st_->catValuesNum;
        }
        bufferSize_ = max(bufferSize_, max(st_->catFormatWidth, catLength_));
    }

    void setUpClasses() {
        st_->uniformClassValues = createCollection(root_, "associativearray");
        const int32_t n = elementCount(st_->uniformClassVars);
        KxObject* iterator = iteratorOf(st_->uniformClassVars);
        try {
            for (int32_t i = 0; i < n; ++i) {
                TextHandle name = currentHandle(iterator, A_currentValue);
                KxObject* values = createCollection(root_, "list");
                MethodArg add[] = {argHandle(0, name), argObject(0, values)};
                check(kxCall(st_->uniformClassValues, M_add, add));

                MethodArg column[] = {argHandle(A_columnName, name), argAddressOut(A_valueAddress),
                                      argIntOut(A_valueType), argIntOut(A_textLength), argHandleOut(A_formatName),
                                      argIntOut(A_formatDecimals), argIntOut(A_formatWidth)};
                check(kxCall(st_->dataObject, M_getColumn, column));
                ClassColumnInfo info{};
                info.valueAddress = cellAddress(column[1]);
                info.valueType = cellInt(column[2]);
                info.length = cellInt(column[3]);
                FormatInfo formatInfo{};
                TextHandle formatName = cellHandle(column[4]);
                // Three cases: a named format brings its own width or default; plain text uses "$"
                // at the column's length, so 12 characters give width 12; a plain number uses BEST
                // at width 6.
                if (formatName != nullptr) {
                    info.width = cellInt(column[6]);
                    info.format = lookUpFormat(st_->stringManager, formatName, &formatInfo);
                    if (info.width <= 0) info.width = formatInfo.defaultWidth;
                } else if (isText(info.valueType)) {
                    info.format = lookUpFormat("$", &formatInfo);
                    info.width = info.length > 0 ? info.length : formatInfo.defaultWidth;
                } else {
                    info.format = lookUpFormat("BEST", &formatInfo);
                    info.width = 6;
                }
                info.decimals = cellInt(column[5]);
                // Only -1 is replaced, so a class format with 0 decimals keeps 0. The category
                // setup differs: there 0 also takes the default.
                if (info.decimals == -1) info.decimals = formatInfo.defaultDecimals;
                classColumns_.push_back({info, values});
                bufferSize_ = max(bufferSize_, max(info.length, info.width));
                // Overwritten on each turn, so after the loop it describes the last class variable
                // alone. collectClasses consults it before taking missingText, whichever column it
                // is working on.
                lastClassFormatted_ = formatName != nullptr;
                kxCall(iterator, M_next);
            }
        } catch (const PassFailed&) {
            kxRelease(iterator);
            throw;
        }
        kxRelease(iterator);
    }

    void setUpBuffer() {
        // With nothing to format there is no buffer; the collectors test buffer_ for null before
        // they write to it.
        if (bufferSize_ <= 0 || st_->dataObject == nullptr) return;
        buffer_ = static_cast<char*>(vmalcp_handler(st_->dataObject->kxPool, bufferSize_, kBufferFlags));
        // The buffer has to be blank before each use: collectCategory measures over bufferSize_,
        // not just the format's width, so leftovers of a longer value would be taken as part of a
        // shorter one.
        if (buffer_ != nullptr) std::memset(buffer_, ' ', static_cast<size_t>(bufferSize_));
    }

    void readAll() {
        DataSet* ds = st_->inputDataSet;
        ranges_->observationCount = 0;
        xbyrwnd(ds, kRewindFirstGroup);
        // Without a first group the pass ends here with both counts at 0.
        if (xbynext(ds, 0) == 0) return;
        ReadHolder holder{};
        holder.dataSet = ds;
        // A row in no panel counts for nothing: no range, category, class value or count.
        const PanelRows panelRows(st_, st_->dataObject);
        do {
            for (;;) {
                const int32_t status = xybyget(&holder);
                // A nonzero status ends the group unless xofprc answers 1; in that case the row is
                // processed like any other.
                if (status != 0 && xofprc(&holder, status) != 1) break;
                // Has to come before the tests and collectors below, which read the current row
                // through the addresses found during setup.
                deliverRow(st_->varGetHandle);
                if (!panelRows.holds()) continue;
                // A row a histogram or density plot leaves out (by its FREQ= or WEIGHT=) neither
                // counts nor widens: the shared bins hold only the rows the plot uses.
                const bool used = rowUsed();
                if (used) ranges_->observationCount += valuesInRow();
                // Categories and class values are taken even from rows where used is false; only
                // the count and the ranges depend on it.
                if (catList_ != nullptr && catAddress_ != nullptr) collectCategory();
                if ((mode_ & kPrePassClassValues) && !classColumns_.empty()) collectClasses();
                if ((mode_ & kPrePassAxisRanges) && used) widenRanges();
            }
            // A group counts once its rows are read, even if no row of it lies in a panel.
            ranges_->byGroupCount += 1;
        } while (xbynext(ds, 0) != 0);
    }

    void collectCategory() {
        const bool formatted = formattedValues_ != nullptr && st_->catFormat != nullptr && buffer_ != nullptr;
        if (isText(catType_)) {
            const char* value = static_cast<const char*>(catAddress_);
            if (formatted) {
                xfxpc(value, catLength_, st_->catFormat, buffer_, st_->catFormatWidth);
                const int32_t t = wzstrip(buffer_, bufferSize_);
                // Categories are distinct by their formatted text, and the first raw value with
                // that text stands for the rest. If a format shows both 1.2 and 1.4 as "1", only
                // 1.2 enters catList_.
                if (!listHolds(formattedValues_, argText(0, buffer_, t))) {
                    addValue(formattedValues_, argText(0, buffer_, t));
                    addValue(catList_, argText(0, value, catLength_));
                }
                // Clearing the t characters just measured is enough to make the buffer blank
                // again. The guard keeps a negative t from turning into a huge size.
                std::memset(buffer_, ' ', static_cast<size_t>(t > 0 ? t : 0));
            } else {
                const int32_t t = wzstrip(value, catLength_);
                // An entirely blank value is added at its full length, so it stays a category of
                // blanks and does not become empty text.
                addIfAbsent(catList_, argText(0, value, t > 0 ? t : catLength_));
            }
            return;
        }
        // There is no test for missing here: a missing number goes through the same steps as any
        // other value.
        const double value = doubleAt(catAddress_);
        if (formatted) {
            xfxpn(st_->catFormatWidth, st_->catFormatDecimals, st_->catFormat, buffer_, value);
            const int32_t t = wzstrip(buffer_, bufferSize_);
            if (!listHolds(formattedValues_, argText(0, buffer_, t))) {
                addValue(formattedValues_, argText(0, buffer_, t));
                addValue(catList_, argDouble(0, value));
            }
            std::memset(buffer_, ' ', static_cast<size_t>(t > 0 ? t : 0));
        } else {
            addIfAbsent(catList_, argDouble(0, value));
        }
    }

    // Formats the current value of the column into the buffer (exactly its width characters).
    void format(const ClassColumnInfo& c) {
        // The caller must make sure that the buffer exists and holds the column's width;
        // collectClasses does so through its fits test.
        if (isText(c.valueType)) {
            xfxpc(static_cast<const char*>(c.valueAddress), c.length, c.format, buffer_, c.width);
        } else {
            xfxpn(c.width, c.decimals, c.format, buffer_, doubleAt(c.valueAddress));
        }
    }

    void collectClasses() {
        for (const ClassColumn& column : classColumns_) {
            const ClassColumnInfo& c = column.info;
            // A column whose format could not be found is passed over, and its list stays empty.
            if (c.format == nullptr) continue;
            // The formatted value fills exactly `width` characters of the buffer; a width the
            // buffer cannot hold is not formatted.
            const bool fits = buffer_ != nullptr && c.width > 0 && c.width <= bufferSize_;
            const bool text = isText(c.valueType);
            // Text with a positive length is formatted even when blank, while a number must not be
            // missing. What fails this test is recorded below as a single blank.
            if (fits && ((text && c.length > 0) || (!text && wzmis(doubleAt(c.valueAddress)) == 0))) {
                format(c);
                addIfAbsent(column.values, argText(0, buffer_, c.width));
                std::memset(buffer_, ' ', static_cast<size_t>(c.width));
                continue;
            }
            addIfAbsent(column.values, argText(0, " ", 1));
            // missingText is set once, by the first suitable value; after that, or when the width
            // does not fit, the blank just added is enough.
            if (st_->missingText != nullptr || !lastClassFormatted_ || !fits) continue;
            format(c);
            bool take;
            if (text) {
                take = wzstrip(buffer_, c.width) > 0;
            } else {
                int32_t trimmed = 0;
                wzstjls(buffer_, c.width, 'l', &trimmed, nullptr);
                // A lone period is how a missing number normally prints, so it is not worth
                // keeping. Any other text comes from the format itself and becomes missingText.
                take = !(trimmed == 1 && buffer_[0] == '.');
            }
            if (take) st_->missingText = qmttxt(buffer_, c.width);
            std::memset(buffer_, ' ', static_cast<size_t>(c.width));
        }
    }

    bool rowUsed() const {
        for (const RangeColumn& column : rangeColumns_) {
            if (column.filter == 0 || column.valueAddress == nullptr) continue;
            const double value = doubleAt(column.valueAddress);
            const bool missing = wzmis(value) != 0;
            // A FREQ= of 0.5 leaves the row out and 1 keeps it. For WEIGHT= below, 0.5 is kept and
            // 0 is not. One failing column is enough to drop the row.
            if ((column.filter & kUsageFreqFilter) && (missing || value < 1)) return false;
            if ((column.filter & kUsageWeightFilter) && (missing || !(value > 0))) return false;
        }
        return true;
    }

    // The values a used row gives the histogram bin rule: none when it has no X value (of the
    // columns on the X axis, where there are any), else as many as its FREQ= counts it (its
    // value's whole part), or one.
    double valuesInRow() const {
        bool anyX = false, valueX = false;
        double count = 1;
        for (const RangeColumn& column : rangeColumns_) {
            if (column.valueAddress == nullptr) continue;
            const double value = doubleAt(column.valueAddress);
            if (column.roles & kRoleX) {
                anyX = true;
                // One column with a value on the X axis is enough, so a row is counted as 0 only
                // if its X columns are all missing.
                valueX = valueX || wzmis(value) == 0;
            }
            // rowUsed has already turned away missing values and values below 1, so the factor is
            // at least 1. A FREQ= of 2.9 counts 2, and columns with 2 and 3 multiply to 6.
            if (column.filter & kUsageFreqFilter) count *= std::trunc(value);
        }
        return anyX && !valueX ? 0 : count;
    }

    void widenRanges() {
        for (const RangeColumn& column : rangeColumns_) {
            if (column.valueAddress == nullptr) continue;
            const double value = doubleAt(column.valueAddress);
            if (wzmis(value) != 0) continue;
            // The roles are independent bits, so one column can widen several pairs: 0x0C, which
            // is kRoleX with kRoleY, widens both X and Y.
            if (column.roles & kRoleX) widen(value, ranges_->xMin, ranges_->xMax);
            if (column.roles & kRoleX2) widen(value, ranges_->x2Min, ranges_->x2Max);
            if (column.roles & kRoleY) widen(value, ranges_->yMin, ranges_->yMax);
            if (column.roles & kRoleY2) widen(value, ranges_->y2Min, ranges_->y2Max);
        }
    }

    KxObject* root_;
    ProcedureState* st_;
    AxisRanges* ranges_;
    int32_t mode_;

    std::vector<RangeColumn> rangeColumns_;
    int32_t catType_ = 0;
    void* catAddress_ = nullptr;
    int32_t catLength_ = 0;
    KxObject* catList_ = nullptr;
    // Belongs to the pass and is released by cleanUp; the lists of raw values stay in the state as
    // results.
    KxObject* formattedValues_ = nullptr;
    std::vector<ClassColumn> classColumns_;
    bool lastClassFormatted_ = false;
    char* buffer_ = nullptr;
    // The largest length or width seen during setup, fixed once buffer_ is allocated.
    int32_t bufferSize_ = 0;
};

}  // namespace

// A null state or ranges makes the call do nothing. A failure is not reported either, so the
// caller may be left with partial ranges, lists and counts and cannot tell from the call itself.
void process_bygroup(KxObject* kxRoot, ProcedureState* state, AxisRanges* ranges, int32_t mode) {
    if (state == nullptr || ranges == nullptr) return;
    PrePass pass(kxRoot, state, ranges, mode);
    try {
        pass.run();
    } catch (const PassFailed&) {
        // The pass ends at the failing call; what was collected so far stays.
    }
    pass.cleanUp();
}

}  // namespace zor
