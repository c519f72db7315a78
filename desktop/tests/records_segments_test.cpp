// The "Réguliers" screen: the segment form, its save and delete, the list and the date lists.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/message/day_planning.hpp"
#include "app/message/records.hpp"
#include "app/message/results.hpp"
#include "app_test_support.hpp"
#include "text/date_list.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/labels/enum_labels.hpp"
#include "views/records/regular_services_view.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using testing::Reply;
using ui::testing::ViewTester;

// Id A belongs to `school_run()`. Id B stands for whatever else a test needs: an unlisted segment,
// a second one, or a driver.
constexpr const char* kSegmentsIdA = "0190a1b2-0000-7000-8000-00000000000a";
constexpr const char* kSegmentsIdB = "0190a1b2-0000-7000-8000-00000000000b";

Uuid segments_uuid(const char* s) { return *Uuid::parse(s); }

// A segment with awkward values, shared by the tests below. The times are seconds from midnight of
// the service day and go past both ends: -300 is 00:05 before it, and 93600 is 26:00. The dates
// are out of order and partly consecutive.
Segment school_run() {
    Segment s;
    s.id = segments_uuid(kSegmentsIdA);
    s.code = "SCO-01A";
    s.label = "Circuit Collège Aller";
    s.activity = "school";
    s.weekdays = "saturday, sunday";
    s.departureTime = -300;
    s.arrivalTime = 93600;
    s.departureLocation = "Gare";
    s.arrivalLocation = "Collège";
    s.addedDates = {Date{2026, 9, 3}, Date{2026, 9, 2}, Date{2026, 11, 1}};
    s.excludedDates = {Date{2026, 10, 17}, Date{2026, 10, 18}, Date{2026, 10, 19}};
    s.pricePerService = 120;
    s.passengers = 45;
    s.minutesBefore = 5;
    s.minutesAfter = 15;
    s.lineCode = "L12";
    s.kilometers = 18.5;
    s.requiresCollectiveTicket = true;
    return s;
}

// Writing sorts the days, drops duplicates and joins consecutive ones into a range: 3, 2 and 2
// September become "02/09/2026-03/09/2026".
TEST(DateList, FormatsRunsAndReadsDaysAndRanges) {
    EXPECT_EQ(text::format_date_list({Date{2026, 9, 3}, Date{2026, 9, 2}, Date{2026, 9, 2}, Date{2026, 11, 1}}),
              "02/09/2026-03/09/2026, 01/11/2026");
    EXPECT_EQ(text::format_date_list({}), "");
    std::vector<std::string> skipped;
    // Reading accepts commas, semicolons and line breaks as separators, and "-" or ".." in a
    // range. The two October days plus the two single ones make four, returned in order. A range
    // that ends before it starts is reported as skipped, like text that is no date.
    const auto days = text::parse_date_list("01/11/2026; 30/10/2026..31/10/2026\n 02/09/2026 , nope, 05/01/2027-03/01/2027",
                                            &skipped);
    ASSERT_EQ(days.size(), 4u);
    EXPECT_EQ(days[0], (Date{2026, 9, 2}));
    EXPECT_EQ(days[1], (Date{2026, 10, 30}));
    EXPECT_EQ(days[3], (Date{2026, 11, 1}));
    EXPECT_EQ(skipped, (std::vector<std::string>{"nope", "05/01/2027-03/01/2027"}));
    // A range splits at its first "-": ISO days cannot make one.
    EXPECT_TRUE(text::parse_date_list("2026-12-30-2027-01-02").empty());
    EXPECT_TRUE(text::parse_date_list("  ").empty());
}

