// Replies carry the context their task was started in; the update step drops the stale ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/message/blocks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/duties.hpp"
#include "app/message/graph.hpp"
#include "app/message/records.hpp"
#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/message/payroll.hpp"
#include "app/message/results.hpp"
#include "app/message/rosters.hpp"
#include "app/message/settings.hpp"
#include "app/message/session.hpp"
#include "app/message/workshop.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/tasks/session_tasks.hpp"
#include "app/state/day_state.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"
#include "views/day_planning/day_tabs.hpp"
#include "views/rosters/rosters_screen.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using testing::Reply;

/// A reply (not a write's) whose arm leaves a trace: a success toast.
Task probe(const char* text = "fait") { return Task::done(Message{FileExported{std::string(text)}}); }

/// Runs a task held since it was started, as a late reply.
void deliver(Harness& h, Task held) { h.drive(std::move(held)); }

// Each case runs twice on a fresh harness. `before` gives the scope its starting value, within()
// ties the probe to that scope, and `change` runs in the second pass alone. The probe's success
// toast is the evidence: one toast when the scope held, none when it moved while the task was out.
TEST(ReplyContext, AReplyIsDroppedWhenItsScopeChangedAndAppliedWhenNot) {
    const Uuid a = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-000000000001");
    const Uuid b = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-000000000002");
    struct Case {
        Scope scope;
        // Runs before the task is wrapped, so the scope already has its value when within() ties
        // the task to it. It is empty where the harness's own starting value will do, as for the
        // day or the month.
        std::function<void(App&)> before;
        std::function<void(App&)> change;
    };
    // Clearing a scope counts as leaving it, as does choosing another value: both the network and
    // the duty pattern have a case that goes from `a` to nullopt. Month has two cases, one moving
    // the month number and one the year alone, because the same month of another year is another
    // period.
    const std::vector<Case> cases = {
        {Scope::Network, [&](App& x) { x.enter(Scope::Network, a); }, [&](App& x) { x.enter(Scope::Network, b); }},
        {Scope::Network, [&](App& x) { x.enter(Scope::Network, a); }, [&](App& x) { x.enter(Scope::Network, std::nullopt); }},
        {Scope::Day, [](App&) {}, [](App& x) { x.enter_day(Date{2026, 3, 6}); }},
        {Scope::Month, [](App&) {}, [](App& x) { x.enter_month(x.period_year, 4); }},
        {Scope::Month, [](App&) {}, [](App& x) { x.enter_month(2027, x.period_month); }},
        {Scope::Year, [](App&) {}, [](App& x) { x.enter_month(2025, x.period_month); }},
        {Scope::GraphLine, [&](App& x) { x.enter(Scope::GraphLine, a); }, [&](App& x) { x.enter(Scope::GraphLine, b); }},
        {Scope::MapLine, [](App&) {}, [&](App& x) { x.enter(Scope::MapLine, a); }},
        {Scope::MapRoute, [&](App& x) { x.enter(Scope::MapRoute, a); }, [&](App& x) { x.enter(Scope::MapRoute, b); }},
        {Scope::Roster, [&](App& x) { x.enter(Scope::Roster, a); }, [&](App& x) { x.enter(Scope::Roster, b); }},
        {Scope::BlockLine, [](App&) {}, [&](App& x) { x.enter(Scope::BlockLine, a); }},
        {Scope::DutyPattern, [&](App& x) { x.enter(Scope::DutyPattern, a); }, [&](App& x) { x.enter(Scope::DutyPattern, std::nullopt); }},
        {Scope::Screen, [](App&) {}, [](App& x) { x.enter_screen(Screen::Fleet); }},
        {Scope::Server, [](App&) {}, [](App& x) { x.enter_server("http://ailleurs"); }},
    };
    for (const Case& c : cases) {
        for (bool changed : {false, true}) {
            Harness h;
            c.before(h.app);
            // The task must be wrapped before `change` runs. Wrapped afterwards it would belong to
            // the new context, and its reply would rightly be applied.
            Task held = h.app.within(probe(), Within{}.in(c.scope));
            if (changed) c.change(h.app);
            deliver(h, std::move(held));
            EXPECT_EQ(h.app.toasts.size(), changed ? 0u : 1u) << scope_name(c.scope) << " changed: " << changed;
        }
    }
}

