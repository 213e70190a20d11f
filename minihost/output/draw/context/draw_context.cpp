/*
 * Answers a plot's questions about its template options and its data table: what number, word or
 * column an option stands for, what a cell's key, shown text or axis place is, and which look an
 * attribute map gives a value. Two preparatory passes fill the state that the lookups read:
 * indexStatements records order, parents and the fits naming each band, and readAttrVars collects
 * the attribute variables. Cell reading goes through a few shared rules, so that missing values
 * and formatted levels are treated alike by keys, labels and axes. Text columns get an index that
 * is built on first use under a lock and then kept. At the end, a separate function fades finished
 * shapes by their transparency option.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <unordered_set>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/values/display_text.h"
#include "minihost/output/draw/base/parallel.h"
#include "minihost/output/draw/values/value_text.h"
#include "minihost/data/table.h"
#include "minihost/output/table/computed_names.h"
#include "minihost/support/text_util.h"

namespace minihost::output::draw {

// Rows of a text column indexed by one thread at least.
constexpr int64_t kRowsPerIndexPart = int64_t{1} << 16;

using tmpl::Keyword;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

std::string upperText(std::string_view s) { return support::upperCase(s); }

// ---------------------------------------------------------------- context

const DynamicValue* DrawContext::dynamic(std::string_view name) const {
    // Entries without a value are passed over, so a later empty one does not hide an earlier one
    // that is set.
    const DynamicValue* found = nullptr;
    for (const DynamicValue& d : dynamics_)
        if (d.hasValue() && tmpl::equalsIgnoreCase(d.name, name)) found = &d;  // the last wins
    return found;
}

// Gives no number for an unset dynamic or for any kind other than a number or a dynamic reference.
std::optional<double> DrawContext::number(const Value& v) const {
    if (v.kind == ValueKind::Number) return v.number;
    if (v.kind == ValueKind::Identifier && v.dynamicRef) {
        const DynamicValue* d = dynamic(v.text);
        if (!d) return std::nullopt;
        if (d->type != 66) return d->number;
        char* end = nullptr;
        const double n = std::strtod(d->text.c_str(), &end);
        // The whole text must parse: "12" gives 12, while "12px" stops at the p and gives nothing.
        if (!d->text.empty() && end && *end == '\0') return n;
    }
    return std::nullopt;
}

// A missing value counts as the option not being given, so callers need only one test.
std::optional<double> DrawContext::number(const Statement& s, std::string_view option) const {
    const Value* v = DrawingState::option(s, option);
    if (!v) return std::nullopt;
    auto n = number(*v);
    if (n && isMissing(*n)) return std::nullopt;
    return n;
}

// Resolves dynamics first, then takes a non-empty list by its first item. An absent option and an
// unset dynamic both come back as an empty text, so callers cannot tell them apart.
std::string DrawContext::word(const Value* v) const {
    if (!v) return {};
    if (v->kind == ValueKind::Identifier && v->dynamicRef) {
        const DynamicValue* d = dynamic(v->text);
        if (!d) return {};
        return d->type == 66 ? d->text : keyText(d->number);
    }
    if (v->kind == ValueKind::List && !v->items.empty()) return word(&v->items.front().value);
    if (v->kind == ValueKind::Number) return keyText(v->number);
    return v->text;
}

std::string DrawContext::dataWord(const Value* v) const {
    if (!v || v->kind != ValueKind::String) return word(v);
    return drawer::dataText(v->text);
}

// Returns -1 whenever no column can be found. An eval is looked into one level deep only: a call
// whose first argument is itself a call yields -1.
int DrawContext::roleColumn(const Statement& s, std::string_view option) const {
    const Value* v = DrawingState::option(s, option);
    if (!v) return -1;
    if (v->kind == ValueKind::Eval) {
        // eval(sort(column, ...)) orders a column: the column itself gives the values.
        const tmpl::Expr* e = v->expression();
        if (e && e->kind == tmpl::ExprKind::Call && !e->args.empty() && e->args[0].kind == tmpl::ExprKind::Column)
            return table_->findColumn(e->args[0].text);
        if (e && e->kind == tmpl::ExprKind::Column) return table_->findColumn(e->text);
        return -1;
    }
    if (v->kind == ValueKind::Identifier || v->kind == ValueKind::NameLiteral || v->kind == ValueKind::String) {
        const std::string name = v->kind == ValueKind::Identifier ? word(v) : v->text;
        if (name.empty()) return -1;
        const int col = table_->findColumn(name);
        // A real column wins over an attribute variable of the same name; the variable is tried
        // only after the table.
        if (col >= 0) return col;
        if (const AttrVar* a = attrVar(v)) return table_->findColumn(a->column);
        return -1;
    }
    return -1;
}

// The indexes are keyed by statement address, so the tree must stay in place after this call;
// copied or moved statements are not found. Calling it again starts afresh.
void DrawContext::indexStatements(const Statement& graph) {
    placeOf_.clear();
    parentOf_.clear();
    fitsNaming_.clear();
    std::function<void(const Statement&)> walk = [&](const Statement& s) {
        // Numbers the statements in the order of the walk, parent before children: the size is
        // read before the insertion, so the graph itself gets 0.
        placeOf_.try_emplace(&s, placeOf_.size());
        if (s.keyword == Keyword::RegressionPlot || s.keyword == Keyword::LoessPlot || s.keyword == Keyword::PBSplinePlot) {
            // A fit names a band by clm= first: a band both name is its CLM band.
            const Value* clm = option(s, "clm");
            const Value* cli = option(s, "cli");
            if (clm) fitsNaming_[upperText(clm->text)].push_back({&s, "CLM"});
            if (cli && !(clm && tmpl::equalsIgnoreCase(clm->text, cli->text)))
                fitsNaming_[upperText(cli->text)].push_back({&s, "CLI"});
        }
        for (const Statement& c : s.children) {
            parentOf_[&c] = &s;
            walk(c);
        }
    };
    walk(graph);
    // Lets fitsNaming tell "no index yet" from "no fit names this band".
    indexed_ = true;
}

// The graph passed to indexStatements has no entry and so gives nullptr, like any statement
// outside it.
const Statement* DrawContext::parentOf(const Statement& s) const {
    const auto it = parentOf_.find(&s);
    return it == parentOf_.end() ? nullptr : it->second;
}

// Returns the position of s in the list, or -1. The list is expected in walk order: with places 2,
// 5 and 9, a statement at place 5 is found at position 1 by halving.
std::ptrdiff_t DrawContext::placeAmong(const Statement& s, const std::vector<const Statement*>& statements) const {
    const auto place = [&](const Statement* t) {
        const auto it = placeOf_.find(t);
        // Unindexed statements sort after all indexed ones, which keeps the comparison consistent.
        return it == placeOf_.end() ? placeOf_.size() : it->second;
    };
    const std::size_t at = place(&s);
    const auto found = std::lower_bound(statements.begin(), statements.end(), at,
                                        [&](const Statement* t, std::size_t p) { return place(t) < p; });
    if (found != statements.end() && *found == &s) return found - statements.begin();
    // A list in another order: searched.
    const auto any = std::find(statements.begin(), statements.end(), &s);
    return any == statements.end() ? -1 : any - statements.begin();
}

// nullptr means the index was not built and the caller must find out another way; an empty list
// means that no fit names the band.
const std::vector<DrawContext::NamingFit>* DrawContext::fitsNaming(std::string_view name) const {
    if (!indexed_) return nullptr;
    static const std::vector<NamingFit> kNone;
    const auto it = fitsNaming_.find(upperText(name));
    return it == fitsNaming_.end() ? &kNone : &it->second;
}

// Collects the maps before the variables, so a variable may stand before its map in the graph.
// Discrete variables are entered before range variables, so on a shared name the discrete one
// holds.
void DrawContext::readAttrVars(const Statement& graph) {
    // The maps first: name -> looks of their values.
    std::vector<std::pair<std::string, std::shared_ptr<const DiscreteMap>>> maps;
    const std::string missing = missingValueText();
    for (const Statement& c : graph.children) {
        if (c.keyword != Keyword::DiscreteAttrMap) continue;
        auto map = std::make_shared<DiscreteMap>();
        const std::string cycle = upperText(word(option(c, "autocycleattrs")));
        map->cycles = cycle == "1" || cycle == "TRUE";
        const std::string caseBlind = upperText(word(option(c, "ignorecase")));
        map->ignoreCase = caseBlind == "1" || caseBlind == "TRUE";
        map->legendListsMap = upperText(word(option(c, "discretelegendentrypolicy"))) == "ATTRMAP";
        for (const Statement& v : c.children) {
            if (v.keyword != Keyword::Value || !v.positional(0)) continue;
            AttrLook look{{}, option(v, "markerattrs"), option(v, "lineattrs"), option(v, "fillattrs"), option(v, "textattrs")};
            // The index this entry will have: each way through the rest of the loop body pushes
            // exactly one look, even for an entry without values.
            const std::size_t entry = map->looks.size();
            // Value Other (the word, not a quoted text) gives its look to every value the map
            // does not list.
            const Value* first = v.positional(0);
            if (first->kind == ValueKind::Identifier && !first->dynamicRef && upperText(first->text) == "OTHER") {
                look.other = true;
                // With several Other entries the first gives the look, but the later ones still
                // take a place in looks.
                if (!map->other) map->other = entry;
                map->looks.push_back(std::move(look));
                continue;
            }
            for (const tmpl::Item& item : v.items) {
                if (item.isOption()) continue;
                const std::string text(support::trimTrailingBlanks(dataWord(&item.value)));
                look.values.push_back(text);
                // A value listed under two entries keeps the first. Keys are stored in upper case
                // when case is ignored, and attrLook must fold its value the same way.
                map->entryOf.try_emplace(map->ignoreCase ? upperText(text) : text, entry);
                // A blank value, or the missing-value text, is the missing value's entry.
                if (text.empty() || text == missing) map->entryOf.try_emplace(std::string(), entry);
            }
            // Only the first value of an entry goes to the legend, so an entry listing several
            // values is shown once.
            if (!look.values.empty()) map->legendValues.push_back(look.values.front());
            map->looks.push_back(std::move(look));
        }
        maps.emplace_back(upperText(word(option(c, "name"))), std::move(map));
    }
    for (const Statement& c : graph.children) {
        if (c.keyword != Keyword::DiscreteAttrVar) continue;
        const Value* var = option(c, "var");
        if (!var || !option(c, "attrvar")) continue;
        AttrVar a;
        a.name = upperText(word(option(c, "attrvar")));
        if (var->kind == ValueKind::Eval) {
            const tmpl::Expr* e = var->expression();
            if (e && e->kind == tmpl::ExprKind::Call && !e->args.empty() && e->args[0].kind == tmpl::ExprKind::Column)
                a.column = e->args[0].text;
            else if (e && e->kind == tmpl::ExprKind::Column)
                a.column = e->text;
        } else {
            a.column = word(var);
        }
        const std::string map = upperText(word(option(c, "attrmap")));
        // Runs through all maps, so the last of equal names is taken. With no match looks stays
        // null, yet the variable still leads roleColumn to its column.
        for (const auto& [name, looks] : maps)
            if (name == map) a.looks = looks;
        // A variable given twice (its column, then sorted): the first that names a column holds.
        if (std::none_of(attrVars_.begin(), attrVars_.end(), [&](const AttrVar& o) { return o.name == a.name; }))
            attrVars_.push_back(std::move(a));
    }
    readRangeAttrVars(graph);
}

namespace {
// The colour of a Range entry: rangeColor=, else the colours of rangeColorModel= when it lists
// them (a style name there keeps the default ramp).
std::vector<uint32_t> rangeColours(const DrawingState& state, const Statement& range) {
    std::vector<uint32_t> out;
    if (const Value* c = state.option(range, "rangecolor"))
        if (auto colour = colourOf(state, *c)) out.push_back(*colour);
    if (const Value* model = state.option(range, "rangecolormodel"); out.empty() && model && model->kind == ValueKind::List)
        for (const tmpl::Item& item : model->items)
            if (auto colour = colourOf(state, item.value)) out.push_back(*colour);
    return out;
}
}  // namespace

// Does for ranges what readAttrVars does for single values, and appends to the same attrVars_
// list.
void DrawContext::readRangeAttrVars(const Statement& graph) {
    std::vector<std::pair<std::string, std::shared_ptr<const RangeMap>>> maps;
    for (const Statement& c : graph.children) {
        if (c.keyword != Keyword::RangeAttrMap) continue;
        auto map = std::make_shared<RangeMap>();
        for (const Statement& r : c.children) {
            const Value* at = r.keyword == Keyword::Range ? r.positional(0) : nullptr;
            if (!at) continue;
            const std::vector<uint32_t> colours = rangeColours(*this, r);
            if (at->kind == ValueKind::Identifier) {
                // Other, Under and Over take one colour; Missing values are not drawn.
                const std::string entry = upperText(at->text);
                // Any other word leaves slot null and the entry is dropped.
                std::optional<uint32_t>* slot = entry == "OTHER" ? &map->other
                                                : entry == "UNDER" ? &map->under
                                                : entry == "OVER"  ? &map->over
                                                                     : nullptr;
                // A repeated word overwrites the earlier colour, and an entry without a usable
                // colour leaves it as it was.
                if (slot && !colours.empty()) *slot = colours.front();
                continue;
            }
            if (at->kind != ValueKind::Range || at->items.size() != 2) continue;
            RangeBand band;
            // Stores a numeric end as a number and any other end as an upper-case word; the field
            // not written keeps its default.
            auto end = [](const Value& v, double& number, std::string& word) {
                if (v.kind == ValueKind::Number) number = v.number;
                else word = upperText(v.text);
            };
            end(at->items[0].value, band.low, band.lowWord);
            end(at->items[1].value, band.high, band.highWord);
            band.excludeLow = at->excludeLow;
            band.excludeHigh = at->excludeHigh;
            band.colours = colours;
            // Bands keep the order of the template, and one without colours is kept too, with an
            // empty list.
            map->bands.push_back(std::move(band));
        }
        maps.emplace_back(upperText(word(option(c, "name"))), std::move(map));
    }
    for (const Statement& c : graph.children) {
        if (c.keyword != Keyword::RangeAttrVar || !option(c, "var") || !option(c, "attrvar")) continue;
        AttrVar a;
        a.name = upperText(word(option(c, "attrvar")));
        a.column = word(option(c, "var"));
        const std::string map = upperText(word(option(c, "attrmap")));
        for (const auto& [name, ranges] : maps)
            if (name == map) a.ranges = ranges;
        // Unlike a discrete variable, a range variable is kept only if its map was found.
        if (a.ranges && std::none_of(attrVars_.begin(), attrVars_.end(), [&](const AttrVar& o) { return o.name == a.name; }))
            attrVars_.push_back(std::move(a));
    }
}

// Gives nullptr for a discrete variable too, since its ranges are never set.
const DrawContext::RangeMap* DrawContext::rangeMap(const Statement& s, std::string_view option) const {
    const AttrVar* a = attrVar(DrawingState::option(s, option));
    return a ? a->ranges.get() : nullptr;
}

// An identifier goes through word, so a dynamic can name the variable. The result points into
// attrVars_ and must not be held while variables are still being read.
const DrawContext::AttrVar* DrawContext::attrVar(const Value* v) const {
    if (!v || attrVars_.empty()) return nullptr;
    const std::string name = upperText(v->kind == ValueKind::Identifier ? word(v) : v->text);
    for (const AttrVar& a : attrVars_)
        if (a.name == name) return &a;
    return nullptr;
}

// Finds the look of a value, falling back to the Other entry. If the looks are F, Other and M, the
// value "X" is not listed and gets entry 1. The entry argument is written only on success.
const DrawContext::AttrLook* DrawContext::attrLook(const Statement& s, std::string_view option, std::string_view value,
                                                   std::size_t* entry) const {
    const AttrVar* a = attrVar(DrawingState::option(s, option));
    if (!a || !a->looks) return nullptr;
    const DiscreteMap& map = *a->looks;
    // The listed values were stored without trailing blanks, so a value passed with them will not
    // match.
    const auto it = map.entryOf.find(map.ignoreCase ? upperText(value) : std::string(value));
    const std::optional<std::size_t> found = it != map.entryOf.end() ? std::optional<std::size_t>(it->second) : map.other;
    if (!found) return nullptr;
    if (entry) *entry = *found;
    return &map.looks[*found];
}

const std::vector<std::string>* DrawContext::mapLegendValues(const Statement& s, std::string_view option) const {
    const AttrVar* a = attrVar(DrawingState::option(s, option));
    return a && a->looks && a->looks->legendListsMap ? &a->looks->legendValues : nullptr;
}

const std::vector<DrawContext::AttrLook>* DrawContext::attrLooks(const Value* role) const {
    const AttrVar* a = attrVar(role);
    return a && a->looks ? &a->looks->looks : nullptr;
}

// Counts all entries of a cycling map, Other included; 0 stands for no map or one that does not
// cycle.
std::size_t DrawContext::cyclingEntries(const Statement& s, std::string_view option) const {
    const AttrVar* a = attrVar(DrawingState::option(s, option));
    return a && a->looks && a->looks->cycles ? a->looks->looks.size() : 0;
}

bool DrawContext::numericColumn(int col) const {
    return col >= 0 && isNumericType(table_->columns()[static_cast<std::size_t>(col)].type);
}

double DrawContext::cellNumber(int col, int64_t row) const { return NumberColumn(*table_, col)(row); }

// The key by which rows are grouped and matched, not the text for display. A missing number and a
// row past the end both give an empty text.
std::string DrawContext::cellText(int col, int64_t row) const {
    if (col < 0 || row >= table_->rows()) return {};
    const TableColumn& c = table_->columns()[static_cast<std::size_t>(col)];
    if (isNumericType(c.type)) {
        double v = numericValue(table_->cell(row, c), c.type, c.length);
        if (isMissing(v)) return {};
        // Values that format alike are one value: the one standing for their level.
        if (!c.format.empty())
            if (const std::shared_ptr<const FormattedLevels> levels = formattedLevels(*table_, col)) v = levels->representative(v);
        // keyShown turns this text back into a number, so the two must agree on its form.
        return keyText(v);
    }
    return textValue(table_->cell(row, c), c.type, c.length);
}

ValueFormat DrawContext::columnFormat(int col) const {
    if (col < 0 || static_cast<std::size_t>(col) >= table_->columns().size()) return {};
    return tableColumnFormat(table_->columns()[static_cast<std::size_t>(col)]);
}

// A number is shown through the column's format; text and missing numbers fall through to
// cellText, which leaves the missing ones empty.
std::string DrawContext::shownText(int col, int64_t row) const {
    if (numericColumn(col) && !cellMissing(col, row)) return valueText(columnFormat(col), cellNumber(col, row));
    return cellText(col, row);
}

// Differs from shownText only for a worked-out statistic in a numeric column without a format; a
// format on the column takes precedence.
std::string DrawContext::labelText(int col, int64_t row) const {
    if (numericColumn(col) && !cellMissing(col, row) && columnFormat(col).empty() &&
        workedOutStatistic(table().columns()[static_cast<std::size_t>(col)]))
        return computedNumber(cellNumber(col, row));
    return shownText(col, row);
}

// Formats a key made by cellText without needing its row. An empty key, or one that is not wholly
// a number, is formatted as the missing value.
std::string DrawContext::keyShown(int col, const std::string& key) const {
    if (!numericColumn(col)) return key;
    char* end = nullptr;
    const double v = key.empty() ? missingDouble() : std::strtod(key.c_str(), &end);
    return valueText(columnFormat(col), !key.empty() && end && *end == '\0' ? v : missingDouble());
}

// No column at all counts as missing, so callers may pass -1 for an absent role.
bool DrawContext::cellMissing(int col, int64_t row) const {
    if (col < 0) return true;
    if (numericColumn(col)) return isMissing(cellNumber(col, row));
    return cellText(col, row).empty();
}

// The view refers to the cell's own bytes, so it must not outlive the table. A negative length is
// taken as 0, as the cast would otherwise make it huge.
std::optional<std::string_view> DrawContext::textView(int col, int64_t row) const {
    if (col < 0 || row >= table_->rows()) return std::nullopt;
    const TableColumn& c = table_->columns()[static_cast<std::size_t>(col)];
    if (!isTextType(c.type)) return std::nullopt;
    return support::trimTrailingBlanks(std::string_view(table_->cell(row, c), static_cast<std::size_t>(std::max(c.length, 0))));
}

// The attribute can only shorten the column. In a table of 100 rows, 40.7 gives 40, while a
// negative, missing or larger number gives 100.
int64_t DrawContext::rowsOf(int col) const {
    const std::optional<double> own = columnAttribute(col, kNobsAttribute);
    if (!own || !(*own >= 0) || *own >= static_cast<double>(table_->rows())) return table_->rows();
    return static_cast<int64_t>(*own);
}

// Numbers the distinct texts of a column and notes one number for each row. Returns nullptr for a
// column that is not text or has too many distinct texts for the 16-bit numbers. The lock is held
// throughout the build, so a second thread asking meanwhile waits and gets the finished index.
const DrawContext::TextColumnIndex* DrawContext::textIndex(int col) const {
    if (col < 0 || static_cast<std::size_t>(col) >= table_->columns().size() ||
        !isTextType(table_->columns()[static_cast<std::size_t>(col)].type))
        return nullptr;
    const std::lock_guard<std::mutex> lock(indexLock_);
    auto [it, fresh] = textIndexes_.try_emplace(col);
    // A null entry is an answer as well: a column once found to have too many texts is not read
    // again.
    if (!fresh) return it->second.get();
    auto index = std::make_unique<TextColumnIndex>();
    const int64_t rows = rowsOf(col);
    support::LargeVector<uint16_t>& rowText = index->rowText;
    // Empty cells keep kNoText, which is why that number can never be given to a real text.
    rowText.resize(static_cast<std::size_t>(rows), TextColumnIndex::kNoText);
    // Long columns are read in parts at once, each part numbering the texts in the order it
    // meets them; the parts' numbers are then mapped to the column's order of first appearance.
    const int parts = partsFor(rows, kRowsPerIndexPart);
    std::vector<TextIndex> found(static_cast<std::size_t>(parts));
    // One char for each part rather than vector<bool>, whose packed bits could not be written by
    // several threads at once.
    std::vector<char> full(static_cast<std::size_t>(parts), 0);
    inParts(0, rows, parts, [&](int part, int64_t from, int64_t to) {
        TextIndex texts;  // a part's own: the parts' indexes side by side would share cache lines
        for (int64_t r = from; r < to; ++r) {
            const std::string_view view = *textView(col, r);
            if (view.empty()) continue;
            const std::size_t k = texts.add(view);
            if (k >= TextColumnIndex::kNoText) {
                full[static_cast<std::size_t>(part)] = 1;
                return;
            }
            // Each part writes only its own rows, so rowText needs no lock.
            rowText[static_cast<std::size_t>(r)] = static_cast<uint16_t>(k);
        }
        found[static_cast<std::size_t>(part)] = std::move(texts);
    });
    if (std::find(full.begin(), full.end(), 1) != full.end()) return nullptr;  // it->second stays null
    TextIndex texts;
    std::vector<std::vector<uint16_t>> renumber(static_cast<std::size_t>(parts));
    // Stays true while each part's number equals the column's, which spares the second pass over
    // the rows.
    bool same = true;
    for (std::size_t part = 0; part < found.size(); ++part) {
        for (const std::string& text : found[part].texts()) {
            // Parts are merged in row order. If part 0 met A, B and part 1 met B, C, the column's
            // texts are A, B, C and part 1's numbers 0 and 1 become 1 and 2.
            const std::size_t k = texts.add(text);
            if (k >= TextColumnIndex::kNoText) return nullptr;
            same = same && k == renumber[part].size();
            renumber[part].push_back(static_cast<uint16_t>(k));
        }
    }
    // Must cut the rows exactly as the first pass did, because each part's numbers make sense only
    // through its own table.
    if (!same)
        inParts(0, rows, parts, [&](int part, int64_t from, int64_t to) {
            const std::vector<uint16_t>& number = renumber[static_cast<std::size_t>(part)];
            for (int64_t r = from; r < to; ++r) {
                uint16_t& k = rowText[static_cast<std::size_t>(r)];
                // kNoText is a mark, not an index into the table, and has to stay as it is.
                if (k != TextColumnIndex::kNoText) k = number[k];
            }
        });
    index->texts = texts.texts();
    // Where an empty text (a missing value) first stands among the texts.
    for (int64_t r = 0; r < rows; ++r) {
        const uint16_t k = rowText[static_cast<std::size_t>(r)];
        if (k == TextColumnIndex::kNoText) {
            index->firstEmpty = r;
            break;
        }
        // Numbers follow first appearance, so the highest so far plus one counts the texts met
        // before the empty one. Rows A, B, A, empty give emptyPlace 2 and firstEmpty 3.
        index->emptyPlace = std::max<std::size_t>(index->emptyPlace, std::size_t{k} + 1);
    }
    // Stored only once complete, so the early returns above leave the null entry behind.
    it->second = std::move(index);
    return it->second.get();
}

AxisValue DrawContext::cellAxis(int col, int64_t row) const {
    if (numericColumn(col)) return AxisValue::num(cellNumber(col, row));
    return AxisValue::wordCat(cellText(col, row));
}

// No value means the row has no place on the axis. When missing values are categories, a missing
// number also becomes the empty category instead of a number.
std::optional<AxisValue> DrawContext::axisPlace(int col, int64_t row) const {
    if (col < 0) return std::nullopt;
    if (cellMissing(col, row)) {
        if (!missingCategories_) return std::nullopt;
        return AxisValue::cat(std::string());
    }
    return cellAxis(col, row);
}

// Follows the same missing-value rule as axisPlace, so a row kept by one is kept by the other.
std::optional<std::string> DrawContext::categoryOf(int col, int64_t row) const {
    if (col < 0) return std::nullopt;
    if (cellMissing(col, row)) {
        if (!missingCategories_) return std::nullopt;
        return std::string();
    }
    return cellText(col, row);
}

std::optional<double> DrawContext::columnAttribute(int col, std::string_view name) const {
    if (col < 0) return std::nullopt;
    return attributeNumber(table_->columns()[static_cast<std::size_t>(col)], name);
}

// Scales alpha rather than setting it, so it must run once on a set of shapes: 0.25 applied twice
// leaves 0.5625 instead of 0.75.
void applyDataTransparency(const DrawContext& ctx, const Statement& s, PlotShapes& shapes) {
    // Ellipses fade their own outline and fill.
    if (s.keyword == Keyword::Ellipse) return;
    std::optional<double> t = ctx.number(s, "datatransparency");
    if (!t) return;
    // Transparency outside 0 to 1 is held to the nearer end; 1.5 makes the shapes fully
    // transparent and does not turn alpha negative.
    const double keep = 1 - std::clamp(*t, 0.0, 1.0);
    for (MarkerLayer& layer : shapes.markerLayers)
        for (StyleElement& st : layer.styles) st.alpha *= keep;
    for (LineLayer& layer : shapes.lineLayers)
        for (StyleElement& st : layer.styles) st.alpha *= keep;
    // The texts of a text plot fade with it; labels of other plots stay whole.
    for (Shape& shape : shapes.shapes)
        if (shape.kind != Shape::Text || shape.role == ShapeRole::Text) shape.style.alpha *= keep;
    // A waterfall lays its bars out again once its axis is ordered: they fade as made then.
    if (shapes.chain) {
        // Fades a copy and then swaps it in, so anyone else sharing the old chain keeps its looks
        // unchanged.
        auto chain = std::make_shared<WaterfallChain>(*shapes.chain);
        for (WaterfallChain::Step& step : chain->steps) step.look.alpha *= keep;
        if (chain->initial) chain->initial->look.alpha *= keep;
        if (chain->final) chain->final->look.alpha *= keep;
        chain->joinLook.alpha *= keep;
        shapes.chain = std::move(chain);
    }
}

}  // namespace minihost::output::draw
