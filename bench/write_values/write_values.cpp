// The press of a write that names every record of a large network ("Annuler cette mise en
// production": every stop, link, line and route), against the same press on a network of 50
// stops: the write is made in one pass over its records, within a frame. The same for
// "Fusionner tous les doublons" and a line's road tracing on the network imported twice: every
// stop beside its copy, and a line whose two routes run over every link.

#include "app/message/map.hpp"
#include "app/state/app.hpp"
#include "app/tasks/session_tasks.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using namespace melvora;

Uuid id_of(std::uint8_t kind, std::uint32_t n) {
    Uuid u;
    u.bytes[0] = kind;
    u.bytes[12] = static_cast<std::uint8_t>(n >> 24);
    u.bytes[13] = static_cast<std::uint8_t>(n >> 16);
    u.bytes[14] = static_cast<std::uint8_t>(n >> 8);
    u.bytes[15] = static_cast<std::uint8_t>(n);
    return u;
}

/// `stops` stops, `links` links between neighbours, 60 lines of two routes.
NetworkMapDto network(std::uint32_t stops, std::uint32_t links) {
    NetworkMapDto map;
    for (std::uint32_t i = 0; i < stops; ++i) {
        MapStopDto s;
        s.id = id_of(1, i);
        s.code = "S" + std::to_string(i);
        s.name = "Arrêt " + std::to_string(i);
        map.stops.push_back(std::move(s));
    }
    for (std::uint32_t i = 0; i < links; ++i) {
        MapLinkDto l;
        l.id = id_of(2, i);
        l.from = map.stops[i % stops].id;
        l.to = map.stops[(i + 1) % stops].id;
        map.links.push_back(std::move(l));
    }
    for (std::uint32_t i = 0; i < 60; ++i) {
        MapLineDto line;
        line.id = id_of(3, i);
        line.code = "L" + std::to_string(i);
        for (std::uint32_t dir = 0; dir < 2; ++dir) {
            MapRouteDto r;
            r.id = id_of(4, i * 2 + dir);
            line.routes.push_back(std::move(r));
        }
        map.lines.push_back(std::move(line));
    }
    return map;
}

app::App client(std::uint32_t stops, std::uint32_t links) {
    app::Services s;
    s.today = [] { return today_local(); };
    s.now = [] { return std::chrono::steady_clock::now(); };
    s.new_uuid = [] { return Uuid::new_v7(); };
    s.load_settings = [] { return ClientSettings{}; };
    s.server_override = [] { return std::optional<std::string>{}; };
    s.save_settings = [](const ClientSettings&) { return std::optional<std::string>{}; };
    s.open_external = [](const std::string&) {};
    app::App a = app::App::boot(std::move(s)).first;
    // Never asked: the press only makes the write.
    a.api = app::make_client("http://127.0.0.1:9", std::nullopt);
    a.network_map = network(stops, links);
    return a;
}

void BM_UndoRevisionPress(benchmark::State& state) {
    const auto stops = static_cast<std::uint32_t>(state.range(0));
    app::App a = client(stops, stops * 8 / 5);
    const Uuid revision = id_of(9, 1);
    for (auto _ : state) {
        app::Task t = a.update(app::Message{app::UndoRevision{revision}});
        benchmark::DoNotOptimize(t);
        state.PauseTiming();
        // The write ends without being sent: the next press makes it again.
        a.replies.writes.clear();
        a.replies.records_writing.clear();
        state.ResumeTiming();
    }
    state.counters["records"] = double(stops + stops * 8 / 5 + 180);
}
BENCHMARK(BM_UndoRevisionPress)->Arg(50)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

/// The network of `stops` stops imported twice: each stop and link beside its copy (ids of kind
/// 5 and 6), and line 0's routes running there and back over every stop of the first import.
NetworkMapDto imported_twice(std::uint32_t stops) {
    NetworkMapDto map = network(stops, stops * 8 / 5);
    const std::size_t first_stops = map.stops.size(), first_links = map.links.size();
    for (std::size_t i = 0; i < first_stops; ++i) {
        MapStopDto copy = map.stops[i];
        copy.id = id_of(5, static_cast<std::uint32_t>(i));
        map.stops.push_back(std::move(copy));
    }
    for (std::size_t i = 0; i < first_links; ++i) {
        MapLinkDto copy = map.links[i];
        copy.id = id_of(6, static_cast<std::uint32_t>(i));
        copy.from = id_of(5, static_cast<std::uint32_t>(i % first_stops));
        copy.to = id_of(5, static_cast<std::uint32_t>((i + 1) % first_stops));
        map.links.push_back(std::move(copy));
    }
    for (std::uint32_t i = 0; i < stops; ++i) {
        map.lines[0].routes[0].stopIds.push_back(id_of(1, i));
        map.lines[0].routes[1].stopIds.push_back(id_of(1, stops - 1 - i));
    }
    return map;
}

/// Every stop of the first import with its copy: one group each.
std::vector<StopMergeGroupDto> every_duplicate(std::uint32_t stops) {
    std::vector<StopMergeGroupDto> groups(stops);
    for (std::uint32_t i = 0; i < stops; ++i) {
        groups[i].keep.id = id_of(1, i);
        groups[i].absorb.resize(1);
        groups[i].absorb[0].id = id_of(5, i);
    }
    return groups;
}

app::App twice_imported_client(std::uint32_t stops) {
    app::App a = client(0, 0);
    a.network_map = imported_twice(stops);
    a.enter(app::Scope::Network, id_of(8, 1));
    return a;
}

void BM_MergeEveryDuplicatePress(benchmark::State& state) {
    const auto stops = static_cast<std::uint32_t>(state.range(0));
    app::App a = twice_imported_client(stops);
    const std::vector<StopMergeGroupDto> groups = every_duplicate(stops);
    for (auto _ : state) {
        state.PauseTiming();
        a.put(a.stop_merge_proposals, groups);
        state.ResumeTiming();
        app::Task t = a.update(app::Message{app::MergeStops{}});
        benchmark::DoNotOptimize(t);
        state.PauseTiming();
        a.replies.writes.clear();
        a.replies.records_writing.clear();
        state.ResumeTiming();
    }
    state.counters["stops"] = double(stops * 2);
}
BENCHMARK(BM_MergeEveryDuplicatePress)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_TraceLineOverEveryLinkPress(benchmark::State& state) {
    const auto stops = static_cast<std::uint32_t>(state.range(0));
    app::App a = twice_imported_client(stops);
    const Uuid line = id_of(3, 0);
    for (auto _ : state) {
        app::Task t = a.update(app::Message{app::TraceLineRoutesByRoad{false, line}});
        benchmark::DoNotOptimize(t);
        state.PauseTiming();
        a.replies.writes.clear();
        a.replies.records_writing.clear();
        a.toasts.clear();
        state.ResumeTiming();
    }
    state.counters["stops"] = double(stops * 2);
}
BENCHMARK(BM_TraceLineOverEveryLinkPress)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
