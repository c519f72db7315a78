// The day-planning tabs beside the board: their update arms against the fake server, and their
// views built headless (texts, which control sends what).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_test_support.hpp"
#include "api/endpoints/labels.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/navigation.hpp"
#include "app/message/results.hpp"
#include "app/state/day_state.hpp"
#include "app/update/day_planning/day_tabs.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/day_planning/day_planning_screen.hpp"
#include "views/day_planning/day_tabs.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using ui::testing::ViewTester;

// The number stands for the record in a test, so a fixture built with `tabs_id(5)` and an expected
// path built with `ids(5)` have to agree. Within this file drivers are 1 and 2, plans 5 to 7, the
// network 9 and segments 11 to 13; a new fixture should not reuse a number already standing for
// something else in the same test.
Uuid tabs_id(int n) { return test::numbered_uuid(n, 0x70); }
std::string ids(int n) { return tabs_id(n).to_string(); }

// Shared by the views built below. The assertions look at texts, buttons, enabled states and
// sizes, not colours, so another palette would do as well.
const theme::UiPalette kPalette = theme::dark_palette();

/// Logged in on the day-planning screen, with numbered fresh ids and nothing routed but login.
struct TabHarness : Harness {
    // Starts above the fixture numbers, which stay below 200, so an id drawn by the code under
    // test cannot be mistaken for a fixture's. The first draw is `ids(200)`, the next `ids(201)`,
    // and expected bodies rely on that order.
    int next_id = 200;
    TabHarness() {
        login();
        app.enter_screen(Screen::DayPlanning);
        // The function keeps a pointer to this harness, so the harness must stay where it was
        // built: a copy or a move would leave the ids being drawn from the old object.
        app.services.new_uuid = [this] { return tabs_id(next_id++); };
    }
    /// The requests sent by `m`, as "METHOD target".
    std::vector<std::string> sent_by(Message m) {
        // Login has already sent requests, so the count is taken first and what comes back is
        // limited to what `m` caused, follow-up reloads included.
        const std::size_t before = server.requests().size();
        send(std::move(m));
        return targets(before);
    }
    /// The body of the first request sent to `target` from `from` on.
    std::string body_of(const std::string& method_target, std::size_t from = 0) const {
        // Works on a copy of the requests sent so far and stops at the first match. With `from`
        // left at 0 an earlier save to the same target would be found instead, which is why
        // callers saving twice take the request count just before the second save.
        auto all = server.requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].method + " " + all[i].target == method_target) return all[i].body;
        // A marker that is not a possible JSON body, so "nothing was sent" stays distinct from a
        // request sent with an empty body.
        return "<none>";
    }
    // Searches the whole list, and toasts of earlier steps stay in it unless a test clears them. A
    // step repeating an earlier text must clear the list first, or the old toast would satisfy the
    // check.
    bool toasted(const std::string& text, ToastKind kind) const {
        return std::any_of(app.toasts.begin(), app.toasts.end(), [&](const Toast& t) { return t.text == text && t.kind == kind; });
    }
};

// Compares whole strings, query included, and ignores the order. Tests use it for reloads, whose
// place among the other reads is not fixed, and look at `sent[0]` where the order matters.
bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// The last name comes first in the arguments. `active` is true by default because being inactive
// matters in just one test, the one on message recipients.
Driver driver(int n, std::string last, std::string first, bool active = true) {
    Driver d;
    d.id = tabs_id(n);
    d.lastName = std::move(last);
    d.firstName = std::move(first);
    d.active = active;
    return d;
}

// The kind, reason, billable flag and notes differ on purpose from what a new plan is created with
// (Strike, Strike, false, null). When they turn up in a PUT body they can have come from the
// listed plan alone, not from defaults.
AdaptedTransportPlanDto plan(int n, std::string name, int cover) {
    AdaptedTransportPlanDto p;
    p.id = tabs_id(n);
    p.name = std::move(name);
    p.coveragePercent = cover;
    p.kind = "Weather";
    p.defaultReason = "ForceMajeureWeather";
    p.billableIfCancelled = true;
    p.notes = "Neige";
    return p;
}

// Adapted transport plans.

TEST(DayTabsPta, ApplyAndRevertPostForTheDayShownAndToastTheServersSummary) {
    // The harness shows 2026-03-05. Applying a plan carries that day as a query parameter, while
    // reverting carries it in the path.
    TabHarness h;
    const std::string summary = R"({"planName":"Grève","message":"12 services mis au panier"})";
    h.server.on("POST", "/api/pta/" + ids(5) + "/apply", testing::Reply::json(200, summary));
    h.server.on("POST", "/api/planning/2026-03-05/pta/revert", testing::Reply::json(200, R"({"message":"Plan annulé"})"));
    // The day read after the apply: the revert waits for it.
    h.server.on("GET", "/api/planning/2026-03-05", testing::Reply::json(200, R"({"circulations":[],"drivers":[]})"));
    // The write has to be the first request and the reload comes after it: a reload sent earlier
    // would read the day as it was before the plan was applied.
    auto sent = h.sent_by(ApplyAdaptedPlan{tabs_id(5)});
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "POST /api/pta/" + ids(5) + "/apply?date=2026-03-05");
    EXPECT_TRUE(has(sent, "GET /api/planning/2026-03-05"));  // the reload
    EXPECT_TRUE(h.toasted("12 services mis au panier", ToastKind::Success));
    sent = h.sent_by(RevertAdaptedPlan{});
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "POST /api/planning/2026-03-05/pta/revert");
    EXPECT_TRUE(h.toasted("Plan annulé", ToastKind::Success));

    // Without a session nothing is sent.
    Harness out;
    // `out` is the plain harness, which has not logged in. The count is taken after its
    // construction, so the comparison covers the two messages below and nothing else.
    const std::size_t before = out.server.requests().size();
    out.send(ApplyAdaptedPlan{tabs_id(5)});
    out.send(RevertAdaptedPlan{});
    EXPECT_EQ(out.server.requests().size(), before);
}

TEST(DayTabsPta, CoverageReadsTrimmedAndClamped) {
    // `sent` is the value after clamping to 0 to 100: "150" gives 100 and "-5" gives 0. A no-break
    // space counts as blank, and so gives 70 just as an empty field does.
    struct Case {
        const char* text;
        int sent;
    };
    // Blank is the default 70 %; letters no longer save as the default: they do not read.
    for (const Case& c : std::vector<Case>{{"150", 100}, {"-5", 0}, {"", 70}, {"\u00a0", 70}, {" 85 ", 85}, {"+40", 40}})
        EXPECT_EQ(pta_coverage(c.text), std::optional<std::int32_t>(c.sent)) << c.text;
    // No value is returned for text that is not a whole number, even when it starts with one: "85
    // %" is not cut down to 85, nor "7,5" to 7. The empty result lets the save warn instead of
    // storing a number nobody typed.
    for (const char* text : {"abc", "85 %", "7,5"}) EXPECT_EQ(pta_coverage(text), std::nullopt) << text;
}

TEST(DayTabsPta, CreateSendsStrikeDefaultsAndEmptiesTheNameOnlyOnceAccepted) {
    TabHarness h;
    // The network must be entered first because its id is part of the POST path. The end of this
    // test shows what happens without one.
    h.app.enter(Scope::Network, tabs_id(9));
    h.server.on("POST", "/api/networks/" + ids(9) + "/pta", testing::Reply::json(500, R"({"message":"Base indisponible"})"));
    // The spaces around the name are there to separate two rules: the body sends it trimmed, while
    // the form keeps it exactly as typed until the server accepts.
    h.send(PtaFieldChanged{"name", "  Grève du 12  "});
    h.send(PtaFieldChanged{"coverage", "150"});
    const std::size_t before = h.server.requests().size();
    h.send(SavePta{});
    EXPECT_EQ(h.body_of("POST /api/networks/" + ids(9) + "/pta", before),
              R"({"name":"Grève du 12","kind":"Strike","coveragePercent":100,"defaultReason":"Strike",)"
              R"("billableIfCancelled":false,"paidIfCancelled":false,"notes":null})");
    EXPECT_EQ(h.app.pta_form.get("name"), "  Grève du 12  ");  // refused: kept as typed
    // A refusal must also end the write. If it still counted as on its way, the next press of the
    // button would be dropped and the user could not try again.
    EXPECT_FALSE(h.app.writing(SavePta{}.op()));

    // Registering the same method and path again replaces the earlier reply, so the same form,
    // untouched since the refusal, is now accepted.
    h.server.on("POST", "/api/networks/" + ids(9) + "/pta",
                testing::Reply::json(200, R"({"id":")" + ids(30) + R"(","name":"Grève du 12","coveragePercent":100})"));
    h.send(SavePta{});
    EXPECT_TRUE(h.toasted("Plan de transport adapté (PTA) créé", ToastKind::Success));
    EXPECT_EQ(h.app.pta_form.get("name"), "");
    // The coverage goes back to the default 70, not to the 150 that was typed nor to the 100 that
    // was sent.
    EXPECT_EQ(h.app.pta_form.get("coverage"), "70");

    // A blank name does nothing at all; no network warns.
    h.send(PtaFieldChanged{"name", "   "});
    // The network is still entered here, so the silence comes from the blank name alone: no
    // request and no toast.
    const std::size_t toasts = h.app.toasts.size();
    EXPECT_TRUE(h.sent_by(SavePta{}).empty());
    EXPECT_EQ(h.app.toasts.size(), toasts);
    // The name is still blank, so the warning that follows also shows that the missing network is
    // looked at before the name.
    h.app.enter(Scope::Network, std::nullopt);
    h.send(SavePta{});
    EXPECT_TRUE(h.toasted("Sélectionnez un réseau d'abord.", ToastKind::Warning));
}

