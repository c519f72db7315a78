// The regime form and its saves, and the calendar and costing tabs' messages.
#include <gtest/gtest.h>

#include "app_test_support.hpp"
#include "app/message/graph.hpp"
#include "app/state/graph_state.hpp"
#include "app/update/graph_edits.hpp"
#include "app/message/navigation.hpp"
#include "bem/costing.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"
#include "text/date_list.hpp"
#include "text/service_calendar.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using testing::Reply;
using Flags = text::WeekdayFlags;

// Gives the ids of this file from small numbers, so a test and the harness name the same record by
// the same number: 70 is the regime in the graph, 90 the network, 91 the line.
Uuid regime_id(int n) { return test::numbered_uuid(n, 0x40); }

struct RegimeHarness : Harness {
    RegimeHarness() {
        login();
        app.enter(Scope::Network, regime_id(90));
        app.enter(Scope::GraphLine, regime_id(91));
        app.enter_screen(Screen::Graph);
        app.enter_day(Date{2027, 3, 15});
        TimeDistanceGraphDto g;
        g.line.id = regime_id(91);
        ServicePatternDto school;
        school.id = regime_id(70);
        school.code = "VS";
        school.weekdays = "Saturday, Sunday";
        school.startDate = Date{2026, 9, 1};
        // 21 October is left out on purpose: the form has to fold the first two days into a range
        // and keep the 22nd on its own.
        school.addedDates = std::vector<Date>{Date{2026, 10, 19}, Date{2026, 10, 20}, Date{2026, 10, 22}};
        // Neither the parity nor the kind is the one a new form sends ("All", "Regular"), so an
        // update that lost the loaded values would show in its body.
        school.weekParity = "Odd";
        school.kind = "SchoolHoliday";
        g.patterns = std::vector<ServicePatternDto>{school};
        app.line_graph = g;
        server.on("GET", "/api/networks/" + regime_id(90).to_string() + "/lines", Reply::json(200, "[]"));
        server.on("GET", "/api/lines/" + regime_id(91).to_string() + "/graph", Reply::json(200, json::encode(g)));
    }
    // Matches on the path without its query, so a request to "…/service-patterns?date=2027-03-15"
    // is found under "…/service-patterns". The query is checked apart, on the target of the copies
    // returned, which keep the order of the requests.
    std::vector<testing::RecordedRequest> at(const std::string& method, const std::string& path) const {
        std::vector<testing::RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == path) out.push_back(r);
        return out;
    }
    // Returns an empty text when no toast was shown, so a comparison fails plainly instead of
    // reading the back of an empty list.
    std::string last_toast() const { return app.toasts.empty() ? std::string() : app.toasts.back().text; }
};

// The weekday flags and the text sent as "weekdays" are two views of one choice. A new form starts
// on Monday to Friday; each toggle rewrites the text, as a preset when one matches the flags and
// as a list of days otherwise.
TEST(RegimeForm, DaysAndPresetsStayInStep) {
    App a;
    a.init_screens();
    auto toggle = [&](std::uint64_t k) { (void)a.update(Message{ToggleRegimeWeekday{k}}); };
    toggle(5);
    EXPECT_EQ(a.read(a.regime_form).weekdays, "Monday, Tuesday, Wednesday, Thursday, Friday, Saturday");
    toggle(5);
    EXPECT_EQ(a.read(a.regime_form).weekdays, "MondayToFriday");
    // Days are numbered from 0 for Monday to 6 for Sunday, so 7 names no day and must leave the
    // form as it is.
    toggle(7);
    EXPECT_EQ(a.read(a.regime_form).weekdays, "MondayToFriday");
    // The five working days are set at this point, so toggling each one clears it. The next loop
    // starts from no day at all and sets all seven.
    for (std::uint64_t k = 0; k < 5; ++k) toggle(k);
    EXPECT_EQ(a.read(a.regime_form).weekdays, "None");
    for (std::uint64_t k = 0; k < 7; ++k) toggle(k);
    EXPECT_EQ(a.read(a.regime_form).weekdays, "All");
    (void)a.update(Message{RegimeWeekdaysChanged{"Monday, Tuesday, Thursday, Friday"}});
    // The other direction: a text chosen in the form sets the flags, here with Wednesday and the
    // weekend off.
    EXPECT_EQ(a.read(a.regime_form).days, (Flags{true, true, false, true, true, false, false}));
    (void)a.update(Message{RegimeFieldChanged{"added", "01/11/2026"}});
    (void)a.update(Message{RegimeFieldChanged{"color", "x"}});
    // The field name "color" is not one the form knows, so its value must not end up in the dates
    // typed just before.
    EXPECT_EQ(a.read(a.regime_form).added, "01/11/2026");
}

