// The check of a drawn figure's texts, for any test that draws: the host's own check
// (minihost/output/draw/text_check.h), one line per fault.
#pragma once
#include <string>
#include <vector>

#include "minihost/output/draw/text_check.h"

namespace draw_tests {

inline std::vector<std::string> textFaults(const minihost::output::draw::Figure& f) {
    return minihost::output::draw::textFaults(f);
}

}  // namespace draw_tests
