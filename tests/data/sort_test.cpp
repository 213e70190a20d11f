// Work data sets and sorting, driven through the service table as a module drives them.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data_fixture.h"

using namespace minihost;
using data::OpenDataSet;

namespace {

// The name is copied without a terminator, so nameLength alone marks its end, and it has to fit in
// block.name. A failed open is recorded by EXPECT_EQ because ASSERT_EQ cannot be used in a
// function that returns a value.
zor::DataSet* openWork(const char* name) {
    zor::WorkOpenBlock block{};
    block.nameLength = static_cast<int16_t>(std::strlen(name));
    std::memcpy(block.name, name, std::strlen(name));
    block.mode = zor::kWorkOpenMode;
    block.word136 = -1;
    zor::DataSet* work = nullptr;
    EXPECT_EQ(svc::xoopen()(&work, &block), 0);
    return work;
}

// Entries are 1-based variable numbers, with markers placed before the variable they modify. The
// vector is a by-value parameter, so the pointer in the request stays good for the whole call. The
// service's code is returned unchecked, which lets the tests use this helper for requests that
// must fail too.
int32_t sort(zor::DataSet* in, zor::DataSet* out, std::vector<int32_t> entries) {
    zor::SortRequest request{};
    request.input = in;
    request.output = out;
    request.entryCount = static_cast<int32_t>(entries.size());
    request.entries = entries.data();
    request.flag130 = 1;
    return svc::zsortxo()(&request);
}

// The values of variable `number` of a data set, read from the start.
std::vector<std::string> column(zor::DataSet* ds, int32_t number) {
    // The handle must still be open, since the lookup result is used directly. Rewinding makes the
    // result independent of earlier reads, and the loop leaves the data set at its end. Numbers
    // are cut to integers, so 1.5 would come back as "1"; a missing number becomes "." and text
    // loses its padding.
    OpenDataSet* d = data::findOpen(ds);
    std::vector<std::string> out;
    d->rewind();
    while (d->next()) {
        const auto& c = d->column(number);
        out.push_back(c.numeric() ? (data::isMissing(d->number(number)) ? "." : std::to_string(static_cast<int>(d->number(number))))
                                  : std::string(support::trimTrailingBlanks(d->text(number))));
    }
    return out;
}

using Strings = std::vector<std::string>;

// seq records the input row, so the output order can be read from it alone. k has two missing
// values and two 2s, and t repeats as well, which gives each key ties that only a stable sort
// leaves in input order.
const char* kData =
    "name,k,t,seq\n"
    "e,2,b,1\n"
    "d,.,a,2\n"
    "c,1,b,3\n"
    "b,2,a,4\n"
    "a,.,b,5\n";

}  // namespace

TEST_F(DataTest, SortIsStableWithMissingFirst) {
    write("s.csv", kData);
    write("s.json", R"({"variables": [{"name": "k", "label": "Key", "format": "F6.1"}]})");
    zor::DataSet* in = open("s");
    struct Case {
        std::vector<int32_t> entries;
        Strings seq;
        std::vector<int32_t> keys;
    };
    // Marker -1 makes just the next variable descending, and missing values then come last. For
    // {3, -1, 2}, t=a holds rows 2 (missing) and 4 (k=2), giving 4, 2; t=b holds rows 1, 3, 5 with
    // k 2, 1, missing, giving 1, 3, 5. The keys reported afterwards fold the marker into a sign:
    // {3, -2}.
    const Case cases[] = {
        {{2}, {"2", "5", "3", "1", "4"}, {2}},
        {{-1, 2}, {"1", "4", "3", "2", "5"}, {-2}},
        {{3}, {"2", "4", "1", "3", "5"}, {3}},
        {{3, -1, 2}, {"4", "2", "1", "3", "5"}, {3, -2}},
        {{-1, 1}, {"1", "2", "3", "4", "5"}, {-1}},
        {{}, {"1", "2", "3", "4", "5"}, {}},
    };
    for (const auto& c : cases) {
        zor::DataSet* work = openWork("_QVSORT_");
        ASSERT_EQ(sort(in, work, c.entries), 0);
        // The work data set is filled by the sort first and then reopened for reading; its rows
        // and sort information are looked at only after that.
        ASSERT_EQ(svc::xoreopn()(work, zor::kReopenForReading), 0);
        EXPECT_EQ(column(work, 4), c.seq);
        zor::SortInfo info{};
        ASSERT_EQ(svc::xoinfo()(work, zor::kInfoSortInfo, &info), 0);
        if (c.keys.empty()) {
            // An empty key list still copies the rows in input order, but the copy does not claim
            // to be sorted.
            EXPECT_EQ(info.flags & zor::kSortInfoValid, 0);
        } else {
            EXPECT_EQ(info.flags & zor::kSortInfoValid, zor::kSortInfoValid);
            ASSERT_EQ(info.keyCount, static_cast<int32_t>(c.keys.size()));
            EXPECT_EQ(std::vector<int32_t>(info.keys, info.keys + info.keyCount), c.keys);
        }
        EXPECT_EQ(svc::xoclose()(work, zor::kCloseDataSet), 0);
        EXPECT_EQ(data::findOpen(work), nullptr);
    }
}

