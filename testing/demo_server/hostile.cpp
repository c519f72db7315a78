#include "hostile.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "json/reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace melvora::demo {
namespace {

using json::Value;

std::uint64_t fnv1a(std::string_view text, std::uint64_t h = 14695981039346656037ull) {
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

/// splitmix64: small, fast and the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// True once in `n` draws.
    bool one_in(std::uint64_t n) { return next() % n == 0; }
    template <class T, std::size_t N>
    const T& pick(const std::array<T, N>& a) {
        return a[next() % N];
    }

private:
    std::uint64_t state_;
};

bool digits(std::string_view s, std::size_t from, std::size_t n) {
    if (s.size() < from + n) return false;
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(from + n),
                       [](char c) { return c >= '0' && c <= '9'; });
}
bool looks_like_date(std::string_view s) { return s.size() == 10 && digits(s, 0, 4) && s[4] == '-' && digits(s, 5, 2); }
bool looks_like_datetime(std::string_view s) { return s.size() > 10 && looks_like_date(s.substr(0, 10)) && s[10] == 'T'; }
bool looks_like_uuid(std::string_view s) { return s.size() == 36 && s[8] == '-' && s[13] == '-' && s[18] == '-'; }

class Mutator {
public:
    // One reply in six also gets what no reader takes (nulls in required places, numbers
    // beyond 32 bits, negative numbers where unsigned ones were, reals beyond a float): the others
    // stay readable, so the screens get data to draw. Which replies break is drawn from the seed
    // and the request's path alone, so that it is the same whatever the day and the data; how
    // each reply is mutated is drawn from `seed`.
    Mutator(std::uint64_t seed, bool breaking, std::size_t list_length)
        : random_(seed), breaking_(breaking), list_length_(list_length) {}

    /// `key`: the member's name, empty in a list or at the top.
    void value(Value& v, int depth, std::string_view key = {}) {
        if (breaking_ && depth > 0 && random_.one_in(150)) {
            v = Value();
            return;
        }
        if (auto* o = v.get_if<Value::Object>()) {
            for (auto& [k, item] : *o) value(item, depth + 1, k);
        } else if (auto* a = v.get_if<Value::Array>()) {
            array(*a, depth);
        } else if (auto* s = v.get_if<std::string>()) {
            string(*s);
        } else if (v.get_if<std::int64_t>() || v.get_if<std::uint64_t>()) {
            // Counts, which the client may size its work by, always, and huge: every reply holding
            // one tries the client's bounds, whatever the seed (a zero would also make records
            // look empty, such as a network without lines that the client passes over).
            const bool count = key.ends_with("Count") || key.ends_with("count");
            if (count && !breaking_) v = Value(random_.pick(kHugeCounts));
            else if (count || random_.one_in(5)) v = integer(v.get_if<std::uint64_t>() != nullptr);
        } else if (v.get_if<double>()) {
            if (random_.one_in(5)) v = breaking_ ? random_.pick(kReals) : random_.pick(kReadableReals);
        } else if (auto* b = v.get_if<bool>()) {
            if (random_.one_in(10)) *b = !*b;
        }
    }

private:
    static constexpr std::array<std::int64_t, 8> kIntegers = {
        2147483647, -2147483647 - 1, -1, 0, 86400 * 400, -86400 * 30, 1000000, 2147483646};
    static constexpr std::array<std::int64_t, 4> kHugeCounts = {2147483647, 86400 * 400, 1000000, 2147483646};
    static constexpr std::array<std::int64_t, 5> kNonNegative = {2147483647, 0, 86400 * 400, 1000000, 2147483646};
    static constexpr std::array<double, 6> kReals = {1e308, -1e308, 0.0, -1.0, 4294967296.0, 1e-300};
    static constexpr std::array<double, 5> kReadableReals = {0.0, -1.0, 4294967296.0, 1e-300, -1e9};
    /// Room left for long strings and lists in one reply.
    static constexpr std::size_t kBudget = 3u << 20;

