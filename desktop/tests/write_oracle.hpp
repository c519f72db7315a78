#pragma once
// A check at every write the demo server receives: each field its body carries equals what the
// server holds of that record then, unless the same press with nothing done between also differs
// there (the field the press edited). A write built over an older copy of its record (the loaded
// list taken over the kept copy, a base freed by a dropped read) carries a field it did not edit
// with an old value.

#include <algorithm>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo_server.hpp"
#include "json/codec.hpp"
#include "json/value.hpp"
#include "util/uuid.hpp"

namespace melvora::app::test {

/// A write as it arrived: its request line, and where its body differed from the server's records.
struct SeenWrite {
    std::string request;  ///< "PUT /api/trips/<id>"
    std::string body;
    /// "<record place>.<field>" → what the body carried, and what the server held.
    std::map<std::string, std::pair<std::string, std::string>> differing;
};

namespace oracle_detail {

inline std::vector<std::string> pieces(std::string_view text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t to = std::min(text.find('/', from), text.size());
        if (to > from) out.emplace_back(text.substr(from, to - from));
        from = to + 1;
    }
    return out;
}

/// A record's JSON object; a trip's text starts with its line and route ids.
inline std::optional<json::Value::Object> object_of(const std::string& text) {
    const std::size_t brace = text.find('{');
    if (brace == std::string::npos) return std::nullopt;
    auto v = json::decode<json::Value>(std::string_view(text).substr(brace));
    if (!v || !v->get_if<json::Value::Object>()) return std::nullopt;
    return *v->get_if<json::Value::Object>();
}

inline std::string text_of(const json::Value& v) { return json::encode(v); }

inline void compare(const json::Value::Object& sent, const std::string& place, const json::Value::Object& held,
                    std::map<std::string, std::pair<std::string, std::string>>& out) {
    for (const auto& [field, value] : sent) {
        const auto it = held.find(field);
        if (it != held.end() && !(it->second == value)) out[place + "." + field] = {text_of(value), text_of(it->second)};
    }
}

/// The objects of a body that name a record by their "id", down two levels (a list of rows, a
/// field holding a list).
inline void objects_with_ids(const json::Value& v, int depth, std::vector<const json::Value::Object*>& out) {
    if (depth > 2) return;
    if (const auto* o = v.get_if<json::Value::Object>()) {
        if (const auto id = o->find("id"); id != o->end() && id->second.get_if<std::string>()) out.push_back(o);
        for (const auto& [k, child] : *o) objects_with_ids(child, depth + 1, out);
    } else if (const auto* a = v.get_if<json::Value::Array>()) {
        for (const json::Value& child : *a) objects_with_ids(child, depth + 1, out);
    }
}

/// The rows of a body that name a day's item by their "itemId" (the realised hours): the item's
/// records are those whose place ends with that id (its override of the day).
inline std::vector<const json::Value::Object*> rows_of_items(const json::Value& v) {
    std::vector<const json::Value::Object*> out;
    if (const auto* a = v.get_if<json::Value::Array>())
        for (const json::Value& row : *a)
            if (const auto* o = row.get_if<json::Value::Object>())
                if (const auto item = o->find("itemId"); item != o->end() && item->second.get_if<std::string>()) out.push_back(o);
    return out;
}

}  // namespace oracle_detail

/// Where `body` differs from the records `held` that the request names: by an id in its path
/// (or a single record's name and day, "day-note/2026-03-05"), and by the "id" of its objects.
inline SeenWrite seen_write(const std::string& method, const std::string& path, const std::string& body,
                            const std::map<std::string, std::string>& held) {
    using namespace oracle_detail;
    SeenWrite seen{method + " /" + path, body, {}};
    const auto parsed = json::decode<json::Value>(body);
    if (!parsed) return seen;
    const std::vector<std::string> in_path = pieces(path);
    const std::set<std::string> path_set(in_path.begin(), in_path.end());
    std::map<std::string, std::vector<std::string>> by_id;  // a record's last piece → its places
    for (const auto& [place, text] : held) {
        const std::size_t slash = place.rfind('/');
        by_id[place.substr(slash == std::string::npos ? 0 : slash + 1)].push_back(place);
    }
    const auto* whole = parsed->get_if<json::Value::Object>();
    if (whole)
        for (const std::string& piece : in_path) {
            const auto it = by_id.find(piece);
            if (it == by_id.end()) continue;
            for (const std::string& place : it->second) {
                // A single record named by a day is the request's when every piece of its name is.
                const std::vector<std::string> named = pieces(place);
                bool all = static_cast<bool>(Uuid::parse(piece));
                if (!all && named.size() > 1) {
                    all = true;
                    for (std::size_t i = 1; i < named.size(); ++i) all = all && path_set.count(named[i]) > 0;
                }
                if (!all) continue;
                if (const auto record = object_of(held.at(place))) compare(*whole, place, *record, seen.differing);
            }
        }
    std::vector<const json::Value::Object*> rows;
    objects_with_ids(*parsed, whole ? 1 : 0, rows);
    for (const json::Value::Object* row : rows) {
        const std::string& id = *row->at("id").get_if<std::string>();
        if (path_set.count(id)) continue;
        if (const auto it = by_id.find(id); it != by_id.end())
            for (const std::string& place : it->second)
                if (const auto record = object_of(held.at(place))) compare(*row, place, *record, seen.differing);
    }
    for (const json::Value::Object* row : rows_of_items(*parsed))
        if (const auto it = by_id.find(*row->at("itemId").get_if<std::string>()); it != by_id.end())
            for (const std::string& place : it->second)
                if (const auto record = object_of(held.at(place))) compare(*row, place, *record, seen.differing);
    return seen;
}

