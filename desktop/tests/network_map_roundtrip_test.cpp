// The map's forms against the fake server: an unchanged save of the stop form, the link editor
// or the travel-time rules sends back what was loaded, awkward values included.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/message/map.hpp"
#include "app/state/map_state.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"

namespace melvora::app {
namespace {

using testing::Reply;

// The ids stay as text because the same characters go into the JSON, the stubbed paths and,
// through uuid(), the messages. Requests are compared as strings, so one changed digit must change
// in each of these together.
constexpr const char* kRoundTripNetwork = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a60";
constexpr const char* kStop = "0190a1b2-c3d4-7e5f-8a9b-000000000001";
constexpr const char* kOther = "0190a1b2-c3d4-7e5f-8a9b-000000000002";
constexpr const char* kPlace = "0190a1b2-c3d4-7e5f-8a9b-000000000099";
// A stop with no lon, lat or placeId in the map; its save must write these as null rather than as
// zeros.
constexpr const char* kBare = "0190a1b2-c3d4-7e5f-8a9b-000000000003";
constexpr const char* kLink = "0190a1b2-c3d4-7e5f-8a9b-000000000020";

std::string roundtrip_net_path(std::string_view tail = {}) { return "/api/networks/" + std::string(kRoundTripNetwork) + std::string(tail); }
// The parse result is dereferenced unchecked, so pass only well-formed id literals.
Uuid uuid(const char* text) { return *Uuid::parse(text); }

// The values are picked to expose silent changes: outer spaces in " GAR" and "Gare routière "
// would vanish under trimming, nine decimals would suffer from rounding, and length 1300.5 differs
// from manualLength 1280.75 so that a mix-up shows. The text "tracks":2 must stay present, since a
// later test searches for it to build a changed map.
const std::string kMap =
    R"({"networkId":")" + std::string(kRoundTripNetwork) + R"(","stops":[{"id":")" + kStop +
    R"(","code":" GAR","name":"Gare routière ","kind":1,"lon":3.123456789,"lat":45.987654321,"placeId":")" + kPlace +
    R"(","isReliefPoint":true,"chargerKw":22.125,"dwellSeconds":45,"platforms":3,"platformLength":38,)"
    R"("directionTag":2,"referenceName":" Gare ","wheelchairAccessible":true,"hasAmenities":true,)"
    R"("isRegulationPoint":true,"maxLayoverMinutes":12},{"id":")" + kOther +
    R"(","code":"B","name":"Mairie","kind":0,"lon":3.2,"lat":45.9},{"id":")" + kBare +
    R"(","code":"C","name":"Sans position","kind":0}],"links":[{"id":")" + kLink + R"(","from":")" +
    kStop + R"(","to":")" + kOther +
    R"(","geometry":[3.123456789,45.987654321,3.2,45.9],"length":1300.5,"manualLength":1280.75,)"
    R"("travelTime":150.25,"tracks":2,"headwaySeconds":95,"vias":[3.15,45.95]}]})";

// One object feeds the stubbed GET, the loaded message and the PUT reply, so they cannot drift
// apart. Its fractions, such as 72.125, are exact in binary, which keeps the textual comparison of
// bodies stable.
const TravelTimeRulesDto kRules{"AverageSpeed", 107.5, 18.25, 72.125, std::map<std::string, double>{{"Tram", 19.75}}};

/// Logged in on the map of one network, the map above shown.
struct MapRig : test::Harness {
    // The network must be entered before key() is called, because key() reads the selected
    // network. The GET stubs hold the same data as the message sent below, so a reload brings back
    // the same map until a test replaces a stub.
    MapRig() {
        login();
        app.enter_screen(Screen::NetworkMap);
        app.enter(Scope::Network, uuid(kRoundTripNetwork));
        app.basemap = Basemap::None;
        server.on("GET", "/api/networks",
                  Reply::json(200, R"([{"id":")" + std::string(kRoundTripNetwork) + R"(","name":"Réseau urbain"}])"));
        server.on("GET", roundtrip_net_path("/map"), Reply::json(200, kMap));
        server.on("GET", roundtrip_net_path("/travel-time-rules"), Reply::json(200, json::encode(kRules)));
        auto map = json::decode<NetworkMapDto>(kMap);
        // EXPECT rather than ASSERT: a fatal gtest assertion returns from its function, which a
        // constructor does not allow.
        EXPECT_TRUE(map);
        send(NetworkLoaded{key(), std::move(*map)});
        // Toasts raised during setup are dropped, so that those a test reads come from its own
        // steps.
        app.toasts.clear();
    }
    LoadKey key() const { return LoadKey{app.selected_network, {}, {}, {}}; }
};

TEST(MapRoundTrip, AnUnchangedSaveSendsWhatWasLoaded) {
    struct Case {
        const char* name;
        Message open;
        Message save;
        std::string target;
        // Compared as raw text: key order, number format and the choice between null and an absent
        // key count as much as the values.
        std::string body;
        // Cases that leave this out get 200 with an empty object; the stop saves answer 204
        // without a body, and the rules save echoes the rules.
        Reply reply = Reply::json(200, "{}");
    };
    const std::string link = std::string("/api/links/") + kLink;
    // Bodies hold what each save owns, not the whole record: the length save sends geometry,
    // manualLength 1280.75 and vias, but not the measured 1300.5. For the bare stop, position and
    // place are null, flags are false and directionTag is 0, while chargerKw, dwellSeconds and the
    // other unset values are absent.
    const std::vector<Case> cases = {
        {"stop form", SelectStop{uuid(kStop)}, SaveStop{}, std::string("/api/stops/") + kStop,
         R"({"code":" GAR","name":"Gare routière ","kind":1,"lon":3.123456789,"lat":45.987654321,"placeId":")" +
             std::string(kPlace) +
             R"(","isReliefPoint":true,"chargerKw":22.125,"dwellSeconds":45,"platforms":3,"platformLength":38,)"
             R"("directionTag":2,"referenceName":" Gare ","wheelchairAccessible":true,"hasAmenities":true,)"
             R"("isRegulationPoint":true,"maxLayoverMinutes":12})",
         Reply::empty(204)},
        {"stop without a position", SelectStop{uuid(kBare)}, SaveStop{}, std::string("/api/stops/") + kBare,
         R"({"code":"C","name":"Sans position","kind":0,"lon":null,"lat":null,"placeId":null,"isReliefPoint":false,)"
         R"("directionTag":0,"wheelchairAccessible":false,"hasAmenities":false,"isRegulationPoint":false})",
         Reply::empty(204)},
        {"imposed time", SelectLink{uuid(kLink)}, SaveLinkTravelTime{}, link + "/travel-time", R"({"seconds":150.25})"},
        {"commercial length", SelectLink{uuid(kLink)}, SaveLinkLength{}, link + "/geometry",
         R"({"geometry":[3.123456789,45.987654321,3.2,45.9],"manualLength":1280.75,"vias":[3.15,45.95]})"},
        {"tracks", SelectLink{uuid(kLink)}, SaveLinkTracks{}, link + "/tracks", R"({"tracks":2,"headwaySeconds":95})"},
        {"travel-time rules", TravelTimeRulesLoaded{LoadKey{uuid(kRoundTripNetwork), {}, {}, {}}, kRules}, SaveTravelTimeRules{},
         roundtrip_net_path("/travel-time-rules"),
         R"({"mode":"AverageSpeed","percentOfMapTime":107.5,"averageSpeedKmh":18.25,"maxSpeedKmh":72.125,)"
         R"("modeSpeedsKmh":{"Tram":19.75}})",
         Reply::json(200, json::encode(kRules))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig per case keeps forms, toasts and recorded requests from leaking into the next
        // one.
        MapRig h;
        h.server.on("PUT", c.target, c.reply);
        h.send(Message(c.open));
        // Marked after the form opens, so the count below covers only what the save itself writes.
        const std::size_t from = h.mark();
        h.send(Message(c.save));
        const auto sent = h.writes(from);
        // Fatal because sent[0] is read next; it also ends the test, so later cases do not run
        // after such a failure.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].target, "PUT " + c.target);
        EXPECT_EQ(sent[0].body, c.body);
        ASSERT_FALSE(h.app.toasts.empty());
        EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Success) << h.app.toasts.back().text;
    }
}

