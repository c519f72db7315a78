#include <gtest/gtest.h>

#include "app/message/blocks.hpp"
#include "app/message/duties.hpp"
#include "app/tasks/block_tasks.hpp"
#include "test_ids.hpp"
#include "theme/palette.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/blocks/blocks_screen.hpp"
#include "views/blocks/boards.hpp"
#include "views/blocks/time_board.hpp"

namespace melvora::views {
namespace {

namespace ev = ui::event;
using app::BoardWindow;

Uuid id(int n) { return app::test::numbered_uuid(n, 0x70); }

BlockTripDto trip(int n, std::int32_t start, std::int32_t end) {
    BlockTripDto t;
    t.id = id(50 + n);
    t.code = "T" + std::to_string(n);
    t.line = "11";
    t.start = start;
    t.end = end;
    t.fromStop = "Gare routière";
    t.toStop = "Lycée Jean Moulin";
    return t;
}

void expect_window(BoardWindow w, float start, float end) {
    EXPECT_NEAR(w.start, start, 0.01f);
    EXPECT_NEAR(w.end, end, 0.01f);
}

TEST(BoardWindows, ZoomPanAndResetArithmetic) {
    const BoardWindow day = app::kBoardDay;
    // Wheel zoom-in at the plot's middle keeps the anchor at its place.
    expect_window(app::block_board_zoom_at(day, 0.85f, 52200), 20070, 84330);
    // Button zoom-out twice: the half-span stops at 50400 on the block board...
    const BoardWindow once = app::board_zoom(day, 1.25f, 50400);
    EXPECT_EQ(once, (BoardWindow{4950, 99450}));
    EXPECT_EQ(app::board_zoom(once, 1.25f, 50400), (BoardWindow{1800, 100800}));
    // ...and at 43200 on the duty board, twice the same window.
    const BoardWindow duty = app::board_zoom(day, 1.25f, 43200);
    EXPECT_EQ(duty, (BoardWindow{9000, 95400}));
    EXPECT_EQ(app::board_zoom(duty, 1.25f, 43200), (BoardWindow{9000, 95400}));
    // Button zoom-in stops at a 3600 s window.
    BoardWindow w = day;
    for (int i = 0; i < 40; ++i) w = app::board_zoom(w, 0.8f, 50400);
    EXPECT_FLOAT_EQ(w.end - w.start, 3600);
    // Repeated wheel zoom-in stops at 3600 s.
    w = day;
    for (int i = 0; i < 60; ++i) w = app::duty_board_zoom_at(w, 0.85f, 40000);
    EXPECT_FLOAT_EQ(w.end - w.start, 3600);
    // Near the end of the day the duty board keeps its span, the block board cuts it.
    const BoardWindow late{90000, 100800};
    const BoardWindow d = app::duty_board_zoom_at(late, 1.18f, 95400);
    EXPECT_FLOAT_EQ(d.end, 100800);
    EXPECT_NEAR(d.end - d.start, 12744, 0.01);
    const BoardWindow b = app::block_board_zoom_at(late, 1.18f, 95400);
    EXPECT_FLOAT_EQ(b.end, 100800);
    EXPECT_NEAR(b.end - b.start, 11772, 0.01);
    // A duty anchor before the window: the ratio is held at 0, the window starts at the anchor.
    EXPECT_FLOAT_EQ(app::duty_board_zoom_at(day, 0.85f, 1000).start, 1000);
    // Pans stop at the edges with the span kept.
    EXPECT_EQ(app::board_pan(day, -50000), (BoardWindow{0, 75600}));
    EXPECT_EQ(app::board_pan(day, 50000), (BoardWindow{25200, 100800}));
}

struct BoardRig {
    std::vector<VehicleBlockDto> blocks;
    VehicleBlockBoard board;
    TimelineBoardState state;
    ui::Rect bounds{100, 50, 1000, 400};