// Checks the texts a selection writes into the form, then the defaults shown when the selected id
// is not listed.
TEST(SegmentForm, SelectFillsTheTextsAndANewFormHasItsDefaults) {
    Harness h;
    h.app.segments = {school_run()};
    h.send(SelectSegment{segments_uuid(kSegmentsIdA)});
    const SegmentForm& f = h.app.segment_form;
    EXPECT_EQ(f.dep_time, "-00:05");
    EXPECT_EQ(f.arr_time, "26:00");
    EXPECT_EQ(f.added_dates, "02/09/2026-03/09/2026, 01/11/2026");
    EXPECT_EQ(f.excluded_dates, "17/10/2026-19/10/2026");
    EXPECT_EQ(f.price, "120.00");
    EXPECT_EQ(f.passengers, "45");
    EXPECT_EQ(f.min_before, "5");
    EXPECT_TRUE(f.collective_ticket);
    EXPECT_EQ(f.editing_id, segments_uuid(kSegmentsIdA));

    // An id missing from the list opens the new-segment form, so the values of the segment shown
    // before must not remain.
    h.send(SelectSegment{segments_uuid(kSegmentsIdB)});  // not listed
    EXPECT_FALSE(h.app.segment_form.editing_id);
    EXPECT_EQ(h.app.segment_form.activity, "School");
    EXPECT_EQ(h.app.segment_form.weekdays, "MondayToFriday");
    EXPECT_EQ(h.app.segment_form.min_before, "10");
    EXPECT_EQ(h.app.segment_form.min_after, "10");
    // Neither of these messages may end up in the `code` field.
    h.send(SegmentFieldChanged{"lineCode", "X"});
    h.send(SegmentPickChanged{"establishment", segments_uuid(kSegmentsIdA)});
    EXPECT_EQ(h.app.segment_form.code, "");
}