/// The replies of the map's tools, the graph's reports and the payroll, each held while its
/// context changes: dropped, no state change and no toast (a write's outcome alone is told);
/// applied when nothing changed.
TEST(StaleReplies, AReplyOfAnotherNetworkDayYearOrMonthChangesNothing) {
    // `a` is the network every case starts in and also the roster the roster cases select; `b` is
    // the network or roster moved to. `revision` does double duty: the revision being undone, and
    // the segment without a driver in the replacement case.
    const Uuid a = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000a1");
    const Uuid b = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000b2");
    const Uuid revision = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000c3");
    const std::string net = "/api/networks/" + a.to_string();
    struct Case {
        const char* what;
        // Installs the canned answers on the fake server. It runs before `start`, and the task
        // that `start` returns is held undelivered until `change` has had its turn.
        std::function<void(testing::FakeServer&)> serve;
        std::function<Task(App&)> start;
        std::function<void(App&)> change;
        /// The reply's own trace in the state.
        std::function<bool(const App&)> applied;
        /// A write's reply: its outcome is told whatever the context became.
        bool reported = false;
    };
    // Turns a message into a starter. The returned function hands back the task of update()
    // without running it, which is what lets the test change the context while the reply is still
    // due. The message is captured by value because the starter outlives this call.
    auto send = [](Message m) { return [m](App& x) { return x.update(m); }; };
    // Prefixes the path with network `a`, so get("/compare", ...) answers
    // /api/networks/<a>/compare. The path is joined in the capture and the body copied, so the
    // stored function keeps no reference to the parameters.
    auto get = [&](std::string path, std::string body) {
        return [path = net + path, body](testing::FakeServer& s) { s.on("GET", path, Reply::json(200, body)); };
    };
    // The four moves below each touch one context, so a dropped reply can be put down to that
    // context. The year move keeps the month number and the month move keeps the year.
    const auto other_network = [&](App& x) { x.enter(Scope::Network, b); };
    const auto other_day = [](App& x) { x.enter_day(*add_days(x.selected_date, 1)); };
    const auto other_year = [](App& x) { x.enter_month(x.period_year + 1, x.period_month); };
    // Stays within 1 to 12 and always differs from the current month: 3 gives 3 % 12 + 1 = 4, and
    // 12 gives 12 % 12 + 1 = 1. The year is left alone, even from December to January.
    const auto other_month = [](App& x) { x.enter_month(x.period_year, x.period_month % 12 + 1); };
    const auto audit = [&](testing::FakeServer& s) {
        s.on("POST", net + "/audit", Reply::json(200, json::encode(OfferAuditReportDto{})));
    };
    // Serves four payroll addresses with default bodies, so a reload of the screen finds an answer
    // at each of them. The two payroll cases judge by `x.payroll` alone.
    const auto payroll = [](testing::FakeServer& s) {
        s.on("GET", "/api/payroll", Reply::json(200, json::encode(PayrollDto{})));
        s.on("GET", "/api/payroll/year", Reply::json(200, json::encode(PayrollDto{})));
        s.on("GET", "/api/payroll/leaves", Reply::json(200, json::encode(LeaveBalancesDto{})));
        s.on("GET", "/api/payroll/rules", Reply::json(200, json::encode(AllowanceRulesDto{})));
    };
    // The screen is entered inside the starter, before the reload is asked for, because the test
    // loop puts the harness on the settings screen first. The reload therefore belongs to the
    // payroll screen, and the later month or year move is the single difference.
    const auto reload_payroll = [](App& x) {
        x.enter_screen(Screen::Payroll);
        return x.reload_screen();
    };
    // A default report is enough where `applied` asks whether a value is present. The duplicate
    // stops are judged by a list that must not be empty, so that case serves one group. The undo
    // is the one write of the table, hence its `reported` flag: its outcome must show even after
    // the network changed.
    const std::vector<Case> cases = {
        {"differences", get("/differences", json::encode(OfferDiffDto{})), send(LoadOfferDiff{}), other_network,
         [](const App& x) { return x.read(x.offer_diff).has_value(); }},
        {"comparison", get("/compare", json::encode(OfferCompareDto{})), send(LoadOfferCompare{}), other_network,
         [](const App& x) { return x.read(x.offer_compare).has_value(); }},
        {"undo of a revision",
         [&](testing::FakeServer& s) { s.on("POST", "/api/revisions/" + revision.to_string() + "/undo", Reply::empty(204)); },
         send(UndoRevision{revision}), other_network,
         [](const App& x) {
             // The undo answers 204 with no body, so its trace is a success toast and not a piece
             // of state. The loop clears the toasts after the start, so one found here came later
             // than the press.
             return std::any_of(x.toasts.begin(), x.toasts.end(), [](const Toast& t) { return t.kind == ToastKind::Success; });
         },
         true},
        {"duplicate stops", get("/stop-merges", json::encode(std::vector<StopMergeGroupDto>(1))), send(LoadStopMerges{}),
         other_network, [](const App& x) { return !x.read(x.stop_merge_proposals).empty(); }},
        {"offer audit, network", audit, send(RunOfferAudit{}), other_network,
         [](const App& x) { return x.read(x.offer_audit).has_value(); }},
        {"offer audit, year", audit, send(RunOfferAudit{}), other_year, [](const App& x) { return x.read(x.offer_audit).has_value(); }},
        {"track report, network", get("/track-conflicts", json::encode(TrackReportDto{})), send(LoadTrackReport{}),
         other_network, [](const App& x) { return x.read(x.track_report).has_value(); }},
        {"track report, day", get("/track-conflicts", json::encode(TrackReportDto{})), send(LoadTrackReport{}), other_day,
         [](const App& x) { return x.read(x.track_report).has_value(); }},
        {"adoption preview", get("/adoption", json::encode(AdoptionReportDto{})), send(PreviewAdoption{}), other_network,
         [](const App& x) { return x.read(x.adoption_preview).has_value(); }},
        {"replacement suggestions, day",
         [&](testing::FakeServer& s) {
             // The date in the address is the harness's starting day, 5 March 2026. An empty list
             // is a sufficient answer: `applied` asks whether control_replacements holds anything
             // at all, and the unchanged pass shows that a reply without suggestions still leaves
             // an entry.
             s.on("GET", "/api/planning/2026-03-05/replacements/" + revision.to_string(), Reply::json(200, "[]"));
         },
         [&](App& x) {
             // A service without a driver on the control station: its suggestions are asked for.
             x.enter_screen(Screen::ControlStation);
             // The service is given an id and no driver, which is what makes the loaded plan ask
             // for suggestions. The task returned by this update is the request for them, and that
             // is the one held. current_key() presents the plan as belonging to the present
             // context.
             DayPlanDto plan;
             plan.circulations.emplace_back().segmentId = revision;
             return x.update(DayPlanLoaded{x.current_key(), plan});
         },
         other_day, [](const App& x) { return !x.read(x.control_replacements).empty(); }},
        {"roster day, roster",
         [&](testing::FakeServer& s) { s.on("GET", "/api/rosters/" + a.to_string() + "/day", Reply::json(200, json::encode(RosterDayDto{}))); },
         [&](App& x) {
             // Both rosters are listed, so the change goes from one listed roster to another and
             // not to an unknown id.
             std::vector<RosterDto> listed(2);
             listed[0].id = a;
             listed[1].id = b;
             x.rosters = Loaded(std::move(listed));
             return x.update(SelectRoster{a});
         },
         [&](App& x) { x.enter(Scope::Roster, b); }, [](const App& x) { return x.read(x.roster_day).has_value(); }},
        {"roster day, day",
         [&](testing::FakeServer& s) { s.on("GET", "/api/rosters/" + a.to_string() + "/day", Reply::json(200, json::encode(RosterDayDto{}))); },
         [&](App& x) {
             // One roster is listed and it stays selected throughout. The day is all that moves,
             // so a reply dropped here shows that a roster's day depends on the date as well as on
             // the roster.
             std::vector<RosterDto> listed(1);
             listed[0].id = a;
             x.rosters = Loaded(std::move(listed));
             return x.update(SelectRoster{a});
         },
         other_day, [](const App& x) { return x.read(x.roster_day).has_value(); }},
        {"payroll, month", payroll, reload_payroll, other_month, [](const App& x) { return x.read(x.payroll).has_value(); }},
        {"payroll, year", payroll, reload_payroll, other_year, [](const App& x) { return x.read(x.payroll).has_value(); }},
    };
    // The order inside matters: context first, then the served answers, then the start, and the
    // change last, before delivery. Each read case must leave its trace when nothing changed and
    // none when something did, so the unchanged pass proves that the served answer is usable.
    for (const Case& c : cases) {
        for (bool changed : {false, true}) {
            Harness h;
            h.login();
            h.app.enter_screen(Screen::Settings);
            h.app.enter(Scope::Network, a);
            c.serve(h.server);
            Task held = c.start(h.app);
            // Without this check, a starter that sent nothing would pass the changed round for the
            // wrong reason: no reply would look the same as a dropped one.
            ASSERT_FALSE(held.is_none()) << c.what;
            // Removes the toasts left by the login and the start, so that those found after
            // delivery can be held against the reply.
            h.app.toasts.clear();
            if (changed) c.change(h.app);
            deliver(h, std::move(held));
            // A read gives true unchanged and false changed. The undo gives true both times, since
            // `reported` lifts the rule for it.
            EXPECT_EQ(c.applied(h.app), !changed || c.reported) << c.what << ", changed: " << changed;
            if (changed && !c.reported) {
                // front() is reached on failure alone, because gtest evaluates the streamed
                // message after the expectation has failed. At that point the list has at least
                // one toast.
                EXPECT_TRUE(h.app.toasts.empty()) << c.what << ": " << h.app.toasts.front().text;
            }
        }
    }
}

