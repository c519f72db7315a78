// End to end: the built program under a display (Xvfb in CI) against the demo server, which holds
// chosen replies on request. A double click on "+ Voiture" while the creation is held sends one
// creation and creates one block; a reload of the control station held for one day (whose key
// figures another user made differ from the next day's), then a move to the next day, then the old
// day's reply released last, leaves the next day's key figures as they were; so does the map held
// for one network while another is chosen: the other network's map stays as drawn. In the dark
// and the light theme, with screenshots under screens/replies-*.png.
//
// Where to click comes from a headless App on a second demo server (same data): it is sent the
// messages the same clicks give in its view, so it follows the program step by step.
//
// A field typed and not saved survives the reload another user's change brings through the live
// feed; the untouched fields take that change and the save sends both: a customer's form, a stop's
// form on the map, a service's panel on the day plan (screens/live-*.png, live-map-*.png,
// live-day-*.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/message/appearance.hpp"
#include "app/message/blocks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/message/records.hpp"
#include "api/calls.hpp"
#include "api/endpoints/operations.hpp"
#include "app/tasks/day_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "bodies/network_bodies.hpp"
#include "json/codec.hpp"
#include "json/value.hpp"
#include "records/commerce.hpp"
#include "records/network.hpp"
#include "util/dates.hpp"
#include "window_session.hpp"

namespace melvora::app {
namespace {

using test::button_starting;
using test::centre;
using test::wait_until;
using ui::testing::Found;
using ui::testing::ViewTester;

std::size_t count_of(const std::vector<std::string>& list, std::string_view prefix) {
    return static_cast<std::size_t>(
        std::count_if(list.begin(), list.end(), [&](const std::string& s) { return s.starts_with(prefix); }));
}

// Opens the network picker (a click opens it and takes the focus, a second closes it) and moves
// its choice with the key.
::testing::AssertionResult pick_network(test::WindowSession& s, const char* keysym, ui::Key key) {
    ViewTester page = s.page();
    std::optional<Found> picker;
    for (const Found& f : page.find_all("pick_list"))
        if (f.text.find("Réseau Brenne Bus") != std::string::npos) picker = f;
    if (!picker) return ::testing::AssertionFailure() << "no network picker";
    for (int i = 0; i < 2; ++i)
        if (auto r = s.click_both(page, centre(picker->bounds)); !r) return r;
    const auto moved = page.press_key(key);
    if (auto r = s.key(keysym); !r) return r;
    for (const Message& m : ViewTester::of<Message>(moved)) s.mirror().send(m);
    return ::testing::AssertionSuccess();
}

/// Another user of the demo server, changing records through the API.
class Writer {
public:
    explicit Writer(const std::string& url) : client_(test::signed_in_client(url, "demo")) {}
    [[nodiscard]] bool signed_in() const { return client_ != nullptr; }
    template <class B>
    [[nodiscard]] bool put(const std::string& path, const B& body) const {
        return static_cast<bool>(api::send_json_no_content(*client_, "PUT", path, body));
    }

private:
    std::shared_ptr<api::ApiClient> client_;
};

TEST(RepliesWindow, ADoubleClickCreatesOneRecordAndALateReplyOfAnotherDayShowsNothing) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("replies");
    ASSERT_NO_FATAL_FAILURE(s.start());
    demo::DemoServer& server = s.server();
    auto held = [&](std::size_t n) {
        return wait_until("held replies: " + std::to_string(n), [&] { return server.held() == n; },
                          [&] { return std::to_string(server.held()) + " held"; });
    };
    // Another user cancels a service of the first day: its key figures are not the next day's.
    {
        const Writer other(server.url());
        ASSERT_TRUE(other.signed_in());
        ASSERT_TRUE(s.app().day_plan);
        const auto& plan = s.app().day_plan->circulations;
        const auto c = std::find_if(plan.begin(), plan.end(), [](const CirculationDto& x) { return !x.cancelled; });
        ASSERT_NE(c, plan.end()) << "the demo day has no service";
        SegmentOverrideInput cancel = override_of(*c);
        cancel.cancelled = true;
        // The control station shows it once it is opened again below.
        ASSERT_TRUE(other.put("api/planning/" + s.app().selected_date->to_string() + "/segments/" + c->segmentId.to_string(), cancel));
    }

    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        // A double click on "+ Voiture" while the creation is held.
        ASSERT_TRUE(s.navigate(Screen::VehicleBlocks));
        ASSERT_TRUE(s.app().selected_network);
        ASSERT_TRUE(s.app().block_board) << "the demo has no block board";
        const std::string blocks = "/api/networks/" + s.app().selected_network->to_string() + "/vehicle-blocks";
        const auto plus = button_starting(s.page(), "+ Voiture");
        ASSERT_TRUE(plus) << "no + Voiture";
        ASSERT_TRUE(s.settle());
        const std::size_t created = count_of(server.accepted_changes(), "POST " + blocks);
        server.hold(blocks);
        const ui::Point at = centre(plus->bounds);
        EXPECT_TRUE(x11::click(s.window_id(), static_cast<int>(at.x), static_cast<int>(at.y)));
        EXPECT_TRUE(x11::click(s.window_id(), static_cast<int>(at.x), static_cast<int>(at.y)));
        ASSERT_TRUE(wait_until("the creation sent", [&] { return server.held() >= 1; }));
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(server.held(), 1u) << "the second click sent a second creation";
        s.shot(std::string("create-waiting-") + theme);
        server.release();
        ASSERT_TRUE(wait_until("one block created",
                               [&] { return count_of(server.accepted_changes(), "POST " + blocks) > created; }));
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(count_of(server.accepted_changes(), "POST " + blocks), created + 1) << "one block, not two";
        s.mirror().send(CreateVehicleBlock{});

