// A box on the picture: the room a part of the drawing takes or is given.
#pragma once

namespace minihost::output::draw::drawer {

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};

}  // namespace minihost::output::draw::drawer
