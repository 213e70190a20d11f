// "proc"/"template": the template compiler object (compile 522) and "proc"/"compiled", the
// compiled template it makes (keeps the source and its statement tree, records the template
// and render options, and owns the column map of the computed columns its plots produce).
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "minihost/objects/kx_layer.h"
#include "minihost/objects/text_origins.h"
#include "minihost/output/template/template_compiler.h"
#include "zor/output.h"

namespace minihost::output {

class TemplateCompiler : public objects::HostObject {
public:
    TemplateCompiler() = default;
    explicit TemplateCompiler(const objects::CreateRequest&) {}
    // 1810 source, 289 length, 2155 name handle, 144 compiled template out.
    int32_t compile(objects::Cells& cells);
};

class CompiledTemplate : public objects::HostObject {
public:
    // The tree holds all that is drawn: the source text is not kept.
    CompiledTemplate(std::string name, tmpl::TemplateTree tree, objects::TextOrigins origins = {})
        : name_(std::move(name)), tree_(std::move(tree)), origins_(std::move(origins)) {}

    int32_t getColumnMap(objects::Cells& cells);   // 3673 [3674 out]
    int32_t setAttributes(objects::Cells& cells);  // 4232, 4995
    int32_t getAttributes(objects::Cells& cells);

    const std::string& name() const { return name_; }  // as given to compile (2155)
    const tmpl::TemplateTree& tree() const { return tree_; }
    // Which statement of the step wrote which bytes of the source (empty: not known).
    const objects::TextOrigins& origins() const { return origins_; }
    std::optional<int64_t> templateOption() const { return templateOption_; }
    std::optional<int64_t> renderOption() const { return renderOption_; }

private:
    std::string name_;
    tmpl::TemplateTree tree_;
    objects::TextOrigins origins_;
    std::optional<int64_t> templateOption_;
    std::optional<int64_t> renderOption_;
    zor::KxObject* columnMap_ = nullptr;
    std::deque<zor::ColumnMapEntry> entries_;
};

zor::KxClass* templateCompilerClass();
zor::KxClass* compiledTemplateClass();

}  // namespace minihost::output
