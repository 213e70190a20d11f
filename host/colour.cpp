/*
 * Turns a colour text into a result code and a colour record in the model the caller asks for.
 * ggcolor looks the text up in a session-wide chain; on a miss it asks regcolor first, then
 * classify, and stores the result even when nothing matched, after which deliver converts a copy
 * for the caller. The head of the chain is not an ordinary link: it holds a copy of the entry used
 * last and shares that entry's name pointer, so clean-up and scans must treat it apart. getcolor
 * and ggc2rgb build on ggcolor, while ggrgb2c goes back from a code to a cached text.
 */
#include "host/colour.h"

#include <algorithm>
#include <cstring>

#include "host/colour_names.h"
#include "host/colour_slots.h"
#include "host/debug_modules.h"
#include "host/output_helpers.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {
namespace {

constexpr int64_t kEntryBytes = sizeof(ColourCacheEntry);
constexpr double kUnknownGray = 0.411764;

// The cache head and the slot table whose pool holds the chain.
struct Cache {
    ColourCacheEntry* head = nullptr;
    SlotContext* table = nullptr;
};

// Callers read fields of a new block that they did not set, such as name and next of a fresh cache
// head, so the pool has to hand out zeroed memory.
void* poolAlloc(HostPool* pool, int64_t size) { return vmalcp_handler(pool, size, 0); }
void poolFree(HostPool* pool, void* block, int64_t size) { vmfree_handler(pool, block, size, kFreeSized); }

// The search starts at env->link, but a new cache is placed one table further, in named->link. The
// table that holds the slot is returned too, because entries must be allocated from the pool that
// ggcchln later frees them to. A slot that exists with a null value gives false, even with create
// set.
bool findCache(bool create, Cache& cache) {
    SlotContext* env = sessionEnv();
    if (env == nullptr || env->link == nullptr) return false;
    SlotContext* named = env->link;
    void* value = nullptr;
    SlotContext* holder = nullptr;
    if (findNamedSlot(named, kColourCacheSlot, &value, nullptr, &holder)) {
        cache.head = static_cast<ColourCacheEntry*>(value);
        cache.table = holder;
        return cache.head != nullptr;
    }
    if (!create) return false;
    SlotContext* table = named->link;
    if (table == nullptr) return false;
    void* gate = nullptr;
    if (vir2g(reinterpret_cast<void*>(&ggcchln), &gate, env, v_global_pidb_anchor) != 0) return false;
    int32_t index = 0;
    if (wtrscrt(table, &index, 0, gate) != 0) return false;
    xytnsl(table, 1, kColourCacheSlot, static_cast<int32_t>(std::strlen(kColourCacheSlot)), index);
    auto* head = static_cast<ColourCacheEntry*>(poolAlloc(table->pool, kEntryBytes));
    if (head == nullptr) {
        xmemmsg(kEntryBytes);
        return false;
    }
    wtrsset(table, index, head);
    cache.head = head;
    cache.table = table;
    return true;
}

bool isHex(unsigned char c) { return (controlBlock()->classTable[c] & kClassHexDigit) != 0; }

bool allHex(const char* u, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i)
        if (!isHex(static_cast<unsigned char>(u[i]))) return false;
    return true;
}

// Upper-cases n bytes through the host's upper-case translation.
void upperCase(const char* src, char* dst, int32_t n) { wztxxlt(2, src, dst, n); }

double hexUnit(char* u, int32_t at) { return gdcvhex(u + at, 2) / 255.0; }

int32_t strippedLength(const char* text, int32_t length) { return wzstrip(text, length); }

bool startsWith(const char* u, const char* word) { return std::strncmp(u, word, std::strlen(word)) == 0; }

// Second way to hit the cache, for texts that differ only in case: once cxff0000 is stored with
// canonical CXFF0000, the text CXFF0000 finds that entry. Entries with a blank canonical field,
// such as CMYK colours, match by exact text only.
bool canonicalMatches(const ColourCacheEntry& entry, const char* u) {
    const int32_t n = strippedLength(entry.canonical, 16);
    return n > 0 && wzstcom(entry.canonical, n, u, kColourFieldWidth) == 0;
}

bool nameMatches(const ColourCacheEntry& entry, const char* text, int32_t length) {
    return entry.name != nullptr && entry.nameLength == length &&
           std::memcmp(entry.name, text, static_cast<size_t>(length)) == 0;
}

