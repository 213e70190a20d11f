// Writing the pictures (PNG and SVG) of final graphs. While a step runs, a picture is written
// on a thread of the budget (executor.h) while the procedure goes on, say to its next page of
// panels: the picture owns what it reads. Every picture of a step is written before the step
// ends, and whatever writing one throws fails that picture's files.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "minihost/output/draw/pages/graph_drawer.h"

namespace minihost::files {
class Folder;
}

namespace minihost::output {

// Writes `<name>.png` and `<name>.svg` of `folder` (the step's folder, through its handle), as
// the run asks. Files that cannot be written are reported (990/45, the step fails), in the order
// the pictures were handed over, by the time finishPictures() returns.
void writePictureFiles(std::unique_ptr<draw::GraphPicture> picture, std::shared_ptr<const files::Folder> folder,
                       const std::string& name);

// Waits until every picture handed over is written and reports those that failed.
void finishPictures();

// While one lives (a step being run, whose end waits for its files), pictures are written in the
// background; elsewhere each is written before its render returns. Waits for the pictures being
// written when it ends (finishPictures reports them).
// For tests: called with each picture file, on the thread writing it, before it is drawn; what it
// throws fails that file. Empty: none.
void setPictureWriteObserver(std::function<void(const std::string&)> observer);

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
