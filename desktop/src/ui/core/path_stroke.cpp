// Strokes tessellated into antialiased meshes: pieces, round joins and caps, circles.
#include "ui/core/path.hpp"

#include "ui/core/path_geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace melvora::ui {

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

}  // namespace melvora::ui