TEST(DayTabsPta, EditKeepsTheUnshownFieldsAndAPlanGoneFromTheListWarns) {
    TabHarness h;
    h.app.enter(Scope::Network, tabs_id(9));
    // A plan listed without a kind is sent as "Strike", but its reason stays
    // "ForceMajeureWeather". The kind is therefore filled in by itself, without resetting the
    // other fields the form does not show.
    AdaptedTransportPlanDto kindless = plan(6, "Grève", 70);
    kindless.kind = "";
    h.app.put(h.app.adapted_plans, {plan(5, "Neige", 60), kindless});
    h.server.on("PUT", "/api/pta/" + ids(6), testing::Reply::json(200, R"({"id":")" + ids(6) + R"("})"));
    h.send(EditPta{tabs_id(6)});
    EXPECT_EQ(h.app.pta_editing_id, tabs_id(6));
    EXPECT_EQ(h.app.pta_form.get("name"), "Grève");
    EXPECT_EQ(h.app.pta_form.get("coverage"), "70");
    // One field is changed. In the body below the coverage is 55, while the reason, billable flag
    // and notes come from the listed plan.
    h.send(PtaFieldChanged{"coverage", "55"});
    const std::size_t before = h.server.requests().size();
    h.send(SavePta{});
    EXPECT_EQ(h.body_of("PUT /api/pta/" + ids(6), before),
              R"({"name":"Grève","kind":"Strike","coveragePercent":55,"defaultReason":"ForceMajeureWeather",)"
              R"("billableIfCancelled":true,"paidIfCancelled":false,"notes":"Neige"})");
    // An accepted update leaves edit mode, so the next save would create a plan rather than write
    // to plan 6 again.
    EXPECT_EQ(h.app.pta_editing_id, std::nullopt);
    EXPECT_TRUE(h.toasted("Plan de transport adapté (PTA) mis à jour", ToastKind::Success));

    h.send(EditPta{tabs_id(5)});
    // Takes the plan out of the list underneath the open form, as a reload would after someone
    // else deleted it. The fields the form does not show can no longer be read, so the save has to
    // stop instead of sending them empty.
    h.app.edit(h.app.adapted_plans).erase(tabs_id(5));
    EXPECT_TRUE(h.sent_by(SavePta{}).empty());
    EXPECT_TRUE(h.toasted("Ce PTA n'est plus dans la liste chargée : actualisez (F5).", ToastKind::Warning));
    // The edit stays open after the warning, so what the user typed is still there once the list
    // has been refreshed.
    EXPECT_EQ(h.app.pta_editing_id, tabs_id(5));

    // Deleting the plan being edited returns the form to a new plan; another plan leaves it.
    h.server.on("DELETE", "/api/pta/" + ids(6), testing::Reply::json(200, ""));
    // Plan 5 is the one being edited, so deleting plan 6 must leave the form alone. The second
    // delete, of plan 5 itself, must empty it, or a later save would write to a plan that no
    // longer exists.
    h.send(DeletePta{tabs_id(6)});
    EXPECT_EQ(h.app.pta_editing_id, tabs_id(5));
    h.server.on("DELETE", "/api/pta/" + ids(5), testing::Reply::json(200, ""));
    h.send(DeletePta{tabs_id(5)});
    EXPECT_EQ(h.app.pta_editing_id, std::nullopt);
    EXPECT_EQ(h.app.pta_form.get("name"), "");
    EXPECT_TRUE(h.toasted("PTA supprimé", ToastKind::Success));
}

// A plan being edited, another screen opened, then the day planning again with its reads held:
// the plan is still listed, and "Enregistrer PTA" sends it as listed with the typed coverage.
TEST(DayTabsPta, OpenedAgainWithItsReadsHeldTheEditedPlanSaves) {
    TabHarness h;
    h.app.enter(Scope::Network, tabs_id(9));
    h.app.put(h.app.adapted_plans, {plan(5, "Neige", 60)});
    h.server.on("PUT", "/api/pta/" + ids(5), testing::Reply::json(200, R"({"id":")" + ids(5) + R"("})"));
    h.send(EditPta{tabs_id(5)});
    h.send(PtaFieldChanged{"coverage", "55"});
    // Leaving the screen is the step that could drop the list or the form. Both have to survive
    // until the screen is opened again.
    h.send(Navigate{Screen::Customers});
    const auto reads = h.held(h.app.update(Message{Navigate{Screen::DayPlanning}}));
    // Makes sure that coming back did start reads. With none held back the save below would run in
    // the ordinary state and the case would show nothing.
    EXPECT_FALSE(reads.empty());
    const std::size_t before = h.server.requests().size();
    h.send(SavePta{});
    EXPECT_EQ(h.body_of("PUT /api/pta/" + ids(5), before),
              R"({"name":"Neige","kind":"Weather","coveragePercent":55,"defaultReason":"ForceMajeureWeather",)"
              R"("billableIfCancelled":true,"paidIfCancelled":false,"notes":"Neige"})");
    EXPECT_FALSE(h.toasted("Ce PTA n'est plus dans la liste chargée : actualisez (F5).", ToastKind::Warning));
}

TEST(DayTabsPta, TabShowsTheFormModesAndTheReportsFirstEightyItems) {
    // The views are built from an `App` alone, with no session and no server. What a view shows
    // must therefore follow from the state set here.
    App a;
    a.put(a.adapted_plans, {plan(5, "Neige", 60), plan(6, "Grève", 70), plan(7, "Vacances", 40)});
    a.pta_editing_id = tabs_id(6);
    UnproducedReportDto r;
    // The heading shows the full total of 120 although eighty rows are listed. The codes start at
    // S0, so the eightieth row is S79 and S80 is the first one left out.
    r.totalCount = 120;
    for (int i = 0; i < 120; ++i) {
        UnproducedItemDto it;
        it.code = "S" + std::to_string(i);
        it.label = "Ligne";
        it.reasonLabel = "Grève";
        r.items.push_back(it);
    }
    a.unproduced_report = r;
    ViewTester t(views::adapted_plans_tab_view(a, kPalette), {1300, 6000});
    EXPECT_TRUE(t.find("button", "Enregistrer PTA"));
    EXPECT_TRUE(t.find("button", "Annuler"));
    EXPECT_TRUE(t.find("button", "Édition…"));
    // Two buttons for the form (save and cancel) and three for each of the three plans make 11.
    // The report's rows add none, so a button added to them would change this count.
    EXPECT_EQ(t.find_all("button").size(), 2u + 3u * 3u);
    EXPECT_TRUE(t.find_text("120 service(s) non produit(s)"));
    EXPECT_TRUE(t.find_text("S79 — Ligne"));
    EXPECT_FALSE(t.find_text("S80 — Ligne"));
    // Pressing a button returns the messages it would send without running them. Cancelling an
    // edit is the same message as starting a new plan, so both leave the form in the same state.
    const auto m = ViewTester::of<Message>(t.press_button("Annuler"));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(m[0].get_if<NewPta>());

    // With no plan edited the same form offers creation and has no cancel button. An absent report
    // reads as an empty month instead of leaving the section blank.
    a.pta_editing_id.reset();
    a.unproduced_report.reset();
    ViewTester fresh(views::adapted_plans_tab_view(a, kPalette), {1300, 800});
    EXPECT_TRUE(fresh.find("button", "+ Créer PTA"));
    EXPECT_FALSE(fresh.find("button", "Annuler"));
    EXPECT_TRUE(fresh.find_text("Aucun service annulé ou non produit sur le mois courant."));
}

// The buttons of a plan wait for that plan's write only: another plan's delete or save on its way
// leaves them pressable.
TEST(DayTabsPta, APlansButtonsWaitForItsOwnWritesOnly) {
    App a;
    a.put(a.adapted_plans, {plan(5, "Neige", 60), plan(6, "Grève", 70)});
    // Marks writes as on their way directly in the state, without a server. The key is the text of
    // the operation, which includes the plan's id; that is what lets plan 6 stay usable while plan
    // 5 waits.
    a.replies.writes[DeletePta{tabs_id(5)}.op().text()] = 1;
    a.replies.writes[SavePta{tabs_id(5)}.op().text()] = 1;
    // The two passes share the same pending writes. The delete buttons must look the same in both,
    // while the save button follows the plan open in the form: disabled for 5, enabled for 6.
    for (const int editing : {5, 6}) {
        SCOPED_TRACE(editing);
        a.pta_editing_id = tabs_id(editing);
        ViewTester t(views::adapted_plans_tab_view(a, kPalette), {1300, 800});
        std::vector<bool> deletes;
        // Each plan has a delete button with the same text, so they are told apart by position:
        // plan 5 is listed first and gives the first entry of `deletes`.
        for (const auto& b : t.find_all("button"))
            if (b.text == "Suppr.") deletes.push_back(b.enabled);
        EXPECT_EQ(deletes, (std::vector<bool>{false, true})) << "plan 5's delete is out";
        const auto save = t.find("button", "Enregistrer PTA");
        ASSERT_TRUE(save);
        EXPECT_EQ(save->enabled, editing == 6) << "plan 5's save is out";
    }
}

// Realised hours.

ActualRowDto actual_row(int n) {
    // Row n is item 100 + n of driver n, so `actual_row(1)` is item 101. Keeping the two ids apart
    // shows a body or message in which they were swapped.
    ActualRowDto r;
    r.itemId = tabs_id(100 + n);
    r.driverId = tabs_id(n);
    r.driver = "DUPONT Éloïse";
    r.code = "C" + std::to_string(n);
    r.label = "Lycée";
    // Times are seconds since midnight: 27000 is 07:30 and 45000 is 12:30. The 18000 seconds of
    // work are the 5 h between them.
    r.plannedStart = 27000;
    r.plannedEnd = 45000;
    r.plannedWork = 18000;
    return r;
}