// Edits some fields in the ways a user may type them and leaves others alone, so that one request
// shows both how texts are read and that untouched values are sent back.
TEST(SegmentSave, UpdateKeepsHiddenFieldsAndReadsTheTexts) {
    Harness h;
    h.login();
    h.app.enter_screen(Screen::RegularServices);
    h.app.segments = {school_run()};
    h.server.on("PUT", std::string("/api/segments/") + kSegmentsIdA, Reply::json(200, std::string(R"({"id":")") + kSegmentsIdA + "\"}"));
    h.send(SelectSegment{segments_uuid(kSegmentsIdA)});
    // "7h30" is read as 7 × 3600 + 30 × 60 = 27000 s. The arrival, blanked next, is sent as 28800
    // (08:00) and not as the loaded 93600.
    h.send(SegmentFieldChanged{"dep_time", "7h30"});
    h.send(SegmentFieldChanged{"arr_time", ""});
    h.send(SegmentFieldChanged{"price", " 120,5 "});
    // A blank passenger count has no default and is sent as null, unlike the blank time above.
    h.send(SegmentFieldChanged{"passengers", ""});
    // Both date notations may be mixed in one list. 3 September is left out, so it must also
    // disappear from the request.
    h.send(SegmentFieldChanged{"added_dates", "02/09/2026, 2026-11-01"});
    h.send(SelectSegmentActivity{"Company"});
    h.send(SegmentPickChanged{"driver", segments_uuid(kSegmentsIdB)});
    h.send(SetCollectiveTicketRequired{false});
    const std::size_t from = h.server.requests().size();
    h.send(SaveSegment{});
    auto all = h.server.requests();
    // Other requests may follow the PUT, so this asks for at least one new request and then reads
    // the first.
    ASSERT_GT(all.size(), from);
    const auto& put = all[from];
    EXPECT_EQ(put.method + " " + put.target, std::string("PUT /api/segments/") + kSegmentsIdA);
    // `lineCode`, `kilometers` and `minutesBefore` were not edited here; they must carry the
    // values of `school_run()`.
    for (const char* part : {R"("departureTime":27000)", R"("arrivalTime":28800)", R"("pricePerService":120.5)",
                             R"("passengers":null)", R"("addedDates":["2026-09-02","2026-11-01"])",
                             R"("activity":"Company")", R"("lineCode":"L12")", R"("kilometers":18.5)",
                             R"("requiresCollectiveTicket":false)", R"("minutesBefore":5)"})
        EXPECT_NE(put.body.find(part), std::string::npos) << part << "\n" << put.body;
    EXPECT_NE(put.body.find(std::string(R"("defaultDriverId":")") + kSegmentsIdB), std::string::npos);
    EXPECT_EQ(h.app.toasts.back().text, "Segment enregistré");
}

TEST(SegmentSave, UnreadableTextsWarnAndSendNothingAndDeleteGivesTheNewForm) {
    Harness h;
    h.login();
    h.app.enter_screen(Screen::RegularServices);
    h.app.toasts.clear();
    h.app.segments = {school_run()};
    h.send(SelectSegment{segments_uuid(kSegmentsIdA)});
    h.send(SegmentFieldChanged{"min_before", "dix"});
    h.send(SegmentFieldChanged{"excluded_dates", "vacances"});
    // Counts all requests, reads included, so the check after the save shows that nothing at all
    // was sent.
    const std::size_t from = h.server.requests().size();
    h.send(SaveSegment{});
    EXPECT_EQ(h.server.requests().size(), from);
    ASSERT_EQ(h.app.toasts.size(), 1u);
    // Both unreadable fields are named in one toast, so the user can correct them together.
    EXPECT_EQ(h.app.toasts[0].text, "Valeur illisible, fiche non enregistrée : « Avant (min) » (nombre entier attendu), "
                                    "« Dates exclues » (liste de dates JJ/MM/AAAA attendue)");
    EXPECT_EQ(h.app.segment_form.excluded_dates, "vacances");

    // The delete is answered with 204 and no body, which must count as success.
    h.server.on("DELETE", std::string("/api/segments/") + kSegmentsIdA, Reply::empty(204));
    h.send(DeleteSegment{segments_uuid(kSegmentsIdA)});
    EXPECT_FALSE(h.app.segment_form.editing_id);
    EXPECT_EQ(h.app.segment_form.min_before, "10");  // the new-segment form
    EXPECT_EQ(h.app.toasts.back().text, "Segment supprimé");
}

// Draws the screen twice from a plain `App`: first with nothing selected, then with a segment
// selected that the search hides.
TEST(RegularServicesView, ListFormAndTicketButtons) {
    App a;
    a.settings.masterListOpen = true;
    Segment s = school_run();
    Segment bus = school_run();
    bus.id = segments_uuid(kSegmentsIdB);
    bus.code = "LIG-2";
    bus.label = "Navette gare";
    bus.activity = "Bus";
    bus.weekdays = "Monday, Wednesday";
    a.segments = {s, bus};
    // Only `active` is marked as active; `gone` is there to be the driver held by a segment.
    Driver active, gone;
    active.id = segments_uuid(kSegmentsIdA);
    active.lastName = "Roux";
    active.firstName = "Léa";
    active.active = true;
    gone.id = segments_uuid(kSegmentsIdB);
    gone.lastName = "Morel";
    gone.firstName = "Paul";
    a.drivers = {active, gone};
    const auto p = theme::light_palette();
    {
        ViewTester t(views::regular_services_screen_view(a, p), {1500, 950});
        EXPECT_TRUE(t.find_text("-00:05 → 26:00"));
        EXPECT_TRUE(t.find_text("Gare → Collège  ·  " + views::day_type_label("saturday, sunday")));
        EXPECT_TRUE(t.find_text("Nouveau segment"));
        EXPECT_TRUE(t.find("button", "Tous les billets PDF"));
        // With no segment open, the buttons acting on a single one are absent, while the button
        // for all tickets is there.
        EXPECT_FALSE(t.find("button", "Billet PDF"));
        EXPECT_FALSE(t.find("button", "Supprimer"));
    }
    EXPECT_EQ(views::segment_activity_label("school"), "Scolaire");
    EXPECT_EQ(views::segment_activity_label("Bus"), "Autre");

    // The search ignores outer spaces and case: it must hide "LIG-2" while being typed in lower
    // case for "SCO-01A".
    a.list_search = "  sco ";
    a.segment_form.editing_id = bus.id;  // selected, but filtered out of the list
    a.segment_form.activity = "Bus";
    a.segment_form.weekdays = "saturday, sunday";
    a.segment_form.driver = gone.id;
    // The view is built again because the state was changed after the first one was drawn.
    ViewTester t(views::regular_services_screen_view(a, p), {1500, 950});
    EXPECT_FALSE(t.find_text("Navette gare"));
    EXPECT_TRUE(t.find_text("Fiche segment régulier"));
    auto pressed = ViewTester::of<Message>(t.press_button("Billet PDF"));
    ASSERT_EQ(pressed.size(), 1u);
    auto* ticket = pressed[0].get_if<DownloadCollectiveTicket>();
    ASSERT_TRUE(ticket);
    // The ticket asked for is that of the open segment, even though its row is filtered out of the
    // list.
    EXPECT_EQ(ticket->id, bus.id);
    EXPECT_TRUE(t.find("pick_list", "Scolaire"));
    EXPECT_TRUE(t.find("pick_list", "Sam \u2013 Dim"));
    EXPECT_TRUE(t.find("pick_list", "MOREL Paul"));  // the held driver is shown though not offered
    auto del = ViewTester::of<Message>(t.press_button("Supprimer"));
    ASSERT_EQ(del.size(), 1u);
    // The button asks for a confirmation and does not send the delete itself.
    EXPECT_TRUE(del[0].get_if<AskConfirm>());
}

}  // namespace
}  // namespace melvora::app