    explicit BoardRig(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            VehicleBlockDto b;
            b.id = id(static_cast<int>(i) + 1);
            b.code = "V0" + std::to_string(i + 1);
            blocks.push_back(b);
        }
        board.rows = &blocks;
        board.palette = theme::dark_palette();
    }
    ui::canvas::Action at(ui::Event e, float x, float y) { return board.update(state, e, bounds, ui::Cursor::at({bounds.x + x, bounds.y + y})); }
};

TEST(BoardEvents, PressSelectsAndPansHeaderPansOnlyWheelZoomsOverHeaderOnDuties) {
    BoardRig rig(3);
    // A press on a row in the plot selects the row and starts a pan, uncaptured.
    auto a = rig.at(ev::ButtonPressed{}, 400, 32 + 36 + 5);
    ASSERT_TRUE(a.message);
    EXPECT_EQ(a.message->get_if<app::Message>()->get_if<app::SelectVehicleBlock>()->id, id(2));
    EXPECT_FALSE(a.capture);
    EXPECT_TRUE(rig.state.panning);
    // Moving pans by the raw span: 100 px of an 831 px plot.
    a = rig.at(ev::CursorMoved{}, 500, 80);
    ASSERT_TRUE(a.message);
    EXPECT_FLOAT_EQ(a.message->get_if<app::Message>()->get_if<app::BlockBoardPan>()->delta, -100.0f / 831 * 75600);
    // The pan ends on a release outside the board too.
    EXPECT_FALSE(rig.board.update(rig.state, ev::ButtonReleased{}, rig.bounds, ui::Cursor::at({5, 5})).message);
    EXPECT_FALSE(rig.state.panning);
    // The label column selects without panning.
    a = rig.at(ev::ButtonPressed{}, 50, 32 + 5);
    EXPECT_EQ(a.message->get_if<app::Message>()->get_if<app::SelectVehicleBlock>()->id, id(1));
    EXPECT_FALSE(rig.state.panning);
    // The header pans and selects nothing; the label column below the rows does nothing.
    a = rig.at(ev::ButtonPressed{}, 400, 10);
    EXPECT_FALSE(a.message);
    EXPECT_TRUE(a.capture);
    EXPECT_TRUE(rig.state.panning);
    rig.at(ev::ButtonReleased{}, 400, 10);
    a = rig.at(ev::ButtonPressed{}, 50, 32 + 36 * 3 + 1);
    EXPECT_FALSE(a.message);
    EXPECT_FALSE(a.capture);
    // Just above the end of the last row selects it.
    a = rig.at(ev::ButtonPressed{}, 400, 32 + 36 * 3 - 0.5f);
    EXPECT_EQ(a.message->get_if<app::Message>()->get_if<app::SelectVehicleBlock>()->id, id(3));
    rig.at(ev::ButtonReleased{}, 0, 0);
    // Wheel over the header scrolls on the block board; with Ctrl held it zooms at the cursor.
    a = rig.at(ev::WheelScrolled{0, 1, ui::ScrollUnit::Lines}, 155 + 831.0f / 2, 10);
    EXPECT_FALSE(a.message);
    rig.board.update(rig.state, ev::ModifiersChanged{{false, true, false, false}}, rig.bounds, ui::Cursor{});
    a = rig.at(ev::WheelScrolled{0, 30, ui::ScrollUnit::Pixels}, 155 + 831.0f / 2, 200);
    const auto* z = a.message->get_if<app::Message>()->get_if<app::BlockBoardZoomAt>();
    ASSERT_TRUE(z);
    EXPECT_FLOAT_EQ(z->factor, 0.85f);
    EXPECT_FLOAT_EQ(z->anchor, 52200);

    // The duty board zooms when the wheel is over its header, without Ctrl.
    std::vector<DutyDto> duties(1);
    DutyBoard db;
    db.rows = &duties;
    TimelineBoardState ds;
    a = db.update(ds, ev::WheelScrolled{0, -1, ui::ScrollUnit::Lines}, rig.bounds, ui::Cursor::at({rig.bounds.x + 300, rig.bounds.y + 10}));
    ASSERT_TRUE(a.message);
    EXPECT_FLOAT_EQ(a.message->get_if<app::Message>()->get_if<app::DutyBoardZoomAt>()->factor, 1.18f);
    // An empty list leaves the scroll at 0; a long one scrolls within its content.
    BoardRig empty(0);
    empty.at(ev::WheelScrolled{0, -3, ui::ScrollUnit::Lines}, 400, 200);
    EXPECT_EQ(empty.state.scroll, 0);
    BoardRig tall(20);
    tall.at(ev::WheelScrolled{0, -100, ui::ScrollUnit::Lines}, 400, 200);
    EXPECT_FLOAT_EQ(tall.state.scroll, 20 * 36 + 12 - (400 - 32));
}

TEST(BoardDrawing, LabelsTooltipsHoursAndLineColours) {
    VehicleBlockDto b;
    b.code = "V01";
    for (int i = 0; i < 5; ++i) b.trips.push_back(trip(i, 25500 + i * 3600, 25500 + i * 3600 + 1800));
    b.commercialKm = 123.4;
    b.deadheadKm = 12.6;
    EXPECT_EQ(block_row_title(b), "V01 (5 c.)");
    EXPECT_EQ(block_row_detail(b), "123 km · HLP 13");
    const std::string tip = block_trip_tooltip(trip(1, 25500, 90600));
    EXPECT_EQ(tip, "11 T1 · 07:05–25:10 · Gare routière → Lycée Jean Moulin");
    // Counted in characters, not bytes: 34 characters give 226.8 px.
    EXPECT_FLOAT_EQ(tooltip_width("é123456789012345678901234567890123", 180, 360), 226.8f);
    EXPECT_FLOAT_EQ(tooltip_width("court", 180, 360), 180);
    EXPECT_FLOAT_EQ(tooltip_width(std::string(100, 'x'), 160, 340), 340);

    DutyDto d;
    d.code = "S01";
    d.signOn = 19800;
    d.signOff = 49500;
    d.workSeconds = 29700;
    d.pieces = 2;
    EXPECT_EQ(duty_row_detail(d), "05:30–13:45 (2 p.)");
    EXPECT_EQ(duty_row_title(d), "S01 · 8h15");
    d.issues = {{"error", "a"}, {"Warning", "b"}};
    EXPECT_FALSE(duty_has_error(d));
    d.issues.push_back({"Error", "c"});
    EXPECT_TRUE(duty_has_error(d));

    // 04:00–25:00: even hours only, 04h to 24h; 06:00–20:00: every hour.
    TimeBoardGeometry g{1169, 400, kBlockBoardLabel, 14400, 90000, 0, 0};
    std::vector<std::string> labels;
    for (const auto& t : hour_ticks(g))
        if (!t.text.empty()) labels.push_back(t.text);
    EXPECT_EQ(labels.front(), "04h");
    EXPECT_EQ(labels.back(), "24h");
    EXPECT_EQ(labels.size(), 11u);
    g.start = 6 * 3600;
    g.end = 20 * 3600;
    std::size_t labelled = 0;
    for (const auto& t : hour_ticks(g)) labelled += t.text.empty() ? 0 : 1;
    EXPECT_EQ(labelled, 15u);

    EXPECT_EQ(trip_bar_label("11", "T4", 30), "11");
    EXPECT_EQ(trip_bar_label("11", "T4", 70), "11 T4");
    EXPECT_EQ(trip_bar_label("11", "T4", 24), std::nullopt);

    const auto dark = theme::dark_palette();
    const auto light = theme::light_palette();
    const ui::Color black = trip_colour(std::string("#000000"), dark);
    EXPECT_FLOAT_EQ(black.r, 0.35f);
    EXPECT_EQ(trip_colour(std::string("#000000"), light), (ui::Color{0, 0, 0, 1}));
    const ui::Color white = trip_colour(std::string("#ffffff"), light);
    EXPECT_FLOAT_EQ(white.g, 0.65f);
    EXPECT_EQ(trip_colour(std::string("#ffffff"), dark), (ui::Color{1, 1, 1, 1}));
    EXPECT_EQ(trip_colour(std::string("bleu"), light).r, light.accent.r);
    EXPECT_EQ(trip_colour(std::nullopt, light).a, 1);
}

// A row's title and detail longer than the label column are cut with "…" to its width, rather than
// drawn over the bars.
TEST(BoardDrawing, ALongTitleAndDetailAreCutToTheLabelColumn) {
    VehicleBlockDto b;
    b.id = id(1);
    b.code = "V05" + std::string(300, 'x');
    b.trips.push_back(trip(1, 25500, 27300));
    const std::vector<VehicleBlockDto> rows{b};
    VehicleBlockBoard board;
    board.rows = &rows;
    board.palette = theme::dark_palette();
    const ui::Rect bounds{0, 0, 1169, 400};
    ui::testing::ViewTester tester{ui::space(), {200, 200}};
    ui::testing::RecordingRenderer rec{tester.context().renderer()};
    ui::canvas::Frame frame{rec, bounds, 1.0f};
    board.draw(TimelineBoardState{}, frame, ui::Theme{}, bounds, ui::Cursor::at({-1, -1}));
    const float column = board.geometry(bounds, 0).label;
    bool title = false;
    for (const auto& t : rec.texts) {
        if (!t.text.starts_with("V05")) continue;
        title = true;
        EXPECT_TRUE(t.text.ends_with("…")) << t.text;
        EXPECT_LE(10 + tester.context().renderer().measure_text(t.text, 11.5f, 1.2f, 1e9f, ui::Wrapping::None).width, column)
            << t.text;
    }
    EXPECT_TRUE(title) << "the row's title is drawn";
}

TEST(BlockPanelRules, ForcedReturnsIssuesBatteryAndWidths) {
    VehicleBlockDto b;
    b.trips = {trip(1, 0, 10), trip(2, 20, 30), trip(3, 40, 50)};
    b.links.resize(1);
    b.links[0].forcedDepotReturn = true;
    b.forcedDepotReturnAfterTripIds = {b.trips[1].id};
    EXPECT_TRUE(forced_return_after(b, 0));
    EXPECT_TRUE(forced_return_after(b, 1));  // no link entry: the listed trip counts
    EXPECT_FALSE(forced_return_after(b, 2));
    EXPECT_FALSE(forced_return_after(b, 9));  // neither a trip nor a link
    b.links.resize(2);
    EXPECT_TRUE(forced_return_after(b, 1));   // listed, with its link
    b.forcedDepotReturnAfterTripIds = {id(99)};  // a trip not in the block
    EXPECT_FALSE(forced_return_after(b, 1));
    EXPECT_EQ(link_issue_label("ShortLayover"), "Batt. court");
    EXPECT_EQ(link_issue_label("Overlap"), "Chevauch.");
    EXPECT_EQ(link_issue_label("Autre"), "Autre");

    std::vector<Vehicle> fleet(3);
    fleet[0].energy = "Diesel";
    fleet[0].batteryKwh = 0.0;
    fleet[1].energy = "Diesel";
    fleet[1].batteryKwh = 300.0;
    fleet[1].fleetNumber = "E1";
    fleet[2].energy = "Electric";
    EXPECT_EQ(battery_vehicle(fleet)->fleetNumber, "E1");
    EXPECT_EQ(battery_vehicle({fleet[0]}), nullptr);

    EXPECT_EQ(side_panel_width(900, app::PanelId::BlocksRight), 580);
    EXPECT_EQ(side_panel_width(100, app::PanelId::DutiesRight), 250);
    LineDto l;
    l.shortName = "11";
    EXPECT_EQ(line_label(l), "11");
    l.longName = "Gare — Lycée";
    EXPECT_EQ(line_label(l), "11 — Gare — Lycée");
}

}  // namespace
}  // namespace melvora::views
