// Names the units of the drawer write unqualified: the template's statements and values, and
// JSON for the render record.
#pragma once
#include <nlohmann/json.hpp>

#include "minihost/output/template/template_compiler.h"

// Declared in the drawing namespace, so that the drawer's own namespace within it sees them too.
namespace minihost::output::draw {

using nlohmann::json;
using tmpl::Keyword;
using tmpl::LayoutKind;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

}  // namespace minihost::output::draw
