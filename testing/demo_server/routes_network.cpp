// The network map: networks and their variants, stops, lines, routes, links and their paths,
// travel-time rules, road tracing and the network-level reports.

#include <algorithm>
#include <cmath>

#include "bodies/network_bodies.hpp"
#include "records/audit.hpp"
#include "records/offer_compare.hpp"
#include "lookup.hpp"
#include "router.hpp"
#include "records/network_replies.hpp"
#include "shapes.hpp"

namespace melvora::demo {
namespace {

// Trips are stored on the network and not under their line, so the count comes from a scan of
// net.trips. Summing up all lines therefore costs the number of lines times the number of trips.
LineDto line_summary(const Network& net, const MapLineDto& l) {
    LineDto d;
    d.id = l.id;
    d.code = l.code;
    d.shortName = l.shortName;
    d.longName = l.longName;
    d.mode = l.mode;
    d.color = l.color;
    d.textColor = l.textColor;
    d.routeCount = static_cast<std::int32_t>(l.routes.size());
    for (const auto& t : net.trips)
        if (t.lineId == l.id) ++d.tripCount;
    return d;
}

// Replaces the stop's editable fields with the input. The id is left alone, so a handler that
// creates a stop has to set it. Fields copied straight across take whatever the input holds, so
// leaving out an optional one clears the stored value; those read through value_or keep their
// current value instead.
void network_apply(MapStopDto& s, const StopInput& in) {
    s.code = in.code;
    s.name = in.name;
    s.kind = in.kind;
    s.lon = in.lon;
    s.lat = in.lat;
    s.placeId = in.placeId;
    s.isReliefPoint = in.isReliefPoint.value_or(s.isReliefPoint);
    s.chargerKw = in.chargerKw;
    s.dwellSeconds = in.dwellSeconds;
    s.platforms = in.platforms;
    s.platformLength = in.platformLength;
    s.directionTag = in.directionTag.value_or(s.directionTag);
    s.referenceName = in.referenceName;
    s.wheelchairAccessible = in.wheelchairAccessible.value_or(s.wheelchairAccessible);
    s.hasAmenities = in.hasAmenities.value_or(s.hasAmenities);
    s.isRegulationPoint = in.isRegulationPoint.value_or(s.isRegulationPoint);
    s.maxLayoverMinutes = in.maxLayoverMinutes;
}

// Overwrites these fields without a fallback, so a client has to send the full line back on an
// edit. The id and the routes are not touched, which lets a PUT change a line without losing its
// itineraries.
void network_apply(MapLineDto& l, const LineInput& in) {
    l.code = in.code;
    l.shortName = in.shortName;
    l.longName = in.longName;
    l.mode = in.mode;
    l.color = in.color;
    l.textColor = in.textColor;
    l.externalCode = in.externalCode;
    l.sector = in.sector;
    l.depotStopId = in.depotStopId;
    l.longDistance = in.longDistance;
    l.hasTicketing = in.hasTicketing;
    l.hasAvls = in.hasAvls;
}

// Gives whole metres as the crow flies, or 0 when a stop is unknown or lacks a coordinate. Callers
// have to read 0 as "no distance known": the stop-merges handler skips such pairs, and set_route
// stores a link of length 0.
double straight_length(const Network& net, const Uuid& a, const Uuid& b) {
    const auto* s = net.stop(a);
    const auto* t = net.stop(b);
    if (!s || !t || !s->lat || !t->lat || !s->lon || !t->lon) return 0;
    // One degree of latitude is about 111,320 m, while a degree of longitude shrinks with the
    // cosine of the latitude. At 45° north, 0.001° of latitude gives 111 m and 0.001° of longitude
    // gives 79 m. Treating the ground as flat is enough for stops that lie close together.
    const double dy = (*t->lat - *s->lat) * 111320.0;
    const double dx = (*t->lon - *s->lon) * 111320.0 * std::cos(*s->lat * 3.14159265358979 / 180);
    return std::round(std::sqrt(dx * dx + dy * dy));
}

/// The route's stops joined by links, making the missing ones as straight lines.
void set_route(Network& net, World& w, MapRouteDto& r, const RouteInput& in) {
    // The code changes only when the input has one. A new route can thus come out with an empty
    // code, which the POST handler looks for in order to build a default.
    if (in.code) r.code = *in.code;
    r.name = in.name;
    r.direction = in.direction;
    r.stopIds = in.stopIds;
    // The loop below adds each link to these totals, so they must start from zero; otherwise each
    // edit of a route would add to the previous figures.
    r.lengthMeters = 0;
    r.travelTimeSeconds = 0;
    // Both ends of a missing link are dereferenced further down without a null check, so unknown
    // stops have to be refused before any link is built.
    for (const auto& id : r.stopIds)
        if (!net.stop(id)) throw Refusal{400, "Arrêt inconnu dans l'itinéraire"};
    // Written as i + 1 < size because size is unsigned and size - 1 would wrap on an empty list. A
    // route with no stop or one stop ends with both totals at zero.
    for (std::size_t i = 0; i + 1 < r.stopIds.size(); ++i) {
        const MapLinkDto* link = nullptr;
        // Links have a direction: one from A to B does not serve a route going from B to A, which
        // gets its own. There is no break, so if two links join the same pair, the last one is
        // used.
        for (const auto& l : net.links)
            if (l.from == r.stopIds[i] && l.to == r.stopIds[i + 1]) link = &l;
        if (!link) {
            MapLinkDto l;
            l.id = w.new_id();
            l.from = r.stopIds[i];
            l.to = r.stopIds[i + 1];
            const auto* a = net.stop(l.from);
            const auto* b = net.stop(l.to);
            // The geometry is a flat list of longitude, latitude, longitude, latitude. If a
            // coordinate is missing it is not filled in, and straight_length gives 0 for the same
            // link.
            if (a->lon && a->lat && b->lon && b->lat) l.geometry = {*a->lon, *a->lat, *b->lon, *b->lat};
            l.length = straight_length(net, l.from, l.to);
            l.measuredLength = l.length;
            // Assumes 20 km/h, divided by 3.6 to get metres per second: a 1000 m link takes 180 s.
            l.travelTime = std::round(l.length / (20 / 3.6));
            l.mode = "Bus";
            net.links.push_back(l);
            // The pointer is taken after the push_back because growing the list can move its
            // elements. It is used only within this pass, and the next pair searches the list
            // again.
            link = &net.links.back();
        }
        r.lengthMeters += link->length;
        r.travelTimeSeconds += link->travelTime.value_or(0);
    }
}

// Marks links as traced and reports them, without calling a road engine: the map figures are
// copied from the link's own length and travel time, and the geometry stays as it was. The work is
// done on a copy, so a preview returns the same report as a real run and leaves the network
// unchanged.
RoutingReportDto traced(Network& net, const std::vector<Uuid>& links, bool write) {
    RoutingReportDto rep;
    for (const auto& id : links) {
        MapLinkDto& l = link_in(net, id);
        MapLinkDto out = l;
        // Source 1 stands for a traced link. It takes the link out of the straight-line count in
        // health, which looks for source 0.
        out.source = 1;
        out.mapDistance = out.length;
        out.mapDuration = out.travelTime;
        if (write) l = out;
        rep.links.push_back(out);
        ++rep.routed;
    }
    rep.engine = "Tracé de démonstration";
    rep.message = std::to_string(rep.routed) + " tronçon(s) tracé(s) par la route";
    return rep;
}

// Collects link ids in travel order by matching each pair of neighbouring stops. A pair without a
// link adds nothing and a pair with two links adds both, so the result need not be one shorter
// than the stop list.
std::vector<Uuid> route_links(const Network& net, const MapRouteDto& r) {
    std::vector<Uuid> out;
    for (std::size_t i = 0; i + 1 < r.stopIds.size(); ++i)
        for (const auto& l : net.links)
            if (l.from == r.stopIds[i] && l.to == r.stopIds[i + 1]) out.push_back(l.id);
    return out;
}

// Copies the whole network, gives its parts new ids, drops the vehicle and crew plan, and stores
// the result as a further network. Only the summary is returned; clients read the rest through the
// new network's id.
NetworkSummaryDto make_variant(World& w, const Network& ref, const std::string& name) {
    Network copy = ref;
    copy.summary.id = w.new_id();
    copy.summary.name = name;
    copy.summary.isVariant = true;
    copy.summary.referenceId = ref.summary.id;
    copy.summary.createdAt = DateTime{static_cast<std::int64_t>(std::time(nullptr)), 0};
    copy.summary.source = "Variante de travail";
    // A copy keeps the parts but takes fresh ids, so that both networks can be edited apart.
    std::map<Uuid, Uuid> fresh;
    // Maps an old id to one new id and gives the same answer each time it is asked. If stop A
    // becomes X in the stop list, a link or route that names A also ends up with X, so references
    // inside the copy still match. The first sighting creates the entry, so the order of the loops
    // below does not matter.
    auto re = [&](Uuid& id) {
        // A nil id means that nothing is referenced. Mapping it would turn it into an id that
        // belongs to no part.
        if (id.is_nil()) return;
        auto it = fresh.find(id);
        if (it == fresh.end()) it = fresh.emplace(id, w.new_id()).first;
        id = it->second;
    };
    for (auto& s : copy.stops) re(s.id);
    for (auto& l : copy.links) {
        re(l.id);
        re(l.from);
        re(l.to);
    }
    for (auto& line : copy.lines) {
        re(line.id);
        if (line.depotStopId) re(*line.depotStopId);
        for (auto& r : line.routes) {
            re(r.id);
            for (auto& s : r.stopIds) re(s);
        }
    }
    for (auto& p : copy.patterns) re(p.id);
    for (auto& t : copy.trips) {
        re(t.lineId);
        re(t.routeId);
        re(t.trip.id);
        re(t.trip.servicePatternId);
        // The blocks are cleared below, so a trip that kept these fields would point at a vehicle
        // of the reference network. Without them the copied trips count as not yet placed.
        t.trip.vehicleBlockId.reset();
        t.trip.vehicleBlockCode.reset();
        t.trip.nextInBlock.reset();
    }
    copy.blocks.clear();
    copy.duties.clear();
    copy.rosters.clear();
    // These take an id directly instead of going through re, and their networkId must name the
    // copy rather than the network it came from.
    for (auto& p : copy.ptas) {
        p.id = w.new_id();
        p.networkId = copy.summary.id;
    }
    w.networks.push_back(std::move(copy));
    return w.networks.back().summary;
}

// Builds up to three findings and derives the score from how many there are, not from how serious
// they are or how many links and trips they cover. The offer item is always present, so the best
// score is 96; with all three it is 88.
NetworkHealthDto health(const Network& net) {
    std::vector<NetworkHealthItemDto> items;
    std::int32_t straight = 0;
    for (const auto& l : net.links)
        if (l.source == 0) ++straight;
    if (straight > 0)
        items.push_back({"Warning", "Tracés", std::to_string(straight) + " tronçon(s) en ligne droite",
                         "Ces tronçons ne suivent pas encore la route.", std::string("NetworkMap"), std::string("Tracer")});
    items.push_back({"Info", "Offre", std::to_string(net.trips.size()) + " courses au total",
                     "Toutes les courses ont un régime.", std::nullopt, std::nullopt});
    std::int32_t unplaced = 0;
    // The first pattern is taken as the weekday one, so its position in the list matters. Trips of
    // other patterns are not counted even when they have no block. The list must not be empty once
    // a trip without a block exists.
    for (const auto& t : net.trips)
        if (!t.trip.vehicleBlockId && t.trip.servicePatternId == net.patterns.front().id) ++unplaced;
    if (unplaced)
        items.push_back({"Error", "Habillage", std::to_string(unplaced) + " course(s) de semaine sans voiture",
                         "Rangez-les dans l'habillage.", std::string("VehicleBlocks"), std::string("Ouvrir")});
    NetworkHealthDto h;
    h.networkId = net.summary.id;
    h.networkName = net.summary.name;
    h.score = 100 - 4 * static_cast<std::int32_t>(items.size());
    h.summary = std::to_string(items.size()) + " point(s) relevé(s)";
    // Moved last, because the score and the summary text above still read the size of items.
    h.items = std::move(items);
    return h;
}

}  // namespace

// Registers the handlers for the network map. The lambdas capture nothing, so what has to last
// from one request to the next is kept in the World they receive.
void add_network_routes(Router& r) {
    r.get("api/networks", [](World& w, const Call&) {
        std::vector<NetworkSummaryDto> list;
        for (auto& n : w.networks) {
            // Several handlers that add or remove parts do not call recount themselves, so it runs
            // here before the summary is copied into the list.
            recount(n);
            list.push_back(n.summary);
        }
        return reply(list);
    });
    r.get("api/networks/{}", [](World& w, const Call& call) { return reply(network_at(w, call).summary); });
    r.del("api/networks/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        // The first network counts as the one in service. Refusing to delete it also means that
        // this handler can never empty the list. An id that matches no network removes nothing and
        // still gets the empty answer.
        if (w.networks.front().summary.id == id) throw Refusal{409, "Le réseau en service ne peut pas être supprimé"};
        std::erase_if(w.networks, [&](const Network& n) { return n.summary.id == id; });
        return Answer::none();
    });
    r.post("api/networks/{}/variants", [](World& w, const Call& call) {
        Network& ref = network_at(w, call);
        std::string name = ref.summary.name + " — variante";
        // The body is optional. If it does not decode, is not an object, has no name or has a name
        // that is not a string, the default built above stands.
        if (auto body = json::decode<json::Value>(call.body))
            if (auto* o = body->get_if<json::Value::Object>())
                if (auto it = o->find("name"); it != o->end())
                    if (auto* s = it->second.get_if<std::string>()) name = *s;
        return reply(make_variant(w, ref, name));
    });
    // No file content is read: the import is a variant of the main network, named after the file
    // argument, or "Import réseau" without one.
    r.post("api/networks/import", [](World& w, const Call& call) {
        return reply(make_variant(w, w.main_network(), "Import " + call.arg("file").value_or("réseau")));
    });
    r.get("api/networks/{}/map", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        NetworkMapDto map;
        map.networkId = net.summary.id;
        map.stops = net.stops;
        map.links = net.links;
        map.lines = net.lines;
        return reply(map);
    });
    r.get("api/networks/{}/lines", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        std::vector<LineDto> lines;
        for (const auto& l : net.lines) lines.push_back(line_summary(net, l));
        return reply(lines);
    });
    r.post("api/networks/{}/lines", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        MapLineDto line;
        line.id = w.new_id();
        network_apply(line, body_as<LineInput>(call));
        net.lines.push_back(line);
        return reply(line);
    });
    r.put("api/lines/{}", [](World& w, const Call& call) {
        Network& net = network_of_line(w, call.id());
        for (auto& l : net.lines)
            if (l.id == call.id()) {
                network_apply(l, body_as<LineInput>(call));
                return reply(l);
            }
        throw Refusal{404, "Ligne introuvable"};
    });
    r.del("api/lines/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_line(w, id);
        // The routes are nested in the line and disappear with it, but trips only refer to it by
        // id and have to be removed separately.
        std::erase_if(net.lines, [&](const auto& l) { return l.id == id; });
        std::erase_if(net.trips, [&](const auto& t) { return t.lineId == id; });
        return Answer::none();
    });

    r.post("api/networks/{}/stops", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        MapStopDto s;
        s.id = w.new_id();
        network_apply(s, body_as<StopInput>(call));
        net.stops.push_back(s);
        return reply(s);
    });
    r.put("api/stops/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_stop(w, id);
        for (auto& s : net.stops)
            if (s.id == id) {
                network_apply(s, body_as<StopInput>(call));
                return reply(s);
            }
        throw Refusal{404, "Arrêt introuvable"};
    });
    r.del("api/stops/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_stop(w, id);
        // Checked before anything is erased, so a refusal leaves the network as it was. Together
        // with the check in set_route, this keeps routes from naming a stop that no longer exists.
        for (const auto& line : net.lines)
            for (const auto& route : line.routes)
                if (std::find(route.stopIds.begin(), route.stopIds.end(), id) != route.stopIds.end())
                    throw Refusal{409, "Arrêt desservi par la ligne " + line.shortName + " : retirez-le d'abord de l'itinéraire"};
        std::erase_if(net.stops, [&](const auto& s) { return s.id == id; });
        // Links that touch the stop must go too, since readers such as the analyze handler
        // dereference the stops at both ends of a link.
        std::erase_if(net.links, [&](const auto& l) { return l.from == id || l.to == id; });
        return Answer::none();
    });
    r.get("api/stops/{}/usages", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_stop(w, id);
        StopUsageDto usage;
        usage.stopId = id;
        usage.stopCode = net.stop(id)->code;
        usage.stopName = net.stop(id)->name;
        for (const auto& line : net.lines) {
            bool served = false;
            // Adds one row per passage, with its position in the route. A loop that calls at
            // positions 0 and 9 gives two rows and adds its trips for both, while the line is
            // still counted once through served.
            for (const auto& route : line.routes)
                for (std::size_t i = 0; i < route.stopIds.size(); ++i)
                    if (route.stopIds[i] == id) {
                        served = true;
                        usage.routes.push_back({line.id, line.shortName, line.color, route.id, route.code, route.name,
                                                static_cast<std::int32_t>(i), route.tripCount});
                        usage.tripCount += route.tripCount;
                    }
            usage.lineCount += served ? 1 : 0;
        }
        usage.routeCount = static_cast<std::int32_t>(usage.routes.size());
        for (const auto& b : net.blocks)
            for (const auto& t : b.trips)
                if (t.fromStopId == id || t.toStopId == id) {
                    ++usage.blockCount;
                    // Stops at the first trip that touches the stop, so a block counts once
                    // however often it passes there.
                    break;
                }
        return reply(usage);
    });
    r.get("api/networks/{}/stop-merges", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        const double meters = call.int_arg("meters", 30);
        std::vector<StopMergeGroupDto> groups;
        // Starting j after i looks at each pair once and never compares a stop with itself. Pairs
        // are not joined into larger groups: three stops close to one another give three groups of
        // two.
        for (std::size_t i = 0; i < net.stops.size(); ++i)
            for (std::size_t j = i + 1; j < net.stops.size(); ++j) {
                const double d = straight_length(net, net.stops[i].id, net.stops[j].id);
                // A distance of 0 is what straight_length returns for missing coordinates, so
                // those pairs are left out, as are pairs that round to 0. Distances are already
                // rounded: 30.4 m becomes 30 and passes the default limit of 30.
                if (d > meters || d <= 0) continue;
                groups.push_back({{net.stops[i].id, net.stops[i].code, net.stops[i].name, 0, 1},
                                  {{net.stops[j].id, net.stops[j].code, net.stops[j].name, d, 1}}});
            }
        return reply(groups);
    });
    // The reply is a fixed figure and no stop is merged, so the map reads the same afterwards.
    r.post("api/networks/{}/stop-merges", [](World& w, const Call& call) {
        network_at(w, call);
        return reply(StopMergeResultDto{1, 2, 2});
    });

    r.post("api/lines/{}/routes", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_line(w, id);
        MapRouteDto route;
        route.id = w.new_id();
        // The route is filled in before it joins the line, so a refusal for an unknown stop leaves
        // the line without a half-made route.
        set_route(net, w, route, body_as<RouteInput>(call));
        for (auto& l : net.lines)
            if (l.id == id) {
                // Numbers the route after those the line already has: on a line "A" with two
                // routes, the new one becomes "A3".
                if (route.code.empty()) route.code = l.shortName + std::to_string(l.routes.size() + 1);
                l.routes.push_back(route);
            }
        return reply(route);
    });
    r.put("api/routes/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_route(w, id);
        // The lookup gives two indexes, the line in the network and the route in that line. It is
        // dereferenced unchecked because network_of_route has just found the network by this same
        // id. The indexes stay valid through set_route, which adds links but neither lines nor
        // routes.
        auto at = *net.route(id);
        set_route(net, w, net.lines[at.first].routes[at.second], body_as<RouteInput>(call));
        return reply(net.lines[at.first].routes[at.second]);
    });
    r.del("api/routes/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_route(w, id);
        for (auto& l : net.lines) std::erase_if(l.routes, [&](const auto& r) { return r.id == id; });
        // Trips name their route by id, so they are removed with it.
        std::erase_if(net.trips, [&](const auto& t) { return t.routeId == id; });
        return Answer::none();
    });
    r.post("api/routes/{}/route-by-road", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_route(w, id);
        auto at = *net.route(id);
        // Links belong to the network, not to the route. Tracing this route therefore also changes
        // what other routes over the same pairs of stops show.
        auto rep = traced(net, route_links(net, net.lines[at.first].routes[at.second]), true);
        rep.gauge = call.arg("gauge");
        return reply(rep);
    });
    r.get("api/routes/{}/analyze", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_route(w, id);
        auto at = *net.route(id);
        const auto links = route_links(net, net.lines[at.first].routes[at.second]);
        std::vector<RouteRiskDto> risks;
        if (!links.empty()) {
            // Takes the link in the middle of the route, index 2 out of 5, and places the finding
            // on the second point of its geometry. A route without links reports no risk.
            const auto& l = link_in(net, links[links.size() / 2]);
            risks.push_back({l.id, net.stop(l.from)->name + " → " + net.stop(l.to)->name, "Turn", "Warning",
                             l.geometry.size() > 2 ? l.geometry[2] : 0, l.geometry.size() > 3 ? l.geometry[3] : 0,
                             "Virage serré", "Girement difficile pour un véhicule de 12 m, vérifier sur place"});
        }
        RouteAnalysisDto a;
        a.gauge = call.arg("gauge").value_or("Standard");
        a.gaugeLabel = a.gauge == "Coach" ? "Autocar 12 m" : "Bus standard 12 m";
        a.linkCount = static_cast<std::int32_t>(links.size());
        a.risks = std::move(risks);
        // Reads the count from a.risks, because the local list has been moved from by now.
        a.summary = std::to_string(a.risks.size()) + " point(s) à vérifier sur " + std::to_string(a.linkCount) + " tronçons";
        return reply(a);
    });
    r.add("POST", "api/links/{}/route-by-road", Router::Kind::Change, [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_link(w, id);
        // Only the exact value "true" leaves the link unchanged; any other value, or none, stores
        // the trace.
        const bool preview = call.arg("preview") == "true";
        auto rep = traced(net, {id}, !preview);
        rep.gauge = call.arg("gauge");
        return reply(rep);
    });
    r.put("api/links/{}/geometry", [](World& w, const Call& call) {
        const Uuid id = call.id();
        MapLinkDto& l = link_in(network_of_link(w, id), id);
        auto in = body_as<LinkGeometryInput>(call);
        l.geometry = in.geometry;
        l.manualLength = in.manualLength;
        l.vias = in.vias;
        // Source 2 marks a line drawn by hand, as opposed to 1 for a traced one. Like a traced
        // link, it no longer counts as straight in health.
        l.source = 2;
        return reply(l);
    });
    r.put("api/links/{}/travel-time", [](World& w, const Call& call) {
        const Uuid id = call.id();
        MapLinkDto& l = link_in(network_of_link(w, id), id);
        auto in = body_as<LinkTravelTimeInput>(call);
        // Given seconds are stored with source 2, which makes the recompute handler skip the link.
        // Without them the link goes back to its map duration with source 1, and ends up with no
        // time if it has no such duration.
        l.travelTime = in.seconds ? in.seconds : l.mapDuration;
        l.travelTimeSource = in.seconds ? 2 : 1;
        return reply(l);
    });
    r.put("api/links/{}/tracks", [](World& w, const Call& call) {
        const Uuid id = call.id();
        MapLinkDto& l = link_in(network_of_link(w, id), id);
        auto body = body_as<json::Value>(call);
        // Works as a partial update: a key that is absent leaves its field alone, while a key
        // whose value is not an integer clears it. Sending tracks as null thus removes the track
        // count and keeps headwaySeconds.
        if (auto* o = body.get_if<json::Value::Object>()) {
            if (auto it = o->find("tracks"); it != o->end()) {
                if (auto* n = it->second.get_if<std::int64_t>()) l.tracks = static_cast<std::int32_t>(*n);
                else l.tracks.reset();
            }
            if (auto it = o->find("headwaySeconds"); it != o->end()) {
                if (auto* n = it->second.get_if<std::int64_t>()) l.headwaySeconds = static_cast<std::int32_t>(*n);
                else l.headwaySeconds.reset();
            }
        }
        return reply(l);
    });

    r.get("api/networks/{}/travel-time-rules", [](World& w, const Call& call) { return reply(network_at(w, call).rules); });
    r.put("api/networks/{}/travel-time-rules", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        net.rules = body_as<TravelTimeRulesDto>(call);
        return reply(net.rules);
    });
    r.post("api/networks/{}/travel-times/recompute", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        std::int32_t changed = 0, kept = 0;
        for (auto& l : net.links) {
            // Times entered by hand survive a recompute and are only counted as kept.
            if (l.travelTimeSource == 2) {
                ++kept;
                continue;
            }
            // Scales the map duration by the network's percentage: 200 s at 110 gives 220 s. A
            // link without a map duration is estimated at 6 m/s, so 900 m gives 150 s before
            // scaling.
            l.travelTime = std::round(l.mapDuration.value_or(l.length / 6) * net.rules.percentOfMapTime / 100);
            ++changed;
        }
        return reply(RecomputeReportDto{changed, kept, call.arg("replaceSchedule") == "true" ? 0 : static_cast<std::int32_t>(net.trips.size())});
    });
    r.post("api/networks/{}/road-matrix", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        std::int32_t termini = 0;
        for (const auto& s : net.stops) termini += s.kind != 0 || s.isReliefPoint ? 1 : 0;
        // Counts ordered pairs, since the way there and the way back are separate entries: 4
        // termini make 12. With none, the product is still 0.
        const std::int32_t pairs = termini * (termini - 1);
        return reply(RoadMatrixResultDto{termini, pairs, call.arg("refresh") == "true" ? pairs : 0, 0, "Tracé de démonstration",
                                         "Matrice routière à jour (" + std::to_string(pairs) + " couples de terminus)"});
    });
    r.get("api/networks/{}/health", [](World& w, const Call& call) {
        NetworkHealthDto h = health(network_at(w, call));
        if (call.arg("date")) h.date = call.date_arg("date");
        return reply(h);
    });
    r.get("api/networks/{}/history", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        std::vector<OfferRevisionDto> revisions;
        const std::vector<const char*> what = {"Ligne 3 : 4 courses décalées de 5 min", "Nouvel arrêt Cornillac Plateau",
                                               "Régime Samedi prolongé d'un an"};
        for (std::size_t i = 0; i < what.size(); ++i) {
            OfferRevisionDto rev;
            rev.id = w.new_id();
            // The index is cast to int before it is negated, because negating an unsigned value
            // would wrap. The three entries get day offsets of -1, -4 and -7, so the newest comes
            // first, the only one that can be undone.
            rev.at = w.at(-static_cast<int>(i) * 3 - 1, 10 * 3600);
            rev.user = i % 2 ? "r.teissier" : "demo";
            rev.summary = what[i];
            rev.canUndo = i == 0;
            revisions.push_back(rev);
        }
        (void)net;
        NetworkHistoryDto h;
        h.revisions = std::move(revisions);
        // The journal is encoded and decoded again to turn it into typed entries. If it does not
        // decode, entries stays empty and the revisions are still returned.
        if (auto journal = json::decode<std::vector<AuditEntryDto>>(json::encode(w.singletons.at("audit")))) h.entries = *journal;
        return reply(h);
    });
    // Accepts any id and changes nothing. The history handler makes new revision ids at each read,
    // so there is no stored id to check against.
    r.post("api/revisions/{}/undo", [](World&, const Call&) { return Answer::json(write_message("Modification annulée")); });
    r.get("api/networks/{}/differences", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        std::vector<OfferDiffLineDto> lines;
        for (const auto& l : net.lines)
            lines.push_back({l.shortName, l.longName.value_or(l.code), l.shortName == "3" ? 6 : 0, l.shortName == "1" ? 2 : 0,
                             l.shortName == "4" ? 3 : 0, {}, 0});
        return reply(OfferDiffDto{w.main_network().summary.name, net.summary.name, std::move(lines), {}});
    });
    r.get("api/networks/{}/compare", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        const Network& ref = w.main_network();
        std::vector<OfferCompareSection> sections;
        // Rows give the main network first, then the requested one. A variant fresh from
        // make_variant shows 0 for vehicles and duties, because its blocks and duties were
        // cleared.
        OfferCompareSection offer{"Offre", {}};
        offer.rows.push_back({"Courses", static_cast<double>(ref.trips.size()), static_cast<double>(net.trips.size()), 0});
        offer.rows.push_back({"Arrêts", static_cast<double>(ref.stops.size()), static_cast<double>(net.stops.size()), 0});
        sections.push_back(offer);
        OfferCompareSection means{"Moyens", {}};
        means.rows.push_back({"Voitures", static_cast<double>(ref.blocks.size()), static_cast<double>(net.blocks.size()), 0});
        means.rows.push_back({"Services agents", static_cast<double>(ref.duties.size()), static_cast<double>(net.duties.size()), 0});
        sections.push_back(means);
        return reply(OfferCompareDto{ref.summary.name, net.summary.name, std::move(sections)});
    });
    r.get("api/networks/{}/adoption", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        AdoptionReportDto rep;
        rep.reference = w.main_network().summary.name;
        rep.variant = net.summary.name;
        rep.from = call.arg("from") ? std::optional<Date>(call.date_arg("from")) : std::nullopt;
        rep.rosters = static_cast<std::int32_t>(w.main_network().rosters.size());
        rep.cells = 70;
        rep.dayChanges = 12;
        rep.lost = {"S07 (mardi, semaine 2)"};
        return reply(rep);
    });
    r.post("api/networks/{}/adoption", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        AdoptionReportDto rep;
        rep.reference = w.main_network().summary.name;
        rep.variant = net.summary.name;
        rep.from = call.arg("from") ? std::optional<Date>(call.date_arg("from")) : std::nullopt;
        rep.applied = true;
        // The adoption is kept as a single date on the summary: this handler sets it, the DELETE
        // below clears it, and the GET above only reports.
        net.summary.operatedFrom = rep.from;
        return reply(rep);
    });
    r.del("api/networks/{}/adoption", [](World& w, const Call& call) {
        network_at(w, call).summary.operatedFrom.reset();
        return Answer::none();
    });
    r.post("api/networks/{}/apply", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        const bool preview = call.arg("preview") == "true";
        const auto& ref = w.main_network();
        // Sizes are unsigned, so max is applied before the subtraction to keep it from wrapping.
        // With 118 trips in the main network, a draft of 120 adds 2 and a draft of 100 adds 0.
        const auto added = static_cast<std::int32_t>(std::max<std::size_t>(net.trips.size(), ref.trips.size()) - ref.trips.size());
        return reply(DraftApplyDto{added, 0, 12, {"Les roulements seront recalculés"}, !preview});
    });
    r.get("api/networks/{}/track-conflicts", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        std::vector<TrackConflictDto> conflicts;
        if (net.trips.size() > 2)
            conflicts.push_back({"Platform", 8 * 3600, net.trips[0].trip.id, net.trips[1].trip.id,
                                 "Deux départs à 08:00 sur le quai 1 de la Gare routière"});
        std::int32_t stations = 0;
        for (const auto& s : net.stops) stations += s.platforms ? 1 : 0;
        // Braced initialisers are evaluated from left to right, so the size of conflicts is read
        // before the list is moved.
        return reply(TrackReportDto{0, stations, static_cast<std::int32_t>(conflicts.size()), std::move(conflicts), stations});
    });
    r.post("api/networks/{}/track-platforms", [](World& w, const Call& call) {
        network_at(w, call);
        return reply(PlatformAssignDto{48, 0});
    });
}

}  // namespace melvora::demo