// The shortcuts take their years from the working day, which is why the test moves it between
// calls. Public holidays go by calendar year, school holidays by school year.
TEST(RegimeForm, HolidayShortcuts) {
    App a;
    a.init_screens();
    a.enter_day(Date{2026, 7, 10});
    // Text already in the field is replaced by the public holidays, not added to.
    a.edit(a.regime_form).added = "typed";
    (void)a.update(Message{AddFrenchHolidays{}});
    EXPECT_EQ(a.read(a.regime_form).added, "01/01/2026, 06/04/2026, 01/05/2026, 08/05/2026, 14/05/2026, 25/05/2026, 14/07/2026, "
                              "15/08/2026, 01/11/2026, 11/11/2026, 25/12/2026");
    // From a day in September the shortcut covers the following year too, where the day in July
    // gave 2026 alone.
    a.enter_day(Date{2026, 9, 2});
    (void)a.update(Message{AddFrenchHolidays{}});
    // Eleven holidays a year over 2026 and 2027 make 22 dates, hence 21 commas between them.
    EXPECT_EQ(std::count(a.read(a.regime_form).added.begin(), a.read(a.regime_form).added.end(), ','), 21);
    EXPECT_TRUE(a.read(a.regime_form).added.ends_with("25/12/2027"));

    // School year 2026 for a working date in March 2027.
    a.enter_day(Date{2027, 3, 15});
    // The separator left at the end of the typed text must not be doubled when the holidays are
    // joined to it. Unlike the public holidays, these are added after what is already there.
    a.edit(a.regime_form).removed = "01/12/2026, ";
    (void)a.update(Message{ExcludeSchoolHolidays{"A"}});
    const std::string zone_a = "17/10/2026-01/11/2026, 19/12/2026-03/01/2027, 13/02/2027-28/02/2027, "
                               "10/04/2027-25/04/2027, 03/07/2027-31/08/2027";
    EXPECT_EQ(a.read(a.regime_form).removed, "01/12/2026, " + zone_a);
    // Neither bound was typed in this test, so the shortcut sets them to the school year, 1
    // September to 31 August. The second call below shows that a start already filled in is kept.
    EXPECT_EQ(a.read(a.regime_form).start, "01/09/2026");
    EXPECT_EQ(a.read(a.regime_form).end, "31/08/2027");
    EXPECT_EQ(a.toasts.back().text, "Vacances Zone A (2026-2027) ajoutées aux dates exclues.");
    a.edit(a.regime_form).start = "01/01/2027";
    (void)a.update(Message{ExcludeSchoolHolidays{"A"}});
    EXPECT_EQ(a.read(a.regime_form).removed, "01/12/2026, " + zone_a + ", " + zone_a);  // twice: saving removes the repeats
    EXPECT_EQ(a.read(a.regime_form).start, "01/01/2027");

    // Only Saturday is set: the prefill must read the flags before it clears them, since they
    // choose which days of the holidays go into the added dates.
    a.edit(a.regime_form).days = {false, false, false, false, false, true, false};
    // A name made of spaces counts as no name, so the prefill writes its own. The later prefill
    // for zone C finds a real name and leaves it.
    a.edit(a.regime_form).name = " ";
    (void)a.update(Message{PrefillSchoolHolidayRegime{"B"}});
    // With the days listed one by one in the added dates, no weekday may stay set, or the regime
    // would also run on that weekday outside the holidays.
    EXPECT_EQ(a.read(a.regime_form).days, Flags{});
    EXPECT_EQ(a.read(a.regime_form).weekdays, "None");
    EXPECT_TRUE(a.read(a.regime_form).removed.empty());
    EXPECT_EQ(a.read(a.regime_form).name, "VS · Zone B (2026-2027)");
    // The expected list comes from the same text helpers, so this checks the zone, the school year
    // and the weekdays handed over, not the holiday calendar itself. March 2027 belongs to school
    // year 2026.
    const auto days = text::school_holiday_days('B', 2026, {false, false, false, false, false, true, false});
    EXPECT_EQ(a.read(a.regime_form).added, text::format_date_list(days));
    EXPECT_EQ(a.toasts.back().text,
              "Régime VS Zone B pré-rempli (" + std::to_string(days.size()) + " jours de vacances scolaires).");
    (void)a.update(Message{PrefillSchoolHolidayRegime{"C"}});  // no day set: Monday to Friday
    EXPECT_EQ(a.read(a.regime_form).name, "VS · Zone B (2026-2027)");
    // The first prefill cleared the flags, so this one has none to filter with and falls back to
    // Monday to Friday.
    EXPECT_EQ(a.read(a.regime_form).added, text::format_date_list(text::school_holiday_days('C', 2026, text::parse_day_set("MondayToFriday"))));
}