// Works for any model with three leading components. c[3] is left as it was, so the CMYK and RGBA
// branches set it themselves afterwards.
void setRgb(ColorSpec& colour, uint32_t model, double a, double b, double c) {
    colour.model = model;
    colour.c[0] = a;
    colour.c[1] = b;
    colour.c[2] = c;
}

// Classifies the upper-cased work field and fills the colour (steps of the notation table
// in ColourCode, first match wins). u may be changed by the phrase test.
int32_t classify(char* u, int32_t length, ColorSpec& colour, char canonical[16]) {
    const int32_t meaningful = strippedLength(u, length);
    if (length == 8 && allHex(u, 0, 8)) {
        setRgb(colour, kModelCmyk, hexUnit(u, 0), hexUnit(u, 2), hexUnit(u, 4));
        colour.c[3] = hexUnit(u, 6);
        return kColourCmyk;
    }
    // A text that starts with CMYK is committed to that notation: a wrong digit count ends in
    // kColourUnknown without trying the names. A leading K commits only when eight hexadecimal
    // digits follow it.
    int32_t prefix = 0;
    if (meaningful >= 9 && startsWith(u, "CMYK"))
        prefix = 4;
    else if (meaningful >= 9 && u[0] == 'K' && allHex(u, 1, 9))
        prefix = 1;
    if (prefix != 0) {
        // A CMYK code has exactly eight hexadecimal digits after its prefix.
        if (length - prefix != 8 || !allHex(u, prefix, length)) return kColourUnknown;
        setRgb(colour, kModelCmyk, hexUnit(u, prefix), hexUnit(u, prefix + 2), hexUnit(u, prefix + 4));
        colour.c[3] = hexUnit(u, prefix + 6);
        return kColourCmyk;
    }
    // The leading A is only a prefix; alpha comes last. A80FF0040 gives red 128/255, green 1, blue
    // 0 and alpha 64/255. Copying 16 bytes is fine for a 9-character text because ggcolor filled
    // the rest of the field with blanks.
    if ((length == 12 && startsWith(u, "RGBA") && allHex(u, 4, 12)) || (length == 9 && u[0] == 'A' && allHex(u, 1, 9))) {
        const int32_t at = length == 12 ? 4 : 1;
        setRgb(colour, kModelRgba, hexUnit(u, at), hexUnit(u, at + 2), hexUnit(u, at + 4));
        colour.c[3] = hexUnit(u, at + 6);
        std::memcpy(canonical, u, 16);
        return kColourRgba;
    }
    if (length == 8 && startsWith(u, "CX") && allHex(u, 2, 8)) {
        setRgb(colour, kModelRgb, hexUnit(u, 2), hexUnit(u, 4), hexUnit(u, 6));
        std::memcpy(canonical, u, 8);
        return kColourCx;
    }
    // Three hue digits can exceed a full circle, so they wrap: H1E080FF has hue 480 % 360 = 120,
    // lightness 128/255 and saturation 1.
    if (length == 8 && u[0] == 'H' && allHex(u, 1, 8)) {
        setRgb(colour, kModelHls, gdcvhex(u + 1, 3) % 360, hexUnit(u, 4), hexUnit(u, 6));
        return kColourHls;
    }
    if (length == 7 && u[0] == '#' && allHex(u, 1, 7)) {
        setRgb(colour, kModelRgb, hexUnit(u, 1), hexUnit(u, 3), hexUnit(u, 5));
        return kColourHash;
    }
    // The blank test and the two ISH exclusions let texts such as GRAYISH RED go on to the name
    // tests. Past this point GRAY must be followed by two hexadecimal digits, or the text is
    // unknown at once.
    const bool grayForm = length >= 6 && u[4] != ' ' && (startsWith(u, "GRAY") || startsWith(u, "GREY")) &&
                          !startsWith(u, "GRAYISH") && !startsWith(u, "GREYISH");
    if (grayForm) {
        if (!allHex(u, 4, 6)) return kColourUnknown;
        const double level = hexUnit(u, 4);
        setRgb(colour, kModelGray, level, level, level);
        return kColourGrayLevel;
    }
    // Each test leaves its match in found, which is meaningful only to the id2clr function of the
    // same family. The order decides which code a name known to several families gets.
    int32_t found = 0;
    if (is_DM_clr(u, length, &found)) {
        DM_id2clr(found, colour);
        return kColourDisplay;
    }
    if (is_BASIC_clr(u, length, &found)) {
        BASIC_id2clr(found, colour);
        return kColourBasic;
    }
    if (is_CNS_clr(u, length, &found)) {
        CNS_id2clr(found, colour);
        return kColourPhrase;
    }
    if (is_VOLDAPH_clr(u, length, &found)) {
        VOLDAPH_id2clr(found, colour);
        return kColourAbbrev;
    }
    // Tested after the names, so a text that one of them accepts never becomes an HSV colour.
    if (length == 8 && u[0] == 'V' && allHex(u, 1, 8)) {
        setRgb(colour, kModelHsv, gdcvhex(u + 1, 3) % 360, hexUnit(u, 4), hexUnit(u, 6));
        return kColourHsv;
    }
    return kColourUnknown;
}

