// Cell rules: reading inputs, writing outputs by the out cell's type, key equality.
#include <cmath>

#include "kx_harness.h"
#include "minihost/objects/cells.h"
#include "minihost/objects/text_handles.h"

namespace {

using namespace kxtest;
namespace obj = minihost::objects;

// A flag cell carries its number in count, while the integer and double cells carry theirs in
// value. Doubles are cut toward zero, so -3.9 gives -3 where rounding down would give -4. Text is
// not parsed: "12" yields no value, just as an object cell and a null cell pointer do.
TEST(CellRead, IntegersFromEveryIntegerTypeAndTruncatedDoubles) {
    MethodArg flag = cell(0, zor::MA_FLAG);
    flag.count = -7;
    // Both fields hold different numbers so that the result shows which one is read: value.i64
    // wins and the 99 in count is ignored.
    MethodArg both = cell(0, zor::MA_INT64_INT);
    both.value.i64 = int64_t{1} << 40;
    both.count = 99;
    struct Case {
        MethodArg cell;
        std::optional<int64_t> expected;
    } cases[] = {
        {i32(-5), -5},          {i64(int64_t{1} << 35), int64_t{1} << 35},
        {flag, -7},             {both, int64_t{1} << 40},
        {dbl(3.9), 3},          {dbl(-3.9), -3},
        {text("12"), std::nullopt}, {object(nullptr), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(obj::readInteger(&c.cell), c.expected) << int(c.cell.type);
    EXPECT_EQ(obj::readInteger(nullptr), std::nullopt);
}

TEST(CellRead, TextFromHandlesAndCountedText) {
    zor::TextHandle h = obj::internText("handle text");
    MethodArg a = handle(h), b = text("counted"), n = handle(nullptr), d = dbl(1);
    EXPECT_EQ(obj::readText(&a), "handle text");
    EXPECT_EQ(obj::readText(&b), "counted");
    // A null handle is valid empty text, whereas the double below yields no value at all, so
    // callers can tell empty text from a cell of the wrong type.
    EXPECT_EQ(obj::readText(&n), "");
    EXPECT_EQ(obj::readText(&d), std::nullopt);
    // Interning equal characters again returns the same handle, which is why comparing the
    // pointers is enough.
    EXPECT_EQ(obj::readHandle(&b), obj::internText("counted"));
}

TEST(CellRead, PositionalAndIdCells) {
    // Only the second and fourth cells have no id. Positional lookup counts just those, so index 0
    // gives 2, index 1 gives 4 and index 2 is past the end.
    std::vector<MethodArg> cells{i32(1, 937), i32(2), i32(3, 504), i32(4), i32(5, 937)};
    obj::Cells c(cells.data(), static_cast<int32_t>(cells.size()));
    EXPECT_EQ(c.find(937)->value.i32, 1);  // the first of repeated ids
    EXPECT_EQ(c.find(504)->value.i32, 3);
    EXPECT_EQ(c.find(1), nullptr);
    EXPECT_EQ(c.positional(0)->value.i32, 2);
    EXPECT_EQ(c.positional(1)->value.i32, 4);
    EXPECT_EQ(c.positional(2), nullptr);
    // A null array counts as empty whatever size is passed with it, so the 3 never leads to a read
    // through the null pointer.
    obj::Cells none(nullptr, 3);
    EXPECT_EQ(none.size(), 0);
}

// The out cell's type decides the conversion and stays as it was: 7.8 written to an int32 cell
// becomes 7, and an int32 4 written to a double cell becomes 4.0.
TEST(CellWrite, NumericOutCellsConvert) {
    struct Case {
        MethodArg out;
        MethodArg value;
        double expected;
    } cases[] = {
        {i32(0), obj::valueDouble(7.8), 7},    {i64(0), obj::valueInt32(-3), -3},
        {dbl(0), obj::valueInt32(4), 4.0},     {dbl(0), obj::valueDouble(2.5), 2.5},
        {cell(0, zor::MA_FLAG), obj::valueInt64(9), 9},
    };
    for (Case& c : cases) {
        MethodArg out = c.out;
        // The id marks which attribute the cell belongs to, so a write must leave it alone.
        out.id = 42;
        ASSERT_EQ(obj::writeOut(out, c.value), 0);
        EXPECT_EQ(out.id, 42);
        EXPECT_EQ(out.type, c.out.type);
        double got = out.type == zor::MA_INT32    ? out.value.i32
                     : out.type == zor::MA_INT64  ? static_cast<double>(out.value.i64)
                     : out.type == zor::MA_DOUBLE ? out.value.d
                                                  : static_cast<double>(out.count);
        EXPECT_EQ(got, c.expected) << int(c.out.type);
    }
}

// A handle has no conversion to a number, so type and value are both replaced and only the id
// survives. Whoever reads the out cell must look at its type again after the call.
TEST(CellWrite, NonNumericIntoNumericOverwritesTheWholeCell) {
    MethodArg out = i32(0, 187);
    zor::TextHandle h = obj::internText("abc");
    ASSERT_EQ(obj::writeOut(out, obj::valueHandle(h)), 0);
    EXPECT_EQ(out.id, 187);
    EXPECT_EQ(out.type, zor::MA_HANDLE);
    EXPECT_EQ(out.value.cp, h);
}

TEST(CellWrite, TypeZeroTakesTheHostsTypeAndValue) {
    MethodArg out = cell(5, zor::MA_NONE);
    ASSERT_EQ(obj::writeOut(out, obj::valueDouble(1.5)), 0);
    EXPECT_EQ(out.type, zor::MA_DOUBLE);
    EXPECT_EQ(out.value.d, 1.5);
    EXPECT_EQ(out.id, 5);
}

TEST(CellWrite, TextAndHandleOutCells) {
    zor::TextHandle h = obj::internText("words");
    // 20 out from a handle: length and characters.
    MethodArg t = cell(0, zor::MA_TEXT);
    ASSERT_EQ(obj::writeOut(t, obj::valueHandle(h)), 0);
    EXPECT_EQ(t.count, 5);
    // The length is passed explicitly, so the check does not depend on a terminator after the
    // characters.
    EXPECT_EQ(std::string_view(static_cast<const char*>(t.pointer), 5), "words");
    // 66 out from counted text: interned.
    MethodArg k = cell(0, zor::MA_HANDLE);
    ASSERT_EQ(obj::writeOut(k, obj::valueText("words", 5)), 0);
    EXPECT_EQ(k.value.cp, h);
    // 67: the handle goes to the address held at 8.
    zor::TextHandle target = nullptr;
    MethodArg o = address(&target, 784, zor::MA_HANDLE_OUT);
    ASSERT_EQ(obj::writeOut(o, obj::valueHandle(h)), 0);
    EXPECT_EQ(target, h);
    // The cell still holds the target's address, since the handle is written through it and not
    // over it.
    EXPECT_EQ(o.value.p, &target);
    MethodArg noAddress = address(nullptr, 784, zor::MA_HANDLE_OUT);
    EXPECT_EQ(obj::writeOut(noAddress, obj::valueHandle(h)), zor::HOST_BAD_ARGUMENT);
}

TEST(CellWrite, AddressOutCellsTakeTheWord) {
    int x = 0;
    // These three types accept an address without changing their own type, unlike the flag value
    // further down.
    for (uint8_t type : {zor::MA_ADDRESS, zor::MA_OBJECT, zor::MA_DATA}) {
        MethodArg out = cell(0, type);
        ASSERT_EQ(obj::writeOut(out, obj::valueAddress(&x)), 0);
        EXPECT_EQ(out.type, type);
        EXPECT_EQ(out.value.p, &x);
    }
    MethodArg flag = cell(0, zor::MA_FLAG);
    MethodArg out = cell(0, zor::MA_OBJECT);
    ASSERT_EQ(obj::writeOut(out, flag), 0);
    EXPECT_EQ(out.type, zor::MA_FLAG);  // a number read into an object cell: whole cell
}

TEST(CellWrite, CountedCellOutPointsAtAHostOwnedValueCell) {
    MethodArg fixed = obj::valueDouble(4.25);
    MethodArg out = cell(0, zor::MA_CELLS);
    // The third argument is the cell whose address is handed out, so it has to outlive every use
    // of the out cell.
    ASSERT_EQ(obj::writeOut(out, fixed, &fixed), 0);
    EXPECT_EQ(out.count, 1);
    EXPECT_EQ(out.pointer, &fixed);
    // Without a fixed cell the host keeps a copy for the step.
    MethodArg transient = cell(0, zor::MA_CELLS);
    // The value is a temporary that ends with this statement, so the 12 read below must come from
    // storage of its own.
    ASSERT_EQ(obj::writeOut(transient, obj::valueInt32(12)), 0);
    auto* held = static_cast<MethodArg*>(transient.pointer);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->type, zor::MA_INT32);
    EXPECT_EQ(held->value.i32, 12);
}

TEST(KeyEquality, Rules) {
    const double missing = [] {
        uint64_t bits = zor::kMissingBits;
        double d;
        // Copying the bytes keeps the exact bit pattern, with no numeric conversion of the
        // integer.
        std::memcpy(&d, &bits, 8);
        return d;
    }();
    int a = 0, b = 0;
    MethodArg flag = cell(0, zor::MA_FLAG);
    flag.count = 3;
    // Integers match across int32, int64 and flag cells, but int32 3 and double 3.0 are different
    // keys. Doubles get no tolerance, so 1.0 and 1.0 + 1e-15 differ, while 0.0 and -0.0 match
    // despite their different bits. Text matches across handle and counted forms and is
    // case-sensitive.
    struct Case {
        MethodArg x, y;
        bool equal;
    } cases[] = {
        {text("Name"), handle(obj::internText("Name")), true},
        {text("Name"), text("name"), false},
        {handle(nullptr), text(""), true},
        {i32(3), i64(3), true},
        {i32(3), flag, true},
        {i32(3), dbl(3.0), false},
        {dbl(0.0), dbl(-0.0), true},
        {dbl(missing), dbl(missing), true},
        {dbl(NAN), dbl(1.0), false},
        {dbl(1.0), dbl(1.0 + 1e-15), false},
        {object(reinterpret_cast<zor::KxObject*>(&a)), object(reinterpret_cast<zor::KxObject*>(&a)), true},
        {object(reinterpret_cast<zor::KxObject*>(&a)), object(reinterpret_cast<zor::KxObject*>(&b)), false},
        {address(&a, 0, zor::MA_ADDRESS), object(reinterpret_cast<zor::KxObject*>(&a)), true},
        {cell(0, zor::MA_NONE), cell(0, zor::MA_NONE), true},
        {cell(0, zor::MA_NONE), i32(0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(obj::keysEqual(c.x, c.y), c.equal) << int(c.x.type) << " vs " << int(c.y.type);
        // Equality must not depend on which operand comes first, so each pair is also tried in
        // reverse.
        EXPECT_EQ(obj::keysEqual(c.y, c.x), c.equal) << int(c.y.type) << " vs " << int(c.x.type);
        // Maps find keys through their hash: equal keys must hash alike.
        if (c.equal) { EXPECT_EQ(obj::keyHash(c.x), obj::keyHash(c.y)) << int(c.x.type) << " vs " << int(c.y.type); }
    }
}

TEST(StoredValues, CountedTextIsCopiedAndReplacementKeepsEarlierCopies) {
    char buffer[] = "first";
    obj::StoredValue v(text(buffer));
    const char* firstCopy = static_cast<const char*>(v.cell().pointer);
    EXPECT_NE(firstCopy, buffer);
    buffer[0] = 'X';
    EXPECT_EQ(*obj::readText(&v.cell()), "first");
    // The cell's address has to survive assign, so a pointer taken to it earlier then shows the
    // new value.
    const MethodArg* where = &v.cell();
    v.assign(text("second"));
    EXPECT_EQ(&v.cell(), where);
    EXPECT_EQ(*obj::readText(&v.cell()), "second");
    // Text pointers taken before the replacement still read the old characters while the
    // StoredValue lives.
    EXPECT_STREQ(firstCopy, "first");
}

}  // namespace
