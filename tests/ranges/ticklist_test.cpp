// Tick lists of the category axis: order, text forms, formats and missing values.
#include <cstring>
#include <string>
#include <vector>

#include "common/ticklist.h"
#include "host/text.h"
#include "ranges_fixture.h"

namespace zor::rangetest {
namespace {

// Builds small category value lists, runs createTickList on them, and checks both the tick text
// and the lists left in the state. numeric and character prepare a fresh state with one list and
// an order, a test then sets the format or missing-value fields, and tickText makes the call. In
// the expected texts each tick is followed by a blank, and character values stand in double
// quotes. Because the call can reorder or replace the list, a test that looks at the list must
// read it from the state again afterwards.
double missing() {
    // All exponent bits are set and the fraction is not zero, so this is a NaN. memcpy keeps the
    // exact bits, where a numeric conversion would give a large ordinary number.
    const uint64_t bits = 0xFFFFFE0000000000ull;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

class TickLists : public HostStep {
protected:
    // The list text, or "<none>" when nothing was written; result in `result`.
    std::string tickText(ProcedureState* state, int32_t* result = nullptr) {
        char* text = nullptr;
        // No text can have the length -7, so finding it again proves that the call did not write
        // the output.
        int32_t length = -7;
        const int32_t r = createTickList(root(), state, &text, &length);
        if (result != nullptr) *result = r;
        if (text == nullptr) {
            EXPECT_EQ(length, -7);  // outputs left as they were
            return "<none>";
        }
        return std::string(text, static_cast<size_t>(length));
    }
    ProcedureState* numeric(std::initializer_list<double> values, int32_t order = 0) {
        ProcedureState* state = newState();
        state->catValuesNum = list();
        for (double v : values) addDouble(state->catValuesNum, v);
        state->catOrder = order;
        return state;
    }
    ProcedureState* character(std::initializer_list<std::string_view> values, int32_t order = 0) {
        ProcedureState* state = newState();
        state->catValuesChar = list();
        for (std::string_view v : values) addText(state->catValuesChar, v);
        state->catOrder = order;
        return state;
    }
    static HostFormat* format(std::string_view name, int32_t* width = nullptr, int32_t* decimals = nullptr) {
        FormatInfo info{};
        HostFormat* f = nullptr;
        // The lookup goes through the control block's task, so format can only be used inside a
        // test, after SetUp has opened the step.
        xfrname(controlBlock()->task->sessionEnv, name.data(), static_cast<int32_t>(name.size()), kFormatLookup, &info,
                &f);
        if (width != nullptr) *width = info.defaultWidth;
        if (decimals != nullptr) *decimals = info.defaultDecimals;
        return f;
    }
};

TEST_F(TickLists, NumericAndCharacterTextForms) {
    struct Case {
        const char* what;
        ProcedureState* state;
        std::string expected;
    };
    // Order 0 sorts ascending, while kCatOrderData keeps the order of the initializer list.
    // Character ticks lose their trailing blanks, so "B  " is written as "B" between its quotes.
    const std::vector<Case> cases = {
        {"numbers ascending", numeric({3, 1, 2.5}), "1 2.5 3 "},
        {"characters ascending", character({"B", "A"}), "\"A\" \"B\" "},
        {"data order kept", numeric({3, 1, 2.5}, kCatOrderData), "3 1 2.5 "},
        {"characters in data order", character({"B  ", "A  "}, kCatOrderData), "\"B\" \"A\" "},
        {"shorter text first on an equal prefix", character({"AB", "A"}), "\"A\" \"AB\" "},
        {"negative and large numbers", numeric({1e6, -0.5, 12}), "-0.5 12 1e+06 "},
        {"a quote in a value is escaped", character({"a\"b"}), ""},
        {"missing value left out", numeric({2, missing(), 1}), "1 2 "},
    };
    for (const Case& c : cases) {
        // The form of the escape is left open: the tick must start and end with its quotes, and
        // the raw a"b must not appear. The expected text of this row is therefore empty and not
        // compared.
        if (std::string(c.what) == "a quote in a value is escaped") {
            const std::string text = tickText(c.state);
            EXPECT_EQ(text.front(), '"') << c.what;
            EXPECT_EQ(text.substr(text.size() - 2), "\" ") << c.what;
            EXPECT_EQ(text.find("a\"b"), std::string::npos) << c.what << ": " << text;
            continue;
        }
        EXPECT_EQ(tickText(c.state), c.expected) << c.what;
    }
}

TEST_F(TickLists, TheValuesAreLeftInTickOrder) {
    ProcedureState* state = numeric({3, 1, 2.5});
    // Called for its effect on the list; the text is checked elsewhere.
    tickText(state);
    EXPECT_EQ(doubles(state->catValuesNum), (std::vector<double>{1, 2.5, 3}));

    ProcedureState* chars = character({"pear  ", "apple "});
    KxObject* before = chars->catValuesChar;
    tickText(chars);
    EXPECT_NE(chars->catValuesChar, before);  // replaced by the ordered list
    // The replacing list holds the trimmed texts, "apple" for "apple ". In data order, below, the
    // same list object stays and keeps its blanks.
    EXPECT_EQ(texts(chars->catValuesChar), (std::vector<std::string>{"apple", "pear"}));

    ProcedureState* kept = character({"b ", "a "}, kCatOrderData);
    KxObject* same = kept->catValuesChar;
    tickText(kept);
    EXPECT_EQ(kept->catValuesChar, same);
    EXPECT_EQ(texts(kept->catValuesChar), (std::vector<std::string>{"b ", "a "}));
}

TEST_F(TickLists, MissingAndBlankValuesWithIncludeMissing) {
    ProcedureState* state = numeric({2, missing()});
    state->catIncludeMissing = 1;
    const std::string text = tickText(state);
    // the missing value sorts first and is written as the missing text, never as a NaN
    EXPECT_EQ(text, ". 2 ");

    // An all-blank character value counts as missing: it gets no tick by default, and with
    // catIncludeMissing it is written with its three blanks.
    ProcedureState* blank = character({"   ", "A  "}, kCatOrderData);
    EXPECT_EQ(tickText(blank), "\"A\" ");
    ProcedureState* shown = character({"   ", "A  "}, kCatOrderData);
    shown->catIncludeMissing = 1;
    EXPECT_EQ(tickText(shown), "\"   \" \"A\" ");
}

TEST_F(TickLists, FormattedOrderComparesTheFormattedTexts) {
    // Right-aligned formatted texts keep their leading blanks: "   3" < "  -1" < "  -2".
    ProcedureState* state = numeric({-2, 3, -1}, kCatOrderFormatted);
    state->catFormat = format("F");
    state->catFormatWidth = 4;
    // The format decides the order only; the ticks themselves are the plain numbers.
    EXPECT_EQ(tickText(state), "3 -1 -2 ");

    // Same values and format, but now the numbers are compared, so -2 comes before -1.
    ProcedureState* raw = numeric({-2, 3, -1}, kCatOrderUnformatted);
    raw->catFormat = format("F");
    raw->catFormatWidth = 4;
    EXPECT_EQ(tickText(raw), "-2 -1 3 ");

    // with a format and formatted order, a missing value sorts as "."
    ProcedureState* withMissing = numeric({5, missing()}, kCatOrderFormatted);
    withMissing->catFormat = format("F");
    withMissing->catFormatWidth = 4;
    withMissing->catIncludeMissing = 1;
    const std::string text = tickText(withMissing);
    EXPECT_EQ(text, "5 . ") << text;  // "   5" before "."
}

TEST_F(TickLists, TwoValuesWithOneFormattedTextKeepOneTick) {
    // With one decimal both 1.04 and 1.01 become 1.0. The value met first, 1.04, keeps the tick
    // and 1.01 is dropped.
    ProcedureState* state = numeric({1.04, 2, 1.01}, kCatOrderFormatted);
    state->catFormat = format("F");
    state->catFormatWidth = 4;
    state->catFormatDecimals = 1;
    EXPECT_EQ(tickText(state), "1.04 2 ");

    // Here the three texts differ, so all stay. Uppercase letters have lower codes than lowercase
    // ones in ASCII, which puts "B" before "a".
    ProcedureState* chars = character({"b", "B", "a"}, kCatOrderFormatted);
    chars->catFormat = format("$");
    chars->catFormatWidth = 1;
    EXPECT_EQ(tickText(chars), "\"B\" \"a\" \"b\" ");
}

TEST_F(TickLists, NothingCollectedOrNoLists) {
    int32_t result = -5;
    // An empty list and no list at all both write nothing, but the result tells them apart: done
    // for the first, no values for the second.
    EXPECT_EQ(tickText(numeric({}), &result), "<none>");
    EXPECT_EQ(result, kTickListDone);
    EXPECT_EQ(tickText(newState(), &result), "<none>");
    EXPECT_EQ(result, kTickListNoValues);
}

TEST_F(TickLists, ValuesCollectedOverSeveralByGroupsGiveOneList) {
    // The pre-pass leaves the distinct values of every BY group in the order first met.
    ProcedureState* state = character({"West ", "East ", "North", "South"});
    EXPECT_EQ(tickText(state), "\"East\" \"North\" \"South\" \"West\" ");
}

}  // namespace
}  // namespace zor::rangetest