// Goes through the ways a creation can stop, in turn: a blank name, a list that does not read, a
// date that does not exist, then a refusal by the server. The first three must send nothing; the
// last must keep the text, so that the same form can be saved again and accepted.
TEST(RegimeSave, CreationBodyAndTheFormAfterTheAnswer) {
    RegimeHarness h;
    const std::string create = "/api/networks/" + regime_id(90).to_string() + "/service-patterns";
    h.server.on("POST", create, Reply::json(422, R"({"detail":"Nom déjà pris"})"));
    h.send(RegimeNameChanged{"   "});
    h.send(SaveRegime{});
    EXPECT_EQ(h.last_toast(), "Donnez un nom au régime.");
    EXPECT_TRUE(h.at("POST", create).empty());

    // The spaces around the name are dropped in the body sent but stay in the form, as the check
    // after the refusal shows.
    h.send(RegimeNameChanged{" PS · Vendredi "});
    // A list entry that does not read is named, not skipped: nothing is sent and the text stays.
    h.send(RegimeFieldChanged{"removed", "19/10/2026-21/10/2026, 20/10/2026, 2026-10-19-2026-11-02"});
    h.send(SaveRegime{});
    EXPECT_TRUE(h.at("POST", create).empty());
    EXPECT_EQ(h.last_toast(), "Valeur illisible, régime non enregistré : « Dates exclues » (liste de dates JJ/MM/AAAA attendue)");
    EXPECT_EQ(h.app.read(h.app.regime_form).removed, "19/10/2026-21/10/2026, 20/10/2026, 2026-10-19-2026-11-02");
    // February 2028 has 29 days, so the 31st is well formed but no date. The excluded dates are
    // made readable in the next step, which leaves the end as the only reason to stop.
    h.send(RegimeFieldChanged{"end", "31/02/2028"});
    h.send(RegimeFieldChanged{"removed", "19/10/2026-21/10/2026, 20/10/2026"});
    h.send(SaveRegime{});
    EXPECT_TRUE(h.at("POST", create).empty());
    EXPECT_EQ(h.last_toast(), "Valeur illisible, régime non enregistré : « Au » (date JJ/MM/AAAA attendue)");
    // An empty end is not an error: the save works one out from the start.
    h.send(RegimeFieldChanged{"end", ""});
    h.send(SaveRegime{});
    auto sent = h.at("POST", create);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, create + "?date=2027-03-15");
    // No start was typed, so the working day is sent, and the end is 365 days later: 2028-03-14
    // and not the 15th, because 29 February 2028 falls in between. The 20th lies inside the range
    // typed and is sent once. Added dates were left empty and have no key in the body.
    EXPECT_EQ(sent[0].body, R"({"name":"PS · Vendredi","weekdays":"MondayToFriday","startDate":"2027-03-15",)"
                            R"("endDate":"2028-03-14","removedDates":["2026-10-19","2026-10-20","2026-10-21"],)"
                            R"("weekParity":"All","kind":"Regular"})");
    // Refused: what was typed is still there.
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    EXPECT_EQ(h.app.read(h.app.regime_form).name, " PS · Vendredi ");
    // The refusal must also free the save's slot, or the next save would wait behind one that is
    // already over.
    EXPECT_FALSE(h.app.writing(SaveRegime{}.op()));

    h.server.on("POST", create, Reply::json(200, R"({"id":")" + regime_id(72).to_string() + R"(","code":"R2"})"));
    h.send(RegimeFieldChanged{"end", "31/12/2027"});
    h.send(SaveRegime{});
    EXPECT_EQ(h.last_toast(), "Régime créé");
    EXPECT_TRUE(h.app.read(h.app.regime_form).name.empty());
    EXPECT_TRUE(h.app.read(h.app.regime_form).removed.empty());
    // These were the days before the save as well, so this does not tell a reset from days kept;
    // the update test does, with a weekend regime.
    EXPECT_EQ(h.app.read(h.app.regime_form).weekdays, "MondayToFriday");
}

// Opens regime 70, checks how its record is turned into form text, then saves it untouched and
// reads what went out. The end of the test compares the form after a save with the form after a
// cancel.
TEST(RegimeSave, UpdateSendsTheLoadedParityAndKind) {
    RegimeHarness h;
    const std::string path = "/api/service-patterns/" + regime_id(70).to_string();
    h.server.on("PUT", path, Reply::json(200, R"({"id":")" + regime_id(70).to_string() + R"(","code":"VS"})"));
    // No regime of the graph has this id, so no form opens.
    h.send(EditRegime{regime_id(99)});
    EXPECT_FALSE(h.app.read(h.app.regime_form).editing);
    h.send(EditRegime{regime_id(70)});
    EXPECT_EQ(h.app.read(h.app.regime_form).editing, regime_id(70));
    // The record has a code but no name, so the form shows the code, and the update sends it as
    // the name.
    EXPECT_EQ(h.app.read(h.app.regime_form).name, "VS");
    EXPECT_EQ(h.app.read(h.app.regime_form).start, "01/09/2026");
    // The missing end stays empty in the form; a date is worked out only when the save is built.
    EXPECT_EQ(h.app.read(h.app.regime_form).end, "");
    EXPECT_EQ(h.app.read(h.app.regime_form).added, "19/10/2026-20/10/2026, 22/10/2026");
    EXPECT_EQ(h.app.read(h.app.regime_form).days, (Flags{false, false, false, false, false, true, true}));
    // While a save is on its way a second one waits.
    Task first = h.app.update(SaveRegime{});
    h.send(SaveRegime{});
    // The first save was asked but its task has not been run, so no request has left yet. Once it
    // runs, one PUT is all there is: the second save, with nothing new to send, adds none.
    EXPECT_TRUE(h.at("PUT", path).empty());
    h.drive(std::move(first));
    const auto sent = h.at("PUT", path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, path + "?date=2027-03-15");
    // The end is 365 days after the start, 2026-09-01 to 2027-09-01. The other values come back as
    // the record held them, with the range of added dates spelled out day by day.
    EXPECT_EQ(sent[0].body, R"({"name":"VS","weekdays":"Saturday, Sunday","startDate":"2026-09-01",)"
                            R"("endDate":"2027-09-01","addedDates":["2026-10-19","2026-10-20","2026-10-22"],)"
                            R"("weekParity":"Odd","kind":"SchoolHoliday"})");
    EXPECT_FALSE(sent[0].header("X-Melvora-Version"));
    EXPECT_EQ(h.last_toast(), "Régime mis à jour");
    EXPECT_FALSE(h.app.read(h.app.regime_form).editing);
    EXPECT_EQ(h.app.read(h.app.regime_form).weekdays, "Saturday, Sunday");  // the days stay after a save

    h.send(EditRegime{regime_id(70)});
    h.send(CancelRegimeEdit{});
    EXPECT_FALSE(h.app.read(h.app.regime_form).editing);
    EXPECT_TRUE(h.app.read(h.app.regime_form).name.empty());
    // A cancel goes back to the defaults, days and kind included, whereas the save above kept the
    // weekend days.
    EXPECT_EQ(h.app.read(h.app.regime_form).weekdays, "MondayToFriday");
    EXPECT_EQ(h.app.read(h.app.regime_form).kind, "Regular");
}

