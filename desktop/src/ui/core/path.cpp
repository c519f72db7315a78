/*
 * Builds vector paths, flattens their curves into polylines and cuts polylines into dashes. A path
 * is a list of verbs beside a flat list of points, and `flatten` walks both in step, so a builder
 * has to append to both together: one point for a move or line, two for a quadratic, three for a
 * cubic, none for a close. Arcs are stored as cubics and need no verb of their own. The
 * vector-filling forms of `flatten` and `apply_dash` write over the caller's old polylines to
 * reuse their memory.
 */
#include "ui/core/path.hpp"

#include "ui/core/path_geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace melvora::ui {

namespace {

Point lerp(Point a, Point b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// The count grows with the square root of the length, so four times the length needs about twice
// the segments. Length 100 at tolerance 0.25 gives sqrt(100 / 2) × 2 = 14.1, rounded up to 15. A
// zero length still gives 1, and 96 is the ceiling.
int segments_for(float approx_len, float tolerance) {
    const int n = static_cast<int>(std::ceil(std::sqrt(approx_len / (8 * std::max(tolerance, 0.01f))) * 2));
    return std::clamp(n, 1, 96);
}

}  // namespace

Path& Path::move_to(Point p) {
    verbs_.push_back(Verb::Move);
    points_.push_back(p);
    // `start_` is kept for `close`, which takes the pen back there.
    current_ = start_ = p;
    return *this;
}

Path& Path::line_to(Point p) {
    // The first verb has to open a subpath, because `flatten` appends line points to a polyline
    // that is already open.
    if (verbs_.empty()) return move_to(p);
    verbs_.push_back(Verb::Line);
    points_.push_back(p);
    current_ = p;
    return *this;
}

Path& Path::bezier_curve_to(Point c1, Point c2, Point to) {
    // On an empty path the curve starts from the current point, which is stored as a move first.
    if (verbs_.empty()) move_to(current_);
    verbs_.push_back(Verb::Cubic);
    points_.insert(points_.end(), {c1, c2, to});
    current_ = to;
    return *this;
}

Path& Path::quadratic_curve_to(Point c, Point to) {
    if (verbs_.empty()) move_to(current_);
    verbs_.push_back(Verb::Quad);
    points_.insert(points_.end(), {c, to});
    current_ = to;
    return *this;
}

// Joins the arc to the existing path with a straight line, or starts the path at the arc's first
// point. Angles are in radians, and an `end` below `start` runs the arc backwards, since `step`
// and `k` then both turn negative.
Path& Path::arc(Point center, float radius, float start, float end) {
    const Point first{center.x + radius * std::cos(start), center.y + radius * std::sin(start)};
    if (verbs_.empty()) {
        move_to(first);
    } else {
        line_to(first);
    }
    const float sweep = end - start;
    // Each cubic covers about a quarter turn at most, where it stays close to the true arc. A
    // sweep of 3 radians gives 3 / 1.571 = 1.91, so 2 pieces of 1.5 radians.
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2))));
    const float step = sweep / static_cast<float>(n);
    // Length of the control arms as a fraction of the radius, along the tangents at both ends; a
    // step of 1.5 radians gives about 0.525.
    const float k = 4.0f / 3.0f * std::tan(step / 4);
    float a = start;
    for (int i = 0; i < n; ++i) {
        const float b = a + step;
        const Point p0{center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
        const Point p3{center.x + radius * std::cos(b), center.y + radius * std::sin(b)};
        const Point c1{p0.x - k * radius * std::sin(a), p0.y + k * radius * std::cos(a)};
        const Point c2{p3.x + k * radius * std::sin(b), p3.y - k * radius * std::cos(b)};
        bezier_curve_to(c1, c2, p3);
        a = b;
    }
    return *this;
}