/// The names of the records a request may carry: the pieces of its path and its objects' ids.
inline std::set<std::string> names_in(const std::string& path, const std::string& body) {
    using namespace oracle_detail;
    const std::vector<std::string> in_path = pieces(path);
    std::set<std::string> out(in_path.begin(), in_path.end());
    if (const auto parsed = json::decode<json::Value>(body)) {
        std::vector<const json::Value::Object*> rows;
        objects_with_ids(*parsed, 0, rows);
        for (const json::Value::Object* row : rows) out.insert(*row->at("id").get_if<std::string>());
        for (const json::Value::Object* row : rows_of_items(*parsed)) out.insert(*row->at("itemId").get_if<std::string>());
    }
    return out;
}

/// Every write the server receives while it lives, checked against the records it holds then.
class WriteOracle {
public:
    explicit WriteOracle(demo::DemoServer& server) : server_(server) {
        server_.observe_writes([this](const demo::DemoServer::ArrivingWrite& w) {
            SeenWrite seen = seen_write(w.method, w.path, w.body, w.records(names_in(w.path, w.body)));
            std::lock_guard lock(mutex_);
            seen_.push_back(std::move(seen));
        });
    }
    ~WriteOracle() { server_.observe_writes({}); }
    WriteOracle(const WriteOracle&) = delete;
    WriteOracle& operator=(const WriteOracle&) = delete;

    /// The writes seen since the last call.
    std::vector<SeenWrite> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(seen_, {});
    }
    /// How many writes were seen since the last `take`.
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return seen_.size();
    }
    /// The writes seen since the last `take` from the `from`th on, left in place.
    std::vector<SeenWrite> since(std::size_t from) const {
        std::lock_guard lock(mutex_);
        return {seen_.begin() + static_cast<std::ptrdiff_t>(std::min(from, seen_.size())), seen_.end()};
    }
    void drop_from(std::size_t from) {
        std::lock_guard lock(mutex_);
        if (from < seen_.size()) seen_.erase(seen_.begin() + static_cast<std::ptrdiff_t>(from), seen_.end());
    }

private:
    demo::DemoServer& server_;
    mutable std::mutex mutex_;
    std::vector<SeenWrite> seen_;
};

/// The fields a write of `run` carried with another value than the server held, where the same
/// write of `reference` (the same presses with nothing between; its nth of the same request) did
/// not: empty when there is none. With `edits_too`, also a field the press edits carried with
/// another value than the same write of `reference`: an edit made from an older copy (a
/// renumbering in the order of times no longer held).
inline std::string stale_fields(const std::vector<SeenWrite>& run, const std::vector<SeenWrite>& reference,
                                bool edits_too = false) {
    std::string out;
    std::size_t shown = 0, found = 0;
    std::map<std::string, std::size_t> nth;
    for (const SeenWrite& w : run) {
        const std::size_t n = nth[w.request]++;
        const SeenWrite* same = nullptr;
        std::size_t k = 0;
        for (const SeenWrite& r : reference)
            if (r.request == w.request && k++ <= n) same = &r;
        if (!same) continue;
        std::string edited;
        for (const auto& [field, values] : same->differing) edited += " " + field.substr(field.rfind('.') + 1);
        for (const auto& [field, values] : w.differing) {
            const auto edit = same->differing.find(field);
            const bool stale = edit == same->differing.end() || (edits_too && edit->second.first != values.first);
            if (stale && ++found && shown++ < 6)
                out += "\n      " + w.request + " carried " + field.substr(field.rfind('.') + 1) + " = " +
                       values.first.substr(0, 200) + "\n        where the server held " + values.second.substr(0, 200) +
                       " (" + field.substr(0, field.rfind('.')) + "; the press edits" + (edited.empty() ? " nothing" : edited) + ")";
        }
    }
    if (found > shown) out += "\n      … (" + std::to_string(found) + " fields)";
    return out;
}

}  // namespace melvora::app::test
