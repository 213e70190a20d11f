// Memory and flat-file streams.
#include <fstream>
#include <sstream>

#include "kx_harness.h"
#include "minihost/objects/text_origins.h"

namespace {

using namespace kxtest;

class Streams : public StepTest {
protected:
    int32_t open(zor::KxObject* s, char mode) {
        std::vector<MethodArg> cells{character(mode)};
        return call(s, zor::M_open, cells);
    }
    int32_t write(zor::KxObject* s, std::string_view bytes) {
        std::vector<MethodArg> cells{address(bytes.data(), zor::A_dataItem), i64(static_cast<int64_t>(bytes.size()),
                                                                                 zor::A_byteCount)};
        return call(s, zor::M_write, cells);
    }
    // Reads in pieces of `chunk` bytes until a read returns 0.
    std::string readAll(zor::KxObject* s, int64_t chunk = 3) {
        std::string all;
        std::vector<char> buffer(static_cast<std::size_t>(chunk));
        for (;;) {
            std::vector<MethodArg> cells{address(buffer.data(), zor::A_dataItem), i64(chunk, zor::A_byteCount),
                                         i64(-1, zor::A_bytesRead)};
            EXPECT_EQ(call(s, zor::M_read, cells), 0);
            const int64_t n = cells[2].value.i64;
            if (n <= 0) return all;
            all.append(buffer.data(), static_cast<std::size_t>(n));
        }
    }
    double contentLength(zor::KxObject* s) {
        std::vector<MethodArg> cells{dbl(-1, zor::A_contentLength)};
        EXPECT_EQ(getAttributes(s, cells), 0);
        return cells[0].value.d;
    }
    static std::string fileText(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(Streams, MemoryStreamReopenedForAppendingAndReading) {
    zor::KxObject* s = make("qmt", "stream_memory");
    EXPECT_EQ(write(s, "early"), zor::HOST_BAD_STATE);  // not open for writing
    ASSERT_EQ(open(s, 'O'), 0);
    ASSERT_EQ(write(s, "Layout "), 0);
    ASSERT_EQ(write(s, std::string_view("with\0nul", 8)), 0);
    EXPECT_EQ(call(s, zor::M_close), 0);
    EXPECT_EQ(contentLength(s), 15);

    ASSERT_EQ(open(s, 'O'), 0);  // keeps its text, continues at the end
    ASSERT_EQ(write(s, ";"), 0);
    EXPECT_EQ(contentLength(s), 16);  // in any state
    call(s, zor::M_close);

    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(open(s, 'I'), 0);
        EXPECT_EQ(write(s, "x"), zor::HOST_BAD_STATE);
        EXPECT_EQ(readAll(s, pass == 0 ? 3 : 100), std::string("Layout with\0nul;", 16));
        call(s, zor::M_close);
    }
}

TEST_F(Streams, ReadNeedsReadingModeAndItsCells) {
    zor::KxObject* s = make("qmt", "stream_memory");
    char buffer[4];
    std::vector<MethodArg> cells{address(buffer, zor::A_dataItem), i64(4, zor::A_byteCount), i64(-1, zor::A_bytesRead)};
    EXPECT_EQ(call(s, zor::M_read, cells), zor::HOST_BAD_STATE);
    open(s, 'I');
    std::vector<MethodArg> noOut{address(buffer, zor::A_dataItem), i64(4, zor::A_byteCount)};
    EXPECT_EQ(call(s, zor::M_read, noOut), zor::HOST_BAD_ARGUMENT);
    ASSERT_EQ(call(s, zor::M_read, cells), 0);
    EXPECT_EQ(cells[2].value.i64, 0);  // empty stream: 0 at once
    std::vector<MethodArg> badMode{character('Z')};
    EXPECT_EQ(call(s, zor::M_open, badMode), zor::HOST_BAD_ARGUMENT);
}

TEST_F(Streams, AppendStreamCopiesTheWholeTextWhateverTheStates) {
    zor::KxObject* source = make("qmt", "stream_memory");
    zor::KxObject* target = make("qmt", "stream_memory");
    open(source, 'O');
    write(source, "abc");
    open(target, 'O');
    write(target, "123");
    call(target, zor::M_close);

    open(source, 'I');
    char partial[1];
    std::vector<MethodArg> readOne{address(partial, zor::A_dataItem), i64(1, zor::A_byteCount), i64(0, zor::A_bytesRead)};
    call(source, zor::M_read, readOne);  // a read already under way does not shorten the copy
    std::vector<MethodArg> append{object(target), i32(1, zor::A_appendOption)};
    ASSERT_EQ(call(source, zor::M_appendStream, append), 0);
    ASSERT_EQ(call(source, zor::M_appendStream, append), 0);
    EXPECT_EQ(contentLength(target), 9);
    open(target, 'I');
    EXPECT_EQ(readAll(target), "123abcabc");

    std::vector<MethodArg> notStream{object(make("collection", "list")), i32(1, zor::A_appendOption)};
    EXPECT_EQ(call(source, zor::M_appendStream, notStream), zor::HOST_BAD_ARGUMENT);
    EXPECT_EQ(release(target), 0);
    EXPECT_EQ(call(source, zor::M_appendStream, append), zor::HOST_BAD_STATE);
}

TEST_F(Streams, FlatFileWritesUnderTheOutputDirectory) {
    zor::KxObject* f = make("qmt", "stream_flatfile", {text("template.txt", zor::A_nameText)});
    ASSERT_EQ(open(f, 'O'), 0);
    ASSERT_EQ(write(f, "proc template;\n"), 0);
    ASSERT_EQ(write(f, "run;\n"), 0);
    EXPECT_EQ(call(f, zor::M_close), 0);
    EXPECT_EQ(fileText(outDir_ / "template.txt"), "proc template;\nrun;\n");
    EXPECT_EQ(contentLength(f), 20);
    EXPECT_EQ(write(f, "late"), zor::HOST_BAD_STATE);

    // Reopening for writing truncates.
    ASSERT_EQ(open(f, 'O'), 0);
    ASSERT_EQ(write(f, "again"), 0);
    EXPECT_EQ(release(f), 0);  // release closes the file
    EXPECT_EQ(fileText(outDir_ / "template.txt"), "again");
}

TEST_F(Streams, FlatFileAppendStreamDestination) {
    zor::KxObject* f = make("qmt", "stream_flatfile", {text("joined.txt", zor::A_nameText)});
    zor::KxObject* m = make("qmt", "stream_memory");
    open(m, 'O');
    write(m, "from memory");
    ASSERT_EQ(open(f, 'O'), 0);
    std::vector<MethodArg> append{object(f), i32(1, zor::A_appendOption)};
    ASSERT_EQ(call(m, zor::M_appendStream, append), 0);
    call(f, zor::M_close);
    EXPECT_EQ(fileText(outDir_ / "joined.txt"), "from memory");
}

TEST_F(Streams, FlatFileFailures) {
    zor::KxObject* missing = nullptr;
    EXPECT_EQ(create("qmt", "stream_flatfile", missing), zor::HOST_BAD_ARGUMENT);  // no path

    zor::KxObject* f = make("qmt", "stream_flatfile", {text("in.txt", zor::A_nameText)});
    EXPECT_EQ(open(f, 'I'), zor::HOST_FILE_ERROR);

    // A path that cannot be written: a folder of that name exists; nothing is expanded. The
    // folder is left as it is, and the message names what it is (the step fails: 990/45).
    std::filesystem::create_directories(outDir_ / "taken");
    const std::size_t before = minihost::messages().size();
    zor::KxObject* bad = make("qmt", "stream_flatfile", {text("taken", zor::A_nameText)});
    EXPECT_EQ(open(bad, 'O'), zor::HOST_FILE_ERROR);
    ASSERT_EQ(minihost::messages().size(), before + 1);
    EXPECT_EQ(minihost::messages().back().set, 990);
    EXPECT_EQ(minihost::messages().back().number, 45);
    EXPECT_NE(minihost::messages().back().text.find("taken cannot be written (it is a folder, not a regular file"),
              std::string::npos)
        << minihost::messages().back().text;
    EXPECT_TRUE(std::filesystem::is_directory(outDir_ / "taken"));
    EXPECT_EQ(write(bad, "x"), zor::HOST_BAD_STATE);

    zor::KxObject* shell = make("qmt", "stream_flatfile", {text("$(echo x).txt", zor::A_nameText)});
    ASSERT_EQ(open(shell, 'O'), 0);
    call(shell, zor::M_close);
    EXPECT_TRUE(std::filesystem::exists(outDir_ / "$(echo x).txt"));
}

}  // namespace

namespace {

// Text of `length` bytes that differs at every position of a block (no two blocks alike).
std::string patterned(std::size_t length) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('!' + (i * 7 + i / 251) % 90);
    return text;
}

}  // namespace