// The task names three scopes and just the month moves. One broken scope is enough to drop the
// reply, although the network and the day still hold.
TEST(ReplyContext, EveryScopeOfTheTaskMustStillHold) {
    Harness h;
    Task held = h.app.within(probe(), Within{}.in(Scope::Network | Scope::Day | Scope::Month));
    h.app.enter_month(h.app.period_year, 11);
    deliver(h, std::move(held));
    EXPECT_TRUE(h.app.toasts.empty());
}

// Two tasks are held across a logout, both wrapped with an empty Within: the session is checked
// even when no scope is named. `status` is delivered while signed out, `plain` after the second
// login. Neither may touch what the user sees by then, though the same harness is signed in again.
TEST(ReplyContext, TheRepliesOfAnEndedSessionAreInert) {
    Harness h;
    h.login();
    h.app.toasts.clear();
    // A status poll started in the first session answers 401 only after a logout and a new login.
    h.server.on("GET", "/api/client/status", Reply::empty(401));
    Task status = h.app.within(task_client_status(h.app.api), {});
    Task plain = h.app.within(probe(), {});
    h.send(Logout{});
    EXPECT_FALSE(h.app.login_error);
    // The 401 reaches the app after the user left on purpose. Treated as current, it would put an
    // expired-session text on the login page.
    deliver(h, std::move(status));
    EXPECT_FALSE(h.app.login_error) << "a plain logout shows no expired text";
    h.login();
    h.app.toasts.clear();
    deliver(h, std::move(plain));
    EXPECT_TRUE(h.app.toasts.empty());
    EXPECT_TRUE(h.app.user) << "the old session's reply did not end the new one";
    EXPECT_TRUE(h.app.api);
}

// Here no test code calls within(): the polls come out of update() itself. The test shows that
// tasks the update step starts are tied to the session too, so a 401 held over a logout and a new
// login does not sign the new session out.
TEST(ReplyContext, ATaskStartedByTheUpdateStepCarriesItsSession) {
    Harness h;
    h.login();
    h.server.on("GET", "/api/client/status", Reply::empty(401));
    // Seven ticks are counted and their tasks thrown away without running. The eighth brings the
    // status poll, so this bound is tied to the polling rhythm. If that rhythm changes, the held
    // task may no longer contain the 401 and the checks below would pass without testing it.
    for (int i = 1; i < 8; ++i) (void)h.app.update(Tick{});
    Task eighth = h.app.update(Tick{});  // the live poll and the status poll
    h.send(Logout{});
    h.login();
    deliver(h, std::move(eighth));
    EXPECT_TRUE(h.app.user);
    EXPECT_FALSE(h.app.login_error);
}

// A key is taken when start_write() returns its task, before that task runs, and freed when the
// reply is delivered. In between, a second start under the same key gives an empty task, while
// another key such as "vehicles.save" is unaffected.
TEST(ReplyContext, AWriteInFlightRefusesASecondStartAndEndsWithItsReply) {
    Harness h;
    Task first = h.app.start_write(WriteJob::of(probe("un")), TouchesNone::of("drivers.save"));
    EXPECT_FALSE(first.is_none());
    EXPECT_TRUE(h.app.writing("drivers.save"));
    EXPECT_TRUE(h.app.start_write(WriteJob::of(probe("deux")), TouchesNone::of("drivers.save")).is_none());
    EXPECT_FALSE(h.app.start_write(WriteJob::of(probe("autre")), TouchesNone::of("vehicles.save")).is_none()) << "other keys are free";
    deliver(h, std::move(first));
    EXPECT_FALSE(h.app.writing("drivers.save"));
    EXPECT_FALSE(h.app.start_write(WriteJob::of(probe("trois")), TouchesNone::of("drivers.save")).is_none());
}

// The day moves while the write is out, so its reply is stale and leaves no toast. The key must be
// freed all the same: if that depended on the reply being applied, "plan.save" would stay taken
// and later saves would be refused.
TEST(ReplyContext, AStaleWriteReplyStillEndsTheWrite) {
    Harness h;
    Task held = h.app.start_write(WriteJob::of(probe()), TouchesNone::of("plan.save"), Within{}.in(Scope::Day));
    h.app.enter_day(Date{2026, 3, 9});
    deliver(h, std::move(held));
    EXPECT_TRUE(h.app.toasts.empty());
    EXPECT_FALSE(h.app.writing("plan.save"));
}

