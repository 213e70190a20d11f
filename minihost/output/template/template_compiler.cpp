/*
 * Compiles the text of a statgraph template into a tree of statements, and writes trees,
 * statements, values and expressions back as text. The parser is a recursive descent straight over
 * the source bytes: a statement is looked up, checked for its place, read item by item, checked
 * for its shape and then hung under the innermost open block. Line, arrow and text drawing
 * statements that follow one another are folded into compact rows held by the first of them, the
 * carrier. The first malformation throws a Failure, which ends the parse and becomes an error with
 * line, column and keyword. Writing walks the same tree recursively and puts parentheses back from
 * operator precedence.
 */
#include "minihost/output/template/template_compiler.h"


#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <cctype>
#include <cmath>
#include <charconv>
#include <cstring>
#include <functional>
#include <iterator>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace minihost::tmpl {

namespace {

// A malformation found while parsing: byte offset in the source and reason.
struct Failure {
    // A byte offset is all that a throw needs: run turns it into a line and a column with
    // lineColumn when it catches the failure.
    std::size_t offset;
    std::string reason;
};

// These tests cover ASCII alone and ignore the locale. Bytes from 0x80 up match none of them, so
// such a byte cannot begin or continue a word outside quotes.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isIdentStart(char c) { return isAlpha(c) || c == '_'; }
bool isIdentChar(char c) { return isIdentStart(c) || isDigit(c); }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The caller must have checked isHex first. Setting bit 0x20 folds upper case to lower: 'F'
// becomes 'f', and 'f' - 'a' + 10 is 15.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}

std::string toLower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative arguments, and a plain char may be signed, hence the
    // cast to unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string quoteWord(std::string_view s) {
    // Words are cut after 40 bytes so that a long run of source text cannot flood an error
    // message.
    constexpr std::size_t kMax = 40;
    std::string out = "'";
    out.append(s.substr(0, kMax));
    if (s.size() > kMax) out += "...";
    out += '\'';
    return out;
}

std::string describeChar(char c) {
    // The unsigned copy keeps u >> 4 within 0 to 15 for bytes above 0x7f, so it can index kHex.
    // Blanks and control characters take the hexadecimal form: a newline gives "byte 0x0A".
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7f) return std::string("'") + c + "'";
    static const char* kHex = "0123456789ABCDEF";
    return std::string("byte 0x") + kHex[u >> 4] + kHex[u & 15];
}

// Block closers and begingraph can never be a value: a bare one inside a
// statement means the statement before it lacks its ';'. (`end` is left out:
// it is a plausible variable name; a stray one is caught by the statement shapes.)
bool isStructureWord(std::string_view w) {
    // parseItems asks this for bare identifiers, not for the values of options, so the same word
    // after a '=' is accepted as a value.
    const KeywordInfo* k = findKeyword(w);
    if (!k || k->keyword == Keyword::End) return false;
    return k->keyword == Keyword::BeginGraph || k->closes != Block::None;
}

// A word written CXrrggbb is a colour.
bool isColourWord(std::string_view word) {
    // The length test comes first, so the indexed characters exist. CXff8000 is a colour, while
    // CXff80 fails here and stays an ordinary identifier.
    return word.size() == 8 && (word[0] | 0x20) == 'c' && (word[1] | 0x20) == 'x' &&
           std::all_of(word.begin() + 2, word.end(), isHex);
}

// Words that may stand, with blanks, before the '-' of a range ("min -max").
bool isRangeBoundWord(std::string_view word) {
    return equalsIgnoreCase(word, "min") || equalsIgnoreCase(word, "negmax") || equalsIgnoreCase(word, "negmaxabs");
}

// Both switches are shared by all compiles in the process and read again for each statement, so a
// change during a compile acts from a later statement on. With compactDrawRows off, drawing
// statements stay full statements. With directDrawRows alone off, rows are still made, but from
// parsed items.
std::atomic<bool> compactDrawRows{true};
std::atomic<bool> directDrawRows{true};

// Rows (DrawRow) in any drawing space: a carrier whose spaces name data values (drawn in the plot
// areas, by their axes) carries only rows whose spaces name data values, and one whose spaces
// name none (drawn in the graph, layout or wall) only rows whose spaces name none, so that its
// rows share its place and fate.
// The options a drawing statement of the row form holds (DrawRow): each at most once, the
// required ones all; a number is finite and has no unit, a word is a plain name that names no
// dynamic. A row whose spaces name data values is drawn in the plot areas, by the axes there,
// and one whose spaces name none on the graph, layout or wall: a row follows a carrier of its
// own kind only, so that it goes wherever its carrier goes.
struct RowOption {
    // The name must be in lower case here, because namesLowerWord folds the written name and not
    // this one.
    std::string_view name;
    bool number;
    // The slot indexes the row's numbers or its words, depending on `number`. The two kinds count
    // separately, so an x1 and an x1space can both have slot 0.
    std::uint8_t slot;
    bool required;
};
// The position of an entry in the table is its bit in the 32-bit `seen` masks of rowForm and
// readRow, so a table can hold at most 32 options. The slots also fix which field toText writes
// under which name.
constexpr RowOption kLineRowOptions[] = {
    {"x1", true, 0, true},       {"y1", true, 1, true},       {"x2", true, 2, true},       {"y2", true, 3, true},
    {"x1space", false, 0, true}, {"y1space", false, 1, true}, {"x2space", false, 2, true}, {"y2space", false, 3, true},
};
// Rotate and anchor both have slot 2, one among the numbers and one among the words. They are the
// two options a text row may leave out.
constexpr RowOption kTextRowOptions[] = {
    {"x", true, 0, true},       {"y", true, 1, true},       {"rotate", true, 2, false},
    {"xspace", false, 0, true}, {"yspace", false, 1, true}, {"anchor", false, 2, false},
};

// Whether a word in the slot of a row of that keyword names a space (DrawText's third word is
// its anchor).
bool spaceSlot(Keyword keyword, std::size_t slot) { return keyword != Keyword::DrawText || slot < 2; }

bool namesDataValues(std::string_view word) { return equalsIgnoreCase(word, "datavalue"); }

// A drawing statement read as a row: the row's numbers, and its words and text as found (in
// the statement's values, or in the source when read straight from it).
struct RowForm {
    // Entries of row.words can already be indexes when readRow met a word the carrier knows. The
    // matching view in `words` then stays empty, and addRow tells the cases apart by
    // DrawRow::kNoWord.
    DrawRow row;
    // These are views, not copies. When they come from rowForm they point into the statement's own
    // strings, so they must be used before that statement is moved or its items are reallocated.
    std::string_view words[4];  // empty: not given
    bool inData = false;        // a space names data values (rowForm only; addRow finds it itself)
    bool hasText = false;
    bool textAsWritten = false;  // text is the source between the quotes: doubled quotes not yet undone
    std::string_view text;
};

// Returns false, leaving `options` untouched, for a keyword that has no row form.
bool rowOptions(Keyword keyword, std::span<const RowOption>& options) {
    if (keyword == Keyword::DrawLine || keyword == Keyword::DrawArrow) {
        options = kLineRowOptions;
    } else if (keyword == Keyword::DrawText) {
        options = kTextRowOptions;
    } else {
        return false;
    }
    return true;
}

