#include "json/writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "json/number_format.hpp"
#include "util/secret.hpp"

namespace melvora::json {

void escape_string(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case 0x08: out.append("\\b"); break;
            case 0x09: out.append("\\t"); break;
            case 0x0A: out.append("\\n"); break;
            case 0x0C: out.append("\\f"); break;
            case 0x0D: out.append("\\r"); break;
            default:
                out.append("\\u00");
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
        }
    }
    out.append(s.data() + run, s.size() - run);
}

void write_json_date(const std::optional<Date>& date, std::string& out) {
    out.push_back('"');
    out.append(date ? date->to_string() : today_local().to_string());
    out.push_back('"');
}

Writer::Writer(bool pretty) : pretty_(pretty) { out_.reserve(128); }

Writer Writer::holding_secret() {
    Writer w;
    w.secret_ = true;
    return w;
}

void Writer::room(std::size_t n) {
    if (!secret_) return;
    // A comma, a line break and the indentation may come before the value.
    const std::size_t needed = out_.size() + n + 2 * has_items_.size() + 2;
    if (needed <= out_.capacity()) return;
    std::string grown;
    grown.reserve(std::max(needed, 2 * out_.capacity()));
    grown.append(out_);
    wipe_secret(out_);
    out_.swap(grown);
}

void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (has_items_.empty()) return;
    if (has_items_.back()) out_.push_back(',');
    has_items_.back() = true;
    if (pretty_) {
        out_.push_back('\n');
        out_.append(2 * has_items_.size(), ' ');
    }
}

void Writer::begin_object() {
    room(1);
    before_value();
    out_.push_back('{');
    has_items_.push_back(false);
}

void Writer::close(char bracket) {
    room(1);
    bool had = has_items_.back();
    has_items_.pop_back();
    if (pretty_ && had) {
        out_.push_back('\n');
        out_.append(2 * has_items_.size(), ' ');
    }
    out_.push_back(bracket);
}

void Writer::end_object() { close('}'); }

void Writer::begin_array() {
    room(1);
    before_value();
    out_.push_back('[');
    has_items_.push_back(false);
}

void Writer::end_array() { close(']'); }

void Writer::key(std::string_view k) {
    room(6 * k.size() + 4);
    before_value();
    out_.push_back('"');
    escape_string(out_, k);
    out_.append(pretty_ ? "\": " : "\":");
    after_key_ = true;
}

void Writer::null() {
    room(4);
    before_value();
    out_.append("null");
}

void Writer::boolean(bool b) {
    room(5);
    before_value();
    out_.append(b ? "true" : "false");
}

void Writer::integer(std::int64_t v) {
    room(24);
    before_value();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void Writer::unsigned_integer(std::uint64_t v) {
    room(24);
    before_value();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void Writer::number(double v) {
    room(32);
    before_value();
    if (!std::isfinite(v)) {
        out_.append("null");
        return;
    }
    append_shortest(out_, v, true);
}

void Writer::number(float v) {
    room(32);
    before_value();
    if (!std::isfinite(v)) {
        out_.append("null");
        return;
    }
    append_shortest_float(out_, v);
}

void Writer::string(std::string_view s) {
    room(6 * s.size() + 2);
    before_value();
    out_.push_back('"');
    escape_string(out_, s);
    out_.push_back('"');
}

void Writer::uuid(const Uuid& id) {
    room(38);
    before_value();
    char buf[36];
    format_uuid(id, buf);
    out_.push_back('"');
    out_.append(buf, 36);
    out_.push_back('"');
}

void Writer::date(const Date& d) {
    room(32);
    before_value();
    write_json_date(d, out_);
}

void Writer::raw(std::string_view json) {
    room(json.size());
    before_value();
    out_.append(json);
}

}  // namespace melvora::json
