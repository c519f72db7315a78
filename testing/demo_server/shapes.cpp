#include "shapes.hpp"

#include "lookup.hpp"

#include <algorithm>
#include <cctype>

namespace melvora::demo {
MapConfigDto map_config() {
    MapConfigDto c;
    c.provider = "demo";
    c.tileUrl = "api/map/tiles/{z}/{x}/{y}";  // served by this server: no outside tile host
    c.attribution = "Fond de plan de démonstration";
    c.allowDiskCache = false;
    c.routingEngine = "Tracé de démonstration";
    c.geocodingEngine = "Arrêts du réseau";
    return c;
}

std::vector<GeocodeResultDto> geocode(const World& world, const std::string& text) {
    std::vector<GeocodeResultDto> out;
    if (text.empty()) return out;
    for (const auto& s : world.networks.front().stops)
        if (contains_folded(s.name, text) && out.size() < 10) out.push_back({s.name + ", " + world.town, s.lat.value_or(0), s.lon.value_or(0)});
    return out;
}

UnproducedReportDto unproduced_report(const Date& from, const Date& to, std::vector<UnproducedItemDto> items) {
    UnproducedReportDto r;
    r.from = from;
    r.to = to;
    r.totalCount = static_cast<std::int32_t>(items.size());
    for (const auto& i : items) {
        r.billableCount += i.billable ? 1 : 0;
        r.paidCount += i.paid ? 1 : 0;
    }
    r.items = std::move(items);
    return r;
}

std::string write_message(const std::string& message) { return Obj().set("message", message).done(); }

}  // namespace melvora::demo