// A name as written is `lower` (lower-case letters and digits) in any case. A byte of a name
// with its 0x20 bit set is the lower case of a letter, a digit as it is, and no letter nor
// digit for any other byte of a name ('_' becomes DEL).
bool namesLowerWord(std::string_view name, std::string_view lower) {
    if (name.size() != lower.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (static_cast<char>(name[i] | 0x20) != lower[i]) return false;
    return true;
}

// The option of the row form with that name (case-blind), or its count when none.
std::size_t rowOptionIndex(std::span<const RowOption> options, std::string_view name) {
    // A result equal to options.size() means that no option has this name, so callers must test
    // for it before they index the table.
    std::size_t k = 0;
    while (k < options.size() && !namesLowerWord(name, options[k].name)) ++k;
    return k;
}

// Tests whether an already parsed statement fits the row form and collects its parts on the way.
// On false, `out` may be half filled and must not be used. The position of the '/' is not looked
// at, since a row does not keep it.
bool rowForm(const Statement& st, RowForm& out) {
    std::span<const RowOption> options;
    if (!rowOptions(st.keyword, options)) return false;
    out.row.keyword = st.keyword;
    std::uint32_t seen = 0;
    for (const Item& item : st.items) {
        const Value& v = item.value;
        if (!item.isOption()) {
            // One quoted string is the sole positional item a row can hold, and DrawText alone
            // takes it. Hexadecimal strings and name literals have other kinds and are refused.
            if (st.keyword != Keyword::DrawText || out.hasText || v.kind != ValueKind::String) return false;
            out.hasText = true;
            out.text = v.text;
            out.row.quote = v.quote;
            continue;
        }
        const std::size_t k = rowOptionIndex(options, item.name);
        // An option given twice has one slot in a row but two items in a statement, where
        // peekOption lets the last one win. Such a statement is therefore kept whole.
        if (k == options.size() || (seen & (1u << k))) return false;
        seen |= 1u << k;
        const RowOption& o = options[k];
        if (o.number) {
            // A row stores a bare double, so a unit such as the px in 5px would be lost.
            // Statements with units stay full statements.
            if (v.kind != ValueKind::Number || v.unit != Unit::None || !v.aux.empty() || !std::isfinite(v.number))
                return false;
            out.row.numbers[o.slot] = v.number;
            // The flag tells "rotate=0" from no rotate at all, which the number alone could not.
            if (o.slot == 2 && st.keyword == Keyword::DrawText) out.row.hasRotate = true;
        } else {
            // A dynamic gets its value elsewhere, so its name cannot be stored as if it were the
            // word itself.
            if (v.kind != ValueKind::Identifier || v.dynamicRef) return false;
            if (spaceSlot(st.keyword, o.slot) && namesDataValues(v.text)) out.inData = true;
            out.words[o.slot] = v.text;
        }
    }
    for (std::size_t k = 0; k < options.size(); ++k)
        if (options[k].required && !(seen & (1u << k))) return false;
    return st.keyword != Keyword::DrawText || out.hasText;
}

// Hash of words looked up by view (no string made for a lookup).
struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The parser keeps views into the source, which must outlive it; the tree it returns owns its
// strings. An object serves one run, because its flags, counters and block stack are not reset.
class Parser {
public:
    explicit Parser(std::string_view src) : src_(src) {
        // The newline offsets are gathered once, in ascending order, so that lineColumn can search
        // them by halving instead of counting from the start for each statement.
        for (std::size_t i = src_.find('\n'); i != std::string_view::npos; i = src_.find('\n', i + 1))
            newlines_.push_back(i);
    }

    CompileResult run() {
        CompileResult result;
        try {
            parseAll();
            // Moving the tree leaves the frames pointing at a moved-from define statement, which
            // is harmless only because nothing is parsed after this. On failure the partial tree
            // is not handed out.
            result.tree = std::move(tree_);
        } catch (const Failure& f) {
            CompileError e;
            std::tie(e.line, e.column) = lineColumn(f.offset);
            // No code resets keyword_ while the exception unwinds, so it still names the statement
            // that was being read. The parser clears it beforehand where no statement is to blame.
            e.keyword = std::string(keyword_);
            e.reason = f.reason;
            result.error = std::move(e);
        }
        return result;
    }

private:
    struct Frame {
        Block block;
        // Points at a child in its parent's vector, or at tree_.define. It stays valid because a
        // parent gets no further children until this block is closed and its frame popped.
        Statement* stmt;
        std::size_t offset;
    };

    std::string_view src_;
    // It stays at or below src_.size(), which string_view::substr needs: it throws when its start
    // lies beyond the end.
    std::size_t pos_ = 0;
    std::vector<std::size_t> newlines_;
    std::string_view keyword_;  // keyword of the statement being parsed, as written
    TemplateTree tree_;
    std::vector<Frame> stack_;
    std::unordered_set<std::string> dynamicSet_;  // lower-cased declared dynamics
    // Indexed by the Keyword value. Rows are counted here like statements, so an ordinal does not
    // depend on whether statements were folded into rows.
    std::array<std::uint32_t, keywordCount> ordinals_{};
    bool defineSeen_ = false;
    bool graphSeen_ = false;
    bool ended_ = false;
    // Calls and parentheses inside an eval replace it with their own '(' and restore it when they
    // close, so an unbalanced message points at the innermost one.
    std::size_t evalOpen_ = 0;   // '(' of the eval being parsed
    std::size_t depth_ = 0;      // nesting of the value or expression being parsed
    std::vector<Item> scratch_;  // items of the statement being parsed
    // Points into the children of the open block. place clears it before it touches any children,
    // since appending may move them and leave this pointer dangling.
    Statement* carrier_ = nullptr;  // the last statement placed, when it may carry rows (DrawRow)
    std::unordered_map<std::string, std::uint8_t, WordHash, std::equal_to<>> carrierWords_;  // its rows' words
    // Kept in step with the carrier's word table: entry n speaks of word n. It spares addRow a new
    // comparison when readRow hands over an index instead of a word.
    std::vector<bool> carrierWordInData_;  // by the index of each of those words: it names data values
    bool carrierInData_ = false;           // the carrier's spaces name data values
    std::string folded_;  // a word lower-cased, for a look-up among the dynamics
    // A view into the source, compared in the exact case it was written in. A different spelling
    // of the same keyword simply costs another look-up.
    std::string_view lastKeywordWord_;  // the keyword last looked up, as written, and what it names
    const KeywordInfo* lastKeyword_ = nullptr;
    // For each word of a row, the word last found among the carrier's words (as written in the
    // source) and its index there: rows one after the other mostly name the same words.
    std::string_view lastWords_[4];
    std::uint8_t lastWordIndexes_[4] = {};

    // Being noreturn, it lets functions end on a fail without returning a value. The exception is
    // caught in run.
    [[noreturn]] static void fail(std::size_t offset, std::string reason) { throw Failure{offset, std::move(reason)}; }

    // One level deeper in a value or expression for as long as it lives: a list, a call, an
    // eval, parentheses, a prefix operator or each binary operator of a chain (which nests its
    // left side one level deeper). The parser recurses and the tree nests with this depth, so
    // it is bounded.
    class Nesting {
    public:
        explicit Nesting(Parser& parser) : parser_(parser) {}  // no level yet (an operator chain)
        Nesting(Parser& parser, std::size_t offset, const char* what) : parser_(parser) { deeper(offset, what); }
        // Gives back what this object took, also when an exception passes. Siblings therefore do
        // not add up: the elements of one list each start from the same depth.
        ~Nesting() { parser_.depth_ -= levels_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        void deeper(std::size_t offset, const char* what) {
            // The test stands before the increments, so a refused level is not counted. That
            // matters in the constructor, where a throw means the destructor does not run to take
            // the level back.
            if (parser_.depth_ >= kMaxTemplateNesting)
                fail(offset, std::string(what) + " nested more than " + std::to_string(kMaxTemplateNesting) +
                                 " levels deep");
            ++parser_.depth_;
            ++levels_;
        }

    private:
        Parser& parser_;
        std::size_t levels_ = 0;
    };

    std::pair<std::size_t, std::size_t> lineColumn(std::size_t offset) const {
        auto it = std::lower_bound(newlines_.begin(), newlines_.end(), offset);
        const std::size_t line = static_cast<std::size_t>(it - newlines_.begin()) + 1;
        const std::size_t lineStart = it == newlines_.begin() ? 0 : *(it - 1) + 1;
        return {line, offset - lineStart + 1};
    }

    bool eof() const { return pos_ >= src_.size(); }
    bool at(std::size_t p, char c) const { return p < src_.size() && src_[p] == c; }
    // Past the end it gives a zero byte, which no character test accepts. That lets callers look
    // one or two characters ahead without checking the length.
    char peekAt(std::size_t p) const { return p < src_.size() ? src_[p] : '\0'; }
    void skipWs() {
        while (pos_ < src_.size() && isSpace(src_[pos_])) ++pos_;
    }
    std::size_t skipWsFrom(std::size_t p) const {
        while (p < src_.size() && isSpace(src_[p])) ++p;
        return p;
    }
    std::size_t wordEnd(std::size_t p) const {
        while (p < src_.size() && isIdentChar(src_[p])) ++p;
        return p;
    }
    // The position must not lie beyond the end of the source; at the end itself the comparison is
    // simply false for a non-empty text.
    bool startsWith(std::size_t p, std::string_view s) const { return src_.substr(p, s.size()) == s; }

    // Tells whether a word was declared by a dynamic statement read so far, in any case. folded_
    // is reused so that a look-up seldom allocates.
    bool isDynamic(std::string_view word) {
        if (dynamicSet_.empty()) return false;
        folded_.assign(word);
        for (char& c : folded_)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
        return dynamicSet_.count(folded_) != 0;
    }

    // The keyword a word names; a run of statements of one keyword, as written, looks it up once.
    const KeywordInfo* keywordNamed(std::string_view word) {
        if (lastKeyword_ && word == lastKeywordWord_) return lastKeyword_;
        const KeywordInfo* info = findKeyword(word);
        // Unknown words are not remembered, so lastKeyword_ being non-null means that the
        // remembered pair is valid.
        if (info) {
            lastKeywordWord_ = word;
            lastKeyword_ = info;
        }
        return info;
    }

    // ---- statements ---------------------------------------------------------

    void parseAll() {
        for (;;) {
            skipWs();
            if (eof()) break;
            // The statement reader relies on pos_ being a non-blank byte inside the source, which
            // the two steps above ensure.
            parseStatement();
        }
        if (!defineSeen_) {
            keyword_ = {};
            fail(pos_, "no define statement");
        }
        if (!ended_) {
            // The stack cannot be empty here: define has been seen, and popping its frame is what
            // sets ended_. The top frame is the innermost unclosed block, so the message points at
            // where that block was opened.
            const Frame& f = stack_.back();
            keyword_ = f.stmt->keywordText;
            fail(f.offset, quoteWord(f.stmt->keywordText) + " is not closed (missing '" +
                               std::string(closerName(f.block)) + ";')");
        }
    }

    // Reads one statement from its keyword through its ';'. It ends up as a child in the tree, as
    // a row of the carrier, or as the closing of a block.
    void parseStatement() {
        const std::size_t start = pos_;
        if (!isIdentStart(src_[pos_])) {
            keyword_ = {};
            // This test precedes the one for an empty statement, so even a lone ';' after the
            // final end is an error.
            if (ended_) fail(start, "text after 'end;'");
            // An empty statement (a lone ';', such as a legend row with no legend) does nothing.
            if (src_[pos_] == ';') {
                // An empty statement leaves carrier_ as it is, so drawing statements on both sides
                // of it still share one carrier.
                ++pos_;
                return;
            }
            fail(start, "expected a statement keyword, found " + describeChar(src_[pos_]));
        }
        pos_ = wordEnd(pos_);
        const std::string_view word = src_.substr(start, pos_ - start);
        keyword_ = word;
        if (ended_) fail(start, "text after 'end;'");
        const KeywordInfo* info = keywordNamed(word);
        if (!info) fail(start, "unknown statement keyword " + quoteWord(word));
        // The placement test comes before the shortcut for rows, which relies on it and does not
        // check again that a drawing statement may stand here.
        checkPlacement(*info, start);
        // A row after the statement carrying rows is read straight from the source when it can
        // be; anything else about it is read as any statement is, from its keyword on again.
        if (carrier_ && compactDrawRows.load(std::memory_order_relaxed) &&
            directDrawRows.load(std::memory_order_relaxed) && readRow(*info, start))
            return;

        // From here on the statement is read in full. readRow has put pos_ back just behind the
        // keyword if it was tried and gave up.
        Statement st;
        st.keyword = info->keyword;
        st.keywordText = std::string(word);
        std::tie(st.line, st.column) = lineColumn(start);
        st.offset = start;
        std::vector<std::size_t> offsets;
        std::size_t slashOffset = 0;
        parseItems(st, offsets, slashOffset, start);
        checkShape(st, *info, offsets, slashOffset, start);
        // A drawing statement of the row form right after another one is a row of that one.
        RowForm form;
        // The define statement is the first frame, so more than one frame means that a block
        // inside it is open. rowForm runs last because it walks all the items.
        const bool asRow = compactDrawRows.load(std::memory_order_relaxed) && stack_.size() > 1 && rowForm(st, form);
        // addRow must run before the statement is touched again, because the words and text in
        // `form` are views into its items.
        if (asRow && carrier_ && addRow(form, start)) {
            // addRow leaves the counter alone, so the caller advances it once the row is in. On
            // false the statement goes through place, which does its own counting.
            ++ordinals_[static_cast<std::size_t>(info->keyword)];
            return;
        }
        // A statement keeps the items it holds and no room for more: a template may hold a
        // statement for each of a million annotation rows.
        st.items.shrink_to_fit();
        place(std::move(st), *info, start);
        if (asRow && info->keyword != Keyword::Define && info->closes == Block::None) {
            // The address is taken after place, once the statement sits in its final position as
            // the last child of the open block. The carrier itself remains a full statement, and
            // its own words are not entered in the word table.
            carrier_ = &stack_.back().stmt->children.back();
            // After the move the views in `form` no longer count, but inData is a plain flag and
            // still holds.
            carrierInData_ = form.inData;
            carrierWords_.clear();
            carrierWordInData_.clear();
            // The remembered indexes belong to the old carrier's word table. Emptying the views is
            // enough, since no word in the source is empty.
            std::fill(std::begin(lastWords_), std::end(lastWords_), std::string_view());
        }
    }

    // Adds the row to the carrier's rows: false when its spaces name data values and the
    // carrier's do not, or the other way round, or when it names one word more than they may hold.
    bool addRow(RowForm& form, std::size_t start) {
        // The row counts as drawn by data values as soon as one of its spaces names them. A word
        // still given as text is compared, and one given as an index is looked up in
        // carrierWordInData_.
        bool inData = false;
        for (std::size_t k = 0; k < 4 && !inData; ++k) {
            if (!spaceSlot(form.row.keyword, k)) continue;
            if (!form.words[k].empty()) inData = namesDataValues(form.words[k]);
            else if (form.row.words[k] != DrawRow::kNoWord) inData = carrierWordInData_[form.row.words[k]];
        }
        // A refused row loses nothing: parseStatement places it as a statement of its own, and it
        // becomes the carrier for the rows after it.
        if (inData != carrierInData_) return false;
        // The row store is made with the first row, so a carrier that nothing follows keeps a null
        // pointer.
        if (!carrier_->drawRows) carrier_->drawRows = std::make_shared<DrawRows>();
        DrawRows& rows = *carrier_->drawRows;
        for (std::size_t k = 0; k < 4; ++k) {
            if (form.words[k].empty()) continue;
            // The table matches words exactly as written, so "DataValue" and "datavalue" take two
            // entries and each row keeps its own spelling.
            const auto found = carrierWords_.find(form.words[k]);
            if (found != carrierWords_.end()) {
                form.row.words[k] = found->second;
                continue;
            }
            // A row holds its word indexes in single bytes, which is why the table is capped.
            // Words already in the table stay usable after that.
            if (rows.words.size() >= DrawRows::kMaxWords) return false;
            form.row.words[k] = static_cast<std::uint8_t>(rows.words.size());
            carrierWords_.emplace(std::string(form.words[k]), form.row.words[k]);
            carrierWordInData_.push_back(namesDataValues(form.words[k]));
            rows.words.emplace_back(form.words[k]);
        }
        if (form.hasText) {
            // The length is stored in 32 bits, so a longer text cannot be a row.
            if (form.text.size() > UINT32_MAX) return false;
            const std::size_t before = rows.text.size();
            // The source between the quotes: each doubled quote stands for one.
            form.row.textAt = form.textAsWritten ? rows.text.addUndoubled(form.text, form.row.quote) : rows.text.add(form.text);
            // The length is taken from the growth of the store, because the undoubled text is
            // shorter than its source: a""b is four bytes there and three here.
            form.row.textLength = static_cast<std::uint32_t>(rows.text.size() - before);
        }
        form.row.offset = start;
        // The counter has not been advanced yet, so the row's number is one more than the last one
        // given to this keyword.
        form.row.ordinal = ordinals_[static_cast<std::size_t>(form.row.keyword)] + 1;
        rows.rows.push_back(form.row);
        return true;
    }

    // Reads the statement whose keyword ends at pos_ as a row of the carrier, straight from the
    // source (no items nor values made), when it holds only what a row holds, written as the
    // row form asks, and is well formed: true when it was added. Otherwise pos_ is left where it
    // was and the statement is read as any other, which makes of it what it is (a row, a
    // statement, or a malformation with its message and position).
    bool readRow(const KeywordInfo& info, std::size_t start) {
        std::span<const RowOption> options;
        // False means either that rows are not possible here or that the keyword has no row form;
        // pos_ has not moved yet.
        if (stack_.size() <= 1 || !rowOptions(info.keyword, options)) return false;
        const std::size_t keywordEnd = pos_;
        // Giving up is no error: the ordinary path reads the statement again and reports any fault
        // in it. That is why nothing in this method calls fail.
        const auto giveUp = [&] {
            pos_ = keywordEnd;
            return false;
        };
        RowForm form;
        form.row.keyword = info.keyword;
        std::uint32_t seen = 0;
        bool slash = false;
        for (;;) {
            skipWs();
            if (eof()) return giveUp();
            const char c = src_[pos_];
            if (c == ';') {
                ++pos_;
                break;
            }
            if (c == '/') {
                // One '/' is passed over wherever it stands. A second is a malformation, which
                // parseItems reports.
                if (slash) return giveUp();
                slash = true;
                ++pos_;
                continue;
            }
            if (c == '"' || c == '\'') {  // the text of a DrawText
                if (info.keyword != Keyword::DrawText || form.hasText) return giveUp();
                const std::size_t open = pos_;
                std::size_t close = open;
                for (;;) {
                    // Finds the closing quote by stepping over doubled ones. In "a""b" the second
                    // quote is followed by another, so both are skipped and the search goes on to
                    // the last.
                    close = src_.find(c, close + 1);
                    if (close == std::string_view::npos) return giveUp();
                    if (!at(close + 1, c)) break;
                    ++close;
                }
                if (isIdentChar(peekAt(close + 1))) return giveUp();  // a literal with a suffix
                form.hasText = true;
                form.textAsWritten = true;
                // The text stays a view with its quotes still doubled; RowTexts::addUndoubled
                // reduces them while copying, so no temporary string is needed.
                form.text = src_.substr(open + 1, close - open - 1);
                form.row.quote = c;
                pos_ = close + 1;
                continue;
            }
            if (!isIdentStart(c)) return giveUp();
            const std::size_t nameEnd = wordEnd(pos_);
            // Blanks may stand on both sides of the '=', as in parseItem.
            const std::size_t eq = skipWsFrom(nameEnd);
            if (!at(eq, '=')) return giveUp();
            const std::size_t k = rowOptionIndex(options, src_.substr(pos_, nameEnd - pos_));
            // The count must be tested first: a k of options.size() indexes nothing in the table.
            if (k == options.size() || (seen & (1u << k))) return giveUp();
            seen |= 1u << k;
            const RowOption& o = options[k];
            pos_ = skipWsFrom(eq + 1);
            const char v = peekAt(pos_);
            if (o.number) {
                // A plain number: no unit, not the low end of a range, finite.
                if (!startsNumber(pos_)) return giveUp();
                const std::size_t end = numberEnd(pos_);
                const char after = peekAt(end);
                // These characters mean that the value goes on as something else: 5px has a unit,
                // 1-5 is a range and 1.2.3 is malformed. All are left to the ordinary path.
                if (isIdentChar(after) || after == '.' || after == '%' || after == '<' || after == '-') return giveUp();
                double number = 0;
                if (!wholeNumber(pos_, end, number)) {
                    // std::from_chars does not accept a leading '+', so it is stepped over. A
                    // value too large for a double, such as 1e999, gives an error code and sends
                    // the statement back to the ordinary path.
                    const char* first = src_.data() + pos_ + (v == '+' ? 1 : 0);
                    const auto res = std::from_chars(first, src_.data() + end, number);
                    if (res.ec != std::errc() || res.ptr != src_.data() + end || !std::isfinite(number))
                        return giveUp();
                }
                form.row.numbers[o.slot] = number;
                if (o.slot == 2 && info.keyword == Keyword::DrawText) form.row.hasRotate = true;
                pos_ = end;
            } else {
                // A plain name: no format, style reference, call, colour or range, and no
                // dynamic nor data values.
                if (!isIdentStart(v)) return giveUp();
                const std::size_t end = wordEnd(pos_);
                const std::string_view word = src_.substr(pos_, end - pos_);
                const char after = peekAt(end);
                // What follows decides the kind of a word, as in parseWordValue: '.' makes a
                // format, ':' a style reference, '-' or '<' a range, and '(' a call even after
                // blanks.
                if (after == '.' || after == ':' || after == '<' || after == '-' || at(skipWsFrom(end), '('))
                    return giveUp();
                pos_ = end;
                // A word the carrier's rows already name passed the checks below when it was added.
                if (word == lastWords_[o.slot]) {
                    // The index goes straight into the row and form.words stays empty, so addRow
                    // does no hashing for this word.
                    form.row.words[o.slot] = lastWordIndexes_[o.slot];
                    continue;
                }
                if (const auto found = carrierWords_.find(word); found != carrierWords_.end()) {
                    // The word is remembered for this slot, so that the next row naming it here
                    // gets by with one comparison.
                    form.row.words[o.slot] = lastWordIndexes_[o.slot] = found->second;
                    lastWords_[o.slot] = word;
                    continue;
                }
                // A new word must pass the tests that would make it something other than a plain
                // name. The words min, negmax and negmaxabs are refused because blanks and a '-'
                // may still follow them.
                if (isColourWord(word) || isRangeBoundWord(word) || isDynamic(word)) return giveUp();
                form.words[o.slot] = word;
            }
        }
        for (std::size_t k = 0; k < options.size(); ++k)
            if (options[k].required && !(seen & (1u << k))) return giveUp();
        if (info.keyword == Keyword::DrawText && !form.hasText) return giveUp();
        // The reasons for addRow to refuse hold for the ordinary path too, which then makes a full
        // statement of it.
        if (!addRow(form, start)) return giveUp();
        ++ordinals_[static_cast<std::size_t>(info.keyword)];
        return true;
    }

    // Turns a set of block bits into words for an error message, such as "a, b or c" for three
    // blocks.
    static std::string placesText(std::uint32_t places) {
        std::vector<std::string_view> names;
        // The loop ends at Block::Polyline, so a block added after it in the enumeration would be
        // missing from the message.
        for (unsigned b = 0; b <= static_cast<unsigned>(Block::Polyline); ++b)
            if (places & (1u << b)) names.push_back(blockName(static_cast<Block>(b)));
        std::string out;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) out += (i + 1 == names.size()) ? " or " : ", ";
            out += names[i];
        }
        return out;
    }

    void checkPlacement(const KeywordInfo& info, std::size_t start) {
        const Block cur = stack_.empty() ? Block::None : stack_.back().block;
        if (info.closes != Block::None) {
            // A closer that matches the innermost block needs no further test; its place is
            // decided by the stack and not by info.places.
            if (cur == info.closes) return;
            const std::string kw = quoteWord(keyword_);
            // Tells two mistakes apart: the block is open further out, so an inner one lacks its
            // closer, or it is not open at all.
            const bool open =
                std::any_of(stack_.begin(), stack_.end(), [&](const Frame& f) { return f.block == info.closes; });
            if (open)
                fail(start, kw + " while " + std::string(blockName(cur)) + " is still open (missing '" +
                                std::string(closerName(cur)) + ";')");
            fail(start, kw + " without an open " + std::string(blockName(info.closes)));
        }
        if (info.keyword == Keyword::Define && cur != Block::None)
            fail(start, "'define' must be the outermost statement");
        if (!(info.places & blockBit(cur))) {
            const std::string kw = quoteWord(keyword_);
            const std::string where = cur == Block::None ? "outside define" : "in " + std::string(blockName(cur));
            fail(start, kw + " cannot stand " + where + "; it belongs in " + placesText(info.places));
        }
        if (info.keyword == Keyword::Dynamic && graphSeen_) fail(start, "'dynamic' must come before begingraph");
        // Limiting the open blocks also limits how deep writeStatement recurses over the children.
        if (info.opens != Block::None && stack_.size() >= kMaxTemplateNesting)
            fail(start, "blocks nested more than " + std::to_string(kMaxTemplateNesting) + " levels deep");
        if (info.keyword == Keyword::BeginGraph && graphSeen_) fail(start, "second begingraph in the template");
    }

    // Reads items up to the ';'. offsets gets one entry per item, in step with st.items, so that
    // checkShape can point at the item at fault. An end of source is reported at the keyword,
    // where the statement began.
    void parseItems(Statement& st, std::vector<std::size_t>& offsets, std::size_t& slashOffset, std::size_t start) {
        for (;;) {
            skipWs();
            if (eof()) fail(start, "statement without its ';'");
            const char c = src_[pos_];
            if (c == ';') {
                ++pos_;
                // Items are gathered in a reused buffer and moved into an exactly sized vector.
                st.items.reserve(scratch_.size());
                std::move(scratch_.begin(), scratch_.end(), std::back_inserter(st.items));
                scratch_.clear();
                return;
            }
            if (c == '/') {
                // slashAt is the number of items before the '/': with two items before it, it
                // becomes 2. Without a '/' it keeps the value that hasSlash takes for none.
                if (st.hasSlash()) fail(pos_, "second '/' in the statement (missing ';'?)");
                st.slashAt = scratch_.size();
                slashOffset = pos_;
                ++pos_;
                continue;
            }
            const std::size_t itemStart = pos_;
            Item item = parseItem();
            // A block keyword standing alone among the items shows that the ';' before it was left
            // out. Reporting it here points at that word and not at some later failure.
            if (!item.isOption() && item.value.kind == ValueKind::Identifier && isStructureWord(item.value.text))
                fail(itemStart, "missing ';' before " + quoteWord(item.value.text));
            offsets.push_back(itemStart);
            scratch_.push_back(std::move(item));
        }
    }

    std::string unexpected(const Item& item) const {
        return "unexpected item " + quoteWord(item.isOption() ? item.name + "=" : toText(item.value)) +
               (item.value.kind == ValueKind::Identifier && findKeyword(item.value.text) ? " (missing ';'?)" : "");
    }

    void checkShape(const Statement& st, const KeywordInfo& info, const std::vector<std::size_t>& off,
                    std::size_t slashOffset, std::size_t start) {
        // Items up to this index stand before the '/'. For most of the keywords below, what
        // follows the '/' is not checked.
        const std::size_t before = st.hasSlash() ? st.slashAt : st.items.size();
        switch (info.keyword) {
            case Keyword::Define: {
                // The empty case is tested first, which keeps items[0] and off[0] valid in the
                // tests and in the message.
                if (st.items.empty() || !st.items[0].value.isIdentifier("statgraph") || st.items[0].isOption())
                    fail(st.items.empty() ? start : off[0], "expected 'define statgraph <name>;'");
                if (st.items.size() < 2) fail(start, "define statgraph without a template name");
                if (st.items[1].isOption() || st.items[1].value.kind != ValueKind::Identifier)
                    fail(off[1], "the template name must be a name");
                if (st.items.size() > 2) fail(off[2], unexpected(st.items[2]));
                if (st.hasSlash()) fail(slashOffset, "unexpected '/' in define");
                return;
            }
            case Keyword::Dynamic: {
                if (st.items.empty()) fail(start, "dynamic without names");
                for (std::size_t i = 0; i < st.items.size(); ++i)
                    if (st.items[i].isOption() || st.items[i].value.kind != ValueKind::Identifier)
                        fail(off[i], "dynamic expects names, found " + quoteWord(st.items[i].isOption()
                                                                                     ? st.items[i].name + "="
                                                                                     : toText(st.items[i].value)));
                if (st.hasSlash()) fail(slashOffset, "unexpected '/' in dynamic");
                return;
            }
            case Keyword::Layout: {
                std::size_t first = Statement::npos;
                // The kind is the first item without a name, so options may stand before it. A
                // second bare item before the '/' is refused further down.
                for (std::size_t i = 0; i < before; ++i)
                    if (!st.items[i].isOption()) {
                        first = i;
                        break;
                    }
                if (first == Statement::npos)
                    fail(start,
                         "layout without its kind (overlay, lattice, gridded, datapanel, datalattice or prototype)");
                const Value& kind = st.items[first].value;
                if (kind.kind != ValueKind::Identifier || findLayoutKind(kind.text) == LayoutKind::None)
                    fail(off[first], "unknown layout kind " + quoteWord(toText(kind)));
                for (std::size_t i = first + 1; i < before; ++i)
                    if (!st.items[i].isOption()) fail(off[i], unexpected(st.items[i]));
                return;
            }
            case Keyword::BeginGraph:
            case Keyword::InnerMargin:
            case Keyword::Sidebar:
            case Keyword::DiscreteAttrMap:
            case Keyword::RangeAttrMap:
                for (std::size_t i = 0; i < before; ++i)
                    if (!st.items[i].isOption()) fail(off[i], unexpected(st.items[i]));
                return;
            default: break;
        }
        // Reached by keywords without a case above. Those that close a block take neither items
        // nor a '/'; for the others the shape is left unchecked.
        if (info.closes != Block::None) {
            if (!st.items.empty()) fail(off[0], quoteWord(keyword_) + " takes no items (missing ';'?)");
            if (st.hasSlash()) fail(slashOffset, quoteWord(keyword_) + " takes no options (missing ';'?)");
        }
    }

    // Puts a checked statement into the tree. checkPlacement must have passed: except for define,
    // the code below uses the top of the stack without asking whether there is one.
    void place(Statement&& st, const KeywordInfo& info, std::size_t start) {
        carrier_ = nullptr;
        st.ordinal = ++ordinals_[static_cast<std::size_t>(info.keyword)];
        if (info.keyword == Keyword::Define) {
            tree_.name = st.items[1].value.text;
            tree_.define = std::move(st);
            defineSeen_ = true;
            stack_.push_back({Block::Define, &tree_.define, start});
            return;
        }
        if (info.closes != Block::None) {
            // A closer leaves no statement in the tree. Its spelling is kept on the statement that
            // opened the block, for writeStatement to use.
            stack_.back().stmt->endKeywordText = std::string(keyword_);
            stack_.pop_back();
            if (info.closes == Block::Define) ended_ = true;
            return;
        }
        if (info.keyword == Keyword::Dynamic) {
            // The set decides in lower case whether a name is new, while the tree keeps the first
            // spelling: "dynamic A a B;" yields A and B.
            for (const Item& it : st.items)
                if (dynamicSet_.insert(toLower(it.value.text)).second) tree_.dynamics.push_back(it.value.text);
        }
        if (info.keyword == Keyword::BeginGraph) graphSeen_ = true;
        if (info.keyword == Keyword::Layout) {
            // checkShape has made sure that an unnamed item stands before the '/', so the first
            // one found here is the kind.
            for (const Item& it : st.items)
                if (!it.isOption()) {
                    st.layoutKind = findLayoutKind(it.value.text);
                    break;
                }
        }
        Statement& parent = *stack_.back().stmt;
        // Appending may move the earlier siblings. No frame points at them, as their blocks are
        // closed, and carrier_ was cleared above.
        parent.children.push_back(std::move(st));
        // The frame takes the address of the child in its final place, not of the parameter that
        // was moved from.
        if (info.opens != Block::None) stack_.push_back({info.opens, &parent.children.back(), start});
    }

    // ---- items and values ---------------------------------------------------

    Item parseItem() {
        Item item;
        item.offset = pos_;
        if (isIdentStart(src_[pos_])) {
            const std::size_t start = pos_;
            const std::size_t end = wordEnd(pos_);
            // The look ahead uses a local position. When no '=' follows, pos_ still stands at the
            // word and parseValue reads it from its beginning.
            const std::size_t p = skipWsFrom(end);
            if (at(p, '=')) {
                item.name = std::string(src_.substr(start, end - start));
                pos_ = skipWsFrom(p + 1);
                // A character that ends a statement, list or argument here means the value was
                // left out. The message points at the option's name.
                if (eof() || std::strchr("/;),", src_[pos_]) != nullptr)
                    fail(start, "option " + quoteWord(item.name + "=") + " has no value");
                item.value = parseValue();
                return item;
            }
        }
        item.value = parseValue();
        return item;
    }

    // Chooses the kind of value from its first characters. The caller has skipped blanks and
    // checked for the end of the source.
    Value parseValue() {
        const char c = src_[pos_];
        const char n1 = peekAt(pos_ + 1);
        if (c == '"' || c == '\'') return parseQuoted();
        if (c == '(') {
            // The prefix "(*ESC*)" is seven bytes long, so the brace is at pos_ + 7. This must
            // precede the test for a list, which also starts with '('.
            if (startsWith(pos_, "(*ESC*){")) return parseRich(pos_ + 7);
            return parseList(false);
        }
        if (c == '{') return parseRich(pos_);
        if (c == '#') return parseHashColour();
        // Numbers come before the lone '.', so .5 is a number and a '.' that no digit or name
        // character follows is a missing value.
        if (startsNumber(pos_)) {
            Value v = parseNumber(true);
            return maybeRange(std::move(v), false);
        }
        if (c == '.') {
            if (isIdentChar(n1)) fail(pos_, "unexpected '.'");
            ++pos_;
            Value v;
            v.kind = ValueKind::Missing;
            return v;
        }
        if (isIdentStart(c) || c == '$') return parseWordValue();
        switch (c) {
            case '=': fail(pos_, "'=' without an option name");
            case ')': fail(pos_, "unbalanced ')'");
            case '}': fail(pos_, "unbalanced '}'");
            default: fail(pos_, "unexpected " + describeChar(c));
        }
    }

    Value parseQuoted() {
        const std::size_t open = pos_;
        const char q = src_[pos_++];
        Value v;
        v.kind = ValueKind::String;
        v.quote = q;
        for (;;) {
            const std::size_t close = src_.find(q, pos_);
            if (close == std::string_view::npos) fail(open, "unterminated string");
            v.text.append(src_.substr(pos_, close - pos_));
            // A doubled quote stands for one: 'it''s' is stored as it's. appendQuoted doubles it
            // again on output.
            if (at(close + 1, q)) {
                v.text += q;
                pos_ = close + 2;
                continue;
            }
            pos_ = close + 1;
            break;
        }
        // A suffix must touch the closing quote; after a blank it would be an item of its own.
        if (!eof() && isIdentChar(src_[pos_])) {
            const std::size_t sfx = pos_;
            pos_ = wordEnd(pos_);
            const std::string_view suffix = src_.substr(sfx, pos_ - sfx);
            if (equalsIgnoreCase(suffix, "x")) {
                // Hexadecimal digits come in pairs, two to a byte, so an odd count is refused
                // along with an empty string.
                if (v.text.empty() || v.text.size() % 2 != 0 || !std::all_of(v.text.begin(), v.text.end(), isHex))
                    fail(open, "invalid hexadecimal string");
                v.kind = ValueKind::HexString;
            } else if (equalsIgnoreCase(suffix, "n")) {
                if (v.text.empty()) fail(open, "empty name literal");
                v.kind = ValueKind::NameLiteral;
            } else {
                fail(sfx, "unknown literal suffix " + quoteWord(suffix));
            }
            v.aux = std::string(suffix);
        }
        return v;
    }

    // Rich-text group: '{' ... matching '}', quoted strings inside taken whole.
    // `brace` is the '{'; the group's text starts at pos_ (which may be "(*ESC*)").
    Value parseRich(std::size_t brace) {
        const std::size_t start = pos_;
        std::size_t depth = 0;
        std::size_t p = brace;
        for (; p < src_.size(); ++p) {
            const char c = src_[p];
            if (c == '{') {
                ++depth;
            } else if (c == '}') {
                // The scan starts on the opening brace, so depth is at least 1 before any closing
                // one is met and cannot drop below zero.
                if (--depth == 0) break;
            } else if (c == '"' || c == '\'') {
                std::size_t close = p;
                for (;;) {
                    close = src_.find(c, close + 1);
                    if (close == std::string_view::npos) fail(p, "unterminated string");
                    if (at(close + 1, c)) {
                        ++close;
                        continue;
                    }
                    break;
                }
                // The loop's own increment then steps past the closing quote. Braces and
                // semicolons inside the quotes are thus not counted.
                p = close;
            } else if (c == ';') {
                // An unquoted ';' is taken as the end of the statement, which keeps a forgotten
                // '}' from swallowing the rest of the template.
                fail(brace, "unbalanced '{'");
            }
        }
        if (p >= src_.size()) fail(brace, "unbalanced '{'");
        pos_ = p + 1;
        Value v;
        v.kind = ValueKind::RichText;
        // The group is kept word for word, with its braces and the prefix if it has one, so it can
        // be written back unchanged.
        v.text = std::string(src_.substr(start, pos_ - start));
        return v;
    }

    Value parseHashColour() {
        const std::size_t start = pos_;
        std::size_t p = pos_ + 1;
        while (p < src_.size() && isIdentChar(src_[p])) ++p;
        const std::string_view digits = src_.substr(start + 1, p - start - 1);
        // The whole run of name characters is measured, so #FF80001 is refused as a colour instead
        // of being read as six digits and a leftover.
        if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(), isHex))
            fail(start, "invalid colour " + quoteWord(src_.substr(start, p - start)));
        pos_ = p;
        Value v;
        v.kind = ValueKind::Colour;
        v.text = std::string(src_.substr(start, p - start));
        // Each digit shifts the value by four bits, which puts red highest: #FF8000 gives
        // 0xFF8000.
        for (char d : digits) v.rgb = (v.rgb << 4) | static_cast<std::uint32_t>(hexValue(d));
        return v;
    }

    // A value at p is a number: a digit, or '.', '-' or '+' before one ('-' and '+' also before
    // ".digit").
    bool startsNumber(std::size_t p) const {
        const char c = peekAt(p);
        const char n1 = peekAt(p + 1);
        return isDigit(c) || (c == '.' && isDigit(n1)) ||
               ((c == '-' || c == '+') && (isDigit(n1) || (n1 == '.' && isDigit(peekAt(p + 2)))));
    }

    // The number in [p, end) when it is a whole number of at most 15 digits, optionally negative
    // (exactly the double that std::from_chars gives, -0 included); false for any other number.
    bool wholeNumber(std::size_t p, std::size_t end, double& number) const {
        const bool negative = src_[p] == '-';
        if (negative) ++p;
        // Fifteen digits stay below 2^53, so both the integer and its conversion to double are
        // exact. A lone '-' has no digits and is refused.
        if (p == end || end - p > 15) return false;
        std::uint64_t n = 0;
        for (; p < end; ++p) {
            if (!isDigit(src_[p])) return false;
            n = n * 10 + static_cast<std::uint64_t>(src_[p] - '0');
        }
        number = static_cast<double>(n);
        // Negating the double, not the integer, is what keeps -0 a negative zero.
        if (negative) number = -number;
        return true;
    }

    // Where the number at p ends: optional sign, digits, fraction, exponent.
    std::size_t numberEnd(std::size_t p) const {
        if (src_[p] == '-' || src_[p] == '+') ++p;
        while (p < src_.size() && isDigit(src_[p])) ++p;
        if (at(p, '.')) {
            ++p;
            while (p < src_.size() && isDigit(src_[p])) ++p;
        }
        // An 'e' counts as an exponent only when digits follow, with or without a sign. In 1em the
        // number therefore ends after the 1.
        if ((peekAt(p) == 'e' || peekAt(p) == 'E') &&
            (isDigit(peekAt(p + 1)) || ((peekAt(p + 1) == '-' || peekAt(p + 1) == '+') && isDigit(peekAt(p + 2))))) {
            // Skips the 'e' and the character after it, which is a sign or the first digit; the
            // loop takes the rest.
            p += 2;
            while (p < src_.size() && isDigit(src_[p])) ++p;
        }
        return p;
    }

    // Number with optional sign, fraction, exponent and (when allowed) unit.
    Value parseNumber(bool withUnit) {
        const std::size_t start = pos_;
        const std::size_t p = numberEnd(pos_);
        Value v;
        v.kind = ValueKind::Number;
        v.text = std::string(src_.substr(start, p - start));
        const char* first = src_.data() + start + (src_[start] == '+' ? 1 : 0);
        const auto res = std::from_chars(first, src_.data() + p, v.number);
        // An error code or unread characters make the number invalid. A number too large for a
        // double, such as 1e999, ends here as well.
        if (res.ec != std::errc() || res.ptr != src_.data() + p) fail(start, "invalid number " + quoteWord(v.text));
        pos_ = p;
        if (withUnit) {
            struct UnitName {
                std::string_view name;
                Unit unit;
            };
            static constexpr UnitName kUnits[] = {{"pct", Unit::Pct}, {"px", Unit::Px}, {"in", Unit::In},
                                                  {"cm", Unit::Cm},   {"mm", Unit::Mm}, {"pt", Unit::Pt}};
            if (at(pos_, '%')) {
                v.unit = Unit::Percent;
                v.aux = "%";
                ++pos_;
            } else {
                for (const auto& u : kUnits) {
                    const std::string_view s = src_.substr(pos_, u.name.size());
                    // The unit must not run on into a longer word, so 5pt is accepted and 5pts
                    // fails in the check below. aux keeps the spelling for output.
                    if (equalsIgnoreCase(s, u.name) && !isIdentChar(peekAt(pos_ + u.name.size()))) {
                        v.unit = u.unit;
                        v.aux = std::string(s);
                        pos_ += u.name.size();
                        break;
                    }
                }
            }
        }
        // A number must end cleanly even where no unit is allowed: 1.2.3 stops before its second
        // point and is refused here.
        if (!eof() && (isIdentChar(src_[pos_]) || src_[pos_] == '.'))
            fail(start, "invalid number " + quoteWord(src_.substr(start, wordEnd(pos_ + 1) - start)));
        return v;
    }

    // A value followed by [<]-[<]bound is a range. A blank may stand before the
    // '-' only after the words min, negmax and negmaxabs ("min -max").
    Value maybeRange(Value low, bool spaced) {
        // The position is advanced in a local variable, so when no range follows, blanks are not
        // consumed and `low` is returned as it came.
        std::size_t p = spaced ? skipWsFrom(pos_) : pos_;
        bool excludeLow = false;
        if (at(p, '<')) {
            if (!at(p + 1, '-')) fail(p, "'<' in a range must be followed by '-'");
            excludeLow = true;
            ++p;
        }
        // Without `spaced` the '-' must touch the low bound. So (1 -5) is a list of two numbers,
        // while (1-5) holds one range.
        if (!at(p, '-')) return low;
        const std::size_t dash = p++;
        bool excludeHigh = false;
        if (at(p, '<')) {
            excludeHigh = true;
            ++p;
        }
        pos_ = p;
        Value high;
        const char c = peekAt(p);
        const char n1 = peekAt(p + 1);
        if (isDigit(c) || (c == '.' && isDigit(n1)) || ((c == '-' || c == '+') && (isDigit(n1) || n1 == '.'))) {
            // The upper bound may carry a sign but no unit: 1--5 has the bounds 1 and -5, and
            // 1-5px is refused as an invalid number.
            high = parseNumber(false);
        } else if (isIdentStart(c)) {
            pos_ = wordEnd(p);
            high.kind = ValueKind::Identifier;
            high.text = std::string(src_.substr(p, pos_ - p));
            high.dynamicRef = isDynamic(high.text);
        } else {
            fail(dash, "range without its upper bound");
        }
        Value v;
        v.kind = ValueKind::Range;
        v.excludeLow = excludeLow;
        v.excludeHigh = excludeHigh;
        // items[0] is the low bound and items[1] the high one, both without a name; writeValue
        // relies on this order.
        v.items.push_back(Item{{}, std::move(low)});
        v.items.push_back(Item{{}, std::move(high)});
        return v;
    }

    // Decides what a word is by what follows it. The order matters: '.' and ':' must touch the
    // word, '(' may follow blanks, and the colour test comes after the call, so that a name of
    // that shape before '(' is still a call.
    Value parseWordValue() {
        const std::size_t start = pos_;
        const bool dollar = src_[pos_] == '$';
        pos_ = wordEnd(pos_ + (dollar ? 1 : 0));
        const std::string_view word = src_.substr(start, pos_ - start);
        Value v;
        if (at(pos_, '.')) {  // format name: date9. dollar10.2 $char8.
            ++pos_;
            while (!eof() && isDigit(src_[pos_])) ++pos_;
            if (!eof() && (isIdentChar(src_[pos_]) || src_[pos_] == '.'))
                fail(start, "invalid format name " + quoteWord(src_.substr(start, wordEnd(pos_ + 1) - start)));
            v.kind = ValueKind::Format;
            v.text = std::string(src_.substr(start, pos_ - start));
            return v;
        }
        // A '$' begins a format name and nothing else, so one without its point is an error.
        if (dollar) fail(start, "invalid format name " + quoteWord(word));
        if (at(pos_, ':')) {  // style reference Element:attribute
            const std::size_t attr = pos_ + 1;
            if (!isIdentStart(peekAt(attr)))
                fail(pos_, "style reference " + quoteWord(word) + " without its attribute");
            pos_ = wordEnd(attr);
            v.kind = ValueKind::StyleRef;
            v.text = std::string(word);
            v.aux = std::string(src_.substr(attr, pos_ - attr));
            return v;
        }
        const std::size_t p = skipWsFrom(pos_);
        // A word followed by the "(*ESC*){" prefix is not a call: the word and the rich text are
        // two separate items.
        if (at(p, '(') && !startsWith(p, "(*ESC*){")) {
            pos_ = p;
            if (equalsIgnoreCase(word, "eval")) return parseEval(word);
            // A call is a list that allows commas, given another kind and its name. eval is taken
            // out beforehand because its content follows the grammar of expressions.
            Value call = parseList(true);
            call.kind = ValueKind::Call;
            call.text = std::string(word);
            return call;
        }
        if (isColourWord(word)) {
            v.kind = ValueKind::Colour;
            v.text = std::string(word);
            for (char d : word.substr(2)) v.rgb = (v.rgb << 4) | static_cast<std::uint32_t>(hexValue(d));
            return v;
        }
        v.kind = ValueKind::Identifier;
        v.text = std::string(word);
        v.dynamicRef = isDynamic(word);
        return maybeRange(std::move(v), isRangeBoundWord(word));
    }

    // '(' items ')'; in calls commas may separate the items.
    Value parseList(bool commas) {
        const std::size_t open = pos_++;
        const Nesting nesting(*this, open, "values");
        Value v;
        v.kind = ValueKind::List;
        bool commaAllowed = false;
        for (;;) {
            skipWs();
            if (eof()) fail(open, "unbalanced '('");
            const char c = src_[pos_];
            if (c == ')') {
                ++pos_;
                return v;
            }
            // Neither character can stand unquoted in a list, so the ')' is missing, and the
            // message points at the '(' that lacks it.
            if (c == ';' || c == '/') fail(open, "unbalanced '('");
            if (c == ',') {
                // commaAllowed is set by an item and cleared by a comma, so f(,a) and f(a,,b) are
                // refused while f(a,) passes. Commas are not recorded in the value.
                if (!commas || !commaAllowed) fail(pos_, "unexpected ','");
                commaAllowed = false;
                ++pos_;
                continue;
            }
            v.items.push_back(parseItem());
            commaAllowed = true;
        }
    }

    // ---- eval expressions ---------------------------------------------------

    Value parseEval(std::string_view word) {
        const Nesting nesting(*this, pos_, "values");
        const std::size_t savedOpen = evalOpen_;
        evalOpen_ = pos_++;
        skipWs();
        // Tested here because exprOr would call the ')' an unexpected character, which says less
        // about the mistake.
        if (at(pos_, ')')) fail(evalOpen_, "eval without an expression");
        Expr e = exprOr();
        skipWs();
        expectClose();
        evalOpen_ = savedOpen;
        Value v;
        v.kind = ValueKind::Eval;
        v.text = std::string(word);
        v.expr.push_back(std::move(e));
        return v;
    }

    void expectClose() {
        // At the end of the source or of the statement the '(' is to blame; any other character is
        // itself reported as unexpected.
        if (eof() || src_[pos_] == ';') fail(evalOpen_, "unbalanced '('");
        if (src_[pos_] != ')') fail(pos_, "unexpected " + describeChar(src_[pos_]) + " in expression");
        ++pos_;
    }

    // Word operator (and, or, not, eq, ...) at pos_, case-blind, not part of a longer word.
    bool wordOp(std::string_view op) const {
        // The test of the next character keeps a column named "order" from being read as the
        // operator "or".
        return equalsIgnoreCase(src_.substr(pos_, op.size()), op) && !isIdentChar(peekAt(pos_ + op.size()));
    }

    static Expr binary(ExprOp op, std::string opText, Expr l, Expr r) {
        Expr e;
        e.kind = ExprKind::Binary;
        e.op = op;
        e.opText = std::move(opText);
        e.args.push_back(std::move(l));
        e.args.push_back(std::move(r));
        return e;
    }

    // The loosest level of the grammar. The methods below it bind tighter step by step: and, not,
    // comparisons, sums, products, signs, single operands. A loop at one level groups to the left,
    // so a or b or c becomes (a or b) or c.
    Expr exprOr() {
        Nesting chain(*this);
        Expr l = exprAnd();
        for (;;) {
            skipWs();
            if (!wordOp("or")) return l;
            // Another operator puts the tree built so far one level deeper on the left, although
            // the parser does not recurse for it. The chain counts such levels until this method
            // returns.
            chain.deeper(pos_, "expression");
            std::string t(src_.substr(pos_, 2));
            pos_ += 2;
            // The operator's spelling was copied and pos_ moved past it beforehand, because
            // exprAnd starts reading its operand at pos_.
            l = binary(ExprOp::Or, std::move(t), std::move(l), exprAnd());
        }
    }

    Expr exprAnd() {
        Nesting chain(*this);
        Expr l = exprNot();
        for (;;) {
            skipWs();
            if (!wordOp("and")) return l;
            chain.deeper(pos_, "expression");
            std::string t(src_.substr(pos_, 3));
            pos_ += 3;
            l = binary(ExprOp::And, std::move(t), std::move(l), exprNot());
        }
    }

    Expr exprNot() {
        skipWs();
        if (wordOp("not")) {
            const Nesting nesting(*this, pos_, "expression");
            Expr e;
            e.kind = ExprKind::Unary;
            e.op = ExprOp::Not;
            e.opText = std::string(src_.substr(pos_, 3));
            pos_ += 3;
            // Calls itself, so "not not a" works. The operand reaches down to comparisons, which
            // makes "not a = b" mean not (a = b).
            e.args.push_back(exprNot());
            return e;
        }
        return exprCompare();
    }

    Expr exprCompare() {
        Nesting chain(*this);
        Expr l = exprAdd();
        for (;;) {
            skipWs();
            struct Op {
                std::string_view text;
                ExprOp op;
                bool word;
            };
            // The two-character signs stand before the single ones. If '>' came first, ">=" would
            // be read as '>' and leave a '=' without an operand.
            static constexpr Op kOps[] = {
                {">=", ExprOp::Ge, false}, {"<=", ExprOp::Le, false}, {"^=", ExprOp::Ne, false},
                {">", ExprOp::Gt, false},  {"<", ExprOp::Lt, false},  {"=", ExprOp::Eq, false},
                {"eq", ExprOp::Eq, true},  {"ne", ExprOp::Ne, true},  {"gt", ExprOp::Gt, true},
                {"lt", ExprOp::Lt, true},  {"ge", ExprOp::Ge, true},  {"le", ExprOp::Le, true}};
            const Op* found = nullptr;
            for (const Op& o : kOps)
                if (o.word ? wordOp(o.text) : startsWith(pos_, o.text)) {
                    found = &o;
                    break;
                }
            if (!found) return l;
            chain.deeper(pos_, "expression");
            std::string t(src_.substr(pos_, found->text.size()));
            pos_ += found->text.size();
            // A comparison can be the left side of another: a < b < c becomes (a < b) < c.
            l = binary(found->op, std::move(t), std::move(l), exprAdd());
        }
    }

    Expr exprAdd() {
        Nesting chain(*this);
        Expr l = exprMul();
        for (;;) {
            skipWs();
            if (eof() || (src_[pos_] != '+' && src_[pos_] != '-')) return l;
            chain.deeper(pos_, "expression");
            const char c = src_[pos_++];
            l = binary(c == '+' ? ExprOp::Add : ExprOp::Sub, std::string(1, c), std::move(l), exprMul());
        }
    }

    Expr exprMul() {
        Nesting chain(*this);
        Expr l = exprUnary();
        for (;;) {
            skipWs();
            if (eof() || (src_[pos_] != '*' && src_[pos_] != '/')) return l;
            chain.deeper(pos_, "expression");
            const char c = src_[pos_++];
            l = binary(c == '*' ? ExprOp::Mul : ExprOp::Div, std::string(1, c), std::move(l), exprUnary());
        }
    }

    Expr exprUnary() {
        skipWs();
        if (!eof() && (src_[pos_] == '-' || src_[pos_] == '+')) {
            const Nesting nesting(*this, pos_, "expression");
            Expr e;
            e.kind = ExprKind::Unary;
            e.op = src_[pos_] == '-' ? ExprOp::Neg : ExprOp::Plus;
            e.opText = std::string(1, src_[pos_]);
            ++pos_;
            // A sign is an operator of its own here and not part of the number, so -2 is a
            // negation applied to 2.
            e.args.push_back(exprUnary());
            return e;
        }
        return exprPrimary();
    }

    Expr exprPrimary() {
        skipWs();
        if (eof() || src_[pos_] == ';') fail(evalOpen_, "unbalanced '('");
        const char c = src_[pos_];
        Expr e;
        // The digit test after the '.' separates .5 from a lone '.', which is a missing value.
        if (isDigit(c) || (c == '.' && isDigit(peekAt(pos_ + 1)))) {
            Value n = parseNumber(false);
            e.kind = ExprKind::Number;
            e.text = std::move(n.text);
            e.number = n.number;
            return e;
        }
        if (c == '.') {
            ++pos_;
            e.kind = ExprKind::Missing;
            return e;
        }
        if (c == '"' || c == '\'') {
            const std::size_t start = pos_;
            Value s = parseQuoted();
            if (s.kind == ValueKind::HexString) fail(start, "hexadecimal string in an expression");
            e.kind = s.kind == ValueKind::NameLiteral ? ExprKind::Column : ExprKind::String;
            e.nameLiteral = s.kind == ValueKind::NameLiteral;
            e.quote = s.quote;
            e.text = std::move(s.text);
            // A name literal such as 'A'n can refer to a dynamic just like a bare word; an
            // ordinary string cannot.
            e.dynamicRef = e.nameLiteral && isDynamic(e.text);
            return e;
        }
        if (c == '(') {
            const Nesting nesting(*this, pos_, "expression");
            const std::size_t savedOpen = evalOpen_;
            evalOpen_ = pos_++;
            Expr inner = exprOr();
            skipWs();
            expectClose();
            evalOpen_ = savedOpen;
            // No node is made for the parentheses, as the shape of the tree holds the grouping.
            // writeExpr adds them again where precedence asks for them.
            return inner;
        }
        if (isIdentStart(c)) {
            const std::size_t start = pos_;
            pos_ = wordEnd(pos_);
            const std::string_view word = src_.substr(start, pos_ - start);
            static constexpr std::string_view kOpWords[] = {"and", "or", "not", "eq", "ne", "gt", "lt", "ge", "le"};
            // An operator word where an operand is due means that one is missing. So "a = not b"
            // is refused here, while "a = (not b)" goes through exprOr and is accepted.
            for (std::string_view w : kOpWords)
                if (equalsIgnoreCase(word, w)) fail(start, "operator " + quoteWord(word) + " without its operand");
            const std::size_t p = skipWsFrom(pos_);
            if (at(p, '(')) {
                pos_ = p;
                return exprCall(word);
            }
            e.kind = ExprKind::Column;
            e.text = std::string(word);
            e.dynamicRef = isDynamic(word);
            return e;
        }
        fail(pos_, "unexpected " + describeChar(c) + " in expression");
    }

    // name( arg, ... ); after the first argument, NAME=value is a named argument
    // (sort(x, RETAIN=ALL)) except in ifn, whose arguments are all expressions.
    Expr exprCall(std::string_view name) {
        const Nesting nesting(*this, pos_, "expression");
        const std::size_t savedOpen = evalOpen_;
        evalOpen_ = pos_++;
        Expr e;
        e.kind = ExprKind::Call;
        e.text = std::string(name);
        skipWs();
        // An empty argument list is handled apart, because the loop below demands an argument
        // before the ')'.
        if (at(pos_, ')')) {
            ++pos_;
            evalOpen_ = savedOpen;
            return e;
        }
        for (;;) {
            skipWs();
            bool named = false;
            // The first argument is excluded, so in f(a=1, b=1) the first is a comparison and the
            // second a named argument.
            if (!e.args.empty() && !equalsIgnoreCase(name, "ifn") && !eof() && isIdentStart(src_[pos_])) {
                const std::size_t end = wordEnd(pos_);
                const std::size_t p = skipWsFrom(end);
                // With "==" the name is not taken as an argument name; exprOr reads it as an
                // operand.
                if (at(p, '=') && !at(p + 1, '=')) {
                    Expr arg;
                    arg.kind = ExprKind::NamedArg;
                    arg.text = std::string(src_.substr(pos_, end - pos_));
                    pos_ = p + 1;
                    arg.args.push_back(exprOr());
                    e.args.push_back(std::move(arg));
                    named = true;
                }
            }
            // After a comma an argument must follow: f(a,) fails here on the ')', unlike in the
            // lists of parseList.
            if (!named) e.args.push_back(exprOr());
            skipWs();
            if (at(pos_, ',')) {
                ++pos_;
                continue;
            }
            expectClose();
            break;
        }
        evalOpen_ = savedOpen;
        return e;
    }
};

