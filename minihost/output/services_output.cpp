// Output-delivery services of the output family (vector 10): the output context, the global
// block, removal of named entries and colour parsing.
#include <cstring>
#include <string_view>

#include "minihost/objects/kx_layer.h"
#include "minihost/output/colour/colours.h"
#include "minihost/output/settings.h"
#include "minihost/supervisor/services_decl.h"

namespace minihost::svc {

// The pointer is into the step's state, which the first call makes and the end of the step drops,
// so it must not be kept for a later step.
OutputContext* qmttini(int32_t) { return &output::outputStep().context; }

OutputGlobalBlock* qmtggcb(OutputContext*) { return &output::outputStep().block; }

// A negative length means the name ends at its NUL; otherwise exactly that many bytes are compared
// with the item paths.
int32_t qmtdels(const char* name, int32_t length) {
    if (!name) return HOST_NOT_FOUND;
    const std::string_view n = length < 0 ? std::string_view(name) : std::string_view(name, static_cast<std::size_t>(length));
    output::OutputStep& step = output::outputStep();
    // This reserved name selects the last final graph by its key instead of by path; key 0 means
    // there is none.
    if (n == "___graph___") {
        if (step.lastFinalGraph == 0 || !output::removeItem(step.lastFinalGraph)) return HOST_NOT_FOUND;
        step.lastFinalGraph = 0;
        return kStatusOk;
    }
    output::OutputItem* item = output::findItem(n);
    if (!item) return HOST_NOT_FOUND;
    output::removeItem(item->key);
    return kStatusOk;
}

int32_t qmtgtclr(const char* text, int32_t length, void* result, int32_t) {
    auto* r = static_cast<unsigned char*>(result);
    const std::string_view t =
        !text ? std::string_view() : length < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(length));
    const auto colour = output::parseColour(t);
    // Without a result buffer the call only tests whether the text parses.
    if (!r) return colour ? kStatusOk : HOST_NOT_FOUND;
    if (!colour) {
        // On failure only byte 12 is written and the four colour bytes keep their old values, so
        // the buffer needs at least 13 bytes either way.
        r[12] = 'c';
        return HOST_NOT_FOUND;
    }
    r[0] = colour->r;
    r[1] = colour->g;
    r[2] = colour->b;
    r[3] = colour->alpha;
    r[12] = static_cast<unsigned char>(colour->form);
    return kStatusOk;
}

}  // namespace minihost::svc
