// Bodies of the network and timetable requests, byte for byte.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bodies/network_bodies.hpp"
#include "bodies_support.hpp"

using namespace melvora;
using bodies::body_of;

namespace {

// Two kinds of absent value are told apart: lon, lat and placeId are written as null, while the
// later optional fields leave out their key. The comparison is on the exact text, so key order
// counts too.
TEST(BodiesNetwork, StopInput) {
    StopInput minimal;
    minimal.code = "ARR-01";
    minimal.name = "Gare";
    EXPECT_EQ(body_of(minimal), R"({"code":"ARR-01","name":"Gare","kind":0,"lon":null,"lat":null,"placeId":null})");

    StopInput flags = minimal;
    // A whole number in a floating-point field keeps its decimal, 5.0.
    flags.lon = 5.0;
    // JSON has no infinity, so the value is written as null, just like an absent one.
    flags.lat = std::numeric_limits<double>::infinity();
    flags.hasAmenities = false;  // only an absent value is left out
    EXPECT_EQ(body_of(flags),
              R"({"code":"ARR-01","name":"Gare","kind":0,"lon":5.0,"lat":null,"placeId":null,"hasAmenities":false})");

    StopInput full;
    full.code = "DEP";
    full.name = "Dépôt \"Nord\"";
    full.kind = 2;
    full.lon = 2.3522;
    full.lat = 48.8566;
    // Given in capitals, written in lower case.
    full.placeId = bodies::uuid("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    full.isReliefPoint = true;
    // Written as 150.0, while integer fields such as dwellSeconds stay without decimals.
    full.chargerKw = 150;
    full.dwellSeconds = 30;
    full.platforms = 2;
    full.platformLength = 45;
    full.directionTag = 1;
    full.referenceName = "FR:123";
    full.wheelchairAccessible = true;
    full.hasAmenities = true;
    full.isRegulationPoint = false;
    full.maxLayoverMinutes = 20;
    EXPECT_EQ(body_of(full),
              R"({"code":"DEP","name":"Dépôt \"Nord\"","kind":2,"lon":2.3522,"lat":48.8566,)"
              R"("placeId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","isReliefPoint":true,"chargerKw":150.0,"dwellSeconds":30,)"
              R"("platforms":2,"platformLength":45,"directionTag":1,"referenceName":"FR:123","wheelchairAccessible":true,)"
              R"("hasAmenities":true,"isRegulationPoint":false,"maxLayoverMinutes":20})");
}

// An absent longName, color or textColor is written as null, an absent externalCode, sector or
// depotStopId loses its key, and the three flags are written even when false. The slash in the
// short name is not escaped.
TEST(BodiesNetwork, LineInput) {
    LineInput minimal;
    minimal.code = "L1";
    minimal.shortName = "C1 / 12";
    minimal.mode = "Bus";
    EXPECT_EQ(body_of(minimal),
              R"({"code":"L1","shortName":"C1 / 12","longName":null,"mode":"Bus","color":null,"textColor":null,)"
              R"("longDistance":false,"hasTicketing":false,"hasAvls":false})");

    LineInput full = minimal;
    full.longName = "Centre ↔ Gare";
    full.mode = "Tram";
    full.color = "#E2001A";
    full.textColor = "#FFFFFF";
    full.externalCode = "SAE-1";
    full.sector = "Nord";
    // An id given as 32 digits without hyphens is read too, and comes out in the hyphenated form.
    full.depotStopId = bodies::uuid("0e0f3a5c1d2b4c3d8e9fa0b1c2d3e4f5");
    full.longDistance = true;
    full.hasTicketing = true;
    full.hasAvls = true;
    EXPECT_EQ(body_of(full),
              R"({"code":"L1","shortName":"C1 / 12","longName":"Centre ↔ Gare","mode":"Tram","color":"#E2001A",)"
              R"("textColor":"#FFFFFF","externalCode":"SAE-1","sector":"Nord","depotStopId":"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5",)"
              R"("longDistance":true,"hasTicketing":true,"hasAvls":true})");
}

TEST(BodiesNetwork, TripIdsInput) {
    // No trips gives an empty array, neither null nor a missing key.
    EXPECT_EQ(body_of(TripIdsInput{}), R"({"tripIds":[]})");
    // A default Uuid is written out in full as zeros, not as null.
    TripIdsInput two{{bodies::uuid("0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5"), Uuid{}}};
    EXPECT_EQ(body_of(two),
              R"({"tripIds":["0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","00000000-0000-0000-0000-000000000000"]})");
}

// Absent start and end dates are written as null, but absent date lists and an absent code leave
// out their keys.
TEST(BodiesNetwork, ServicePatternInput) {
    ServicePatternInput minimal;
    minimal.name = "Samedi";
    minimal.weekdays = "Saturday, Sunday";
    minimal.weekParity = "All";
    minimal.kind = "Normal";
    EXPECT_EQ(body_of(minimal),
              R"({"name":"Samedi","weekdays":"Saturday, Sunday","startDate":null,"endDate":null,"weekParity":"All","kind":"Normal"})");

    ServicePatternInput empty_lists = minimal;
    // An empty list that is present differs from an absent one: it is written as [], so the server
    // can tell "no dates" from "not given".
    empty_lists.addedDates.emplace();
    empty_lists.removedDates.emplace();
    EXPECT_EQ(body_of(empty_lists),
              R"({"name":"Samedi","weekdays":"Saturday, Sunday","startDate":null,"endDate":null,"addedDates":[],)"
              R"("removedDates":[],"weekParity":"All","kind":"Normal"})");

    // The optional code takes its place before weekParity, not at the end, which the exact
    // comparison below would catch if it moved.
    ServicePatternInput full = minimal;
    full.startDate = bodies::date(2025, 9, 1);
    full.endDate = bodies::date(2026, 7, 4);
    full.addedDates = std::vector<Date>{bodies::date(2025, 12, 25), bodies::date(2025, 11, 1)};  // caller's order
    full.removedDates = std::vector<Date>{bodies::date(2026, 3, 5)};
    full.code = "SA";
    EXPECT_EQ(body_of(full),
              R"({"name":"Samedi","weekdays":"Saturday, Sunday","startDate":"2025-09-01","endDate":"2026-07-04",)"
              R"("addedDates":["2025-12-25","2025-11-01"],"removedDates":["2026-03-05"],"code":"SA","weekParity":"All","kind":"Normal"})");
}

// to_json takes over a request and returns it with the body filled in. A body already there is
// replaced, but a Content-Type already set is kept.
TEST(BodiesNetwork, RequestHandling) {
    StopInput stop;
    api::Request typed;
    typed.set_header("Content-Type", "application/vnd.melvora+json");
    typed.body = "old";
    auto out = StopInput::to_json(std::move(typed), stop);
    // The name is looked up in another case than it was set in, so header names must match without
    // regard to case. The check is fatal because the next line dereferences the result.
    ASSERT_TRUE(out.find_header("content-type"));
    EXPECT_EQ(out.find_header("content-type")->value, "application/vnd.melvora+json");
    // Default values are written as they are: an empty code or name does not stop the body from
    // being built.
    EXPECT_EQ(out.body.value_or(""), R"({"code":"","name":"","kind":0,"lon":null,"lat":null,"placeId":null})");

    // A request that already carries a failure passes through with no body and no Content-Type
    // added, and its message reaches the caller unchanged.
    api::Request failed;
    failed.failure = "adresse du serveur invalide";
    auto kept = LineInput::to_json(std::move(failed), LineInput{});
    EXPECT_FALSE(kept.body);
    EXPECT_FALSE(kept.find_header("Content-Type"));
    EXPECT_EQ(kept.failure, std::optional<std::string>("adresse du serveur invalide"));
}

}  // namespace
