// The graph screen's side panel and frame, built headless: which content shows, the batch tools'
// figures and confirmations, the trip form's rows and actions, the design panel's reports.
#include <gtest/gtest.h>

#include "app/message/graph.hpp"
#include "app/message/results.hpp"
#include "test_ids.hpp"
#include "theme/palette.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/graph/graph_screen.hpp"

namespace melvora::views {
namespace {

using app::Message;
using ui::testing::Drawn;
using ui::testing::ViewTester;

const theme::UiPalette kDark = theme::dark_palette();
constexpr ui::Size kPanel{460, 2400};

// The numbers carry meaning across the tests: 1 to 3 are the trips, 50 to 53 the stops, 70 and 71
// the regimes and 90 a line. 9 and 99 are used as trips the graph does not hold, so giving a new
// trip one of those numbers would undo the cases that rely on its absence.
Uuid panel_id(int n) { return app::test::numbered_uuid(n, 0x40); }

/// Four stops; route 0 "Gare → Campus" runs over them and names a fifth stop that does not exist.
app::App panel_app() {
    app::App a;
    TimeDistanceGraphDto g;
    g.line.shortName = "12";
    for (int i = 0; i < 4; ++i) g.stops.push_back({panel_id(50 + i), "S" + std::to_string(i), "Arrêt " + std::to_string(i)});
    GraphRouteDto r;
    r.name = "Gare → Campus";
    // The graph has stops 0 to 3, so index 9 points past the end of the list. The route still has
    // five passage rows, and the fifth is the one the trip form test expects as "5. ?".
    r.axisIndexes = {0, 1, 2, 3, 9};
    g.routes.push_back(r);
    // Trip n leaves at hour 6 + n and passes two more stops ten minutes apart: trip 1 is A11 with
    // 07:00, 07:10 and 07:20. Three departures against five axis entries leave the last two rows
    // without a time, which the trip form test needs.
    for (int n = 1; n <= 3; ++n) {
        GraphTripDto t;
        t.id = panel_id(n);
        t.code = "A1" + std::to_string(n);
        t.departures = {3600 * (6 + n), 3600 * (6 + n) + 600, 3600 * (6 + n) + 1200};
        t.servicePatternId = panel_id(70);
        g.trips.push_back(t);
    }
    // Only the first trip gets a vehicle block and platforms; the trip form test reads the second
    // one for the "Sans journée véhicule" text.
    g.trips[0].vehicleBlockCode = "V1";
    // The empty middle platform is deliberate data: row 2 must show its stop without a "[V.…]"
    // suffix while rows 1 and 3 have one.
    g.trips[0].platforms = std::vector<std::string>{"1", "", "2"};
    // One regime has a code and no name, the other a name and no code, so their buttons cover both
    // ways of labelling a regime.
    ServicePatternDto weekdays, saturdays;
    weekdays.id = panel_id(70);
    weekdays.code = "LAV";
    weekdays.weekdays = "MondayToFriday";
    saturdays.id = panel_id(71);
    saturdays.name = "Samedis";
    saturdays.weekdays = "Saturday";
    g.patterns = std::vector<ServicePatternDto>{weekdays, saturdays};
    a.line_graph = g;
    a.enter(app::Scope::GraphLine, g.line.id);
    a.settings.graphRightOpen = true;
    return a;
}

// Gives back the messages the button emits and applies none of them. The App stays as the test set
// it, so one tester can take several presses in a row, and a new tester is needed only after the
// App itself is changed.
std::vector<Message> press(ViewTester& t, std::string_view label) { return ViewTester::of<Message>(t.press_button(label)); }

/// The one message of a press, when it is a T.
template <class T>
std::optional<T> only(const std::vector<Message>& ms) {
    // The size is tested first, so indexing the list is valid. No message, two or more messages,
    // or one of another type all give nullopt, which means a passing check also proves that the
    // press sent nothing else.
    if (ms.size() != 1 || !ms[0].get_if<T>()) return std::nullopt;
    return *ms[0].get_if<T>();
}

/// The confirmation a press asks for.
std::optional<app::AskConfirm> asks(const std::vector<Message>& ms) { return only<app::AskConfirm>(ms); }

/// The message a confirmation holds, when it is a T.
template <class T>
std::optional<T> held(const std::optional<app::AskConfirm>& c) {
    // An absent confirmation passes straight through as nullopt, so the result of asks() can be
    // handed in without a check. A confirmation that holds a message of another type gives nullopt
    // too.
    if (!c || !(*c->request.on_confirm).get_if<T>()) return std::nullopt;
    return *(*c->request.on_confirm).get_if<T>();
}

bool shows(const ViewTester& t, std::string_view s) { return t.find_text(s).has_value(); }

// The panel has three contents: the design panel with nothing selected, the trip form with one
// trip, the batch tools with several. A lone id that is not in the graph falls back to the design
// panel, unlike in the batch tools, where such an id still counts.
TEST(GraphSidePanel, ContentFollowsTheSelection) {
    app::App a = panel_app();
    struct Case {
        std::vector<Uuid> selection;
        std::optional<Uuid> selected;
        const char* heading;
    };
    const Case cases[] = {
        {{}, std::nullopt, "Conception & Cadencement"},
        {{panel_id(1)}, panel_id(1), "Course A11"},
        {{panel_id(1), panel_id(2)}, panel_id(2), "Sélection multiple (2 courses)"},
        {{panel_id(99)}, panel_id(99), "Conception & Cadencement"},  // a trip the graph no longer holds
    };
    for (const Case& c : cases) {
        // The set of selected trips and the single selected trip are separate fields, so each case
        // sets both. The view is built from the App's state at construction, hence a new tester
        // for each case.
        a.selected_trips = c.selection;
        a.selected_trip = c.selected;
        ViewTester t(graph_side_panel(a, kDark), kPanel);
        EXPECT_TRUE(shows(t, c.heading)) << c.heading;
    }
}

// The step is read as whole minutes. Surrounding spaces and a leading plus are accepted, while
// empty, fractional or overflowing text falls back to 5. The message carries seconds: " 7 " gives
// 7 × 60, so -420 for the earlier button and 420 for the later one.
TEST(GraphBatchTools, ShiftButtonsReadTheStep) {
    app::App a = panel_app();
    a.selected_trips = {panel_id(1), panel_id(2), panel_id(99)};  // an id the graph lacks still counts
    struct Case {
        const char* text;
        const char* earlier;
        const char* later;
        std::int32_t earlier_seconds;
    };
    // The label of the earlier button starts with the sign U+2212, not a hyphen, and lookups must
    // use the same character. A negative step keeps its own hyphen after it, so "-5" reads "−-5m"
    // and the earlier button then sends +300.
    const Case cases[] = {
        {"5", "\u22125m", "+5m", -300},     {"", "\u22125m", "+5m", -300},   {"7.5", "\u22125m", "+5m", -300},
        {" 7 ", "\u22127m", "+7m", -420},   {"+3", "\u22123m", "+3m", -180}, {"-5", "\u2212-5m", "+-5m", 300},
        {"99999999999", "\u22125m", "+5m", -300},
    };
    for (const Case& c : cases) {
        a.shift_minutes = c.text;
        ViewTester t(graph_side_panel(a, kDark), kPanel);
        EXPECT_TRUE(shows(t, "Sélection multiple (3 courses)"));
        const auto e = only<app::ShiftSelectedTrips>(press(t, c.earlier));
        const auto l = only<app::ShiftSelectedTrips>(press(t, c.later));
        ASSERT_TRUE(e && l) << c.text;
        EXPECT_EQ(e->shift, c.earlier_seconds) << c.text;
        EXPECT_EQ(l->shift, -c.earlier_seconds) << c.text;
    }
    // The heading counted three trips, yet the list of codes has only the two the graph can
    // resolve, since id 99 has no code to show.
    ViewTester t(graph_side_panel(a, kDark), kPanel);
    EXPECT_TRUE(shows(t, "A11, A12"));
}

// A preset's title repeats its HC or HP mark in brackets, but its confirm label leaves it out. The
// body states the distance from 100 instead of the ratio: 90 is "réduits de 10 %" and 115 is
// "augmentés de 15 %".
TEST(GraphBatchTools, ProfilesAskFirst) {
    app::App a = panel_app();
    a.selected_trips = {panel_id(1), panel_id(2), panel_id(3)};
    struct Case {
        const char* button;
        const char* title;
        const char* body;
        const char* confirm;
        std::int32_t percent;
    };
    const Case cases[] = {
        {"×90% HC", "Appliquer ×90% (HC) aux 3 courses ?",
         "Les temps de parcours inter-arrêts de toutes les courses sélectionnées seront réduits de 10 % (annulable "
         "avec Ctrl+Z).",
         "Appliquer ×90%", 90},
        {"×110%", "Appliquer ×110% aux 3 courses ?",
         "Les temps de parcours inter-arrêts de toutes les courses sélectionnées seront augmentés de 10 % (annulable "
         "avec Ctrl+Z).",
         "Appliquer ×110%", 110},
        {"×115% HP", "Appliquer ×115% (HP) aux 3 courses ?",
         "Les temps de parcours inter-arrêts de toutes les courses sélectionnées seront augmentés de 15 % (annulable "
         "avec Ctrl+Z).",
         "Appliquer ×115%", 115},
        {"×120% HP", "Appliquer ×120% (HP) aux 3 courses ?",
         "Les temps de parcours inter-arrêts de toutes les courses sélectionnées seront augmentés de 20 % (annulable "
         "avec Ctrl+Z).",
         "Appliquer ×120%", 120},
    };
    ViewTester t(graph_side_panel(a, kDark), kPanel);
    for (const Case& c : cases) {
        const auto ask = asks(press(t, c.button));
        ASSERT_TRUE(ask) << c.button;
        EXPECT_EQ(ask->request.title, c.title);
        EXPECT_EQ(ask->request.body, c.body);
        EXPECT_EQ(ask->request.confirm_label, c.confirm);
        EXPECT_FALSE(ask->request.danger);
        const auto apply = held<app::ScaleSelectedRunningTimes>(ask);
        ASSERT_TRUE(apply);
        EXPECT_EQ(apply->percent, c.percent);
    }

    // The custom ratio is clamped before it is shown, asked and sent.
    for (const auto& [text, pct] : {std::pair{"300", 250}, {"10", 50}, {"51", 51}, {"", 115}}) {
        // The accepted range is 50 to 250: 300 becomes 250, 10 becomes 50, and 51 passes
        // unchanged. Empty text counts as the default 115 and still asks, unlike text that is not
        // a number.
        a.running_time_percent = text;
        ViewTester custom(graph_side_panel(a, kDark), kPanel);
        const std::string p = std::to_string(pct);
        // The button is looked up by the clamped figure, so this press also checks what the panel
        // displays.
        const auto ask = asks(press(custom, "Appliquer " + p + "% aux 3 c."));
        ASSERT_TRUE(ask) << text;
        EXPECT_EQ(ask->request.title, "Appliquer " + p + "% aux 3 courses ?");
        EXPECT_EQ(ask->request.body, "Les temps de parcours inter-arrêts de 3 course(s) seront recalculés au ratio " +
                                         p + "% (annulable avec Ctrl+Z).");
        EXPECT_EQ(ask->request.confirm_label, "Appliquer " + p + "%");
        ASSERT_TRUE(held<app::ScaleSelectedRunningTimes>(ask));
        EXPECT_EQ(held<app::ScaleSelectedRunningTimes>(ask)->percent, pct);
        EXPECT_TRUE(held<app::ScaleSelectedRunningTimes>(ask)->custom);
    }
    // A ratio that does not read asks nothing: the update step warns at once.
    a.running_time_percent = "abc";
    ViewTester unread(graph_side_panel(a, kDark), kPanel);
    // The label falls back to 115% although the field holds "abc". only() would give nullopt for a
    // confirmation, so this proves the scale message comes directly from the press.
    const auto direct = only<app::ScaleSelectedRunningTimes>(press(unread, "Appliquer 115% aux 3 c."));
    ASSERT_TRUE(direct);
    EXPECT_TRUE(direct->custom);
}

// Both actions ask first, but only the deletion is flagged as dangerous. The confirmation must
// hold the batch message, not the one for a single trip, which is a different type.
TEST(GraphBatchTools, RenumberAndDeleteAskFirst) {
    app::App a = panel_app();
    a.selected_trips = {panel_id(1), panel_id(2)};
    ViewTester t(graph_side_panel(a, kDark), kPanel);
    const auto renumber = asks(press(t, "Renuméroter ces 2 courses"));
    ASSERT_TRUE(renumber);
    EXPECT_EQ(renumber->request.title, "Renuméroter 2 courses ?");
    EXPECT_EQ(renumber->request.confirm_label, "Renuméroter");
    EXPECT_FALSE(renumber->request.danger);
    EXPECT_TRUE(held<app::RenumberSelectedTrips>(renumber));

    const auto remove = asks(press(t, "Supprimer les 2 courses sélectionnées"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->request.title, "Supprimer 2 courses ?");
    EXPECT_EQ(remove->request.body, "Les courses sélectionnées seront retirées du graphique (annulable avec Ctrl+Z).");
    EXPECT_EQ(remove->request.confirm_label, "Confirmer la suppression");
    EXPECT_TRUE(remove->request.danger);
    EXPECT_TRUE(held<app::DeleteSelectedTrips>(remove));

    // The field is found by the text it holds, here the prefix "A", and "B" is then typed into it.
    // Typing may emit several messages, so the last one is examined.
    const auto typed = ViewTester::of<Message>(t.type_into("A", "B"));
    ASSERT_FALSE(typed.empty());
    const auto* field = typed.back().get_if<app::RenumberFieldChanged>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->key, "prefix");
}

// Each passage row takes its time from the first source that has one for its index. With two typed
// texts and three departures, rows 1 and 2 use the texts, row 3 uses the departure of 26400
// seconds, or 07:20, and rows 4 and 5 get 00:00.
TEST(GraphTripForm, HeaderPillAndPassageRows) {
    app::App a = panel_app();
    a.selected_trip = panel_id(1);
    a.selected_trips = {panel_id(1)};
    a.trip_form_stop_times = {"07:00", "07:10"};  // fewer texts than the route has stops
    {
        ViewTester t(graph_side_panel(a, kDark), kPanel);
        EXPECT_TRUE(shows(t, "Course A11"));
        EXPECT_TRUE(shows(t, "Gare → Campus"));
        EXPECT_TRUE(shows(t, "Journée véhicule V1"));
        EXPECT_TRUE(shows(t, "1. Arrêt 0 [V.1]"));
        EXPECT_TRUE(shows(t, "2. Arrêt 1"));  // empty platform: no suffix
        EXPECT_TRUE(shows(t, "3. Arrêt 2 [V.2]"));
        EXPECT_TRUE(shows(t, "5. ?"));  // the axis names a stop the graph lacks
        std::vector<std::string> times;
        // The form has other text fields, so the passage times are picked out by shape: five
        // characters with a colon in the third place. The order in which they are found is
        // compared as well.
        for (const auto& f : t.find_all("text_input"))
            if (f.text.size() == 5 && f.text[2] == ':') times.push_back(f.text);
        // Typed texts first, then the trip's departures, then 00:00 where it has none.
        EXPECT_EQ(times, (std::vector<std::string>{"07:00", "07:10", "07:20", "00:00", "00:00"}));

        const auto typed = ViewTester::of<Message>(t.type_into("07:10", "5"));
        ASSERT_FALSE(typed.empty());
        const auto* row = typed.back().get_if<app::TripStopTimeChanged>();
        ASSERT_TRUE(row);
        // The message counts rows from zero while the labels count from one, so the row shown as
        // "2." sends index 1.
        EXPECT_EQ(row->index, 1u);
    }
    // A trip off the route list: no route name, no passage rows.
    a.line_graph->trips[1].routeIndex = 4;
    a.selected_trip = panel_id(2);
    a.selected_trips = {panel_id(2)};
    ViewTester t(graph_side_panel(a, kDark), kPanel);
    EXPECT_TRUE(shows(t, "Course A12"));
    EXPECT_TRUE(shows(t, "—"));
    EXPECT_TRUE(shows(t, "Sans journée véhicule"));
    EXPECT_FALSE(shows(t, "1. Arrêt 0"));
}

TEST(GraphTripForm, ActionsAndTheirConfirmations) {
    app::App a = panel_app();
    a.selected_trip = panel_id(1);
    a.selected_trips = {panel_id(1)};
    // Text that is not a number makes the shift buttons of a single trip fall back to five
    // minutes, as in the batch tools; the -300 below depends on it.
    a.shift_minutes = "x";
    ViewTester t(graph_side_panel(a, kDark), kPanel);

    // Regimes by code, else by name, with their day labels.
    const auto regime = only<app::SelectTripFormRegime>(press(t, "Samedis (Samedi)"));
    ASSERT_TRUE(regime);
    EXPECT_EQ(regime->id, panel_id(71));
    // The regime with a code is labelled by it, followed by its weekdays value turned into a
    // French day range.
    EXPECT_TRUE(t.find("button", "LAV (Lun – Ven)"));

    const auto earlier = only<app::ShiftSelectedTrip>(press(t, "\u22125m"));
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->shift, -300);
    EXPECT_TRUE(only<app::SaveTripForm>(press(t, "Enregistrer la fiche course")));
    EXPECT_TRUE(only<app::DuplicateSelectedTrip>(press(t, "Dupliquer (+15 min)")));
    // The ratio buttons of one trip act at once.
    const auto ratio = only<app::ScaleSelectedRunningTimes>(press(t, "×115% HP"));
    ASSERT_TRUE(ratio);
    EXPECT_EQ(ratio->percent, 115);

