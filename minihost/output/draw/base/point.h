// A point on the picture, in picture units (design pixels, 96 per inch).
#pragma once

namespace minihost::output::draw {

struct Point {
    double x = 0;
    double y = 0;
};

}  // namespace minihost::output::draw
