// Overlay compatibility and automatic attribute cycling, from statement keywords alone.
#include "common/overlay_checks.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "host/services.h"
#include "zor/parse.h"

namespace zor {
namespace {

// A keyword matches a name when it starts with that name.
bool startsWith(const StatementNode* node, std::string_view name) {
    // The size test comes first because the comparison must not read past the fixed keyword field.
    // A longer keyword matches too: "VBAR" matches VBARPARM, so the order in which names are
    // tested matters.
    return name.size() <= sizeof node->keyword && std::memcmp(node->keyword, name.data(), name.size()) == 0;
}
bool matchesAny(const StatementNode* node, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (startsWith(node, n)) return true;
    return false;
}

enum class Kind { None, Basic, Fit, Category, Box, Distribution, Fringe };

// The kind groups in their test order.
Kind kindOf(const StatementNode* node) {
    // The parameterised and basic bar names must be tested before the category names. Matching is
    // by prefix, so VBARPARM would otherwise be taken by "VBAR" below and treated as a category
    // chart.
    if (matchesAny(node, {"SERIES", "SCATTER", "NEEDLE", "VECTOR", "BAND", "BUBBLE", "BLOCK", "SPLINE", "STEP",
                          "HIGHLOW", "VBARPARM", "HBARPARM", "VBARBASIC", "HBARBASIC", "POLYGON", "TEXT", "HEATMAP",
                          "WATERFALL"}))
        return Kind::Basic;
    if (matchesAny(node, {"LOESS", "REG", "PBSPLINE", "ELLIPSE"})) return Kind::Fit;
    if (matchesAny(node, {"VBAR", "HBAR", "DOT", "VLINE", "HLINE"})) return Kind::Category;
    if (matchesAny(node, {"VBOX", "HBOX"})) return Kind::Box;
    if (matchesAny(node, {"HISTOGRAM", "DENSITY"})) return Kind::Distribution;
    if (startsWith(node, "FRINGE")) return Kind::Fringe;
    // A statement of no listed kind sets no flag in checkOverlays and so cannot cause a conflict.
    return Kind::None;
}

// Returns 1 so that a caller can log the conflict and leave with the failure code in one
// statement.
int32_t conflict(int32_t number) {
    xpmlog(kMsgSetPlot, number);
    return 1;
}

}  // namespace

// One pass keeps a flag for each kind and orientation seen so far and tests each statement against
// the earlier ones. A forbidden pair therefore has to be refused in both branches, or the outcome
// would depend on statement order.
int32_t checkOverlays(const StatementNode* firstStatement) {
    bool vertical = false, horizontal = false;
    bool basic = false, fit = false, category = false, box = false, distribution = false, fringe = false;
    for (const StatementNode* node = firstStatement ? firstStatement->next : nullptr; node; node = node->next) {
        switch (kindOf(node)) {
            case Kind::Basic: {
                if (matchesAny(node, {"NEEDLE", "STEP", "VBARPARM", "VBARBASIC", "WATERFALL"})) vertical = true;
                const bool horizontalBar = matchesAny(node, {"HBARPARM", "HBARBASIC"});
                if (horizontalBar) horizontal = true;
                if (distribution || category) return conflict(kMsgIncompatiblePlots);
                // Both orders of a mixed pair are caught: HBARPARM after NEEDLE finds vertical
                // set, and NEEDLE after HBARPARM finds both flags set.
                if (horizontalBar ? vertical : (vertical && horizontal)) return conflict(kMsgIncompatiblePlots);
                basic = true;
                break;
            }
            case Kind::Fit:
                if (distribution || box || category) return conflict(kMsgIncompatiblePlots);
                fit = true;
                break;
            case Kind::Category:
                // Orientation is tested before the kinds, so it decides which message appears.
                // HBAR after FRINGE logs 22, because FRINGE set vertical, while VBAR after FRINGE
                // passes this test and logs 24 below.
                if (matchesAny(node, {"VBAR", "VLINE"})) {
                    if (horizontal) return conflict(kMsgMixedOrientation);
                    vertical = true;
                } else {
                    if (vertical) return conflict(kMsgMixedOrientation);
                    horizontal = true;
                }
                if (fringe || distribution || box || fit || basic) return conflict(kMsgIncompatiblePlots);
                category = true;
                break;
            case Kind::Box:
                if (startsWith(node, "VBOX")) vertical = true;
                else horizontal = true;
                // Basic plots are missing from this list on purpose of symmetry: the basic branch
                // accepts an earlier box as well. VBOX with HBOX ends here with 24, not with the
                // orientation message.
                if (fringe || fit || distribution || category || (vertical && horizontal))
                    return conflict(kMsgIncompatiblePlots);
                box = true;
                break;
            case Kind::Distribution:
                if (fit || basic || box || category) return conflict(kMsgIncompatiblePlots);
                distribution = true;
                break;
            case Kind::Fringe:
                if (box || category || horizontal) return conflict(kMsgIncompatiblePlots);
                // Marking the fringe as vertical makes a later HBARPARM, HBOX or HBAR fail its own
                // orientation test.
                vertical = true;
                fringe = true;
                break;
            case Kind::None:
                break;
        }
    }
    return 0;
}

// The first primary, fit or ellipse statement becomes the reference, and later primary plots are
// compared with its keyword. The walk ends at the first one that differs, so the counts cover the
// statements up to that point.
int32_t checkAutoCycle(const StatementNode* firstStatement) {
    int32_t fits = 0, densities = 0, lines = 0, ellipses = 0;
    bool mismatch = false, secondPrimary = false, allFitsWithMarkers = true;
    const StatementNode* reference = nullptr;
    int32_t referenceLength = 0;

    for (const StatementNode* node = firstStatement ? firstStatement->next : nullptr; node && !mismatch;
         node = node->next) {
        const bool primary = matchesAny(node, {"SERIES", "VECTOR", "SCATTER", "NEEDLE", "BAND", "STEP", "VBAR", "HBAR",
                                               "DOT", "VBOX", "HBOX", "BUBBLE", "TEXT", "HIGHLOW", "HISTOGRAM"});
        const bool isFit = matchesAny(node, {"LOESS", "REG", "PBSPLINE"});
        const bool isEllipse = startsWith(node, "ELLIPSE");
        if (reference == nullptr) {
            if (primary || isFit || isEllipse) {
                reference = node;
                referenceLength = 0;
                // Measures the keyword up to its blank or zero byte, at most nine characters, so
                // padding takes no part in the comparison. SERIES gives 6; a second SERIES then
                // matches and a SCATTER does not.
                for (int32_t i = 0; i < 9 && node->keyword[i] != ' ' && node->keyword[i] != '\0'; ++i)
                    referenceLength = i + 1;
            }
        } else if (primary) {
            secondPrimary = true;
            if (std::memcmp(node->keyword, reference->keyword, static_cast<size_t>(referenceLength)) != 0)
                mismatch = true;
        }
        if (isFit) {
            ++fits;
            if (testFlag(node->flags, kFlagNoMarkers)) allFitsWithMarkers = false;
        }
        if (startsWith(node, "DENSITY")) ++densities;
        if (matchesAny(node, {"VLINE", "HLINE"})) ++lines;
        if (isEllipse) ++ellipses;
    }

    // Repeated primary plots win over the counts below: two SCATTER with two REG give 1. A single
    // SCATTER followed by two REG leaves secondPrimary false and gives 8 or 2.
    if (!mismatch && secondPrimary) return 1;
    if (fits == 2) return allFitsWithMarkers ? 8 : 2;
    if (fits > 2) return allFitsWithMarkers ? 9 : 3;
    if (densities == 2) return 4;
    if (densities > 2) return 5;
    if (lines >= 2) return 6;
    if (ellipses >= 2) return 7;
    return 0;
}

}  // namespace zor
