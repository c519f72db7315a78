// The census table reader and the census and timetable grid writers.

#include <gtest/gtest.h>

#include <random>

#include "bem/census.hpp"
#include "text/format.hpp"

namespace melvora::bem {
namespace {

using Dir = CensusDirection;

// Builds a recognisable id whose last byte is n, so id(70) ends in 0x46. The 0x40 in byte 6 sets
// the version digit of a UUID to 4. The cast keeps the low eight bits, so two numbers 256 apart
// would collide.
Uuid id(int n) {
    Uuid u{};
    u.bytes[6] = 0x40;
    u.bytes[15] = static_cast<std::uint8_t>(n);
    return u;
}

// For texts that must be accepted. A refusal records a failure with the reader's message and
// yields an empty list, so the caller's comparison still runs. The message is only streamed on
// failure, which keeps error() from being read on a success. Tests of refusals call
// parse_census_table themselves.
std::vector<CensusTripRow> rows(std::string_view text) {
    auto r = parse_census_table(text);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : std::vector<CensusTripRow>{};
}

// Times come out as seconds after midnight: 7h10 is 7 × 3600 + 10 × 60 = 25800, and 8.05 reads as
// 08:05, 29100. With a Sens column the cell decides, so A1 marked Retour is a return. Without one
// the code's first letter does: R104 is a return, a3 is outbound, and 104 or X1 has no direction.
TEST(CensusReader, HeadersSeparatorsAndFallbacks) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<CensusTripRow> rows;
    } cases[] = {
        {"header in any case, quoted", " \"N°\" ;Départ ; SENS\nA1;07:05;Retour\nB2;7h10;\n",
         {{"A1", Dir::Return, 25500}, {"B2", Dir::Outbound, 25800}}},
        {"comma file", "Mission,Horaire\nR104,06:00\na3,06:30\n104,07:00\n",
         {{"R104", Dir::Return, 21600}, {"a3", Dir::Outbound, 23400}, {"104", std::nullopt, 25200}}},
        {"tab file", "Course\tHeure\nX1\t8.05\n", {{"X1", std::nullopt, 29100}}},
        {"exact header words only", "Code;Heure de passage\nC1;09:00\n", {{"C1", std::nullopt, 32400}}},
        {"no header: codes are the times", "A12;07:05\nxx;08:00\n",
         {{"07:05", std::nullopt, 25500}, {"08:00", std::nullopt, 28800}}},
        {"headerless first line is data", "07:05;A12\n", {{"07:05", std::nullopt, 25500}}},
        {"blank lines, BOMs, dropped rows", "\uFEFF\uFEFF\uFEFFCourse;H.DEB;Sens\r\n\r\n  \nA1;nope;1\nA2;x;y\n"
                                             "R3;08:00;R\r\n",
         {{"R3", Dir::Return, 28800}}},
        {"sorted by departure, file order on ties", "Course;Heure\nB;08:00\nA;07:00\nC;08:00\n",
         {{"A", Dir::Outbound, 25200}, {"B", std::nullopt, 28800}, {"C", std::nullopt, 28800}}},
        {"unreadable time cell, another cell reads", "Course;Heure;Fin\nK1;??;10:00\n", {{"K1", std::nullopt, 36000}}},
        {"empty code cell gives the time", "Course;Heure\n;06:15\n", {{"06:15", std::nullopt, 22500}}},
    };
    for (const auto& c : cases) EXPECT_EQ(rows(c.text), c.rows) << c.name;
    // Empty and blank texts are accepted as files without trips; rows() would record a failure if
    // the reader refused them.
    EXPECT_TRUE(rows("").empty());
    EXPECT_TRUE(rows("\n \n").empty());
}