    /// A replacement for an integer; for a `non_negative` one (which may be read as unsigned) a
    /// non-negative one but in the replies no reader takes.
    Value integer(bool non_negative) {
        if (!breaking_) return Value(non_negative ? random_.pick(kNonNegative) : random_.pick(kIntegers));
        // Now and then beyond 32 bits, which a 32-bit field refuses.
        if (random_.one_in(12)) return Value(random_.one_in(2) ? std::int64_t{9007199254740993} : std::int64_t{-9007199254740993});
        return Value(random_.pick(kIntegers));
    }

    void string(std::string& s) {
        if (looks_like_uuid(s)) return;
        if (looks_like_datetime(s)) {
            if (random_.one_in(5)) s = random_.one_in(2) ? "9999-12-31T23:59:59Z" : "0001-01-01T00:00:00Z";
            return;
        }
        if (looks_like_date(s)) {
            if (random_.one_in(5)) s = random_.one_in(2) ? "9999-12-31" : "0001-01-01";
            return;
        }
        if (!random_.one_in(12)) return;
        static constexpr std::array<std::string_view, 4> kPieces = {
            "Très longue désignation ", "ÉÈÀÇ œ€ ", "\xF0\x9D\x84\x9E ligne\n", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"};
        std::size_t want = random_.pick(std::array<std::size_t, 3>{300, 5000, 100000});
        if (list_length_ > 0) want = 300;
        if (used_ + want > kBudget) return;
        std::string out = s;
        while (out.size() < want) out += random_.pick(kPieces);
        used_ += out.size();
        s = std::move(out);
    }

    void array(Value::Array& a, int depth) {
        for (Value& item : a) value(item, depth + 1);
        if (a.empty() || list_length_ > 0 || !random_.one_in(10)) return;
        // The reply's own list is never emptied: its records are what the screen has to draw.
        if (random_.one_in(4) && depth > 0) {
            a.clear();
            return;
        }
        std::size_t item_size = 0;
        for (const Value& item : a) {
            json::Writer w;
            item.write(w);
            item_size += w.take().size() + 1;
        }
        item_size = std::max<std::size_t>(item_size / a.size(), 1);
        const std::size_t want = random_.pick(std::array<std::size_t, 3>{500, 5000, 30000});
        const std::size_t room = used_ < kBudget ? (kBudget - used_) / item_size : 0;
        const std::size_t count = std::min(want, room);
        if (count <= a.size()) return;
        // Written as that many elements, the ones there over and over (copies would cost more).
        lengths_[&a] = count;
        used_ += (count - a.size()) * item_size;
    }

public:
    void write(const Value& v, json::Writer& w) const {
        if (const auto* o = v.get_if<Value::Object>()) {
            w.begin_object();
            for (const auto& [key, item] : *o) {
                w.key(key);
                write(item, w);
            }
            w.end_object();
        } else if (const auto* a = v.get_if<Value::Array>()) {
            const auto it = lengths_.find(a);
            std::size_t n = it == lengths_.end() ? a->size() : it->second;
            const bool outermost = !in_list_;
            if (list_length_ > 0 && outermost && !a->empty()) n = list_length_;
            in_list_ = true;
            w.begin_array();
            if (n > a->size()) {
                // The items over and over: each written once, then copied (a list 50,000 long
                // was most of the tests' time in the server).
                std::vector<std::string> items;
                items.reserve(a->size());
                for (const Value& item : *a) {
                    json::Writer one;
                    write(item, one);
                    items.push_back(one.take());
                }
                for (std::size_t i = 0; i < n; ++i) w.raw(items[i % items.size()]);
            } else {
                for (std::size_t i = 0; i < n; ++i) write((*a)[i], w);
            }
            w.end_array();
            in_list_ = !outermost;
        } else {
            v.write(w);
        }
    }

private:
    std::unordered_map<const Value::Array*, std::size_t> lengths_;
    Random random_;
    bool breaking_;
    std::size_t list_length_;
    std::size_t used_ = 0;
    mutable bool in_list_ = false;  // while writing the items of a list
};

}  // namespace

std::uint64_t hostile_empty_objects(std::string_view request, std::size_t list_length) {
    if (list_length > 0) return 0;
    return request.substr(0, request.find('?')) == "GET /api/work-orders" ? 60'000'000 : 0;
}

