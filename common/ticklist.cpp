// Tick lists of the category axis.
#include "common/ticklist.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "common/kx_calls.h"
#include "common/template_text.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {
namespace {

// Builds the category axis tick list as one text: quoted strings for character values, bare
// numbers for numeric ones. Values come from the procedure state; unless data order is asked for,
// they pass through a tree that sorts them and drops duplicates, and the sorted values then
// replace the collected ones in the state. The result is gathered in a memory stream, which is
// closed, measured and read back into a block from the root object's pool. Checked failures travel
// as exceptions to createTickList, which turns them into a status and releases the working
// objects.
constexpr int32_t kNodeFlags = 0x2002;
constexpr int32_t kTextFlags = 0x2000;
constexpr int32_t kFormatBufferBytes = 256;
constexpr int32_t kNumberBufferBytes = 50;
constexpr int32_t kNumericKeyLength = -2;  // the host insert's double key

// A failing method call ends the list with its status.
struct CallFailed {
    int32_t status;
};
int32_t check(int32_t status) {
    // Only negative statuses count as failures; zero and positive ones pass through to the caller.
    if (status < 0) throw CallFailed{status};
    return status;
}
// Kept apart from CallFailed because a failed allocation brings no status of its own;
// createTickList supplies kTickListNoMemory for it.
struct NoMemory {};

KxObject* create(KxObject* root, std::string_view package, std::string_view className) {
    int32_t status = 0;
    KxObject* made = kx::create(root, package, className, &status);
    check(status);
    return made;
}

int32_t elementCount(KxObject* collection) {
    int32_t status = 0;
    const int32_t count = kx::elementCount(collection, &status);
    check(status);
    return count;
}

// Element i of a list of counted texts: the list's own stored copy.
std::string_view textAt(KxObject* list, int32_t i) {
    // Positions count from 1, as the loops over these lists do. The returned view points into the
    // list's storage, so it must not be used after the list is cleared or released.
    MethodArg get[] = {argInt(0, i), argText(0, nullptr, 0)};
    check(kxCall(list, M_get, get));
    return {cellText(get[1]), static_cast<size_t>(cellCount(get[1]))};
}

double doubleAt(KxObject* list, int32_t i) {
    MethodArg get[] = {argInt(0, i), argDoubleOut(0)};
    check(kxCall(list, M_get, get));
    return cellDouble(get[1]);
}

void addText(KxObject* list, const char* text, int32_t length) {
    MethodArg add[] = {argText(0, text, length)};
    check(kxCall(list, M_add, add));
}

void write(KxObject* stream, const char* data, int64_t length) {
    MethodArg cells[] = {argData(A_dataItem, data), argInt64(A_byteCount, length)};
    kxCall(stream, M_write, cells);
}
void write(KxObject* stream, std::string_view text) {
    write(stream, text.data(), static_cast<int64_t>(text.size()));
}

int32_t compareTexts(const char* a, int32_t la, const char* b, int32_t lb) {
    const int32_t shorter = la < lb ? la : lb;
    if (shorter > 0) {
        // Bytes are compared as unsigned values, without regard to locale. When the common part is
        // equal the shorter text comes first, so "AB" sorts before "ABC".
        const int c = std::memcmp(a, b, static_cast<size_t>(shorter));
        if (c != 0) return c;
    }
    if (la < lb) return -1;
    if (la > lb) return 1;
    return 0;
}

class TickList {
public:
    TickList(KxObject* root, ProcedureState* state) : root_(root), st_(state) {}

    int32_t run(char** text, int32_t* length) {
        stream_ = create(root_, "qmt", "stream_memory");
        MethodArg open[] = {argChar(0, 'O')};
        check(kxCall(stream_, M_open, open));
        formatted_ = create(root_, "collection", "list");
        // Character values win when the state holds both lists; the numeric list is then neither
        // read nor changed.
        character_ = st_->catValuesChar != nullptr;
        values_ = character_ ? st_->catValuesChar : st_->catValuesNum;
        n_ = elementCount(values_);
        // A formatted value takes catFormatWidth characters; the buffer holds at least that.
        buffer_.assign(static_cast<size_t>(max(kFormatBufferBytes, st_->catFormatWidth)), ' ');

        if (st_->catOrder != kCatOrderData) {
            order();
            reorder();
        }
        writeValues();
        return finish(text, length);
    }

    // Objects this list made and no longer needs.
    void release() {
        if (stream_ != nullptr) kxRelease(stream_);
        // After a character reorder this same list has become the state's catValuesChar, so
        // clearing or releasing it here would destroy the values the state now holds. Members may
        // also still be null when run() stopped early.
        if (formatted_ != nullptr && formatted_ != st_->catValuesChar) {
            kxCall(formatted_, M_clear);
            kxRelease(formatted_);
        }
        stream_ = formatted_ = nullptr;
    }

private:
    // A format alone does not change the sort key: without formatted order the raw text or the
    // number is used.
    bool byFormattedValue() const { return st_->catFormat != nullptr && st_->catOrder == kCatOrderFormatted; }
    int32_t bufferSize() const { return static_cast<int32_t>(buffer_.size()); }