        // The control station's reload held for its day; the next day chosen; the old reply last.
        ASSERT_TRUE(s.navigate(Screen::ControlStation));
        ASSERT_TRUE(s.close_toasts());
        const std::optional<x11::Image> first_day = s.shot_image(std::string("first-day-") + theme);
        ASSERT_TRUE(first_day);
        const Date day = s.app().selected_date;
        const Date next = add_days(day, 1).value();
        const std::string old_plan = "/api/planning/" + day.to_string();
        const std::string new_plan = "/api/planning/" + next.to_string();
        server.hold(old_plan);
        server.hold(new_plan);
        ASSERT_TRUE(s.key("F5"));
        ASSERT_TRUE(wait_until("the reload of the day", [&] { return server.held() >= 1; }));
        ASSERT_TRUE(s.key("ctrl+Right", NextDay{}));
        ASSERT_TRUE(wait_until("the load of the next day", [&] { return server.held() >= 2; }));
        const std::size_t both = server.held();
        server.release(new_plan);
        ASSERT_TRUE(wait_until("the next day's plan released", [&] { return server.held() < both; }));
        ASSERT_TRUE(s.wait_for_answers());
        // The key figures as the next day shows them, then the first day's late reply: they stay.
        const std::optional<Found> figures = s.page().find_text("Circulations actives");
        ASSERT_TRUE(figures) << "no key figures";
        const ui::Rect band{figures->bounds.x - 16, figures->bounds.y - 30, s.size().width - figures->bounds.x, 110};
        ASSERT_TRUE(s.close_toasts());
        const std::optional<x11::Image> next_day = s.shot_image(std::string("next-day-") + theme);
        ASSERT_TRUE(next_day);
        ASSERT_FALSE(test::same_pixels(*first_day, *next_day, band)) << "the two days' key figures look alike";
        server.release(old_plan);
        ASSERT_TRUE(held(0));
        ASSERT_TRUE(s.wait_for_answers());
        ASSERT_EQ(s.app().selected_date, next);
        const std::optional<x11::Image> after_late = s.shot_image(std::string("next-day-after-late-reply-") + theme);
        ASSERT_TRUE(after_late);
        EXPECT_TRUE(test::same_pixels(*next_day, *after_late, band)) << "the first day's late plan reached the key figures";
        // Back to the first day for the next round.
        ASSERT_TRUE(s.key("ctrl+Left", PreviousDay{}));

