// The cadence generator's parameters and requests, the census and grid files, and the census
// and timetable imports, against the fake server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app_test_support.hpp"
#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/message/results.hpp"
#include "app/state/graph_state.hpp"
#include "app/tasks/graph_tasks.hpp"
#include "app/update/graph_edits.hpp"
#include "bem/census.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"
#include "views/graph/graph_screen.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using testing::Reply;

Uuid generator_id(int n) { return test::numbered_uuid(n, 0x40); }

/// Line 91 with an outbound route 80 and a return route 81, regimes 70 and 71.
TimeDistanceGraphDto two_way_graph() {
    TimeDistanceGraphDto g;
    g.line.id = generator_id(91);
    // The slash matters to the file tests, which expect it replaced in file names and kept in the
    // CSV text.
    g.line.shortName = "12/B";
    g.stops = {{generator_id(1), "G", "Gare"}, {generator_id(2), "U", "Campus"}};
    GraphRouteDto out, back;
    out.id = generator_id(80);
    out.name = "Gare → Campus";
    out.axisIndexes = {0, 1};
    back.id = generator_id(81);
    back.name = "Campus → Gare";
    back.direction = 1;
    // The return route runs over the same two stops in the opposite order, from index 1 to index
    // 0.
    back.axisIndexes = {1, 0};
    g.routes = {out, back};
    ServicePatternDto week, sat;
    week.id = generator_id(70);
    week.code = "LAV";
    week.weekdays = "MondayToFriday";
    sat.id = generator_id(71);
    sat.code = "SAM";
    sat.weekdays = "Saturday";
    g.patterns = std::vector<ServicePatternDto>{week, sat};
    GraphTripDto t;
    t.id = generator_id(5);
    t.code = "A1";
    // 07:00 at the first stop and 07:10 at the second, in seconds since midnight.
    t.departures = {25200, 25800};
    g.trips = {t};
    return g;
}