// A save asked while the regime's extension is out waits for it and goes over the regime it
// answered: the extended end stays, with the name typed.
TEST(RegimeSave, ASaveWaitingForTheExtensionKeepsItsDates) {
    RegimeHarness h;
    const std::string path = "/api/service-patterns/" + regime_id(70).to_string();
    // A copy of the regime in the graph with only its end changed, so the end found in the PUT can
    // only come from the extension's answer.
    ServicePatternDto extended = (*h.app.line_graph->patterns)[0];
    extended.endDate = Date{2028, 9, 1};
    h.server.on("POST", path + "/extend", Reply::json(200, json::encode(extended)));
    h.server.on("PUT", path, Reply::json(200, R"({"id":")" + regime_id(70).to_string() + R"(","code":"VS"})"));
    h.send(EditRegime{regime_id(70)});
    // The task is held without being run, which keeps the extension on its way while the name is
    // typed and the save asked.
    Task extend = h.app.update(ExtendRegime{regime_id(70)});
    ASSERT_FALSE(extend.is_none());
    h.send(RegimeNameChanged{"Vacances"});
    h.send(SaveRegime{});
    EXPECT_TRUE(h.at("PUT", path).empty()) << "the save waits for the extension";
    // Running the extension to its end also releases the save that waited behind it.
    h.drive(std::move(extend));
    const auto sent = h.at("PUT", path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find(R"("name":"Vacances")"), std::string::npos) << sent[0].body;
    // The form was opened with an empty end, which on its own would have been sent as 2027-09-01.
    EXPECT_NE(sent[0].body.find(R"("endDate":"2028-09-01")"), std::string::npos) << sent[0].body;
}

// Date ranges keep their length: the server's excluded dates of 500 days in a row, unedited, and
// a typed range of two years go whole into the update.
TEST(RegimeSave, LongDateRangesGoWholeIntoTheUpdate) {
    RegimeHarness h;
    std::vector<Date> excluded;
    // Counts in days since the epoch so that months and years need no care: 500 days from
    // 01/09/2026 end on 13/01/2028.
    for (std::int64_t d = Date{2026, 9, 1}.days_since_epoch(), n = 0; n < 500; ++d, ++n)
        excluded.push_back(Date::from_days_since_epoch(d));
    (*h.app.line_graph->patterns)[0].removedDates = excluded;
    const std::string path = "/api/service-patterns/" + regime_id(70).to_string();
    h.server.on("PUT", path, Reply::json(200, R"({"id":")" + regime_id(70).to_string() + R"(","code":"VS"})"));
    h.send(EditRegime{regime_id(70)});
    h.send(RegimeFieldChanged{"added", "01/01/2028-31/12/2029"});
    h.send(SaveRegime{});
    const auto sent = h.at("PUT", path);
    ASSERT_EQ(sent.size(), 1u);
    // The body is decoded and its dates compared as dates, since a text of more than a thousand of
    // them would be unreadable in a failure.
    const auto body = json::decode<ServicePatternInput>(sent[0].body);
    ASSERT_TRUE(body) << sent[0].body;
    ASSERT_TRUE(body->removedDates && body->addedDates);
    EXPECT_EQ(body->removedDates->size(), 500u);
    EXPECT_TRUE(*body->removedDates == excluded);
    // 2028 is a leap year: 366 days, plus 365 for 2029, make 731.
    ASSERT_EQ(body->addedDates->size(), 731u);
    EXPECT_EQ(body->addedDates->back(), (Date{2029, 12, 31}));
}