    const auto limit = asks(press(t, "Limiter"));
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->request.title, "Tronquer la course A11 ?");
    EXPECT_EQ(limit->request.body,
              "Les arrêts situés en dehors de la plage sélectionnée ne seront plus desservis par cette course.");
    EXPECT_EQ(limit->request.confirm_label, "Appliquer le terminus partiel");
    EXPECT_FALSE(limit->request.danger);
    EXPECT_TRUE(held<app::ApplyPartialTerminus>(limit));

    const auto remove = asks(press(t, "Supprimer"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->request.title, "Supprimer la course A11 ?");
    EXPECT_EQ(remove->request.body, "Cette course sera retirée du graphique (annulable ensuite avec Ctrl+Z).");
    EXPECT_TRUE(remove->request.danger);
    EXPECT_TRUE(held<app::DeleteSelectedTrip>(remove));
}

// A button is disabled when the operation key of its message is found either among the writes that
// are out or among those waiting. The key comes from op() on the same message type the button
// sends, so a button and its case must agree on the type and on any record id it carries.
TEST(GraphPanelWrites, AButtonWaitsWhileItsWriteIsInFlight) {
    enum class Shown { Trip, Batch, Design };
    struct Case {
        Shown shown;
        const char* label;
        app::OpKey op;
    };
    // The scale message is built here without a percentage, yet it must hold the ×115% and ×120%
    // buttons: one ratio in flight blocks the others. Deletions and regime actions do name their
    // records, because their keys tell one record from another.
    const Case cases[] = {
        {Shown::Trip, "Enregistrer la fiche course", app::SaveTripForm{}.op()},
        {Shown::Trip, "\u22125m", app::ShiftSelectedTrip{}.op()},
        {Shown::Trip, "Dupliquer (+15 min)", app::DuplicateSelectedTrip{}.op()},
        {Shown::Trip, "×115% HP", app::ScaleSelectedRunningTimes{}.op()},
        {Shown::Trip, "Limiter", app::ApplyPartialTerminus{}.op()},
        {Shown::Trip, "Supprimer", app::DeleteSelectedTrip{{panel_id(1)}}.op()},
        {Shown::Batch, "+5m", app::ShiftSelectedTrips{}.op()},
        {Shown::Batch, "×120% HP", app::ScaleSelectedRunningTimes{}.op()},
        {Shown::Batch, "Renuméroter ces 2 courses", app::RenumberSelectedTrips{}.op()},
        {Shown::Batch, "Supprimer les 2 courses sélectionnées", app::DeleteSelectedTrips{{panel_id(1), panel_id(2)}}.op()},
        {Shown::Design, "Renuméroter dans l'ordre chronologique", app::RenumberTrips{}.op()},
        {Shown::Design, "Aperçu", app::PreviewTrips{}.op()},
        {Shown::Design, "Générer les courses", app::GenerateTrips{}.op()},
        {Shown::Design, "+ Créer le régime", app::SaveRegime{}.op()},
        {Shown::Design, "Dupliquer", app::DuplicateRegime{panel_id(70)}.op()},
        {Shown::Design, "+1 an", app::ExtendRegime{panel_id(70)}.op()},
        {Shown::Design, "Suppr.", app::DeleteRegime{panel_id(70)}.op()},
    };
    // Free, its write out, or its write waiting for the record's earlier write.
    enum class Held { No, Out, Waits };
    for (const Case& c : cases) {
        for (const Held held : {Held::No, Held::Out, Held::Waits}) {
            // A new App for each pass keeps a write recorded for one case from holding the button
            // of the next.
            app::App a = panel_app();
            // These three lines choose the panel: a trip case selects trip 1 in both fields, a
            // batch case selects trips 1 and 2, and a design case selects nothing.
            if (c.shown == Shown::Trip) a.selected_trip = panel_id(1);
            if (c.shown != Shown::Design) a.selected_trips = {panel_id(1)};
            if (c.shown == Shown::Batch) a.selected_trips.push_back(panel_id(2));
            if (held == Held::Out) a.replies.writes[c.op.text()] = 1;
            if (held == Held::Waits) {
                app::WaitingWrite w;
                w.key = c.op.text();
                // The waiting write is placed on trip 1's record in every case, regime actions
                // included, so it is the key and not the record that ties it to the button.
                w.within = app::Within{}.on_record("trip:" + panel_id(1).to_string());
                w.name = "Course « A11 »";
                a.replies.waiting.push_back(std::move(w));
            }
            // Another record's write does not hold this one's button.
            a.replies.writes[app::DeleteRegime{panel_id(71)}.op().text()] = 1;
            // Both regimes carry a "Suppr." button. The free case expects an enabled one while the
            // deletion of regime 71 is out, so the lookup has to land on regime 70, the first in
            // the list.
            a.replies.writes[app::DeleteSelectedTrip{{panel_id(9)}}.op().text()] = 1;
            ViewTester t(graph_side_panel(a, kDark), kPanel);
            const auto button = t.find("button", c.label);
            ASSERT_TRUE(button) << c.label;
            EXPECT_EQ(button->enabled, held == Held::No) << c.label << " " << static_cast<int>(held);
        }
    }
}

// The count covers the three trips of the day whatever direction the grid is filtered to. The two
// report boxes depend on data that is absent here, so neither the audit heading nor the platform
// button may appear.
TEST(GraphDesignPanel, RenumberingOfTheDay) {
    app::App a = panel_app();
    a.graph_direction = 1;  // the grid's filter does not change the count
    ViewTester t(graph_side_panel(a, kDark), kPanel);
    EXPECT_TRUE(shows(t, "RENUMÉROTER LES COURSES AFFICHÉES"));
    const auto ask = asks(press(t, "Renuméroter dans l'ordre chronologique"));
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->request.title, "Renuméroter toutes les courses affichées ?");
    EXPECT_EQ(ask->request.body,
              "Les 3 course(s) affichée(s) sur cette journée seront renumérotées dans l'ordre chronologique.");
    EXPECT_EQ(ask->request.confirm_label, "Renuméroter");
    EXPECT_FALSE(ask->request.danger);
    EXPECT_TRUE(held<app::RenumberTrips>(ask));
    // Without reports the panel ends there.
    EXPECT_FALSE(shows(t, "Audit 365 j : 0 incohérence"));
    EXPECT_FALSE(t.find("button", "Attribuer automatiquement les voies à quai"));
}