// Puts the graph straight into the app instead of loading it, and gives the fake server the same
// graph for the reloads that follow a write or a day change. No route or regime is picked, so
// requests use the first of each until a test selects one.
struct GeneratorHarness : Harness {
    GeneratorHarness() {
        login();
        app.enter(Scope::Network, generator_id(90));
        app.enter(Scope::GraphLine, generator_id(91));
        app.enter_screen(Screen::Graph);
        app.line_graph = two_way_graph();
        server.on("GET", "/api/networks/" + generator_id(90).to_string() + "/lines", Reply::json(200, "[]"));
        // Encoded once here: a test that edits app.line_graph later does not change what a reload
        // brings back.
        server.on("GET", "/api/lines/" + generator_id(91).to_string() + "/graph", Reply::json(200, json::encode(*app.line_graph)));
    }
    // Matches on the path without its query string, so a preview and a creation on one route are
    // both found, while target keeps the query. The result covers the requests since the harness
    // was built, oldest first, so a test has to count them or compare with an earlier size.
    std::vector<testing::RecordedRequest> at(const std::string& path) const {
        std::vector<testing::RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    std::string last_toast() const { return app.toasts.empty() ? std::string() : app.toasts.back().text; }
};

// Encoded whole, so the comparison covers field order and left-out optional fields as well as the
// values.
std::string body_of(const GeneratorRequest& r) { return json::encode(r.parameters); }

// Runs generator_request on a bare App with no server. The table checks the form texts against
// either the exact JSON body or the exact warning; the later steps check how the headway is read,
// then how the route and the regime are found.
TEST(GeneratorParameters, ChecksAndBody) {
    App a;
    a.line_graph = two_way_graph();
    const std::string regime = generator_id(70).to_string();
    // The last departure is 20:00 for each row, hence 72000. In the first row the band
    // 07:00-09:00=15@115% gives from 25200, to 32400, headway 900 and travel 115; the empty item
    // after the comma is skipped and the prefix loses its spaces. In the second, 07:45 and 06:20
    // stay in typed order, so firstDeparture is 27900 and lastDeparture 22800; the blank prefix
    // and start are left out of the body, and a step of 0 becomes 1.
    struct Case {
        const char* name;
        const char* free;
        const char* first;
        const char* interval;
        const char* slices;
        const char* prefix;
        const char* start;
        const char* step;
        std::string body;  ///< empty: a warning instead
        const char* warning;
    } cases[] = {
        {"cadenced with bands", "", "06:30", "30", "07:00-09:00=15@115%, ;", " A ", "10", "2",
         R"({"servicePatternId":")" + regime +
             R"(","firstDeparture":23400,"lastDeparture":72000,"headwaySeconds":1800,"dwellSeconds":0,)"
             R"("bands":[{"from":25200,"to":32400,"headwaySeconds":900,"travelPercent":115}],"transitionSeconds":0,)"
             R"("codePrefix":"A","codeStart":10,"codeStep":2})",
         ""},
        {"free departures win, first text and bands not read", "07:45 06:20;", "bad", "45", "07:00-09:00=x", "", "",
         "0",
         R"({"servicePatternId":")" + regime +
             R"(","firstDeparture":27900,"lastDeparture":22800,"headwaySeconds":2700,"dwellSeconds":0,)"
             R"("transitionSeconds":0,"explicitDepartures":[27900,22800],"codeStep":1})",
         ""},
        {"blank free departures: the cadenced path", " \u00a0; ", "nope", "30", "", "", "", "", "",
         "Heure de 1er départ invalide"},
        // Unreadable items are named and nothing is sent, never fewer departures or the cadence.
        {"a free departure that does not read", "07:45 7h3O;x", "bad", "30", "", "", "", "", "",
         "Valeur illisible, génération impossible : « Départs libres (non cadencés, prioritaire) » "
         "(heures HH:MM attendues, illisible : 7h3O ; x)"},
        {"free departures that all do not read", "x, y", "06:30", "30", "", "", "", "", "",
         "Valeur illisible, génération impossible : « Départs libres (non cadencés, prioritaire) » "
         "(heures HH:MM attendues, illisible : x ; y)"},
        {"a band that does not read", "", "06:30", "30", "07:00-09:00=15@115%, bad; 09:00-10:00=20@abc", "", "", "",
         "",
         "Valeur illisible, génération impossible : « Tranches horaires & HP/HC (@115%) » "
         "(tranches HH:MM-HH:MM=min[@%] attendues, illisible : bad ; 09:00-10:00=20@abc)"},
        {"a band and a number that do not read", "", "06:30", "trente", "9:00-8:00=10", "", "", "", "",
         "Valeur illisible, génération impossible : « Tranches horaires & HP/HC (@115%) » "
         "(tranches HH:MM-HH:MM=min[@%] attendues, illisible : 9:00-8:00=10), « Pas (min) » (nombre entier attendu)"},
    };
    // One App serves the whole table, so each text that the rows vary is set again here; a field
    // left out would carry over from the row before.
    for (const auto& c : cases) {
        a.generator_free_departures = c.free;
        a.generator_first_departure = c.first;
        a.generator_last_departure = "20:00";
        a.generator_interval = c.interval;
        a.generator_slices = c.slices;
        a.generator_prefix = c.prefix;
        a.generator_number_start = c.start;
        a.generator_number_step = c.step;
        const GeneratorRequest r = generator_request(a);
        EXPECT_EQ(r.warning, c.warning) << c.name;
        if (!c.body.empty()) {
            // No route has been picked, so the first listed one, 80, is used.
            EXPECT_EQ(r.route, generator_id(80)) << c.name;
            EXPECT_EQ(body_of(r), c.body) << c.name;
        }
    }
    a.generator_free_departures.clear();
    a.generator_first_departure = "06:30";
    // The last table row leaves unreadable bands and an unreadable interval in the form, so this
    // also shows that the last departure is reported ahead of both.
    a.generator_last_departure = "25h";
    EXPECT_EQ(generator_request(a).warning, "Heure de dernier départ invalide");
    // 0: the text does not read.
    for (auto [text, seconds] : {std::pair{"0", 60}, {"-5", 60}, {"1", 60}, {"45", 2700}, {"", 1800}, {"abc", 0},
                                 {"99999999999", 0}, {"2147483647", 2147483647}}) {
        // Minutes become seconds: 45 gives 2700. 0 and -5 are raised to one minute, a blank text
        // gives the default of 1800, and 2147483647 stays at the 32-bit maximum instead of
        // overflowing when multiplied by 60. abc fails the reader, and so does 99999999999, which
        // does not fit in 32 bits. Each text has its own reader, so a failure belongs to that
        // text.
        FormReader r;
        const std::int32_t read = generator_headway_seconds(r, text);
        EXPECT_EQ(r.failed(), seconds == 0) << text;
        if (seconds != 0) {
            EXPECT_EQ(read, seconds) << text;
        }
    }

    // Route and regime by id: a reload that lists them elsewhere keeps them, one that no longer
    // lists them takes the first.
    a.generator_free_departures = "07:00";
    // Free departures take precedence, so the bad bands left over from the table are not read from
    // here on.
    a.generator_interval = "30";
    a.generator_number_start = "10";
    a.generator_number_step = "2";
    // The last entries are picked because the first ones are also the fallback. The reversal below
    // moves the picks to the front, so a selection kept by position would then give the other
    // route and regime.
    a.generator_route = a.line_graph->routes.back().id;
    a.generator_pattern = a.line_graph->patterns->back().id;
    const GeneratorRequest picked = generator_request(a);
    std::reverse(a.line_graph->routes.begin(), a.line_graph->routes.end());
    std::reverse(a.line_graph->patterns->begin(), a.line_graph->patterns->end());
    const GeneratorRequest reordered = generator_request(a);
    EXPECT_EQ(reordered.route, picked.route);
    EXPECT_EQ(reordered.parameters.servicePatternId, picked.parameters.servicePatternId);
    // Neither id is in the graph, so both fall back to the first entry, which after the reversal
    // is route 81 and regime 71.
    a.generator_route = generator_id(999);
    a.generator_pattern = generator_id(998);
    const GeneratorRequest first = generator_request(a);
    EXPECT_EQ(first.route, a.line_graph->routes.front().id);
    EXPECT_EQ(first.parameters.servicePatternId, a.line_graph->patterns->front().id);

    a.line_graph->patterns->clear();
    EXPECT_EQ(generator_request(a).warning, "Aucun régime sélectionné");
    // The regimes are empty too, so the missing route is settled first: no route and no warning,
    // which GenerateTrips takes as nothing to do.
    a.line_graph->routes.clear();
    const GeneratorRequest none = generator_request(a);
    EXPECT_FALSE(none.route);
    EXPECT_TRUE(none.warning.empty());
}

