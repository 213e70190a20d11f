// The check of a drawn figure's texts, for any test that draws: the host's own check
// (minihost/output/draw/check/text_check.h), one line per fault.
#pragma once
#include <string>
#include <vector>

#include "minihost/output/draw/layers/marker_layout.h"
#include "minihost/output/draw/check/text_check.h"

namespace draw_tests {

// A figure's ops in drawing order, each marker of its marker layers as a marker op of its own
// (its layer's look for the marker's group, its size, fill and opacity), and each polyline of
// its polyline runs as a Line or Path op of its own.
inline minihost::output::draw::FigureOps opsWithMarkers(const minihost::output::draw::Figure& f) {
    namespace draw = minihost::output::draw;
    draw::FigureOps ops;
    for (const draw::FigureOp& op : f.ops) {
        if (op.kind == draw::FigureOp::Polylines && op.layer < f.polylineRuns.size()) {
            // A run of lines and polylines: each as the Line or Path op it is stroked as.
            const draw::PolylineRun& run = f.polylineRuns[op.layer];
            run.forEach([&](const draw::Point* first, std::size_t n) {
                draw::FigureOp one = op;
                one.kind = n == 2 ? draw::FigureOp::Line : draw::FigureOp::Path;
                one.points.assign(first, first + n);
                one.paint = run.paint;
                ops.push_back(std::move(one));
            });
            continue;
        }
        if (op.kind != draw::FigureOp::Markers) {
            ops.push_back(op);
            continue;
        }
        const draw::MarkerLayer& layer = f.layers[op.layer];
        draw::forEachMarker(f, layer, 1, [&](const draw::PlacedMarker& m) {
            draw::FigureOp one = op;
            one.kind = draw::FigureOp::Marker;
            one.points = {{m.x, m.y}};
            draw::MarkerLook look;
            static_cast<draw::StyleElement&>(look) = layer.styles[m.style];
            look.size = m.size;
            look.filled = layer.filled;
            look.opacity = layer.opacity;
            one.marker = std::move(look);
            ops.push_back(std::move(one));
        });
    }
    return ops;
}

inline std::vector<std::string> textFaults(const minihost::output::draw::Figure& f) {
    return minihost::output::draw::textFaults(f);
}

}  // namespace draw_tests