// The code X implies no direction by itself, so the results here can come from the Sens cell
// alone.
TEST(CensusReader, DirectionCells) {
    // The cell is matched without regard to case, and words after Retour do not matter.
    for (const char* ret : {"RETOUR", "Retour vers gare", "R", "1", "r"})
        EXPECT_EQ(rows(std::string("Course;Heure;Sens\nX;07:00;") + ret)[0].direction, Dir::Return) << ret;
    // An empty cell under a Sens header means outbound, whereas a file with no such column leaves
    // the direction of a code like X unset.
    for (const char* out : {"Aller", "A", "2", ""})
        EXPECT_EQ(rows(std::string("Course;Heure;Sens\nX;07:00;") + out)[0].direction, Dir::Outbound) << out;
}

TEST(CensusReader, QuotedCellsAsTheWriterQuotesThem) {
    // A quoted cell keeps its separator, its doubled quotes and its line break.
    const auto r = rows("Course;H.DEB\n\"a;b\"\"c\";07:00\n\"x\r\ny\";08:00\n\"z\"w;09:00\n");
    // A fatal check, since the lines below index the list.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].code, "a;b\"c");
    EXPECT_EQ(r[1].code, "x\r\ny");
    // Text after the closing quote joins the cell: "z"w gives zw.
    EXPECT_EQ(r[2].code, "zw");
}

// A quote that opens a cell before the header's last and closes only at the end of a later line
// does not make those lines one cell: one trip a line, each cell losing its outer quotes. In the
// last column (the writer's notes) a quoted cell still holds its line breaks.
TEST(CensusReader, AQuoteClosingAtTheEndOfALaterLineLeavesTheLinesApart) {
    // Runs the same table with both line ends, since the closing quote has to be recognised in
    // front of CR LF as well as LF.
    for (const char* end : {"\n", "\r\n"}) {
        const std::string e = end;
        // The quote before 07:00 closes at the end of A2's line, and the one before A3 at the end
        // of A4's. Neither opens in the last column, so the four lines stay four trips. The quote
        // before Retour does open there, and its cell runs over two lines.
        const auto r = rows("Course;H.DEB;Sens" + e + "A1;\"07:00;Aller" + e + "A2;07:30;Aller\"" + e + "\"A3;08:00;R" +
                            e + "A4;08:30;Aller\"" + e + "R5;09:00;\"Retour" + e + "vers gare\"" + e);
        // Six lines follow the header but only five trips result, because "vers gare" belongs to
        // R5's last cell.
        ASSERT_EQ(r.size(), 5u) << "line end " << (e == "\n" ? "LF" : "CRLF");
        EXPECT_EQ(r[0], (CensusTripRow{"A1", Dir::Outbound, 25200}));
        EXPECT_EQ(r[1], (CensusTripRow{"A2", Dir::Outbound, 27000}));
        EXPECT_EQ(r[2], (CensusTripRow{"A3", Dir::Return, 28800}));
        EXPECT_EQ(r[3], (CensusTripRow{"A4", Dir::Outbound, 30600}));
        EXPECT_EQ(r[4], (CensusTripRow{"R5", Dir::Return, 32400}));
    }
}

