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
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/message/appearance.hpp"
#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/message/session.hpp"
#include "app/runtime/runtime.hpp"
#include "app/state/app.hpp"
#include "demo_server.hpp"
#include "headless_app.hpp"
#include "program_launcher.hpp"
#include "settings/client_settings.hpp"
#include "shell_window_x11.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "util/dates.hpp"
#include "views/network_map/camera.hpp"

namespace melvora::app {
namespace {

using Clock = std::chrono::steady_clock;
using ui::testing::ViewTester;

constexpr const char* kLoginTitle = "Melvora — Exploitation & Transport";

ClientSettings start_settings(const std::string& server) {
    ClientSettings c;
    c.server = server;
    c.deviceId = "map-window-test";
    c.theme = "light";
    c.basemapId = "none";
    return c;
}

/// A headless App that follows the program on its own demo server.
class Mirror {
public:
    Mirror() {
        const std::string url = server_.url();
        app_ = App::boot(test::headless_services([url] { return start_settings(url); })).first;
    }
    const App& app() const { return app_; }
    void send(Message m) {
        test::run_to_end(app_, runtime_, std::move(m));
    }
    void log_in(const std::string& user, const std::string& password) {
        app_.login_username = user;
        app_.login_password = password;
        send(Login{});
    }
    void send_all(const std::vector<ui::AnyMessage>& published) {
        for (const Message& m : ViewTester::of<Message>(published)) send(m);
    }

private:
    demo::DemoServer server_;
    InlineRuntime runtime_;
    App app_;
};

ui::Point centre(const ui::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

/// The largest canvas of the view: the map's stack.
std::optional<ui::Rect> map_bounds(const ViewTester& t) {
    std::optional<ui::Rect> best;
    for (const auto& c : t.find_all("canvas"))
        if (!best || c.bounds.width * c.bounds.height > best->width * best->height) best = c.bounds;
    return best;
}

bool shows_colour(const x11::Image& image, ui::Point p, ui::Color c);

struct MapSession {
    demo::DemoServer server;
    Mirror mirror;
    std::optional<test::Program> program;
    std::optional<x11::TopLevel> window;
    ui::Size size;

    bool click(ui::Point p) const { return x11::click(window->id, int(std::lround(p.x)), int(std::lround(p.y))); }

    /// Frames of the mirror's view until its map canvas has reported its size, as the program's does.
    ViewTester settled_view() {
        for (int i = 0; i < 4; ++i) {
            ViewTester t(mirror.app().view(), size);
            bool reported = false;
            for (const Message& m : ViewTester::of<Message>(t.move_to({2, size.height - 2}))) {
                if (m.get_if<MapPanned>()) reported = true;
                mirror.send(m);
            }
            if (!reported) break;
        }
        return ViewTester(mirror.app().view(), size);
    }

    /// Where the mirror draws the stops of its scene, in window pixels.
    std::vector<ui::Point> stops_on_screen() {
        const ViewTester t = settled_view();
        const ui::Rect b = *map_bounds(t);
        std::vector<ui::Point> out;
        for (const MapScenePoint& p : mirror.app().map_scene.points) {
            const ui::Point q = views::map::map_to_screen(mirror.app().map_camera, b.width, b.height, p.x, p.y);
            out.push_back({b.x + q.x, b.y + q.y});
        }
        return out;
    }
    ui::Point stop_on_screen(std::size_t i) { return stops_on_screen().at(i); }

    /// Clicks the element of the mirror's view in the program and hands the mirror what the same
    /// click published there; false when the mirror shows no such element.
    bool press(std::string_view kind, std::string_view text) {
        ViewTester t = settled_view();
        const auto found = t.find(kind, text);
        if (!found) return false;
        const ui::Point at = centre(found->bounds);
        const auto published = t.click(at);
        if (!click(at)) return false;
        mirror.send_all(published);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // not a double click
        return true;
    }

    /// Waits until the program's server has seen the request (method and path).
    bool saw(const std::string& request, double seconds) const {
        return test::eventually(
            [&] {
                const auto all = server.requests();
                return std::find(all.begin(), all.end(), request) != all.end();
            },
            seconds);
    }

    /// Waits up to `seconds` for the window to show colour `c` at `p` (the program may still be
    /// taking in the input when the mirror is done).
    bool wait_for_colour(ui::Point p, ui::Color c, double seconds) const {
        return test::eventually(
            [&] {
                const auto image = x11::capture(window->id);
                return image && shows_colour(*image, p, c);
            },
            seconds);
    }

    /// The window once settled, saved as screens/network-map-<name>.png.
    std::optional<x11::Image> shot(const std::string& name) const {
        std::optional<x11::Image> image = test::settled_capture(window->id, 15.0);
        if (!image) return image;
        const auto dir = std::filesystem::path(MELVORA_SCREENSHOT_DIR) / "screens";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / ("network-map-" + name + ".png")).string();
        EXPECT_TRUE(test::save_png(*image, path)) << path;
        ::testing::Test::RecordProperty("screenshot_" + name, path);
        return image;
    }
};

/// Whether a pixel within 2 px of `p` has colour `c` (8-bit, within 24 per channel).
bool shows_colour(const x11::Image& image, ui::Point p, ui::Color c) {
    const int cx = int(std::lround(p.x)), cy = int(std::lround(p.y));
    for (int y = cy - 2; y <= cy + 2; ++y) {
        for (int x = cx - 2; x <= cx + 2; ++x) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            const std::size_t at = (std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4;
            const auto near = [&](int k, float v) { return std::abs(int(image.rgba[at + k]) - int(std::lround(v * 255))) <= 24; };
            if (near(0, c.r) && near(1, c.g) && near(2, c.b)) return true;
        }
    }
    return false;
}

TEST(NetworkMapWindow, ShowsTheDemoNetworkAndTakesClicksDragsAndTheWheel) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    MapSession s;
    s.program.emplace(s.server.url(), start_settings(s.server.url()).to_json());
    ASSERT_TRUE(s.program->started());
    s.window = x11::wait_for_window(kLoginTitle, 20.0);
    ASSERT_TRUE(s.window) << "no window titled like the program";
    s.size = ui::Size{float(s.window->width), float(s.window->height)};

