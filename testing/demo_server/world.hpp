#pragma once
// The demo server's data: one operator's networks, back-office collections and accounts, held in
// memory behind the server's one lock, with the change counter of the live feed.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/endpoints/network.hpp"
#include "json/codec.hpp"
#include "records/live.hpp"
#include "records/network.hpp"
#include "records/network_tools.hpp"
#include "records/scheduling.hpp"
#include "records/staff.hpp"
#include "records/day_ops.hpp"
#include "records/timetable.hpp"
#include "records/timetable_master.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora::demo {

/// SplitMix64: the same sequence on every platform for one seed.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    /// An integer in [lo, hi].
    std::int32_t between(std::int32_t lo, std::int32_t hi);
    /// A number in [0, 1).
    double unit();
    bool chance(double p) { return unit() < p; }
    template <class T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(between(0, static_cast<std::int32_t>(items.size()) - 1))];
    }

private:
    std::uint64_t state_;
};

/// One timetabled trip with the line and route it runs on.
struct TripRecord {
    Uuid lineId;
    Uuid routeId;
    GraphTripDto trip;
};

/// One network (the one in service or a draft variant) with its offer and scheduling.
struct Network {
    NetworkSummaryDto summary;
    std::vector<MapStopDto> stops;
    std::vector<MapLinkDto> links;
    std::vector<MapLineDto> lines;
    std::vector<ServicePatternDto> patterns;
    std::vector<TripRecord> trips;
    std::vector<VehicleBlockDto> blocks;
    std::vector<DutyDto> duties;
    std::vector<RosterDto> rosters;
    std::vector<AdaptedTransportPlanDto> ptas;
    TravelTimeRulesDto rules;

    const MapStopDto* stop(const Uuid& id) const;
    const MapLineDto* line(const Uuid& id) const;
    /// The line holding the route, and the route's index in it.
    std::optional<std::pair<std::size_t, std::size_t>> route(const Uuid& id) const;
    const ServicePatternDto* pattern(const Uuid& id) const;
    /// The weekday pattern (the one the demo day runs).
    const ServicePatternDto& weekday_pattern() const;
};

/// A stored back-office collection: records as JSON objects, in the order they were added.
struct Collection {
    std::vector<json::Value> items;
    /// Reads a request body as the collection's record and writes it back as a JSON object;
    /// false and the reader's text when the body is not such a record.
    std::function<bool(std::string_view body, json::Value& out, std::string& error)> normalize;
};

struct Account {
    UserDto user;
    std::string password;
};

struct World {
    explicit World(Date today, std::uint64_t seed = 20260316);

    Date today;
    Rng rng;
    std::string operator_name;
    std::string town;
    std::vector<Network> networks;
    std::map<std::string, Collection> collections;
    /// Single records: settings, rules and other replies edited as a whole.
    std::map<std::string, json::Value> singletons;
    std::vector<Account> accounts;
    std::map<std::string, std::string> tokens;  ///< token → user name
    std::int64_t seq = 1;
    std::vector<LiveChangeDto> changes;
    /// The operator's messages the login and the status poll carry.
    std::vector<std::string> announcements{
        "Serveur de démonstration : les données sont fictives et repartent à zéro à chaque démarrage."};

    /// A fresh id from the data set's own sequence.
    Uuid new_id();
    Date day(std::int64_t offset) const { return Date::from_days_since_epoch(today.days_since_epoch() + offset); }
    DateTime at(std::int64_t day_offset, std::int32_t seconds_of_day) const {
        return DateTime::from_parts(day(day_offset), seconds_of_day);
    }

    Network* network(const Uuid& id);
    Network& main_network() { return networks.front(); }
    const Account* account(std::string_view user_name) const;

    /// Declares a collection holding records of type T.
    template <class T>
    Collection& define(const std::string& name) {
        Collection& c = collections[name];
        c.normalize = [](std::string_view body, json::Value& out, std::string& error) {
            auto record = json::decode<T>(body);
            if (!record) {
                error = record.error().to_string();
                return false;
            }
            auto value = json::decode<json::Value>(json::encode(*record));
            out = std::move(*value);
            return true;
        };
        return c;
    }
    /// Adds a record to a declared collection.
    template <class T>
    void add(const std::string& name, const T& record) {
        collections.at(name).items.push_back(to_value(record));
    }
    /// Every record of a collection read back as T (records that do not read are left out).
    template <class T>
    std::vector<T> records(const std::string& name) const {
        std::vector<T> out;
        auto it = collections.find(name);
        if (it == collections.end()) return out;
        for (const auto& v : it->second.items)
            if (auto r = json::decode<T>(json::encode(v))) out.push_back(std::move(*r));
        return out;
    }
    template <class T>
    static json::Value to_value(const T& record) {
        return std::move(*json::decode<json::Value>(json::encode(record)));
    }

    /// Notes a change for the live feed and advances `seq`.
    void changed(std::string type, std::optional<Uuid> id, std::string what, std::string user);
};

/// The "id" member of a stored object (nil when it has none).
Uuid id_of(const json::Value& object);
void set_id(json::Value& object, const Uuid& id);

/// Builds the whole demo data set into an empty world.
void build_world(World& world);

// The data set by domain, called in this order by `build_world`.
void build_network(World& world);
void build_fleet(World& world);
void build_staff(World& world);
void build_scheduling(World& world);
void build_commerce(World& world);
void build_operations(World& world);
void build_workshop(World& world);
void build_accounts(World& world);

}  // namespace melvora::demo
