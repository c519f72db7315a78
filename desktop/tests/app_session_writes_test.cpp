// A write held across the end of its session: its reply lands after a logout, the same user logs
// in again, and its button presses and sends one request. The write registry is the only state of
// a write in flight; screen state holds no flag, name or counter of its own for one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/message/groups.hpp"
#include "app/state/day_state.hpp"
#include "app/state/rosters_state.hpp"
#include "app/tasks/task_log.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/common/write_button.hpp"
#include "views/day_planning/day_planning_screen.hpp"
#include "views/rosters/rosters_screen.hpp"

namespace melvora::app {
namespace session_writes {

namespace fs = std::filesystem;
using testing::Reply;
using ui::testing::ViewTester;

Uuid sw_id(int n) { return test::numbered_uuid(n, 0x57); }
const Uuid kSwNet = sw_id(1);

/// Logged in as marie.durand on network 1; the logout answers, and the next login is the same user's.
struct SessionRig : test::Harness {
    SessionRig() {
        server.on("POST", "/api/auth/logout", Reply::empty(204));
        login();
        server.on("GET", "/api/networks",
                  Reply::json(200, R"([{"id":")" + kSwNet.to_string() + R"(","name":"Réseau"}])"));
        app.enter(Scope::Network, kSwNet);
        app.toasts.clear();
    }
    /// Logs out, lets `held` run (its reply lands in the ended session), logs in again.
    void across_logout(Task held) {
        send(Logout{});
        ASSERT_FALSE(app.user);
        drive(std::move(held));
        login();
        ASSERT_TRUE(app.user);
        if (app.selected_network != kSwNet) app.enter(Scope::Network, kSwNet);
    }
};

/// Every request message with a key whose message can be built without a payload of its own.
template <class F, class... Ts>
void each_keyed(const std::variant<Ts...>*, F& f) {
    (
        [&] {
            if constexpr (KeyedRequest<Ts> && std::default_initializable<Ts>) f(Ts{});
        }(),
        ...);
}

template <class F>
void each_keyed_request(F f) {
    each_keyed(static_cast<const AppearanceMessage*>(nullptr), f);
    each_keyed(static_cast<const NavigationMessage*>(nullptr), f);
    each_keyed(static_cast<const SessionMessage*>(nullptr), f);
    each_keyed(static_cast<const DayPlanningMessage*>(nullptr), f);
    each_keyed(static_cast<const MapMessage*>(nullptr), f);
    each_keyed(static_cast<const GraphMessage*>(nullptr), f);
    each_keyed(static_cast<const BlocksMessage*>(nullptr), f);
    each_keyed(static_cast<const DutiesMessage*>(nullptr), f);
    each_keyed(static_cast<const RostersMessage*>(nullptr), f);
    each_keyed(static_cast<const RecordsMessage*>(nullptr), f);
    each_keyed(static_cast<const WorkshopMessage*>(nullptr), f);
    each_keyed(static_cast<const PayrollMessage*>(nullptr), f);
    each_keyed(static_cast<const SettingsMessage*>(nullptr), f);
    each_keyed(static_cast<const ResultsMessage*>(nullptr), f);
}

/// A request's key, and whether its button presses (`views::write_press`) on an application.
struct KeyedButton {
    OpKey op;
    bool (*presses)(const App&);
};

template <class T>
bool presses(const App& app) {
    return views::write_press(app, T{}).has_value();
}

// Every write key: started, held over a logout, released, the same user back: the key is free, so
// the button of its request presses again.
TEST(SessionWrites, EveryWriteKeyHeldAcrossALogoutIsFreeAfterTheLogin) {
    SessionRig h;
    // Only the key and the press are built for each request type; the checks below are one loop.
    std::vector<KeyedButton> buttons;
    each_keyed_request([&](auto request) { buttons.push_back({request.op(), &presses<decltype(request)>}); });
    std::size_t keys = 0;
    auto check = [&](const KeyedButton& b) {
        const OpKey& op = b.op;
        SCOPED_TRACE(op.text());
        ++keys;
        // The registry is keyed by the key's text: a plain write under it holds the request's button.
        Task held = h.app.start_write(WriteJob::of(job("held", [] { return Message{TaskDone{std::string("fait")}}; })),
                                      TouchesNone::of(op.text()));
        ASSERT_TRUE(h.app.writing(op));
        EXPECT_FALSE(b.presses(h.app)) << "the button does not wait";
        h.across_logout(std::move(held));
        EXPECT_FALSE(h.app.writing(op));
        EXPECT_TRUE(b.presses(h.app)) << "the button stays dead";
        EXPECT_TRUE(h.app.toasts.empty() || h.app.toasts.back().text != "fait") << "the ended session's reply spoke";
    };
    for (const KeyedButton& b : buttons) check(b);
    EXPECT_GT(keys, 100u) << "the message scan found too few keyed requests";
}

RosterDto sw_roster(int n, std::string name, std::int32_t weeks) {
    RosterDto r;
    r.id = sw_id(n);
    r.networkId = kSwNet;
    r.name = std::move(name);
    r.weekCount = weeks;
    r.cells.resize(static_cast<std::size_t>(weeks) * 7);
    return r;
}

/// The rig on the rosters screen with rosters 10 and 11 loaded.
void on_rosters(SessionRig& h) {
    const std::vector<RosterDto> served{sw_roster(10, "Urbain", 2), sw_roster(11, "Cars", 1)};
    h.server.on("GET", "/api/rosters", Reply::json(200, json::encode(served)));
    h.server.on("GET", "/api/networks/" + kSwNet.to_string() + "/duty-summaries", Reply::json(200, "[]"));
    h.server.on("GET", "/api/drivers", Reply::json(200, "[]"));
    for (int n : {10, 11}) h.server.on("GET", "/api/rosters/" + sw_id(n).to_string() + "/day", Reply::json(200, R"({"entries":[]})"));
    h.server.on("POST", "/api/rosters", Reply::json(200, json::encode(sw_roster(12, "Nouveau", 4))));
    for (int n : {10, 11}) h.server.on("PUT", "/api/rosters/" + sw_id(n).to_string(), Reply::json(200, json::encode(served[0])));
    h.app.enter_screen(Screen::Rosters);
    h.drive(h.app.reload_screen());
    h.app.new_roster_name = "Nouveau";
}

/// The rig on the day's plan board, with the plan of the day and a note typed.
void on_plan_board(SessionRig& h) {
    h.server.on("GET", "/api/planning/2026-03-05", Reply::json(200, R"({"circulations":[]})"));
    h.server.on("PUT", "/api/planning/2026-03-05/day-note", Reply::json(200, ""));
    h.app.enter_screen(Screen::DayPlanning);
    h.app.day_plan.emplace();
    h.send(DayNoteChanged{"Verglas"});
}

// The buttons through their views: pressed, the write held over a logout, the same user back, the
// button presses again and sends one request.
TEST(SessionWrites, AButtonPressedAcrossALogoutPressesAgainAndSendsOnce) {
    const theme::UiPalette p = theme::dark_palette();
    struct Case {
        const char* name;
        void (*prepare)(SessionRig&);
        ui::Element (*view)(const App&, const theme::UiPalette&);
        const char* label;
        std::string request;
    };
    const Case cases[] = {
        {"roster creation", on_rosters, views::rosters_screen_view, "+ Créer le roulement", "POST /api/rosters"},
        {"roster save", on_rosters, views::rosters_screen_view, "Enregistrer la grille",
         "PUT /api/rosters/" + sw_id(10).to_string()},
        {"day note", on_plan_board, views::plan_board_tab_view, "Enregistrer", "PUT /api/planning/2026-03-05/day-note"},
    };
    auto run = [&](const Case& c) {
        SCOPED_TRACE(c.name);
        SessionRig h;
        c.prepare(h);
        auto press = [&]() -> std::vector<Message> {
            ViewTester t(c.view(h.app, p), {1500, 900});
            return ViewTester::of<Message>(t.press_button(c.label));
        };
        std::vector<Message> first = press();
        ASSERT_EQ(first.size(), 1u);
        Task held = h.app.update(first[0]);
        EXPECT_TRUE(press().empty()) << "the button does not wait";
        h.across_logout(std::move(held));
        if (c.prepare == on_plan_board) h.app.day_plan.emplace();
        const std::size_t from = h.mark();
        std::vector<Message> again = press();
        ASSERT_EQ(again.size(), 1u) << "the button stays dead after the login";
        h.send(again[0]);
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].path, c.request);
    };
    for (const Case& c : cases) run(c);
}