TEST(DayTabsActuals, OnlyTouchedRowsAreSentSeededFromTheServersValues) {
    TabHarness h;
    // Three rows for three cases: the first gets times and a reason typed on an empty record, the
    // second already holds times from the server, and the third is left alone and must be absent
    // from the body.
    h.app.actual_rows = {actual_row(1), actual_row(2), actual_row(3)};
    // 27930 is 07:45:30, while the field shows 07:45. Were the shown text read back on saving, the
    // start would go out as 27900 and lose its 30 seconds.
    h.app.actual_rows[1].actualStart = 27930;
    h.app.actual_rows[1].actualEnd = 45000;
    // "7h45" is accepted besides the HH:MM form and is sent as 27900, that is 7 × 3600 + 45 × 60.
    h.send(ActualFieldChanged{"start", "7h45", tabs_id(101)});
    h.send(ActualFieldChanged{"reason", "  Panne  ", tabs_id(101)});
    // A blank reason still counts as touching the row: the row is sent, with a null reason and the
    // times the server gave it.
    h.send(ActualFieldChanged{"reason", "   ", tabs_id(102)});
    h.send(ActualFieldChanged{"note", "x", tabs_id(199)});  // a row not listed: created empty, never sent
    // The first change to a row creates its edit filled from the server's values. Without that,
    // typing a reason alone would send the row with its times emptied.
    EXPECT_EQ(h.app.read(h.app.actual_edits).at(tabs_id(102)).start, "07:45");
    h.server.on("PUT", "/api/planning/2026-03-05/actuals", testing::Reply::json(200, "[]"));
    const std::size_t before = h.server.requests().size();
    h.send(SaveActuals{});
    EXPECT_EQ(h.body_of("PUT /api/planning/2026-03-05/actuals", before),
              R"([{"itemId":")" + ids(101) + R"(","driverId":")" + ids(1) + R"(","start":27900,"end":null,"reason":"Panne"},)"
              // the start left as shown goes back as loaded, its 30 s included
              R"({"itemId":")" + ids(102) + R"(","driverId":")" + ids(2) + R"(","start":27930,"end":45000,"reason":null}])");
    EXPECT_TRUE(h.toasted("Réalisé du jour enregistré", ToastKind::Success));

    // The reload's rows replace the edits.
    h.send(PlanningItemsLoaded{h.app.current_key(), std::vector<ActualRowDto>{actual_row(1)}});
    EXPECT_TRUE(h.app.read(h.app.actual_edits).empty());
    // A reload that fails must leave the rows alone. The one row counted below is the one
    // delivered by the successful reload just before.
    h.send(PlanningItemsLoaded{h.app.current_key(), failure(api::ApiError::unreachable("coupure"))});
    EXPECT_EQ(h.app.actual_rows.size(), 1u);

    // Nothing touched still saves, an empty list.
    const std::size_t again = h.server.requests().size();
    // Saving with no edits still sends a request, whose body is an empty list, so the button does
    // not seem dead.
    h.send(SaveActuals{});
    EXPECT_EQ(h.body_of("PUT /api/planning/2026-03-05/actuals", again), "[]");
}

TEST(DayTabsActuals, RowsShowServiceLineAndTimeFormatPlaceholders) {
    App a;
    ViewTester empty(views::actuals_tab_view(a, kPalette), {1200, 700});
    EXPECT_TRUE(empty.find_text("Aucun service prévu ce jour"));
    a.actual_rows = {actual_row(1)};
    // 91800 is 25:30: an end after midnight stays on the day of the service and is not shown as
    // 01:30. The 5h in the same line comes from `plannedWork`, which was not changed; computed
    // from the two times it would be 18h.
    a.actual_rows[0].plannedEnd = 91800;
    ViewTester t(views::actuals_tab_view(a, kPalette), {1200, 700});
    EXPECT_TRUE(t.find_text("C1 · Lycée (prévu 07:30–25:30, 5h)"));
    // The planned times are in the service line; the empty inputs ask for the format only.
    EXPECT_FALSE(t.find("text_input", "07:30"));
    // The empty inputs of a row share the "HH:MM" placeholder, and the text goes into the first of
    // them, the start. The last message is looked at because typing may send more than one.
    const auto typed = ViewTester::of<Message>(t.type_into("HH:MM", "8"));
    ASSERT_FALSE(typed.empty());
    const auto* m = typed.back().get_if<ActualFieldChanged>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->key, "start");
    // The message carries the item's id (101), not the driver's (1) and not the row's position.
    EXPECT_EQ(m->row_id, tabs_id(101));
}

// A reload that lists a row above the focused field: what is typed goes to the field's own row.
TEST(DayTabsActuals, AReloadAboveTheFocusedFieldKeepsItOnItsRow) {
    App a;
    a.actual_rows = {actual_row(1), actual_row(2)};
    ViewTester t(views::actuals_tab_view(a, kPalette), {1200, 700});
    // The click gives the focus to the first time field, the start of row 1. From here on the test
    // types without naming a field, so where the text goes depends on the focus alone.
    t.click(t.find("text_input", "HH:MM")->bounds.center());
    a.actual_rows = {actual_row(3), actual_row(1), actual_row(2)};
    // The list now starts with row 3, which pushes row 1 down one place. A focus kept by position
    // would send the "9" to item 103 instead of 101.
    t.rebuild(views::actuals_tab_view(a, kPalette));
    const auto typed = ViewTester::of<Message>(t.type("9"));
    ASSERT_EQ(typed.size(), 1u);
    const auto* m = typed[0].get_if<ActualFieldChanged>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->key, "start");
    EXPECT_EQ(m->row_id, tabs_id(101));
    EXPECT_EQ(m->text, "9");
}

// Counters.

TEST(DayTabsCounters, RestLineAndPills) {
    DriverCountersDto c;
    // 39600 seconds are 11 h. Further down, an absent value is not read as zero hours: it has a
    // text of its own, meaning that the whole previous day was rest.
    c.restBefore = 39600;
    c.consecutiveDays = 4;
    EXPECT_EQ(views::counters_rest_line(c), "Repos depuis veille : 11h  ·  4 jour(s) d'affilée");
    c.restBefore.reset();
    c.consecutiveDays = 0;
    EXPECT_EQ(views::counters_rest_line(c), "Repos depuis veille : Repos veille complet  ·  0 jour(s) d'affilée");

    App a;
    ViewTester none(views::counters_tab_view(a, kPalette), {1200, 700});
    EXPECT_TRUE(none.find_text("Compteurs conducteurs non chargés"));
    DayPlanDto plan;
    PlanResourceDto d;
    d.label = "DUPONT Éloïse";
    d.counters = DriverCountersDto{};
    // 135000 s are 37 h 30 and 252000 s are 70 h, while 1800 s are below one hour and are shown in
    // minutes alone.
    d.counters->weekWork = 135000;
    d.counters->fortnightWork = 252000;
    d.counters->fortnightDays = 10;
    d.counters->overtime = 1800;
    d.counters->alert = true;
    // Counters are optional for each driver. One without them is left out of the tab, because a
    // line of zeros would look like a driver who has not worked.
    PlanResourceDto without;
    without.label = "SANS Compteurs";
    plan.drivers = {d, without};
    a.day_plan = plan;
    ViewTester t(views::counters_tab_view(a, kPalette), {1200, 700});
    for (const char* s : {"Dépassement réglementaire", "7 j : 37h30", "14 j : 70h (10 j)", "H. sup 30 min"})
        EXPECT_TRUE(t.find_text(s)) << s;
    EXPECT_FALSE(t.find_text("SANS Compteurs"));
}

// Unavailabilities.

TEST(DayTabsUnavailabilities, AddNeedsADriverFallsBackOnDatesAndEmptiesNotesOnlyOnceAccepted) {
    TabHarness h;
    h.app.drivers = {driver(1, "DUPONT", "Éloïse"), driver(2, "MARTIN", "Paul")};
    // Nothing has been chosen yet, so this stops at the warning. No id is drawn either: the first
    // request below still carries `ids(200)`.
    h.send(SaveUnavailability{});
    EXPECT_TRUE(h.toasted("Choisissez un conducteur.", ToastKind::Warning));

    // The message carries a position in the driver list, but the state keeps the driver's id.
    // Position 1 is Paul, whose id is number 2.
    h.send(SelectUnavailabilityDriver{1});
    EXPECT_EQ(h.app.day_screen->unavailability_driver, tabs_id(2));
    h.send(UnavailabilityKindChosen{"Sickness"});
    h.send(UnavailabilityFieldChanged{"start", "2026-03-02"});
    // An empty end takes the start's date, so the body below has 2026-03-02 twice, not the day
    // shown on the screen.
    h.send(UnavailabilityFieldChanged{"end", ""});
    h.send(UnavailabilityFieldChanged{"notes", "  Arrêt  "});
    h.server.on("POST", "/api/unavailabilities", testing::Reply::json(400, R"({"message":"Période refusée"})"));
    const std::size_t before = h.server.requests().size();
    h.send(SaveUnavailability{});
    EXPECT_EQ(h.body_of("POST /api/unavailabilities", before),
              R"({"id":")" + ids(200) + R"(","driverId":")" + ids(2) +
                  R"(","vehicleId":null,"kind":"Sickness","startDate":"2026-03-02","endDate":"2026-03-02","notes":"Arrêt"})");
    // After the refusal the notes keep even their outer spaces, although the body was sent with
    // "Arrêt" trimmed.
    EXPECT_EQ(h.app.unavailability_form.get("notes"), "  Arrêt  ");

    // The driver list reloaded in another order: the choice still names Paul.
    h.app.drivers = std::vector<Driver>{h.app.drivers[1], h.app.drivers[0]};
    // Paul now stands at position 0, so a stored position would have sent Éloïse. Emptying the
    // start makes it fall back on the day shown, 2026-03-05, and the end, still empty, follows it.
    h.send(UnavailabilityFieldChanged{"start", ""});
    h.server.on("POST", "/api/unavailabilities", testing::Reply::json(200, R"({"id":")" + ids(201) + R"("})"));
    const std::size_t second = h.server.requests().size();
    h.send(SaveUnavailability{});
    const std::string body = h.body_of("POST /api/unavailabilities", second);
    EXPECT_NE(body.find(R"("driverId":")" + ids(2)), std::string::npos);
    EXPECT_NE(body.find(R"("startDate":"2026-03-05","endDate":"2026-03-05")"), std::string::npos);
    EXPECT_NE(body.find(ids(201)), std::string::npos);  // a fresh id for each add
    EXPECT_EQ(h.app.unavailability_form.get("notes"), "");
    EXPECT_TRUE(h.toasted("Indisponibilité ajoutée", ToastKind::Success));
}

