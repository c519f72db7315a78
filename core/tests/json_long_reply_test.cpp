// A long reply read as the server's blocks and duties boards come: what the records hold per item
// (no spare room in their lists and texts), and a body read by giving back its pages as it goes,
// which reads the same records, the same failures and places, and raw values whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/endpoints/scheduling.hpp"
#include "json/codec.hpp"
#include "json/value.hpp"

namespace melvora::json {
namespace long_reply_test {

/// A block board of `blocks` blocks of `trips` trips each, one item a line, texts with escapes.
std::string board(std::size_t blocks, std::size_t trips) {
    std::string trip =
        R"({"id":"c10fd3c9-64d9-4498-bd5d-f45d8c2c362f","code":"1001 \u00c9\u00c8 \ud834\udd1e ligne\nTr\u00e8s longue d\u00e9signation xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",)"
        R"("servicePatternId":"0a85f5e1-9b52-40b6-aa7c-9100ebac25f2","line":"11","lineColor":null,"lineTextColor":null,)"
        R"("routeName":"Gare routi\u00e8re \u2192 Lyc\u00e9e des Pradelles","start":21600,"end":23400,)"
        R"("fromStopId":"f4b449d7-f5bf-495d-808f-bf748e8bcc72","toStopId":"f4b449d7-f5bf-495d-808f-bf748e8bcc73",)"
        R"("fromStop":"Gare routière","toStop":"Lycée des Pradelles","group":null})";
    std::string block =
        R"({"id":"d005ac50-0c10-4986-9f15-4fdd9baf3b04","code":"V01","servicePatternId":"0a85f5e1-9b52-40b6-aa7c-9100ebac25f2",)"
        R"("patternName":"Semaine","depotStopId":null,"depotName":null,"notes":null,"trips":[)";
    for (std::size_t t = 0; t < trips; ++t) block += (t ? ",\n" : "\n") + trip;
    block += R"(],"links":[],"pullOut":900,"pullIn":900,"start":21600,"end":74460,"commercialSeconds":1,)"
             R"("deadheadSeconds":2,"layoverSeconds":3,"commercialKm":1.5,"deadheadKm":9.4,"issues":0,"warnings":0,)"
             R"("categoryId":null,"units":null,"forcedDepotReturnAfterTripIds":[]})";
    std::string out = R"({"date":"2026-12-19","blocks":[)";
    for (std::size_t b = 0; b < blocks; ++b) out += (b ? ",\n" : "\n") + block;
    out += R"(],"unassigned":[],"patterns":[],"depots":[],"minLayoverSeconds":300,"peakVehicles":28})";
    return out;
}

TEST(LongReply, ItsRecordsHoldNoSpareRoom) {
    const Result<BlockBoardDto> read = decode<BlockBoardDto>(board(3, 5));
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_EQ(read->blocks.capacity(), read->blocks.size());
    for (const VehicleBlockDto& b : read->blocks) {
        EXPECT_EQ(b.trips.capacity(), b.trips.size());
        for (const BlockTripDto& t : b.trips) {
            // Decoded through escapes, the texts are as long as what they hold.
            EXPECT_EQ(t.code.capacity(), t.code.size()) << t.code;
            EXPECT_EQ(t.routeName.capacity(), t.routeName.size()) << t.routeName;
        }
    }
}

TEST(LongReply, ABodyGivenBackAsItIsReadReadsTheSame) {
    // Far more than the reader keeps behind it, so that most of the body is given back.
    const std::string body = board(1500, 40);
    ASSERT_GT(body.size(), 30u << 20);
    const Result<BlockBoardDto> whole = decode<BlockBoardDto>(body);
    ASSERT_TRUE(whole) << whole.error().to_string();
    const Result<BlockBoardDto> given_back = decode_owned<BlockBoardDto>(std::string(body));
    ASSERT_TRUE(given_back) << given_back.error().to_string();
    EXPECT_TRUE(*given_back == *whole);
}

TEST(LongReply, AConsumingReaderGivesBackWhatItRead) {
    std::string body = board(1500, 40);
    const std::size_t size = body.size();
    Reader r = Reader::consuming(body);
    BlockBoardDto read;
    ASSERT_TRUE(Codec<BlockBoardDto>::read(r, read) && r.end()) << r.error().to_string();
    ASSERT_EQ(read.blocks.size(), 1500u);
    // The first half of the body is no longer held: its pages read as zeros.
    const std::size_t zeros = static_cast<std::size_t>(std::count(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(size / 2), '\0'));
    EXPECT_GT(zeros, size / 2 - (std::size_t{64} << 10));
    // The end, within what the reader keeps behind it, is still there.
    EXPECT_EQ(body.substr(size - 20), std::string(board(1, 1)).substr(board(1, 1).size() - 20));
}

TEST(LongReply, AFailureNearTheEndOfABodyGivenBackIsPlacedAsInTheWholeText) {
    struct Case {
        const char* what;
        std::string body;
    };
    std::string body = board(1500, 40);
    const std::size_t last_trip = body.rfind("\"start\":21600");
    std::vector<Case> cases;
    cases.push_back({"a wrong type", std::string(body).replace(last_trip, 13, "\"start\":\"x\"")});
    cases.push_back({"a cut body", body.substr(0, body.size() - 40)});
    cases.push_back({"a bad escape", std::string(body).replace(body.rfind("\\u00e8"), 6, "\\q00e8")});
    for (const Case& c : cases) {
        const Result<BlockBoardDto> whole = decode<BlockBoardDto>(c.body);
        ASSERT_FALSE(whole) << c.what;
        const Result<BlockBoardDto> given_back = decode_owned<BlockBoardDto>(std::string(c.body));
        ASSERT_FALSE(given_back) << c.what;
        EXPECT_EQ(given_back.error().to_string(), whole.error().to_string()) << c.what;
        EXPECT_GT(whole.error().line, 10000u) << c.what;
    }
}

/// A list of raw values: each kept as the exact text sent, however far the read went.
struct RawItems {
    std::vector<RawValue> items;

    static constexpr std::string_view json_name = "RawItems";
    template <class S = RawItems>
    static constexpr auto json_fields() {
        return Fields{field("items", &S::items)};
    }
};

TEST(LongReply, RawValuesOfABodyGivenBackKeepTheirText) {
    std::string item = R"({"a": [1, 2, {"b": "x\u00e9"}], "pad": ")" + std::string(2000, 'p') + "\"}";
    std::string body = "{\"items\": [";
    for (int i = 0; i < 20000; ++i) body += (i ? ",\n" : "") + item;
    body += "]}";
    const Result<RawItems> read = decode_owned<RawItems>(std::move(body));
    ASSERT_TRUE(read) << read.error().to_string();
    ASSERT_EQ(read->items.size(), 20000u);
    EXPECT_EQ(read->items.front().text, item);
    EXPECT_EQ(read->items.back().text, item);
}

}  // namespace long_reply_test
}  // namespace melvora::json
