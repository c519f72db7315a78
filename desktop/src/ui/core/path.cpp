#include "ui/core/path.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace melvora::ui {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

inline float length(Vector v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float cross(Vector a, Vector b) { return a.x * b.y - a.y * b.x; }
Point lerp(Point a, Point b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

int segments_for(float approx_len, float tolerance) {
    const int n = static_cast<int>(std::ceil(std::sqrt(approx_len / (8 * std::max(tolerance, 0.01f))) * 2));
    return std::clamp(n, 1, 96);
}

}  // namespace

Path& Path::move_to(Point p) {
    verbs_.push_back(Verb::Move);
    points_.push_back(p);
    current_ = start_ = p;
    return *this;
}

Path& Path::line_to(Point p) {
    if (verbs_.empty()) return move_to(p);
    verbs_.push_back(Verb::Line);
    points_.push_back(p);
    current_ = p;
    return *this;
}

Path& Path::bezier_curve_to(Point c1, Point c2, Point to) {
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

Path& Path::arc(Point center, float radius, float start, float end) {
    const Point first{center.x + radius * std::cos(start), center.y + radius * std::sin(start)};
    if (verbs_.empty()) {
        move_to(first);
    } else {
        line_to(first);
    }
    const float sweep = end - start;
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2))));
    const float step = sweep / static_cast<float>(n);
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