// Another day's graph keeps the picked route and regime while it lists them.
TEST(Generator, PickedRouteAndRegimeSurviveADayChange) {
    GeneratorHarness h;
    // Both picks are the second entry of their list, so a fall back to the first would show.
    h.send(SelectGeneratorRoute{generator_id(81)});
    h.send(SelectGeneratorPattern{generator_id(71)});
    const Date before = h.app.selected_date;
    h.send(NextDay{});
    // Makes sure the graph on screen is the new day's; otherwise the picks could hold just because
    // nothing was loaded.
    ASSERT_NE(h.app.graph_screen->shown_day, before);
    EXPECT_EQ(generator_route_of(h.app)->id, generator_id(81));
    EXPECT_EQ(generator_pattern_of(h.app)->id, generator_id(71));
}

// The preview and the creation post the same form to the same path and differ in the query. The
// preview fills trip_preview; the creation empties it and adds an undo entry.
TEST(Generator, PreviewThenCreationWithItsUndo) {
    GeneratorHarness h;
    TripBatchResultDto made;
    made.created = 2;
    for (int n : {11, 12}) {
        GraphTripDto t;
        t.id = generator_id(n);
        t.code = "A" + std::to_string(n);
        made.trips.push_back(t);
    }
    h.server.on("POST", "/api/routes/" + generator_id(81).to_string() + "/trips", Reply::json(200, json::encode(made)));
    h.send(SelectGeneratorRoute{generator_id(81)});
    h.send(SelectGeneratorPattern{generator_id(71)});
    h.send(GeneratorFreeDeparturesChanged{"07:00, 08:00"});
    h.send(PreviewTrips{});
    auto sent = h.at("/api/routes/" + generator_id(81).to_string() + "/trips");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].target.ends_with("?preview=true"));
    EXPECT_NE(sent[0].body.find(R"("servicePatternId":")" + generator_id(71).to_string()), std::string::npos);
    EXPECT_EQ(h.app.read(h.app.trip_preview).size(), 2u);
    EXPECT_EQ(h.last_toast(), "Aperçu : 2 course(s) tracée(s) en pointillés.");

    h.send(GenerateTrips{});
    sent = h.at("/api/routes/" + generator_id(81).to_string() + "/trips");
    ASSERT_EQ(sent.size(), 2u);
    // The full target is compared, which shows that the creation carries no preview flag.
    EXPECT_EQ(sent[1].target, "/api/routes/" + generator_id(81).to_string() + "/trips");
    EXPECT_TRUE(h.app.read(h.app.trip_preview).empty());
    // The two created trips form a single undo step: 1 is the number of steps, 2 the number of
    // trips in it.
    EXPECT_EQ(views::undo_button_label(h.app.read(h.app.undo_history)), "Annuler (1) · création 2 c.");
    // Searched for among the toasts instead of read as the last one, so a toast added after it
    // does not matter.
    EXPECT_NE(std::find_if(h.app.toasts.begin(), h.app.toasts.end(),
                           [](const Toast& t) { return t.text == "2 course(s) créée(s)"; }),
              h.app.toasts.end());
}

