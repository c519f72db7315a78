// The day's writes the demo keeps: realised hours read back from the day's rows, and a message
// to every driver addressed to the active ones.
#include <algorithm>

#include "api/endpoints/operations.hpp"
#include "demo_support.hpp"
#include "records/operations_replies.hpp"
#include "util/dates.hpp"

namespace {

using namespace melvora;
using demo_test::Demo;

TEST(DemoDay, RealisedHoursSavedAreReadBackAndUntouchedRowsKeepTheirValues) {
    Demo demo;
    const std::string path = "api/planning/" + today_local().to_string() + "/actuals";
    auto rows = api::get_json<std::vector<ActualRowDto>>(*demo.client, path);
    ASSERT_TRUE(rows) << rows.error().message;
    // The test needs two rows: the first is edited, and the second is the control compared with
    // its earlier value at the end.
    ASSERT_GE(rows->size(), 2u);
    json::Value::Object edit;
    edit["itemId"] = (*rows)[0].itemId.to_string();
    edit["driverId"] = (*rows)[0].driverId.to_string();
    // A number for the start and a null for the end check both ways back: a stored value, and a
    // null that is read as nullopt.
    edit["start"] = 27900;
    edit["end"] = nullptr;
    edit["reason"] = "Panne";
    // The body is an array holding the first row alone, so the rows left out of it are the ones
    // that must keep their values.
    ASSERT_TRUE(api::send_json_no_content(*demo.client, "PUT", path, json::Value(json::Value::Array{json::Value(edit)})));
    auto again = api::get_json<std::vector<ActualRowDto>>(*demo.client, path);
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)[0].actualStart, 27900);
    EXPECT_EQ((*again)[0].actualEnd, std::nullopt);
    EXPECT_EQ((*again)[0].reason, "Panne");
    EXPECT_EQ((*again)[1], (*rows)[1]);
    EXPECT_EQ(demo.log.str(), "");
}

TEST(DemoDay, AMessageWithoutDriversIsAddressedToEveryActiveDriver) {
    Demo demo;
    json::Value::Object m;
    m["title"] = "Neige";
    m["body"] = "Chaînes obligatoires";
    m["important"] = true;
    // A null here, where the endpoint tests send a list, is what asks for every active driver.
    m["driverIds"] = nullptr;
    m["visibleUntil"] = nullptr;
    auto sent = api::post_json<DriverMessageDto>(*demo.client, "api/messages", json::Value(m));
    ASSERT_TRUE(sent) << sent.error().message;
    auto drivers = api::get_json<std::vector<Driver>>(*demo.client, "api/drivers");
    ASSERT_TRUE(drivers);
    const auto active = std::count_if(drivers->begin(), drivers->end(), [](const Driver& d) { return d.active; });
    // Without this, a demo with no active driver would pass the next check as zero equal to zero.
    EXPECT_GT(active, 0);
    EXPECT_EQ(sent->recipients, active);
}

}  // namespace