        // The map's reload held for one network, another network chosen, the old map released last.
        ASSERT_TRUE(s.navigate(Screen::NetworkMap));
        ASSERT_TRUE(s.app().network_map);
        const std::optional<x11::Image> first_network = s.shot_image(std::string("first-network-") + theme);
        ASSERT_TRUE(first_network);
        const Uuid first = *s.app().selected_network;
        const std::string old_map = "/api/networks/" + first.to_string() + "/map";
        server.hold(old_map);
        ASSERT_TRUE(s.key("F5"));
        ASSERT_TRUE(wait_until("the reload of the map", [&] { return server.held() >= 1; }));
        const std::size_t before_pick = s.requests();
        ASSERT_TRUE(pick_network(s, "Down", ui::Key::Down));
        ASSERT_TRUE(s.app().selected_network);
        ASSERT_NE(*s.app().selected_network, first) << "the picker chose no other network";
        const std::string new_map = "/api/networks/" + s.app().selected_network->to_string() + "/map";
        ASSERT_TRUE(s.wait_for_requests(
            "the map of the other network",
            [&](const std::vector<std::string>& seen) { return test::contains_prefix(seen, "GET " + new_map); }, before_pick));
        ASSERT_TRUE(s.wait_for_answers());
        // The other network's map, then the first network's late reply: the map stays.
        const auto map = test::largest_canvas(s.page());
        ASSERT_TRUE(map) << "no map";
        ASSERT_TRUE(s.close_toasts());
        const std::optional<x11::Image> other_network = s.shot_image(std::string("other-network-") + theme);
        ASSERT_TRUE(other_network);
        ASSERT_FALSE(test::same_pixels(*first_network, *other_network, map->bounds)) << "the two networks' maps look alike";
        server.release(old_map);
        ASSERT_TRUE(held(0));
        ASSERT_TRUE(s.wait_for_answers());
        const std::optional<x11::Image> after_old_map = s.shot_image(std::string("other-network-after-late-reply-") + theme);
        ASSERT_TRUE(after_old_map);
        EXPECT_TRUE(test::same_pixels(*other_network, *after_old_map, map->bounds))
            << "the first network's late map reached the map";
        // Back to the first network for the next round.
        ASSERT_TRUE(pick_network(s, "Up", ui::Key::Up));
        ASSERT_EQ(s.app().selected_network, first);

        if (std::string_view(theme) == "dark") {
            ASSERT_TRUE(s.toggle_theme());
            ASSERT_TRUE(s.app().light_theme);
        }
    }

    s.expect_clean("the held replies");
    EXPECT_EQ(server.unknown_route_count(), 0u);
}

/// The texts of the error toasts the program showed so far, in order.
std::vector<std::string> error_toasts(test::WindowSession& s) { return test::error_toasts_in(s.program().output()); }

// An account created under a login already taken, its refusal held while the user opens another
// account: the refusal still shows, once, and the account opened since stays open.
TEST(RepliesWindow, ASaveRefusedAfterAnotherRecordIsChosenShowsItsError) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const std::string kRefused = "Compte \u00AB demo \u00BB : Cet identifiant existe déjà";
    test::WindowSession s("refused");
    ASSERT_NO_FATAL_FAILURE(s.start());
    demo::DemoServer& server = s.server();
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        ASSERT_TRUE(s.navigate(Screen::Settings));
        ASSERT_TRUE(s.press("Comptes"));
        ASSERT_TRUE(s.settle());
        ASSERT_TRUE(s.press("Nouveau compte"));
        ASSERT_TRUE(s.type("c.durand", "demo"));
        ASSERT_TRUE(s.type("Camille Durand", std::string("Doublon ") + theme));
        ASSERT_TRUE(s.type("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022", "provisoire-1"));
        ASSERT_TRUE(s.close_toasts());
        const std::size_t before = error_toasts(s).size();
        server.hold("/api/users");
        ASSERT_TRUE(s.press("Enregistrer le compte"));
        ASSERT_TRUE(wait_until("the creation sent", [&] { return server.held() >= 1; }));
        ASSERT_TRUE(s.press("text", "Consultation (lecture seule)"));
        ASSERT_TRUE(s.settle());
        server.release();
        ASSERT_TRUE(wait_until("the refusal shown", [&] { return error_toasts(s).size() > before; },
                               [&] { return test::tail(error_toasts(s)); }));
        ASSERT_TRUE(s.wait_for_answers());
        ASSERT_TRUE(s.settle());
        s.shot(std::string("refused-after-another-") + theme);
        const std::vector<std::string> shown = error_toasts(s);
        ASSERT_EQ(shown.size(), before + 1) << test::tail(shown);
        EXPECT_EQ(shown.back(), kRefused) << "the refusal names the account it refused";
        EXPECT_TRUE(s.page().find_text("Modifier le compte utilisateur")) << "the account opened since was closed";
        if (std::string_view(theme) == "dark") {
            ASSERT_TRUE(s.toggle_theme());
            ASSERT_TRUE(s.app().light_theme);
        }
    }
    // Nothing else went wrong: the two refusals are the only error toasts.
    EXPECT_EQ(error_toasts(s), std::vector<std::string>(2, kRefused));
}

