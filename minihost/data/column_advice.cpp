/*
 * Turns the tally of one column's values into a warning note that tells the user how to get the
 * column read. adviseTextColumn is the entry point: it sets the other texts apart through
 * otherTexts, then finds the most frequent kind of formatted value. From there it takes one of
 * three ways: numbers with stray texts only, a spelling no entry can read, or the entry from
 * candidates() that leaves fewest values unread, as counted through refusedBy. The small text
 * helpers build the JSON entry, the place it goes and the list of refused values, which are joined
 * into the note's inserts. No state is kept between calls apart from the constant candidate table.
 */
#include "minihost/data/column_advice.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

namespace minihost::data {

namespace {

// A sidecar entry that reads a column: a format, or a type, and the words read as missing.
struct Entry {
    // The pointers own nothing, so they must point at text that outlives the entry, such as string
    // literals or the static candidate table.
    const char* format = nullptr;  // "YYMMDD10."; nullptr: none
    const char* type = nullptr;    // "char"; nullptr: none
    // An empty list leaves the "missing" member out of the entry text altogether.
    std::vector<std::string> missing;
};

// The JSON dump adds the quotes and escapes quotes, backslashes and control characters, so the
// entry can be pasted as it is. The text must be valid UTF-8, since dump() throws on other bytes
// by default.
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

// Members that are not set are left out. Name "rate", format "COMMA12." and missing word "n/k"
// give {"name": "rate", "format": "COMMA12.", "missing": ["n/k"]}.
std::string entryText(const std::string& name, const Entry& e) {
    std::string out = "{\"name\": " + quoted(name);
    if (e.type) out += ", \"type\": " + quoted(e.type);
    if (e.format) out += ", \"format\": " + quoted(e.format);
    if (!e.missing.empty()) {
        out += ", \"missing\": [";
        for (size_t k = 0; k < e.missing.size(); ++k) out += (k ? ", " : "") + quoted(e.missing[k]);
        out += "]";
    }
    return out + "}";
}

// Where the entry goes: the sidecar, shown whole when it is not there yet.
std::string inSidecar(const ColumnAdviceFiles& files, const std::string& entries) {
    // An existing sidecar is named by its path alone, because a whole-file example could lead the
    // user to overwrite the entries it holds; `entries` is then not used.
    if (files.sidecarExists) return files.sidecar;
    return files.sidecar + " (a new file: {\"variables\": [" + entries + "]})";
}

// A value a warning names: its text, its line, how many values are like it, and why.
struct Named {
    std::string value;
    int64_t line = 0;
    // One item stands for this many values, so totals must add up the counts and not take the
    // number of items.
    int64_t count = 0;
    std::string why;
    // Lets a caller drop one kind from a finished list, as adviseTextColumn does when the note
    // itself already covers that kind.
    int kind = kOtherText;
};

std::string describe(const Named& n) {
    std::string s = "'" + n.value + "' (line " + std::to_string(n.line);
    if (!n.why.empty()) s += ": " + n.why;
    if (n.count > 1) s += (n.why.empty() ? ", " : "; ") + std::to_string(n.count) + " such values";
    return s + ")";
}

// "a, b and c", at most six of them, then how many more there are.
std::string listed(const std::vector<Named>& items) {
    constexpr size_t kShown = 6;
    std::string out;
    const size_t shown = std::min(items.size(), kShown);
    for (size_t k = 0; k < shown; ++k) {
        // " and " goes before the last item only when nothing follows it. Three items give "a, b
        // and c"; eight give six items parted by commas, then " and 2 more".
        if (k > 0) out += k + 1 == shown && items.size() <= kShown ? " and " : ", ";
        out += describe(items[k]);
    }
    if (items.size() > kShown) out += " and " + std::to_string(items.size() - kShown) + " more";
    return out;
}

// Adds up the values behind the items, including those that listed() cuts off after the sixth, so
// a total built from it covers the whole list.
int64_t countOf(const std::vector<Named>& items) {
    int64_t n = 0;
    for (const Named& i : items) n += i.count;
    return n;
}

std::string values(int64_t n) { return std::to_string(n) + (n == 1 ? " value" : " values"); }

// Why a value of a kind is not read by the entry advised.
const char* whyOf(int kind) {
    // A kind without a case gives an empty reason, which describe() then leaves out along with its
    // colon.
    switch (kind) {
        case kPercentText: return "a percent sign";
        case kGroupedText: return "digits grouped by commas";
        case kDecimalComma: return "a decimal comma, to be written with a point";
        case kBlankGrouped: return "digits grouped by blanks, to be written without them";
        case kDollarText:
        case kCurrencyText: return "an amount with a currency sign";
        case kParenText: return "an accounting negative";
        case kIsoDateText: return "a date";
        case kIsoDateTimeText: return "a date-time";
        case kIsoMonthText: return "a month";
        case kYearLastDate:
        case kMonthFirstDate:
        case kDayMonthNameDate:
        case kMonthYearText: return "a date in another form";
        case kTimeOfDayText: return "a time of day";
        case kBadDateText: return "no such day";
        case kNotDayFirst: return "no date read day first";
        case kNotMonthFirst: return "no date read month first";
        default: return "";
    }
}

// The kinds each entry reads besides numbers and missing values.
struct Candidate {
    // The entry is considered only when the tally holds at least one value of this kind; `reads`
    // then decides what it is charged for.
    int kind;            // the kind it is advised for
    const char* format;  // the entry's format
    std::vector<int> reads;
};

const std::vector<Candidate>& candidates() {
    // The order matters: between entries that refuse equally many values the earlier one stays,
    // unless the later one is for the dominant kind. The table is static, so pointers to its
    // elements stay valid after the call.
    static const std::vector<Candidate> kCandidates = {
        {kPercentText, "PERCENTN8.1", {kPercentText, kGroupedText}},
        {kGroupedText, "COMMA12.", {kGroupedText, kDollarText, kCurrencyText, kParenText}},
        {kDollarText, "DOLLAR12.2", {kDollarText, kGroupedText, kParenText}},
        {kCurrencyText, "COMMA12.2", {kCurrencyText, kDollarText, kGroupedText, kParenText}},
        {kParenText, "COMMA12.", {kParenText, kGroupedText, kDollarText, kCurrencyText}},
        {kIsoDateText, "YYMMDD10.", {kIsoDateText}},
        {kIsoDateTimeText, "DATETIME18.", {kIsoDateTimeText, kIsoDateText}},
        {kIsoMonthText, "YYMMD7.", {kIsoMonthText}},
        {kYearLastDate, "DDMMYY10.", {kYearLastDate}},
        {kYearLastDate, "MMDDYY10.", {kYearLastDate}},
        {kMonthFirstDate, "WORDDATE18.", {kMonthFirstDate}},
        {kDayMonthNameDate, "DATE9.", {kDayMonthNameDate}},
        {kMonthYearText, "MONYY7.", {kMonthYearText}},
        {kTimeOfDayText, "TIME5.", {kTimeOfDayText}},
    };
    return kCandidates;
}

// The kinds of values that are neither numbers nor missing values.
constexpr int kValueKinds[] = {kPercentText,     kGroupedText,   kDecimalComma,  kBlankGrouped, kDollarText,     kCurrencyText,
                               kParenText,       kIsoDateText,   kIsoDateTimeText, kIsoMonthText, kYearLastDate, kMonthFirstDate,
                               kDayMonthNameDate, kMonthYearText, kTimeOfDayText, kBadDateText};

// The values of the tally an entry with `format` does not read (its "other" texts apart), first
// of each kind; for dates with the year last, those not of its order.
std::vector<Named> refusedBy(const KindTally& t, const Candidate* c) {
    // Without a candidate nothing counts as read, so each kind present is returned. Other texts
    // are left to otherTexts, as kOtherText is not among kValueKinds.
    std::vector<Named> out;
    for (int kind : kValueKinds) {
        if (t.count[kind] == 0) continue;
        const bool read = c != nullptr && std::find(c->reads.begin(), c->reads.end(), kind) != c->reads.end();
        if (read && kind == kYearLastDate) {
            // Read in one order only: the values that are no date in it.
            const int slot = std::string_view(c->format) == "DDMMYY10." ? kNotDayFirst : kNotMonthFirst;
            // Of ten dates with the year last, three of them impossible read day first, DDMMYY10.
            // is charged with 3 and not 10. The item keeps the kind kYearLastDate, although its
            // text, line and count come from the slot of the failed order.
            if (t.count[slot] > 0) out.push_back({t.value[slot], t.at[slot], t.count[slot], whyOf(slot), kind});
            continue;
        }
        if (!read) out.push_back({t.value[kind], t.at[kind], t.count[kind], whyOf(kind), kind});
    }
    // The items were gathered in the order of kValueKinds; the reader of the warning gets them in
    // the order of the file.
    std::sort(out.begin(), out.end(), [](const Named& a, const Named& b) { return a.line < b.line; });
    return out;
}

// The other texts: those a "missing" list reads (when every one is known) and those that must
// be changed.
struct OtherTexts {
    std::vector<std::string> missing;  // for the entry's list
    // The same words as `missing`, with line and count for the sentence; only `missing` later
    // takes in the words already known.
    std::vector<Named> missingNamed;
    std::vector<Named> change;
};

OtherTexts otherTexts(const KindTally& t) {
    OtherTexts o;
    if (t.count[kOtherText] == 0) return o;
    // With moreWords set, t.words is not relied on, so no missing list is offered and a single
    // item carries the count of all other texts.
    if (t.moreWords) {
        // Too many different texts to list: the first of them.
        o.change.push_back({t.value[kOtherText], t.at[kOtherText], t.count[kOtherText], "texts of many kinds"});
        return o;
    }
    for (const KindTally::Word& w : t.words) {
        // Words that look like a missing value go to the entry's list, the others to those the
        // user has to change. Neither gets a reason, since the word itself shows the trouble.
        if (missingLikeWord(w.text)) {
            o.missing.push_back(w.text);
            o.missingNamed.push_back({w.text, w.at, w.count, ""});
        } else {
            o.change.push_back({w.text, w.at, w.count, ""});
        }
    }
    return o;
}

// The sentences after an entry: what its "missing" list reads, and the values it refuses
// (`lead` names who refuses them).
std::string afterEntry(const OtherTexts& o, std::vector<Named> refused, const std::string& lead = "The entry refuses") {
    // `refused` is taken by value because the texts to change are merged into it. The result is
    // empty when there is nothing to say; otherwise it starts with a blank, so callers can append
    // it directly.
    std::string s;
    if (!o.missingNamed.empty())
        s += " Its \"missing\" list reads " + listed(o.missingNamed) + " as missing values.";
    refused.insert(refused.end(), o.change.begin(), o.change.end());
    // Sorted again after the merge, so that refused kinds and other texts appear together in line
    // order.
    std::sort(refused.begin(), refused.end(), [](const Named& a, const Named& b) { return a.line < b.line; });
    if (!refused.empty()) {
        const int64_t n = countOf(refused);
        s += " " + lead + " " + values(n) + ", which must be changed (or written empty) for the column to be read: " +
             listed(refused) + ".";
    }
    return s;
}

}  // namespace

// Returns no note when there is nothing to advise. `known` holds the missing words the column's
// entry lists already; `files` supplies the names shown in the text.
std::optional<Table::ColumnNote> adviseTextColumn(size_t column, const std::string& name, const KindTally& t,
                                                  const ColumnAdviceFiles& files, const std::vector<std::string>& known) {
    if (t.rangeEndsOnly) return std::nullopt;
    const auto& n = t.count;
    const int64_t valued = t.valued();
    const int64_t others = n[kOtherText] + n[kBadDateText];
    // valued() has to exceed the other texts and impossible dates together: 5 against 5 gives no
    // note, 6 against 5 can give one.
    if (valued <= others || others + valued == n[kNumberText]) return std::nullopt;
    // This id stands for the case of numbers with other texts only; each later case replaces it
    // and fills an insert list of its own length and order.
    Table::ColumnNote note{column, msg::m990_105, {}};
    const std::string& csv = files.csv;
    // Known words are put in front only when there are new ones to add: known "x" and new "n/k"
    // give the list x, n/k, while no new word leaves the list empty. missingNamed keeps the new
    // words only, so the sentences speak of those alone.
    OtherTexts other = otherTexts(t);
    // The words the entry lists already stay in the list advised.
    if (!other.missing.empty()) other.missing.insert(other.missing.begin(), known.begin(), known.end());

    // The kind of most values that are not plain numbers, and the entry that refuses fewest.
    int dominant = -1;
    // The strict comparison lets the kind that stands earlier in kValueKinds win a tie. Impossible
    // dates cannot dominate, because no entry reads them.
    for (int kind : kValueKinds)
        if (kind != kBadDateText && n[kind] > 0 && (dominant < 0 || n[kind] > n[dominant])) dominant = kind;

    if (dominant < 0) {
        // Numbers and other texts only.
        Entry e;
        std::string advice;
        // Texts pass as codes only when the word list is complete, the numbers are whole and each
        // word looks like a code and occurs at least twice; one word seen once is enough to fail.
        // The test for an empty list is needed because all_of is true over no words, as when
        // impossible dates are the only trouble.
        const bool codes = !t.moreWords && t.wholeNumbers && !t.words.empty() &&
                           std::all_of(t.words.begin(), t.words.end(),
                                       [](const KindTally::Word& w) { return codeLikeWord(w.text) && w.count >= 2; });
        if (codes) {
            // The entry carries the type alone: with each value read as a text, the words need no
            // missing list.
            e.type = "char";
            std::vector<Named> named;
            for (const auto& w : t.words) named.push_back({w.text, w.at, w.count, ""});
            const std::string entry = entryText(name, e);
            advice = " They are codes beside whole numbers, as " + listed(named) + " are: the sidecar entry " + entry +
                     " in " + inSidecar(files, entry) +
                     " reads every value as a text, each a category of its own, without this warning.";
        } else if (!other.missing.empty()) {
            e.missing = other.missing;
            const std::string entry = entryText(name, e);
            advice = " The sidecar entry " + entry + " in " + inSidecar(files, entry) + " reads " +
                     listed(other.missingNamed) + " as missing values.";
            // The missing words were named just above, so afterEntry gets an empty OtherTexts and
            // the words to change as its refused list. Passing `other` would repeat the first and
            // list the second twice.
            std::vector<Named> change = other.change;
            if (n[kBadDateText] > 0)
                change.push_back({t.value[kBadDateText], t.at[kBadDateText], n[kBadDateText], whyOf(kBadDateText), kBadDateText});
            if (!change.empty()) advice += afterEntry({}, change);
        } else {
            // No word here looks like a missing value, so there is no entry to offer and the
            // advice is to edit the values themselves.
            std::vector<Named> change = other.change;
            if (n[kBadDateText] > 0)
                change.push_back({t.value[kBadDateText], t.at[kBadDateText], n[kBadDateText], whyOf(kBadDateText), kBadDateText});
            std::sort(change.begin(), change.end(), [](const Named& a, const Named& b) { return a.line < b.line; });
            advice = " Change " + std::string(others == 1 ? "it" : "each") + " to a number, or write it empty or as '.', NA, "
                     "N/A, NaN or null, which read as missing: " + listed(change) + ".";
        }
        // INT64_MAX stands in for a kind that does not occur, so the minimum falls on the one that
        // does.
        const int64_t first = std::min(n[kOtherText] ? t.at[kOtherText] : INT64_MAX, n[kBadDateText] ? t.at[kBadDateText] : INT64_MAX);
        const std::string& firstValue = n[kOtherText] && t.at[kOtherText] == first ? t.value[kOtherText] : t.value[kBadDateText];
        note.inserts = {name, csv, others, first, firstValue, n[kNumberText], advice};
        return note;
    }

    const int64_t count = n[dominant], line = t.at[dominant];
    const std::string& value = t.value[dominant];
    if (dominant == kDecimalComma || dominant == kBlankGrouped) {
        // No entry reads them: the values are to be written as plain numbers.
        note.id = dominant == kDecimalComma ? msg::m990_173 : msg::m990_200;
        // Starts from all kinds present and then drops the dominant one, which the note reports by
        // its own count, line and value.
        std::vector<Named> refused = refusedBy(t, nullptr);
        refused.erase(std::remove_if(refused.begin(), refused.end(), [&](const Named& r) { return r.kind == dominant; }),
                      refused.end());
        std::string after;
        if (!other.missing.empty()) {
            Entry e;
            e.missing = other.missing;
            const std::string entry = entryText(name, e);
            after = " The sidecar entry " + entry + " in " + inSidecar(files, entry) + " reads " + listed(other.missingNamed) +
                    " as missing values.";
        }
        // The missing words have their sentence already, so they are cleared from the copy; the
        // words to change stay in it and join the refused values.
        OtherTexts rest = other;
        rest.missingNamed.clear();
        after += afterEntry(rest, refused, "Besides, numbers do not read");
        note.inserts = {name, csv, count, line, value, n[kNumberText], after};
        return note;
    }

    // The entry that refuses fewest values; of two alike, the one for the kind of most values.
    const Candidate* best = nullptr;
    int64_t bestRefused = 0;
    for (const Candidate& c : candidates()) {
        if (n[c.kind] == 0) continue;
        // Other texts are not counted, as they would weigh the same for each candidate. With 5
        // percent values and 3 grouped ones, PERCENTN8.1 reads both and refuses 0, while COMMA12.
        // refuses 5.
        const int64_t refused = countOf(refusedBy(t, &c));
        // With 2 grouped and 4 dollar values, COMMA12. comes first and refuses 0; DOLLAR12.2 also
        // refuses 0 and replaces it, since dollar values dominate.
        if (best == nullptr || refused < bestRefused || (refused == bestRefused && c.kind == dominant && best->kind != dominant)) {
            best = &c;
            bestRefused = refused;
        }
    }
    // `best` is set by now: the two kinds without a candidate have returned above, and any other
    // dominant kind has one that passes the count test.
    Entry e;
    // For times of day the recorded example settles the width: '12:30' has one colon and keeps
    // TIME5., '12:30:05' has two and gets TIME8.
    e.format = best->format;
    // Times with seconds are shown with them.
    if (best->kind == kTimeOfDayText && std::count(t.value[kTimeOfDayText].begin(), t.value[kTimeOfDayText].end(), ':') == 2)
        e.format = "TIME8.";
    // The entry must be complete before it is turned into text below, because inSidecar embeds
    // that text too.
    e.missing = other.missing;
    const std::string entry = entryText(name, e);
    const std::string where = inSidecar(files, entry);
    const std::string after = afterEntry(other, refusedBy(t, best));
    const int64_t plain = n[kNumberText];
    // Chosen by the winning entry's kind, which can differ from the dominant one when an entry
    // reads several kinds.
    switch (best->kind) {
        case kPercentText:
            note.id = msg::m990_171;
            note.inserts = {name, csv, n[kPercentText], t.at[kPercentText], t.value[kPercentText], plain, entry, where, after};
            break;
        case kGroupedText:
            note.id = msg::m990_172;
            note.inserts = {name, csv, n[kGroupedText], t.at[kGroupedText], t.value[kGroupedText], plain, entry, where, after};
            break;
        case kDollarText:
        case kCurrencyText:
        case kParenText: {
            note.id = msg::m990_191;
            const int64_t amounts = n[kDollarText] + n[kCurrencyText] + n[kParenText];
            int first = -1;
            for (int k : {kDollarText, kCurrencyText, kParenText})
                if (n[k] > 0 && (first < 0 || t.at[k] < t.at[first])) first = k;
            const bool signs = n[kDollarText] + n[kCurrencyText] > 0, parens = n[kParenText] > 0;
            const std::string how = signs && parens ? "with a currency sign or in accounting parentheses"
                                    : signs        ? "with a currency sign"
                                                   : "in accounting parentheses";
            const std::string example = best->kind == kDollarText ? "$1,250.00 as 1250, ($30) as -30, shown as $1,250.00"
                                                                  : "1,250.00 with its sign as 1250, (30) as -30, shown without the sign";
            note.inserts = {name, csv, amounts, how, t.at[first], t.value[first], plain, entry, where, example, after};
            break;
        }
        case kIsoMonthText:
            // Months, times of day, dates and date-times share this message; the words among the
            // inserts tell them apart.
            note.id = msg::m990_174;
            note.inserts = {name, csv, std::string("months"), n[kIsoMonthText], t.at[kIsoMonthText], t.value[kIsoMonthText],
                            std::string("date"), entry, where, std::string("dates, each the first day of its month"), after};
            break;
        case kTimeOfDayText:
            note.id = msg::m990_174;
            note.inserts = {name, csv, std::string("times of day"), n[kTimeOfDayText], t.at[kTimeOfDayText], t.value[kTimeOfDayText],
                            std::string("time"), entry, where, std::string("times, in seconds from midnight"), after};
            break;
        case kIsoDateText:
        case kIsoDateTimeText: {
            note.id = msg::m990_174;
            const bool times = best->kind == kIsoDateTimeText;
            // DATETIME18. reads plain dates as well, so they count here and may supply the example
            // if one comes first. YYMMDD10. does not read date-times, which then appear among the
            // refused values.
            const int64_t dates = n[kIsoDateText] + (times ? n[kIsoDateTimeText] : 0);
            const int firstKind = times && n[kIsoDateText] > 0 && t.at[kIsoDateText] < t.at[kIsoDateTimeText] ? kIsoDateText
                                  : times                                                                    ? kIsoDateTimeText
                                                                                                             : kIsoDateText;
            // A single value with a zone is enough to bring in the wording about UTC.
            const std::string as = !times                   ? "dates"
                                   : n[kZonedDateTime] > 0 ? "date-times, each with its zone as the instant in UTC"
                                                           : "date-times";
            note.inserts = {name, csv, std::string(times ? "dates with times" : "dates"), dates, t.at[firstKind], t.value[firstKind],
                            std::string("date"), entry, where, as, after};
            break;
        }
        // The dominant kind is this one too: these entries read no other kind, so they can win
        // only when no kind is more frequent, and a tie goes to the dominant kind. That is why
        // count, line and value can be used here.
        case kYearLastDate: {
            const bool dayFirst = n[kNotDayFirst] == 0, monthFirst = n[kNotMonthFirst] == 0;
            // Exactly one order fits all the dates. 25/03/2024 is no date read month first, so
            // monthFirst is false, dayFirst stays true, and that value with its line is shown as
            // the proof.
            if (dayFirst != monthFirst) {
                note.id = msg::m990_177;
                const int ruledOut = dayFirst ? kNotMonthFirst : kNotDayFirst;
                note.inserts = {name, csv, count, line, value, std::string(dayFirst ? "day" : "month"), t.value[ruledOut], t.at[ruledOut],
                                std::string(dayFirst ? "month" : "day"), entry, where, after};
            } else {
                note.id = msg::m990_178;
                std::string order;
                if (dayFirst)
                    order = "Each of them is a date read day first and read month first: the values do not tell which is meant.";
                else
                    order = "Neither order reads them all: '" + t.value[kNotDayFirst] + "' (line " + std::to_string(t.at[kNotDayFirst]) +
                            ") is not a date read day first, '" + t.value[kNotMonthFirst] + "' (line " +
                            std::to_string(t.at[kNotMonthFirst]) + ") not one read month first; the entry chosen refuses each value it " +
                            "does not read, with its line.";
                // Both orders are offered, as copies of the same entry, so each keeps the missing
                // list.
                Entry day = e, month = e;
                day.format = "DDMMYY10.";
                month.format = "MMDDYY10.";
                // The other values, as either entry leaves them.
                std::vector<Named> refused = refusedBy(t, nullptr);
                // Dates with the year last are dropped because `order` has dealt with them; what
                // remains is refused by both entries alike.
                refused.erase(std::remove_if(refused.begin(), refused.end(), [](const Named& r) { return r.kind == kYearLastDate; }),
                              refused.end());
                // `where` is not used here, as it would embed the one entry that won the count; a
                // new file is shown with a placeholder for whichever entry the user picks.
                note.inserts = {name, csv, count, line, value, order, entryText(name, day), entryText(name, month),
                                files.sidecarExists ? files.sidecar : files.sidecar + " (a new file: {\"variables\": [the entry]})",
                                afterEntry(other, refused, "Either entry refuses")};
            }
            break;
        }
        // Month-first, day-month-name and month-year dates end up here. A kind added to
        // candidates() without a case of its own would get this date wording as well.
        default: {  // dates with the month named
            note.id = msg::m990_192;
            const int64_t dates = n[best->kind];
            note.inserts = {name, csv, dates, t.at[best->kind], t.value[best->kind], entry, where, after};
            break;
        }
    }
    return note;
}

}  // namespace minihost::data
