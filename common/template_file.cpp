// Template source file writer.
#include "common/template_file.h"

#include <string_view>

#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "host/text.h"
#include "zor/parse.h"

namespace zor {
namespace {

constexpr int32_t kIndentStep = 3;
constexpr char kBlanks[] = "                              ";  // 30 blanks
constexpr int32_t kBlankRun = 30;

// Writes `depth` blanks, in runs of at most 30 (deeper nesting keeps indenting).
int32_t writeIndent(KxObject* stream, int32_t depth) {
    int32_t status = 0;
    while (depth > 0 && status >= 0) {
        const int32_t n = depth < kBlankRun ? depth : kBlankRun;
        status = writeText(stream, kBlanks, n);
        depth -= n;
    }
    return status;
}

}  // namespace

int32_t generate_source(KxObject* root, const OptionCell* fileCell, const char* text, int32_t length) {
    const char* path = static_cast<const char*>(fileCell->data);
    const int32_t pathLength = fileCell->value.count;

    MethodArg create[] = {argText(A_packageName, "qmt"), argText(A_className, "stream_flatfile"),
                          argObjectOut(A_createdObject), argText(A_nameText, path, pathLength)};
    const int32_t createStatus = kxCall(root, M_create, create);
    KxObject* stream = cellObject(create[2]);
    if (createStatus < 0 || stream == nullptr) {
        xpmlog(kMsgSetProcedure, kMsgTemplateFileFailed);
        return createStatus < 0 ? createStatus : HOST_BAD_STATE;
    }

    // The line end comes from the host's formatted print.
    char lineEnd[4];
    const int32_t lineEndLength = xpsstr(lineEnd, sizeof lineEnd, "\n");

    bool failed = false;
    auto put = [&](const char* bytes, int64_t n) {
        if (!failed && writeText(stream, bytes, n) < 0) failed = true;
    };
    auto putLine = [&](std::string_view line) {
        put(line.data(), static_cast<int64_t>(line.size()));
        put(lineEnd, lineEndLength);
    };

    MethodArg openCells[] = {argChar(0, 'O')};
    if (kxCall(stream, M_open, openCells) < 0) failed = true;

    putLine("proc template;");
    int32_t depth = 0;
    int32_t position = 0;
    bool stop = false;
    while (!failed && !stop && position < length) {
        const int32_t semicolon = wzstpos(text + position, length - position, ';');
        // Text that runs out of semicolons before the closing "end;" is written as a last line.
        const int32_t statementLength = semicolon < 0 ? length - position : semicolon + 1;
        const char* statement = text + position;

        const bool opensLayout = wzstndx(statement, statementLength, "layout ", 7) >= 0;
        const bool closesLayout = wzstndx(statement, statementLength, "endlayout", 9) >= 0;
        const int32_t end = wzstndx(statement, statementLength, "end;", 4);
        if (end >= 0) {
            const int32_t at = position + end;
            if (at == 0 || text[at - 1] == ' ' || text[at - 1] == ';') stop = true;
        }
        if (closesLayout) depth -= kIndentStep;
        if (depth > 0 && writeIndent(stream, depth) < 0) failed = true;
        putLine(std::string_view(statement, static_cast<size_t>(statementLength)));
        if (opensLayout && !closesLayout) depth += kIndentStep;
        position += statementLength;
        if (semicolon < 0) break;
    }
    putLine("run;");

    if (!failed && kxCall(stream, M_close) != 0) failed = true;
    if (failed) xpmlog(kMsgSetProcedure, kMsgTemplateFileFailed);
    return kxRelease(stream);
}

}  // namespace zor