// ---- serialisation -------------------------------------------------------

void appendQuoted(std::string& out, std::string_view text, char q) {
    out += q;
    for (char c : text) {
        out += c;
        // Doubling the quote inside the text is the reverse of what parseQuoted does: it's in
        // single quotes becomes 'it''s'.
        if (c == q) out += q;
    }
    out += q;
}

std::string_view unitName(Unit u) {
    switch (u) {
        case Unit::Px: return "px";
        case Unit::In: return "in";
        case Unit::Cm: return "cm";
        case Unit::Mm: return "mm";
        case Unit::Pt: return "pt";
        case Unit::Pct: return "pct";
        case Unit::Percent: return "%";
        case Unit::None: break;
    }
    return "";
}

void writeValue(std::string& out, const Value& v);
void writeExpr(std::string& out, const Expr& e, int minPrec);

void writeItems(std::string& out, const std::vector<Item>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ' ';
        if (items[i].isOption()) {
            out += items[i].name;
            out += '=';
        }
        writeValue(out, items[i].value);
    }
}

void writeValue(std::string& out, const Value& v) {
    switch (v.kind) {
        case ValueKind::Number:
            out += v.text;
            // The unit is written as the source had it; the standard name serves values that carry
            // a unit but no spelling.
            out += v.aux.empty() ? unitName(v.unit) : std::string_view(v.aux);
            return;
        case ValueKind::Missing: out += '.'; return;
        case ValueKind::String: appendQuoted(out, v.text, v.quote); return;
        case ValueKind::HexString:
            appendQuoted(out, v.text, v.quote);
            out += v.aux.empty() ? "x" : v.aux;
            return;
        case ValueKind::NameLiteral:
            appendQuoted(out, v.text, v.quote);
            out += v.aux.empty() ? "n" : v.aux;
            return;
        case ValueKind::Identifier:
        case ValueKind::Format:
        case ValueKind::Colour:
        case ValueKind::RichText: out += v.text; return;
        case ValueKind::StyleRef:
            out += v.text;
            out += ':';
            out += v.aux;
            return;
        case ValueKind::Call:
            out += v.text;
            out += '(';
            // Arguments are separated by blanks even where the source had commas, since the value
            // does not keep them. parseList accepts both.
            writeItems(out, v.items);
            out += ')';
            return;
        case ValueKind::Eval:
            out += v.text.empty() ? "eval" : v.text;
            out += '(';
            if (const Expr* e = v.expression()) writeExpr(out, *e, 0);
            out += ')';
            return;
        case ValueKind::List:
            out += '(';
            writeItems(out, v.items);
            out += ')';
            return;
        case ValueKind::Range:
            // Prints low bound, sign and high bound without blanks; excluding both ends of 0 to 10
            // gives 0<-<10. A blank before the '-' would split most ranges into two items when
            // read again.
            if (!v.items.empty()) writeValue(out, v.items[0].value);
            if (v.excludeLow) out += '<';
            out += '-';
            if (v.excludeHigh) out += '<';
            if (v.items.size() > 1) writeValue(out, v.items[1].value);
            return;
    }
}

