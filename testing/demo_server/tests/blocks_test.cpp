// The demo blocks as the block screen reads and edits them: link anomaly codes the client labels,
// forced depot returns set and cleared as sent, and a block's depot kept by its save.

#include <algorithm>

#include "api/endpoints/network.hpp"
#include "api/endpoints/scheduling.hpp"
#include "bodies/scheduling_bodies.hpp"
#include "util/dates.hpp"
#include "demo_support.hpp"

namespace {

using namespace melvora;
using demo_test::Demo;

struct ForcedBody {
    Uuid afterTripId;
    bool forced = false;
    static constexpr std::string_view json_name = "ForcedBody";
    template <class S = ForcedBody>
    static constexpr auto json_fields() {
        return json::Fields{json::field("afterTripId", &S::afterTripId), json::field("forced", &S::forced)};
    }
};

TEST(DemoBlocks, AnomalyCodesForcedReturnsAndDepot) {
    Demo d;
    const Date day = demo_test::a_running_day();
    api::ApiClient& c = *d.client;
    const Uuid net = api::api_list_networks(c)->front().id;
    auto board = api::api_get_block_board(c, net, day, 300, std::nullopt);
    ASSERT_TRUE(board) << board.error().fmt();
    ASSERT_FALSE(board->blocks.empty());
    ASSERT_FALSE(board->depots.empty());
    const std::vector<std::string> known{"Overlap", "ShortLayover", "DeadheadTooLong", "LayoverTooLongAtStop"};
    bool deadhead = false;
    for (const auto& b : board->blocks)
        for (const auto& l : b.links) {
            if (l.issue) {
                EXPECT_NE(std::find(known.begin(), known.end(), *l.issue), known.end()) << *l.issue;
            }
            deadhead = deadhead || l.deadhead > 0;
        }
    EXPECT_TRUE(deadhead) << "no link runs empty";

    const auto it = std::find_if(board->blocks.begin(), board->blocks.end(), [](const auto& b) { return b.trips.size() > 2; });
    ASSERT_NE(it, board->blocks.end());
    const VehicleBlockDto block = *it;
    const std::string path = "api/vehicle-blocks/" + block.id.to_string();
    auto forced_after = [&](std::size_t k) {
        auto again = api::api_get_block_board(c, net, day, 300, std::nullopt);
        for (const auto& b : again->blocks)
            if (b.id == block.id) return k < b.links.size() && b.links[k].forcedDepotReturn;
        return false;
    };
    // Twice forced stays forced; cleared once is cleared.
    for (bool forced : {true, true, false}) {
        ASSERT_TRUE(api::send_json_no_content(c, "POST", path + "/force-depot", ForcedBody{block.trips[1].id, forced}));
        EXPECT_EQ(forced_after(1), forced);
    }

    VehicleBlockInput in;
    in.servicePatternId = block.servicePatternId;
    in.code = "V99";
    in.depotStopId = board->depots.back().id;
    ASSERT_TRUE(api::send_json_no_content(c, "PUT", path, in));
    auto saved = api::api_get_block_board(c, net, day, 300, std::nullopt);
    const auto b = std::find_if(saved->blocks.begin(), saved->blocks.end(), [&](const auto& x) { return x.id == block.id; });
    ASSERT_NE(b, saved->blocks.end());
    EXPECT_EQ(b->code, "V99");
    EXPECT_EQ(b->depotStopId, board->depots.back().id);
    EXPECT_EQ(b->depotName, board->depots.back().name);
    EXPECT_EQ(d.log.str(), "");
}

}  // namespace
