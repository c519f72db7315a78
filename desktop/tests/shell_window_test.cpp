// The program's window under a display (Xvfb in CI): the building blocks in both themes, saved as
// PNG screenshots; the built executable opening its 1360 × 820 window and ending with 0 when the
// window is closed; and an announcement coming and going while a field is typed in.

#include "app/message/graph.hpp"
#include "app/message/records.hpp"
#include "app/startup.hpp"
#include "views/graph/graph_canvas.hpp"
#include "window_session.hpp"
#include "theme/palette.hpp"
#include "theme/theme.hpp"
#include "ui/backend/window.hpp"
#include "ui/core/element_ops.hpp"
#include "ui/core/user_interface.hpp"
#include "shell_window_x11.hpp"
#include "views/common/showcase.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include "ui/testing/window_shot.hpp"
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace melvora {
namespace {

float distance(const std::uint8_t* p, ui::Color c) {
    return std::fabs(p[0] - c.r * 255) + std::fabs(p[1] - c.g * 255) + std::fabs(p[2] - c.b * 255);
}

TEST(ShellWindow, BlocksInBothThemes) {
    if (!ui::testing::have_display()) GTEST_SKIP() << "no display";
    const app::WindowSettings ws = app::main_window_settings();
    ASSERT_TRUE(ws.icon);
    ui::backend::WindowOptions o;
    o.title = "Melvora — Exploitation & Transport";
    o.size = ws.size;
    o.min_size = ws.min_size;
    o.icon = &*ws.icon;
    std::string error;
    auto window = ui::backend::Window::open(o, error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(window->logical_size(), (ui::Size{1360, 820}));

    for (bool light : {true, false}) {
        const theme::UiPalette p = theme::ui_palette(light);
        const ui::Theme t = theme::toolkit_theme(theme::build_theme(light));
        ui::UserInterface ui(views::blocks_showcase(p));
        const ui::Pixels shot = ui::testing::draw_frames(*window, ui, t);
        ASSERT_GT(shot.width, 0);
        const std::string path =
            std::string(MELVORA_SCREENSHOT_DIR) + (light ? "/shell_window_light.png" : "/shell_window_dark.png");
        ASSERT_TRUE(ui::testing::write_png(shot, path)) << path;
        RecordProperty(light ? "light" : "dark", path);

        const float k = static_cast<float>(shot.width) / window->logical_size().width;
        auto at = [&](float x, float y) {
            return &shot.rgba[static_cast<std::size_t>((static_cast<int>(y * k) * shot.width + static_cast<int>(x * k)) * 4)];
        };
        EXPECT_LT(distance(at(4, 4), p.background), 6) << "page background, light " << light;
        // Find the first key-figure card and the primary button in the laid-out tree.
        ui::Rect card{}, label{}, primary{};
        std::vector<ui::Rect> buttons;
        ui::visit(ui.root(), ui.layout_root(), [&](const ui::Widget& w, const ui::Node& n) {
            ui::Description d;
            w.describe(d);
            if (d.kind == "button") buttons.push_back(n.bounds);
            if (d.kind == "text" && d.text == "Enregistrer") label = n.bounds;
            if (d.kind == "text" && d.text == "12 480,00 €" && card.width == 0) card = n.bounds;
        });
        for (const ui::Rect& b : buttons) {
            if (b.contains(label.center())) primary = b;
        }
        ASSERT_GT(card.width, 0);
        ASSERT_GT(primary.width, 0);
        EXPECT_LT(distance(at(card.right() + 20, card.center().y), p.surface_raised), 6) << "card, light " << light;
        EXPECT_LT(distance(at(primary.x + 4, primary.center().y), p.accent), 6) << "primary button, light " << light;
    }
}

TEST(ShellWindow, ExecutableOpensItsWindowAndEndsWithZeroWhenClosed) {
    if (!ui::testing::have_display()) GTEST_SKIP() << "no display";
    // A fresh home, so that the run reads and writes its settings there.
    std::string tmpl = (std::filesystem::temp_directory_path() / "melvora-home-XXXXXX").string();
    const std::filesystem::path home = mkdtemp(tmpl.data());
    const std::string home_var = "HOME=" + home.string();
    const std::string xdg_var = "XDG_DATA_HOME=" + (home / "data").string();
    std::vector<std::string> env_text{home_var, xdg_var};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (!v.starts_with("HOME=") && !v.starts_with("XDG_DATA_HOME=")) env_text.push_back(v);
    }
    std::vector<char*> envp;
    for (std::string& v : env_text) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string exe = MELVORA_EXECUTABLE;
    char* argv[] = {exe.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    const std::optional<x11::TopLevel> w = x11::wait_for_window("Melvora — Exploitation & Transport", 60.0);
    ASSERT_TRUE(w) << "no window titled like the program within a minute";
    EXPECT_EQ(w->width, 1360);
    EXPECT_EQ(w->height, 820);
    if (w->min_width != 0) {
        EXPECT_EQ(w->min_width, 900);
        EXPECT_EQ(w->min_height, 560);
    }
    ASSERT_TRUE(x11::request_close(w->id));

    int status = 0;
    for (int i = 0; i < 1200; ++i) {  // a minute
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (i == 1199) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end within a minute of the close request";
        }
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::filesystem::remove_all(home);
}


// The program's next status poll brings `texts` as its announcements (the mirror is shown them
// too): the poll comes every 64 seconds.
::testing::AssertionResult announce(app::test::WindowSession& s, const std::vector<std::string>& texts) {
    const std::size_t from = s.requests();
    s.server().set_announcements(texts);
    const auto polled = app::test::wait_until(
        "the program's next status poll",
        [&] {
            const std::vector<std::string> seen = s.server().requests();
            return std::any_of(seen.begin() + static_cast<std::ptrdiff_t>(std::min(from, seen.size())), seen.end(),
                               [](const std::string& r) { return r.starts_with("GET /api/client/status"); });
        },
        {}, 150);
    if (!polled) return polled;
    app::App& mirror = s.mirror().app();
    ClientControlDto control = mirror.server_control.value_or(ClientControlDto{});
    control.banners.clear();
    for (const std::string& t : texts) control.banners.push_back({t, "info", "operator"});
    mirror.server_control = std::move(control);
    return s.settle();
}

// The first trip of the graph that a press in the middle of its first run selects alone.
std::optional<std::pair<Uuid, ui::Point>> pressable_trip(const app::App& app, const ui::Rect& canvas) {
    views::TimeDistanceGraph g;
    g.multi_selection = &app.selected_trips;
    g.preview_trips = &app.read(app.trip_preview);
    g.graph = &*app.line_graph;
    g.view_start = app.graph_view_start;
    g.view_end = app.graph_view_end;
    g.palette = theme::ui_palette(app.light_theme);
    g.selected_trip = app.selected_trip;
    const views::GraphGeometry geo(g, canvas.width, canvas.height);
    for (const GraphTripDto& t : g.graph->trips) {
        const GraphRouteDto* route = views::trip_route(*g.graph, t);
        if (!route || views::trip_drawn_stops(*g.graph, t) < 2) continue;
        const float x = std::round((geo.x_of(t.departures[0]) + geo.x_of(views::trip_arrival_at(t, 1))) / 2);
        const float y = std::round((geo.y_of(static_cast<double>(route->axisIndexes[0])) +
                                    geo.y_of(static_cast<double>(route->axisIndexes[1]))) / 2);
        if (x < views::kGraphLabelWidth + 20 || x > canvas.width - 40 || y < views::kGraphHeader + 10 || y > canvas.height - 10)
            continue;
        const GraphTripDto* hit = views::graph_hit_test(g, x, y, canvas.width, canvas.height, 0);
        if (hit && hit->id == t.id) return std::pair{t.id, ui::Point{canvas.x + x, canvas.y + y}};
    }
    return std::nullopt;
}

// In both themes: an announcement arrives while a driver's "Nom *" is typed in: the keys typed
// after it land in the field (the server gets them all), and the list shows the driver's row where
// it was scrolled to. On the graph the announcement goes while a field of the trip form has the
// focus: Ctrl+Z then stays in the field, and nothing is undone on the server.
TEST(ShellWindow, AnAnnouncementLeavesTheFieldTypedInAndTheListScrolled) {
    if (!ui::testing::have_display()) GTEST_SKIP() << "no display";
    app::test::SessionOptions options;
    options.mirror_on_program_server = true;
    app::test::WindowSession s("shell-state", options);
    s.server().set_announcements({});
    ASSERT_NO_FATAL_FAILURE(s.start());
    const app::App& app = s.app();
    const app::test::Checker checker(s.server().url());
    const std::vector<std::string> kAnnouncement{"Coupure du serveur ce soir à 22 h : enregistrez vos fiches avant."};
    for (const bool light : {false, true}) {
        const std::string theme = light ? "light" : "dark";
        SCOPED_TRACE(theme);
        const theme::UiPalette p = theme::ui_palette(light);

        // A driver near the end of the scrolled list, its "Nom *" typed in.
        ASSERT_TRUE(s.navigate(app::Screen::Staff));
        ASSERT_GE(app.drivers.size(), 40u) << "the demo has too few drivers to scroll";
        app::test::ViewTester t = s.page();
        // The rows show each driver's number in a text of its own.
        ASSERT_TRUE(s.scroll_to_end(t, app.drivers.front().employeeNumber));
        const std::optional<ui::Rect> area = app::test::scroll_area_around(t, app.drivers.back().employeeNumber);
        ASSERT_TRUE(area) << "the list's last driver does not show";
        std::string row;
        for (const app::test::Found& b : t.find_all("button"))
            if (b.visible.height >= b.bounds.height - 0.5f && area->contains(b.visible.center()) && b.visible.y > area->y + area->height / 2)
                row = b.text;
        ASSERT_FALSE(row.empty()) << "no row shows whole in the lower half of the list";
        ASSERT_TRUE(s.press(t, row, area));
        ASSERT_TRUE(app.driver_form.editing_id);
        const Uuid driver = *app.driver_form.editing_id;
        const std::string name = app.driver_form.last_name;
        ASSERT_FALSE(name.empty());
        ASSERT_TRUE(s.press("text_input", name));
        ASSERT_TRUE(s.key("End"));
        ASSERT_TRUE(s.type_focused("AB", app::DriverFieldChanged{"last_name", name + "AB"}));

        ASSERT_TRUE(announce(s, kAnnouncement));
        ASSERT_TRUE(s.type_focused("CD", app::DriverFieldChanged{"last_name", name + "ABCD"}));
        // The selected row is where the list was scrolled to (it moved with the content).
        t.rebuild(app.view());
        const auto selected = app::test::button_starting(t, row);
        ASSERT_TRUE(selected);
        ASSERT_GT(selected->visible.height, 0) << "the mirror's list lost its scroll";
        EXPECT_TRUE(s.wait_for_colour({selected->visible.x + 5, selected->visible.center().y}, p.accent_soft));
        s.shot("typed-" + theme);
        const std::size_t from = s.changes();
        ASSERT_TRUE(s.press("Enregistrer le conducteur"));
        ASSERT_TRUE(s.wait_for_change("PUT /api/drivers/" + driver.to_string(), from));
        ASSERT_TRUE(s.wait_for_answers());
        std::string saved;
        for (const Driver& d : checker.list<Driver>("/api/drivers"))
            if (d.id == driver) saved = d.lastName;
        EXPECT_EQ(saved, name + "ABCD");
        ASSERT_TRUE(s.close_toasts());

        // On the graph: a trip shifted (an undo entry), the focus in its number field.
        ASSERT_TRUE(s.navigate(app::Screen::Graph));
        ASSERT_TRUE(app.line_graph) << "the demo line's graph did not load";
        std::optional<std::pair<Uuid, ui::Point>> trip;
        {
            app::test::ViewTester page = s.page();
            const auto canvas = app::test::largest_canvas(page);
            ASSERT_TRUE(canvas);
            trip = pressable_trip(app, canvas->bounds);
        }
        ASSERT_TRUE(trip) << "no trip of the demo line can be pressed alone";
        ASSERT_TRUE(s.click(trip->second));
        s.mirror().send(app::SelectGraphTrip{trip->first});
        const std::size_t shifted = s.changes();
        ASSERT_TRUE(s.press("+5m"));
        ASSERT_TRUE(app::test::wait_until("the server to take the shift", [&] { return s.changes() > shifted; }));
        ASSERT_TRUE(s.wait_for_answers());
        std::string code;
        for (const GraphTripDto& g : app.line_graph->trips)
            if (g.id == trip->first) code = g.code;
        ASSERT_FALSE(code.empty());
        ASSERT_TRUE(s.press("text_input", code));
        ASSERT_TRUE(announce(s, {}));
        const std::size_t before_undo = s.changes();
        ASSERT_TRUE(s.key("ctrl+z"));
        EXPECT_FALSE(app::test::wait_until("Ctrl+Z in the field to reach the server", [&] { return s.changes() != before_undo; },
                                           {}, 3.0));
        s.shot("graph-ctrl-z-" + theme);
        ASSERT_TRUE(s.close_toasts());
        if (!light) {
            ASSERT_TRUE(s.toggle_theme());
        }
    }
}

}  // namespace
}  // namespace melvora