TEST(Generator, APreviewAnsweredAfterAnotherLineWasChosenIsNotDrawn) {
    GeneratorHarness h;
    TripBatchResultDto made;
    made.created = 2;
    made.trips.resize(2);
    h.server.on("POST", "/api/routes/" + generator_id(81).to_string() + "/trips", Reply::json(200, json::encode(made)));
    h.send(SelectGeneratorRoute{1});
    h.send(SelectGeneratorPattern{1});
    h.send(GeneratorFreeDeparturesChanged{"07:00, 08:00"});
    Task late = h.app.update(PreviewTrips{});
    h.app.enter(Scope::GraphLine, generator_id(98));
    h.drive(std::move(late));
    EXPECT_TRUE(h.app.read(h.app.trip_preview).empty());
}

// "Générer les courses" on one line reloads the line list; another line's chip pressed while
// the reload is out leaves the list to land with the new count.
TEST(Generator, TheLineListReloadedAfterAGenerationLandsThroughAnotherLineChip) {
    GeneratorHarness h;
    TripBatchResultDto made;
    made.created = 2;
    made.trips.resize(2);
    h.server.on("POST", "/api/routes/" + generator_id(81).to_string() + "/trips", Reply::json(200, json::encode(made)));
    h.server.on("GET", "/api/networks/" + generator_id(90).to_string() + "/lines",
                Reply::json(200, R"([{"id":")" + generator_id(91).to_string() + R"(","shortName":"12/B","tripCount":3},)" +
                                     R"({"id":")" + generator_id(98).to_string() + R"(","shortName":"7","tripCount":5}])"));
    h.server.on("GET", "/api/lines/" + generator_id(98).to_string() + "/graph", Reply::json(200, json::encode(two_way_graph())));
    h.send(SelectGeneratorRoute{generator_id(81)});
    h.send(SelectGeneratorPattern{generator_id(71)});
    h.send(GeneratorFreeDeparturesChanged{"07:00, 08:00"});
    // Runs a task to its end and returns its messages without passing them to update, unlike
    // drive, which applies them. This opens the gap in which the other line is chosen.
    const auto held = [&](Task t) {
        h.runtime.run(std::move(t));
        std::vector<Message> out;
        for (auto& any : h.runtime.take_finished()) out.push_back(any.take<Message>());
        return out;
    };
    std::vector<Task> reloads;
    // Applying the creation's messages starts the reloads; their tasks are collected here and run
    // together on the next line.
    for (Message& m : held(h.app.update(GenerateTrips{}))) reloads.push_back(h.app.update(std::move(m)));
    std::vector<Message> reloaded = held(Task::batch(std::move(reloads)));
    h.send(SelectGraphLine{generator_id(98)});
    for (Message& m : reloaded) h.drive(h.app.update(std::move(m)));
    ASSERT_EQ(h.app.lines.size(), 2u);
    EXPECT_EQ(h.app.lines[0].tripCount, 3);
}

// Three states in which no request can be built: no routes, an empty regime list, and no regime
// list at all. The server's request count is taken at the start and compared after the third.
TEST(Generator, GuardsSendNothing) {
    GeneratorHarness h;
    const auto before = h.server.requests().size();
    // The routes are copied so that they can be put back before the regime checks; without a route
    // the missing regime would not be reported.
    const std::vector<GraphRouteDto> routes = h.app.line_graph->routes;
    h.app.line_graph->routes.clear();  // no route: nothing, not even a toast
    const auto toasts = h.app.toasts.size();
    h.send(GenerateTrips{});
    EXPECT_EQ(h.app.toasts.size(), toasts);
    h.app.line_graph->routes = routes;
    h.app.line_graph->patterns->clear();
    h.send(PreviewTrips{});
    EXPECT_EQ(h.last_toast(), "Aucun régime sélectionné");
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Warning);
    // An absent list, as opposed to the empty one above, gives the same warning.
    h.app.line_graph->patterns.reset();
    h.send(GenerateTrips{});
    EXPECT_EQ(h.last_toast(), "Aucun régime sélectionné");
    EXPECT_EQ(h.server.requests().size(), before);

    h.send(GeneratorFreeDeparturesChanged{"07:00"});
    // Free departures take precedence over the bands, so applying the profile has to clear them,
    // or the bands it writes would not be read.
    h.send(ApplyPeakProfile{});
    EXPECT_TRUE(h.app.generator_free_departures.empty());
    EXPECT_EQ(h.app.generator_slices, "07:00-09:00=15@115%, 09:00-16:30=30@100%, 16:30-19:30=15@120%");
    EXPECT_EQ(h.last_toast(), "Profil HP/HC appliqué (HP Matin +15 %, HC 100 %, HP Soir +20 %).");
}