TEST(GraphDesignPanel, AuditAndTrackReports) {
    app::App a = panel_app();
    OfferAuditReportDto audit;
    audit.isClean = true;
    audit.totalDays = 365;
    audit.coveredDays = 300;
    audit.gapDays = 2;
    audit.ungroupedTrips = 4;
    audit.undutiedTrips = 5;
    // Seven issues are one more than the box lists: point 6 is drawn and point 7 is not. The track
    // conflicts further down are cut at six in the same way.
    for (int i = 1; i <= 7; ++i) {
        OfferAuditIssueDto issue;
        issue.kind = "Gap";
        issue.title = "Point " + std::to_string(i);
        audit.issues.push_back(issue);
    }
    a.put(a.offer_audit, audit);
    a.put(a.track_report, TrackReportDto{});
    {
        Drawn d(graph_side_panel(a, kDark), kPanel);
        // The heading and its colour follow isClean, not the issue list: it reads "0 incohérence"
        // here with seven issues present. The second half of the test checks the reverse, a
        // warning heading with an empty list.
        EXPECT_EQ(d.rec.text_color("Audit 365 j : 0 incohérence"), kDark.accent);
        EXPECT_EQ(d.rec.text_color("300/365 j couverts · 2 trou(s) · 4 non-voiturées · 5 non-habillées"),
                  kDark.text_muted);
        EXPECT_EQ(d.rec.text_color("• Gap : Point 6"), kDark.warning);
        EXPECT_FALSE(d.rec.text_color("• Gap : Point 7"));
        EXPECT_EQ(d.rec.text_color("Sillons & Voies : 0 conflit(s) (0 sect., 0 gares)"), kDark.accent);
        // The audit box comes first.
        EXPECT_LT(d.rec.text("Audit 365 j : 0 incohérence").bounds.y,
                  d.rec.text("Sillons & Voies : 0 conflit(s) (0 sect., 0 gares)").bounds.y);
    }
    ViewTester t(graph_side_panel(a, kDark), kPanel);
    // The platform button is offered once there is a track report, even one with zero conflicts.
    const auto assign = asks(press(t, "Attribuer automatiquement les voies à quai"));
    ASSERT_TRUE(assign);
    EXPECT_EQ(assign->request.title, "Attribuer automatiquement les voies à quai ?");
    EXPECT_EQ(assign->request.body,
              "Les numéros de voie/quai des passages en gare seront recalculés pour lever les conflits.");
    EXPECT_EQ(assign->request.confirm_label, "Attribuer les voies");
    EXPECT_FALSE(assign->request.danger);
    EXPECT_TRUE(held<app::AssignTrackPlatforms>(assign));

    a.edit(a.offer_audit)->isClean = false;
    a.edit(a.offer_audit)->issues.clear();
    // The heading takes its figures from total, sections and stations, and the lines below it come
    // from the conflict list. The two are set apart on purpose: it must read 3 while seven
    // conflicts are stored and six are drawn.
    a.edit(a.track_report)->total = 3;
    a.edit(a.track_report)->sections = 1;
    a.edit(a.track_report)->stations = 2;
    for (int i = 1; i <= 7; ++i) {
        TrackConflictDto c;
        c.message = "Conflit " + std::to_string(i);
        a.edit(a.track_report)->conflicts.push_back(c);
    }
    Drawn d(graph_side_panel(a, kDark), kPanel);
    EXPECT_EQ(d.rec.text_color("Audit 365 j : points d'attention"), kDark.warning);
    EXPECT_FALSE(d.rec.text_color("• Gap : Point 1"));
    EXPECT_EQ(d.rec.text_color("Sillons & Voies : 3 conflit(s) (1 sect., 2 gares)"), kDark.danger);
    EXPECT_EQ(d.rec.text_color("• Conflit 6"), kDark.danger);
    EXPECT_FALSE(d.rec.text_color("• Conflit 7"));
}

