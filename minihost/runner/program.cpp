/*
 * Turns program text into steps and directives in two passes: a splitter cuts the whole text into
 * statements of tokens with their source positions, then a reader walks those statements, checks
 * the runner's own and copies the source range of a PROC step out as its text. A directive met
 * between steps waits for the next PROC, while one met inside a step joins that step. A mistake in
 * either pass is thrown as a Failure and becomes the error of an otherwise empty result. Both
 * passes hold views into the adjusted copy made in readProgram, so that copy has to outlive them.
 */
#include "minihost/runner/program.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>
#include <utility>

#include "minihost/runner/options.h"
#include "minihost/supervisor/files.h"
#include "minihost/support/text_util.h"
#include "zor/spelling.h"

namespace minihost::runner {
namespace {

// Carries a mistake out of the nested readers in one jump. It does not derive from std::exception,
// so a handler for that type would not catch it.
struct Failure {
    int line;
    std::string reason;
    int column = 0;
};

// For a mistake of a whole statement: the column stays 0, which ProgramError defines as the whole
// line.
[[noreturn]] void fail(int line, std::string reason) { throw Failure{line, std::move(reason)}; }

// The longest name of a library, procedure or option.
constexpr size_t kMaxNameLength = 32;

// The size test comes first, so text[0] exists when it is read. The casts matter because the
// character tests are undefined for a negative char. A caller that passes SIZE_MAX asks whether
// the length is the one thing wrong with a name.
bool isName(std::string_view text, size_t longest = kMaxNameLength) {
    if (text.empty() || text.size() > longest) return false;
    if (!(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// ---------------------------------------------------------------------------------------------
// Statement splitting
// ---------------------------------------------------------------------------------------------

struct Token {
    // An '=' inside quotes is part of a Quoted token, so Equals stands for a bare '=' and quoted
    // text cannot be taken for option syntax.
    enum Type { Word, Quoted, Equals } type;
    std::string text;  // Quoted: without the quotes, doubled quotes made single
    int line;
    size_t offset;     // first character in the program
    size_t end;        // one past the last character
    int column = 0;    // of the first character in its line, from 1
    std::string written;  // Quoted: as written, with its quotes
};

// A mistake at a word of a statement: its line and column.
[[noreturn]] void fail(const Token& at, std::string reason) { throw Failure{at.line, std::move(reason), at.column}; }

// A lone ';' gives a statement with no tokens that is not a comment either, so code must test
// tokens before it looks at the first one.
struct Statement {
    size_t begin = 0;  // first character (the '*' of a comment statement)
    size_t end = 0;    // one past the ';'
    int line = 0;
    bool comment = false;
    std::vector<Token> tokens;
};

// A one-pass cursor whose i_, line_ and lineStart_ have to agree. A move that may cross a line
// feed goes through advanceTo; the bare ++i_ steps are for characters known not to be one.
class Splitter {
public:
    explicit Splitter(std::string_view text) : s_(text) {}

    std::vector<Statement> split() {
        std::vector<Statement> out;
        for (;;) {
            skipBlanksAndComments();
            if (i_ >= s_.size()) break;
            Statement st;
            st.begin = i_;
            st.line = line_;
            // The star counts only as the first character of a statement; further on it is part of
            // a word, as in a*b.
            if (s_[i_] == '*') {
                // A comment statement runs to the next semicolon; quotes in it mean nothing.
                const size_t semi = s_.find(';', i_);
                if (semi == std::string_view::npos) fail(st.line, "comment statement not ended by ';'");
                advanceTo(semi + 1);
                st.end = i_;
                st.comment = true;
                out.push_back(std::move(st));
                continue;
            }
            for (;;) {
                skipBlanksAndComments();
                // A final RUN without its semicolon ends up here. The line named is the one the
                // statement starts on, not the end of the text.
                if (i_ >= s_.size()) fail(st.line, "statement not ended by ';'");
                const char c = s_[i_];
                if (c == ';') {
                    ++i_;
                    break;
                }
                if (c == '\'' || c == '"') {
                    st.tokens.push_back(quoted(c));
                } else if (c == '=') {
                    // NAME=VALUE gives the same three tokens with or without blanks around the
                    // '=', so the readers look ahead by token and not by character.
                    st.tokens.push_back(Token{Token::Equals, "=", line_, i_, i_ + 1, column(i_), {}});
                    ++i_;
                } else {
                    // word() takes at least one character here, since everything it stops at has
                    // been handled above; without that this loop would not end.
                    st.tokens.push_back(word());
                }
            }
            st.end = i_;
            out.push_back(std::move(st));
        }
        return out;
    }

private:
    // Moves forward only: a target at or before i_ changes nothing. Line feeds passed on the way
    // are counted, including those inside comments and quoted texts.
    void advanceTo(size_t to) {
        for (; i_ < to; ++i_)
            if (s_[i_] == '\n') ++line_, lineStart_ = i_ + 1;
    }

    // Counts bytes, and is right only for an offset on the line that line_ stands for, so a column
    // has to be taken before the cursor moves on to another line.
    int column(size_t offset) const { return static_cast<int>(offset - lineStart_) + 1; }

    void skipBlanksAndComments() {
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (std::isspace(static_cast<unsigned char>(c))) {
                advanceTo(i_ + 1);
            } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
                const size_t close = s_.find("*/", i_ + 2);
                if (close == std::string_view::npos)
                    throw Failure{line_, "comment '/*' not closed by '*/': it runs to the end of the program", column(i_)};
                advanceTo(close + 2);
            } else {
                break;
            }
        }
    }

    // Scans with its own index j and moves i_ at the end, so an error still knows the line where
    // the text opened. 'It''s' gives the text It's, with written keeping both inner quotes.
    Token quoted(char quote) {
        Token t{Token::Quoted, {}, line_, i_, 0, column(i_), {}};
        size_t j = i_ + 1;
        for (;;) {
            if (j >= s_.size()) notClosed(t, quote);
            if (s_[j] == quote) {
                // A quote followed by a second one is a character of the text. In '''' the middle
                // pair gives one quote and the last closes it; '' before anything else is an empty
                // text.
                if (j + 1 < s_.size() && s_[j + 1] == quote) {
                    t.text += quote;
                    j += 2;
                    continue;
                }
                break;
            }
            t.text += s_[j++];
        }
        const bool spansLines = t.text.find('\n') != std::string::npos;
        // After one missing quote the later quotes pair up wrongly, so the earliest text that
        // crosses a line is the best suspect. It is kept even though it did close, in case the
        // program later ends inside a text.
        if (spansLines && !firstSpanning_) firstSpanning_ = QuotedText{t.line, t.column, quote, t.text, {}};
        // A quote that ends a text right before a letter ('Don't) is most likely an apostrophe.
        if (!spansLines && j + 1 < s_.size() && std::isalpha(static_cast<unsigned char>(s_[j + 1]))) {
            // Takes the rest of the word after the closing quote for the hint: 'Don't is stored as
            // the text Don with t after it, at the column of the second quote.
            size_t k = j + 1;
            while (k < s_.size() && std::isalnum(static_cast<unsigned char>(s_[k]))) ++k;
            apostrophes_.push_back(QuotedText{t.line, column(j), quote, t.text, std::string(s_.substr(j + 1, k - j - 1))});
        }
        advanceTo(j + 1);
        t.end = i_;
        t.written = std::string(s_.substr(t.offset, t.end - t.offset));
        return t;
    }

    // A quoted text that runs to the end of the program. The quote that went wrong opened the
    // first text running past the end of its line (texts seldom do), or this one: the mistake is
    // named there, with the apostrophe that most likely closed a text before it.
    [[noreturn]] void notClosed(const Token& t, char quote) const {
        const QuotedText opened = firstSpanning_ ? *firstSpanning_ : QuotedText{t.line, t.column, quote, t.text, {}};
        std::string reason = std::string("string not closed by ") + opened.quote;
        if (firstSpanning_ && opened.line != t.line)
            reason += " on its line: the text it opens runs on to line " + std::to_string(t.line) +
                      ", and the program ends inside a text quoted there";
        else
            reason += ": it runs to the end of the program";
        // The entries are in source order and the loop keeps overwriting, so the nearest candidate
        // before the opening quote, on its line and of its kind, wins.
        const QuotedText* apostrophe = nullptr;
        for (const QuotedText& a : apostrophes_)
            if (a.line == opened.line && a.column < opened.column && a.quote == opened.quote) apostrophe = &a;
        const std::string q(1, opened.quote), other = opened.quote == '\'' ? "\"" : "'";
        // In TITLE 'Don't panic'; the last quote opens the text that is not closed, and the stored
        // pair Don and t produces the advice to write 'Don''t ...' or to use the other quote.
        if (apostrophe) {
            reason += ". The " + q + " that ends " + q + apostrophe->text + q + " before " + apostrophe->after +
                      " is most likely an apostrophe: inside a quoted text it is written twice (" + q + apostrophe->text + q +
                      q + apostrophe->after + " ..." + q + "), or the text is quoted with " + other + " (" + other +
                      apostrophe->text + q + apostrophe->after + " ..." + other + ")";
        } else if (opened.quote == '\'') {
            reason += ". An apostrophe inside a quoted text is written twice ('It''s'), or the text is quoted with \" (\"It's\")";
        }
        throw Failure{opened.line, reason, opened.column};
    }

    Token word() {
        Token t{Token::Word, {}, line_, i_, 0, column(i_), {}};
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (std::isspace(static_cast<unsigned char>(c)) || c == '\'' || c == '"' || c == '=' || c == ';') break;
            if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') break;
            ++i_;
        }
        t.text = std::string(s_.substr(t.offset, i_ - t.offset));
        t.end = i_;
        return t;
    }

    // A quoted text as the splitter met it: where it (or its closing quote) stands, its quote,
    // its text and the word after it.
    struct QuotedText {
        int line = 0, column = 0;
        char quote = 0;
        std::string text;
        std::string after;
    };

    std::string_view s_;
    size_t i_ = 0;
    int line_ = 1;
    size_t lineStart_ = 0;  // offset of the first character of line_
    std::optional<QuotedText> firstSpanning_;  // the first text that runs past its line's end
    std::vector<QuotedText> apostrophes_;      // texts ended right before a letter, at that quote
};

// ---------------------------------------------------------------------------------------------
// The runner's own statements
// ---------------------------------------------------------------------------------------------

// A reason, and a hint after it as a sentence of its own when there is one.
std::string withHint(std::string reason, const std::string& hint) {
    // No blank is added after the full stop, so a hint has to bring its own, as the one built in
    // readTitle does.
    return hint.empty() ? reason : reason + "." + hint;
}

// The statements the runner reads itself, and those that end a step: what a misspelt word
// outside a step is compared with.
constexpr std::string_view kOwnStatements[] = {"PROC", "RUN", "QUIT", "OPTIONS", "LIBNAME", "TITLE", "FOOTNOTE"};

// "TITLE", "TITLE3", "FOOTNOTE10" -> (footnote, number); nullopt for any other word.
std::optional<std::pair<bool, std::string>> titleKeyword(const std::string& word) {
    // Expects the word in upper case. The digits are returned as text with no range check, which
    // is left to readTitle; an empty text means that no number was written. TITLES leaves an S
    // behind and so is not a title.
    for (const char* key : {"TITLE", "FOOTNOTE"}) {
        const std::string k = key;
        if (word.compare(0, k.size(), k) != 0) continue;
        const std::string rest = word.substr(k.size());
        if (!std::all_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        return std::make_pair(k == "FOOTNOTE", rest);
    }
    return std::nullopt;
}

// Stops at the first unusable item, so a returned statement holds only items that applyOption
// accepted, in source order. The scratch settings build up over the items of this one statement
// and are then dropped.
OptionsStatement readOptions(const Statement& st) {
    OptionsStatement out;
    out.line = st.line;
    RunOptions check;  // items are checked on scratch settings; the runner applies them later
    const auto& t = st.tokens;
    for (size_t k = 1; k < t.size(); ++k) {
        if (t[k].type != Token::Word || !isName(t[k].text))
            fail(t[k], "OPTIONS item expected, found '" + t[k].text + "'");
        OptionItem item;
        const Token& name = t[k];
        item.name = support::upperCase(name.text);
        item.line = name.line;
        if (k + 1 < t.size() && t[k + 1].type == Token::Equals) {
            // Refuses both a name with nothing after its '=' and NAME==, where the second '='
            // would otherwise be stored as the value.
            if (k + 2 >= t.size() || t[k + 2].type == Token::Equals)
                fail(name, "OPTIONS item " + item.name + "= has no value");
            item.value = t[k + 2].text;
            // Tells NAME='' from a bare NAME, since the value is empty in both.
            item.hasValue = true;
            // Leaves k on the value; the loop's own step then moves to the next item.
            k += 2;
        }
        if (auto error = applyOption(check, item)) fail(name, "OPTIONS: " + *error);
        out.items.push_back(std::move(item));
    }
    return out;
}

// A number with an optional unit: "12", "12pt", "1.5cm"; a unit may also be the next word.
void readMeasure(const std::vector<Token>& t, size_t& k, const std::string& option, char kind,
                 std::vector<TitlePart>& parts) {
    const Token& v = t[k];
    if (v.type != Token::Word) fail(v, option + "= takes a number with an optional unit");
    const char* first = v.text.data();
    const char* last = first + v.text.size();
    double number = 0;
    // Parsing stops at the first character that is not part of the number: 1.5cm gives 1.5 with
    // ptr at cm, and the rest becomes the unit.
    auto [ptr, ec] = std::from_chars(first, last, number);
    // from_chars also accepts inf and nan, which the isfinite test turns away.
    if (ec != std::errc() || !std::isfinite(number) || number < 0)
        fail(v, option + "= takes a number of 0 or more, not '" + v.text + "'");
    std::string unit = support::upperCase(std::string_view(ptr, static_cast<size_t>(last - ptr)));
    auto unitLetter = [](const std::string& u) -> char {
        if (u == "PT") return 'T';
        if (u == "CM") return 'C';
        if (u == "IN") return 'I';
        if (u == "PCT") return 'P';
        return 0;
    };
    // A following word is taken only when it is a known unit and has no '=' after it, since then
    // it would stand as an option name. HEIGHT=12 PT takes PT, while HEIGHT=12 BOLD leaves BOLD to
    // readTitle.
    if (unit.empty() && k + 1 < t.size() && t[k + 1].type == Token::Word && unitLetter(support::upperCase(t[k + 1].text)) != 0 &&
        !(k + 2 < t.size() && t[k + 2].type == Token::Equals)) {
        unit = support::upperCase(t[k + 1].text);
        // Moves the caller's index onto the unit, so that readTitle does not read it again as an
        // option.
        ++k;
    }
    TitlePart part;
    part.kind = kind;
    part.number = number;
    parts.push_back(part);
    if (!unit.empty()) {
        const char letter = unitLetter(unit);
        if (letter == 0) fail(v, option + "= unit must be PT, CM, IN or PCT, not '" + unit + "'");
        TitlePart u;
        u.kind = 'I';
        u.letter = letter;
        parts.push_back(u);
    }
}

// Builds the parts in source order and keeps repeated options as separate parts. With no digits
// the number stays at its default of 1.
TitleStatement readTitle(const Statement& st, bool footnote, const std::string& digits) {
    TitleStatement out;
    out.footnote = footnote;
    out.line = st.line;
    const std::string keyword = footnote ? "FOOTNOTE" : "TITLE";
    if (!digits.empty()) {
        int n = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (ec != std::errc() || ptr != digits.data() + digits.size() || n < 1 || n > 10)
            fail(st.line, keyword + " line number must be 1 to 10, not " + digits);
        out.number = n;
    }
    const auto& t = st.tokens;
    for (size_t k = 1; k < t.size(); ++k) {
        if (t[k].type == Token::Quoted) {
            TitlePart part;
            part.kind = 'T';
            part.text = t[k].text;
            part.line = t[k].line;
            part.column = t[k].column;
            part.written = t[k].written;
            out.parts.push_back(std::move(part));
            continue;
        }
        if (t[k].type == Token::Equals) fail(t[k], keyword + ": '=' without an option name");
        const std::string name = support::upperCase(t[k].text);
        // These two take no value: in BOLD=1 the '=' is met on the next round and refused as
        // having no option name.
        if (name == "BOLD" || name == "ITALIC") {
            TitlePart part;
            // Kind P means italic; the P of a percentage is the letter of a part of kind I, so the
            // two do not clash.
            part.kind = name == "BOLD" ? 'E' : 'P';
            out.parts.push_back(part);
            continue;
        }
        static const char* const kValued[] = {"COLOR", "BCOLOR", "FONT", "HEIGHT", "JUSTIFY", "BOX", "LSPACE", "BSPACE"};
        const bool known = std::any_of(std::begin(kValued), std::end(kValued), [&](const char* n) { return name == n; });
        if (!known) {
            std::vector<std::string_view> options{std::begin(kValued), std::end(kValued)};
            options.insert(options.end(), {"BOLD", "ITALIC"});
            std::string hint = zor::spelling::didYouMean(name, options);
            // A short form (J=, H=) names the one option it begins.
            if (hint.empty() && k + 1 < t.size() && t[k + 1].type == Token::Equals) {
                // J begins only JUSTIFY and H only HEIGHT, so these get a hint. B begins BCOLOR,
                // BOX, BSPACE and BOLD, and with more than one candidate nothing is suggested.
                std::vector<std::string_view> begun;
                for (std::string_view option : options)
                    if (option.substr(0, name.size()) == name) begun.push_back(option);
                if (begun.size() == 1) hint = " Did you mean " + std::string(begun[0]) + "=?";
            }
            fail(t[k], withHint(keyword + ": unknown option '" + t[k].text + "' (texts are quoted)", hint));
        }
        if (k + 1 >= t.size() || t[k + 1].type != Token::Equals) fail(t[k], keyword + ": " + name + " needs '='");
        if (k + 2 >= t.size() || t[k + 2].type == Token::Equals)
            fail(t[k], keyword + ": " + name + "= has no value");
        k += 2;
        const Token& v = t[k];
        TitlePart part;
        if (name == "COLOR" || name == "BCOLOR") {
            // A colour may be a plain or a quoted word; only its length and the lack of blanks are
            // checked, not whether such a colour exists.
            if (v.text.empty() || v.text.size() > 16 ||
                std::any_of(v.text.begin(), v.text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }))
                fail(v, keyword + ": " + name + "= takes a colour name of 1 to 16 characters, not '" + v.text + "'");
            part.kind = name == "COLOR" ? 'C' : 'O';
            part.text = v.text;
        } else if (name == "FONT") {
            if (v.text.empty()) fail(v, keyword + ": FONT= takes a font name");
            part.kind = 'F';
            part.text = v.text;
        } else if (name == "JUSTIFY") {
            const std::string j = support::upperCase(v.text);
            if (v.type != Token::Word || (j != "LEFT" && j != "CENTER" && j != "RIGHT"))
                fail(v, keyword + ": JUSTIFY= takes LEFT, CENTER or RIGHT, not '" + v.text + "'");
            part.kind = 'J';
            // The check above leaves three possible words, so the first letter is L, C or R.
            part.letter = j[0];
        } else if (name == "BOX") {
            int32_t box = 0;
            auto [ptr, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), box);
            // The whole word must be used up, so 12x is refused, and a value past the int32_t
            // range fails through ec.
            if (v.type != Token::Word || ec != std::errc() || ptr != v.text.data() + v.text.size() || box < 0)
                fail(v, keyword + ": BOX= takes a whole number from 0 to 2147483647, not '" + v.text + "'");
            part.kind = 'B';
            part.box = box;
        } else {
            const char kind = name == "HEIGHT" ? 'H' : name == "LSPACE" ? 'S' : 'W';
            // Adds its one or two parts itself and may move k on to a unit, hence the continue
            // past the shared push_back below.
            readMeasure(t, k, name, kind, out.parts);
            continue;
        }
        out.parts.push_back(std::move(part));
    }
    return out;
}

// Fails at `line` when `name` would be a name but for its length: says how long it is and the
// most a name holds.
void failTooLong(const Token& name, int line, const std::string& what) {
    // Does nothing for a name that is wrong in some other way, so the caller's own check must
    // still follow.
    if (name.type == Token::Word && name.text.size() > kMaxNameLength && isName(name.text, SIZE_MAX))
        fail(line, what + " is " + std::to_string(name.text.size()) + " characters long; a name holds at most " +
                       std::to_string(kMaxNameLength));
}

LibnameStatement readLibname(const Statement& st, const std::filesystem::path& folder) {
    const auto& t = st.tokens;
    // Comes before the general name check, which would also refuse a long name but without saying
    // that its length is the reason.
    if (t.size() >= 2) failTooLong(t[1], st.line, "LIBNAME: the library name");
    if (t.size() < 2 || t[1].type != Token::Word || !isName(t[1].text))
        fail(st.line, "LIBNAME needs a library name");
    if (t.size() < 3 || t[2].type == Token::Equals || t[2].text.empty())
        fail(st.line, "LIBNAME " + t[1].text + " needs a folder");
    if (t.size() > 3) fail(t[3], "LIBNAME takes a name and one folder; found '" + t[3].text + "'");
    LibnameStatement out;
    out.name = support::upperCase(t[1].text);
    out.line = st.line;
    std::filesystem::path dir(t[2].text);
    out.folder = dir.is_relative() ? folder / dir : dir;
    std::error_code ec;
    // The folder has to exist when the program is read, before any step runs, so one that a step
    // would create is refused. With the error code, a path that cannot be examined counts as no
    // folder and does not throw.
    if (!std::filesystem::is_directory(out.folder, ec))
        fail(st.line, "LIBNAME " + out.name + ": " + files::notAFolder(out.folder));
    return out;
}

}  // namespace