std::string sw_read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The words of a member name that tell of a request on its way.
const std::set<std::string> kInFlightWords = {"sending", "progress", "flight", "inflight", "pending", "creating",
                                              "saving",  "deleting", "posting", "again",   "busy",     "waiting",
                                              "awaiting", "queued",  "requested", "resave"};

/// State whose name says "in flight" and that is no write's: each with why it stays out of the
/// write registry.
const std::map<std::string, std::string> kNotWriteMarks = {
    {"login_in_progress", "the login is no write: it locks its own form, and its reply always lands"},
    {"update_in_progress", "the update download outlives the session and always answers"},
    {"pending_confirmation", "a dialog asking the user, not a request"},
};

// Screen state holds no flag, name or counter of a write in flight: the write registry is the only
// one, emptied when the session ends, and what an arm needs back travels in the write.
TEST(SessionWrites, NoScreenStateMarksAWriteInFlight) {
    const std::regex member(R"(^\s+(?:[\w:]+(?:<[^;()]*>)?[\s*&]+)+(\w+)\s*(?:=[^;]*|\{[^;]*\})?;)");
    std::size_t members = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(MELVORA_APP_STATE_DIR))) {
        if (entry.path().extension() != ".hpp") continue;
        std::istringstream in(sw_read(entry.path()));
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (line.find('(') != std::string::npos || !std::regex_search(line, m, member)) continue;
            ++members;
            const std::string name = m[1];
            std::istringstream words(name);
            for (std::string word; std::getline(words, word, '_');)
                if (kInFlightWords.count(word) && !kNotWriteMarks.count(name))
                    ADD_FAILURE() << entry.path().filename().string() << ": " << name
                                  << " marks a write in flight beside the write registry (App::writing)";
        }
    }
    EXPECT_GT(members, 200u) << "the state scan found too few members";
}

}  // namespace session_writes
}  // namespace melvora::app
