// Output-delivery services of the object layer: interned text handles and catalogue texts.
#include <cstring>
#include <string_view>

#include "minihost/objects/kx_layer.h"
#include "minihost/objects/text_handles.h"
#include "minihost/supervisor/host.h"
#include "minihost/supervisor/services_decl.h"

namespace minihost::svc {
namespace {

// Counted text of a service call: length -1 means up to the NUL.
std::string_view serviceText(const char* text, int32_t length) {
    if (!text) return {};
    if (length < 0) return std::string_view(text, std::strlen(text));
    return std::string_view(text, static_cast<std::size_t>(length));
}

}  // namespace

TextHandle qmttxt(const char* text, int32_t length) { return objects::internText(serviceText(text, length)); }

TextHandle qmtstxt(KxObject*, const char* text, int32_t length) {
    return objects::internText(serviceText(text, length));
}

int32_t qmtgstr(KxObject*, TextHandle handle, const char** text, int32_t* length) {
    std::string_view t = objects::handleText(handle);
    if (text) *text = handle && handle->text ? handle->text : "";
    if (length) *length = static_cast<int32_t>(t.size());
    return kStatusOk;
}

KxObject* qmtgsm() { return objects::stepStringManager(); }

TextHandle qmtmsg(int32_t set, int32_t number) {
    auto text = minihost::catalogueText(set, number);
    return text ? objects::internText(*text) : nullptr;
}

}  // namespace minihost::svc