// A memory stream keeps its text in blocks, and shares the larger ones with a stream it is
// appended to: whatever the sizes of the writes and reads, wherever they fall against the
// blocks' ends, and whatever either stream writes after, the text read back, appended to
// another stream or onto itself is the text written.
TEST_F(Streams, MemoryStreamTextAcrossItsBlocks) {
    struct Case {
        std::size_t length;
        std::size_t writePiece;
        int64_t readPiece;
    } cases[] = {
        {0, 1, 1},           {1, 1, 1},       {255, 7, 3},       {256, 256, 256}, {257, 256, 5},
        {5000, 333, 4096},   {70000, 65536, 1000}, {3u << 20, 100000, 1 << 20}, {(3u << 20) + 1, 3u << 20, 65537},
    };
    for (const Case& c : cases) {
        const std::string text = patterned(c.length);
        zor::KxObject* s = make("qmt", "stream_memory");
        ASSERT_EQ(open(s, 'O'), 0);
        for (std::size_t at = 0; at < text.size(); at += c.writePiece)
            ASSERT_EQ(write(s, std::string_view(text).substr(at, c.writePiece)), 0);
        call(s, zor::M_close);
        EXPECT_EQ(contentLength(s), static_cast<double>(c.length)) << c.length;
        open(s, 'I');
        EXPECT_EQ(readAll(s, c.readPiece), text) << c.length << " read by " << c.readPiece;

        zor::KxObject* target = make("qmt", "stream_memory");
        open(target, 'O');
        write(target, "<");
        std::vector<MethodArg> append{object(target), i32(1, zor::A_appendOption)};
        ASSERT_EQ(call(s, zor::M_appendStream, append), 0);
        write(target, ">");
        open(s, 'O');  // both go on writing behind what they may share
        write(s, "+");
        open(target, 'I');
        EXPECT_EQ(readAll(target, 4096), "<" + text + ">") << c.length;

        std::vector<MethodArg> ontoItself{object(s), i32(1, zor::A_appendOption)};
        ASSERT_EQ(call(s, zor::M_appendStream, ontoItself), 0);
        write(s, "=");
        open(s, 'I');
        EXPECT_EQ(readAll(s, 65536), text + "+" + text + "+=") << c.length << " onto itself";
        EXPECT_EQ(release(s), 0);  // the target keeps what it shares
        open(target, 'I');
        EXPECT_EQ(readAll(target, 1000), "<" + text + ">") << c.length;
    }
}

