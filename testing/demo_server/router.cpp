#include "router.hpp"

namespace melvora::demo {

std::optional<std::string> Call::arg(const std::string& key) const {
    auto it = query.find(key);
    if (it == query.end()) return std::nullopt;
    return it->second;
}

Uuid Call::id(std::size_t i) const {
    if (i < params.size())
        if (auto id = Uuid::parse(params[i])) return *id;
    throw Refusal{404, "Fiche introuvable"};
}

Date Call::date_arg(const std::string& key) const {
    auto text = arg(key);
    if (text)
        if (auto d = json::decode<Date>("\"" + *text + "\"")) return *d;
    throw Refusal{400, "Date attendue dans « " + key + " »"};
}

std::int32_t Call::int_arg(const std::string& key, std::int32_t fallback) const {
    auto text = arg(key);
    if (!text) return fallback;
    try {
        return static_cast<std::int32_t>(std::stol(*text));
    } catch (...) {
        throw Refusal{400, "Nombre attendu dans « " + key + " »"};
    }
}

std::optional<Uuid> Call::uuid_arg(const std::string& key) const {
    if (auto text = arg(key))
        if (auto id = Uuid::parse(*text)) return *id;
    return std::nullopt;
}

Answer Answer::error(int status, std::string_view detail) {
    json::Writer w;
    w.begin_object();
    w.key("detail");
    w.string(detail);
    w.end_object();
    return Answer::json(w.take(), status);
}

void Router::add(std::string method, std::string_view pattern, Kind kind, Handler handler) {
    std::string re;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.substr(i, 2) == "{}") {
            re += "([^/]+)";
            ++i;
        } else if (std::string_view(".+*?()[]^$|\\").find(pattern[i]) != std::string_view::npos) {
            re += '\\';
            re += pattern[i];
        } else {
            re += pattern[i];
        }
    }
    routes_.push_back({std::move(method), std::string(pattern), std::regex(re), kind, std::move(handler)});
}

std::optional<Router::Match> Router::find(std::string_view method, std::string_view path) const {
    const std::string p(path);
    // A path spelled out in full wins over a pattern ("api/planning/unproduced" over "api/planning/{}").
    for (const auto& route : routes_)
        if (route.method == method && route.pattern == p) return Match{&route.handler, route.kind, {}};
    for (const auto& route : routes_) {
        if (route.method != method) continue;
        std::smatch m;
        if (!std::regex_match(p, m, route.regex)) continue;
        Match out{&route.handler, route.kind, {}};
        for (std::size_t i = 1; i < m.size(); ++i) out.params.push_back(m[i].str());
        return out;
    }
    return std::nullopt;
}

Router make_router() {
    Router r;
    add_session_routes(r);
    add_network_routes(r);
    add_offer_routes(r);
    add_scheduling_routes(r);
    add_operations_routes(r);
    add_staff_routes(r);
    add_workshop_routes(r);
    add_file_routes(r);
    // Last: the generic collections, so that the specific routes above win.
    add_record_routes(r);
    return r;
}

}  // namespace melvora::demo