// Finds the ellipse's centre and angles from its two end points, the way SVG arcs are defined,
// then emits cubics. The work is done in a frame centred between the end points and turned so that
// the ellipse's axes lie along x and y.
Path& Path::elliptical_arc_to(float rx, float ry, float x_rotation_deg, bool large_arc, bool sweep, Point to) {
    const Point from = current_;
    // With equal end points the ellipse is not determined, so nothing is added.
    if (from == to) return *this;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) return line_to(to);
    const float phi = x_rotation_deg * kPi / 180.0f;
    const float cp = std::cos(phi), sp = std::sin(phi);
    const float dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
    const float x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
    // Above 1 the radii are too small to reach both points, and both grow by the same factor. From
    // (0,0) to (10,0) with radii of 2, lambda is 25 / 4 = 6.25, so the radii become 2 × 2.5 = 5.
    const float lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const float num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const float den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can push the ratio slightly below 0 when the ellipse only just reaches, and the
    // square root needs it clamped.
    float coef = den == 0 ? 0 : std::sqrt(std::max(0.0f, num / den));
    // Two ellipses of this size pass through both points; the sign picks the centre that matches
    // the two flags.
    if (large_arc == sweep) coef = -coef;
    const float cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
    const float cx = cp * cx1 - sp * cy1 + (from.x + to.x) / 2;
    const float cy = sp * cx1 + cp * cy1 + (from.y + to.y) / 2;
    auto angle = [](float ux, float uy, float vx, float vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const float t1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    float dt = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // `atan2` gives the shorter way round, so a full turn is added or taken off when its direction
    // disagrees with `sweep`.
    if (!sweep && dt > 0) dt -= 2 * kPi;
    if (sweep && dt < 0) dt += 2 * kPi;
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(dt) / (kPi / 2))));
    const float step = dt / static_cast<float>(n);
    const float k = 4.0f / 3.0f * std::tan(step / 4);
    auto point_at = [&](float t) {
        const float ex = rx * std::cos(t), ey = ry * std::sin(t);
        return Point{cp * ex - sp * ey + cx, sp * ex + cp * ey + cy};
    };
    auto deriv_at = [&](float t) {
        const float ex = -rx * std::sin(t), ey = ry * std::cos(t);
        return Vector{cp * ex - sp * ey, sp * ex + cp * ey};
    };
    float a = t1;
    for (int i = 0; i < n; ++i) {
        const float b = a + step;
        const Point p0 = point_at(a);
        // The last piece ends on `to` itself, so rounding in the angles leaves no gap before
        // whatever is drawn next.
        const Point p3 = i == n - 1 ? to : point_at(b);
        const Vector d0 = deriv_at(a), d3 = deriv_at(b);
        bezier_curve_to({p0.x + k * d0.x, p0.y + k * d0.y}, {p3.x - k * d3.x, p3.y - k * d3.y}, p3);
        a = b;
    }
    return *this;
}

Path& Path::circle(Point center, float radius) {
    move_to({center.x + radius, center.y});
    arc(center, radius, 0, 2 * kPi);
    return close();
}

Path& Path::rectangle(Point p, Size s) {
    move_to(p);
    line_to({p.x + s.width, p.y});
    line_to({p.x + s.width, p.y + s.height});
    line_to({p.x, p.y + s.height});
    return close();
}

Path& Path::rounded_rectangle(Point p, Size s, Radius radius) {
    // No radius may pass half the shorter side, or neighbouring corners would overlap: a radius of
    // 30 on a 100 × 40 box becomes 20. The size must not be negative, as `std::clamp` needs an
    // upper bound of at least 0.
    const float limit = std::min(s.width, s.height) / 2;
    const auto r = [&](int i) { return std::clamp(radius.corners[static_cast<std::size_t>(i)], 0.0f, limit); };
    move_to({p.x + r(0), p.y});
    line_to({p.x + s.width - r(1), p.y});
    // A corner of radius 0 skips its arc, and the line before it already ends on the sharp corner.
    if (r(1) > 0) arc({p.x + s.width - r(1), p.y + r(1)}, r(1), -kPi / 2, 0);
    line_to({p.x + s.width, p.y + s.height - r(2)});
    if (r(2) > 0) arc({p.x + s.width - r(2), p.y + s.height - r(2)}, r(2), 0, kPi / 2);
    line_to({p.x + r(3), p.y + s.height});
    if (r(3) > 0) arc({p.x + r(3), p.y + s.height - r(3)}, r(3), kPi / 2, kPi);
    line_to({p.x, p.y + r(0)});
    if (r(0) > 0) arc({p.x + r(0), p.y + r(0)}, r(0), kPi, 3 * kPi / 2);
    return close();
}

