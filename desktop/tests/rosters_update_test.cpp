// The "Roulements" and "Services agents" update arms and their tasks, against the fake server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/message/results.hpp"
#include "app/message/rosters.hpp"
#include "app/state/rosters_state.hpp"
#include "app/tasks/roster_tasks.hpp"
#include "app/update/rosters/roster_rules.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_env.hpp"
#include "test_ids.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using testing::Reply;

Uuid id(int n) { return test::numbered_uuid(n, 0x70); }
std::string ids(int n) { return id(n).to_string(); }

const Uuid kNet = id(1);

RosterDto roster(int n, std::string name, std::int32_t weeks) {
    RosterDto r;
    r.id = id(n);
    r.networkId = kNet;
    r.name = std::move(name);
    r.weekCount = weeks;
    r.cells.resize(static_cast<std::size_t>(std::max(weeks, 0)) * 7);
    return r;
}

Driver driver(int n, std::string last, std::string first, bool active = true) {
    Driver d;
    d.id = id(n);
    d.lastName = std::move(last);
    d.firstName = std::move(first);
    d.active = active;
    return d;
}

DutySummaryDto duty(int n, std::string code, int pattern) {
    DutySummaryDto d;
    d.id = id(n);
    d.code = std::move(code);
    d.servicePatternId = id(pattern);
    return d;
}

/// Logged in on the roster screen of network 1; the screen's loads answer with `served`.
struct RosterHarness : test::LoggedInHarness {
    std::vector<RosterDto> served;
    RosterHarness() {
        app.enter(Scope::Network, kNet);
        app.enter_screen(Screen::Rosters);
        serve({roster(10, "Urbain", 4), roster(11, "Cars", 2)});
        server.on("GET", "/api/networks/" + kNet.to_string() + "/duty-summaries", Reply::json(200, "[]"));
        server.on("GET", "/api/drivers", Reply::json(200, "[]"));
        server.on("GET", "/api/rosters/" + ids(10) + "/day", Reply::json(200, R"({"entries":[]})"));
        server.on("GET", "/api/rosters/" + ids(11) + "/day", Reply::json(200, R"({"entries":[]})"));
    }
    void serve(std::vector<RosterDto> rs) {
        served = std::move(rs);
        server.on("GET", "/api/rosters", Reply::json(200, json::encode(served)));
    }
    void load() { send(ReloadScreen{}); }
};

TEST(RosterRules, WeekTextsAndModulo) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> weeks;
    };
    for (const Case& c : {Case{"0", 1}, {"-3", 1}, {"40", 26}, {" 6 ", 6}, {"", std::nullopt}, {"abc", std::nullopt},
                          {"4.5", std::nullopt}, {"99999999999", std::nullopt}, {"\xE2\x80\x83" "3", 3}})
        EXPECT_EQ(read_week_count(c.text), c.weeks) << c.text;
    EXPECT_EQ(euclid_mod(-1, 4), 3);
    EXPECT_EQ(euclid_mod(5, 4), 1);
    EXPECT_EQ(euclid_mod(static_cast<std::int64_t>(INT32_MAX) + 1, 4), 0);
    EXPECT_EQ(euclid_mod(3, 0), 0);

    std::vector<DutySummaryDto> duties{duty(1, "A", 9), duty(2, "B", 3), duty(3, "C", 9), duty(4, "D", 5)};
    EXPECT_EQ(proposal_pattern_ids(duties), (std::vector<Uuid>{id(3), id(5), id(9)}));
}

TEST(RosterRules, PaintingGrowsAShortGridAndKeepsALongOne) {
    RosterDto r = roster(10, "R", 0);
    r.cells.clear();
    paint_roster_cell(r, 7, std::nullopt);  // a 0-week roster has one week: index 7 is past the end
    ASSERT_EQ(r.cells.size(), 7u);
    EXPECT_EQ(r.cells, std::vector<RosterCellDto>(7));
    paint_roster_cell(r, 3, id(50));
    EXPECT_EQ(r.cells[3], (RosterCellDto{id(50), false}));
    r.cells[4] = RosterCellDto{id(51), true};
    paint_roster_cell(r, 4, id(52));
    EXPECT_EQ(r.cells[4], (RosterCellDto{id(52), false}));
    paint_roster_cell(r, 4, std::nullopt);
    EXPECT_EQ(r.cells[4], (RosterCellDto{std::nullopt, true}));

    RosterDto two = roster(11, "R", 2);
    two.cells.resize(20);  // longer than 2 × 7: not cut
    paint_roster_cell(two, 7, std::nullopt);
    EXPECT_EQ(two.cells.size(), 20u);
    EXPECT_TRUE(two.cells[7].rest);
}

TEST(RosterRules, ResizingCutsCellsAndBringsMembersBack) {
    RosterDto r = roster(10, "R", 6);
    r.cells[0].rest = true;
    r.cells[41].rest = true;
    r.members = {{id(20), 4, "A"}, {id(21), 5, "B"}, {id(22), 1, "C"}, {id(23), -1, "D"}};
    resize_roster_weeks(r, 4);
    EXPECT_EQ(r.weekCount, 4);
    ASSERT_EQ(r.cells.size(), 28u);
    EXPECT_TRUE(r.cells[0].rest);
    EXPECT_EQ(r.members[0].startWeek, 0);
    EXPECT_EQ(r.members[1].startWeek, 1);
    EXPECT_EQ(r.members[2].startWeek, 1);
    EXPECT_EQ(r.members[3].startWeek, 3);
    resize_roster_weeks(r, 5);
    ASSERT_EQ(r.cells.size(), 35u);
    EXPECT_EQ(r.cells[34], RosterCellDto{});
}

