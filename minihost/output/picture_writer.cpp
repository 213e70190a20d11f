#include "minihost/output/picture_writer.h"

#include <cerrno>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "minihost/output/settings.h"
#include "minihost/supervisor/files.h"
#include "minihost/supervisor/host.h"

namespace minihost::output {

namespace {

using Failures = std::vector<std::pair<std::string, std::string>>;  // file, reason

// Draws the pictures into temporary files, each renamed into place when complete; returns the
// files that failed. Reads only the picture and the options: safe on any thread.
Failures drawPictures(const draw::GraphPicture& picture, const std::string& base, bool png, bool svg,
                      double resolution) {
    auto draw = [&picture, resolution](files::PendingFile& file, bool asPng) {
        if (!file.open()) return;
        errno = 0;
        const std::string path = file.temporary().string();
        if (!(asPng ? picture.writePng(path, resolution) : picture.writeSvg(path, resolution)))
            file.fail(errno != 0 ? files::reasonText(errno) : std::string());
        file.commit();
    };
    files::PendingFile pngFile(base + ".png"), svgFile(base + ".svg");
    // The two pictures only read the figure: the PNG is drawn beside the SVG.
    std::future<void> drawn;
    if (png) drawn = std::async(std::launch::async, [&] { draw(pngFile, true); });
    if (svg) draw(svgFile, false);
    if (drawn.valid()) drawn.get();
    Failures failed;
    for (const files::PendingFile* file : {&pngFile, &svgFile})
        if (file->failed()) failed.emplace_back(file->target().string(), file->error());
    return failed;
}

// One picture at a time written on a thread of its own: handing over the next one waits for
// the one being written, so a procedure drawing faster than its pictures are written waits for
// them instead of piling figures up. (A thread per picture, not one kept waiting: a run forked
// between steps, as the tests do, starts without one.)
class PictureWriter {
public:
    ~PictureWriter() { wait(); }

    void submit(std::unique_ptr<draw::GraphPicture> picture, std::string base, bool png, bool svg, double resolution) {
        wait();
        writing_ = std::thread([this, picture = std::move(picture), base = std::move(base), png, svg, resolution] {
            Failures failed = drawPictures(*picture, base, png, svg, resolution);
            failed_.insert(failed_.end(), failed.begin(), failed.end());
        });
    }

    Failures finish() {
        wait();
        return std::exchange(failed_, {});
    }

    void wait() {
        if (writing_.joinable()) writing_.join();
    }

private:
    std::thread writing_;
    Failures failed_;  // written by the thread, read once it has ended
};

PictureWriter& pictureWriter() {
    static PictureWriter writer;
    return writer;
}

bool inBackground = false;

}  // namespace

void writePictureFiles(std::unique_ptr<draw::GraphPicture> picture, const std::string& base) {
    const RunOptions& options = runOptions();
    // A picture reading the rows as it is drawn is written before the render returns: the table
    // is the render's only until then.
    if (inBackground && !picture->readsRows(options.writePng, options.resolution)) {
        pictureWriter().submit(std::move(picture), base, options.writePng, options.writeSvg, options.resolution);
        return;
    }
    for (const auto& [file, reason] : drawPictures(*picture, base, options.writePng, options.writeSvg, options.resolution))
        stepFileFailed(file, reason);
}

void finishPictures() {
    for (const auto& [file, reason] : pictureWriter().finish()) stepFileFailed(file, reason);
}

PicturesInBackground::PicturesInBackground() : previous_(inBackground) { inBackground = true; }

PicturesInBackground::~PicturesInBackground() {
    pictureWriter().wait();
    inBackground = previous_;
}

}  // namespace minihost::output
