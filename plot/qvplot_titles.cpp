// Titles and footnotes of a QVPLOT step, and the binding of the data object's columns to the
// input variables so that every observation read lands in the data object's row.
#include <cstring>

#include "common/text_escape.h"
#include "common/titles.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"
#include "host/titles.h"
#include "plot/qvplot_driver.h"
#include "common/kx_calls.h"

namespace qvplot {

// Writes the titles and footnotes of the step, then prepares the path by which observations reach
// the data object. Title and footnote lines go to separate streams but share one map of dynamics,
// which is resolved again for each BY group at render time. bindData gives each column an address
// in one row buffer and registers the matching input variable to store at that same address.
// Rendering then needs only to run the transfer and add a row.
void writeTitlesAndFootnotes(Run& run) {
    zor::writeTitleLines(run.streams.titleStream, zor::kTitleKind, run.titleDynamicsMap);
    if (statementFlag(run.procStatement, cells::proc::flag::BY))
        kx::write(run.streams.titleStream, "EntryTitle __BYLINE__ / textattrs=(size=GraphLabelText:fontsize);");
    zor::writeTitleLines(run.streams.footnoteStream, zor::kFootnoteKind, run.titleDynamicsMap);
}

void bindData(Run& run) {
    zor::ProcedureState& st = run.state;
    KxObject* data = st.dataObject;
    zor::kxCall(data, zor::M_endColumns);
    int32_t count = kx::elementCount(st.columnVarNums);
    zor::xvsele(st.inputDataSet);
    // Opens the transfer list for count variables; the loop adds them with xvgetd, and xvgete must
    // close the list before it is used.
    zor::xvgeti(st.inputDataSet, count, &st.varGetHandle);

    zor::MethodArg attributes[] = {zor::argIntOut(zor::A_rowLength), zor::argAddressOut(zor::A_columns)};
    zor::kxGetAttributes(data, attributes);
    int32_t rowLength = zor::cellInt(attributes[0]);
    auto* column = static_cast<zor::HostColumnRecord*>(zor::cellAddress(attributes[1]));

    // This buffer is not freed here, because the columns and the transfer list keep addresses
    // inside it for the whole render.
    run.dataRowBuffer = static_cast<char*>(zor::vmalcp_handler(run.kxRoot->kxPool, rowLength > 0 ? rowLength : 8, 0x2000));
    if (run.dataRowBuffer != nullptr) std::memset(run.dataRowBuffer, 0, rowLength > 0 ? rowLength : 8);
    zor::HostPool* temporary = zor::controlBlock()->temporaryPool;
    int64_t listBytes = static_cast<int64_t>(count > 0 ? count : 1) * 4;
    auto* variables = static_cast<int32_t*>(zor::vmalcp_handler(temporary, listBytes, 0x2000));

    for (int32_t j = 1; column != nullptr && run.dataRowBuffer != nullptr; ++j, column = column->next) {
        zor::MethodArg query[] = {zor::argInt(zor::A_columnNumber, j), zor::argIntOut(zor::A_valueType),
                                  zor::argHandleOut(zor::A_nameText)};
        zor::kxCall(data, zor::M_getColumn, query);
        int32_t valueType = zor::cellInt(query[1]);
        char* address = run.dataRowBuffer + column->rowOffset;
        zor::MethodArg bind[] = {zor::argInt(zor::A_columnNumber, j), zor::argData(zor::A_valueAddress, address)};
        zor::kxCall(data, zor::M_setColumn, bind);
        if (j > count) continue;  // a column without an input variable keeps its own value
        zor::MethodArg element[] = {zor::argInt(0, j), zor::argIntOut(0)};
        zor::kxCall(st.columnVarNums, zor::M_get, element);
        int32_t variable = zor::cellInt(element[1]);
        // Columns are numbered from 1 and the array from 0.
        if (variables != nullptr) variables[j - 1] = variable;
        int32_t size = valueType == zor::kColumnDouble ? 8 : column->valueLength;
        zor::xvgetd(st.varGetHandle, variable, 0, address, size, 8, 0, 0);
    }
    zor::xvgete(st.varGetHandle);
    zor::xffile(st.inputDataSet, 70, variables, count);
    // The list is only needed up to the xffile call, and it is freed with the same byte count it
    // was allocated with.
    if (variables != nullptr) zor::vmfree_handler(temporary, variables, listBytes, 0);
}

}  // namespace qvplot