Path& Path::close() {
    // Closing an empty path, or closing twice in a row, adds nothing.
    if (!verbs_.empty() && verbs_.back() != Verb::Close) {
        verbs_.push_back(Verb::Close);
        current_ = start_;
    }
    return *this;
}

Path Path::polyline(const std::vector<Point>& points) {
    Path p;
    p.verbs_.reserve(points.size());
    p.points_.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            p.move_to(points[i]);
        } else {
            p.line_to(points[i]);
        }
    }
    return p;
}

namespace {

// Polylines written over the ones of a vector, whose points keep their room; the vector holds
// exactly the ones written when this goes.
class ReusedPolylines {
public:
    explicit ReusedPolylines(std::vector<Polyline>& v) : v_(v) {}
    ReusedPolylines(const ReusedPolylines&) = delete;
    ReusedPolylines& operator=(const ReusedPolylines&) = delete;
    // The vector has its final length only after this runs; until then leftover polylines may
    // follow the ones in use.
    ~ReusedPolylines() { v_.resize(used_); }
    [[nodiscard]] bool empty() const { return used_ == 0; }
    Polyline& back() { return v_[used_ - 1]; }
    void pop_back() { --used_; }
    Polyline& push_back(Point first, bool closed) {
        // Growing the vector may move its polylines, so references from `back` or an earlier
        // `push_back` must not be used after this call.
        if (used_ == v_.size()) v_.emplace_back();
        Polyline& p = v_[used_++];
        p.points.clear();
        p.points.push_back(first);
        p.closed = closed;
        return p;
    }

private:
    std::vector<Polyline>& v_;
    std::size_t used_ = 0;
};

}  // namespace

std::vector<Polyline> Path::flatten(const Transform& t, float tolerance) const {
    std::vector<Polyline> out;
    flatten(out, t, tolerance);
    return out;
}

void Path::flatten(std::vector<Polyline>& into, const Transform& t, float tolerance) const {
    // The polylines of `into` are reused, their room kept.
    ReusedPolylines out(into);
    std::size_t pi = 0;
    Point last{};
    auto open = [&](Point p) {
        // A subpath that never got a second point is dropped before the next one opens, unless it
        // was closed.
        if (!out.empty() && out.back().points.size() < 2 && !out.back().closed) out.pop_back();
        out.push_back(p, false);
        // Room for straight pieces up to the end (curves grow it).
        out.back().points.reserve(points_.size() - pi + 1);
    };
    for (Verb v : verbs_) {
        switch (v) {
            case Verb::Move:
                last = t.apply(points_[pi++]);
                open(last);
                break;
            case Verb::Line:
                last = t.apply(points_[pi++]);
                out.back().points.push_back(last);
                break;
            case Verb::Quad: {
                const Point c = t.apply(points_[pi]), to = t.apply(points_[pi + 1]);
                pi += 2;
                // Lengths are taken after the transform, so the tolerance is in output units and
                // an enlarged path gets more segments.
                const int n = segments_for(length(c - last) + length(to - c), tolerance);
                for (int i = 1; i <= n; ++i) {
                    const float u = static_cast<float>(i) / static_cast<float>(n);
                    out.back().points.push_back(lerp(lerp(last, c, u), lerp(c, to, u), u));
                }
                // Set only after the loop, which reads `last` as the start of the curve.
                last = to;
                break;
            }
            case Verb::Cubic: {
                const Point c1 = t.apply(points_[pi]), c2 = t.apply(points_[pi + 1]), to = t.apply(points_[pi + 2]);
                pi += 3;
                const int n = segments_for(length(c1 - last) + length(c2 - c1) + length(to - c2), tolerance);
                for (int i = 1; i <= n; ++i) {
                    const float u = static_cast<float>(i) / static_cast<float>(n);
                    const Point a = lerp(last, c1, u), b = lerp(c1, c2, u), c = lerp(c2, to, u);
                    out.back().points.push_back(lerp(lerp(a, b, u), lerp(b, c, u), u));
                }
                last = to;
                break;
            }
            case Verb::Close:
                if (!out.empty()) {
                    Polyline& pl = out.back();
                    // A closed polyline does not repeat its first point, as the flag already
                    // implies the closing edge.
                    if (pl.points.size() > 1 && pl.points.front() == pl.points.back()) pl.points.pop_back();
                    pl.closed = true;
                    last = pl.points.front();
                    // Drawing may go on after a close without a move, so a new polyline opens at
                    // the subpath's start. If nothing follows, it is dropped for having a single
                    // point.
                    out.push_back(last, false);
                }
                break;
        }
    }
    if (!out.empty() && out.back().points.size() < 2 && !out.back().closed) out.pop_back();
}