    TickNode* newNode() {
        auto* node = static_cast<TickNode*>(vmalcp_handler(values_->kxPool, sizeof(TickNode), kNodeFlags));
        if (node == nullptr) throw NoMemory{};
        // The zeroed formattedLength matters: compare() takes it as the sign that a node is keyed
        // by its raw text.
        std::memset(node, 0, sizeof *node);
        return node;
    }

    // Keeps the trimmed formatted text in the formatted-values list and points the node at
    // that stored copy.
    void setFormatted(TickNode* node, int32_t i, const char* text, int32_t length) {
        addText(formatted_, text, length);
        // Reading back at position i works only if each value adds exactly one text, in step with
        // the loop in order(). Duplicates add theirs too, even though their nodes are dropped.
        std::string_view stored = textAt(formatted_, i);
        node->formattedText = stored.data();
        node->formattedLength = static_cast<int32_t>(stored.size());
    }

    void insert(TickNode* node, int32_t keyLength, int32_t keyOffset, bool numeric) {
        // The node's key fields must be filled before this call. A double is found by its offset
        // in the node, while texts are compared through compare(), which follows the node's
        // pointers. On equal keys the earlier node stays: if 1.01 and 1.02 both format as "1.0",
        // only 1.01 remains as a tick.
        void* present = numeric ? ztrebld(&tree_, node, kNumericKeyLength, offsetof(TickNode, numericValue))
                                : ztrebdf(&tree_, node, keyLength, keyOffset, compare);
        // A node already holding the key: this one is not needed. (NULL after an inconsistent
        // comparison: the new node stays linked where the insert left it.)
        if (present != nullptr && present != node) vmfree_handler(values_->kxPool, node, sizeof(TickNode), kFreeSized);
    }

    void order() {
        char* buffer = buffer_.data();
        for (int32_t i = 1; i <= n_; ++i) {
            TickNode* node = newNode();
            if (character_) {
                std::string_view raw = textAt(values_, i);
                // The node borrows the text from the values list, which therefore has to stay
                // filled until reorder() has copied it.
                node->rawText = raw.data();
                node->rawLength = static_cast<int32_t>(raw.size());
                int32_t t = 0;
                if (byFormattedValue()) {
                    xfxpc(node->rawText, node->rawLength, st_->catFormat, buffer, st_->catFormatWidth);
                    // The trimmed length is taken over the whole buffer, so everything past the
                    // formatted text must be blank.
                    t = wzstrip(buffer, bufferSize());
                    setFormatted(node, i, buffer, t);
                    insert(node, node->formattedLength, offsetof(TickNode, formattedText), false);
                } else {
                    insert(node, node->rawLength, offsetof(TickNode, rawText), false);
                }
                // Blanking the t characters just used restores the all-blank buffer for the next
                // value; otherwise the tail of a longer text could be taken as part of a shorter
                // one.
                if (st_->catFormat != nullptr && t > 0) std::memset(buffer, ' ', static_cast<size_t>(t));
                continue;
            }
            node->numericValue = doubleAt(values_, i);
            if (byFormattedValue()) {
                int32_t t = 1;
                // A missing number gets a period as its key without going through the format, so
                // it sorts where that character falls among the formatted texts.
                if (wzmis(node->numericValue) != 0) {
                    setFormatted(node, i, ".", 1);
                } else {
                    xfxpn(st_->catFormatWidth, st_->catFormatDecimals, st_->catFormat, buffer, node->numericValue);
                    t = wzstrip(buffer, bufferSize());
                    setFormatted(node, i, buffer, t);
                    if (t > 0) std::memset(buffer, ' ', static_cast<size_t>(t));
                }
                insert(node, node->formattedLength, offsetof(TickNode, formattedText), false);
            } else {
                insert(node, 0, 0, true);
            }
        }
    }

    // The values in tree order replace the collected order.
    void reorder() {
        // The formatted texts have done their work as sort keys, and the list is reused for the
        // ordered raw values. From here on the nodes' formattedText pointers must not be followed.
        check(kxCall(formatted_, M_clear));
        if (character_) {
            while (auto* node = static_cast<TickNode*>(ztreord(tree_)))
                addText(formatted_, node->rawText, wzstrip(node->rawText, node->rawLength));
            // The old list can be emptied only now, since the nodes' raw texts pointed into it
            // during the copy. The state then takes over the new list, so a pointer to the former
            // catValuesChar kept elsewhere is no longer valid.
            check(kxCall(st_->catValuesChar, M_clear));
            kxRelease(st_->catValuesChar);
            st_->catValuesChar = formatted_;
            values_ = formatted_;
        } else {
            // The numeric list keeps its identity and is refilled in place, so the sorted numbers
            // are set aside before it is cleared.
            std::vector<double> ordered;
            while (auto* node = static_cast<TickNode*>(ztreord(tree_))) ordered.push_back(node->numericValue);
            check(kxCall(st_->catValuesNum, M_clear));
            for (double v : ordered) {
                MethodArg add[] = {argDouble(0, v)};
                check(kxCall(st_->catValuesNum, M_add, add));
            }
        }
        // Duplicates are gone, so the count may have dropped: B, A, B was collected as three
        // values and leaves two.
        n_ = elementCount(values_);
    }