/// Waits for `reload` after the first `from` requests: with nothing pressed since, the live feed's
/// report of the change brought it (the poll waiting when the change came answers at once, so the
/// poll may be older than `from`).
::testing::AssertionResult wait_for_live_reload(test::WindowSession& s, const std::string& reload, std::size_t from) {
    return s.wait_for_request(reload, from);
}

std::optional<Customer> customer_coded(const test::Checker& checker, const std::string& code) {
    for (Customer& c : checker.list<Customer>("api/customers"))
        if (c.code == code) return std::move(c);
    return std::nullopt;
}

TEST(RepliesWindow, AFieldTypedOnARecordSurvivesTheReloadOfAnotherUsersChange) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("live");
    ASSERT_NO_FATAL_FAILURE(s.start());
    const test::Checker checker(s.server().url());
    const Writer other(s.server().url());
    ASSERT_TRUE(other.signed_in());
    auto count = [](const std::vector<std::string>& seen, std::string_view prefix) {
        return std::count_if(seen.begin(), seen.end(), [&](const std::string& r) { return r.starts_with(prefix); });
    };

    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        const std::string code = std::string("LIVE-") + theme;
        ASSERT_TRUE(s.navigate(Screen::Customers));
        ASSERT_TRUE(s.press("Nouveau client"));
        ASSERT_TRUE(s.type("CLI-01", code));
        ASSERT_TRUE(s.type("Région / Lycée / Entreprise", std::string("Autocars live ") + theme));
        std::size_t changes = s.changes();
        ASSERT_TRUE(s.press("Enregistrer le client"));
        ASSERT_TRUE(s.wait_for_change("POST /api/customers", changes));
        // Two live polls since: the reload the program's own save brought is behind it.
        std::size_t from = s.requests();
        ASSERT_TRUE(s.wait_for_requests(
            "two live polls", [&](const std::vector<std::string>& seen) { return count(seen, "GET /api/live") >= 2; }, from));
        ASSERT_TRUE(s.settle());

        // Half typed: the city, not saved. Meanwhile another user sets the phone.
        ASSERT_TRUE(s.type("Lyon", "Vierzon"));
        std::optional<Customer> created = customer_coded(checker, code);
        ASSERT_TRUE(created) << "the customer was not created";
        Customer changed = *created;
        changed.phone = "02 48 00 00 00";
        from = s.requests();
        // The program must hold the live baseline, or the change is taken for part of it.
        ASSERT_TRUE(s.wait_for_live_baseline());
        ASSERT_TRUE(other.put("api/customers/" + created->id.to_string(), changed));
        // The live feed reports the change and the program reloads the customers.
        ASSERT_TRUE(wait_for_live_reload(s, "GET /api/customers", from));
        ASSERT_TRUE(s.settle());
        s.shot(std::string("typed-after-reload-") + theme);

        changes = s.changes();
        ASSERT_TRUE(s.press("Enregistrer le client"));
        ASSERT_TRUE(s.wait_for_change("PUT /api/customers/" + created->id.to_string(), changes));
        const std::optional<Customer> saved = customer_coded(checker, code);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->city, std::optional<std::string>("Vierzon")) << "the reload wiped the typed city";
        EXPECT_EQ(saved->phone, std::optional<std::string>("02 48 00 00 00")) << "the other user's phone was saved over";
        ASSERT_TRUE(s.settle());
        s.shot(std::string("saved-") + theme);

        if (std::string_view(theme) == "dark") {
            ASSERT_TRUE(s.toggle_theme());
            ASSERT_TRUE(s.app().light_theme);
        }
    }
    s.expect_clean("the live reloads");
    EXPECT_EQ(s.server().unknown_route_count(), 0u);
}

/// The entries of the map's stop list (the buttons that centre the map on a stop and open its form).
std::vector<std::pair<Uuid, ui::Point>> stop_entries(const test::WindowSession& s) {
    std::vector<std::pair<Uuid, ui::Point>> out;
    ViewTester t = s.page();
    for (const Found& b : t.find_all("button")) {
        const ui::Point at = centre(b.bounds);
        for (const Message& m : ViewTester::of<Message>(t.click(at)))
            if (const auto* focus = m.get_if<FocusStop>()) out.emplace_back(focus->id, at);
    }
    return out;
}

