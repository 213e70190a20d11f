#include "minihost/output/draw/layers/spline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace minihost::output::draw {

namespace {

// Second derivatives of the natural cubic spline through (t[i], v[i]) (t strictly rising): the
// tridiagonal system solved by elimination, zero at both ends.
std::vector<double> secondDerivatives(const std::vector<double>& t, const std::vector<double>& v) {
    const std::size_t n = t.size();
    std::vector<double> m(n, 0), c(n, 0), d(n, 0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double h0 = t[i] - t[i - 1], h1 = t[i + 1] - t[i];
        const double a = h0 / 6, b = (h0 + h1) / 3, cc = h1 / 6;
        const double r = (v[i + 1] - v[i]) / h1 - (v[i] - v[i - 1]) / h0;
        const double denom = b - a * c[i - 1];
        c[i] = cc / denom;
        d[i] = (r - a * d[i - 1]) / denom;
    }
    for (std::size_t i = n - 1; i-- > 1;) m[i] = d[i] - c[i] * m[i + 1];
    return m;
}

// The spline's value at s in [t[i], t[i+1]].
double splineAt(const std::vector<double>& t, const std::vector<double>& v, const std::vector<double>& m, std::size_t i,
                double s) {
    const double h = t[i + 1] - t[i], a = (t[i + 1] - s) / h, b = (s - t[i]) / h;
    return a * v[i] + b * v[i + 1] + ((a * a * a - a) * m[i] + (b * b * b - b) * m[i + 1]) * h * h / 6;
}

bool strictlyMonotone(const std::vector<double>& v) {
    bool up = true, down = true;
    for (std::size_t i = 1; i < v.size(); ++i) {
        up = up && v[i] > v[i - 1];
        down = down && v[i] < v[i - 1];
    }
    return up || down;
}

}  // namespace

std::vector<Point> smoothThrough(const std::vector<Point>& pts) { return smoothThrough(pts, 2, SIZE_MAX); }

std::vector<Point> smoothThrough(const std::vector<Point>& pts, double partLength, std::size_t maxPoints) {
    if (pts.size() < 3 || !(partLength > 0)) return pts;
    std::vector<double> xs, ys;
    for (const Point& p : pts) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return pts;
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    // The parameter: x (or y) when it runs one way, else the length along the polyline.
    const bool byX = strictlyMonotone(xs), byY = !byX && strictlyMonotone(ys);
    std::vector<double> t;
    if (byX || byY) {
        t = byX ? xs : ys;
        if (t.front() > t.back())
            for (double& v : t) v = -v;
    } else {
        t.push_back(0);
        for (std::size_t i = 1; i < pts.size(); ++i) {
            const double step = std::hypot(xs[i] - xs[i - 1], ys[i] - ys[i - 1]);
            if (!(step > 0)) return pts;  // a point repeated: no curve through it
            t.push_back(t.back() + step);
        }
    }
    const std::vector<double> mx = byX ? std::vector<double>() : secondDerivatives(t, xs);
    const std::vector<double> my = byY ? std::vector<double>() : secondDerivatives(t, ys);
    // Parts per piece at most as many as keep the whole within maxPoints.
    const double mostParts = std::clamp(static_cast<double>(maxPoints) / static_cast<double>(pts.size() - 1), 1.0, 32.0);
    std::vector<Point> out{pts.front()};
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const double chord = std::hypot(xs[i + 1] - xs[i], ys[i + 1] - ys[i]);
        const int parts = static_cast<int>(std::clamp(std::ceil(chord / partLength), 1.0, std::floor(mostParts)));
        for (int k = 1; k < parts; ++k) {
            const double s = t[i] + (t[i + 1] - t[i]) * k / parts;
            out.push_back({byX ? xs[i] + (xs[i + 1] - xs[i]) * k / parts : splineAt(t, xs, mx, i, s),
                           byY ? ys[i] + (ys[i + 1] - ys[i]) * k / parts : splineAt(t, ys, my, i, s)});
        }
        out.push_back(pts[i + 1]);
    }
    return out;
}

}  // namespace minihost::output::draw
