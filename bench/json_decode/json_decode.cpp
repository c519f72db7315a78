// Decoding a network map reply of about 10 MB into the stop and link records: our reader beside
// nlohmann-json (parse + conversion) and RapidJSON (DOM parse + conversion), on the same text.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <nlohmann/json.hpp>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

#include "records/network.hpp"

namespace {

using namespace melvora;

// The record each of the three decoders fills and returns, so that main can compare their stops
// and links with ==.
struct BenchMap {
    std::vector<MapStopDto> stops;
    std::vector<MapLinkDto> links;
    static constexpr std::string_view json_name = "NetworkMapDto";
    // Ties each key to its member. The two other decoders look up "stops" and "links" as literals,
    // so a key renamed here must be renamed there too.
    static constexpr auto json_fields() {
        return json::Fields{json::field("stops", &BenchMap::stops), json::field("links", &BenchMap::links)};
    }
};

// Built on the first call and kept for the life of the process, so the decoders all read the same
// text. The fixed seed makes the generator give the same draws in each run.
const std::string& reply() {
    static const std::string text = [] {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> lon(-1.0, 7.0), lat(43.0, 50.0);
        auto uuid = [&] {
            Uuid id;
            // One draw per byte, of which the low 8 bits are kept.
            for (auto& b : id.bytes) b = static_cast<std::uint8_t>(rng());
            return id;
        };
        BenchMap map;
        for (int i = 0; i < 6000; ++i) {
            MapStopDto s;
            s.id = uuid();
            s.code = "ARR-" + std::to_string(i);
            s.name = "Arrêt « Place de la République » n°" + std::to_string(i);
            s.kind = i % 3;
            s.lon = lon(rng);
            s.lat = lat(rng);
            // One stop in four gets a place, 1,500 of the 6,000; the others leave the optional
            // empty, so both outcomes are compared.
            if (i % 4 == 0) s.placeId = uuid();
            s.isReliefPoint = i % 7 == 0;
            s.dwellSeconds = 20 + i % 40;
            s.directionTag = i % 3;
            s.wheelchairAccessible = i % 2 == 0;
            map.stops.push_back(std::move(s));
        }
        for (int i = 0; i < 9000; ++i) {
            MapLinkDto l;
            l.id = uuid();
            // Links chain neighbouring stops and wrap round: link 5999 goes from stop 5999 to stop
            // 0, and link 6000 starts again from stop 0 to stop 1.
            l.from = map.stops[static_cast<std::size_t>(i) % map.stops.size()].id;
            l.to = map.stops[static_cast<std::size_t>(i + 1) % map.stops.size()].id;
            // Twelve points as a flat list, longitude at even places and latitude at odd ones.
            for (int k = 0; k < 24; ++k) l.geometry.push_back(k % 2 ? lat(rng) : lon(rng));
            l.length = 100.0 + i % 5000;
            l.source = i % 5;
            l.measuredLength = l.length * 1.01;
            l.travelTime = 60.0 + i % 300;
            l.mode = "Bus";
            // One pair for every tenth link. The braces fix the order of the draws, longitude
            // first.
            if (i % 10 == 0) l.vias = std::vector<double>{lon(rng), lat(rng)};
            map.links.push_back(std::move(l));
        }
        return json::encode(map);
    }();
    return text;
}

// ---- nlohmann-json: parse, then convert field by field ----

Uuid uuid_of(const std::string& s) {
    // Used by both conversions below; text that does not parse as an id ends the decoding with an
    // exception.
    auto r = Uuid::parse(s);
    if (!r) throw std::runtime_error("bad uuid");
    return *r;
}

// A missing key and a null are treated alike: the optional keeps what it had, which is empty in a
// new record.
template <class T, class J>
void get_opt(const J& j, const char* key, std::optional<T>& out) {
    auto it = j.find(key);
    if (it != j.end() && !it->is_null()) out = it->template get<T>();
}
// A missing key keeps the record's default, but a null goes on to the conversion, which throws for
// a number, a string or a bool. The RapidJSON overloads further down are not templates, so they
// win over this one for an RValue.
template <class T, class J>
void get(const J& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it != j.end()) out = it->template get<T>();
}

// The keys here and in the RapidJSON version must stay in step: a field read by one and not the
// other makes main report a disagreement as soon as the text holds a value other than the default.
void convert(const nlohmann::json& j, MapStopDto& s) {
    // get_ref lends the string held by the parsed tree, without a copy, and throws if the value is
    // not a string.
    if (auto it = j.find("id"); it != j.end()) s.id = uuid_of(it->get_ref<const std::string&>());
    get(j, "code", s.code);
    get(j, "name", s.name);
    get(j, "kind", s.kind);
    get_opt(j, "lon", s.lon);
    get_opt(j, "lat", s.lat);
    if (auto it = j.find("placeId"); it != j.end() && !it->is_null()) s.placeId = uuid_of(it->get_ref<const std::string&>());
    get(j, "isReliefPoint", s.isReliefPoint);
    get_opt(j, "chargerKw", s.chargerKw);
    get_opt(j, "dwellSeconds", s.dwellSeconds);
    get_opt(j, "platforms", s.platforms);
    get_opt(j, "platformLength", s.platformLength);
    get(j, "directionTag", s.directionTag);
    get_opt(j, "referenceName", s.referenceName);
    get(j, "wheelchairAccessible", s.wheelchairAccessible);
    get(j, "hasAmenities", s.hasAmenities);
    get(j, "isRegulationPoint", s.isRegulationPoint);
    get_opt(j, "maxLayoverMinutes", s.maxLayoverMinutes);
}