// Binary mode keeps the byte order mark and the CRLF line ends as written. A file that cannot be
// opened gives an empty string, so the comparisons fail instead of throwing.
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each export writes a file and hands its path over for opening; h.opened records those paths, so
// its size also tells how many files were opened.
TEST(GraphFiles, CensusGridAndCostingWrittenAndOpened) {
    GeneratorHarness h;
    h.send(ExportCensusCsv{});
    ASSERT_EQ(h.opened.size(), 1u);
    // The line's name holds a slash: the file name is made safe before the write.
    EXPECT_TRUE(h.opened[0].ends_with("recensement-bem-12_B.csv")) << h.opened[0];
    EXPECT_EQ(read(h.opened[0]), bem::export_trips_csv(*h.app.line_graph));
    h.send(ExportTimetableGridCsv{});
    ASSERT_EQ(h.opened.size(), 2u);
    EXPECT_TRUE(h.opened[1].ends_with("fiche-horaire-12_B.csv"));
    EXPECT_TRUE(read(h.opened[1]).starts_with("\xEF\xBB\xBFLigne 12/B - ALLER;A1\r\n"));

    // Sets the year that the costing's file name and title show; the month stays as it was.
    h.app.enter_month(2027, h.app.period_month);
    NetworkSummaryDto south;
    south.id = generator_id(90);
    south.name = "Réseau Sud";
    h.app.networks = {south};
    // A decimal comma is read: 12,5 a day becomes 12,50 in the file and 3750,00 for the year, that
    // is 300 days.
    h.send(CostingFieldChanged{"tolls_day", "12,5"});
    // A key that names no hypothesis is ignored and leaves the text set before it untouched.
    h.send(CostingFieldChanged{"other", "9"});
    EXPECT_EQ(h.app.costing_tolls_day, "12,5");
    h.send(ExportCostingCsv{});
    ASSERT_EQ(h.opened.size(), 3u);
    EXPECT_TRUE(h.opened[2].ends_with("chiffrage-aom-2027.csv"));
    const std::string costing = read(h.opened[2]);
    // The literal is split after the byte order mark because C is a hexadecimal digit and would be
    // read as part of the last escape. The grid's literal above needs no split, as L is not one.
    EXPECT_TRUE(costing.starts_with("\xEF\xBB\xBF" "CHIFFRAGE ANNUEL AOM - Réseau Sud (2027)\r\n"));
    EXPECT_NE(costing.find("Peages & divers;12,50 EUR/j;3750,00\r\n"), std::string::npos);
    // Network 99 is not in app.networks, so the title falls back to Reseau while the year stays.
    h.app.enter(Scope::Network, generator_id(99));
    h.send(ExportCostingCsv{});
    EXPECT_TRUE(read(h.opened.back()).starts_with("\xEF\xBB\xBF" "CHIFFRAGE ANNUEL AOM - Reseau (2027)\r\n"));
}

// A hypothesis that does not read (non-finite included) writes no file; a blank one is its default.
TEST(GraphFiles, CostingExportWarnsOnAnUnreadableHypothesisAndTakesTheDefaultForABlankOne) {
    struct Case {
        const char* key;
        // A member pointer lets one loop check the App field behind each key.
        std::string App::*text;
        const char* unreadable;
        const char* label;
        const char* default_line;  ///< the CSV line written with the text blank
    };
    // The texts fail in different ways: a unit, a second dot, a space between digits, a doubled
    // sign. nan, inf and -Infinity are spellings that standard number parsers accept as values, so
    // they need a refusal of their own.
    const Case cases[] = {
        {"comm_km", &App::costing_comm_km, "1,45 €", "€/km commercial", "Kilometres commerciaux;1,45 EUR/km;"},
        {"comm_km", &App::costing_comm_km, "nan", "€/km commercial", "Kilometres commerciaux;1,45 EUR/km;"},
        {"hlp_km", &App::costing_hlp_km, "1.15.", "€/km HLP", "Kilometres HLP;1,15 EUR/km;"},
        {"hlp_km", &App::costing_hlp_km, "inf", "€/km HLP", "Kilometres HLP;1,15 EUR/km;"},
        {"driver_h", &App::costing_driver_h, "34 h", "€/h conducteur", "Heures conducteurs;34,00 EUR/h;"},
        {"veh_year", &App::costing_veh_year, "24 000", "Fixe €/véh./an", "Couts fixes vehicules;24000 EUR/veh./an;"},
        {"veh_year", &App::costing_veh_year, "-Infinity", "Fixe €/véh./an", "Couts fixes vehicules;24000 EUR/veh./an;"},
        {"tolls_day", &App::costing_tolls_day, "++3", "Péages & divers €/j", "Peages & divers;0,00 EUR/j;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new harness per row, so the other hypotheses keep their defaults and opened starts
        // empty.
        GeneratorHarness h;
        h.send(CostingFieldChanged{c.key, c.unreadable});
        h.send(ExportCostingCsv{});
        EXPECT_TRUE(h.opened.empty());
        ASSERT_FALSE(h.app.toasts.empty());
        EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Warning);
        EXPECT_EQ(h.last_toast(),
                  std::string("Valeur illisible, chiffrage non exporté : « ") + c.label + " » (nombre attendu)");
        // The refused text stays in the form as it was typed.
        EXPECT_EQ(h.app.*c.text, c.unreadable);

        // A space and a no-break space count as blank, so the export goes through with the
        // default, for instance 1,45 EUR/km for comm_km.
        h.send(CostingFieldChanged{c.key, " \u00a0"});
        h.send(ExportCostingCsv{});
        ASSERT_EQ(h.opened.size(), 1u);
        EXPECT_NE(read(h.opened[0]).find(c.default_line), std::string::npos) << read(h.opened[0]);
    }
}