Path& Path::elliptical_arc_to(float rx, float ry, float x_rotation_deg, bool large_arc, bool sweep, Point to) {
    const Point from = current_;
    if (from == to) return *this;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) return line_to(to);
    const float phi = x_rotation_deg * kPi / 180.0f;
    const float cp = std::cos(phi), sp = std::sin(phi);
    const float dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
    const float x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
    const float lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const float num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const float den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    float coef = den == 0 ? 0 : std::sqrt(std::max(0.0f, num / den));
    if (large_arc == sweep) coef = -coef;
    const float cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
    const float cx = cp * cx1 - sp * cy1 + (from.x + to.x) / 2;
    const float cy = sp * cx1 + cp * cy1 + (from.y + to.y) / 2;
    auto angle = [](float ux, float uy, float vx, float vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const float t1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    float dt = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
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
    const float limit = std::min(s.width, s.height) / 2;
    const auto r = [&](int i) { return std::clamp(radius.corners[static_cast<std::size_t>(i)], 0.0f, limit); };
    move_to({p.x + r(0), p.y});
    line_to({p.x + s.width - r(1), p.y});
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
    ~ReusedPolylines() { v_.resize(used_); }
    [[nodiscard]] bool empty() const { return used_ == 0; }
    Polyline& back() { return v_[used_ - 1]; }
    void pop_back() { --used_; }
    Polyline& push_back(Point first, bool closed) {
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
                const int n = segments_for(length(c - last) + length(to - c), tolerance);
                for (int i = 1; i <= n; ++i) {
                    const float u = static_cast<float>(i) / static_cast<float>(n);
                    out.back().points.push_back(lerp(lerp(last, c, u), lerp(c, to, u), u));
                }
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
                    if (pl.points.size() > 1 && pl.points.front() == pl.points.back()) pl.points.pop_back();
                    pl.closed = true;
                    last = pl.points.front();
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

void apply_dash(const std::vector<Polyline>& lines, const Dash& dash, std::vector<Polyline>& into) {
    // About ten screens: longer pieces are drawn solid, and so are the pieces after the first
    // hundred thousand dashes of one call.
    constexpr float kLongestDashed = 20000;
    constexpr std::size_t kMostDashes = 100000;
    std::size_t dashes = 0;
    float total = 0;
    for (float s : dash.segments) total += std::max(0.0f, s);
    if (dash.segments.empty() || total <= 0) {
        into = lines;
        return;
    }
    ReusedPolylines out(into);
    for (const Polyline& line : lines) {
        const std::size_t n = line.points.size() + (line.closed && !line.points.empty() ? 1 : 0);
        const auto point = [&](std::size_t i) { return line.points[i % line.points.size()]; };
        // Position in the pattern.
        std::size_t seg = 0;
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
                if (on) start(b);
                continue;
            }
            while (len > 0) {
                if (left >= len) {
                    left -= len;
                    if (on) out.back().points.push_back(b);
                    len = 0;
                } else {
                    const Point cut = lerp(a, b, left / len);
                    len -= left;
                    a = cut;
                    if (on) {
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

namespace {

/// Room for `vertices` and `indices` more, growing geometrically (a mesh is built by many small
/// appends).
void make_room(Mesh& m, std::size_t vertices, std::size_t indices) {
    const auto grow = [](auto& v, std::size_t more) {
        if (v.size() + more > v.capacity()) v.reserve(std::max(v.size() + more, v.capacity() * 2));
    };
    grow(m.positions, vertices);
    grow(m.coverage, vertices);
    grow(m.indices, indices);
}

int circle_steps(float radius, float fringe) { return std::clamp(static_cast<int>(radius / fringe * 1.2f), 10, 72); }

/// The steps of `halves` half turns of a rim of radius `outer`: as many as keep it within a quarter
/// of the fringe of the circle (fewer on a small disc or cap), at most `most`.
int rim_steps_for(float outer, float fringe, int halves, int most) {
    const float bend = std::acos(std::max(0.0f, 1 - fringe / (4 * outer)));
    const int need = static_cast<int>(std::ceil(kPi * static_cast<float>(halves) / (2 * std::max(bend, 1e-3f))));
    return std::clamp(need, 2 * halves, most);
}

int rim_steps(float outer, float fringe, int halves, int most) {
    // The same rim again and again (a line's dash caps): the last answer kept.
    thread_local float last_outer = -1, last_fringe = -1;
    thread_local int last_halves = 0, last_most = 0, last_steps = 0;
    if (outer == last_outer && fringe == last_fringe && halves == last_halves && most == last_most) return last_steps;
    last_outer = outer, last_fringe = fringe, last_halves = halves, last_most = most;
    last_steps = rim_steps_for(outer, fringe, halves, most);
    return last_steps;
}

/// cos and sin of the `n` steps around a circle, computed once per step count.
const std::vector<Vector>& unit_circle(int n) {
    thread_local std::array<std::vector<Vector>, 73> cache;
    std::vector<Vector>& v = cache[static_cast<std::size_t>(n)];
    if (v.empty()) {
        v.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
            v.push_back({std::cos(a), std::sin(a)});
        }
    }
    return v;
}

}  // namespace

namespace {

// A fan written in place: the centre, then an inner (covered) and an outer (bare) point along each
// of the `count` directions `direction(k)`, and the triangles between consecutive directions,
// round to the first when `closed`.
template <typename Direction>
void add_disc_fan(Mesh& out, Point c, float inner, float outer, std::size_t count, bool closed, const Direction& direction) {
    const std::size_t spans = closed ? count : count - 1;
    const std::size_t v0 = out.positions.size(), i0 = out.indices.size();
    make_room(out, 2 * count + 1, 9 * spans);
    out.positions.resize(v0 + 2 * count + 1);
    out.coverage.resize(v0 + 2 * count + 1);
    out.indices.resize(i0 + 9 * spans);
    Point* pos = out.positions.data() + v0;
    float* cov = out.coverage.data() + v0;
    std::uint32_t* idx = out.indices.data() + i0;
    pos[0] = c, cov[0] = 1;
    for (std::size_t k = 0; k < count; ++k) {
        const Vector d = direction(k);
        pos[1 + 2 * k] = {c.x + d.x * inner, c.y + d.y * inner};
        cov[1 + 2 * k] = 1;
        pos[2 + 2 * k] = {c.x + d.x * outer, c.y + d.y * outer};
        cov[2 + 2 * k] = 0;
    }
    const auto center = static_cast<std::uint32_t>(v0);
    for (std::size_t k = 0; k < spans; ++k) {
        const std::uint32_t a = center + 1 + static_cast<std::uint32_t>(2 * k);
        const std::uint32_t b = center + 1 + static_cast<std::uint32_t>(2 * ((k + 1) % count));
        std::uint32_t* t = idx + 9 * k;
        t[0] = center, t[1] = a, t[2] = b;
        t[3] = a, t[4] = a + 1, t[5] = b + 1;
        t[6] = a, t[7] = b + 1, t[8] = b;
    }
}

}  // namespace

void tessellate_circle(Mesh& out, Point c, float radius, float fringe) {
    if (radius <= 0) return;
    const float inner = std::max(0.0f, radius - fringe / 2), outer = radius + fringe / 2;
    // As many steps as keep the rim within a quarter of the fringe of the circle (a disc a few
    // pixels wide takes fewer), at most the steps of a large one.
    const int n = rim_steps(outer, fringe, 2, circle_steps(radius, fringe));
    const std::vector<Vector>& unit = unit_circle(n);
    add_disc_fan(out, c, inner, outer, static_cast<std::size_t>(n), true, [&](std::size_t k) { return unit[k]; });
}

namespace {

// A round cap: the half disc beyond the end `c` of a line leaving it along `u` (a unit vector),
// with an antialiased rim; the line's body covers the other half.
void tessellate_cap(Mesh& out, Point c, Vector u, float radius, float fringe) {
    if (radius <= 0) return;
    const float inner = std::max(0.0f, radius - fringe / 2), outer = radius + fringe / 2;
    const int steps = rim_steps(outer, fringe, 1, (circle_steps(radius, fringe) + 1) / 2);
    const auto n_steps = static_cast<std::size_t>(steps);
    const Vector n{-u.y, u.x};
    // The half turn from n to -n through u, in `steps` steps of a circle of 2 * steps.
    const std::vector<Vector>& turn = unit_circle(2 * steps);
    add_disc_fan(out, c, inner, outer, n_steps + 1, false, [&](std::size_t k) {
        const Vector t = k < n_steps ? turn[k] : Vector{-1, 0};
        return Vector{n.x * t.x + u.x * t.y, n.y * t.x + u.y * t.y};
    });
}

// Whether a disc of `radius` around `c` lies within one of the covers.
bool under_cover(const std::array<Cover, 2>& covers, Point c, float radius) {
    for (const Cover& k : covers) {
        if (k.radius <= 0) continue;
        const float reach = k.radius - radius;
        if (reach < 0) continue;
        const Vector d = c - k.center;
        if (d.x * d.x + d.y * d.y <= reach * reach) return true;
    }
    return false;
}

// The part [t0, t1] of the piece a + t·d (t in [0, 1]) within `r` of `c`; false when none.
bool span_within(Point a, Vector d, Point c, float r, float& t0, float& t1) {
    if (r <= 0) return false;
    const Vector q = a - c;
    const float dd = d.x * d.x + d.y * d.y, qd = q.x * d.x + q.y * d.y, qq = q.x * q.x + q.y * q.y - r * r;
    if (dd <= 0) {
        t0 = 0, t1 = 1;
        return qq <= 0;
    }
    const float disc = qd * qd - dd * qq;
    if (disc < 0) return false;
    const float s = std::sqrt(disc);
    t0 = std::max(0.0f, (-qd - s) / dd), t1 = std::min(1.0f, (-qd + s) / dd);
    return t0 <= t1;
}

// Whether a line's stroke, `reach` either side of it, lies wholly under the covers: every piece of
// the line within the union of the two discs less the reach (a dash between two stops close
// together is under neither alone).
bool line_under_covers(const std::vector<Point>& pts, const std::array<Cover, 2>& covers, float reach) {
    const float ra = covers[0].radius - reach, rb = covers[1].radius - reach;
    if (ra <= 0 && rb <= 0) return false;
    const auto inside = [&](Point p) {
        const Vector da = p - covers[0].center, db = p - covers[1].center;
        return (ra > 0 && da.x * da.x + da.y * da.y <= ra * ra) || (rb > 0 && db.x * db.x + db.y * db.y <= rb * rb);
    };
    if (!inside(pts.front()) || !inside(pts.back())) return false;
    // Discs apart: the line is under one of them alone, every point of it within.
    const Vector apart = covers[1].center - covers[0].center;
    if (!(ra > 0 && rb > 0 && apart.x * apart.x + apart.y * apart.y <= (ra + rb) * (ra + rb))) {
        const auto within = [&](const Cover& k, float r) {
            return r > 0 && std::all_of(pts.begin(), pts.end(), [&](Point p) {
                       const Vector d = p - k.center;
                       return d.x * d.x + d.y * d.y <= r * r;
                   });
        };
        return within(covers[0], ra) || within(covers[1], rb);
    }
    const std::size_t pieces = pts.size() < 2 ? 1 : pts.size() - 1;
    for (std::size_t i = 0; i < pieces; ++i) {
        const Point a = pts[i];
        const Vector d = pts.size() < 2 ? Vector{} : pts[i + 1] - a;
        float a0 = 1, a1 = 0, b0 = 1, b1 = 0;
        const bool in_a = span_within(a, d, covers[0].center, ra, a0, a1);
        const bool in_b = span_within(a, d, covers[1].center, rb, b0, b1);
        const bool whole_a = in_a && a0 <= 0 && a1 >= 1, whole_b = in_b && b0 <= 0 && b1 >= 1;
        const bool joined = in_a && in_b && ((a0 <= 0 && b1 >= 1 && b0 <= a1) || (b0 <= 0 && a1 >= 1 && a0 <= b1));
        if (!whole_a && !whole_b && !joined) return false;
    }
    return true;
}

// One straight piece with antialiased long edges.
void stroke_segment(Mesh& out, Point a, Point b, float half, float fringe, float coverage) {
    const Vector d = b - a;
    const float len = length(d);
    if (len < 1e-6f) return;
    const Vector n{-d.y / len, d.x / len};
    const float in = std::max(0.0f, half - fringe / 2), outr = half + fringe / 2;
    const std::size_t v0 = out.positions.size(), x0 = out.indices.size();
    out.positions.resize(v0 + 8);
    out.coverage.resize(v0 + 8);
    out.indices.resize(x0 + 18);
    Point* pos = out.positions.data() + v0;
    float* cov = out.coverage.data() + v0;
    pos[0] = a + n * outr, pos[1] = a + n * in, pos[2] = a - n * in, pos[3] = a - n * outr;
    pos[4] = b + n * outr, pos[5] = b + n * in, pos[6] = b - n * in, pos[7] = b - n * outr;
    cov[0] = cov[3] = cov[4] = cov[7] = 0;
    cov[1] = cov[2] = cov[5] = cov[6] = coverage;
    // Between each pair of long edges (i, j): the triangles (i0, j0, j1) and (i0, j1, i1).
    const auto i = static_cast<std::uint32_t>(v0);
    std::uint32_t* t = out.indices.data() + x0;
    for (std::uint32_t k = 0; k < 3; ++k, t += 6) {
        t[0] = i + k, t[1] = i + 4 + k, t[2] = i + 5 + k;
        t[3] = i + k, t[4] = i + 5 + k, t[5] = i + 1 + k;
    }
}

void fill_triangle(Mesh& out, Point a, Point b, Point c) {
    out.triangle(out.add(a), out.add(b), out.add(c));
}

}  // namespace

namespace {

// An open line with round joins as one strip of four vertices a point, mitred at the points where
// the mitre stays within a quarter of the fringe of the round join (gentle bends); at sharper
// ones the strip ends and a disc joins the two.
void round_joined_strip(Mesh& out, const std::vector<Point>& pts, float half, float fringe, float coverage) {
    const std::size_t count = pts.size();
    const float in = std::max(0.0f, half - fringe / 2), outr = half + fringe / 2;
    const float limit = 1 + fringe / (4 * half);  // the mitre's length over the round join's
    make_room(out, count * 4 + 2, (count - 1) * 18);
    // The arrays are sized for what is left at most and written in place; `nv` and `ni` count what
    // is written, the rest is cut off before a disc is added and at the end.
    std::size_t nv = out.positions.size(), ni = out.indices.size();
    const auto open = [&](std::size_t quads, std::size_t joins) {
        out.positions.resize(nv + 4 * quads);
        out.coverage.resize(nv + 4 * quads);
        out.indices.resize(ni + 18 * joins);
    };
    const auto settle = [&] {
        out.positions.resize(nv);
        out.coverage.resize(nv);
        out.indices.resize(ni);
    };
    const auto unit_normal = [&](std::size_t i) {
        const Vector d = pts[i + 1] - pts[i];
        const float l = length(d);
        return Vector{-d.y / l, d.x / l};
    };
    const auto add_point = [&](Point p, Vector m) {
        Point* pos = out.positions.data() + nv;
        float* cov = out.coverage.data() + nv;
        pos[0] = p + m * outr, pos[1] = p + m * in, pos[2] = p - m * in, pos[3] = p - m * outr;
        cov[0] = 0, cov[1] = coverage, cov[2] = coverage, cov[3] = 0;
        nv += 4;
        return static_cast<std::uint32_t>(nv - 4);
    };
    const auto join_pieces = [&](std::uint32_t i, std::uint32_t j) {
        std::uint32_t* t = out.indices.data() + ni;
        for (std::uint32_t k = 0; k < 3; ++k, t += 6) {
            t[0] = i + k, t[1] = j + k, t[2] = j + k + 1;
            t[3] = i + k, t[4] = j + k + 1, t[5] = i + k + 1;
        }
        ni += 18;
    };
    open(count, count - 1);
    Vector n0 = unit_normal(0);
    std::uint32_t last = add_point(pts[0], n0);
    for (std::size_t i = 1; i < count; ++i) {
        if (i + 1 == count) {
            join_pieces(last, add_point(pts[i], n0));
            break;
        }
        const Vector n1 = unit_normal(i);
        const float d = n0.x * n1.x + n0.y * n1.y;  // cos of the turn
        const Vector m = (n0 + n1) * (1 / (1 + std::max(d, -0.999f)));
        const float m2 = m.x * m.x + m.y * m.y;  // the mitre's length squared, 1 / cos² of half the turn
        // The mitre's inner point moves along each piece by outr * tan(turn / 2); the pieces must be longer.
        const float along = outr * std::sqrt(std::max(0.0f, m2 - 1));
        const bool gentle = d > 0 && m2 <= limit * limit && along < length(pts[i] - pts[i - 1]) &&
                            along < length(pts[i + 1] - pts[i]);
        if (gentle) {
            const std::uint32_t next = add_point(pts[i], m);
            join_pieces(last, next);
            last = next;
        } else {
            join_pieces(last, add_point(pts[i], n0));
            settle();
            tessellate_circle(out, pts[i], half, fringe);
            nv = out.positions.size(), ni = out.indices.size();
            open(count - i, count - 1 - i);
            last = add_point(pts[i], n1);
        }
        n0 = n1;
    }
    settle();
}

}  // namespace

void tessellate_stroke(Mesh& out, const std::vector<Polyline>& input, const StrokeStyle& style, float fringe) {
    thread_local std::vector<Polyline> dashed;
    if (!style.dash.segments.empty()) apply_dash(input, style.dash, dashed);
    const std::vector<Polyline>& lines = style.dash.segments.empty() ? input : dashed;
    // Thin lines are drawn one fringe wide with reduced coverage.
    const float coverage = style.width < fringe ? style.width / fringe : 1.0f;
    const float half = std::max(style.width, fringe) / 2;
    const float reach = half + fringe / 2;  // of the stroke from its line
    thread_local std::vector<Point> pts;
    for (const Polyline& line : lines) {
        pts.clear();
        pts.reserve(line.points.size());
        for (Point p : line.points) {
            if (pts.empty() || length(p - pts.back()) > 1e-4f) pts.push_back(p);
        }
        if (line.closed && pts.size() > 2 && length(pts.front() - pts.back()) <= 1e-4f) pts.pop_back();
        if (!pts.empty() && line_under_covers(pts, style.covers, reach)) continue;
        if (pts.size() < 2) {
            if (!pts.empty() && style.cap == LineCap::Round && style.width > 0) {
                tessellate_circle(out, pts[0], half, fringe);
            }
            continue;
        }
        const bool closed = line.closed && pts.size() > 2;
        const std::size_t count = pts.size();
        const std::size_t segs = closed ? count : count - 1;
        if (!closed && style.join == LineJoin::Round && style.cap != LineCap::Square) {
            round_joined_strip(out, pts, half, fringe, coverage);
        } else {
            if (style.join == LineJoin::Round || style.cap == LineCap::Round) {
                const auto n = static_cast<std::size_t>(circle_steps(half, fringe));
                make_room(out, segs * 8 + (count + 2) * (2 * n + 1), segs * 18 + (count + 2) * 9 * n);
            } else {
                make_room(out, segs * 8 + count * 3, segs * 18 + count * 6);
            }
            for (std::size_t i = 0; i < segs; ++i) {
                Point a = pts[i], b = pts[(i + 1) % count];
                if (!closed && style.cap == LineCap::Square) {
                    const Vector d = b - a;
                    const float len = length(d);
                    const Vector u{d.x / len * half, d.y / len * half};
                    if (i == 0) a = a - u;
                    if (i == segs - 1) b = b + u;
                }
                stroke_segment(out, a, b, half, fringe, coverage);
            }
            // Joins.
            const std::size_t first_join = closed ? 0 : 1;
            const std::size_t last_join = closed ? count : count - 1;
            for (std::size_t i = first_join; i < last_join; ++i) {
                const Point p = pts[i], prev = pts[(i + count - 1) % count], next = pts[(i + 1) % count];
                if (style.join == LineJoin::Round) {
                    // The two pieces' outer corners 2·half·sin(θ/2) apart: below a third of the fringe
                    // the gap does not show and the join is left out (long curved lines have many).
                    const Vector d0 = p - prev, d1 = next - p;
                    const float l0 = length(d0), l1 = length(d1);
                    const float sin_turn = std::fabs(cross(d0, d1)) / (l0 * l1);
                    const bool forward = d0.x * d1.x + d0.y * d1.y > 0;
                    if (!(forward && half * sin_turn < fringe / 3)) tessellate_circle(out, p, half, fringe);
                    continue;
                }
                const Vector d0 = p - prev, d1 = next - p;
                const float l0 = length(d0), l1 = length(d1);
                const Vector n0{-d0.y / l0, d0.x / l0}, n1{-d1.y / l1, d1.x / l1};
                const float turn = cross(d0, d1);
                // Straight on within rounding: no wedge (a sliver there would come and go with it).
                if (std::fabs(turn) < 1e-5f * l0 * l1) continue;
                const float side = turn > 0 ? -1.0f : 1.0f;  // the outer side of the turn
                const Point o0 = p + n0 * (half * side), o1 = p + n1 * (half * side);
                fill_triangle(out, p, o0, o1);
                if (style.join == LineJoin::Miter) {
                    const Vector bis{n0.x + n1.x, n0.y + n1.y};
                    const float bl = length(bis);
                    const float cos_half = bl / 2;
                    if (cos_half > 0.25f) {  // miter limit 4
                        const Point m = p + Vector{bis.x / bl, bis.y / bl} * (half * side / cos_half);
                        fill_triangle(out, o0, m, o1);
                    }
                }
            }
        }
        if (!closed && style.cap == LineCap::Round) {
            const auto away = [](Point end, Point next) {
                const Vector d = end - next;
                const float l = length(d);
                return Vector{d.x / l, d.y / l};
            };
            if (!under_cover(style.covers, pts.front(), reach))
                tessellate_cap(out, pts.front(), away(pts.front(), pts[1]), half, fringe);
            if (!under_cover(style.covers, pts.back(), reach))
                tessellate_cap(out, pts.back(), away(pts.back(), pts[count - 2]), half, fringe);
        }
    }
}

namespace {

float signed_area(const std::vector<Point>& pts) {
    float area = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) area += cross(pts[i] - Point{}, pts[(i + 1) % pts.size()] - Point{});
    return area / 2;
}

bool in_triangle(Point p, Point a, Point b, Point c, float orient) {
    return cross(b - a, p - a) * orient >= 0 && cross(c - b, p - b) * orient >= 0 && cross(a - c, p - c) * orient >= 0;
}

// Ear clipping over a linked ring; only reflex vertices can lie inside an ear, so only they are
// tested. Bridged holes bring vertices twice; copies of a triangle's corners never block it.
// The triangles are appended to `tris`; the working arrays are reused from call to call.
void ear_clip(const std::vector<Point>& poly, std::vector<std::uint32_t>& tris) {
    const std::size_t n = poly.size();
    if (n < 3) return;
    const float orient = signed_area(poly) >= 0 ? 1.0f : -1.0f;
    thread_local std::vector<std::uint32_t> prev, next, reflex;
    thread_local std::vector<char> removed, listed;
    prev.resize(n), next.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        prev[i] = static_cast<std::uint32_t>((i + n - 1) % n);
        next[i] = static_cast<std::uint32_t>((i + 1) % n);
    }
    removed.assign(n, 0), listed.assign(n, 0);
    auto convex = [&](std::uint32_t i) { return cross(poly[i] - poly[prev[i]], poly[next[i]] - poly[i]) * orient > 0; };
    reflex.clear();
    auto note_reflex = [&](std::uint32_t i) {
        if (!listed[i] && !convex(i)) {
            listed[i] = 1;
            reflex.push_back(i);
        }
    };
    for (std::uint32_t i = 0; i < n; ++i) note_reflex(i);
    auto is_ear = [&](std::uint32_t b) {
        if (!convex(b)) return false;
        const std::uint32_t a = prev[b], c = next[b];
        const Point pa = poly[a], pb = poly[b], pc = poly[c];
        for (const std::uint32_t r : reflex) {
            if (removed[r] || r == a || r == b || r == c) continue;
            const Point p = poly[r];
            if (p == pa || p == pb || p == pc) continue;
            if (in_triangle(p, pa, pb, pc, orient)) return false;
        }
        return true;
    };
    std::size_t remaining = n;
    std::uint32_t i = 0;
    std::size_t stalled = 0;
    while (remaining > 3) {
        const bool ear = is_ear(i);
        if (!ear && ++stalled <= remaining) {
            i = next[i];
            continue;
        }
        // An ear, or a full turn without one (a degenerate ring): cut it anyway so the loop ends.
        const std::uint32_t a = prev[i], c = next[i];
        tris.insert(tris.end(), {a, i, c});
        removed[i] = 1;
        next[a] = c;
        prev[c] = a;
        --remaining;
        note_reflex(a);
        note_reflex(c);
        stalled = 0;
        i = a;
    }
    tris.insert(tris.end(), {prev[i], i, next[i]});
}

// Joins holes to the outer ring through bridges (a hole's rightmost vertex to a vertex of the ring
// it can see), giving one ring that ear clipping takes. `outer` and the holes wind oppositely.
std::vector<Point> bridge_holes(std::vector<Point> ring, std::vector<std::vector<Point>> holes) {
    auto rightmost = [](const std::vector<Point>& h) {
        std::size_t m = 0;
        for (std::size_t i = 1; i < h.size(); ++i) {
            if (h[i].x > h[m].x || (h[i].x == h[m].x && h[i].y < h[m].y)) m = i;
        }
        return m;
    };
    std::sort(holes.begin(), holes.end(), [&](const auto& a, const auto& b) { return a[rightmost(a)].x > b[rightmost(b)].x; });
    const float orient = signed_area(ring) >= 0 ? 1.0f : -1.0f;
    for (const std::vector<Point>& hole : holes) {
        const std::size_t m = rightmost(hole);
        const Point mp = hole[m];
        const std::size_t n = ring.size();
        // The nearest edge that a ray from the hole's vertex towards +x meets.
        std::size_t visible = n;
        float best_x = std::numeric_limits<float>::infinity();
        Point hit{};
        for (std::size_t i = 0; i < n; ++i) {
            const Point a = ring[i], b = ring[(i + 1) % n];
            if ((a.y > mp.y) == (b.y > mp.y) || a.y == b.y) continue;
            const float x = a.x + (mp.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < mp.x || x >= best_x) continue;
            best_x = x;
            hit = {x, mp.y};
            visible = a.x > b.x ? i : (i + 1) % n;
            if (a == hit) visible = i;
            if (b == hit) visible = (i + 1) % n;
        }
        if (visible == n) {  // no edge to the right (a hole outside its ring): the nearest vertex
            float d = std::numeric_limits<float>::infinity();
            for (std::size_t i = 0; i < n; ++i) {
                const float di = length(ring[i] - mp);
                if (di < d) d = di, visible = i;
            }
        } else if (ring[visible] != hit) {
            // A reflex vertex inside the triangle (hole vertex, hit, candidate) hides the candidate:
            // take the one closest in angle to the ray instead.
            const Point cand = ring[visible];
            float best_tan = std::numeric_limits<float>::infinity(), best_d = best_tan;
            for (std::size_t i = 0; i < n; ++i) {
                const Point p = ring[i], pp = ring[(i + n - 1) % n], pn = ring[(i + 1) % n];
                if (i == visible || p.x < mp.x) continue;
                if (cross(p - pp, pn - p) * orient > 0) continue;  // convex
                if (!in_triangle(p, mp, hit, cand, 1) && !in_triangle(p, mp, hit, cand, -1)) continue;
                const float dx = p.x - mp.x, tan = dx > 0 ? std::fabs(p.y - mp.y) / dx : std::numeric_limits<float>::infinity();
                const float d = length(p - mp);
                if (tan < best_tan || (tan == best_tan && d < best_d)) best_tan = tan, best_d = d, visible = i;
            }
        }
        std::vector<Point> joined;
        joined.reserve(n + hole.size() + 2);
        joined.insert(joined.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(visible) + 1);
        for (std::size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(m + k) % hole.size()]);
        joined.push_back(ring[visible]);
        joined.insert(joined.end(), ring.begin() + static_cast<std::ptrdiff_t>(visible) + 1, ring.end());
        ring = std::move(joined);
    }
    return ring;
}

// Whether `p` lies inside the ring (crossing count).
bool ring_contains(const std::vector<Point>& ring, Point p) {
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point a = ring[i], b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// The antialiased rim outside a ring's edges; `side` +1 puts it outside the ring, -1 inside.
void add_rim(Mesh& out, const std::vector<Point>& pts, float side, float fringe) {
    const float outward = (signed_area(pts) >= 0 ? -1.0f : 1.0f) * side;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Point a = pts[i], b = pts[(i + 1) % pts.size()];
        const Vector d = b - a;
        const float len = length(d);
        if (len < 1e-6f) continue;
        const Vector n = Vector{-d.y / len, d.x / len} * (outward * fringe);
        const std::uint32_t ia = out.add(a, 1), ib = out.add(b, 1), oa = out.add(a + n, 0), ob = out.add(b + n, 0);
        out.triangle(ia, ib, ob);
        out.triangle(ia, ob, oa);
    }
}

constexpr std::size_t kMaxClipped = 6000;  // above this a ring is filled as a fan (huge map shapes)

}  // namespace

std::vector<std::uint32_t> triangulate(const std::vector<Point>& poly) {
    if (poly.size() > kMaxClipped) {
        std::vector<std::uint32_t> tris;
        for (std::uint32_t i = 1; i + 1 < poly.size(); ++i) tris.insert(tris.end(), {0u, i, i + 1});
        return tris;
    }
    std::vector<std::uint32_t> tris;
    ear_clip(poly, tris);
    return tris;
}

void tessellate_fill(Mesh& out, const std::vector<Polyline>& lines, float fringe, FillRule rule) {
    if (lines.size() == 1) {
        // One ring (an arrow head, a label's box): filled whatever the rule, in reused arrays.
        thread_local std::vector<Point> ring;
        thread_local std::vector<std::uint32_t> tris;
        ring.clear();
        for (Point p : lines[0].points) {
            if (ring.empty() || length(p - ring.back()) > 1e-4f) ring.push_back(p);
        }
        if (ring.size() > 2 && length(ring.front() - ring.back()) <= 1e-4f) ring.pop_back();
        if (ring.size() < 3) return;
        const float area = signed_area(ring);
        if (std::fabs(area) < 1e-6f) return;
        if (area < 0) std::reverse(ring.begin(), ring.end());
        const auto base = static_cast<std::uint32_t>(out.positions.size());
        for (Point p : ring) out.add(p, 1);
        tris.clear();
        if (ring.size() > kMaxClipped) {
            for (std::uint32_t i = 1; i + 1 < ring.size(); ++i) tris.insert(tris.end(), {0u, i, i + 1});
        } else {
            ear_clip(ring, tris);
        }
        for (std::uint32_t i : tris) out.indices.push_back(base + i);
        add_rim(out, ring, 1, fringe);
        return;
    }
    // The rings of the path (every piece closed, as SVG fills them).
    struct Ring {
        std::vector<Point> pts;
        float area = 0;
        Rect box;
        int parent = -1;
        int winding = 0;  // of the area just inside the ring
        int depth = 0;    // rings around that area, this one included
        std::vector<int> children;
    };
    std::vector<Ring> rings;
    for (const Polyline& line : lines) {
        Ring r;
        for (Point p : line.points) {
            if (r.pts.empty() || length(p - r.pts.back()) > 1e-4f) r.pts.push_back(p);
        }
        if (r.pts.size() > 2 && length(r.pts.front() - r.pts.back()) <= 1e-4f) r.pts.pop_back();
        if (r.pts.size() < 3) continue;
        r.area = signed_area(r.pts);
        if (std::fabs(r.area) < 1e-6f) continue;
        float x0 = r.pts[0].x, y0 = r.pts[0].y, x1 = x0, y1 = y0;
        for (Point p : r.pts) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        r.box = {x0, y0, x1 - x0, y1 - y0};
        rings.push_back(std::move(r));
    }
    if (rings.empty()) return;
    // Nesting: each ring's parent is the smallest ring around it (rings do not cross each other;
    // crossing rings are filled as if they did not).
    std::vector<int> order(rings.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return std::fabs(rings[a].area) > std::fabs(rings[b].area); });
    auto around = [&](const Ring& outer, const Ring& inner) {
        if (inner.box.x < outer.box.x || inner.box.y < outer.box.y || inner.box.right() > outer.box.right() ||
            inner.box.bottom() > outer.box.bottom()) {
            return false;
        }
        // Most of a few of its vertices inside (one may touch the other ring).
        int in = 0, tried = 0;
        const std::size_t step = std::max<std::size_t>(1, inner.pts.size() / 5);
        for (std::size_t k = 0; k < inner.pts.size() && tried < 5; k += step, ++tried) in += ring_contains(outer.pts, inner.pts[k]) ? 1 : 0;
        return in * 2 > tried;
    };
    std::vector<int> roots;
    for (std::size_t oi = 0; oi < order.size(); ++oi) {
        Ring& r = rings[order[oi]];
        for (std::size_t oj = oi; oj-- > 0;) {  // smaller candidates first
            if (around(rings[order[oj]], r)) {
                r.parent = order[oj];
                break;
            }
        }
        const int sign = r.area >= 0 ? 1 : -1;
        if (r.parent < 0) {
            r.winding = sign;
            r.depth = 1;
            roots.push_back(order[oi]);
        } else {
            r.winding = rings[r.parent].winding + sign;
            r.depth = rings[r.parent].depth + 1;
            rings[r.parent].children.push_back(order[oi]);
        }
    }
    auto filled = [&](const Ring& r) { return rule == FillRule::EvenOdd ? r.depth % 2 == 1 : r.winding != 0; };

    // Regions: a filled area inside a ring whose outside is empty, less the empty areas inside it.
    auto fill_region = [&](int outer, const std::vector<int>& holes) {
        std::vector<Point> ring = rings[outer].pts;
        if (signed_area(ring) < 0) std::reverse(ring.begin(), ring.end());
        std::vector<std::vector<Point>> hole_rings;
        for (int h : holes) {
            std::vector<Point> pts = rings[h].pts;
            if (signed_area(pts) > 0) std::reverse(pts.begin(), pts.end());
            hole_rings.push_back(std::move(pts));
        }
        const std::vector<Point> joined = hole_rings.empty() ? ring : bridge_holes(ring, hole_rings);
        const auto base = static_cast<std::uint32_t>(out.positions.size());
        for (Point p : joined) out.add(p, 1);
        for (std::uint32_t i : triangulate(joined)) out.indices.push_back(base + i);
        add_rim(out, ring, 1, fringe);
        for (const std::vector<Point>& h : hole_rings) add_rim(out, h, -1, fringe);
    };
    if (rings.size() == 1) {  // one ring (most shapes): filled whatever the rule
        fill_region(0, {});
        return;
    }
    std::function<void(const std::vector<int>&)> in_empty;
    std::function<void(int, std::vector<int>&, std::vector<int>&)> extend;
    // Inside a filled area: a filled ring merges into it, an empty one is a hole.
    extend = [&](int ring, std::vector<int>& holes, std::vector<int>& later) {
        for (int c : rings[ring].children) {
            if (filled(rings[c])) {
                extend(c, holes, later);
            } else {
                holes.push_back(c);
                later.push_back(c);
            }
        }
    };
    // Inside an empty area: each filled ring starts a region.
    in_empty = [&](const std::vector<int>& candidates) {
        for (int c : candidates) {
            if (!filled(rings[c])) {
                in_empty(rings[c].children);
                continue;
            }
            std::vector<int> holes, later;
            extend(c, holes, later);
            fill_region(c, holes);
            for (int h : later) in_empty(rings[h].children);
        }
    };
    in_empty(roots);
}

}  // namespace melvora::ui