// The higher the number, the tighter the binding. The order must match the chain from exprOr down
// to exprPrimary, or text would come back with other groupings.
int precedence(const Expr& e) {
    if (e.kind == ExprKind::Binary) {
        switch (e.op) {
            case ExprOp::Or: return 1;
            case ExprOp::And: return 2;
            case ExprOp::Add:
            case ExprOp::Sub: return 5;
            case ExprOp::Mul:
            case ExprOp::Div: return 6;
            default: return 4;  // comparisons
        }
    }
    // "not" binds looser than a comparison and tighter than "and"; the signs bind tighter than
    // products.
    if (e.kind == ExprKind::Unary) return e.op == ExprOp::Not ? 3 : 7;
    return 8;
}

std::string_view defaultOpText(ExprOp op) {
    switch (op) {
        case ExprOp::Neg: return "-";
        case ExprOp::Plus: return "+";
        case ExprOp::Not: return "not";
        case ExprOp::Add: return "+";
        case ExprOp::Sub: return "-";
        case ExprOp::Mul: return "*";
        case ExprOp::Div: return "/";
        case ExprOp::Eq: return "=";
        case ExprOp::Ne: return "^=";
        case ExprOp::Lt: return "<";
        case ExprOp::Le: return "<=";
        case ExprOp::Gt: return ">";
        case ExprOp::Ge: return ">=";
        case ExprOp::And: return "and";
        case ExprOp::Or: return "or";
        case ExprOp::None: break;
    }
    return "";
}