void setUnknown(ColorSpec& colour) { setRgb(colour, kModelRgb, kUnknownGray, kUnknownGray, kUnknownGray); }

// Rounds to the nearest byte: 0.411764 * 255 + 0.5 = 105.49 gives 105. There is no clamping, so
// the component must lie in 0..1.
uint8_t toByte(double component) { return static_cast<uint8_t>(static_cast<int>(component * 255.0 + 0.5)); }

// Hands the parsed colour to the caller in the model the caller's record asks for.
void deliver(const ColorSpec& parsed, ColorSpec& out, char* u, int32_t length) {
    // The caller's record is input as well as output: its model and black factor must be saved
    // before the parsed colour overwrites them. The first switch then brings the colour to RGB,
    // and the second goes from there to the wanted model.
    const uint32_t wanted = out.model;
    const double blackFactor = out.blackFactor;
    out = parsed;
    if (wanted == out.model) return;
    switch (out.model) {
    case kModelCmyk: cmyk2rgb(out); break;
    case kModelHls: hls2rgb(out); break;
    case kModelHsv:
    case kModelHsv2: hsv2rgb(out); break;
    case kModelGray: gray2rgb(out); break;
    default: break;
    }
    switch (wanted) {
    case kModelRgb:
        if (out.model == kModelRgbBytes) colourFromBytes(out, out.bytes()[0], out.bytes()[1], out.bytes()[2]);
        out.c[3] = 0.0;
        break;
    case kModelCmy: rgb2cmy(out); break;
    case kModelCmyk:
        // The black factor is the caller's setting, not part of the parsed colour, and rgb2cmyk
        // multiplies by it.
        out.blackFactor = blackFactor;
        rgb2cmyk(out);
        break;
    case kModelHls: rgb2hls(out); break;
    case kModelHsv:
    case kModelHsv2: rgb2hsv(out); break;
    case kModelGray: rgb2gray(out, u, length); break;
    case kModelRgbBytes:
        if (out.model != kModelRgbBytes) {
            // bytes() overlays the components, so all three bytes are worked out before the
            // doubles are cleared.
            const uint8_t r = toByte(out.c[0]), g = toByte(out.c[1]), b = toByte(out.c[2]);
            out.c[0] = out.c[1] = out.c[2] = out.c[3] = 0.0;
            out.bytes()[0] = r;
            out.bytes()[1] = g;
            out.bytes()[2] = b;
        }
        break;
    case kModelRgba:
        if (out.model == kModelRgbBytes) colourFromBytes(out, out.bytes()[0], out.bytes()[1], out.bytes()[2]);
        out.c[3] = 1.0;
        break;
    default: break;
    }
    // Needed where the conversion sets another model or none: rgb2hsv stores kModelHsv even when
    // kModelHsv2 was asked for, and the byte and RGBA branches set no model.
    out.model = wanted;
}

}  // namespace

