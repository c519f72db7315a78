// Health, login and logout, the status poll, the update offer, the live feed and the map set-up.

#include <chrono>
#include <thread>

#include "router.hpp"
#include "settings/server_control.hpp"
#include "shapes.hpp"
#include "version.hpp"

namespace melvora::demo {
namespace {

std::string text_member(const json::Value& v, const std::string& key) {
    if (auto* o = v.get_if<json::Value::Object>()) {
        auto it = o->find(key);
        if (it != o->end())
            if (auto* s = it->second.get_if<std::string>()) return *s;
    }
    return {};
}

ClientControlDto control_block(const World& w) {
    ClientControlDto c;
    for (const std::string& text : w.announcements) {
        ClientBannerDto banner;
        banner.text = text;
        banner.severity = "info";
        banner.scope = "operator";
        c.banners.push_back(std::move(banner));
    }
    return c;
}

Answer login(World& w, const Call& call) {
    auto body = body_as<json::Value>(call);
    const std::string user = text_member(body, "username");
    const Account* account = w.account(user);
    if (!account || account->password != text_member(body, "password") || !account->user.active)
        return Answer::error(401, "Identifiant ou mot de passe incorrect");
    std::string token = "demo-" + w.new_id().to_string();
    w.tokens[token] = user;
    for (auto& a : w.accounts)
        if (a.user.username == user) a.user.lastLoginAt = DateTime{static_cast<std::int64_t>(std::time(nullptr)), 0};
    LoginResponse out;
    out.token = token;
    out.expiresAt = w.at(1, 3 * 3600);
    out.user = account->user;
    out.control = control_block(w);
    out.operator_ = OperatorRef{w.operator_name};
    return reply(out);
}

Answer logout(World& w, const Call& call) {
    for (auto it = w.tokens.begin(); it != w.tokens.end();) {
        if (it->second == call.user) it = w.tokens.erase(it);
        else ++it;
    }
    return Answer::none();
}

Answer change_password(World& w, const Call& call) {
    auto body = body_as<json::Value>(call);
    for (auto& a : w.accounts) {
        if (a.user.username != call.user) continue;
        if (a.password != text_member(body, "currentPassword"))
            return Answer::error(400, "Mot de passe actuel incorrect");
        const std::string next = text_member(body, "newPassword");
        if (next.size() < 4) return Answer::error(400, "Le nouveau mot de passe est trop court");
        a.password = next;
        a.user.mustChangePassword = false;
        return Answer::none();
    }
    return Answer::error(404, "Compte introuvable");
}

Answer status(World& w, const Call&) {
    ClientStatusDto s;
    s.control = control_block(w);
    s.operator_ = OperatorRef{w.operator_name};
    return reply(s);
}

/// Answers at once when something changed after `after`, else waits a little for a change.
Answer live(World& w, const Call& call) {
    const std::int64_t after = call.int_arg("after", 0);
    for (int i = 0; i < 20 && w.seq <= after && call.lock; ++i) {
        call.lock->unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        call.lock->lock();
    }
    LiveStateDto state;
    state.seq = w.seq;
    state.peopleVersion = static_cast<std::int64_t>(w.tokens.size());
    for (const auto& c : w.changes)
        if (c.seq > after) state.changes.push_back(c);
    auto& people = state.people;
    for (const auto& [token, user] : w.tokens) {
        LivePersonDto p;
        p.session = token.substr(5, 8);
        p.user = user;
        p.page = call.arg("page");
        people.push_back(std::move(p));
        if (people.size() >= 4) break;
    }
    return reply(state);
}

}  // namespace

void add_session_routes(Router& r) {
    using K = Router::Kind;
    r.add("GET", "api/health", K::Open, [](World&, const Call&) {
        return reply(HealthResponse{"ok", "demo " + std::string(kClientVersion)});
    });
    r.add("POST", "api/auth/login", K::Open, login);
    r.add("POST", "api/auth/logout", K::Open, logout);
    r.add("POST", "api/auth/password", K::Read, change_password);
    r.add("GET", "api/client/status", K::Open, status);
    r.add("GET", "api/updates/offer", K::Open, [](World&, const Call&) { return Answer::none(204); });
    r.get("api/live", live);
    r.add("POST", "api/live/leave", K::Read, [](World&, const Call&) { return Answer::none(); });
    r.get("api/map/config", [](World&, const Call&) { return reply(map_config()); });
    r.get("api/geocode", [](World& w, const Call& call) { return reply(geocode(w, call.arg("q").value_or(""))); });
}

}  // namespace melvora::demo
