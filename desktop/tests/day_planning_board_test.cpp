/*
 * Checks the planning board from its plain helpers up to its event handling. Lane filtering, bar
 * geometry, labels and colours are called directly on small plans built by hand, and the window
 * zoom and pan functions on bare numbers. The board itself is driven through a fixture: an event
 * goes to update together with a cursor, the PlanningBoardState it changes carries over to the
 * next event, and the tests read the message in the returned action. Double clicks depend on time,
 * so the board reads a clock that the tests advance themselves.
 */
#include <gtest/gtest.h>

#include "app/message/appearance.hpp"
#include "app/message/day_planning.hpp"
#include "app/tasks/day_tasks.hpp"
#include "theme/palette.hpp"
#include "test_ids.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/day_planning/planning_board.hpp"

namespace melvora::views {
namespace {

using app::PlanningBoardMode;
namespace ev = ui::event;

Uuid id(int n) { return app::test::numbered_uuid(n, 0x70); }

PlanResourceDto res(int n, std::string label) {
    PlanResourceDto r;
    r.id = id(n);
    r.label = std::move(label);
    return r;
}

// Segment ids start at 100, so item 1 (id 101) cannot be mistaken for driver 1 in a checked
// message. No vehicle is set, and without `driver` the item belongs to the unassigned lane.
CirculationDto item(int n, std::int32_t start, std::int32_t end, std::optional<int> driver) {
    CirculationDto c;
    c.segmentId = id(100 + n);
    c.code = "L" + std::to_string(n);
    c.label = "Ligne " + std::to_string(n);
    c.start = start;
    c.end = end;
    if (driver) c.driverId = id(*driver);
    return c;
}

std::vector<std::string> labels(const std::vector<PlanningLane>& lanes) {
    std::vector<std::string> out;
    for (const auto& l : lanes) out.push_back(l.label);
    return out;
}

// The unassigned lane comes first whatever the filter says. " BUS 1 " becomes "bus 1" and matches
// both "Bus 12" and "bus 140"; accents still count, so "electrique" does not find "Électrique 3".
TEST(PlanningLanes, FilterTrimsAndLowerCasesLabelsOnly) {
    DayPlanDto plan;
    plan.drivers = {res(1, "DUPONT Éloïse"), res(2, "MARTIN Léa"), res(3, "BUS 12")};
    plan.vehicles = {res(4, "Bus 12"), res(5, "bus 140"), res(6, "Électrique 3")};
    struct Case {
        PlanningBoardMode mode;
        std::string filter;
        std::vector<std::string> lanes;
    };
    const std::vector<Case> cases = {
        {PlanningBoardMode::ByDriver, "  éLOÏSE ", {"À affecter", "DUPONT Éloïse"}},
        {PlanningBoardMode::ByDriver, "   ", {"À affecter", "DUPONT Éloïse", "MARTIN Léa", "BUS 12"}},
        {PlanningBoardMode::ByVehicle, " BUS 1 ", {"À affecter", "Bus 12", "bus 140"}},
        {PlanningBoardMode::ByVehicle, "electrique", {"À affecter"}},
        {PlanningBoardMode::ByVehicle, "électrique", {"À affecter", "Électrique 3"}},
    };
    for (const auto& c : cases) EXPECT_EQ(labels(planning_board_lanes(plan, c.mode, c.filter)), c.lanes) << c.filter;
    // The unassigned lane is recognised by its empty id, not by its label.
    EXPECT_FALSE(planning_board_lanes(plan, PlanningBoardMode::ByDriver, "")[0].id);
}

// Lane 0 is the unassigned one, so the first resource is at index 1. Two lanes share driver 1
// here, and the earlier one wins.
TEST(PlanningLanes, ItemFindsFirstLaneOfItsResource) {
    DayPlanDto plan;
    plan.drivers = {res(1, "A"), res(1, "A bis"), res(2, "B")};
    const auto lanes = planning_board_lanes(plan, PlanningBoardMode::ByDriver, "");
    EXPECT_EQ(row_index_of_id(PlanningBoardMode::ByDriver, item(1, 0, 60, 1), lanes), 1u);
    EXPECT_EQ(row_index_of_id(PlanningBoardMode::ByDriver, item(2, 0, 60, std::nullopt), lanes), 0u);
    // Driver 9 has no lane: the result is empty rather than lane 0, which would show an assigned
    // item as unassigned.
    EXPECT_EQ(row_index_of_id(PlanningBoardMode::ByDriver, item(3, 0, 60, 9), lanes), std::nullopt);
    // By vehicle the same item has no vehicle: unassigned.
    EXPECT_EQ(row_index_of_id(PlanningBoardMode::ByVehicle, item(1, 0, 60, 1), lanes), 0u);
    // The index counts the lanes left after filtering: "A" is gone, so driver 1 is now found at "A
    // bis".
    const auto filtered = planning_board_lanes(plan, PlanningBoardMode::ByDriver, "B");
    EXPECT_EQ(row_index_of_id(PlanningBoardMode::ByDriver, item(1, 0, 60, 1), filtered), 1u);  // "A bis" holds a b
}

TEST(PlanningGeometry, ClampsAndMinimumSpan) {
    EXPECT_EQ(clamp_label_width(90), 140);
    EXPECT_EQ(clamp_label_width(500), 340);
    BoardGeometry g{1210, 400, 200, 36000, 37200, 3, 0};
    EXPECT_EQ(g.span(), 3600);  // 20 minutes laid out as one hour
    EXPECT_EQ(g.plot_width(), 1000);
    // Half of the 3600 s span is half of the 1000 px plot, 500 px, added to the 200 px label
    // column.
    EXPECT_FLOAT_EQ(g.x_of(36000 + 1800), 700);
    const auto b = g.bar(item(1, 36000, 36000, 1), 1);
    EXPECT_FLOAT_EQ(b.right - b.left, 22);  // end not after start still 22 px wide
    EXPECT_FLOAT_EQ(b.top, 36 + 34 + 4);
    // 10 lanes on a 300 px board: drawn with at most 106 px of scroll.
    BoardGeometry tall{800, 300, 200, 0, 3600, 10, 500};
    // The requested scroll of 500 is cut to the largest useful one, and lane_at counts from that
    // cut value, so the top of the lanes shows lane 2.
    EXPECT_FLOAT_EQ(tall.offset(), 106);
    EXPECT_EQ(tall.lane_at(34), 2u);
    BoardGeometry tiny{800, 50, 200, 0, 3600, 1, 0};
    // On a board only 50 px high the lane area keeps a floor of 40 px.
    EXPECT_FLOAT_EQ(tiny.visible(), 40);
}

TEST(PlanningDrawing, BarLabelsHoursAndColours) {
    CirculationDto c = item(0, 7 * 3600, 8 * 3600, 1);
    c.code = "ABC";
    // The label depends on the bar's width in pixels: none at 30, cut with an ellipsis at 60,
    // whole at 120.
    EXPECT_EQ(bar_label(c, 30), std::nullopt);
    EXPECT_EQ(bar_label(c, 60), "ABC 07…");
    EXPECT_EQ(bar_label(c, 120), "ABC 07:00");
    // A start before midnight of the planned day is negative: -600 s prints as ten minutes with a
    // minus sign.
    c.start = -600;
    EXPECT_EQ(bar_label(c, 120), "ABC -00:10");

    // 14 hours get a label each, both ends included, hence 15. Over 20 hours only even hours are
    // labelled, so 05:00 and 25:00 drop out. Hours past midnight go on counting: 26:00, not 02:00.
    const auto fourteen = hour_labels(5 * 3600, 19 * 3600);
    EXPECT_EQ(fourteen.size(), 15u);
    EXPECT_EQ(fourteen.front().text, "05:00");
    const auto wide = hour_labels(5 * 3600, 25 * 3600);
    EXPECT_EQ(wide.front().text, "06:00");
    EXPECT_EQ(wide.back().text, "24:00");
    EXPECT_EQ(hour_labels(23 * 3600, 26 * 3600).back().text, "26:00");

    const auto p = theme::light_palette();
    CirculationDto plain = item(1, 0, 60, 1);
    // The arguments after the item are its lane index and two flags: the first turns the fill to
    // the accent, the second only the border. Lane 0 keeps its warning fill even with the first
    // flag set.
    EXPECT_EQ(bar_colors(plain, 1, false, false, p).fill, p.info_soft);
    EXPECT_EQ(bar_colors(plain, 1, true, false, p).fill, p.accent);
    EXPECT_EQ(bar_colors(plain, 0, true, false, p).fill, p.warning_soft);
    EXPECT_EQ(bar_colors(plain, 1, false, true, p).border, p.accent);
    plain.hasConflict = true;
    // A conflict outranks the first flag for the fill, while the accent border still shows that
    // flag.
    const auto conflict = bar_colors(plain, 1, true, false, p);
    EXPECT_EQ(conflict.fill, p.danger_soft);
    EXPECT_EQ(conflict.border, p.accent);
    EXPECT_FLOAT_EQ(conflict.border_width, 1.8f);
    plain.cancelled = true;
    EXPECT_EQ(bar_colors(plain, 1, false, false, p).text, p.text_faint);
}

/// A board of two drivers with one item each, 1210 × 400 px at the origin, label column 200.
struct BoardFixture : ::testing::Test {
    DayPlanDto plan;
    PlanningBoard board;
    PlanningBoardState state;
    ui::Rect bounds{0, 0, 1210, 400};
    BoardClock::time_point clock{};

