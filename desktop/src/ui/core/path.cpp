#include "ui/core/path.hpp"

#include <cmath>
#include <numbers>

namespace melvora::ui {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float length(Vector v) { return std::sqrt(v.x * v.x + v.y * v.y); }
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
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            p.move_to(points[i]);
        } else {
            p.line_to(points[i]);
        }
    }
    return p;
}

std::vector<Polyline> Path::flatten(const Transform& t, float tolerance) const {
    std::vector<Polyline> out;
    std::size_t pi = 0;
    Point last{};
    auto open = [&](Point p) {
        if (!out.empty() && out.back().points.size() < 2 && !out.back().closed) out.pop_back();
        out.push_back({{p}, false});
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
                    out.push_back({{last}, false});
                }
                break;
        }
    }
    if (!out.empty() && out.back().points.size() < 2 && !out.back().closed) out.pop_back();
    return out;
}

std::vector<Polyline> apply_dash(const std::vector<Polyline>& lines, const Dash& dash) {
    float total = 0;
    for (float s : dash.segments) total += std::max(0.0f, s);
    if (dash.segments.empty() || total <= 0) return lines;
    std::vector<Polyline> out;
    for (const Polyline& line : lines) {
        std::vector<Point> pts = line.points;
        if (line.closed && !pts.empty()) pts.push_back(pts.front());
        // Position in the pattern.
        std::size_t seg = 0;
        float into = std::fmod(dash.offset, total);
        if (into < 0) into += total;
        while (into >= dash.segments[seg]) {
            into -= dash.segments[seg];
            seg = (seg + 1) % dash.segments.size();
        }
        float left = dash.segments[seg] - into;
        bool on = seg % 2 == 0;
        Polyline current;
        if (on && !pts.empty()) current.points.push_back(pts[0]);
        for (std::size_t i = 1; i < pts.size(); ++i) {
            Point a = pts[i - 1];
            const Point b = pts[i];
            float len = length(b - a);
            while (len > 0) {
                if (left >= len) {
                    left -= len;
                    if (on) current.points.push_back(b);
                    len = 0;
                } else {
                    const Point cut = lerp(a, b, left / len);
                    len -= left;
                    a = cut;
                    if (on) {
                        current.points.push_back(cut);
                        if (current.points.size() > 1) out.push_back(std::move(current));
                        current = {};
                    } else {
                        current.points = {cut};
                    }
                    on = !on;
                    seg = (seg + 1) % dash.segments.size();
                    left = dash.segments[seg];
                }
            }
        }
        if (on && current.points.size() > 1) out.push_back(std::move(current));
    }
    return out;
}

void tessellate_circle(Mesh& out, Point c, float radius, float fringe) {
    if (radius <= 0) return;
    const int n = std::clamp(static_cast<int>(radius / fringe * 1.2f), 10, 72);
    const float inner = std::max(0.0f, radius - fringe / 2), outer = radius + fringe / 2;
    const std::uint32_t center = out.add(c, 1);
    const auto first = static_cast<std::uint32_t>(out.positions.size());
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        const float ca = std::cos(a), sa = std::sin(a);
        out.add({c.x + ca * inner, c.y + sa * inner}, 1);
        out.add({c.x + ca * outer, c.y + sa * outer}, 0);
    }
    for (int i = 0; i < n; ++i) {
        const std::uint32_t a = first + static_cast<std::uint32_t>(2 * i);
        const std::uint32_t b = first + static_cast<std::uint32_t>(2 * ((i + 1) % n));
        out.triangle(center, a, b);
        out.triangle(a, a + 1, b + 1);
        out.triangle(a, b + 1, b);
    }
}

namespace {

// One straight piece with antialiased long edges.
void stroke_segment(Mesh& out, Point a, Point b, float half, float fringe, float coverage) {
    const Vector d = b - a;
    const float len = length(d);
    if (len < 1e-6f) return;
    const Vector n{-d.y / len, d.x / len};
    const float in = std::max(0.0f, half - fringe / 2), outr = half + fringe / 2;
    const std::uint32_t i0 = out.add(a + n * outr, 0), i1 = out.add(a + n * in, coverage),
                        i2 = out.add(a - n * in, coverage), i3 = out.add(a - n * outr, 0);
    const std::uint32_t j0 = out.add(b + n * outr, 0), j1 = out.add(b + n * in, coverage),
                        j2 = out.add(b - n * in, coverage), j3 = out.add(b - n * outr, 0);
    out.triangle(i0, j0, j1);
    out.triangle(i0, j1, i1);
    out.triangle(i1, j1, j2);
    out.triangle(i1, j2, i2);
    out.triangle(i2, j2, j3);
    out.triangle(i2, j3, i3);
}

void fill_triangle(Mesh& out, Point a, Point b, Point c) {
    out.triangle(out.add(a), out.add(b), out.add(c));
}

}  // namespace