void write_empty_objects(std::uint64_t count, std::uint64_t offset, char* out, std::size_t size) {
    StreamedReply{"[", "{}", count, "]"}.write(offset, out, size);
}

std::uint64_t StreamedReply::length() const {
    const std::uint64_t items = count == 0 ? 0 : count * (item.size() + 1) - 1;
    return head.size() + items + tail.size();
}

void StreamedReply::write(std::uint64_t offset, char* out, std::size_t size) const {
    const std::uint64_t unit = item.size() + 1;  // an item and the comma after it
    const std::uint64_t items = count == 0 ? 0 : count * unit - 1;
    while (size > 0) {
        std::string_view from;
        std::uint64_t at = 0;
        if (offset < head.size()) {
            from = head;
            at = offset;
        } else if (offset - head.size() < items) {
            at = (offset - head.size()) % unit;
            if (at == item.size()) {
                *out++ = ',';
                ++offset;
                --size;
                continue;
            }
            from = item;
        } else {
            from = tail;
            at = offset - head.size() - items;
            if (at >= from.size()) return;  // past its length
        }
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, from.size() - at));
        std::memcpy(out, from.data() + at, n);
        out += n;
        offset += n;
        size -= n;
    }
}

std::optional<StreamedReply> hostile_nested_lists(std::string_view request, std::string_view body, std::size_t list_length) {
    constexpr std::string_view prefix = "GET /api/networks/", suffix = "/vehicle-blocks";
    const std::string_view path = request.substr(0, request.find('?'));
    const bool is_board = path.size() > prefix.size() + suffix.size() && path.starts_with(prefix) && path.ends_with(suffix) &&
                       path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()).find('/') == std::string_view::npos;
    if (list_length > 0 || !is_board) return std::nullopt;
    // The board as sent, its blocks left for the lists; the first block, its trips left for the empty ones.
    json::Reader r(body);
    Value read;
    Value::Object board, block;
    if (Value::read(r, read) && r.end())
        if (const auto* o = read.get_if<Value::Object>()) board = *o;
    if (const auto blocks = board.find("blocks"); blocks != board.end())
        if (const auto* list = blocks->second.get_if<Value::Array>(); list && !list->empty())
            if (const auto* first = list->front().get_if<Value::Object>()) block = *first;
    board.erase("blocks");
    block.erase("trips");
    block.erase("links");
    // An object's text without its closing brace, ready for one more member.
    const auto opened = [](Value::Object o) {
        json::Writer w;
        Value(std::move(o)).write(w);
        std::string text = w.take();
        text.pop_back();
        return text + (text.size() > 1 ? "," : "");
    };
    std::string item = opened(std::move(block)) + R"("trips":[)";
    item.reserve(item.size() + 3 * kNestedTrips + 2);
    for (std::uint64_t i = 0; i < kNestedTrips; ++i) item += i ? ",{}" : "{}";
    item += "]}";
    return StreamedReply{opened(std::move(board)) + R"("blocks":[)", std::move(item), kNestedBlocks, "]}"};
}

std::optional<StreamedReply> hostile_streamed(std::string_view request, std::string_view body, std::size_t list_length) {
    if (const std::uint64_t empty = hostile_empty_objects(request, list_length))
        return StreamedReply{"[", "{}", empty, "]"};
    return hostile_nested_lists(request, body, list_length);
}

std::string hostile_reply(std::string_view body, std::uint64_t seed, std::string_view request, std::size_t list_length) {
    json::Reader r(body, 1 << 20);
    Value v;
    if (!Value::read(r, v) || !r.end()) return std::string(body);
    // The network list stays readable: without it no screen of a network has anything to draw.
    // Long lists come readable too: a refused reply would leave the screen nothing to hold.
    const std::string_view path = request.substr(0, request.find('?'));
    const bool breaking = path != "GET /api/networks" && list_length == 0 && Random(seed ^ fnv1a(path)).one_in(6);
    Mutator m(seed ^ fnv1a(body, fnv1a(request)), breaking, list_length);
    m.value(v, 0);
    json::Writer w;
    m.write(v, w);
    return w.take();
}

}  // namespace melvora::demo