TEST_F(DataTest, SortedCopyKeepsVariablesNumbersLabelsFormats) {
    write("s.csv", kData);
    write("s.json", R"({"variables": [{"name": "k", "label": "Key", "format": "F6.1"}]})");
    OpenDataSet* in = open("s", "DROP=name");  // numbers of this handle: k 1, t 2, seq 3
    zor::DataSet* work = openWork("_QVSRT4_");
    ASSERT_EQ(sort(in, work, {1}), 0);
    ASSERT_EQ(svc::xoreopn()(work, zor::kReopenForReading), 0);
    int32_t count = 0;
    svc::xvallvr()(work, &count);
    ASSERT_EQ(count, 3);
    zor::VariableInfo* info = nullptr;
    ASSERT_EQ(svc::xvname()(work, 1, &info), 0);
    EXPECT_EQ(std::string(info->name, static_cast<size_t>(info->nameLength)), "k");
    EXPECT_EQ(std::string(info->label, static_cast<size_t>(info->labelLength)), "Key");
    EXPECT_EQ(std::string(info->formatName, static_cast<size_t>(info->formatNameLength)), "F");
    EXPECT_EQ(info->formatWidth, 6);
    EXPECT_EQ(info->formatDecimals, 1);
    ASSERT_EQ(svc::xvname()(work, 2, &info), 0);
    EXPECT_EQ(info->type, zor::kVarCharacter);
    // The longest value of t is one character, so the stored length is 1. Binding it to a
    // four-byte area further down pads it with blanks, which is why the expected string has "2a
    // ".
    EXPECT_EQ(info->storedLength, 1);
    int32_t n = 0;
    EXPECT_EQ(svc::xvfind()(work, "seq", 3, &n, 0), 0);
    EXPECT_EQ(n, 3);
    // Read through a transfer list after the reopen.
    zor::TransferList* list = nullptr;
    ASSERT_EQ(svc::xvgeti()(work, 2, &list), 0);
    double seq = 0;
    char t[4];
    ASSERT_EQ(svc::xvgetd()(list, 3, 0, &seq, 8, 8, 0, 0), 0);
    ASSERT_EQ(svc::xvgetd()(list, 2, 0, t, 4, 8, 0, 0), 0);
    ASSERT_EQ(svc::xvgete()(list), 0);
    zor::ReadHolder holder{};
    holder.dataSet = work;
    std::string seen;
    while (svc::xybyget()(&holder) == 0) {
        ASSERT_EQ(svc::xyvget()(list, 0), 0);
        seen += std::to_string(static_cast<int>(seq)) + std::string(t, 4) + "|";
    }
    EXPECT_EQ(seen, "2a   |5b   |3b   |1b   |4a   |");
}