    void SetUp() override {
        plan.drivers = {res(1, "A"), res(2, "B")};
        plan.circulations = {item(1, 0, 3600, 1), item(2, 0, 3600, 2)};
        // The board holds a pointer to the fixture's plan, so the plan has to live as long as the
        // board is used.
        board.day_plan = &plan;
        board.view_start = 0;
        board.view_end = 10000;
        board.label_width = 200;
        // Reads the fixture's `clock` at each call, so advancing that field is all a test does to
        // let time pass.
        board.now = [this] { return clock; };
    }
    ui::canvas::Action at(ui::Event e, ui::Point p) { return board.update(state, e, bounds, ui::Cursor::at(p)); }
    ui::canvas::Action press(ui::Point p) { return at(ev::ButtonPressed{}, p); }
    ui::canvas::Action release(ui::Point p) { return at(ev::ButtonReleased{}, p); }
    template <class M>
    const M* message(const ui::canvas::Action& a) {
        // Unwraps two layers, the ui message and then the app message inside it. Null means no
        // message or one of another kind, so EXPECT_FALSE on it covers both.
        if (!a.message) return nullptr;
        const auto* m = a.message->get_if<app::Message>();
        return m ? m->template get_if<M>() : nullptr;
    }
};

TEST_F(BoardFixture, BackgroundAndEdgesInTheirColourRoles) {
    board.palette = theme::dark_palette();
    const theme::UiPalette& p = board.palette;
    ui::testing::ViewTester tester{ui::space(), {200, 200}};
    ui::testing::RecordingRenderer rec{tester.context().renderer()};
    ui::canvas::Frame frame{rec, bounds, 1.0f};
    // The cursor is put outside the bounds so that no hover colour mixes with the resting ones.
    board.draw(state, frame, ui::Theme{}, bounds, ui::Cursor::at({-1, -1}));
    auto drawn = [&](ui::Color c) {
        for (const auto& q : rec.quads)
            if (q.background == c) return true;
        for (const auto& m : rec.mesh_colors)
            if (m == c) return true;
        return false;
    };
    // Board and label column on the raised surface, the header's edges in the strong border.
    EXPECT_TRUE(drawn(p.surface_raised));
    EXPECT_FALSE(drawn(p.surface_alt));
    EXPECT_TRUE(drawn(p.border_strong));
    EXPECT_TRUE(drawn(p.border));  // grid lines and lane separators
}

TEST_F(BoardFixture, ShortMoveSelectsLongMoveDrops) {
    // Item 1 sits on lane 1: y 74..102.
    ASSERT_TRUE(press({250, 80}).capture);
    ASSERT_TRUE(state.drag);
    const auto sel = release({250, 87});  // 7 px down
    ASSERT_TRUE(message<app::SelectPlanningItem>(sel));
    EXPECT_EQ(message<app::SelectPlanningItem>(sel)->id, id(101));

    press({250, 80});
    const auto drop = release({250, 80 + 36});  // lane 2
    ASSERT_TRUE(message<app::PlanningItemDropped>(drop));
    EXPECT_EQ(message<app::PlanningItemDropped>(drop)->lane_id, id(2));

    press({250, 80});
    const auto unassign = release({250, 50});  // lane 0
    ASSERT_TRUE(message<app::PlanningItemDropped>(unassign));
    // A drop without a lane id is how an item is unassigned.
    EXPECT_FALSE(message<app::PlanningItemDropped>(unassign)->lane_id);

    press({250, 80});
    EXPECT_TRUE(message<app::SelectPlanningItem>(release({280, 82})));  // 30 px within its own lane
}

TEST_F(BoardFixture, ReleaseOutsideEndsDragAndPan) {
    press({250, 80});
    ASSERT_TRUE(state.drag);
    board.update(state, ev::ButtonReleased{}, bounds, ui::Cursor::at({2000, 80}));
    EXPECT_FALSE(state.drag);
    // x 900 is second 7000, after both items end, and y 300 is below the three lanes.
    press({900, 300});  // empty plot
    ASSERT_TRUE(state.panning);
    board.update(state, ev::ButtonReleased{}, bounds, ui::Cursor::unavailable());
    EXPECT_FALSE(state.panning);
}

TEST_F(BoardFixture, DoubleClicksResetViewAndLabelWidth) {
    press({900, 300});
    release({900, 300});
    // The second press within 300 ms resets the view. The third, 100 ms later, must not pair with
    // the second, or a triple click would reset twice.
    clock += std::chrono::milliseconds(300);
    EXPECT_TRUE(message<app::PlanningResetView>(press({900, 300})));
    clock += std::chrono::milliseconds(100);
    EXPECT_FALSE(message<app::PlanningResetView>(press({900, 300})));
    release({900, 300});

    // A full second keeps the next press from counting as a double click with the earlier ones.
    clock += std::chrono::seconds(1);
    press({203, 20});  // label edge, header included
    EXPECT_TRUE(state.resizing);
    // The event position and the cursor differ on purpose: the delta is 230 - 203 = 27, so it
    // comes from the cursor, and the drag goes on below the bounds.
    const auto step = board.update(state, ev::CursorMoved{{2000, 20}}, bounds, ui::Cursor::at({230, 900}));
    ASSERT_TRUE(message<app::PanelResized>(step));
    EXPECT_FLOAT_EQ(message<app::PanelResized>(step)->delta, 27);
    const auto end = board.update(state, ev::ButtonReleased{}, bounds, ui::Cursor::at({230, 900}));
    ASSERT_TRUE(message<app::PanelResizeEnded>(end));  // the width is saved at the release
    EXPECT_EQ(message<app::PanelResizeEnded>(end)->panel, app::PanelId::PlanningLabels);
    EXPECT_FALSE(state.resizing);
    clock += std::chrono::milliseconds(200);
    EXPECT_TRUE(message<app::PanelReset>(press({200, 300})));
    EXPECT_FALSE(press({600, 20}).capture);  // header away from the edge
}

TEST_F(BoardFixture, WheelZoomsOverHeaderOrWithCtrlElseScrolls) {
    const auto z = at(ev::WheelScrolled{0, 1}, {700, 20});
    ASSERT_TRUE(message<app::PlanningZoomAt>(z));
    EXPECT_FLOAT_EQ(message<app::PlanningZoomAt>(z)->factor, 0.85f);
    // x 700 is 500 px into the 1000 px plot, hence second 5000 of the 10000 s window.
    EXPECT_FLOAT_EQ(message<app::PlanningZoomAt>(z)->anchor, 5000);
    EXPECT_FALSE(message<app::PlanningZoomAt>(at(ev::WheelScrolled{0, -1}, {700, 200})));
    // The modifier arrives in an event of its own and is kept in `state` for the wheel events that
    // follow.
    board.update(state, ev::ModifiersChanged{{false, true, false, false}}, bounds, ui::Cursor::unavailable());
    EXPECT_FLOAT_EQ(message<app::PlanningZoomAt>(at(ev::WheelScrolled{0, -30, ui::ScrollUnit::Pixels}, {700, 200}))->factor,
                    1.18f);
}

TEST_F(BoardFixture, PanShiftUsesRealWindowLength) {
    press({900, 300});
    const auto pan = at(ev::CursorMoved{{800, 300}}, {800, 300});
    ASSERT_TRUE(message<app::PlanningPan>(pan));
    EXPECT_FLOAT_EQ(message<app::PlanningPan>(pan)->delta, 1000);  // 100 px of 1000 over 10000 s
}

TEST(PlanningWindow, ZoomAndPanMaths) {
    auto eq = [](app::PlanningWindow a, app::PlanningWindow b) {
        EXPECT_FLOAT_EQ(a.first, b.first);
        EXPECT_FLOAT_EQ(a.second, b.second);
    };
    // Both results fit a day window of 18000 to 79200, whose centre is 48600: the half span 30600
    // becomes 26010 at 0.85 and 38250 at 1.25.
    eq(app::planning_zoom_at(app::kPlanningDayWindow, 0.85f, 48600), {22590, 74610});
    eq(app::planning_zoom_centre(app::kPlanningDayWindow, 1.25f), {10350, 86850});
    // The window stays within 0 to 100800 s (28 hours) and is not zoomed below 3600 s.
    eq(app::planning_zoom_centre({0, 100800}, 1.25f), {0, 100800});
    eq(app::planning_zoom_centre({46800, 50400}, 0.8f), {46800, 50400});
    eq(app::planning_zoom_at({0, 3600}, 0.85f, 1800), {0, 3600});
    eq(app::planning_zoom_at({0, 100800}, 1.18f, 0), {0, 100800});
    // Panning past an end shifts the window back instead of shortening it: 95000 to 105000 becomes
    // 90800 to 100800.
    eq(app::planning_pan({90000, 100000}, 5000), {90800, 100800});
    eq(app::planning_pan({1000, 4600}, -5000), {0, 3600});
}

}  // namespace
}  // namespace melvora::views
