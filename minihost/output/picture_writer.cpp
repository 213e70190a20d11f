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

// A file of a picture that could not be written, why, and whether memory ran out for it.
struct Failure {
    std::string file;
    std::string reason;
    bool memory = false;
};
using Failures = std::vector<Failure>;

std::function<void(const std::string&)>& writeObserver() {
    static std::function<void(const std::string&)> observer;
    return observer;
}

// Why writing a file failed, from what the writing threw; `memory` tells memory ran out.
std::string reasonOf(const std::exception_ptr& error, bool& memory) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        memory = true;
        return files::reasonText(ENOMEM);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return {};
}

// Every file of a picture failed for one reason.
Failures allFailed(const std::string& base, bool png, bool svg, const std::exception_ptr& error) {
    bool memory = false;
    const std::string reason = reasonOf(error, memory);
    Failures failed;
    if (png) failed.push_back({base + ".png", reason, memory});
    if (svg) failed.push_back({base + ".svg", reason, memory});
    return failed;
}

// Draws one picture file into its temporary file and renames it into place when complete (a
// failed file is removed); true when it failed because memory ran out (a page surface that
// cannot be had, an allocation refused).
bool drawFile(const draw::GraphPicture& picture, files::PendingFile& file, bool asPng, double resolution) {
    bool memory = false;
    try {
        if (file.open()) {
            if (writeObserver()) writeObserver()(file.target().string());
            errno = 0;
            // A stream of its own over the temporary file; the file itself is closed when committed.
            const int fd = ::dup(file.fd());
            std::FILE* stream = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
            if (stream == nullptr) {
                if (fd >= 0) ::close(fd);
                memory = errno == ENOMEM;
                file.fail(files::reasonText(errno));
            } else {
                const bool drawn = asPng ? draw::writePng(picture.figure(), stream, resolution) : draw::writeSvg(picture.figure(), stream, resolution);
                const int drawError = errno;
                const bool closed = std::fclose(stream) == 0;
                const int error = !drawn ? drawError : closed ? 0 : errno;
                memory = !drawn && drawError == ENOMEM;
                if (!drawn || !closed) file.fail(error != 0 ? files::reasonText(error) : std::string());
            }
        }
    } catch (...) {
        file.fail(reasonOf(std::current_exception(), memory));
    }
    file.commit();
    return memory && file.failed();
}

// Draws the pictures `<name>.png` and `<name>.svg` of `folder` into temporary files, each
// renamed into place when complete; returns the files that failed, whatever the drawing throws
// among them. A PNG drawn beside its SVG that memory ran out for is drawn again alone (its page
// surface is the larger part). Reads only the picture (which owns what it reads) and the
// options: safe on any thread.
Failures drawPictures(const draw::GraphPicture& picture, const std::shared_ptr<const files::Folder>& folder,
                      const std::string& name, bool png, bool svg, double resolution) {
    const std::string base = (folder->path() / name).string();
    try {
        files::PendingFile pngFile(folder, name + ".png"), svgFile(folder, name + ".svg");
        bool pngMemory = false, svgMemory = false;
        // The two pictures only read the figure: the PNG is drawn beside the SVG.
        {
            support::TaskGroup beside;
            if (png) beside.run([&] { pngMemory = drawFile(picture, pngFile, true, resolution); });
            if (svg) svgMemory = drawFile(picture, svgFile, false, resolution);
            beside.wait();
        }
        Failures failed;
        if (png && pngMemory && svg) {
            files::PendingFile again(folder, name + ".png");
            pngMemory = drawFile(picture, again, true, resolution);
            if (again.failed()) failed.push_back({again.target().string(), again.error(), pngMemory});
        } else if (pngFile.failed()) {
            failed.push_back({pngFile.target().string(), pngFile.error(), pngMemory});
        }
        if (svgFile.failed()) failed.push_back({svgFile.target().string(), svgFile.error(), svgMemory});
        return failed;
    } catch (...) {
        return allFailed(base, png, svg, std::current_exception());
    }
}

