#include "lookup.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace melvora::demo {
namespace {

template <class Pred>
Network& find_network(World& w, Pred holds, const char* what) {
    for (auto& n : w.networks)
        if (holds(n)) return n;
    throw Refusal{404, std::string(what) + " introuvable"};
}

}  // namespace

Network& network_at(World& w, const Call& call, std::size_t piece) {
    if (Network* n = w.network(call.id(piece))) return *n;
    throw Refusal{404, "Réseau introuvable"};
}

Network& network_of_stop(World& w, const Uuid& id) {
    return find_network(w, [&](const Network& n) { return n.stop(id) != nullptr; }, "Arrêt");
}
Network& network_of_line(World& w, const Uuid& id) {
    return find_network(w, [&](const Network& n) { return n.line(id) != nullptr; }, "Ligne");
}
Network& network_of_route(World& w, const Uuid& id) {
    return find_network(w, [&](const Network& n) { return n.route(id).has_value(); }, "Itinéraire");
}
Network& network_of_link(World& w, const Uuid& id) {
    return find_network(
        w, [&](const Network& n) { return std::any_of(n.links.begin(), n.links.end(), [&](const auto& l) { return l.id == id; }); },
        "Tronçon");
}
Network& network_of_trip(World& w, const Uuid& id) {
    return find_network(
        w, [&](const Network& n) { return std::any_of(n.trips.begin(), n.trips.end(), [&](const auto& t) { return t.trip.id == id; }); },
        "Course");
}
Network& network_of_pattern(World& w, const Uuid& id) {
    return find_network(w, [&](const Network& n) { return n.pattern(id) != nullptr; }, "Régime");
}
Network& network_of_block(World& w, const Uuid& id) {
    return find_network(
        w, [&](const Network& n) { return std::any_of(n.blocks.begin(), n.blocks.end(), [&](const auto& b) { return b.id == id; }); },
        "Voiture");
}
Network& network_of_duty(World& w, const Uuid& id) {
    return find_network(
        w, [&](const Network& n) { return std::any_of(n.duties.begin(), n.duties.end(), [&](const auto& d) { return d.id == id; }); },
        "Service");
}

Network& selected_network(World& w, const Call& call) {
    if (call.network)
        if (Network* n = w.network(*call.network)) return *n;
    return w.main_network();
}

TripRecord& trip_in(Network& net, const Uuid& id) {
    for (auto& t : net.trips)
        if (t.trip.id == id) return t;
    throw Refusal{404, "Course introuvable"};
}

MapLinkDto& link_in(Network& net, const Uuid& id) {
    for (auto& l : net.links)
        if (l.id == id) return l;
    throw Refusal{404, "Tronçon introuvable"};
}

void recount(Network& net) {
    for (auto& line : net.lines)
        for (auto& r : line.routes) {
            r.tripCount = 0;
            for (const auto& t : net.trips)
                if (t.routeId == r.id) ++r.tripCount;
        }
    for (auto& p : net.patterns) {
        p.tripCount = 0;
        for (const auto& t : net.trips)
            if (t.trip.servicePatternId == p.id) ++p.tripCount;
    }
    net.summary.lineCount = static_cast<std::int32_t>(net.lines.size());
    net.summary.stopCount = static_cast<std::int32_t>(net.stops.size());
    net.summary.tripCount = static_cast<std::int32_t>(net.trips.size());
}

bool contains_folded(std::string_view hay, std::string_view needle) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return out;
    };
    return lower(hay).find(lower(needle)) != std::string::npos;
}

}  // namespace melvora::demo
