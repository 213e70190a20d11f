// What a part of a drawing run on another thread takes there from the thread that splits the
// work: the graph's data looks (groupStyle, styleElement, resolveSymbol resolve against them) and
// the log of the options the drawing reads. With them, a part drawn on a worker draws in the
// graph's looks, and every option it reads is logged as read (the notes on options left out
// name only those no part read).
#pragma once
#include "minihost/output/template/option_reads.h"
#include "minihost/output/template_compiler.h"

namespace minihost::output::draw {

struct GraphStyles;
// The looks in use on this thread (null: the built-in ones), and setting them (style.cpp).
const GraphStyles* graphStylesInUse();
void useGraphStyles(const GraphStyles* styles);

class DrawingState {
public:
    // The state of the calling thread.
    DrawingState() : styles_(graphStylesInUse()), reads_(tmpl::optionReadLog()) {}

    // While one lives, the state taken is the state of this thread; then what it was.
    class On {
    public:
        explicit On(const DrawingState& state) : styles_(graphStylesInUse()), reads_(tmpl::optionReadLog()) {
            useGraphStyles(state.styles_);
            tmpl::setOptionReadLog(state.reads_);
        }
        ~On() {
            useGraphStyles(styles_);
            tmpl::setOptionReadLog(reads_);
        }
        On(const On&) = delete;
        On& operator=(const On&) = delete;

    private:
        const GraphStyles* styles_;  // what the thread had before
        tmpl::OptionReadLog* reads_;
    };

private:
    const GraphStyles* styles_;
    tmpl::OptionReadLog* reads_;
};

}  // namespace minihost::output::draw
