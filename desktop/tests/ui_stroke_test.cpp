// Strokes with round joins and caps: a bend is filled out whatever its angle and nothing grows
// beyond the stroke's edge; caps and dashes under a cover, or under two together, are left out,
// the others kept.
#include "ui/core/path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace melvora::ui {
namespace {

// Whether a triangle of `m` drawn at full coverage on all its corners holds `p`.
bool stroke_fully_covers(const Mesh& m, Point p) {
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const std::uint32_t i[3] = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
        if (m.coverage[i[0]] < 1 || m.coverage[i[1]] < 1 || m.coverage[i[2]] < 1) continue;
        const Point a = m.positions[i[0]], b = m.positions[i[1]], c = m.positions[i[2]];
        const auto side = [&](Point u, Point v) { return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x); };
        const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
        if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
    }
    return false;
}

float farthest_vertex_from(const Mesh& m, Point c) {
    float d = 0;
    for (Point p : m.positions) d = std::max(d, std::hypot(p.x - c.x, p.y - c.y));
    return d;
}

Mesh stroke_line(const std::vector<Point>& pts, StrokeStyle style) {
    Mesh m;
    tessellate_stroke(m, {Polyline{pts, false}}, style, 1.0f);
    return m;
}

StrokeStyle round_stroke_style(float width) {
    StrokeStyle s;
    s.width = width;
    s.cap = LineCap::Round;
    s.join = LineJoin::Round;
    return s;
}

TEST(Stroke, ABendOfAnyAngleIsFilledToTheStrokesEdgeAndNoFarther) {
    // A 6 px line from (0, 0) to (40, 0) turning by `turn` towards +y, 40 px on.
    for (const float degrees : {3.0f, 20.0f, 45.0f, 80.0f, 135.0f, 175.0f}) {
        SCOPED_TRACE(degrees);
        const float turn = degrees * std::numbers::pi_v<float> / 180;
        const Point joint{40, 0};
        const Point end{40 + 40 * std::cos(turn), 40 * std::sin(turn)};
        const Mesh m = stroke_line({{0, 0}, joint, end}, round_stroke_style(6));
        // Around the joint's outer side, every direction between the two pieces' normals, just
        // inside the edge, is covered (no notch)...
        for (int k = 0; k <= 8; ++k) {
            const float a = -std::numbers::pi_v<float> / 2 + turn * static_cast<float>(k) / 8;  // from -y to the second normal
            EXPECT_TRUE(stroke_fully_covers(m, {joint.x + 2.3f * std::cos(a), joint.y + 2.3f * std::sin(a)})) << "direction " << k;
        }
        // ... and the stroke reaches out from the joint no farther than a round join's fringe allows.
        float reach = 0;
        for (Point p : m.positions)
            if (std::hypot(p.x - joint.x, p.y - joint.y) < 8) reach = std::max(reach, std::hypot(p.x - joint.x, p.y - joint.y));
        EXPECT_LE(reach, 3.5f * 1.1f);
        // The inner side of the bend is filled too.
        const float mid = turn / 2 + std::numbers::pi_v<float> / 2;
        EXPECT_TRUE(stroke_fully_covers(m, {joint.x + 1.5f * std::cos(mid), joint.y + 1.5f * std::sin(mid)}));
    }
}

TEST(Stroke, CapsAndDashesUnderACoverAreLeftOutAndTheOthersKept) {
    // A 4 px line (reach 2.5 px with the fringe) from (0, 0) to (30, 0).
    struct Case {
        const char* name;
        Cover cover;
        std::vector<float> dash;
        bool start_cap_drawn;   // a vertex behind the start
        float first_drawn_x;    // the smallest x of a vertex
    };
    const Case cases[] = {
        {"no cover", {}, {}, true, -2.5f},
        {"a cover wider than the cap", {{0, 0}, 2.6f}, {}, false, 0},
        {"a cover narrower than the cap", {{0, 0}, 2.4f}, {}, true, -2.5f},
        {"a cover off the end, wide enough", {{1, 0.5f}, 3.7f}, {}, false, 0},
        {"a cover off the end, too narrow", {{1, 0.5f}, 3.5f}, {}, true, -2.5f},
        {"a first dash wholly under the cover", {{1.5f, 0}, 4.1f}, {3, 3}, false, 3.5f},
        {"a first dash reaching out of the cover", {{0, 0}, 2.6f}, {3, 3}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrokeStyle style = round_stroke_style(4);
        style.dash.segments = c.dash;
        style.covers[1] = c.cover;
        const Mesh m = stroke_line({{0, 0}, {30, 0}}, style);
        float min_x = 1e9f;
        for (Point p : m.positions) min_x = std::min(min_x, p.x);
        EXPECT_NEAR(min_x, c.first_drawn_x, 0.6f);
        EXPECT_EQ(min_x < -0.5f, c.start_cap_drawn);
        // The far end keeps its cap (the dashed line ends in a gap).
        EXPECT_NEAR(farthest_vertex_from(m, {0, 0}), c.dash.empty() ? 32.5f : 29.5f, 0.01f);
    }
}

TEST(Stroke, ALineUnderTwoCoversTogetherIsLeftOutAndOneReachingOutOfThemKept) {
    // A 2 px line (reach 1.5 px with the fringe) between two stops 4 px apart, each under a cover:
    // the line's middle is 2 px from both.
    struct Case {
        const char* name;
        std::vector<Point> line;
        float radius;         // of both covers
        float second_radius;  // of the cover at (4, 0)
        bool drawn;
    };
    const Case cases[] = {
        {"the two covers hold it together", {{0, 0}, {4, 0}}, 3.6f, 3.6f, false},
        {"a gap between the covers", {{0, 0}, {4, 0}}, 3.4f, 3.4f, true},
        {"one cover alone", {{0, 0}, {4, 0}}, 3.6f, 0, true},
        {"bent out of them between the stops", {{0, 0}, {2, 1}, {4, 0}}, 3.6f, 3.6f, true},
        {"bent and still under them", {{0, 0}, {2, 0.3f}, {4, 0}}, 3.6f, 3.6f, false},
        {"one cover much wider", {{0, 0}, {4, 0}}, 6.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrokeStyle style = round_stroke_style(2);
        style.covers = {Cover{{0, 0}, c.radius}, Cover{{4, 0}, c.second_radius}};
        EXPECT_EQ(!stroke_line(c.line, style).indices.empty(), c.drawn);
        // A dash of it alike.
        style.dash.segments = {20, 5};
        EXPECT_EQ(!stroke_line(c.line, style).indices.empty(), c.drawn);
    }
}

}  // namespace
}  // namespace melvora::ui