// A quoted cell of the last column that would hold lines reading as trips of their own (a stray
// quote closing at the end of a later line) would lose those trips: the file is refused, naming
// the lines where the cell opens and closes.
TEST(CensusReader, AQuoteJoiningLinesThatAreTripsRefusesTheFile) {
    struct Case {
        const char* name;
        const char* text;
        int opens, closes;
    } cases[] = {
        {"last column, closing at the end of a later line",
         "Course;H.DEB;Sens\nA1;07:00;\"Aller\nA2;07:30;Aller\nA3;08:00;Aller\"\nA4;09:00;Aller\n", 2, 4},
        {"the same with CR LF and blank lines",
         "Course;H.DEB;Sens\r\n\r\nA1;07:00;\"Aller\r\n\r\nA2;07:30;Aller\"\r\n", 3, 5},
        {"one line reads as a trip among the lines of a note",
         "Course;H.DEB;Sens\nA1;07:00;\"Départ avancé\nvoir\nA2;07:30;Aller\nfin\"\n", 2, 5},
        {"after a quoted cell of several lines in an earlier column",
         "Course;H.DEB;Sens;Note\nA1;07:00;\"Al\nler\";\"x\nA2;07:30;Aller\"\n", 3, 4},
        {"beyond the header's last cell", "Course;H.DEB\nA1;07:00;x;\"y\nA2;07:30\"\n", 2, 3},
    };
    for (const auto& c : cases) {
        const auto r = parse_census_table(c.text);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), "Ligne " + std::to_string(c.opens) + " : un guillemet ouvert n'est refermé qu'à la ligne " +
                                 std::to_string(c.closes) +
                                 " et les courses entre les deux seraient perdues, le fichier n'a pas été importé.")
            << c.name;
    }
    // A note whose lines read as no trip stays one cell of its trip.
    const auto note = rows("Course;H.DEB;Sens\nA1;07:00;\"Aller\nvoir consigne 12\nquai B\"\nA2;07:30;Aller\n");
    // "voir consigne 12" and "quai B" hold no readable time, so no trip would be lost by joining
    // them to A1.
    ASSERT_EQ(note.size(), 2u);
    EXPECT_EQ(note[1], (CensusTripRow{"A2", Dir::Outbound, 27000}));
}

TEST(CensusReader, AQuoteLeftOpenIsAnErrorNamingItsLine) {
    struct Case {
        const char* name;
        const char* text;
        int line;
    } cases[] = {
        {"never closes", "Course;H.DEB\nA1;07:00\n\"open;09:00\nA3;10:00\n", 3},
        {"closes lines later inside a cell", "Course;H.DEB;Sens\r\nA1;\"07:00;Aller\r\nA2;07:30;Aller\r\nA3;08:00;\"R\"\r\n", 2},
        {"after blank lines and a BOM", "\xEF\xBB\xBF" "Course;H.DEB\n\n\nA1;07:00;\"x\n", 4},
    };
    for (const auto& c : cases) {
        const auto r = parse_census_table(c.text);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), "Ligne " + std::to_string(c.line) +
                                 " : un guillemet ouvert n'est jamais refermé, le fichier n'a pas été importé.")
            << c.name;
    }
}

// The graph shared by the writer tests. Its trips are listed out of order and include a route
// index with no route, a trip shorter than its route and a route that passes one stop twice, so
// changing a value here changes the expected texts of both writers.
TimeDistanceGraphDto small_graph() {
    TimeDistanceGraphDto g;
    g.line.shortName = "12";
    g.stops = {{id(1), "G", "Gare"}, {id(2), "C", "Centre"}, {id(3), "U", "Campus"}};
    GraphRouteDto out, back;
    out.name = "Gare → Campus";
    // Positions in g.stops, in the order the route serves them.
    out.axisIndexes = {0, 1, 2};
    back.name = "Campus → Gare";
    back.direction = 1;
    // Centre is served twice and comes last. The census therefore gives Centre as R2's
    // destination, while the grid keeps one Centre row with the first passage, 07:40, and drops
    // the 08:00 one.
    back.axisIndexes = {2, 1, 0, 1};
    g.routes = {out, back};
    ServicePatternDto p;
    p.id = id(70);
    p.code = "SA";
    p.weekdays = "Saturday, Sunday";
    g.patterns = std::vector<ServicePatternDto>{p};
    auto trip = [](std::string code, std::uint64_t route, std::vector<std::int32_t> dep) {
        GraphTripDto t;
        t.code = std::move(code);
        t.routeIndex = route;
        t.departures = std::move(dep);
        return t;
    };
    g.trips.push_back(trip("R2", 1, {27000, 27600, 28200, 28800}));
    // Two times on a route of three stops: the grid shows a dash at Campus, but the census still
    // names Campus as the destination because it takes the route's last stop.
    g.trips.push_back(trip("A3", 0, {26000, 26400}));
    g.trips.push_back(trip("A1", 0, {25200, 27000}));
    // There is no route 7. The trip is still written, as outbound, with blank route, origin and
    // destination in the census and dashes in the grid.
    g.trips.push_back(trip("X9", 7, {25200}));
    g.trips[1].headsign = "Campus; bât. \"B\"";
    g.trips[1].isDuplicate = true;
    g.trips[1].servicePatternId = id(70);
    g.trips[1].vehicleBlockCode = "V1";
    // The last arrival, when present, sets the end of the trip: 26489 is 07:21:29, shown as 07:21,
    // where the last departure would give 07:20. The run is 489 seconds, 8.15 minutes, written as
    // 8.
    g.trips[1].arrivals = {26000, 26489};
    return g;
}

