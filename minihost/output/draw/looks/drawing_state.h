// What every part of one drawing reads besides its data, on whichever thread it runs: the
// graph's data looks (groupStyle, styleElement, applyAttrs resolve against them) and the log of
// the options the drawing reads. The drawing context carries it down to every part, so that a
// part drawn on a worker draws in the graph's looks and its option reads are logged (the notes
// on options left out name only those no part read).
#pragma once
#include <string_view>
#include <vector>

#include "minihost/output/template/template_compiler.h"

namespace minihost::output::draw {

struct GraphStyles;

class DrawingState {
public:
    // The built-in looks, no log.
    DrawingState() = default;

    // The graph's data looks; null: the built-in ones.
    const GraphStyles* graphStyles() const { return styles_; }
    void useGraphStyles(const GraphStyles* styles) { styles_ = styles; }

    // The log the option reads below are noted in; null: none kept.
    tmpl::OptionReadLog* optionReads() const { return reads_; }
    void logOptionReads(tmpl::OptionReadLog* reads) { reads_ = reads; }

    // Option lookups (tmpl::findOption), noted in the log.
    const tmpl::Item* findOption(const std::vector<tmpl::Item>& items, std::string_view name) const {
        return tmpl::findOption(items, name, reads_);
    }
    const tmpl::Item* findOption(const tmpl::Statement& s, std::string_view name) const { return findOption(s.items, name); }
    const tmpl::Value* option(const tmpl::Statement& s, std::string_view name) const {
        const tmpl::Item* it = findOption(s.items, name);
        return it ? &it->value : nullptr;
    }
    // For readers that walk a list's items themselves: the list looked into, an option taken.
    void noteItemsAsked(const std::vector<tmpl::Item>& items) const {
        if (reads_) reads_->noteAsked(items);
    }
    void noteOptionRead(const tmpl::Item& item) const {
        if (reads_) reads_->noteRead(item);
    }

private:
    const GraphStyles* styles_ = nullptr;
    tmpl::OptionReadLog* reads_ = nullptr;
};

}  // namespace minihost::output::draw
