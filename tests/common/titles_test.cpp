// Title and footnote lookup in the host's store, and the EntryTitle / EntryFootnote statements
// written from a line's attribute items.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "common/text_escape.h"
#include "common/titles.h"
#include "common_fixture.h"
#include "host/titles.h"

namespace zor::commontest {
namespace {

// Builds title lines as the host stores them: text pieces joined, one item per attribute.
class Line {
public:
    // The offset is taken before the text is appended, so it marks where this piece starts in the
    // joined text. After "By #byval1" (offset 0, length 10), the next piece starts at 10.
    Line& piece(const std::string& t) {
        TitleItem& i = item('T');
        i.pieceOffset = static_cast<int64_t>(text_.size());
        i.length = static_cast<int64_t>(t.size());
        text_ += t;
        return *this;
    }
    // The name lies in a 16-byte field padded with blanks and without a terminating null, so it
    // may have at most 16 characters.
    Line& colour(char kind, const std::string& name) {
        TitleItem& i = item(kind);
        std::memset(titleItemColour(&i), ' ', 16);
        std::memcpy(titleItemColour(&i), name.data(), name.size());
        return *this;
    }
    // Sets the value only. Its unit comes from a separate item added right after it, and without
    // one the value has no unit.
    Line& number(char kind, double v) {
        item(kind).number = v;
        return *this;
    }
    // Units are items of their own and apply to the number before them: number('H', 12).unit('T')
    // comes out as size=12pt.
    Line& unit(char u) {
        item('I').unit = u;
        return *this;
    }
    Line& box(int32_t v) {
        item('B').box = v;
        return *this;
    }
    Line& justify(char letter) {
        item('J').text16[0] = letter;
        return *this;
    }
    // The item stores a pointer and a length, not a copy. Suffixes such as "/b" are part of the
    // stored name and are split off only when the statement is written.
    Line& font(const std::string& name) {
        // Font names live for the whole test program, so copies of a Line keep valid pointers.
        static std::deque<std::string> fonts;
        // Adding to the end of a deque does not move the strings already in it, so pointers held
        // by earlier items stay valid.
        fonts.push_back(name);
        TitleItem& i = item('F');
        i.length = static_cast<int64_t>(name.size());
        i.fontName = fonts.back().data();
        return *this;
    }
    // For kinds that carry no value, such as 'E' and 'P': their presence in the list is the whole
    // information.
    Line& flag(char kind) {
        item(kind);
        return *this;
    }

    const std::string& text() const { return text_; }
    const TitleItem* items() { return items_.empty() ? nullptr : items_.data(); }
    // The interface takes the size of the item list in bytes, not a count, at 64 bytes an item. A
    // line with two items reports 128.
    int64_t itemBytes() const { return static_cast<int64_t>(items_.size()) * 64; }

