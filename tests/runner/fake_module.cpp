/*
 * Turns the host's state into one line of text and then ends the step in the way the DEBUG option
 * asks. mcn_main() passes the host an image that leads through a procedure list to entry(), which
 * runs for a step. entry() builds the text with describe(), records and logs it, calls the test's
 * hook, and only then picks its action. The recorded texts and the hook live in function statics,
 * so they outlast a step and a run until a test resets them.
 */
#include "tests/runner/fake_module.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/entry.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"

namespace fake {
namespace {

// %g keeps six significant digits and drops trailing zeros: 2.50 gives "2.5", 1234567 gives
// "1.23457e+06".
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The kind decides which members are read. A T item shows only where its piece lies, so offset 4
// and length 3 give "T@4+3"; a kind without a case shows as its bare letter instead of vanishing
// from the text.
std::string describeItem(const zor::TitleItem& item) {
    switch (item.kind) {
        case 'T':
            return "T@" + std::to_string(item.pieceOffset) + "+" + std::to_string(item.length);
        case 'C':
        case 'O':
            return std::string(1, item.kind) + "[" + std::string(zor::titleItemColour(&item), 16) + "]";
        case 'J':
            return std::string("J=") + item.text16[0];
        case 'I':
            return std::string("I=") + item.unit;
        case 'B':
            return "B=" + std::to_string(item.box);
        case 'H':
        case 'S':
        case 'W':
            return std::string(1, item.kind) + "=" + number(item.number);
        case 'F':
            return "F=" + std::string(item.fontName, static_cast<size_t>(item.length));
        default:
            return std::string(1, item.kind);
    }
}

// A null list gives an empty string. A first title "Sales" with a T item over all of it and an H
// item of 2 gives: title1 "Sales" {T@0+5 H=2}, with a space in front.
std::string describeLines(const char* label, const zor::TitleNode* node) {
    std::string out;
    for (; node != nullptr; node = node->next) {
        out += std::string(" ") + label + std::to_string(node->number) + " \"" +
               std::string(node->text, static_cast<size_t>(node->textLength)) + "\"";
        if (node->itemBytes > 0) {
            out += " {";
            // itemBytes is a size in bytes, not a count, so it is divided by the size of one item.
            const auto count = node->itemBytes / static_cast<int64_t>(sizeof(zor::TitleItem));
            for (int64_t k = 0; k < count; ++k) out += (k ? " " : "") + describeItem(node->items[k]);
            out += "}";
        }
    }
    return out;
}

// The title store as a module finds it: task context -> session environment -> named-slot
// table -> block 15, word 18.
const zor::TitleStore* titleStore() {
    // The pointers on the way must be set before this runs; only the store itself may be null,
    // which describe() reports.
    const zor::HostTaskContext* task = zor::controlBlock()->task;
    const zor::SlotContext* table = task->sessionEnv->link;
    return static_cast<const zor::TitleStore*>(table->blockTable[15][18]);
}

std::string setting(int32_t id) {
    char buf[64];
    // Goes in as the buffer's capacity and comes back as the length of the value. A nonzero status
    // becomes part of the description, so the step still goes on.
    int32_t length = sizeof buf;
    const int32_t status = zor::xyrcgef(nullptr, id, nullptr, nullptr, nullptr, buf, &length, nullptr, nullptr);
    if (status != 0) return "<status " + std::to_string(status) + ">";
    return std::string(buf, static_cast<size_t>(length));
}

std::string describe() {
    std::string out = "fake:";
    const zor::TitleStore* store = titleStore();
    if (store == nullptr) {
        out += " no title store";
    } else {
        out += describeLines("title", store->titles) + describeLines("footnote", store->footnotes);
        if (store->notes != nullptr) out += " notes!";
    }
    int32_t length = 0;
    const char* debug = zor::xoptcgt("DEBUG", &length);
    // The text is copied here, before the next call overwrites length.
    out += " | DEBUG=[" + std::string(debug, static_cast<size_t>(length)) + "]";
    const char* missing = zor::xoptcgt("MISSING", &length);
    out += " MISSING=[" + std::string(missing, static_cast<size_t>(length)) + "]";
    out += " BYLINE=" + std::to_string(zor::xoptbgt("BYLINE", nullptr));
    // Stays -1 in the description if the lookup stores nothing.
    int32_t langchg = -1;
    zor::yyrngef("QMTLANGCHG", 10, nullptr, nullptr, 4, &langchg);
    out += " QMTLANGCHG=" + std::to_string(langchg);
    out += " 4163=[" + setting(4163) + "] 4429=[" + setting(4429) + "]";
    return out;
}

// Writes "written by the module" to a flat-file stream named `path`, as a procedure writes its
// TMPLOUT= file; logs the status of each call.
void writeFile(const std::string& path) {
    using namespace zor;
    KxObject* root = nullptr;
    xobinit(&root, 0);
    MethodArg create[] = {argText(A_packageName, "qmt"), argText(A_className, "stream_flatfile"),
                          argObjectOut(A_createdObject), argText(A_nameText, path)};
    const int32_t created = kxCall(root, M_create, create);
    // The new stream comes back in the third argument, so this index must follow the order of the
    // list above.
    KxObject* stream = cellObject(create[2]);
    if (created < 0 || stream == nullptr) {
        xpslog("file: create %d", created);
        return;
    }
    MethodArg open[] = {argChar(0, 'O')};
    const int32_t opened = kxCall(stream, M_open, open);
    const char text[] = "written by the module\n";
    // The count leaves out the terminating null: 22 bytes are written.
    MethodArg write[] = {argData(A_dataItem, text), argInt64(A_byteCount, sizeof text - 1)};
    // Written even when the open was refused, so that the log shows both statuses; the tests of
    // guarded inputs look for the two together.
    const int32_t written = kxCall(stream, M_write, write);
    kxCall(stream, M_close);
    kxRelease(stream);
    xpslog("file: open %d write %d", opened, written);
}

// Appends "appended by the module" to a flat-file stream named `path` the way a procedure
// continues its TMPLOUT= file: the text goes to a memory stream, which is appended to the file
// stream without opening it (the file's text is kept, the new bytes follow); logs the status.
void appendFile(const std::string& path) {
    using namespace zor;
    KxObject* root = nullptr;
    xobinit(&root, 0);
    MethodArg makeMemory[] = {argText(A_packageName, "qmt"), argText(A_className, "stream_memory"),
                              argObjectOut(A_createdObject)};
    kxCall(root, M_create, makeMemory);
    KxObject* memory = cellObject(makeMemory[2]);
    MethodArg makeFile[] = {argText(A_packageName, "qmt"), argText(A_className, "stream_flatfile"),
                            argObjectOut(A_createdObject), argText(A_nameText, path)};
    kxCall(root, M_create, makeFile);
    KxObject* file = cellObject(makeFile[2]);
    if (memory == nullptr || file == nullptr) {
        xpslog("append: create failed");
        return;
    }
    MethodArg open[] = {argChar(0, 'O')};
    kxCall(memory, M_open, open);
    const char text[] = "appended by the module\n";
    MethodArg write[] = {argData(A_dataItem, text), argInt64(A_byteCount, sizeof text - 1)};
    kxCall(memory, M_write, write);
    MethodArg append[] = {argObject(0, file), argInt(A_appendOption, 1)};
    // The call is made on the source, the memory stream; the file stream is its argument.
    const int32_t appended = kxCall(memory, M_appendStream, append);
    kxRelease(file);
    kxRelease(memory);
    xpslog("append: %d", appended);
}

void entry() {
    const std::string description = describe();
    observed().push_back(description);
    // The text goes through "%s" because a title may hold a percent sign.
    zor::xpslog("%s", description.c_str());
    // The hook runs after the description is recorded, so what it changes does not show there, but
    // before the step acts or ends.
    if (duringStep()) duringStep()();

    int32_t length = 0;
    const std::string action = zor::xoptcgt("DEBUG", &length);
    // rfind from position 0 tests for a prefix: "exit=8" leaves "8" after five characters and ends
    // the step with 8.
    if (action.rfind("exit=", 0) == 0) {
        zor::xexit(std::stoi(action.substr(5)), 0);
    } else if (action == "return") {
        return;
    } else if (action == "throw") {
        throw std::runtime_error("fake module failure");
    } else if (action.rfind("file=", 0) == 0) {
        writeFile(action.substr(5));
    } else if (action.rfind("append=", 0) == 0) {
        appendFile(action.substr(7));
    }
    zor::xexit(0, 0);
}

const zor::ProcedureRecord procedureRecord = zor::makeProcedureRecord("fakeproc", &entry, 0x46414B45);
// The null entry ends the list.
const zor::ProcedureRecord* const procedureList[2] = {&procedureRecord, nullptr};
const zor::ImageInformation image = zor::makeImageInformation(procedureList);

}  // namespace

const void* mcn_main(void* gcbAnchor, void* pidbAnchor) { return zor::moduleMain(gcbAnchor, pidbAnchor, &image); }

std::vector<std::string>& observed() {
    static std::vector<std::string> descriptions;
    return descriptions;
}

// Empty until a test sets it. A hook that captures a test's locals by reference must be cleared or
// replaced before a later step runs, or it would use dead objects.
std::function<void()>& duringStep() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace fake
