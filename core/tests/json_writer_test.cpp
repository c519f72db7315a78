// The writer's exact bytes: numbers, escapes, absent members, bodies on requests, the pretty form.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "api/request.hpp"
#include "json/codec.hpp"
#include "json/number_format.hpp"

using namespace melvora;

namespace {

// Each row pairs a double with its exact text. Whole values keep a trailing ".0", so 48 becomes
// "48.0", and the sign of negative zero survives.
TEST(JsonWriter, NumberLayouts) {
    struct Case {
        double value;
        const char* text;
    };
    // The rows sit on both sides of the switch to exponent form: 1e15 is still written out in full
    // while 1e16 is not, and 0.00001 stays plain while 1e-6 does not. Positive exponents carry a
    // plus sign.
    const Case cases[] = {
        {2.35, "2.35"},
        {48, "48.0"},
        {-0.5, "-0.5"},
        {0.1, "0.1"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {50, "50.0"},
        {12.34, "12.34"},
        {2.3522, "2.3522"},
        {12340000000.0, "12340000000.0"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {123456789012345680000.0, "1.2345678901234568e+20"},
        {0.001234, "0.001234"},
        {0.00001, "0.00001"},
        {0.0000012, "1.2e-6"},
        {1e-6, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {-123.456, "-123.456"},
    };
    for (const auto& c : cases) {
        json::Writer w;
        w.number(c.value);
        EXPECT_EQ(w.text(), c.text) << c.value;
    }
    // JSON has no spelling for NaN or the infinities, so they are expected as null.
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        json::Writer w;
        w.number(v);
        EXPECT_EQ(w.text(), "null");
    }
    // Digits must be the shortest for a float, not for the double it widens to: 0.42f widened is
    // about 0.41999998688697815, yet "0.42" is expected.
    for (auto [f, text] : {std::pair{0.42f, "0.42"}, std::pair{228.0f, "228.0"}, std::pair{1e20f, "1e+20"}}) {
        json::Writer w;
        w.number(f);
        EXPECT_EQ(w.text(), text) << f;
    }
    // The reader's form of a float in messages has no plus sign.
    EXPECT_EQ(json::format_shortest(1e16, false), "1e16");
}

TEST(JsonWriter, Escapes) {
    json::Writer w;
    // The space after \x01 ends the hex escape; without it the compiler would read \x01e as the
    // single character 0x1e.
    w.string("q\"b\\n\nt\t\x01 e\x1f");
    EXPECT_EQ(w.text(), "\"q\\\"b\\\\n\\nt\\t\\u0001 e\\u001f\"");

    json::Writer raw;
    // Only quotes, backslashes and control characters below 0x20 are escaped here: UTF-8 text, the
    // slash and 0x7f pass through as they are.
    raw.string("Gare é € / \x7f \b\f\r");
    EXPECT_EQ(raw.text(), "\"Gare é € / \x7f \\b\\f\\r\"");
}

TEST(JsonWriter, ScalarsAndIdentifiers) {
    json::Writer w;
    w.begin_array();
    w.integer(0);
    w.integer(-15);
    w.integer(std::numeric_limits<std::int32_t>::min());
    w.boolean(true);
    // Parsed from upper case, expected back in lower case.
    w.uuid(*Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    w.uuid(Uuid{});
    w.date(Date{2026, 3, 5});
    // A year beyond four digits gets a leading plus sign.
    w.date(Date{12026, 3, 5});
    w.end_array();
    EXPECT_EQ(w.text(),
              "[0,-15,-2147483648,true,\"6f9619ff-8b86-d011-b42d-00c04fc964ff\","
              "\"00000000-0000-0000-0000-000000000000\",\"2026-03-05\",\"+12026-03-05\"]");

    std::string out;
    json::write_json_date(Date{2025, 3, 5}, out);
    EXPECT_EQ(out, "\"2025-03-05\"");
    out.clear();
    json::write_json_date(std::nullopt, out);
    EXPECT_EQ(out, "\"" + today_local().to_string() + "\"");
}

// An empty optional is handled in three ways here: the member is left out, written as null, or,
// for the date, replaced by today. Member order matters too, since AbsentMembers fills the struct
// by position.
struct Body {
    std::optional<std::string> leftOut;
    std::string code;
    std::optional<double> lon;
    std::optional<bool> wheelchair;
    std::vector<std::int32_t> ids;
    std::optional<std::vector<std::int32_t>> lineIds;
    std::optional<Date> date;

    static constexpr std::string_view json_name = "Body";
    static constexpr auto json_fields() {
        using S = Body;
        return json::Fields{
            json::field("leftOut", &S::leftOut).left_out_when_absent(),
            json::field("code", &S::code),
            json::field("lon", &S::lon),
            json::field("wheelchair", &S::wheelchair).left_out_when_absent(),
            json::field("ids", &S::ids),
            json::field("lineIds", &S::lineIds),
            json::field<json::DateTodayWhenAbsent>("date", &S::date),
        };
    }
};

TEST(JsonWriter, AbsentMembers) {
    Body minimal;
    EXPECT_EQ(json::encode(minimal), "{\"code\":\"\",\"lon\":null,\"ids\":[],\"lineIds\":null,\"date\":\"" +
                                         today_local().to_string() + "\"}");
    // Present but empty or false values must still be written: wheelchair gives false, and an
    // engaged, empty lineIds gives [] where the minimal body gives null.
    Body full{"x", "ARR-01", 2.5, false, {1, 2}, std::vector<std::int32_t>{}, Date{2026, 1, 2}};
    EXPECT_EQ(json::encode(full),
              "{\"leftOut\":\"x\",\"code\":\"ARR-01\",\"lon\":2.5,\"wheelchair\":false,\"ids\":[1,2],\"lineIds\":[],"
              "\"date\":\"2026-01-02\"}");
}

TEST(JsonWriter, BodiesOnRequests) {
    Body body;
    body.date = Date{2026, 1, 2};

    api::Request plain;
    plain.method = "POST";
    plain.url = "https://srv.example/api/x";
    // The later cases copy plain again, so this call must leave it unchanged; a body added in
    // place would break the failed case.
    auto sent = api::with_json_body(plain, body);
    ASSERT_TRUE(sent.body);
    ASSERT_TRUE(sent.find_header("content-type"));
    EXPECT_EQ(sent.find_header("content-type")->value, "application/json");

    api::Request typed = plain;
    typed.set_header("Content-Type", "text/plain");
    auto kept = api::with_json_body(typed, body);
    // A content type set beforehand wins, and no second header is added.
    EXPECT_EQ(kept.headers.size(), 1u);
    EXPECT_EQ(kept.find_header("Content-Type")->value, "text/plain");

    api::Request failed = plain;
    // A request already marked as failed comes back with neither body nor headers.
    failed.failure = "builder error";
    auto unchanged = api::with_json_body(failed, body);
    EXPECT_FALSE(unchanged.body);
    EXPECT_TRUE(unchanged.headers.empty());
}

TEST(JsonWriter, PrettyForm) {
    json::Value::Object inner;
    // Inserted as b then a, but expected with a first: the output follows key order, not insertion
    // order.
    inner["b"] = json::Value(1);
    inner["a"] = json::Value(json::Value::Array{json::Value(true), json::Value("x")});
    json::Value::Object outer;
    outer["empty"] = json::Value(json::Value::Object{});
    outer["list"] = json::Value(json::Value::Array{});
    outer["obj"] = json::Value(std::move(inner));
    outer["scale"] = json::Value(228.0);
    EXPECT_EQ(json::encode_pretty(json::Value(std::move(outer))),
              "{\n  \"empty\": {},\n  \"list\": [],\n  \"obj\": {\n    \"a\": [\n      true,\n      \"x\"\n    ],\n"
              "    \"b\": 1\n  },\n  \"scale\": 228.0\n}");
}

TEST(JsonWriter, RoundTripThroughTheReader) {
    const char* texts[] = {
        "{\"a\":[1,-2,3.5,\"\\u0001\\\"\"],\"b\":{\"c\":null,\"d\":false}}",
        "[1e+300,-1e-300,0.1,18446744073709551615,-9223372036854775808]",
    };
    // Values are compared rather than texts, so a number may be spelled differently after
    // encoding. The second text includes the largest unsigned and the smallest signed 64-bit
    // integers.
    for (const char* t : texts) {
        auto v = json::decode<json::Value>(t);
        ASSERT_TRUE(v.ok()) << t;
        auto again = json::decode<json::Value>(json::encode(*v));
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(*again, *v);
    }
}

}  // namespace

namespace {

std::time_t half_past_midnight_in_paris() {
    // 2025-03-04T23:30:00Z is 00:30 on 5 March at UTC+1.
    return static_cast<std::time_t>(DateTime::from_parts(Date{2025, 3, 4}, 23 * 3600 + 1800).seconds);
}

// The fixed instant falls on 4 March in UTC and 5 March locally, so a writer using the UTC date
// would fail.
TEST(JsonWriter, AbsentDateIsTheLocalDate) {
    const char* old_tz = std::getenv("TZ");
    // Copied because setenv may invalidate the string getenv returned; afterwards old_tz only
    // tells whether TZ was set.
    std::string saved = old_tz ? old_tz : "";
    // POSIX offsets count westward, so CET-1 means UTC+1, here without daylight saving.
    setenv("TZ", "CET-1", 1);
    tzset();
    set_clock_for_tests(&half_past_midnight_in_paris);
    std::string out;
    json::write_json_date(std::nullopt, out);
    set_clock_for_tests(nullptr);
    // TZ belongs to the whole process and would leak into later tests. An unset TZ is removed
    // again, since an empty one doesn't mean the system default.
    if (old_tz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    EXPECT_EQ(out, "\"2025-03-05\"");
}

}  // namespace