/// A dialog that answers with a path, or a cancel when it is empty.
OpenFileDialog answering(std::filesystem::path path) {
    // The path is captured by value because the task calls the dialog after this function has
    // returned.
    return [path](const std::string&, const std::vector<platform::FileFilter>&) {
        if (path.empty()) return platform::DialogOutcome{platform::DialogOutcome::Kind::Cancelled, {}, {}};
        return platform::DialogOutcome{platform::DialogOutcome::Kind::Chosen, path, {}};
    };
}

/// The census import started as its arm starts it, under its key.
Task census_import(Harness& h, CensusRoutes routes, OpenFileDialog open) {
    return h.app.start_write(task_import_census(h.app.api, routes, std::move(open)), ImportCensusCsv{}.op());
}

/// The timetable grid import started under its key.
Task grid_import(Harness& h, const Uuid& network, std::string line, Date day, OpenFileDialog open) {
    return h.app.start_write(task_import_timetable_grid(h.app.api, network, std::move(line), day, std::move(open)),
                             ImportTimetableCsv{}.op());
}

// A file in the temporary directory that exists as long as the object, which must therefore
// outlive the task that reads it. The running test's name is part of the file name, so tests do
// not share files; within one test the names must differ. It can be built only inside a running
// test, as current_test_info() is null elsewhere.
struct TempFile {
    std::filesystem::path path;
    explicit TempFile(const std::string& name, const std::string& content) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() / (std::string("melvora-") + test->name() + name);
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before an import reads it. Binary mode keeps the bytes and line ends as given.
        std::ofstream(path, std::ios::binary) << content;
    }
    ~TempFile() { std::filesystem::remove(path); }
};

TEST(CensusImport, OneGenerationPerDirection) {
    GeneratorHarness h;
    TripBatchResultDto three;
    three.created = 3;
    TripBatchResultDto one;
    one.created = 1;
    h.server.on("POST", "/api/routes/" + generator_id(80).to_string() + "/trips", Reply::json(200, json::encode(three)));
    h.server.on("POST", "/api/routes/" + generator_id(81).to_string() + "/trips", Reply::json(200, json::encode(one)));
    // The rows are out of order and mix the directions. Outbound 07:15, 06:00 and 06:30 are sent
    // sorted as 21600, 23400 and 26100, the return 06:40 as 24000.
    TempFile file("-census.csv", "Course;H.DEB;Sens\nA1;07:15;Aller\nR1;06:40;Retour\nA2;06:00;Aller\nA3;06:30;Aller\n");
    // The braces give the regime, the outbound route and the return route, in that order.
    h.drive(census_import(h, {generator_id(70), generator_id(80), generator_id(81)}, answering(file.path)));
    const auto out = h.at("/api/routes/" + generator_id(80).to_string() + "/trips");
    const auto back = h.at("/api/routes/" + generator_id(81).to_string() + "/trips");
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(back.size(), 1u);
    const std::string regime = generator_id(70).to_string();
    // The first and last departures are the ends of the sorted list. Codes start at 10 for
    // outbound and 11 for return, both with a step of 2, so outbound numbers stay even and return
    // ones odd.
    EXPECT_EQ(out[0].body, R"({"servicePatternId":")" + regime +
                               R"(","firstDeparture":21600,"lastDeparture":26100,"headwaySeconds":1800,"dwellSeconds":0,)"
                               R"("transitionSeconds":0,"explicitDepartures":[21600,23400,26100],"codePrefix":"A",)"
                               R"("codeStart":10,"codeStep":2})");
    EXPECT_EQ(back[0].body, R"({"servicePatternId":")" + regime +
                                R"(","firstDeparture":24000,"lastDeparture":24000,"headwaySeconds":1800,"dwellSeconds":0,)"
                                R"("transitionSeconds":0,"explicitDepartures":[24000],"codePrefix":"R","codeStart":11,)"
                                R"("codeStep":2})");
    EXPECT_EQ(h.last_toast(), "4 course(s) BEM importée(s) avec succès");
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Success);

    // A direction the server created nothing in is told as a warning after the success.
    TripBatchResultDto none;
    h.server.on("POST", "/api/routes/" + generator_id(81).to_string() + "/trips", Reply::json(200, json::encode(none)));
    h.drive(census_import(h, {generator_id(70), generator_id(80), generator_id(81)}, answering(file.path)));
    // The total comes from the server's replies, 3 + 0, although the file still holds a return
    // departure.
    EXPECT_EQ(h.app.toasts[h.app.toasts.size() - 2].text, "3 course(s) BEM importée(s) avec succès");
    EXPECT_EQ(h.app.toasts.back().text, "Aucune course retour créée par le serveur.");
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Warning);
}

