// Row reading of attribute-map data sets and the reference matching both map writers share.
#include "common/attr_map_reader.h"

#include <cstdio>
#include <cstring>

#include "common/kx_calls.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/pools.h"
#include "host/services.h"
#include "common/text_escape.h"
#include "host/text.h"

namespace zor::attrmap {

namespace {
constexpr int32_t kRowBufferFlags = 0x2000;

// Only the 26 unaccented letters count, whatever the locale, so a byte above 127 is neither a
// letter nor a digit.
bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Upper case, and every character that cannot stand in a name taken as an underscore.
std::string nameForm(std::string_view text) { return upperCase(plainNameForm(text)); }
}  // namespace

// The order matters: the row buffer must exist before the transfer list is filled, because each
// xvgetd call records an address inside it, and next() can deliver only once xvgete has closed the
// list.
int32_t MapReader::bind(DataSet* dataSet, ProcedureState* state) {
    dataSet_ = dataSet;
    int32_t count = 0;
    const int32_t status = xvallvr(dataSet, &count);
    if (status < 0) return status;
    int64_t rowLength = 0;
    xoinfo(dataSet, kInfoObservationLength, &rowLength);
    if (rowLength < 1) rowLength = 1;
    if (state != nullptr && state->dataObject != nullptr)
        row_ = static_cast<char*>(vmalcp_handler(state->dataObject->kxPool, rowLength, kRowBufferFlags));
    // Without a procedure state or pool memory the reader owns the buffer. ownRow_ must not be
    // resized afterwards, since the transfer list keeps addresses into it.
    if (row_ == nullptr) {
        ownRow_.assign(static_cast<size_t>(rowLength), ' ');
        row_ = ownRow_.data();
    }
    xvsele(dataSet);
    xvgeti(dataSet, count, &transfer_);
    int32_t offset = 0;
    for (int32_t number = 1; number <= count; ++number) {
        VariableInfo* info = nullptr;
        // A variable that cannot be described is skipped: it takes no room in the row and column()
        // will not find it.
        if (xvname(dataSet, number, &info) < 0 || info == nullptr) continue;
        Column c;
        c.number = number;
        c.type = info->type;
        c.length = info->storedLength;
        c.offset = offset;
        if (offset + c.length > rowLength) break;  // the observation length covers every column
        xvgetd(transfer_, number, 0, row_ + offset, c.length, 8, 0, 0);
        // Columns are packed without alignment gaps: lengths 8, 3 and 10 get offsets 0, 8 and 11.
        offset += c.length;
        columns_.emplace(upperCase(std::string_view(info->name, static_cast<size_t>(info->nameLength))), c);
    }
    xvgete(transfer_);
    holder_ = ReadHolder{};
    holder_.dataSet = dataSet;
    return status;
}

bool MapReader::next() {
    // The list is still null when bind() was not called or failed early, so the reader then acts
    // like an empty data set.
    if (transfer_ == nullptr) return false;
    const int32_t status = xybyget(&holder_);
    // A nonzero read status does not end the loop by itself: xofprc judges it, and only an answer
    // of 1 lets the row be delivered.
    if (status != 0 && xofprc(&holder_, status) != 1) return false;
    if (transfer_->deliver != nullptr)
        transfer_->deliver(transfer_, 0);
    else
        xyvget(transfer_, 0);
    return true;
}

const Column* MapReader::column(std::string_view upperName) const {
    // The keys were stored in upper case, so a name in any other case is not found.
    auto it = columns_.find(upperName);
    return it == columns_.end() ? nullptr : &it->second;
}

std::string_view MapReader::trimmed(const Column& c) const {
    // The view points into the row buffer, so its text changes with the following next(); text()
    // makes a copy that lasts.
    const int32_t n = wzstrip(bytes(c), c.length);
    return std::string_view(bytes(c), static_cast<size_t>(n > 0 ? n : 0));
}

double MapReader::number(const Column& c) const {
    double value = 0;
    if (c.length == 8) {
        // Packed offsets may be unaligned for a double, hence the byte copy instead of a pointer
        // cast.
        std::memcpy(&value, bytes(c), sizeof value);
    } else {
        wzrftrc(bytes(c), c.length, &value);
    }
    return value;
}

std::string MapReader::text(const Column& c) const {
    if (c.type == kVarCharacter) return std::string(trimmed(c));
    const double value = number(c);
    // A missing number gives the same empty text as a blank character value, so callers cannot
    // tell them apart here.
    return wzmis(value) != 0 ? std::string() : formatG(value);
}

int32_t readReferences(KxObject* registry, std::vector<Reference>& out) {
    int32_t status = 0;
    const int32_t count = kx::elementCount(registry, &status);
    if (status < 0) return status;
    // An empty registry returns before an iterator is created, so there is nothing to release.
    if (count <= 0) return status;
    MethodArg make[] = {argObjectOut(0)};
    status = kxCall(registry, M_iterator, make);
    if (status < 0) return status;
    KxObject* iterator = cellObject(make[0]);
    for (int32_t i = 0; i < count; ++i) {
        MethodArg entry[] = {argHandleOut(A_currentKey), argHandleOut(A_currentValue)};
        status = kxGetAttributes(iterator, entry);
        // Failures leave the loop rather than the function, so that the iterator is still released
        // below.
        if (status < 0) break;
        out.push_back(Reference{std::string(handleText(cellHandle(entry[0]))),
                                std::string(handleText(cellHandle(entry[1])))});
        status = kxCall(iterator, M_next);
        if (status < 0) break;
    }
    kxRelease(iterator);
    return status;
}

// For ID "A-B" and key "SEX" the composed text is "A-B_SEX"; it matches the value "a_b_SEX", as
// both become "A_B_SEX". An empty value matches nothing.
bool referenceMatches(std::string_view upperId, const Reference& reference) {
    std::string composed = std::string(upperId) + "_" + reference.key;
    if (composed.find('(') != std::string::npos) zname(2, composed.data(), static_cast<int32_t>(composed.size()));
    return !reference.value.empty() && nameForm(composed) == nameForm(reference.value);
}

bool isBareWord(std::string_view text) {
    if (text.empty()) return false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!(isLetter(c) || isDigit(c) || std::strchr("_#:.-", ch) != nullptr)) return false;
    }
    return true;
}

void reportNotAName(std::string_view value, std::string_view option) {
    // Each length goes ahead of its pointer because a string_view need not end in a null.
    xpmlog(990, 27, static_cast<int32_t>(value.size()), value.data(), static_cast<int32_t>(option.size()),
           option.data());
}

void reportValueLeftOut(std::string_view value, std::string_view option) {
    xpmlog(990, 68, static_cast<int32_t>(value.size()), value.data(), static_cast<int32_t>(option.size()),
           option.data());
}

void writeVariableReference(KxObject* stream, std::string_view key, bool nameLiterals) {
    // The prefix is tested first because an expression is not a plain name and would otherwise be
    // written as a name literal.
    const bool expression = key.size() >= 10 && key.substr(0, 10) == "eval(sort(";
    if (!expression && (nameLiterals || !isPlainName(key)))
        writeNameLiteral(stream, key.data(), static_cast<int32_t>(key.size()));
    else
        writeText(stream, key);
}


}  // namespace zor::attrmap
