// The reader's failure texts and places, and the object and array forms of records.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "json/codec.hpp"
#include "records/network.hpp"
#include "records/audit.hpp"
#include "records/operations_replies.hpp"

using namespace melvora;

namespace {

// Pins down what the JSON reader accepts, what value it yields, and the exact message and place it
// gives on failure. Most failure tables run through one helper that decodes a body as a chosen
// record and returns either "ok" or the error text, so good and bad bodies share a table. Two
// local records add field kinds and rules to those of the application's records: one covers many
// kinds, the other demands its key and its full array. Further tests compare decoded values for
// identifiers, instants, nesting, free values and lists that leave out unreadable items.
template <class T>
std::string json_reader_failure_of(std::string_view body) {
    auto r = json::decode<T>(body);
    // Success becomes a word of its own, so a row that expects a body to be accepted looks like
    // any other row, and an unexpected failure shows its message in the test output.
    if (r) return "ok";
    return r.error().to_string();
}

// The expected text includes line and column, both counted from 1, so a change in where the reader
// stops breaks a row even if the wording stays.
struct FailureCase {
    const char* body;
    const char* expected;
};

// A record with one field of each kind the engine knows.
struct AllKinds {
    Uuid id;
    std::string text;
    std::int32_t i32 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    // Kept apart from f64 because messages name the width: a text sent here fails with "expected
    // f32".
    float f32 = 0;
    double f64 = 0;
    bool flag = false;
    std::optional<Date> day;
    std::optional<DateTime> at;
    // Declared like `at` but mapped through json::LenientDateTime, so "yesterday" is accepted here
    // while a malformed text for `at` fails. A number is still refused, as the wrong type.
    std::optional<DateTime> lenient;
    std::vector<std::int32_t> list;
    // Optional, so a null list is accepted.
    std::optional<std::vector<std::string>> maybe_list;
    std::map<std::string, double> map;
    // A record inside a record: a wrong type for the whole names MapStopDto, and a wrong field
    // inside it is placed within the outer text.
    std::optional<MapStopDto> stop;
    // A default other than the empty string, so that decoding "{}" can show that the record's own
    // initial value survives.
    std::string kind = "Delay";

