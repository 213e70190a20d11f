// The UNIFORM= step of the QVPLOT run and the axis options written from the shared ranges.
#include "plot/qvplot_axisranges.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "common/bygroup.h"
#include "common/line_statements.h"
#include "host/services.h"
#include "plot/qvplot_cells.h"
#include "common/kx_calls.h"
#include "plot/qvplot_translators.h"

namespace qvplot {

namespace kx = zor::kx;
namespace {

enum Axis { kX = 0, kY = 1, kX2 = 2, kY2 = 3 };

constexpr const char* kAxisNames[] = {"X", "Y", "X2", "Y2"};

constexpr std::string_view kResponseOrder[] = {
    " xaxisopts=(discreteOpts=(sortOrder=_InternalData))", " yaxisopts=(discreteOpts=(sortOrder=_InternalData))",
    " x2axisopts=(discreteOpts=(sortOrder=_InternalData))", " y2axisopts=(discreteOpts=(sortOrder=_InternalData))"};
constexpr std::string_view kLabelFit[] = {" xaxisopts=(labelFitPolicy=Split)", " yaxisopts=(labelFitPolicy=Split)",
                                          " x2axisopts=(labelFitPolicy=Split)", " y2axisopts=(labelFitPolicy=Split)"};
constexpr std::string_view kLinearPrefix[] = {
    " xaxisopts=( type=linear linearopts=(", " yaxisopts=( type=linear linearopts=(",
    " x2axisopts=( type=linear linearopts=(", " y2axisopts=( type=linear linearopts=("};
constexpr std::string_view kDiscretePrefix[] = {
    " xaxisopts=( type=discrete discreteopts=(tickvaluefitpolicy=SplitRotate",
    " yaxisopts=( type=discrete discreteopts=(",
    " x2axisopts=( type=discrete discreteopts=(tickvaluefitpolicy=SplitRotate",
    " y2axisopts=( type=discrete discreteopts=("};

bool byGroups(const Run& run) { return statementFlag(run.procStatement, cells::proc::flag::BY); }

// The axis catOrderAxis names (1 X, 2 Y, 3 X2, 4 Y2), or NULL.
const char* catOrderAxisName(int32_t catOrderAxis) {
    return catOrderAxis >= 1 && catOrderAxis <= 4 ? kAxisNames[catOrderAxis - 1] : nullptr;
}

bool categoryPlots(const StatementCensus& c) { return c.boxPrimary || c.summarisedCategory || c.parmBar; }

void flipFlag(zor::StatementFlags& flags, int n) {
    flags.bytes[n / 8] = static_cast<uint8_t>(flags.bytes[n / 8] ^ (0x80u >> (n % 8)));
}

// A new memory stream made through the root of the system the stream belongs to, open for writing.
KxObject* newStreamBeside(KxObject* stream) {
    return kx::createStream(kx::rootOf(stream));
}

void writeNumber(KxObject* stream, const char* format, double value) {
    // "%f" of the largest double takes 316 characters.
    char buffer[400];
    int32_t n = zor::xpsstr(buffer, static_cast<int32_t>(sizeof buffer), format, value);
    if (n > static_cast<int32_t>(sizeof buffer)) n = static_cast<int32_t>(sizeof buffer);
    kx::write(stream, buffer, n);
}

KxObject*& axisStream(zor::ProcedureState* st, int axis) {
    switch (axis) {
        case kX: return st->axisOptStreamX;
        case kY: return st->axisOptStreamY;
        case kX2: return st->axisOptStreamX2;
        default: return st->axisOptStreamY2;
    }
}

// Appends the per-axis stream to the overlay's axis options and keeps it as the axis's stream.
void publish(zor::ProcedureState* st, int axis, KxObject* stream, KxObject* axisOptionStream) {
    kx::close(stream);
    kx::open(stream, 'I');
    kx::appendStream(stream, axisOptionStream);
    kx::close(stream);
    KxObject*& kept = axisStream(st, axis);
    // The stream an earlier stage kept for this axis is not used again.
    if (kept != nullptr && kept != stream) kx::release(kept);
    kept = stream;
}

void writeView(KxObject* stream, int axis, bool second, int32_t integerResponse) {
    kx::write(stream, kLinearPrefix[axis]);
    if (integerResponse) kx::write(stream, " Integer=true");
    kx::write(stream, second ? " viewmin=__VIEWMIN2__" : " viewmin=__VIEWMIN__");
    kx::write(stream, second ? " viewmax=__VIEWMAX2__))" : " viewmax=__VIEWMAX__))");
}

void writeCategory(KxObject* stream, int axis, int32_t mode) {
    kx::write(stream, kDiscretePrefix[axis]);
    kx::write(stream, " tickValueList=_ticklist_ tickValueListPolicy=Union");
    kx::write(stream, ")");
    if (mode == axismode::kDot) {
        kx::write(stream, " reverse=true");
        kx::write(stream, " griddisplay=on");
    } else if (mode == axismode::kHorizontal) {
        kx::write(stream, " reverse=true");
    }
    kx::write(stream, ")");
}

// Dynamic view ranges and category axes driven by the tick list; false when the axis gets
// nothing in this mode.
bool writeDynamic(KxObject* stream, int axis, int32_t mode, int32_t integerResponse) {
    const bool y = axis == kY || axis == kY2;
    const bool second = axis == kX2 || axis == kY2;
    switch (mode) {
        case axismode::kResponse:
            if (!y) return false;
            writeView(stream, axis, second, integerResponse);
            return true;
        case axismode::kDot:
        case axismode::kHorizontal:
            if (y) {
                writeCategory(stream, axis, mode);
            } else {
                writeView(stream, axis, second, integerResponse);
            }
            return true;
        case axismode::kVertical:
            if (y) {
                writeView(stream, axis, second, integerResponse);
            } else {
                writeCategory(stream, axis, mode);
            }
            return true;
        default:
            return false;
    }
}

void writeLabelFit(zor::ProcedureState* st, AxisStatements* axes, KxObject* out, int axis) {
    const bool colWide = st->maxLabelLenY < st->maxLabelLenX;
    const bool rowWide = st->maxLabelLenX <= st->maxLabelLenY;
    switch (axis) {
        case kX:
            if (st->axisTableColAxis == 1 && colWide) {
                if (axes->x == nullptr) {
                    kx::write(out, kLabelFit[kX]);
                } else if (axes->x2 == nullptr) {
                    kx::write(out, kLabelFit[kX2]);
                }
            }
            break;
        case kY:
            if (st->axisTableRowAxis == 1 && rowWide) {
                if (axes->y == nullptr) {
                    kx::write(out, kLabelFit[kY]);
                } else if (axes->y2 == nullptr) {
                    kx::write(out, kLabelFit[kY2]);
                }
            }
            break;
        case kX2:
            if (st->axisTableColAxis == 2 && colWide && axes->x2 == nullptr) kx::write(out, kLabelFit[kX2]);
            break;
        default:
            if (st->axisTableRowAxis == 2 && rowWide && axes->y2 == nullptr) kx::write(out, kLabelFit[kY2]);
            break;
    }
}

void fillLimit(StatementNode* statement, int k, double value) {
    if (zor::statementCell(statement, k)->kind != zor::OPTION_NOT_GIVEN) return;
    zor::setCellNumber(statement, k, value);
}

void statementPath(StatementNode* statement, zor::ProcedureState* st, KxObject* out, int axis, int32_t mode,
                   int32_t horizontalLinearBox, int32_t axisTableOutside) {
    const bool y = axis == kY || axis == kY2;
    bool toggle;
    if (mode == axismode::kDot && y) {
        zor::setStateFlag(st, cells::axis::flag::GRID);
        toggle = true;
    } else if (mode == axismode::kDot) {
        toggle = horizontalLinearBox == 1;
    } else {
        toggle = horizontalLinearBox == 1 || (mode == axismode::kHorizontal && y);
    }
    if (axisTableOutside) zor::setStateFlag(st, zor::kFlagAxisTableOutside);
    if (toggle)
        parseAxesReversed(statement, st, out, mode);
    else
        parseAxes(statement, st, out, mode);
}

void resetPair(double& minimum, double& maximum) { zor::startRange(minimum, maximum); }

void swapPairs(zor::AxisRanges& r) {
    std::swap(r.xMin, r.yMin);
    std::swap(r.xMax, r.yMax);
    std::swap(r.x2Min, r.y2Min);
    std::swap(r.x2Max, r.y2Max);
}

}  // namespace

int32_t parseAxesReversed(StatementNode* statement, zor::ProcedureState* st, KxObject* axisOptionStream, int32_t mode) {
    const bool reverse = zor::stateFlag(st, cells::axis::flag::REVERSE);
    flipFlag(st->stmtFlags, cells::axis::flag::REVERSE);
    const int32_t status = parseAxes(statement, st, axisOptionStream, mode);
    if (reverse)
        zor::setStateFlag(st, cells::axis::flag::REVERSE);
    else
        zor::clearStateFlag(st, cells::axis::flag::REVERSE);
    return status;
}

UniformPlan planUniformStep(const Run& run) {
    const StatementCensus& c = run.census;
    const zor::ProcedureState& st = run.state;
    UniformPlan plan;
    const bool by = byGroups(run);
    const bool uniformGiven = cellGiven(run.procStatement, cells::proc::cell::UNIFORM);
    const bool responseOrdered = st.catOrder > zor::kCatOrderUnformatted && c.summarisedCategory;
    const bool conflictOnY = c.horizontalChart && (st.catOrderAxis == 2 || st.catOrderAxis == 4);
    const bool conflictOnX = !c.horizontalChart && (st.catOrderAxis == 1 || st.catOrderAxis == 3);

    enum Step { kCodes, kScaleGroup, kScaleOnly, kNoCode, kRange, kGroupOnly, kNoRange, kDone };
    Step step;
    if (by && uniformGiven) {
        step = kCodes;
    } else if (st.uniformGroupMode == 0) {
        plan.skip = true;
        return plan;
    } else {
        step = !by && uniformGiven ? kCodes : kNoCode;
    }

    while (step != kDone) {
        switch (step) {
            case kCodes:
                plan.uniformCode = cellOrdinal(run.procStatement, cells::proc::cell::UNIFORM);
                switch (plan.uniformCode) {
                    case uniform::kGroup:
                        plan.prePassMode = zor::kPrePassClassValues;
                        step = kGroupOnly;
                        break;
                    case uniform::kScale:
                    case uniform::kXScale:
                    case uniform::kYScale:
                        step = kScaleOnly;
                        break;
                    case uniform::kXScaleGroup:
                    case uniform::kYScaleGroup:
                    case uniform::kAll:
                        step = kScaleGroup;
                        break;
                    default:
                        step = kNoRange;
                        break;
                }
                break;
            case kScaleGroup:
                plan.prePassMode = zor::kPrePassClassValues | zor::kPrePassAxisRanges;
                step = kRange;
                if (responseOrdered && conflictOnY) {
                    if (plan.uniformCode == uniform::kAll) {
                        plan.reducedAxis = catOrderAxisName(st.catOrderAxis);
                        plan.uniformCode = uniform::kXScaleGroup;
                    } else if (plan.uniformCode == uniform::kYScaleGroup) {
                        plan.reducedAxis = catOrderAxisName(st.catOrderAxis);
                        plan.prePassMode = zor::kPrePassClassValues;
                        step = kGroupOnly;
                    }
                } else if (responseOrdered && conflictOnX) {
                    if (plan.uniformCode == uniform::kAll) {
                        plan.reducedAxis = catOrderAxisName(st.catOrderAxis);
                        plan.uniformCode = uniform::kYScaleGroup;
                    } else if (plan.uniformCode == uniform::kXScaleGroup) {
                        plan.reducedAxis = catOrderAxisName(st.catOrderAxis);
                        plan.prePassMode = zor::kPrePassClassValues;
                        step = kGroupOnly;
                    }
                }
                break;
            case kScaleOnly:
                step = kRange;
                if (responseOrdered && conflictOnY) {
                    if (plan.uniformCode == uniform::kScale) {
                        plan.reducedAxis = catOrderAxisName(st.catOrderAxis);
                        plan.uniformCode = uniform::kXScale;
                    } else if (plan.uniformCode == uniform::kYScale) {
                        plan.reducedAxis = catOrderAxisName(st.catOrderAxis);
                        step = kNoRange;
                    }
                } else if (responseOrdered && conflictOnX) {
                    if (plan.uniformCode == uniform::kScale) {
                        plan.reducedAxis = catOrderAxisName(st.catOrderAxis);
                        plan.uniformCode = uniform::kYScale;
                    } else if (plan.uniformCode == uniform::kXScale) {
                        plan.reducedAxis = catOrderAxisName(st.catOrderAxis);
                        step = kNoRange;
                    }
                }
                if (step == kRange)
                    plan.prePassMode = st.uniformGroupMode != 0 ? zor::kPrePassClassValues | zor::kPrePassAxisRanges
                                                                : zor::kPrePassAxisRanges;
                break;
            case kNoCode:
                if (c.histogramOrDensity) {
                    plan.prePassMode = zor::kPrePassClassValues | zor::kPrePassAxisRanges;
                    step = kRange;
                } else {
                    plan.prePassMode = zor::kPrePassClassValues;
                    step = kGroupOnly;
                }
                break;
            case kRange:
                if (c.fitSeen || c.histogramOrDensity) {
                    plan.uniformAxisMode = axismode::kResponse;
                } else if (c.dotChart) {
                    plan.uniformAxisMode = axismode::kDot;
                } else if (c.summarisedCategory || c.boxPrimary || c.parmBar) {
                    plan.uniformAxisMode = c.horizontalChart ? axismode::kHorizontal : axismode::kVertical;
                } else {
                    plan.uniformAxisMode = axismode::kNone;
                }
                if (c.boxPrimary) {
                    const int32_t linear = c.horizontalChart ? (c.boxSecondaryAxis ? c.linearTypeY2 : c.linearTypeY)
                                                             : (c.boxSecondaryAxis ? c.linearTypeX2 : c.linearTypeX);
                    if (linear) {
                        plan.uniformAxisMode = axismode::kNone;
                        if (c.horizontalChart) plan.horizontalLinearBox = 1;
                    }
                }
                step = kDone;
                break;
            case kGroupOnly:
                step = kNoRange;
                break;
            case kNoRange:
                plan.uniformAxisMode = axismode::kNone;
                step = kDone;
                break;
            case kDone:
                break;
        }
    }
    if (categoryPlots(c)) {
        const int32_t u = plan.uniformCode;
        plan.clearCategories = u == uniform::kGroup ||
                               (!c.horizontalChart && (u == uniform::kYScale || u == uniform::kYScaleGroup)) ||
                               (c.horizontalChart && (u == uniform::kXScale || u == uniform::kXScaleGroup));
    }
    return plan;
}

bool runUniformStep(Run& run) {
    UniformPlan plan = planUniformStep(run);
    if (plan.skip) return true;
    StatementCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    if (plan.reducedAxis != nullptr)
        zor::xpmlog(854, 85, static_cast<int32_t>(std::strlen(plan.reducedAxis)), plan.reducedAxis);
    c.uniformCode = plan.uniformCode;
    c.uniformAxisMode = plan.uniformAxisMode;
    if (plan.prePassMode != 0) zor::process_bygroup(run.kxRoot, &st, &run.ranges, plan.prePassMode);
    if (plan.clearCategories) {
        if (st.catValuesNum != nullptr) kx::clear(st.catValuesNum);
        if (st.catValuesChar != nullptr) kx::clear(st.catValuesChar);
    }
    if (c.uniformScaling) {
        zor::AxisRanges& r = run.ranges;
        if (c.summarisedCategory) {
            resetPair(r.xMin, r.xMax);
            resetPair(r.yMin, r.yMax);
            resetPair(r.x2Min, r.x2Max);
            resetPair(r.y2Min, r.y2Max);
        } else if (c.parmBar || c.boxPrimary) {
            if (c.horizontalChart) {
                swapPairs(r);
            } else {
                resetPair(r.xMin, r.xMax);
                resetPair(r.x2Min, r.x2Max);
            }
        }
        if (plan.uniformCode == uniform::kXScale || plan.uniformCode == uniform::kXScaleGroup) {
            resetPair(r.yMin, r.yMax);
            resetPair(r.y2Min, r.y2Max);
        } else if (plan.uniformCode == uniform::kYScale || plan.uniformCode == uniform::kYScaleGroup) {
            resetPair(r.xMin, r.xMax);
            resetPair(r.x2Min, r.x2Max);
        }
        // A view range written here as numbers holds the NOCLIP reference values too (the
        // dynamic view ranges take them in after the statistics).
        evalRefValues(&st, &r);
        setAxisRanges(&st, &r, &run.axes, run.streams.axisOptionStream, plan.uniformAxisMode, c.integerResponse,
                      plan.horizontalLinearBox, c.axisTableOutside);
    }
    return true;
}

void setAxisRanges(zor::ProcedureState* state, zor::AxisRanges* ranges, AxisStatements* axes,
                   KxObject* axisOptionStream, int32_t uniformAxisMode, int32_t integerResponse,
                   int32_t horizontalLinearBox, int32_t axisTableOutside) {
    zor::ProcedureState* st = state;
    if (st->catOrder > zor::kCatOrderUnformatted && st->catOrderAxis >= 1 && st->catOrderAxis <= 4)
        kx::write(axisOptionStream, kResponseOrder[st->catOrderAxis - 1]);

    StatementNode* statements[] = {axes->x, axes->y, axes->x2, axes->y2};
    double* pairs[][2] = {{&ranges->xMin, &ranges->xMax},
                          {&ranges->yMin, &ranges->yMax},
                          {&ranges->x2Min, &ranges->x2Max},
                          {&ranges->y2Min, &ranges->y2Max}};
    for (int axis = kX; axis <= kY2; ++axis) {
        StatementNode* s = statements[axis];
        const double lo = *pairs[axis][0];
        const double hi = *pairs[axis][1];
        if (s != nullptr) st->stmtFlags = s->flags;
        if (axisTableOutside == 0) writeLabelFit(st, axes, axisOptionStream, axis);

        const bool noRange = lo == zor::kRangeStartMin;
        if (s != nullptr) {
            if (!noRange) {
                fillLimit(s, cells::axis::cell::MIN, lo);
                fillLimit(s, cells::axis::cell::MAX, hi);
            }
            statementPath(s, st, axisOptionStream, axis, uniformAxisMode, horizontalLinearBox, axisTableOutside);
            continue;
        }
        if (noRange && uniformAxisMode == axismode::kNone) continue;
        KxObject* stream = newStreamBeside(axisOptionStream);
        if (stream == nullptr) continue;
        if (!noRange && uniformAxisMode == axismode::kNone) {
            kx::write(stream, kLinearPrefix[axis]);
            kx::write(stream, " viewmin=");
            writeNumber(stream, "%f", lo);
            kx::write(stream, " viewmax=");
            writeNumber(stream, "%f", hi);
            kx::write(stream, "))");
            publish(st, axis, stream, axisOptionStream);
        } else if (writeDynamic(stream, axis, uniformAxisMode, integerResponse)) {
            publish(st, axis, stream, axisOptionStream);
        } else {
            kx::release(stream);
        }
    }
}

void evalRefValues(zor::ProcedureState* state, zor::AxisRanges* ranges) { zor::widenByRefValues(state, ranges); }

}  // namespace qvplot
