// Reads laid over the held copies record by record.
#include "app/state/laid_reads.hpp"

#include <algorithm>
#include <any>
#include <memory>
#include <optional>
#include <utility>

#include "app/message/blocks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/duties.hpp"
#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/state/app.hpp"
#include "app/state/graph_state.hpp"

namespace melvora::app {
namespace {

/// The newer copies of a read's records, by record key.
using Newer = std::vector<std::pair<std::string_view, const std::any*>>;

/// The id of `key` when it is `prefix` and an id ("stop:<id>").
std::optional<Uuid> id_after(std::string_view key, std::string_view prefix) {
    if (!key.starts_with(prefix)) return std::nullopt;
    auto id = Uuid::parse(key.substr(prefix.size()));
    if (!id) return std::nullopt;
    return *id;
}

/// Puts the kept copy `copy` in place of the record of `list` whose id `key` names after `prefix`.
template <class T, class Id>
bool lay_in(std::vector<T>& list, Id T::*id, std::string_view key, std::string_view prefix, const std::any& copy) {
    const T* kept = std::any_cast<T>(&copy);
    const std::optional<Uuid> wanted = id_after(key, prefix);
    if (!kept || !wanted) return false;
    for (T& record : list)
        if (record.*id == *wanted) {
            record = *kept;
            return true;
        }
    return false;
}

/// The read with the newer copies laid over its result; nothing when it holds none of them.
template <class R, class Result>
std::optional<Message> lay_result(const Message& m, const Newer& newer, bool (*lay)(Result&, std::string_view, const std::any&)) {
    const R* read = m.get_if<R>();
    if (!read || !read->result) return std::nullopt;
    R laid = *read;
    bool any = false;
    for (const auto& [key, copy] : newer) any = lay(*laid.result, key, *copy) || any;
    if (!any) return std::nullopt;
    return Message(std::move(laid));
}

// The day's plan: its items ("day:<day>/item:<id>") and its note ("day-note:<day>", the text saved).

bool holds_plan(std::string_view key) {
    if (key.starts_with("day-note:")) return true;
    const auto item = key.find("/item:");
    return key.starts_with("day:") && item != std::string_view::npos && key.find('/', item + 1) == std::string_view::npos;
}

bool lay_plan_of(DayPlanDto& plan, const Date& day, std::string_view key, const std::any& copy) {
    const std::string d = day.to_string();
    if (key == "day-note:" + d) {
        const std::string* summary = std::any_cast<std::string>(&copy);
        if (!summary) return false;
        if (!plan.dayNote) plan.dayNote.emplace();
        plan.dayNote->summary = *summary;
        return true;
    }
    return lay_in(plan.circulations, &CirculationDto::segmentId, key, "day:" + d + "/item:", copy);
}

/// A plan read of its day: the one it was asked for, else the one it says.
std::optional<Message> lay_plan_read(const Message& m, const Newer& newer) {
    const DayPlanLoaded* read = m.get_if<DayPlanLoaded>();
    if (!read || !read->result) return std::nullopt;
    const std::optional<Date> day = read->key.day ? read->key.day : read->result->date;
    if (!day) return std::nullopt;
    DayPlanLoaded laid = *read;
    bool any = false;
    for (const auto& [key, copy] : newer) any = lay_plan_of(*laid.result, *day, key, *copy) || any;
    if (!any) return std::nullopt;
    return Message(std::move(laid));
}

// A line's graph: its trips ("trip:<id>") and its regimes ("regime:<id>").
bool holds_regime(std::string_view key) { return key.starts_with("regime:"); }

/// A regime as its write left it, with what the read counts of it (its trips, its days, whether
/// it runs on the read's day).
bool lay_regime(TimeDistanceGraphDto& graph, std::string_view key, const std::any& copy) {
    const ServicePatternDto* kept = std::any_cast<ServicePatternDto>(&copy);
    const std::optional<Uuid> id = id_after(key, "regime:");
    if (!kept || !id || !graph.patterns) return false;
    for (ServicePatternDto& p : *graph.patterns)
        if (p.id == *id) {
            ServicePatternDto laid = *kept;
            laid.activeOnDate = p.activeOnDate;
            laid.tripCount = p.tripCount;
            laid.operatingDayCount = p.operatingDayCount;
            p = std::move(laid);
            return true;
        }
    return false;
}

bool holds_graph(std::string_view key) { return key.starts_with("trip:") || holds_regime(key); }

/// A regime an accepted write created joins the graph read before it; one it deleted leaves it
/// with its trips. Nothing when `copy` is a record's copy as written.
std::optional<bool> lay_graph_presence(TimeDistanceGraphDto& graph, std::string_view key, const std::any& copy);

bool lay_graph(TimeDistanceGraphDto& graph, std::string_view key, const std::any& copy) {
    if (const std::optional<bool> laid = lay_graph_presence(graph, key, copy)) return *laid;
    return lay_in(graph.trips, &GraphTripDto::id, key, "trip:", copy) || lay_regime(graph, key, copy);
}

// A network's map: its stops, links, lines and routes.
bool holds_map_line(std::string_view key) { return key.starts_with("line:"); }

/// A line as its write left it, with the read's routes (laid by their own copies).
bool lay_map_line(NetworkMapDto& map, std::string_view key, const std::any& copy) {
    const MapLineDto* kept = std::any_cast<MapLineDto>(&copy);
    const std::optional<Uuid> id = id_after(key, "line:");
    if (!kept || !id) return false;
    for (MapLineDto& line : map.lines)
        if (line.id == *id) {
            MapLineDto laid = *kept;
            laid.routes = std::move(line.routes);
            line = std::move(laid);
            return true;
        }
    return false;
}

bool holds_map(std::string_view key) {
    return key.starts_with("stop:") || key.starts_with("link:") || key.starts_with("route:") || holds_map_line(key);
}

/// Takes the record of `list` whose id `key` names after `prefix` out.
template <class T>
bool leave_out(std::vector<T>& list, std::string_view key, std::string_view prefix) {
    const std::optional<Uuid> gone = id_after(key, prefix);
    return gone && std::erase_if(list, [&](const T& r) { return r.id == *gone; }) > 0;
}

/// `made` in place of the record of its id the read holds (read after the create, written
/// since), else added to `list`.
template <class T>
bool add_missing(std::vector<T>& list, const T& made) {
    if (const auto it = std::find_if(list.begin(), list.end(), [&](const T& r) { return r.id == made.id; }); it != list.end())
        *it = made;
    else
        list.push_back(made);
    return true;
}

/// A stop, link or route an accepted write deleted leaves the map read before it; one it created
/// joins it. Nothing when `copy` is a record's copy as written.
std::optional<bool> lay_map_presence(NetworkMapDto& map, std::string_view key, const std::any& copy) {
    if (std::any_cast<RecordGone>(&copy)) {
        bool any = leave_out(map.stops, key, "stop:") || leave_out(map.links, key, "link:") || leave_out(map.lines, key, "line:");
        for (MapLineDto& line : map.lines) any = leave_out(line.routes, key, "route:") || any;
        return any;
    }
    const RecordMade* made = std::any_cast<RecordMade>(&copy);
    if (!made) return std::nullopt;
    if (const auto* stop = std::any_cast<MapStopDto>(&made->record); stop && key.starts_with("stop:")) return add_missing(map.stops, *stop);
    if (const auto* link = std::any_cast<MapLinkDto>(&made->record); link && key.starts_with("link:")) return add_missing(map.links, *link);
    if (const auto* line = std::any_cast<MapLineDto>(&made->record); line && key.starts_with("line:")) return add_missing(map.lines, *line);
    if (const auto* route = std::any_cast<MapRouteDto>(&made->record); route && key.starts_with("route:"))
        if (const std::optional<Uuid> line = id_after(made->around, "line:"))
            for (MapLineDto& l : map.lines)
                if (l.id == *line) return add_missing(l.routes, *route);
    return false;
}

std::optional<bool> lay_graph_presence(TimeDistanceGraphDto& graph, std::string_view key, const std::any& copy) {
    const std::optional<Uuid> regime = id_after(key, "regime:");
    if (std::any_cast<RecordGone>(&copy)) {
        if (!regime) return false;
        bool any = graph.patterns && std::erase_if(*graph.patterns, [&](const ServicePatternDto& p) { return p.id == *regime; }) > 0;
        any = std::erase_if(graph.trips, [&](const GraphTripDto& t) { return t.servicePatternId == *regime; }) > 0 || any;
        return any;
    }
    const RecordMade* made = std::any_cast<RecordMade>(&copy);
    if (!made) return std::nullopt;
    const auto* pattern = std::any_cast<ServicePatternDto>(&made->record);
    if (!regime || !pattern) return false;
    if (!graph.patterns) graph.patterns.emplace();
    return add_missing(*graph.patterns, *pattern);
}

bool lay_map(NetworkMapDto& map, std::string_view key, const std::any& copy) {
    if (const std::optional<bool> laid = lay_map_presence(map, key, copy)) return *laid;
    if (lay_in(map.stops, &MapStopDto::id, key, "stop:", copy) || lay_in(map.links, &MapLinkDto::id, key, "link:", copy))
        return true;
    if (lay_map_line(map, key, copy)) return true;
    for (MapLineDto& line : map.lines)
        if (lay_in(line.routes, &MapRouteDto::id, key, "route:", copy)) return true;
    return false;
}

// A day's vehicle blocks ("vehicle-block:<id>") and driver duties ("driver-duty:<id>").
bool holds_blocks(std::string_view key) { return key.starts_with("vehicle-block:") && key.find('/') == std::string_view::npos; }

bool lay_blocks(BlockBoardDto& board, std::string_view key, const std::any& copy) {
    return lay_in(board.blocks, &VehicleBlockDto::id, key, "vehicle-block:", copy);
}

bool holds_duties(std::string_view key) { return key.starts_with("driver-duty:") && key.find('/') == std::string_view::npos; }

bool lay_duties(DutyBoardDto& board, std::string_view key, const std::any& copy) {
    return lay_in(board.duties, &DutyDto::id, key, "driver-duty:", copy);
}

// A network's travel-time rules ("travel-time-rules:<network>"), one record a read.
bool holds_travel_rules(std::string_view key) { return key.starts_with("travel-time-rules:"); }

std::optional<Message> lay_travel_rules_read(const Message& m, const Newer& newer) {
    const TravelTimeRulesLoaded* read = m.get_if<TravelTimeRulesLoaded>();
    if (!read || !read->result || !read->key.network) return std::nullopt;
    const std::string own = "travel-time-rules:" + read->key.network->to_string();
    for (const auto& [key, copy] : newer)
        if (const auto* kept = std::any_cast<TravelTimeRulesDto>(copy); kept && key == own) {
            TravelTimeRulesLoaded laid = *read;
            *laid.result = *kept;
            return Message(std::move(laid));
        }
    return std::nullopt;
}

struct LaidRead {
    std::string channel;
    bool (*holds)(std::string_view key);
    std::optional<Message> (*lay)(const Message& m, const Newer& newer);
};

const std::vector<LaidRead>& laid_reads() {
    static const std::vector<LaidRead> reads = {
        {Message::channel_of<DayPlanLoaded>(), holds_plan, lay_plan_read},
        {Message::channel_of<LineGraphLoaded>(), holds_graph,
         [](const Message& m, const Newer& n) { return lay_result<LineGraphLoaded>(m, n, lay_graph); }},
        {Message::channel_of<NetworkLoaded>(), holds_map,
         [](const Message& m, const Newer& n) { return lay_result<NetworkLoaded>(m, n, lay_map); }},
        {Message::channel_of<VehicleBlocksLoaded>(), holds_blocks,
         [](const Message& m, const Newer& n) { return lay_result<VehicleBlocksLoaded>(m, n, lay_blocks); }},
        {Message::channel_of<DriverDutiesLoaded>(), holds_duties,
         [](const Message& m, const Newer& n) { return lay_result<DriverDutiesLoaded>(m, n, lay_duties); }},
        {Message::channel_of<TravelTimeRulesLoaded>(), holds_travel_rules, lay_travel_rules_read},
    };
    return reads;
}

const LaidRead* laid_read(std::string_view channel) {
    for (const LaidRead& r : laid_reads())
        if (r.channel == channel) return &r;
    return nullptr;
}

/// Whether the copy was made under the read's values of the scopes both were made under.
bool same_context(const ReplyBook::KeptCopy& kept, const ReplyContext& read) {
    for (const auto& [scope, value] : kept.values)
        for (const auto& [read_scope, read_value] : read.values)
            if (read_scope == scope && read_value != value) return false;
    return true;
}

/// The read `m` of `channel` with each newer copy that says how it is laid (`Confirm::lays`) in
/// place of the record it holds.
Message lay_own_copies(const App& app, const std::string& channel, Message m) {
    const ReplyContext* read = m.context();
    if (!read || !m.succeeded()) return m;
    std::optional<Message> over;
    for (const auto& [key, kept] : app.replies.confirmed)
        if (kept.lays && kept.at > read->started &&
            std::find(kept.channels.begin(), kept.channels.end(), channel) != kept.channels.end() && same_context(kept, *read))
            if (std::optional<Message> laid = kept.lays(over ? *over : m, key, kept.record)) over = std::move(laid);
    if (!over) return m;
    over->set_context(std::make_shared<const ReplyContext>(*read));
    return std::move(*over);
}

}  // namespace

bool copies_laid(const Confirm& confirm, const std::vector<std::string>& records, const std::vector<std::string>& kept) {
    if (!confirm.lays || confirm.channels.empty() || records.empty()) return false;
    return std::all_of(records.begin(), records.end(),
                       [&](const std::string& r) { return std::find(kept.begin(), kept.end(), r) != kept.end(); });
}

bool laid_by_record(std::string_view channel, std::string_view key) {
    const LaidRead* read = laid_read(channel);
    return read && read->holds(key);
}

bool patch_laid_by_record(const std::vector<std::string>& channels, const std::vector<std::string>& records,
                          const std::vector<std::string>& kept) {
    if (channels.empty() || records.empty()) return false;
    if (!std::all_of(channels.begin(), channels.end(), [](const std::string& c) { return laid_read(c) != nullptr; })) return false;
    const auto held = [&](const std::string& key) {
        return std::any_of(channels.begin(), channels.end(), [&](const std::string& c) { return laid_by_record(c, key); });
    };
    const auto each_kept = [&](const std::string& key) { return std::find(kept.begin(), kept.end(), key) != kept.end(); };
    return std::all_of(records.begin(), records.end(), [&](const std::string& r) { return held(r) && each_kept(r); }) &&
           std::all_of(kept.begin(), kept.end(), held);
}

Message lay_newer_copies(const App& app, const std::string& channel, Message m) {
    m = lay_own_copies(app, channel, std::move(m));
    const ReplyContext* read = m.context();
    const LaidRead* laid = laid_read(channel);
    if (!read || !laid || !m.succeeded()) return m;
    Newer newer;
    for (const auto& [key, kept] : app.replies.confirmed)
        if (kept.at > read->started && laid->holds(key) &&
            std::find(kept.channels.begin(), kept.channels.end(), channel) != kept.channels.end() && same_context(kept, *read))
            newer.emplace_back(key, &kept.record);
    if (newer.empty()) return m;
    std::optional<Message> over = laid->lay(m, newer);
    if (!over) return m;
    over->set_context(std::make_shared<const ReplyContext>(*read));
    return std::move(*over);
}

void lay_on_held(App& app, const ReplyContext& write, const Message& reply) {
    if (!write.sent_records || !write.confirm || !app.line_graph) return;
    const auto graph = Message::channel_of<LineGraphLoaded>();
    if (std::find(write.confirm->channels.begin(), write.confirm->channels.end(), graph) == write.confirm->channels.end()) return;
    // The graph still drawn is of the write's line and day (another line or day asked, its graph
    // on its way). A day's plan and a network's map are let go when another is asked.
    for (const auto& [scope, value] : write.values) {
        if (scope == Scope::GraphLine && value != app.line_graph->line.id.to_string()) return;
        if (scope == Scope::Day && app.line_graph->date && value != app.line_graph->date->to_string()) return;
    }
    bool any = false;
    for (const auto& [key, sent] : *write.sent_records) {
        // The copy as the write left it: as sent, the server's answer on top.
        std::any copy = sent;
        if (write.confirm->accepted) write.confirm->accepted(copy, reply);
        any = lay_graph(*app.line_graph, key, copy) || any;
    }
    if (any) ++app.graph_screen->graph_revision;
}

}  // namespace melvora::app
