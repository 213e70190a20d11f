/*
 * Sets up a program run and a step for translator tests, calls objects through their class tables
 * and turns what they hold into plain strings and vectors. A test begins the run, then the step,
 * and ends both with one call that also removes the folder. Objects are made by calling the step
 * root, so a step must be open first. The reading helpers return an empty result for an object of
 * another kind, which lets a test compare without checking first.
 */
#include "translate_fixture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

#include "host/module_globals.h"
#include "minihost/data/data_sets.h"
#include "minihost/data/parser_access.h"
#include "minihost/objects/collections.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/objects/streams.h"
#include "minihost/output/data_object.h"
#include "minihost/output/manager.h"

namespace test_support {

using namespace zor;

std::filesystem::path beginRunWithWorkFolder(const std::string& prefix, bool parserDataAccess,
                                             const minihost::RunOptions& options) {
    minihost::beginProgramRun({}, options);
    if (parserDataAccess) minihost::data::installParserDataAccess();
    std::random_device rd;
    // Two random numbers make a clash with an earlier folder unlikely, so nothing is cleared
    // first.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    minihost::data::resetProgramRun();
    // Defined last, after the reset and once the folder exists.
    minihost::data::defineLibrary("WORK", dir);
    return dir;
}

void writeFile(const std::filesystem::path& dir, const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
}

void beginQvplotStep() {
    minihost::beginStep(1, "QVPLOT");
    minihost::objects::beginStep();
    minihost::output::registerOutputClasses();
    // Module code reads this global, so it is set once the step has begun.
    v_global_gcb_anchor = minihost::controlBlock();
}

void endStepAndRun(const std::filesystem::path& dir) {
    // Takes things down from the inside out: objects, open data sets, the step, then the run. The
    // folder goes last, when its data sets are closed.
    minihost::objects::endStep();
    minihost::data::closeStepDataSets();
    minihost::endStep();
    minihost::data::resetProgramRun();
    minihost::endProgramRun();
    if (!dir.empty()) {
        // The error code form keeps a failed removal from throwing out of a test's clean-up.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

// Searches the object's own class first and then its parents, so an override hides the inherited
// method. The bucket is the id's low bits: with a mask of 15, id 35 falls in bucket 3. Ids can
// share a bucket, so each entry's id is compared too. Results come back in the caller's cells.
int32_t callMethod(KxObject* object, int32_t method, MethodArg* cells, int32_t count) {
    for (KxClass* cls = object->kxClass; cls; cls = cls->parentClass)
        for (KxMethodEntry* e = cls->methodBuckets[method & cls->bucketMask]; e; e = e->nextEntry)
            if (e->methodId == method)
                return e->methodDescriptor->methodFunction(object, e->entryData, e->methodDescriptor->operationCode, count,
                                                           cells, e->methodDescriptor);
    return -1;
}

KxObject* makeObject(const char* package, const char* cls) {
    // The first two cells carry the names as pointer and length, and the third receives the
    // object. All start zeroed, so the result stays null if the call never fills it.
    MethodArg cells[3] = {};
    cells[0].id = A_packageName;
    cells[0].type = MA_TEXT;
    cells[0].count = static_cast<int64_t>(std::strlen(package));
    cells[0].pointer = const_cast<char*>(package);
    cells[1].id = A_className;
    cells[1].type = MA_TEXT;
    cells[1].count = static_cast<int64_t>(std::strlen(cls));
    cells[1].pointer = const_cast<char*>(cls);
    cells[2].id = A_createdObject;
    cells[2].type = MA_OBJECT;
    callMethod(minihost::objects::stepRoot(), M_create, cells, 3);
    return static_cast<KxObject*>(cells[2].value.p);
}

void makeEach(std::initializer_list<KxObject**> slots, const char* package, const char* cls) {
    // A slot whose object could not be made is set to null, and the others are still filled.
    for (KxObject** slot : slots) *slot = makeObject(package, cls);
}

void openForWriting(KxObject* stream) {
    MethodArg open[1] = {};
    open[0].type = MA_CHAR;
    open[0].value.c = 'O';
    callMethod(stream, M_open, open, 1);
}

std::string streamText(KxObject* stream) {
    const auto* memory = dynamic_cast<minihost::objects::MemoryStream*>(minihost::objects::hostObject(stream));
    return memory ? memory->text() : std::string();
}

// Lets a test look at the output of one call at a time. With 5 characters consumed and 8 in the
// stream, it returns the last 3 and sets the count to 8.
std::string freshText(KxObject* stream, std::size_t& consumed) {
    const std::string all = streamText(stream);
    // The position is capped because substr throws when it starts beyond the end.
    std::string fresh = all.substr(std::min(consumed, all.size()));
    consumed = all.size();
    return fresh;
}

std::vector<MethodArg> listCells(KxObject* list) {
    std::vector<MethodArg> out;
    if (list == nullptr) return out;
    // List positions start at 1, and any status other than 0 ends the walk. The cells are made
    // anew each turn so that nothing carries over from the item before.
    for (int32_t k = 1;; ++k) {
        MethodArg cells[2] = {};
        cells[0].type = MA_INT32;
        cells[0].value.i32 = k;
        if (callMethod(list, M_get, cells, 2) != 0) break;
        // Copies the cell alone; a pointer inside it still refers to the text it was given, not to
        // a copy.
        out.push_back(cells[1]);
    }
    return out;
}

std::vector<std::string> registryEntries(KxObject* map) {
    std::vector<std::string> out;
    const auto* m = dynamic_cast<const minihost::objects::MapObject*>(minihost::objects::hostObject(map));
    if (!m) return out;
    // Text comes either as a handle or as a pointer with a length. A null handle reads as empty
    // text, and other cell types show as "?" so that the entry still appears.
    auto textOf = [](const MethodArg& a) {
        if (a.type == MA_HANDLE) {
            auto h = static_cast<TextHandle>(a.value.cp);
            return h ? std::string(h->text, static_cast<size_t>(h->length)) : std::string();
        }
        if (a.type == MA_TEXT) return std::string(static_cast<const char*>(a.pointer), static_cast<size_t>(a.count));
        return std::string("?");
    };
    for (std::size_t k = 0; k < m->size(); ++k) {
        const MethodArg* fixed = nullptr;
        out.push_back(textOf(m->keyAt(k, &fixed)) + "=" + textOf(m->valueAt(k)));
    }
    return out;
}

std::vector<std::string> dataColumnNames(KxObject* dataObject) {
    std::vector<std::string> out;
    auto* data = dynamic_cast<minihost::output::DataObject*>(minihost::objects::hostObject(dataObject));
    if (!data) return out;
    for (int k = 0; k < data->columnCount(); ++k) {
        TextHandle name = data->column(k)->name;
        // A column without a name gives an empty string, which keeps positions in the result equal
        // to column numbers.
        out.emplace_back(name ? std::string(name->text, static_cast<size_t>(name->length)) : "");
    }
    return out;
}

// A test can note the number of messages before an action and pass it here to see just the new
// ones. A position past the end gives an empty list.
std::vector<std::string> messageIds(std::size_t from) {
    std::vector<std::string> ids;
    const auto& all = minihost::messages();
    for (std::size_t k = from; k < all.size(); ++k) ids.push_back(std::to_string(all[k].set) + "/" + std::to_string(all[k].number));
    return ids;
}

}  // namespace test_support
