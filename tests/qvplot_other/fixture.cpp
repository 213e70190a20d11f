#include "fixture.h"

#include <cstring>
#include <fstream>
#include <map>
#include <random>

#include "host/module_globals.h"
#include "host/parse_glue.h"
#include "host/services.h"
#include "minihost/data/data_sets.h"
#include "minihost/objects/collections.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/objects/streams.h"
#include "minihost/output/data_object.h"
#include "minihost/output/manager.h"
#include "minihost/parser/step_text.h"
#include "minihost/supervisor/host.h"
#include "plot/qvplcst.h"
#include "plot/qvplotg.h"

namespace qvplot_other_test {

using namespace zor;

namespace {

int32_t call(KxObject* object, int32_t method, MethodArg* cells, int32_t count) {
    for (KxClass* cls = object->kxClass; cls; cls = cls->parentClass)
        for (KxMethodEntry* e = cls->methodBuckets[method & cls->bucketMask]; e; e = e->nextEntry)
            if (e->methodId == method)
                return e->methodDescriptor->methodFunction(object, e->entryData, e->methodDescriptor->operationCode, count,
                                                           cells, e->methodDescriptor);
    return -1;
}

std::map<const KxObject*, std::size_t>& consumedBy() {
    static std::map<const KxObject*, std::size_t> m;
    return m;
}

}  // namespace

void OtherTest::SetUp() {
    minihost::beginProgramRun({}, minihost::RunOptions{});
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("qvplot-other-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    minihost::data::resetProgramRun();
    minihost::data::defineLibrary("WORK", dir_);
    std::ofstream(dir_ / "class.csv", std::ios::binary) << "Name,Sex,Age,Height,Weight,Region,Sales\n"
                                                           "Alfred,M,14,69,112.5,East,10\n"
                                                           "Alice,F,13,56.5,84,West,20\n";
    std::ofstream(dir_ / "class.json", std::ios::binary)
        << R"({"variables": [{"name": "Height", "label": "Height in inches"}, {"name": "Sales", "label": "Total Sales"}]})";
    minihost::beginStep(1, "QVPLOT");
    minihost::objects::beginStep();
    minihost::output::registerOutputClasses();
    v_global_gcb_anchor = minihost::controlBlock();
    consumedBy().clear();

    std::memset(&state_, 0, sizeof state_);
    state_.dataObject = make("qmt", "data");
    for (KxObject** map : {&state_.columnUsage, &state_.legendRegistry, &state_.colorRespRegistry, &state_.nameRegistry,
                           &state_.rangeAttrRefs, &state_.discreteAttrRefs, &state_.groupAttrVars, &state_.uniformClassVars,
                           &state_.discreteAttrIds})
        *map = make("collection", "associativearray");
    for (KxObject** list : {&state_.columnVarNums, &state_.catResponseVars, &state_.catResponseAxis, &state_.catStatCodes,
                            &state_.catLabelFlags, &state_.catLimits, &state_.catPlotKinds})
        *list = make("collection", "list");
    stream_ = newStream();
}

void OtherTest::TearDown() {
    minihost::objects::endStep();
    minihost::data::closeStepDataSets();
    minihost::endStep();
    minihost::data::resetProgramRun();
    minihost::endProgramRun();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::vector<StatementNode*> OtherTest::parse(const std::string& text) {
    minihost::setStepText("DATA=class; " + text, 1, "QVPLOT");
    xinit();
    ParseControl* pc = currentParseControl();
    pc->grammarCallback = qvplot::qvplcst;
    const int rc = xsparse(qvplot::qvplotg(), nullptr);
    EXPECT_EQ(rc, 0) << text << "\n" << minihost::logText();
    EXPECT_EQ(pc->parseError, 0) << text << "\n" << minihost::logText();
    std::vector<StatementNode*> out;
    StatementNode* proc = pc->firstStatement;
    if (proc == nullptr) return out;
    const OptionCell* data = statementCell(proc, 1);
    state_.inputDataSet = data->value.dataSet;
    for (StatementNode* n = proc->next; n; n = n->next) out.push_back(n);
    return out;
}

StatementNode* OtherTest::one(const std::string& text) {
    std::vector<StatementNode*> all = parse(text);
    EXPECT_EQ(all.size(), 1u) << text;
    if (all.empty()) return nullptr;
    copyFlags(all[0]);
    return all[0];
}

KxObject* OtherTest::make(const char* package, const char* cls) {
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
    call(minihost::objects::stepRoot(), M_create, cells, 3);
    auto* made = static_cast<KxObject*>(cells[2].value.p);
    EXPECT_NE(made, nullptr) << package << "/" << cls;
    return made;
}

KxObject* OtherTest::newStream() {
    KxObject* stream = make("qmt", "stream_memory");
    MethodArg open[1] = {};
    open[0].type = MA_CHAR;
    open[0].value.c = 'O';
    call(stream, M_open, open, 1);
    return stream;
}

std::string OtherTest::wholeText(KxObject* stream) {
    const auto* memory = dynamic_cast<minihost::objects::MemoryStream*>(minihost::objects::hostObject(stream));
    return memory ? memory->text() : std::string();
}

std::string OtherTest::text(KxObject* stream) {
    if (stream == nullptr) stream = stream_;
    const std::string all = wholeText(stream);
    std::size_t& done = consumedBy()[stream];
    std::string fresh = all.substr(std::min(done, all.size()));
    done = all.size();
    return fresh;
}

std::vector<int32_t> OtherTest::ints(KxObject* list) {
    std::vector<int32_t> out;
    if (list == nullptr) return out;
    for (int32_t k = 1;; ++k) {
        MethodArg cells[2] = {};
        cells[0].type = MA_INT32;
        cells[0].value.i32 = k;
        if (call(list, M_get, cells, 2) != 0) break;
        out.push_back(cells[1].value.i32);
    }
    return out;
}

std::vector<double> OtherTest::doubles(KxObject* list) {
    std::vector<double> out;
    if (list == nullptr) return out;
    for (int32_t k = 1;; ++k) {
        MethodArg cells[2] = {};
        cells[0].type = MA_INT32;
        cells[0].value.i32 = k;
        if (call(list, M_get, cells, 2) != 0) break;
        out.push_back(cells[1].value.d);
    }
    return out;
}

std::vector<std::string> OtherTest::registry(KxObject* map) {
    std::vector<std::string> out;
    const auto* m = dynamic_cast<const minihost::objects::MapObject*>(minihost::objects::hostObject(map));
    if (!m) return out;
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

void OtherTest::mapAdd(KxObject* map, const std::string& key, const std::string& value) {
    MethodArg cells[2] = {};
    cells[0].type = MA_HANDLE;
    cells[0].value.cp = qmttxt(key.data(), static_cast<int32_t>(key.size()));
    cells[1].type = MA_HANDLE;
    cells[1].value.cp = value.empty() ? nullptr : qmttxt(value.data(), static_cast<int32_t>(value.size()));
    call(map, M_add, cells, 2);
}

std::vector<std::string> OtherTest::columnNames() {
    std::vector<std::string> out;
    auto* data = dynamic_cast<minihost::output::DataObject*>(minihost::objects::hostObject(state_.dataObject));
    if (!data) return out;
    for (int k = 0; k < data->columnCount(); ++k) {
        TextHandle name = data->column(k)->name;
        out.emplace_back(name ? std::string(name->text, static_cast<size_t>(name->length)) : "");
    }
    return out;
}

std::vector<std::string> OtherTest::messageIds() {
    std::vector<std::string> ids;
    for (const auto& m : minihost::messages()) ids.push_back(std::to_string(m.set) + "/" + std::to_string(m.number));
    return ids;
}

std::string OtherTest::messageText(const std::string& id) {
    for (const auto& m : minihost::messages())
        if (std::to_string(m.set) + "/" + std::to_string(m.number) == id) return m.text;
    return {};
}

}  // namespace qvplot_other_test