TEST(RostersLoad, KeepsASelectionThatIsStillListedAndAsksItsDay) {
    RosterHarness h;
    h.load();
    ASSERT_EQ(h.app.rosters.size(), 2u);
    EXPECT_EQ(h.app.selected_roster_id, id(10));
    EXPECT_EQ(h.app.roster_form_name, "Urbain");
    EXPECT_EQ(h.app.roster_form_weeks, "4");
    auto t = h.targets();
    EXPECT_NE(std::find(t.begin(), t.end(), "GET /api/rosters/" + ids(10) + "/day?date=2026-03-05"), t.end());

    h.send(SelectRoster{id(11)});
    EXPECT_EQ(h.app.roster_form_name, "Cars");
    h.send(RosterNameChanged{"typed"});
    RosterDto zero = roster(12, "Zéro", 0);
    h.serve({roster(10, "Urbain", 4), roster(11, "Cars du soir", 2), zero});
    h.load();
    EXPECT_EQ(h.app.selected_roster_id, id(11));
    EXPECT_EQ(h.app.roster_form_name, "typed");  // a load keeps the name typed and not saved

    h.send(SelectRoster{id(12)});
    EXPECT_EQ(h.app.roster_form_weeks, "1");
    h.serve({roster(10, "Urbain", 4)});
    h.load();
    EXPECT_EQ(h.app.selected_roster_id, id(10));  // the selected one is gone: the first one

    h.serve({});
    const std::size_t from = h.mark();
    h.load();
    EXPECT_EQ(h.app.selected_roster_id, std::nullopt);
    for (const auto& s : h.targets(from)) EXPECT_EQ(s.find("/day"), std::string::npos) << s;
}

// A week text that does not read is the user's until applied: loads and a press of the roster
// shown keep it; another roster's selection fills the panel from that roster.
TEST(RostersLoad, AnUnreadableWeekTextTypedStaysOverLoads) {
    RosterHarness h;
    h.load();
    for (const char* typed : {"abc", ""}) {
        h.send(RosterWeeksChanged{typed});
        h.load();
        EXPECT_EQ(h.app.roster_form_weeks, typed) << "rewritten by a load";
        h.send(SelectRoster{id(10)});
        EXPECT_EQ(h.app.roster_form_weeks, typed) << "rewritten by its own chip";
        EXPECT_EQ(shown_roster(h.app)->weekCount, 4);
    }
    h.send(SelectRoster{id(11)});
    EXPECT_EQ(h.app.roster_form_weeks, "2");
    h.send(SelectRoster{id(10)});
    EXPECT_EQ(h.app.roster_form_weeks, "4");
    h.send(RosterWeeksChanged{"3"});
    h.load();
    EXPECT_EQ(h.app.roster_form_weeks, "3");
}

TEST(RosterDay, AStaleOrFailedDayIsDropped) {
    RosterHarness h;
    h.load();
    RosterDayDto day;
    day.entries.push_back({});
    day.entries[0].driverName = "Paul";
    h.send(RosterDayLoaded{id(10), Date{2026, 3, 5}, day});
    ASSERT_TRUE(h.app.read(h.app.roster_day));
    EXPECT_EQ(h.app.read(h.app.roster_day)->entries.size(), 1u);
    RosterDayDto other;
    h.send(RosterDayLoaded{id(11), Date{2026, 3, 5}, other});  // another roster
    h.send(RosterDayLoaded{id(10), Date{2026, 3, 4}, other});  // another day
    h.send(RosterDayLoaded{id(10), Date{2026, 3, 5}, failure(api::ApiError::unreachable("x"))});
    EXPECT_EQ(h.app.read(h.app.roster_day)->entries.size(), 1u);
    EXPECT_TRUE(h.app.toasts.empty());
}

TEST(RosterCreate, SendsTheClampedWeeksAndEmptiesTheNameOnlyOnceAccepted) {
    RosterHarness h;
    h.load();
    struct Case {
        const char* weeks;
        const char* sent;
    };
    for (const Case& c : {Case{"0", "1"}, {"-3", "1"}, {"40", "26"}, {"", "4"}, {"\u00a0", "4"}, {" 6 ", "6"}}) {
        h.server.on("POST", "/api/rosters", Reply::json(200, json::encode(roster(13, "Nouveau", 1))));
        h.send(NewRosterNameChanged{"  Nouveau  "});
        h.send(NewRosterWeeksChanged{c.weeks});
        const std::size_t from = h.mark();
        h.send(CreateRoster{});
        auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u) << c.weeks;
        EXPECT_EQ(sent[0].method + " " + sent[0].target, "POST /api/rosters");
        EXPECT_EQ(sent[0].body, R"({"networkId":")" + kNet.to_string() +
                                    R"(","name":"Nouveau","startDate":"2026-03-05","weekCount":)" + c.sent +
                                    R"(,"cells":null,"members":null})");
        EXPECT_EQ(h.app.new_roster_name, "");
        EXPECT_EQ(h.app.new_roster_weeks, c.weeks);
    }
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Grille de roulement enregistrée"));
    EXPECT_EQ(h.app.selected_roster_id, id(10));

    // Refused: the typed name stays.
    h.server.on("POST", "/api/rosters", Reply::json(400, R"({"message":"Nom déjà utilisé"})"));
    h.send(NewRosterNameChanged{"Double"});
    h.send(CreateRoster{});
    EXPECT_EQ(h.app.new_roster_name, "Double");
    EXPECT_FALSE(h.app.writing(CreateRoster{}.op()));

    // Weeks that do not read: a warning, nothing sent, both texts kept.
    for (const char* weeks : {"abc", "4 sem.", "99999999999"}) {
        h.send(NewRosterNameChanged{"Nouveau"});
        h.send(NewRosterWeeksChanged{weeks});
        const std::size_t from = h.mark();
        h.send(CreateRoster{});
        EXPECT_TRUE(test::refused_with_warning(h, from,
                                               "Valeur illisible, roulement non créé : « Semaines » (nombre entier attendu)"))
            << weeks;
        EXPECT_EQ(h.app.new_roster_weeks, weeks);
        EXPECT_EQ(h.app.new_roster_name, "Nouveau");
        EXPECT_FALSE(h.app.writing(CreateRoster{}.op()));
    }

    // A blank name: a warning and nothing sent.
    h.app.toasts.clear();
    h.send(NewRosterNameChanged{" \t "});
    const std::size_t from = h.mark();
    h.send(CreateRoster{});
    EXPECT_TRUE(h.writes(from).empty());
    EXPECT_TRUE(h.toasted(ToastKind::Warning, "Donnez un nom au roulement."));
    EXPECT_EQ(h.app.new_roster_name, " \t ");
}