bool anyForMemory(const Failures& failed) {
    return std::any_of(failed.begin(), failed.end(), [](const Failure& f) { return f.memory; });
}

// Reports the files that failed (990/45); memory that ran out for one of them ends the step as
// memory running out anywhere under it does (990/22, return code 1016).
void report(const Failures& failed) {
    if (anyForMemory(failed)) markStepOutOfMemory();
    for (const Failure& f : failed) stepFileFailed(f.file, f.reason);
}

// Pictures written on threads of the budget, a few at once (each draws its PNG beside its SVG):
// handing over one more waits for the oldest, so a procedure drawing faster than its pictures
// are written waits for them instead of piling figures up. A picture for which no thread can be
// had is written at once. A picture whose files memory ran out for (drawn beside others) is
// drawn again once those are written, alone. Failures are reported in the order the pictures
// were handed over.
class PictureWriter {
public:
    ~PictureWriter() { wait(); }

    void submit(std::unique_ptr<draw::GraphPicture> picture, std::shared_ptr<const files::Folder> folder,
                std::string name, bool png, bool svg, double resolution) {
        const auto most = static_cast<std::size_t>(std::clamp(support::threadBudget() / 2, 1, 3));
        while (writing_.size() >= most) retireOldest();
        auto failed = std::make_shared<Failures>();
        std::shared_ptr<const draw::GraphPicture> drawn = std::move(picture);
        Writing writing{support::Task(), failed, drawn, folder, name, png, svg, resolution};
        writing.task = support::Task::start([failed, drawn, folder = std::move(folder), name = std::move(name), png, svg,
                                          resolution] { *failed = drawPictures(*drawn, folder, name, png, svg, resolution); });
        writing_.push_back(std::move(writing));
    }

    // Whether pictures handed over are still being written.
    bool busy() const { return !writing_.empty(); }

    // The failures of a picture written on the calling thread, reported after those of the
    // pictures handed over before it.
    void written(Failures failed) {
        Writing done{};
        done.failed = std::make_shared<Failures>(std::move(failed));
        writing_.push_back(std::move(done));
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
        std::shared_ptr<const draw::GraphPicture> picture;  // null for a picture written at once
        std::shared_ptr<const files::Folder> folder;
        std::string name;
        bool png = false, svg = false;
        double resolution = 96;
    };

    void retireOldest() {
        Writing oldest = std::move(writing_.front());
        writing_.pop_front();
        Failures failed;
        try {
            oldest.task.get();
            failed = std::move(*oldest.failed);
        } catch (...) {
            failed = oldest.folder ? allFailed((oldest.folder->path() / oldest.name).string(), oldest.png, oldest.svg,
                                               std::current_exception())
                                   : Failures{};
        }
        if (anyForMemory(failed) && oldest.picture) {
            // Drawn beside other pictures: once those still being written are done, this one
            // alone, once more.
            for (Writing& other : writing_) other.task.wait();
            bool png = false, svg = false;
            for (const Failure& f : failed) {
                if (!f.memory) continue;
                png = png || f.file.ends_with(".png");
                svg = svg || f.file.ends_with(".svg");
            }
            Failures kept;
            for (const Failure& f : failed)
                if (!f.memory) kept.push_back(f);
            try {
                for (Failure& f : drawPictures(*oldest.picture, oldest.folder, oldest.name, png, svg, oldest.resolution))
                    kept.push_back(std::move(f));
            } catch (...) {
                for (Failure& f : allFailed((oldest.folder->path() / oldest.name).string(), png, svg, std::current_exception()))
                    kept.push_back(std::move(f));
            }
            failed = std::move(kept);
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
        report(failed);
}

void setPictureWriteObserver(std::function<void(const std::string&)> observer) { writeObserver() = std::move(observer); }

void finishPictures() { report(pictureWriter().finish()); }

PicturesInBackground::PicturesInBackground() : previous_(inBackground) { inBackground = true; }

PicturesInBackground::~PicturesInBackground() {
    pictureWriter().wait();
    inBackground = previous_;
}

}  // namespace minihost::output