    static constexpr std::string_view json_name = "AllKinds";
    static constexpr auto json_fields() {
        using S = AllKinds;
        // The first argument is the key in the JSON, which may differ from the member, as with
        // maybeList and maybe_list. A key that matches no name here is skipped rather than
        // refused.
        return json::Fields{
            json::field("id", &S::id),
            json::field("text", &S::text),
            json::field("i32", &S::i32),
            json::field("i64", &S::i64),
            json::field("u64", &S::u64),
            json::field("f32", &S::f32),
            json::field("f64", &S::f64),
            json::field("flag", &S::flag),
            json::field("day", &S::day),
            json::field("at", &S::at),
            json::field<json::LenientDateTime>("lenient", &S::lenient),
            json::field("list", &S::list),
            json::field("maybeList", &S::maybe_list),
            json::field("map", &S::map),
            json::field("stop", &S::stop),
            json::field("kind", &S::kind),
        };
    }
};

struct Strict {
    Uuid id;
    // Messages use this name and not the C++ one: an empty array fails with "expected struct
    // CreatedId with 1 element".
    static constexpr std::string_view json_name = "CreatedId";
    // Turns off the leniency other records have towards short arrays: [] gives a default
    // MapStopDto but is an error for this record.
    static constexpr bool json_strict_array = true;
    // required_key makes {} fail with "missing field `id`"; without such a mark an absent key
    // leaves the default.
    static constexpr auto json_fields() { return json::Fields{json::field("id", &Strict::id).required_key()}; }
};

TEST(JsonReader, FailureTable) {
    // A wrong scalar is placed at its last character: in {"kind":2147483648} the digits fill
    // columns 9 to 18, so the error says 18. A wrong map or list is placed just before its
    // bracket, as column 8 for {"code":{}}. An empty or blank body is treated as null, down to the
    // place reported. For duplicates, keys are compared once their escapes are decoded, and a key
    // whose value was null counts as seen.
    const FailureCase cases[] = {
        // Wrong JSON type for a record.
        {"null", "invalid type: null, expected struct MapStopDto at line 1 column 4"},
        {"", "invalid type: null, expected struct MapStopDto at line 1 column 4"},
        {" \n\t\f\r", "invalid type: null, expected struct MapStopDto at line 1 column 4"},
        {"5", "invalid type: integer `5`, expected struct MapStopDto at line 1 column 1"},
        {"true", "invalid type: boolean `true`, expected struct MapStopDto at line 1 column 4"},
        {"\"x\"", "invalid type: string \"x\", expected struct MapStopDto at line 1 column 3"},
        {"-2.5", "invalid type: floating point `-2.5`, expected struct MapStopDto at line 1 column 4"},
        // Fields of the wrong type or out of range.
        {"{\"kind\":2147483648}", "invalid value: integer `2147483648`, expected i32 at line 1 column 18"},
        {"{\"kind\":-2147483649}", "invalid value: integer `-2147483649`, expected i32 at line 1 column 19"},
        {"{\"kind\":2.0}", "invalid type: floating point `2.0`, expected i32 at line 1 column 11"},
        {"{\"kind\":1e2}", "invalid type: floating point `100.0`, expected i32 at line 1 column 11"},
        {"{\"kind\":-0}", "invalid type: floating point `-0.0`, expected i32 at line 1 column 10"},
        {"{\"kind\":null}", "invalid type: null, expected i32 at line 1 column 12"},
        {"{\"kind\":\"7\"}", "invalid type: string \"7\", expected i32 at line 1 column 11"},
        {"{\"code\":7}", "invalid type: integer `7`, expected a string at line 1 column 9"},
        {"{\"dwellSeconds\":\"30\"}", "invalid type: string \"30\", expected i32 at line 1 column 20"},
        {"{\"isReliefPoint\":1}", "invalid type: integer `1`, expected a boolean at line 1 column 18"},
        {"{\"lon\":\"2.3\"}", "invalid type: string \"2.3\", expected f64 at line 1 column 12"},
        {"{\"id\":5}", "invalid type: integer `5`, expected a formatted UUID string at line 1 column 7"},
        {"{\"code\":{}}", "invalid type: map, expected a string at line 1 column 8"},
        {"{\"code\":[]}", "invalid type: sequence, expected a string at line 1 column 8"},
        // UUID texts.
        {"{\"id\":\"\"}", "UUID parsing failed: invalid length: found 0 at line 1 column 8"},
        {"{\"id\":\"6f9619ff-8b86-d011-b42d-00c04fc964f\"}",
         "UUID parsing failed: invalid group length in group 5: expected 12, found 11 at line 1 column 43"},
        {"{\"id\":\"6f9619ff-8b86-d011-b42d-00c04fc964fg\"}",
         "UUID parsing failed: invalid character: found `g` at 36 at line 1 column 44"},
        {"{\"id\":\"6f9619ff-8b86-d011-b42d00c04fc964ff\"}",
         "UUID parsing failed: invalid group count: expected 5, found 4 at line 1 column 43"},
        {"{\"id\":\"6f9619ff8-b86-d011-b42d-00c04fc964ff\"}",
         "UUID parsing failed: invalid group length in group 1: expected 8, found 9 at line 1 column 44"},
        {"{\"id\":\"6f9619ff8b86d011b42d00c04fc964f\"}", "UUID parsing failed: invalid length: found 31 at line 1 column 39"},
        // Duplicates.
        {"{\"id\":null,\"code\":\"a\",\"code\":\"a\"}", "invalid type: null, expected a formatted UUID string at line 1 column 10"},
        {"{\"code\":\"a\",\"code\":\"a\"}", "duplicate field `code` at line 1 column 18"},
        {"{\"lat\":null,\"lat\":1.0}", "duplicate field `lat` at line 1 column 17"},
        {"{\"c\\u006fde\":\"a\",\"code\":\"b\"}", "duplicate field `code` at line 1 column 23"},
        // Malformed JSON.
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"{\"code\"", "EOF while parsing an object at line 1 column 7"},
        {"{\"code\":", "EOF while parsing a value at line 1 column 8"},
        {"{\"code\":\"ab", "EOF while parsing a string at line 1 column 11"},
        {"{\"code\":\"a\",", "EOF while parsing a value at line 1 column 12"},
        {"{\"code\" \"a\"}", "expected `:` at line 1 column 9"},
        {"{\"code\":\"a\" \"name\":\"b\"}", "expected `,` or `}` at line 1 column 13"},
        {"{code:1}", "key must be a string at line 1 column 2"},
        {"{\"code\":\"a\",}", "trailing comma at line 1 column 13"},
        {"{\"code\":\"a\"}x", "trailing characters at line 1 column 13"},
        {"{\"code\":\"a\"}\n\n  x", "trailing characters at line 3 column 3"},
        {"{\"kind\":01}", "invalid number at line 1 column 10"},
        {"{\"kind\":-x}", "invalid number at line 1 column 10"},
        {"{\"lon\":1.}", "invalid number at line 1 column 10"},
        {"{\"lon\":1e}", "invalid number at line 1 column 10"},
        {"{\"lon\":1e400}", "number out of range at line 1 column 12"},
        {"{\"lon\":nul}", "expected ident at line 1 column 11"},
        {"{\"isReliefPoint\":tru}", "expected ident at line 1 column 21"},
        {"{\"code\":}", "expected value at line 1 column 9"},
        {"{\"code\":\f\"a\"}", "expected value at line 1 column 9"},
        {"{\"code\":\"a\\x\"}", "invalid escape at line 1 column 12"},
        {"{\"code\":\"a\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
        {"{\"code\":\"\\udc00\"}", "lone leading surrogate in hex escape at line 1 column 15"},
        {"{\"code\":\"\\ud800x\"}", "unexpected end of hex escape at line 1 column 16"},
        {"{\"code\":\"\\ud800\\u0041\"}", "lone leading surrogate in hex escape at line 1 column 21"},
        {"{\"code\":\"\\u00zz\"}", "invalid escape at line 1 column 15"},
        {"{\"code\":\"\\u00", "EOF while parsing a string at line 1 column 13"},
        {"{\"code\":\"\xC3\x28\"}", "invalid unicode code point at line 1 column 10"},
        {"{\"code\":\"\xED\xA0\x80\"}", "invalid unicode code point at line 1 column 10"},
        // Array form.
        {"[\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"A\",\"B\",0,1,2,null,false,null,null,null,null,0,null,false,false,"
         "false,null,1]",
         "trailing characters at line 1 column 116"},
        {"[null]", "invalid type: null, expected a formatted UUID string at line 1 column 5"},
        {"[\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",]", "trailing comma at line 1 column 41"},
        {"[\"6f9619ff-8b86-d011-b42d-00c04fc964ff\" 1]", "expected `,` or `]` at line 1 column 41"},
        // Unknown keys are skipped but must be well formed.
        {"{\"x\":[1,{\"a\" 1}]}", "expected `:` at line 1 column 14"},
        {"{\"x\":[1,2", "EOF while parsing a list at line 1 column 9"},
        {"{\"x\":{\"a\":1,}}", "trailing comma at line 1 column 13"},
        {"{\"x\":{1:2}}", "key must be a string at line 1 column 7"},
        {"{\"x\":.5}", "expected value at line 1 column 6"},
    };
    // The body is streamed into the message because the rows have no names and many differ by a
    // single character.
    for (const auto& c : cases) EXPECT_EQ(json_reader_failure_of<MapStopDto>(c.body), c.expected) << "body: " << c.body;
}

TEST(JsonReader, LinkFailures) {
    // The record's own kinds decide about null and number forms: geometry refuses null while vias
    // takes it, and length takes the integer 850 while tracks refuses 2.0.
    const FailureCase cases[] = {
        {"{\"geometry\":null}", "invalid type: null, expected a sequence at line 1 column 16"},
        {"{\"vias\":null}", "ok"},
        {"{\"length\":850}", "ok"},
        {"[1]", "invalid type: integer `1`, expected a formatted UUID string at line 1 column 2"},
        {"{\"tracks\":2.0}", "invalid type: floating point `2.0`, expected i32 at line 1 column 13"},
        {"{\"geometry\":{}}", "invalid type: map, expected a sequence at line 1 column 12"},
        {"{\"geometry\":[1,]}", "trailing comma at line 1 column 16"},
        {"{\"geometry\":[1 2]}", "expected `,` or `]` at line 1 column 16"},
        {"{\"geometry\":[1,", "EOF while parsing a value at line 1 column 15"},
        {"{\"geometry\":[1", "EOF while parsing a list at line 1 column 14"},
        {"{\"geometry\":[2.35,48.8,2.36]}", "ok"},
        {"[\"00000000-0000-0000-0000-000000000000\",\"00000000-0000-0000-0000-000000000000\","
         "\"00000000-0000-0000-0000-000000000000\",0,[],0,null,0,0,null,null,null,0,\"\",null,null,null,1]",
         "trailing characters at line 1 column 170"},
        {"[{},true]", "invalid type: boolean `true`, expected struct MapLinkDto at line 1 column 8"},
    };
    for (const auto& c : cases) {
        std::string_view body = c.body;
        // One table serves two targets: a body that starts with "[{" is read as a list of links,
        // anything else as one link. So [1] is a link in array form whose first item should be an
        // identifier.
        std::string got = body.starts_with("[{") ? json_reader_failure_of<std::vector<MapLinkDto>>(body) : json_reader_failure_of<MapLinkDto>(body);
        EXPECT_EQ(got, c.expected) << "body: " << c.body;
    }
}

TEST(JsonReader, KindFailures) {
    // The integer rows sit on the edges: -9223372036854775808 fits i64 and 9223372036854775808 is
    // one too many. One past the largest u64 is no longer held as an integer, so its message
    // speaks of a floating point number. Date texts that fail to parse are placed at the closing
    // quote, column 19 for {"day":"2024-02-30"}.
    const FailureCase cases[] = {
        {"{\"i64\":9223372036854775808}", "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 26"},
        {"{\"i64\":-9223372036854775808}", "ok"},
        {"{\"u64\":-1}", "invalid value: integer `-1`, expected u64 at line 1 column 9"},
        {"{\"u64\":18446744073709551615}", "ok"},
        {"{\"u64\":18446744073709551616}",
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 27"},
        {"{\"f32\":\"1\"}", "invalid type: string \"1\", expected f32 at line 1 column 10"},
        {"{\"day\":\"2024-02-30\"}", "input is out of range at line 1 column 19"},
        {"{\"day\":\"2024-13-01\"}", "input is out of range at line 1 column 19"},
        {"{\"day\":\"2024-05\"}", "premature end of input at line 1 column 16"},
        {"{\"day\":\"2024-05-01x\"}", "trailing input at line 1 column 20"},
        {"{\"day\":\"2024/05/01\"}", "input contains invalid characters at line 1 column 19"},
        {"{\"day\":5}", "invalid type: integer `5`, expected a formatted date string at line 1 column 8"},
        {"{\"day\":\"2024 -5 -1 \"}", "ok"},
        {"{\"at\":\"2025-03-14T08:30:00\"}", "premature end of input at line 1 column 27"},
        {"{\"at\":\"2025-03-14\"}", "premature end of input at line 1 column 18"},
        {"{\"at\":\"\"}", "premature end of input at line 1 column 8"},
        {"{\"at\":\"2025-03-14T25:30:00Z\"}", "input is out of range at line 1 column 28"},
        {"{\"at\":\"2025-03-14T08:30:00Zx\"}", "trailing input at line 1 column 29"},
        {"{\"at\":\"2025-03-14X08:30:00Z\"}", "input contains invalid characters at line 1 column 28"},
        {"{\"at\":true}", "invalid type: boolean `true`, expected an RFC 3339 formatted date and time string at line 1 column 10"},
        {"{\"lenient\":\"yesterday\"}", "ok"},
        {"{\"lenient\":5}", "invalid type: integer `5`, expected a string at line 1 column 12"},
        {"{\"list\":[1,\"2\"]}", "invalid type: string \"2\", expected i32 at line 1 column 14"},
        {"{\"maybeList\":null}", "ok"},
        {"{\"map\":[]}", "invalid type: sequence, expected a map at line 1 column 7"},
        {"{\"map\":{\"a\":\"b\"}}", "invalid type: string \"b\", expected f64 at line 1 column 15"},
        {"{\"stop\":5}", "invalid type: integer `5`, expected struct MapStopDto at line 1 column 9"},
        {"{\"stop\":{\"kind\":true}}", "invalid type: boolean `true`, expected i32 at line 1 column 20"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_reader_failure_of<AllKinds>(c.body), c.expected) << "body: " << c.body;
}

TEST(JsonReader, RequiredKeysAndStrictArrays) {
    // The object form fails on the missing key and the array form on its length, each with its own
    // message. Strictness does not extend to unknown keys: "x" beside a good id is still skipped.
    const FailureCase cases[] = {
        {"{}", "missing field `id` at line 1 column 2"},
        {"[]", "invalid length 0, expected struct CreatedId with 1 element at line 1 column 2"},
        {"[\"6f9619ff-8b86-d011-b42d-00c04fc964ff\"]", "ok"},
        {"{\"id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"x\":1}", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_reader_failure_of<Strict>(c.body), c.expected) << "body: " << c.body;
}

TEST(JsonReader, EmptyFormsGiveDefaults) {
    // An absent key and a missing array item both leave the default, so these three bodies must
    // give the same record.
    for (std::string_view body : {"{}", "[]", " { } "}) {
        auto stop = json::decode<MapStopDto>(body);
        // Checked before the value is dereferenced on the next line; the same order is kept
        // throughout these tests.
        ASSERT_TRUE(stop.ok()) << body;
        EXPECT_EQ(*stop, MapStopDto{});
        auto link = json::decode<MapLinkDto>(body);
        ASSERT_TRUE(link.ok()) << body;
        EXPECT_TRUE(link->geometry.empty());
        EXPECT_EQ(link->length, 0.0);
        EXPECT_FALSE(link->vias.has_value());
    }
    auto all = json::decode<AllKinds>("{}");
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all->kind, "Delay");  // a record's own default
}

TEST(JsonReader, ObjectForm) {
    auto stop = json::decode<MapStopDto>(
        "{\"Name\":\"skipped\",\"x\":[[{\"y\":1}]],\"x\":2,\"lon\":2.35,\"lat\":48,\"kind\":7,\"name\":\"Gare\","
        "\"n\\u0061me2\":1,\"referenceName\":\"\"}");
    ASSERT_TRUE(stop.ok()) << stop.error().to_string();
    EXPECT_EQ(stop->name, "Gare");
    EXPECT_EQ(stop->kind, 7);
    EXPECT_EQ(stop->lon, 2.35);
    EXPECT_EQ(stop->lat, 48.0);
    // An empty text is a value: the optional holds "" and is not left empty.
    EXPECT_EQ(stop->referenceName, std::optional<std::string>(""));

    auto only_lat = json::decode<MapStopDto>("{\"lat\":null}");
    ASSERT_TRUE(only_lat.ok());
    EXPECT_FALSE(only_lat->lat.has_value());

    auto negative_zero = json::decode<MapLinkDto>("{\"length\":-0}");
    ASSERT_TRUE(negative_zero.ok());
    // Checks the sign bit, because -0.0 == 0.0 holds and an equality test would miss a lost sign.
    // The i32 field in the failure table refuses the same -0.
    EXPECT_TRUE(std::signbit(negative_zero->length));
}

TEST(JsonReader, ArrayForm) {
    // Items are matched to fields by position and the array may stop early: six are given here,
    // and the remaining fields, isReliefPoint among them, keep their defaults.
    auto stop = json::decode<MapStopDto>("[\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"GARE\",\"Gare\",1,2.5,48.5]");
    ASSERT_TRUE(stop.ok()) << stop.error().to_string();
    EXPECT_EQ(stop->code, "GARE");
    EXPECT_EQ(stop->name, "Gare");
    EXPECT_EQ(stop->kind, 1);
    EXPECT_EQ(stop->lon, 2.5);
    EXPECT_EQ(stop->lat, 48.5);
    EXPECT_FALSE(stop->isReliefPoint);

    // A null in first place is not the same as an item left out: it is read as the identifier and
    // refused, whereas [] is accepted.
    auto link = json::decode<MapLinkDto>("[null]");
    EXPECT_FALSE(link.ok());

    // Object and array forms mixed in one list.
    auto links = json::decode<std::vector<MapLinkDto>>("[{\"length\":1},[],[\"6f9619ff8b86d011b42d00c04fc964ff\"]]");
    ASSERT_TRUE(links.ok());
    // The size must be right before items 0 and 2 are indexed. The middle item, [], counts as a
    // whole link made of defaults.
    ASSERT_EQ(links->size(), 3u);
    EXPECT_EQ((*links)[0].length, 1.0);
    EXPECT_EQ((*links)[2].id.to_string(), "6f9619ff-8b86-d011-b42d-00c04fc964ff");
}

TEST(JsonReader, UuidForms) {
    // Upper case, braces, the urn:uuid: prefix in either case and the form without hyphens are all
    // accepted, and all are written back in lower case with hyphens.
    const char* forms[] = {
        "6F9619FF-8B86-D011-B42D-00C04FC964FF",
        "{6f9619ff-8b86-d011-b42d-00c04fc964ff}",
        "URN:UUID:6f9619ff-8b86-d011-b42d-00c04fc964ff",
        "urn:uuid:6f9619ff-8b86-d011-b42d-00c04fc964ff",
        "6f9619ff8b86d011b42d00c04fc964ff",
    };
    for (const char* form : forms) {
        auto id = Uuid::parse(form);
        ASSERT_TRUE(id.ok()) << form;
        EXPECT_EQ(id->to_string(), "6f9619ff-8b86-d011-b42d-00c04fc964ff") << form;
    }
    // The braces are left out of the count: the last group is reported as 11 characters long, as
    // it would be without them.
    EXPECT_EQ(Uuid::parse("{6f9619ff-8b86-d011-b42d-00c04fc964f}").error(),
              "invalid group length in group 5: expected 12, found 11");
    // The offending character is reported whole although é takes two bytes in UTF-8, and its
    // position is counted from 1.
    EXPECT_EQ(Uuid::parse("6f9619ff-8b86-d011-b42d-00c04fc964fé").error(), "invalid character: found `é` at 36");
    // A digit that is none, a hyphen of too many, in each group.
    for (const char* bad : {"6f9619fg-8b86-d011-b42d-00c04fc964ff", "6f9619ff-8b8g-d011-b42d-00c04fc964ff",
                            "6f9619ff-8b86-d0 1-b42d-00c04fc964ff", "6f9619ff-8b86-d011-b42:-00c04fc964ff",
                            "6f9619ff-8b86-d011-b42d-00c04fc96-ff", "6f9619ff8b86d011b42d00c04fc964f-",
                            "{6f9619ff-8b86-d011-b42d-00c04fc964f/}"})
        EXPECT_FALSE(Uuid::parse(bad).ok()) << bad;
    EXPECT_TRUE(Uuid::parse("00000000-0000-0000-0000-000000000000")->is_nil());
    // Index 14 is the first digit of the third group (8 digits, a hyphen, 4 digits, a hyphen come
    // before), where a UUID carries its version.
    EXPECT_EQ(Uuid::new_v4().to_string()[14], '4');
    EXPECT_EQ(Uuid::new_v7().to_string()[14], '7');
}

TEST(JsonReader, Nesting) {
    // 127 nested lists are read; the 128th level is refused.
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The deepest text that still reads; together with the next line it fixes the limit from both
    // sides.
    EXPECT_TRUE(json::decode<json::Value>(nested(127)).ok());
    EXPECT_EQ(json_reader_failure_of<json::Value>(nested(128)), "recursion limit exceeded at line 1 column 128");

    // A value under a key the record does not know spends the allowance as a read one does: a
    // skipped list of 126 levels inside the record is passed over, one of 127 refused.
    auto stop = json::decode<MapStopDto>("{\"x\":" + nested(126) + ",\"code\":\"a\"}");
    ASSERT_TRUE(stop.ok()) << stop.error().to_string();
    EXPECT_EQ(stop->code, "a");
    // The record itself uses one level, so the 127th bracket inside it opens level 128. It stands
    // after the 5 characters {"x": and so at column 132.
    EXPECT_EQ(json_reader_failure_of<MapStopDto>("{\"x\":" + nested(127) + ",\"code\":\"a\"}"),
              "recursion limit exceeded at line 1 column 132");
    // A million open brackets fail at the same column as 127 do, which shows that reading stops at
    // the limit and does not recurse through the rest.
    EXPECT_EQ(json_reader_failure_of<MapStopDto>("{\"x\":" + std::string(1'000'000, '[')),
              "recursion limit exceeded at line 1 column 132");
    // Three levels are well within the allowance, so the failure is the missing end of the text,
    // placed at its last character.
    EXPECT_EQ(json_reader_failure_of<MapStopDto>("{\"x\":[[[" ), "EOF while parsing a list at line 1 column 8");
}

TEST(JsonReader, StringsAreDecoded) {
    auto stop = json::decode<MapStopDto>(R"({"name":"a\"b\\c\/d\b\f\n\r\t\u00e9\ud83d\ude00€"})");
    ASSERT_TRUE(stop.ok()) << stop.error().to_string();
    EXPECT_EQ(stop->name, "a\"b\\c/d\b\f\n\r\t\u00e9\U0001F600€");
}

TEST(JsonReader, LenientDateTimes) {
    struct Case {
        const char* json;
        // Empty means that the read succeeds but yields no instant, which is different from a
        // failure.
        std::optional<std::string> utc;
    };
    // An offset is converted, so 08:00 at +02:00 becomes 06:00Z, and a text with no zone is taken
    // as UTC. Blanks around the text are dropped, even a no-break space. A date alone, a time
    // without seconds, a dot with no digits after it and the word UTC all yield no instant.
    const Case cases[] = {
        {"\"2024-05-01T08:00:00+02:00\"", "2024-05-01T06:00:00Z"},
        {"\"2024-05-01T08:00:00Z\"", "2024-05-01T08:00:00Z"},
        {"\"2024-05-01t08:00:00z\"", "2024-05-01T08:00:00Z"},
        {"\"2024-05-01 08:00:00+02:00\"", "2024-05-01T06:00:00Z"},
        {"\"2024-05-01T08:00:00\"", "2024-05-01T08:00:00Z"},
        {"\"2024-05-01 08:00:00.250\"", "2024-05-01T08:00:00.25Z"},
        {"\"\\u00a0 2024-05-01T08:00:00Z \\n\"", "2024-05-01T08:00:00Z"},
        {"\"2025-03-14T09:30:00UTC\"", std::nullopt},
        {"\"2025-03-14 09:30:00utc\"", std::nullopt},
        {"\"2024-05-01T08:00:00.\"", std::nullopt},
        {"\"2024-05-01 08:00:00.\"", std::nullopt},
        {"\"\"", std::nullopt},
        {"\"   \"", std::nullopt},
        {"null", std::nullopt},
        {"\"2024-05-01\"", std::nullopt},
        {"\"2024-05-01T08:00\"", std::nullopt},
        {"\"2024-02-30T08:00:00\"", std::nullopt},
        {"\"yesterday\"", std::nullopt},
        {"\"2024-05-01T08:00:00Z trailing\"", std::nullopt},
    };
    for (const auto& c : cases) {
        json::Reader r(c.json);
        auto got = json::read_lenient_datetime(r);
        // Holds for the unusable texts as well: leniency means they give an empty result and not
        // an error.
        ASSERT_TRUE(got.ok()) << c.json;
        std::optional<std::string> text;
        // Only an instant that was found is formatted; otherwise `text` stays empty and matches a
        // row that expects none.
        if (*got) text = format_rfc3339(**got);
        EXPECT_EQ(text, c.utc) << c.json;
    }
    // Leniency covers the content of a text, not its type, so a number still fails as it would for
    // any string field.
    json::Reader number("5");
    EXPECT_EQ(json::read_lenient_datetime(number).error().to_string(),
              "invalid type: integer `5`, expected a string at line 1 column 1");
}

TEST(JsonReader, StrictDateTimes) {
    // The strict reader of every instant field takes Z, z or ±HH:MM; the word "UTC" only the
    // fields whose server writes it: a driver's message's sending instant and an audit entry's.
    struct Case {
        const char* text;
        // `strict` is expected from a plain DateTime, bare or optional; `named` from the two
        // record fields that also take the word UTC. The columns differ only in the rows that end
        // in utc or UTC.
        std::optional<std::string> strict, named;
    };
    // "UT" is refused by both readers, so the word must be complete, and a text without any zone
    // is refused too, unlike in the lenient reader. The row at 00:30+01:00 on 1 January checks
    // that conversion carries back into the previous year, to 23:30Z on 31 December.
    const Case cases[] = {
        {"2025-03-14T08:30:00Z", "2025-03-14T08:30:00Z", "2025-03-14T08:30:00Z"},
        {"2025-03-14 09:30:00+01:00", "2025-03-14T08:30:00Z", "2025-03-14T08:30:00Z"},
        {"2025-03-14t08:30:00.5z", "2025-03-14T08:30:00.5Z", "2025-03-14T08:30:00.5Z"},
        {"2025-01-01T00:30:00+01:00", "2024-12-31T23:30:00Z", "2024-12-31T23:30:00Z"},
        {"2025-03-14T08:30:00utc", std::nullopt, "2025-03-14T08:30:00Z"},
        {"2025-03-14T08:30:00UTC", std::nullopt, "2025-03-14T08:30:00Z"},
        {"2025-03-14T08:30:00", std::nullopt, std::nullopt},
        {"2025-03-14T08:30:00UT", std::nullopt, std::nullopt},
    };
    auto shown = [](const std::optional<DateTime>& t) { return t ? std::optional(format_rfc3339(*t)) : std::nullopt; };
    for (const auto& c : cases) {
        const std::string quoted = "\"" + std::string(c.text) + "\"";
        auto t = json::decode<DateTime>(quoted);
        // A failed read is turned into an empty result, so the table says whether an instant came
        // out, not which error was given.
        EXPECT_EQ(t ? shown(*t) : std::nullopt, c.strict) << c.text;
        // Read again as an optional, because wrapping the kind must not change which texts it
        // accepts.
        auto bare = json::decode<std::optional<DateTime>>(quoted);
        EXPECT_EQ(bare ? shown(*bare) : std::nullopt, c.strict) << c.text;
        // Goes through the whole record, since the wider rule belongs to this field and not to the
        // DateTime type read above.
        auto m = json::decode<DriverMessageDto>(R"({"createdAt":)" + quoted + "}");
        EXPECT_EQ(m ? shown(m->createdAt) : std::nullopt, c.named) << "message " << c.text;
        auto a = json::decode<AuditEntryDto>(R"({"at":)" + quoted + "}");
        EXPECT_EQ(a ? shown(a->at) : std::nullopt, c.named) << "audit " << c.text;
    }
    // A message's instant also takes spaces before the word.
    EXPECT_TRUE(json::decode<DriverMessageDto>(R"({"createdAt":"2025-03-14T08:30:00 UTC"})"));
}

TEST(JsonReader, FreeValuesKeepTheLaterKey) {
    // The second "b" replaces the first, where a record would report a duplicate field. Its value
    // is the largest u64 and must come back digit for digit, not as a rounded floating point
    // number.
    auto v = json::decode<json::Value>("{\"b\":1,\"a\":[true,null,-5,2.5,\"x\"],\"b\":18446744073709551615}");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(json::encode(*v), "{\"a\":[true,null,-5,2.5,\"x\"],\"b\":18446744073709551615}");

    auto raw = json::decode<json::RawValue>(" {\"z\" : [1,  2.50]} ");
    ASSERT_TRUE(raw.ok());
    // Blanks around the value are dropped, but those inside it stay, and 2.50 keeps its final
    // zero: the text is stored as sent and not written anew.
    EXPECT_EQ(raw->text, "{\"z\" : [1,  2.50]}");
}

// A reply's list read item by item: a record that does not read is left out and counted; a text
// that is not JSON or nests too deep fails the whole read, as a plain list does.
TEST(JsonReader, SiftedListsLeaveOutTheRecordsThatDoNotRead) {
    struct Case {
        const char* name;
        std::string body;
        // Enough to tell which records survived and in what order, as the rows give their good
        // records distinct numbers.
        std::vector<std::int32_t> kept;  // each kept record's "i32"
        std::size_t left_out;
    };
    // In some rows the bad value comes before other fields or after a whole inner record, so the
    // reader has to find the end of the failed item before it can go on. In the row
    // [7,{"i32":2},null] the 7 and the null are not records, so both are counted and one record is
    // kept.
    const Case cases[] = {
        {"all read", R"([{"i32":1},{"i32":2}])", {1, 2}, 0},
        {"a text for a number", R"([{"i32":1},{"i32":"deux"},{"i32":3}])", {1, 3}, 1},
        {"a date that is none", R"([{"day":"demain","i32":1},{"i32":2}])", {2}, 1},
        {"a bad value in an inner list", R"([{"list":[1,"a"],"i32":1},{"i32":2,"list":[4]}])", {2}, 1},
        {"not a record", R"([7,{"i32":2},null])", {2}, 2},
        {"a bad value past an inner record", R"([{"stop":{"code":"a"},"flag":3},{"i32":5}])", {5}, 1},
        {"none", "[]", {}, 0},
    };
    // The ASSERT inside leaves only this lambda, so after one failed case the loop still runs the
    // others.
    const auto check = [](const Case& c, const json::Result<json::Sifted<AllKinds>>& r) {
        ASSERT_TRUE(r.ok()) << r.error().to_string();
        std::vector<std::int32_t> kept;
        for (const AllKinds& k : r->items) kept.push_back(k.i32);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(r->left_out, c.left_out);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c, json::decode<json::Sifted<AllKinds>>(c.body));
        // The same bodies go through the second entry point, decode_owned, which must keep and
        // count the same records.
        check(c, json::decode_owned<json::Sifted<AllKinds>>(c.body));
    }
    // The whole read fails, with the failure a plain list gives.
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The row {"i32":"x",} has a wrong type, which alone would just be left out, and then a stray
    // comma, which makes the item invalid JSON. The failure reported is still the plain list's,
    // which stops at "x". The last row wraps 127 lists in one more, one level past the limit.
    for (const std::string& body : {std::string(R"([{"i32":1},{"i32":2,])"), std::string(R"([{"i32":"x",}])"),
                                   std::string(R"([{"i32":1},{"i32":2)"), std::string(R"([{"i32":1}] x)"),
                                   std::string(R"([{"text":"a)") + "\x01" + R"("}])", "[" + nested(127) + "]"}) {
        SCOPED_TRACE(body);
        const std::string plain = json_reader_failure_of<std::vector<AllKinds>>(body);
        // Without this check the comparison below would also pass if both reads accepted the body.
        EXPECT_NE(plain, "ok");
        EXPECT_EQ(json_reader_failure_of<json::Sifted<AllKinds>>(body), plain);
        // Any well-formed item can be read as a free value, so only broken or too deeply nested
        // text is left to fail, and it must fail as in a plain list.
        EXPECT_EQ(json_reader_failure_of<json::Sifted<json::Value>>(body),
                  json_reader_failure_of<std::vector<json::Value>>(body));
    }
}

}  // namespace