// minPrec is the least precedence that may stand here without parentheses. In (a+b)*c the product
// asks 6 of its left side, the sum has 5, and so it is put in parentheses.
void writeExpr(std::string& out, const Expr& e, int minPrec) {
    const int prec = precedence(e);
    const bool paren = prec < minPrec;
    if (paren) out += '(';
    const std::string_view op = e.opText.empty() ? defaultOpText(e.op) : std::string_view(e.opText);
    // Word operators need blanks around them, or "a and b" would run together into one name; signs
    // such as '+' do without.
    const bool wordOperator = !op.empty() && isAlpha(op.front());
    switch (e.kind) {
        case ExprKind::Number: out += e.text; break;
        case ExprKind::Missing: out += '.'; break;
        case ExprKind::String: appendQuoted(out, e.text, e.quote); break;
        case ExprKind::Column:
            if (e.nameLiteral) {
                appendQuoted(out, e.text, e.quote);
                out += 'n';
            } else {
                out += e.text;
            }
            break;
        case ExprKind::Call:
            out += e.text;
            out += '(';
            for (std::size_t i = 0; i < e.args.size(); ++i) {
                if (i > 0) out += ", ";
                writeExpr(out, e.args[i], 0);
            }
            out += ')';
            break;
        case ExprKind::NamedArg:
            out += e.text;
            out += '=';
            if (!e.args.empty()) writeExpr(out, e.args[0], 0);
            break;
        case ExprKind::Unary:
            out += op;
            if (wordOperator) out += ' ';
            // The operand may have the same precedence, so a double negation is written --a, which
            // exprUnary reads back as two signs.
            if (!e.args.empty()) writeExpr(out, e.args[0], prec);
            break;
        case ExprKind::Binary:
            if (e.args.size() == 2) {
                writeExpr(out, e.args[0], prec);
                if (wordOperator) out += ' ';
                out += op;
                if (wordOperator) out += ' ';
                // The right side must bind one step tighter because operators group to the left:
                // a-(b-c) keeps its parentheses, and (a-b)-c is written a-b-c.
                writeExpr(out, e.args[1], prec + 1);
            }
            break;
    }
    if (paren) out += ')';
}