    // Log in as the demo user: the login screen's controls as the mirror lays them out, before and
    // after its health check.
    {
        ViewTester before_check(s.mirror.app().view(), s.size);
        s.mirror.send(TestConnection{});
        ViewTester after_check(s.mirror.app().view(), s.size);
        auto target = [&](const char* kind, const char* text) -> std::optional<ui::Point> {
            const auto a = before_check.find(kind, text), b = after_check.find(kind, text);
            if (!a || !b) return std::nullopt;
            return test::common_centre(a->bounds, b->bounds);
        };
        const auto user = target("text_input", "prenom.nom"), password = target("text_input", "••••••••••••");
        const auto login = target("button", "Se connecter à Melvora");
        ASSERT_TRUE(user && password && login);
        test::settled_capture(s.window->id, 5.0);
        ASSERT_TRUE(s.click(*user));
        ASSERT_TRUE(x11::type_text("demo"));
        ASSERT_TRUE(s.click(*password));
        ASSERT_TRUE(x11::type_text("demo"));
        ASSERT_TRUE(s.click(*login));
    }
    s.mirror.log_in("demo", "demo");
    ASSERT_TRUE(s.mirror.app().operator_name) << "the mirror did not log in";
    const std::string operator_name = *s.mirror.app().operator_name;
    ASSERT_TRUE(x11::wait_for_title(s.window->id, "Melvora — Poste de contrôle · " + operator_name, 15.0));

    // The sidebar entry of the map screen.
    {
        ViewTester page(s.mirror.app().view(), s.size);
        std::optional<ui::testing::Found> entry;
        for (const auto& b : page.find_all("button")) {
            if (!b.text.starts_with("Carte réseau")) continue;
            for (const Message& m : ViewTester::of<Message>(page.click(centre(b.bounds))))
                if (const auto* n = m.get_if<Navigate>(); n && n->screen == Screen::NetworkMap) entry = b;
            if (entry) break;
        }
        ASSERT_TRUE(entry) << "no sidebar entry for the map";
        const std::size_t seen = s.server.requests().size();
        ASSERT_TRUE(s.click(centre(entry->bounds)));
        s.mirror.send(Navigate{Screen::NetworkMap});
        ASSERT_TRUE(x11::wait_for_title(s.window->id, "Melvora — Carte réseau · " + operator_name, 15.0));
        ASSERT_TRUE(s.mirror.app().network_map) << "the mirror loaded no network";
        const std::string map_request =
            "GET /api/networks/" + s.mirror.app().network_map->networkId.to_string() + "/map";
        ASSERT_TRUE(test::eventually(
            [&] {
                const auto all = s.server.requests();
                return std::find(all.begin() + std::ptrdiff_t(seen), all.end(), map_request) != all.end();
            },
            15.0))
            << "the program did not load the network map";
    }
    const theme::UiPalette light = theme::light_palette();
    ASSERT_TRUE(s.shot("light"));

