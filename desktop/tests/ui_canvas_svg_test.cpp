/*
 * Tests the canvas widget, the SVG reader and the path geometry behind them, from pointer events
 * down to the triangles drawn. The canvas tests feed presses, moves and releases to a small
 * divider program through a ViewTester and read back the messages it publishes, with the view
 * rebuilt in between. The path and document tests parse SVG text and compare the shapes or
 * flattened lines with values worked out by hand. The fill tests render into a recorder, then
 * probe single points and sum triangle areas, so both a lost hole and a doubly covered region show
 * up. Dashing and triangulation are called directly on plain point lists.
 */
#include "ui/testing/recording_renderer.hpp"
#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>

namespace melvora::ui {
namespace {

using testing::Drawn;
using testing::ViewTester;

// Horizontal distance since the previous pointer event, not since the press: the receiver adds the
// values up to get the whole drag.
struct Dragged {
    float dx;
};

// Lives in the widget tree rather than in the program object, which is built anew with each view;
// a drag in progress depends on that.
struct DragState {
    bool dragging = false;
    float last_x = 0;
    int draws = 0;
};

// A divider that reports horizontal drags, as the panel splitter does.
class Divider final : public canvas::Program<DragState> {
public:
    void draw(const DragState& s, canvas::Frame& f, const Theme&, Rect, Cursor) const override {
        const_cast<DragState&>(s).draws++;
        f.fill_rectangle({f.width() / 2, 0}, {1, f.height()}, Color::black());
    }
    // Only the press is tested against the bounds. Moves and the release look at `dragging` alone,
    // so a drag goes on when the pointer leaves the narrow strip.
    canvas::Action update(DragState& s, const Event& e, Rect bounds, Cursor cursor) const override {
        if (const auto* p = std::get_if<event::ButtonPressed>(&e); p && cursor.is_over(bounds)) {
            s.dragging = true;
            s.last_x = cursor.position->x;
            return canvas::Action::captured();
        }
        if (const auto* m = std::get_if<event::CursorMoved>(&e); m && s.dragging) {
            const float dx = m->position.x - s.last_x;
            // Moving the reference along makes each message an increment: a press at 104 and moves
            // to 110 and 115 publish 6, then 5.
            s.last_x = m->position.x;
            return canvas::Action::publish(Dragged{dx}).and_capture();
        }
        // A release with no drag under way falls through to the empty action, so a click that
        // began elsewhere is left to other widgets.
        if (std::holds_alternative<event::ButtonReleased>(e) && s.dragging) {
            s.dragging = false;
            return canvas::Action::request_redraw();
        }
        return {};
    }
    // The resize cursor stays during a drag even off the strip; without the `dragging` test it
    // would flicker whenever the pointer outran the divider.
    [[nodiscard]] MouseInteraction mouse_interaction(const DragState& s, Rect bounds, Cursor cursor) const override {
        return s.dragging || cursor.is_over(bounds) ? MouseInteraction::ResizeHorizontal : MouseInteraction::None;
    }
};

// The divider spans x 100 to 108, after a space of 100, so the presses at x 104 in the tests land
// in its middle.
Element view() {
    return row(space(Fixed(100), Fixed(100)), canvas_of(Divider{}).width(Fixed(8)).height(Fill), space(Fill, Fixed(100)))
        .width(Fill)
        .height(Fixed(100));
}

// Both rebuilds pass a new Divider, yet the move still counts from the press: 110 - 104 = 6. Since
// 110 lies past the strip's right edge at 108, the resize cursor at the end can only come from the
// kept drag state.
TEST(Canvas, KeepsItsStateAcrossViewRebuilds) {
    ViewTester t(view(), {400, 100});
    t.press_at({104, 50});
    t.rebuild(view());
    t.rebuild(view());
    const auto moved = ViewTester::of<Dragged>(t.move_to({110, 50}));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_FLOAT_EQ(moved[0].dx, 6);
    EXPECT_EQ(t.interaction(), MouseInteraction::ResizeHorizontal);
}

TEST(Canvas, ADragLeavingTheCanvasEndsWithTheRelease) {
    ViewTester t(view(), {400, 100});
    t.press_at({104, 50});
    // 300 - 104 = 196, in one move far outside the strip. `at(0)` throws if nothing was published,
    // which fails the test instead of reading past the end.
    EXPECT_EQ(ViewTester::of<Dragged>(t.move_to({300, 50})).at(0).dx, 196);
    EXPECT_EQ(t.interaction(), MouseInteraction::ResizeHorizontal);  // still dragging outside
    t.release_at({300, 50});
    EXPECT_TRUE(t.move_to({320, 50}).empty());
    EXPECT_EQ(t.interaction(), MouseInteraction::None);
}

// Other sits in the same slot of the row but keeps an int as its state. The first rebuild must
// discard the DragState, and the second must start a new one with `dragging` false, though the
// Divider is back where it was.
TEST(Canvas, AnotherProgramAtThePlaceStartsFresh) {
    struct Other final : canvas::Program<int> {
        void draw(const int&, canvas::Frame&, const Theme&, Rect, Cursor) const override {}
    };
    ViewTester t(view(), {400, 100});
    t.press_at({104, 50});
    t.rebuild(row(space(Fixed(100), Fixed(100)), canvas_of(Other{}).width(Fixed(8))));
    t.rebuild(view());
    EXPECT_TRUE(t.move_to({110, 50}).empty());  // the drag state was dropped
}

TEST(SvgPath, ReadsEveryCommandAbsoluteAndRelative) {
    struct Case {
        const char* d;
        std::size_t pieces;
    };
    // A piece is one flattened subpath, so the count follows the M commands. The rows also cover
    // tight number syntax: a sign or a second dot starts a new number, so "-.5.5" reads as -0.5
    // and 0.5, and further pairs after an M are lines.
    const Case cases[] = {
        {"M18 6 6 18 M6 6l12 12", 2},
        {"M5 12h14 M12 5v14", 2},
        {"M15 18l-6-6 6-6", 1},
        {"M2 12a10 10 0 1 0 20 0a10 10 0 1 0-20 0 M9 12l2 2 4-4", 2},
        {"M3 11a8 8 0 1 0 16 0a8 8 0 1 0-16 0 M21 21l-4.3-4.3", 2},
        {"M11 3a8 8 0 1 0 0 16a8 8 0 1 0 0-16z M21 21l-4.35-4.35 M11 8v6 M8 11h6", 4},
        {"M12 3a6 6 0 0 0 9 9 9 9 0 1 1-9-9Z", 1},
        {"M12 12h.01", 1},
        {"M0 0C1 1 2 2 3 3S5 5 6 6Q7 7 8 8T10 10H12V14z", 1},
        {"m1 1c1 1 2 2 3 3s1 1 2 2q1 1 2 2t2 2h2v2", 1},
        {"M1e1,2.5-.5.5", 1},
    };
    for (const Case& c : cases) {
        const svg::PathResult r = svg::parse_path_data(c.d);
        // Stops here on a refused path, since the next line dereferences it.
        ASSERT_TRUE(r.path) << c.d << ": " << r.error;
        EXPECT_EQ(r.path->flatten().size(), c.pieces) << c.d;
    }
}

TEST(SvgPath, ArcsEndWhereTheyShould) {
    // A full circle as two half arcs comes back to its start; its extent is the diameter.
    const auto r = svg::parse_path_data("M2 12a10 10 0 1 0 20 0a10 10 0 1 0-20 0");
    ASSERT_TRUE(r.path);
    const auto lines = r.path->flatten();
    ASSERT_EQ(lines.size(), 1u);
    // Start values outside the expected 2 to 22, so the first point replaces both.
    float min_y = 99, max_y = -99;
    for (Point p : lines[0].points) {
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    // The extent gets a looser tolerance than the end point: flattened chords may pass just inside
    // the circle's top and bottom, whereas the end is given exactly, 2 + 20 - 20 = 2.
    EXPECT_NEAR(min_y, 2, 0.05);
    EXPECT_NEAR(max_y, 22, 0.05);
    EXPECT_NEAR(lines[0].points.back().x, 2, 1e-3);
    EXPECT_NEAR(lines[0].points.back().y, 12, 1e-3);
}

TEST(SvgPath, RefusesBadDataWithoutCrashing) {
    // In order: an unknown command, a command without its coordinates, numbers before any command,
    // an arc flag that is neither 0 nor 1, and a number after a close.
    for (const char* d : {"M0 0 X 5 5", "M0 0 L", "12 12", "M0 0 A 1 1 0 2 0 3 3", "M0 0 Z 4"}) {
        const svg::PathResult r = svg::parse_path_data(d);
        EXPECT_FALSE(r.path) << d;
        EXPECT_FALSE(r.error.empty()) << d;
    }
    // The message names the offending letter, so a bad icon can be traced.
    EXPECT_NE(svg::parse_path_data("M0 0 X 5 5").error.find("'X'"), std::string::npos);
}

// The path data goes into the attribute unescaped, so `d` must not contain a double quote. Fill
// and stroke are set on the root element, which makes the path inherit them.
std::string icon_document(const char* d) {
    std::string doc = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="white" )"
                      R"(stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d=")";
    doc += d;
    doc += R"("/></svg>)";
    return doc;
}