void writeStatement(std::string& out, const Statement& s) {
    const KeywordInfo& info = s.info();
    // The keyword is written as the source spelled it; a statement without a spelling gets the
    // name from the keyword table.
    out += s.keywordText.empty() ? info.name : std::string_view(s.keywordText);
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        if (i == s.slashAt) out += " /";
        out += ' ';
        if (s.items[i].isOption()) {
            out += s.items[i].name;
            out += '=';
        }
        writeValue(out, s.items[i].value);
    }
    // The '/' was the last thing in the statement, or it had no items at all, so the loop never
    // met its index.
    if (s.slashAt == s.items.size()) out += " /";
    out += ';';
    // The rows come right after their carrier and before its next sibling, which is where they
    // stood in the source.
    if (s.drawRows)
        for (const DrawRow& row : s.drawRows->rows) out += toText(*s.drawRows, row);
    for (const Statement& c : s.children) writeStatement(out, c);
    if (info.opens != Block::None) {
        out += s.endKeywordText.empty() ? closerName(info.opens) : std::string_view(s.endKeywordText);
        out += ';';
    }
}

}  // namespace

// Makes room for one text in a single block and says where it lies. Full blocks are left alone and
// not moved, so texts stored earlier keep their addresses.
char* RowTexts::room(std::size_t length, std::size_t& place) {
    constexpr std::size_t kFirstBlock = std::size_t{4} << 10;
    constexpr std::size_t kLargestBlock = std::size_t{8} << 20;
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < length) {
        // A new block is as large as all the text so far, between 4 KiB and 8 MiB, so the store
        // roughly doubles at first. After 100000 bytes the next block has 100000. A text longer
        // than that gets a block of its own length.
        const std::size_t capacity = std::max(length, std::clamp(size_, kFirstBlock, kLargestBlock));
        blocks_.push_back(Block{std::make_unique_for_overwrite<char[]>(capacity), capacity, 0});
    }
    Block& last = blocks_.back();
    // The block's index goes into the upper 32 bits and the offset into the lower ones: offset 5
    // of the second block is (1 << 32) | 5. This needs a 64-bit size_t and offsets below 2^32.
    place = ((blocks_.size() - 1) << 32) | last.used;
    char* at = last.bytes.get() + last.used;
    last.used += length;
    size_ += length;
    return at;
}

