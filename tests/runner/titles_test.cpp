// Title and footnote lines, and their records in the title store layout.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "minihost/runner/by_placeholders.h"
#include "minihost/runner/titles.h"

namespace {

using namespace minihost::runner;

TitleStatement statement(bool footnote, int number, std::vector<TitlePart> parts) {
    TitleStatement s;
    s.footnote = footnote;
    s.number = number;
    s.parts = std::move(parts);
    return s;
}

TitlePart text(const char* t) {
    TitlePart p;
    p.kind = 'T';
    p.text = t;
    return p;
}

std::vector<int> numbers(const std::map<int, std::vector<TitlePart>>& lines) {
    std::vector<int> out;
    for (const auto& [n, parts] : lines) out.push_back(n);
    return out;
}

TEST(TitleLines, ALineRemovesTheLinesAboveIt) {
    TitleLines lines;
    lines.apply(statement(false, 1, {text("a")}));
    lines.apply(statement(false, 3, {text("c")}));
    lines.apply(statement(false, 5, {text("e")}));
    lines.apply(statement(true, 2, {text("f")}));
    EXPECT_EQ(numbers(lines.titles()), (std::vector<int>{1, 3, 5}));
    lines.apply(statement(false, 3, {text("c2")}));
    EXPECT_EQ(numbers(lines.titles()), (std::vector<int>{1, 3}));
    EXPECT_EQ(lines.titles().at(3)[0].text, "c2");
    lines.apply(statement(false, 2, {}));  // TITLE2; clears 2 and above
    EXPECT_EQ(numbers(lines.titles()), (std::vector<int>{1}));
    lines.apply(statement(false, 1, {}));  // TITLE; clears every title, not the footnotes
    EXPECT_TRUE(lines.titles().empty());
    EXPECT_EQ(numbers(lines.footnotes()), (std::vector<int>{2}));
}

// Hands out blocks full of 0xA5, so a field the builder forgets to set shows.
class Arena {
public:
    void* operator()(size_t bytes) {
        blocks_.push_back(std::make_unique<unsigned char[]>(bytes));
        std::memset(blocks_.back().get(), 0xA5, bytes);
        return blocks_.back().get();
    }

private:
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
};

TEST(TitleLines, BuildsTheStoreRecords) {
    TitleLines lines;
    TitlePart colour{'C', "red", 0, 0, 0};
    TitlePart height{'H', "", 12, 0, 0};
    TitlePart unit{'I', "", 0, 'T', 0};
    TitlePart justify{'J', "", 0, 'R', 0};
    TitlePart box{'B', "", 0, 0, 3};
    TitlePart font{'F', "Serif/i", 0, 0, 0};
    TitlePart bold{'E', "", 0, 0, 0};
    lines.apply(statement(false, 1, {text("Only text")}));
    lines.apply(statement(false, 3, {colour, text("Ab"), height, unit, text("cde"), justify, box, font, bold}));
    lines.apply(statement(true, 1, {text("foot")}));

    Arena arena;
    const zor::TitleStore* store = lines.build(std::ref(arena));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->notes, nullptr);