    // The node points into this Line's own text and items. Call it after the last piece or
    // attribute has been added, and keep the Line alive and in place while the node is in use.
    TitleNode* node(int32_t number) {
        node_ = TitleNode{};
        node_.number = number;
        node_.textLength = static_cast<int64_t>(text_.size());
        node_.text = text_.data();
        node_.itemBytes = itemBytes();
        node_.items = items_.empty() ? nullptr : items_.data();
        return &node_;
    }

private:
    // Adds a zeroed item, so fields a kind does not use stay zero. The reference holds only until
    // the next item is added, since the vector may then move its contents.
    TitleItem& item(char kind) {
        TitleItem& i = items_.emplace_back();
        std::memset(&i, 0, sizeof i);
        i.kind = kind;
        return i;
    }
    std::string text_;
    std::vector<TitleItem> items_;
    TitleNode node_{};
};

class Titles : public HostStep {
protected:
    // Writes one line to a fresh stream and returns what was written. The title store is not
    // involved: text and items are passed directly. Without a map, pieces with "#" are written as
    // quoted text.
    std::string write(Line& line, char kind = 'T', int32_t number = 1, KxObject* map = nullptr) {
        KxObject* stream = memoryStream();
        process_titlefoot(stream, kind, number, static_cast<int64_t>(line.text().size()), line.text().data(),
                          line.itemBytes(), line.items(), map);
        return textOf(stream);
    }
    // Links the nodes in the order given and makes them the host's store. The nodes belong to the
    // caller's Line objects, which must therefore outlive the lookups.
    void install(std::vector<TitleNode*> titles, std::vector<TitleNode*> footnotes, std::vector<TitleNode*> notes = {}) {
        auto chain = [](std::vector<TitleNode*>& nodes) -> TitleNode* {
            // Writing the bound as i + 1 avoids size() - 1, which would wrap to a huge number for
            // an empty list.
            for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i]->next = nodes[i + 1];
            if (!nodes.empty()) nodes.back()->next = nullptr;
            return nodes.empty() ? nullptr : nodes.front();
        };
        store_.titles = chain(titles);
        store_.footnotes = chain(footnotes);
        store_.notes = chain(notes);
        minihost::setTitleStore(&store_);
    }
    TitleStore store_{};
};

// Number 0 asks for the highest defined number, which comes back in the same variable; any other
// number asks for that line. Titles 1 and 3 are installed without a 2, so the highest number, 3,
// differs from the count of lines.
TEST_F(Titles, LookupGivesHighestNumberAndOnlyDefinedLines) {
    Line t1, t3, f2;
    t1.piece("First");
    t3.piece("Third").flag('E');
    f2.piece("Foot");
    install({t1.node(1), t3.node(3)}, {f2.node(2)});

    int32_t number = 0;
    // Starting values that a lookup would not produce, so that an untouched output can be told
    // from one set to empty.
    int64_t length = -1, itemBytes = -1;
    const char* text = "untouched";
    TitleItem* items = nullptr;
    EXPECT_EQ(ggtitle('T', &number, &length, &text, &itemBytes, &items), 0);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(length, -1);  // outputs not touched when asking for the count

    // The gap at 2 and the number past the end, 4, are treated alike: the outputs are set to zero
    // and null, not left as they were.
    for (int32_t k : {2, 4}) {
        number = k;
        ggtitle('T', &number, &length, &text, &itemBytes, &items);
        EXPECT_EQ(length, 0) << k;
        EXPECT_EQ(text, nullptr) << k;
        EXPECT_EQ(itemBytes, 0) << k;
        EXPECT_EQ(items, nullptr) << k;
    }
    number = 3;
    ggtitle('T', &number, &length, &text, &itemBytes, &items);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "Third");
    // Two items, the text piece and the 'E' flag, at 64 bytes each.
    EXPECT_EQ(itemBytes, 128);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items[1].kind, 'E');

    number = 0;
    // Footnotes have a chain of their own, so the answer is 2 whatever titles exist. The kind 'Q'
    // matches no chain and leaves the number at 0.
    ggtitle('F', &number, &length, &text, &itemBytes, &items);
    EXPECT_EQ(number, 2);
    number = 0;
    ggtitle('Q', &number, &length, &text, &itemBytes, &items);
    EXPECT_EQ(number, 0);
}

// Unlike titles, notes ignore the stored number: the nodes carry 5, 7 and 9, yet the count is 3
// and note 2 is "b". Position 4 is past the end and gives a null text.
TEST_F(Titles, NotesAreCountedByPosition) {
    Line a, b, c;
    a.piece("a");
    b.piece("b");
    c.piece("c");
    install({}, {}, {a.node(5), b.node(7), c.node(9)});
    int32_t number = 0;
    int64_t length = 0, itemBytes = 0;
    const char* text = nullptr;
    TitleItem* items = nullptr;
    ggtitle('N', &number, &length, &text, &itemBytes, &items);
    EXPECT_EQ(number, 3);
    number = 2;
    ggtitle('N', &number, &length, &text, &itemBytes, &items);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "b");
    number = 4;
    ggtitle('N', &number, &length, &text, &itemBytes, &items);
    EXPECT_EQ(text, nullptr);
}

TEST_F(Titles, NoStoreLeavesEverythingAlone) {
    // Having no store differs from having no such line. The call still returns 0, but it does not
    // clear the outputs, so the 7 set beforehand remains.
    minihost::setTitleStore(nullptr);
    int32_t number = 0;
    int64_t length = 7, itemBytes = 7;
    const char* text = nullptr;
    TitleItem* items = nullptr;
    EXPECT_EQ(ggtitle('T', &number, &length, &text, &itemBytes, &items), 0);
    EXPECT_EQ(number, 0);
    number = 1;
    ggtitle('T', &number, &length, &text, &itemBytes, &items);
    EXPECT_EQ(length, 7);
}