std::size_t RowTexts::add(std::initializer_list<std::string_view> pieces) {
    std::size_t length = 0;
    for (std::string_view piece : pieces) length += piece.size();
    std::size_t place = 0;
    char* at = room(length, place);
    for (std::string_view piece : pieces) {
        // An empty view may have a null pointer, which std::memcpy must not be given even for zero
        // bytes.
        if (piece.empty()) continue;
        std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
    }
    return place;
}

std::size_t RowTexts::addUndoubled(std::string_view asWritten, char quote) {
    // The first pass counts the bytes to be kept and the second copies them. Both step alike, so
    // the room asked for is filled exactly.
    std::size_t length = 0;
    for (std::size_t i = 0; i < asWritten.size(); ++i, ++length)
        if (asWritten[i] == quote) ++i;
    std::size_t place = 0;
    char* at = room(length, place);
    for (std::size_t i = 0; i < asWritten.size(); ++i) {
        *at++ = asWritten[i];
        // Skips the second quote of a pair. Quotes inside the text must come in pairs, as
        // readRow's search for the closing quote ensures; after a single one the next byte would
        // be lost.
        if (asWritten[i] == quote) ++i;
    }
    return place;
}

bool operator==(const RowTexts& a, const RowTexts& b) {
    // Stores are equal when their blocks also split alike, which adding the same texts in the same
    // order gives. The places held in rows then mean the same in both.
    if (a.size_ != b.size_ || a.blocks_.size() != b.blocks_.size()) return false;
    for (std::size_t k = 0; k < a.blocks_.size(); ++k) {
        const RowTexts::Block &x = a.blocks_[k], &y = b.blocks_[k];
        if (x.used != y.used || std::memcmp(x.bytes.get(), y.bytes.get(), x.used) != 0) return false;
    }
    return true;
}

