#include "shapes.hpp"

#include <algorithm>

namespace melvora::demo {
namespace {

template <class T>
void member(json::Writer& w, std::string_view key, const T& value) {
    w.key(key);
    json::Codec<T>::write(w, value);
}

bool contains_folded(std::string_view hay, std::string_view needle) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return out;
    };
    return lower(hay).find(lower(needle)) != std::string::npos;
}

}  // namespace

std::string write_login(const std::string& token, const DateTime& expires, const UserDto& user,
                        const ClientControlDto& control, const std::string& operator_name) {
    json::Writer w;
    w.begin_object();
    member(w, "token", token);
    member(w, "expiresAt", expires);
    member(w, "user", user);
    w.key("update");
    w.null();
    member(w, "control", control);
    member(w, "operator", OperatorRef{operator_name});
    w.end_object();
    return w.take();
}

std::string write_live_state(std::int64_t seq, std::int64_t people_version, const std::vector<LiveChangeDto>& changes,
                             const std::vector<LivePersonDto>& people) {
    json::Writer w;
    w.begin_object();
    member(w, "seq", seq);
    member(w, "peopleVersion", people_version);
    member(w, "changes", changes);
    member(w, "people", people);
    w.end_object();
    return w.take();
}

std::string write_health(const std::string& status, const std::string& version) {
    json::Writer w;
    w.begin_object();
    member(w, "status", status);
    member(w, "version", version);
    w.end_object();
    return w.take();
}

std::string write_map_config() {
    json::Writer w;
    w.begin_object();
    member(w, "provider", std::string("demo"));
    member(w, "routingEngine", std::string("Tracé de démonstration"));
    member(w, "geocodingEngine", std::string("Arrêts du réseau"));
    w.end_object();
    return w.take();
}

std::string write_geocode(const World& world, const std::string& text) {
    json::Writer w;
    w.begin_array();
    int n = 0;
    for (const auto& s : world.networks.front().stops) {
        if (text.empty() || !contains_folded(s.name, text) || n >= 10) continue;
        ++n;
        w.begin_object();
        member(w, "label", s.name + ", " + world.town);
        member(w, "lat", s.lat.value_or(0));
        member(w, "lon", s.lon.value_or(0));
        w.end_object();
    }
    w.end_array();
    return w.take();
}

std::string write_alerts(const std::vector<Alert>& alerts) {
    json::Writer w;
    w.begin_array();
    for (const auto& a : alerts) {
        w.begin_object();
        member(w, "category", a.category);
        member(w, "subjectId", a.subjectId);
        member(w, "subject", a.subject);
        member(w, "item", a.item);
        member(w, "due", a.due);
        member(w, "daysLeft", a.daysLeft);
        w.end_object();
    }
    w.end_array();
    return w.take();
}

std::string write_unproduced(const Date& from, const Date& to, const std::vector<UnproducedItemDto>& items) {
    std::int32_t billable = 0, paid = 0;
    for (const auto& i : items) {
        billable += i.billable ? 1 : 0;
        paid += i.paid ? 1 : 0;
    }
    json::Writer w;
    w.begin_object();
    member(w, "from", from);
    member(w, "to", to);
    member(w, "totalCount", static_cast<std::int32_t>(items.size()));
    member(w, "billableCount", billable);
    member(w, "paidCount", paid);
    member(w, "items", items);
    w.end_object();
    return w.take();
}

std::string write_subcontracting(std::int32_t year, std::int32_t month, const std::vector<SubcontractTotalDto>& totals) {
    json::Writer w;
    w.begin_object();
    member(w, "year", year);
    member(w, "month", month);
    member(w, "totals", totals);
    w.end_object();
    return w.take();
}

std::string write_created_id(const Uuid& id) {
    json::Writer w;
    w.begin_object();
    member(w, "id", id);
    w.end_object();
    return w.take();
}

std::string write_message(const std::string& message) {
    json::Writer w;
    w.begin_object();
    member(w, "message", message);
    w.end_object();
    return w.take();
}

}  // namespace melvora::demo
