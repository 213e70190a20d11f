// The option sections of the plot-statement translator on statements parsed by the host parser
// from step text, so that every option reaches the translator in the cells the grammar gives
// it: groups, markers, lines, labels, display lists, fills, weights, densities, box options,
// bubbles, baselines and data tips, as exact template text with the run state they record
// and the messages of their checks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/attr_text.h"
#include "common/procedure_state.h"
#include "host/kx_args.h"
#include "host/module_globals.h"
#include "host/parse_glue.h"
#include "host/services.h"
#include "minihost/data/data_sets.h"
#include "minihost/data/parser_access.h"
#include "minihost/objects/collections.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/objects/streams.h"
#include "minihost/output/manager.h"
#include "minihost/parser/step_text.h"
#include "minihost/supervisor/host.h"
#include "plot/qvplcst.h"
#include "plot/qvplotg.h"
#include "plot/qvplotp.h"
#include "zor/kx.h"

namespace {

using namespace zor;

// Variables of the test data set, by number.
enum Var : int32_t { kName = 1, kSex, kAge, kHeight, kWeight, kRegion, kSales, kDay, kAmount, kMyVar };

struct Case {
    const char* statement;
    const char* expected;
};

class SectionsTest : public ::testing::Test {
protected:
    // Runs each case in turn on the shared run state and compares the last statement's text.
    void expect(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            EXPECT_EQ(run(c.statement), c.expected) << c.statement;
            EXPECT_EQ(rc_, 0) << c.statement << ": " << minihost::logText();
        }
    }