    // A stop near the middle of the map, clear of the others, the controls and the overlay.
    const ViewTester first = s.settled_view();
    const ui::Rect map = *map_bounds(first);
    const auto& points = s.mirror.app().map_scene.points;
    ASSERT_FALSE(points.empty());
    const std::vector<ui::Point> at = s.stops_on_screen();
    std::optional<std::size_t> chosen;
    double best = 1e18;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ui::Point p = at[i];
        bool clear = true;
        for (std::size_t j = 0; j < points.size() && clear; ++j) {
            if (j == i) continue;
            const ui::Point q = at[j];
            clear = std::hypot(p.x - q.x, p.y - q.y) > 30;
        }
        const double d = std::hypot(p.x - (map.x + map.width * 0.45), p.y - (map.y + map.height * 0.55));
        if (clear && d < best) {
            best = d;
            chosen = i;
        }
    }
    ASSERT_TRUE(chosen) << "no stop stands clear of the others";
    const Uuid stop_id = points[*chosen].stop_id;

    // A click on it selects it: the program draws it in the accent colour where the mirror, after
    // the same click, places it (the right column's place opens beside the map).
    {
        const ui::Point p = s.stop_on_screen(*chosen);
        ViewTester t = s.settled_view();
        const auto published = t.click(p);
        ASSERT_TRUE(s.click(p));
        s.mirror.send_all(published);
        ASSERT_EQ(s.mirror.app().selected_stop, std::optional<Uuid>(stop_id));
        const ui::Point now = s.stop_on_screen(*chosen);
        EXPECT_TRUE(s.wait_for_colour(now, light.accent, 15.0)) << "the selected stop at " << now.x << ", " << now.y;
        ASSERT_TRUE(s.shot("selected"));
    }

    // The stop's form is open beside the map: rename it and save; the server sees the PUT and the
    // reload brings the new name.
    {
        const MapStopDto* stop = nullptr;
        for (const MapStopDto& st : s.mirror.app().network_map->stops)
            if (st.id == stop_id) stop = &st;
        ASSERT_TRUE(stop);
        ASSERT_TRUE(s.mirror.app().stop_form);
        EXPECT_TRUE(s.settled_view().find_text("FICHE ARRÊT / DÉPÔT"));
        ASSERT_TRUE(s.shot("stop-form"));
        const std::string old_name = stop->name;
        ASSERT_TRUE(s.press("text_input", old_name)) << "no name field";
        test::settled_capture(s.window->id, 5.0);
        ASSERT_TRUE(x11::press_key("End"));
        for (std::size_t i = 0; i < old_name.size(); ++i) ASSERT_TRUE(x11::press_key("BackSpace"));
        ASSERT_TRUE(x11::type_text("Halte renommee"));
        s.mirror.send(StopFieldChanged{"Halte renommee", "name"});
        ASSERT_TRUE(s.press("button", "Enregistrer"));
        const std::string put = "PUT /api/stops/" + stop_id.to_string();
        ASSERT_TRUE(s.saw(put, 15.0)) << "the program did not save the stop; it asked: " << [&] {
            std::string all;
            for (const auto& r : s.server.requests()) all += r + "\n";
            return all.substr(all.size() > 1500 ? all.size() - 1500 : 0);
        }();
        const std::string map_request = "GET /api/networks/" + s.mirror.app().network_map->networkId.to_string() + "/map";
        EXPECT_TRUE(test::eventually(
            [&] {
                const auto all = s.server.requests();
                const auto at = std::find(all.begin(), all.end(), put);
                return at != all.end() && std::find(at, all.end(), map_request) != all.end();
            },
            15.0))
            << "no reload after the save";
        const auto changes = s.server.accepted_changes();
        EXPECT_NE(std::find(changes.begin(), changes.end(), put), changes.end());
        ASSERT_TRUE(s.mirror.app().stop_form);
        EXPECT_EQ(s.mirror.app().stop_form->name, "Halte renommee");
        EXPECT_TRUE(s.settled_view().find_text("Halte renommee"));
    }

