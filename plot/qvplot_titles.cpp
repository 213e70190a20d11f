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

namespace {

constexpr std::string_view kLaterLineEnd = " / textattrs=(size=GraphLabelText:fontsize);";

// One kind of lines ('T' titles, 'F' footnotes) into its stream.
void writeLines(Run& run, char kind, KxObject* stream) {
    bool title = kind == zor::kTitleKind;
    int32_t highest = 0;
    int64_t length = 0;
    const char* text = nullptr;
    int64_t itemBytes = 0;
    zor::TitleItem* items = nullptr;
    zor::ggtitle(kind, &highest, &length, &text, &itemBytes, &items);
    for (int32_t i = 1; i <= highest; ++i) {
        int32_t number = i;
        zor::ggtitle(kind, &number, &length, &text, &itemBytes, &items);
        if (itemBytes != 0) {
            zor::process_titlefoot(stream, kind, i, length, text, itemBytes, items, run.titleDynamicsMap);
            continue;
        }
        if (length == 0) continue;
        int32_t textLength = static_cast<int32_t>(length);
        kx::write(stream, title ? "EntryTitle " : "EntryFootnote ");
        if (run.titleDynamicsMap != nullptr && zor::zor_memchr(text, '#', textLength) >= 0) {
            // The text is resolved per BY group; the template names the dynamic.
            char name[15];
            int32_t nameLength = zor::xpsstr(name, sizeof name, title ? "TITLE%d" : "FOOTNOTE%d", i);
            zor::MethodArg cells[] = {zor::argHandle(0, zor::qmttxt(name, nameLength)),
                                      zor::argHandle(0, zor::qmttxt(text, textLength))};
            zor::kxCall(run.titleDynamicsMap, zor::M_add, cells);
            kx::write(stream, name, nameLength);
        } else {
            zor::TextHandle clean = zor::CleanChars(text, textLength);
            const char* cleanText = nullptr;
            int32_t cleanLength = 0;
            zor::qmtgstr(nullptr, clean, &cleanText, &cleanLength);
            kx::write(stream, "\"");
            if (cleanText != nullptr && cleanLength > 0) kx::write(stream, cleanText, cleanLength);
            kx::write(stream, "\"");
        }
        kx::write(stream, title && i != 1 ? kLaterLineEnd : std::string_view(";"));
    }
}

}  // namespace

void writeTitlesAndFootnotes(Run& run) {
    writeLines(run, zor::kTitleKind, run.streams.titleStream);
    if (statementFlag(run.procStatement, proc::kFlagBy))
        kx::write(run.streams.titleStream, "EntryTitle __BYLINE__ / textattrs=(size=GraphLabelText:fontsize);");
    writeLines(run, zor::kFootnoteKind, run.streams.footnoteStream);
}

void bindData(Run& run) {
    zor::ProcedureState& st = run.state;
    KxObject* data = st.dataObject;
    zor::kxCall(data, zor::M_endColumns);
    int32_t count = kx::elementCount(st.columnVarNums);
    zor::xvsele(st.inputDataSet);
    zor::xvgeti(st.inputDataSet, count, &st.varGetHandle);

    zor::MethodArg attributes[] = {zor::argIntOut(zor::A_rowLength), zor::argAddressOut(zor::A_columns)};
    zor::kxGetAttributes(data, attributes);
    int32_t rowLength = zor::cellInt(attributes[0]);
    auto* column = static_cast<zor::HostColumnRecord*>(zor::cellAddress(attributes[1]));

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
        if (variables != nullptr) variables[j - 1] = variable;
        int32_t size = valueType == zor::kColumnDouble ? 8 : column->valueLength;
        zor::xvgetd(st.varGetHandle, variable, 0, address, size, 8, 0, 0);
    }
    zor::xvgete(st.varGetHandle);
    zor::xffile(st.inputDataSet, 70, variables, count);
    if (variables != nullptr) zor::vmfree_handler(temporary, variables, listBytes, 0);
}

}  // namespace qvplot
