#include "minihost/output/left_out_notes.h"

#include <algorithm>
#include <cctype>

#include "minihost/output/template/vocabulary.h"
#include "minihost/supervisor/host.h"

namespace minihost::output {

namespace {

// Letters and digits of a name or value, upper case.
std::string letters(std::string_view s) {
    std::string out;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The words of a value as written in the template: runs of letters, digits and dots.
std::vector<std::string> words(std::string_view value) {
    std::vector<std::string> out;
    std::string word;
    for (char c : value) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_') {
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            out.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// The length of the longest common subsequence of two names.
std::size_t commonLength(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
    for (char ca : a) {
        for (std::size_t j = 0; j < b.size(); ++j) next[j + 1] = ca == b[j] ? row[j] + 1 : std::max(row[j + 1], next[j]);
        std::swap(row, next);
    }
    return row[b.size()];
}

// How well the user's option `u` names the template option `name` (0: not at all). The same
// name, or one holding the other (LABELLOC in CURVELABELLOCATION), names it; a name sharing
// most letters with it in order names it when the values agree too (VALUESROTATE=VERTICAL for
// TICKVALUEROTATION=Vertical). `value`: the template value's words (none for a list that
// holds the option).
double nameScore(const parser::UserOption& u, const std::string& name, const std::vector<std::string>* value) {
    const std::string a = letters(u.name), b = letters(name);
    if (a.empty() || b.empty()) return 0;
    if (a == b) return 100;
    bool valueAgrees = false;
    if (value)
        for (const std::string& w : *value)
            if (std::find(u.values.begin(), u.values.end(), w) != u.values.end()) valueAgrees = true;
    // A word alone that the template writes as the value it stands for (PROPORTIONAL for
    // relativeScaleType=proportional).
    if (value && !u.assigned && std::find(value->begin(), value->end(), a) != value->end()) return 50;
    const double cover = static_cast<double>(commonLength(a, b)) / static_cast<double>(a.size());
    // A look (TITLEATTRS) is not the thing it is the look of (TITLE).
    const auto looks = [](const std::string& n) { return n.size() > 5 && n.compare(n.size() - 5, 5, "ATTRS") == 0; };
    const bool holds = (b.find(a) != std::string::npos || a.find(b) != std::string::npos) && looks(a) == looks(b);
    const double shorter = static_cast<double>(std::min(a.size(), b.size())) / static_cast<double>(std::max(a.size(), b.size()));
    if (holds && (shorter >= 0.5 || valueAgrees)) return 60 + (valueAgrees ? 20 : 0) + cover * 10;
    if (valueAgrees && cover >= 0.6) return 40 + cover * 10;
    // A word alone (NOZEROBARS) switching a template option on or off (displayZeroLengthBar=false).
    const bool onOff = value && value->size() == 1 && (value->front() == "TRUE" || value->front() == "FALSE");
    if (!u.assigned && onOff && cover >= 0.55) return 30 + cover * 10;
    return 0;
}

std::string shownName(const parser::UserOption& u) { return u.assigned ? u.name + "=" : u.name; }

}  // namespace

const parser::UserOption* askedBy(const parser::UserStatement& user, const std::vector<std::string>& path,
                                  const std::string& value, std::string& shown, std::size_t whole) {
    if (path.empty()) return nullptr;
    const std::vector<std::string> valueWords = words(value);
    const parser::UserOption* best = nullptr;
    double bestScore = 0;
    bool byList = false;
    std::size_t listAt = 0;
    for (const parser::UserOption& u : user.options) {
        // A list that holds the option (LABELATTRS= for its WEIGHT=), the nearest first, else
        // the option itself; a name the user gave twice names the last.
        double score = 0;
        bool list = false;
        std::size_t at = 0;
        for (std::size_t k = path.size() - 1; score == 0 && k-- > 0;) {
            score = nameScore(u, path[k], nullptr) * 0.9;
            list = score > 0;
            at = k;
        }
        if (score == 0) score = nameScore(u, path.back(), &valueWords);
        if (score > 0 && score >= bestScore) {
            best = &u;
            bestScore = score;
            byList = list;
            listAt = at;
        }
    }
    // A text the user gave is asked for by the one option that gave it (TITLE='Totals' for
    // headerLabel="Totals"); a list of attributes by the one list of attributes of the
    // statement that names the member (TITLEATTRS=(COLOR=RED) for HEADERLABELATTRS=(COLOR=)).
    if (!best && value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) {
        std::string text;
        for (char c : value.substr(1, value.size() - 2)) text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const parser::UserOption* only = nullptr;
        int count = 0;
        for (const parser::UserOption& u : user.options)
            if (u.values.size() == 1 && u.values.front() == text) {
                only = &u;
                ++count;
            }
        if (count == 1) best = only;
    }
    const auto endsWithAttrs = [](const std::string& n) { return n.size() > 5 && n.compare(n.size() - 5, 5, "ATTRS") == 0; };
    if (!best && path.size() >= 2) {
        for (std::size_t k = path.size() - 1; !best && k-- > 0;) {
            if (!endsWithAttrs(letters(path[k]))) continue;
            const parser::UserOption* only = nullptr;
            int count = 0;
            for (const parser::UserOption& u : user.options)
                if (endsWithAttrs(u.name) &&
                    (u.inner.empty() || std::find(u.inner.begin(), u.inner.end(), path.back()) != u.inner.end())) {
                    only = &u;
                    ++count;
                }
            if (count == 1) {
                best = only;
                byList = true;
                listAt = k;
            }
        }
    }
    // A list of the parts a plot displays (Display=(Fill Outline)) is asked for by the words
    // that switch those parts on or off (FILL, NOOUTLINE, MARKERS ...).
    const std::string leaf = letters(path.back());
    if (!best && leaf.size() >= 7 && leaf.compare(leaf.size() - 7, 7, "DISPLAY") == 0) {
        static const char* const kParts[] = {"FILL", "OUTLINE", "FILLPATTERN", "MARKERS", "CAPS", "MEAN", "MEDIAN",
                                             "CONNECT", "NOTCHES", "OUTLIERS", "LINE", "LABEL", "TICKS", "VALUES",
                                             "BACKFILL"};
        for (const parser::UserOption& u : user.options) {
            if (u.assigned) continue;
            const std::string part = u.name.rfind("NO", 0) == 0 ? u.name.substr(2) : u.name;
            if (std::any_of(std::begin(kParts), std::end(kParts), [&](const char* p) { return part == p; }) ||
                std::find(valueWords.begin(), valueWords.end(), part) != valueWords.end()) {
                best = &u;
                break;
            }
        }
    }
    if (!best) return nullptr;
    shown = shownName(*best);
    // A member of a list left out whole names the list.
    if (byList && listAt >= whole) return best;
    if (byList) {
        const std::string inner = path.back();
        if (std::find(best->inner.begin(), best->inner.end(), inner) != best->inner.end())
            shown = best->name + "=(" + inner + "=)";
    }
    return best;
}

SourcePosition userStatementAt(const objects::TextOrigins& origins, std::size_t at) {
    const parser::UserStatement* user = origins.empty() ? nullptr : parser::userStatement(objects::originAt(origins, at));
    return user ? user->at : SourcePosition{};
}

SourcePosition userOptionAt(const objects::TextOrigins& origins, std::size_t at, const std::string& value) {
    const parser::UserStatement* user = origins.empty() ? nullptr : parser::userStatement(objects::originAt(origins, at));
    if (!user) return SourcePosition{};
    if (auto given = parser::optionGivingValue(*user, value)) return *given;
    return user->at;
}

std::string userKeyword(const objects::TextOrigins& origins, std::size_t at, const std::string& written) {
    const parser::UserStatement* user = origins.empty() ? nullptr : parser::userStatement(objects::originAt(origins, at));
    // What the procedure writes on its own (an automatic legend) it ascribes to the PROC
    // statement, which did not write that statement: it keeps the template's name.
    if (!user || user->keyword.rfind("PROC ", 0) == 0) return written;
    return user->keyword;
}

void noteLeftOut(const draw::Figure& figure, const objects::TextOrigins& origins, std::set<std::string>& reported,
                 std::vector<OutputStep::OptionLeftOut>* stepLeftOut, std::set<std::string>* stepTaken,
                 std::vector<OutputStep::StatementLeftOut>* stepStatements, std::set<std::string>* stepListed,
                 std::set<std::string>* stepStatementsTaken) {
    auto once = [&](const std::string& key) { return reported.insert(key).second; };
    const auto key = [](const parser::UserStatement& user, const std::string& shown) {
        return user.keyword + " " + std::to_string(user.at.line) + ":" + std::to_string(user.at.column) + " " + shown;
    };
    // The user's options the drawing takes through one of the template options they asked for.
    std::set<std::string> taken;
    std::set<std::size_t> leftOut;  // an option read only to be found not drawn is not taken
    for (const draw::Figure::OptionLeftOut& o : figure.optionsLeftOut) leftOut.insert(o.at);
    if (!origins.empty())
        for (const draw::Figure::OptionLeftOut& o : figure.optionsTaken)
            if (const parser::UserStatement* user = parser::userStatement(objects::originAt(origins, o.at));
                user && !leftOut.count(o.at)) {
                std::string shown;
                if (const parser::UserOption* asked = askedBy(*user, o.path, o.value, shown, o.whole)) {
                    taken.insert(key(*user, shown));
                    taken.insert(key(*user, "(whole) " + asked->name));
                }
            }
    if (stepTaken) stepTaken->insert(taken.begin(), taken.end());
    for (const draw::Figure::OptionLeftOut& o : figure.optionsLeftOut) {
        const std::string templateName =
            draw::optionPathText(o.whole < o.path.size() ? std::vector<std::string>(o.path.begin(), o.path.begin() + static_cast<std::ptrdiff_t>(o.whole) + 1) : o.path);
        if (origins.empty()) {
            if (once(o.statement + " " + templateName)) logMessage(msg::m990_60, {templateName, o.statement});
            continue;
        }
        const parser::UserStatement* user = parser::userStatement(objects::originAt(origins, o.at));
        if (!user) continue;  // written by the procedure outside any statement
        // Drawing statements come from the annotation data set, not from options of a
        // statement: named as the template names them, at the statement that read the data set.
        const tmpl::KeywordInfo* info = tmpl::findKeyword(o.statement);
        if (info && info->cls == tmpl::StatementClass::Draw) {
            if (once(o.statement + " " + templateName))
                logMessageAt(user->at, msg::m990_60, {templateName, o.statement});
            continue;
        }
        std::string shown;
        const parser::UserOption* asked = askedBy(*user, o.path, o.value, shown, o.whole);
        if (!asked) continue;  // the procedure's own option
        // Drawn where else it asked (the whole option, or a part of it the whole holds).
        const bool whole = shown.find('(') == std::string::npos;
        if (taken.count(key(*user, shown)) || (whole && taken.count(key(*user, "(whole) " + asked->name)))) continue;
        if (stepLeftOut) {
            stepLeftOut->push_back({key(*user, shown), whole ? key(*user, "(whole) " + asked->name) : std::string(),
                                    user->at.line, user->at.column, shown, user->keyword});
            continue;
        }
        if (once(key(*user, shown))) logMessageAt(user->at, msg::m990_60, {shown, user->keyword});
    }
    // A statement is named as the user wrote it; drawing statements of an annotation data set,
    // which no statement wrote, as the template names them.
    for (const draw::Figure::StatementLeftOut& s : figure.statementsLeftOut) {
        const tmpl::KeywordInfo* info = tmpl::findKeyword(s.statement);
        const bool drawing = info && info->cls == tmpl::StatementClass::Draw;
        const std::string shown = drawing ? s.statement : userKeyword(origins, s.at, s.statement);
        const std::string named = shown + ": " + s.why;
        if (stepStatements && stepListed) {
            if (stepListed->insert(named).second) {
                const SourcePosition at = userStatementAt(origins, s.at);
                stepStatements->push_back({named, at.line, at.column, shown, s.why});
            }
            continue;
        }
        if (once(named)) logMessageAt(userStatementAt(origins, s.at), msg::m990_61, {shown, s.why});
    }
    if (stepStatementsTaken)
        for (const draw::Figure::StatementLeftOut& s : figure.statementsOnSecondAxis) {
            const tmpl::KeywordInfo* info = tmpl::findKeyword(s.statement);
            const bool drawing = info && info->cls == tmpl::StatementClass::Draw;
            stepStatementsTaken->insert((drawing ? s.statement : userKeyword(origins, s.at, s.statement)) + ": " + s.why);
        }
    // The plot a note is about, once per plot: the user's statement that wrote it (a REG writes
    // its scatter, its fit and its bands as statements of their own, one plot to the user), else
    // the template statement itself.
    const auto plotKey = [&](const char* message, std::size_t at) {
        const parser::UserStatement* user = origins.empty() ? nullptr : parser::userStatement(objects::originAt(origins, at));
        if (!user || user->keyword.rfind("PROC ", 0) == 0) return std::string(message) + " at " + std::to_string(at);
        return std::string(message) + " " + std::to_string(user->at.line) + ":" + std::to_string(user->at.column);
    };
    // Bars at or below zero on a log axis: named once per plot, as the user's statement.
    for (const draw::Figure::StatementLeftOut& b : figure.barsOffLogAxis)
        if (once(plotKey("990/145", b.at)))
            logMessageAt(userStatementAt(origins, b.at), msg::m990_145, {userKeyword(origins, b.at, b.statement)});
    // Other marks at or below zero on a log axis, left out: named once per plot.
    for (const draw::Figure::StatementLeftOut& b : figure.marksOffLogAxis)
        if (once(plotKey("990/190", b.at)))
            logMessageAt(userStatementAt(origins, b.at), msg::m990_190, {userKeyword(origins, b.at, b.statement)});
    // Values at or below zero drawn at the lower end of a log axis: named once per plot.
    for (const draw::Figure::StatementLeftOut& b : figure.valuesAtLogStart)
        if (once(plotKey("990/151", b.at)))
            logMessageAt(userStatementAt(origins, b.at), msg::m990_151, {userKeyword(origins, b.at, b.statement)});
    // Labels of the data left out for want of room: named once per plot, as the user's statement.
    for (const draw::Figure::LabelLeftOut& l : figure.labelsLeftOut)
        if (l.at && once(plotKey("990/73", *l.at)))
            logMessageAt(userStatementAt(origins, *l.at), msg::m990_73, {"plot " + userKeyword(origins, *l.at, l.statement)});
}

}  // namespace minihost::output
