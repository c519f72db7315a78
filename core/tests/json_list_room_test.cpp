// The lists of one read share one room: free values, maps and records' lists, each short, are
// refused together once their items pass it, in French; and every value passed over spends the
// nesting allowance as a read one does.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "json/codec.hpp"
#include "json/value.hpp"
#include "records/network.hpp"
#include "records/regular_services.hpp"

namespace melvora::json {
namespace list_room_test {

/// The room of the reads below: small, so that the texts that pass it stay short.
constexpr std::size_t kRoom = std::size_t{1} << 20;
const std::string kTooLarge = "listes trop longues (plus de 1 Mo en tout)";

/// "ok", or the failure of a read of `text` as a T within `room`.
template <class T>
std::string read_within(std::string_view text, std::size_t room = kRoom) {
    Reader r(text, kDefaultDepth, room);
    T out{};
    if (!Codec<T>::read(r, out) || !r.end()) return r.take_error().to_string();
    return "ok";
}

/// `count` copies of `item`, comma-separated.
std::string repeated(std::string_view item, std::size_t count) {
    std::string out;
    out.reserve(count * (item.size() + 1));
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ',';
        out += item;
    }
    return out;
}

/// `count` members "k0":0,"k1":0,… of an object.
std::string members(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    return out;
}

/// A record of free values, of a map and of a list, as a reply may nest them.
struct Nested {
    std::vector<Value> values;
    std::map<std::string, std::int32_t> counts;
    std::vector<std::vector<std::int32_t>> numbers;

    static constexpr std::string_view json_name = "Nested";
    template <class S = Nested>
    static constexpr auto json_fields() {
        return Fields{field("values", &S::values), field("counts", &S::counts), field("numbers", &S::numbers)};
    }
};

/// One shape of a reply: its text for `n` items, each of which takes `item` bytes of the room.
struct Shape {
    const char* name;
    std::size_t item;
    std::function<std::string(std::size_t)> text;
    std::string (*read)(std::string_view, std::size_t);
};

// Each shape's lists are short (none near the most a list holds), and each read takes their items
// from the one room: within it they read, four times as many are refused, said in French.
TEST(ListRoom, EveryListOfAReadTakesFromOneRoom) {
    const std::size_t value = sizeof(Value);
    const std::size_t member = member_room<Value::Object>();
    const std::size_t count = member_room<std::map<std::string, std::int32_t>>();
    const Shape shapes[] = {
        // Free lists of empty lists, a thousand to a list.
        {"free lists", value,
         [](std::size_t n) { return "[" + repeated("[" + repeated("[]", 1000) + "]", n / 1000) + "]"; },
         &read_within<Value>},
        // Free objects, a thousand members each.
        {"free objects", member,
         [](std::size_t n) { return "[" + repeated("{" + members(1000) + "}", n / 1000) + "]"; },
         &read_within<Value>},
        // A record's free values, each a list of a thousand empty lists.
        {"a record's free values", value,
         [](std::size_t n) { return R"({"values":[)" + repeated("[" + repeated("[]", 1000) + "]", n / 1000) + "]}"; },
         &read_within<Nested>},
        // A record's map of counts.
        {"a record's map", count, [](std::size_t n) { return R"({"counts":{)" + members(n) + "}}"; },
         &read_within<Nested>},
        // A segment's variations: lists of lists in a record of a reply's list.
        {"a segment's variations", value,
         [](std::size_t n) {
             return R"([{"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","variations":[)" +
                    repeated("[" + repeated("[]", 1000) + "]", n / 1000) + "]}]";
         },
         &read_within<std::vector<Segment>>},
    };
    for (const Shape& s : shapes) {
        const std::size_t fits = kRoom / s.item / 2 / 1000 * 1000;
        EXPECT_EQ(s.read(s.text(fits), kRoom), "ok") << s.name;
        EXPECT_EQ(s.read(s.text(4 * fits), kRoom), kTooLarge) << s.name;
    }
}

// Kinds met in one record share it too: free values, a map and typed lists, each of which alone
// reads at three times a quarter of the room, are refused together.
TEST(ListRoom, ListsOfEveryKindInOneRecordAreBoundedTogether) {
    const std::size_t quarter = kRoom / 4;
    const std::size_t values = quarter / sizeof(Value) / 1000 * 1000;
    const std::size_t counts = quarter / member_room<std::map<std::string, std::int32_t>>();
    const std::size_t numbers = quarter / sizeof(std::int32_t) / 1000 * 1000;
    // The record with `v`, `c` and `n` times a quarter of the room of each kind.
    const auto record = [&](std::size_t v, std::size_t c, std::size_t n) {
        return R"({"values":[)" + repeated("[" + repeated("[]", 1000) + "]", v * values / 1000) + R"(],"counts":{)" +
               members(c * counts) + R"(},"numbers":[)" + repeated("[" + repeated("0", 1000) + "]", n * numbers / 1000) +
               "]}";
    };
    EXPECT_EQ(read_within<Nested>(record(1, 1, 1)), "ok");
    EXPECT_EQ(read_within<Nested>(record(3, 0, 0)), "ok");
    EXPECT_EQ(read_within<Nested>(record(0, 3, 0)), "ok");
    EXPECT_EQ(read_within<Nested>(record(0, 0, 3)), "ok");
    EXPECT_EQ(read_within<Nested>(record(2, 1, 2)), kTooLarge);
    EXPECT_EQ(read_within<Nested>(record(3, 3, 3)), kTooLarge);
}

/// A value `depth` lists deep.
std::string nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

struct NestingCase {
    const char* name;
    std::string text;
    std::string (*read)(std::string_view, std::size_t);
    const char* expected;
};

// Whatever passes over a value (a key the record does not know, a record of a sifted list left
// out, a raw value kept as sent) spends the nesting allowance from where it stands: 127 levels in
// all are read, the next refused, and nothing skips the refusal.
TEST(ListRoom, EveryValuePassedOverSpendsTheNestingAllowance) {
    const NestingCase cases[] = {
        {"a key the record does not know, in lists", "[[{\"x\":" + nested(124) + "}]]", &read_within<std::vector<std::vector<MapStopDto>>>,
         "ok"},
        {"a key the record does not know, in lists, one deeper", "[[{\"x\":" + nested(125) + "}]]",
         &read_within<std::vector<std::vector<MapStopDto>>>, "recursion limit exceeded at line 1 column 132"},
        {"a record of a sifted list left out", "[{\"code\":5,\"x\":" + nested(125) + "}]", &read_within<Sifted<MapStopDto>>,
         "ok"},
        {"a record of a sifted list left out, one deeper", "[{\"code\":5,\"x\":" + nested(126) + "}]",
         &read_within<Sifted<MapStopDto>>, "invalid type: integer `5`, expected a string at line 1 column 10"},
        {"a raw value", "[" + nested(126) + "]", &read_within<std::vector<RawValue>>, "ok"},
        {"a raw value, one deeper", "[" + nested(127) + "]", &read_within<std::vector<RawValue>>,
         "recursion limit exceeded at line 1 column 128"},
        {"a map's value", "{\"a\":" + nested(126) + "}", &read_within<std::map<std::string, Value>>, "ok"},
        {"a map's value, one deeper", "{\"a\":" + nested(127) + "}", &read_within<std::map<std::string, Value>>,
         "recursion limit exceeded at line 1 column 132"},
    };
    for (const NestingCase& c : cases) EXPECT_EQ(c.read(c.text, kRoom), c.expected) << c.name;
}

}  // namespace list_room_test
}  // namespace melvora::json
