// End to end: the built program under a display (Xvfb in CI) against the demo server, on the
// "Carte réseau" screen with the base map "none": the demo network drawn in the light and the
// dark theme, a click on a stop selects it (drawn in the accent colour) and opens its form, where
// it is renamed and saved; a drag pans, the wheel zooms around the pointer; a route drawn on a
// line is created and listed; the history opens in the scenarios panel; the panels again in the
// dark theme. The screenshots go to screens/network-map-*.png.
//
// Where things are on screen comes from a headless App in the same state: it talks to a second
// demo server (same data) and replays the program's gestures on its own view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/message/map.hpp"
#include "app/state/app.hpp"
#include "map/camera.hpp"
#include "settings/client_settings.hpp"
#include "theme/palette.hpp"
#include "window_session.hpp"

namespace melvora::app {
namespace {

using test::centre;
using test::ViewTester;

test::SessionOptions map_options() {
    test::SessionOptions o;
    ClientSettings c;
    c.theme = "light";
    c.basemapId = "none";
    o.settings = c;
    return o;
}

/// The map screen of a session: the mirror's view once its map canvas has reported its size, as
/// the program's does, and where the stops are drawn.
struct MapScreen {
    test::WindowSession& s;

    ViewTester settled_view() {
        const ui::Size size = s.size();
        for (int i = 0; i < 4; ++i) {
            ViewTester t = s.page();
            bool reported = false;
            for (const Message& m : ViewTester::of<Message>(t.move_to({2, size.height - 2}))) {
                if (m.get_if<MapPanned>()) reported = true;
                s.mirror().send(m);
            }
            if (!reported) break;
        }
        return s.page();
    }

    ui::Rect map_bounds() { return test::largest_canvas(settled_view())->bounds; }

    /// Where the mirror draws the stops of its scene, in window pixels.
    std::vector<ui::Point> stops_on_screen() {
        const ui::Rect b = map_bounds();
        std::vector<ui::Point> out;
        for (const MapScenePoint& p : s.app().map_scene.points) {
            const ui::Point q = map::map_to_screen(s.app().map_camera, b.width, b.height, p.x, p.y);
            out.push_back({b.x + q.x, b.y + q.y});
        }
        return out;
    }
    ui::Point stop_on_screen(std::size_t i) { return stops_on_screen().at(i); }

    /// A stop near the middle of the map, clear of the others, the controls and the overlay.
    std::optional<std::size_t> clear_stop() {
        const ui::Rect map = map_bounds();
        const std::vector<ui::Point> at = stops_on_screen();
        std::optional<std::size_t> chosen;
        double best = 1e18;
        for (std::size_t i = 0; i < at.size(); ++i) {
            const ui::Point p = at[i];
            bool clear = true;
            for (std::size_t j = 0; j < at.size() && clear; ++j) {
                if (j == i) continue;
                clear = std::hypot(p.x - at[j].x, p.y - at[j].y) > 30;
            }
            const double d = std::hypot(p.x - (map.x + map.width * 0.45), p.y - (map.y + map.height * 0.55));
            if (clear && d < best) {
                best = d;
                chosen = i;
            }
        }
        return chosen;
    }

    /// Replaces the text of the stop form's field showing `shown` (its placeholder when empty).
    ::testing::AssertionResult retype(const std::string& shown, std::string_view placeholder, const std::string& text,
                                      const std::string& key) {
        if (shown.empty()) {
            if (auto r = press("text_input", placeholder); !r) return r;
        } else {
            if (auto r = press("text_input", shown); !r) return r;
            if (auto r = s.key("End"); !r) return r;
            for (std::size_t i = 0; i < shown.size(); ++i)
                if (!x11::press_key("BackSpace")) return ::testing::AssertionFailure() << "BackSpace";
        }
        return s.type_focused(text, StopFieldChanged{text, key});
    }

    /// Clicks the element of the mirror's view in both; false when the mirror shows none.
    ::testing::AssertionResult press(std::string_view kind, std::string_view text) {
        ViewTester t = settled_view();
        const auto found = t.find(kind, text);
        if (!found) return ::testing::AssertionFailure() << "no " << kind << " " << text;
        return s.click_both(t, centre(found->bounds));
    }
    ::testing::AssertionResult click_at(ui::Point p) {
        ViewTester t = settled_view();
        return s.click_both(t, p);
    }