bool Value::isIdentifier(std::string_view word) const {
    // The kind is tested as well, so a quoted string with the same letters does not match.
    return kind == ValueKind::Identifier && equalsIgnoreCase(text, word);
}

void OptionReadLog::noteAsked(const std::vector<Item>& items) {
    const std::lock_guard<std::mutex> hold(lock_);
    // Asking the same list several times in a row leaves one entry. The log keeps addresses and no
    // copies, so the lists must outlive it.
    if (asked.empty() || asked.back() != &items) asked.push_back(&items);
}

void OptionReadLog::noteRead(const Item& item) {
    const std::lock_guard<std::mutex> hold(lock_);
    found.push_back(&item);
}

const Item* peekOption(const std::vector<Item>& items, std::string_view name) {
    // The search runs from the back, so of an option given twice the last one counts: with a=1 a=2
    // the result is the item holding 2.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->isOption() && equalsIgnoreCase(it->name, name)) return &*it;
    return nullptr;
}

const Item* findOption(const std::vector<Item>& items, std::string_view name) { return peekOption(items, name); }

const Item* findOption(const std::vector<Item>& items, std::string_view name, OptionReadLog* reads) {
    const Item* found = peekOption(items, name);
    if (reads) {
        // The list is noted even when the option is absent. The log can thus tell a list that was
        // asked from the items that were found in it.
        reads->noteAsked(items);
        if (found) reads->noteRead(*found);
    }
    return found;
}

std::size_t Statement::positionalCount() const {
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [](const Item& i) { return !i.isOption(); }));
}

const Value* Statement::positional(std::size_t index) const {
    for (const Item& i : items)
        if (!i.isOption() && index-- == 0) return &i.value;
    return nullptr;
}

const Statement* TemplateTree::graph() const {
    // Looks at the direct children of define alone. The parser refuses a second begingraph, so in
    // a tree it built the first is also the last.
    for (const Statement& c : define.children)
        if (c.keyword == Keyword::BeginGraph) return &c;
    return nullptr;
}

bool TemplateTree::isDynamic(std::string_view n) const {
    return std::any_of(dynamics.begin(), dynamics.end(), [&](const std::string& d) { return equalsIgnoreCase(d, n); });
}

CompileResult compileTemplate(std::string_view source) { return Parser(source).run(); }

// Acts on the whole process, including compiles running in other threads, and not on trees already
// built.
void setCompactDrawRows(bool on) { compactDrawRows.store(on); }

void setDirectDrawRows(bool on) { directDrawRows.store(on); }

std::string toText(const DrawRows& rows, const DrawRow& row) {
    // Writes a row as a statement in one fixed form: the table's keyword name, options in upper
    // case and in a set order. The source's own spelling of these is not kept in a row.
    std::string out(keywordInfo(row.keyword).name);
    const auto number = [&](std::string_view name, double n) {
        char buffer[32];
        // std::to_chars gives the shortest digits that read back as the same double, so 1.50 is
        // written as 1.5. That takes at most 24 characters, so the buffer is large enough and the
        // result is not tested.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
        out += ' ';
        out += name;
        out += '=';
        out.append(buffer, end);
    };
    const auto word = [&](std::string_view name, std::uint8_t index) {
        // The option was not given, so nothing is written; for a text row this is how a missing
        // anchor stays missing.
        if (index == DrawRow::kNoWord) return;
        out += ' ';
        out += name;
        out += '=';
        out += rows.word(index);
    };
    if (row.keyword == Keyword::DrawText) {
        // A temporary value lets writeValue do the quoting, with the row's own quote character and
        // any such quote inside the text doubled.
        Value text;
        text.kind = ValueKind::String;
        text.text = std::string(rows.textOf(row));
        text.quote = row.quote;
        out += ' ';
        writeValue(out, text);
        out += " /";
        number("X", row.numbers[0]);
        number("Y", row.numbers[1]);
        if (row.hasRotate) number("ROTATE", row.numbers[2]);
        word("XSPACE", row.words[0]);
        word("YSPACE", row.words[1]);
        word("ANCHOR", row.words[2]);
    } else {
        number("X1", row.numbers[0]);
        number("Y1", row.numbers[1]);
        number("X2", row.numbers[2]);
        number("Y2", row.numbers[3]);
        out += " /";
        word("X1SPACE", row.words[0]);
        word("Y1SPACE", row.words[1]);
        word("X2SPACE", row.words[2]);
        word("Y2SPACE", row.words[3]);
    }
    out += ';';
    return out;
}

std::string toText(const TemplateTree& tree) { return toText(tree.define); }

std::string toText(const Statement& statement) {
    std::string out;
    writeStatement(out, statement);
    return out;
}

std::string toText(const Value& value) {
    std::string out;
    writeValue(out, value);
    return out;
}

std::string toText(const Expr& expr) {
    std::string out;
    // A least precedence of 0 is below that of any operator, so the whole expression gets no outer
    // parentheses.
    writeExpr(out, expr, 0);
    return out;
}

}  // namespace minihost::tmpl