// Rows go by direction, then by first departure. A1 and X9 both start at 07:00 and keep the order
// they have in the graph.
TEST(CensusWriter, HeaderOrderAndCells) {
    const std::string csv = export_trips_csv(small_graph());
    const std::string header =
        "\xEF\xBB\xBFLigne;Sens;Parcours;Course;H.DEB;H.FIN;Duree (min);Origine;Destination;Voiture;Regime;"
        "Jours (L M C J V S D);Girouette;Doublage;Consignes\r\n";
    EXPECT_EQ(csv, header +
                       "12;Aller;Gare → Campus;A1;07:00;07:30;30;Gare;Campus;;;;;Non;\r\n"
                       "12;Aller;;X9;07:00;07:00;0;;;;;;;Non;\r\n"
                       "12;Aller;Gare → Campus;A3;07:13;07:21;8;Gare;Campus;V1;SA;S D;\"Campus; bât. \"\"B\"\"\";Oui;\r\n"
                       "12;Retour;Campus → Gare;R2;07:30;08:00;30;Campus;Centre;;;;;Non;\r\n");
    // A graph without trips still yields the BOM and the header line.
    EXPECT_EQ(export_trips_csv(TimeDistanceGraphDto{}), header);
}

// Durations go to the nearest minute: 89 seconds gives 1, and 90, exactly a minute and a half,
// gives 2. An end before the start gives 0, not a negative number.
TEST(CensusWriter, DurationRounding) {
    for (auto [run, minutes] : {std::pair{89, "1"}, {29, "0"}, {90, "2"}, {-600, "0"}}) {
        TimeDistanceGraphDto g;
        GraphTripDto t;
        t.code = "T";
        t.departures = {36000, 36000 + run};
        g.trips = {t};
        const std::string csv = export_trips_csv(g);
        // The leading separator ties the match to the whole cell, so an expected 1 cannot be found
        // inside 11.
        EXPECT_NE(csv.find(std::string(";") + minutes + ";;;;;;;Non;"), std::string::npos) << run;
    }
}

// Overlapping names are merged, so Monday with MondayToFriday gives L once. Blanks around a name
// are ignored but case is not: "saturday" matches no day and gives the same text as an empty set.
TEST(DaySetLetters, Texts) {
    EXPECT_EQ(day_set_letters("Saturday, Sunday"), "S D");
    EXPECT_EQ(day_set_letters("Monday, MondayToFriday"), "L M C J V");
    EXPECT_EQ(day_set_letters(" All "), "L M C J V S D");
    EXPECT_EQ(day_set_letters("saturday"), "Dates spéc.");
    EXPECT_EQ(day_set_letters(""), "Dates spéc.");
    EXPECT_EQ(day_set_letters("None"), "Dates spéc.");
}

