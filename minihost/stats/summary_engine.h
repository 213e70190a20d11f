// "stat"/"summary": the summary-statistics engine. The modules describe output tables (class
// variables with their level orders, analysis and percentile sets with statistics at row
// offsets, carried id variables), `run` computes every BY group of the input data set through
// the engine's own reading of the data (the modules' BY position never moves), and the rows of
// each group are then walked table by table and copied into the modules' row buffers.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "minihost/objects/kx_layer.h"

namespace minihost::data {
class OpenDataSet;
class LoadedColumns;
}

namespace minihost::stats {

// Registers "stat"/"summary" with the root factory and installs the renderer's computed-column
// hook. Called once by the runner before the first step.
void registerStatsClasses();

// Statistic codes the engine computes.
enum StatisticCode : int32_t {
    kStatN = 1,
    kStatSum = 8,
    kStatMean = 13,
    kStatStdDev = 17,
    kStatStdErr = 20,
    kStatClmUpper = 24,
    kStatClmLower = 25,
    kStatLowerOneSided = 26,
    kStatUpperOneSided = 27,
    kStatMedian = 35,
};

// The levels of one class variable over the readable observations: per observation its
// level's rank in the class's order (a missing level's rank r stored as -(r + 1)), and the
// count of levels.
struct ClassLevels {
    std::vector<int32_t> stored;
    int32_t count = 0;
    // Per rank, for a numeric class with a format: the value the level's rows are written with,
    // the smallest of the values that format alike (missing: the first observation's).
    std::vector<double> stands;
};

class SummaryEngine : public objects::HostObject {
public:
    explicit SummaryEngine(const objects::CreateRequest&) {}

    int32_t setAttributes(objects::Cells& cells);  // 782, 1143, 1803, 1148
    int32_t getAttributes(objects::Cells& cells);

    int32_t addTable(objects::Cells& cells);              // 1164
    int32_t setTableOption(objects::Cells& cells);        // 1182
    int32_t addClassVariable(objects::Cells& cells);      // 1167
    int32_t setClassOffset(objects::Cells& cells);        // 1195
    int32_t addClassToTable(objects::Cells& cells);       // 1175
    int32_t addAnalysisSet(objects::Cells& cells);        // 1149
    int32_t addPercentileSet(objects::Cells& cells);      // 1157
    int32_t addAnalysisVariable(objects::Cells& cells);   // 1150, 1162
    int32_t addStatistic(objects::Cells& cells);          // 1193
    int32_t addPercentileStatistic(objects::Cells& cells);  // 1194
    int32_t setAlpha(objects::Cells& cells);              // 1155
    int32_t addSetToTable(objects::Cells& cells);         // 1178, 1180
    int32_t addIdSet(objects::Cells& cells);              // 1171
    int32_t addIdVariable(objects::Cells& cells);         // 1173
    int32_t addIdStatistic(objects::Cells& cells);        // 1197
    int32_t addIdSetToTable(objects::Cells& cells);       // 1181
    int32_t run(objects::Cells& cells);                   // 1097
    int32_t nextGroup(objects::Cells& cells);             // 323
    int32_t selectTable(objects::Cells& cells);           // 1203
    int32_t firstRow(objects::Cells& cells);              // 1206
    int32_t nextRow(objects::Cells& cells);               // 1208
    int32_t copyRow(objects::Cells& cells);               // 1211
    int32_t endGroup(objects::Cells& cells);              // 1219

    // ---- description (public for the computation) ----
    struct ClassVariable {
        int32_t variable = 0;
        int32_t levelOrder = 3;   // 1 data, 2 formatted, 3 internal
        bool missingLevel = false;
        int32_t offset = -1;      // -1: not copied
        // Where a row gets the place (1, 2, ...) its level's first observation takes among the
        // levels of the table's BY group, as a double; -1: not written.
        int32_t placeOffset = -1;
    };
    struct Request {
        int32_t code = 0;
        int32_t variableId = 0;  // 1-based in the set
        int32_t offset = 0;
    };
    struct StatisticSet {
        bool percentile = false;
        double alpha = 0.05;
        std::vector<int32_t> variables;  // 0 = counts only
        std::vector<Request> requests;
    };
    struct IdSet {
        std::vector<int32_t> variables;
        std::vector<Request> requests;  // code unused
    };
    struct TableSpec {
        std::vector<int32_t> classes;  // 1-based class ids
        bool everyCombination = false;
        std::vector<int32_t> sets;     // 1-based set ids
        std::vector<int32_t> idSets;   // id-set numbers
    };
    // One output row: its rowValue and the bytes copyRow writes, each at its offset.
    struct Write {
        int32_t offset;
        std::string bytes;
    };
    struct Row {
        double rowValue = 0;
        std::vector<Write> writes;
    };
    using GroupResult = std::vector<std::vector<Row>>;  // per table

private:
    int32_t computeAll(data::OpenDataSet& ds);
    // For class k in data order: per readable observation, whether a table holding the class
    // summarises it as far as the classes before k say (none of those that keep no missing level
    // is missing in it: the cells the class's levels are met in); empty when every row is, or
    // when the class is not in data order.
    std::vector<char> rowsSummarised(data::OpenDataSet& ds, std::size_t k, int64_t first, int64_t count) const;
    // Every combination of class levels a table asks for, refused at once (990/198, then out of
    // memory) when a raised cell limit lets more through than memory holds.
    void refuseCombinationsBeyondMemory(const std::vector<ClassLevels>& levels) const;
    // One table of the rows [from, to) (a BY group), read from the columns loaded for it only
    // (groups are summarised side by side); `first` is the first readable row.
    std::vector<Row> computeTable(const data::LoadedColumns& columns, const TableSpec& table, int64_t first, int64_t from,
                                  int64_t to, const std::vector<ClassLevels>& levels) const;
    std::vector<Row>* tableRows(objects::Cells& cells, int position);

    void* inputData_ = nullptr;
    int64_t weightVariable_ = 0;
    int64_t weightOption_ = 0;
    int64_t freqVariable_ = 0;
    std::vector<ClassVariable> classes_;
    std::vector<StatisticSet> sets_;
    std::map<int32_t, IdSet> idSets_;
    std::vector<TableSpec> tables_;

    bool ran_ = false;
    int32_t runStatus_ = 0;
    std::vector<GroupResult> groups_;
    int64_t group_ = -1;       // current group, -1 before the first
    int32_t selected_ = 0;     // selected table (1-based), 0 none
    std::vector<int64_t> cursor_;  // current row per table in the current group
};

}  // namespace minihost::stats