TEST_F(DataTest, SortReadsTheWholeInputWhateverItsByPosition) {
    write("s.csv", kData);
    OpenDataSet* in = open("s", "MAXROWS=4");
    // Among the four rows MAXROWS= admits, k runs 2, missing, 1, 2 and changes at each row, so two
    // steps leave the input inside its second group. The sort must still deliver all four names,
    // not just the rows of that group or those after it.
    in->defineBy({2}, true, true);
    ASSERT_EQ(svc::xbynext()(in, 0), 1);
    ASSERT_EQ(svc::xbynext()(in, 0), 1);
    zor::DataSet* work = openWork("_QVCATS_");
    ASSERT_EQ(sort(in, work, {1}), 0);
    ASSERT_EQ(svc::xoreopn()(work, zor::kReopenForReading), 0);
    EXPECT_EQ(column(work, 1), (Strings{"b", "c", "d", "e"}));  // MAXROWS= honoured
}

TEST_F(DataTest, WorkDataSetsArePrivate) {
    // A library file with the same name as the work data sets shows that the two name spaces do
    // not mix: both work handles are distinct and start empty, while an ordinary open still finds
    // the file's one row.
    write("_QVSORT_.csv", "x\n1\n");
    zor::DataSet* a = openWork("_QVSORT_");
    zor::DataSet* b = openWork("_QVSORT_");
    EXPECT_NE(a, b);
    int32_t count = -1;
    ASSERT_EQ(svc::xvallvr()(a, &count), 0);
    EXPECT_EQ(count, 0);  // empty, not the library member of that name
    int64_t obs = -1;
    ASSERT_EQ(svc::xoinfo()(a, zor::kInfoObservationCount, &obs), 0);
    EXPECT_EQ(obs, 0);
    EXPECT_EQ(open("_QVSORT_")->observationCount(), 1);
}

TEST_F(DataTest, BadSortRequestsFail) {
    write("s.csv", kData);
    zor::DataSet* in = open("s");
    zor::DataSet* work = openWork("_QVSORT_");
    // The input has four variables numbered from 1, so 9 and 0 both name nothing. The rejected
    // requests leave the work data set open, as the first close still returns 0; a second close
    // gives a negative code.
    EXPECT_EQ(sort(in, work, {9}), zor::HOST_SORT_FAILED);
    EXPECT_EQ(sort(in, work, {0}), zor::HOST_SORT_FAILED);
    EXPECT_EQ(sort(in, work, {1, -1}), zor::HOST_SORT_FAILED);  // marker with no variable
    EXPECT_EQ(sort(in, in, {1}), zor::HOST_SORT_FAILED);        // output is not a work data set
    EXPECT_EQ(svc::zsortxo()(nullptr), zor::HOST_SORT_FAILED);
    ASSERT_EQ(svc::xoclose()(work, 1), 0);
    EXPECT_EQ(sort(in, work, {1}), zor::HOST_SORT_FAILED);  // closed
    EXPECT_LT(svc::xoclose()(work, 1), 0);
}

// Equal keys keep their order however they are spelled (-0 and 0, text of different stored
// lengths), and a sorted data set sorts again through its own order.
TEST_F(DataTest, SortOfASortKeepsEqualKeysInOrder) {
    write("z.csv", "v,w,seq\n0,ab,1\n-0,a,2\n-1,b,3\n.,a,4\n0,ab,5\n");
    zor::DataSet* in = open("z");
    zor::DataSet* byW = openWork("_QVSORT_");
    ASSERT_EQ(sort(in, byW, {2}), 0);
    ASSERT_EQ(svc::xoreopn()(byW, zor::kReopenForReading), 0);
    EXPECT_EQ(column(byW, 3), (Strings{"2", "4", "1", "5", "3"}));
    zor::DataSet* thenV = openWork("_QVSRT2_");
    // The input here is the sorted data set, whose seq order is 2, 4, 1, 5, 3. The three zeros of
    // v must therefore come out as 2, 1, 5; going back to the file's order would give 1, 2, 5.
    ASSERT_EQ(sort(byW, thenV, {1}), 0);
    ASSERT_EQ(svc::xoreopn()(thenV, zor::kReopenForReading), 0);
    EXPECT_EQ(column(thenV, 3), (Strings{"4", "3", "2", "1", "5"}));
    EXPECT_EQ(column(thenV, 2), (Strings{"a", "b", "a", "ab", "ab"}));
    zor::DataSet* down = openWork("_QVSRT3_");
    // The marker covers w only. Within w=a, v is ascending again, so the missing value of row 4
    // comes before the -0 of row 2.
    ASSERT_EQ(sort(in, down, {-1, 2, 1}), 0);
    ASSERT_EQ(svc::xoreopn()(down, zor::kReopenForReading), 0);
    EXPECT_EQ(column(down, 3), (Strings{"3", "1", "5", "4", "2"}));
}

