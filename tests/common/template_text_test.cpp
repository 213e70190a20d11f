// The shared template-text writers and object-call wrappers, through minihost.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "common/kx_calls.h"
#include "common/template_text.h"
#include "common_fixture.h"

namespace zor::commontest {
namespace {

using TemplateText = HostStep;

// "%g" where it reads back as the value, else the digits the value needs; a text longer than
// its field is written with fewer significant digits, never cut; when even one digit does not
// fit, the whole text is written.
TEST_F(TemplateText, FormatGShortensToTheField) {
    struct Case {
        double value;
        int32_t field;
        std::string text;
    } cases[] = {
        {1.5, 32, "1.5"},          {100000, 32, "100000"},     {1234567, 32, "1.234567e+06"},
        {0.1, 32, "0.1"},          {1e-300, 32, "1e-300"},     {1704196800, 32, "1.7041968e+09"},
        {1704211200.5, 32, "1.7042112005e+09"}, {0.30000000000000004, 32, "0.30000000000000004"},
        {-2.5e+20, 32, "-2.5e+20"}, {123456, 32, "123456"},
        {-0.25, 32, "-0.25"},      {1234567, 8, "1.23e+06"},   {-1234567, 8, "-1.2e+06"},
        {12345678, 8, "1.23e+07"}, {1.23456e-05, 8, "1.23e-05"}, {123456, 8, "123456"},
        {-1.25e-300, 8, "-1e-300"}, {12, 1, "12"},              {3, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(formatG(c.value, c.field), c.text) << c.value << " in " << c.field;
}

// A finite number is written without asking the host for each one: the text is still the
// host's "%g" text wherever that reads back as the value (checked against the host here,
// across the edges of the six-digit form, negative zero, subnormals and the double range),
// and the shortest exact text elsewhere.
TEST_F(TemplateText, FormatGWritesTheHostsGText) {
    const double values[] = {0.0,      -0.0,         1.0,          -1.0,      0.5,         999999.0,
                             999999.5, 1000000.0,    0.0001,       0.00001,   9.999995e-5, 1e-5,
                             123.456,  1e21,         1.7976931348623157e308,  -1e-300,     4.9406564584124654e-324,
                             2.2250738585072014e-308, 1e-310, 65535.0, 3.0e-7, 0.1 + 0.2, 7.0 / 3.0,
                             1e15,     123456789012.0, -45.0625,  6.02214076e23};
    for (const double value : values) {
        char host[40];
        const int32_t n = std::clamp(xpsstr(host, static_cast<int32_t>(sizeof host), "%g", value), 0, 39);
        host[n] = '\0';
        std::string expected(host, static_cast<size_t>(n));
        if (std::strtod(host, nullptr) != value) {
            char exact[40];
            const auto done = std::to_chars(exact, exact + sizeof exact, value, std::chars_format::general);
            expected.assign(exact, done.ptr);
        }
        EXPECT_EQ(formatG(value), expected) << value;
    }
}

TEST_F(TemplateText, UnitsPlainNamesAndKeywords) {
    const char* units[] = {"", "px", "in", "cm", "mm", "%", "pt", ""};
    for (int32_t u = 0; u <= 7; ++u) EXPECT_EQ(unitText(u), units[u]) << u;
    EXPECT_EQ(unitText(-1), "");

    for (const char* good : {"a", "_", "GraphData1", "x_2", "Z9"}) EXPECT_TRUE(isPlainName(good)) << good;
    for (const char* bad : {"", "1a", "a b", "a-b", "a\"", "é", "a.b"}) EXPECT_FALSE(isPlainName(bad)) << bad;
    // The attribute-map reference rule: what a name cannot hold becomes "_", and the result is a name.
    const std::pair<const char*, const char*> forms[] = {
        {"my id_SEX", "my_id_SEX"}, {"1a_B", "_a_B"}, {"a1_B2", "a1_B2"}, {"x;y=(1)", "x_y__1_"}, {"é", "__"}};
    for (const auto& [text, form] : forms) {
        EXPECT_EQ(plainNameForm(text), form) << text;
        EXPECT_TRUE(isPlainName(plainNameForm(text))) << text;
    }

    StatementNode s{};
    std::memset(s.keyword, ' ', sizeof s.keyword);
    std::memcpy(s.keyword, "SCATTER", 7);
    EXPECT_EQ(keywordOf(&s), "SCATTER");
    s.keyword[7] = '\0';
    EXPECT_EQ(keywordOf(&s), "SCATTER");
    std::memset(s.keyword, ' ', sizeof s.keyword);
    EXPECT_EQ(keywordOf(&s), "");
}

TEST_F(TemplateText, QuotedAndEscapedTextAndHandles) {
    KxObject* out = memoryStream();
    put(out, "a=");
    putQuoted(out, "50% \"x\"");
    putEscaped(out, "");
    putQuoted(out, "");
    putNumber(out, 0.5);
    EXPECT_EQ(textOf(out), std::string("a=\"50") + std::string(kEscapePercent) + " " + std::string(kEscapeQuote) + "x" +
                               std::string(kEscapeQuote) + "\"\"\"0.5");
    EXPECT_EQ(handleText(textHandle("abc")), "abc");
    EXPECT_EQ(handleText(nullptr), "");
    kxRelease(out);
}

TEST_F(TemplateText, ListAndMapCallsAndTheirNullAnswers) {
    KxObject* list = kx::createList(kx::rootOf(root()));
    ASSERT_NE(list, nullptr);
    int32_t status = -1;
    EXPECT_EQ(kx::elementCount(list, &status), 0);
    EXPECT_EQ(status, 0);
    kx::listAddInt(list, 7);
    kx::listAddInt(list, 9);
    EXPECT_EQ(kx::elementCount(list), 2);
    EXPECT_EQ(kx::listInt(list, 2), 9);
    EXPECT_EQ(kx::listIndexOf(list, 9), 2);
    EXPECT_EQ(kx::listIndexOf(list, 8), 0);

    KxObject* map = kx::createMap(root());
    kx::mapAddHandles(map, textHandle("K"), textHandle("V"));
    EXPECT_TRUE(kx::mapContains(map, textHandle("K")));
    EXPECT_EQ(handleText(kx::mapGetHandle(map, textHandle("K"))), "V");
    EXPECT_EQ(kx::mapGetHandle(map, textHandle("none")), nullptr);

    // A missing object answers empty without a call.
    EXPECT_EQ(kx::elementCount(nullptr), 0);
    EXPECT_EQ(kx::rootOf(nullptr), nullptr);
    EXPECT_EQ(kx::create(nullptr, "collection", "list"), nullptr);
    EXPECT_FALSE(kx::mapContains(nullptr, textHandle("K")));
    kx::clearAndRelease(map);
    kx::release(list);
    EXPECT_EQ(list, nullptr);
}

}  // namespace
}  // namespace zor::commontest