TEST(RosterSave, SendsTheRosterAsEditedAndReloads) {
    RosterHarness h;
    h.load();
    h.send(SelectRoster{id(11)});
    h.send(SelectRosterBrush{id(40)});
    h.send(PaintRosterCell{0});
    h.send(SelectRosterBrush{std::nullopt});
    h.send(PaintRosterCell{13});
    h.send(PaintRosterCell{14});  // past a 2-week grid
    h.send(RosterNameChanged{"Cars bis "});
    h.server.on("PUT", "/api/rosters/" + ids(11), Reply::json(200, json::encode(h.served[1])));
    std::size_t from = h.mark();
    h.send(SaveRoster{});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method + " " + sent[0].target, "PUT /api/rosters/" + ids(11));
    EXPECT_FALSE(sent[0].header("X-Melvora-Version"));
    std::string cells = "[{\"dutyId\":\"" + ids(40) + "\",\"rest\":false}";
    for (int i = 1; i < 13; ++i) cells += R"(,{"dutyId":null,"rest":false})";
    cells += R"(,{"dutyId":null,"rest":true}])";
    EXPECT_EQ(sent[0].body, R"({"networkId":")" + kNet.to_string() +
                                R"(","name":"Cars bis ","startDate":"2026-03-05","weekCount":2,"cells":)" + cells +
                                R"(,"members":[]})");
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Grille de roulement enregistrée"));
    EXPECT_EQ(h.app.rosters[1].name, "Cars");  // reloaded
    EXPECT_FALSE(h.app.writing(SaveRoster{id(11)}.op()));

    // Refused: the edits stay, the error is shown.
    h.server.on("PUT", "/api/rosters/" + ids(11), Reply::json(409, R"({"message":"Roulement verrouillé"})"));
    h.send(RosterNameChanged{"Local"});
    h.send(SaveRoster{});
    EXPECT_EQ(shown_roster(h.app)->name, "Local");
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);

    // A selection that names no listed roster saves nothing.
    h.app.enter(Scope::Roster, id(99));
    from = h.mark();
    h.send(SaveRoster{});
    EXPECT_TRUE(h.writes(from).empty());
}

TEST(RosterEdits, ABrushChosenOnANetworkLeftPaintsRestDays) {
    // The brush is a duty of the network it was chosen on: another network's roster never gets it.
    RosterHarness h;
    h.load();
    h.send(SelectRosterBrush{id(40)});
    h.app.enter(Scope::Network, id(98));
    h.app.enter(Scope::Network, kNet);
    h.load();
    h.send(PaintRosterCell{0});
    EXPECT_EQ(shown_roster(h.app)->cells[0], (RosterCellDto{std::nullopt, true}));
}

TEST(RosterEdits, PaintingNameWeeksAndMembersStayOverAReloadWithAnotherUsersChange) {
    RosterHarness h;
    h.load();
    h.app.drivers = {driver(21, "Durand", "Paul")};
    h.send(SelectRosterBrush{id(40)});
    h.send(PaintRosterCell{2});
    h.send(RosterNameChanged{"Urbain été"});
    h.send(RosterWeeksChanged{"3"});
    // Another user painted cell 5, renamed the roster and added a member; this one's save is refused,
    // so the member stays an edit too.
    h.server.on("PUT", "/api/rosters/" + ids(10), Reply::json(409, R"({"message":"Roulement verrouillé"})"));
    h.send(AddRosterMember{id(21)});
    RosterDto other = h.served[0];
    other.name = "Urbain hiver";
    other.cells[5] = {id(41), false};
    other.members = {{id(22), 1, "MARTIN Léa"}};
    h.serve({other, h.served[1]});
    h.load();
    const RosterDto shown = *shown_roster(h.app);
    EXPECT_EQ(shown.cells[2], (RosterCellDto{id(40), false}));
    EXPECT_EQ(shown.cells[5], (RosterCellDto{id(41), false}));  // the other user's cell
    EXPECT_EQ(shown.cells.size(), 21u);
    EXPECT_EQ(shown.name, "Urbain été");
    EXPECT_EQ(h.app.roster_form_name, "Urbain été");
    EXPECT_EQ(h.app.roster_form_weeks, "3");
    ASSERT_EQ(shown.members.size(), 2u);
    EXPECT_EQ(shown.members[0].driverId, id(22));
    EXPECT_EQ(shown.members[1].driverId, id(21));

    // Saved: the body is the reloaded roster with the edits on top.
    h.server.on("PUT", "/api/rosters/" + ids(10), Reply::json(200, json::encode(other)));
    const std::size_t from = h.mark();
    h.send(SaveRoster{});
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    const auto body = json::decode<RosterInput>(sent[0].body);
    ASSERT_TRUE(body) << sent[0].body;
    EXPECT_EQ(body->name, "Urbain été");
    EXPECT_EQ(body->weekCount, 3);
    ASSERT_TRUE(body->cells && body->cells->size() == 21u);
    EXPECT_EQ((*body->cells)[2].dutyId, id(40));
    EXPECT_EQ((*body->cells)[5].dutyId, id(41));
    ASSERT_TRUE(body->members);
    EXPECT_EQ(body->members->size(), 2u);
}