SourcePosition TitlePart::positionOf(size_t at) const {
    SourcePosition where{line, column};
    if (written.empty()) return where;
    const char quote = written[0];
    // Past the opening quote, one character of the text for each written (a doubled quote is
    // one), lines counted as they end.
    size_t k = 1;
    where.column += 1;
    for (size_t n = 0; n < at && k < written.size(); ++n) {
        // Between the outer quotes a quote stands only in pairs, so meeting one means two written
        // characters for one of the text.
        const size_t step = written[k] == quote ? 2 : 1;
        for (size_t b = 0; b < step; ++b, ++k) {
            if (written[k] == '\n') {
                ++where.line;
                where.column = 1;
            } else {
                ++where.column;
            }
        }
    }
    return where;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Steps
// ---------------------------------------------------------------------------------------------

class Reader {
public:
    Reader(std::string_view text, const std::filesystem::path& folder) : s_(text), folder_(folder) {}

    Program read() {
        // The whole text is split before any statement is read, so a quote left open near the end
        // is reported ahead of a bad OPTIONS item at the top.
        const auto statements = Splitter(s_).split();
        for (const Statement& st : statements) {
            if (st.comment) {
                // Outside a step a comment needs no blanking, since its characters either are in
                // no step's text or stand before a PROC on the same line, which openStep blanks.
                if (open_) blanks_.emplace_back(st.begin, st.end);
                continue;
            }
            const std::string first =
                !st.tokens.empty() && st.tokens[0].type == Token::Word ? support::upperCase(st.tokens[0].text) : std::string();
            if (first == "PROC") {
                // A PROC also ends the step before it, so RUN between two steps may be left out.
                if (open_) closeStep(st.begin);
                openStep(st);
            } else if (first == "RUN" || first == "QUIT") {
                // RUN or QUIT with no step open is accepted and has no effect.
                if (open_) closeStep(st.begin);
            } else if (first == "OPTIONS") {
                directive(st, readOptions(st));
            } else if (first == "LIBNAME") {
                directive(st, readLibname(st, folder_));
            } else if (auto title = titleKeyword(first)) {
                directive(st, readTitle(st, title->first, title->second));
            } else if (!open_ && !st.tokens.empty()) {
                // Inside a step an unknown statement does not come here: it stays in the step's
                // text for the procedure's parser to judge. A lone ';' is let through in both
                // places.
                fail(st.tokens[0], withHint("statement '" + st.tokens[0].text + "' is not valid outside a PROC step",
                                            zor::spelling::didYouMean(st.tokens[0].text, kOwnStatements)));
            }
        }
        if (open_) closeStep(s_.size());
        // Has to follow the closing of the last step. Directives written inside that step are
        // already in its own list, so what is left here came after a RUN or QUIT, or the program
        // has no steps.
        program_.trailing = std::move(pending_);
        return std::move(program_);
    }

private:
    template <class T>
    void directive(const Statement& st, T statement) {
        // A TITLE written after PROC but before RUN joins the step it stands in, and so takes
        // effect before that step and not after it.
        auto& list = open_ ? step_.before : pending_;
        list.emplace_back(std::in_place_type<T>, std::move(statement));
        // The range is blanked when the step closes, so the procedure's parser does not meet a
        // statement it does not know.
        if (open_) blanks_.emplace_back(st.begin, st.end);
    }

    void openStep(const Statement& st) {
        if (st.tokens.size() >= 2) failTooLong(st.tokens[1], st.line, "PROC: the procedure name");
        if (st.tokens.size() < 2 || st.tokens[1].type != Token::Word || !isName(st.tokens[1].text))
            fail(st.tokens[0], "PROC needs a procedure name");
        step_ = Step{};
        step_.procedure = support::upperCase(st.tokens[1].text);
        step_.line = st.line;
        step_.firstLine = st.line;
        step_.before = std::move(pending_);
        // A moved-from vector has no guaranteed content; clearing it keeps these directives from
        // being attached to a later step as well.
        pending_.clear();
        // At offset 0 the subtraction would wrap round and the search would cover the whole text,
        // finding a later line feed.
        const size_t newline = st.begin == 0 ? std::string_view::npos : s_.rfind('\n', st.begin - 1);
        lineStart_ = newline == std::string_view::npos ? 0 : newline + 1;
        step_.column = static_cast<int>(st.tokens[0].offset - lineStart_) + 1;
        blanks_.clear();
        // Blanks all that precedes PROC on its line, including the end of an earlier step. For
        // "run; proc a x=1;" the text becomes eleven blanks and then " x=1;", so x keeps its
        // column.
        blanks_.emplace_back(lineStart_, st.tokens[1].end);
        open_ = true;
    }

    // Cuts the source from the start of the PROC line up to end, which is the offset of the
    // closing statement or the size of the text.
    void closeStep(size_t end) {
        std::string text(s_.substr(lineStart_, end - lineStart_));
        for (auto [from, to] : blanks_) {
            // Ranges are offsets in the program while text starts at lineStart_; clamping to both
            // ends keeps the index below inside the copy.
            from = std::max(from, lineStart_);
            to = std::min(to, end);
            for (size_t k = from; k < to; ++k)
                if (text[k - lineStart_] != '\n') text[k - lineStart_] = ' ';
        }
        step_.text = std::move(text);
        program_.steps.push_back(std::move(step_));
        open_ = false;
    }

    std::string_view s_;
    std::filesystem::path folder_;
    Program program_;
    std::vector<Directive> pending_;
    Step step_;
    bool open_ = false;
    size_t lineStart_ = 0;
    std::vector<std::pair<size_t, size_t>> blanks_;
};

}  // namespace

// Turns a Failure into the result's error; other exceptions, such as std::bad_alloc, pass on to
// the caller.
ReadResult readProgram(std::string_view text, const std::filesystem::path& folder) {
    ReadResult result;
    try {
        // A byte-order mark an editor put at the start is not part of the first statement. A
        // carriage return alone ends a line as a line feed does (files of old editors): it is
        // read as one, so that lines are counted alike whatever ends them.
        std::string lines(files::withoutByteOrderMarks(text));
        // One character replaces one, so no offset shifts. In a CR LF pair the CR stays and is
        // skipped as a blank, which keeps the pair from counting as two lines.
        for (size_t k = 0; k < lines.size(); ++k)
            if (lines[k] == '\r' && (k + 1 == lines.size() || lines[k + 1] != '\n')) lines[k] = '\n';
        result.program = Reader(lines, folder).read();
    } catch (const Failure& f) {
        // An error comes with no steps at all, so a caller cannot run the part of a program that
        // stood before the mistake.
        result.program = Program{};
        result.error = ProgramError{f.line, f.reason, f.column};
    }
    return result;
}

}  // namespace minihost::runner
