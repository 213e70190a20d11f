// Escapes of quoted template text, unique names and name literals, through minihost.
#include <gtest/gtest.h>

#include <string>

#include "common/text_escape.h"
#include "common_fixture.h"

namespace zor::commontest {
namespace {

using TextEscape = HostStep;

// Each text goes through both forms of CleanChars, the one returning a handle and the one handing
// pieces to a callback, and both must give the same result. Apostrophes, "#" and angle brackets
// pass through unchanged.
TEST_F(TextEscape, CleanCharsReplacesQuoteAmpersandAndPercentOnly) {
    const std::string q(kEscapeQuote), a(kEscapeAmpersand), p(kEscapePercent);
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Height by Age", "Height by Age"},
        {"A&B", "A" + a + "B"},
        {"%", p},
        {"\"quoted\"", q + "quoted" + q},
        {"50% & \"more\"", "50" + p + " " + a + " " + q + "more" + q},
        {"it's #1 <ok>", "it's #1 <ok>"},
        {"&&", a + a},
    };
    for (const Case& c : cases) {
        TextHandle h = CleanChars(c.in.data(), static_cast<int32_t>(c.in.size()));
        EXPECT_EQ(text(h), c.out) << c.in;
        // Handed on in pieces, the same text, the input left as it was.
        std::string pieces;
        // The function gets a bare pointer to the text, so a copy is kept to show that nothing was
        // written through it.
        const std::string before = c.in;
        CleanChars(c.in.data(), static_cast<int32_t>(c.in.size()), [&](std::string_view piece) {
            // Adjacent escapes must not produce an empty piece for the missing text between them,
            // as in "&&".
            EXPECT_FALSE(piece.empty()) << c.in;
            pieces.append(piece);
        });
        EXPECT_EQ(pieces, c.out) << c.in;
        EXPECT_EQ(c.in, before);
    }
    // Two plain letters and one escape of 24 characters make 26.
    EXPECT_EQ(text(CleanChars("A&B", 3)).size(), 26u);
}

// Escaped in pieces: nothing for an empty or absent text, and only the given length.
TEST_F(TextEscape, CleanCharsInPiecesOfEmptyAndCountedTexts) {
    // The null text is passed with length 3, so the pointer itself has to be checked and not just
    // the length.
    int calls = 0;
    CleanChars("", 0, [&](std::string_view) { ++calls; });
    CleanChars(nullptr, 3, [&](std::string_view) { ++calls; });
    EXPECT_EQ(calls, 0);
    std::string pieces;
    CleanChars("ab&", 2, [&](std::string_view piece) { pieces.append(piece); });
    EXPECT_EQ(pieces, "ab");
}

// Empty text gives a null handle and not a handle to an empty text, so callers can meet null here.
TEST_F(TextEscape, CleanCharsOfEmptyTextGivesNoHandleAndLeavesInputAlone) {
    EXPECT_EQ(CleanChars("", 0), nullptr);
    // A writable array, so that an escape done in place would show up in the comparison below.
    char input[] = "a\"b";
    CleanChars(input, 3);
    EXPECT_STREQ(input, "a\"b");
    // Only the given length counts: the ampersand after it is not part of the text.
    EXPECT_EQ(text(CleanChars("ab&", 2)), "ab");
}

// defaultName works in place on a blank-padded field of fixed width, so the name is padded to that
// width first.
std::string field(const std::string& name) {
    std::string f = name;
    f.resize(kNameFieldWidth, ' ');
    return f;
}
// For a field of blanks only, find_last_not_of gives npos, and adding 1 wraps to 0, so the result
// is empty.
std::string trimmed(const std::string& f) { return f.substr(0, f.find_last_not_of(' ') + 1); }

// The first use of a name stays as it is and the next ones get 1, 2 and so on. Trailing blanks do
// not make a new name, so "Fit  " continues the count of "Fit". Counts belong to the name passed
// in: "Fit1" given as a name starts its own count and stays "Fit1".
TEST_F(TextEscape, DefaultNameCountsRepeatsPerNameWithinARun) {
    ProcedureState* state = newState();
    const char* sequence[][2] = {{"Fit", "Fit"},   {"Fit", "Fit1"},   {"Scatter", "Scatter"},
                                 {"Fit  ", "Fit2"}, {"Scatter", "Scatter1"}, {"Fit1", "Fit1"}};
    for (auto& step : sequence) {
        std::string f = field(step[0]);
        EXPECT_GE(defaultName(f.data(), state), 0);
        EXPECT_EQ(f.size(), static_cast<size_t>(kNameFieldWidth));
        EXPECT_EQ(trimmed(f), step[1]) << step[0];
    }
}

TEST_F(TextEscape, DefaultNameShowsCountsBeyond999InFull) {
    ProcedureState* state = newState();
    std::string f;
    // The field is filled again each time because the call before it wrote its result there. The
    // 1001 calls give P, then P1 up to P1000.
    for (int i = 0; i <= 1000; ++i) {
        f = field("P");
        defaultName(f.data(), state);
    }
    EXPECT_EQ(trimmed(f), "P1000");
}

// Without the registry the call reports a negative status, and the field must still hold the name
// it was given, usable as it stands.
TEST_F(TextEscape, DefaultNameWithoutRegistryFailsAndKeepsTheName) {
    ProcedureState* state = newState();
    kxRelease(state->nameRegistry);
    std::string f = field("Fit");
    EXPECT_LT(defaultName(f.data(), state), 0);
    EXPECT_EQ(trimmed(f), "Fit");
}

// Each apostrophe is doubled, so 50 of them grow to 100 plus the outer quotes and the n. An empty
// name succeeds with status 0 but writes nothing, not even a pair of quotes.
TEST_F(TextEscape, NameLiteralsDoubleQuotesAndWriteNothingForEmptyNames) {
    struct Case {
        std::string name, literal;
    } cases[] = {
        {"O'Hara", "'O''Hara'n"},
        {"Weight", "'Weight'n"},
        {"my var", "'my var'n"},
        {"", ""},
        {std::string(50, '\''), "'" + std::string(100, '\'') + "'n"},
    };
    for (const Case& c : cases) {
        KxObject* stream = memoryStream();
        TextHandle h = qmttxt(c.name.data(), static_cast<int32_t>(c.name.size()));
        EXPECT_EQ(scriptVVNVar(stream, h), 0);
        EXPECT_EQ(textOf(stream), c.literal) << c.name;
    }
}

}  // namespace
}  // namespace zor::commontest
