// Variables: descriptors, look-up, the nine variable-list forms, and data-set options.
#include "data_fixture.h"

using namespace minihost;
using data::DataError;
using data::VarListForm;

namespace {
// Variables are numbered from 1 in header order: id 1, x1 to x3 2 to 4, name 5, x10 6, y 7, city
// 8. Only name and city hold text. The numbers expected below depend on this order, x10 standing
// apart from x3 on purpose of the range and prefix cases.
const char* kWide = "id,x1,x2,x3,name,x10,y,city\n1,2,3,4,ann,5,6,paris\n";
}

TEST_F(DataTest, VariableListFormsResolveInDataSetOrder) {
    write("w.csv", kWide);
    auto* ds = open("w");
    struct Case {
        const char* text;
        std::vector<int32_t> numbers;
    };
    // A single hyphen counts through the numbered names, a double one runs by position, so
    // x2--name takes in 3, 4 and 5. A type word between the ends filters the positions:
    // x1-numeric-y spans 2 to 7 and leaves out 5. Separate items keep the order in which they are
    // written, as the last case shows with 8 before 1.
    const Case cases[] = {
        {"Y", {7}},
        {"x1-x3", {2, 3, 4}},
        {"x2--name", {3, 4, 5}},
        {"x1-numeric-y", {2, 3, 4, 6, 7}},
        {"id-CHAR-city", {5, 8}},
        {"id-character-city", {5, 8}},
        {"x1:", {2, 6}},  // x1 and x10
        {"X:", {2, 3, 4, 6}},
        {"_numeric_", {1, 2, 3, 4, 6, 7}},
        {"_CHAR_", {5, 8}},
        {"_character_", {5, 8}},
        {"_ALL_", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"city id x2 - x3", {8, 1, 3, 4}},
    };
    for (const auto& c : cases) {
        auto items = data::parseVariableList(c.text);
        ASSERT_TRUE(items) << c.text;
        EXPECT_EQ(ds->resolve(*items), c.numbers) << c.text;
    }
}

TEST_F(DataTest, UnknownOrEmptyVariableListsAre990_3) {
    write("w.csv", kWide);
    auto* ds = open("w");
    // Each text is well formed and fails only against the data set: x4 does not exist, a1-b3
    // changes its stem, y--x1 runs backwards, x1 to x3 hold no character variable, zz: matches
    // nothing, and x1-x10 would need x4 to x9.
    for (const char* text : {"nosuch", "x1-x4", "a1-b3", "y--x1", "x1-char-x3", "zz:", "x1-x10"}) {
        auto items = data::parseVariableList(text);
        ASSERT_TRUE(items) << text;
        try {
            ds->resolve(*items);
            ADD_FAILURE() << text << " resolved";
        } catch (const DataError& e) {
            EXPECT_EQ(e.number(), 3) << text;
        }
    }
    write("c.csv", "a,b\n1,2\n");
    // Both variables are numeric, so even a correct keyword that selects nothing is an error and
    // not an empty list.
    EXPECT_THROW(open("c")->resolve(*data::parseVariableList("_char_")), DataError);
    // Malformed text is reported by an empty result from the parser, not by an exception, so
    // callers have to test it before resolving.
    EXPECT_FALSE(data::parseVariableList("a - "));
    EXPECT_FALSE(data::parseVariableList("1abc"));
}

TEST_F(DataTest, DescriptorsArePersistentAndWritable) {
    write("v.csv", "Alpha,b\n1,xy\n");
    write("v.json", R"({"variables": [{"name": "alpha", "label": "First", "format": "8.2"},
                                     {"name": "b", "format": "$10."}]})");
    auto* ds = open("v");
    zor::VariableInfo* info = nullptr;
    ASSERT_EQ(svc::xvname()(ds, 1, &info), 0);
    // The header's spelling Alpha is kept although the sidecar says alpha: the two are matched
    // without regard to case.
    EXPECT_EQ(std::string(info->name, static_cast<size_t>(info->nameLength)), "Alpha");
    EXPECT_EQ(std::string(info->label, static_cast<size_t>(info->labelLength)), "First");
    EXPECT_EQ(info->type, zor::kVarNumeric);
    EXPECT_EQ(info->storedLength, 8);
    EXPECT_EQ(info->number, 1);
    // The sidecar's 8.2 names no format, and the record fills in F.
    EXPECT_EQ(std::string(info->formatName, static_cast<size_t>(info->formatNameLength)), "F");
    EXPECT_EQ(info->formatWidth, 8);
    EXPECT_EQ(info->formatDecimals, 2);
    info->formatWidth = 12;  // modules patch the record and rely on it lasting
    zor::VariableInfo* again = nullptr;
    ASSERT_EQ(svc::xvname()(ds, 1, &again), 0);
    EXPECT_EQ(again, info);
    EXPECT_EQ(again->formatWidth, 12);

    zor::VariableInfo* b = nullptr;
    ASSERT_EQ(svc::xvname()(ds, 2, &b), 0);
    EXPECT_EQ(b->type, zor::kVarCharacter);
    EXPECT_EQ(b->storedLength, 2);
    // A variable without a label has a null pointer and length 0, so code that reads the label
    // must check before using it.
    EXPECT_EQ(b->label, nullptr);
    EXPECT_EQ(b->labelLength, 0);
    EXPECT_EQ(std::string(b->formatName, static_cast<size_t>(b->formatNameLength)), "$");
    EXPECT_EQ(b->formatWidth, 10);

    // The pointer starts out valid to show that a number out of range, 3 of two variables or 0,
    // leaves the caller's variable as it was.
    zor::VariableInfo* untouched = info;
    EXPECT_TRUE(zor::isNotFound(svc::xvname()(ds, 3, &untouched)));
    EXPECT_EQ(untouched, info);
    EXPECT_TRUE(zor::isNotFound(svc::xvname()(ds, 0, &untouched)));

    // Dropping the record discards the patched width 12, and the next request gives the sidecar's
    // 8 again. The test does not touch info after this call.
    ASSERT_EQ(svc::xvnamfr()(ds, 1), 0);  // forgotten: a fresh record next time
    ASSERT_EQ(svc::xvname()(ds, 1, &again), 0);
    EXPECT_EQ(again->formatWidth, 8);
}