// Attributes met before the first text piece mostly go to the whole entry, after the slash; later
// ones go in a textattrs block before each following piece. Bold, italic and justification are
// written before the piece even when they come first.
TEST_F(Titles, EntryStatementsFromItems) {
    // The default size for titles after the first. Title 1 and footnotes do not get it, as the
    // first cases show.
    const std::string size2 = " textattrs=(size=GraphLabelText:fontsize)";
    struct Case {
        const char* what;
        Line line;
        char kind;
        int32_t number;
        std::string expected;
    };
    std::vector<Case> cases;
    // Each Line is built on a temporary and copied into the case before that temporary ends. The
    // slash is written even when no option follows it.
    cases.push_back({"plain title 1", Line().piece("Heights"), 'T', 1, "EntryTitle \"Heights\" /;"});
    cases.push_back({"title 2 gets the label size", Line().piece("Sub"), 'T', 2, "EntryTitle \"Sub\" /" + size2 + ";"});
    cases.push_back({"footnote 2 gets no size", Line().piece("Note"), 'F', 2, "EntryFootnote \"Note\" /;"});
    cases.push_back({"quotes, ampersand and percent escaped", Line().piece("5% \"A&B\""), 'T', 1,
                     "EntryTitle \"5(*ESC*){unicode '0025'x} (*ESC*){unicode '0022'x}A(*ESC*){unicode '0026'x}B"
                     "(*ESC*){unicode '0022'x}\" /;"});
    cases.push_back({"colour before the first piece colours the entry", Line().colour('C', "red").piece("A"), 'T', 1,
                     "EntryTitle \"A\" / textattrs=( color=CXFF0000);"});
    // The colour stays in force until changed, so its block is written again for "C" and not just
    // for the piece right after it.
    cases.push_back({"colour after the first piece colours later pieces",
                     Line().piece("A").colour('C', "blue").piece("B").piece("C"), 'T', 1,
                     "EntryTitle \"A\" textattrs=( color=CX0000FF) \"B\" textattrs=( color=CX0000FF) \"C\" /;"});
    // A name that cannot be resolved does not drop the attribute: a grey, CX808080, is written
    // instead.
    cases.push_back({"unknown colour", Line().colour('C', "nosuchcolour").piece("A"), 'T', 1,
                     "EntryTitle \"A\" / textattrs=( color=CX808080);"});
    // The line splits in two: the family goes to the entry and loses its suffixes, while bold and
    // italic go to the piece.
    cases.push_back({"font suffixes set bold and italic on the pieces", Line().font("Arial/b/i").piece("A"), 'T', 1,
                     "EntryTitle textattrs=( weight=bold style=italic) \"A\" / textattrs=( family=\"Arial\");"});
    // After the first piece, a font without suffixes writes weight and style as normal, which
    // switches off bold or italic set earlier in the line.
    cases.push_back({"font without suffix in a piece block", Line().piece("A").font("Times").piece("B"), 'T', 1,
                     "EntryTitle \"A\" textattrs=( family=\"Times\" weight=normal style=normal) \"B\" /;"});
    cases.push_back({"bold and italic items", Line().flag('E').flag('P').piece("A"), 'T', 1,
                     "EntryTitle textattrs=( weight=bold style=italic) \"A\" /;"});
    // The first height has no unit item and is written as a bare 2 for the entry. The second comes
    // after a piece, so its 12pt belongs to "B" alone.
    cases.push_back({"height with units", Line().number('H', 2).piece("A").number('H', 12).unit('T').piece("B"), 'T', 1,
                     "EntryTitle \"A\" textattrs=( size=12pt) \"B\" / textattrs=( size=2);"});
    // Cells are converted to points at 9 a cell, so 2 cells give 18pt.
    cases.push_back({"height in cells", Line().number('H', 2).unit('L').piece("A"), 'T', 1,
                     "EntryTitle \"A\" / textattrs=( size=18pt);"});
    // The height item still counts as given, though its value is left out: title 2 does not fall
    // back to the default label size, and the attribute list stays empty.
    cases.push_back({"height in D units is not written", Line().number('H', 2).unit('D').piece("A"), 'T', 2,
                     "EntryTitle \"A\" / textattrs=();"});
    // Centring needs the extra halignCenter option on the entry; the left-justified case after it
    // has no such addition.
    cases.push_back({"justify centre centres on the graph", Line().justify('C').piece("A"), 'T', 1,
                     "EntryTitle halign=center \"A\" / halignCenter=Graph;"});
    cases.push_back({"justify left", Line().justify('L').piece("A"), 'T', 1, "EntryTitle halign=left \"A\" /;"});
    // Without a spacing item a box gets a pad of 1pct. The box value becomes the border thickness,
    // but for box 1 in the next case no thickness is written.
    cases.push_back({"box 3 without box spacing", Line().box(3).piece("A"), 'T', 1,
                     "EntryTitle \"A\" / border=true borderattrs=(thickness=3) pad=1pct;"});
    // In unit 'A' a spacing of 2 becomes 24pt, 12 points each. Box spacing and line spacing would
    // both use pad, and with a box only the box spacing is written.
    cases.push_back({"box with spacing; line spacing not written with a box",
                     Line().box(1).number('W', 2).unit('A').number('S', 1).piece("A"), 'T', 1,
                     "EntryTitle \"A\" / border=true pad=24pt;"});
    // Line spacing goes on one side only: below for a footnote, above for a title as in the next
    // case, where one cell becomes 2.7pct.
    cases.push_back({"line spacing of a footnote", Line().number('S', 2).unit('C').piece("A"), 'F', 1,
                     "EntryFootnote \"A\" / pad=(bottom=2cm);"});
    cases.push_back({"line spacing in cells of a title", Line().number('S', 1).unit(' ').piece("A"), 'T', 1,
                     "EntryTitle \"A\" / pad=(top=2.7pct);"});
    cases.push_back({"background", Line().colour('O', "white").piece("A"), 'T', 1,
                     "EntryTitle \"A\" / backgroundcolor=CXFFFFFF opaque=true;"});
    // Attributes alone produce no statement: the stream stays empty even with a colour and a box.
    cases.push_back({"no text piece writes nothing", Line().colour('C', "red").box(2), 'T', 1, ""});
    for (Case& c : cases) EXPECT_EQ(write(c.line, c.kind, c.number), c.expected) << c.what;
}