    void writeValues() {
        for (int32_t i = 1; i <= n_; ++i) {
            if (character_) {
                std::string_view value = textAt(values_, i);
                // Only trailing blanks are cut; a length of 0 marks a blank value, which is
                // treated as missing.
                const int32_t h = wzstrip(value.data(), static_cast<int32_t>(value.size()));
                if (h > 0) {
                    TextHandle escaped = CleanChars(value.data(), h);
                    const char* p = nullptr;
                    int32_t length = 0;
                    qmtgstr(st_->stringManager, escaped, &p, &length);
                    if (length > 0 && vzatl(' ', p, length) == 0) {
                        write(stream_, "\"");
                        write(stream_, p, length);
                        write(stream_, "\" ");
                    }
                } else if (st_->catIncludeMissing != 0) {
                    write(stream_, "\"");
                    // The value's stored size is used instead of the trimmed length, so blanks
                    // still held in the list appear between the quotes.
                    write(stream_, value.data(), static_cast<int64_t>(value.size()));
                    write(stream_, "\" ");
                }
                continue;
            }
            const double value = doubleAt(values_, i);
            if (wzmis(value) != 0) {
                // A missing value is written as the missing text, which the template reads back.
                if (st_->catIncludeMissing != 0) write(stream_, ". ");
            } else {
                // The shortest text that reads back as a double takes at most 24 characters, so
                // this field never costs digits.
                const std::string number = zor::formatG(value, kNumberBufferBytes);
                write(stream_, number.data(), static_cast<int64_t>(number.size()));
                write(stream_, " ");
            }
        }
    }

    int32_t finish(char** text, int32_t* length) {
        // The stream was open for output; it is closed before its length is asked for and opened
        // again with 'I' to be read.
        check(kxCall(stream_, M_close));
        MethodArg content[] = {argDoubleOut(A_contentLength)};
        check(kxGetAttributes(stream_, content));
        const auto bytes = static_cast<int64_t>(cellDouble(content[0]));
        // With nothing written, the call succeeds but leaves *text and *length untouched, so the
        // caller must set them beforehand.
        if (bytes <= 0) return kTickListDone;
        // The block comes from the root object's pool, not from the stream, so it outlives
        // release() and belongs to the caller. It has no room for a closing zero byte; *length is
        // the only end mark.
        auto* out = static_cast<char*>(vmalcp_handler(root_->kxPool, bytes, kTextFlags));
        if (out == nullptr) throw NoMemory{};
        MethodArg open[] = {argChar(0, 'I')};
        check(kxCall(stream_, M_open, open));
        MethodArg read[] = {argData(A_dataItem, out), argInt64(A_byteCount, bytes), argInt64(A_bytesRead, 0)};
        check(kxCall(stream_, M_read, read));
        *text = out;
        *length = static_cast<int32_t>(cellInt64(read[2]));
        const int32_t status = kxCall(stream_, M_close);
        return status < 0 ? status : kTickListDone;
    }

    KxObject* root_;
    ProcedureState* st_;
    KxObject* stream_ = nullptr;
    KxObject* formatted_ = nullptr;
    KxObject* values_ = nullptr;
    bool character_ = false;
    int32_t n_ = 0;
    void* tree_ = nullptr;
    std::vector<char> buffer_;
};

}  // namespace

int32_t compare(const void* a, const void* b, int32_t, int32_t) {
    const auto* x = static_cast<const TickNode*>(a);
    const auto* y = static_cast<const TickNode*>(b);
    // Both key kinds share this function, and the last two parameters are ignored. In a tree keyed
    // by raw text each node has formattedLength 0, which leads to the raw comparison.
    if (y->formattedLength != 0)
        return compareTexts(x->formattedText, x->formattedLength, y->formattedText, y->formattedLength);
    return compareTexts(x->rawText, x->rawLength, y->rawText, y->rawLength);
}

int32_t createTickList(KxObject* kxRoot, ProcedureState* state, char** text, int32_t* length) {
    if (state->catValuesChar == nullptr && state->catValuesNum == nullptr) return kTickListNoValues;
    // Declared outside the try block so that release() can still reach its objects after an
    // exception.
    TickList list(kxRoot, state);
    int32_t result;
    try {
        result = list.run(text, length);
    } catch (const CallFailed& failed) {
        result = failed.status;
    } catch (const NoMemory&) {
        result = kTickListNoMemory;
    }
    list.release();
    return result;
}

}  // namespace zor
