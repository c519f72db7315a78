// Segments with their stops, chains with their steps.

#include <gtest/gtest.h>

#include "records/regular_services.hpp"
#include "records2_support.hpp"

using namespace melvora;
using rec2::decoded;
using rec2::expect_forms;
using rec2::failure_of;
using rec2::uuid;

namespace {

TEST(Records2RegularServices, ChainStepReaderReadsTheList) {
    // The first identifier is written without hyphens and in capitals, the second in braces, and
    // both are accepted. The last step is an empty object, and a blank and a comma follow the
    // list.
    json::Reader r(R"([{"segmentId":"6F9619FF8B86D011B42D00C04FC964FF","deadheadMinutes":-5},["{6f9619ff-8b86-d011-b42d-00c04fc964ff}",12],{}] ,)");
    auto steps = ChainStep::from_json(r);
    ASSERT_TRUE(steps);
    ASSERT_EQ(steps->size(), 3u);
    EXPECT_EQ((*steps)[0].segmentId, uuid("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    EXPECT_EQ((*steps)[0].deadheadMinutes, -5);
    EXPECT_EQ((*steps)[1].deadheadMinutes, 12);
    // An empty object is a full element of the list, with each field at its default, so it still
    // counts towards the three.
    EXPECT_TRUE((*steps)[2] == ChainStep{});
    // A blank stands between the bracket and the comma, so seeing the comma here also shows that
    // blanks are passed over.
    EXPECT_EQ(r.peek(), ',');  // the reader stops just after the closing bracket
    // The same step is given by key and then by position. In the array form the order of the
    // values is all that ties them to fields: identifier first, minutes second.
    auto one = expect_forms<ChainStep>(R"({"segmentId":"00000000-0000-0000-0000-000000000002","deadheadMinutes":7})",
                                       R"(["00000000-0000-0000-0000-000000000002",7])");
    EXPECT_EQ(one.deadheadMinutes, 7);
    // Columns count from the start of the whole list. In the last case the second key closes at
    // column 39, so the repeat is reported before its value is read, even though both values are
    // 1. In the case above it, the third value stands at column 44, one more than a step can hold.
    const rec2::Case cases[] = {
        {"null", "invalid type: null, expected a sequence at line 1 column 4"},
        {"[5]", "invalid type: integer `5`, expected struct ChainStep at line 1 column 2"},
        {R"([{"segmentId":null}])", "invalid type: null, expected a formatted UUID string at line 1 column 18"},
        {R"([{"deadheadMinutes":1.5}])", "invalid type: floating point `1.5`, expected i32 at line 1 column 23"},
        {R"([["00000000-0000-0000-0000-000000000001",1,2]])", "trailing characters at line 1 column 44"},
        {R"([{"deadheadMinutes":1,"deadheadMinutes":1}])", "duplicate field `deadheadMinutes` at line 1 column 39"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<std::vector<ChainStep>>(c.body), c.expected) << c.body;
}

TEST(Records2RegularServices, SegmentStopReaderReadsTheList) {
    json::Reader r(R"([{"name":"Mairie","time":27000,"passingOnly":true,"notes":""},["Gare"],{"time":null}])");
    auto stops = SegmentStop::from_json(r);
    ASSERT_TRUE(stops);
    ASSERT_EQ(stops->size(), 3u);
    EXPECT_EQ((*stops)[0].time, 27000);
    EXPECT_TRUE((*stops)[0].passingOnly);
    EXPECT_EQ((*stops)[0].notes, std::string());
    EXPECT_EQ((*stops)[1].name, "Gare");
    // An array may stop early: ["Gare"] fills only the name, and the fields after it keep their
    // defaults, here no time.
    EXPECT_FALSE((*stops)[1].time);
    // A null time reads as no time, so this stop equals one built with nothing set.
    EXPECT_TRUE((*stops)[2] == SegmentStop{});
    // A negative time is kept as given; the reader sets no lower bound at zero.
    EXPECT_TRUE(expect_forms<SegmentStop>(R"({"name":"A","time":-60,"passingOnly":true,"notes":"n"})",
                                          R"(["A",-60,true,"n"])")
                    .time == -60);
    // A time must be a JSON integer: clock text and decimals both fail. In the last case the null
    // already counts as a value given for the key, so the second "time" is a duplicate, found at
    // its closing quote in column 20.
    const rec2::Case cases[] = {
        {R"([{"time":"07:30"}])", "invalid type: string \"07:30\", expected i32 at line 1 column 16"},
        {R"([{"time":27000.5}])", "invalid type: floating point `27000.5`, expected i32 at line 1 column 16"},
        {R"([{"passingOnly":null}])", "invalid type: null, expected a boolean at line 1 column 20"},
        {R"([{"time":null,"time":1}])", "duplicate field `time` at line 1 column 20"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<std::vector<SegmentStop>>(c.body), c.expected) << c.body;
}

TEST(Records2RegularServices, SegmentChainForms) {
    auto c = expect_forms<SegmentChain>(
        R"({"id":"00000000-0000-0000-0000-000000000001","code":"CH1","label":"Tournée nord",
            "steps":[{"segmentId":"00000000-0000-0000-0000-000000000002","deadheadMinutes":15}],
            "paidWaitMinutes":0,"notes":"n"})",
        R"(["00000000-0000-0000-0000-000000000001","CH1","Tournée nord",[["00000000-0000-0000-0000-000000000002",15]],
            0,"n"])");
    // Zero has to be checked on its own, because a field left out reads as 60. A reader that took
    // 0 for "not given" would fail here.
    EXPECT_EQ(c.paidWaitMinutes, 0);
    ASSERT_EQ(c.steps.size(), 1u);
    EXPECT_EQ(c.steps[0].deadheadMinutes, 15);
    // None of these bodies reaches paidWaitMinutes: the third stops after four values, and the
    // field is the fifth. It must then be 60, not zero, while the notes after it stay unset.
    for (const char* body : {"{}", "[]", R"(["00000000-0000-0000-0000-000000000001","CH1",null,[]])"}) {
        auto d = decoded<SegmentChain>(body);
        EXPECT_EQ(d.paidWaitMinutes, 60) << body;
        EXPECT_FALSE(d.notes) << body;
    }
    // An error inside a step comes out unchanged as the chain's own, with its column counted from
    // the start of the chain: the empty identifier closes at 25. The value of an unknown key is
    // skipped whole, so the null "steps" inside it breaks no rule.
    const rec2::Case cases[] = {
        {R"({"steps":null})", "invalid type: null, expected a sequence at line 1 column 13"},
        {R"({"steps":[]})", "ok"},
        {R"({"paidWaitMinutes":null})", "invalid type: null, expected i32 at line 1 column 23"},
        {R"({"steps":[{"segmentId":""}]})", "UUID parsing failed: invalid length: found 0 at line 1 column 25"},
        {R"({"unknown":{"steps":null}})", "ok"},
    };
    for (const auto& k : cases) EXPECT_EQ(failure_of<SegmentChain>(k.body), k.expected) << k.body;
}

TEST(Records2RegularServices, SegmentForms) {
    // The array form gives every field in order, so a field added or moved in the record shifts
    // all values after it. The nested stop is an array too, and has only two of its values.
    auto s = expect_forms<Segment>(
        R"({"id":"00000000-0000-0000-0000-000000000001","code":"S12","label":"Collège","customerId":
            "00000000-0000-0000-0000-000000000002","establishmentId":"00000000-0000-0000-0000-000000000003",
            "activity":"School","lineCode":"L4","departureTime":-600,"arrivalTime":90000,"departureLocation":"Gare",
            "arrivalLocation":"Collège","stops":[{"name":"Mairie","time":27300}],"variations":[1,"a",{"k":null}],
            "validFrom":"2025-09-01","validTo":"2026-07-04","weekdays":"MondayToFriday",
            "excludedDates":["2025-11-11","2025-11-01"],"addedDates":["2025-09-06"],"passengers":48,"kilometers":12,
            "pricePerService":150.5,"contractId":"00000000-0000-0000-0000-000000000004",
            "subcontractorId":"00000000-0000-0000-0000-000000000005","subcontractPrice":99.9,
            "vehicleCategoryId":"00000000-0000-0000-0000-000000000006","requiresCollectiveTicket":true,
            "defaultDriverId":"00000000-0000-0000-0000-000000000007",
            "defaultVehicleId":"00000000-0000-0000-0000-000000000008","notes":"n","minutesBefore":10,"minutesAfter":5})",
        R"(["00000000-0000-0000-0000-000000000001","S12","Collège","00000000-0000-0000-0000-000000000002",
            "00000000-0000-0000-0000-000000000003","School","L4",-600,90000,"Gare","Collège",[["Mairie",27300]],
            [1,"a",{"k":null}],"2025-09-01","2026-07-04","MondayToFriday",["2025-11-11","2025-11-01"],["2025-09-06"],
            48,12,150.5,"00000000-0000-0000-0000-000000000004","00000000-0000-0000-0000-000000000005",99.9,
            "00000000-0000-0000-0000-000000000006",true,"00000000-0000-0000-0000-000000000007",
            "00000000-0000-0000-0000-000000000008","n",10,5])");
    // Both times come back as written. A negative departure and a large arrival are neither
    // refused nor wrapped.
    EXPECT_EQ(s.departureTime, -600);
    EXPECT_EQ(s.arrivalTime, 90000);
    // The text holds the integer 12; a decimal field takes it and holds 12.0.
    EXPECT_EQ(s.kilometers, 12.0);
    EXPECT_EQ(s.subcontractPrice, 99.9);
    EXPECT_EQ(s.minutesBefore, 10);
    EXPECT_EQ(s.minutesAfter, 5);
    // The dates keep the order of the text, 11 November before 1 November, so the reader does not
    // sort them.
    EXPECT_EQ(s.excludedDates, (std::vector<Date>{rec2::date(2025, 11, 11), rec2::date(2025, 11, 1)}));
    EXPECT_EQ(s.defaultVehicleId, uuid("00000000-0000-0000-0000-000000000008"));
    EXPECT_TRUE(decoded<Segment>("{}") == Segment{});
    // A null customer means none, but an empty text is still parsed as an identifier and fails.
    // The passenger count is one above the i32 maximum of 2147483647. "Code" is another key than
    // "code", so its wrong type does no harm and only the second "code", closing at column 27, is
    // a duplicate.
    const rec2::Case cases[] = {
        {R"({"customerId":null})", "ok"},
        {R"({"customerId":""})", "UUID parsing failed: invalid length: found 0 at line 1 column 16"},
        {R"({"departureTime":27000.0})", "invalid type: floating point `27000.0`, expected i32 at line 1 column 24"},
        {R"({"passengers":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 24"},
        {R"({"requiresCollectiveTicket":null})", "invalid type: null, expected a boolean at line 1 column 32"},
        {R"({"requiresCollectiveTicket":"true"})",
         "invalid type: string \"true\", expected a boolean at line 1 column 34"},
        {R"({"weekdays":null})", "invalid type: null, expected a string at line 1 column 16"},
        {R"({"stops":null})", "invalid type: null, expected a sequence at line 1 column 13"},
        {R"({"variations":null})", "invalid type: null, expected a sequence at line 1 column 18"},
        {R"({"validFrom":"2025-02-30"})", "input is out of range at line 1 column 25"},
        {R"({"excludedDates":[null]})", "invalid type: null, expected a formatted date string at line 1 column 22"},
        {R"({"Code":1,"code":"a","code":"a"})", "duplicate field `code` at line 1 column 27"},
        {R"({"big":{"a":{"b":[{"c":[1,2,{"d":"e"}]}]}},"code":"S1"})", "ok"},
    };
    for (const auto& k : cases) EXPECT_EQ(failure_of<Segment>(k.body), k.expected) << k.body;
}