// The family name stands in double quotes, so a quote inside it would end the text early unless it
// is escaped like the title text.
TEST_F(Titles, FontFamilyIsEscapedInsideItsQuotes) {
    Line line;
    line.font("My \"Font\"").piece("A");
    EXPECT_EQ(write(line), "EntryTitle \"A\" / textattrs=( family=\"My (*ESC*){unicode '0022'x}Font"
                           "(*ESC*){unicode '0022'x}\");");
}

// A piece containing "#" is replaced by a name made of the kind, the line number and a running
// number, and its text goes into the map under that name. Only such pieces are counted, so the
// third piece is TITLE2_2. Plain pieces like " and " stay quoted.
TEST_F(Titles, HashPiecesBecomeDynamicsWhenAMapIsGiven) {
    KxObject* map = create("collection", "associativearray");
    Line line;
    line.piece("By #byval1").piece(" and ").piece("#byvar2 & more");
    EXPECT_EQ(write(line, 'T', 2, map), "EntryTitle TITLE2_1 \" and \" TITLE2_2 /" +
                                            std::string(" textattrs=(size=GraphLabelText:fontsize)") + ";");
    auto valueOf = [&](const char* key) {
        MethodArg get[] = {argHandle(0, qmttxt(key, -1)), argHandleOut(0)};
        EXPECT_EQ(kxCall(map, M_get, get), 0) << key;
        return text(cellHandle(get[1]));
    };
    EXPECT_EQ(valueOf("TITLE2_1"), "By #byval1");
    // The text is escaped before it enters the map, but the "#" is kept as it is.
    EXPECT_EQ(valueOf("TITLE2_2"), "#byvar2 (*ESC*){unicode '0026'x} more");

    // The same map can serve several lines, as kind and line number are part of the key. The
    // running number starts again at 1 for the footnote.
    Line foot;
    foot.piece("#byline");
    EXPECT_EQ(write(foot, 'F', 1, map), "EntryFootnote FOOTNOTE1_1 /;");
    // Without a map the piece stays a quoted text.
    EXPECT_EQ(write(foot, 'F', 1, nullptr), "EntryFootnote \"#byline\" /;");
}

}  // namespace
}  // namespace zor::commontest