TEST(DayTabsUnavailabilities, RowsNameTheirHolderAndDeleteAsksFirst) {
    App a;
    a.drivers = {driver(1, "DUPONT", "Éloïse")};
    Vehicle v;
    v.id = tabs_id(40);
    v.fleetNumber = "207";
    a.vehicles = {v};
    // Builds a record held by a driver, by a vehicle or by nobody. The dates are left unset, which
    // explains the gaps in the row text expected further down.
    auto u = [](std::optional<Uuid> d, std::optional<Uuid> veh, std::string kind) {
        Unavailability x;
        x.id = tabs_id(80);
        x.driverId = d;
        x.vehicleId = veh;
        x.kind = std::move(kind);
        return x;
    };
    // The holder is looked up by id in the loaded lists. An id that is not loaded gives the plain
    // noun, "Conducteur" or "Véhicule", so the row still says what kind of holder it has; with
    // neither id there is a dash.
    EXPECT_EQ(views::unavailability_holder(a, u(tabs_id(1), {}, "")), full_name(a.drivers[0]));
    EXPECT_EQ(views::unavailability_holder(a, u(tabs_id(9), {}, "")), "Conducteur");
    EXPECT_EQ(views::unavailability_holder(a, u({}, tabs_id(40), "")), label_with_detail(v));
    EXPECT_EQ(views::unavailability_holder(a, u({}, tabs_id(41), "")), "Véhicule");
    EXPECT_EQ(views::unavailability_holder(a, u({}, {}, "")), "—");
    // The kind is in lower case here, whereas the form sends "Sickness". The row must find the
    // French label for this spelling too.
    a.unavailabilities = {u(tabs_id(1), {}, "sickness")};
    ViewTester t(views::unavailabilities_tab_view(a, kPalette), {1300, 700});
    EXPECT_TRUE(t.find_text("Maladie"));
    EXPECT_TRUE(t.find_text("Du  au   ·  "));
    // The button sends a question instead of the deletion itself, and the question is marked as
    // dangerous. A single press therefore cannot remove a record.
    const auto m = ViewTester::of<Message>(t.press_button("Supprimer"));
    ASSERT_EQ(m.size(), 1u);
    const auto* ask = m[0].get_if<AskConfirm>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->request.title, "Supprimer cette indisponibilité ?");
    EXPECT_TRUE(ask->request.danger);
}

// Requests and exchanges.

TEST(DayTabsRequests, DecisionsPostTheAnswerAndNameTheOutcome) {
    TabHarness h;
    struct Case {
        Message m;
        std::string target;
        std::string body;
        std::string toast;
    };
    // The reply's status is fixed for each path and contradicts some cases: accepting the leave
    // request is answered "Refused". The toast expected is still "Demande acceptée", so it names
    // the decision the user took and not the status read back.
    h.server.on("POST", "/api/leave-requests/" + ids(3) + "/decision", testing::Reply::json(200, R"({"status":"Refused"})"));
    h.server.on("POST", "/api/exchanges/" + ids(4) + "/decision", testing::Reply::json(200, R"({"status":"Accepted"})"));
    for (const Case& c : std::vector<Case>{
             {DecideLeaveRequest{true, tabs_id(3)}, "/api/leave-requests/" + ids(3) + "/decision", R"({"accept":true,"answer":null})", "Demande acceptée"},
             {DecideLeaveRequest{false, tabs_id(3)}, "/api/leave-requests/" + ids(3) + "/decision", R"({"accept":false,"answer":null})", "Demande refusée"},
             {DecideExchange{true, tabs_id(4)}, "/api/exchanges/" + ids(4) + "/decision", R"({"accept":true,"answer":null})", "Échange validé"},
             {DecideExchange{false, tabs_id(4)}, "/api/exchanges/" + ids(4) + "/decision", R"({"accept":false,"answer":null})", "Échange refusé"}}) {
        // Two cases post to the same path. Without a fresh count the second would find the body of
        // the first and compare it with the opposite answer.
        const std::size_t before = h.server.requests().size();
        h.send(c.m);
        EXPECT_EQ(h.body_of("POST " + c.target, before), c.body);
        EXPECT_TRUE(h.toasted(c.toast, ToastKind::Success)) << c.toast;
    }
    // An empty reply is unreadable: an error, although the server may have recorded it.
    h.server.on("POST", "/api/exchanges/" + ids(5) + "/decision", testing::Reply::json(200, ""));
    h.send(DecideExchange{true, tabs_id(5)});
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
}

// A decision accepted, its list's reload held: the card shows the decision at once (a read of the
// list started before does not bring the request back), and deciding it again sends nothing and
// says why.
TEST(DayTabsRequests, ADecidedRequestDecidedAgainBeforeItsReloadSaysWhy) {
    struct Case {
        const char* name;
        // `again` carries the opposite answer to `decide`, so a second decision getting through
        // would be a contradiction and not just a repeat.
        Message decide, again;
        std::string target;
        std::string toast;
    };
    const Case cases[] = {
        {"leave request", DecideLeaveRequest{true, tabs_id(3)}, DecideLeaveRequest{false, tabs_id(3)},
         "/api/leave-requests/" + ids(3) + "/decision", "Demande d'absence déjà traitée : la liste se met à jour."},
        {"exchange", DecideExchange{false, tabs_id(4)}, DecideExchange{true, tabs_id(4)},
         "/api/exchanges/" + ids(4) + "/decision", "Échange déjà traité : la liste se met à jour."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabHarness h;
        LeaveRequestDto leave;
        leave.id = tabs_id(3);
        leave.driver = "MARTIN Léa";
        leave.status = "Pending";
        DutyExchangeDto exchange;
        exchange.id = tabs_id(4);
        exchange.status = "PendingOperator";
        // The server goes on listing both records as undecided, even after the decision. A state
        // taken from one of its reads would therefore put the request back, which is what must not
        // show.
        h.server.on("GET", "/api/leave-requests", testing::Reply::json(200, json::encode(std::vector<LeaveRequestDto>{leave})));
        h.server.on("GET", "/api/exchanges", testing::Reply::json(200, json::encode(std::vector<DutyExchangeDto>{exchange})));
        h.server.on("POST", "/api/leave-requests/" + ids(3) + "/decision", testing::Reply::json(200, R"({"status":"Accepted"})"));
        h.server.on("POST", "/api/exchanges/" + ids(4) + "/decision", testing::Reply::json(200, R"({"status":"Refused"})"));
        h.send(ReloadScreen{});
        ASSERT_EQ(h.app.leave_requests.size(), 1u);
        ASSERT_EQ(h.app.exchanges.size(), 1u);
        // A reload started before the decision, answered after it.
        auto held = [&](Task t) {
            // Runs a task and returns the messages it produced without giving them to the app. The
            // test can then hand them over in the order it wants, as replies may arrive in any
            // order.
            h.runtime.run(std::move(t));
            std::vector<Message> out;
            for (auto& any : h.runtime.take_finished()) out.push_back(any.take<Message>());
            return out;
        };
        // Read before the decision is taken and applied after it. It is the late reply carrying
        // the old status.
        std::vector<Message> older = held(h.app.reload_screen());
        std::size_t from = h.server.requests().size();
        // The request has gone out and its answer is in hand, but the app has not seen it yet. It
        // is a single message, applied on its own below.
        std::vector<Message> answer = held(h.app.update(c.decide));
        ASSERT_EQ(answer.size(), 1u);
        EXPECT_EQ(h.body_of("POST " + c.target, from) == "<none>", false);
        std::vector<Message> reload = held(h.app.update(std::move(answer[0])));  // its reload, held
        // The old lists now reach an app that already knows the decision. Applied blindly they
        // would set the status back to pending and show the buttons again.
        for (Message& m : older) held(h.app.update(std::move(m)));
        const std::string shown = c.decide.get_if<DecideLeaveRequest>() ? h.app.leave_requests.at(0).status
                                                                        : h.app.exchanges.at(0).status;
        EXPECT_EQ(shown, c.decide.get_if<DecideLeaveRequest>() ? "Accepted" : "Refused");
        ViewTester t(views::requests_tab_view(h.app, kPalette), {1200, 700});
        EXPECT_TRUE(t.find_text(c.decide.get_if<DecideLeaveRequest>() ? "Acceptée" : "Refusée"));

        // Clears the success toast of the first decision, so that the warning looked for below can
        // only come from the second press.
        h.app.toasts.clear();
        from = h.server.requests().size();
        h.send(c.again);
        EXPECT_EQ(h.body_of("POST " + c.target, from), "<none>") << "a second decision was sent";
        EXPECT_TRUE(h.toasted(c.toast, ToastKind::Warning)) << (h.app.toasts.empty() ? "no toast" : h.app.toasts.back().text);
    }
}

TEST(DayTabsRequests, CardsShowTheirTextsAndOnlyOpenRequestsHaveButtons) {
    App a;
    ViewTester empty(views::requests_tab_view(a, kPalette), {1200, 700});
    EXPECT_TRUE(empty.find_text("Aucune demande d'absence ni d'échange en attente"));
    // With no exchanges the heading is left out altogether; a heading with a zero is not shown.
    EXPECT_FALSE(empty.find_text("ÉCHANGES DE SERVICES (0)"));
    DutyExchangeDto x;
    x.id = tabs_id(4);
    x.requester = "DUPONT Éloïse";
    x.requesterDuty = "S12";
    x.colleague = "MARTIN Paul";
    // An exchange the colleague has accepted is the one still waiting for an answer, and it gives
    // the two buttons counted below. The refused copy and the leave request with status
    // "PendingOperator" give none.
    x.status = "AcceptedByColleague";
    DutyExchangeDto done = x;
    done.status = "Refused";
    LeaveRequestDto r;
    r.id = tabs_id(3);
    r.driver = "LEROY Anne";
    r.kind = "Leave";
    r.status = "PendingOperator";
    a.exchanges = {x, done};
    a.leave_requests = {r};
    ViewTester t(views::requests_tab_view(a, kPalette), {1200, 700});
    EXPECT_TRUE(t.find_text("ÉCHANGES DE SERVICES (2)"));
    // The colleague has no duty in this fixture and is shown as "(Repos)", so the line does not
    // end in empty brackets.
    EXPECT_TRUE(t.find_text("DUPONT Éloïse (S12) ↔ MARTIN Paul (Repos)"));
    EXPECT_TRUE(t.find_text("Pour le   ·  "));
    EXPECT_TRUE(t.find_text("À valider exploitation"));
    EXPECT_TRUE(t.find_text(" →   ·  "));
    EXPECT_EQ(t.find_all("button").size(), 2u);  // only the exchange waiting for the operator
    const auto m = ViewTester::of<Message>(t.press_button("Refuser"));
    ASSERT_EQ(m.size(), 1u);
    const auto* ask = m[0].get_if<AskConfirm>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->request.title, "Refuser l'échange DUPONT Éloïse ↔ MARTIN Paul ?");
    EXPECT_EQ(ask->request.confirm_label, "Confirmer la suppression");
}

// Messages to drivers.