// A key ordered by its runs (kSortRunsMarker): the rows keep the order of the runs of equal
// values as they come, each run apart (g: x, y, x is three runs), and the keys after it order
// the rows within each run; several run keys end a run where any of them changes.
TEST_F(DataTest, SortByRunsKeepsEachRunApartInDataOrder) {
    write("r.csv", "g,c,h,seq\nx,b,1,1\nx,a,1,2\ny,b,1,3\ny,a,1,4\nx,b,2,5\nx,a,2,6\nx,c,1,7\n");
    // g forms three runs: rows 1-2, 3-4 and 5-7. Ordering c inside the last one (b, a, c) gives 6,
    // 5, 7 ascending and 7, 5, 6 descending. With h as a second run key, row 7 becomes a run of
    // its own because h drops from 2 to 1.
    zor::DataSet* in = open("r");
    const struct {
        std::vector<int32_t> entries;
        Strings seq;
    } cases[] = {
        {{zor::kSortRunsMarker, 1, 2}, {"2", "1", "4", "3", "6", "5", "7"}},
        {{zor::kSortRunsMarker, 1, zor::kSortDescendingMarker, 2}, {"1", "2", "3", "4", "7", "5", "6"}},
        {{zor::kSortRunsMarker, 1, zor::kSortRunsMarker, 3, 2}, {"2", "1", "4", "3", "6", "5", "7"}},
        {{1, 2}, {"2", "6", "1", "5", "7", "4", "3"}},  // by the values: the runs of x merge
    };
    for (const auto& c : cases) {
        zor::DataSet* work = openWork("_QVSORT_");
        ASSERT_EQ(sort(in, work, c.entries), 0);
        ASSERT_EQ(svc::xoreopn()(work, zor::kReopenForReading), 0);
        EXPECT_EQ(column(work, 4), c.seq);
        ASSERT_EQ(svc::xoclose()(work, 1), 0);
    }
    zor::DataSet* work = openWork("_QVSORT_");
    EXPECT_EQ(sort(in, work, {1, zor::kSortRunsMarker}), zor::HOST_SORT_FAILED);  // marker with no variable
}

TEST_F(DataTest, SortByManyLongAndShortTextsMatchesAStableSort) {
    // Texts of 1 to 20 characters (shorter ones are blank-padded in the column), many repeated.
    std::string csv = "t,seq\n";
    std::vector<std::pair<std::string, int>> rows;
    // A fixed start value and wrapping unsigned arithmetic give the same rows on each run. At most
    // 700 distinct k over 3000 rows guarantees repeated texts. For example, k=30 yields
    // "k30-long-value-30", while k=31 yields the short "k31".
    unsigned state = 7;
    for (int i = 1; i <= 3000; ++i) {
        state = state * 1103515245u + 12345u;
        const unsigned k = (state >> 8) % 700;
        std::string t = "k" + std::to_string(k % 37);
        if (k % 3 == 0) t += "-long-value-" + std::to_string(k);
        rows.emplace_back(t, i);
        csv += t + "," + std::to_string(i) + "\n";
    }
    write("lt.csv", csv);
    zor::DataSet* in = open("lt");
    zor::DataSet* work = openWork("_QVSORT_");
    ASSERT_EQ(sort(in, work, {1}), 0);
    ASSERT_EQ(svc::xoreopn()(work, zor::kReopenForReading), 0);
    // Only the text is compared, so equal texts keep their row numbers ascending. Comparing
    // unpadded strings agrees with blank-padded order here, because a blank sorts below the
    // digits, letters and hyphen used in these texts.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Strings expected;
    for (const auto& r : rows) expected.push_back(std::to_string(r.second));
    EXPECT_EQ(column(work, 2), expected);
}

