// The log of option reads set on the calling thread (template_compiler.h, setOptionReadLog), for
// code that hands it on to the threads doing parts of the same work.
#pragma once

namespace minihost::tmpl {

struct OptionReadLog;
// The log set on this thread (null: none).
OptionReadLog* optionReadLog();

}  // namespace minihost::tmpl