int32_t ggcolor(const char* text, int32_t length, ColorSpec* colour, int32_t /*flag*/) {
    char u[kColourFieldWidth];
    std::memset(u, ' ', sizeof u);
    if (text == nullptr || length <= 0 || length > kColourFieldWidth) {
        // Not a colour text the field can hold: the unrecognised gray, nothing cached.
        if (colour != nullptr) {
            ColorSpec unknown{};
            setUnknown(unknown);
            deliver(unknown, *colour, u, 0);
        }
        return kColourUnknown;
    }
    upperCase(text, u, length);

    Cache cache;
    if (!findCache(true, cache)) return kColourUnknown;
    ColourCacheEntry* head = cache.head;

    ColourCacheEntry* used = nullptr;
    // A fresh head has no name yet and must not be compared. Otherwise it answers a repeat of the
    // last colour without walking the chain.
    if (head->name != nullptr && (nameMatches(*head, text, length) || canonicalMatches(*head, u))) used = head;
    for (ColourCacheEntry* e = head->next; used == nullptr && e != nullptr; e = e->next)
        if (nameMatches(*e, text, length) || canonicalMatches(*e, u)) used = e;

    if (used == nullptr) {
        HostPool* pool = cache.table->pool;
        auto* entry = static_cast<ColourCacheEntry*>(poolAlloc(pool, kEntryBytes));
        if (entry == nullptr) {
            xmemmsg(0);
            return kColourUnknown;
        }
        auto* name = static_cast<char*>(poolAlloc(pool, length));
        if (name == nullptr) {
            poolFree(pool, entry, kEntryBytes);
            xmemmsg(0);
            return kColourUnknown;
        }
        std::memcpy(name, text, static_cast<size_t>(length));
        entry->name = name;
        entry->nameSize = length;
        entry->nameLength = length;
        std::memset(entry->canonical, ' ', sizeof entry->canonical);
        // The registry comes first, so a name defined there overrides every built-in notation of
        // the same text.
        if (regcolor(text, length, &entry->colour)) {
            entry->code = kColourRegistry;
            // A name longer than 8 characters gets the CX form of its colour as canonical text.
            // That lets ggrgb2c turn the code from ggc2rgb back into the name.
            if (length > 8) {
                std::memcpy(entry->canonical, "CX", 2);
                wzfmhc(entry->colour.bytes(), 3, entry->canonical + 2);
            } else {
                std::memcpy(entry->canonical, u, static_cast<size_t>(length));
            }
        } else {
            entry->code = classify(u, length, entry->colour, entry->canonical);
            // Unknown texts stay in the cache with the gray, so they are not parsed again and
            // ggc2rgb has an entry to mark as reported.
            if (entry->code == kColourUnknown) setUnknown(entry->colour);
        }
        // Linked only now that it is complete.
        entry->next = head->next;
        head->next = entry;
        used = entry;
    }

    if (colour != nullptr) deliver(used->colour, *colour, u, length);
    // Copies the whole entry into the head but keeps the head's own link, without which the chain
    // would be lost. Both now point at one name block, owned by the entry.
    if (used != head) {
        ColourCacheEntry* next = head->next;
        *head = *used;
        head->next = next;
    }
    return used->code;
}

int32_t regcolor(const char* text, int32_t length, ColorSpec* colour) {
    SlotContext* env = sessionEnv();
    void* key = nullptr;
    if (xaaopen(env, 0, "COLORNAMES", 10, &key) == 0 && key != nullptr) {
        char active[256];
        int32_t type = 0;
        int32_t activeLength = 255;
        void* set = nullptr;
        bool found = false;
        if (xaaqval(key, "ACTIVE", 6, &type, active, &activeLength) == 0 && type == 3 && activeLength > 0 &&
            activeLength <= 255 && xaaopen(key, 0, active, activeLength, &set) == 0 && set != nullptr) {
            uint8_t rgb[3];
            int32_t valueLength = 3;
            // Only a value of type 1 with exactly 3 bytes counts as a colour; anything else falls
            // through to the _STYLE_ test once the keys are closed.
            if (xaaqval(set, text, length, &type, rgb, &valueLength) == 0 && type == 1 && valueLength == 3) {
                std::memset(colour, 0, sizeof *colour);
                colour->model = kModelRgbBytes;
                std::memcpy(colour->bytes(), rgb, 3);
                found = true;
            }
        }
        if (set != nullptr) xaaclos(set);
        xaaclos(key);
        if (found) return 1;
    }
    // Reached when the registry gave no colour. The record is zeroed, so only the fourth byte
    // tells _STYLE_ from black.
    if (length == 7) {
        char upper[7];
        upperCase(text, upper, 7);
        if (std::memcmp(upper, "_STYLE_", 7) == 0) {
            std::memset(colour, 0, sizeof *colour);
            colour->model = kModelRgbBytes;
            colour->bytes()[3] = 1;  // marks the style's own colour
            return 1;
        }
    }
    return 0;
}