TEST(RosterEdits, AnAcceptedSaveSettlesWhatItSentOnTheRosterItWasSentFor) {
    for (const bool accepted : {true, false}) {
        RosterHarness h;
        h.load();
        h.server.on("PUT", "/api/rosters/" + ids(10),
                    accepted ? Reply::json(200, json::encode(h.served[0])) : Reply::json(409, R"({"message":"Non"})"));
        h.send(SelectRosterBrush{id(40)});
        h.send(PaintRosterCell{0});  // A
        Task held = h.app.update(SaveRoster{});
        h.send(PaintRosterCell{1});  // B, while the save is in flight
        h.send(SelectRoster{id(11)});
        h.send(PaintRosterCell{2});  // C, on another roster
        h.drive(std::move(held));
        const RosterEdits& e = h.app.rosters_screen->edits;
        EXPECT_EQ(e.cells.get({id(10), 0}) == nullptr, accepted) << accepted;
        EXPECT_TRUE(e.cells.get({id(10), 1})) << accepted;
        EXPECT_TRUE(e.cells.get({id(11), 2})) << accepted;
        EXPECT_EQ(shown_roster(h.app)->cells[2].dutyId, id(40)) << accepted;
    }
}

TEST(RosterMembers, AddCycleAndRemoveSaveAtOnce) {
    RosterHarness h;
    h.load();
    h.server.on("PUT", "/api/rosters/" + ids(10), Reply::json(200, json::encode(h.served[0])));
    RosterDto r = h.served[0];
    r.members = {{id(30), 0, "A"}, {id(31), 1, "B"}, {id(32), 2, "C"}, {id(33), 3, std::nullopt}};
    h.serve({r, h.served[1]});
    h.load();
    h.app.drivers = {driver(20, "Durand", "Paul", false), driver(21, "Durand", "Paul"), driver(22, "Martin", "Léa")};

    std::size_t from = h.mark();
    h.send(AddRosterMember{id(21)});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find(R"({"driverId":")" + ids(21) + R"(","startWeek":0,"driverName":"DURAND Paul"})"),
              std::string::npos)
        << sent[0].body;

    from = h.mark();
    h.send(AddRosterMember{id(30)});  // already a member
    h.send(AddRosterMember{Uuid{}});
    EXPECT_TRUE(h.writes(from).empty());

    from = h.mark();
    h.send(CycleRosterMemberWeek{id(33)});
    sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find(R"({"driverId":")" + ids(33) + R"(","startWeek":0,"driverName":null})"),
              std::string::npos)
        << sent[0].body;

    from = h.mark();
    h.send(RemoveRosterMember{id(31)});
    sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body.find(ids(31)), std::string::npos);
}

TEST(RosterMembers, AChangeDuringASaveIsSentWhenItAnswers) {
    RosterHarness h;
    h.load();
    h.app.drivers = {driver(21, "Durand", "Paul")};
    // The first save is in flight: the member change waits for it instead of being reloaded over.
    Task first = h.app.update(SaveRoster{});
    EXPECT_TRUE(h.app.writing(SaveRoster{id(10)}.op()));
    h.send(AddRosterMember{id(21)});
    h.server.on("PUT", "/api/rosters/" + ids(10), Reply::json(200, json::encode(h.served[0])));
    const std::size_t from = h.mark();
    h.drive(std::move(first));
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body.find(ids(21)), std::string::npos);
    EXPECT_NE(sent[1].body.find(ids(21)), std::string::npos);
    EXPECT_FALSE(h.app.writing(SaveRoster{id(10)}.op()));
}

// A member change made while its roster's save is held: the re-save goes to that roster, built
// from it, whatever is shown when the first save answers; a change on another roster goes at once.
TEST(RosterMembers, AChangeDuringASaveIsSentForTheRosterItWasMadeOn) {
    RosterHarness h;
    h.load();
    h.app.drivers = {driver(21, "Durand", "Paul"), driver(22, "Martin", "Léa")};
    for (int n : {10, 11}) h.server.on("PUT", "/api/rosters/" + ids(n), Reply::json(200, json::encode(h.served[0])));
    std::size_t from = h.mark();
    Task first = h.app.update(SaveRoster{});
    h.send(AddRosterMember{id(21)});  // on Urbain, while its save is held
    h.send(SelectRoster{id(11)});
    h.send(SelectRosterBrush{id(40)});
    h.send(PaintRosterCell{0});  // on Cars, not saved
    h.drive(std::move(first));
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].target, "/api/rosters/" + ids(10));
    EXPECT_EQ(sent[1].target, "/api/rosters/" + ids(10));
    const auto again = json::decode<RosterInput>(sent[1].body);
    ASSERT_TRUE(again && again->members && again->members->size() == 1u) << sent[1].body;
    EXPECT_EQ((*again->members)[0].driverId, id(21));
    EXPECT_EQ(again->name, "Urbain");
    EXPECT_TRUE(h.app.rosters_screen->edits.cells.get({id(11), 0})) << "the other roster's paint was sent";

    // Held on Urbain, a change on Cars is Cars' own save, sent at once.
    h.send(SelectRoster{id(10)});
    from = h.mark();
    Task held = h.app.update(SaveRoster{});
    h.send(SelectRoster{id(11)});
    h.send(AddRosterMember{id(22)});
    sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/api/rosters/" + ids(11));
    EXPECT_NE(sent[0].body.find(ids(22)), std::string::npos);
    h.drive(std::move(held));
    EXPECT_EQ(h.writes(from).size(), 2u) << "Urbain's answer sent it again";
}

// A member change during a held save, then a switch to another network before the save answers:
// the change is sent all the same, for its roster, in its session.
TEST(RosterMembers, AChangeHeldOverANetworkSwitchIsSentForItsRoster) {
    RosterHarness h;
    h.load();
    h.app.drivers = {driver(21, "Durand", "Paul")};
    RosterDto answered = h.served[0];
    answered.name = "Urbain (serveur)";
    h.server.on("PUT", "/api/rosters/" + ids(10), Reply::json(200, json::encode(answered)));
    const Uuid other = id(2);
    h.server.on("GET", "/api/networks/" + other.to_string() + "/duty-summaries", Reply::json(200, "[]"));
    const std::size_t from = h.mark();
    Task first = h.app.update(SaveRoster{});
    h.send(AddRosterMember{id(21)});
    h.app.enter(Scope::Network, other);
    h.drive(std::move(first));
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 2u) << "the change made during the save was never sent";
    EXPECT_EQ(sent[1].target, "/api/rosters/" + ids(10));
    const auto again = json::decode<RosterInput>(sent[1].body);
    ASSERT_TRUE(again && again->members && again->members->size() == 1u) << sent[1].body;
    EXPECT_EQ((*again->members)[0].driverId, id(21));
    EXPECT_EQ(again->name, "Urbain (serveur)");  // built from the roster the first save answered
    EXPECT_EQ(again->networkId, kNet);
    EXPECT_FALSE(h.app.writing(SaveRoster{id(10)}.op()));
}

