// Lists, associative arrays, iterators and attribute stores, driven as the modules drive them.
#include "kx_harness.h"
#include "minihost/objects/collections.h"
#include "minihost/objects/text_handles.h"
#include "minihost/supervisor/services_decl.h"

namespace {

using namespace kxtest;
namespace obj = minihost::objects;
using minihost::svc::qmttxt;

// Fixture whose helpers pack plain arguments into a cell vector, dispatch them through call() and
// unpack the answer. Result cells are preset with a value the test does not expect, so a method
// that reports success without writing its answer shows up as a wrong value.
class Collections : public StepTest {
protected:
    int32_t add(zor::KxObject* c, MethodArg value) {
        std::vector<MethodArg> cells{value};
        return call(c, zor::M_add, cells);
    }
    // Adding to a map uses the same M_add as adding to a list; the cell count tells the two apart,
    // key first and value second.
    int32_t put(zor::KxObject* c, MethodArg key, MethodArg value) {
        std::vector<MethodArg> cells{key, value};
        return call(c, zor::M_add, cells);
    }
    // get into the given out cell; returns status, out cell updated in place.
    int32_t get(zor::KxObject* c, MethodArg key, MethodArg& out) {
        std::vector<MethodArg> cells{key, out};
        const int32_t status = call(c, zor::M_get, cells);
        // Copied back whatever the status is, so a caller can also check that a failed get left
        // its cell as it was.
        out = cells[1];
        return status;
    }
    int32_t query(zor::KxObject* c, int32_t method, MethodArg value) {
        std::vector<MethodArg> cells{value, i32(-99)};
        // A failed expectation does not stop the helper. The caller then compares against whatever
        // the second cell holds, -99 if nothing was written.
        EXPECT_EQ(call(c, method, cells), 0);
        return cells[1].value.i32;
    }
    int32_t listInt(zor::KxObject* list, int32_t position) {
        MethodArg out = i32(-1);
        EXPECT_EQ(get(list, i32(position), out), 0);
        return out.value.i32;
    }
    std::vector<int32_t> listInts(zor::KxObject* list) {
        std::vector<int32_t> v;
        // Positions run from 1 to the element count inclusive; 0 is not a position.
        for (int32_t k = 1; k <= elementCount(list); ++k) v.push_back(listInt(list, k));
        return v;
    }
};

TEST_F(Collections, ListAddGetIndexOfContainsKey) {
    zor::KxObject* list = make("collection", "list");
    EXPECT_EQ(elementCount(list), 0);
    for (int32_t v : {10, 20, 30, 20}) ASSERT_EQ(add(list, i32(v)), 0);
    ASSERT_EQ(add(list, object(nullptr)), 0);  // a null value is an element too
    EXPECT_EQ(elementCount(list), 5);
    EXPECT_EQ(listInt(list, 2), 20);
    // 20 is stored at positions 2 and 4, and the search must give the first. The next line finds
    // the int32 30 through an int64 cell, so the width of an integer does not matter; 0 means not
    // found.
    EXPECT_EQ(query(list, zor::M_indexOf, i32(20)), 2);
    EXPECT_EQ(query(list, zor::M_indexOf, i64(30)), 3);
    EXPECT_EQ(query(list, zor::M_indexOf, i32(99)), 0);
    EXPECT_EQ(query(list, zor::M_indexOf, object(nullptr)), 5);
    // On a list containsKey asks for a value, not a position: 10 is found although the list has
    // only five elements.
    EXPECT_EQ(query(list, zor::M_containsKey, i32(10)), 1);
    EXPECT_EQ(query(list, zor::M_containsKey, i32(11)), 0);
    // Read as a double: numeric conversion.
    MethodArg d = dbl(0);
    ASSERT_EQ(get(list, i32(3), d), 0);
    EXPECT_EQ(d.value.d, 30.0);
}

TEST_F(Collections, ListGetOutsideLeavesTheOutCellUntouched) {
    zor::KxObject* list = make("collection", "list");
    add(list, i32(1));
    // With one element these are the position just before the first, the one just past the last,
    // and a negative one.
    for (int32_t position : {0, 2, -1}) {
        MethodArg out = i32(777);
        EXPECT_EQ(get(list, i32(position), out), zor::HOST_NOT_FOUND) << position;
        EXPECT_EQ(out.value.i32, 777);
    }
    // Position 1 exists, so only the absent out cell can cause this status.
    std::vector<MethodArg> noOut{i32(1)};
    EXPECT_EQ(call(list, zor::M_get, noOut), zor::HOST_BAD_ARGUMENT);
}

TEST_F(Collections, ListSetMoveClear) {
    zor::KxObject* list = make("collection", "list");
    for (int32_t v : {1, 2, 3, 4}) add(list, i32(v));
    std::vector<MethodArg> set{i32(2), i32(20)};
    ASSERT_EQ(call(list, zor::M_set, set), 0);
    EXPECT_EQ(listInts(list), (std::vector<int32_t>{1, 20, 3, 4}));
    // The list has four elements. Setting position 5 is refused and does not append.
    std::vector<MethodArg> pastEnd{i32(5), i32(50)};
    EXPECT_EQ(call(list, zor::M_set, pastEnd), zor::HOST_BAD_ARGUMENT);

    // The moves run one after the other on the same list, so each expected result is the start of
    // the next row. The target is the position in the finished list: moving 1 to 3 turns 1,20,3,4
    // into 20,3,1,4. Moving an element onto itself succeeds and changes nothing.
    struct Move {
        int32_t from, to;
        std::vector<int32_t> after;
    } moves[] = {
        {1, 3, {20, 3, 1, 4}},
        {4, 1, {4, 20, 3, 1}},
        {2, 2, {4, 20, 3, 1}},
    };
    for (const Move& m : moves) {
        std::vector<MethodArg> cells{i32(m.from), i32(m.to)};
        ASSERT_EQ(call(list, zor::M_move, cells), 0);
        EXPECT_EQ(listInts(list), m.after) << m.from << "->" << m.to;
    }
    std::vector<MethodArg> badMove{i32(1), i32(5)};
    EXPECT_EQ(call(list, zor::M_move, badMove), zor::HOST_BAD_ARGUMENT);
    // The refused move must not have taken the element out before noticing the bad target.
    EXPECT_EQ(listInts(list), (std::vector<int32_t>{4, 20, 3, 1}));

    EXPECT_EQ(call(list, zor::M_clear), 0);
    EXPECT_EQ(elementCount(list), 0);
}

// Long lists are searched through an index: every search gives the first equal value as a
// search of one value after the other would, through adds, sets, moves and clears, and also
// for values changed in place through an address the list handed out.
TEST_F(Collections, LongListSearchesFindTheFirstEqualValueThroughEveryChange) {
    zor::KxObject* list = make("collection", "list");
    std::vector<int32_t> model;
    // Compares the list with the plain vector that mirrors it, for values both present and absent;
    // -1 and 60 are never stored. The vector counts from 0 and the list from 1, hence the added
    // one. An ASSERT in here leaves only the lambda, so the test itself goes on to its next
    // change.
    const auto check = [&](const char* after) {
        for (int32_t v = -1; v <= 60; ++v) {
            const auto it = std::find(model.begin(), model.end(), v);
            const int32_t expected = it == model.end() ? 0 : static_cast<int32_t>(it - model.begin()) + 1;
            ASSERT_EQ(query(list, zor::M_indexOf, i32(v)), expected) << after << ": " << v;
            ASSERT_EQ(query(list, zor::M_containsKey, i64(v)), expected > 0 ? 1 : 0) << after << ": " << v;
        }
    };
    for (int32_t k = 0; k < 40; ++k) {
        // Values 0 to 14 come twice, 25 positions apart: 3 is at positions 4 and 29, and a search
        // has to give 4.
        model.push_back(k % 25);
        ASSERT_EQ(add(list, i32(k % 25)), 0);
    }
    check("adds");
    for (int32_t k = 40; k < 45; ++k) {  // adds after the first search
        model.push_back(k);
        add(list, i32(k));
    }
    check("more adds");
    // Position 3 held the first 2. Once it is overwritten, a search for 2 must fall through to the
    // second one at position 28, and 50 must be found at 3.
    std::vector<MethodArg> set{i32(3), i32(50)};
    ASSERT_EQ(call(list, zor::M_set, set), 0);
    model[2] = 50;
    check("set");
    // Position 30 holds the second 4. Moved to the front it becomes the first, so the answer for 4
    // changes from 5 to 1 while the elements before position 30 shift up by one.
    std::vector<MethodArg> move{i32(30), i32(1)};
    ASSERT_EQ(call(list, zor::M_move, move), 0);
    model.insert(model.begin(), model[29]);
    // The insert pushed the old copy from index 29 to 30, so that is the one to erase.
    model.erase(model.begin() + 30);
    check("move");
    // A value handed out by address, then changed by whoever holds it: found under its new value.
    MethodArg out = cell(0, zor::MA_CELLS);
    ASSERT_EQ(get(list, i32(5), out), 0);
    // The out cell carries the address of the stored cell, so this write reaches the list without
    // any method call that could tell it of the change. Position 5 held a 3; the search for 3 must
    // now give the later one at position 30.
    static_cast<MethodArg*>(out.pointer)->value.i32 = 55;
    model[4] = 55;
    check("changed in place");
    std::vector<MethodArg> it{object(nullptr)};
    ASSERT_EQ(call(list, zor::M_iterator, it), 0);
    zor::KxObject* iter = static_cast<zor::KxObject*>(it[0].value.p);
    // A new iterator stands on the first entry, so seven steps bring it to position 8, which is
    // index 7 of the model.
    for (int k = 0; k < 7; ++k) ASSERT_EQ(call(iter, zor::M_next), 0);
    std::vector<MethodArg> current{cell(zor::A_currentValue, zor::MA_CELLS)};
    ASSERT_EQ(getAttributes(iter, current), 0);
    static_cast<MethodArg*>(current[0].pointer)->value.i32 = 56;
    model[7] = 56;
    check("changed through an iterator");
    // Moves the very element whose address is still held in current. Inserting before index 44 and
    // then erasing index 7 leaves it at index 43 of the model, position 44 of the list.
    std::vector<MethodArg> moveBack{i32(8), i32(44)};
    ASSERT_EQ(call(list, zor::M_move, moveBack), 0);
    model.insert(model.begin() + 44, model[7]);
    model.erase(model.begin() + 7);
    // Uses the address obtained before the move: it must still belong to the same element, now at
    // its new position.
    static_cast<MethodArg*>(current[0].pointer)->value.i32 = 57;
    model[43] = 57;
    check("moved after it was handed out, then changed");
    EXPECT_EQ(release(iter), 0);
    ASSERT_EQ(call(list, zor::M_clear), 0);
    model.clear();
    // With the model empty, every search has to answer 0, so nothing found earlier may linger.
    check("clear");
    for (int32_t k = 0; k < 20; ++k) {
        // Values go in descending, 20 at position 1 down to 1 at position 20, so positions
        // remembered from before the clear would give wrong answers.
        model.push_back(20 - k);
        add(list, i32(20 - k));
    }
    check("adds after the clear");
    // Texts: a text handed out as counted characters may be changed in place too.
    zor::KxObject* texts = make("collection", "list");
    // Each string is a temporary that is gone after the statement, so the list has to keep its own
    // copy of the characters.
    for (int k = 0; k < 30; ++k) add(texts, text(("t" + std::to_string(k)).c_str()));
    EXPECT_EQ(query(texts, zor::M_indexOf, text("t7")), 8);
    MethodArg chars = cell(0, zor::MA_TEXT);
    ASSERT_EQ(get(texts, i32(8), chars), 0);
    // Turns the stored t7 at position 8 into t9. The original t9 stands at position 10, so the
    // changed one comes first, and no t7 is left.
    static_cast<char*>(chars.pointer)[1] = '9';
    EXPECT_EQ(query(texts, zor::M_indexOf, text("t9")), 8) << "the first t9 is the changed one";
    EXPECT_EQ(query(texts, zor::M_indexOf, text("t7")), 0);


}

TEST_F(Collections, MapKeepsInsertionOrderAndReplacesInPlace) {
    zor::KxObject* map = make("collection", "associativearray");
    ASSERT_EQ(put(map, handle(qmttxt("b", 1)), i32(1)), 0);
    ASSERT_EQ(put(map, handle(qmttxt("a", 1)), i32(2)), 0);
    ASSERT_EQ(put(map, text("b"), i32(3)), 0);  // same key as the handle "b"
    EXPECT_EQ(elementCount(map), 2);

    std::vector<MethodArg> it{object(nullptr)};
    ASSERT_EQ(call(map, zor::M_iterator, it), 0);
    zor::KxObject* iter = static_cast<zor::KxObject*>(it[0].value.p);
    std::vector<std::pair<std::string, int32_t>> seen;
    for (int k = 0; k < 2; ++k) {
        // One call fetches key and value together; each cell names the attribute by its id and the
        // wanted form by its type.
        std::vector<MethodArg> attrs{cell(zor::A_currentKey, zor::MA_HANDLE), i32(0, zor::A_currentValue)};
        ASSERT_EQ(getAttributes(iter, attrs), 0);
        seen.emplace_back(obj::handleText(static_cast<zor::TextHandle>(attrs[0].value.cp)), attrs[1].value.i32);
        ASSERT_EQ(call(iter, zor::M_next), 0);
    }
    // The replaced b keeps its first place with the new value 3. Removing and adding it again
    // would have put it behind a.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int32_t>>{{"b", 3}, {"a", 2}}));
}

TEST_F(Collections, MapGetOfAnAbsentKeyLeavesTheOutCellUntouched) {
    zor::KxObject* map = make("collection", "associativearray");
    put(map, text("k"), dbl(2.5));
    MethodArg out = dbl(-1);
    EXPECT_EQ(get(map, text("other"), out), zor::HOST_NOT_FOUND);
    EXPECT_TRUE(zor::isNotFound(zor::HOST_NOT_FOUND));
    EXPECT_EQ(out.value.d, -1);
    // The key went in as text and is looked up by handle: keys match by their characters, not by
    // the kind of cell that carries them. Case counts, as the check for K shows.
    ASSERT_EQ(get(map, handle(qmttxt("k", 1)), out), 0);
    EXPECT_EQ(out.value.d, 2.5);

    EXPECT_EQ(query(map, zor::M_containsKey, text("k")), 1);
    EXPECT_EQ(query(map, zor::M_containsKey, text("K")), 0);
}

TEST_F(Collections, MapKeysOfEveryKind) {
    zor::KxObject* map = make("collection", "associativearray");
    zor::KxObject* stream = make("qmt", "stream_memory");
    put(map, dbl(-0.0), i32(1));
    put(map, object(stream), i32(2));
    put(map, i32(7), i32(3));
    EXPECT_EQ(elementCount(map), 3);
    MethodArg out = i32(0);
    // Negative and positive zero are one key, although their bit patterns differ.
    ASSERT_EQ(get(map, dbl(0.0), out), 0);
    EXPECT_EQ(out.value.i32, 1);
    ASSERT_EQ(get(map, object(stream), out), 0);
    EXPECT_EQ(out.value.i32, 2);
    // Integer keys match across widths, but the double 7.0 below is a different key from the
    // integer 7.
    ASSERT_EQ(get(map, i64(7), out), 0);
    EXPECT_EQ(out.value.i32, 3);
    EXPECT_EQ(get(map, dbl(7.0), out), zor::HOST_NOT_FOUND);
}

TEST_F(Collections, TextValuesAreCopiedWithAFixedAddress) {
    zor::KxObject* map = make("collection", "associativearray");
    char value[] = "original";
    put(map, text("k"), text(value));
    // Changes the caller's buffer after the put; the map must still answer with the old
    // characters.
    value[0] = 'X';
    MethodArg first = cell(0, zor::MA_TEXT), second = cell(0, zor::MA_TEXT);
    ASSERT_EQ(get(map, text("k"), first), 0);
    ASSERT_EQ(get(map, text("k"), second), 0);
    // Both reads give one address, so get hands out the stored text itself and not a new copy for
    // each call. Callers may therefore keep the pointer while the map grows.
    EXPECT_EQ(first.pointer, second.pointer);
    EXPECT_NE(first.pointer, static_cast<void*>(value));
    EXPECT_EQ(std::string_view(static_cast<const char*>(first.pointer), static_cast<std::size_t>(first.count)),
              "original");
    // Adding other entries moves nothing.
    for (int k = 0; k < 100; ++k) put(map, i32(k), text("filler"));
    ASSERT_EQ(get(map, text("k"), second), 0);
    EXPECT_EQ(first.pointer, second.pointer);
}

TEST_F(Collections, GetAnyGivesTheStoredCell) {
    zor::KxObject* map = make("collection", "associativearray");
    zor::TextHandle h = qmttxt("value", 5);
    put(map, text("k"), handle(h));
    // The out cell has type 0, so it asks for no conversion: getAny fills in the stored type along
    // with the value, here the same handle that was put in.
    std::vector<MethodArg> cells{text("k"), i32(0, 0)};
    ASSERT_EQ(call(map, zor::M_getAny, cells), 0);
    EXPECT_EQ(cells[1].type, zor::MA_HANDLE);
    EXPECT_EQ(cells[1].value.cp, h);
}

TEST_F(Collections, IteratorStepsOffTheEndThenReportsExhaustion) {
    zor::KxObject* map = make("collection", "associativearray");
    put(map, i32(1), i32(10));
    put(map, i32(2), i32(20));
    std::vector<MethodArg> it{object(nullptr)};
    ASSERT_EQ(call(map, zor::M_iterator, it), 0);
    zor::KxObject* iter = static_cast<zor::KxObject*>(it[0].value.p);
    // The value cell starts at -5 on each call, so -5 afterwards means that the iterator had no
    // current entry and wrote nothing.
    auto current = [&](int32_t& value) {
        std::vector<MethodArg> attrs{i32(-5, zor::A_currentValue)};
        const int32_t status = getAttributes(iter, attrs);
        value = attrs[0].value.i32;
        return status;
    };
    int32_t v = 0;
    ASSERT_EQ(current(v), 0);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(call(iter, zor::M_next), 0);
    ASSERT_EQ(current(v), 0);
    EXPECT_EQ(v, 20);
    EXPECT_EQ(call(iter, zor::M_next), 0);  // off the last entry: still success
    EXPECT_EQ(current(v), zor::HOST_NOT_FOUND);
    EXPECT_EQ(v, -5);
    // Stepping from the last entry to behind it succeeds; only a further step from there reports
    // the end. A loop that stops on this status alone would thus read once with no current entry.
    EXPECT_EQ(call(iter, zor::M_next), zor::HOST_END_OF_ITERATION);
    EXPECT_EQ(call(iter, zor::M_reset), 0);
    ASSERT_EQ(current(v), 0);
    EXPECT_EQ(v, 10);

    // Entries added during the iteration are seen.
    put(map, i32(3), i32(30));
    // After the reset the iterator is on the first entry, so two steps reach the third, which was
    // added when the iterator already existed.
    call(iter, zor::M_next);
    call(iter, zor::M_next);
    ASSERT_EQ(current(v), 0);
    EXPECT_EQ(v, 30);
    EXPECT_EQ(release(iter), 0);
}

TEST_F(Collections, IteratorOfAnEmptyMapStartsExhausted) {
    zor::KxObject* map = make("collection", "associativearray");
    std::vector<MethodArg> it{object(nullptr)};
    ASSERT_EQ(call(map, zor::M_iterator, it), 0);
    zor::KxObject* iter = static_cast<zor::KxObject*>(it[0].value.p);
    // With no entries there is nothing to step off, so even the first step reports the end.
    EXPECT_EQ(call(iter, zor::M_next), zor::HOST_END_OF_ITERATION);
    std::vector<MethodArg> attrs{cell(zor::A_currentKey, zor::MA_HANDLE)};
    EXPECT_EQ(getAttributes(iter, attrs), zor::HOST_NOT_FOUND);
}

TEST_F(Collections, IteratorGivesObjectKeysAndIntValues) {
    // The axis-table walk: keys are streams, values int32 positions.
    zor::KxObject* map = make("collection", "associativearray");
    zor::KxObject* s1 = make("qmt", "stream_memory");
    zor::KxObject* s2 = make("qmt", "stream_memory");
    put(map, object(s1), i32(3));
    put(map, object(s2), i32(1));
    std::vector<MethodArg> it{object(nullptr)};
    ASSERT_EQ(call(map, zor::M_iterator, it), 0);
    zor::KxObject* iter = static_cast<zor::KxObject*>(it[0].value.p);
    std::vector<std::pair<zor::KxObject*, int32_t>> seen;
    // Bounded by the element count, since the status of the step is not looked at; the last round
    // steps off the end.
    for (int k = 0; k < elementCount(map); ++k) {
        std::vector<MethodArg> attrs{object(nullptr, zor::A_currentKey), i32(0, zor::A_currentValue)};
        ASSERT_EQ(getAttributes(iter, attrs), 0);
        seen.emplace_back(static_cast<zor::KxObject*>(attrs[0].value.p), attrs[1].value.i32);
        call(iter, zor::M_next);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<zor::KxObject*, int32_t>>{{s1, 3}, {s2, 1}}));
}

