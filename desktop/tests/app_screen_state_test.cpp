#include <gtest/gtest.h>

#include <string>

#include "app/chrome/layout_update.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/navigation.hpp"
#include "app/message/session.hpp"
#include "app_test_support.hpp"
#include "test_ids.hpp"

namespace melvora::app {
namespace {

using test::Harness;

Uuid uuid_n(int n) { return test::numbered_uuid(n); }

TEST(ScreenState, StartValues) {
    Harness h;
    const App& a = h.app;

    EXPECT_EQ(a.planning_window, (std::pair<float, float>{18000.0f, 79200.0f}));
    EXPECT_EQ(a.item_reason, "None");
    EXPECT_FALSE(a.item_cancelled || a.item_billable || a.item_paid);
    EXPECT_FALSE(a.planning_item || a.item_driver || a.item_vehicle);
    EXPECT_EQ(a.vehicle_assign_strategy, "");
    EXPECT_FALSE(a.message_form.important);
    EXPECT_FALSE(a.message_recipient_id);

    EXPECT_EQ(a.map_camera, (MapCamera{0.5065, 0.352, 6.0, {960.0f, 640.0f}}));
    EXPECT_TRUE(a.map_scene.empty());
    EXPECT_TRUE(a.tile_cache.tiles.empty() && a.tile_cache.pending.empty());
    EXPECT_TRUE(a.map_arrows);
    EXPECT_FALSE(a.include_low_bridges);
    EXPECT_EQ(a.vehicle_gauge, "Standard");
    EXPECT_EQ(a.stop_filter, "all");
    EXPECT_FALSE(a.stop_form || a.line_form || a.selected_stop || a.selected_link || a.selected_line ||
                 a.selected_route || a.read(a.retouch_preview) || a.read(a.route_draft_source));
    EXPECT_EQ(a.route_draft_direction, 0);
    EXPECT_EQ(a.route_rename_direction, 0);
    EXPECT_EQ(a.read(a.travel_time_form).mode, "PercentOfMapTime");
    EXPECT_EQ(a.read(a.travel_time_form).percent, "110");
    EXPECT_EQ(a.read(a.travel_time_form).avg_speed, "22");
    EXPECT_EQ(a.read(a.travel_time_form).max_speed, "50");
    EXPECT_FALSE(a.read(a.travel_time_form).overwrite_imported_times);

    EXPECT_EQ(a.graph_view_start, 18000.0f);
    EXPECT_EQ(a.graph_view_end, 79200.0f);
    EXPECT_EQ(a.graph_direction, -1);
    EXPECT_EQ(a.graph_tab, 0u);
    EXPECT_EQ(a.running_time_percent, "115");
    EXPECT_EQ(a.shift_minutes, "5");
    EXPECT_EQ(a.trip_form_term_first, "1");
    EXPECT_EQ(a.trip_form_term_last, "1");
    EXPECT_EQ(a.renumber_prefix + "|" + a.renumber_start + "|" + a.renumber_step, "A|10|2");
    EXPECT_EQ(a.generator_first_departure, "06:30");
    EXPECT_EQ(a.generator_last_departure, "20:00");
    EXPECT_EQ(a.generator_interval, "30");
    EXPECT_EQ(a.generator_free_departures + a.generator_prefix + a.generator_slices, "");
    EXPECT_EQ(a.generator_number_start, "10");
    EXPECT_EQ(a.generator_number_step, "2");
    EXPECT_EQ(a.generator_route, 0u);
    EXPECT_EQ(a.generator_pattern, 0u);
    EXPECT_EQ(a.read(a.regime_form).weekdays, "MondayToFriday");
    EXPECT_EQ(a.read(a.regime_form).days, (std::array<bool, 7>{true, true, true, true, true, false, false}));
    EXPECT_EQ(a.costing_comm_km, "1.45");
    EXPECT_EQ(a.costing_hlp_km, "1.15");
    EXPECT_EQ(a.costing_driver_h, "34.0");
    EXPECT_EQ(a.costing_veh_year, "24000");
    EXPECT_EQ(a.costing_tolls_day, "0");

    EXPECT_EQ(a.block_view_start, 14400.0f);
    EXPECT_EQ(a.block_view_end, 90000.0f);
    EXPECT_EQ(a.duty_view_start, 14400.0f);
    EXPECT_EQ(a.duty_view_end, 90000.0f);
    EXPECT_FALSE(a.work_rules_open);
    EXPECT_EQ(a.roster_form_weeks, "4");
    EXPECT_EQ(a.new_roster_weeks, "4");
    EXPECT_FALSE(a.read(a.roster_brush));

    EXPECT_EQ(a.segment_form.activity, "School");
    EXPECT_EQ(a.segment_form.weekdays, "MondayToFriday");
    EXPECT_EQ(a.chain_form.paid_wait, "60");
    EXPECT_EQ(a.chain_form.deadhead, "10");
    EXPECT_TRUE(a.subcontractor_form.active);
    EXPECT_TRUE(a.driver_form.active);
    EXPECT_FALSE(a.driver_form.editing_id);
    EXPECT_EQ(a.vehicle_form.energy, "Diesel");
    EXPECT_EQ(a.vehicle_form.status, "InService");

    EXPECT_EQ(a.issue_quantity, "1");
    EXPECT_EQ(a.part_form.unit, "u");
    EXPECT_EQ(a.part_form.stock, "0");
    EXPECT_EQ(a.part_form.receipt_qty, "1");
    EXPECT_EQ(a.maintenance_plan_form.kind, "Preventive");
    EXPECT_TRUE(a.maintenance_plan_form.immobilizes);
}

/// Changes the screen fields away from their start values.
void touch_screens(App& a) {
    a.list_search = "bus";
    a.stop_filter = "depot";
    a.vehicle_gauge = "Coach";
    a.map_camera.zoom = 14.0;
    {
        MapScenePoint point;
        point.stop_id = uuid_n(1);
        point.x = 0.5;
        point.y = 0.5;
        a.map_scene.points.push_back(point);
    }
    a.tile_cache.pending.insert(TileKey{Basemap::Osm, 10, 3, 4});
    a.selected_stop = uuid_n(2);
    a.graph_view_start = 0;
    a.selected_trips = {uuid_n(3)};
    a.edit(a.undo_history).push_back(UndoShift{{uuid_n(3)}, 300, "décalage A1 (+5m)"});
    a.edit(a.regime_form).days = {};
    a.edit(a.crew_edits).mark(uuid_n(4), "S12");
    a.vehicle_form.energy = "Electric";
    a.part_form.unit = "l";
    a.edit(a.leave_balance_edits)[uuid_n(5)] = LeaveBalanceEdit{"25", "2"};
    a.edit(a.actual_edits)[uuid_n(6)] = ActualEdit{"06:00", "14:00", ""};
}

void expect_start_values(const App& a) {
    EXPECT_EQ(a.list_search, "");
    EXPECT_EQ(a.stop_filter, "all");
    EXPECT_EQ(a.vehicle_gauge, "Standard");
    EXPECT_EQ(a.map_camera, MapCamera{});
    EXPECT_TRUE(a.map_scene.empty());
    EXPECT_TRUE(a.tile_cache.pending.empty());
    EXPECT_FALSE(a.selected_stop);
    EXPECT_EQ(a.graph_view_start, 18000.0f);
    EXPECT_TRUE(a.selected_trips.empty());
    EXPECT_TRUE(a.read(a.undo_history).empty());
    EXPECT_EQ(a.read(a.regime_form).days, (std::array<bool, 7>{true, true, true, true, true, false, false}));
    EXPECT_TRUE(a.read(a.crew_edits).empty());
    EXPECT_EQ(a.vehicle_form.energy, "Diesel");
    EXPECT_EQ(a.part_form.unit, "u");
    EXPECT_TRUE(a.read(a.leave_balance_edits).empty());
    EXPECT_TRUE(a.read(a.actual_edits).empty());
}

TEST(ScreenState, ResetBringsBackStartValuesAndKeepsTheDay) {
    Harness h;
    h.app.enter_day(Date{2026, 4, 1});
    touch_screens(h.app);
    h.app.reset_screens();
    expect_start_values(h.app);
    EXPECT_EQ(h.app.selected_date, (Date{2026, 4, 1}));
    EXPECT_EQ(h.app.contract_form.get("starts_on"), "01/04/2026");
}

TEST(ScreenState, ReloginKeepsTheScreensOnlyForTheSameUserAndServer) {
    Harness h;
    h.login();
    touch_screens(h.app);
    h.send(Logout{});
    h.login();
    EXPECT_EQ(h.app.list_search, "bus");
    EXPECT_EQ(h.app.map_camera.zoom, 14.0);
    EXPECT_EQ(h.app.read(h.app.undo_history).size(), 1u);
    EXPECT_EQ(h.app.vehicle_form.energy, "Electric");

    h.send(Logout{});
    h.app.login_username = "paul";
    h.app.login_password = "pw";
    h.send(Login{});
    ASSERT_TRUE(h.app.user);
    expect_start_values(h.app);
}

/// The shell's navigation arm; none when it leaves the message to its caller.
std::optional<Task> nav(App& app, Message m) { return update_shell_navigation(app, m); }

TEST(ScreenState, NavigationEmptiesTheListSearch) {
    Harness h;
    App& a = h.app;
    a.list_search = "a";
    ASSERT_TRUE(nav(a, Navigate{Screen::ControlStation}));  // already current: no history entry
    EXPECT_EQ(a.list_search, "");
    EXPECT_TRUE(a.screen_history.empty());

    a.list_search = "b";
    (void)nav(a, Navigate{Screen::Customers});
    EXPECT_EQ(a.list_search, "");

    a.list_search = "c";
    (void)nav(a, NavigateBack{});
    EXPECT_EQ(a.screen, Screen::ControlStation);
    EXPECT_EQ(a.list_search, "");

    a.list_search = "d";
    (void)nav(a, NavigateBack{});  // empty history: nothing happens
    EXPECT_EQ(a.list_search, "d");
}

void fill_network_scope(App& a) {
    {
        MapScenePoint point;
        point.stop_id = uuid_n(1);
        point.x = 0.5;
        point.y = 0.5;
        a.map_scene.points.push_back(point);
    }
    a.map_scene.point_index[uuid_n(1)] = 0;
    a.map_scene.segments.push_back(MapSegment{});
    a.stop_form = StopFormValues{};
    a.selected_stop = uuid_n(2);
    a.selected_link = uuid_n(3);
    a.enter(Scope::MapLine, uuid_n(4));
    a.enter(Scope::MapRoute, uuid_n(5));
    a.put(a.offer_diff, OfferDiffDto{});
    a.put(a.offer_compare, OfferCompareDto{});
    a.put(a.network_history, NetworkHistoryDto{});
    a.list_search = "keep";
}

TEST(ScreenState, ChangeOfNetworkClearsTheNetworkScope) {
    const std::vector<NetworkSummaryDto> list = [] {
        NetworkSummaryDto prod, draft;
        prod.id = uuid_n(10);
        prod.lineCount = 2;
        draft.id = uuid_n(11);
        draft.isVariant = true;
        draft.referenceId = uuid_n(10);
        return std::vector<NetworkSummaryDto>{prod, draft};
    }();
    const std::vector<Message> changes{SelectNetwork{uuid_n(11)}, NetworkPicked{{"Brouillon", uuid_n(11)}},
                                                 OpenReferenceNetwork{}};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        Harness h;
        h.app.networks = list;
        h.app.enter(Scope::Network, uuid_n(11));
        fill_network_scope(h.app);
        ASSERT_TRUE(nav(h.app, changes[i])) << i;
        const App& a = h.app;
        EXPECT_TRUE(a.map_scene.empty()) << i;
        EXPECT_FALSE(a.stop_form || a.selected_stop || a.selected_link || a.selected_line || a.selected_route) << i;
        EXPECT_FALSE(a.read(a.offer_diff) || a.read(a.offer_compare) || a.read(a.network_history)) << i;
        EXPECT_EQ(a.list_search, "keep") << i;
    }
}

TEST(ScreenState, NetworkListChoosingANetworkKeepsTheScope) {
    Harness h;
    fill_network_scope(h.app);
    NetworkSummaryDto n;
    n.id = uuid_n(10);
    n.stopCount = 1;
    (void)update_networks_loaded(h.app, NetworksLoaded{std::vector<NetworkSummaryDto>{n}});
    EXPECT_EQ(h.app.selected_network, uuid_n(10));
    EXPECT_FALSE(h.app.map_scene.empty());
    EXPECT_EQ(h.app.selected_stop, uuid_n(2));
    EXPECT_TRUE(h.app.read(h.app.offer_diff));
}

}  // namespace
}  // namespace melvora::app