// A text taken ('T') reads as it was written, whatever the pieces, and leaves the stream empty
// and usable again; a stream that shared its blocks with another leaves that one its text. A
// stream partly taken is read on only: it cannot be opened again or appended anywhere until
// its last byte is taken.
TEST_F(Streams, TakenTextLeavesTheStreamAsItIsRead) {
    for (const std::size_t length : {std::size_t{0}, std::size_t{255}, std::size_t{70000}, (std::size_t{3} << 20) + 1}) {
        for (const int64_t piece : {int64_t{3}, int64_t{65537}, int64_t{1} << 22}) {
            const std::string text = patterned(length);
            zor::KxObject* s = make("qmt", "stream_memory");
            open(s, 'O');
            for (std::size_t at = 0; at < text.size(); at += 100000) write(s, std::string_view(text).substr(at, 100000));
            zor::KxObject* other = make("qmt", "stream_memory");
            open(other, 'O');
            std::vector<MethodArg> append{object(other), i32(1, zor::A_appendOption)};
            ASSERT_EQ(call(s, zor::M_appendStream, append), 0);
            call(s, zor::M_close);

            ASSERT_EQ(open(s, 'T'), 0);
            EXPECT_EQ(readAll(s, piece), text) << length << " by " << piece;
            EXPECT_EQ(contentLength(s), 0) << length;
            ASSERT_EQ(open(s, 'O'), 0);
            ASSERT_EQ(write(s, "again"), 0);
            ASSERT_EQ(open(s, 'I'), 0);
            EXPECT_EQ(readAll(s), "again");
            open(other, 'I');
            EXPECT_EQ(readAll(other, 4096), text) << length;
        }
    }

    const std::string text = patterned(std::size_t{3} << 20);
    zor::KxObject* s = make("qmt", "stream_memory");
    open(s, 'O');
    write(s, text);
    ASSERT_EQ(open(s, 'T'), 0);
    std::vector<char> buffer(std::size_t{2} << 20);
    std::vector<MethodArg> readSome{address(buffer.data(), zor::A_dataItem), i64(2 << 20, zor::A_byteCount),
                                    i64(-1, zor::A_bytesRead)};
    ASSERT_EQ(call(s, zor::M_read, readSome), 0);
    ASSERT_EQ(readSome[2].value.i64, 2 << 20);
    EXPECT_EQ(open(s, 'I'), zor::HOST_BAD_STATE);
    EXPECT_EQ(open(s, 'O'), zor::HOST_BAD_STATE);
    zor::KxObject* target = make("qmt", "stream_memory");
    open(target, 'O');
    std::vector<MethodArg> append{object(target), i32(1, zor::A_appendOption)};
    EXPECT_EQ(call(s, zor::M_appendStream, append), zor::HOST_BAD_STATE);
    std::vector<MethodArg> into{object(s), i32(1, zor::A_appendOption)};
    EXPECT_EQ(call(target, zor::M_appendStream, into), zor::HOST_BAD_STATE);
    EXPECT_EQ(readAll(s, 1 << 20), text.substr(std::size_t{2} << 20));
    EXPECT_EQ(open(s, 'O'), 0);  // all taken: a stream as new
    EXPECT_EQ(contentLength(s), 0);
}