// "Édition…" pressed on the regime being edited changes nothing: what was typed stays, and the
// save on its way still settles what it sent.
TEST(RegimeSave, EditingTheRegimeBeingEditedKeepsTheForm) {
    RegimeHarness h;
    const std::string path = "/api/service-patterns/" + regime_id(70).to_string();
    h.server.on("PUT", path, Reply::json(200, R"({"id":")" + regime_id(70).to_string() + R"(","code":"VS"})"));
    h.send(EditRegime{regime_id(70)});
    h.send(RegimeNameChanged{"Scolaire"});
    Task held = h.app.update(SaveRegime{});
    // Typed after the save was built, so this end is not part of what the save sends and must
    // outlive its answer.
    h.send(RegimeFieldChanged{"end", "30/06/2027"});
    const std::size_t from = h.mark();
    h.send(EditRegime{regime_id(70)});
    // Opening the regime again asks nothing of the server, and the held save has not run yet, so
    // no request may follow the mark.
    EXPECT_EQ(h.targets(from), std::vector<std::string>{});
    const RegimeForm& f = h.app.read(h.app.regime_form);
    EXPECT_EQ(f.editing, regime_id(70));
    EXPECT_EQ(f.name, "Scolaire");
    EXPECT_EQ(f.end, "30/06/2027");
    EXPECT_TRUE(f.edited.edited("name"));
    EXPECT_TRUE(f.edited.edited("end"));
    h.drive(std::move(held));
    ASSERT_EQ(h.at("PUT", path).size(), 1u);
    EXPECT_EQ(h.last_toast(), "Régime mis à jour");
    const RegimeForm& after = h.app.read(h.app.regime_form);
    EXPECT_FALSE(after.edited.edited("name"));
    // The answer settles only what the save carried: the name loses its mark, the end typed since
    // keeps its own. That remaining edit is also why the form stays open on the regime, where a
    // save with nothing typed after it closes the form.
    EXPECT_TRUE(after.edited.edited("end"));
    EXPECT_EQ(after.end, "30/06/2027");
    EXPECT_EQ(after.editing, regime_id(70));
}

TEST(RegimeSave, ALateSaveLeavesTheFormReopenedSinceAndTheFormGoesWithTheNetwork) {
    RegimeHarness h;
    const std::string path = "/api/service-patterns/" + regime_id(70).to_string();
    h.server.on("PUT", path, Reply::json(200, R"({"id":")" + regime_id(70).to_string() + R"(","code":"VS"})"));
    h.send(EditRegime{regime_id(70)});
    Task late = h.app.update(SaveRegime{});
    // The cancel makes this another form, so the answer to the held save must neither empty it nor
    // touch the name typed next.
    h.send(CancelRegimeEdit{});
    h.send(RegimeNameChanged{"PS · Vendredi"});
    h.drive(std::move(late));
    // Cancelling the form does not call the save back: it was asked, so it still goes out.
    ASSERT_EQ(h.at("PUT", path).size(), 1u);
    EXPECT_EQ(h.app.read(h.app.regime_form).name, "PS · Vendredi");

    h.send(EditRegime{regime_id(70)});
    // Entering another network drops the form even while it is open on a regime.
    h.app.enter(Scope::Network, regime_id(92));
    EXPECT_FALSE(h.app.read(h.app.regime_form).editing);
    EXPECT_TRUE(h.app.read(h.app.regime_form).name.empty());
}

// The regime form belongs to the network: another line keeps what is typed in it and the save on
// its way; another network, even one left and come back to, opens a new form whose save is its own.
TEST(RegimeSave, TheFormBelongsToTheNetworkAndASaveLandsInItsOwnForm) {
    const auto create_on = [](int network) { return "/api/networks/" + regime_id(network).to_string() + "/service-patterns"; };
    const std::string created = "/api/service-patterns/" + regime_id(72).to_string();
    // One answer serves the creation and the later update: both name regime 72, the one the first
    // save makes.
    const Reply accepted = Reply::json(200, R"({"id":")" + regime_id(72).to_string() + R"(","code":"PS"})");
    {
        SCOPED_TRACE("another line");
        RegimeHarness h;
        h.server.on("POST", create_on(90), accepted);
        h.server.on("PUT", created, accepted);
        h.send(RegimeNameChanged{"PS"});
        Task held = h.app.update(SaveRegime{});
        h.send(SelectGraphLine{regime_id(93)});
        EXPECT_EQ(h.app.read(h.app.regime_form).name, "PS");
        h.send(RegimeNameChanged{"Samedi"});
        h.drive(std::move(held));
        ASSERT_EQ(h.at("POST", create_on(90)).size(), 1u);
        // Typed since the save went: kept, on the regime that save made.
        EXPECT_EQ(h.app.read(h.app.regime_form).name, "Samedi");
        // The form takes the id of the regime just created, so the next save is a PUT on it.
        // Without that, saving "Samedi" would create a second regime.
        EXPECT_EQ(h.app.read(h.app.regime_form).editing, regime_id(72));
        h.send(SaveRegime{});
        EXPECT_EQ(h.at("POST", create_on(90)).size(), 1u);
        EXPECT_EQ(h.at("PUT", created).size(), 1u);
    }
    // Coming back to network 90 is the harder case: the network id is again the one the save was
    // asked on, so the id alone cannot tell the old form from the new one.
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "another network, then the first again" : "another network");
        RegimeHarness h;
        for (int network : {90, 92}) h.server.on("POST", create_on(network), accepted);
        h.server.on("PUT", created, accepted);
        h.send(RegimeNameChanged{"PS"});
        Task held = h.app.update(SaveRegime{});
        h.app.enter(Scope::Network, regime_id(92));
        if (back) h.app.enter(Scope::Network, regime_id(90));
        EXPECT_TRUE(h.app.read(h.app.regime_form).name.empty());
        h.send(RegimeNameChanged{"Samedi"});
        h.drive(std::move(held));
        // The held creation still goes to network 90, where it was asked, whichever network is
        // open when it runs.
        ASSERT_EQ(h.at("POST", create_on(90)).size(), 1u);
        EXPECT_EQ(h.app.read(h.app.regime_form).name, "Samedi");
        // The regime created belongs to the form that was left; the new form must not start
        // editing it.
        EXPECT_FALSE(h.app.read(h.app.regime_form).editing);
        // A create stays a create.
        h.send(SaveRegime{});
        EXPECT_TRUE(h.at("PUT", created).empty());
        // Back on network 90, both creations are on the same path, "PS" then "Samedi". Otherwise
        // network 92 has only the second one.
        const auto creates = h.at("POST", create_on(back ? 90 : 92));
        ASSERT_EQ(creates.size(), back ? 2u : 1u);
        EXPECT_NE(creates.back().body.find(R"("name":"Samedi")"), std::string::npos) << creates.back().body;
    }
}

