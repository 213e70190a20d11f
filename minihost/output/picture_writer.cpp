#include "minihost/output/picture_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "minihost/output/draw/backends/cairo_backend.h"
#include "minihost/support/executor.h"
#include "minihost/output/settings.h"
#include "minihost/supervisor/files.h"
#include "minihost/supervisor/host.h"

namespace minihost::output {

namespace {

using Failures = std::vector<std::pair<std::string, std::string>>;  // file, reason

std::function<void(const std::string&)>& writeObserver() {
    static std::function<void(const std::string&)> observer;
    return observer;
}

// Why writing a file failed, from what the writing threw.
std::string reasonOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        markStepOutOfMemory();
        return files::reasonText(ENOMEM);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return {};
}

// Every file of a picture failed for one reason.
Failures allFailed(const std::string& base, bool png, bool svg, const std::string& reason) {
    Failures failed;
    if (png) failed.emplace_back(base + ".png", reason);
    if (svg) failed.emplace_back(base + ".svg", reason);
    return failed;
}

// Draws the pictures `<name>.png` and `<name>.svg` of `folder` into temporary files, each
// renamed into place when complete; returns the files that failed, whatever the drawing throws
// among them. Reads only the picture (which owns what it reads) and the options: safe on any
// thread.
Failures drawPictures(const draw::GraphPicture& picture, const std::shared_ptr<const files::Folder>& folder,
                      const std::string& name, bool png, bool svg, double resolution) {
    auto draw = [&picture, resolution](files::PendingFile& file, bool asPng) {
        try {
            if (!file.open()) return;
            if (writeObserver()) writeObserver()(file.target().string());
            errno = 0;
            // A stream of its own over the temporary file; the file itself is closed when committed.
            const int fd = ::dup(file.fd());
            std::FILE* stream = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
            if (stream == nullptr) {
                if (fd >= 0) ::close(fd);
                file.fail(files::reasonText(errno));
            } else {
                const bool drawn = asPng ? draw::writePng(picture.figure(), stream, resolution) : draw::writeSvg(picture.figure(), stream, resolution);
                const int drawError = errno;
                const bool closed = std::fclose(stream) == 0;
                const int error = !drawn ? drawError : closed ? 0 : errno;
                if (!drawn || !closed) file.fail(error != 0 ? files::reasonText(error) : std::string());
            }
        } catch (...) {
            file.fail(reasonOf(std::current_exception()));
        }
        file.commit();  // a failed file is removed
    };
    const std::string base = (folder->path() / name).string();
    try {
        files::PendingFile pngFile(folder, name + ".png"), svgFile(folder, name + ".svg");
        // The two pictures only read the figure: the PNG is drawn beside the SVG.
        {
            support::TaskGroup beside;
            if (png) beside.run([&] { draw(pngFile, true); });
            if (svg) draw(svgFile, false);
            beside.wait();
        }
        Failures failed;
        for (const files::PendingFile* file : {&pngFile, &svgFile})
            if (file->failed()) failed.emplace_back(file->target().string(), file->error());
        return failed;
    } catch (...) {
        return allFailed(base, png, svg, reasonOf(std::current_exception()));
    }
}

// Pictures written on threads of the budget, a few at once (each draws its PNG beside its SVG):
// handing over one more waits for the oldest, so a procedure drawing faster than its pictures
// are written waits for them instead of piling figures up. A picture for which no thread can be
// had is written at once. Failures are reported in the order the pictures were handed over.
class PictureWriter {
public:
    ~PictureWriter() { wait(); }

    void submit(std::unique_ptr<draw::GraphPicture> picture, std::shared_ptr<const files::Folder> folder,
                std::string name, bool png, bool svg, double resolution) {
        const auto most = static_cast<std::size_t>(std::clamp(support::threadBudget() / 2, 1, 3));
        while (writing_.size() >= most) retireOldest();
        auto failed = std::make_shared<Failures>();
        std::shared_ptr<const draw::GraphPicture> drawn = std::move(picture);
        Writing writing{support::Task(), failed, (folder->path() / name).string(), png, svg};
        writing.task = support::Task::start([failed, drawn, folder = std::move(folder), name = std::move(name), png, svg,
                                          resolution] { *failed = drawPictures(*drawn, folder, name, png, svg, resolution); });
        writing_.push_back(std::move(writing));
    }

    // Whether pictures handed over are still being written.
    bool busy() const { return !writing_.empty(); }

    // The failures of a picture written on the calling thread, reported after those of the
    // pictures handed over before it.
    void written(Failures failed) {
        writing_.push_back(Writing{support::Task(), std::make_shared<Failures>(std::move(failed)), {}, false, false});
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
        support::Task task;
        std::shared_ptr<Failures> failed;  // set by the task, read once it has ended
        std::string base;
        bool png = false, svg = false;
    };

    void retireOldest() {
        Writing oldest = std::move(writing_.front());
        writing_.pop_front();
        Failures failed;
        try {
            oldest.task.get();
            failed = std::move(*oldest.failed);
        } catch (...) {
            failed = allFailed(oldest.base, oldest.png, oldest.svg, reasonOf(std::current_exception()));
        }
        failed_.insert(failed_.end(), failed.begin(), failed.end());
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

void writePictureFiles(std::unique_ptr<draw::GraphPicture> picture, std::shared_ptr<const files::Folder> folder,
                       const std::string& name) {
    const RunOptions& options = runOptions();
    // The picture owns its table and shares its rows, which never change: it is written on
    // another thread whenever pictures are written in the background.
    if (inBackground) {
        pictureWriter().submit(std::move(picture), std::move(folder), name, options.writePng, options.writeSvg,
                               options.resolution);
        return;
    }
    Failures failed = drawPictures(*picture, folder, name, options.writePng, options.writeSvg, options.resolution);
    if (pictureWriter().busy())
        pictureWriter().written(std::move(failed));
    else
        for (const auto& [file, reason] : failed) stepFileFailed(file, reason);
}

void setPictureWriteObserver(std::function<void(const std::string&)> observer) { writeObserver() = std::move(observer); }

void finishPictures() {
    for (const auto& [file, reason] : pictureWriter().finish()) stepFileFailed(file, reason);
}

PicturesInBackground::PicturesInBackground() : previous_(inBackground) { inBackground = true; }

PicturesInBackground::~PicturesInBackground() {
    pictureWriter().wait();
    inBackground = previous_;
}

}  // namespace minihost::output
