// Writing the pictures (PNG and SVG) of final graphs. A picture whose figure reads no rows
// while it is drawn (no marker or line layer) is written on a thread of its own while the
// procedure goes on, say to its next page of panels; every picture of a step is written before
// the step ends.
#pragma once
#include <memory>
#include <string>

#include "minihost/output/draw/graph_drawer.h"

namespace minihost::output {

// Writes `<base>.png` and `<base>.svg`, as the run asks, of a picture whose step folder exists.
// Files that cannot be written are reported (990/45, the step fails) by the time
// finishPictures() returns.
void writePictureFiles(std::unique_ptr<draw::GraphPicture> picture, const std::string& base);

// Waits until every picture handed over is written and reports those that failed.
void finishPictures();

// While one lives (a step being run, whose end waits for its files), pictures that read no rows
// are written in the background; elsewhere each is written before its render returns. Waits for
// the picture being written when it ends (finishPictures reports it).
class PicturesInBackground {
public:
    PicturesInBackground();
    ~PicturesInBackground();
    PicturesInBackground(const PicturesInBackground&) = delete;
    PicturesInBackground& operator=(const PicturesInBackground&) = delete;

private:
    bool previous_;
};

}  // namespace minihost::output