int32_t getcolor(const char* text, int32_t length, uint8_t rgba[4]) {
    const int32_t meaningful = text != nullptr && length > 0 ? strippedLength(text, length) : 0;
    char head[9] = {};
    if (meaningful >= 9) upperCase(text, head, 9);
    // The model has to be chosen before parsing, since deliver would drop the alpha when asked for
    // bytes. Colours without alpha get 255 below, and on failure rgba is left untouched.
    const bool wantRgba = meaningful >= 9 && (startsWith(head, "RGBA") || (head[0] == 'A' && allHex(head, 1, 9)));
    ColorSpec colour{};
    colour.model = wantRgba ? kModelRgba : kModelRgbBytes;
    const int32_t code = ggcolor(text, length, &colour, 1);
    if (code == kColourUnknown) return 0;
    if (colour.model == kModelRgba) {
        for (int i = 0; i < 4; ++i) rgba[i] = toByte(colour.c[i]);
    } else {
        std::memcpy(rgba, colour.bytes(), 3);
        rgba[3] = 255;
    }
    return code;
}

ColourCacheEntry* ggccache(int32_t create) {
    Cache cache;
    return findCache(create != 0, cache) ? cache.head : nullptr;
}

void ggcchln(void* slotTable, void* /*slotValue*/) {
    auto* table = static_cast<SlotContext*>(slotTable);
    void* value = nullptr;
    if (table == nullptr || !findNamedSlot(table, kColourCacheSlot, &value)) return;
    auto* head = static_cast<ColourCacheEntry*>(value);
    HostPool* pool = table->pool;
    for (ColourCacheEntry* e = head; e != nullptr;) {
        ColourCacheEntry* next = e->next;
        // The head's name belongs to one of the entries, so freeing it here as well would release
        // the same block twice.
        if (e != head && e->name != nullptr) poolFree(pool, e->name, e->nameSize);
        poolFree(pool, e, kEntryBytes);
        e = next;
    }
}

void ggc2rgb(char* text, int32_t length, char out[16]) {
    std::memset(out, ' ', 16);
    ColorSpec colour{};
    colour.model = kModelRgbBytes;
    if (ggcolor(text, length, &colour, 0) != kColourUnknown) {
        out[0] = 'C';
        out[1] = 'X';
        wzfmhc(colour.bytes(), 3, out + 2);
        return;
    }
    std::memcpy(out, "GRAY", 4);
    ColourCacheEntry* head = ggccache(0);
    if (head == nullptr) return;
    // Starts after the head because the mark must go on the lasting entry; the head is overwritten
    // when another colour is used. It is marked too, to agree with the entry it copies.
    for (ColourCacheEntry* e = head->next; e != nullptr; e = e->next) {
        if (!nameMatches(*e, text, length)) continue;
        if (e->reported == 0) {
            upperCase(text, text, length);
            xpmlog(280, 8, length, text, 4, out);
            e->reported = 1;
            head->reported = 1;
        }
        return;
    }
}

int32_t ggrgb2c(const char code[16], char* out, int32_t outSize) {
    ColourCacheEntry* head = ggccache(0);
    char reset[16];
    std::memset(reset, ' ', 16);
    std::memcpy(reset, "$RESET$$", 8);
    if (std::memcmp(code, reset, 16) == 0) {
        for (ColourCacheEntry* e = head; e != nullptr; e = e->next) {
            if (std::memcmp(e->canonical, code, 16) == 0) break;
            e->reported = 0;
        }
        return 0;
    }
    // Starting at the head makes the colour used last win when several share a code, as two long
    // registry names with equal bytes do. The text is cut to outSize and gets no terminator.
    for (ColourCacheEntry* e = head; e != nullptr; e = e->next) {
        if (e->name != nullptr && std::memcmp(e->canonical, code, 16) == 0) {
            const auto n = static_cast<int32_t>(std::min<int64_t>(e->nameLength, outSize));
            std::memcpy(out, e->name, static_cast<size_t>(n));
            return n;
        }
    }
    // No cached colour has this code, so the code itself is returned, trailing blanks included.
    const int32_t n = std::min(16, outSize);
    std::memcpy(out, code, static_cast<size_t>(n));
    return n;
}

}  // namespace zor