void convert(const nlohmann::json& j, MapLinkDto& l) {
    if (auto it = j.find("id"); it != j.end()) l.id = uuid_of(it->get_ref<const std::string&>());
    if (auto it = j.find("from"); it != j.end()) l.from = uuid_of(it->get_ref<const std::string&>());
    if (auto it = j.find("to"); it != j.end()) l.to = uuid_of(it->get_ref<const std::string&>());
    get(j, "kind", l.kind);
    get(j, "geometry", l.geometry);
    get(j, "length", l.length);
    get_opt(j, "manualLength", l.manualLength);
    get(j, "source", l.source);
    get(j, "measuredLength", l.measuredLength);
    get_opt(j, "mapDistance", l.mapDistance);
    get_opt(j, "mapDuration", l.mapDuration);
    get_opt(j, "travelTime", l.travelTime);
    get(j, "travelTimeSource", l.travelTimeSource);
    get(j, "mode", l.mode);
    get_opt(j, "tracks", l.tracks);
    get_opt(j, "headwaySeconds", l.headwaySeconds);
    get_opt(j, "vias", l.vias);
}

BenchMap decode_nlohmann(const std::string& text) {
    auto j = nlohmann::json::parse(text);
    BenchMap map;
    // at throws if the key is missing. emplace_back returns the new record, which is filled in
    // place before the next one can move it.
    for (const auto& s : j.at("stops")) convert(s, map.stops.emplace_back());
    for (const auto& l : j.at("links")) convert(l, map.links.emplace_back());
    return map;
}

// ---- RapidJSON: DOM parse, then convert field by field ----

using RValue = rapidjson::Value;

// The pointer leads into the parsed document and is valid as long as that document; null means the
// key is absent.
const RValue* member(const RValue& o, const char* key) {
    auto it = o.FindMember(key);
    return it == o.MemberEnd() ? nullptr : &it->value;
}
// RapidJSON getters assert on a wrong type instead of throwing, so each overload tests the type
// first. Taking the length keeps a string that contains a zero character whole.
void get(const RValue& o, const char* key, std::string& out) {
    if (auto v = member(o, key)) {
        if (!v->IsString()) throw std::runtime_error("type");
        out.assign(v->GetString(), v->GetStringLength());
    }
}
// IsInt accepts integers that fit in 32 bits: 3 passes, while 3.5 and 3000000000 throw.
void get(const RValue& o, const char* key, std::int32_t& out) {
    if (auto v = member(o, key)) {
        if (!v->IsInt()) throw std::runtime_error("type");
        out = v->GetInt();
    }
}
// IsNumber lets integers through as well, so 100 is read as 100.0.
void get(const RValue& o, const char* key, double& out) {
    if (auto v = member(o, key)) {
        if (!v->IsNumber()) throw std::runtime_error("type");
        out = v->GetDouble();
    }
}
void get(const RValue& o, const char* key, bool& out) {
    if (auto v = member(o, key)) {
        if (!v->IsBool()) throw std::runtime_error("type");
        out = v->GetBool();
    }
}
void get(const RValue& o, const char* key, Uuid& out) {
    if (auto v = member(o, key)) {
        if (!v->IsString()) throw std::runtime_error("type");
        out = uuid_of(std::string(v->GetString(), v->GetStringLength()));
    }
}
// The list replaces what out held, and each element is checked, so one that is not a number
// throws.
void get(const RValue& o, const char* key, std::vector<double>& out) {
    if (auto v = member(o, key)) {
        if (!v->IsArray()) throw std::runtime_error("type");
        out.clear();
        for (const auto& x : v->GetArray()) {
            if (!x.IsNumber()) throw std::runtime_error("type");
            out.push_back(x.GetDouble());
        }
    }
}
// More specialised than the nlohmann version, so it is chosen for an RValue. The get overloads it
// calls must be declared above it, because lookup from a template does not find later ones here.
template <class T>
void get_opt(const RValue& o, const char* key, std::optional<T>& out) {
    if (auto v = member(o, key); v && !v->IsNull()) {
        T value{};
        get(o, key, value);
        // Set after the conversion has succeeded; if get throws, out is unchanged.
        out = std::move(value);
    }
}