TEST_F(DataTest, UnusableVariableAnswers129140WithTheDescriptor) {
    write("u.csv", "a,b\n1,2\n");
    write("u.json", R"({"variables": [{"name": "b", "unusable": true}]})");
    auto* ds = open("u");
    zor::VariableInfo* info = nullptr;
    // Unlike a number not found, an unusable variable still hands over its record along with the
    // non-zero code; info starts as null, so the call must have set it.
    EXPECT_EQ(svc::xvname()(ds, 2, &info), zor::HOST_VARIABLE_UNUSABLE);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->number, 2);
}

TEST_F(DataTest, FindAndPeekAreCaseBlind) {
    write("w.csv", kWide);
    auto* ds = open("w");
    int32_t n = -1;
    EXPECT_EQ(svc::xvfind()(ds, "NAME", 4, &n, 0), 0);
    EXPECT_EQ(n, 5);
    EXPECT_TRUE(zor::isNotFound(svc::xvfind()(ds, "nam", 3, &n, 0)));
    // A failed search overwrites the 5 left from the call before with 0, where xvname leaves its
    // output alone.
    EXPECT_EQ(n, 0);
    // The return value here is the variable's number itself, and 0 means not found, the reverse of
    // the status that xvfind returns.
    EXPECT_EQ(svc::xvpeek()(ds, "City", 4, &n, 0), 8);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(svc::xvpeek()(ds, "Cityx", 4, &n, 0), 8);  // only the given length counts
    EXPECT_EQ(svc::xvpeek()(ds, "zz", 2, &n, 0), 0);
    int32_t count = 0;
    EXPECT_EQ(svc::xvallvr()(ds, &count), 0);
    EXPECT_EQ(count, 8);
}

TEST(DataSetOptions, ParsesTheFourOptions) {
    // Option names match in any case, with blanks allowed around the equals sign. The KEEP= list
    // has no end mark: it runs over a, b1-b3 and c: until DROP= begins the next option.
    auto o = data::parseDataSetOptions(" maxrows = 10 SKIPROWS=2 keep=a b1-b3 c: DROP=b2 ");
    ASSERT_TRUE(o.maxRows);
    EXPECT_EQ(*o.maxRows, 10);
    EXPECT_EQ(o.skipRows, 2);
    ASSERT_TRUE(o.hasKeep);
    ASSERT_EQ(o.keep.size(), 3u);
    EXPECT_EQ(o.keep[1].form, VarListForm::NumberedRange);
    EXPECT_EQ(o.keep[2].form, VarListForm::Prefix);
    ASSERT_EQ(o.drop.size(), 1u);
    EXPECT_EQ(o.drop[0].first, "b2");
    EXPECT_FALSE(data::parseDataSetOptions("").hasKeep);
}

TEST(DataSetOptions, AnythingElseIs990_5NamingIt) {
    struct Case {
        const char* text;
        const char* named;
    };
    // An unknown option is named in upper case without its value, a known one with a bad value
    // together with that value, and keep= without a list as KEEP=. In the RENAME case the valid
    // KEEP= before it does not hide the error.
    const Case cases[] = {{"WHERE=(x>1)", "WHERE"},   {"firstobs=2", "FIRSTOBS"}, {"keep=a rename=(a=b)", "RENAME"},
                          {"MAXROWS=abc", "MAXROWS=abc"}, {"SKIPROWS=-1", "SKIPROWS=-1"}, {"keep=", "KEEP="},
                          {"junk", "junk"},            {"=3", "=3"}};
    for (const auto& c : cases) {
        try {
            data::parseDataSetOptions(c.text);
            ADD_FAILURE() << c.text << " accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(e.number(), 5) << c.text;
            EXPECT_EQ(std::get<std::string>(e.inserts().at(0)), c.named) << c.text;
        }
    }
}