TEST(CensusImport, ReportsWhatWasNotCreated) {
    GeneratorHarness h;
    TripBatchResultDto none;
    h.server.on("POST", "/api/routes/" + generator_id(80).to_string() + "/trips", Reply::json(200, json::encode(none)));
    // There is no direction column, so the letter of the code decides: A1 is outbound, R2 is a
    // return.
    TempFile file(".csv", "Course;Heure\nA1;07:00\nR2;08:00\n");
    // No return route: the return departure is counted, not sent; nothing created is no success.
    h.drive(census_import(h, {generator_id(70), generator_id(80), std::nullopt}, answering(file.path)));
    std::vector<std::string> texts;
    for (const auto& t : h.app.toasts) texts.push_back(t.text);
    // The reply for the outbound route has created at 0, so the import ends without an error and
    // still must not claim success.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Aucune course BEM importée depuis ce fichier."), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "1 départ(s) retour non importé(s) : la ligne n'a pas d'itinéraire retour."),
              texts.end());
    for (const auto& t : h.app.toasts) EXPECT_EQ(t.text.find("avec succès"), std::string::npos) << t.text;
    EXPECT_TRUE(h.at("/api/routes/" + generator_id(81).to_string() + "/trips").empty());

    // A refusal of the return request after the outbound one: both are told.
    TripBatchResultDto two;
    two.created = 2;
    h.server.on("POST", "/api/routes/" + generator_id(80).to_string() + "/trips", Reply::json(200, json::encode(two)));
    // The outbound request goes first and has created 2 trips by the time the return one is
    // refused, so the count of what already exists follows the error toast.
    h.server.on("POST", "/api/routes/" + generator_id(81).to_string() + "/trips", Reply::json(422, R"({"detail":"Régime clos"})"));
    h.drive(census_import(h, {generator_id(70), generator_id(80), generator_id(81)}, answering(file.path)));
    EXPECT_EQ(h.app.toasts.back().text, "2 course(s) BEM déjà créée(s) avant l'erreur (2 aller, 0 retour).");
    // Toasts of the first import are still in the list, so these checks count from its end.
    EXPECT_EQ(h.app.toasts[h.app.toasts.size() - 2].kind, ToastKind::Error);
}

// Goes through a cancelled dialog, an unclosed quote, a file without a time, a missing file, one
// that is too large and one that is not UTF-8. The imports among them must send nothing, which the
// request count taken here confirms.
TEST(CensusImport, FilesThatCannotBeUsed) {
    GeneratorHarness h;
    const auto before = h.server.requests().size();
    const auto toasts = h.app.toasts.size();
    h.drive(census_import(h, {generator_id(70), generator_id(80), generator_id(81)}, answering({})));
    EXPECT_EQ(h.app.toasts.size(), toasts);  // cancelled: nothing said

    TempFile open_quote("-quote.csv", "Course;Heure\nA1;07:00\nA2;\"07:30\nA3;08:00\n");
    h.drive(census_import(h, {generator_id(70), generator_id(80), generator_id(81)}, answering(open_quote.path)));
    EXPECT_EQ(h.last_toast(), "Ligne 3 : un guillemet ouvert n'est jamais refermé, le fichier n'a pas été importé.");
    EXPECT_EQ(h.server.requests().size(), before);

    TempFile empty("-empty.csv", "Course;Heure\nA1;plus tard\n");
    h.drive(census_import(h, {generator_id(70), generator_id(80), generator_id(81)}, answering(empty.path)));
    EXPECT_EQ(h.last_toast(), "Aucune heure de départ reconnue dans ce fichier CSV.");

    h.drive(census_import(h, {generator_id(70), generator_id(80), generator_id(81)}, answering("/nonexistent/bem.csv")));
    // The message shows the file name without its directory. The reason after the colon is left
    // out of the comparison.
    EXPECT_TRUE(h.last_toast().starts_with("Impossible de lire le fichier « bem.csv » : ")) << h.last_toast();
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);

    TempFile big("-big.csv", "");
    // Makes the file one byte larger than the limit without writing that much content from the
    // test.
    std::filesystem::resize_file(big.path, kImportFileLimit + 1);
    const auto read_big = read_import_file(big.path);
    ASSERT_FALSE(read_big);
    EXPECT_NE(read_big.error().message.find("dépasse 64 Mio"), std::string::npos);
    EXPECT_EQ(h.server.requests().size(), before);

    // E9 is é in Latin-1 but is not valid UTF-8 before a semicolon. It is read as the replacement
    // character U+FFFD (EF BF BD), and the rest of the row is kept.
    TempFile latin("-latin.csv", "Course;Heure\nA\xE9;07:00\n");
    EXPECT_EQ(*read_import_file(latin.path), "Course;Heure\nA\xEF\xBF\xBD;07:00\n");
}