std::optional<MapStopDto> stop_on_server(const test::Checker& checker, const Uuid& network, const Uuid& stop) {
    const auto map = checker.get<NetworkMapDto>("api/networks/" + network.to_string() + "/map");
    if (map)
        for (const MapStopDto& st : map->stops)
            if (st.id == stop) return st;
    return std::nullopt;
}

TEST(RepliesWindow, AFieldTypedInAStopFormSurvivesTheReloadOfAnotherUsersChange) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("live-map");
    ASSERT_NO_FATAL_FAILURE(s.start());
    const test::Checker checker(s.server().url());
    const Writer other(s.server().url());
    ASSERT_TRUE(other.signed_in());
    constexpr const char* kReference = "FR:StopPoint…";

    std::size_t round = 0;
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        ASSERT_TRUE(s.navigate(Screen::NetworkMap));
        ASSERT_TRUE(s.app().selected_network);
        const Uuid network = *s.app().selected_network;
        ASSERT_TRUE(s.press("Arrêts"));
        // A stop of the list, another one each round: its form opens beside the map.
        const auto entries = stop_entries(s);
        ASSERT_GT(entries.size(), round) << "the stop list shows too few stops";
        const Uuid stop = entries[round].first;
        ASSERT_TRUE(s.click_both(entries[round].second));
        ASSERT_TRUE(s.app().stop_form && s.app().stop_form->id == stop) << "the stop's form did not open";
        ASSERT_TRUE(s.wait_for_answers());

        // Half typed: the external reference, not saved.
        ViewTester form = s.page();
        const std::optional<ui::Rect> panel = test::scroll_area_around(form, kReference);
        ASSERT_TRUE(panel) << "no stop form";
        const std::string typed = std::string("FR:LIVE:") + theme;
        ASSERT_TRUE(s.type(form, kReference, typed));

        // Meanwhile another user renames the stop; the live feed reports it and the map reloads.
        const std::optional<MapStopDto> loaded = stop_on_server(checker, network, stop);
        ASSERT_TRUE(loaded);
        auto renamed = json::decode<StopInput>(json::encode(*loaded));
        ASSERT_TRUE(renamed);
        const std::string new_name = loaded->name + " - renomme " + theme;
        renamed->name = new_name;
        std::size_t from = s.requests();
        // The program must hold the live baseline, or the change is taken for part of it.
        ASSERT_TRUE(s.wait_for_live_baseline());
        ASSERT_TRUE(other.put("api/stops/" + stop.to_string(), *renamed));
        ASSERT_TRUE(wait_for_live_reload(s, "GET /api/networks/" + network.to_string() + "/map", from));
        ASSERT_TRUE(s.wait_for_answers());
        s.shot(std::string("typed-after-reload-") + theme);

        // The save keeps both: the typed reference and the other user's name.
        const std::size_t changes = s.changes();
        ASSERT_TRUE(s.press(form, "Enregistrer", panel));
        ASSERT_TRUE(s.wait_for_change("PUT /api/stops/" + stop.to_string(), changes));
        const std::optional<MapStopDto> saved = stop_on_server(checker, network, stop);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->referenceName, std::optional<std::string>(typed)) << "the reload wiped the typed reference";
        EXPECT_EQ(saved->name, new_name) << "the other user's name was saved over";
        ASSERT_TRUE(s.wait_for_answers());
        s.shot(std::string("saved-") + theme);

        if (std::string_view(theme) == "dark") {
            ASSERT_TRUE(s.toggle_theme());
            ASSERT_TRUE(s.app().light_theme);
        }
        ++round;
    }
    s.expect_clean("the live reloads of the map");
    EXPECT_EQ(s.server().unknown_route_count(), 0u);
}

/// A service of the board with a driver, no notes and a bar to grab, that is not in `skip`: its id
/// and where to click it in the window.
std::optional<std::pair<Uuid, ui::Point>> plain_service(const App& app, ui::Rect canvas, const std::vector<Uuid>& skip) {
    if (!app.day_plan) return std::nullopt;
    const test::DayBoard board = test::day_board(app, canvas, app.planning_board_mode);
    for (const CirculationDto& c : app.day_plan->circulations) {
        if (!c.driverId || c.cancelled || (c.notes && !c.notes->empty())) continue;
        if (std::find(skip.begin(), skip.end(), c.segmentId) != skip.end()) continue;
        const auto k = views::row_index_of_id(app.planning_board_mode, c, board.lanes);
        if (!k) continue;
        if (const std::optional<ui::Point> at = board.grab(c, *k)) return std::pair{c.segmentId, *at};
    }
    return std::nullopt;
}

