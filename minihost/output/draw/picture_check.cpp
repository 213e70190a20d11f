/*
 * Wraps the faults textFaults finds in a figure as PictureFault records and words a fault as one
 * line.
 */
#include "minihost/output/draw/picture_check.h"

#include "minihost/output/draw/text_check.h"

namespace minihost::output::draw {

std::string PictureFault::text() const {
    std::string s = invariant + ": " + plot;
    if (!value.empty()) s += " value " + value;
    if (!place.empty()) s += " at " + place;
    return s;
}

std::vector<PictureFault> pictureFaults(const Figure& f, std::size_t most) {
    std::vector<PictureFault> out;
    // The fault's wording goes into `value`; plot and place stay empty.
    for (std::string& t : textFaults(f, most)) out.push_back({"text", "", std::move(t), ""});
    return out;
}

}  // namespace minihost::output::draw