TEST(DayTabsMessages, SendBuildsTheBodyAndEmptiesTitleAndBodyOnlyOnceAccepted) {
    TabHarness h;
    h.send(DriverMessageTitleChanged{"Déviation"});
    h.send(DriverMessageBodyChanged{" Rue barrée "});
    h.send(DriverMessageImportantToggled{true});
    h.server.on("POST", "/api/messages", testing::Reply::json(400, R"({"message":"Titre refusé"})"));
    std::size_t before = h.server.requests().size();
    h.send(SendDriverMessage{});
    // The message body goes out with its outer spaces, unlike the notes and names of the other
    // forms. Null `driverIds` means that no recipient was chosen, so the message is for everyone.
    EXPECT_EQ(h.body_of("POST /api/messages", before),
              R"({"title":"Déviation","body":" Rue barrée ","important":true,"driverIds":null,"visibleUntil":null})");
    EXPECT_EQ(h.app.message_form.title, "Déviation");
    // Choosing one driver changes null into a list with that single id. The title and body are
    // still those of the refused attempt and are not typed again.
    h.send(SelectMessageRecipient{tabs_id(2)});
    h.server.on("POST", "/api/messages", testing::Reply::json(200, "{}"));
    before = h.server.requests().size();
    h.send(SendDriverMessage{});
    EXPECT_NE(h.body_of("POST /api/messages", before).find(R"("driverIds":[")" + ids(2) + R"("])"), std::string::npos);
    EXPECT_EQ(h.app.message_form.title, "");
    EXPECT_EQ(h.app.message_form.body, "");
    // Acceptance empties the two texts, but the important flag stays as the user set it and
    // applies to the next message as well.
    EXPECT_TRUE(h.app.message_form.important);
    EXPECT_TRUE(h.toasted("Message envoyé", ToastKind::Success));
}

TEST(DayTabsMessages, RecipientsAreActiveDriversAndTheButtonFollowsTheChoice) {
    App a;
    a.drivers = {driver(1, "DUPONT", "Éloïse"), driver(2, "MARTIN", "Paul", false)};
    DriverMessageDto m;
    m.id = tabs_id(60);
    m.title = "Neige";
    // The read count comes from the length of `readBy` and the total from `recipients`, a number
    // of its own: two readers out of five give "Lu par 2/5".
    m.readBy = {"a", "b"};
    m.recipients = 5;
    a.driver_messages = {m};
    ViewTester t(views::driver_messages_tab_view(a, kPalette), {1200, 700});
    EXPECT_TRUE(t.find("button", "Diffuser à tous"));
    EXPECT_TRUE(t.find_text("Lu par 2/5"));
    const auto picks = t.find_all("pick_list");
    ASSERT_EQ(picks.size(), 1u);
    a.message_recipient_id = tabs_id(2);  // inactive now, still shown as chosen
    ViewTester one(views::driver_messages_tab_view(a, kPalette), {1200, 700});
    EXPECT_TRUE(one.find("button", "Envoyer au conducteur"));
    const auto sent = ViewTester::of<Message>(one.press_button("Envoyer au conducteur"));
    ASSERT_EQ(sent.size(), 1u);
    // Sending goes through a confirmation too, but with its own label, because nothing is being
    // deleted.
    EXPECT_EQ(sent[0].get_if<AskConfirm>()->request.confirm_label, "Envoyer");
}

// Incidents.

Incident incident(int n) {
    Incident i;
    i.id = tabs_id(n);
    i.date = Date{2026, 3, 5};
    // 30600 is 08:30. The negative delay below is kept as a legal value, and driver 77 is in none
    // of the lists loaded here, so views have to manage without a name for it.
    i.time = 30600;
    i.kind = "breakdown";
    i.delayMinutes = -5;
    i.description = "Porte arrière";
    i.driverId = tabs_id(77);
    i.reportedBy = "Régulation";
    return i;
}

TEST(DayTabsIncidents, ANewIncidentTakesTheServersIdSoTheNextSaveUpdates) {
    TabHarness h;
    // Each field below is given blank or padded text to show what is sent for it: a blank time
    // gives 28800 (08:00), " -3 " gives -3, a blank answer gives null and an empty kind gives
    // "Delay".
    h.send(SelectIncident{std::nullopt});
    h.send(IncidentFieldChanged{"time", " "});
    h.send(IncidentFieldChanged{"delay", " -3 "});
    h.send(IncidentFieldChanged{"desc", "Bouchon"});
    h.send(IncidentFieldChanged{"answer", "   "});
    h.send(SelectIncidentKind{"", ""});
    // The server answers with id 90 although 200 was sent. The form must follow the server's id,
    // or the next save would create a second incident.
    h.server.on("POST", "/api/incidents", testing::Reply::json(200, R"({"id":")" + ids(90) + R"("})"));
    std::size_t before = h.server.requests().size();
    h.send(SaveIncident{});
    EXPECT_EQ(h.body_of("POST /api/incidents", before),
              R"({"id":")" + ids(200) + R"(","date":"2026-03-05","time":28800,"kind":"Delay","delayMinutes":-3,)"
              R"("description":"Bouchon","driverId":null,"vehicleId":null,"answer":null,"closed":false,"reportedBy":""})");
    EXPECT_EQ(h.app.day_screen->incident_form.editing_id, tabs_id(90));
    EXPECT_TRUE(h.toasted("Incident enregistré", ToastKind::Success));

    // The reload lists it as the server holds it (what was sent is settled, so the form shows the
    // server's texts): the second save is a PUT keeping what the server stored.
    Incident stored = incident(90);
    h.send(IncidentsLoaded{std::vector<Incident>{stored}});
    EXPECT_EQ(h.app.day_screen->incident_form.desc, "Porte arrière");
    h.server.on("PUT", "/api/incidents/" + ids(90), testing::Reply::json(200, R"({"id":")" + ids(90) + R"("})"));
    before = h.server.requests().size();
    // `reportedBy` has no field in the form. It is in the PUT because the save starts from the
    // incident as listed, so the list has to be loaded before this point.
    h.send(SaveIncident{});
    const std::string put = h.body_of("PUT /api/incidents/" + ids(90), before);
    EXPECT_NE(put.find(R"("reportedBy":"Régulation")"), std::string::npos);
    EXPECT_NE(put.find(R"("description":"Porte arrière")"), std::string::npos);

    // Deleting ends the edit at once; the texts stay.
    h.server.on("DELETE", "/api/incidents/" + ids(90), testing::Reply::json(200, ""));
    h.send(DeleteIncident{tabs_id(90)});
    // Ending the edit matters because a save with the old id would write to an incident that is
    // gone. With the texts kept, the next save can record them as a new incident.
    EXPECT_EQ(h.app.day_screen->incident_form.editing_id, std::nullopt);
    EXPECT_EQ(h.app.day_screen->incident_form.desc, "Porte arrière");
    EXPECT_TRUE(h.toasted("Incident supprimé", ToastKind::Success));
}

TEST(DayTabsIncidents, AnOpenedIncidentSavedWithANewAnswerSendsItsTimeWithSecondsAndItsDelay) {
    TabHarness h;
    Incident stored = incident(91);
    stored.time = 29730;  // 08:15:30, shown 08:15
    stored.delayMinutes = 12;
    h.send(IncidentsLoaded{std::vector<Incident>{stored}});
    h.send(SelectIncident{tabs_id(91)});
    EXPECT_EQ(h.app.day_screen->incident_form.time, "08:15");
    // The answer is the one field touched. The time must go out as 29730, not as the 29700 that
    // reading "08:15" back would give.
    h.send(IncidentFieldChanged{"answer", "Dépanneuse envoyée"});
    h.server.on("PUT", "/api/incidents/" + ids(91), testing::Reply::json(200, R"({"id":")" + ids(91) + R"("})"));
    const std::size_t before = h.server.requests().size();
    h.send(SaveIncident{});
    const std::string put = h.body_of("PUT /api/incidents/" + ids(91), before);
    for (const char* part : {R"("time":29730)", R"("delayMinutes":12)", R"("answer":"Dépanneuse envoyée")"})
        EXPECT_NE(put.find(part), std::string::npos) << part << "\n" << put;
}

// Beside the lists of the day: another user's change to a field not edited here is carried by the
// save; what is typed here goes on top; a save's answer settles what it sent.
TEST(DayTabsIncidents, ASaveCarriesAnotherUsersChangeAndSettlesWhatItSent) {
    TabHarness h;
    Incident stored = incident(91);
    h.send(IncidentsLoaded{std::vector<Incident>{stored}});
    h.send(SelectIncident{tabs_id(91)});
    // The description is now the user's own. The reload below may change the other fields but has
    // to leave this one as typed.
    h.send(IncidentFieldChanged{"desc", "Porte avant"});
    // Another user answered and closed it.
    stored.answer = "Dépanneuse envoyée";
    stored.closed = true;
    // The form has no edit on the vehicle, so this change shows up in the body alone, where it
    // proves that the save is built on the newest listed incident.
    stored.vehicleId = tabs_id(78);
    h.send(IncidentsLoaded{std::vector<Incident>{stored}});
    EXPECT_EQ(h.app.day_screen->incident_form.answer, "Dépanneuse envoyée");
    EXPECT_EQ(h.app.day_screen->incident_form.desc, "Porte avant");
    EXPECT_TRUE(h.app.day_screen->incident_form.closed);
    h.server.on("PUT", "/api/incidents/" + ids(91), testing::Reply::json(200, R"({"id":")" + ids(91) + R"("})"));
    std::size_t before = h.server.requests().size();
    // `update` builds the request and returns it without sending it. The body is settled at this
    // moment, so it has the time 30600 although 09:00 is typed before it goes out.
    Task held = h.app.update(SaveIncident{});
    h.send(IncidentFieldChanged{"time", "09:00"});  // typed while the save is in flight
    h.drive(std::move(held));
    const std::string put = h.body_of("PUT /api/incidents/" + ids(91), before);
    const std::vector<std::string> parts = {R"("description":"Porte avant")", R"("answer":"Dépanneuse envoyée")",
                                            R"("closed":true)", R"("vehicleId":")" + ids(78) + R"(")", R"("time":30600)"};
    for (const std::string& part : parts) EXPECT_NE(put.find(part), std::string::npos) << part << "\n" << put;
    // The answer settles the description, which was sent, but not the time, which was typed
    // afterwards. Were the time settled too, the next reload would replace 09:00 by the server's
    // value.
    EXPECT_FALSE(h.app.day_screen->incident_form.edited.edited("desc"));
    EXPECT_TRUE(h.app.day_screen->incident_form.edited.edited("time"));
    EXPECT_EQ(h.app.day_screen->incident_form.time, "09:00");
}

