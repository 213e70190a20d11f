#include "minihost/output/picture_writer.h"

#include <algorithm>
#include <cerrno>
#include <deque>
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

// Pictures written on threads of their own, a few at once (each draws its PNG beside its SVG):
// handing over one more waits for the oldest, so a procedure drawing faster than its pictures
// are written waits for them instead of piling figures up. Failures are reported in the order
// the pictures were handed over. (A thread per picture, not threads kept waiting: a run forked
// between steps, as the tests do, starts without any.)
class PictureWriter {
public:
    ~PictureWriter() { wait(); }

    void submit(std::unique_ptr<draw::GraphPicture> picture, std::string base, bool png, bool svg, double resolution) {
        const std::size_t most = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 3);
        while (writing_.size() >= most) retireOldest();
        auto failed = std::make_shared<Failures>();
        std::thread thread([failed, picture = std::move(picture), base = std::move(base), png, svg, resolution] {
            *failed = drawPictures(*picture, base, png, svg, resolution);
        });
        writing_.push_back({std::move(thread), std::move(failed)});
    }

    Failures finish() {
        wait();
        return std::exchange(failed_, {});
    }

    void wait() {
        while (!writing_.empty()) retireOldest();
    }

private:
    struct Writing {
        std::thread thread;
        std::shared_ptr<Failures> failed;  // set by the thread, read once it has ended
    };

    void retireOldest() {
        Writing& oldest = writing_.front();
        oldest.thread.join();
        failed_.insert(failed_.end(), oldest.failed->begin(), oldest.failed->end());
        writing_.pop_front();
    }

    std::deque<Writing> writing_;
    Failures failed_;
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