// Trips are columns ordered by first departure and stops are rows in the direction of travel, so
// the return block starts at Campus. A blank line closes each block.
TEST(GridWriter, OneBlockPerDirection) {
    const std::string csv = export_timetable_grid_csv(small_graph());
    EXPECT_EQ(csv,
              "\xEF\xBB\xBF"
              "Ligne 12 - ALLER;A1;X9;A3\r\n"
              "Gare;07:00;-;07:13\r\n"
              "Centre;07:30;-;07:20\r\n"
              "Campus;-;-;-\r\n"
              "\r\n"
              "Ligne 12 - RETOUR;R2\r\n"
              "Campus;07:30\r\n"
              "Centre;07:40\r\n"
              "Gare;07:50\r\n"
              "\r\n");
    // Unlike the census, the grid has no fixed header, so an empty graph leaves just the BOM.
    EXPECT_EQ(export_timetable_grid_csv(TimeDistanceGraphDto{}), "\xEF\xBB\xBF");
    TimeDistanceGraphDto quoted;
    quoted.line.shortName = "1;2";
    quoted.trips.push_back(small_graph().trips[2]);
    // Skips the three BOM bytes and compares the next 22. The quotes go around the line name
    // alone, inside the heading cell, not around the whole cell. This graph has no routes, so the
    // trip falls in the outbound block.
    EXPECT_EQ(export_timetable_grid_csv(quoted).substr(3, 22), "Ligne \"1;2\" - ALLER;A1");
}

// Every census file the writer makes reads back to its trips: code, direction and start.
TEST(CensusRoundTrip, WrittenFilesReadBack) {
    // A fixed seed, so that a failing round can be run again.
    std::mt19937 rng(20261216);
    const std::vector<std::string> pieces{"A", "R", "b", "7", " ", ";", "\"", "\n", "\r\n", "é", "€", ",", "\t", "x"};
    // max_len counts pieces, not bytes: a piece may be a two-byte CR LF or a three-byte euro sign.
    // Separators, quotes and line breaks are drawn often, to exercise the quoting.
    auto text = [&](std::size_t max_len) {
        std::string s;
        for (std::size_t n = rng() % (max_len + 1); n > 0; --n) s += pieces[rng() % pieces.size()];
        return s;
    };
    for (int round = 0; round < 300; ++round) {
        TimeDistanceGraphDto g;
        g.line.shortName = text(4);
        for (int s = 0; s < 3; ++s) g.stops.push_back({id(s), "S", text(6)});
        for (int r = 0; r < 3; ++r) {
            GraphRouteDto route;
            route.name = text(6);
            // Direction 2 is neither way: it sorts after the returns but reads back as outbound.
            route.direction = static_cast<std::int32_t>(rng() % 3);
            route.axisIndexes = {0, 2};
            g.routes.push_back(route);
        }
        const std::size_t n = rng() % 8;
        for (std::size_t k = 0; k < n; ++k) {
            GraphTripDto t;
            // Codes as a planner types them: not blank and without blanks around.
            t.code = std::string(1, "ARx9"[rng() % 4]) + text(5) + "1";
            // Index 3 has no route and counts as direction 0.
            t.routeIndex = rng() % 4;
            // Whole minutes, because the file writes starts as hours and minutes and seconds would
            // not survive. Starts run up to 47:59, past midnight, and may fall after the fixed end
            // of 25:00.
            t.departures = {static_cast<std::int32_t>(60 * (rng() % 2880)), 90000};
            if (rng() % 2) t.headsign = text(6);
            if (rng() % 2) t.operationalNotes = text(6);
            g.trips.push_back(t);
        }
        // The expected list needs two stable sorts. The first repeats the writer's order,
        // direction then start; the second repeats the reader's, start alone. Trips with equal
        // starts thus keep their order in the file, not their order in the graph.
        std::vector<CensusTripRow> expected;
        std::vector<const GraphTripDto*> order;
        for (const auto& t : g.trips) order.push_back(&t);
        auto dir = [&](const GraphTripDto* t) { return t->routeIndex < 3 ? g.routes[t->routeIndex].direction : 0; };
        std::stable_sort(order.begin(), order.end(), [&](auto* a, auto* b) {
            return dir(a) != dir(b) ? dir(a) < dir(b) : a->departures[0] < b->departures[0];
        });
        for (const auto* t : order)
            expected.push_back({t->code, dir(t) == 1 ? Dir::Return : Dir::Outbound, t->departures[0]});
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.departure < b.departure; });
        const std::string csv = export_trips_csv(g);
        ASSERT_EQ(rows(csv), expected) << csv;
    }
}

}  // namespace
}  // namespace melvora::bem