TEST(SvgDocument, IconsParseWithTheirPresentationAttributes) {
    const svg::DocumentResult r = svg::parse_document(icon_document("M12 3a6 6 0 0 0 9 9 9 9 0 1 1-9-9Z"));
    ASSERT_TRUE(r.document) << r.error;
    ASSERT_EQ(r.document->shapes.size(), 1u);
    const svg::Shape& s = r.document->shapes[0];
    EXPECT_FALSE(s.fill);
    EXPECT_EQ(s.stroke, Color::white());
    EXPECT_FLOAT_EQ(s.stroke_width, 1.9f);
    EXPECT_EQ(s.cap, LineCap::Round);
    EXPECT_EQ(s.join, LineJoin::Round);

    // Here each shape's own fill overrides the root's "none".
    const svg::DocumentResult logo = svg::parse_document(
        R"(<svg viewBox="0 0 40 40" fill="none"><rect width="40" height="40" rx="11" fill="#7f00ff"/>)"
        R"(<circle cx="29" cy="11" r="3.2" fill="#ffffff"/></svg>)");
    ASSERT_TRUE(logo.document) << logo.error;
    ASSERT_EQ(logo.document->shapes.size(), 2u);
    EXPECT_EQ(logo.document->shapes[0].fill, Color::rgb8(0x7f, 0, 0xff));
    // One bad path refuses the whole document rather than dropping that shape.
    EXPECT_FALSE(svg::parse_document(icon_document("M0 0 K 1 1")).document);
}

TEST(SvgDocument, TintedIconDrawsInItsBox) {
    ViewTester t(column(svg_image(icon_document("M5 12h14 M12 5v14")).width(Fixed(14)).height(Fixed(14)).style(
                            [](const Theme&, Svg::Status) { return Svg::Style{Color::hex(0x12D696)}; }),
                        svg_image(icon_document("M0 0 Q"))));
    EXPECT_EQ(t.layout().children[0].bounds, (Rect{0, 0, 14, 14}));
    EXPECT_EQ(t.find_all("svg").size(), 2u);  // the refused one is still an element, drawing nothing
}

TEST(Path, DashesCutALineIntoPieces) {
    const std::vector<Polyline> line{{{{0, 0}, {100, 0}}, false}};
    // The pattern repeats every 15 px, so dashes start at 0, 15, 30 and so on to 90, which makes
    // seven.
    const auto dashes = apply_dash(line, {{10, 5}, 0});
    ASSERT_EQ(dashes.size(), 7u);  // 0-10, 15-25, ..., 90-100
    EXPECT_FLOAT_EQ(dashes[1].points.front().x, 15);
    EXPECT_FLOAT_EQ(dashes.back().points.back().x, 100);
    // An offset of 12 starts 2 px into the 5 px gap, leaving 3 px before the next dash.
    const auto shifted = apply_dash(line, {{10, 5}, 12});
    EXPECT_FLOAT_EQ(shifted[0].points.front().x, 3);  // starts in the gap, next dash at 3

    // A piece from a coordinate far out (a time or a position the server sent) stays whole
    // instead of becoming a hundred million dashes; the pattern goes on after it.
    const std::vector<Polyline> far{{{{0, 0}, {95, 0}, {1e9f, 0}, {1e9f, 100}}, false}};
    const auto cut = apply_dash(far, {{10, 5}, 0});
    // Seven dashes up to x 95, the last one cut short at 90-95; the far piece whole; then seven
    // down the 100 px side: 0-5, 10-20, and so on to 85-95.
    ASSERT_EQ(cut.size(), 7u + 1 + 7);
    EXPECT_FLOAT_EQ(cut[7].points.front().x, 95);
    EXPECT_FLOAT_EQ(cut[7].points.back().x, 1e9f);
    EXPECT_FLOAT_EQ(cut[8].points.back().y, 5);  // the dash cut at 95 goes on 5 px down the next piece
}

TEST(Path, ConcavePolygonsTriangulateToTheirArea) {
    // An L shape: area 3 of unit squares.
    const std::vector<Point> l{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    const auto tris = triangulate(l);
    // Six corners give four triangles, three indices each.
    ASSERT_EQ(tris.size(), 12u);
    float area = 0;
    for (std::size_t i = 0; i < tris.size(); i += 3) {
        const Point a = l[tris[i]], b = l[tris[i + 1]], c = l[tris[i + 2]];
        // Half the cross product of two edges. The absolute value ignores winding, so overlapping
        // triangles push the sum above 3 instead of cancelling out.
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    EXPECT_FLOAT_EQ(area, 3);
}


// Area of the fully covered triangles of a mesh (the rims left out).
float covered_area(const Mesh& m) {
    float area = 0;
    // Written as `i + 2 < size` because `size - 2` would wrap round on an empty mesh.
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const std::uint32_t ia = m.indices[i], ib = m.indices[i + 1], ic = m.indices[i + 2];
        if (m.coverage[ia] < 1 || m.coverage[ib] < 1 || m.coverage[ic] < 1) continue;
        const Point a = m.positions[ia], b = m.positions[ib], c = m.positions[ic];
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}

std::string ring_document(const char* rule, bool inner_reversed) {
    // Two circles about (12, 12), radius 10 and 5; the inner one drawn the same way or the other way.
    std::string d = "M2 12a10 10 0 1 0 20 0a10 10 0 1 0-20 0Z ";
    d += inner_reversed ? "M7 12a5 5 0 1 1 10 0a5 5 0 1 1-10 0Z" : "M7 12a5 5 0 1 0 10 0a5 5 0 1 0-10 0Z";
    std::string doc = R"(<svg viewBox="0 0 24 24"><path fill="#000000" )";
    // A null rule leaves the attribute out, which tests the default.
    if (rule != nullptr) doc += std::string(R"(fill-rule=")") + rule + R"(" )";
    return doc + R"(d=")" + d + R"("/></svg>)";
}

TEST(SvgFill, ARingIsDrawnWithItsHole) {
    struct Case {
        const char* rule;
        bool inner_reversed;
        bool hole;
    };
    // At the centre, two circles drawn the same way wind twice: even, so a hole under even-odd,
    // but not zero, so filled under non-zero. Drawn opposite ways they cancel to 0, a hole under
    // both rules.
    const Case cases[] = {
        {"evenodd", false, true},   // even-odd: the inner circle is a hole whatever its direction
        {"evenodd", true, true},
        {nullptr, true, true},      // non-zero (the default): a hole when drawn the other way...
        {"nonzero", false, false},  // ...filled again when drawn the same way
    };
    for (const Case& c : cases) {
        const std::string doc = ring_document(c.rule, c.inner_reversed);
        ASSERT_TRUE(svg::parse_document(doc).document) << doc;
        EXPECT_EQ(svg::parse_document(doc).document->shapes.at(0).fill_rule,
                  c.rule != nullptr && std::string(c.rule) == "evenodd" ? FillRule::EvenOdd : FillRule::NonZero);
        // The box matches the 24 by 24 viewBox, so the points probed below are in the document's
        // own units.
        Drawn d(svg_image(doc).width(Fixed(24)).height(Fixed(24)), {24, 24});
        ASSERT_EQ(d.rec.meshes.size(), 1u) << doc;
        const std::string what = std::string(c.rule ? c.rule : "default") + (c.inner_reversed ? " reversed" : " same way");
        EXPECT_EQ(d.rec.covers({12, 12}), !c.hole) << what;  // the centre
        EXPECT_EQ(d.rec.covers({14, 13}), !c.hole) << what;
        // These lie 7 to 8 from the centre, between the radii 5 and 10.
        for (const Point p : {Point{12, 4}, Point{12, 20}, Point{4, 12}, Point{20, 12}, Point{17, 17}}) {
            EXPECT_TRUE(d.rec.covers(p)) << what << " at " << p.x << "," << p.y;  // on the ring
        }
        EXPECT_FALSE(d.rec.covers({1, 1})) << what;  // outside
        // Inside the circle's bounding square but about 13.4 from the centre, so a fill of the
        // square would be caught.
        EXPECT_FALSE(d.rec.covers({21.5f, 21.5f})) << what;
        // The covered area is the ring's (pi * (100 - 25)), or the disc's, within the flattening.
        const float expected = 3.14159f * (c.hole ? 75.0f : 100.0f);
        // For the filled disc this also catches the inner circle being counted twice, which would
        // give about 393 instead of 314.
        EXPECT_NEAR(covered_area(d.rec.meshes[0]), expected, expected * 0.02f) << what;
    }
}

TEST(SvgFill, RingsInsideRingsAlternateAndConcaveHolesAreCut) {
    // A square with an L-shaped hole, and in the hole a small square island (even-odd: filled).
    const std::string doc = R"(<svg viewBox="0 0 40 40"><path fill-rule="evenodd" fill="#000000" )"
                            R"(d="M0 0H40V40H0Z M5 5H35V15H15V35H5Z M7 7H12V12H7Z"/></svg>)";
    Drawn d(svg_image(doc).width(Fixed(40)).height(Fixed(40)), {40, 40});
    ASSERT_EQ(d.rec.meshes.size(), 1u);
    EXPECT_TRUE(d.rec.covers({2, 2}));     // the square
    EXPECT_TRUE(d.rec.covers({25, 25}));   // inside the L's bend: still the square
    EXPECT_FALSE(d.rec.covers({30, 10}));  // the hole's arms
    EXPECT_FALSE(d.rec.covers({10, 30}));
    // In the narrow strip of hole between the island's corner at 12 and the L's bend at 15.
    EXPECT_FALSE(d.rec.covers({13, 13}));
    EXPECT_TRUE(d.rec.covers({9.5f, 9.5f}));  // the island
    // 1600 - (300 + 200) + 25
    EXPECT_NEAR(covered_area(d.rec.meshes[0]), 1125, 0.5f);
}

// A canvas filling two circles with the rule given: map and board shapes use the same fill.
struct RingProgram final : canvas::Program<> {
    FillRule rule = FillRule::NonZero;
    void draw(const std::monostate&, canvas::Frame& f, const Theme&, Rect, Cursor) const override {
        Path p;
        p.circle({50, 50}, 40);
        p.circle({50, 50}, 20);  // the same direction
        f.fill(p, Color::black(), rule);
    }
};

TEST(CanvasFill, FollowsTheFillRule) {
    for (const FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
        RingProgram program;
        program.rule = rule;
        Drawn d(canvas_of(program).width(Fixed(100)).height(Fixed(100)), {100, 100});
        ASSERT_EQ(d.rec.meshes.size(), 1u);
        // The centre winds twice, so it is filled under non-zero and empty under even-odd.
        EXPECT_EQ(d.rec.covers({50, 50}), rule == FillRule::NonZero);
        // 30 from the centre, between the radii 20 and 40: filled under both rules.
        EXPECT_TRUE(d.rec.covers({50, 20}));
        EXPECT_FALSE(d.rec.covers({5, 5}));
    }
}

TEST(Path, ConcaveRingsWithManyPointsTriangulateToTheirArea) {
    // A comb: 60 teeth, 242 points, area of the base plus the teeth.
    std::vector<Point> comb{{0, 10}, {0, 0}};
    for (int i = 0; i < 60; ++i) {
        const float x = static_cast<float>(i) * 2;
        // Each tooth is 1 wide and 5 high with a gap of 1 before it: the first spans x 1 to 2, the
        // last 119 to 120.
        comb.insert(comb.end(), {{x + 1, 0}, {x + 1, -5}, {x + 2, -5}, {x + 2, 0}});
    }
    comb.push_back({120, 10});
    std::vector<Point> ring = comb;
    const auto tris = triangulate(ring);
    float area = 0;
    for (std::size_t i = 0; i < tris.size(); i += 3) {
        const Point a = ring[tris[i]], b = ring[tris[i + 1]], c = ring[tris[i + 2]];
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    // A simple polygon of n points splits into n - 2 triangles, so a triangulation that gives up
    // partway fails here as well as on the area.
    EXPECT_EQ(tris.size(), (ring.size() - 2) * 3);
    EXPECT_NEAR(area, 120 * 10 + 60 * 5, 0.01f);
}

}  // namespace
}  // namespace melvora::ui