TEST(GraphTabs, TheCostingOfALeftNetworkIsNotShownUnderTheNextOne) {
    RegimeHarness h;
    const std::string net = "/api/networks/" + regime_id(90).to_string();
    h.server.on("POST", net + "/audit", Reply::json(200, R"({"totalDays":365,"coveredDays":300,"totalInconsistencies":2})"));
    h.server.on("GET", net + "/vehicle-blocks", Reply::json(200, R"({"peakVehicles":4})"));
    h.server.on("GET", net + "/driver-duties", Reply::json(200, R"({"duties":[]})"));
    h.send(SelectGraphTab{3});
    // Checks that the costing was loaded first, as the checks after the change of network would
    // pass just as well on slots that were never filled.
    ASSERT_TRUE(h.app.read(h.app.graph_screen->costing_blocks));
    ASSERT_TRUE(h.app.read(h.app.offer_audit));
    h.app.enter(Scope::Network, regime_id(92));
    EXPECT_FALSE(h.app.read(h.app.graph_screen->costing_blocks));
    EXPECT_FALSE(h.app.read(h.app.graph_screen->costing_duties));
    EXPECT_FALSE(h.app.read(h.app.offer_audit));
}

// The costing boards are the working day's: asked by "Charger 365 j…" or by F5 on the costing tab,
// they land whatever year or line is chosen while they load.
TEST(GraphTabs, TheCostingBoardsLandThroughAnotherYearOrLine) {
    // One way to ask for the boards and one move made before their answers are in.
    struct Case {
        const char* name;
        bool by_reload;
        Message move;
    };
    const std::vector<Case> cases = {
        {"loaded, then another year", false, SetCalendarYear{2028}},
        {"loaded, then another line", false, SelectGraphLine{regime_id(92)}},
        {"F5, then another year", true, SetCalendarYear{2028}},
        {"F5, then another line", true, SelectGraphLine{regime_id(92)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegimeHarness h;
        const std::string net = "/api/networks/" + regime_id(90).to_string();
        h.server.on("POST", net + "/audit", Reply::json(200, R"({"totalDays":365,"coveredDays":300})"));
        h.server.on("GET", net + "/vehicle-blocks", Reply::json(200, R"({"peakVehicles":4})"));
        h.server.on("GET", net + "/driver-duties", Reply::json(200, R"({"duties":[]})"));
        h.server.on("GET", "/api/lines/" + regime_id(92).to_string() + "/graph", Reply::json(200, "{}"));
        // The tab is set directly, since the message that selects it would load the boards by
        // itself and hide what the held task brings.
        h.app.graph_tab = 3;
        Task boards = c.by_reload ? h.app.reload_screen() : h.app.update(LoadCostingData{});
        // The move comes while the boards' task is held, so their answers land under another year
        // or another line.
        h.send(c.move);
        h.drive(std::move(boards));
        EXPECT_TRUE(h.app.read(h.app.graph_screen->costing_blocks));
        EXPECT_TRUE(h.app.read(h.app.graph_screen->costing_duties));
    }
}

// The audit is the working year's: the next day keeps it for the calendar, the design panel and the
// costing, whose boards follow the working day; another year goes without it.
TEST(GraphTabs, TheNextDayKeepsTheYearsAuditAndTheCostingReloadsItsBoards) {
    RegimeHarness h;
    const std::string net = "/api/networks/" + regime_id(90).to_string();
    h.server.on("POST", net + "/audit", Reply::json(200, R"({"totalDays":365,"coveredDays":300,"totalInconsistencies":2})"));
    h.server.on("GET", net + "/vehicle-blocks",
                Reply::json(200, R"({"peakVehicles":4,"blocks":[{"commercialKm":120.5,"commercialSeconds":7200}]})"));
    h.server.on("GET", net + "/driver-duties", Reply::json(200, R"({"duties":[]})"));
    // Puts the period on the working day's year, the one the audit is for; going to 2028 at the
    // end of the test is what drops it.
    h.app.enter_month(2027, 3);
    h.send(SelectGraphTab{3});
    ASSERT_TRUE(h.app.read(h.app.offer_audit));
    ASSERT_EQ(h.at("POST", net + "/audit").size(), 1u);

    h.send(NextDay{});
    EXPECT_EQ(h.app.selected_date, (Date{2027, 3, 16}));
    ASSERT_TRUE(h.app.read(h.app.offer_audit));
    EXPECT_EQ(h.app.read(h.app.offer_audit)->coveredDays, 300);
    EXPECT_EQ(h.at("POST", net + "/audit").size(), 1u);
    const auto boards = h.at("GET", net + "/vehicle-blocks");
    // One request from opening the tab and one from the next day, the second carrying the new
    // date, while the audit count stays at one.
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_NE(boards[1].target.find("2027-03-16"), std::string::npos) << boards[1].target;
    ASSERT_TRUE(h.app.read(h.app.graph_screen->costing_blocks));
    ASSERT_TRUE(h.app.read(h.app.graph_screen->costing_duties));
    const bem::AnnualCostingSummary s =
        bem::compute_annual_costing(h.app.read(h.app.offer_audit), h.app.read(h.app.graph_screen->costing_blocks),
                                    h.app.read(h.app.graph_screen->costing_duties), bem::CostingHypotheses{});
    // The day's 120.5 km are multiplied by the 300 days covered, not by the 365 of the year: 36150
    // km.
    EXPECT_DOUBLE_EQ(s.annual_commercial_km, 120.5 * 300);

    // The calendar shows the year's audit as it is: no new one for another day, and one answered
    // after the next day is still the year's.
    h.send(SelectGraphTab{2});
    EXPECT_EQ(h.at("POST", net + "/audit").size(), 1u);
    // The new count of covered days, 280 against 300, tells the late report from the one already
    // held.
    h.server.on("POST", net + "/audit", Reply::json(200, R"({"totalDays":365,"coveredDays":280,"totalInconsistencies":0})"));
    Task late = h.app.update(RunOfferAudit{});
    h.send(NextDay{});
    h.drive(std::move(late));
    ASSERT_TRUE(h.app.read(h.app.offer_audit));
    EXPECT_EQ(h.app.read(h.app.offer_audit)->coveredDays, 280);
    h.app.enter_month(2028, 1);
    EXPECT_FALSE(h.app.read(h.app.offer_audit));
}

TEST(RegimeActions, DuplicateExtendDelete) {
    RegimeHarness h;
    const std::string dup = "/api/networks/" + regime_id(90).to_string() + "/service-patterns/" + regime_id(70).to_string() + "/duplicate";
    h.server.on("POST", dup, Reply::json(200, R"({"id":")" + regime_id(73).to_string() + R"(","code":"VS-2"})"));
    h.server.on("POST", "/api/service-patterns/" + regime_id(70).to_string() + "/extend", Reply::json(200, "{}"));
    h.server.on("DELETE", "/api/service-patterns/" + regime_id(70).to_string(), Reply::empty(204));
    h.send(DuplicateRegime{regime_id(70)});
    EXPECT_EQ(h.last_toast(), "Régime dupliqué : VS-2");
    // The duplicate is asked with no body. Here and below, at(0) throws when the request was never
    // made, so the test fails instead of reading past the end.
    EXPECT_TRUE(h.at("POST", dup).at(0).body.empty());
    h.send(ExtendRegime{regime_id(70)});
    EXPECT_EQ(h.at("POST", "/api/service-patterns/" + regime_id(70).to_string() + "/extend").at(0).body,
              R"({"years":1,"excludeFrenchHolidays":true})");
    EXPECT_EQ(h.last_toast(), "Régime prolongé d'un an");
    h.send(DeleteRegime{regime_id(70)});
    // The deletion is sent with force, and the day is not part of its target as it is for the
    // saves.
    EXPECT_EQ(h.at("DELETE", "/api/service-patterns/" + regime_id(70).to_string()).at(0).target,
              "/api/service-patterns/" + regime_id(70).to_string() + "?force=true");
    EXPECT_EQ(h.last_toast(), "Régime supprimé");
}

// A regime deleted (with its trips): accepted, its trips leave the graph drawn before any reload
// and its form goes back to a new regime; another regime's trips stay. Refused, both stay.
TEST(RegimeActions, ADeletedRegimeTakesItsTripsAndFormAlong) {
    // What the server answers, whether the form is open on the regime, and how many of the three
    // trips must remain.
    struct Case {
        const char* name;
        int status;
        bool editing;  // its form open on it
        std::size_t trips_left;
    };
    const Case cases[] = {
        {"accepted, its form open", 204, true, 1},
        {"accepted", 204, false, 1},
        {"refused", 500, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegimeHarness h;
        for (int n : {80, 81, 82}) {
            GraphTripDto t;
            t.id = regime_id(n);
            // Trips 80 and 81 run on regime 70, the one deleted, and trip 82 on regime 71. An
            // accepted deletion leaves one trip, a refused one all three.
            t.servicePatternId = regime_id(n == 82 ? 71 : 70);
            h.app.line_graph->trips.push_back(t);
        }
        h.server.on("DELETE", "/api/service-patterns/" + regime_id(70).to_string(), Reply::json(c.status, "{}"));
        // The graph is not read again meanwhile: what is drawn is what the delete made of it.
        h.server.on("GET", "/api/lines/" + regime_id(91).to_string() + "/graph", Reply::json(500, "{}"));
        if (c.editing) h.send(EditRegime{regime_id(70)});
        ASSERT_EQ(h.app.read(h.app.regime_form).editing.has_value(), c.editing);
        h.send(DeleteRegime{regime_id(70)});
        EXPECT_EQ(h.app.line_graph->trips.size(), c.trips_left);
        // Trip 82 was added last and is on another regime, so it ends the list in every case.
        EXPECT_EQ(h.app.line_graph->trips.back().id, regime_id(82));
        // Only a refusal with the form open leaves it on regime 70; in the accepted cases the form
        // is on no regime.
        EXPECT_EQ(h.app.read(h.app.regime_form).editing, c.status == 500 && c.editing ? std::optional<Uuid>(regime_id(70)) : std::nullopt);
    }
}

// Tab 2 is the calendar and tab 3 the costing. The test follows the count of audits through both,
// then leaves by a click on a day.
TEST(GraphTabs, CalendarAndCostingLoads) {
    RegimeHarness h;
    const std::string audit = "/api/networks/" + regime_id(90).to_string() + "/audit";
    h.server.on("POST", audit, Reply::json(200, R"({"totalDays":365,"coveredDays":300,"totalInconsistencies":2})"));
    h.server.on("GET", "/api/networks/" + regime_id(90).to_string() + "/vehicle-blocks", Reply::json(200, R"({"peakVehicles":4})"));
    h.server.on("GET", "/api/networks/" + regime_id(90).to_string() + "/driver-duties", Reply::json(200, R"({"duties":[]})"));
    h.app.enter_month(2027, h.app.period_month);
    h.send(SelectGraphTab{2});
    ASSERT_EQ(h.at("POST", audit).size(), 1u);
    // The audit covers the whole calendar year of the period, not the year that starts on the
    // working day.
    EXPECT_EQ(h.at("POST", audit)[0].body, R"({"from":"2027-01-01","to":"2027-12-31","checkPatternOverlaps":true})");
    EXPECT_EQ(h.last_toast(), "Audit 365 j : 2 incohérence(s) sur 365 jours");
    h.send(SelectGraphTab{2});  // a report is held: no new audit
    EXPECT_EQ(h.at("POST", audit).size(), 1u);
    h.send(SetCalendarYear{2028});
    EXPECT_EQ(h.app.period_year, 2028);
    // The report held was for 2027, so choosing another year asks for a new one.
    EXPECT_EQ(h.at("POST", audit).size(), 2u);

    // The costing loads the whole network into its own slot, whatever the blocks and duties
    // screens filter on.
    h.app.enter(Scope::BlockLine, regime_id(95));
    h.app.enter(Scope::DutyPattern, regime_id(96));
    h.send(SelectGraphTab{3});
    // Opening the costing asks for an audit of its own, even though the change of year has just
    // brought one; the calendar tab makes do with the report held.
    EXPECT_EQ(h.at("POST", audit).size(), 3u);
    EXPECT_EQ(h.app.graph_tab, 3u);
    ASSERT_TRUE(h.app.read(h.app.graph_screen->costing_blocks));
    EXPECT_EQ(h.app.read(h.app.graph_screen->costing_blocks)->peakVehicles, 4);
    ASSERT_TRUE(h.app.read(h.app.graph_screen->costing_duties));
    // The boards of the blocks and duties screens stay empty: filling them from here would show
    // the whole network under those screens' own filters.
    EXPECT_FALSE(h.app.block_board);
    EXPECT_FALSE(h.app.duty_board);
    // Both filters are set at this point, so neither id may appear in either request, or the
    // costing would count only part of the network.
    for (const char* board : {"/vehicle-blocks", "/driver-duties"}) {
        const auto asked_for = h.at("GET", "/api/networks/" + regime_id(90).to_string() + board);
        ASSERT_EQ(asked_for.size(), 1u);
        EXPECT_EQ(asked_for[0].target.find(regime_id(95).to_string()), std::string::npos) << asked_for[0].target;
        EXPECT_EQ(asked_for[0].target.find(regime_id(96).to_string()), std::string::npos) << asked_for[0].target;
    }

    // A click on a day makes it the working day, moves the period to its month and goes back to
    // the first tab.
    h.send(CalendarDayClicked{Date{2028, 5, 2}});
    EXPECT_EQ(h.app.selected_date, (Date{2028, 5, 2}));
    EXPECT_EQ(h.app.period_month, 5u);
    EXPECT_EQ(h.app.graph_tab, 0u);
    // A find that returns 0 means the target starts with this text: the last request is a read,
    // made after the click.
    EXPECT_EQ(h.targets().back().find("GET /api/"), 0u);

    h.app.enter(Scope::Network, std::nullopt);
    // The count is taken once the network has been left, so that it covers only the two messages
    // that follow. With no network there is nothing to ask about, and both must send nothing.
    const auto asked = h.server.requests().size();
    h.send(LoadCostingData{});
    h.send(RunOfferAudit{});
    EXPECT_EQ(h.server.requests().size(), asked);
}

}  // namespace
}  // namespace melvora::app