// The reload after the 409 brings 45 again, so a surviving "60" shows that typed text wins over
// loaded data while its save is not accepted. After the 204 the same stub still says 45, and the
// form must drop "60" for it.
TEST(MapRoundTrip, ARefusedStopSaveKeepsTheTypedFieldThroughAReloadAndAnAcceptedOneRefillsTheForm) {
    MapRig h;
    const std::string put = std::string("/api/stops/") + kStop;
    h.send(SelectStop{uuid(kStop)});
    // The value comes first and the field name second here, the reverse of LinkTrackFieldChanged
    // and TravelTimeRuleFieldChanged.
    h.send(StopFieldChanged{"60", "dwell_seconds"});
    h.server.on("PUT", put, Reply::json(409, R"({"message":"Arrêt modifié entre-temps"})"));
    h.send(SaveStop{});
    ASSERT_FALSE(h.app.toasts.empty());
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    h.drive(h.app.reload_screen());
    ASSERT_TRUE(h.app.stop_form);
    EXPECT_EQ(h.app.stop_form->dwell_seconds, "60");
    EXPECT_EQ(h.app.stop_form->name, "Gare routière ");

    // Registering the same method and path again replaces the 409 answer.
    h.server.on("PUT", put, Reply::empty(204));
    h.send(SaveStop{});
    EXPECT_EQ(h.app.toasts.back().text, "Arrêt enregistré");
    ASSERT_TRUE(h.app.stop_form);
    EXPECT_EQ(h.app.stop_form->dwell_seconds, "45");  // the server still holds 45 s
}