TEST_F(DataTest, SortedRowsAreGroupedThroughTheOrderAndBoundColumnsGatheredInIt) {
    // The first input row is skipped: the order counts from the first readable row.
    write("d.csv", "k,name,x\nz,skipped,99\nb,bb,1.5\na,a,2\nb,b,-3\na,aaa,4\n");
    zor::DataSet* in = open("d", "SKIPROWS=1");
    zor::DataSet* work = openWork("_QVSORT_");
    ASSERT_EQ(sort(in, work, {1}), 0);
    ASSERT_EQ(svc::xoreopn()(work, zor::kReopenForReading), 0);
    OpenDataSet* sorted = data::findOpen(work);
    // A column stays deferred until its values have been copied into sorted order. Variable
    // numbers start at 1 and the column vector at 0, hence the subtraction.
    auto gathered = [&](int v) { return !sorted->table().columns[static_cast<size_t>(v - 1)].deferred; };

    // BY groups are found through the order: no column is copied for them.
    ASSERT_EQ(svc::xbydef()(work, 1, std::vector<int32_t>{1}.data()), 0);
    EXPECT_EQ(sorted->groupCount(), 2);
    for (int v = 1; v <= 3; ++v) EXPECT_FALSE(gathered(v)) << v;

    zor::TransferList* list = nullptr;
    ASSERT_EQ(svc::xvgeti()(work, 3, &list), 0);
    struct Row {
        char key[2];
        char name[4];
        double x;
        char top4[4];
    } row{};
    ASSERT_EQ(svc::xvgetd()(list, 1, 0, row.key, 2, 8, 0, 0), 0);
    ASSERT_EQ(svc::xvgetd()(list, 3, 0, &row.x, 8, 8, 0, 0), 0);
    // x is bound a second time to four bytes, which receive the upper half of the double. The x
    // values 2, 4, 1.5 and -3 have nothing in the lower half, so the loop can rebuild them exactly
    // from those bytes. The gathering is checked right after the bindings, before a row is read.
    ASSERT_EQ(svc::xvgetd()(list, 3, 0, row.top4, 4, 8, 0, 0), 0);
    EXPECT_TRUE(gathered(1));
    EXPECT_FALSE(gathered(2));  // not bound
    EXPECT_TRUE(gathered(3));

    struct Expected {
        int group;
        std::string key;
        double x;
    };
    const std::vector<Expected> expected = {{1, "a ", 2}, {1, "a ", 4}, {2, "b ", 1.5}, {2, "b ", -3}};
    zor::ReadHolder holder{};
    holder.dataSet = work;
    std::vector<Expected> got;
    // The outer call steps to the next BY group and returns 0 when none is left; the inner read
    // returns nonzero at the end of the current group. Rows with k=a thus arrive as group 1 and
    // rows with k=b as group 2.
    for (int group = 1; svc::xbynext()(work, 0) != 0; ++group) {
        while (svc::xybyget()(&holder) == 0) {
            ASSERT_EQ(list->deliver(list, 0), 0);
            double top = 0;
            std::memcpy(reinterpret_cast<char*>(&top) + 4, row.top4, 4);
            EXPECT_EQ(top, row.x);
            got.push_back({group, std::string(row.key, 2), row.x});
            // A value read on its own comes through the order, the unbound column included.
            EXPECT_EQ(sorted->number(3), row.x);
            // In the input each name begins with its row's k, so matching one letter proves that
            // the unbound text comes from the same row as the delivered key.
            EXPECT_EQ(sorted->text(2).substr(0, 1), std::string(row.key, 1));
        }
    }
    // The sizes must agree before the loop below, which indexes expected by positions in got.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].group, expected[i].group) << i;
        EXPECT_EQ(got[i].key, expected[i].key) << i;
        EXPECT_EQ(got[i].x, expected[i].x) << i;
    }
    // Reading the name row by row has not caused the column to be copied.
    EXPECT_FALSE(gathered(2));
    EXPECT_EQ(column(work, 2), (Strings{"a", "aaa", "bb", "b"}));
}