TEST(DayTabsChains, ASaveCarriesAnotherUsersChangeToTheListedChain) {
    TabHarness h;
    SegmentChain c;
    c.id = tabs_id(95);
    c.code = "E1";
    // Each step is a segment and its deadhead minutes. The form copies them when the chain is
    // selected, and without an edit on the steps it must follow later changes to the list.
    c.steps = {{tabs_id(11), 10}, {tabs_id(12), 10}};
    c.paidWaitMinutes = 45;
    h.send(SegmentChainsLoaded{std::vector<SegmentChain>{c}});
    h.send(SelectSegmentChain{tabs_id(95)});
    h.send(SegmentChainFieldChanged{"label", "Matin"});
    // Another user added a segment and changed the paid wait.
    c.steps.push_back({tabs_id(13), 5});
    c.paidWaitMinutes = 30;
    c.notes = "revu";
    // The second load reaches a form on which only the label was typed. Three steps and the label
    // "Matin" together show that fields are merged one by one.
    h.send(SegmentChainsLoaded{std::vector<SegmentChain>{c}});
    EXPECT_EQ(h.app.chain_form.steps.size(), 3u);
    EXPECT_EQ(h.app.chain_form.label, "Matin");
    h.server.on("PUT", "/api/segment-chains/" + ids(95), testing::Reply::json(200, R"({"id":")" + ids(95) + R"("})"));
    const std::size_t before = h.server.requests().size();
    h.send(SaveSegmentChain{});
    // The body is decoded and compared field by field, so the order of the keys does not matter
    // here. The notes and the paid wait were changed by the other user and have to come back
    // unchanged.
    const auto sent = json::decode<SegmentChain>(h.body_of("PUT /api/segment-chains/" + ids(95), before));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->label, "Matin");
    EXPECT_EQ(sent->steps, c.steps);
    EXPECT_EQ(sent->paidWaitMinutes, 30);
    EXPECT_EQ(sent->notes, "revu");
}

TEST(DayTabsForms, UnreadableTextWarnsSendsNothingAndIsKept) {
    // `fill` is typed in order, `save` is pressed once, and `kept` reads back the field that could
    // not be read. The names in brackets tell which value such a text would otherwise turn into.
    struct Case {
        const char* name;
        std::vector<Message> fill;
        Message save;
        std::string toast;
        std::function<std::string(const App&)> kept;
        const char* typed;
    };
    const std::vector<Case> cases = {
        {"PTA coverage in letters (once saved as 70 %)",
         {PtaFieldChanged{"name", "Grève"}, PtaFieldChanged{"coverage", "soixante"}},
         SavePta{},
         "Valeur illisible, PTA non enregistré : « Couverture % » (nombre entier attendu)",
         [](const App& a) { return a.pta_form.get("coverage"); },
         "soixante"},
        {"unavailability start (once the working day)",
         {SelectUnavailabilityDriver{0}, UnavailabilityFieldChanged{"start", "32/13/2026"}},
         SaveUnavailability{},
         "Valeur illisible, indisponibilité non enregistrée : « Début » (date JJ/MM/AAAA attendue)",
         [](const App& a) { return a.unavailability_form.get("start"); },
         "32/13/2026"},
        {"unavailability end (once the start)",
         {SelectUnavailabilityDriver{0}, UnavailabilityFieldChanged{"end", "demain"}},
         SaveUnavailability{},
         "Valeur illisible, indisponibilité non enregistrée : « Fin » (date JJ/MM/AAAA attendue)",
         [](const App& a) { return a.unavailability_form.get("end"); },
         "demain"},
        {"incident time (once 08:00)",
         {SelectIncident{std::nullopt}, IncidentFieldChanged{"time", "midi et quart"}},
         SaveIncident{},
         "Valeur illisible, incident non enregistré : « Heure » (heure HH:MM attendue)",
         [](const App& a) { return a.day_screen->incident_form.time; },
         "midi et quart"},
        {"incident delay (once no delay)",
         {SelectIncident{std::nullopt}, IncidentFieldChanged{"delay", "10 min"}},
         SaveIncident{},
         "Valeur illisible, incident non enregistré : « Retard (min) » (nombre entier attendu)",
         [](const App& a) { return a.day_screen->incident_form.delay; },
         "10 min"},
        {"chain paid wait (once 60 min)",
         {SegmentChainFieldChanged{"code", "T01"}, AddChainSegment{tabs_id(11)}, AddChainSegment{tabs_id(12)},
          SegmentChainFieldChanged{"paid_wait", "une heure"}},
         SaveSegmentChain{},
         "Valeur illisible, enchaînement non enregistré : « Attente payée (min) » (nombre entier attendu)",
         [](const App& a) { return a.chain_form.paid_wait; },
         "une heure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabHarness h;
        // Supplies what the forms ask for besides the text at fault: a network for the plan and
        // one driver, at position 0, for the unavailability. Without these another warning would
        // come first and hide the one expected.
        h.app.enter(Scope::Network, tabs_id(9));
        h.app.drivers = {driver(1, "DUPONT", "Éloïse")};
        for (const Message& m : c.fill) h.send(Message(m));
        const std::size_t before = h.mark();
        h.send(Message(c.save));
        // Checks the warning and the absence of a request together. The typed text is then
        // compared, because the user has to be able to correct it.
        EXPECT_TRUE(test::refused_with_warning(h, before, c.toast));
        EXPECT_EQ(c.kept(h.app), c.typed);
    }
}

TEST(DayTabsIncidents, OpeningFillsTheFormAndRowsShowHeaderAndPerson) {
    TabHarness h;
    // The list is set directly, without a load message: selecting an incident needs nothing but
    // the list to fill the form.
    h.app.incidents = {incident(90)};
    h.send(SelectIncident{tabs_id(90)});
    EXPECT_EQ(h.app.day_screen->incident_form.time, "08:30");
    EXPECT_EQ(h.app.day_screen->incident_form.delay, "-5");
    EXPECT_EQ(h.app.day_screen->incident_form.kind, "breakdown");
    // The driver's id is kept although no such driver is loaded. Dropping it would make the next
    // save erase the driver from the incident.
    EXPECT_EQ(h.app.day_screen->incident_form.driver, tabs_id(77));

    Incident i = incident(90);
    EXPECT_EQ(views::incident_header(i), "05/03/2026 08:30  · +-5 min");
    i.date.reset();
    i.delayMinutes.reset();
    EXPECT_EQ(views::incident_header(i), " 08:30 ");
    // The person falls back in steps: the driver if loaded, then the name of whoever reported it,
    // then "Exploitation" when that is empty too.
    EXPECT_EQ(views::incident_person(h.app, i), "Régulation");  // driver not loaded
    i.reportedBy.clear();
    EXPECT_EQ(views::incident_person(h.app, i), "Exploitation");

    ViewTester t(views::incidents_tab_view(h.app, kPalette), {1300, 800});
    EXPECT_TRUE(t.find_text("Main courante (1)"));
    EXPECT_TRUE(t.find_text("Fiche événement / incident"));
    EXPECT_TRUE(t.find_text("Panne"));
    const auto m = ViewTester::of<Message>(t.press_button("+ Nouvel incident"));
    ASSERT_EQ(m.size(), 1u);
    // Passing on the button's own message replaces the opened incident's 08:30, "breakdown" and
    // driver 77 by the defaults of a new one. A driver left over would be saved on the wrong
    // incident.
    h.send(m[0]);
    EXPECT_EQ(h.app.day_screen->incident_form.time, "08:00");
    EXPECT_EQ(h.app.day_screen->incident_form.kind, "Delay");
    EXPECT_EQ(h.app.day_screen->incident_form.driver, std::nullopt);
}

// Segment chains.

TEST(DayTabsChains, StepsStayUniqueAndTheDeadheadReadsOrWarns) {
    TabHarness h;
    h.send(AddChainSegment{tabs_id(11)});
    // A segment already in the chain and an empty id are both ignored without a word, which is why
    // five additions leave three steps.
    h.send(AddChainSegment{tabs_id(11)});
    h.send(AddChainSegment{Uuid{}});
    // The deadhead applies to segments added afterwards: the first step keeps the default 10 and
    // the second takes -5, negative values being accepted.
    h.send(SegmentChainFieldChanged{"deadhead", "-5"});
    h.send(AddChainSegment{tabs_id(12)});
    h.send(AddChainSegment{tabs_id(13)});
    ASSERT_EQ(h.app.chain_form.steps.size(), 3u);
    EXPECT_EQ(h.app.chain_form.steps[0].deadheadMinutes, 10);
    EXPECT_EQ(h.app.chain_form.steps[1].deadheadMinutes, -5);
    // Position 5 is outside the three steps and must change nothing. Position 1 then removes
    // segment 12, and segment 13 moves up into its place.
    h.send(RemoveChainSegment{5});
    h.send(RemoveChainSegment{1});
    ASSERT_EQ(h.app.chain_form.steps.size(), 2u);
    EXPECT_EQ(h.app.chain_form.steps[1].segmentId, tabs_id(13));
}

TEST(DayTabsChains, AddedSegmentDeadheadBlankDefaultsUnreadableWarnsAndAddsNothing) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> minutes;  ///< none: refused
    };
    // Blank text gives the default 10, and a typed "+0" is a real zero, not a blank. The last
    // value has eleven digits, too many for 32 bits, and is refused like letters instead of
    // wrapping round.
    for (const Case& c : {Case{"", 10}, Case{" \t", 10}, Case{" 7 ", 7}, Case{"+0", 0}, Case{"dix", std::nullopt},
                          Case{"7.5", std::nullopt}, Case{"99999999999", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        TabHarness h;
        // Added while the field still has its default, so every case starts from a chain of one
        // step and a refusal is seen as the count staying at 1.
        h.send(AddChainSegment{tabs_id(11)});
        h.send(SegmentChainFieldChanged{"deadhead", c.text});
        const std::size_t before = h.mark();
        h.send(AddChainSegment{tabs_id(12)});
        // Holds for both outcomes: the field keeps its text after a refusal, to be corrected, and
        // after a success, to serve for the next segment.
        EXPECT_EQ(h.app.chain_form.deadhead, c.text);
        if (!c.minutes) {
            EXPECT_TRUE(test::refused_with_warning(
                h, before, "Valeur illisible, segment non ajouté : « HLP (min) » (nombre entier attendu)"));
            EXPECT_EQ(h.app.chain_form.steps.size(), 1u);
            continue;
        }
        ASSERT_EQ(h.app.chain_form.steps.size(), 2u);
        EXPECT_EQ(h.app.chain_form.steps[1].deadheadMinutes, *c.minutes);
    }
}

TEST(DayTabsChains, SaveWarnsOnShortChainsThenCreatesUpdatesAndAssigns) {
    TabHarness h;
    // Two segments are present, so the missing code alone causes the warning. The refused attempt
    // draws no id, as the POST below still has `ids(200)`.
    h.send(SegmentChainFieldChanged{"code", "   "});
    h.send(AddChainSegment{tabs_id(11)});
    h.send(AddChainSegment{tabs_id(12)});
    h.send(SaveSegmentChain{});
    EXPECT_TRUE(h.toasted("Indiquez un code et au moins 2 segments pour l'enchaînement.", ToastKind::Warning));
    h.send(SegmentChainFieldChanged{"code", " T01 "});
    // A blank paid wait is sent as 60 minutes. The code goes out trimmed and the untouched label
    // as null, not as an empty string.
    h.send(SegmentChainFieldChanged{"paid_wait", " "});
    h.server.on("POST", "/api/segment-chains", testing::Reply::json(200, R"({"id":")" + ids(95) + R"("})"));
    std::size_t before = h.server.requests().size();
    h.send(SaveSegmentChain{});
    EXPECT_EQ(h.body_of("POST /api/segment-chains", before),
              R"({"id":")" + ids(200) + R"(","code":"T01","label":null,"steps":[{"segmentId":")" + ids(11) +
                  R"(","deadheadMinutes":10},{"segmentId":")" + ids(12) +
                  R"(","deadheadMinutes":10}],"paidWaitMinutes":60,"notes":null})");
    EXPECT_EQ(h.app.chain_editing_id, tabs_id(95));
    EXPECT_TRUE(h.toasted("Enchaînement enregistré", ToastKind::Success));

    SegmentChain stored;
    stored.id = tabs_id(95);
    stored.code = "T01";
    stored.steps = h.app.chain_form.steps;
    // Gives the app the chain as the server lists it. The following save is then an update of
    // number 95 and goes out as a PUT instead of a second POST.
    h.send(SegmentChainsLoaded{std::vector<SegmentChain>{stored}});
    h.server.on("PUT", "/api/segment-chains/" + ids(95), testing::Reply::json(200, R"({"id":")" + ids(95) + R"("})"));
    EXPECT_TRUE(has(h.sent_by(SaveSegmentChain{}), "PUT /api/segment-chains/" + ids(95)));

    h.server.on("POST", "/api/segment-chains/" + ids(95) + "/assign", testing::Reply::json(200, ""));
    before = h.server.requests().size();
    // No driver and no vehicle were chosen, and both go out as explicit nulls: the assignment is
    // sent even when there is nothing to assign.
    h.send(AssignSegmentChain{tabs_id(95)});
    EXPECT_EQ(h.body_of("POST /api/segment-chains/" + ids(95) + "/assign", before), R"({"driverId":null,"vehicleId":null})");
    EXPECT_TRUE(h.toasted("Conducteur et véhicule affectés à tout l'enchaînement", ToastKind::Success));

    h.server.on("DELETE", "/api/segment-chains/" + ids(95), testing::Reply::json(200, ""));
    h.send(DeleteSegmentChain{tabs_id(95)});
    EXPECT_EQ(h.app.chain_editing_id, std::nullopt);
    // Deleting the chain being edited empties the steps and ends the edit, so a later save cannot
    // write to the deleted id.
    EXPECT_TRUE(h.app.chain_form.steps.empty());
    // The saved code came back as the server stored it.
    EXPECT_EQ(h.app.chain_form.code, "T01");
}