/// A write's outcome lands whatever its context became: one error toast (naming the record once
/// the user moved on) or one success toast; the write ends; a reply of an ended session is silent.
TEST(WriteOutcomes, AWriteReplyReportsWhateverItsContextBecame) {
    struct Change {
        const char* what;
        std::function<void(Harness&)> run;
        // `stale` means the user has left the context or form the write came from, so a refusal
        // must name its record. `silent` means the session itself ended: no toast and no reload,
        // whatever the answer was.
        bool stale, silent;
    };
    const Uuid other = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000c1");
    // Reopening the same form counts as moving on, because the save belongs to the instance it was
    // sent from. The last case signs out and in again, then clears the toasts so that the new
    // login's own are not taken for the write's.
    const std::vector<Change> changes = {
        {"nothing", [](Harness&) {}, false, false},
        {"form reopened", [](Harness& h) { h.app.open_form("drivers"); }, true, false},
        {"day changed", [](Harness& h) { h.app.enter_day(Date{2026, 3, 9}); }, true, false},
        {"network changed", [&](Harness& h) { h.app.enter(Scope::Network, other); }, true, false},
        {"session ended", [](Harness& h) { h.send(Logout{}); h.login(); h.app.toasts.clear(); }, true, true},
    };
    const TouchesNone op = TouchesNone::of("drivers.save");
    for (const Change& c : changes) {
        for (bool refused : {false, true}) {
            Harness h;
            h.login();
            h.app.toasts.clear();
            // The form must be open before start_write(), since Within::form("drivers") ties the
            // write to the instance open at that moment.
            h.app.open_form("drivers");
            TaskDone reply{std::string("Conducteur enregistré")};
            // Replaces the success text with a server error. The same reply type thus carries both
            // outcomes, and each change is tried with an accepted and a refused write.
            if (refused) reply.result = failure(api::ApiError::of(api::ApiError::Server, "Matricule déjà pris"));
            Task held = h.app.start_write(WriteJob::of(Task::done(Message{reply})), op,
                                          Within{}.in(Scope::Network | Scope::Day).form("drivers").naming("Conducteur Dupont"));
            EXPECT_TRUE(h.app.writing(op));
            EXPECT_TRUE(h.app.start_write(WriteJob::of(probe()), op).is_none()) << "one write per key";
            c.run(h);
            // Taken after the change and just before delivery, so requests made by the change
            // itself, such as a new login, are not mistaken for the reload that an accepted write
            // brings.
            const std::size_t before = h.mark();
            deliver(h, std::move(held));
            EXPECT_FALSE(h.app.writing(op)) << c.what;
            // The reload's own requests find no route on the fake server: their toasts are not the write's.
            std::vector<Toast> own;
            // rfind with position 0 tests whether the text starts with the prefix. Toasts about
            // missing routes are left out, and the count below is then about the write's own
            // message.
            for (const Toast& t : h.app.toasts)
                if (t.text.rfind("fake server", 0) != 0) own.push_back(t);
            const bool reloaded = h.mark() > before;
            if (c.silent) {
                EXPECT_TRUE(own.empty()) << c.what;
                EXPECT_FALSE(reloaded) << c.what;
                continue;
            }
            ASSERT_EQ(own.size(), 1u) << c.what << (refused ? ", refused" : ", accepted") << ": " << own.back().text;
            EXPECT_EQ(own[0].kind, refused ? ToastKind::Error : ToastKind::Success) << c.what;
            // A refusal names its record once the user moved on, not while its form is still shown.
            if (refused) {
                // The two sides must agree. When nothing changed, the text must not contain
                // "Conducteur Dupont", as the form still shows who is meant. After a change of day
                // it must, as the user now looks at something else.
                EXPECT_EQ(own[0].text.find("Conducteur Dupont") != std::string::npos, c.stale) << c.what << ": " << own[0].text;
            }
            // An accepted write reloads even when its context is gone, since the data on the
            // server did change. A refused one changed nothing and sends no request.
            EXPECT_EQ(reloaded, !refused) << c.what;
        }
    }
    // A stale refusal names what it refused; a current one does not need to.
    Harness h;
    // The same rule checked directly on settle_write(), whose second argument says whether the
    // write is stale. Toast 0 comes from the stale call and must name the record; toast 1 comes
    // from the current one and must not.
    WriteOutcome o = WriteOutcome::failed(api::ApiError::of(api::ApiError::Server, "Matricule déjà pris"), "Conducteur Dupont");
    (void)h.app.settle_write(o, true);
    (void)h.app.settle_write(o, false);
    ASSERT_EQ(h.app.toasts.size(), 2u);
    EXPECT_NE(h.app.toasts[0].text.find("Conducteur Dupont"), std::string::npos) << h.app.toasts[0].text;
    EXPECT_EQ(h.app.toasts[1].text.find("Conducteur Dupont"), std::string::npos) << h.app.toasts[1].text;
}

// Reopening "drivers" makes a new instance, so the reply of the earlier one finds no form and
// shows nothing: 0 toasts. Opening "vehicles" leaves the "drivers" instance as it was, so the
// reply is still adopted: 1 toast. No scope is named here, so the form alone decides.
TEST(ReplyContext, ASaveReplyIsAdoptedOnlyByTheFormInstanceItCameFrom) {
    struct Case {
        bool reopen_same, open_other;
        std::size_t toasts;
    };
    for (const Case& c : {Case{false, false, 1}, Case{true, false, 0}, Case{false, true, 1}}) {
        Harness h;
        h.app.open_form("drivers");
        Task held = h.app.start_write(WriteJob::of(probe()), TouchesNone::of("drivers.save"), Within{}.form("drivers"));
        if (c.reopen_same) h.app.open_form("drivers");
        if (c.open_other) h.app.open_form("vehicles");
        deliver(h, std::move(held));
        EXPECT_EQ(h.app.toasts.size(), c.toasts) << c.reopen_same << c.open_other;
    }
}

// A form's instance lives under the contexts its save was started in: one of them left, even for
// the same value again, leaves the reply to no form; a context the save does not live under changes
// nothing.
TEST(ReplyContext, ASaveReplyIsAdoptedOnlyInTheContextsItsFormWasIn) {
    struct Case {
        const char* name;
        std::function<void(App&)> meanwhile;
        std::size_t toasts;
    };
    const Uuid a = test::numbered_uuid(1, 0x51), b = test::numbered_uuid(2, 0x51);
    const Case cases[] = {
        {"nothing", [](App&) {}, 1},
        {"another network, then the first", [&](App& app) { app.enter(Scope::Network, b); app.enter(Scope::Network, a); }, 0},
        {"another day, then the first", [](App& app) {
             const Date day = app.selected_date;
             app.enter_day(Date{2031, 1, 6});
             app.enter_day(day);
         }, 0},
        {"another graph line, then the first", [&](App& app) { app.enter(Scope::GraphLine, b); app.enter(Scope::GraphLine, a); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // The contexts are entered before the form opens, because entering one afterwards would
        // already count as a change to the form's surroundings.
        h.app.enter(Scope::Network, a);
        h.app.enter(Scope::GraphLine, a);
        h.app.open_form("regimes");
        Task held = h.app.start_write(WriteJob::of(probe()), TouchesNone::of("regimes.save"),
                                      Within{}.in(Scope::Network | Scope::Day).form("regimes"));
        c.meanwhile(h.app);
        deliver(h, std::move(held));
        EXPECT_EQ(h.app.toasts.size(), c.toasts);
    }
}

// The order is fixed when within() is called, not when the task runs. `newer` is delivered first
// and applied; `older` then arrives behind a later reply of the same "live" sequence and is
// dropped, which leaves "récent" as the single toast.
TEST(ReplyContext, OrderedRepliesApplyInTheOrderTheyWereSent) {
    Harness h;
    Task older = h.app.within(probe("ancien"), Within{}.ordered("live"));
    Task newer = h.app.within(probe("récent"), Within{}.ordered("live"));
    deliver(h, std::move(newer));
    deliver(h, std::move(older));
    ASSERT_EQ(h.app.toasts.size(), 1u);
    EXPECT_EQ(h.app.toasts[0].text, "récent");
}

TEST(ReplyContext, ALiveSeqBelowTheHeldOneIsARestartedServer) {
    Harness h;
    h.login();
    // Replaces the answer of the live route, then sends a tick, whose poll reads it. peopleVersion
    // stays at 1, so `seq` is the one value that differs between the calls.
    auto live = [&](std::int64_t seq) {
        h.server.on("GET", "/api/live", Reply::json(200, R"({"seq":)" + std::to_string(seq) + R"(,"peopleVersion":1})"));
        h.send(Tick{});
    };
    live(40);
    EXPECT_EQ(h.app.live_cursor.first, 40);
    // The drop from 40 to 3 must be taken over as it is. A cursor that accepted greater values
    // alone would remain at 40 and ignore the restarted server's count; the following 4 shows that
    // it advances normally from the new base.
    live(3);
    EXPECT_EQ(h.app.live_cursor.first, 3);
    live(4);
    EXPECT_EQ(h.app.live_cursor.first, 4);
}

}  // namespace
}  // namespace melvora::app