const CirculationDto* planned_service(const std::optional<DayPlanDto>& plan, const Uuid& id) {
    return plan ? find_circulation(*plan, id) : nullptr;
}

TEST(RepliesWindow, NotesTypedInAServicePanelSurviveTheReloadOfAnotherUsersChange) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("live-day");
    ASSERT_NO_FATAL_FAILURE(s.start());
    const test::Checker checker(s.server().url());
    const Writer other(s.server().url());
    ASSERT_TRUE(other.signed_in());
    constexpr const char* kNotes = "Consigne d'exploitation pour ce jour…";

    std::vector<Uuid> done;
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        ASSERT_TRUE(s.navigate(Screen::DayPlanning));
        ASSERT_TRUE(s.app().day_plan) << "the demo has no day plan";
        const std::string plan_path = "api/planning/" + s.app().selected_date->to_string();
        // A service clicked on the board: its panel opens beside it.
        const auto board = test::largest_canvas(s.page());
        ASSERT_TRUE(board) << "no board";
        const auto service = plain_service(s.app(), board->bounds, done);
        ASSERT_TRUE(service) << "no service with a driver and no notes on the visible board";
        const Uuid id = service->first;
        done.push_back(id);
        ASSERT_TRUE(s.click_both(service->second));
        ASSERT_EQ(s.app().planning_item, std::optional<Uuid>(id)) << "the click selected no service";
        ASSERT_TRUE(s.wait_for_answers());

        // Half typed: the notes, at the end of the panel, not saved.
        ViewTester panel_view = s.page();
        const std::optional<ui::Rect> panel = test::scroll_area_around(panel_view, kNotes);
        ASSERT_TRUE(panel) << "no service panel";
        ASSERT_TRUE(s.scroll_to_end(panel_view, kNotes));
        const std::string typed = std::string("Quai 3 live ") + theme;
        ASSERT_TRUE(s.type(panel_view, kNotes, typed));

        // Meanwhile another user gives the service another driver.
        const std::optional<DayPlanDto> before = checker.get<DayPlanDto>(plan_path);
        const CirculationDto* c = planned_service(before, id);
        ASSERT_TRUE(c) << "the service is not on the server";
        std::optional<Uuid> driver;
        for (const PlanResourceDto& d : before->drivers)
            if (d.id != c->driverId && !d.unavailable) driver = d.id;
        ASSERT_TRUE(driver) << "no other driver";
        SegmentOverrideInput change = override_of(*c);
        change.driverId = driver;
        std::size_t from = s.requests();
        // The program must hold the live baseline, or the change is taken for part of it.
        ASSERT_TRUE(s.wait_for_live_baseline());
        ASSERT_TRUE(other.put(plan_path + "/segments/" + id.to_string(), change));
        ASSERT_TRUE(wait_for_live_reload(s, "GET /" + plan_path, from));
        ASSERT_TRUE(s.wait_for_answers());
        s.shot(std::string("typed-after-reload-") + theme);

        // "Enregistrer" of the panel keeps both: the typed notes and the other user's driver.
        const std::size_t changes = s.changes();
        ASSERT_TRUE(s.press(panel_view, "Enregistrer", panel));
        ASSERT_TRUE(s.wait_for_change("PUT /" + plan_path + "/segments/" + id.to_string(), changes));
        const std::optional<DayPlanDto> after = checker.get<DayPlanDto>(plan_path);
        const CirculationDto* saved = planned_service(after, id);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->notes, std::optional<std::string>(typed)) << "the reload wiped the typed notes";
        EXPECT_EQ(saved->driverId, driver) << "the other user's driver was saved over";
        ASSERT_TRUE(s.wait_for_answers());
        s.shot(std::string("saved-") + theme);

        if (std::string_view(theme) == "dark") {
            ASSERT_TRUE(s.toggle_theme());
            ASSERT_TRUE(s.app().light_theme);
        }
    }
    s.expect_clean("the live reloads of the day plan");
    EXPECT_EQ(s.server().unknown_route_count(), 0u);
}

}  // namespace
}  // namespace melvora::app
