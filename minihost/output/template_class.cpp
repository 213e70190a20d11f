/*
 * Puts the template compiler behind objects that a module calls through cells of arguments.
 * Compiling reads the source text by address and length, parses it, and either logs the first
 * error or hands back a new object that owns the resulting tree. That object then answers for its
 * column map, which it builds from the tree on first request and keeps, and for two option values
 * that it stores and returns. The two class functions at the end bind these methods to their ids.
 */
#include "minihost/output/template_class.h"

#include <cstring>

#include "minihost/objects/collections.h"
#include "minihost/objects/text_handles.h"
#include "minihost/output/settings.h"
#include "minihost/output/table/computed_names.h"
#include "minihost/supervisor/host.h"

namespace minihost::output {

using objects::Cells;
using objects::MethodArg;

// The arguments, the output cell included, are checked before any work, so a bad call writes no
// step file and logs no message.
int32_t TemplateCompiler::compile(Cells& cells) {
    auto source = objects::readAddress(cells.find(zor::A_sourceText));
    auto length = objects::readInteger(cells.find(zor::A_textLength));
    MethodArg* out = cells.find(zor::A_createdObject);
    // A null address is accepted with length 0 and gives an empty text. A negative length has to
    // be refused here, as the cast to size_t below would turn it into a huge one.
    if (!source || !length || *length < 0 || (!*source && *length > 0) || !out) return zor::HOST_BAD_ARGUMENT;
    // Read where the module holds it: the template of a million annotation rows is never copied.
    const std::string_view text(static_cast<const char*>(*source), static_cast<std::size_t>(*length));
    // The statements that wrote the text, when it was read from the module's streams.
    objects::TextOrigins origins = objects::stepLentBlocks().lent(*source, text.size()).value_or(objects::TextOrigins{});
    // The name is optional and stays empty when the cell gives no text.
    std::string name;
    if (auto n = objects::readText(cells.find(zor::A_templateName))) name = std::string(*n);

    // The text goes to the step's folder whether or not it compiles.
    writeStepFile("template.txt", text);

    // Exactly one of tree and error is expected to be set: the failure branch reads the error, and
    // the code after it the tree, without a further test.
    tmpl::CompileResult result = tmpl::compileTemplate(text);
    if (!result) {
        const tmpl::CompileError& e = *result.error;
        // An error outside any statement has no keyword, so the message says "the template" in its
        // place.
        logMessage(msg::m990_10,
                   {static_cast<int32_t>(e.line), static_cast<int32_t>(e.column),
                    e.keyword.empty() ? std::string("the template") : e.keyword, e.reason});
        return zor::HOST_COMPILE_ERROR;
    }
    // The tree is moved into the new object, so result must not be read after this.
    zor::KxObject* compiled = objects::makeObject(
        compiledTemplateClass(), std::make_unique<CompiledTemplate>(std::move(name), std::move(*result.tree), std::move(origins)));
    return objects::writeOut(*out, objects::valueObject(compiled));
}

// The output cell may come by id or, failing that, as the first positional argument.
int32_t CompiledTemplate::getColumnMap(Cells& cells) {
    MethodArg* out = cells.find(zor::A_columnMap);
    if (!out) out = cells.positional(0);
    if (!out) return zor::HOST_BAD_ARGUMENT;
    // Built once per object; later calls return the same map.
    if (!columnMap_) {
        columnMap_ = objects::newMap(objects::Owner::Host);
        auto* map = objects::liveObject<objects::MapObject>(columnMap_);
        for (const ComputedColumn& c : computedColumns(tree_)) {
            // The map stores this entry's address, so entries_ must not move its elements while it
            // grows and must last as long as the map.
            zor::ColumnMapEntry& e = entries_.emplace_back();
            // Fields not assigned below are left as zero bytes.
            std::memset(&e, 0, sizeof e);
            e.mark = 1;
            e.role = objects::internText(c.role);
            map->put(objects::valueHandle(objects::internText(c.name)), objects::valueAddress(&e));
        }
    }
    return objects::writeOut(*out, objects::valueObject(columnMap_));
}

// Cells with other ids are skipped without an error. If an id occurs twice, the later cell wins.
int32_t CompiledTemplate::setAttributes(Cells& cells) {
    for (MethodArg& cell : cells) {
        if (cell.id == zor::A_templateOption) templateOption_ = objects::readInteger(&cell);
        if (cell.id == zor::A_renderOption) renderOption_ = objects::readInteger(&cell);
    }
    return zor::kStatusOk;
}

// Answers into the very cells that ask. An option never set reads as 0, the same as one set to 0,
// and values are narrowed to 32 bits.
int32_t CompiledTemplate::getAttributes(Cells& cells) {
    for (MethodArg& cell : cells) {
        if (cell.id == zor::A_templateOption) objects::writeOut(cell, objects::valueInt32(static_cast<int32_t>(templateOption_.value_or(0))));
        if (cell.id == zor::A_renderOption) objects::writeOut(cell, objects::valueInt32(static_cast<int32_t>(renderOption_.value_or(0))));
    }
    return zor::kStatusOk;
}

// The class is built on the first call, and every later call returns the same pointer.
zor::KxClass* templateCompilerClass() {
    static zor::KxClass* cls =
        objects::ClassBuilder("proc", "template").method(zor::M_compile, &TemplateCompiler::compile).build();
    return cls;
}

// Objects made by compile get this class, which routes attribute reads and writes to the two
// option values.
zor::KxClass* compiledTemplateClass() {
    static zor::KxClass* cls = objects::ClassBuilder("proc", "compiled")
                                   .method(zor::M_getColumnMap, &CompiledTemplate::getColumnMap)
                                   .setAttributes(&CompiledTemplate::setAttributes)
                                   .getAttributes(&CompiledTemplate::getAttributes)
                                   .build();
    return cls;
}

}  // namespace minihost::output