namespace melvora::app {
namespace {

/// Signed in, on no screen that loads anything, with a network chosen.
struct WritesHarness : Harness {
    // Gives the presses of the double-press test what they act on: selected records, typed fields,
    // loaded boards. A message that found nothing to save would send no request, and that test
    // expects exactly one. The network is entered before the boards are filled, because changing
    // network clears state kept for the previous one.
    WritesHarness() {
        login();
        app.toasts.clear();
        app.enter_screen(Screen::Settings);
        app.enter(Scope::Network, *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000aa"));
        // One regime is shared by both boards, and the block and the duty below refer to it, so
        // each selected record points to a pattern its own board lists.
        ServicePatternDto regime;
        regime.id = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000bb");
        regime.code = "LAV";
        app.block_board.emplace();
        app.block_board->patterns = {regime};
        app.duty_board.emplace();
        app.duty_board->patterns = {regime};
        VehicleBlockDto block;
        block.id = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000b1");
        block.servicePatternId = regime.id;
        app.block_board->blocks = {block};
        app.selected_block = block.id;
        DutyDto duty;
        duty.id = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000b3");
        duty.servicePatternId = regime.id;
        app.duty_board->duties = {duty};
        app.selected_duty = duty.id;
        app.duty_form_code = "S01";
        // The work order the form edits, as listed.
        WorkOrder order;
        order.id = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000cc");
        app.work_orders = std::vector<WorkOrder>{order};
        app.work_order_form.editing_id = order.id;
        app.issue_part = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000dd");
        app.part_form.receipt_qty = "2";
        app.part_form.name = "Filtre";
        app.work_order_form.fields["vehicle"] = "0190a1b2-c3d4-7e5f-8a9b-0000000000d3";
        app.work_order_form.fields["title"] = "Vidange";
        app.maintenance_plan_form.name = "Révision";
        app.check_list = Loaded(CheckListDto{});
        // A day plan with one service, for the board's drop and "Affecter".
        CirculationDto item;
        item.segmentId = kItem;
        app.day_plan.emplace();
        app.day_plan->circulations = {item};
        Driver driver;
        driver.id = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000d1");
        app.drivers = {driver};
        app.day_screen->unavailability_driver = driver.id;
        app.pta_form.fields["name"] = "Grève";
        app.chain_form.code = "E1";
        // Two steps, because a chain joins services. The block's id is reused as the second step's
        // id and stands for no service of the plan.
        app.chain_form.steps = {{kItem, 10}, {block.id, 10}};
        app.edit(app.regime_form).name = "Vacances";
        RosterDto roster;
        roster.id = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000d2");
        app.rosters = Loaded(std::vector<RosterDto>{roster});
        app.enter(Scope::Roster, roster.id);
    }
    // Static, so the table of presses can name the plan's single service before a harness exists.
    static inline const Uuid kItem = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000d0");
    // Counts the requests that are not GET, adding the comparison as 0 or 1. Reloads that follow a
    // write are left out. The total includes what was sent during setup, so callers take the
    // difference from an earlier count.
    std::size_t writes() const {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.method != "GET";
        return n;
    }
};

// Each message is pressed twice before any reply is in, on a harness of its own so that no key
// taken by one press affects the next. To add a message, make sure WritesHarness holds what its
// save needs.
TEST(WritesInFlight, ADoublePressSendsOneRequest) {
    const Uuid id = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000ee");
    const std::vector<Message> presses = {
        Message{CreateVehicleBlock{}},
        Message{CreateDriverDuty{}},
        Message{SaveVehicleBlock{}},
        Message{SaveDriverDuty{}},
        Message{DecideLeaveRequest{true, id}},
        Message{DecideExchange{false, id}},
        Message{ReceivePartStock{id}},
        Message{CountPartStock{id}},
        Message{IssueWorkOrderPart{}},
        Message{RemoveWorkOrderPart{id}},
        Message{CreateMaintenanceOrder{"Vidange", id, id}},
        Message{SaveDriver{}},
        Message{SaveVehicle{}},
        Message{SaveCustomer{}},
        // Day planning: the tabs' saves and confirmed deletes, the board's drop and the "Affecter" writes.
        Message{SavePta{}},
        Message{SaveActuals{}},
        Message{SaveUnavailability{}},
        Message{SendDriverMessage{}},
        Message{SaveIncident{}},
        Message{SaveSegmentChain{}},
        Message{DeletePta{id}},
        Message{DeleteUnavailability{id}},
        Message{DeleteDriverMessage{id}},
        Message{DeleteIncident{id}},
        Message{DeleteSegmentChain{id}},
        // (A second drop of a bar goes after the first: a gesture, not a button.)
        Message{AssignReplacement{WritesHarness::kItem, id}},
        Message{AssignSegmentChain{id}},
        Message{AutoAssignDrivers{}},
        Message{AutoAssignVehicles{}},
        // Workshop: the forms' saves and confirmed deletes.
        Message{SaveWorkOrder{}},
        Message{SaveMaintenancePlan{}},
        Message{SavePart{}},
        Message{SaveCheckList{}},
        Message{DeleteWorkOrder{id}},
        Message{DeleteMaintenancePlan{id}},
        Message{DeletePart{id}},
        // The graph's regime form, the roster grid and the agent services.
        Message{SaveRegime{}},
        Message{SaveRoster{}},
        Message{DeleteRoster{id}},
        Message{SaveCrewServices{}},
    };
    for (const Message& press : presses) {
        WritesHarness h;
        const std::size_t before = h.writes();
        // Both updates come before the first drive, which is what puts the second press inside the
        // first one's flight. Driving `first` in between would free its key and make the second
        // press a legitimate new write.
        Task first = h.app.update(press);
        Task second = h.app.update(press);
        EXPECT_TRUE(second.is_none()) << "group " << static_cast<int>(press.group()) << " #" << press.index();
        h.drive(std::move(first));
        h.drive(std::move(second));
        // Exactly one, so this also catches a press that sends nothing at all, which the empty
        // second task alone would not reveal.
        EXPECT_EQ(h.writes() - before, 1u) << "group " << static_cast<int>(press.group()) << " #" << press.index();
        // Once the reply is in, the button works again.
        EXPECT_FALSE(h.app.update(press).is_none()) << "group " << static_cast<int>(press.group()) << " #" << press.index();
    }
}

// Each save of a new record is tried with its form left alone and with a new blank form opened
// meanwhile. In the first pass the form takes the id from the reply. In the second it must stay
// without one, or saving the new entry would overwrite the record just created.
TEST(WritesInFlight, ANewRecordReplyIsAdoptedOnlyByTheFormItWasSentFrom) {
    const std::string id = "0190a1b2-c3d4-7e5f-8a9b-0000000000f1";
    struct Case {
        Message save;
        Message open_new;
        std::string path;
        // Reads the id the form is editing. It is empty for a record not yet created, so its
        // presence after the reply shows that the form adopted it.
        std::function<std::optional<Uuid>(const App&)> editing;
        /// What the form needs before its save is sent (a name, a login).
        std::vector<Message> typed = {};
    };
    const std::vector<Case> cases = {
        {SaveDriver{}, SelectDriver{std::nullopt}, "/api/drivers", [](const App& a) { return a.driver_form.editing_id; }},
        {SaveVehicle{}, SelectVehicle{std::nullopt}, "/api/vehicles",
         [](const App& a) { return a.vehicle_form.editing_id; }},
        {SaveCustomer{}, SelectCustomer{std::nullopt}, "/api/customers",
         [](const App& a) { return a.customer_form.editing_id; }},
        {SaveSubcontractor{}, SelectSubcontractor{std::nullopt}, "/api/subcontractors",
         [](const App& a) { return a.subcontractor_form.editing_id; }},
        {SaveQuote{}, SelectQuote{std::nullopt}, "/api/quotes", [](const App& a) { return a.quote_form.editing_id; }},
        {SaveContract{}, SelectContract{std::nullopt}, "/api/contracts",
         [](const App& a) { return a.contract_form.editing_id; }},
        {SaveSegment{}, SelectSegment{std::nullopt}, "/api/segments", [](const App& a) { return a.segment_form.editing_id; }},
        {SaveEstablishment{}, SelectEstablishment{std::nullopt}, "/api/establishments",
         [](const App& a) { return a.establishment_form.editing_id; }, {EstablishmentFieldChanged{"name", "Dépôt Nord"}}},
        {SaveVehicleCategory{}, SelectVehicleCategory{std::nullopt}, "/api/vehicle-categories",
         [](const App& a) { return a.vehicle_category_form.editing_id; }, {VehicleCategoryFieldChanged{"name", "Midibus"}}},
        // An account: a reply adopted by the next form would rename another account.
        {SaveUserAccount{}, SelectUserAccount{std::nullopt}, "/api/users",
         [](const App& a) { return a.user_account_form.editing_id; },
         {UserAccountFieldChanged{"username", "mdurand"}, UserAccountFieldChanged{"display_name", "M. Durand"},
          UserAccountFieldChanged{"password", "Secret-2026!"}}},
    };
    for (const Case& c : cases) {
        for (bool reopened : {false, true}) {
            WritesHarness h;
            h.server.on("POST", c.path, Reply::json(200, R"({"id":")" + id + "\"}"));
            // The blank form is opened first and the fields typed after it, because opening a new
            // form starts it afresh. The save is then started but held, leaving room to reopen the
            // form.
            h.send(c.open_new);
            for (const Message& m : c.typed) h.send(m);
            Task held = h.app.update(c.save);
            ASSERT_FALSE(held.is_none()) << c.path << ": the save was not sent";
            if (reopened) h.send(c.open_new);  // "Nouveau …" again while the save is on its way
            h.drive(std::move(held));
            EXPECT_EQ(c.editing(h.app).has_value(), !reopened) << c.path << " reopened " << reopened;
            EXPECT_FALSE(h.app.writing(c.path.substr(5))) << c.path;
        }
    }
}

}  // namespace
}  // namespace melvora::app

