// QVPLOT procedure driver: the entry `zorqvplo`, its objects, the order of its stages, the
// early ends with their return codes, and the clean-up that runs whatever ended the run.
#include <cstring>

#include "zor/status.h"

#include "common/overlay_checks.h"
#include "common/procedure_state.h"
#include "host/graphics_options.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/parse_glue.h"
#include "host/services.h"
#include "plot/qvplcst.h"
#include "plot/qvplot_driver.h"
#include "plot/qvplot_entry.h"
#include "common/kx_calls.h"
#include "common/attr_maps.h"
#include "plot/qvplot_translators.h"
#include "plot/qvplotg.h"

namespace qvplot {

namespace {

// The host's named output item of the last graph; removed at the end of every run.

// The output manager with managerOption 1; the run keeps its managerState and sets it to 1.
void createManager(Run& run) {
    run.manager = zor::createOutputManager(run.kxRoot, &run.savedManagerState);
    run.state.outputManager = run.manager;
}

// The twelve section streams, the lists and maps the translators fill, and the string
// manager. False when the host could not make one of them.
bool createRunObjects(Run& run) {
    KxObject* root = run.kxRoot;
    TemplateStreams& s = run.streams;
    KxObject** streams[kTemplateStreamCount] = {
        &s.axisOptionStream, &s.plotStream,   &s.legendItemStream, &s.gradientLegendStream,
        &s.outsideLegendStream, &s.insideLegendStream, &s.titleStream, &s.footnoteStream,
        &s.templateStream, &s.attrMapStream, &s.symbolStream, &s.annotationStream};
    bool made = true;
    for (KxObject** stream : streams) {
        *stream = kx::createStream(root);
        made = made && *stream != nullptr;
    }
    zor::ProcedureState& st = run.state;
    KxObject** lists[] = {&st.columnVarNums, &st.barParmCatVars, &st.dataLabelVars, &st.urlVars, &st.classVars};
    for (KxObject** list : lists) {
        *list = kx::createList(root);
        made = made && *list != nullptr;
    }
    KxObject** maps[] = {&st.columnUsage,       &st.legendRegistry, &st.colorRespRegistry, &st.nameRegistry,
                         &st.discreteAttrRefs,  &st.rangeAttrRefs,  &st.groupAttrVars,     &st.colorRespAttrVars,
                         &st.uniformClassVars,  &st.discreteAttrIds, &st.rangeAttrIds};
    for (KxObject** map : maps) {
        *map = kx::createMap(root);
        made = made && *map != nullptr;
    }
    st.stringManager = kx::create(root, "qmt", "string_manager");
    return made && st.stringManager != nullptr;
}

// The data object that collects the prepared columns, made on the manager and named by the
// catalogue text 854/58.
bool createDataObject(Run& run) {
    run.state.dataObject = zor::createNamedDataObject(run.manager, 854, 58);
    return run.state.dataObject != nullptr;
}

// Releases the streams held as keys of the axis-table cell map, then the map.
void releaseCellStreams(Run& run) {
    if (run.axisTableCellStreams == nullptr) return;
    if (kx::elementCount(run.axisTableCellStreams) > 0) {
        KxObject* it = kx::iterator(run.axisTableCellStreams);
        if (it != nullptr) {
            int32_t n = kx::elementCount(run.axisTableCellStreams);
            for (int32_t i = 0; i < n; ++i) {
                KxObject* stream = zor::cellObject(kx::current(it, zor::A_currentKey, zor::argObjectOut(0)));
                kx::release(stream);
                kx::next(it);
            }
            kx::release(it);
        }
    }
    kx::release(run.axisTableCellStreams);
}

[[noreturn]] void cleanUpAndExit(Run& run) {
    zor::ProcedureState& st = run.state;
    TemplateStreams& s = run.streams;
    zor::restoreManagerState(run.manager, run.savedManagerState);

    KxObject** released[] = {&st.catResponseVars, &st.catResponseAxis, &st.catStatCodes, &st.catLabelFlags,
                             &st.dataLabelVars,   &st.urlVars,         &st.reflineVars,  &st.reflineLabelVars,
                             &st.tipVars,         &st.catLimits,       &st.dataObject,   &run.compiledTemplate, &run.templateCompiler,
                             &s.axisOptionStream, &s.plotStream,       &s.titleStream,   &s.footnoteStream,
                             &s.outsideLegendStream, &s.gradientLegendStream, &s.legendItemStream,
                             &s.attrMapStream,    &s.annotationStream, &s.symbolStream,  &s.insideLegendStream,
                             &s.templateStream,   &st.axisOptStreamX,  &st.axisOptStreamY, &st.axisOptStreamX2,
                             &st.axisOptStreamY2};
    for (KxObject** object : released) kx::release(*object);

    KxObject** referenceLists[] = {&st.refValuesX, &st.refValuesY, &st.refValuesX2, &st.refValuesY2};
    for (KxObject** list : referenceLists) kx::clearAndRelease(*list);

    releaseCellStreams(run);
    if (run.parseControl != nullptr) releaseCallbackObjects(run.parseControl->firstStatement);

    KxObject** cleared[] = {&run.titleDynamicsMap, &st.barParmCatVars,   &st.columnVarNums,    &st.classVars,
                            &st.columnUsage,       &st.legendRegistry,   &st.colorRespRegistry, &st.nameRegistry,
                            &st.groupAttrVars,     &st.colorRespAttrVars, &st.discreteAttrRefs, &st.rangeAttrRefs,
                            &st.uniformClassVars,  &st.discreteAttrIds,  &st.rangeAttrIds,     &st.catPlotKinds,
                            &run.renderList,       &st.catValuesChar,    &st.catValuesNum,     &st.axisTableVars,
                            &st.droplineVars,      &st.groupVarSet,      &st.insetVars};
    for (KxObject** collection : cleared) kx::clearAndRelease(*collection);
    kx::releaseWithValues(st.catSortMaps);
    kx::releaseWithValues(st.uniformClassValues);

    zor::endRun(st.stringManager, run.manager, run.returnCode);
}

// The stages in order; false ends the run with run.returnCode.
bool runStages(Run& run) {
    run.procStatement = zor::parseStep(&run.parseControl, &qvplcst, qvplotg());
    if (run.procStatement == nullptr) return false;

    if (!checkProcOptions(run)) return false;

    zor::ggxget(zor::controlBlock()->task->sessionEnv);

    int32_t status = zor::xobinit(&run.kxRoot, 0);
    if (status != 0) {
        zor::xprrlog(0, status);
        return false;
    }
    createManager(run);
    if (run.manager == nullptr) return false;

    if (run.procStatement->next == nullptr) {
        // A step of its PROC statement alone fails: it says so, as a step with no plot does.
        zor::xpmlog(854, 12);
        return false;
    }
    if (zor::checkOverlays(run.procStatement) != 0) return false;

    if (!createRunObjects(run)) return false;
    if (!readNameRule(run)) return false;

    if (statementFlag(run.procStatement, cells::proc::flag::BY)) {
        run.titleDynamicsMap = kx::createMap(run.kxRoot);
        if (run.titleDynamicsMap == nullptr) return false;
        setUniformState(run);
    }
    if (!createDataObject(run)) return false;

    if (run.state.hasDiscreteAttrMap || run.state.hasRangeAttrMap) {
        if (run.state.hasDiscreteAttrMap)
            initAttrMapIDLookup(run.kxRoot, cellOf(run.procStatement, cells::proc::cell::DATTRMAP).value.dataSet,
                                &run.state, run.state.discreteAttrIds);
        if (run.state.hasRangeAttrMap)
            initAttrMapIDLookup(run.kxRoot, cellOf(run.procStatement, cells::proc::cell::RATTRMAP).value.dataSet, &run.state,
                                run.state.rangeAttrIds);
    }
    setSubpixelMode(run);

    takeCensus(run);
    if (!dispatchStatements(run)) return false;

    writeTitlesAndFootnotes(run);
    runLaterRangeSteps(run);
    if (run.census.axisTablesPending && !runAxisTableCellPass(run)) return false;
    bindData(run);
    if (!runUniformStep(run)) return false;
    if (!writeAttributeMapsAndAnnotation(run)) return false;
    if (!setPercentOptions(run)) return false;
    if (!assembleTemplate(run)) return false;
    return compileAndRender(run);
}

}  // namespace

void zorqvplo() {
    Run run;
    std::memset(&run, 0, sizeof run);
    run.returnCode = kReturnFailed;  // every stage that ends the run otherwise says so
    runStages(run);
    cleanUpAndExit(run);
}

}  // namespace qvplot
