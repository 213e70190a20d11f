// Template source file writer.
#include "common/template_file.h"

#include <string>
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

// Bytes gathered before they go to the stream.
constexpr size_t kPieceBytes = size_t{1} << 20;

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

    // The lines are gathered into pieces of about a megabyte, each handed to the stream in one
    // write: a template of a million annotation rows is not written a few bytes at a time.
    bool failed = false;
    std::string pending;
    pending.reserve(kPieceBytes);
    auto flush = [&] {
        if (!failed && !pending.empty() && writeText(stream, pending.data(), static_cast<int64_t>(pending.size())) < 0)
            failed = true;
        pending.clear();
    };
    auto put = [&](const char* bytes, int64_t n) {
        if (failed || n <= 0) return;
        if (pending.size() + static_cast<size_t>(n) > kPieceBytes) flush();
        if (static_cast<size_t>(n) >= kPieceBytes) {
            if (!failed && writeText(stream, bytes, n) < 0) failed = true;
            return;
        }
        pending.append(bytes, static_cast<size_t>(n));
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
        for (int32_t blanks = depth; blanks > 0; blanks -= kBlankRun) put(kBlanks, blanks < kBlankRun ? blanks : kBlankRun);
        putLine(std::string_view(statement, static_cast<size_t>(statementLength)));
        if (opensLayout && !closesLayout) depth += kIndentStep;
        position += statementLength;
        if (semicolon < 0) break;
    }
    putLine("run;");
    flush();

    if (!failed && kxCall(stream, M_close) != 0) failed = true;
    if (failed) xpmlog(kMsgSetProcedure, kMsgTemplateFileFailed);
    return kxRelease(stream);
}

}  // namespace zor