// Reading a named attribute as the modules do: get with an out cell of type 28 (count 0),
// climbing to the parent store under "^P_S_T^" when the name is absent.
TEST_F(Collections, AttributeStoresAnswerCellOutAndClimbToTheirParent) {
    zor::KxObject* table = obj::newMap(obj::Owner::Host);
    zor::KxObject* column = obj::newMap(obj::Owner::Host);
    put(table, handle(qmttxt("XBIN_INCREMENT", -1)), dbl(0.5));
    put(column, handle(qmttxt("___NOBS___", -1)), dbl(12));
    // The link to the parent is an ordinary entry of the child store, with the parent object as
    // its value.
    put(column, text("^P_S_T^"), object(table));

    // Looks in the given store, then in each parent in turn. It ends at the first hit, at an error
    // other than not found, or at a store without a parent link, so the links must not form a
    // circle.
    auto lookup = [&](zor::KxObject* store, const char* name, MethodArg& result) {
        zor::TextHandle key = qmttxt(name, -1);
        for (;;) {
            MethodArg out = cell(0, zor::MA_CELLS);
            int32_t status = get(store, handle(key), out);
            if (status == 0) {
                // If the cell still has type MA_CELLS, it holds the address of the stored cell and
                // has to be followed; otherwise it holds the value itself.
                result = out.type == zor::MA_CELLS ? *static_cast<MethodArg*>(out.pointer) : out;
                return 0;
            }
            if (!zor::isNotFound(status)) return status;
            MethodArg parent = cell(0, zor::MA_CELLS);
            // Gives back the status of the search for the name, not that of the search for the
            // link.
            if (get(store, text("^P_S_T^"), parent) != 0) return status;
            store = static_cast<zor::KxObject*>(static_cast<MethodArg*>(parent.pointer)->value.p);
        }
    };
    MethodArg r{};
    ASSERT_EQ(lookup(column, "___NOBS___", r), 0);
    EXPECT_EQ(r.type, zor::MA_DOUBLE);
    EXPECT_EQ(r.value.d, 12);
    ASSERT_EQ(lookup(column, "XBIN_INCREMENT", r), 0);
    EXPECT_EQ(r.value.d, 0.5);
    // Missing in column, then in table, which has no parent link, so the climb ends with not
    // found.
    EXPECT_TRUE(zor::isNotFound(lookup(column, "YBIN_INCREMENT", r)));

    // The host-side view of the same store.
    auto* store = obj::liveObject<obj::MapObject>(column);
    ASSERT_NE(store, nullptr);
    // 7 is the length of the key ^P_S_T^ in characters.
    const MethodArg* parent = store->find(obj::valueText(obj::kParentStoreKey.data(), 7));
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->value.p, table);
}

TEST_F(Collections, ListIteratorWalksPositionsAndValues) {
    zor::KxObject* list = make("collection", "list");
    add(list, text("x"));
    add(list, text("y"));
    std::vector<MethodArg> it{object(nullptr)};
    ASSERT_EQ(call(list, zor::M_iterator, it), 0);
    zor::KxObject* iter = static_cast<zor::KxObject*>(it[0].value.p);
    std::vector<MethodArg> attrs{i32(0, zor::A_currentKey), cell(zor::A_currentValue, zor::MA_HANDLE)};
    call(iter, zor::M_next);
    ASSERT_EQ(getAttributes(iter, attrs), 0);
    // For a list the iterator's key is the position, counted from 1, so one step from the start
    // gives 2.
    EXPECT_EQ(attrs[0].value.i32, 2);
    // Comparing the pointers is enough only because equal text is expected to give the same
    // handle.
    EXPECT_EQ(attrs[1].value.cp, qmttxt("y", 1));
}

}  // namespace
