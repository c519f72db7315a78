#include "world.hpp"

#include <ctime>

namespace melvora::demo {

std::uint64_t Rng::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::int32_t Rng::between(std::int32_t lo, std::int32_t hi) {
    if (hi <= lo) return lo;
    auto span = static_cast<std::uint64_t>(hi - lo) + 1;
    return lo + static_cast<std::int32_t>(next() % span);
}

double Rng::unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }

const MapStopDto* Network::stop(const Uuid& id) const {
    for (const auto& s : stops)
        if (s.id == id) return &s;
    return nullptr;
}

const MapLineDto* Network::line(const Uuid& id) const {
    for (const auto& l : lines)
        if (l.id == id) return &l;
    return nullptr;
}

std::optional<std::pair<std::size_t, std::size_t>> Network::route(const Uuid& id) const {
    for (std::size_t l = 0; l < lines.size(); ++l)
        for (std::size_t r = 0; r < lines[l].routes.size(); ++r)
            if (lines[l].routes[r].id == id) return std::pair{l, r};
    return std::nullopt;
}

const ServicePatternDto* Network::pattern(const Uuid& id) const {
    for (const auto& p : patterns)
        if (p.id == id) return &p;
    return nullptr;
}

const ServicePatternDto& Network::weekday_pattern() const { return patterns.front(); }

World::World(Date today_, std::uint64_t seed) : today(today_), rng(seed) {}

Uuid World::new_id() {
    Uuid id;
    std::uint64_t a = rng.next(), b = rng.next();
    for (int i = 0; i < 8; ++i) {
        id.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(a >> (8 * i));
        id.bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(b >> (8 * i));
    }
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

Network* World::network(const Uuid& id) {
    for (auto& n : networks)
        if (n.summary.id == id) return &n;
    return nullptr;
}

const Account* World::account(std::string_view user_name) const {
    for (const auto& a : accounts)
        if (a.user.username == user_name) return &a;
    return nullptr;
}

void World::changed(std::string type, std::optional<Uuid> id, std::string what, std::string user) {
    ++seq;
    LiveChangeDto change;
    change.seq = seq;
    change.type = std::move(type);
    change.id = id;
    change.what = std::move(what);
    change.user = std::move(user);
    changes.push_back(std::move(change));
    // The feed only ever sends the recent past.
    if (changes.size() > 200) changes.erase(changes.begin(), changes.begin() + 100);
}

Uuid id_of(const json::Value& object) {
    if (auto* o = object.get_if<json::Value::Object>()) {
        auto it = o->find("id");
        if (it != o->end())
            if (auto* text = it->second.get_if<std::string>())
                if (auto id = Uuid::parse(*text)) return *id;
    }
    return Uuid{};
}

void set_id(json::Value& object, const Uuid& id) {
    if (auto* o = object.get_if<json::Value::Object>()) (*o)["id"] = json::Value(id.to_string());
}

void build_world(World& world) {
    world.operator_name = "Autocars du Val de Brenne";
    world.town = "Sorvignac";
    build_network(world);
    build_fleet(world);
    build_staff(world);
    build_scheduling(world);
    build_commerce(world);
    build_operations(world);
    build_workshop(world);
    build_accounts(world);
}

}  // namespace melvora::demo
