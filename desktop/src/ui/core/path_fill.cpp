// Fills tessellated into antialiased meshes: ear clipping, holes bridged in, the fill rules.
#include "ui/core/path.hpp"

#include "ui/core/path_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace melvora::ui {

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