TEST(DayTabsChains, TabListsChainsAndOffersOnlySegmentsNotYetInTheChain) {
    App a;
    Segment s1, s2;
    s1.id = tabs_id(11);
    s1.code = "S1";
    s1.label = "Lycée";
    // 27000 and 28800 give the "(07:30–08:00)" of the step text. `s2` is a copy, so the two
    // segments differ by id and code alone.
    s1.departureTime = 27000;
    s1.arrivalTime = 28800;
    s2 = s1;
    s2.id = tabs_id(12);
    s2.code = "S2";
    a.segments = {s1, s2};
    // Segment 99 is not among the loaded ones. Its step shows the bare id, which keeps it visible
    // and removable instead of leaving an empty line.
    a.chain_form.steps = {{tabs_id(11), 10}, {tabs_id(99), 5}};
    SegmentChain c;
    c.id = tabs_id(95);
    c.code = "T01";
    c.steps = a.chain_form.steps;
    a.segment_chains = {c};
    a.chain_editing_id = tabs_id(95);
    EXPECT_EQ(views::chain_step_text(a, a.chain_form.steps[0]), "S1 · Lycée (07:30–08:00)");
    EXPECT_EQ(views::chain_step_text(a, a.chain_form.steps[1]), ids(99));
    ViewTester t(views::segment_chains_tab_view(a, kPalette), {1300, 900});
    for (const char* s : {"Enchaînements (1)", "Enchaînement", "2 seg.", "Modifier l'enchaînement", "HLP 5m",
                          "SEGMENTS DE L'ENCHAÎNEMENT (2 — min. 2)", "AFFECTER PAR DÉFAUT TOUTE LA TOURNÉE"})
        EXPECT_TRUE(t.find_text(s)) << s;
    const auto picks = t.find_all("pick_list");
    EXPECT_EQ(picks.size(), 3u);
}

// The frame.

TEST(DayTabsFrame, EveryTabHasItsOwnBodyAndNoPlaceholder) {
    App a;
    // Starts at 1 because the board, tab 0, has tests of its own. A tab added after the eighth
    // needs this bound raised to be covered.
    for (int tab = 1; tab < 9; ++tab) {
        a.day_planning_tab = static_cast<DayPlanningTab>(tab);
        ViewTester t(views::day_planning_screen_view(a, kPalette), {1400, 900});
        EXPECT_FALSE(t.find_text("Cet onglet sera disponible prochainement.")) << tab;
        EXPECT_TRUE(t.find("button", "Feuilles de route PDF")) << tab;
    }
}

// In the smallest window the tab row folds: whichever tab is chosen, it stays whole in the row,
// going forward through the tabs and back again, while others go into the "…" menu.
TEST(DayTabsFrame, ChosenTabIsWholeInTheSmallestWindow) {
    App a;
    a.user = UserDto{};
    a.enter_screen(Screen::DayPlanning);
    ViewTester t(a.view(), {900, 560});
    bool folded = false;
    // Nine steps go forward through tabs 0 to 8, then eight go back from 7 to 0: step 9 gives 16 -
    // 9 = 7 and step 16 gives 0. Both directions are needed because what folds may depend on the
    // tab chosen before.
    for (int step = 0; step < 17; ++step) {
        const int tab = step < 9 ? step : 16 - step;
        a.day_planning_tab = static_cast<DayPlanningTab>(tab);
        t.rebuild(a.view());
        const std::string label = views::day_planning_tab_labels(a)[static_cast<std::size_t>(tab)];
        const auto shown = t.find("button", label);
        ASSERT_TRUE(shown) << label;
        // `bounds` is the button's full size and `visible` the part not cut off, so equal widths
        // and heights mean that the tab is shown whole.
        EXPECT_FLOAT_EQ(shown->visible.width, shown->bounds.width) << label;
        EXPECT_FLOAT_EQ(shown->visible.height, shown->bounds.height) << label;
        EXPECT_LE(shown->visible.right(), 900) << label;
        // A tab that went into the menu is still found, but with zero width. One such tab is
        // enough to show that the row did fold.
        for (const std::string& other : views::day_planning_tab_labels(a))
            if (const auto b = t.find("button", other); b && b->bounds.width == 0) folded = true;
    }
    EXPECT_TRUE(folded) << "the nine tabs fit: the case shows nothing";
}

}  // namespace
}  // namespace melvora::app

namespace melvora::app {
namespace {

TEST(DayTabsBoard, PtaButtonsForTheFirstTwoPlansOrTheActivePlansRevert) {
    App a;
    // The buttons belong to the plan of a day, so an empty one is put in place first. The day's
    // note is added to it later in the test.
    a.day_plan = DayPlanDto{};
    a.put(a.adapted_plans, {plan(5, "Neige", 60), plan(6, "Grève", 70), plan(7, "Vacances", 40)});
    ViewTester t(views::plan_board_tab_view(a, kPalette), {1500, 800});
    EXPECT_TRUE(t.find("button", "PTA Neige"));
    EXPECT_TRUE(t.find("button", "PTA Grève"));
    EXPECT_FALSE(t.find("button", "PTA Vacances"));
    auto m = ViewTester::of<Message>(t.press_button("PTA Grève"));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].get_if<AskConfirm>()->request.title, "Appliquer le PTA « Grève » (70 %) ?");

    // The active plan is known by name from the day's note. While one is active, the buttons to
    // apply another are replaced by the one that reverts it.
    OperationalDayNoteDto note;
    note.activePtaName = "Grève";
    a.day_plan->dayNote = note;
    ViewTester active(views::plan_board_tab_view(a, kPalette), {1500, 800});
    EXPECT_TRUE(active.find_text("PTA actif : Grève"));
    EXPECT_FALSE(active.find("button", "PTA Neige"));
    m = ViewTester::of<Message>(active.press_button("Annuler PTA"));
    ASSERT_EQ(m.size(), 1u);
    const auto& ask = m[0].get_if<AskConfirm>()->request;
    EXPECT_EQ(ask.title, "Annuler le PTA « Grève » sur cette journée ?");
    // The question carries the message to send once it is accepted. Looking inside makes sure that
    // confirming reverts the plan and does not just close the question.
    Message inner = ask.on_confirm.operator*();
    EXPECT_TRUE(inner.get_if<RevertAdaptedPlan>());
}

TEST(DayTabsSaves, ASecondPressWhileTheSaveIsOnItsWaySendsNothing) {
    TabHarness h;
    h.server.on("POST", "/api/incidents", testing::Reply::json(200, R"({"id":")" + ids(90) + R"("})"));
    // The write counts as on its way as soon as `update` returns, before the request is run. A
    // second press in that gap is what has to be dropped. The untouched form is enough for a save,
    // since its defaults can be read.
    Task first = h.app.update(SaveIncident{});
    EXPECT_FALSE(first.is_none());
    EXPECT_TRUE(h.app.writing(SaveIncident{}.op()));
    EXPECT_TRUE(h.app.update(SaveIncident{}).is_none());
    // The view is built while the request is still held, so the disabled button comes from the
    // same state that dropped the second press.
    ViewTester t(views::incidents_tab_view(h.app, kPalette), {1300, 800});
    const auto save = t.find("button", "Enregistrer l'incident");
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->enabled);
    // Delivers the answer, which has to free the operation again, or the button would stay
    // disabled for good.
    h.drive(std::move(first));
    EXPECT_FALSE(h.app.writing(SaveIncident{}.op()));
}