namespace melvora::app {
namespace {

constexpr const char* kSegment = "0190a1b2-c3d4-7e5f-8a9b-000000000101";

// A plan with one service from 25200 to 28800 seconds after midnight, 07:00 to 08:00. Its note
// "Quai 2" does not contain "du 5", the mark searched for later, so that mark can come from the
// typed texts alone.
std::string one_service_plan() {
    return std::string(R"({"circulations":[{"segmentId":")") + kSegment +
           R"(","code":"C1","start":25200,"end":28800,"notes":"Quai 2"}],"drivers":[]})";
}

// Walks from the 5th to the 6th with a service selected and two texts typed, then delivers a
// reload of the 5th last. It runs once with an empty plan for the 6th and once with a server
// error, since a failed load must not leave the old day's plan on display either.
TEST(ContextChange, ALateReplyOfTheOldDayShowsNothingAndItsWritesWaitForTheNewPlan) {
    for (bool new_day_fails : {false, true}) {
        Harness h;
        h.login();
        h.app.enter_screen(Screen::ControlStation);
        h.server.on("GET", "/api/alerts", Reply::json(200, "[]"));
        h.server.on("GET", "/api/planning/2026-03-05", Reply::json(200, one_service_plan()));
        h.server.on("GET", "/api/planning/2026-03-06",
                    new_day_fails ? Reply::json(500, R"({"error":"panne"})") : Reply::json(200, R"({"circulations":[]})"));
        h.send(KeyPressed{ui::Key::F5, {}, {}});
        ASSERT_TRUE(h.app.day_plan);
        h.send(SelectPlanningItem{*Uuid::parse(kSegment)});
        // Both typed texts end in "du 5", which lets the loop at the end recognise them in the
        // body of any request.
        h.app.item_notes = "consigne du 5";
        h.app.put(h.app.day_note_text, "note du 5");
        // Started while the 5th is the current day and not run yet. It must be made before
        // NextDay, or it would be a reload of the 6th.
        Task late = h.app.reload_screen();  // the 5th's plan, still on its way
        h.send(NextDay{});
        h.drive(std::move(late));
        EXPECT_EQ(h.app.selected_date, (Date{2026, 3, 6}));
        if (new_day_fails) EXPECT_FALSE(h.app.day_plan) << "the 5th's plan is not shown for the 6th";
        else ASSERT_TRUE(h.app.day_plan && h.app.day_plan->circulations.empty());
        EXPECT_FALSE(h.app.planning_item);
        EXPECT_EQ(h.app.item_notes, "");
        EXPECT_EQ(h.app.read(h.app.day_note_text), "");
        EXPECT_TRUE(h.app.read(h.app.control_replacements).empty());
        // Nothing of the 5th is written onto the 6th: neither its service nor its texts.
        const std::size_t before = h.server.requests().size();
        // Three gestures that could carry the old day over: dropping the 5th's service on the
        // board, saving the item's override and saving the day note.
        h.send(PlanningItemDropped{std::nullopt, *Uuid::parse(kSegment)});
        h.send(SaveItemOverride{});
        h.send(SaveDayNote{});
        const auto all = h.server.requests();
        // Starts at `before`, so the requests made on the 5th are not examined, and passes over
        // reads. When the 6th loaded, a write may go out provided it holds neither the old segment
        // nor the old texts. When it failed, no write at all may go out.
        for (std::size_t i = before; i < all.size(); ++i) {
            if (all[i].method == "GET") continue;
            EXPECT_EQ(all[i].target.find(kSegment), std::string::npos) << all[i].target;
            EXPECT_EQ(all[i].body.find("du 5"), std::string::npos) << all[i].body;
            EXPECT_FALSE(new_day_fails) << "a write without the day's plan: " << all[i].target;
        }
    }
}

