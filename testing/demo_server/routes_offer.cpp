// The timetable: a line's time-distance graph, trip edits, trip generation, service patterns
// (regimes) and the offer audit.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "api/endpoints/offer.hpp"
#include "bodies/network_bodies.hpp"
#include "lookup.hpp"
#include "router.hpp"
#include "scheduling.hpp"
#include "shapes.hpp"
#include "text/service_calendar.hpp"

namespace melvora::demo {
namespace {

// A list that was never set behaves like an empty one, so callers need not check for it.
bool listed(const std::optional<std::vector<Date>>& days, const Date& d) {
    return days && std::find(days->begin(), days->end(), d) != days->end();
}

// The order of the tests is the rule: a removed date wins over an added one, and an added date
// runs even outside the start and end dates or on another weekday. Both bounds are inclusive, and
// a missing bound leaves that side open.
bool offer_runs_on(const ServicePatternDto& p, const Date& d) {
    if (listed(p.removedDates, d)) return false;
    if (listed(p.addedDates, d)) return true;
    if (p.startDate && d < *p.startDate) return false;
    if (p.endDate && *p.endDate < d) return false;
    const int wd = weekday_of(d);
    if (p.weekdays == "All") return true;
    // Has to be handled before the name search below, which would find only Monday and Friday in
    // this word. Weekdays count from 0 for Monday, so values under 5 are the working days.
    if (p.weekdays == "MondayToFriday") return wd < 5;
    static const char* names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    // Searches for the day's English name anywhere in the text, so no particular separator is
    // needed. No day name is contained in another, so a match cannot be a false one.
    return p.weekdays.find(names[wd]) != std::string::npos;
}

// Builds the whole graph for one line: a shared stop axis, the routes as positions on that axis,
// then the trips. The line must exist in net, because its pointer is used unchecked; the handler
// ensures this by finding the network through the line's id. Without a day, trips of every pattern
// are included.
TimeDistanceGraphDto graph(World& w, Network& net, const Uuid& line_id, const std::optional<Date>& day) {
    const MapLineDto* line = net.line(line_id);
    TimeDistanceGraphDto g;
    g.line.id = line->id;
    g.line.code = line->code;
    g.line.shortName = line->shortName;
    g.line.longName = line->longName;
    g.line.mode = line->mode;
    g.line.color = line->color;
    g.line.textColor = line->textColor;
    g.line.routeCount = static_cast<std::int32_t>(line->routes.size());
    g.date = day;
    g.firstServiceDate = net.patterns.front().startDate;
    g.lastServiceDate = net.patterns.front().endDate;
    // The stop axis: the first route's stops, then any stop another route adds.
    std::vector<Uuid> axis;
    // Routes A B C and A D C give the axis A B C D: a stop is added once, where it is first met.
    for (const auto& r : line->routes)
        for (const auto& s : r.stopIds)
            if (std::find(axis.begin(), axis.end(), s) == axis.end()) axis.push_back(s);
    for (const auto& id : axis) {
        const auto* s = net.stop(id);
        g.stops.push_back({s->id, s->code, s->name});
    }
    for (const auto& r : line->routes) {
        GraphRouteDto gr;
        gr.id = r.id;
        gr.code = r.code;
        gr.name = r.name;
        gr.direction = r.direction;
        gr.lengthMeters = r.lengthMeters;
        // The axis was built from these same routes, so the search always succeeds. For A D C on
        // the axis A B C D the positions are 0, 3, 2.
        for (const auto& s : r.stopIds)
            gr.axisIndexes.push_back(static_cast<std::uint64_t>(std::find(axis.begin(), axis.end(), s) - axis.begin()));
        g.routes.push_back(std::move(gr));
    }
    for (const auto& t : net.trips) {
        if (t.lineId != line_id) continue;
        const auto* p = net.pattern(t.trip.servicePatternId);
        // A trip whose pattern cannot be found is kept rather than hidden, because there is no
        // calendar to test it against.
        if (day && p && !offer_runs_on(*p, *day)) continue;
        GraphTripDto trip = t.trip;
        auto at = net.route(t.routeId);
        // Set on a copy, so the stored trip is not changed. The index is the route's position in
        // its line, which matches the order of g.routes; a trip whose route is not found falls
        // back to 0.
        trip.routeIndex = at ? at->second : 0;
        g.trips.push_back(std::move(trip));
        ++g.line.tripCount;
    }
    g.patterns = net.patterns;
    // g.patterns holds a copy, so the flag describes this reply's day only and does not reach the
    // stored patterns.
    if (day)
        for (auto& p : *g.patterns) p.activeOnDate = offer_runs_on(p, *day);
    (void)w;
    return g;
}

// Times, code and notes are replaced by the input, while the route, the pattern and the duplicate
// flag are kept when left out. The id and the block fields are not touched, so an edited trip
// stays with its vehicle.
void offer_apply(TripRecord& t, const TripInput& in) {
    t.trip.code = in.code;
    t.trip.headsign = in.headsign;
    t.trip.arrivals = in.arrivals;
    t.trip.departures = in.departures;
    if (in.routeId) t.routeId = *in.routeId;
    t.trip.platforms = in.platforms;
    t.trip.units = in.units;
    if (in.servicePatternId) t.trip.servicePatternId = *in.servicePatternId;
    t.trip.operationalNotes = in.operationalNotes;
    if (in.isDuplicate) t.trip.isDuplicate = *in.isDuplicate;
    t.trip.minVehicleCapacity = in.minVehicleCapacity;
}

// Moves arrivals and departures by the same amount, so dwell and running times stay the same.
// Negative seconds make the trip earlier.
void shift(GraphTripDto& t, std::int32_t seconds) {
    for (auto& a : t.arrivals) a += seconds;
    for (auto& d : t.departures) d += seconds;
}

// The code is replaced only when sent, which is how the create handler can tell that it has to
// make one up. The id and the trip count are left alone.
void offer_apply(ServicePatternDto& p, const ServicePatternInput& in) {
    p.name = in.name;
    p.weekdays = in.weekdays;
    p.startDate = in.startDate;
    p.endDate = in.endDate;
    p.addedDates = in.addedDates;
    p.removedDates = in.removedDates;
    if (in.code) p.code = *in.code;
    p.weekParity = in.weekParity;
    p.kind = in.kind;
}

// Makes one trip per departure and works out its times from the links. With keep false, the same
// trips are returned but not added to the network, which is how a preview works.
TripBatchResultDto generate(World& w, Network& net, const Uuid& route_id, const TripGenerationInput& in, bool keep) {
    auto at = net.route(route_id);
    if (!at) throw Refusal{404, "Itinéraire introuvable"};
    const MapLineDto& line = net.lines[at->first];
    const MapRouteDto& route = line.routes[at->second];
    std::vector<double> legs;
    // legs[i] is meant as the running time from stop i to stop i + 1, so each pair needs exactly
    // one link. A link without a time counts as 120 s.
    for (std::size_t i = 0; i + 1 < route.stopIds.size(); ++i)
        for (const auto& l : net.links)
            if (l.from == route.stopIds[i] && l.to == route.stopIds[i + 1]) legs.push_back(l.travelTime.value_or(120));
    std::vector<std::int32_t> starts;
    if (in.explicitDepartures) {
        starts = *in.explicitDepartures;
    } else if (in.headwaySeconds > 0) {
        // The last departure is included: from 21600 to 25200 every 1200 s gives four starts. The
        // positive headway checked above lets the loop advance, and the cap holds it to 400 trips.
        // Explicit departures, when given, replace this calculation and are not capped.
        for (std::int32_t s = in.firstDeparture; s <= in.lastDeparture && starts.size() < 400; s += in.headwaySeconds)
            starts.push_back(s);
    }
    TripBatchResultDto out;
    std::int32_t code = in.codeStart.value_or(1);
    for (auto s : starts) {
        TripRecord t{line.id, route.id, {}};
        t.trip.id = w.new_id();
        t.trip.code = in.codePrefix.value_or(line.shortName) + std::to_string(code);
        // A step of zero or less becomes 1, so the codes within a batch do not repeat.
        code += in.codeStep > 0 ? in.codeStep : 1;
        t.trip.routeIndex = at->second;
        t.trip.servicePatternId = in.servicePatternId;
        t.trip.headsign = net.stop(route.stopIds.back())->name;
        // Kept as a double and cut to whole seconds only when stored, so fractions are not lost
        // along the way: two legs of 90.5 s end at 181, not 180.
        double time = s;
        for (std::size_t i = 0; i < route.stopIds.size(); ++i) {
            t.trip.arrivals.push_back(static_cast<std::int32_t>(time));
            // Dwell applies to the stops in between, so arrival equals departure at both ends.
            // Starting at 28800 with legs of 120 and 180 s and a dwell of 20 s, the arrivals are
            // 28800, 28920, 29120 and the departures 28800, 28940, 29120.
            if (i > 0 && i + 1 < route.stopIds.size()) time += in.dwellSeconds;
            t.trip.departures.push_back(static_cast<std::int32_t>(time));
            if (i < legs.size()) time += legs[i];
        }
        // The reply's copy has to be taken before the record is moved into the network below.
        out.trips.push_back(t.trip);
        if (keep) net.trips.push_back(std::move(t));
    }
    out.created = static_cast<std::int32_t>(out.trips.size());
    if (starts.empty()) out.warnings.push_back("Aucun départ dans la plage demandée");
    if (keep) recount(net);
    return out;
}

OfferAuditReportDto audit(World& w, Network& net, const OfferAuditInput& in) {
    OfferAuditReportDto rep;
    rep.from = in.from;
    rep.to = in.to;
    // A range that ends before it starts is reduced to its first day, so totalDays is at least 1.
    const auto first = in.from.days_since_epoch(), last = std::max(first, in.to.days_since_epoch());
    rep.totalDays = static_cast<std::int32_t>(last - first + 1);
    std::vector<Date> holidays;
    // Gathers the holidays of each year the range touches, since it may run over a new year.
    for (auto y = Date::from_days_since_epoch(first).year; y <= Date::from_days_since_epoch(last).year && y < 10000; ++y) {
        const auto h = text::french_public_holidays(y);
        holidays.insert(holidays.end(), h.begin(), h.end());
    }
    std::map<Uuid, std::array<std::int32_t, 12>> by_month;
    // At most 400 days are examined, whatever the length of the range, while totalDays still gives
    // the full span.
    for (auto d = first; d <= last && d < first + 400; ++d) {
        const Date day = Date::from_days_since_epoch(d);
        CalendarCoverageDayDto c;
        c.date = day;
        for (const auto& p : net.patterns)
            if (offer_runs_on(p, day)) {
                // Counted before the test on trips, so a pattern without trips shows up in the
                // monthly table but does not make a day covered. Months are indexed from 0, and
                // the same month of two years shares one slot.
                ++by_month[p.id][day.month - 1u];
                if (p.tripCount == 0) continue;
                ++c.activePatternCount;
                c.patternCodes.push_back(p.code);
            }
        c.isHoliday = std::find(holidays.begin(), holidays.end(), day) != holidays.end();
        if (c.activePatternCount > 0) ++rep.coveredDays;
        else ++rep.gapDays;
        // A day with two or more active patterns counts as an overlap as well as a covered day.
        if (c.activePatternCount > 1) ++rep.overlapDays;
        rep.coverage.push_back(std::move(c));
    }
    // Uses the same test as the health report: only trips of the first pattern are expected to
    // have a vehicle.
    for (const auto& t : net.trips)
        if (!t.trip.vehicleBlockId && t.trip.servicePatternId == net.patterns.front().id) ++rep.ungroupedTrips;
    rep.undutiedTrips = 0;
    for (const auto& b : net.blocks)
        for (const auto& bt : b.trips) {
            bool covered = false;
            for (const auto& d : net.duties)
                for (const auto& dt : d.trips) covered = covered || dt.id == bt.id;
            // Every trip placed in a block must also appear in some duty, matched by id. Trips
            // without a block are not looked at here, so a trip is not reported twice.
            if (!covered) ++rep.undutiedTrips;
        }
    if (rep.ungroupedTrips > 0)
        rep.issues.push_back({"Warning", "UngroupedTrips", std::to_string(rep.ungroupedTrips) + " course(s) sans voiture",
                              "Des courses de semaine ne sont rangées dans aucune voiture.", w.today, rep.coveredDays,
                              std::nullopt, std::string("VehicleBlocks")});
    if (rep.undutiedTrips > 0)
        rep.issues.push_back({"Error", "UndutiedTrips", std::to_string(rep.undutiedTrips) + " course(s) sans conducteur",
                              "Des courses habillées ne sont couvertes par aucun service.", w.today, rep.coveredDays,
                              std::nullopt, std::string("DriverDuties")});
    for (const auto& p : net.patterns) {
        PatternMonthlyCountDto m;
        m.patternId = p.id;
        m.code = p.code;
        m.name = p.name.value_or(p.code);
        m.kind = p.kind;
        // For a pattern that never ran in the range, operator[] creates twelve zeros, so it still
        // gets a row.
        const auto& months = by_month[p.id];
        m.monthlyDays.assign(months.begin(), months.end());
        for (auto n : months) m.totalDays += n;
        rep.monthlyCounts.push_back(std::move(m));
    }
    // Counts the kinds of issue, at most two, not the trips behind them.
    rep.totalInconsistencies = static_cast<std::int32_t>(rep.issues.size());
    rep.isClean = rep.issues.empty();
    return rep;
}

std::vector<Uuid> trip_ids(const Call& call) { return body_as<TripIdsInput>(call).tripIds; }

}  // namespace

void add_offer_routes(Router& r) {
    r.get("api/lines/{}/graph", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_line(w, id);
        std::optional<Date> day;
        if (call.arg("date")) day = call.date_arg("date");
        return reply(graph(w, net, id, day));
    });
    r.put("api/trips/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        TripRecord& t = trip_in(network_of_trip(w, id), id);
        offer_apply(t, body_as<TripInput>(call));
        return reply(t.trip);
    });
    r.post("api/trips/{}/duplicate", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_trip(w, id);
        TripRecord copy = trip_in(net, id);
        // Without a usable shiftSeconds in the body, the copy leaves 15 minutes after the
        // original.
        std::int32_t seconds = 900;
        if (auto body = json::decode<json::Value>(call.body))
            if (auto* o = body->get_if<json::Value::Object>())
                if (auto it = o->find("shiftSeconds"); it != o->end())
                    if (auto* n = it->second.get_if<std::int64_t>()) seconds = static_cast<std::int32_t>(*n);
        copy.trip.id = w.new_id();
        copy.trip.code += "b";
        // The copy has been placed in no block, so it must not keep the original's vehicle or its
        // next trip.
        copy.trip.vehicleBlockId.reset();
        copy.trip.vehicleBlockCode.reset();
        copy.trip.nextInBlock.reset();
        shift(copy.trip, seconds);
        net.trips.push_back(copy);
        return reply(copy.trip);
    });
    r.put("api/trips/{}/terminus", [](World& w, const Call& call) {
        const Uuid id = call.id();
        TripRecord& t = trip_in(network_of_trip(w, id), id);
        auto body = body_as<json::Value>(call);
        // {first, last}: the 0-based stop positions the trip keeps.
        auto position = [&](const char* key) -> std::optional<std::int64_t> {
            if (auto* o = body.get_if<json::Value::Object>())
                if (auto it = o->find(key); it != o->end()) {
                    if (auto* n = it->second.get_if<std::int64_t>()) return *n;
                    // Large numbers may be held as unsigned. Capping them before the cast keeps
                    // them from turning negative, and the clamps below bring them into range.
                    if (auto* u = it->second.get_if<std::uint64_t>())
                        return static_cast<std::int64_t>(std::min<std::uint64_t>(*u, 1u << 30));
                }
            return std::nullopt;
        };
        const auto first = position("first"), last = position("last");
        if (!first || !last) throw Refusal{400, "Terminus partiel : premier et dernier arrêt attendus"};
        const auto size = static_cast<std::int64_t>(std::min(t.trip.arrivals.size(), t.trip.departures.size()));
        // The clamps leave at least two stops on a trip that has two or more. With five stops,
        // first 3 and last 9 keep positions 3 and 4; first 4 and last 1 also give 3 and 4.
        const std::int64_t from = std::clamp<std::int64_t>(*first, 0, std::max<std::int64_t>(size - 2, 0));
        const std::int64_t to = std::clamp<std::int64_t>(*last, from + 1, std::max<std::int64_t>(size - 1, 0));
        if (size >= 2) {
            auto keep = [&](std::vector<std::int32_t>& v) {
                // The end iterator is exclusive, hence the + 1 to keep the stop at position to.
                v = std::vector<std::int32_t>(v.begin() + from, v.begin() + to + 1);
            };
            keep(t.trip.arrivals);
            keep(t.trip.departures);
        }
        return reply(t.trip);
    });
    r.post("api/trips/shift", [](World& w, const Call& call) {
        auto in = body_as<TripShiftInput>(call);
        // Each id is looked up on its own, so one request can cover trips of several networks. An
        // id listed twice is shifted twice.
        for (const auto& id : in.tripIds) shift(trip_in(network_of_trip(w, id), id).trip, in.seconds);
        return Answer::none();
    });
    r.post("api/trips/delete", [](World& w, const Call& call) {
        for (const auto& id : trip_ids(call)) {
            Network& net = network_of_trip(w, id);
            std::erase_if(net.trips, [&](const auto& t) { return t.trip.id == id; });
            recount(net);
        }
        return Answer::none();
    });
    r.compute("api/trips/get", [](World& w, const Call& call) {
        std::vector<GraphTripDto> trips;
        for (const auto& id : trip_ids(call)) trips.push_back(trip_in(network_of_trip(w, id), id).trip);
        return reply(trips);
    });
    r.post("api/trips/restore", [](World& w, const Call& call) {
        auto trips = body_as<std::vector<GraphTripDto>>(call);
        Network& net = selected_network(w, call);
        for (auto& t : trips) {
            bool placed = false;
            for (const auto& line : net.lines)
                if (t.routeIndex < line.routes.size() && !placed)
                    for (const auto& other : net.trips)
                        if (other.lineId == line.id && other.trip.servicePatternId == t.servicePatternId && !placed) {
                            net.trips.push_back({line.id, line.routes[t.routeIndex].id, t});
                            placed = true;
                        }
        }
        recount(net);
        return Answer::none();
    });
    r.post("api/trips/renumber", [](World& w, const Call& call) {
        auto in = body_as<TripRenumberInput>(call);
        std::int32_t n = in.start;
        for (const auto& id : in.tripIds) {
            trip_in(network_of_trip(w, id), id).trip.code = in.prefix + std::to_string(n);
            // Codes follow the order of the ids in the request: prefix "A", start 10 and step 5
            // give A10, A15, A20. A step of zero or less counts as 1.
            n += in.step > 0 ? in.step : 1;
        }
        return Answer::none();
    });
    r.add("POST", "api/routes/{}/trips", Router::Kind::Change, [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_route(w, id);
        return reply(generate(w, net, id, body_as<TripGenerationInput>(call), call.arg("preview") != "true"));
    });

    r.post("api/networks/{}/service-patterns", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        ServicePatternDto p;
        p.id = w.new_id();
        offer_apply(p, body_as<ServicePatternInput>(call));
        // Numbered after the patterns already there: the fourth one becomes "R4".
        if (p.code.empty()) p.code = "R" + std::to_string(net.patterns.size() + 1);
        net.patterns.push_back(p);
        return reply(p);
    });
    r.put("api/service-patterns/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_pattern(w, id);
        for (auto& p : net.patterns)
            if (p.id == id) {
                offer_apply(p, body_as<ServicePatternInput>(call));
                return reply(p);
            }
        throw Refusal{404, "Régime introuvable"};
    });
    r.del("api/service-patterns/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_pattern(w, id);
        // Without force, a pattern that trips still use is refused before anything is erased.
        if (call.arg("force") != "true")
            for (const auto& t : net.trips)
                if (t.trip.servicePatternId == id) throw Refusal{409, "Régime utilisé par des courses"};
        std::erase_if(net.patterns, [&](const auto& p) { return p.id == id; });
        // With force the trips go too. If they stayed, the graph would show them on every day,
        // because it keeps trips whose pattern is missing.
        std::erase_if(net.trips, [&](const auto& t) { return t.trip.servicePatternId == id; });
        recount(net);
        return Answer::none();
    });
    r.post("api/networks/{}/service-patterns/{}/duplicate", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        // Index 1 is the second id in the path; the first one names the network.
        const Uuid id = call.id(1);
        const ServicePatternDto* p = net.pattern(id);
        if (!p) throw Refusal{404, "Régime introuvable"};
        ServicePatternDto copy = *p;
        copy.id = w.new_id();
        copy.code += "-2";
        // Falls back to the original's code, not the one just extended: a pattern "LV" without a
        // name becomes "LV-2", named "LV (copie)".
        copy.name = copy.name.value_or(p->code) + " (copie)";
        // Only the calendar is copied, not the trips that run on it.
        copy.tripCount = 0;
        net.patterns.push_back(copy);
        return reply(copy);
    });
    r.post("api/service-patterns/{}/extend", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_pattern(w, id);
        for (auto& p : net.patterns)
            if (p.id == id) {
                if (p.endDate) p.endDate = Date::from_ymd(p.endDate->year + 1, p.endDate->month, p.endDate->day == 29 ? 28 : p.endDate->day);
                return reply(p);
            }
        throw Refusal{404, "Régime introuvable"};
    });
    r.add("POST", "api/networks/{}/audit", Router::Kind::Read, [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        return reply(audit(w, net, body_as<OfferAuditInput>(call)));
    });
    r.post("api/networks/{}/import/timetable", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        std::string line;
        if (auto body = json::decode<json::Value>(call.body))
            if (auto* o = body->get_if<json::Value::Object>())
                if (auto it = o->find("lineShortName"); it != o->end())
                    if (auto* s = it->second.get_if<std::string>()) line = *s;
        return reply(TimetableImportReportDto{line, static_cast<std::int32_t>(net.blocks.size() / 12), 0, 0, 0,
                                              {"Fichier de démonstration : aucune course ajoutée"}});
    });
}

}  // namespace melvora::demo
