// Scheduling: vehicle blocks chained from each line's trips, driver duties cut from the blocks,
// and two rosters of the drivers.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "records/staff.hpp"
#include "scheduling.hpp"
#include "world.hpp"

namespace melvora::demo {
namespace {

constexpr int kMinLayover = 300;
constexpr int kDepotRun = 900;

std::string numbered(const char* prefix, int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%02d", prefix, n);
    return buf;
}

VehicleBlockDto finish_block(const Network& net, VehicleBlockDto b) {
    const auto* depot = net.stops.size() > 4 ? &net.stops[4] : nullptr;
    b.links.clear();
    b.commercialSeconds = 0;
    b.layoverSeconds = 0;
    b.commercialKm = 0;
    for (std::size_t i = 0; i < b.trips.size(); ++i) {
        const auto& t = b.trips[i];
        b.commercialSeconds += t.end - t.start;
        for (const auto& line : net.lines)
            for (const auto& r : line.routes)
                if (r.name == t.routeName && line.shortName == t.line) b.commercialKm += r.lengthMeters / 1000;
        if (i + 1 < b.trips.size()) {
            BlockLinkDto l;
            l.gap = b.trips[i + 1].start - t.end;
            // A move between two termini runs empty for ten minutes of the gap; a wait of an hour
            // or more is spent at the depot, there and back.
            if (b.trips[i + 1].fromStopId != t.toStopId) l.deadhead = std::min(600, std::max(l.gap, 0));
            else if (l.gap >= 3600) l.deadhead = 2 * kDepotRun;
            l.layover = l.gap - l.deadhead;
            if (l.gap < 0) l.issue = "Overlap";
            else if (l.layover < kMinLayover) l.issue = "ShortLayover";
            l.forcedDepotReturn = std::find(b.forcedDepotReturnAfterTripIds.begin(), b.forcedDepotReturnAfterTripIds.end(),
                                            t.id) != b.forcedDepotReturnAfterTripIds.end();
            b.layoverSeconds += l.layover;
            b.links.push_back(l);
        }
    }
    b.commercialKm = std::round(b.commercialKm * 10) / 10;
    if (!b.trips.empty()) {
        b.start = b.trips.front().start;
        b.end = b.trips.back().end;
        b.pullOut = kDepotRun;
        b.pullIn = kDepotRun;
    }
    b.deadheadSeconds = 2 * kDepotRun;
    b.deadheadKm = 9.4;
    for (const auto& l : b.links) {
        b.deadheadSeconds += l.deadhead;
        b.deadheadKm += l.deadhead > 0 ? 4.2 : 0;
    }
    b.deadheadKm = std::round(b.deadheadKm * 10) / 10;
    if (depot && !b.depotStopId) {
        b.depotStopId = depot->id;
        b.depotName = depot->name;
    }
    b.issues = 0;
    b.warnings = 0;
    for (const auto& l : b.links)
        if (l.issue) ++(*l.issue == "Overlap" ? b.issues : b.warnings);
    return b;
}

}  // namespace

BlockTripDto block_trip(const Network& net, const TripRecord& t) {
    BlockTripDto b;
    b.id = t.trip.id;
    b.code = t.trip.code;
    b.servicePatternId = t.trip.servicePatternId;
    const MapLineDto* line = net.line(t.lineId);
    const auto route = net.route(t.routeId);
    if (line) {
        b.line = line->shortName;
        b.lineColor = line->color;
        b.lineTextColor = line->textColor;
    }
    if (route) {
        const auto& r = net.lines[route->first].routes[route->second];
        b.routeName = r.name;
        b.fromStopId = r.stopIds.front();
        b.toStopId = r.stopIds.back();
        b.fromStop = net.stop(b.fromStopId)->name;
        b.toStop = net.stop(b.toStopId)->name;
    }
    if (!t.trip.departures.empty()) b.start = t.trip.departures.front();
    if (!t.trip.arrivals.empty()) b.end = t.trip.arrivals.back();
    return b;
}

std::int32_t weekday_of(const Date& d) { return static_cast<std::int32_t>((d.days_since_epoch() % 7 + 7 + 3) % 7); }

const ServicePatternDto* pattern_for(const Network& net, const Date& d) {
    const int wd = weekday_of(d);
    const std::string want = wd < 5 ? "MondayToFriday" : wd == 5 ? "Saturday" : "Sunday";
    for (const auto& p : net.patterns)
        if (p.weekdays == want && p.kind == "Standard") return &p;
    return nullptr;
}

void recount_block(const Network& net, VehicleBlockDto& b) { b = finish_block(net, std::move(b)); }

void build_blocks(World& w, Network& net, const ServicePatternDto& pattern, bool leave_some_out) {
    int number = 0;
    for (const auto& line : net.lines) {
        std::vector<const TripRecord*> trips;
        for (const auto& t : net.trips)
            if (t.lineId == line.id && t.trip.servicePatternId == pattern.id) trips.push_back(&t);
        std::sort(trips.begin(), trips.end(),
                  [](const TripRecord* a, const TripRecord* b) { return a->trip.departures.front() < b->trip.departures.front(); });
        // The last evening runs of line 11 wait to be placed on a block.
        if (leave_some_out && line.shortName == "11" && trips.size() > 2) trips.resize(trips.size() - 2);
        std::vector<VehicleBlockDto> blocks;
        for (const TripRecord* t : trips) {
            BlockTripDto bt = block_trip(net, *t);
            VehicleBlockDto* chosen = nullptr;
            for (auto& b : blocks)
                if (b.trips.back().toStopId == bt.fromStopId && b.trips.back().end + kMinLayover <= bt.start) {
                    chosen = &b;
                    break;
                }
            if (!chosen) {
                VehicleBlockDto b;
                b.id = w.new_id();
                b.servicePatternId = pattern.id;
                b.patternName = pattern.name.value_or(pattern.code);
                b.units = 1;
                blocks.push_back(std::move(b));
                chosen = &blocks.back();
            }
            chosen->trips.push_back(std::move(bt));
        }
        for (auto& b : blocks) {
            b.code = numbered("V", ++number);
            net.blocks.push_back(finish_block(net, std::move(b)));
        }
    }
    // The trips learn their block.
    for (const auto& b : net.blocks) {
        for (std::size_t i = 0; i < b.trips.size(); ++i)
            for (auto& t : net.trips)
                if (t.trip.id == b.trips[i].id) {
                    t.trip.vehicleBlockId = b.id;
                    t.trip.vehicleBlockCode = b.code;
                    if (i + 1 < b.trips.size()) t.trip.nextInBlock = b.trips[i + 1].id;
                }
    }
}

DutyDto make_duty(World& w, const ServicePatternDto& pattern, std::vector<BlockTripDto> trips, int number) {
    DutyDto d;
    d.id = w.new_id();
    d.code = numbered("S", number);
    d.servicePatternId = pattern.id;
    d.trips = std::move(trips);
    recount_duty(d);
    return d;
}

void recount_duty(DutyDto& d) {
    d.links.clear();
    d.steps.clear();
    d.drivingSeconds = 0;
    d.issues.clear();
    if (d.trips.empty()) {
        d.signOn = d.signOff = d.workSeconds = 0;
        d.pieces = 0;
        return;
    }
    d.signOn = d.trips.front().start - 1200;
    d.signOff = d.trips.back().end + 600;
    d.pieces = 1;
    d.steps.push_back({d.signOn, "Prise de service au dépôt des Pradelles", "SignOn"});
    for (std::size_t i = 0; i < d.trips.size(); ++i) {
        const auto& t = d.trips[i];
        d.drivingSeconds += t.end - t.start;
        d.steps.push_back({t.start, "Ligne " + t.line + " · course " + t.code + " · " + t.fromStop + " → " + t.toStop, "Trip"});
        if (i + 1 < d.trips.size()) {
            BlockLinkDto l;
            l.gap = d.trips[i + 1].start - t.end;
            l.layover = l.gap;
            if (l.gap > 5400) {
                ++d.pieces;
                d.steps.push_back({t.end, "Coupure", "Break"});
            }
            d.links.push_back(l);
        }
    }
    d.steps.push_back({d.signOff, "Fin de service", "SignOff"});
    d.workSeconds = d.signOff - d.signOn;
    if (d.workSeconds > 10 * 3600) d.issues.push_back({"Warning", "Amplitude supérieure à 10 h"});
    if (d.drivingSeconds > 9 * 3600) d.issues.push_back({"Error", "Conduite journalière supérieure à 9 h"});
}

void build_duties(World& w, Network& net, const ServicePatternDto& pattern, bool leave_some_out) {
    int number = 0;
    std::size_t block_index = 0;
    for (const auto& b : net.blocks) {
        if (b.servicePatternId != pattern.id) continue;
        ++block_index;
        // A long block is cut in two at the first trip starting after 13:00.
        std::vector<BlockTripDto> morning, afternoon;
        for (const auto& t : b.trips) (b.end - b.start > 8 * 3600 && t.start >= 13 * 3600 ? afternoon : morning).push_back(t);
        net.duties.push_back(make_duty(w, pattern, std::move(morning), ++number));
        // The afternoon of one block is left for the planner to cover.
        if (afternoon.empty() || (leave_some_out && block_index == 3)) continue;
        net.duties.push_back(make_duty(w, pattern, std::move(afternoon), ++number));
    }
}

void build_scheduling(World& w) {
    for (std::size_t n = 0; n < w.networks.size(); ++n) {
        Network& net = w.networks[n];
        for (std::size_t p = 0; p < 3; ++p) build_blocks(w, net, net.patterns[p], n == 0 && p == 0);
        for (std::size_t p = 0; p < 3; ++p) build_duties(w, net, net.patterns[p], n == 0 && p == 0);
    }
    // The first long weekday block goes back to the depot after its second trip.
    for (auto& b : w.main_network().blocks)
        if (b.servicePatternId == w.main_network().patterns[0].id && b.trips.size() > 3) {
            b.forcedDepotReturnAfterTripIds.push_back(b.trips[1].id);
            recount_block(w.main_network(), b);
            break;
        }

    Network& net = w.main_network();
    const auto drivers = w.records<Driver>("drivers");
    std::vector<Uuid> weekday_duties;
    for (const auto& d : net.duties)
        if (d.servicePatternId == net.patterns[0].id) weekday_duties.push_back(d.id);

    // Monday of the current week.
    const Date monday = w.day(-weekday_of(w.today));
    auto make_roster = [&](const char* name, int weeks, std::size_t first_driver, std::size_t first_duty) {
        RosterDto r;
        r.id = w.new_id();
        r.networkId = net.summary.id;
        r.name = name;
        r.startDate = Date::from_days_since_epoch(monday.days_since_epoch() - 7 * 4);
        r.weekCount = weeks;
        for (int wk = 0; wk < weeks; ++wk)
            for (int day = 0; day < 7; ++day) {
                RosterCellDto c;
                // Two rest days a week, moving through the week from one week to the next.
                const bool rest = day >= 5 ? (wk + day) % 3 != 0 : day == (wk % 5);
                if (!rest && !weekday_duties.empty())
                    c.dutyId = weekday_duties[(first_duty + static_cast<std::size_t>(wk * 5 + day)) % weekday_duties.size()];
                c.rest = rest;
                r.cells.push_back(c);
            }
        for (int m = 0; m < weeks; ++m) {
            const Driver& d = drivers[first_driver + static_cast<std::size_t>(m)];
            r.members.push_back({d.id, m, d.firstName + " " + d.lastName});
        }
        r.issues.push_back({1, 2, "Warning", "Repos quotidien de 10 h 40 entre S04 et S11"});
        r.coverage.push_back("Semaine : " + std::to_string(weekday_duties.size()) + " services, " +
                             std::to_string(std::min<std::size_t>(weeks * 5, weekday_duties.size())) + " tenus par le roulement");
        net.rosters.push_back(std::move(r));
    };
    make_roster("Roulement urbain", 6, 0, 0);
    make_roster("Roulement périurbain et cars", 4, 6, 14);
}

}  // namespace melvora::demo