// A member change during a held save, then a logout: no answer of that session sends it, so it is
// taken back with a warning naming the roster; after the same user's login the roster shows the
// server's drivers, and the first save goes out once.
TEST(RosterMembers, AChangeHeldOverALogoutIsTakenBackWithAWord) {
    RosterHarness h;
    h.load();
    h.app.drivers = {driver(21, "Durand", "Paul")};
    h.server.on("PUT", "/api/rosters/" + ids(10), Reply::json(200, json::encode(h.served[0])));
    h.server.on("POST", "/api/auth/logout", Reply::empty(204));
    Task first = h.app.update(SaveRoster{});
    h.send(AddRosterMember{id(21)});
    ASSERT_EQ(shown_roster(h.app)->members.size(), 1u);
    h.send(Logout{});
    EXPECT_TRUE(h.toasted(ToastKind::Warning, "Changement des conducteurs de « Urbain » non confirmé : la session a pris fin."));
    h.drive(std::move(first));
    h.login();
    h.load();
    EXPECT_TRUE(shown_roster(h.app)->members.empty()) << "a change never sent is shown";
    const std::size_t from = h.mark();
    h.send(SaveRoster{});
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body.find(ids(21)), std::string::npos) << sent[0].body;
}

// A roster made elsewhere with more weeks than a side-panel text can give, or none: the grid draws
// every week it has (one at least), the start weeks turn in the roster's own cycle and every save
// sends its weeks and cells as they came.
TEST(RosterMembers, AddCycleAndRemoveSaveTheWeeksAsTheServerSentThem) {
    struct Case {
        std::int32_t weeks;
        std::size_t cells;
        std::int32_t drawn;
        std::int32_t cycled;  // the start week after 28
    };
    for (const Case c : {Case{30, 210, 30, 29}, Case{0, 0, 1, 0}}) {
        RosterHarness h;
        RosterDto r = roster(10, "Longue", c.weeks);
        r.members = {{id(30), 28, "A"}, {id(31), 1, "B"}};
        h.serve({r});
        h.load();
        h.server.on("PUT", "/api/rosters/" + ids(10), Reply::json(200, json::encode(r)));
        h.app.drivers = {driver(21, "Durand", "Paul")};
        ASSERT_TRUE(shown_roster(h.app));
        EXPECT_EQ(shown_weeks(*shown_roster(h.app)), c.drawn) << c.weeks;

        const std::size_t from = h.mark();
        h.send(AddRosterMember{id(21)});
        h.send(CycleRosterMemberWeek{id(30)});
        h.send(RemoveRosterMember{id(31)});
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 3u) << c.weeks;
        for (const auto& w : sent) {
            const auto body = json::decode<RosterInput>(w.body);
            ASSERT_TRUE(body) << w.body;
            EXPECT_EQ(body->weekCount, c.weeks) << w.body;
            EXPECT_EQ(body->cells.value_or(std::vector<RosterCellDto>{}).size(), c.cells) << c.weeks;
        }
        // The driver added starts after the two members, the one cycled moves on a week, in the
        // roster's own cycle; the one removed is gone.
        const auto start_week = [&](std::size_t write, int n) -> std::optional<std::int32_t> {
            const auto body = json::decode<RosterInput>(sent[write].body);
            if (!body || !body->members) return std::nullopt;
            for (const RosterMemberDto& m : *body->members)
                if (m.driverId == id(n)) return m.startWeek;
            return std::nullopt;
        };
        EXPECT_EQ(start_week(0, 21), c.weeks > 2 ? 2 : 0) << c.weeks;
        EXPECT_EQ(start_week(1, 30), c.cycled) << c.weeks;
        EXPECT_EQ(start_week(2, 31), std::nullopt) << c.weeks;
    }
}

TEST(RosterProposal, SendsEveryRegimeOnceAndAppliesOnlyToItsRoster) {
    RosterHarness h;
    h.load();
    for (int i = 0; i < 30; ++i) h.app.duty_summaries.push_back(duty(100 + i, "S" + std::to_string(i), i % 2 ? 9 : 3));
    h.server.on("POST", "/api/rosters/" + ids(10) + "/propose",
                Reply::json(200, R"({"cells":[{"dutyId":null,"rest":true}],"issues":2,"summary":"Grille proposée"})"));
    std::size_t from = h.mark();
    h.send(ProposeRoster{});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"patternIds":[")" + ids(3) + R"(",")" + ids(9) + R"("],"strategy":"Balanced"})");
    // The proposal is painted over the grid as loaded, to be saved like any painting.
    EXPECT_EQ(h.app.rosters[0].cells[0], RosterCellDto{});
    EXPECT_EQ(shown_roster(h.app)->cells[0], (RosterCellDto{std::nullopt, true}));
    EXPECT_TRUE(h.toasted(ToastKind::Info, "Grille proposée"));

    // A reply for a roster that is no longer the one shown leaves the grids alone; its summary shows.
    h.app.toasts.clear();
    h.send(SelectRoster{id(11)});
    RosterProposalDto late;
    late.cells.resize(3);
    late.summary = "Tardive";
    h.send(RosterProposalLoaded{id(10), late});
    EXPECT_EQ(merged_roster(h.app.rosters[0], h.app.rosters_screen->edits).cells[1], RosterCellDto{});
    EXPECT_EQ(shown_roster(h.app)->cells, std::vector<RosterCellDto>(14));
    EXPECT_TRUE(h.toasted(ToastKind::Info, "Tardive"));

    // No duty summary: an empty list.
    h.app.duty_summaries.clear();
    h.server.on("POST", "/api/rosters/" + ids(11) + "/propose", Reply::json(200, R"({"issues":1,"issues":2})"));
    from = h.mark();
    h.send(ProposeRoster{});
    sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"patternIds":[],"strategy":"Balanced"})");
    ASSERT_FALSE(h.app.toasts.empty());
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    EXPECT_NE(h.app.toasts.back().text.find("duplicate field `issues`"), std::string::npos) << h.app.toasts.back().text;
}