TEST(Records2RegularServices, SegmentVariationsAreHeldWholeAndWrittenBack) {
    // Variations may be any JSON values, kept without a fixed shape. The odd blanks, the keys in
    // reverse order and the exponent are there to show what changes when the list is written back.
    auto s = decoded<Segment>(R"({"variations":[3, "texte" ,{"b":[true,null],"a":null},-1.5e3,[]]})");
    ASSERT_EQ(s.variations.size(), 5u);
    EXPECT_TRUE(s.variations[0] == json::Value(std::uint64_t{3}));
    EXPECT_TRUE(s.variations[1] == json::Value("texte"));
    EXPECT_TRUE(s.variations[2] ==
                json::Value(json::Value::Object{{"a", nullptr}, {"b", json::Value::Array{true, nullptr}}}));
    EXPECT_TRUE(s.variations[3] == json::Value(-1500.0));
    std::string written = json::encode(s);
    // Written back, the list has no blanks, the object's keys are sorted with "a" before "b", and
    // -1.5e3 becomes -1500.0 with its decimal point kept. The search looks for this part only,
    // since the other fields of the segment surround it.
    EXPECT_NE(written.find(R"("variations":[3,"texte",{"a":null,"b":[true,null]},-1500.0,[]])"), std::string::npos)
        << written;
}

}  // namespace
