// Bodies of the scheduling requests, byte for byte.

#include <gtest/gtest.h>

#include "bodies/scheduling_bodies.hpp"
#include "bodies_support.hpp"

using namespace melvora;
using bodies::body_of;

namespace {

// Checks the JSON bodies sent to build duties, vehicle blocks and rosters. Inputs are built in
// place or filled step by step, turned into text by body_of and compared with literals that spell
// the ids out. The steps between checks separate three states of an optional list: absent, present
// but empty, and filled. No clock is fixed, as the one date used is set explicitly.
const Uuid kPattern = bodies::uuid("6f9619ff-8b86-d011-b42d-00c04fc964ff");
const Uuid kOther = bodies::uuid("0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5");

// For a duty, an absent code or note is written as null. A block does the same except for its list
// of forced depot returns, whose key is left out altogether while the list is absent.
TEST(BodiesScheduling, DutyAndBlockInputs) {
    EXPECT_EQ(body_of(DutyInput{kPattern, std::nullopt, std::nullopt}),
              R"({"servicePatternId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":null,"notes":null})");
    EXPECT_EQ(body_of(DutyInput{kPattern, "S01", "Clés au dépôt"}),
              R"({"servicePatternId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":"S01","notes":"Clés au dépôt"})");

    VehicleBlockInput block;
    block.servicePatternId = kPattern;
    EXPECT_EQ(body_of(block), R"({"servicePatternId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":null,"depotStopId":null,)"
                              R"("notes":null,"categoryId":null,"units":null})");
    // Making the list present but empty adds its key with [], so the receiver can tell an empty
    // list from one that was not sent.
    block.forcedDepotReturnAfterTripIds.emplace();
    EXPECT_EQ(body_of(block), R"({"servicePatternId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":null,"depotStopId":null,)"
                              R"("notes":null,"categoryId":null,"units":null,"forcedDepotReturnAfterTripIds":[]})");
    block.code = "V01";
    block.depotStopId = kOther;
    block.notes = "GX 337";
    block.categoryId = kOther;
    block.units = 2;
    // The ids are expected in the order given here.
    block.forcedDepotReturnAfterTripIds = std::vector<Uuid>{kOther, kPattern};
    EXPECT_EQ(body_of(block),
              R"({"servicePatternId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":"V01","depotStopId":"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5",)"
              R"("notes":"GX 337","categoryId":"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","units":2,)"
              R"("forcedDepotReturnAfterTripIds":["0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","6f9619ff-8b86-d011-b42d-00c04fc964ff"]})");
}

// Covers the inputs for automatic building of duties and blocks, where an absent strategy is
// written as null.
TEST(BodiesScheduling, AutomaticBuilding) {
    EXPECT_EQ(body_of(DutyAutoInput{kPattern, false, std::nullopt}),
              R"({"servicePatternId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","allowSplit":false,"strategy":null})");
    // The flag and the strategy are written independently: true stays next to NoSplit, as the
    // writer does not reconcile them.
    EXPECT_EQ(body_of(DutyAutoInput{kPattern, true, "NoSplit"}),
              R"({"servicePatternId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","allowSplit":true,"strategy":"NoSplit"})");

    BlockAutoInput block;
    block.servicePatternId = kPattern;
    block.minLayoverSeconds = 600;
    // The absent line list is written as null here, unlike the forced depot returns of a block
    // input, whose key disappears.
    EXPECT_EQ(body_of(block), R"({"servicePatternId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","minLayoverSeconds":600,)"
                              R"("depotStopId":null,"lineIds":null,"batteryVehicleId":null,"strategy":null})");
    block.lineIds.emplace();  // an empty list differs from none
    EXPECT_EQ(body_of(block), R"({"servicePatternId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","minLayoverSeconds":600,)"
                              R"("depotStopId":null,"lineIds":[],"batteryVehicleId":null,"strategy":null})");
    block.depotStopId = kOther;
    block.lineIds = std::vector<Uuid>{kOther};
    block.batteryVehicleId = kPattern;
    block.strategy = "MinDeadhead";
    EXPECT_EQ(body_of(block),
              R"({"servicePatternId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","minLayoverSeconds":600,)"
              R"("depotStopId":"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","lineIds":["0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5"],)"
              R"("batteryVehicleId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","strategy":"MinDeadhead"})");
}

// Checks a roster without cells and members, both null, and then with both lists filled.
TEST(BodiesScheduling, RosterInput) {
    RosterInput roster;
    roster.networkId = kPattern;
    roster.name = "Cycle A";
    roster.startDate = bodies::date(2025, 9, 1);
    roster.weekCount = 1;
    EXPECT_EQ(body_of(roster), R"({"networkId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"Cycle A",)"
                               R"("startDate":"2025-09-01","weekCount":1,"cells":null,"members":null})");

    // Week 0: Monday worked, Tuesday rest, the rest empty.
    std::vector<RosterCellDto> cells(7);
    // Cells are addressed by position, so index 0 is Monday. A cell with a duty keeps rest false.
    cells[0].dutyId = kOther;
    // A rest day has no duty id, so null and true together distinguish it from an empty cell,
    // which has null and false.
    cells[1].rest = true;
    // The whole vector is assigned, so the five untouched cells are written too. Leaving them out
    // would lose the link between position and weekday.
    roster.cells = cells;
    // Members are filled in the order driver id, start week, driver name. The first has no name
    // and must give null.
    roster.members = std::vector<RosterMemberDto>{{kOther, 0, std::nullopt}, {kPattern, 1, "Élodie Martin"}};
    EXPECT_EQ(body_of(roster),
              R"({"networkId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"Cycle A","startDate":"2025-09-01","weekCount":1,)"
              R"("cells":[{"dutyId":"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","rest":false},{"dutyId":null,"rest":true},)"
              R"({"dutyId":null,"rest":false},{"dutyId":null,"rest":false},{"dutyId":null,"rest":false},)"
              R"({"dutyId":null,"rest":false},{"dutyId":null,"rest":false}],)"
              R"("members":[{"driverId":"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","startWeek":0,"driverName":null},)"
              R"({"driverId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","startWeek":1,"driverName":"Élodie Martin"}]})");
}

}  // namespace