// From the first day of the working month to 30 days later, whatever the month's length.
TEST(DayTabsLoads, TheReportCoversThirtyDaysFromTheWorkingMonthsStart) {
    // Three month lengths: from 1 February, 30 days later is 3 March, from 1 April it is 1 May,
    // and from 1 March it is 31 March. A range ending with the month would fit none but the last.
    for (auto [month, to] : {std::pair{2u, "2026-03-03"}, {4u, "2026-05-01"}, {3u, "2026-03-31"}}) {
        TabHarness h;
        h.app.enter_month(2026, month);
        const auto sent = h.sent_by(ReloadScreen{});
        // The month is padded with a fixed zero, so this works for single-digit months; a case for
        // October or later needs another way to write it.
        const std::string from = "2026-0" + std::to_string(month) + "-01";
        EXPECT_TRUE(has(sent, "GET /api/planning/unproduced?from=" + from + "&to=" + to)) << month;
    }
}

}  // namespace
}  // namespace melvora::app

namespace melvora::app {
namespace {

TEST(DayTabsDocuments, RoadSheetsOfTheDayShownAreWrittenAndOpened) {
    TabHarness h;
    h.server.on("GET", "/api/planning/2026-03-06/road-sheets", testing::Reply::text(200, "%PDF-1.4", "application/pdf"));
    // Moves away from the harness's own day. The path and the file name must both follow the day
    // shown, so 2026-03-05 in either would be an error.
    h.app.enter_day(Date{2026, 3, 6});
    const auto sent = h.sent_by(DownloadRoadSheets{});
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "GET /api/planning/2026-03-06/road-sheets");
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_TRUE(h.opened[0].ends_with("feuilles-de-route-2026-03-06.pdf")) << h.opened[0];
    EXPECT_TRUE(h.toasted("Exporté et ouvert : feuilles-de-route-2026-03-06.pdf", ToastKind::Success));
    // The export writes a real file, and the harness just records the path it would have opened.
    // Removing the file keeps one run from leaving something for the next.
    std::filesystem::remove(h.opened[0]);
}

TEST(DayTabsDayNote, SavedAsTypedWithoutReloadAndOneAtATime) {
    TabHarness h;
    h.server.on("PUT", "/api/planning/2026-03-05/day-note", testing::Reply::json(200, ""));
    h.app.day_plan.emplace();  // a note is written only onto a day whose plan is there
    h.send(DayNoteChanged{" Verglas sur la D12 "});
    // The request is held back so that the second save meets one still on its way and comes back
    // with nothing to do.
    Task first = h.app.update(SaveDayNote{});
    EXPECT_FALSE(first.is_none());
    EXPECT_TRUE(h.app.update(SaveDayNote{}).is_none());
    // Taken before the held request is sent, so the count of one covers the write and whatever its
    // answer starts. A reload would make it two.
    const std::size_t before = h.server.requests().size();
    h.drive(std::move(first));
    const auto sent = h.targets(before);
    ASSERT_EQ(sent.size(), 1u);  // no reload
    EXPECT_EQ(h.body_of("PUT /api/planning/2026-03-05/day-note", before), R"({"summary":" Verglas sur la D12 "})");
    EXPECT_TRUE(h.toasted("Main courante enregistrée", ToastKind::Success));
}

}  // namespace
}  // namespace melvora::app

#include "demo_server.hpp"

namespace melvora::app {
namespace {

/// Every save, decision and delete of the tabs against the demo server: each one is accepted
/// (a success toast, never an error) and the reload shows its effect.
TEST(DayTabsDemo, EveryTabActionIsAcceptedByTheDemoServer) {
    // The demo server keeps its own data and applies what it is sent, unlike the fake one, whose
    // replies are fixed. Its day is the one used in the rest of the file.
    demo::DemoServer server(demo::ServerOptions{0, false, Date{2026, 3, 5}, nullptr, std::nullopt});
    Harness h;
    h.app.settings.server = server.url();
    h.app.enter_server(server.url());
    h.app.login_username = "demo";
    h.app.login_password = "demo";
    h.send(Login{});
    // Stops the test if the login failed, since each later step needs the session and would only
    // add errors of its own.
    ASSERT_TRUE(h.app.api);
    int n = 300;
    // Numbers start at 300 here. The counter is captured by reference and must outlive the sends
    // below, since several of them draw ids.
    h.app.services.new_uuid = [&n] { return tabs_id(n++); };
    h.send(Navigate{Screen::DayPlanning});
    ASSERT_TRUE(h.app.day_plan);
    // The steps below take `drivers[0]` and `segments[1]` without checking, so the demo data is
    // checked here, with assertions that end the test.
    ASSERT_FALSE(h.app.drivers.empty());
    ASSERT_GE(h.app.segments.size(), 2u);
    ASSERT_FALSE(h.app.read(h.app.adapted_plans).empty());
    // Called after each step with its name. It empties the list at the end, so an error is
    // reported under the step that caused it and not again under the following ones.
    auto no_error = [&](const std::string& step) {
        for (const Toast& t : h.app.toasts) EXPECT_NE(t.kind, ToastKind::Error) << step << ": " << t.text;
        h.app.toasts.clear();
    };

    const std::size_t unavailabilities = h.app.unavailabilities.size();
    h.send(SelectUnavailabilityDriver{0});
    h.send(UnavailabilityFieldChanged{"notes", "Formation"});
    h.send(SaveUnavailability{});
    no_error("unavailability");
    EXPECT_EQ(h.app.unavailabilities.size(), unavailabilities + 1);
    // Takes the last listed record to be the one just added, so this relies on the server listing
    // new records at the end.
    h.send(DeleteUnavailability{h.app.unavailabilities.back().id});
    no_error("unavailability deleted");
    EXPECT_EQ(h.app.unavailabilities.size(), unavailabilities);

    h.send(SelectIncident{std::nullopt});
    h.send(IncidentFieldChanged{"desc", "Retard au Pont Vieux"});
    h.send(SaveIncident{});
    // Closing the incident right after its creation makes the second save an update. The search
    // and count below expect one closed record; a save that had lost the id would have left two.
    h.send(SetIncidentClosed{true});
    h.send(SaveIncident{});
    no_error("incident");
    const auto incident = std::find_if(h.app.incidents.begin(), h.app.incidents.end(),
                                       [](const Incident& i) { return i.description == "Retard au Pont Vieux"; });
    ASSERT_NE(incident, h.app.incidents.end());
    EXPECT_TRUE(incident->closed);
    EXPECT_EQ(std::count_if(h.app.incidents.begin(), h.app.incidents.end(),
                            [](const Incident& i) { return i.description == "Retard au Pont Vieux"; }),
              1);

    h.send(SelectSegmentChain{std::nullopt});
    h.send(SegmentChainFieldChanged{"code", "T09"});
    h.send(AddChainSegment{h.app.segments[0].id});
    h.send(AddChainSegment{h.app.segments[1].id});
    h.send(SaveSegmentChain{});
    no_error("chain");
    ASSERT_TRUE(h.app.chain_editing_id);
    // A driver is chosen this time, so the assignment goes out with a real id, where the
    // fake-server test sent nulls.
    h.send(SelectChainDriver{h.app.drivers[0].id});
    h.send(AssignSegmentChain{*h.app.chain_editing_id});
    no_error("chain assigned");
    h.send(DeleteSegmentChain{*h.app.chain_editing_id});
    no_error("chain deleted");

    h.send(PtaFieldChanged{"name", "Service réduit"});
    h.send(SavePta{});
    no_error("pta created");
    const auto created = std::find_if(h.app.read(h.app.adapted_plans).begin(), h.app.read(h.app.adapted_plans).end(),
                                      [](const AdaptedTransportPlanDto& p) { return p.name == "Service réduit"; });
    ASSERT_NE(created, h.app.read(h.app.adapted_plans).end());
    // The id is copied out before the next message. The saves and reloads that follow can replace
    // the list, and `created` would then point into data that is gone.
    const Uuid plan_id = created->id;
    h.send(EditPta{plan_id});
    h.send(PtaFieldChanged{"coverage", "55"});
    h.send(SavePta{});
    no_error("pta saved");
    h.send(ApplyAdaptedPlan{plan_id});
    no_error("pta applied");
    // Both the note and the name in it have to be there: this is read from the reloaded day and
    // shows that the plan was applied, not just that no error came back. The revert then runs on a
    // day with an active plan.
    ASSERT_TRUE(h.app.day_plan->dayNote && h.app.day_plan->dayNote->activePtaName);
    h.send(RevertAdaptedPlan{});
    no_error("pta reverted");
    h.send(DeletePta{plan_id});
    no_error("pta deleted");

    ASSERT_FALSE(h.app.actual_rows.empty());
    h.send(ActualFieldChanged{"reason", "Circulation", h.app.actual_rows[0].itemId});
    h.send(SaveActuals{});
    no_error("actuals");
    // Read from the row itself and not from the edits, so the reason has gone to the server and
    // come back with the reload.
    EXPECT_EQ(h.app.actual_rows[0].reason, "Circulation");

    h.send(DriverMessageTitleChanged{"Neige"});
    h.send(SendDriverMessage{});
    no_error("message");
    h.send(DeleteDriverMessage{h.app.driver_messages.back().id});
    no_error("message deleted");

    // Loops over a copy, because the decision and its reload change the app's own list while the
    // loop is running. One request is decided and the loop ends; with none pending nothing is
    // sent.
    for (const auto& r : std::vector<LeaveRequestDto>(h.app.leave_requests))
        if (r.status == "Pending") {
            h.send(DecideLeaveRequest{true, r.id});
            break;
        }
    // The same for exchanges, this time with a refusal, so the two kinds of record and the two
    // answers are both tried. The error check after the loop covers the pair.
    for (const auto& x : std::vector<DutyExchangeDto>(h.app.exchanges))
        if (x.status == "Pending") {
            h.send(DecideExchange{false, x.id});
            break;
        }
    no_error("decisions");
}

}  // namespace
}  // namespace melvora::app