// A line's code of any length keeps its chip to one short line, cut with "…".
TEST(GraphFrame, ALongLineCodeKeepsItsChipShort) {
    app::App a = panel_app();
    LineDto l;
    l.id = panel_id(90);
    l.shortName = std::string(300, 'x');
    l.tripCount = 4;
    a.lines = {l};
    ViewTester t(graph_screen_view(a, kDark), {1400, 800});
    std::optional<ui::testing::Found> chip;
    // The full code cannot serve as the search text because the label is cut, so the chip is
    // recognised by its first three letters.
    for (const ui::testing::Found& b : t.find_all("button"))
        if (b.text.rfind("xxx", 0) == 0) chip = b;
    ASSERT_TRUE(chip);
    EXPECT_LE(chip->bounds.width, 220.0f);
    EXPECT_LE(chip->bounds.height, 40.0f);
}

TEST(GraphFrame, UndoControlAndPanelWidth) {
    app::App a = panel_app();
    {
        ViewTester t(graph_screen_view(a, kDark), {1400, 800});
        EXPECT_TRUE(shows(t, "Annuler (Ctrl+Z)"));
        // A disabled button would still be found by this lookup, with its enabled flag off. With
        // no history the undo text is therefore plain text, not a disabled button.
        EXPECT_FALSE(t.find("button", "Annuler (Ctrl+Z)"));
    }
    // The newest action is the last entry. The button shows the number of entries and the label of
    // that last one, so three entries ending with the A12 shift give "Annuler (3) · décalage A12
    // (-10m)".
    a.put(a.undo_history, {app::UndoShift{{panel_id(1)}, 300, "décalage A11 (+5m)"},
                      app::UndoCreated{{panel_id(4)}, "création 1 c."},
                      app::UndoShift{{panel_id(2)}, -600, "décalage A12 (-10m)"}});
    // Undo must stay available on each of the three tabs, while the side panel shows on tabs 0 and
    // 1 only.
    for (std::uint32_t tab : {0u, 1u, 2u}) {
        a.graph_tab = tab;
        ViewTester t(graph_screen_view(a, kDark), {1400, 800});
        EXPECT_TRUE(only<app::UndoGraphAction>(press(t, "Annuler (3) · décalage A12 (-10m)"))) << tab;
        // The calendar and costing tabs never show the side panel.
        EXPECT_EQ(shows(t, "Conception & Cadencement"), tab < 2) << tab;
    }
    // The stored width is held between 250 and 600: 200 is raised to 250, 420 is kept, and 700 is
    // lowered to 600.
    EXPECT_FLOAT_EQ(graph_panel_width(200), 250);
    EXPECT_FLOAT_EQ(graph_panel_width(420), 420);
    EXPECT_FLOAT_EQ(graph_panel_width(700), 600);
}

}  // namespace
}  // namespace melvora::views