    // A drag on empty ground pans: the selected stop follows the pointer.
    {
        const ui::Point stop = s.stop_on_screen(*chosen);
        const ui::Point from{stop.x + 40, stop.y + 90}, to{from.x - 110, from.y - 70};
        ViewTester t = s.settled_view();
        std::vector<ui::AnyMessage> published = t.press_at(from);
        for (int i = 1; i <= 8; ++i) {
            auto more = t.move_to({from.x + (to.x - from.x) * float(i) / 8, from.y + (to.y - from.y) * float(i) / 8});
            published.insert(published.end(), more.begin(), more.end());
        }
        auto up = t.release_at(to);
        published.insert(published.end(), up.begin(), up.end());
        ASSERT_TRUE(x11::drag(s.window->id, int(from.x), int(from.y), int(to.x), int(to.y)));
        s.mirror.send_all(published);
        const ui::Point moved = s.stop_on_screen(*chosen);
        EXPECT_NEAR(moved.x - stop.x, to.x - from.x, 1.0);
        EXPECT_NEAR(moved.y - stop.y, to.y - from.y, 1.0);
        EXPECT_TRUE(s.wait_for_colour(moved, light.accent, 15.0)) << "the stop did not follow the drag";
        ASSERT_TRUE(s.shot("panned"));
    }

    // Two wheel notches 40 px left of it zoom in around the pointer: the stop moves away from it.
    {
        const double zoom = s.mirror.app().map_camera.zoom;
        const ui::Point stop = s.stop_on_screen(*chosen);
        const ui::Point at{stop.x - 40, stop.y};
        ViewTester t = s.settled_view();
        std::vector<ui::AnyMessage> published = t.scroll(at, 0, 1);
        auto more = t.scroll(at, 0, 1);
        published.insert(published.end(), more.begin(), more.end());
        ASSERT_TRUE(x11::wheel(s.window->id, int(at.x), int(at.y), 2));
        s.mirror.send_all(published);
        EXPECT_NEAR(s.mirror.app().map_camera.zoom, std::min(zoom + 1.3, 18.5), 1e-9);
        const ui::Point zoomed = s.stop_on_screen(*chosen);
        EXPECT_GT(zoomed.x, stop.x + 30);
        EXPECT_TRUE(s.wait_for_colour(zoomed, light.accent, 15.0)) << "the stop is not where the zoom puts it";
        ASSERT_TRUE(s.shot("zoomed"));
    }

    // The itinerary tool: the builder takes the right column; two stops clicked are listed.
    {
        ViewTester page = s.settled_view();
        const auto tool = page.find("button", "Itinéraire");
        ASSERT_TRUE(tool);
        ASSERT_TRUE(s.click(centre(tool->bounds)));
        s.mirror.send(SetMapTool{MapTool::DrawRoute});
        const std::vector<ui::Point> at = s.stops_on_screen();
        const ViewTester view = s.settled_view();
        const ui::Rect map = *map_bounds(view);
        std::optional<std::size_t> other;
        for (std::size_t i = 0; i < at.size(); ++i) {
            const bool inside = at[i].x > map.x + 30 && at[i].x < map.x + map.width - 80 && at[i].y > map.y + 60 &&
                                at[i].y < map.y + map.height - 80;
            if (i != *chosen && inside && (!other || std::hypot(at[i].x - at[*chosen].x, at[i].y - at[*chosen].y) <
                                                         std::hypot(at[*other].x - at[*chosen].x, at[*other].y - at[*chosen].y)))
                other = i;
        }
        ASSERT_TRUE(other) << "no second stop in view";
        for (const std::size_t i : {*chosen, *other}) {
            ViewTester t = s.settled_view();
            const auto published = t.click(at[i]);
            ASSERT_TRUE(s.click(at[i]));
            s.mirror.send_all(published);
            std::this_thread::sleep_for(std::chrono::milliseconds(400));  // not a double click
        }
        ASSERT_EQ(s.mirror.app().route_draft_stops.size(), 2u);
        EXPECT_TRUE(s.settled_view().find_text("ARRÊTS (2)"));
        ASSERT_TRUE(s.shot("itinerary"));

        // Its line chosen in the side panel, the route is created and drawn in the line's panel.
        const MapLineDto& line = s.mirror.app().network_map->lines.front();
        const std::size_t routes = line.routes.size();
        const Uuid line_id = line.id;
        std::optional<std::string> row;
        for (const auto& b : s.settled_view().find_all("button"))
            if (b.text.starts_with(line.shortName + " ")) row = b.text;
        ASSERT_TRUE(row) << "no row for line " << line.shortName;
        ASSERT_TRUE(s.press("button", *row));
        ASSERT_EQ(s.mirror.app().selected_line, std::optional<Uuid>(line_id));
        ASSERT_TRUE(s.press("button", "Créer & tracer"));
        ASSERT_TRUE(s.saw("POST /api/lines/" + line_id.to_string() + "/routes", 15.0)) << "the route was not sent";
        const MapLineDto* after = nullptr;
        for (const MapLineDto& l : s.mirror.app().network_map->lines)
            if (l.id == line_id) after = &l;
        ASSERT_TRUE(after);
        ASSERT_EQ(after->routes.size(), routes + 1);
        EXPECT_EQ(after->routes.back().name, "Nouvel itinéraire");
        EXPECT_EQ(s.mirror.app().map_tool, MapTool::Select);
        EXPECT_TRUE(s.settled_view().find_text("Nouvel itinéraire"));
        ASSERT_TRUE(s.shot("line-routes"));
    }