    /// Waits until the window draws the stops where the mirror places them: around most of them
    /// the map is no longer plain ground (a stop's white disc and its rim, or a line through it).
    ::testing::AssertionResult wait_for_stops() {
        const std::vector<ui::Point> at = stops_on_screen();
        const ui::Rect b = map_bounds();
        std::vector<ui::Point> inside;
        for (const ui::Point& p : at)
            if (p.x > b.x + 8 && p.y > b.y + 8 && p.x < b.x + b.width - 8 && p.y < b.y + b.height - 8) inside.push_back(p);
        if (inside.empty()) return ::testing::AssertionFailure() << "the mirror draws no stop on the map";
        std::size_t drawn = 0;
        auto count = [&] {
            const auto image = x11::capture(s.window_id());
            drawn = 0;
            if (!image) return false;
            for (const ui::Point& p : inside) {
                int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
                for (int y = int(p.y) - 4; y <= int(p.y) + 4; ++y)
                    for (int x = int(p.x) - 4; x <= int(p.x) + 4; ++x) {
                        const std::size_t k = (std::size_t(y) * std::size_t(image->width) + std::size_t(x)) * 4;
                        for (int c = 0; c < 3; ++c) {
                            lo[c] = std::min(lo[c], int(image->rgba[k + c]));
                            hi[c] = std::max(hi[c], int(image->rgba[k + c]));
                        }
                    }
                if (hi[0] - lo[0] > 60 || hi[1] - lo[1] > 60 || hi[2] - lo[2] > 60) ++drawn;
            }
            return drawn * 4 >= inside.size() * 3;
        };
        if (auto r = s.settle(); !r) return r;
        return test::wait_until(
            "the map to draw its " + std::to_string(inside.size()) + " stops in view", [&] { return s.settle() && count(); },
            [&] { return std::to_string(drawn) + " drawn"; });
    }
};

TEST(NetworkMapWindow, ShowsTheDemoNetworkAndTakesClicksDragsAndTheWheel) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("network-map", map_options());
    ASSERT_NO_FATAL_FAILURE(s.start());
    MapScreen m{s};

    // The map screen through its sidebar entry: the program asks for the map and draws its stops
    // where the mirror places them (a click before that would land on empty ground).
    const std::size_t seen = s.requests();
    ASSERT_TRUE(s.navigate(Screen::NetworkMap));
    ASSERT_TRUE(s.app().network_map) << "the mirror loaded no network";
    ASSERT_TRUE(s.wait_for_request("GET /api/networks/" + s.app().network_map->networkId.to_string() + "/map", seen))
        << "the program did not load the network map";
    ASSERT_TRUE(m.wait_for_stops());
    const theme::UiPalette light = theme::light_palette();
    s.shot("light");

    // A stop near the middle of the map, clear of the others, the controls and the overlay.
    const auto& points = s.app().map_scene.points;
    const std::optional<std::size_t> chosen = m.clear_stop();
    ASSERT_TRUE(chosen) << "no stop stands clear of the others";
    const Uuid stop_id = points[*chosen].stop_id;

    // A click on it selects it: the program draws it in the accent colour where the mirror, after
    // the same click, places it (the right column's place opens beside the map).
    {
        ASSERT_TRUE(m.click_at(m.stop_on_screen(*chosen)));
        ASSERT_EQ(s.app().selected_stop, std::optional<Uuid>(stop_id));
        ASSERT_TRUE(s.wait_for_colour(m.stop_on_screen(*chosen), light.accent)) << "the selected stop";
        s.shot("selected");
    }

    // The stop's form is open beside the map: rename it and save; the server sees the PUT and the
    // reload brings the new name.
    {
        const MapStopDto* stop = nullptr;
        for (const MapStopDto& st : s.app().network_map->stops)
            if (st.id == stop_id) stop = &st;
        ASSERT_TRUE(stop);
        ASSERT_TRUE(s.app().stop_form);
        EXPECT_TRUE(m.settled_view().find_text("FICHE ARRÊT / DÉPÔT"));
        s.shot("stop-form");
        const std::string old_name = stop->name;
        ASSERT_TRUE(m.press("text_input", old_name)) << "no name field";
        ASSERT_TRUE(s.key("End"));
        for (std::size_t i = 0; i < old_name.size(); ++i) ASSERT_TRUE(x11::press_key("BackSpace"));
        ASSERT_TRUE(s.type_focused("Halte renommee", StopFieldChanged{"Halte renommee", "name"}));
        const std::size_t before_save = s.requests();
        ASSERT_TRUE(m.press("button", "Enregistrer"));
        const std::string put = "PUT /api/stops/" + stop_id.to_string();
        ASSERT_TRUE(s.wait_for_request(put, before_save)) << "the program did not save the stop";
        const std::string map_request = "GET /api/networks/" + s.app().network_map->networkId.to_string() + "/map";
        EXPECT_TRUE(s.wait_for_requests(
            "the map reloaded after the save",
            [&](const std::vector<std::string>& all) {
                const auto at = std::find(all.begin(), all.end(), put);
                return at != all.end() && std::find(at, all.end(), map_request) != all.end();
            },
            before_save));
        const auto changes = s.server().accepted_changes();
        EXPECT_NE(std::find(changes.begin(), changes.end(), put), changes.end());
        ASSERT_TRUE(s.app().stop_form);
        EXPECT_EQ(s.app().stop_form->name, "Halte renommee");
        EXPECT_TRUE(m.settled_view().find_text("Halte renommee"));
    }

