// Drives the writer with an arbitrary sequence of values and containers, in both layouts. The
// compact text must read back to the values written, the pretty text must be the compact one
// laid out (two spaces a level, ": " after keys, "{}" / "[]" when empty), and every number,
// UUID, date and date-time must read back to itself exactly.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"

namespace {

using melvora::Date;
using melvora::DateTime;
using melvora::Uuid;
using melvora::json::decode;
using melvora::json::decode_text;
using melvora::json::Value;
using melvora::json::Writer;

constexpr std::size_t kMaxDepth = 8;

// Valid UTF-8 text of code points taken from the input, escapes and controls included.
std::string text_from(FuzzedDataProvider& in) {
    std::string s;
    std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 16);
    for (std::size_t k = 0; k < n && in.remaining_bytes() > 0; ++k) {
        std::uint32_t cp = 0;
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: cp = in.ConsumeIntegralInRange<std::uint32_t>(0, 0x7F); break;
            case 1: cp = in.ConsumeIntegralInRange<std::uint32_t>(0, 0x7FF); break;
            case 2: cp = in.ConsumeIntegralInRange<std::uint32_t>(0, 0xFFFF); break;
            default: cp = in.ConsumeIntegralInRange<std::uint32_t>(0, 0x10FFFF); break;
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        if (cp < 0x80) {
            s.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return s;
}

template <class T>
T bits_of(FuzzedDataProvider& in) {
    static_assert(sizeof(T) <= 8);
    std::uint64_t raw = in.ConsumeIntegral<std::uint64_t>();
    T v;
    std::memcpy(&v, &raw, sizeof v);
    return v;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One container being written, and the value it reads back as.
struct Frame {
    bool object = false;
    Value::Array items;
    Value::Object members;
    std::string key;
};

class Driver {
public:
    explicit Driver(FuzzedDataProvider& in) : in_(in) {}

    void run() {
        while (!done_ && in_.remaining_bytes() > 0) step();
        if (!done_ && frames_.empty()) scalar([](Writer& w) { w.null(); }, Value());
        while (!frames_.empty()) close();
    }

    const std::string& compact() const { return compact_.text(); }
    const std::string& pretty() const { return pretty_.text(); }
    const Value& expected() const { return root_; }

private:
    void step() {
        switch (in_.ConsumeIntegralInRange<int>(0, 12)) {
            case 0: open(true); break;
            case 1: open(false); break;
            case 2:
                if (!frames_.empty()) close();
                break;
            case 3: scalar([](Writer& w) { w.null(); }, Value()); break;
            case 4: {
                bool b = in_.ConsumeBool();
                scalar([&](Writer& w) { w.boolean(b); }, Value(b));
                break;
            }
            case 5: {
                auto v = in_.ConsumeIntegral<std::int64_t>();
                check_text(v);
                scalar([&](Writer& w) { w.integer(v); },
                       v < 0 ? Value(v) : Value(static_cast<std::uint64_t>(v)));
                break;
            }
            case 6: {
                auto v = in_.ConsumeIntegral<std::uint64_t>();
                check_text(v);
                scalar([&](Writer& w) { w.unsigned_integer(v); }, Value(v));
                break;
            }
            case 7: {
                double v = bits_of<double>(in_);
                check_number(v);
                scalar([&](Writer& w) { w.number(v); }, std::isfinite(v) ? Value(v) : Value());
                break;
            }
            case 8: {
                float v = bits_of<float>(in_);
                std::string text = check_number(v);
                scalar([&](Writer& w) { w.number(v); }, *decode<Value>(text));
                break;
            }
            case 9: {
                std::string s = text_from(in_);
                scalar([&](Writer& w) { w.string(s); }, Value(s));
                break;
            }
            case 10: {
                Uuid id;
                for (auto& b : id.bytes) b = in_.ConsumeIntegral<std::uint8_t>();
                auto back = decode<Uuid>(melvora::json::encode(id));
                if (!back || !(*back == id)) std::abort();
                scalar([&](Writer& w) { w.uuid(id); }, Value(id.to_string()));
                break;
            }
            case 11: {
                // 0000-01-01 to 9999-12-31.
                auto days = in_.ConsumeIntegralInRange<std::int64_t>(-719528, 2932896);
                Date d = Date::from_days_since_epoch(days);
                auto back = decode<Date>(melvora::json::encode(d));
                if (!back || !(*back == d)) std::abort();
                scalar([&](Writer& w) { w.date(d); }, Value(d.to_string()));
                break;
            }
            default: {
                DateTime t{in_.ConsumeIntegralInRange<std::int64_t>(-62167219200, 253402300799),
                           in_.ConsumeIntegralInRange<std::uint32_t>(0, 999999999)};
                std::string text = melvora::json::encode(t);
                auto back = decode<DateTime>(text);
                if (!back || !(*back == t)) std::abort();
                scalar([&](Writer& w) { w.string(melvora::format_rfc3339(t)); }, *decode<Value>(text));
                break;
            }
        }
    }

    template <class T>
    void check_text(T v) {
        auto back = decode<T>(melvora::json::encode(v));
        if (!back || *back != v) std::abort();
    }

    template <class F>
    std::string check_number(F v) {
        std::string text = melvora::json::encode(v);
        if (!std::isfinite(v)) {
            if (text != "null") std::abort();
            return text;
        }
        auto back = decode_text<F>(text);
        if (!back || !same_bits(*back, v)) std::abort();
        return text;
    }

    // Before a value inside an object: its key.
    void key_if_member() {
        if (frames_.empty() || !frames_.back().object) return;
        frames_.back().key = text_from(in_);
        compact_.key(frames_.back().key);
        pretty_.key(frames_.back().key);
    }

    template <class W>
    void scalar(W write, Value v) {
        key_if_member();
        write(compact_);
        write(pretty_);
        place(std::move(v));
    }

    void open(bool object) {
        if (frames_.size() >= kMaxDepth) return;
        key_if_member();
        if (object) {
            compact_.begin_object();
            pretty_.begin_object();
        } else {
            compact_.begin_array();
            pretty_.begin_array();
        }
        frames_.push_back(Frame{object, {}, {}, {}});
    }

    void close() {
        Frame f = std::move(frames_.back());
        frames_.pop_back();
        if (f.object) {
            compact_.end_object();
            pretty_.end_object();
            place(Value(std::move(f.members)));
        } else {
            compact_.end_array();
            pretty_.end_array();
            place(Value(std::move(f.items)));
        }
    }

    void place(Value v) {
        if (frames_.empty()) {
            root_ = std::move(v);
            done_ = true;
            return;
        }
        Frame& top = frames_.back();
        if (top.object) top.members.insert_or_assign(top.key, std::move(v));
        else top.items.push_back(std::move(v));
    }

    FuzzedDataProvider& in_;
    Writer compact_;
    Writer pretty_{true};
    std::vector<Frame> frames_;
    Value root_;
    bool done_ = false;
};

// The compact text laid out the way the pretty writer lays it out.
std::string laid_out(std::string_view compact) {
    std::string out;
    out.reserve(2 * compact.size());
    std::size_t depth = 0;
    bool in_string = false;
    auto new_line = [&] {
        out.push_back('\n');
        out.append(2 * depth, ' ');
    };
    for (std::size_t i = 0; i < compact.size(); ++i) {
        char c = compact[i];
        if (in_string) {
            out.push_back(c);
            if (c == '\\') out.push_back(compact[++i]);
            else if (c == '"') in_string = false;
            continue;
        }
        switch (c) {
            case '"': in_string = true; out.push_back(c); break;
            case '{':
            case '[':
                out.push_back(c);
                if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
                    out.push_back(compact[++i]);
                } else {
                    ++depth;
                    new_line();
                }
                break;
            case '}':
            case ']':
                --depth;
                new_line();
                out.push_back(c);
                break;
            case ',': out.push_back(c); new_line(); break;
            case ':': out.append(": "); break;
            default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Driver driver(in);
    driver.run();

    auto compact = decode<Value>(driver.compact());
    if (!compact || !(*compact == driver.expected())) std::abort();
    // Spaces and line breaks outside strings only: the pretty text reads the same.
    if (driver.pretty() != laid_out(driver.compact())) std::abort();
    return 0;
}