// Fills each piece of network state by hand, selects another network, and checks that each is
// cleared. Two requests sent under the old network are then delivered late and must bring nothing
// back. New state that belongs to a network can be added to both lists.
TEST(ContextChange, ANetworkChangeClearsTheOldNetworksStateAndDropsItsReplies) {
    Harness h;
    h.login();
    const Uuid a = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000a1");
    const Uuid b = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000b2");
    h.app.enter(Scope::Network, a);
    h.app.enter_screen(Screen::Settings);
    // A valid history is served, so if it stays absent at the end, the reply was dropped and did
    // not merely fail.
    h.server.on("GET", "/api/networks/" + a.to_string() + "/history", Reply::json(200, R"({"revisions":[]})"));
    h.app.edit(h.app.undo_history).resize(2);
    h.app.selected_trips = {a};
    h.app.edit(h.app.trip_preview).resize(1);
    h.app.edit(h.app.offer_audit).emplace();
    h.app.edit(h.app.track_report).emplace();
    h.app.edit(h.app.adoption_preview).emplace();
    h.app.edit(h.app.stop_merge_proposals).resize(1);
    h.app.edit(h.app.crew_edits).mark(a, "SA1");
    h.app.put(h.app.route_draft_source, a);
    // Both tasks are created while `a` is current and run after the switch to `b`. The merges also
    // had their state filled above, so the last checks cover the clearing as well as the late
    // reply.
    Task history = h.app.update(LoadNetworkHistory{});
    Task merges = h.app.update(LoadStopMerges{});
    h.send(SelectNetwork{b});
    EXPECT_TRUE(h.app.read(h.app.undo_history).empty());
    EXPECT_TRUE(h.app.selected_trips.empty());
    EXPECT_TRUE(h.app.read(h.app.trip_preview).empty());
    EXPECT_FALSE(h.app.read(h.app.offer_audit));
    EXPECT_FALSE(h.app.read(h.app.track_report));
    EXPECT_FALSE(h.app.read(h.app.adoption_preview));
    EXPECT_TRUE(h.app.read(h.app.stop_merge_proposals).empty());
    EXPECT_TRUE(h.app.read(h.app.crew_edits).empty());
    EXPECT_FALSE(h.app.read(h.app.route_draft_source));
    // Selecting the network may have raised toasts of its own. They are removed so that the final
    // check speaks for the two late replies.
    h.app.toasts.clear();
    h.drive(std::move(history));
    h.drive(std::move(merges));
    EXPECT_FALSE(h.app.read(h.app.network_history)) << "the old network's history came back";
    EXPECT_TRUE(h.app.read(h.app.stop_merge_proposals).empty());
    EXPECT_TRUE(h.app.toasts.empty());
}

TEST(ContextChange, TheItineraryBuilderForgetsItsRouteWithTheToolOrTheLine) {
    const Uuid line = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000c1");
    const Uuid other = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000c2");
    const Uuid route = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000c3");
    for (int how = 0; how < 2; ++how) {
        Harness h;
        // The line is entered before the route source is set, since changing line is one of the
        // two things that forget it. Round 0 then leaves the drawing tool and round 1 selects
        // another line.
        h.app.enter(Scope::MapLine, line);
        h.app.map_tool = MapTool::DrawRoute;
        h.app.put(h.app.route_draft_source, route);
        if (how == 0) h.send(SetMapTool{MapTool::Select});
        else h.send(SelectLine{other});
        EXPECT_FALSE(h.app.read(h.app.route_draft_source)) << how;
    }
}

TEST(ContextChange, AnEarlierLineSaveLeavesTheLineFormOpenedSinceAlone) {
    Harness h;
    h.login();
    h.app.enter_screen(Screen::Settings);
    const Uuid network = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0000000000e1");
    h.app.enter(Scope::Network, network);
    h.server.on("POST", "/api/networks/" + network.to_string() + "/lines", Reply::json(200, R"({"shortName":"12"})"));
    h.send(NewLine{});
    Task first = h.app.update(SaveLine{});
    h.send(NewLine{});  // a second line is being typed
    h.app.line_form->code = "13";
    h.drive(std::move(first));
    ASSERT_TRUE(h.app.line_form) << "the first line's save closed the second line's form";
    EXPECT_EQ(h.app.line_form->code, "13");
    // The route still answers with short name "12" for this save. That does not matter here, as
    // the check is about the form closing.
    h.drive(h.app.update(SaveLine{}));
    EXPECT_FALSE(h.app.line_form) << "its own save closes it";
}

// The configuration is put in place directly, without a request, and the logout must remove it so
// that the next session does not start with the previous one's.
TEST(ContextChange, TheSessionEndTakesTheMapConfiguration) {
    Harness h;
    h.login();
    h.app.map_config.emplace();
    h.send(Logout{});
    EXPECT_FALSE(h.app.map_config);
}

}  // namespace
}  // namespace melvora::app