    // A drag on empty ground pans: the selected stop follows the pointer.
    {
        const ui::Point stop = m.stop_on_screen(*chosen);
        const ui::Point from{stop.x + 40, stop.y + 90}, to{from.x - 110, from.y - 70};
        ViewTester t = m.settled_view();
        std::vector<ui::AnyMessage> published = t.press_at(from);
        for (int i = 1; i <= 8; ++i) {
            auto more = t.move_to({from.x + (to.x - from.x) * float(i) / 8, from.y + (to.y - from.y) * float(i) / 8});
            published.insert(published.end(), more.begin(), more.end());
        }
        auto up = t.release_at(to);
        published.insert(published.end(), up.begin(), up.end());
        ASSERT_TRUE(s.drag({float(int(from.x)), float(int(from.y))}, {float(int(to.x)), float(int(to.y))}));
        s.mirror().send_all(published);
        const ui::Point moved = m.stop_on_screen(*chosen);
        EXPECT_NEAR(moved.x - stop.x, to.x - from.x, 1.0);
        EXPECT_NEAR(moved.y - stop.y, to.y - from.y, 1.0);
        EXPECT_TRUE(s.wait_for_colour(moved, light.accent)) << "the stop did not follow the drag";
        s.shot("panned");
    }

    // Two wheel notches 40 px left of it zoom in around the pointer: the stop moves away from it.
    {
        const double zoom = s.app().map_camera.zoom;
        const ui::Point stop = m.stop_on_screen(*chosen);
        const ui::Point at{stop.x - 40, stop.y};
        ViewTester t = m.settled_view();
        std::vector<ui::AnyMessage> published = t.scroll(at, 0, 1);
        auto more = t.scroll(at, 0, 1);
        published.insert(published.end(), more.begin(), more.end());
        ASSERT_TRUE(s.wheel({float(int(at.x)), float(int(at.y))}, 2));
        s.mirror().send_all(published);
        EXPECT_NEAR(s.app().map_camera.zoom, std::min(zoom + 1.3, 18.5), 1e-9);
        const ui::Point zoomed = m.stop_on_screen(*chosen);
        EXPECT_GT(zoomed.x, stop.x + 30);
        EXPECT_TRUE(s.wait_for_colour(zoomed, light.accent)) << "the stop is not where the zoom puts it";
        s.shot("zoomed");
    }

