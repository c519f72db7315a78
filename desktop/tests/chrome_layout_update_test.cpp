/*
 * Exercises the update steps for layout settings and for moving between screens, days and
 * networks, along with the writing of settings that they trigger. A message changes the App in
 * memory first; the settings write is a separate task that must be taken and run, which is why the
 * fixture counts actual saves. Layout and navigation messages are mostly sent straight to their
 * own step, with the returned task left unrun so that a test can ask whether a reload was
 * requested. The drag and write-order tests go through the full update instead.
 */
#include "app/chrome/layout_update.hpp"
#include "app/message/appearance.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/navigation.hpp"

#include "api/endpoints/labels.hpp"
#include "app/runtime/runtime.hpp"
#include "test_ids.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace melvora::app {
namespace {

Uuid uuid_n(int n) { return test::numbered_uuid(n); }

/// An application with a session whose settings saves are counted.
struct Fixture {
    int saves = 0;
    App app;
    InlineRuntime runtime;
    /// Settings writes so far, the one the last update asked for included.
    int saved() {
        // Nothing is written if no change is waiting, so calling this after `run` or `nav`, which
        // already took the write, does not count it twice. After a plain resize message it leaves
        // the count at 0.
        runtime.run(app.take_settings_write());
        return saves;
    }
    /// Through the whole update step, its tasks run.
    void send(Message m) { runtime.run(app.update(std::move(m))); }
    Fixture() {
        // The callback captures `this`, so a Fixture has to stay where it was built: a copy or a
        // move would go on counting in the old object.
        app.services.save_settings = [this](const ClientSettings&) -> std::optional<std::string> {
            ++saves;
            return std::nullopt;
        };
        // A fixed date and clock keep the tests independent of the day they run; Today must lead
        // back to 5 March 2026.
        app.services.today = [] { return Date{2026, 3, 5}; };
        app.services.now = [] { return std::chrono::steady_clock::time_point{}; };
        // A session needs a client: without one the command palette stays closed. The tasks
        // returned by `run` and `nav` are not executed, so those tests do not depend on a server.
        app.api = api::ApiClient::create("http://127.0.0.1:9");
        app.enter_server("http://127.0.0.1:9");
        // The user name and the server together form the key under which the last network is
        // remembered.
        app.settings.username = "marie";
        app.enter_day(Date{2026, 3, 5});
    }
    Task run(Message m) {
        // Skips the full update and returns the step's own task unrun; only the settings write is
        // executed.
        Task t = update_layout(app, std::move(m));
        runtime.run(app.take_settings_write());
        return t;
    }
    Task nav(Message m) {
        // An empty optional means that the step does not handle this message, which is different
        // from handling it with nothing to do, a Task that `is_none()`.
        auto t = update_shell_navigation(app, m);
        runtime.run(app.take_settings_write());
        EXPECT_TRUE(t.has_value());
        // EXPECT does not stop the function, so the empty case needs a value to return instead of
        // being dereferenced.
        return t ? std::move(*t) : Task::none();
    }
};

TEST(LayoutUpdate, Zoom) {
    struct Case {
        float from;
        Message m;
        float to;
    };
    // A zoom step is 0.1, rounded to a tenth and kept within 0.75 to 1.5: 1.04 + 0.1 = 1.14 gives
    // 1.1, and 1.44 + 0.1 = 1.54 gives 1.5. A scale set directly is limited but not rounded, so
    // 1.23 stays.
    const Case cases[] = {
        {1.44f, ZoomIn{}, 1.5f},   {1.5f, ZoomIn{}, 1.5f},         {0.8f, ZoomOut{}, 0.75f},
        {1.04f, ZoomIn{}, 1.1f},   {1.3f, ZoomReset{}, 1.0f},      {1.0f, SetUiScale{2.0f}, 1.5f},
        {1.0f, SetUiScale{0.5f}, 0.75f}, {1.0f, SetUiScale{1.23f}, 1.23f}, {1.25f, ZoomOut{}, 1.2f},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.app.settings.uiScale = c.from;
        EXPECT_TRUE(f.run(c.m).is_none());
        EXPECT_NEAR(f.app.settings.uiScale, c.to, 1e-6) << c.from;
        // One save in each case, even where the limit leaves 1.5 as it was.
        EXPECT_EQ(f.saved(), 1);
    }
}

TEST(LayoutUpdate, PanelWidths) {
    struct Case {
        PanelId panel;
        float from;
        float delta;
        float to;
    };
    // Widths add the delta and stop at the panel's limits: 228 + 500 = 728 becomes 360. The master
    // list stores a share instead, so its delta is scaled: 110 adds 0.1 to 0.42, which is 1100
    // units for the whole.
    const Case cases[] = {
        {PanelId::Sidebar, 228, 500, 360},
        {PanelId::Sidebar, 228, -10.5f, 217.5f},
        {PanelId::MapLeft, 278, -1000, 210},
        {PanelId::MasterList, 0.42f, -1000, 0.22f},
        {PanelId::MasterList, 0.42f, 110, 0.52f},
        {PanelId::PlanningLabels, 215, 200, 340},
    };
    for (const Case& c : cases) {
        Fixture f;
        // `panel_setting` returns a reference into the settings, so the same call is used to
        // prepare the value and to read the result.
        panel_setting(f.app.settings, c.panel) = c.from;
        (void)f.run(PanelResized{c.delta, c.panel});
        EXPECT_NEAR(panel_setting(f.app.settings, c.panel), c.to, 1e-5) << static_cast<int>(c.panel);
        EXPECT_EQ(f.saved(), 0);  // in memory until the resize ends
    }
    Fixture f;
    f.app.settings.graphRightWidth = 500;
    (void)f.run(PanelReset{PanelId::GraphRight});
    EXPECT_FLOAT_EQ(f.app.settings.graphRightWidth, 355);
}

TEST(LayoutUpdate, ADragWritesTheSettingsOnceWhenItEnds) {
    Fixture f;
    f.app.settings.sidebarWidth = 228;
    // Fifty steps of 2 add 100, from 228 to 328. `send` runs the tasks of the full update, and
    // `saves` is read directly: `saved()` would take a waiting write itself and hide whether the
    // update had asked for one.
    for (int i = 0; i < 50; ++i) f.send(PanelResized{2, PanelId::Sidebar});
    EXPECT_EQ(f.saves, 0);
    f.send(PanelResizeEnded{PanelId::Sidebar});
    EXPECT_EQ(f.saves, 1);
    EXPECT_FLOAT_EQ(f.app.settings.sidebarWidth, 328);
    // A step button is a whole resize: its change and the write.
    f.send(PanelResizeEnded{PanelId::Sidebar, 44});
    // The end message may bring a last delta, applied before the write: 328 + 44 = 372, limited to
    // 360.
    EXPECT_EQ(f.saves, 2);
    EXPECT_FLOAT_EQ(f.app.settings.sidebarWidth, 360);
}

TEST(LayoutUpdate, SettingsAreWrittenOnThePoolTheLatestCopyLast) {
    // The callback runs on a pool thread in the first part, so `writes` is shared and must be
    // guarded there.
    std::mutex mutex;
    std::condition_variable written;
    std::vector<std::pair<std::thread::id, float>> writes;
    App app;
    app.services.save_settings = [&](const ClientSettings& s) -> std::optional<std::string> {
        std::lock_guard lock(mutex);
        writes.emplace_back(std::this_thread::get_id(), s.uiScale);
        written.notify_all();
        return std::nullopt;
    };
    app.settings.uiScale = 1.0f;
    // The settings are changed at once, but the write exists only as the returned task. The
    // callback may therefore be slow without holding up the update.
    Task zoom = app.update(ZoomIn{});
    EXPECT_TRUE(writes.empty());  // nothing written by the update step itself
    {
        ThreadPoolRuntime pool(1);
        pool.run(std::move(zoom));
        // Declared after the pool, so the lock is released before the pool is destroyed; a worker
        // in the callback needs this mutex to finish.
        std::unique_lock lock(mutex);
        // The predicate covers a write that lands before the wait begins, when the notification
        // has already passed. The 30 seconds only bound a failing run.
        ASSERT_TRUE(written.wait_for(lock, std::chrono::seconds(30), [&] { return !writes.empty(); }));
        EXPECT_NE(writes[0].first, std::this_thread::get_id());
        EXPECT_FLOAT_EQ(writes[0].second, 1.1f);
    }

    // Jobs that run late or out of order write the latest copy once, never an older one after it.
    writes.clear();
    // The scale goes 1.1, 1.2, 1.3 before either task runs. Whichever task comes first writes the
    // current 1.3, and the other finds nothing waiting, so 1.2 is never written.
    Task first = app.update(ZoomIn{});
    Task second = app.update(ZoomIn{});
    InlineRuntime inline_runtime;
    inline_runtime.run(std::move(second));
    inline_runtime.run(std::move(first));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_FLOAT_EQ(writes[0].second, 1.3f);

    // A write still waiting when the window closes lands then.
    writes.clear();
    Task pending = app.update(ZoomOut{});
    // `closing()` writes on the calling thread, without the task. The task that runs afterwards
    // must notice that its work is done and not write again.
    app.closing();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_FLOAT_EQ(writes[0].second, 1.2f);
    inline_runtime.run(std::move(pending));
    EXPECT_EQ(writes.size(), 1u);
}

TEST(LayoutUpdate, PanelResetAndToggle) {
    ClientSettings defaults;
    // Relies on PanelId counting from 0 with MasterList last; a panel placed after it would not be
    // covered by this loop.
    for (int i = 0; i <= static_cast<int>(PanelId::MasterList); ++i) {
        const auto panel = static_cast<PanelId>(i);
        Fixture f;
        // A value that no panel has as its default, so a reset that does nothing is noticed. The
        // default is kept in ClientSettings and in `panel_bounds`, and the checks below hold the
        // two together.
        panel_setting(f.app.settings, panel) = 300.5f;
        (void)f.run(PanelReset{panel});
        EXPECT_FLOAT_EQ(panel_setting(f.app.settings, panel), panel_setting(defaults, panel)) << i;
        EXPECT_NEAR(panel_setting(f.app.settings, panel), panel_bounds(panel).default_width, 1e-6) << i;
        EXPECT_EQ(f.saved(), 1);
    }

    // Which flag each panel's toggle flips; a panel without one changes nothing but is saved.
    struct Case {
        PanelId panel;
        // A pointer to member lets the table name the setting that has to flip.
        bool ClientSettings::*flag;  // null: none
    };
    const Case cases[] = {
        {PanelId::Sidebar, &ClientSettings::sidebarCollapsed}, {PanelId::MapLeft, &ClientSettings::mapLeftOpen},
        {PanelId::MapRight, nullptr},                           {PanelId::GraphRight, &ClientSettings::graphRightOpen},
        {PanelId::PlanningRight, nullptr},                      {PanelId::PlanningLabels, nullptr},
        {PanelId::BlocksRight, nullptr},                        {PanelId::DutiesRight, nullptr},
        {PanelId::RostersRight, &ClientSettings::rostersRightOpen},
        {PanelId::MasterList, &ClientSettings::masterListOpen},
    };
    for (const Case& c : cases) {
        Fixture f;
        const ClientSettings before = f.app.settings;
        (void)f.run(TogglePanel{c.panel});
        EXPECT_EQ(f.saved(), 1);
        // The expected settings are a full copy with at most one flag changed, so the comparison
        // also proves that the toggle touches no other setting.
        ClientSettings expected = before;
        if (c.flag) expected.*c.flag = !(before.*c.flag);
        EXPECT_EQ(f.app.settings, expected) << static_cast<int>(c.panel);
        // The collapsed state is held in App as well as in the settings, and only the sidebar's
        // toggle may change it.
        EXPECT_EQ(f.app.sidebar_collapsed, c.panel == PanelId::Sidebar);
    }

    Fixture f;
    (void)f.run(ToggleSidebar{});
    EXPECT_TRUE(f.app.sidebar_collapsed);
    EXPECT_TRUE(f.app.settings.sidebarCollapsed);
    (void)f.run(ToggleSidebar{});
    EXPECT_FALSE(f.app.sidebar_collapsed || f.app.settings.sidebarCollapsed);
    (void)f.run(ToggleCompactMode{});
    EXPECT_TRUE(f.app.settings.compactMode);
    // Two sidebar toggles and one compact toggle, each saved once.
    EXPECT_EQ(f.saved(), 3);
}

TEST(LayoutUpdate, ResetPanels) {
    Fixture f;
    // Each value is first moved away from its default, so that the checks can tell a reset from a
    // value that was never changed.
    f.app.settings.sidebarCollapsed = true;
    f.app.sidebar_collapsed = true;
    f.app.settings.mapLeftOpen = false;
    f.app.settings.graphRightOpen = false;
    f.app.settings.rostersRightOpen = false;
    f.app.settings.masterListOpen = false;
    f.app.settings.rostersRightWidth = 500;
    f.app.settings.theme = "light";
    f.app.settings.basemapId = "esri";
    f.app.settings.uiScale = 1.3f;
    f.app.settings.compactMode = true;
    f.app.settings.sidebarWidth = 300;
    f.app.settings.masterListRatio = 0.6f;
    f.app.settings.showAllStopNames = true;
    f.app.focus_mode = true;
    f.app.palette_open = true;
    f.app.shortcut_help_open = true;
    (void)f.run(ResetPanels{});
    EXPECT_FLOAT_EQ(f.app.settings.uiScale, 1.0f);
    EXPECT_FLOAT_EQ(f.app.settings.sidebarWidth, 228);
    EXPECT_FLOAT_EQ(f.app.settings.masterListRatio, 0.42f);
    EXPECT_FLOAT_EQ(f.app.settings.rostersRightWidth, 320);
    EXPECT_TRUE(f.app.settings.masterListOpen && f.app.settings.mapLeftOpen && f.app.settings.graphRightOpen &&
                f.app.settings.rostersRightOpen);
    // Only the arrangement is reset: widths, open panels, scale and compact mode. Theme, base map
    // and stop names are the user's preferences and survive.
    EXPECT_EQ(f.app.settings.theme, "light");
    EXPECT_EQ(f.app.settings.basemapId, "esri");
    // All those changes together ask for a single write.
    EXPECT_EQ(f.saved(), 1);
    EXPECT_FALSE(f.app.settings.sidebarCollapsed || f.app.sidebar_collapsed || f.app.settings.compactMode);
    EXPECT_FALSE(f.app.focus_mode || f.app.palette_open);
    EXPECT_TRUE(f.app.shortcut_help_open);  // the help stays open
    EXPECT_TRUE(f.app.settings.showAllStopNames);
    ASSERT_EQ(f.app.toasts.size(), 1u);
    EXPECT_EQ(f.app.toasts[0].text, "Disposition et largeurs des panneaux réinitialisées");
    EXPECT_EQ(f.app.toasts[0].kind, ToastKind::Info);
}

TEST(LayoutUpdate, ThemeAndBaseMap) {
    struct Case {
        bool light_before;
        Basemap map;
        std::string theme;
        std::string basemap_id;
    };
    // The plain map follows the theme: the dark one becomes "osm" when switching to light, and the
    // reverse. Esri has no counterpart here and stays, and a map that already suits the new theme
    // is left alone.
    const Case cases[] = {
        {false, Basemap::OsmDark, "light", "osm"},
        {true, Basemap::Osm, "dark", "osm-dark"},
        {false, Basemap::Esri, "light", "esri"},
        {false, Basemap::Osm, "light", "osm"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.app.light_theme = c.light_before;
        f.app.basemap = c.map;
        // Set by hand because the map is held twice, as an enum in App and as text in the
        // settings; the two must agree before the toggle.
        f.app.settings.basemapId = c.map == Basemap::Esri ? "esri" : c.map == Basemap::Osm ? "osm" : "osm-dark";
        (void)f.run(ToggleTheme{});
        EXPECT_EQ(f.app.settings.theme, c.theme);
        EXPECT_EQ(f.app.settings.basemapId, c.basemap_id);
        EXPECT_EQ(f.saved(), 1);
    }
}

TEST(LayoutUpdate, FocusAndHelpClosePalette) {
    Fixture f;
    f.app.palette_open = true;
    (void)f.run(ToggleFocusMode{});
    EXPECT_TRUE(f.app.focus_mode);
    EXPECT_FALSE(f.app.palette_open);
    f.app.palette_open = true;
    (void)f.run(ToggleShortcutHelp{});
    EXPECT_TRUE(f.app.shortcut_help_open);
    EXPECT_FALSE(f.app.palette_open);
}

TEST(ShellNavigation, History) {
    Fixture f;
    f.app.enter_screen(Screen::Staff);
    // Starting from Staff, each step goes to the other screen, so 21 visits would be recorded. The
    // history stops at 20, and the last step, i = 20, ends on Fleet.
    for (int i = 0; i < 21; ++i) (void)f.nav(Navigate{i % 2 == 0 ? Screen::Fleet : Screen::Staff});
    ASSERT_EQ(f.app.screen_history.size(), 20u);
    EXPECT_EQ(f.app.screen, Screen::Fleet);

    Fixture same;
    same.app.enter_screen(Screen::Staff);
    same.app.palette_open = true;
    // Going to the current screen acts as a refresh: a task is returned, but no history entry is
    // made, so going back does not lead to the same screen.
    EXPECT_FALSE(same.nav(Navigate{Screen::Staff}).is_none());
    EXPECT_TRUE(same.app.screen_history.empty());
    EXPECT_FALSE(same.app.palette_open);

    Fixture back;
    // With no history, going back is handled but does nothing.
    EXPECT_TRUE(back.nav(NavigateBack{}).is_none());
    back.app.enter_screen(Screen::Staff);
    (void)back.nav(Navigate{Screen::Fleet});
    EXPECT_FALSE(back.nav(NavigateBack{}).is_none());
    EXPECT_EQ(back.app.screen, Screen::Staff);
    // Going back takes the entry out and does not record Fleet, otherwise two calls would swing
    // between the same two screens.
    EXPECT_TRUE(back.app.screen_history.empty());
}

TEST(ShellNavigation, PaletteToastsDaysMonths) {
    Fixture f;
    // Text left over from an earlier search must be gone when the palette opens.
    f.app.palette_query = "old";
    (void)f.nav(OpenCommandPalette{});
    EXPECT_TRUE(f.app.palette_open);
    EXPECT_TRUE(f.app.palette_query.empty());
    Fixture no_session;
    no_session.app.api.reset();
    (void)no_session.nav(OpenCommandPalette{});
    EXPECT_FALSE(no_session.app.palette_open);

    // The third value is the id used for dismissal. Id 7 belongs to no toast and removes nothing;
    // id 1 removes the first and leaves the second.
    f.app.toasts = {{"a", {}, 1, ToastKind::Info}, {"b", {}, 2, ToastKind::Error}};
    (void)f.nav(DismissToast{7});
    EXPECT_EQ(f.app.toasts.size(), 2u);
    (void)f.nav(DismissToast{1});
    ASSERT_EQ(f.app.toasts.size(), 1u);
    EXPECT_EQ(f.app.toasts[0].id, 2u);

    (void)f.nav(NextDay{});
    EXPECT_EQ(f.app.selected_date, (Date{2026, 3, 6}));
    (void)f.nav(PreviousDay{});
    EXPECT_EQ(f.app.selected_date, (Date{2026, 3, 5}));
    Fixture edge;  // the last representable day stays, and the screen still reloads
    edge.app.enter_screen(Screen::Staff);
    edge.app.enter_day(Date{9999, 12, 31});
    EXPECT_FALSE(edge.nav(NextDay{}).is_none());
    EXPECT_EQ(edge.app.selected_date, (Date{9999, 12, 31}));
    (void)f.nav(Today{});
    EXPECT_EQ(f.app.selected_date, (Date{2026, 3, 5}));

    // Puts the period on January 2026 in two steps, so that the next two messages cross the year's
    // end in both directions: to December 2025 and back.
    f.app.enter_month(2026, f.app.period_month);
    f.app.enter_month(f.app.period_year, 1);
    (void)f.nav(PreviousMonth{});
    EXPECT_EQ(f.app.period_year, 2025);
    EXPECT_EQ(f.app.period_month, 12u);
    (void)f.nav(NextMonth{});
    EXPECT_EQ(f.app.period_year, 2026);
    EXPECT_EQ(f.app.period_month, 1u);

    // The step is called directly because `nav` expects a handled message. A key press does not
    // belong here and must come back as an empty optional.
    Message key = KeyPressed{};
    EXPECT_FALSE(update_shell_navigation(f.app, key).has_value());
}

/// The network the session's client now sends, empty when none.
std::string network_header(const App& app) {
    // Authorizing an empty request shows which headers the client would add, without sending
    // anything.
    const api::Request r = app.api->authorize(api::Request{});
    const api::Header* h = r.find_header("X-Melvora-Network");
    return h ? h->value : std::string();
}

NetworkSummaryDto summary(int n, bool variant, int lines, int stops, std::optional<int> reference = {}) {
    NetworkSummaryDto s;
    s.id = uuid_n(n);
    s.name = "N" + std::to_string(n);
    s.isVariant = variant;
    s.lineCount = lines;
    s.stopCount = stops;
    // Without a reference number `referenceId` is left unset, which is how a draft with no origin
    // is represented.
    if (reference) s.referenceId = uuid_n(*reference);
    return s;
}

TEST(ShellNavigation, NetworkSelection) {
    Fixture f;
    // Network 1 is in production, 2 is a draft made from 1, and 3 is a draft without a reference.
    f.app.networks = {summary(1, false, 3, 10), summary(2, true, 3, 10, 1), summary(3, true, 0, 0)};
    f.app.enter_screen(Screen::Graph);
    f.app.enter(Scope::Network, uuid_n(1));
    EXPECT_TRUE(f.nav(OpenReferenceNetwork{}).is_none());  // not a draft
    EXPECT_EQ(f.saved(), 0);

    // These hold data of the old network and are filled in so that the pick can be seen to clear
    // them; otherwise the graph and map would show lines of a network no longer selected.
    f.app.enter(Scope::GraphLine, uuid_n(40));
    f.app.line_graph = TimeDistanceGraphDto{};
    f.app.network_map = NetworkMapDto{};
    EXPECT_FALSE(f.nav(NetworkPicked{{"N2", uuid_n(2)}}).is_none());
    EXPECT_EQ(f.app.selected_network, uuid_n(2));
    EXPECT_EQ(network_header(f.app), "00000000-0000-0000-0000-000000000002");
    EXPECT_FALSE(f.app.graph_line || f.app.line_graph || f.app.network_map);
    // The choice is stored per server and user, so another account on this machine does not
    // inherit it.
    EXPECT_EQ(f.app.settings.lastNetworks.at(remembered_network_key(f.app.server_url.get(), "marie")), uuid_n(2));
    EXPECT_EQ(f.saved(), 1);

    (void)f.nav(OpenReferenceNetwork{});
    EXPECT_EQ(f.app.selected_network, uuid_n(1));

    f.app.enter(Scope::Network, uuid_n(3));  // a draft without reference
    EXPECT_TRUE(f.nav(OpenReferenceNetwork{}).is_none());
    EXPECT_EQ(f.app.selected_network, uuid_n(3));
    // The selected id is missing from the list, so there is no entry to read a reference from, and
    // the message is handled without effect.
    f.app.enter(Scope::Network, uuid_n(9));  // not listed
    EXPECT_TRUE(f.nav(OpenReferenceNetwork{}).is_none());
    f.app.enter(Scope::Network, std::nullopt);
    EXPECT_TRUE(f.nav(OpenReferenceNetwork{}).is_none());
    EXPECT_FALSE(f.app.selected_network);
}

TEST(ShellNavigation, NetworksLoadedFailure) {
    Fixture f;
    f.app.networks = {summary(1, false, 1, 1)};
    f.app.enter_screen(Screen::NetworkMap);
    // A failed load must leave the known list as it was and select nothing, even though one
    // network is available; the user gets an error toast and no settings are written.
    const Task t = update_networks_loaded(
        f.app, NetworksLoaded{failure(api::ApiError::of(api::ApiError::Server, "Serveur indisponible"))});
    EXPECT_TRUE(t.is_none());
    EXPECT_EQ(f.app.networks.size(), 1u);
    EXPECT_FALSE(f.app.selected_network);
    ASSERT_EQ(f.app.toasts.size(), 1u);
    EXPECT_EQ(f.app.toasts[0].kind, ToastKind::Error);
    EXPECT_EQ(f.saved(), 0);
}

TEST(ShellNavigation, NetworksLoadedChoice) {
    struct Case {
        std::vector<NetworkSummaryDto> list;
        // `selected` is active before the load and `remembered` comes from the settings; `chosen`
        // and `reload` are the expected outcome.
        std::optional<int> selected;
        std::optional<int> remembered;
        Screen screen;
        int chosen;
        bool reload;
    };
    // A current selection wins, then the remembered network if it is listed, then the first
    // production network with lines or stops. An empty production network loses to a draft with
    // content (third row), and if all are empty the first one is taken. ControlStation asks for no
    // reload although a network was chosen.
    const Case cases[] = {
        // Remembered one missing, first entry a draft with lines: the first production network with content.
        {{summary(1, true, 3, 0), summary(2, false, 0, 0), summary(3, false, 0, 4)}, {}, 9, Screen::Graph, 3, true},
        {{summary(1, false, 0, 0), summary(2, false, 0, 0)}, {}, {}, Screen::Graph, 1, true},
        {{summary(1, false, 0, 0), summary(2, true, 1, 0)}, {}, {}, Screen::Graph, 2, true},
        {{summary(1, false, 2, 2), summary(2, false, 2, 2)}, {}, 2, Screen::NetworkMap, 2, true},
        {{summary(1, false, 2, 2), summary(2, false, 2, 2)}, 2, {}, Screen::NetworkMap, 2, false},
        {{summary(1, false, 2, 2)}, {}, {}, Screen::ControlStation, 1, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.app.enter_screen(c.screen);
        if (c.selected) f.app.enter(Scope::Network, uuid_n(*c.selected));
        const std::string key = remembered_network_key(f.app.server_url.get(), "marie");
        if (c.remembered) f.app.settings.lastNetworks[key] = uuid_n(*c.remembered);
        const Task t = update_networks_loaded(f.app, NetworksLoaded{c.list});
        EXPECT_EQ(f.app.selected_network, uuid_n(c.chosen)) << c.chosen;
        EXPECT_EQ(!t.is_none(), c.reload) << c.chosen;
        // A selection that is kept is not a new choice, so there is nothing to save.
        EXPECT_EQ(f.saved(), c.selected ? 0 : 1);
        // Entering the scope, as the test does for `selected`, does not touch the client; the
        // header appears only when the step chooses a network itself.
        EXPECT_EQ(network_header(f.app), c.selected ? "" : uuid_n(c.chosen).to_string());
        if (!c.selected) {
            EXPECT_EQ(f.app.settings.lastNetworks.at(key), uuid_n(c.chosen));
        }
    }
    // An empty list gives nothing to choose from, so the selection stays, even though network 5 is
    // not listed.
    Fixture empty;
    empty.app.enter(Scope::Network, uuid_n(5));
    EXPECT_TRUE(update_networks_loaded(empty.app, NetworksLoaded{std::vector<NetworkSummaryDto>{}}).is_none());
    EXPECT_EQ(empty.app.selected_network, uuid_n(5));
}

}  // namespace
}  // namespace melvora::app
