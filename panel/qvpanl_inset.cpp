// INSET of QVPANEL: the values of chosen variables printed inside every panel, written as the
// panel layout's " inset=(...)" and " insetOpts=(...)" options onto the inset stream, which the
// driver places in the panel layout statement. The variables become data columns.
#include <string_view>

#include "common/attr_text.h"
#include "common/kx_calls.h"
#include "common/option_cells.h"
#include "common/template_text.h"
#include "common/text_escape.h"
#include "host/services.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanl_translators.h"
#include "panel/qvpanlp.h"

namespace qvpanel {

namespace {
namespace ic = cells::inset::cell;
namespace iflag = cells::inset::flag;
using namespace zor::stmt;
using zor::put;

constexpr int32_t kMsgNoVariables = 20;

// Indexed by the POSITION= code less one, going clockwise from the top: code 1 is top centre, code
// 3 is right centre and code 8 is top left.
constexpr std::string_view kAlignments[] = {
    " halign=center valign=top",    " halign=right valign=top",   " halign=right valign=center",
    " halign=right valign=bottom",  " halign=center valign=bottom", " halign=left valign=bottom",
    " halign=left valign=center",   " halign=left valign=top"};
}  // namespace

// Writes two options that belong together: inset=( with the names, then insetOpts=( with the look.
// The only early return comes before the first put, so the stream is never left with a
// half-written inset.
int32_t parseInset(StatementNode* statement, zor::ProcedureState* state, KxObject* insetStream) {
    StatementNode* s = statement;
    KxObject* out = insetStream;
    const zor::OptionCell* vars = zor::statementCell(s, ic::VARIABLES);
    // A cell of another kind, or one without data, counts as zero variables and so ends in the
    // message below rather than in a read through a null pointer.
    const int32_t count = vars->kind == zor::OPTION_NAMES && vars->data != nullptr ? vars->value.count : 0;
    if (count <= 0) {
        zor::xpmlog(860, kMsgNoVariables);
        return 0;
    }

    put(out, " inset=(");
    const int32_t* numbers = static_cast<const int32_t*>(vars->data);
    for (int32_t i = 0; i < count; ++i) {
        zor::VariableInfo* info = nullptr;
        zor::xvname(state->inputDataSet, numbers[i], &info);
        // A variable without a description or a name is left out altogether: it is neither added
        // to insetVars, nor registered as a column, nor named in the option.
        if (info == nullptr || info->name == nullptr) continue;
        if (state->insetVars != nullptr) zor::kx::listAddInt(state->insetVars, numbers[i]);
        // Registers the data column only; nothing is written for the role " ".
        processVariable(out, " ", 1, numbers[i], state, nullptr);
        if (zor::stateFlag(state, zor::kFlagNameLiterals))
            zor::writeNameLiteral(out, info->name, info->nameLength);
        else
            put(out, std::string_view(info->name, static_cast<size_t>(info->nameLength)));
        put(out, " ");
    }
    put(out, ") insetOpts=( dataScheme=matched");

    if (given(s, ic::POSITION)) {
        // A given code outside 1 to 8 writes no alignment at all; the autoAlign list is used only
        // when POSITION= is absent.
        const int32_t position = cellCode(s, ic::POSITION);
        if (position >= 1 && position <= 8) put(out, kAlignments[position - 1]);
    } else {
        put(out, " autoAlign=(TopRight TopLeft BottomRight BottomLeft Bottom Top Right Left)");
    }
    if (given(s, ic::BACKCOLOR)) {
        const std::string_view colour = cellText(s, ic::BACKCOLOR);
        char text[zor::kColourTextLength];
        zor::process_color(colour.data(), static_cast<int32_t>(colour.size()), text);
        put(out, " BackgroundColor=");
        // The colour text has a fixed length and is written out whole, without looking for a
        // terminator.
        put(out, std::string_view(text, zor::kColourTextLength));
        // A background colour implies an opaque inset. The flag must be set before the test
        // further down that writes opaque=true, and it is still set in the state when this
        // function returns.
        zor::setStateFlag(state, iflag::OPAQUE);
    }
    if (given(s, ic::TITLE)) putQuotedAfter(out, " Title=", terminatedText(s, ic::TITLE));
    if (given(s, ic::SEPARATOR)) putQuotedAfter(out, " separator=", terminatedText(s, ic::SEPARATOR));
    writeTextAttrGroup(out, s, " TitleAttrs=",
                       {ic::TITLEATTRS, ic::TITLEATTRS_COLOR, ic::TITLEATTRS_SIZE, ic::TITLEATTRS_SIZE_UNIT,
                        ic::TITLEATTRS_FAMILY, ic::TITLEATTRS_WEIGHT, ic::TITLEATTRS_STYLE},
                       ")");
    writeTextAttrGroup(out, s, " TextAttrs=",
                       {ic::TEXTATTRS, ic::TEXTATTRS_COLOR, ic::TEXTATTRS_SIZE, ic::TEXTATTRS_SIZE_UNIT,
                        ic::TEXTATTRS_FAMILY, ic::TEXTATTRS_WEIGHT, ic::TEXTATTRS_STYLE},
                       ")");
    if (zor::stateFlag(state, iflag::OPAQUE)) put(out, " opaque=true");
    if (zor::stateFlag(state, iflag::NOLABEL)) put(out, " contentDisplay=VALUE");
    if (zor::stateFlag(state, iflag::BORDER))
        put(out, " Border=true");
    else if (zor::stateFlag(state, iflag::NOBORDER))
        put(out, " Border=false");
    // Closes the insetOpts=( opened right after the names.
    put(out, ")");
    return 0;
}

}  // namespace qvpanel