void tessellate_stroke(Mesh& out, const std::vector<Polyline>& input, const StrokeStyle& style, float fringe) {
    const std::vector<Polyline> lines = style.dash.segments.empty() ? input : apply_dash(input, style.dash);
    // Thin lines are drawn one fringe wide with reduced coverage.
    const float coverage = style.width < fringe ? style.width / fringe : 1.0f;
    const float half = std::max(style.width, fringe) / 2;
    for (const Polyline& line : lines) {
        std::vector<Point> pts;
        pts.reserve(line.points.size());
        for (Point p : line.points) {
            if (pts.empty() || length(p - pts.back()) > 1e-4f) pts.push_back(p);
        }
        if (line.closed && pts.size() > 2 && length(pts.front() - pts.back()) <= 1e-4f) pts.pop_back();
        if (pts.size() < 2) {
            if (!pts.empty() && style.cap == LineCap::Round && style.width > 0) {
                tessellate_circle(out, pts[0], half, fringe);
            }
            continue;
        }
        const bool closed = line.closed && pts.size() > 2;
        const std::size_t count = pts.size();
        const std::size_t segs = closed ? count : count - 1;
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
                tessellate_circle(out, p, half, fringe);
                continue;
            }
            const Vector d0 = p - prev, d1 = next - p;
            const float l0 = length(d0), l1 = length(d1);
            const Vector n0{-d0.y / l0, d0.x / l0}, n1{-d1.y / l1, d1.x / l1};
            const float turn = cross(d0, d1);
            if (std::fabs(turn) < 1e-6f) continue;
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
        if (!closed && style.cap == LineCap::Round) {
            tessellate_circle(out, pts.front(), half, fringe);
            tessellate_circle(out, pts.back(), half, fringe);
        }
    }
}

std::vector<std::uint32_t> triangulate(const std::vector<Point>& poly) {
    std::vector<std::uint32_t> tris;
    const std::size_t n = poly.size();
    if (n < 3) return tris;
    float area = 0;
    for (std::size_t i = 0; i < n; ++i) area += cross(poly[i] - Point{}, poly[(i + 1) % n] - Point{});
    const float orient = area >= 0 ? 1.0f : -1.0f;
    std::vector<std::uint32_t> idx(n);
    for (std::size_t i = 0; i < n; ++i) idx[i] = static_cast<std::uint32_t>(i);
    if (n > 1500) {  // too big for ear clipping: a fan is close enough for huge shapes
        for (std::size_t i = 1; i + 1 < n; ++i) tris.insert(tris.end(), {0u, idx[i], idx[i + 1]});
        return tris;
    }
    auto inside = [](Point p, Point a, Point b, Point c, float o) {
        return cross(b - a, p - a) * o >= 0 && cross(c - b, p - b) * o >= 0 && cross(a - c, p - c) * o >= 0;
    };
    std::size_t guard = 0;
    while (idx.size() > 3 && guard < 4 * n * n) {
        bool clipped = false;
        const std::size_t m = idx.size();
        for (std::size_t i = 0; i < m; ++i) {
            ++guard;
            const std::uint32_t ia = idx[(i + m - 1) % m], ib = idx[i], ic = idx[(i + 1) % m];
            const Point a = poly[ia], b = poly[ib], c = poly[ic];
            const float cr = cross(b - a, c - b) * orient;
            if (cr <= 0) continue;  // reflex or flat
            bool ear = true;
            for (std::size_t j = 0; j < m && ear; ++j) {
                const std::uint32_t k = idx[j];
                if (k == ia || k == ib || k == ic) continue;
                const Point p = poly[k];
                if (p == a || p == b || p == c) continue;
                if (inside(p, a, b, c, orient)) ear = false;
            }
            if (!ear) continue;
            tris.insert(tris.end(), {ia, ib, ic});
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) {  // degenerate polygon: drop a vertex so that the loop ends
            tris.insert(tris.end(), {idx[0], idx[1], idx[2]});
            idx.erase(idx.begin() + 1);
        }
    }
    if (idx.size() == 3) tris.insert(tris.end(), {idx[0], idx[1], idx[2]});
    return tris;
}

void tessellate_fill(Mesh& out, const std::vector<Polyline>& lines, float fringe) {
    for (const Polyline& line : lines) {
        std::vector<Point> pts;
        for (Point p : line.points) {
            if (pts.empty() || length(p - pts.back()) > 1e-4f) pts.push_back(p);
        }
        if (pts.size() > 2 && length(pts.front() - pts.back()) <= 1e-4f) pts.pop_back();
        if (pts.size() < 3) continue;
        const auto base = static_cast<std::uint32_t>(out.positions.size());
        for (Point p : pts) out.add(p, 1);
        for (std::uint32_t i : triangulate(pts)) out.indices.push_back(base + i);
        // Antialiased rim outside every edge.
        float area = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) area += cross(pts[i] - Point{}, pts[(i + 1) % pts.size()] - Point{});
        const float outward = area >= 0 ? -1.0f : 1.0f;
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
}

}  // namespace melvora::ui