    void SetUp() override {
        minihost::beginProgramRun({}, minihost::RunOptions{});
        minihost::data::installParserDataAccess();
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("qvplot-sections-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        minihost::data::resetProgramRun();
        minihost::data::defineLibrary("WORK", dir_);
        std::ofstream(dir_ / "class.csv", std::ios::binary)
            << "Name,Sex,Age,Height,Weight,Region,Sales,Day,Amount,my var\n"
               "Alfred,M,14,69,112.5,East,10,2024-01-01,3,1\n"
               "Alice,F,13,56.5,84,West,20,2024-01-02,4,2\n";
        std::ofstream(dir_ / "class.json", std::ios::binary) << R"({"variables": [
            {"name": "Sex", "label": "Gender"},
            {"name": "Sales", "label": "Total Sales"},
            {"name": "Day", "format": "date9."}]})";
        minihost::beginStep(1, "QVPLOT");
        minihost::objects::beginStep();
        minihost::output::registerOutputClasses();
        v_global_gcb_anchor = minihost::controlBlock();

        std::memset(&state_, 0, sizeof state_);
        state_.inputDataSet = minihost::data::openDataSet("class");
        ASSERT_NE(state_.inputDataSet, nullptr);
        state_.dataObject = make("qmt", "data");
        for (KxObject** map : {&state_.columnUsage, &state_.legendRegistry, &state_.colorRespRegistry, &state_.nameRegistry,
                               &state_.rangeAttrRefs, &state_.discreteAttrRefs, &state_.groupAttrVars, &state_.uniformClassVars,
                               &state_.discreteAttrIds})
            *map = make("collection", "associativearray");
        for (KxObject** list : {&state_.columnVarNums, &state_.dataLabelVars, &state_.catResponseVars, &state_.catResponseAxis,
                                &state_.catStatCodes, &state_.catLabelFlags, &state_.catLimits, &state_.urlVars,
                                &state_.barParmCatVars})
            *list = make("collection", "list");
        stream_ = make("qmt", "stream_memory");
        MethodArg open[1] = {};
        open[0].type = MA_CHAR;
        open[0].value.c = 'O';
        call(stream_, M_open, open, 1);
    }

    void TearDown() override {
        minihost::objects::endStep();
        minihost::data::closeStepDataSets();
        minihost::endStep();
        minihost::data::resetProgramRun();
        minihost::endProgramRun();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    static int32_t call(KxObject* object, int32_t method, MethodArg* cells, int32_t count) {
        for (KxClass* cls = object->kxClass; cls; cls = cls->parentClass)
            for (KxMethodEntry* e = cls->methodBuckets[method & cls->bucketMask]; e; e = e->nextEntry)
                if (e->methodId == method)
                    return e->methodDescriptor->methodFunction(object, e->entryData, e->methodDescriptor->operationCode, count,
                                                               cells, e->methodDescriptor);
        return -1;
    }

    KxObject* make(const char* package, const char* cls) {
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

    // Parses the plot statements (step text after the PROC statement's DATA=) with the host
    // parser; the nodes live until the next parse.
    std::vector<StatementNode*> parse(const std::string& statements) {
        minihost::setStepText(" DATA=class; " + statements, 1, "QVPLOT");
        xinit();
        ParseControl* pc = currentParseControl();
        pc->grammarCallback = qvplot::qvplcst;
        EXPECT_EQ(xsparse(qvplot::qvplotg(), nullptr), 0) << minihost::logText();
        std::vector<StatementNode*> nodes;
        for (StatementNode* n = pc->firstStatement; n; n = n->next) nodes.push_back(n);
        if (!nodes.empty()) nodes.erase(nodes.begin());  // the PROC statement
        return nodes;
    }

    // Translates one node as the driver does: its flags copied into stmtFlags first.
    int32_t translate(StatementNode* node, int32_t isPrimary = 0) {
        state_.stmtFlags = node->flags;
        if (extraFlag_ != 0) setFlag(state_.stmtFlags, extraFlag_);
        return qvplot::parsePlot(node, &state_, stream_, isPrimary);
    }

    // Parses and translates each statement in turn; returns the template text of the last one
    // (rc_ holds its result; a failing statement stops the run).
    std::string run(const std::string& statements) {
        std::string last;
        for (StatementNode* node : parse(statements)) {
            rc_ = translate(node);
            last = text();
            if (rc_ != 0) break;
        }
        return last;
    }

    // Text appended to the plot stream since the last call.
    std::string text() {
        const auto* memory = dynamic_cast<minihost::objects::MemoryStream*>(minihost::objects::hostObject(stream_));
        std::string all = memory ? memory->text() : std::string();
        std::string fresh = all.substr(std::min(consumed_, all.size()));
        consumed_ = all.size();
        return fresh;
    }

    std::vector<int32_t> ints(KxObject* list) {
        std::vector<int32_t> out;
        for (int32_t k = 1; list; ++k) {
            MethodArg cells[2] = {};
            cells[0].type = MA_INT32;
            cells[0].value.i32 = k;
            if (call(list, M_get, cells, 2) != 0) break;
            out.push_back(cells[1].value.i32);
        }
        return out;
    }

    // Registry entries as "key=value", in insertion order.
    std::vector<std::string> registry(KxObject* map) {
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

    void addAttrMapId(std::string_view id) {
        MethodArg cells[] = {argHandle(0, qmttxt(id.data(), static_cast<int32_t>(id.size()))), argInt(0, 1)};
        call(state_.discreteAttrIds, M_add, cells, 2);
        state_.hasDiscreteAttrMap = 1;
    }

    // Logged messages since the last call, as "set/number".
    std::vector<std::string> messages() {
        std::vector<std::string> ids;
        const auto& all = minihost::messages();
        for (size_t k = seen_; k < all.size(); ++k) ids.push_back(std::to_string(all[k].set) + "/" + std::to_string(all[k].number));
        seen_ = all.size();
        return ids;
    }
    static std::string handle(TextHandle h) { return h ? std::string(h->text, static_cast<size_t>(h->length)) : "<none>"; }

    // Catalogue text of a message (the label pieces the translator fetches).
    static std::string catalogue(int32_t set, int32_t number) {
        char buffer[32];
        xpmstr(buffer, 32, set, number);
        std::string text(buffer, 32);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }

    std::filesystem::path dir_;
    ProcedureState state_;
    KxObject* stream_ = nullptr;
    size_t consumed_ = 0;
    size_t seen_ = 0;
    int32_t rc_ = 0;
    int extraFlag_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Group roles
// ---------------------------------------------------------------------------------------------

TEST_F(SectionsTest, GroupRoleWritesTheVariableAndFixesTheGroup) {
    EXPECT_EQ(run("SCATTER X=Height Y=Weight / GROUP=Sex;"),
              "ScatterPlot X=Height Y=Weight / subpixel=off Group=Sex LegendLabel=\"Weight\" NAME=\"SCATTER\";");
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(state_.groupVarNum, kSex);
    EXPECT_EQ(handle(state_.groupVarName), "Sex");
    EXPECT_EQ(state_.groupVarType, 2);
    EXPECT_EQ(handle(state_.groupLabel), "Gender");
    EXPECT_EQ(registry(state_.legendRegistry), (std::vector<std::string>{"SCATTER=<Group>"}));
    EXPECT_EQ(ints(state_.columnVarNums), (std::vector<int32_t>{kHeight, kWeight, kSex}));
    // A later plot with another group variable leaves the fixed one; the label stays the first.
    EXPECT_EQ(run("WATERFALL CATEGORY=Region RESPONSE=Sales / COLORGROUP=Name;"),
              "WaterfallChart Category=Region Response=Sales / colorGroup=Name LegendLabel=\"Total Sales\" NAME=\"WATERFALL\";");
    EXPECT_EQ(state_.groupVarNum, kSex);
    EXPECT_EQ(handle(state_.groupVarName), "Name");
    EXPECT_EQ(handle(state_.groupLabel), "Gender");
    EXPECT_TRUE(messages().empty());
}

TEST_F(SectionsTest, CategoryChartsMustAgreeAboutGroups) {
    struct Sequence {
        const char* statements;
        int32_t rc;
        std::vector<std::string> messages;
    };
    const Sequence sequences[] = {
        {"VBAR Region / GROUP=Sex; VLINE Region;", 1, {"854/61"}},
        {"VBAR Region; HBAR Region / GROUP=Sex;", 1, {"854/61"}},
        {"SCATTER X=Height Y=Weight / GROUP=Sex; VBAR Region / GROUP=Name;", 1, {"854/103"}},
        {"VBAR Region / GROUP=Sex; SCATTER X=Height Y=Weight / GROUP=Name;", 0, {}},
        {"SCATTER X=Height Y=Weight / GROUP=Sex; VBAR Region; VBAR Region;", 1, {"854/61"}},
        {"VBAR Region / GROUP=Sex GROUPDISPLAY=STACK; VLINE Region / GROUP=Sex;", 0, {"854/95"}},
    };
    for (const Sequence& q : sequences) {
        state_.groupVarNum = 0;
        state_.catVarNum = 0;
        state_.groupDisplay = 0;
        run(q.statements);
        EXPECT_EQ(rc_, q.rc) << q.statements;
        EXPECT_EQ(messages(), q.messages) << q.statements;
    }
    // VBAR GROUP=Sex then SCATTER GROUP=Name: the category charts' group stays Sex.
    EXPECT_EQ(state_.groupVarNum, kSex);
}

TEST_F(SectionsTest, GroupRolesUnderAttributeMapsAndUniformGroups) {
    addAttrMapId("A1");
    addAttrMapId("B2");
    EXPECT_EQ(run("SCATTER X=Height Y=Weight / GROUP=Sex ATTRID=A1;"),
              "ScatterPlot X=Height Y=Weight / subpixel=off Group=A1_SEX LegendLabel=\"Weight\" NAME=\"SCATTER\";");
    // The same variable under another ID: written plainly.
    EXPECT_EQ(run("SCATTER X=Age Y=Weight / GROUP=Sex ATTRID=B2;"),
              "ScatterPlot X=Age Y=Weight / subpixel=off Group=Sex LegendLabel=\"Weight\" NAME=\"SCATTER1\";");
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/81"}));
    // An unknown ID.
    run("SCATTER X=Age Y=Height / GROUP=Region ATTRID=C3;");
    EXPECT_EQ(messages(), (std::vector<std::string>{"854/80"}));
    // Uniform groups: one generated attribute variable per variable for the whole run,
    // shared by the per-attribute roles of SERIES.
    state_.uniformGroupMode = 1;
    EXPECT_EQ(run("SCATTER X=Age Y=Height / GROUP=Name;"),
              "ScatterPlot X=Age Y=Height / subpixel=off Group=__ATTRVAR1__ LegendLabel=\"Height\" NAME=\"SCATTER3\";");
    EXPECT_EQ(run("SERIES X=Age Y=Height / GROUPLC=Name GROUPLP=Region LPATTRID=C3 GROUPMS=Sex MSATTRID=A1;"),
              "SeriesPlot X=Age Y=Height / LineColorGroup=__ATTRVAR1__ LinePatternGroup=__ATTRVAR2__ "
              "MarkerSymbolGroup=A1_SEX LegendLabel=\"Height\" NAME=\"SERIES\";");
    EXPECT_EQ(messages(), (std::vector<std::string>{"860/73"}));
    EXPECT_EQ(state_.attrVarCounter, 2);
    EXPECT_EQ(registry(state_.discreteAttrRefs), (std::vector<std::string>{"SEX=A1_SEX"}));
    EXPECT_EQ(registry(state_.groupAttrVars), (std::vector<std::string>{"NAME=__ATTRVAR1__", "REGION=__ATTRVAR2__"}));
    EXPECT_EQ(registry(state_.uniformClassVars),
              (std::vector<std::string>{"SEX=Sex", "NAME=Name", "REGION=Region"}));
}

TEST_F(SectionsTest, ReferenceNamesAreWrittenAsNamesInNameLiteralMode) {
    addAttrMapId("A1");
    extraFlag_ = 55;
    EXPECT_EQ(run("SCATTER X=Height Y=Weight / GROUP='my var'n ATTRID=A1;"),
              "ScatterPlot X='Height'n Y='Weight'n / subpixel=off Group=A1_MY_VAR LegendLabel=\"Weight\" NAME=\"SCATTER\";");
    EXPECT_EQ(handle(state_.groupLabel), "my var");
}

// ---------------------------------------------------------------------------------------------
// Attribute groups, markers and lines
// ---------------------------------------------------------------------------------------------

}  // namespace