TEST_F(DataTest, OptionsShapeTheHandle) {
    write("w.csv", "id,x1,x2,x3,name\n1,2,3,4,a\n2,3,4,5,b\n3,4,5,6,c\n4,5,6,7,d\n5,6,7,8,e\n");
    // KEEP= selects x1, x2, x3 and name, then DROP= takes x2 away, and what remains is numbered
    // afresh from 1. Of the five rows SKIPROWS= removes the first and MAXROWS= limits reading to
    // three.
    auto* ds = open("w", "KEEP=x1-x3 name DROP=x2 SKIPROWS=1 MAXROWS=3");
    ASSERT_EQ(ds->variableCount(), 3);  // data-set order: x1 x3 name
    EXPECT_EQ(ds->column(1).name, "x1");
    EXPECT_EQ(ds->column(2).name, "x3");
    EXPECT_EQ(ds->findVariable("x2"), 0);
    // The item asked for decides what the address must point to: the observation items write 64
    // bits, the variable count 32, and the sort item a whole SortInfo.
    int64_t v64 = 0;
    ASSERT_EQ(svc::xoinfo()(ds, zor::kInfoObservationCount, &v64), 0);
    EXPECT_EQ(v64, 4);  // after SKIPROWS=, MAXROWS= not applied
    ASSERT_EQ(svc::xoinfo()(ds, zor::kInfoMaxRows, &v64), 0);
    EXPECT_EQ(v64, 3);
    ASSERT_EQ(svc::xoinfo()(ds, zor::kInfoObservationLength, &v64), 0);
    // Two numeric variables of 8 bytes each and name, whose values are one character long.
    EXPECT_EQ(v64, 8 + 8 + 1);
    int32_t v32 = 0;
    ASSERT_EQ(svc::xoinfo()(ds, zor::kInfoVariableCount, &v32), 0);
    EXPECT_EQ(v32, 3);
    EXPECT_EQ(readNumbers(ds, 1), (std::vector<double>{3, 4, 5}));  // rows 2..4

    auto* plain = open("w");
    ASSERT_EQ(svc::xoinfo()(plain, zor::kInfoMaxRows, &v64), 0);
    // Without MAXROWS= the item answers -1, which cannot be mistaken for a limit of zero rows.
    EXPECT_EQ(v64, -1);
    EXPECT_EQ(plain->variableCount(), 5);

    // Skipping more rows than the five there are gives an empty data set, not a negative count or
    // an error.
    EXPECT_EQ(open("w", "SKIPROWS=10")->observationCount(), 0);
    try {
        // The list is resolved while the data set is opened, so the unknown name fails here and
        // not at the first read.
        open("w", "KEEP=nosuch");
        ADD_FAILURE() << "unknown KEEP= variable accepted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.number(), 3);
    }
}

TEST_F(DataTest, InformationItems) {
    write("i.csv", "a,b\n1,x\n");
    write("i.json", R"({"sideDataAllowed": false, "validateVariables": true, "sortedBy": ["b", "-a"]})");
    auto* ds = open("i");
    int32_t v = -1;
    const std::pair<int32_t, int32_t> items32[] = {{28, 1}, {35, 0}, {45, 1}, {95, 2}, {159, 1}};
    for (auto [item, expected] : items32) {
        ASSERT_EQ(svc::xoinfo()(ds, item, &v), 0) << item;
        EXPECT_EQ(v, expected) << item;
    }
    int64_t n = 0;
    ASSERT_EQ(svc::xoinfo()(ds, 24, &n), 0);
    EXPECT_EQ(n, 1);
    zor::SortInfo info{};
    ASSERT_EQ(svc::xoinfo()(ds, zor::kInfoSortInfo, &info), 0);
    EXPECT_EQ(info.flags & zor::kSortInfoValid, zor::kSortInfoValid);
    ASSERT_EQ(info.keyCount, 2);
    // Keys are variable numbers in sort order: b is variable 2, and the minus of -a in the sidecar
    // becomes the negative number -1.
    EXPECT_EQ(info.keys[0], 2);
    EXPECT_EQ(info.keys[1], -1);
    EXPECT_EQ(svc::xoinfo()(ds, 7, &n), zor::HOST_BAD_ARGUMENT);

    write("j.csv", "a\n1\n");
    auto* unsorted = open("j");
    zor::SortInfo none{};
    // The call succeeds for an unsorted data set too. Only the cleared valid flag tells, so it has
    // to be tested before the keys are used.
    ASSERT_EQ(svc::xoinfo()(unsorted, zor::kInfoSortInfo, &none), 0);
    EXPECT_EQ(none.flags & zor::kSortInfoValid, 0);
    ASSERT_EQ(svc::xoinfo()(unsorted, 159, &v), 0);
    EXPECT_EQ(v, 0);
}