// The proposal's grid is the roster's cells as proposed: an empty cell stays empty, a rest cell
// keeps its duty and its rest, and the old cells past the proposal's end go.
TEST(RosterProposal, TheProposedCellsReplaceTheGridAsProposed) {
    RosterHarness h;
    h.load();
    h.send(SelectRosterBrush{id(40)});
    h.send(PaintRosterCell{20});  // painted before the proposal, past its end
    h.server.on("POST", "/api/rosters/" + ids(10) + "/propose",
                Reply::json(200, R"({"cells":[{"dutyId":null,"rest":false},{"dutyId":")" + ids(41) +
                                     R"(","rest":true},{"dutyId":")" + ids(42) + R"(","rest":false}],"summary":"Grille"})"));
    h.send(ProposeRoster{});
    const std::vector<RosterCellDto> proposed{{std::nullopt, false}, {id(41), true}, {id(42), false}};
    EXPECT_EQ(shown_roster(h.app)->cells, proposed);
    EXPECT_EQ(h.app.rosters[0].cells.size(), 28u);  // as loaded

    h.server.on("PUT", "/api/rosters/" + ids(10), Reply::json(200, json::encode(h.served[0])));
    std::size_t from = h.mark();
    h.send(SaveRoster{});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    const auto body = json::decode<RosterInput>(sent[0].body);
    ASSERT_TRUE(body && body->cells) << sent[0].body;
    EXPECT_EQ(*body->cells, proposed) << sent[0].body;

    // A paint after the proposal goes on top of it, the grid grown to its weeks.
    h.send(ProposeRoster{});
    h.send(PaintRosterCell{2});
    const RosterDto shown = *shown_roster(h.app);
    ASSERT_EQ(shown.cells.size(), 28u);
    EXPECT_EQ(shown.cells[1], (RosterCellDto{id(41), true}));
    EXPECT_EQ(shown.cells[2], (RosterCellDto{id(40), false}));
    EXPECT_EQ(shown.cells[20], RosterCellDto{});
}

// A proposal asked, then a save of its roster accepted and loaded (the automatic save of a member
// added after the ask, or a save sent before it) before the proposal answers: the proposal lands
// with its summary, over the cell painted before the ask, under the one painted since.
TEST(RosterProposal, AnsweredAfterASaveOfItsRosterItLandsWithWhatWasPaintedSinceOnTop) {
    for (const bool saved_before_ask : {false, true}) {
        SCOPED_TRACE(saved_before_ask ? "a save sent before the ask" : "a member added after the ask");
        RosterHarness h;
        h.load();
        h.app.drivers = {driver(21, "Durand", "Paul")};
        std::string cells;
        for (int i = 0; i < 28; ++i) cells += std::string(i ? "," : "") + R"({"rest":true})";
        h.server.on("POST", "/api/rosters/" + ids(10) + "/propose",
                    Reply::json(200, R"({"cells":[)" + cells + R"(],"summary":"Grille proposée : 28 repos"})"));
        // The server holds what each save sends, and lists it.
        RosterDto held = h.served[0];
        const auto server_takes = [&](const RosterDto& r) {
            h.server.on("PUT", "/api/rosters/" + ids(10), Reply::json(200, json::encode(r)));
            h.serve({r, h.served[1]});
        };
        h.send(SelectRosterBrush{id(40)});
        h.send(PaintRosterCell{1});  // before the ask: the proposal takes its place
        held.cells[1] = {id(40), false};
        Task early = saved_before_ask ? h.app.update(SaveRoster{}) : Task::none();
        Task ask = h.app.update(ProposeRoster{});
        h.send(SelectRosterBrush{id(41)});
        h.send(PaintRosterCell{2});  // since the ask: it stays on top
        if (saved_before_ask) {
            server_takes(held);
            h.drive(std::move(early));
        } else {
            held.cells[2] = {id(41), false};
            held.members = {{id(21), 0, "DURAND Paul"}};
            server_takes(held);
            h.send(AddRosterMember{id(21)});
        }
        ASSERT_FALSE(h.app.writing(SaveRoster{id(10)}.op()));
        EXPECT_EQ(h.app.rosters[0].cells, held.cells) << "the save's reload did not land";
        h.app.toasts.clear();
        h.drive(std::move(ask));
        EXPECT_TRUE(h.toasted(ToastKind::Info, "Grille proposée : 28 repos")) << "the proposal was dropped without a word";
        std::vector<RosterCellDto> want(28, RosterCellDto{std::nullopt, true});
        want[2] = {id(41), false};
        EXPECT_EQ(shown_roster(h.app)->cells, want);
        EXPECT_EQ(shown_roster(h.app)->members.size(), saved_before_ask ? 0u : 1u);
    }
}

TEST(RosterDelete, ClearsTheSelectionAndSaysSo) {
    RosterHarness h;
    h.load();
    h.send(SelectRoster{id(11)});
    h.server.on("DELETE", "/api/rosters/" + ids(11), Reply::empty(204));
    h.serve({roster(10, "Urbain", 4)});
    const std::size_t from = h.mark();
    h.send(DeleteRoster{id(11)});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method + " " + sent[0].target, "DELETE /api/rosters/" + ids(11));
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Roulement supprimé"));
    EXPECT_EQ(h.app.selected_roster_id, id(10));
}