// The line name given to the import, L1, goes into the body, while the toast takes the line and
// the trip count from the reply.
TEST(TimetableImport, BodyAndSummary) {
    GeneratorHarness h;
    h.server.on("POST", "/api/networks/" + generator_id(90).to_string() + "/import/timetable",
                Reply::json(200, R"({"line":"12","trips":14})"));
    // The byte order mark at the start is passed on unchanged inside the csv field.
    TempFile grid("-grid.csv", "\xEF\xBB\xBFGare;07:00\n");
    // The day passed becomes validFrom, and validTo is here the last day of the same year,
    // 2028-12-31.
    h.drive(grid_import(h, generator_id(90), "L1", Date{2028, 1, 1}, answering(grid.path)));
    const auto sent = h.at("/api/networks/" + generator_id(90).to_string() + "/import/timetable");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body,
              "{\"lineShortName\":\"L1\",\"lineName\":null,\"mode\":\"Bus\",\"serviceName\":\"Semaine\","
              "\"weekdays\":\"MondayToFriday\",\"validFrom\":\"2028-01-01\",\"validTo\":\"2028-12-31\","
              "\"csv\":\"\xEF\xBB\xBFGare;07:00\\n\",\"excludeFrenchHolidays\":true}");
    EXPECT_EQ(h.last_toast(), "14 courses importées sur la ligne 12");
    // Cancelled tasks: no toast and no request, not even a reload.
    const auto toasts = h.app.toasts.size();
    const auto requests = h.server.requests().size();
    h.drive(grid_import(h, generator_id(90), "L1", Date{2028, 1, 1}, answering({})));
    // TaskDone carries the text of the toast, and an empty one marks a cancelled task.
    h.send(TaskDone{std::string()});
    EXPECT_EQ(h.app.toasts.size(), toasts);
    EXPECT_EQ(h.server.requests().size(), requests);
    h.send(TaskDone{std::string("Régime supprimé")});
    EXPECT_EQ(h.last_toast(), "Régime supprimé");
    EXPECT_GT(h.server.requests().size(), requests);  // a done task reloads the screen
}

// An imported timetable reads the graph again with the lines (their trips, the chips' counts),
// not only the network list.
TEST(TimetableImport, ReadsTheLinesAndTheGraphAgain) {
    GeneratorHarness h;
    h.server.on("POST", "/api/networks/" + generator_id(90).to_string() + "/import/timetable",
                Reply::json(200, R"({"line":"12","trips":14})"));
    TempFile grid("-grid.csv", "Gare;07:00\n");
    // Counted before the import, since at() returns earlier requests as well; a larger count
    // afterwards means a new read.
    const std::size_t lines = h.at("/api/networks/" + generator_id(90).to_string() + "/lines").size();
    const std::size_t graphs = h.at("/api/lines/" + generator_id(91).to_string() + "/graph").size();
    h.drive(grid_import(h, generator_id(90), "L1", Date{2028, 1, 1}, answering(grid.path)));
    EXPECT_EQ(h.last_toast(), "14 courses importées sur la ligne 12");
    EXPECT_GT(h.at("/api/networks/" + generator_id(90).to_string() + "/lines").size(), lines);
    EXPECT_GT(h.at("/api/lines/" + generator_id(91).to_string() + "/graph").size(), graphs);
    EXPECT_FALSE(h.at("/api/networks").empty());
}

}  // namespace
}  // namespace melvora::app