// The statements that wrote a block read from a stream: a small block lends them to any part
// of it; a large one (a whole template) to the whole of it only; neither once the module has
// written over it.
TEST(TextOrigins, LentByBlocksSmallAndLarge) {
    using minihost::objects::TextOrigins;
    const int first = 0, second = 0;
    minihost::objects::LentBlocks blocks;
    for (const std::size_t length : {std::size_t{100}, std::size_t{1} << 16, (std::size_t{1} << 16) + 1, std::size_t{3} << 20}) {
        std::string block = patterned(length);
        const std::size_t half = length / 2;
        blocks.lend(block.data(), length, TextOrigins{{0, half, &first}, {half, length, &second}});
        const auto whole = blocks.lent(block.data(), length);
        ASSERT_TRUE(whole.has_value()) << length;
        ASSERT_EQ(whole->size(), 2u);
        EXPECT_EQ((*whole)[1].statement, &second);
        EXPECT_EQ((*whole)[1].end, length);

        const auto part = blocks.lent(block.data() + half, length - half);
        if (length <= (std::size_t{1} << 16)) {
            ASSERT_TRUE(part.has_value()) << length;
            ASSERT_EQ(part->size(), 1u);
            EXPECT_EQ((*part)[0].statement, &second);
        } else {
            EXPECT_FALSE(part.has_value()) << length;
        }

        block[length - 1] = static_cast<char>(block[length - 1] + 1);  // written over
        EXPECT_FALSE(blocks.lent(block.data(), length).has_value()) << length;
    }
}
