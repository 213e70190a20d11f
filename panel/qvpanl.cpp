// QVPANEL procedure driver: the entry `zorqvpan`, the objects of one run, the order of its
// stages, the early ends with their return codes, and the one clean-up that runs whatever ended
// the run.
#include "common/kx_calls.h"
#include "common/attr_maps.h"
#include "common/driver_support.h"
#include "common/overlay_checks.h"
#include "common/procedure_state.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/parse_glue.h"
#include "host/pools.h"
#include "host/services.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanl_entry.h"
#include "panel/qvpanl_translators.h"
#include "panel/qvpanlg.h"
#include "panel/qvpncst.h"
#include "zor/status.h"

namespace qvpanel {

namespace kx = zor::kx;
namespace pc = cells::proc;

namespace {

// The host's named output item of the last graph; removed at the end of every run.
// Catalogue text naming the data object.
constexpr int32_t kMsgDataObjectName = 64;

// The output manager (its managerState saved and set to 1), in intermediate mode.
bool createManager(Run& run) {
    // The call also fills savedManagerState, which cleanUpAndExit hands back to
    // restoreManagerState. A null manager ends the run here, and clean-up then skips the restore.
    run.manager = zor::createOutputManager(run.kxRoot, &run.savedManagerState);
    if (run.manager == nullptr) return false;
    run.state.outputManager = run.manager;
    zor::MethodArg mode[] = {zor::argInt(zor::A_intermediateMode, 1)};
    zor::kxCall(run.manager, zor::M_setIntermediateMode, mode);
    return true;
}

// The data object that collects the prepared columns, named by catalogue text 860/64.
bool createDataObject(Run& run) {
    // Needs run.manager, so createManager has to succeed first.
    run.state.dataObject = zor::createNamedDataObject(run.manager, kMessageSet, kMsgDataObjectName);
    return run.state.dataObject != nullptr;
}

// The eleven section streams, the lists and maps of the run and the string manager, in the
// order the host sees them made. False when one could not be made.
bool createRunObjects(Run& run) {
    KxObject* root = run.kxRoot;
    TemplateStreams& s = run.streams;
    zor::ProcedureState& st = run.state;
    // The table holds the addresses of the fields, so the loop below writes straight into
    // run.streams. A new stream needs a place here, a matching kTemplateStreamCount and an entry
    // in one of the release lists of cleanUpAndExit.
    KxObject** streams[kTemplateStreamCount] = {
        &s.panelLayoutStream, &s.templateStream,       &s.attrMapStream, &s.annotationStream,
        &s.symbolStream,      &s.insetStream,          &s.legendItemStream, &s.gradientLegendStream,
        &s.plotStream,        &s.titleStream,          &s.footnoteStream};
    // A failure is only remembered, not acted on at once: the remaining objects are still
    // attempted, and the single result at the end covers them all. If the third stream came back
    // null, the other eight would still be requested and the function would return false.
    bool made = true;
    for (KxObject** stream : streams) {
        *stream = kx::createStream(root);
        made = made && *stream != nullptr;
    }
    // Pairs a field with the kind of collection it gets: true makes a list, false a map. Code that
    // later uses the field relies on that kind, so the flag cannot be switched here alone.
    struct Collection {
        KxObject** field;
        bool list;
    };
    const Collection collections[] = {
        {&st.columnVarNums, true},      {&st.barParmCatVars, true},    {&st.colorRespRegistry, false},
        {&st.columnUsage, false},       {&st.dataLabelVars, true},     {&st.urlVars, true},
        {&st.classVars, true},          {&st.legendRegistry, false},   {&st.groupVarSet, false},
        {&st.panelSortOptions, true},   {&run.legendStreams, false},   {&st.nameRegistry, false},
        {&st.rangeAttrRefs, false},     {&st.discreteAttrRefs, false}, {&st.colorRespAttrVars, false},
        {&st.catResponseAxis, true},    {&st.groupAttrVars, false},    {&st.uniformClassVars, false},
        {&st.rangeAttrIds, false},      {&st.discreteAttrIds, false}};
    for (const Collection& c : collections) {
        *c.field = c.list ? kx::createList(root) : kx::createMap(root);
        made = made && *c.field != nullptr;
    }
    // These three are made outside the table, so made does not cover them and the return statement
    // tests each one by itself.
    st.stringManager = kx::create(root, "qmt", "string_manager");
    run.computedDataList = kx::createList(root);
    st.cellsPerGraph = kx::createList(root);
    return made && st.stringManager != nullptr && run.computedDataList != nullptr && st.cellsPerGraph != nullptr;
}

// Releases every stream held as a key of the legend-stream map, then the map.
void releaseLegendStreams(Run& run) {
    // The map is still null when the run ended before createRunObjects reached it.
    if (run.legendStreams == nullptr) return;
    // The count is read once and bounds the walk: with three streams the loop releases the current
    // key and steps on three times. The streams are the keys of this map, not its values, so
    // clearing the values would not reach them.
    const int32_t n = kx::elementCount(run.legendStreams);
    if (n > 0) {
        KxObject* it = kx::iterator(run.legendStreams);
        if (it != nullptr) {
            for (int32_t i = 0; i < n; ++i) {
                KxObject* stream = zor::cellObject(kx::current(it, zor::A_currentKey, zor::argObjectOut(0)));
                kx::release(stream);
                kx::next(it);
            }
            kx::release(it);
        }
    }
    kx::release(run.legendStreams);
}

// Runs after a full run and after an end at any stage, so it must cope with a Run that is only
// partly filled. It does not return, because endRun closes the run.
[[noreturn]] void cleanUpAndExit(Run& run) {
    zor::ProcedureState& st = run.state;
    TemplateStreams& s = run.streams;
    // Done before any release, while the manager and the objects made through it still exist.
    // Without a manager there is no saved state to put back.
    if (run.manager != nullptr) zor::restoreManagerState(run.manager, run.savedManagerState);

    KxObject** released[] = {&st.dataObject,      &st.catLimits,         &st.catResponseAxis,   &run.templateCompiler,
                             &run.compiledTemplate,
                             &s.panelLayoutStream, &s.plotStream,        &s.titleStream,        &s.footnoteStream,
                             &s.legendItemStream, &s.gradientLegendStream, &s.attrMapStream,  &s.annotationStream,
                             &s.symbolStream,     &s.insetStream};
    for (KxObject** object : released) kx::release(*object);
    releaseLegendStreams(run);
    KxObject** releasedLater[] = {&s.templateStream, &st.cellsPerGraph, &st.dataLabelVars, &st.urlVars,
                                  &st.reflineVars,   &st.reflineLabelVars, &st.tipVars, &st.latticeColValues,
                                  &st.latticeRowValues};
    for (KxObject** object : releasedLater) kx::release(*object);
    kx::clearAndRelease(run.titleDynamics);
    kx::clearAndRelease(run.titleValueMap);
    // The text goes back to the pool of the root object, so both must exist; the root is missing
    // when the run ended before xobinit. The free is a sized one and needs the length along with
    // the pointer.
    if (run.templateText != nullptr && run.kxRoot != nullptr)
        zor::vmfree_handler(run.kxRoot->kxPool, run.templateText, run.templateLength, zor::kFreeSized);
    // The size comes from the capacity, not from the number of entries in use: an array with room
    // for 10 entries is returned as 10 times sizeof(DynamicEntry), even if only 3 were filled.
    if (run.dynamics.cells != nullptr && run.kxRoot != nullptr)
        zor::vmfree_handler(run.kxRoot->kxPool, run.dynamics.cells,
                            static_cast<int64_t>(run.dynamics.capacity) * static_cast<int64_t>(sizeof(zor::DynamicEntry)),
                            zor::kFreeSized);
    kx::release(st.catStatCodes);
    kx::release(st.catLabelFlags);
    KxObject** cleared[] = {&st.catValuesNum,      &st.catValuesChar,     &st.barParmCatVars,  &st.columnVarNums,
                            &st.columnUsage,       &st.insetVars,         &st.legendRegistry,  &st.groupVarSet,
                            &st.nameRegistry,      &st.classVars,         &st.panelSortOptions, &run.computedDataList,
                            &st.colorRespAttrVars, &st.groupAttrVars,     &st.rangeAttrRefs,   &st.discreteAttrRefs,
                            &st.uniformClassVars,  &st.rangeAttrIds,      &st.discreteAttrIds, &st.refValuesX,
                            &st.refValuesY,        &st.catPlotKinds,      &st.colorRespRegistry, &st.catResponseVars,
                            &st.classFmtIndexVars, &st.panelSplitData,     &st.droplineVars,    &st.axisTableVars,
                            &st.refValuesX2,       &st.refValuesY2};
    for (KxObject** collection : cleared) kx::clearAndRelease(*collection);
    kx::releaseWithValues(st.catSortMaps);
    kx::releaseWithValues(st.uniformClassValues);

    // Must stay last. The string manager and the output manager are passed on here, which is why
    // neither appears in the release lists above.
    zor::endRun(st.stringManager, run.manager, run.returnCode);
}

// The stages in order; false ends the run with run.returnCode.
bool runStages(Run& run) {
    run.procStatement = zor::parseStep(&run.parseControl, &qvpncst, qvpanlg());
    if (run.procStatement == nullptr) return false;

    if (!checkProcOptions(run)) return false;

    // Each pointer names a minimum, and pair[1] is the double stored directly after it. The ranges
    // structure must therefore keep each minimum immediately before its partner; a field put
    // between them would be started in its place.
    for (double* pair : {&run.ranges.xMin, &run.ranges.yMin, &run.ranges.x2Min, &run.ranges.y2Min})
        zor::startRange(pair[0], pair[1]);
    int32_t status = zor::xobinit(&run.kxRoot, 0);
    if (status != 0) {
        zor::xprrlog(0, status);
        return false;
    }
    if (!createManager(run)) return false;
    // The statements form a linked list headed by the PROC statement, so a null next means that
    // nothing follows it.
    if (run.procStatement->next == nullptr) {
        // A step of its PROC statement alone fails: it says so, as a step with no plot does.
        zor::xpmlog(kMessageSet, 15);
        return false;
    }
    if (zor::checkOverlays(run.procStatement) != 0) return false;
    if (!readNameRule(run)) return false;

    // The title map exists only for a step with a BY statement; otherwise titleDynamics stays
    // unset up to clean-up.
    if (statementFlag(run.procStatement, pc::flag::BY)) {
        run.state.uniformGroupMode = zor::kUniformGroupValues;
        run.titleDynamics = kx::createMap(run.kxRoot);
        if (run.titleDynamics == nullptr) return false;
    }
    if (!createDataObject(run)) return false;
    // Has to precede the two lookups below, which receive the discreteAttrIds and rangeAttrIds
    // maps created here.
    if (!createRunObjects(run)) return false;

    // The two lookups differ only in the cell that names the data set and the map they are given.
    // Neither reports a result here, so the run continues after them.
    if (run.state.hasDiscreteAttrMap)
        zor::initAttrMapIDLookup(run.kxRoot, cellOf(run.procStatement, pc::cell::DATTRMAP).value.dataSet, &run.state,
                                 run.state.discreteAttrIds);
    if (run.state.hasRangeAttrMap)
        zor::initAttrMapIDLookup(run.kxRoot, cellOf(run.procStatement, pc::cell::RATTRMAP).value.dataSet, &run.state,
                                 run.state.rangeAttrIds);

    // Returns nothing and so cannot end the run by itself; the stages after it each can.
    takeCensus(run);
    if (!dispatchStatements(run)) return false;
    if (!orderClassData(run)) return false;
    if (!writeTitlesAndPrepareData(run)) return false;
    if (!assembleTemplate(run)) return false;
    if (!compileTemplate(run)) return false;
    if (!buildDynamics(run)) return false;
    return renderPages(run);
}

}  // namespace

// Control does not come back to the caller, since the last call ends the run.
void zorqvpan() {
    Run run{};
    run.returnCode = kReturnFailed;  // every stage that ends the run otherwise says so
    run.census.autoLegendAllowed = 1;
    // Run{} would leave these at 0, which is a usable position; -1 is not one.
    run.panelNumberEntry = -1;
    run.byLineEntry = -1;
    // The result is dropped on purpose: clean-up is the same either way, and the outcome travels
    // in run.returnCode.
    runStages(run);
    cleanUpAndExit(run);
}

}  // namespace qvpanel