void convert(const RValue& j, MapStopDto& s) {
    get(j, "id", s.id);
    get(j, "code", s.code);
    get(j, "name", s.name);
    get(j, "kind", s.kind);
    get_opt(j, "lon", s.lon);
    get_opt(j, "lat", s.lat);
    get_opt(j, "placeId", s.placeId);
    get(j, "isReliefPoint", s.isReliefPoint);
    get_opt(j, "chargerKw", s.chargerKw);
    get_opt(j, "dwellSeconds", s.dwellSeconds);
    get_opt(j, "platforms", s.platforms);
    get_opt(j, "platformLength", s.platformLength);
    get(j, "directionTag", s.directionTag);
    get_opt(j, "referenceName", s.referenceName);
    get(j, "wheelchairAccessible", s.wheelchairAccessible);
    get(j, "hasAmenities", s.hasAmenities);
    get(j, "isRegulationPoint", s.isRegulationPoint);
    get_opt(j, "maxLayoverMinutes", s.maxLayoverMinutes);
}

void convert(const RValue& j, MapLinkDto& l) {
    get(j, "id", l.id);
    get(j, "from", l.from);
    get(j, "to", l.to);
    get(j, "kind", l.kind);
    get(j, "geometry", l.geometry);
    get(j, "length", l.length);
    get_opt(j, "manualLength", l.manualLength);
    get(j, "source", l.source);
    get(j, "measuredLength", l.measuredLength);
    get_opt(j, "mapDistance", l.mapDistance);
    get_opt(j, "mapDuration", l.mapDuration);
    get_opt(j, "travelTime", l.travelTime);
    get(j, "travelTimeSource", l.travelTimeSource);
    get(j, "mode", l.mode);
    get_opt(j, "tracks", l.tracks);
    get_opt(j, "headwaySeconds", l.headwaySeconds);
    get_opt(j, "vias", l.vias);
}

BenchMap decode_rapidjson(const std::string& text) {
    rapidjson::Document doc;
    // Full precision is needed because main compares doubles with ==; the default parsing may be
    // off in the last digits for values such as 102.01.
    doc.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) throw std::runtime_error("parse");
    BenchMap map;
    for (const auto& s : doc["stops"].GetArray()) convert(s, map.stops.emplace_back());
    for (const auto& l : doc["links"].GetArray()) convert(l, map.links.emplace_back());
    return map;
}

// Turns a failed result into an exception, so that this decoder has the same signature and way of
// failing as the two others.
BenchMap decode_melvora(const std::string& text) {
    auto r = json::decode<BenchMap>(text);
    if (!r) throw std::runtime_error(r.error().to_string());
    return std::move(r).value();
}

// The decoder is a template argument, so each gets its own instantiation to register.
template <BenchMap (*Decode)(const std::string&)>
void run(benchmark::State& state) {
    const auto& text = reply();
    for (auto _ : state) {
        // The records are destroyed at the end of each pass, so freeing them is part of the time,
        // for all three decoders.
        auto map = Decode(text);
        benchmark::DoNotOptimize(map.links.data());
    }
    // From this total the library derives the bytes_per_second counter that RatioReporter reads.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

// The three names are also the keys print_ratios looks up, so a change must be made in both
// places.
BENCHMARK(run<decode_melvora>)->Name("melvora_reader")->Unit(benchmark::kMillisecond);
BENCHMARK(run<decode_nlohmann>)->Name("nlohmann_parse_and_convert")->Unit(benchmark::kMillisecond);
BENCHMARK(run<decode_rapidjson>)->Name("rapidjson_dom_and_convert")->Unit(benchmark::kMillisecond);

// Console output plus the speed of our reader relative to the two others.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            // Bytes to millions of bytes: 250,000,000 per second is stored as 250. A later run of
            // the same name replaces the earlier one.
            if (it != run.counters.end()) mbps_[run.benchmark_name()] = it->second.value / 1e6;
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
    void print_ratios() const {
        auto get = [&](const char* name) {
            auto it = mbps_.find(name);
            return it == mbps_.end() ? 0.0 : it->second;
        };
        double ours = get("melvora_reader"), nl = get("nlohmann_parse_and_convert"),
               rj = get("rapidjson_dom_and_convert");
        // A benchmark left out by a filter has no entry and counts as 0; nothing is printed then,
        // and no division by zero can occur.
        if (ours <= 0 || nl <= 0 || rj <= 0) return;
        std::printf("MB/s: melvora %.0f, nlohmann %.0f, rapidjson %.0f\n", ours, nl, rj);
        // Above 1 means our reader is faster: 300 against 100 MB/s gives 3.00.
        std::printf("ratio melvora/nlohmann %.2f, melvora/rapidjson %.2f\n", ours / nl, ours / rj);
    }

private:
    std::map<std::string, double> mbps_;
};

}  // namespace

int main(int argc, char** argv) {
    // The three decoders must agree before they are timed.
    const auto& text = reply();
    auto a = decode_melvora(text);
    auto b = decode_nlohmann(text);
    auto c = decode_rapidjson(text);
    // Both others are compared with the first, which is enough for all three to agree. On a
    // difference the program ends with 1 before timing anything.
    if (!(a.stops == b.stops && a.links == b.links && a.stops == c.stops && a.links == c.links)) {
        std::fprintf(stderr, "decoders disagree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Has to come after the run, which fills the reporter's speeds.
    reporter.print_ratios();
    return 0;
}
