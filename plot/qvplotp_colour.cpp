// Colour sections of the plot-statement translator: the colour roles of HEATMAPPARM with their
// attribute-map references, the colour statistic and the colour response of the other plots,
// and the colour column of summarised category charts.
#include <cctype>
#include <string>

#include "common/attr_text.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "host/text.h"
#include "common/shared_statements.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;

namespace {


int32_t roleOf(PlotWork& w, std::string_view roleText, int32_t variable) {
    return processVariable(w.stream, roleText.data(), static_cast<int32_t>(roleText.size()), variable, w.state, nullptr);
}

// Colour statistics: template word, word in messages, label message.
struct ColourStat {
    std::string_view templateWord;
    std::string_view messageWord;
    int32_t labelMessage;
};

ColourStat colourStat(int32_t code) {
    switch (code) {
        case 11: return {"sum", "SUM", 51};
        case 12: return {"mean", "MEAN", 52};
        case 13: return {"freq", "FREQ", 1};
        case 14: return {"pct", "PCT", 2};
        case 15: return {"", "MEDIAN", 92};
        default: return {"", "", 1};
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Colour roles of HEATMAPPARM (the shared section)
// ---------------------------------------------------------------------------------------------

int32_t writeHeatMapColourRoles(PlotWork& w) {
    w.colorResponsePresent = false;
    if (!w.kind.isHeatMapParm) return 0;
    zor::PlotSection p = sectionOf(w);
    p.rangeAttrIdText = w.rangeAttrIdText;
    const int32_t rc = zor::writeHeatMapColourRoles(p);
    w.colorResponsePresent = p.colourRolesDone;
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Colour column of summarised category charts
// ---------------------------------------------------------------------------------------------


// ---------------------------------------------------------------------------------------------
// Colour statistic and colour response
// ---------------------------------------------------------------------------------------------

int32_t writeColourResponse(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    const int32_t colourVar = cellVariable(s, pcell::COLORRESPONSE);
    const bool hasResponse = colourVar != 0;

    // The colour statistic.
    if (given(s, pcell::COLORSTAT_BAR)) {
        const int32_t code = cellCode(s, pcell::COLORSTAT_BAR);
        w.colorStatCode = code;
        if (!hasResponse && (code == 11 || code == 12 || code == 15)) {
            logText(854, 116, colourStat(code).messageWord);  // the statistic needs a variable
            w.colorStatCode = 0;
        }
        if (w.colorStatCode != 0) {
            listAddInt(st->catStatCodes, code);
            if (!hasResponse) listAddAddress(st->catLimits, nullptr);
            listAddInt(st->catLabelFlags, 0);
        }
    } else if (given(s, pcell::COLORSTAT_HEATMAP)) {
        const int32_t code = cellCode(s, pcell::COLORSTAT_HEATMAP);
        const ColourStat stat = colourStat(code);
        put(w.stream, " colorstat=");
        put(w.stream, stat.templateWord);
        st->hasHeatMap = code == 13 ? 1 : 0;
        w.colorStatCode = code;
        if (k.isBasicBar && (code == 13 || code == 14)) {
            put(w.stream, " colorByFreq=true");
            w.colorByFrequency = true;
            if (hasResponse) {
                const std::string keyword(w.keyword, 9);
                xpmlog(854, 127, static_cast<int32_t>(stat.messageWord.size()), stat.messageWord.data(),
                       static_cast<int32_t>(keyword.size()), keyword.data());
            }
        } else if (k.isHeatMap && !hasResponse && (code == 11 || code == 12)) {
            logText(854, 116, stat.messageWord);
            w.colorStatCode = 0;
        }
    } else if (k.isSummarisedCategory && hasResponse) {
        listAddInt(st->catStatCodes, 11);
        listAddInt(st->catLabelFlags, 0);
        w.colorStatCode = 11;
    } else {
        w.colorStatCode = 0;
        if (k.isHeatMap && hasResponse) {
            put(w.stream, " colorstat=sum");
            st->hasHeatMap = 0;
        }
    }

    // The colour response.
    if (hasResponse && !w.colorByFrequency) {
        VariableInfo* info = variableInfo(st, colourVar);
        if (info == nullptr) return 1;
        if (info->type == kVarCharacter) {
            logText(854, 6, " COLORRESPONSE");
            return 1;
        }
        const std::string name(nameOf(info));
        if (k.isSummarisedCategory) {
            listAddInt(st->catResponseVars, colourVar);
            const int32_t requestIndex = elementCount(st->catResponseVars);
            processCatColorRespVariable(w.stream, colourVar, st, w.keyword, w.colorStatCode, requestIndex, w.rangeAttrIdText);
            listAddInt(st->catResponseAxis, 0);
            listAddAddress(st->catLimits, nullptr);
        } else {
            const std::string upper = upperCase(name);
            const std::string reference = rangeReference(st, w.rangeAttrIdText, upper, name);
            if (reference.empty()) {
                if (int32_t rc = roleOf(w, k.isScatter ? " MarkerColorGradient=" : " ColorResponse=", colourVar); rc != 0)
                    return rc;
            } else {
                if (int32_t rc = roleOf(w, " ", colourVar); rc != 0) return rc;
                put(w.stream, " colorResponse=");
                put(w.stream, reference);
                mapAddHandles(st->rangeAttrRefs, textHandle(upper), textHandle(reference));
            }
        }
        // Names of the colour response for the legends.
        info = variableInfo(st, colourVar);
        if (info != nullptr) {
            if (!k.isSummarisedCategory || flag(st, pflag::NOSTATLABEL)) {
                st->colorResponseName = textHandle(nameOf(info));
                st->colorResponseLabel = labelOf(info).empty() ? nullptr : textHandle(labelOf(info));
            } else {
                const std::string title = std::string(labelOrName(info)) + " (" +
                                          catalogueText(854, colourStat(w.colorStatCode).labelMessage, 10) + ")";
                st->colorResponseName = textHandle(title);
                st->colorResponseLabel = nullptr;
            }
        }
        w.colorResponsePresent = true;
    } else if (w.colorStatCode != 0) {
        const bool writeColumn = !w.colorByFrequency && k.isSummarisedCategory;
        if (w.colorStatCode == 14) {
            if (writeColumn) put(w.stream, " ColorResponse=_PERCENT_");
            st->colorResponseName = textHandle(catalogueText(854, 2, 256));
        } else {
            if (writeColumn) put(w.stream, " ColorResponse=_FREQUENCY_");
            st->colorResponseName = textHandle(catalogueText(854, 1, 256));
        }
        listAddInt(st->catResponseVars, 0);
        listAddInt(st->catResponseAxis, 0);
        st->colorResponseLabel = nullptr;
        w.colorResponsePresent = true;
    } else if (k.isHeatMap) {
        st->colorResponseName = textHandle(catalogueText(854, 1, 256));
        st->colorResponseLabel = nullptr;
        w.colorResponsePresent = true;
    }
    return 0;
}

}  // namespace qvplot
