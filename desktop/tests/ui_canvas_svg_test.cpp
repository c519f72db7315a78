#include "ui/testing/view_tester.hpp"
#include "ui/ui.hpp"

#include <gtest/gtest.h>

namespace melvora::ui {
namespace {

using testing::ViewTester;

struct Dragged {
    float dx;
};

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
    canvas::Action update(DragState& s, const Event& e, Rect bounds, Cursor cursor) const override {
        if (const auto* p = std::get_if<event::ButtonPressed>(&e); p && cursor.is_over(bounds)) {
            s.dragging = true;
            s.last_x = cursor.position->x;
            return canvas::Action::captured();
        }
        if (const auto* m = std::get_if<event::CursorMoved>(&e); m && s.dragging) {
            const float dx = m->position.x - s.last_x;
            s.last_x = m->position.x;
            return canvas::Action::publish(Dragged{dx}).and_capture();
        }
        if (std::holds_alternative<event::ButtonReleased>(e) && s.dragging) {
            s.dragging = false;
            return canvas::Action::request_redraw();
        }
        return {};
    }
    [[nodiscard]] MouseInteraction mouse_interaction(const DragState& s, Rect bounds, Cursor cursor) const override {
        return s.dragging || cursor.is_over(bounds) ? MouseInteraction::ResizeHorizontal : MouseInteraction::None;
    }
};

Element view() {
    return row(space(Fixed(100), Fixed(100)), canvas_of(Divider{}).width(Fixed(8)).height(Fill), space(Fill, Fixed(100)))
        .width(Fill)
        .height(Fixed(100));
}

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
    EXPECT_EQ(ViewTester::of<Dragged>(t.move_to({300, 50})).at(0).dx, 196);
    EXPECT_EQ(t.interaction(), MouseInteraction::ResizeHorizontal);  // still dragging outside
    t.release_at({300, 50});
    EXPECT_TRUE(t.move_to({320, 50}).empty());
    EXPECT_EQ(t.interaction(), MouseInteraction::None);
}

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
    float min_y = 99, max_y = -99;
    for (Point p : lines[0].points) {
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    EXPECT_NEAR(min_y, 2, 0.05);
    EXPECT_NEAR(max_y, 22, 0.05);
    EXPECT_NEAR(lines[0].points.back().x, 2, 1e-3);
    EXPECT_NEAR(lines[0].points.back().y, 12, 1e-3);
}

TEST(SvgPath, RefusesBadDataWithoutCrashing) {
    for (const char* d : {"M0 0 X 5 5", "M0 0 L", "12 12", "M0 0 A 1 1 0 2 0 3 3", "M0 0 Z 4"}) {
        const svg::PathResult r = svg::parse_path_data(d);
        EXPECT_FALSE(r.path) << d;
        EXPECT_FALSE(r.error.empty()) << d;
    }
    EXPECT_NE(svg::parse_path_data("M0 0 X 5 5").error.find("'X'"), std::string::npos);
}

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

    const svg::DocumentResult logo = svg::parse_document(
        R"(<svg viewBox="0 0 40 40" fill="none"><rect width="40" height="40" rx="11" fill="#7f00ff"/>)"
        R"(<circle cx="29" cy="11" r="3.2" fill="#ffffff"/></svg>)");
    ASSERT_TRUE(logo.document) << logo.error;
    ASSERT_EQ(logo.document->shapes.size(), 2u);
    EXPECT_EQ(logo.document->shapes[0].fill, Color::rgb8(0x7f, 0, 0xff));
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
    const auto dashes = apply_dash(line, {{10, 5}, 0});
    ASSERT_EQ(dashes.size(), 7u);  // 0-10, 15-25, ..., 90-100
    EXPECT_FLOAT_EQ(dashes[1].points.front().x, 15);
    EXPECT_FLOAT_EQ(dashes.back().points.back().x, 100);
    const auto shifted = apply_dash(line, {{10, 5}, 12});
    EXPECT_FLOAT_EQ(shifted[0].points.front().x, 3);  // starts in the gap, next dash at 3
}

TEST(Path, ConcavePolygonsTriangulateToTheirArea) {
    // An L shape: area 3 of unit squares.
    const std::vector<Point> l{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    const auto tris = triangulate(l);
    ASSERT_EQ(tris.size(), 12u);
    float area = 0;
    for (std::size_t i = 0; i < tris.size(); i += 3) {
        const Point a = l[tris[i]], b = l[tris[i + 1]], c = l[tris[i + 2]];
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    EXPECT_FLOAT_EQ(area, 3);
}

}  // namespace
}  // namespace melvora::ui