    // The itinerary tool: the builder takes the right column; two stops clicked are listed.
    {
        ASSERT_TRUE(m.press("button", "Itinéraire"));
        ASSERT_EQ(s.app().map_tool, MapTool::DrawRoute);
        const std::vector<ui::Point> at = m.stops_on_screen();
        const ui::Rect map = m.map_bounds();
        std::optional<std::size_t> other;
        for (std::size_t i = 0; i < at.size(); ++i) {
            const bool inside = at[i].x > map.x + 30 && at[i].x < map.x + map.width - 80 && at[i].y > map.y + 60 &&
                                at[i].y < map.y + map.height - 80;
            if (i != *chosen && inside && (!other || std::hypot(at[i].x - at[*chosen].x, at[i].y - at[*chosen].y) <
                                                         std::hypot(at[*other].x - at[*chosen].x, at[*other].y - at[*chosen].y)))
                other = i;
        }
        ASSERT_TRUE(other) << "no second stop in view";
        for (const std::size_t i : {*chosen, *other}) ASSERT_TRUE(m.click_at(at[i]));
        ASSERT_EQ(s.app().route_draft_stops.size(), 2u);
        EXPECT_TRUE(m.settled_view().find_text("ARRÊTS (2)"));
        s.shot("itinerary");

        // Its line chosen in the side panel, the route is created and drawn in the line's panel.
        const MapLineDto& line = s.app().network_map->lines.front();
        const std::size_t routes = line.routes.size();
        const Uuid line_id = line.id;
        std::optional<std::string> row;
        for (const auto& b : m.settled_view().find_all("button"))
            if (b.text.starts_with(line.shortName + " ")) row = b.text;
        ASSERT_TRUE(row) << "no row for line " << line.shortName;
        ASSERT_TRUE(m.press("button", *row));
        ASSERT_EQ(s.app().selected_line.get(), std::optional<Uuid>(line_id));
        const std::size_t before_route = s.requests();
        ASSERT_TRUE(m.press("button", "Créer & tracer"));
        ASSERT_TRUE(s.wait_for_request("POST /api/lines/" + line_id.to_string() + "/routes", before_route))
            << "the route was not sent";
        const MapLineDto* after = nullptr;
        for (const MapLineDto& l : s.app().network_map->lines)
            if (l.id == line_id) after = &l;
        ASSERT_TRUE(after);
        ASSERT_EQ(after->routes.size(), routes + 1);
        EXPECT_EQ(after->routes.back().name, "Nouvel itinéraire");
        EXPECT_EQ(s.app().map_tool, MapTool::Select);
        EXPECT_TRUE(m.settled_view().find_text("Nouvel itinéraire"));
        s.shot("line-routes");
    }

    // The scenarios tab and the revision history.
    {
        ASSERT_TRUE(m.press("button", "Scénarios"));
        const std::size_t before_history = s.requests();
        ASSERT_TRUE(m.press("button", "Historique & Annulation de révisions"));
        ASSERT_TRUE(s.wait_for_request("GET /api/networks/" + s.app().network_map->networkId.to_string() + "/history",
                                       before_history));
        ASSERT_TRUE(s.app().read(s.app().network_history));
        EXPECT_TRUE(m.settled_view().find_text("SCÉNARIOS & HISTORIQUE"));
        s.shot("revisions");
    }

    // The dark theme.
    {
        (void)m.settled_view();
        ASSERT_TRUE(s.toggle_theme());
        s.shot("dark");
    }

    // The panels in the dark theme: the history, the line, its form, a stop's form.
    {
        s.shot("revisions-dark");
        ASSERT_TRUE(m.press("button", "Lignes"));
        EXPECT_TRUE(m.settled_view().find_text("Nouvel itinéraire"));
        s.shot("line-routes-dark");
        ASSERT_TRUE(m.press("button", "Modifier fiche"));
        ASSERT_TRUE(s.app().line_form);
        EXPECT_TRUE(m.settled_view().find_text("Modifier la ligne"));
        s.shot("line-form-dark");
        // The renamed stop found in the stop list: the map centres on it, drawn in the accent colour.
        ASSERT_TRUE(m.press("button", "Arrêts"));
        ASSERT_TRUE(m.press("text_input", "Chercher un arrêt ou code…"));
        ASSERT_TRUE(s.type_focused("Halte", StopSearchChanged{"Halte"}));
        std::string code;
        for (const MapStopDto& st : s.app().network_map->stops)
            if (st.id == stop_id) code = st.code.empty() ? "Sans code" : st.code;
        ASSERT_TRUE(m.press("button", "Halte renommee " + code));
        ASSERT_EQ(s.app().selected_stop, std::optional<Uuid>(stop_id));
        EXPECT_TRUE(m.settled_view().find_text("FICHE ARRÊT / DÉPÔT"));
        EXPECT_TRUE(s.wait_for_colour(m.stop_on_screen(*chosen), theme::dark_palette().accent));
        s.shot("stop-form-dark");
    }

    // What the server saw: the map and its travel-time rules, no tile (the base map is "none"),
    // nothing it had no route for.
    const std::string net = "/api/networks/" + s.app().network_map->networkId.to_string();
    const auto all = s.server().requests();
    const auto count = [&](const std::string& r) { return std::count(all.begin(), all.end(), r); };
    EXPECT_GE(count("GET " + net + "/map"), 1);
    EXPECT_GE(count("GET " + net + "/travel-time-rules"), 1);
    EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const std::string& r) { return r.find("/api/map/tiles/") != std::string::npos; }));
    EXPECT_EQ(s.server().unknown_route_count(), 0u);
    s.expect_clean("the map");
    s.close_and_expect_exit();
}