TEST(RosterWeeks, TheSidePanelTextResizesTheCurrentRoster) {
    RosterHarness h;
    RosterDto r = h.served[0];
    r.members = {{id(30), 3, "A"}};
    h.serve({r, h.served[1]});
    h.load();
    h.send(RosterWeeksChanged{"2"});
    EXPECT_EQ(shown_roster(h.app)->weekCount, 2);
    EXPECT_EQ(shown_roster(h.app)->cells.size(), 14u);
    EXPECT_EQ(shown_roster(h.app)->members[0].startWeek, 1);
    h.send(RosterWeeksChanged{"x"});
    EXPECT_EQ(h.app.roster_form_weeks, "x");
    EXPECT_EQ(shown_roster(h.app)->weekCount, 2);
    h.send(RosterWeeksChanged{"40"});
    EXPECT_EQ(shown_roster(h.app)->cells.size(), 26u * 7);
    EXPECT_EQ(h.app.rosters[0].weekCount, 4);  // the loaded roster is the server's
    // Nothing of it is sent.
    for (const auto& r : h.server.requests()) EXPECT_NE(r.method, "PUT");
}

// Agent services.

CrewBoardDto board(std::optional<Uuid> pattern) {
    CrewBoardDto b;
    b.patternId = pattern;
    b.patterns = {{id(3), "Semaine", 2}, {id(4), "Samedi", 1}};
    CrewTripDto t;
    t.id = id(60);
    t.line = "1";
    t.code = "101";
    t.service = "S01";
    b.rows.push_back(t);
    t.id = id(61);
    t.code = "102";
    t.service.reset();
    b.rows.push_back(t);
    return b;
}

struct CrewHarness : RosterHarness {
    CrewHarness() {
        app.enter_screen(Screen::AgentServices);
        server.on("GET", "/api/networks/" + kNet.to_string() + "/crew", Reply::json(200, json::encode(board(id(3)))));
    }
};

TEST(AgentServices, EditsAreSentTrimmedAndThePatternSurvivesTheReload) {
    CrewHarness h;
    h.load();
    ASSERT_TRUE(h.app.read(h.app.crew_board));
    h.send(SelectCrewPattern{id(4)});
    auto t = h.targets();
    EXPECT_EQ(t.back(), "GET /api/networks/" + kNet.to_string() + "/crew?patternId=" + ids(4));

    h.send(CrewServiceChanged{" S07 ", id(60)});
    h.send(CrewServiceChanged{"S12", id(61)});
    h.send(CrewServiceChanged{" \t", id(61)});  // a later edit replaces the earlier one
    h.server.on("PUT", "/api/networks/" + kNet.to_string() + "/crew", Reply::json(200, R"({"assigned":3})"));
    std::size_t from = h.mark();
    h.send(SaveCrewServices{});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"([{"tripId":")" + ids(60) + R"(","service":"S07"},{"tripId":")" + ids(61) +
                                R"(","service":null}])");
    EXPECT_TRUE(h.toasted(ToastKind::Success, "3 affectée(s), 0 retirée(s)"));
    EXPECT_TRUE(h.app.read(h.app.crew_edits).empty());
    t = h.targets(from);
    EXPECT_NE(std::find(t.begin(), t.end(), "GET /api/networks/" + kNet.to_string() + "/crew?patternId=" + ids(4)),
              t.end());

    // No edit: an empty array. A blank reply is no report: the report's reader finds the body
    // ended, as for an import.
    h.server.on("PUT", "/api/networks/" + kNet.to_string() + "/crew", Reply::json(200, ""));
    from = h.mark();
    h.send(SaveCrewServices{});
    sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "[]");
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    EXPECT_NE(h.app.toasts.back().text.find("EOF while parsing a value at line 1 column 0"), std::string::npos)
        << h.app.toasts.back().text;
    EXPECT_FALSE(h.app.writing(SaveCrewServices{}.op()));
}

// A code typed, the save's answer held, a code typed beside it and one on another pattern: the
// answer settles the code it sent, once the board is loaded again; a refusal settles nothing.
TEST(AgentServices, TheAnswerSettlesTheCodesItSentAndKeepsTheOnesTypedSince) {
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        CrewHarness h;
        h.load();
        h.send(SelectCrewPattern{id(3)});
        h.app.toasts.clear();
        h.server.on("PUT", "/api/networks/" + kNet.to_string() + "/crew",
                    accepted ? Reply::json(200, R"({"assigned":1})") : Reply::json(409, R"({"detail":"Refusé"})"));
        h.send(CrewServiceChanged{"S07", id(60)});  // A
        const std::size_t from = h.mark();
        Task held = h.app.update(SaveCrewServices{});
        h.send(CrewServiceChanged{"S08", id(61)});  // B, while the save is out
        h.send(SelectCrewPattern{id(4)});
        h.send(CrewServiceChanged{"S09", id(62)});  // C, on another pattern
        h.drive(std::move(held));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].body, R"([{"tripId":")" + ids(60) + R"(","service":"S07"}])");
        ASSERT_EQ(h.app.toasts.size(), 1u);
        EXPECT_EQ(h.app.toasts[0].kind, accepted ? ToastKind::Success : ToastKind::Error) << h.app.toasts[0].text;
        const auto& edits = h.app.read(h.app.crew_edits);
        EXPECT_EQ(edits.get(id(60)) == nullptr, accepted);
        ASSERT_TRUE(edits.get(id(61)));
        EXPECT_EQ(*edits.get(id(61)), "S08");
        ASSERT_TRUE(edits.get(id(62)));
        EXPECT_EQ(*edits.get(id(62)), "S09");
    }
}

