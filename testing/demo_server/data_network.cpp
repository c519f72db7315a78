// The networks: stops around Sorvignac, links with their paths, twelve lines with both
// directions, the service patterns and a weekday's (and a Saturday's) trips of every line.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "text/service_calendar.hpp"
#include "world.hpp"

namespace melvora::demo {
namespace {

constexpr double kCentreLat = 45.4127;
constexpr double kCentreLon = 3.2184;
constexpr double kPi = 3.14159265358979323846;

const std::vector<std::string> kHubs = {"Gare routière", "Hôtel de Ville", "Place du Marché", "Hôpital Sainte-Odile"};

// Invented places of Sorvignac and its villages, eleven for each line.
const std::vector<std::string> kPlaces = {
    "Rue des Tanneurs", "Pont Vieux", "Les Tilleuls", "Collège Lucien Ferrat", "Champ de Foire", "La Garenne",
    "Rond-point des Acacias", "Zone des Pradelles", "Le Moulin Bas", "Villeneuve-d'Orgel", "Orgel Église",
    "Avenue de la Brenne", "Square Pasteur", "Les Cerisiers", "Lycée Jean Maury", "Piscine municipale",
    "Les Grands Prés", "Chemin des Vignes", "La Croix Blanche", "Parc d'activités Nord", "Saint-Firmin", "Saint-Firmin Mairie",
    "Boulevard Carnot", "Les Remparts", "Cité des Fleurs", "Stade Roger Valat", "Les Bruyères", "La Sablière",
    "Cimetière de l'Est", "Le Puy Redon", "Cornillac", "Cornillac Bourg", "Cornillac Les Granges",
    "Rue du Four", "Place Aristide", "Les Ormeaux", "Médiathèque", "Quartier Bellevue", "Les Capucins",
    "Maison de retraite", "Les Fontaines", "Montbrac", "Montbrac Château", "Montbrac Lavoir",
    "Faubourg Saint-Jean", "Caserne des pompiers", "Les Peupliers", "École Paul Bert", "Gymnase du Val",
    "La Tuilerie", "Chante-Alouette", "Le Breuil", "Lavernhe", "Lavernhe Place", "Lavernhe Coopérative",
    "Rue de la Poste", "Les Jardins familiaux", "Résidence Le Clos", "Centre commercial Brenne Sud",
    "Les Mésanges", "Le Pré Long", "La Vernède", "Aubrières", "Aubrières École", "Aubrières Pont",
    "Quai des Mariniers", "Les Écluses", "Port de plaisance", "Camping du Lac", "Base nautique",
    "Les Hauts du Lac", "Beausoleil", "Rochegude-sur-Brenne", "Rochegude Halle", "Rochegude Gendarmerie",
    "Rue Gambetta", "Conservatoire", "Les Sorbiers", "Lotissement Les Chênes", "Parc des expositions",
    "Zone artisanale", "La Combe", "Le Fraysse", "Vialette", "Vialette Mairie", "Vialette Collège",
    "Avenue de Verdun", "Les Augustins", "Foyer des jeunes", "Les Glycines", "Clinique du Parc",
    "Les Landes", "Carrefour des Quatre-Routes", "Le Rouget", "Saint-Amans-le-Haut", "Saint-Amans Église",
    "Saint-Amans Les Combes", "Rue Victor Hugo", "Les Minimes", "Place de la Liberté", "Cité scolaire",
    "Les Hirondelles", "La Prade", "Pôle santé", "Le Causse", "Mazerolles", "Mazerolles Village",
    "Mazerolles Lac", "Route de Millac", "Aérodrome", "Les Chaumes", "Millac", "Millac Bourg",
    "Millac Centre", "Serres municipales", "Lafage", "Lafage Le Bourg", "Puech Agut", "Col de l'Estrade",
    "Brousse-la-Vieille", "Brousse Mairie", "Brousse Gare", "Le Viala", "Valcrose", "Valcrose Centre",
    "Valcrose Lycée agricole", "Les Issarts", "Combret", "Combret Église", "Pradinas", "Pradinas Bourg",
    "Saint-Léons-de-Brenne",
};

struct LineSpec {
    const char* code;
    const char* shortName;
    const char* terminal;
    const char* mode;
    const char* color;
    int headway;     ///< minutes between weekday departures
    double spacing;  ///< metres between stops
};

const std::vector<LineSpec> kLines = {
    {"L1", "1", "Orgel Église", "Bus", "#D7263D", 30, 420},
    {"L2", "2", "Saint-Firmin Mairie", "Bus", "#1B998B", 30, 430},
    {"L3", "3", "Cornillac Les Granges", "Bus", "#2E86AB", 30, 450},
    {"L4", "4", "Montbrac Lavoir", "Bus", "#F46036", 40, 460},
    {"L5", "5", "Lavernhe Coopérative", "Bus", "#8E44AD", 60, 480},
    {"L6", "6", "Aubrières Pont", "Bus", "#E2B100", 60, 470},
    {"L7", "7", "Rochegude Gendarmerie", "Bus", "#3D9970", 60, 520},
    {"L8", "8", "Vialette Collège", "Bus", "#85144B", 60, 540},
    {"L10", "10", "Saint-Amans Les Combes", "Bus", "#0074D9", 60, 700},
    {"L11", "11", "Mazerolles Lac", "Bus", "#FF851B", 90, 750},
    {"L20", "20", "Millac Centre", "Coach", "#39CCCC", 180, 1500},
    {"L21", "21", "Valcrose Lycée agricole", "Coach", "#B10DC9", 180, 1600},
};

double distance_m(double lat1, double lon1, double lat2, double lon2) {
    const double r = 6371000.0, to_rad = kPi / 180.0;
    double dlat = (lat2 - lat1) * to_rad, dlon = (lon2 - lon1) * to_rad;
    double a = std::sin(dlat / 2) * std::sin(dlat / 2) +
               std::cos(lat1 * to_rad) * std::cos(lat2 * to_rad) * std::sin(dlon / 2) * std::sin(dlon / 2);
    return 2 * r * std::asin(std::sqrt(a));
}

std::string stop_code(const std::string& name, int n) {
    std::string letters;
    for (char c : name) {
        if (std::isalpha(static_cast<unsigned char>(c)) && (c & 0x80) == 0) letters += static_cast<char>(std::toupper(c));
        if (letters.size() == 3) break;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "-%02d", n % 100);
    return letters + buf;
}

std::string hhmm_code(const std::string& line, int n) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%s%03d", line.c_str(), n);
    return buf;
}

MapStopDto make_stop(World& w, const std::string& name, int n, double lat, double lon, int kind) {
    MapStopDto s;
    s.id = w.new_id();
    s.code = stop_code(name, n);
    s.name = name;
    s.kind = kind;
    s.lat = std::round(lat * 1e6) / 1e6;
    s.lon = std::round(lon * 1e6) / 1e6;
    s.wheelchairAccessible = n % 3 != 0;
    s.hasAmenities = n % 4 == 0;
    s.dwellSeconds = 20;
    return s;
}

/// The link from one stop to the next, made on first use.
const MapLinkDto& link_between(World& w, Network& net, const MapStopDto& a, const MapStopDto& b, double speed_kmh,
                               Rng& layout) {
    for (const auto& l : net.links)
        if (l.from == a.id && l.to == b.id) return l;
    MapLinkDto l;
    l.id = w.new_id();
    l.from = a.id;
    l.to = b.id;
    const double mid_lat = (*a.lat + *b.lat) / 2 + (layout.unit() - 0.5) * 0.0012;
    const double mid_lon = (*a.lon + *b.lon) / 2 + (layout.unit() - 0.5) * 0.0016;
    l.geometry = {*a.lon, *a.lat, std::round(mid_lon * 1e6) / 1e6, std::round(mid_lat * 1e6) / 1e6, *b.lon, *b.lat};
    const double straight = distance_m(*a.lat, *a.lon, mid_lat, mid_lon) + distance_m(mid_lat, mid_lon, *b.lat, *b.lon);
    l.length = std::round(straight * 1.08);
    l.measuredLength = l.length;
    l.source = 1;
    l.mapDistance = l.length;
    l.mapDuration = std::round(l.length / (speed_kmh / 3.6));
    l.travelTime = std::round(*l.mapDuration / 10) * 10 + 20;
    l.travelTimeSource = 1;
    l.mode = "Bus";
    net.links.push_back(std::move(l));
    return net.links.back();
}

ServicePatternDto make_pattern(World& w, const char* code, const char* name, const char* weekdays, int days) {
    ServicePatternDto p;
    p.id = w.new_id();
    p.code = code;
    p.name = std::string(name);
    p.weekdays = weekdays;
    p.startDate = Date::from_ymd(w.today.year - (w.today.month < 9 ? 1 : 0), 9, 1);
    p.endDate = Date::from_ymd(p.startDate->year + 1, 8, 31);
    p.operatingDayCount = days;
    p.weekParity = "All";
    p.kind = "Standard";
    p.activeOnDate = true;
    return p;
}

/// Every trip of one route and pattern, `headway` minutes apart from `first` to `last` (seconds).
void add_trips(World& w, Network& net, std::size_t line_index, std::size_t route_index, const ServicePatternDto& pattern,
               int first, int last, int headway, int& counter) {
    const MapLineDto& line = net.lines[line_index];
    const MapRouteDto& route = line.routes[route_index];
    std::vector<double> legs;
    for (std::size_t i = 0; i + 1 < route.stopIds.size(); ++i)
        for (const auto& l : net.links)
            if (l.from == route.stopIds[i] && l.to == route.stopIds[i + 1]) legs.push_back(l.travelTime.value_or(120));
    for (int start = first; start <= last; start += headway * 60) {
        GraphTripDto t;
        t.id = w.new_id();
        t.code = hhmm_code(line.shortName, ++counter);
        t.routeIndex = route_index;
        t.headsign = net.stop(route.stopIds.back())->name;
        t.servicePatternId = pattern.id;
        // Peak-hour runs take a little longer.
        const bool peak = (start >= 7 * 3600 && start < 9 * 3600) || (start >= 16 * 3600 + 1800 && start < 18 * 3600 + 1800);
        double at = start;
        for (std::size_t i = 0; i < route.stopIds.size(); ++i) {
            const int arrival = static_cast<int>(std::round(at / 60) * 60);
            t.arrivals.push_back(arrival);
            t.departures.push_back(i == 0 || i + 1 == route.stopIds.size() ? arrival : arrival);
            if (i < legs.size()) at += legs[i] * (peak ? 1.15 : 1.0) + 20;
        }
        net.trips.push_back({line.id, route.id, std::move(t)});
    }
}

void build_one(World& w, bool variant) {
    Rng layout(7411);
    Network net;
    net.summary.id = w.new_id();
    net.summary.name = variant ? "Réseau Brenne Bus 2027 (projet)" : "Réseau Brenne Bus";
    net.summary.source = variant ? std::optional<std::string>("Variante de travail") : std::optional<std::string>("Import GTFS");
    net.summary.createdAt = w.at(variant ? -12 : -240, 9 * 3600);
    net.summary.isVariant = variant;
    if (variant) {
        net.summary.referenceId = w.networks.front().summary.id;
        net.summary.operatedFrom = Date::from_ymd(w.today.year + 1, 1, 5);
    } else {
        net.summary.operatedFrom = Date::from_ymd(w.today.year - (w.today.month < 9 ? 1 : 0), 9, 1);
    }

    int n = 0;
    std::vector<MapStopDto> hubs;
    for (std::size_t h = 0; h < kHubs.size(); ++h) {
        double angle = static_cast<double>(h) * kPi / 2 + 0.6;
        auto s = make_stop(w, kHubs[h], ++n, kCentreLat + std::sin(angle) * 0.0018, kCentreLon + std::cos(angle) * 0.0025, 1);
        s.isReliefPoint = true;
        s.platforms = h == 0 ? 6 : 2;
        s.isRegulationPoint = h == 0;
        s.maxLayoverMinutes = 15;
        hubs.push_back(s);
        net.stops.push_back(s);
    }
    auto depot = make_stop(w, "Dépôt des Pradelles", ++n, kCentreLat - 0.011, kCentreLon + 0.019, 2);
    depot.chargerKw = 150;
    net.stops.push_back(depot);

    std::size_t place = 0;
    for (std::size_t li = 0; li < kLines.size(); ++li) {
        const LineSpec& spec = kLines[li];
        const bool coach = std::string(spec.mode) == "Coach";
        MapLineDto line;
        line.id = w.new_id();
        line.code = spec.code;
        line.shortName = spec.shortName;
        line.longName = kHubs[li % kHubs.size()] + " – " + spec.terminal;
        line.mode = spec.mode;
        line.color = spec.color;
        line.textColor = "#FFFFFF";
        line.sector = coach ? "Interurbain" : li < 8 ? "Urbain" : "Périurbain";
        line.depotStopId = depot.id;
        line.longDistance = coach;
        line.hasTicketing = true;
        line.hasAvls = !coach;
        line.externalCode = "BB-" + std::string(spec.shortName);

        // Out from the hub along the line's own heading, bending a little.
        std::vector<Uuid> outbound{hubs[li % hubs.size()].id};
        double angle = static_cast<double>(li) * 2 * kPi / 12 + 0.2;
        double lat = *hubs[li % hubs.size()].lat, lon = *hubs[li % hubs.size()].lon;
        const int own = 12 + (variant && li == 2 ? 2 : 0);
        for (int k = 0; k < own; ++k) {
            angle += (layout.unit() - 0.5) * 0.25;
            const double step = spec.spacing * (0.8 + layout.unit() * 0.4);
            lat += std::sin(angle) * step / 111320.0;
            lon += std::cos(angle) * step / (111320.0 * std::cos(kCentreLat * kPi / 180));
            std::string name = k == own - 1 ? std::string(spec.terminal) : kPlaces[(place + static_cast<std::size_t>(k)) % kPlaces.size()];
            if (k == own - 1 && variant && li == 2) name = "Cornillac Plateau";
            auto s = make_stop(w, name, ++n, lat, lon, 0);
            s.isReliefPoint = k == own / 2;
            s.directionTag = 0;
            outbound.push_back(s.id);
            net.stops.push_back(std::move(s));
        }
        place += 11;

        const double speed = coach ? 48 : li < 8 ? 19 : 30;
        for (int dir = 0; dir < 2; ++dir) {
            MapRouteDto r;
            r.id = w.new_id();
            r.direction = dir;
            r.stopIds = outbound;
            if (dir == 1) std::reverse(r.stopIds.begin(), r.stopIds.end());
            r.code = std::string(spec.shortName) + (dir == 0 ? "A" : "R");
            r.name = net.stop(r.stopIds.front())->name + " → " + net.stop(r.stopIds.back())->name;
            for (std::size_t i = 0; i + 1 < r.stopIds.size(); ++i) {
                const auto& l = link_between(w, net, *net.stop(r.stopIds[i]), *net.stop(r.stopIds[i + 1]), speed, layout);
                r.lengthMeters += l.length;
                r.travelTimeSeconds += l.travelTime.value_or(0) + 20;
            }
            line.routes.push_back(std::move(r));
        }
        net.lines.push_back(std::move(line));
    }
    for (auto& l : net.links)
        if (net.stop(l.from)->kind == 1 && net.stop(l.to)->kind == 1) l.source = 0;

    net.patterns.push_back(make_pattern(w, "LMaMJV", "Semaine (lundi à vendredi)", "MondayToFriday", 252));
    net.patterns.push_back(make_pattern(w, "S", "Samedi", "Saturday", 52));
    net.patterns.push_back(make_pattern(w, "DF", "Dimanche et fêtes", "Sunday", 61));
    // Public holidays run on the Sunday regime, not on the weekday one.
    std::vector<Date> holidays;
    for (std::int32_t y : {net.patterns[0].startDate->year, net.patterns[0].startDate->year + 1})
        for (const Date& d : text::french_public_holidays(y))
            if (*net.patterns[0].startDate <= d && d <= *net.patterns[0].endDate) holidays.push_back(d);
    net.patterns[0].removedDates = holidays;
    net.patterns[2].addedDates = holidays;
    auto vacation = make_pattern(w, "VAC", "Petites vacances scolaires", "MondayToFriday", 40);
    vacation.kind = "Holiday";
    vacation.startDate = w.day(40);
    vacation.endDate = w.day(54);
    vacation.activeOnDate = false;
    net.patterns.push_back(vacation);

    for (std::size_t li = 0; li < net.lines.size(); ++li) {
        int counter = 0;
        int headway = kLines[li].headway + (variant && li % 3 == 0 ? -5 : 0);
        for (std::size_t r = 0; r < 2; ++r) {
            const int offset = static_cast<int>(li % 4) * 300 + static_cast<int>(r) * 900;
            add_trips(w, net, li, r, net.patterns[0], 6 * 3600 + offset, 20 * 3600 + 1800, headway, counter);
            add_trips(w, net, li, r, net.patterns[1], 7 * 3600 + offset, 19 * 3600, headway * 2, counter);
            if (li < 4) add_trips(w, net, li, r, net.patterns[2], 9 * 3600 + offset, 18 * 3600, 60, counter);
        }
    }
    for (auto& line : net.lines)
        for (auto& r : line.routes)
            for (const auto& t : net.trips)
                if (t.routeId == r.id) ++r.tripCount;
    for (auto& p : net.patterns)
        for (const auto& t : net.trips)
            if (t.trip.servicePatternId == p.id) ++p.tripCount;

    net.rules.mode = "MapTime";
    net.rules.percentOfMapTime = 110;
    net.rules.averageSpeedKmh = 22;
    net.rules.maxSpeedKmh = 70;
    net.rules.modeSpeedsKmh = std::map<std::string, double>{{"Bus", 22}, {"Coach", 45}};

    net.summary.lineCount = static_cast<std::int32_t>(net.lines.size());
    net.summary.stopCount = static_cast<std::int32_t>(net.stops.size());
    net.summary.tripCount = static_cast<std::int32_t>(net.trips.size());
    w.networks.push_back(std::move(net));
}

}  // namespace

void build_network(World& w) {
    build_one(w, false);
    build_one(w, true);
}

}  // namespace melvora::demo