    // The scenarios tab and the revision history.
    {
        ASSERT_TRUE(s.press("button", "Scénarios"));
        ASSERT_TRUE(s.press("button", "Historique & Annulation de révisions"));
        ASSERT_TRUE(s.saw("GET /api/networks/" + s.mirror.app().network_map->networkId.to_string() + "/history", 15.0));
        ASSERT_TRUE(s.mirror.app().network_history);
        EXPECT_TRUE(s.settled_view().find_text("SCÉNARIOS & HISTORIQUE"));
        ASSERT_TRUE(s.shot("revisions"));
    }

    // The dark theme.
    {
        ViewTester page = s.settled_view();
        std::optional<ui::Point> toggle;
        for (const auto& b : page.find_all("button")) {
            for (const Message& m : ViewTester::of<Message>(page.click(centre(b.bounds))))
                if (m.get_if<ToggleTheme>()) toggle = centre(b.bounds);
            if (toggle) break;
        }
        ASSERT_TRUE(toggle) << "no theme button";
        ASSERT_TRUE(s.click(*toggle));
        s.mirror.send(ToggleTheme{});
        ASSERT_TRUE(s.shot("dark"));
    }

    // The panels in the dark theme: the history, the line, its form, a stop's form.
    {
        ASSERT_TRUE(s.shot("revisions-dark"));
        ASSERT_TRUE(s.press("button", "Lignes"));
        EXPECT_TRUE(s.settled_view().find_text("Nouvel itinéraire"));
        ASSERT_TRUE(s.shot("line-routes-dark"));
        ASSERT_TRUE(s.press("button", "Modifier fiche"));
        ASSERT_TRUE(s.mirror.app().line_form);
        EXPECT_TRUE(s.settled_view().find_text("Modifier la ligne"));
        ASSERT_TRUE(s.shot("line-form-dark"));
        // The renamed stop found in the stop list: the map centres on it, drawn in the accent colour.
        ASSERT_TRUE(s.press("button", "Arrêts"));
        ASSERT_TRUE(s.press("text_input", "Chercher un arrêt ou code…"));
        ASSERT_TRUE(x11::type_text("Halte"));
        s.mirror.send(StopSearchChanged{"Halte"});
        std::string code;
        for (const MapStopDto& st : s.mirror.app().network_map->stops)
            if (st.id == stop_id) code = st.code.empty() ? "Sans code" : st.code;
        ASSERT_TRUE(s.press("button", "Halte renommee " + code));
        ASSERT_EQ(s.mirror.app().selected_stop, std::optional<Uuid>(stop_id));
        EXPECT_TRUE(s.settled_view().find_text("FICHE ARRÊT / DÉPÔT"));
        EXPECT_TRUE(s.wait_for_colour(s.stop_on_screen(*chosen), theme::dark_palette().accent, 15.0));
        ASSERT_TRUE(s.shot("stop-form-dark"));
    }

    // What the server saw: the map and its travel-time rules, no tile (the base map is "none"),
    // nothing it had no route for.
    const std::string net = "/api/networks/" + s.mirror.app().network_map->networkId.to_string();
    const auto all = s.server.requests();
    const auto count = [&](const std::string& r) { return std::count(all.begin(), all.end(), r); };
    EXPECT_GE(count("GET " + net + "/map"), 1);
    EXPECT_GE(count("GET " + net + "/travel-time-rules"), 1);
    EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const std::string& r) { return r.find("/api/map/tiles/") != std::string::npos; }));
    EXPECT_EQ(s.server.unknown_route_count(), 0u);
    EXPECT_EQ(test::lines_with(s.program->output(), "error toast: "), "");

    ASSERT_TRUE(x11::request_close(s.window->id));
    const std::optional<int> status = s.program->wait(30.0);
    ASSERT_TRUE(status) << "the program did not end after the close request";
    EXPECT_TRUE(WIFEXITED(*status));
}

}  // namespace
}  // namespace melvora::app
