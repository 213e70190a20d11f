// Interned text handles and the output-delivery services built on them.
#include <set>
#include <string>
#include <vector>

#include "kx_harness.h"
#include "minihost/objects/text_handles.h"
#include "minihost/supervisor/services_decl.h"

namespace {

using namespace kxtest;
namespace svc = minihost::svc;

// Checks that interning gives one shared record for each distinct text, and that the services
// handing out texts return those same records. Equality is tested in two ways: by the handle
// pointer, and by the id in the record's first four bytes, which firstWord copies out, giving 0
// for a null handle. Empty texts have no record at all, so they intern to a null handle. The last
// test applies the pointer check to catalogue texts and to the step's string manager.
uint32_t firstWord(zor::TextHandle h) {
    uint32_t w = 0;
    if (h) std::memcpy(&w, h, sizeof w);
    return w;
}

TEST(TextHandles, EqualTextsShareOneRecord) {
    char a[] = "GraphData1", b[] = "GraphData1xyz";
    // A length of -1 takes the text up to its NUL, while 10 stops in b before "xyz", so both calls
    // name the same ten characters.
    zor::TextHandle h1 = svc::qmttxt(a, -1);
    zor::TextHandle h2 = svc::qmttxt(b, 10);
    zor::TextHandle h3 = svc::qmtstxt(nullptr, "GraphData1", 10);
    ASSERT_NE(h1, nullptr);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(h1, h3);
    EXPECT_EQ(firstWord(h1), firstWord(h2));
    EXPECT_NE(firstWord(h1), 0u);
    EXPECT_EQ(h1->length, 10);
    EXPECT_STREQ(h1->text, "GraphData1");
    a[0] = 'X';  // the record holds its own copy
    EXPECT_STREQ(h1->text, "GraphData1");

    zor::TextHandle other = svc::qmttxt("graphdata1", -1);  // case matters
    EXPECT_NE(firstWord(other), firstWord(h1));
    EXPECT_EQ(svc::qmttxt("", -1), nullptr);
    EXPECT_EQ(svc::qmttxt("abc", 0), nullptr);
    EXPECT_EQ(firstWord(nullptr), 0u);  // NULL counts as id 0
}

TEST(TextHandles, GetStringGivesCharactersAndLength) {
    zor::TextHandle h = svc::qmttxt("with blank ", -1);
    const char* text = nullptr;
    int32_t length = -1;
    EXPECT_EQ(svc::qmtgstr(nullptr, h, &text, &length), 0);
    EXPECT_EQ(std::string_view(text, static_cast<std::size_t>(length)), "with blank ");
    // Both outputs still hold the first call's results (11 characters), so the null handle has to
    // overwrite them, with an empty text rather than a null pointer.
    EXPECT_EQ(svc::qmtgstr(nullptr, nullptr, &text, &length), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(length, 0);
}

TEST(TextHandles, EmbeddedNulsAreKept) {
    // The length of 3 counts the NUL, so this text differs from "a" although the two look alike as
    // C strings.
    zor::TextHandle h = svc::qmttxt("a\0b", 3);
    zor::TextHandle g = svc::qmttxt("a", 1);
    EXPECT_NE(h, g);
    EXPECT_EQ(h->length, 3);
}

// Many distinct texts, short and long: each keeps its own record, id and bytes while the table
// grows around it, and interning any of them again gives the same record.
TEST(TextHandles, ManyDistinctTextsKeepTheirRecords) {
    std::vector<std::string> texts;
    for (int i = 0; i < 50000; ++i) texts.push_back("label " + std::to_string(i));
    texts.push_back(std::string(100000, 'x'));
    // Differs from the text before it only in one added last character, so comparing a prefix
    // would merge the two.
    texts.push_back(std::string(100000, 'x') + "y");
    texts.push_back(std::string("nul\0inside", 10));
    std::vector<zor::TextHandle> handles;
    std::set<uint32_t> ids;
    for (const std::string& t : texts) {
        handles.push_back(minihost::objects::internText(t));
        ids.insert(firstWord(handles.back()));
    }
    // The set drops duplicates, so equal sizes mean that no two of the 50003 texts got the same
    // id.
    EXPECT_EQ(ids.size(), texts.size());
    EXPECT_EQ(ids.count(0u), 0u);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(minihost::objects::internText(texts[i]), handles[i]) << i;
        EXPECT_EQ(minihost::objects::handleText(handles[i]), texts[i]) << i;
        EXPECT_EQ(handles[i]->text[texts[i].size()], '\0') << i;
    }
}

class StringManager : public StepTest {};

TEST_F(StringManager, StepManagerIsHostOwnedAndCatalogueTextsAreHandles) {
    zor::KxObject* sm = svc::qmtgsm();
    ASSERT_NE(sm, nullptr);
    EXPECT_EQ(svc::qmtgsm(), sm);
    zor::TextHandle freq = svc::qmtmsg(854, 1);
    ASSERT_NE(freq, nullptr);
    EXPECT_EQ(freq, svc::qmttxt("Frequency", -1));
    EXPECT_EQ(svc::qmtmsg(854, 99999), nullptr);
    EXPECT_EQ(minihost::objects::endStep(), 0);  // the step's manager is not counted
    minihost::objects::beginStep();
    EXPECT_NE(svc::qmtgsm(), nullptr);
}

}  // namespace