// A workbook imported: what it assigned only the board tells, so the import reads the board
// again itself, on this screen or on another one shown since; the services typed next are saved,
// over the board as the import left it.
TEST(AgentServices, AnImportedWorkbookReadsTheBoardAgainAndTheNextSaveGoes) {
    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "another screen shown before the import answers" : "on the screen");
        CrewHarness h;
        h.load();
        h.app.toasts.clear();
        melvora::test::TempDir dir;
        const std::filesystem::path book = dir.path / "services.xlsx";
        std::ofstream(book, std::ios::binary) << "PK";
        melvora::test::write_script(dir.path / "zenity", "printf '%s\\n' '" + book.string() + "'\n");
        melvora::test::EnvOverride path("PATH", (dir.path.string() + ":/usr/bin:/bin").c_str());
        melvora::test::EnvOverride display("DISPLAY", ":99");
        const std::string crew = "/api/networks/" + kNet.to_string() + "/crew";
        h.server.on("POST", crew + "/import", Reply::json(200, R"({"assigned":1,"services":1,"unmatchedCount":0})"));
        CrewBoardDto imported = board(id(3));
        imported.rows[1].service = "S05";
        h.server.on("GET", crew, Reply::json(200, json::encode(imported)));
        h.server.on("PUT", crew, Reply::json(200, R"({"assigned":1})"));
        const std::size_t from = h.mark();
        Task import = h.app.update(ImportCrewWorkbook{});
        if (elsewhere) h.send(Navigate{Screen::Rosters});
        h.drive(std::move(import));
        const auto reads = h.targets(from);
        EXPECT_NE(std::find_if(reads.begin(), reads.end(), [&](const std::string& t) { return t.starts_with("GET " + crew); }),
                  reads.end())
            << "the board is read again";
        EXPECT_TRUE(h.app.replies.records_awaiting.empty());
        if (elsewhere) h.send(Navigate{Screen::AgentServices});
        const std::size_t before_save = h.mark();
        h.send(CrewServiceChanged{"S09", id(60)});
        h.send(SaveCrewServices{});
        const auto sent = h.writes(before_save);
        ASSERT_EQ(sent.size(), 1u) << "the save goes, it does not wait for F5";
        EXPECT_EQ(sent[0].body, R"([{"tripId":")" + ids(60) + R"(","service":"S09"}])");
        EXPECT_TRUE(h.app.replies.waiting.empty());
    }
}

// The workbook's choice cancelled: nothing is sent, so nothing is read again and nothing is said,
// even with the board unreadable now; the services typed next are saved at once.
TEST(AgentServices, AWorkbookChoiceCancelledReadsNothing) {
    CrewHarness h;
    h.load();
    h.app.toasts.clear();
    melvora::test::TempDir dir;
    melvora::test::write_script(dir.path / "zenity", "exit 1\n");
    melvora::test::EnvOverride path("PATH", (dir.path.string() + ":/usr/bin:/bin").c_str());
    melvora::test::EnvOverride display("DISPLAY", ":99");
    const std::string crew = "/api/networks/" + kNet.to_string() + "/crew";
    h.server.on("GET", crew, Reply::json(500, R"({"message":"Indisponible"})"));
    h.server.on("PUT", crew, Reply::json(200, R"({"assigned":1})"));
    const std::size_t from = h.mark();
    h.send(ImportCrewWorkbook{});
    EXPECT_TRUE(h.targets(from).empty()) << h.targets(from).front();
    EXPECT_TRUE(h.app.toasts.empty()) << h.app.toasts.front().text;
    h.send(CrewServiceChanged{"S09", id(60)});
    h.send(SaveCrewServices{});
    EXPECT_EQ(h.writes(from).size(), 1u);
}

TEST(AgentServices, AStaleBoardIsDroppedAndNothingStartsWithoutANetwork) {
    CrewHarness h;
    h.load();
    h.send(SelectCrewPattern{id(4)});
    h.app.edit(h.app.crew_edits).mark(id(60), "X");
    h.send(CrewPatternsLoaded{LoadKey{kNet, std::nullopt, std::nullopt, id(3)}, board(id(3))});
    EXPECT_EQ(h.app.read(h.app.crew_edits).size(), 1u);  // answered for the group left
    h.app.enter(Scope::Network, std::nullopt);
    const std::size_t from = h.mark();
    for (Message m : {Message{SelectCrewPattern{id(3)}}, Message{SaveCrewServices{}}, Message{DownloadCrewTemplate{}},
                      Message{ImportCrewWorkbook{}}})
        h.send(std::move(m));
    EXPECT_EQ(h.mark(), from);
}

TEST(CrewImport, PostsTheWorkbookOrSaysWhyNot) {
    testing::FakeServer server;
    InlineRuntime runtime;
    auto client = api::ApiClient::create(server.url());
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "melvora-crew-import-test";
    std::filesystem::create_directories(dir);
    const std::filesystem::path book = dir / "Services été.xlsx";
    std::ofstream(book, std::ios::binary) << std::string("PK\x03\x04\0bytes", 10);
    auto run = [&](WorkbookChooser choose) {
        // Only an application starts a write; each run is its own import.
        App app;
        runtime.run(app.start_write(task_import_crew(client, kNet, std::move(choose)), ImportCrewWorkbook{}.op(),
                                    Confirm::after_read({})));
        auto done = runtime.take_finished();
        EXPECT_EQ(done.size(), 1u);
        Message m = done.front().take<Message>();
        return std::move(m.get_if<NetworkChanged>()->result);
    };
    auto chosen = [](std::filesystem::path p) {
        return [p] { return platform::DialogOutcome{platform::DialogOutcome::Kind::Chosen, p, {}}; };
    };
    const std::string path = "/api/networks/" + kNet.to_string() + "/crew/import";

    server.on("POST", path, Reply::json(200, R"({"assigned":12,"services":4,"unmatchedCount":1})"));
    auto r = run(chosen(book));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, "12 courses affectées (4 services)");
    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, path + "?file=Services%20%C3%A9t%C3%A9.xlsx");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(sent[0].body, std::string("PK\x03\x04\0bytes", 10));

    server.on("POST", path, Reply::json(200, "  "));
    r = run(chosen(book));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, api::ApiError::BadJson);

    r = run([] { return platform::DialogOutcome{}; });  // cancelled
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, "");

    r = run(chosen(dir / "absent.xlsx"));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().fmt().starts_with("Impossible de lire le classeur « absent.xlsx » : ")) << r.error().fmt();
    EXPECT_EQ(server.requests().size(), 2u);  // nothing more was sent
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace melvora::app