// Two fields are edited but only the tracks are saved, which separates the state of one field from
// that of the whole editor. At the end the length still reads "1300" although the map holds
// 1280.75.
TEST(MapForms, ALinkSaveSettlesItsOwnFieldOnlyOnceTakenAndTheOthersStayAsTyped) {
    MapRig h;
    const std::string link = std::string("/api/links/") + kLink;
    h.send(SelectLink{uuid(kLink)});
    h.send(LinkTrackFieldChanged{"tracks", "3"});
    h.send(LinkLengthChanged{"1300"});
    h.server.on("PUT", link + "/tracks", Reply::json(409, R"({"message":"Voies verrouillées"})"));
    h.send(SaveLinkTracks{});
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    h.drive(h.app.reload_screen());
    EXPECT_EQ(h.app.link_tracks_text, "3");

    // Taken; another client then sets 4 tracks: the next reload shows them, the unsaved length stays.
    h.server.on("PUT", link + "/tracks", Reply::json(200, "{}"));
    h.send(SaveLinkTracks{});
    EXPECT_EQ(h.app.toasts.back().text, "Infrastructure de voies enregistrée");
    std::string changed = kMap;
    // 10 is the length of the text "tracks":2 with its quotes. If the search found nothing,
    // replace would throw std::out_of_range. The new value 4 differs from both the loaded 2 and
    // the typed 3, so seeing "4" proves that the field came from this reload.
    changed.replace(changed.find(R"("tracks":2)"), 10, R"("tracks":4)");
    h.server.on("GET", roundtrip_net_path("/map"), Reply::json(200, changed));
    h.drive(h.app.reload_screen());
    EXPECT_EQ(h.app.link_tracks_text, "4");
    EXPECT_EQ(h.app.link_length_text, "1300");
}

TEST(MapForms, UnreadableTextWarnsSendsNothingAndIsKept) {
    struct Case {
        Message open;
        Message edit;
        Message save;
        std::string toast;
        // Each form stores its text in a different place, so each case brings its own reader. The
        // stop reader returns an empty string when the form is closed, which fails the comparison
        // instead of dereferencing nothing.
        std::function<std::string(const App&)> kept;
        const char* typed;
    };
    // "1:30", "850 m" and "12 s" start with digits on purpose: a parser that stopped at the first
    // bad character would accept 1, 850 and 12. Tracks and dwell expect a whole number, the others
    // any number, and the toast wording differs accordingly.
    const std::vector<Case> cases = {
        {SelectLink{uuid(kLink)}, LinkTravelTimeChanged{"1:30"}, SaveLinkTravelTime{},
         "Valeur illisible, temps non enregistré : « Temps imposé (secondes) » (nombre attendu)",
         [](const App& a) { return a.link_travel_time_text; }, "1:30"},
        {SelectLink{uuid(kLink)}, LinkLengthChanged{"850 m"}, SaveLinkLength{},
         "Valeur illisible, longueur non enregistrée : « Longueur commerciale (m) » (nombre attendu)",
         [](const App& a) { return a.link_length_text; }, "850 m"},
        {SelectLink{uuid(kLink)}, LinkTrackFieldChanged{"tracks", "deux"}, SaveLinkTracks{},
         "Valeur illisible, voies non enregistrées : « Voies » (nombre entier attendu)",
         [](const App& a) { return a.link_tracks_text; }, "deux"},
        {SelectStop{uuid(kStop)}, StopFieldChanged{"12 s", "dwell_seconds"}, SaveStop{},
         "Valeur illisible, arrêt non enregistré : « Arrêt (s) » (nombre entier attendu)",
         [](const App& a) { return a.stop_form ? a.stop_form->dwell_seconds : std::string(); }, "12 s"},
        {TravelTimeRulesLoaded{LoadKey{uuid(kRoundTripNetwork), {}, {}, {}}, kRules},
         TravelTimeRuleFieldChanged{"percent", "abc"}, SaveTravelTimeRules{},
         "Valeur illisible, règles non enregistrées : « % du temps routier » (nombre attendu)",
         [](const App& a) { return a.read(a.travel_time_form).percent; }, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        MapRig h;
        h.send(Message(c.open));
        // The edit follows the opening, since opening fills the fields and would overwrite text
        // typed earlier.
        h.send(Message(c.edit));
        test::expect_refused_and_kept(h, c.save, c.toast, c.kept, c.typed);
    }
}

}  // namespace
}  // namespace melvora::app
