// Vehicle blocks, driver duties, reliefs, crew services, rosters and working-time rules, with the
// automatic building and the scenario comparisons.

#include <algorithm>
#include <cmath>

#include "api/endpoints/scheduling.hpp"
#include "bodies/scheduling_bodies.hpp"
#include "lookup.hpp"
#include "records/crew.hpp"
#include "records/scheduling_studies.hpp"
#include "router.hpp"
#include "scheduling.hpp"
#include "shapes.hpp"

namespace melvora::demo {
namespace {

// A patternId that matches a pattern wins, then the pattern found for the date, then the weekday
// pattern. An unknown patternId is not refused: it falls through to the next choice, so callers
// always get a reference and need no null check.
const ServicePatternDto& chosen_pattern(const Network& net, const Call& call) {
    if (auto id = call.uuid_arg("patternId"))
        if (const auto* p = net.pattern(*id)) return *p;
    if (call.arg("date"))
        if (const auto* p = pattern_for(net, call.date_arg("date"))) return *p;
    return net.weekday_pattern();
}

// Looks through every block of the network, whatever its pattern. The block board calls it for
// each trip of the pattern, so its cost grows with trips times blocks.
bool in_blocks(const Network& net, const Uuid& trip) {
    for (const auto& b : net.blocks)
        for (const auto& t : b.trips)
            if (t.id == trip) return true;
    return false;
}

bool in_duties(const Network& net, const Uuid& trip) {
    for (const auto& d : net.duties)
        for (const auto& t : d.trips)
            if (t.id == trip) return true;
    return false;
}

// Counts the blocks that are out at each quarter hour from 05:00 to 22:45 and keeps the highest
// count. A vehicle is out from its start minus pullOut to its end plus pullIn, both ends included.
// A block running 08:00 to 09:00 with a pullOut of 1200 s and a pullIn of 600 s is out from 07:40
// to 09:10, so it counts in the samples from 07:45 to 09:00. Time outside the sampled range does
// not count, and no blocks gives 0.
std::int32_t peak(const std::vector<VehicleBlockDto>& blocks) {
    std::int32_t best = 0;
    for (int t = 5 * 3600; t < 23 * 3600; t += 900) {
        std::int32_t n = 0;
        for (const auto& b : blocks) n += b.start - b.pullOut <= t && t <= b.end + b.pullIn ? 1 : 0;
        best = std::max(best, n);
    }
    return best;
}

BlockBoardDto block_board(const Network& net, const ServicePatternDto& pattern, const Call& call) {
    BlockBoardDto board;
    if (call.arg("date")) board.date = call.date_arg("date");
    // Without the argument the board reports 300 seconds, that is five minutes. The value is only
    // handed back to the caller and filters nothing here.
    board.minLayoverSeconds = call.int_arg("minLayover", 300);
    std::optional<Uuid> line;
    if (auto text = call.arg("lineId"))
        if (auto id = Uuid::parse(*text)) line = *id;
    // Trips inside a block carry the line's short name rather than its id, so the id has to be
    // resolved to a line before blocks can be filtered.
    const MapLineDto* filter = line ? net.line(*line) : nullptr;
    for (const auto& b : net.blocks) {
        if (b.servicePatternId != pattern.id) continue;
        // One trip on the wanted line is enough to keep the block, and it is then shown whole,
        // with its trips on other lines too.
        if (filter && std::none_of(b.trips.begin(), b.trips.end(), [&](const auto& t) { return t.line == filter->shortName; })) continue;
        board.blocks.push_back(b);
    }
    // Trip records do hold the line id, so this filter compares ids directly, unlike the one for
    // blocks.
    for (const auto& t : net.trips)
        if (t.trip.servicePatternId == pattern.id && !in_blocks(net, t.trip.id) && (!line || t.lineId == *line))
            board.unassigned.push_back(block_trip(net, t));
    // Works on a copy, so setting activeOnDate below changes the answer and leaves the network's
    // own patterns alone.
    board.patterns = net.patterns;
    // The board shows the regime running that day.
    for (auto& p : board.patterns) p.activeOnDate = p.id == pattern.id;
    for (const auto& s : net.stops)
        if (s.kind == 2) board.depots.push_back({s.id, s.name});
    // Must come after the blocks are collected. With a line filter the peak covers only the blocks
    // kept on the board, not the whole pattern.
    board.peakVehicles = peak(board.blocks);
    return board;
}

// Sorts the pattern's trips by how far their planning has come: those in a block but in no duty
// are listed as uncovered, while those in no block are only counted in withoutBlock. A trip
// therefore never appears in both figures.
DutyBoardDto duty_board(World& w, const Network& net, const ServicePatternDto& pattern, const Call& call) {
    DutyBoardDto board;
    if (call.arg("date")) board.date = call.date_arg("date");
    board.servicePatternId = pattern.id;
    for (const auto& d : net.duties)
        if (d.servicePatternId == pattern.id) board.duties.push_back(d);
    for (const auto& b : net.blocks)
        if (b.servicePatternId == pattern.id)
            for (const auto& t : b.trips)
                if (!in_duties(net, t.id)) board.uncovered.push_back(t);
    for (const auto& t : net.trips)
        if (t.trip.servicePatternId == pattern.id && !in_blocks(net, t.trip.id)) ++board.withoutBlock;
    board.patterns = net.patterns;
    for (auto& p : board.patterns) p.activeOnDate = p.id == pattern.id;
    // The rules are stored as a plain JSON value, so encoding and decoding them is what turns them
    // into the typed DTO. The entry must exist, because at() throws on a missing key.
    board.rules = *json::decode<WorkRulesDto>(json::encode(w.singletons.at("work-rules")));
    return board;
}

// Returns a reference into net.blocks, so it must not be kept across anything that adds or erases
// blocks. An unknown id ends the request with a 404 instead of returning null.
VehicleBlockDto& block_in(Network& net, const Uuid& id) {
    for (auto& b : net.blocks)
        if (b.id == id) return b;
    throw Refusal{404, "Voiture introuvable"};
}

DutyDto& duty_in(Network& net, const Uuid& id) {
    for (auto& d : net.duties)
        if (d.id == id) return d;
    throw Refusal{404, "Service introuvable"};
}

/// Takes the trips out of every block, then puts them in `block` in time order.
void move_trips(Network& net, const std::vector<Uuid>& trips, const std::optional<Uuid>& block) {
    for (auto& b : net.blocks) {
        // Clearing the trips from all blocks first, the target included, means a trip moved within
        // its own block is not listed twice.
        std::erase_if(b.trips, [&](const auto& t) { return std::find(trips.begin(), trips.end(), t.id) != trips.end(); });
        // Recounting runs for every block, even untouched ones, because the erase does not note
        // which blocks lost a trip.
        recount_block(net, b);
    }
    for (const auto& id : trips) {
        TripRecord& t = trip_in(net, id);
        // The trip record repeats its block's id and code, so both must change together with the
        // block's own list. They are cleared first, and with no target block they stay empty,
        // which is how trips are unassigned.
        t.trip.vehicleBlockId.reset();
        t.trip.vehicleBlockCode.reset();
        if (!block) continue;
        VehicleBlockDto& b = block_in(net, *block);
        b.trips.push_back(block_trip(net, t));
        // The new trip is appended at the end, so the list is put back in start order before the
        // block is recounted.
        std::sort(b.trips.begin(), b.trips.end(), [](const auto& x, const auto& y) { return x.start < y.start; });
        recount_block(net, b);
        t.trip.vehicleBlockId = b.id;
        t.trip.vehicleBlockCode = b.code;
    }
}

// Same removal as in move_trips, but a trip record holds no link to its duty, so only the duties'
// lists change. Without a target duty the trips simply end up uncovered.
void move_trips_to_duty(Network& net, const std::vector<Uuid>& trips, const std::optional<Uuid>& duty) {
    for (auto& d : net.duties) {
        std::erase_if(d.trips, [&](const auto& t) { return std::find(trips.begin(), trips.end(), t.id) != trips.end(); });
        recount_duty(d);
    }
    if (!duty) return;
    DutyDto& d = duty_in(net, *duty);
    for (const auto& id : trips) d.trips.push_back(block_trip(net, trip_in(net, id)));
    // All the trips are added before a single sort and recount, so the order of the ids in the
    // request does not matter.
    std::sort(d.trips.begin(), d.trips.end(), [](const auto& x, const auto& y) { return x.start < y.start; });
    recount_duty(d);
}

// Reads leniently: a missing key, a value that is not an array, and entries that are not valid id
// strings are all passed over without an error. The assign routes turn an empty result into a 400.
std::vector<Uuid> ids_member(const json::Value& body, const std::string& key) {
    std::vector<Uuid> out;
    if (auto* o = body.get_if<json::Value::Object>())
        if (auto it = o->find(key); it != o->end())
            if (auto* a = it->second.get_if<json::Value::Array>())
                for (const auto& v : *a)
                    if (auto* s = v.get_if<std::string>())
                        if (auto id = Uuid::parse(*s)) out.push_back(*id);
    return out;
}

// A missing key, a JSON null and text that does not parse all give nullopt. The assign routes take
// that as the order to remove the trips from their block or duty.
std::optional<Uuid> id_member(const json::Value& body, const std::string& key) {
    if (auto* o = body.get_if<json::Value::Object>())
        if (auto it = o->find(key); it != o->end())
            if (auto* s = it->second.get_if<std::string>())
                if (auto id = Uuid::parse(*s)) return *id;
    return std::nullopt;
}

// Roster ids are searched across all networks, since the roster paths name none. Callers that also
// need the network, such as the day view with its duties, pass owner; it is written only when the
// roster is found.
RosterDto& roster_in(World& w, const Uuid& id, Network** owner = nullptr) {
    for (auto& n : w.networks)
        for (auto& r : n.rosters)
            if (r.id == id) {
                if (owner) *owner = &n;
                return r;
            }
    throw Refusal{404, "Roulement introuvable"};
}

// Shared by creation and update. Name, dates and week count are always overwritten, while cells
// and members are replaced only when the request holds them, so they can be left out to keep the
// current ones.
void scheduling_apply(RosterDto& r, const RosterInput& in, World& w) {
    r.networkId = in.networkId;
    r.name = in.name;
    r.startDate = in.startDate;
    r.weekCount = in.weekCount;
    if (in.cells) r.cells = *in.cells;
    if (in.members) {
        r.members = *in.members;
        // The name is copied from the driver record so that roster_day can show it without a
        // lookup. A member whose driver is not found keeps the name sent in the request.
        for (auto& m : r.members)
            for (const auto& d : w.records<Driver>("drivers"))
                if (d.id == m.driverId) m.driverName = d.firstName + " " + d.lastName;
    }
    // Keeps the grid at seven cells per week, the layout roster_day indexes. Going from 4 weeks to
    // 2 cuts 28 cells to 14 and loses the last two weeks; growing adds default cells at the end. A
    // negative week count gives an empty grid.
    r.cells.resize(static_cast<std::size_t>(std::max(0, r.weekCount)) * 7);
}

// Works out which week of the rotation each member is in on that day, then reads the cell for the
// weekday. A cell without a duty, or one outside the grid, becomes a rest day.
RosterDayDto roster_day(const Network& net, const RosterDto& r, const Date& day) {
    RosterDayDto out;
    out.date = day;
    // Without a start date the day itself is used, so no weeks have elapsed and each member stands
    // at their own startWeek.
    const auto start = r.startDate.value_or(day).days_since_epoch();
    // At least 1, because the week count is the divisor of the modulo below.
    const auto weeks = std::max(1, r.weekCount);
    const auto elapsed = (day.days_since_epoch() - start) / 7;
    for (const auto& m : r.members) {
        RosterDayEntryDto e;
        e.driverId = m.driverId;
        e.driverName = m.driverName.value_or("");
        // Members follow the same grid but are offset by startWeek. With 4 weeks, 2 elapsed and
        // startWeek 3, 5 % 4 puts the member in week 1. In C++ the remainder of a negative number
        // is negative, so days before the start need the second step: -5 % 4 is -1, and adding 4
        // gives week 3.
        e.week = static_cast<std::int32_t>(((elapsed + m.startWeek) % weeks + weeks) % weeks);
        const auto index = static_cast<std::size_t>(e.week * 7 + weekday_of(day));
        if (index < r.cells.size() && r.cells[index].dutyId) {
            // If the cell names a duty that the network does not have, the entry gets no code or
            // times and is not marked as rest either.
            for (const auto& d : net.duties)
                if (d.id == *r.cells[index].dutyId) {
                    e.dutyCode = d.code;
                    e.signOn = d.signOn;
                    e.signOff = d.signOff;
                }
        } else {
            e.rest = true;
        }
        out.entries.push_back(std::move(e));
    }
    return out;
}

// Only the vehicle counts come from the network; the other figures are fixed. With 20 blocks the
// four scenarios show 20, 18, 21 and 20. The Economic label states the difference in words, so it
// must change along with the offset.
std::vector<BlockScenarioDto> block_scenarios(const Network& net, const ServicePatternDto& p) {
    std::int32_t blocks = 0;
    for (const auto& b : net.blocks) blocks += b.servicePatternId == p.id ? 1 : 0;
    return {
        {"Balanced", "Équilibré", "Compromis entre kilomètres à vide et battements", blocks, 48.2, 96, 11, 2, blocks, "Recommandé"},
        {"Economic", "Économique", "Le moins de voitures possible", blocks - 2, 61.5, 124, 7, 6, blocks - 2, "2 voitures en moins"},
        {"Social", "Social", "Battements confortables aux terminus", blocks + 1, 44.0, 88, 15, 0, blocks + 1, "Aucun battement tendu"},
        {"MinDeadhead", "Haut-le-pied minimal", "Le moins de kilomètres à vide", blocks, 36.9, 71, 10, 3, blocks, "−11 km à vide"},
    };
}

// Built like block_scenarios, with the duty count as the only live input: 30 duties give 33, 30,
// 27 and 32. Durations are in seconds, and the Social label repeats its last one, 9 * 3600 + 1800,
// which is 9 h 30.
std::vector<DutyScenarioDto> duty_scenarios(const Network& net, const ServicePatternDto& p) {
    std::int32_t duties = 0;
    for (const auto& d : net.duties) duties += d.servicePatternId == p.id ? 1 : 0;
    return {
        {"NoSplit", "Sans coupure", "Services en une seule pièce", duties + 3, 0, 7 * 3600, 7 * 3600 + 1800, 9 * 3600, 78, 4, 0, ""},
        {"Balanced", "Équilibré", "Compromis coût et confort", duties, 4, 7 * 3600 + 900, 9 * 3600, 11 * 3600, 84, 6, 0, "Recommandé"},
        {"Economic", "Économique", "Le moins de services", duties - 3, 9, 7 * 3600 + 2400, 10 * 3600, 12 * 3600 + 1800, 89, 9, 1, "3 services en moins"},
        {"Social", "Social", "Amplitudes courtes", duties + 2, 1, 6 * 3600 + 2700, 7 * 3600 + 2700, 9 * 3600 + 1800, 80, 5, 0, "Amplitude maximale 9 h 30"},
    };
}

}  // namespace

// Registers the handlers. Paths that start from a block, duty or trip id do not name a network, so
// those handlers first find the owning network through network_of_block, network_of_duty or
// network_of_trip and then look the item up inside it.
void add_scheduling_routes(Router& r) {
    r.get("api/networks/{}/vehicle-blocks", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        return reply(block_board(net, chosen_pattern(net, call), call));
    });
    r.post("api/networks/{}/vehicle-blocks", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        auto in = body_as<VehicleBlockInput>(call);
        // Only a code given by the caller is checked, against all blocks of the network whatever
        // their pattern.
        if (in.code)
            for (const VehicleBlockDto& other : net.blocks)
                if (other.code == *in.code) throw Refusal{409, "Le code « " + *in.code + " » est déjà pris"};
        VehicleBlockDto b;
        b.id = w.new_id();
        b.servicePatternId = in.servicePatternId;
        const auto* p = net.pattern(in.servicePatternId);
        b.patternName = p ? p->name.value_or(p->code) : "";
        // The default code follows the number of blocks, so the block created after 12 others
        // becomes V13.
        b.code = in.code.value_or("V" + std::to_string(net.blocks.size() + 1));
        b.notes = in.notes;
        b.categoryId = in.categoryId;
        b.units = in.units;
        recount_block(net, b);
        net.blocks.push_back(b);
        return reply(CreatedId{b.id});
    });
    r.put("api/vehicle-blocks/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_block(w, id);
        VehicleBlockDto& b = block_in(net, id);
        auto in = body_as<VehicleBlockInput>(call);
        if (in.code) b.code = *in.code;
        b.notes = in.notes;
        b.categoryId = in.categoryId;
        b.units = in.units;
        // An absent list keeps the current forced returns, while an empty one clears them. Notes,
        // category and units have no such check and are always overwritten.
        if (in.forcedDepotReturnAfterTripIds) b.forcedDepotReturnAfterTripIds = *in.forcedDepotReturnAfterTripIds;
        recount_block(net, b);
        // Set after the recount, so the depot from the request is the one that stays. The name is
        // cleared first and filled only when the stop is found, which avoids keeping the name of
        // the previous depot.
        b.depotStopId = in.depotStopId;
        b.depotName.reset();
        if (in.depotStopId)
            if (const auto* s = net.stop(*in.depotStopId)) b.depotName = s->name;
        return Answer::none();
    });
    r.del("api/vehicle-blocks/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_block(w, id);
        std::vector<Uuid> trips;
        // The ids are copied out first because move_trips erases from the very list being read
        // here.
        for (const auto& t : block_in(net, id).trips) trips.push_back(t.id);
        // Must run before the block is erased, so that the trip records drop their link to it.
        move_trips(net, trips, std::nullopt);
        std::erase_if(net.blocks, [&](const auto& b) { return b.id == id; });
        return Answer::none();
    });
    r.post("api/vehicle-blocks/assign", [](World& w, const Call& call) {
        auto body = body_as<json::Value>(call);
        const auto trips = ids_member(body, "tripIds");
        if (trips.empty()) throw Refusal{400, "Aucune course"};
        // The first trip decides the network, and all the other ids are then looked up in that
        // same network.
        move_trips(network_of_trip(w, trips.front()), trips, id_member(body, "blockId"));
        return Answer::none();
    });
    r.post("api/vehicle-blocks/{}/force-depot", [](World& w, const Call& call) {
        const Uuid id = call.id();
        VehicleBlockDto& b = block_in(network_of_block(w, id), id);
        auto body = body_as<json::Value>(call);
        auto trip = id_member(body, "afterTripId");
        if (!trip) trip = id_member(body, "tripId");
        if (!trip) throw Refusal{400, "Course manquante"};
        auto& list = b.forcedDepotReturnAfterTripIds;
        const bool listed = std::find(list.begin(), list.end(), *trip) != list.end();
        // Without a "forced" boolean in the body the call acts as a switch: a listed trip is
        // removed and an unlisted one is added. An explicit true or false sets the state, so
        // repeating the call changes nothing and adds no duplicate.
        bool forced = !listed;
        if (auto* o = body.get_if<json::Value::Object>())
            if (auto it = o->find("forced"); it != o->end())
                if (auto* f = it->second.get_if<bool>()) forced = *f;
        if (forced && !listed) list.push_back(*trip);
        if (!forced) std::erase(list, *trip);
        recount_block(network_of_block(w, id), b);
        return Answer::none();
    });
    r.post("api/networks/{}/vehicle-blocks/auto", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        auto in = body_as<BlockAutoInput>(call);
        const auto* p = net.pattern(in.servicePatternId);
        if (!p) throw Refusal{404, "Régime introuvable"};
        // Copied because p comes from the network, which build_blocks is about to modify.
        const ServicePatternDto pattern = *p;
        // The pattern's blocks are rebuilt from nothing, so manual changes to them are lost.
        // Blocks of other patterns stay as they are.
        std::erase_if(net.blocks, [&](const auto& b) { return b.servicePatternId == pattern.id; });
        for (auto& t : net.trips)
            if (t.trip.servicePatternId == pattern.id) {
                // The trips still point to the blocks just erased, so these links are cleared
                // before new blocks are built.
                t.trip.vehicleBlockId.reset();
                t.trip.vehicleBlockCode.reset();
                t.trip.nextInBlock.reset();
            }
        build_blocks(w, net, pattern, false);
        BlockAutoResultDto out;
        std::vector<VehicleBlockDto> made;
        // The totals are counted from the network after the build, limited to this pattern, so
        // they describe what was really stored.
        for (const auto& b : net.blocks)
            if (b.servicePatternId == pattern.id) {
                made.push_back(b);
                out.trips += static_cast<std::int32_t>(b.trips.size());
            }
        out.blocks = static_cast<std::int32_t>(made.size());
        out.peakVehicles = peak(made);
        out.message = std::to_string(out.blocks) + " voitures construites pour " + std::to_string(out.trips) + " courses";
        return reply(out);
    });
    r.compute("api/networks/{}/vehicle-blocks/compare", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        auto in = body_as<BlockAutoInput>(call);
        const auto* p = net.pattern(in.servicePatternId);
        if (!p) throw Refusal{404, "Régime introuvable"};
        std::int32_t trips = 0;
        for (const auto& t : net.trips) trips += t.trip.servicePatternId == p->id ? 1 : 0;
        return reply(BlockCompareResultDto{trips, peak(net.blocks), block_scenarios(net, *p)});
    });
    r.get("api/networks/{}/vehicle-blocks/energy", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        std::vector<BlockEnergyDto> blocks;
        const auto pattern = call.uuid_arg("patternId").value_or(net.weekday_pattern().id);
        for (const auto& b : net.blocks) {
            if (b.servicePatternId != pattern) continue;
            // Share of the battery used, in percent. A block of 210 commercial km gives 210 * 1.15
            // / 420 * 100 = 57.5, which leaves 42.5 at the end and 52.5 in the second figure. The
            // floors of 5 and 8 keep long blocks from showing a negative charge: at 400 km, use is
            // about 109.5. The limit of 80 is reached at roughly 292 km.
            const double used = b.commercialKm * 1.15 / 420 * 100;
            blocks.push_back({b.id, b.commercialKm + b.deadheadKm, std::max(5.0, 100 - used), b.end - 3600, "Gare routière",
                              std::max(8.0, 100 - used + 10), 1800, used < 80, used < 80 ? 0 : 1});
        }
        return reply(EnergyBoardDto{"102 · Citéo 12 E", 310.0, 15.0, blocks});
    });
    r.post("api/networks/{}/vehicle-blocks/from-import", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        BlockAutoResultDto out;
        out.blocks = static_cast<std::int32_t>(net.blocks.size());
        out.message = "Habillage repris de l'import : " + std::to_string(out.blocks) + " voitures";
        return reply(out);
    });

    r.get("api/networks/{}/driver-duties", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        return reply(duty_board(w, net, chosen_pattern(net, call), call));
    });
    r.post("api/networks/{}/driver-duties", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        auto in = body_as<DutyInput>(call);
        const auto* p = net.pattern(in.servicePatternId);
        if (!p) throw Refusal{404, "Régime introuvable"};
        // Starts with no trips; they are added later through the assign route. The number passed
        // is the duty count plus one, and a code in the request replaces the generated one.
        DutyDto d = make_duty(w, *p, {}, static_cast<int>(net.duties.size()) + 1);
        if (in.code) d.code = *in.code;
        d.notes = in.notes;
        net.duties.push_back(d);
        return reply(CreatedId{d.id});
    });
    r.put("api/driver-duties/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        DutyDto& d = duty_in(network_of_duty(w, id), id);
        auto in = body_as<DutyInput>(call);
        if (in.code) d.code = *in.code;
        d.notes = in.notes;
        return Answer::none();
    });
    r.del("api/driver-duties/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_duty(w, id);
        // Nothing has to be cleaned up on the trips: the duty board works out coverage on each
        // request, so trips of this duty that are still in a block show up as uncovered again.
        std::erase_if(net.duties, [&](const auto& d) { return d.id == id; });
        return Answer::none();
    });
    r.post("api/driver-duties/assign", [](World& w, const Call& call) {
        auto body = body_as<json::Value>(call);
        const auto trips = ids_member(body, "tripIds");
        if (trips.empty()) throw Refusal{400, "Aucune course"};
        move_trips_to_duty(network_of_trip(w, trips.front()), trips, id_member(body, "dutyId"));
        return Answer::none();
    });
    r.get("api/driver-duties/reliefs/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_trip(w, id);
        const TripRecord& t = trip_in(net, id);
        std::vector<ReliefStopDto> stops;
        auto at = net.route(t.routeId);
        if (at) {
            const auto& route = net.lines[at->first].routes[at->second];
            // Stops and arrival times are paired by position, and the loop ends with the shorter
            // list. A stop is offered if it is a relief point or of kind 1, and its position in
            // the route is sent along with it.
            for (std::size_t i = 0; i < route.stopIds.size() && i < t.trip.arrivals.size(); ++i) {
                const auto* s = net.stop(route.stopIds[i]);
                if (s->isReliefPoint || s->kind == 1) stops.push_back({static_cast<std::int32_t>(i), s->name, t.trip.arrivals[i], s->isReliefPoint});
            }
        }
        return reply(TripReliefDto{"Course " + t.trip.code, t.trip.reliefStop, stops});
    });
    r.put("api/driver-duties/reliefs/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        TripRecord& t = trip_in(network_of_trip(w, id), id);
        auto body = body_as<json::Value>(call);
        // Cleared before the body is read, so a missing, null or non-integer "stop" removes the
        // relief.
        t.trip.reliefStop.reset();
        if (auto* o = body.get_if<json::Value::Object>())
            if (auto it = o->find("stop"); it != o->end())
                if (auto* n = it->second.get_if<std::int64_t>()) t.trip.reliefStop = static_cast<std::int32_t>(*n);
        return Answer::none();
    });
    r.post("api/networks/{}/driver-duties/auto", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        auto in = body_as<DutyAutoInput>(call);
        const auto* p = net.pattern(in.servicePatternId);
        if (!p) throw Refusal{404, "Régime introuvable"};
        // Copied for the same reason as in the block builder: the network changes while the
        // pattern is still needed.
        const ServicePatternDto pattern = *p;
        std::erase_if(net.duties, [&](const auto& d) { return d.servicePatternId == pattern.id; });
        build_duties(w, net, pattern, false);
        std::int32_t duties = 0, trips = 0, split = 0;
        for (const auto& d : net.duties)
            if (d.servicePatternId == pattern.id) {
                ++duties;
                trips += static_cast<std::int32_t>(d.trips.size());
                // A duty counts as split as soon as it has more than one piece.
                split += d.pieces > 1 ? 1 : 0;
            }
        return reply(DutyAutoResultDto{duties, trips, split, std::to_string(duties) + " services construits (" + std::to_string(trips) + " courses)"});
    });
    r.compute("api/networks/{}/driver-duties/compare", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        auto in = body_as<DutyAutoInput>(call);
        const auto* p = net.pattern(in.servicePatternId);
        if (!p) throw Refusal{404, "Régime introuvable"};
        std::int32_t trips = 0;
        for (const auto& t : net.trips) trips += t.trip.servicePatternId == p->id ? 1 : 0;
        return reply(DutyCompareResultDto{trips, duty_scenarios(net, *p)});
    });
    r.get("api/networks/{}/duty-summaries", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        std::vector<DutySummaryDto> out;
        for (const auto& d : net.duties) {
            const auto* p = net.pattern(d.servicePatternId);
            // A duty whose pattern no longer exists is still listed, with an empty pattern name
            // and empty weekdays.
            out.push_back({d.id, d.code, d.servicePatternId, p ? p->name.value_or(p->code) : "", p ? p->weekdays : "",
                           d.signOn, d.signOff, d.workSeconds});
        }
        return reply(out);
    });

    r.get("api/networks/{}/crew", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        CrewBoardDto board;
        for (const auto& p : net.patterns) {
            std::int32_t n = 0;
            for (const auto& t : net.trips) n += t.trip.servicePatternId == p.id ? 1 : 0;
            board.patterns.push_back({p.id, p.name.value_or(p.code), n});
        }
        board.patternId = call.uuid_arg("patternId").value_or(net.weekday_pattern().id);
        for (const auto& t : net.trips) {
            // The board stops at 400 rows, and further trips are left out without notice. The trip
            // counts per pattern above are not capped, so they can exceed the number of rows.
            if (t.trip.servicePatternId != *board.patternId || board.rows.size() >= 400) continue;
            const BlockTripDto b = block_trip(net, t);
            CrewTripDto row{t.trip.id, b.line, b.routeName, t.trip.code, b.start, b.end, b.fromStop, b.toStop, std::nullopt, std::nullopt};
            // The service stays empty for a trip in no duty. If several duties hold the trip, the
            // last one in the list is shown.
            for (const auto& d : net.duties)
                for (const auto& dt : d.trips)
                    if (dt.id == t.trip.id) row.service = d.code;
            board.rows.push_back(std::move(row));
        }
        return reply(board);
    });
    r.put("api/networks/{}/crew", [](World& w, const Call& call) {
        network_at(w, call);
        auto body = body_as<json::Value>(call);
        std::int32_t n = 0;
        if (auto* a = body.get_if<json::Value::Array>()) n = static_cast<std::int32_t>(a->size());
        return reply(CrewReportDto{n, 0, n, 0});
    });
    r.post("api/networks/{}/crew/import", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        return reply(CrewReportDto{static_cast<std::int32_t>(net.trips.size() / 3), 0, static_cast<std::int32_t>(net.duties.size()), 2});
    });

    r.get("api/rosters", [](World& w, const Call& call) {
        std::vector<RosterDto> out;
        // The nil id stands for no filter, so leaving networkId out lists the rosters of every
        // network.
        const auto want = call.uuid_arg("networkId").value_or(Uuid{});
        for (const auto& n : w.networks)
            for (const auto& r : n.rosters)
                if (want.is_nil() || r.networkId == want) out.push_back(r);
        return reply(out);
    });
    r.post("api/rosters", [](World& w, const Call& call) {
        auto in = body_as<RosterInput>(call);
        Network* net = w.network(in.networkId);
        if (!net) throw Refusal{404, "Réseau introuvable"};
        RosterDto r;
        r.id = w.new_id();
        scheduling_apply(r, in, w);
        net->rosters.push_back(r);
        return reply(r);
    });
    r.put("api/rosters/{}", [](World& w, const Call& call) {
        RosterDto& r = roster_in(w, call.id());
        scheduling_apply(r, body_as<RosterInput>(call), w);
        return reply(r);
    });
    r.del("api/rosters/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        // No lookup comes first, so deleting an unknown id succeeds and changes nothing.
        for (auto& n : w.networks) std::erase_if(n.rosters, [&](const auto& r) { return r.id == id; });
        return Answer::none();
    });
    r.get("api/rosters/{}/day", [](World& w, const Call& call) {
        Network* net = nullptr;
        const RosterDto& r = roster_in(w, call.id(), &net);
        // Falls back to the demo world's own current day, not the system clock.
        return reply(roster_day(*net, r, call.arg("date") ? call.date_arg("date") : w.today));
    });
    r.compute("api/rosters/{}/propose", [](World& w, const Call& call) {
        const RosterDto& r = roster_in(w, call.id());
        return reply(RosterProposalDto{r.cells, static_cast<std::int32_t>(r.issues.size()),
                                       "Grille proposée : " + std::to_string(r.weekCount) + " semaines, repos réguliers"});
    });

    r.get("api/work-rules", [](World& w, const Call&) { return Answer::json(json::encode(w.singletons.at("work-rules"))); });
    r.put("api/work-rules", [](World& w, const Call& call) {
        // Replaces the stored rules as a whole. The duty board reads the same entry, so its next
        // answer already carries the new values.
        w.singletons["work-rules"] = World::to_value(body_as<WorkRulesDto>(call));
        return Answer::json(json::encode(w.singletons.at("work-rules")));
    });
}

}  // namespace melvora::demo