// A stop's new name saved, the map's reload held; its charger saved, then the stop dragged before
// the reload lands: the server keeps the name, the charger and the new place, in both themes.
TEST(NetworkMapWindow, ASavedNameStaysThroughAChargerSaveAndADragBeforeTheReload) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        test::SessionOptions options = map_options();
        options.settings->theme = theme;
        test::WindowSession s(std::string("network-map-base-") + theme, options);
        ASSERT_NO_FATAL_FAILURE(s.start());
        MapScreen m{s};
        ASSERT_TRUE(s.navigate(Screen::NetworkMap));
        ASSERT_TRUE(s.app().network_map) << "the mirror loaded no network";
        const std::string net = s.app().network_map->networkId.to_string();
        ASSERT_TRUE(s.wait_for_request("GET /api/networks/" + net + "/map"));
        ASSERT_TRUE(m.wait_for_stops());
        const std::optional<std::size_t> chosen = m.clear_stop();
        ASSERT_TRUE(chosen) << "no stop stands clear of the others";
        const Uuid stop_id = s.app().map_scene.points[*chosen].stop_id;
        ASSERT_TRUE(m.click_at(m.stop_on_screen(*chosen)));
        ASSERT_TRUE(s.app().stop_form);
        const StopFormValues loaded = *s.app().stop_form;
        const std::string put = "PUT /api/stops/" + stop_id.to_string();
        const auto puts = [&] {
            const auto all = s.server().accepted_changes();
            return std::count(all.begin(), all.end(), put);
        };

        // The name saved; the map's reload waits at the server.
        s.server().hold("/api/networks/" + net + "/map");
        ASSERT_TRUE(m.retype(loaded.name, "", "Halte renommee", "name"));
        ASSERT_TRUE(m.press("button", "Enregistrer"));
        ASSERT_TRUE(test::wait_until("the name's save", [&] { return puts() == 1 && s.server().held() >= 1; }));
        s.shot("name-saved");

        // The charger saved before that reload.
        ASSERT_TRUE(m.retype(s.app().stop_form->charger_kw, "en kW", "50", "charger_kw"));
        ASSERT_TRUE(m.press("button", "Enregistrer"));
        ASSERT_TRUE(test::wait_until("the charger's save", [&] { return puts() == 2; }));
        ASSERT_TRUE(s.settle());
        s.shot("charger-saved");

        // The stop dragged, still before the reload.
        {
            const ui::Point from = m.stop_on_screen(*chosen);
            const ui::Point to{from.x + 60, from.y + 40};
            ViewTester t = m.settled_view();
            std::vector<ui::AnyMessage> published = t.press_at(from);
            for (int i = 1; i <= 8; ++i) {
                auto more = t.move_to({from.x + (to.x - from.x) * float(i) / 8, from.y + (to.y - from.y) * float(i) / 8});
                published.insert(published.end(), more.begin(), more.end());
            }
            auto up = t.release_at(to);
            published.insert(published.end(), up.begin(), up.end());
            ASSERT_TRUE(s.drag({float(int(from.x)), float(int(from.y))}, {float(int(to.x)), float(int(to.y))}));
            s.mirror().send_all(published);
            ASSERT_TRUE(test::wait_until("the drag's save", [&] { return puts() == 3; }));
        }

        // The reloads answered: the server holds all three.
        s.server().release();
        ASSERT_TRUE(s.wait_for_answers());
        const test::Checker check(s.server().url());
        const std::optional<NetworkMapDto> map = check.get<NetworkMapDto>("api/networks/" + net + "/map");
        ASSERT_TRUE(map);
        const auto stop = std::find_if(map->stops.begin(), map->stops.end(), [&](const MapStopDto& st) { return st.id == stop_id; });
        ASSERT_NE(stop, map->stops.end());
        EXPECT_EQ(stop->name, "Halte renommee");
        EXPECT_EQ(stop->chargerKw, std::optional<double>(50));
        ASSERT_TRUE(stop->lon && stop->lat);
        EXPECT_NE(*stop->lon, loaded.lon);
        EXPECT_NE(*stop->lat, loaded.lat);
        ASSERT_TRUE(m.settled_view().find_text("Halte renommee"));
        s.shot("dragged");
        s.expect_clean("the saves and the drag");
        s.close_and_expect_exit();
    }
}

}  // namespace
}  // namespace melvora::app