std::vector<Polyline> apply_dash(const std::vector<Polyline>& lines, const Dash& dash) {
    std::vector<Polyline> out;
    apply_dash(lines, dash, out);
    return out;
}

// Walks each polyline, carrying the distance left in the current segment across its corners.
// `into` must not be `lines`, since the results are written over it. With segments 4 and 2, a line
// of length 10 gives dashes from 0 to 4 and from 6 to 10.
void apply_dash(const std::vector<Polyline>& lines, const Dash& dash, std::vector<Polyline>& into) {
    // About ten screens: longer pieces are drawn solid, and so are the pieces after the first
    // hundred thousand dashes of one call.
    constexpr float kLongestDashed = 20000;
    constexpr std::size_t kMostDashes = 100000;
    std::size_t dashes = 0;
    float total = 0;
    for (float s : dash.segments) total += std::max(0.0f, s);
    // Without any positive segment there is no pattern to step through, and the lines are copied
    // solid.
    if (dash.segments.empty() || total <= 0) {
        into = lines;
        return;
    }
    ReusedPolylines out(into);
    for (const Polyline& line : lines) {
        // A closed line counts its first point again at the end: a triangle gives 4, and
        // `point(3)` wraps round to point 0.
        const std::size_t n = line.points.size() + (line.closed && !line.points.empty() ? 1 : 0);
        const auto point = [&](std::size_t i) { return line.points[i % line.points.size()]; };
        // Position in the pattern.
        std::size_t seg = 0;
        // The pattern starts afresh at the offset for every polyline. With segments 10 and 5 and
        // offset 12, 12 passes the first segment by 2, so drawing starts in the gap with 3 left.
        // An offset of -3 wraps to 12 and starts at the same place.
        float into_pattern = std::fmod(dash.offset, total);
        if (into_pattern < 0) into_pattern += total;
        while (into_pattern >= dash.segments[seg]) {
            into_pattern -= dash.segments[seg];
            seg = (seg + 1) % dash.segments.size();
        }
        float left = dash.segments[seg] - into_pattern;
        bool on = seg % 2 == 0;
        // The dash being drawn: the last of `out` while `drawing`.
        bool drawing = false;
        const auto start = [&](Point p) {
            out.push_back(p, false);
            drawing = true;
            ++dashes;
        };
        const auto finish = [&] {
            // A dash that never got a second point has nothing to draw. The `drawing` test keeps
            // this from removing an earlier, finished dash.
            if (drawing && out.back().points.size() < 2) out.pop_back();
            drawing = false;
        };
        if (on && n > 0) start(point(0));
        for (std::size_t i = 1; i < n; ++i) {
            Point a = point(i - 1);
            const Point b = point(i);
            float len = length(b - a);
            if (len > kLongestDashed || dashes > kMostDashes) {
                // Drawn whole: its dashes would cost memory by its length, and a piece this long
                // (or a stroke of this many dashes) only comes from coordinates far beyond any
                // view. The pattern goes on after it.
                finish();
                out.push_back(a, false).points.push_back(b);
                // Reopens a dash at the end of the solid piece, because the loop below appends to
                // `out.back()` whenever `on` is set.
                if (on) start(b);
                continue;
            }
            while (len > 0) {
                // The piece ends within the current segment, so its end point is kept as a corner
                // and the dash bends round it.
                if (left >= len) {
                    left -= len;
                    if (on) out.back().points.push_back(b);
                    len = 0;
                } else {
                    const Point cut = lerp(a, b, left / len);
                    len -= left;
                    a = cut;
                    if (on) {
                        // A dash of zero length gets its start point again here, so `finish` keeps
                        // it as two equal points.
                        out.back().points.push_back(cut);
                        finish();
                    } else {
                        start(cut);
                    }
                    on = !on;
                    seg = (seg + 1) % dash.segments.size();
                    left = dash.segments[seg];
                }
            }
        }
        finish();
    }
}
}  // namespace melvora::ui