    const zor::TitleNode* t1 = store->titles;
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->number, 1);
    EXPECT_EQ(std::string(t1->text, t1->textLength), "Only text");
    EXPECT_EQ(t1->itemBytes, 0);  // one text and nothing else: no items
    EXPECT_EQ(t1->items, nullptr);

    const zor::TitleNode* t3 = t1->next;
    ASSERT_NE(t3, nullptr);
    EXPECT_EQ(t3->next, nullptr);
    EXPECT_EQ(t3->number, 3);
    EXPECT_EQ(std::string(t3->text, t3->textLength), "Abcde");
    EXPECT_EQ(t3->text[5], '\0');
    ASSERT_EQ(t3->itemBytes, 9 * 64);
    const zor::TitleItem* it = t3->items;
    EXPECT_EQ(it[0].kind, 'C');
    EXPECT_EQ(std::string(zor::titleItemColour(&it[0]), 16), "red             ");
    EXPECT_EQ(it[1].kind, 'T');
    EXPECT_EQ(it[1].pieceOffset, 0);
    EXPECT_EQ(it[1].length, 2);
    EXPECT_EQ(it[2].kind, 'H');
    EXPECT_EQ(it[2].number, 12.0);
    EXPECT_EQ(it[3].kind, 'I');
    EXPECT_EQ(it[3].unit, 'T');
    EXPECT_EQ(it[4].kind, 'T');
    EXPECT_EQ(it[4].pieceOffset, 2);
    EXPECT_EQ(it[4].length, 3);
    EXPECT_EQ(it[5].kind, 'J');
    EXPECT_EQ(it[5].text16[0], 'R');
    EXPECT_EQ(it[6].kind, 'B');
    EXPECT_EQ(it[6].box, 3);
    EXPECT_EQ(it[7].kind, 'F');
    EXPECT_EQ(it[7].length, 7);
    EXPECT_STREQ(it[7].fontName, "Serif/i");
    EXPECT_EQ(it[8].kind, 'E');
    // Bytes an item does not use stay zero.
    const auto* raw = reinterpret_cast<const unsigned char*>(&it[8]);
    for (int b = 1; b < 64; ++b) EXPECT_EQ(raw[b], 0) << b;

    const zor::TitleNode* f1 = store->footnotes;
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(std::string(f1->text, f1->textLength), "foot");
    EXPECT_EQ(f1->next, nullptr);
}

TEST(TitleLines, EmptyStoreHasNoLines) {
    Arena arena;
    const zor::TitleStore* store = TitleLines().build(std::ref(arena));
    EXPECT_EQ(store->titles, nullptr);
    EXPECT_EQ(store->footnotes, nullptr);
}

// The BY placeholders of a text as the data layer reads them: case-blind, #VALUE and #NAME
// with a number or a name in parentheses, #GROUPLINE whole; anything else is no placeholder.
TEST(ByPlaceholders, ReadAsTheDataLayerReadsThem) {
    struct Case {
        const char* text;
        std::vector<std::string> written;
        std::vector<std::string> names;
        std::vector<int> numbers;
        std::vector<size_t> at;
    };
    const Case cases[] = {
        {"Site: #VALUE(site)", {"#VALUE(site)"}, {"site"}, {0}, {6}},
        {"#value( Sx ) and #name2", {"#value( Sx )", "#name2"}, {"Sx", ""}, {0, 2}, {0, 17}},
        {"#GroupLine!", {"#GroupLine"}, {""}, {0}, {0}},
        {"#VALUE12#NAME(a)", {"#VALUE12", "#NAME(a)"}, {"", "a"}, {12, 0}, {0, 8}},
        {"#VALUE0", {"#VALUE0"}, {""}, {0}, {0}},
        // Digits past any BY variable are read whole, as the data layer leaves them whole.
        {"x #VALUE99999999999999999999 y", {"#VALUE99999999999999999999"}, {""}, {999999}, {2}},
        // An unclosed parenthesis: the placeholder stands as written up to it.
        {"#VALUE(site", {"#VALUE("}, {""}, {0}, {0}},
        // No number and no name, a word that only begins alike: none.
        {"#VALUE alone", {}, {}, {}, {}},
        {"#VALUES #NAMES # #", {}, {}, {}, {}},
        {"100% #1", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> written, names;
        std::vector<int> numbers;
        std::vector<size_t> at;
        for (const ByPlaceholder& p : byPlaceholders(c.text)) {
            written.push_back(p.written);
            names.push_back(p.name);
            numbers.push_back(p.number);
            at.push_back(p.at);
            EXPECT_EQ(p.groupLine, p.written.size() == 10 && p.written[1] == 'G') << p.written;
            EXPECT_EQ(p.unclosed, p.written.back() == '(') << p.written;
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(at, c.at);
    }
}

}  // namespace