namespace melvora::app {
namespace {

/// A form filled from the server's first version, one field typed, then the second version
/// reloaded: the typed field stays as typed, an untouched one shows what the second version
/// shows to a user who typed nothing.
TEST(LiveReloads, AReloadKeepsTheTypedFieldAndRefreshesTheOthers) {
    const Uuid network = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-000000000201");
    const Uuid stop = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-000000000202");
    const Uuid row = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-000000000203");
    const Uuid trip_a = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-000000000204");
    const Uuid trip_b = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-000000000205");
    struct Case {
        const char* what;
        Screen screen;
        /// Delivers the server's version 1 or 2 of what the form shows.
        std::function<void(test::Harness&, int)> load;
        // Sent once between the two loads. It must touch the first of the two texts given by
        // `shown` and leave the second alone.
        Message typed;
        /// The typed field and an untouched one, as shown.
        std::function<std::pair<std::string, std::string>(const App&)> shown;
    };
    const std::vector<Case> cases = {
        {"stop form", Screen::NetworkMap,
         [&](test::Harness& h, int v) {
             NetworkMapDto map;
             map.networkId = network;
             MapStopDto& st = map.stops.emplace_back();
             st.id = stop;
             st.code = "GAR";
             st.name = v == 1 ? "Gare" : "Gare routière";
             // Name and longitude both change, and `shown` joins them into one text: "Gare @
             // 3.100000" becomes "Gare routière @ 3.150000". A reload that refreshed the name but
             // kept the old position would therefore fail.
             st.lon = v == 1 ? 3.1 : 3.15;  // dragged by another user
             st.lat = 45.2;
             h.send(NetworkLoaded{h.app.current_key(), map});
             // Selects the stop on the first load alone. On the second the form is already open
             // with the typed reference, and selecting again would test the opening of a form
             // instead of its reload.
             if (!h.app.stop_form) h.send(SelectStop{stop});
         },
         StopFieldChanged{"FR:GAR", "reference_name"},
         [](const App& a) {
             // A closed form gives two empty texts. The check that both versions look different
             // then fails, so a form that did not open cannot pass unnoticed.
             if (!a.stop_form) return std::pair<std::string, std::string>{};
             return std::pair{a.stop_form->reference_name, a.stop_form->name + " @ " + std::to_string(a.stop_form->lon)};
         }},
        {"travel-time rules", Screen::NetworkMap,
         [&](test::Harness& h, int v) {
             TravelTimeRulesDto rules;
             rules.mode = "AverageSpeed";
             rules.percentOfMapTime = 110;
             // The other user's change is the average speed, 22 to 27.5, while the typed field is
             // the percentage: 125 against the 110 that both versions serve.
             rules.averageSpeedKmh = v == 1 ? 22 : 27.5;
             rules.maxSpeedKmh = 50;
             h.send(TravelTimeRulesLoaded{h.app.current_key(), rules});
         },
         TravelTimeRuleFieldChanged{"percent", "125"},
         [](const App& a) { return std::pair{a.read(a.travel_time_form).percent, a.read(a.travel_time_form).avg_speed}; }},
        {"realised hours", Screen::DayPlanning,
         [&](test::Harness& h, int v) {
             ActualRowDto r;
             r.itemId = row;
             r.actualStart = 7 * 3600;
             // The end moves from 43200 to 45000 seconds, 12:00 to 12:30. The start is 07:00 in
             // both versions, so the typed 07:45 has no counterpart on the server.
             r.actualEnd = v == 1 ? 12 * 3600 : 12 * 3600 + 1800;
             h.send(PlanningItemsLoaded{h.app.current_key(), std::vector<ActualRowDto>{r}});
         },
         ActualFieldChanged{"start", "07:45", row},
         [](const App& a) {
             if (a.actual_rows.empty()) return std::pair<std::string, std::string>{};
             const ActualEdit e = views::actual_shown(a, a.actual_rows.front());
             return std::pair{e.start, e.end};
         }},
        {"agent-service codes", Screen::AgentServices,
         [&](test::Harness& h, int v) {
             CrewBoardDto board;
             board.rows.resize(2);
             board.rows[0].id = trip_a;
             board.rows[0].service = "S01";
             board.rows[1].id = trip_b;
             // Here the untouched field is another row: the user types S07 on the first trip while
             // the second goes from S02 to S09. A typed code must protect its own row and not hold
             // back the whole board.
             board.rows[1].service = v == 1 ? "S02" : "S09";
             h.send(CrewPatternsLoaded{h.app.current_key(), board});
         },
         CrewServiceChanged{"S07", trip_a},
         [](const App& a) {
             if (!a.read(a.crew_board) || a.read(a.crew_board)->rows.size() < 2) return std::pair<std::string, std::string>{};
             return std::pair{views::crew_effective_service(a, a.read(a.crew_board)->rows[0]),
                              views::crew_effective_service(a, a.read(a.crew_board)->rows[1])};
         }},
    };
    for (const Case& c : cases) {
        auto harness = [&] {
            auto h = std::make_unique<test::Harness>();
            h->login();
            h->app.enter_screen(c.screen);
            h->app.basemap = Basemap::None;
            h->app.enter(Scope::Network, network);
            return h;
        };
        // A second harness, where nothing is typed, loads version 2 directly. What it shows is the
        // expected value, so the cases need not repeat how the program formats a field.
        auto fresh = harness();
        c.load(*fresh, 2);
        const std::string refreshed = c.shown(fresh->app).second;

        auto h = harness();
        c.load(*h, 1);
        const std::string first = c.shown(h->app).second;
        // If both versions looked the same, the last comparison would hold even when the reload
        // refreshed nothing.
        ASSERT_NE(first, refreshed) << c.what << ": the two versions show the same";
        h->send(c.typed);
        // The typed field is read back from the view and not taken from the message, so the
        // comparison after the reload holds whatever form the view gives it.
        const std::string typed = c.shown(h->app).first;
        c.load(*h, 2);
        EXPECT_EQ(c.shown(h->app).first, typed) << c.what << ": the reload wiped the typed field";
        EXPECT_EQ(c.shown(h->app).second, refreshed) << c.what << ": the untouched field kept the old value";
    }
}

/// Realised hours: a reload while a start is typed, then the save, keeps the end another user set.
TEST(LiveReloads, TheSaveOfRealisedHoursSendsTheReloadedEndWithTheTypedStart) {
    // The display is covered by the test above; this one follows the values into the request. The
    // start is typed between the two loads, so the save has to combine a typed value with one that
    // arrived later.
    test::Harness h;
    h.login();
    h.app.enter_screen(Screen::DayPlanning);
    const Uuid row = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-000000000206");
    ActualRowDto r;
    r.itemId = row;
    r.actualStart = 7 * 3600;
    r.actualEnd = 12 * 3600;
    h.send(PlanningItemsLoaded{h.app.current_key(), std::vector<ActualRowDto>{r}});
    h.send(ActualFieldChanged{"start", "07:45", row});
    r.actualEnd = 12 * 3600 + 1800;
    h.send(PlanningItemsLoaded{h.app.current_key(), std::vector<ActualRowDto>{r}});
    h.server.on("PUT", "/api/planning/2026-03-05/actuals", Reply::json(200, "[]"));
    const std::size_t before = h.server.requests().size();
    h.send(SaveActuals{});
    const auto all = h.server.requests();
    // The search begins after the requests already made, so the PUT found is the one sent by
    // SaveActuals.
    const auto put = std::find_if(all.begin() + static_cast<std::ptrdiff_t>(before), all.end(),
                                  [](const auto& q) { return q.method == "PUT"; });
    ASSERT_NE(put, all.end());
    // The typed 07:45 is sent as 7 * 3600 + 45 * 60 = 27900 seconds, and the reloaded end as 12 *
    // 3600 + 1800 = 45000. An end of 43200 would mean the first version had been saved over the
    // other user's.
    EXPECT_NE(put->body.find(R"("start":27900)"), std::string::npos) << put->body;
    EXPECT_NE(put->body.find(R"("end":45000)"), std::string::npos) << "the other user's end was saved over: " << put->body;
}

}  // namespace
}  // namespace melvora::app
