// Network map: map data, view and selection, base-map tiles, travel-time rules and lines.
#include "app/state/app.hpp"
#include "app/message/map.hpp"
#include "app/state/map_state.hpp"
#include "app/tasks/map_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/update/create_forms.hpp"
#include "app/update/form_text.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"
#include "app/update/record_writes.hpp"
#include "app/update/selection.hpp"
#include "app/chrome/form_fields.hpp"
#include "app/chrome/map_framing.hpp"
#include "app/message/results.hpp"
#include "text/format.hpp"
#include "text/trip_times.hpp"
#include "util/dates.hpp"
#include "map/camera.hpp"
#include "map/scene.hpp"
#include "map/tiles.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace melvora::app {

namespace {

namespace vm = melvora::map;

/// The map's record forms: a save's reply is adopted only by the instance it was sent from, and a
/// refusal that lands after another record was opened names its own.
constexpr const char* kStopForm = "map.stop";
constexpr const char* kLineForm = "map.line";
constexpr const char* kLinkForm = "map.link";
/// The reports listed on the line chosen: a new instance with each line, so a tracing answered
/// after another line was chosen is not listed there.
constexpr const char* kLineReports = "map.line-reports";

std::vector<FramedSegment> framed_segments(const MapScene& scene) {
    std::vector<FramedSegment> out;
    out.reserve(scene.segments.size());
    for (const MapSegment& s : scene.segments) {
        FramedSegment f;
        f.bounds.extend(MapPoint{s.min_x, s.min_y});
        f.bounds.extend(MapPoint{s.max_x, s.max_y});
        f.points = s.points;
        f.line_ids = s.line_ids;
        out.push_back(std::move(f));
    }
    return out;
}

void apply_fit(App& app, const std::optional<CameraFit>& fit) {
    if (!fit) return;
    app.map_camera.center_x = fit->center.x;
    app.map_camera.center_y = std::clamp(fit->center.y, 0.0, 1.0);
    app.map_camera.zoom = fit->zoom;
}

void frame_network(App& app) {
    std::vector<MapPoint> stops;
    stops.reserve(app.map_scene.points.size());
    for (const MapScenePoint& p : app.map_scene.points) stops.push_back({p.x, p.y});
    const auto segs = framed_segments(app.map_scene);
    apply_fit(app, frame_map_on_network(stops, segs, app.map_camera.canvas_size.width,
                                        app.map_camera.canvas_size.height));
}

void frame_line(App& app, const Uuid& line) {
    std::vector<std::vector<Uuid>> routes;
    if (app.network_map) {
        for (const MapLineDto& l : app.network_map->lines)
            if (l.id == line)
                for (const MapRouteDto& r : l.routes) routes.push_back(r.stopIds);
    }
    const auto segs = framed_segments(app.map_scene);
    const auto position = [&](const Uuid& id) -> std::optional<MapPoint> {
        const auto it = app.map_scene.point_index.find(id);
        if (it == app.map_scene.point_index.end()) return std::nullopt;
        return MapPoint{app.map_scene.points[it->second].x, app.map_scene.points[it->second].y};
    };
    apply_fit(app, frame_map_on_line(segs, line, routes, position, app.map_camera.canvas_size.width,
                                     app.map_camera.canvas_size.height));
}

const MapStopDto* loaded_stop(const App& app, const Uuid& id) {
    if (!app.network_map) return nullptr;
    for (const MapStopDto& s : app.network_map->stops)
        if (s.id == id) return &s;
    return nullptr;
}

/// Another line chosen (or none): its route and the reports listed for the one before go.
void enter_line(App& app, const std::optional<Uuid>& id) {
    if (app.selected_line.get() == id) return;
    app.enter(Scope::MapLine, id);
    app.open_form(kLineReports);
}

/// The stop form emptied: a save still on its way belongs to the stop it was sent for.
void close_stop_form(App& app) {
    app.selected_stop.reset();
    app.stop_form.reset();
    app.open_form(kStopForm);
}

void close_line_form(App& app) {
    app.line_form.reset();
    app.open_form(kLineForm);
}

void close_link_form(App& app) {
    app.selected_link.reset();
    app.open_form(kLinkForm);
}

/// A line chosen: the stop, link and line form selections go.
void clear_for_line(App& app) {
    close_stop_form(app);
    close_link_form(app);
    close_line_form(app);
}

/// The form takes the place a drag of its stop still on its way sent, not the one loaded before it.
void keep_moving_place(App& app) {
    if (!app.stop_form) return;
    const auto it = app.map_screen->moving.find(app.stop_form->id);
    if (it == app.map_screen->moving.end()) return;
    if (!app.writing(OpKey::of("map.move-stop", it->first).text())) {
        app.map_screen->moving.erase(it);
        return;
    }
    app.stop_form->lon = it->second.first;
    app.stop_form->lat = it->second.second;
}

void select_stop(App& app, const std::optional<Uuid>& id) {
    // A stop the loaded map does not hold opens nothing: the form open stays as it is.
    if (id && !loaded_stop(app, *id)) {
        app.push_toast(ToastKind::Warning, "Arrêt introuvable dans le réseau chargé : la fiche ouverte reste affichée.");
        return;
    }
    // The stop already open stays as typed, whichever way it is chosen again.
    if (!select_record(app, kStopForm, app.stop_form ? app.selected_stop : std::nullopt, id)) return;
    app.selected_stop = id;
    close_link_form(app);
    app.drop(app.stop_usage);
    app.stop_form_edited = EditedFields{};
    if (id) {
        close_line_form(app);
        app.stop_form = app.network_map ? open_stop_form(app.network_map->stops, *id) : std::nullopt;
        keep_moving_place(app);
    } else {
        app.stop_form.reset();
    }
}

/// A whole number as the link editor shows times and lengths, with the decimals it takes to
/// read back as loaded.
std::string number_text(const std::optional<double>& v) {
    if (!v || !std::isfinite(*v)) return {};
    return decimal_text(*v, 0);
}

template <class T>
std::string number_text(const std::optional<T>& v) {
    return v ? std::to_string(*v) : std::string();
}

/// The link panel's texts from the loaded link, over the fields the user did not edit.
void fill_link_texts(App& app, const MapLinkDto& link) {
    const Refill put(app.link_form_edited);
    put("travel_time", app.link_travel_time_text, number_text(link.travelTime));
    put("length", app.link_length_text, number_text(link.manualLength));
    put("tracks", app.link_tracks_text, number_text(link.tracks));
    put("headway", app.link_headway_text, number_text(link.headwaySeconds));
}

void select_link(App& app, const std::optional<Uuid>& id) {
    // The link already open, clicked again on the map, stays as typed.
    if (!select_record(app, kLinkForm, app.selected_link, id)) return;
    app.selected_link = id;
    app.link_form_edited = EditedFields{};
    close_stop_form(app);
    close_line_form(app);
    app.drop(app.retouch_preview);
    app.retouch_deviation.clear();
    const MapLinkDto* link = nullptr;
    if (id && app.network_map) {
        for (const MapLinkDto& l : app.network_map->links)
            if (l.id == *id) link = &l;
    }
    app.drop(app.retouch_points);
    if (!link) return;
    fill_link_texts(app, *link);
    if (link->vias) {
        for (std::size_t i = 0; i + 1 < link->vias->size(); i += 2)
            app.edit(app.retouch_points).push_back(LonLat{(*link->vias)[i], (*link->vias)[i + 1]});
    }
}


std::optional<std::int32_t> map_whole(std::string_view text) { return text::parse_trimmed_i32(text); }

/// A code text of a pick list as an integer; 0 when it does not read.
std::int32_t code_of(std::string_view text) { return map_whole(text).value_or(0); }

/// A text without trimming, as an unsigned whole number; 0 when it does not read.
std::int32_t unsigned_code(std::string_view text) {
    std::uint32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return 0;
    return static_cast<std::int32_t>(v);
}

std::optional<std::string> map_trimmed_or_none(std::string_view s) {
    std::string t(trim_unicode_whitespace(s));
    if (t.empty()) return std::nullopt;
    return t;
}

std::string padded(std::size_t n, int width) {
    std::string digits = std::to_string(n);
    if (digits.size() < std::size_t(width)) digits.insert(0, std::size_t(width) - digits.size(), '0');
    return digits;
}

/// The number of the next stop: the stops of the loaded map plus one.
std::size_t next_stop_number(const App& app) { return app.network_map ? app.network_map->stops.size() + 1 : 1; }

const MapLinkDto* loaded_link(const App& app, const std::optional<Uuid>& id) {
    if (!id || !app.network_map) return nullptr;
    for (const MapLinkDto& l : app.network_map->links)
        if (l.id == *id) return &l;
    return nullptr;
}

const MapLineDto* loaded_line(const App& app, const std::optional<Uuid>& id) {
    if (!id || !app.network_map) return nullptr;
    for (const MapLineDto& l : app.network_map->lines)
        if (l.id == *id) return &l;
    return nullptr;
}

/// The route and the line holding it.
std::pair<const MapLineDto*, const MapRouteDto*> loaded_route(const App& app, const std::optional<Uuid>& id) {
    if (!id || !app.network_map) return {nullptr, nullptr};
    for (const MapLineDto& l : app.network_map->lines)
        for (const MapRouteDto& r : l.routes)
            if (r.id == *id) return {&l, &r};
    return {nullptr, nullptr};
}

std::vector<double> flat(const std::vector<LonLat>& points) {
    std::vector<double> out;
    out.reserve(points.size() * 2);
    for (const LonLat& p : points) {
        out.push_back(p.lon);
        out.push_back(p.lat);
    }
    return out;
}

/// The stop of a creation on the map or at an address: every optional field absent.
StopInput new_stop(std::string code, std::string name, std::int32_t kind, double lon, double lat) {
    StopInput in;
    in.code = std::move(code);
    in.name = std::move(name);
    in.kind = kind;
    in.lon = lon;
    in.lat = lat;
    in.isReliefPoint = kind == 2;
    return in;
}

/// The stop's save body: the loaded stop's values, then the fields edited in the form over them
/// (all of them when the stop is not loaded). The position is the form's: a drag refreshes it.
/// Everything of the stop as loaded, for a body that changes only some of it.
StopInput loaded_stop_input(const MapStopDto& s) {
    return StopInput{s.code,          s.name,          s.kind,          s.lon,
                     s.lat,           s.placeId,       s.isReliefPoint, s.chargerKw,
                     s.dwellSeconds,  s.platforms,     s.platformLength, s.directionTag,
                     s.referenceName, s.wheelchairAccessible, s.hasAmenities, s.isRegulationPoint,
                     s.maxLayoverMinutes};
}

StopInput stop_input(const App& app, const StopFormValues& f, FormReader& r) {
    StopInput in;
    const MapStopDto* s = loaded_stop(app, f.id);
    // The form does not show the place: the loaded one goes back.
    if (s) in = loaded_stop_input(*s);
    r = s ? FormReader(app.stop_form_edited, true) : FormReader();
    // A loaded stop without a position keeps none: the form's 0 is no place.
    if (!s || s->lon) in.lon = f.lon;
    if (!s || s->lat) in.lat = f.lat;
    r.typed("code", f.code, in.code);
    r.typed("name", f.name, in.name);
    r.choice("kind", f.kind, in.kind);
    r.choice("relief_point", std::optional<bool>(f.relief_point), in.isReliefPoint);
    r.number("charger_kw", "Borne (kW)", f.charger_kw, in.chargerKw);
    r.whole("dwell_seconds", "Arrêt (s)", f.dwell_seconds, in.dwellSeconds);
    r.whole("platforms", "Voies / Quais", f.platforms, in.platforms);
    r.whole("platform_length", "Longueur quai (m)", f.platform_length, in.platformLength);
    r.choice("direction_tag", std::optional<std::int32_t>(f.direction_tag), in.directionTag);
    r.text("reference_name", f.reference_name, in.referenceName);
    r.choice("pmr", std::optional<bool>(f.pmr), in.wheelchairAccessible);
    r.choice("amenities", std::optional<bool>(f.amenities), in.hasAmenities);
    r.choice("regulation", std::optional<bool>(f.regulation), in.isRegulationPoint);
    r.whole("max_layover_minutes", "Batt. max (m)", f.max_layover_minutes, in.maxLayoverMinutes);
    return in;
}

std::string* stop_field(StopFormValues& f, std::string_view key);

/// The open stop form after a reload: the fields the user did not edit from the reloaded stop,
/// the position always (a drag moves the stop under its open form). A stop the reload no longer
/// holds (deleted by another user) closes its form: a save could only fail.
void refresh_stop_form(App& app, bool same_network) {
    if (!app.selected_stop || !app.network_map) return;
    std::optional<StopFormValues> fresh = open_stop_form(app.network_map->stops, *app.selected_stop);
    if (!fresh) {
        if (app.stop_form && same_network)
            app.push_toast(ToastKind::Warning, "Arrêt « " + app.stop_form->name + " » supprimé entre-temps : fiche fermée.");
        close_stop_form(app);
        app.stop_form_edited = EditedFields{};
        return;
    }
    if (!app.stop_form) {
        app.stop_form = std::move(fresh);
        keep_moving_place(app);
        return;
    }
    StopFormValues& f = *app.stop_form;
    const Refill put(app.stop_form_edited);
    for (std::string_view key : FieldKeys<StopFieldChanged>::keys)
        if (std::string* field = stop_field(f, key)) put(key, *field, *stop_field(*fresh, key));
    put("kind", f.kind, fresh->kind);
    put("direction_tag", f.direction_tag, fresh->direction_tag);
    put("relief_point", f.relief_point, fresh->relief_point);
    put("pmr", f.pmr, fresh->pmr);
    put("amenities", f.amenities, fresh->amenities);
    put("regulation", f.regulation, fresh->regulation);
    f.lon = fresh->lon;
    f.lat = fresh->lat;
    keep_moving_place(app);
}

std::string* stop_field(StopFormValues& f, std::string_view key) {
    if (key == "code") return &f.code;
    if (key == "name") return &f.name;
    if (key == "reference_name") return &f.reference_name;
    if (key == "max_layover_minutes") return &f.max_layover_minutes;
    if (key == "charger_kw") return &f.charger_kw;
    if (key == "dwell_seconds") return &f.dwell_seconds;
    if (key == "platforms") return &f.platforms;
    if (key == "platform_length") return &f.platform_length;
    return nullptr;
}

std::string* line_field(LineForm& f, std::string_view key) {
    if (key == "code") return &f.code;
    if (key == "short_name") return &f.short_name;
    if (key == "long_name") return &f.long_name;
    if (key == "color") return &f.color;
    if (key == "external_code") return &f.external_code;
    if (key == "sector") return &f.sector;
    return nullptr;
}

LineForm line_form_of(const MapLineDto& l) {
    LineForm f;
    f.id = l.id;
    f.code = l.code;
    f.short_name = l.shortName;
    f.long_name = l.longName.value_or("");
    f.mode = l.mode;
    f.color = l.color.value_or("#12D696");
    if (!f.color.starts_with('#')) f.color.insert(0, 1, '#');
    f.text_color = l.textColor.value_or("");
    f.external_code = l.externalCode.value_or("");
    f.sector = l.sector.value_or("");
    f.depot = l.depotStopId;
    f.long_distance = l.longDistance;
    f.ticketing = l.hasTicketing;
    f.avls = l.hasAvls;
    return f;
}

/// The open line form after a reload: the fields the user did not edit from the reloaded line.
void refresh_line_form(App& app) {
    if (!app.line_form || !app.line_form->id) return;
    const MapLineDto* l = loaded_line(app, app.line_form->id);
    if (!l) return;
    LineForm fresh = line_form_of(*l);
    LineForm& f = *app.line_form;
    const Refill put(f.edited);
    for (std::string_view key : FieldKeys<LineFieldChanged>::keys)
        if (std::string* field = line_field(f, key)) put(key, *field, *line_field(fresh, key));
    put("mode", f.mode, fresh.mode);
    put("text_color", f.text_color, fresh.text_color);
    put("depot", f.depot, fresh.depot);
    put("long_distance", f.long_distance, fresh.long_distance);
    put("ticketing", f.ticketing, fresh.ticketing);
    put("avls", f.avls, fresh.avls);
}

LineInput line_input(const LineForm& f) {
    LineInput in;
    in.code = trim_unicode_whitespace(f.code).empty() ? f.short_name : f.code;
    in.shortName = f.short_name;
    in.longName = map_trimmed_or_none(f.long_name);
    in.mode = f.mode;
    in.color = map_trimmed_or_none(f.color);
    // An edited line keeps its own text colour.
    in.textColor = trim_unicode_whitespace(f.text_color).empty() ? std::string("FFFFFF") : f.text_color;
    in.externalCode = map_trimmed_or_none(f.external_code);
    in.sector = map_trimmed_or_none(f.sector);
    in.depotStopId = f.depot;
    in.longDistance = f.long_distance;
    in.hasTicketing = f.ticketing;
    in.hasAvls = f.avls;
    return in;
}

std::string map_fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

/// The loaded rules with the fields edited in the form over them; blank takes the usual value.
TravelTimeRulesDto typed_rules(const App& app, FormReader& r) {
    TravelTimeRulesDto rules = *app.read(app.travel_time_rules);
    const TravelTimeForm& f = app.read(app.travel_time_form);
    r = FormReader(f.edited, true);
    r.choice("mode", f.mode, rules.mode);
    r.number("percent", "% du temps routier", f.percent, rules.percentOfMapTime, 110.0);
    r.number("avg_speed", "Vitesse commerciale par défaut (km/h)", f.avg_speed, rules.averageSpeedKmh, 22.0);
    r.number("max_speed", "Vitesse plafond (km/h)", f.max_speed, rules.maxSpeedKmh, 50.0);
    return rules;
}

/// The travel-time rules' texts from the loaded rules, over the fields the user did not edit.
void fill_travel_time_texts(App& app, const TravelTimeRulesDto& r) {
    TravelTimeForm& f = app.edit(app.travel_time_form);
    const Refill put(f.edited);
    put("mode", f.mode, r.mode);
    put("percent", f.percent, decimal_text(r.percentOfMapTime, 0));
    put("avg_speed", f.avg_speed, decimal_text(r.averageSpeedKmh, 1));
    put("max_speed", f.max_speed, decimal_text(r.maxSpeedKmh, 0));
}

/// The itinerary being drawn: a route save's answer empties only the draft it was sent from.
constexpr const char* kRouteDraftForm = "map.route-draft";

/// The record keys of the map's writes: one write of a record at a time, the next built from the
/// accepted one.
std::string stop_record(const Uuid& id) { return "stop:" + id.to_string(); }
std::string link_record(const Uuid& id) { return "link:" + id.to_string(); }
std::string route_record(const Uuid& id) { return "route:" + id.to_string(); }
std::string line_record(const Uuid& id) { return "line:" + id.to_string(); }

/// A map save's context: a stop, line or link save belongs to the form instance it was sent from
/// and names `record` in a late refusal, a route save belongs to the drawing, a form's save
/// carries the marks it sent.
Within map_save_within(App& app, MapSave what, std::string record = {}) {
    Within w = Within{}.in(Scope::Network);
    if (what == MapSave::Line) w = w.form(kLineForm).sending(app.line_form->edited.sent());
    if (what == MapSave::Route) w = w.form(kRouteDraftForm);
    if (what == MapSave::RouteRename) w = w.sending(app.map_screen->rename_edited.sent());
    if (what == MapSave::Stop) w = w.form(kStopForm).sending(app.stop_form_edited.sent());
    if (what == MapSave::TravelTimeRules) w = w.sending(app.read(app.travel_time_form).edited.sent());
    if (!record.empty()) w = w.naming(std::move(record));
    return w;
}

/// A link named as its panel's title names it.
std::string link_name(const App& app, const MapLinkDto& link) {
    const auto stop_name = [&](const Uuid& id) {
        const MapStopDto* s = loaded_stop(app, id);
        return s ? s->name : std::string("?");
    };
    return named("Tronçon", stop_name(link.from) + " → " + stop_name(link.to));
}

/// A write of one link: the link's other writes wait for it.
Within link_within(const App& app, const MapLinkDto& link) {
    return Within{}.in(Scope::Network).naming(link_name(app, link)).on_record(link_record(link.id));
}

/// A save from the link's editor: its answer is the editor instance's, and settles only `keys`.
Within link_form_within(App& app, const MapLinkDto& link, std::initializer_list<std::string_view> keys) {
    Within w = link_within(app, link).form(kLinkForm);
    if (keys.size() != 0) w = w.sending(app.link_form_edited.sent(keys));
    return w;
}

/// A press that names a record whose form the user left before it could go (it waited for
/// another write of that record): nothing is sent, and the user is told.
void tell_left(App& app, const std::string& what) {
    app.push_toast(ToastKind::Warning, what + " : non enregistré, sa fiche a été quittée pendant l'enregistrement précédent.");
}

/// The link a press of its editor is for: the one it names, else the one selected. A save of the
/// editor's fields goes only while the editor shows that link.
const MapLinkDto* pressed_link(App& app, const std::optional<Uuid>& id, bool from_form) {
    const MapLinkDto* link = loaded_link(app, id ? id : app.selected_link);
    if (id && (!link || (from_form && link->id != app.selected_link))) {
        tell_left(app, link ? link_name(app, *link) : std::string("Tronçon"));
        return nullptr;
    }
    return link;
}

/// The links a route runs over in the loaded map, added once each.
void add_route_links(const App& app, const MapRouteDto& route, std::vector<Uuid>& links) {
    if (!app.network_map) return;
    for (std::size_t i = 0; i + 1 < route.stopIds.size(); ++i)
        for (const MapLinkDto& l : app.network_map->links)
            if (l.from == route.stopIds[i] && l.to == route.stopIds[i + 1] &&
                std::find(links.begin(), links.end(), l.id) == links.end())
                links.push_back(l.id);
}

/// A tracing of routes carries them and the links they run over: a link's own writes wait for it,
/// and it for them.
Within tracing_within(const App& app, const std::vector<const MapRouteDto*>& routes) {
    // The report is listed on the line it was asked on; the traced links are the base whatever is chosen since.
    Within w = Within{}.in(Scope::Network).form(kLineReports);
    std::vector<Uuid> links;
    for (const MapRouteDto* r : routes) {
        w = w.on_record(route_record(r->id));
        add_route_links(app, *r, links);
    }
    for (const Uuid& l : links) w = w.on_record(link_record(l));
    return w;
}

/// The selected route's rename from the loaded route, over what the user typed in it.
void refresh_rename(App& app) {
    const auto [line, route] = loaded_route(app, app.selected_route);
    if (!route) return;
    const Refill put(app.map_screen->rename_edited);
    put("name", app.route_rename, route->name);
    put("direction", app.route_rename_direction, route->direction);
}

/// The open forms after the loaded map changed: the fields the user did not edit from it.
void refresh_map_forms(App& app, bool same_network) {
    refresh_stop_form(app, same_network);
    refresh_line_form(app);
    refresh_rename(app);
    if (const MapLinkDto* link = loaded_link(app, app.selected_link)) fill_link_texts(app, *link);
}

/// An accepted write of the map is the loaded map at once: `put` changes the record it wrote
/// (false: the map no longer holds it), and a map load started before the acceptance is late.
Confirm confirming_map(std::function<bool(NetworkMapDto&, const Message&)> put, std::function<void(App&)> refused = {}) {
    return Confirm::patch(
        {Message::channel_of<NetworkLoaded>()},
        [put = std::move(put)](App& app, const Message& m) {
            if (!app.network_map || !put(*app.network_map, m)) return false;
            app.map_scene = vm::build_map_scene(*app.network_map);
            refresh_map_forms(app, true);
            return true;
        },
        std::move(refused));
}

template <class T>
T* by_id(std::vector<T>& list, const Uuid& id) {
    for (T& item : list)
        if (item.id == id) return &item;
    return nullptr;
}

MapRouteDto* route_by_id(NetworkMapDto& map, const Uuid& id) {
    for (MapLineDto& l : map.lines)
        if (MapRouteDto* r = by_id(l.routes, id)) return r;
    return nullptr;
}

/// The stop's place as a drag sent it; the rest of the stop stays as loaded (a save waits for the
/// drag, a reload landed meanwhile is kept).
Confirm confirming_place(const Uuid& id, double lon, double lat, std::function<void(App&)> refused) {
    return confirming_map(
        [id, lon, lat](NetworkMapDto& map, const Message&) {
            MapStopDto* s = by_id(map.stops, id);
            if (!s) return false;
            s->lon = lon;
            s->lat = lat;
            return true;
        },
        std::move(refused));
}

/// The stop as its form's save sent it.
Confirm confirming_stop(const Uuid& id, const StopInput& in) {
    return confirming_map(
        [id, in](NetworkMapDto& map, const Message&) {
            MapStopDto* s = by_id(map.stops, id);
            if (!s) return false;
            s->code = in.code;
            s->name = in.name;
            s->kind = in.kind;
            s->lon = in.lon;
            s->lat = in.lat;
            s->placeId = in.placeId;
            s->isReliefPoint = in.isReliefPoint.value_or(false);
            s->chargerKw = in.chargerKw;
            s->dwellSeconds = in.dwellSeconds;
            s->platforms = in.platforms;
            s->platformLength = in.platformLength;
            s->directionTag = in.directionTag.value_or(0);
            s->referenceName = in.referenceName;
            s->wheelchairAccessible = in.wheelchairAccessible.value_or(false);
            s->hasAmenities = in.hasAmenities.value_or(false);
            s->isRegulationPoint = in.isRegulationPoint.value_or(false);
            s->maxLayoverMinutes = in.maxLayoverMinutes;
            return true;
        });
}

/// The route as a redraw or a rename sent it.
Confirm confirming_route(const Uuid& id, const RouteInput& in) {
    return confirming_map([id, in](NetworkMapDto& map, const Message&) {
        MapRouteDto* r = route_by_id(map, id);
        if (!r) return false;
        r->code = in.code.value_or(r->code);
        r->name = in.name;
        r->direction = in.direction;
        r->stopIds = in.stopIds;
        return true;
    });
}

/// One link's loaded values as a write of it sent them.
Confirm confirming_link(const Uuid& id, std::function<void(MapLinkDto&)> put) {
    return confirming_map([id, put = std::move(put)](NetworkMapDto& map, const Message&) {
        MapLinkDto* l = by_id(map.links, id);
        if (!l) return false;
        put(*l);
        return true;
    });
}

/// The link's time as sent, or as the server set it when it was put back to the network's rules.
Confirm confirming_link_time(const Uuid& id, std::optional<double> seconds) {
    return confirming_map([id, seconds](NetworkMapDto& map, const Message& m) {
        MapLinkDto* l = by_id(map.links, id);
        const auto* saved = m.get_if<MapSaved>();
        if (!l || (!seconds && !(saved && saved->link))) return false;
        l->travelTime = seconds ? seconds : saved->link->travelTime;
        return true;
    });
}

Confirm confirming_geometry(const Uuid& id, const LinkGeometryInput& in) {
    return confirming_link(id, [in](MapLinkDto& l) {
        l.geometry = in.geometry;
        l.manualLength = in.manualLength;
        l.vias = in.vias;
    });
}

/// A road tracing: the links its report holds, as the server drew them.
Confirm confirming_traced() {
    return confirming_map([](NetworkMapDto& map, const Message& m) {
        const auto* done = m.get_if<RouteByRoadDone>();
        if (!done || !done->result) return false;
        bool any = false;
        for (const MapLinkDto& traced : done->result->links)
            if (MapLinkDto* l = by_id(map.links, traced.id)) {
                l->geometry = traced.geometry;
                l->length = traced.length;
                l->vias = traced.vias;
                any = true;
            }
        return any;
    });
}

Confirm confirming_line(const Uuid& id, const LineInput& in) {
    return confirming_map([id, in](NetworkMapDto& map, const Message&) {
        MapLineDto* l = by_id(map.lines, id);
        if (!l) return false;
        l->code = in.code;
        l->shortName = in.shortName;
        l->longName = in.longName;
        l->mode = in.mode;
        l->color = in.color;
        l->textColor = in.textColor;
        l->externalCode = in.externalCode;
        l->sector = in.sector;
        l->depotStopId = in.depotStopId;
        l->longDistance = in.longDistance;
        l->hasTicketing = in.hasTicketing;
        l->hasAvls = in.hasAvls;
        return true;
    });
}

/// A new line as the server made it joins the loaded map.
Confirm confirming_new_line() {
    return confirming_map([](NetworkMapDto& map, const Message& m) {
        const auto* saved = m.get_if<MapSaved>();
        if (!saved || !saved->line || saved->line->id.is_nil() || by_id(map.lines, saved->line->id)) return false;
        map.lines.push_back(*saved->line);
        return true;
    });
}

/// The network's travel-time rules: their saves and recomputations wait for each other.
std::string travel_rules_record(const Uuid& network) { return "travel-time-rules:" + network.to_string(); }

/// The rules as saved: the loaded rules at once; a rules load started before is late.
Confirm confirming_rules(const TravelTimeRulesDto& rules) {
    return Confirm::patch({Message::channel_of<TravelTimeRulesLoaded>()}, [rules](App& app, const Message&) {
        if (!app.read(app.travel_time_rules)) return false;
        app.put(app.travel_time_rules, rules);
        return true;
    });
}

/// A road tracing of every route of `line`: the line, its routes and their links wait for it.
Task trace_line(App& app, const MapLineDto& line, const Confirms& op, bool overwrite, std::string gauge) {
    std::vector<Uuid> ids;
    std::vector<const MapRouteDto*> routes;
    for (const MapRouteDto& r : line.routes) {
        ids.push_back(r.id);
        routes.push_back(&r);
    }
    Within w = tracing_within(app, routes).on_record(line_record(line.id));
    return app.start_write(task_trace_line_routes(app.api, std::move(ids), overwrite, std::move(gauge)), op, confirming_traced(),
                           std::move(w));
}

/// Whether a panel of the right column comes before the health report, as the screen lays it out.
bool health_covered(const App& app) {
    const bool revisions = app.read(app.adoption_preview) || app.read(app.offer_diff) || app.read(app.offer_compare) ||
                           app.read(app.network_history);
    return app.map_tool == MapTool::DrawRoute || app.line_form || app.stop_form || loaded_link(app, app.selected_link) ||
           (app.network_panel_tab == NetworkPanelTab::Scenarios && revisions) || loaded_line(app, app.selected_line);
}

bool rules_loaded(App& app) {
    if (app.read(app.travel_time_rules) && !app.map_screen->rules_unavailable) return true;
    app.push_toast(ToastKind::Warning,
                   "Les règles de temps de parcours n'ont pas pu être chargées : rechargez l'écran avant de les enregistrer.");
    return false;
}

}  // namespace

Task update_map(App& app, Message m) {
    // Any camera change but a size report keeps the view as the user left it.
    if (const auto* pan = m.get_if<MapPanned>(); !pan || pan->dx != 0 || pan->dy != 0) {
        if (m.get_if<MapPanned>() || m.get_if<MapViewChanged>() || m.get_if<MapZoomed>() || m.get_if<MapFitNetwork>() ||
            m.get_if<FocusLine>() || m.get_if<SelectLine>() || m.get_if<GeocodeResultChosen>())
            app.map_screen->frame_on_size = false;
    }
    return m.visit<MapMessage>(
        Arms{
            [&](NetworkLoaded& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                NetworkMapDto& map = *x.result;
                const bool fresh = !app.network_map || app.network_map->networkId != map.networkId;
                if (app.selected_line &&
                    std::none_of(map.lines.begin(), map.lines.end(),
                                 [&](const MapLineDto& l) { return l.id == *app.selected_line; }))
                    enter_line(app, std::nullopt);
                app.map_scene = vm::build_map_scene(map);
                app.network_map = std::move(map);
                // What was shown of another network is owned by it and reads as empty already; a
                // result of this network that came before its map stays.
                if (fresh) {
                    frame_network(app);
                    app.map_screen->frame_on_size = true;
                }
                refresh_map_forms(app, !fresh);
                return request_visible_tiles(app);
            },
            [&](MapPanned& x) {
                const ui::Size before = app.map_camera.canvas_size;
                vm::pan_camera(app.map_camera, x.dx, x.dy, ui::Size{x.width, x.height});
                if (app.map_screen->frame_on_size && before != app.map_camera.canvas_size) {
                    app.map_screen->frame_on_size = false;
                    frame_network(app);
                }
                return request_visible_tiles(app);
            },
            [&](MapViewChanged& x) {
                app.map_camera = MapCamera{x.x, x.y, x.zoom, ui::Size{x.width, x.height}};
                return request_visible_tiles(app);
            },
            [&](MapZoomed& x) {
                app.map_camera.zoom = std::clamp(app.map_camera.zoom + double(x.delta), vm::kMinZoom, vm::kMaxZoom);
                return request_visible_tiles(app);
            },
            [&](MapFitNetwork&) {
                frame_network(app);
                return request_visible_tiles(app);
            },
            [&](FocusLine& x) {
                // The line already chosen keeps its route, its forms and its reports: only the view moves.
                if (app.selected_line.get() != x.id) {
                    enter_line(app, x.id);
                    clear_for_line(app);
                }
                frame_line(app, x.id);
                return request_visible_tiles(app);
            },
            [&](SelectLine& x) {
                // The line already chosen, chosen again, keeps all it holds.
                if (!x.id || app.selected_line.get() != x.id) {
                    enter_line(app, x.id);
                    app.drop(app.route_risks);
                    app.drop(app.routing_issues);
                    if (!x.id) return Task::none();
                    clear_for_line(app);
                }
                if (app.map_camera.zoom < 8.5 || !vm::map_item_in_view(app.map_scene, app.map_camera, *x.id)) {
                    frame_line(app, *x.id);
                    return request_visible_tiles(app);
                }
                return Task::none();
            },
            [&](SelectBasemap& x) {
                app.basemap = x.basemap;
                app.settings.basemapId = std::string(vm::basemap_id(x.basemap));
                app.save_settings();
                return request_visible_tiles(app);
            },
            [&](SetMapTool& x) {
                // Another itinerary from now on: a late answer for the one before leaves it alone.
                if ((x.tool == MapTool::DrawRoute) != (app.map_tool == MapTool::DrawRoute)) app.open_form(kRouteDraftForm);
                app.map_tool = x.tool;
                // Leaving the itinerary tool forgets the route it was editing.
                if (x.tool != MapTool::DrawRoute) {
                    app.route_draft_stops.clear();
                    app.drop(app.route_draft_source);
                }
                if (x.tool != MapTool::RetouchPath) app.drop(app.retouch_preview);
                return Task::none();
            },
            [&](ToggleAllStopNames& x) {
                app.show_all_stop_names = x.value;
                app.settings.showAllStopNames = x.value;
                app.save_settings();
                return Task::none();
            },
            [&](SetMapArrows& x) {
                app.map_arrows = x.value;
                return Task::none();
            },
            [&](SelectStop& x) {
                select_stop(app, x.id);
                return Task::none();
            },
            [&](SelectLink& x) {
                select_link(app, x.id);
                return Task::none();
            },
            [&](TileLoaded& x) {
                app.tile_cache.pending.erase(x.key);
                if (x.result) {
                    ui::Pixels& px = *x.result;
                    ui::ImageHandle img = ui::ImageHandle::from_rgba(px.width, px.height, std::move(px.rgba));
                    if (!img.empty()) app.tile_cache.tiles[x.key] = std::move(img);
                }
                return Task::none();
            },
            [&](GeocodeQueryChanged& x) {
                app.geocode_query = std::move(x.text);
                return Task::none();
            },
            [&](GeocodeResultChosen& x) {
                const MapPoint c = vm::lonlat_to_map(x.value.lon, x.value.lat);
                app.map_camera.center_x = c.x;
                app.map_camera.center_y = c.y;
                app.map_camera.zoom = 15.2;
                app.geocode_choice = std::move(x.value);
                return request_visible_tiles(app);
            },
            [&](Geocode&) {
                if (!app.api || trim_unicode_whitespace(app.geocode_query).empty()) return Task::none();
                const LonLat centre = vm::map_to_lonlat(app.map_camera.center_x, app.map_camera.center_y);
                return task_geocode(app.api, app.geocode_query, centre.lat, centre.lon);
            },
            [&](GeocodeLoaded& x) {
                store(app, x.result, app.geocode_results, OnError::Report);
                return Task::none();
            },
            [&](LoadNetworkHealth&) {
                if (!app.api || !app.selected_network) return Task::none();
                // An untouched stop form or link editor gives the report its place now; what opens
                // before it answers stays open. The line chosen stays with its reports and rename,
                // as do a form with edits and a route being drawn: the report shows once they close.
                if (!app.stop_form_edited.any()) close_stop_form(app);
                if (!app.link_form_edited.any()) close_link_form(app);
                return task_network_health(app.api, *app.selected_network, app.selected_date);
            },
            [&](NetworkHealthLoaded& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                // A report on a network left meanwhile is dropped.
                if (!x.result->networkId.is_nil() && x.result->networkId != app.selected_network.get()) return Task::none();
                const std::int32_t score = x.result->score;
                app.put(app.network_health, std::move(*x.result));
                if (health_covered(app))
                    app.push_toast(ToastKind::Info, "Santé du réseau : " + std::to_string(score) +
                                                        "/100 — fermez le panneau de droite pour voir le détail.");
                return Task::none();
            },
            [&](RouteDraftStopClicked& x) {
                // Clicking the last stop again takes it back.
                if (!app.route_draft_stops.empty() && app.route_draft_stops.back() == x.id) app.route_draft_stops.pop_back();
                else app.route_draft_stops.push_back(x.id);
                return Task::none();
            },
            [&](RemoveRouteDraftStop& x) {
                if (x.index < app.route_draft_stops.size())
                    app.route_draft_stops.erase(app.route_draft_stops.begin() + static_cast<std::ptrdiff_t>(x.index));
                return Task::none();
            },
            [&](ClearRouteDraft&) {
                // Another drawing: the answer of a save of the one emptied leaves it alone.
                app.open_form(kRouteDraftForm);
                app.drop(app.route_draft_source);
                app.route_draft_stops.clear();
                app.route_draft_name.clear();
                return Task::none();
            },
            [&](RouteDraftNameChanged& x) {
                app.route_draft_name = std::move(x.text);
                return Task::none();
            },
            [&](RouteDraftDirectionChanged& x) {
                app.route_draft_direction = x.direction;
                return Task::none();
            },
            [&](DraftNameChanged& x) {
                app.draft_name = std::move(x.text);
                return Task::none();
            },
            [&](CreateDraft& x) {
                // A second press keeps the name for after the first answer.
                if (!app.api || !app.selected_network || app.writing(x.op())) return Task::none();
                const std::string name(trim_unicode_whitespace(app.draft_name));
                if (name.empty()) {
                    app.push_toast(ToastKind::Warning, "Donnez un nom au brouillon.");
                    return Task::none();
                }
                // The name stays typed until the server took it.
                return app.start_write(task_create_draft(app.api, *app.selected_network, name), x.op(),
                                       creating(app, kNewDraftForm));
            },
            [&](NetworkChanged&) {
                empty_created_form(app, m);
                // The toast and the network list's reload came with its outcome.
                return Task::none();
            },
            [&](TravelTimeRulesLoaded& x) {
                if (!x.result) {
                    // Shown as unavailable: the defaults never go over the server's rules.
                    app.drop(app.travel_time_rules);
                    app.map_screen->rules_unavailable = true;
                    return Task::none();
                }
                fill_travel_time_texts(app, *x.result);
                app.map_screen->rules_unavailable = false;
                app.put(app.travel_time_rules, std::move(*x.result));
                return Task::none();
            },
            [&](LinesLoaded& x) {
                store(app, x.result, app.lines, OnError::Drop);
                if (!app.graph_line && !app.lines.empty()) {
                    app.enter(Scope::GraphLine, app.lines.front().id);
                    if (app.screen == Screen::Graph && app.api && app.selected_network)
                        return app.within(task_load_line_graph(app.api, *app.selected_network, *app.graph_line,
                                                               app.selected_date),
                                          Within{}.in(Scope::Network | Scope::Day | Scope::GraphLine));
                }
                return Task::none();
            },
            // Stops.
            [&](MapClicked& x) {
                const MapTool tool = app.map_tool;
                if (tool != MapTool::AddStop && tool != MapTool::AddDepot) return Task::none();
                // While a creation is in flight the tool stays for another click.
                if (!app.api || !app.selected_network || app.writing(x.op())) return Task::none();
                const std::size_t n = next_stop_number(app);
                const bool depot = tool == MapTool::AddDepot;
                StopInput in = depot ? new_stop("DEP-" + padded(n, 2), "Dépôt " + std::to_string(n), 2, x.lon, x.lat)
                                     : new_stop("ARR-" + padded(n, 3), "Nouvel arrêt " + std::to_string(n), 0, x.lon, x.lat);
                app.map_tool = MapTool::Select;
                return app.start_write(task_create_stop(app.api, *app.selected_network, std::move(in)), x.op());
            },
            [&](CreateStopAtGeocode& x) {
                // The address stays chosen while another creation is in flight.
                if (app.writing(x.op())) return Task::none();
                std::optional<GeocodeResultDto> choice = std::move(app.geocode_choice);
                app.geocode_choice.reset();
                if (!choice || !app.api || !app.selected_network) return Task::none();
                const std::string_view label = choice->label;
                std::string name(trim_unicode_whitespace(label.substr(0, label.find(','))));
                StopInput in = new_stop("ARR-" + padded(next_stop_number(app), 3), std::move(name), 0, choice->lon, choice->lat);
                return app.start_write(task_create_stop_at_address(app.api, *app.selected_network, std::move(in)), x.op());
            },
            [&](MoveStop& x) {
                if (!app.api) return Task::none();
                const MapStopDto* s = loaded_stop(app, x.stop_id);
                if (!s) return Task::none();
                // A drag of a stop whose last move or form save is still on its way is not taken:
                // the stop goes back (its body could only be the stop as loaded before that write).
                // Another stop's writes leave it free.
                if (app.writing(x.op()) || app.writing(SaveStop{x.stop_id}.op())) {
                    app.push_toast(ToastKind::Warning, "L'arrêt « " + s->name +
                                                           " » est en cours d'enregistrement : déplacez-le de nouveau après la réponse du serveur.");
                    return Task::none();
                }
                // The stop as loaded, only its place changed: a move keeps all the rest.
                StopInput in = loaded_stop_input(*s);
                in.lon = x.x;
                in.lat = x.y;
                // Its open form sends the new place from now on, not the one loaded before the drag;
                // a refusal puts the loaded place back.
                if (app.stop_form && app.stop_form->id == x.stop_id) {
                    app.stop_form->lon = x.x;
                    app.stop_form->lat = x.y;
                }
                const Uuid id = x.stop_id;
                app.map_screen->moving[id] = {x.x, x.y};
                Confirm confirm = confirming_place(id, x.x, x.y, [id](App& a) {
                    a.map_screen->moving.erase(id);
                    const MapStopDto* loaded = loaded_stop(a, id);
                    if (!loaded || !a.stop_form || a.stop_form->id != id) return;
                    a.stop_form->lon = loaded->lon.value_or(0);
                    a.stop_form->lat = loaded->lat.value_or(0);
                });
                // The stop's form saved meanwhile waits for the drag, then sends the new place.
                return app.start_write(task_move_stop(app.api, x.stop_id, std::move(in)), x.op(), std::move(confirm),
                                       Within{}.on_record(stop_record(id)));
            },
            [&](StopFieldChanged& x) {
                if (app.stop_form)
                    if (std::string* f = stop_field(*app.stop_form, x.key)) {
                        *f = std::move(x.text);
                        app.stop_form_edited.mark(x.key);
                    }
                return Task::none();
            },
            [&](StopKindChosen& x) {
                if (!app.stop_form) return Task::none();
                app.stop_form->kind = code_of(x.value);
                app.stop_form_edited.mark("kind");
                return Task::none();
            },
            [&](SetStopDirectionTag& x) {
                if (!app.stop_form) return Task::none();
                app.stop_form->direction_tag = unsigned_code(x.value);
                app.stop_form_edited.mark("direction_tag");
                return Task::none();
            },
            [&](ToggleStopReliefPoint& x) {
                if (!app.stop_form) return Task::none();
                app.stop_form->relief_point = x.value;
                app.stop_form_edited.mark("relief_point");
                return Task::none();
            },
            [&](ToggleStopFlag& x) {
                if (!app.stop_form) return Task::none();
                if (x.key == "pmr") app.stop_form->pmr = x.value;
                else if (x.key == "amenities") app.stop_form->amenities = x.value;
                else if (x.key == "regulation") app.stop_form->regulation = x.value;
                else return Task::none();
                app.stop_form_edited.mark(x.key);
                return Task::none();
            },
            [&](SaveStop& x) {
                if (!app.api) return Task::none();
                // Asked again once its drag landed, after its form was left: the form open is not this save's.
                if (!x.id.is_nil() && (!app.stop_form || x.id != app.stop_form->id)) {
                    const MapStopDto* s = loaded_stop(app, x.id);
                    tell_left(app, named("Arrêt", s ? s->name : std::string()));
                    return Task::none();
                }
                if (!app.stop_form) return Task::none();
                FormReader r;
                StopInput in = stop_input(app, *app.stop_form, r);
                if (r.refuse(app, "Valeur illisible, arrêt non enregistré")) return Task::none();
                // The edits stay marked until the server took them: a refusal, then a reload, keeps them.
                const Uuid id = app.stop_form->id;
                Within w = map_save_within(app, MapSave::Stop, named("Arrêt", in.name)).on_record(stop_record(id));
                Confirm confirm = confirming_stop(id, in);
                // One save at a time per stop: the key is the open form's stop.
                return app.start_write(task_save_stop(app.api, id, std::move(in)), SaveStop{id}.op(), std::move(confirm),
                                       std::move(w));
            },
            [&](DeleteStop& x) {
                if (!app.api) return Task::none();
                close_stop_form(app);
                return app.start_write(task_delete_stop(app.api, x.id), x.op());
            },
            [&](LoadStopUsage& x) {
                if (!app.api) return Task::none();
                return task_stop_usage(app.api, x.id);
            },
            [&](StopUsageLoaded& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                app.put(app.stop_usage, std::move(*x.result));
                return Task::none();
            },
            [&](FocusStop& x) {
                select_stop(app, x.id);
                const auto it = app.map_scene.point_index.find(x.id);
                if (it == app.map_scene.point_index.end()) return Task::none();
                app.map_camera.center_x = app.map_scene.points[it->second].x;
                app.map_camera.center_y = app.map_scene.points[it->second].y;
                app.map_camera.zoom = std::max(app.map_camera.zoom, 15.0);
                app.map_screen->frame_on_size = false;
                return request_visible_tiles(app);
            },
            [&](LoadStopMerges&) {
                if (!app.api || !app.selected_network) return Task::none();
                return app.within(task_stop_merges(app.api, *app.selected_network), Within{}.in(Scope::Network));
            },
            [&](StopMergesLoaded& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                app.put(app.stop_merge_proposals, std::move(*x.result));
                if (app.edit(app.stop_merge_proposals).empty())
                    app.push_toast(ToastKind::Info, "Aucun doublon détecté à moins de 35 m.");
                return Task::none();
            },
            [&](MergeStops& x) {
                if (!app.api || !app.selected_network) return Task::none();
                std::vector<StopMergeGroupDto> proposals = std::move(app.edit(app.stop_merge_proposals));
                app.drop(app.stop_merge_proposals);
                std::vector<StopMergeGroupInput> groups;
                // What the merge made of its stops and routes only the server knows: their next
                // writes wait for the map read after it.
                Within w = Within{}.in(Scope::Network);
                for (const StopMergeGroupDto& g : proposals) {
                    StopMergeGroupInput in{g.keep.id, {}};
                    w = w.on_record(stop_record(g.keep.id));
                    for (const StopMergeMemberDto& a : g.absorb) {
                        in.absorbIds.push_back(a.id);
                        w = w.on_record(stop_record(a.id));
                    }
                    groups.push_back(std::move(in));
                }
                if (groups.empty()) return Task::none();
                return app.start_write(task_merge_stops(app.api, *app.selected_network, std::move(groups)), x.op(),
                                       Confirm::after_read({Message::channel_of<NetworkLoaded>()}), std::move(w));
            },
            [&](StopSearchChanged& x) {
                app.stop_search = std::move(x.text);
                return Task::none();
            },
            [&](SelectStopFilter& x) {
                app.stop_filter = std::move(x.text);
                return Task::none();
            },
            [&](SelectNetworkPanelTab& x) {
                app.network_panel_tab = x.tab;
                return Task::none();
            },

            // Links.
            [&](LinkTravelTimeChanged& x) {
                app.link_travel_time_text = std::move(x.text);
                app.link_form_edited.mark("travel_time");
                return Task::none();
            },
            [&](SaveLinkTravelTime& x) {
                const MapLinkDto* link = app.api ? pressed_link(app, x.id, true) : nullptr;
                if (!link) return Task::none();
                FormReader r;
                std::optional<double> seconds;
                r.number("travel_time", "Temps imposé (secondes)", app.link_travel_time_text, seconds);
                if (r.refuse(app, "Valeur illisible, temps non enregistré")) return Task::none();
                return app.start_write(task_set_link_time(app.api, link->id, seconds), x.op(),
                                       confirming_link_time(link->id, seconds), link_form_within(app, *link, {"travel_time"}));
            },
            [&](ResetLinkTravelTime& x) {
                const MapLinkDto* link = app.api && !app.writing(x.op()) ? pressed_link(app, x.id, true) : nullptr;
                if (!link) return Task::none();
                app.link_travel_time_text.clear();
                return app.start_write(task_reset_link_time(app.api, link->id), x.op(), confirming_link_time(link->id, std::nullopt),
                                       link_form_within(app, *link, {}));
            },
            [&](LinkLengthChanged& x) {
                app.link_length_text = std::move(x.text);
                app.link_form_edited.mark("length");
                return Task::none();
            },
            [&](SaveLinkLength& x) {
                const MapLinkDto* link = app.api ? pressed_link(app, x.id, true) : nullptr;
                if (!link) return Task::none();
                FormReader r;
                std::optional<double> length;
                r.number("length", "Longueur commerciale (m)", app.link_length_text, length);
                if (r.refuse(app, "Valeur illisible, longueur non enregistrée")) return Task::none();
                if (length && *length <= 0) length.reset();
                // The geometry as accepted last: a tracing or a reverse copy still out is waited for.
                LinkGeometryInput in{link->geometry, length, link->vias};
                Confirm confirm = confirming_geometry(link->id, in);
                return app.start_write(task_save_commercial_length(app.api, link->id, std::move(in)), x.op(), std::move(confirm),
                                       link_form_within(app, *link, {"length"}));
            },
            [&](LinkTrackFieldChanged& x) {
                if (x.key == "tracks") app.link_tracks_text = std::move(x.text);
                else if (x.key == "headway") app.link_headway_text = std::move(x.text);
                else return Task::none();
                app.link_form_edited.mark(x.key);
                return Task::none();
            },
            [&](SaveLinkTracks& x) {
                const MapLinkDto* link = app.api ? pressed_link(app, x.id, true) : nullptr;
                if (!link) return Task::none();
                FormReader r;
                LinkTracksInput in;
                r.whole("tracks", "Voies", app.link_tracks_text, in.tracks);
                r.whole("headway", "Espacement min (s)", app.link_headway_text, in.headwaySeconds);
                if (r.refuse(app, "Valeur illisible, voies non enregistrées")) return Task::none();
                Confirm confirm = confirming_link(link->id, [in](MapLinkDto& l) {
                    l.tracks = in.tracks;
                    l.headwaySeconds = in.headwaySeconds;
                });
                return app.start_write(task_save_link_tracks(app.api, link->id, std::move(in)), x.op(), std::move(confirm),
                                       link_form_within(app, *link, {"tracks", "headway"}));
            },
            [&](RouteLinkByRoad& x) {
                const MapLinkDto* link = app.api && !app.writing(x.op()) ? pressed_link(app, x.id, false) : nullptr;
                if (!link) return Task::none();
                Task t = app.start_write(task_retrace_link(app.api, link->id), x.op(), confirming_traced(),
                                         link_within(app, *link).form(kLineReports));
                if (!t.is_none()) app.push_toast(ToastKind::Info, "Recalcul du tracé routier du tronçon…");
                return t;
            },
            [&](AddStreetRetouchPoint& x) {
                if (!app.api || !app.selected_link) return Task::none();
                // A point clicked while a preview is on its way is not taken: the preview shows every point.
                if (app.writing(x.op())) {
                    app.push_toast(ToastKind::Warning, "Aperçu du détour en cours : cliquez de nouveau ce point une fois l'aperçu affiché.");
                    return Task::none();
                }
                app.edit(app.retouch_points).push_back(LonLat{x.lon, x.lat});
                // The preview is of this link: once another is chosen, it shows nowhere.
                return app.start_write(
                    task_preview_link_detour(app.api, *app.selected_link, app.vehicle_gauge, flat(app.edit(app.retouch_points))),
                    x.op(), Within{}.in(Scope::Network | Scope::MapLine).form(kLinkForm));
            },
            [&](LinkRouteByRoadDone& x) {
                if (!x.result) return Task::none();
                const RoutingReportDto& report = *x.result;
                if (report.risks) app.put(app.route_risks, *report.risks);
                // A preview of a link left meanwhile is dropped.
                const MapLinkDto* routed = nullptr;
                for (const MapLinkDto& l : report.links)
                    if (app.selected_link && l.id == *app.selected_link) routed = &l;
                if (!routed) return Task::none();
                std::vector<MapPoint> points;
                for (std::size_t i = 0; i + 1 < routed->geometry.size(); i += 2)
                    points.push_back(vm::lonlat_to_map(routed->geometry[i], routed->geometry[i + 1]));
                app.put(app.retouch_preview, std::move(points));
                if (const MapLinkDto* current = loaded_link(app, app.selected_link)) {
                    const double diff = routed->length - current->length;
                    app.retouch_deviation =
                        std::string("Déviation : ") + (diff >= 0 ? "+" : "\u2212") + map_fixed(std::abs(diff), 0) + " m";
                }
                return Task::none();
            },
            [&](ApplyStreetRetouch& x) {
                // The passing points are the editor's: they go only while it shows their link.
                const MapLinkDto* link = app.api && !app.writing(x.op()) ? pressed_link(app, x.id, true) : nullptr;
                if (!link) return Task::none();
                app.drop(app.retouch_preview);
                app.retouch_deviation.clear();
                return app.start_write(
                    task_apply_link_detour(app.api, link->id, app.vehicle_gauge, flat(app.edit(app.retouch_points))), x.op(),
                    confirming_traced(), link_within(app, *link).form(kLineReports));
            },
            [&](TraceLinkByRoad& x) {
                const MapLinkDto* link = app.api && !app.writing(x.op()) ? pressed_link(app, x.id, false) : nullptr;
                if (!link) return Task::none();
                if (link->id == app.selected_link) {
                    app.drop(app.retouch_points);
                    app.drop(app.retouch_preview);
                    app.retouch_deviation.clear();
                }
                return app.start_write(task_trace_link(app.api, link->id, app.vehicle_gauge), x.op(), confirming_traced(),
                                       link_within(app, *link).form(kLineReports));
            },
            [&](CopyReverseGeometry& x) {
                const MapLinkDto* link = app.api ? pressed_link(app, x.id, false) : nullptr;
                if (!link) return Task::none();
                for (const MapLinkDto& other : app.network_map->links) {
                    if (other.from != link->to || other.to != link->from || other.geometry.size() < 4) continue;
                    std::vector<double> reversed;
                    for (std::size_t i = other.geometry.size() / 2; i-- > 0;) {
                        reversed.push_back(other.geometry[2 * i]);
                        reversed.push_back(other.geometry[2 * i + 1]);
                    }
                    LinkGeometryInput in{std::move(reversed), link->manualLength, std::nullopt};
                    Confirm confirm = confirming_geometry(link->id, in);
                    // The copy reads the other way's accepted geometry: its writes are waited for too.
                    return app.start_write(task_copy_reverse_geometry(app.api, link->id, std::move(in)), x.op(), std::move(confirm),
                                           link_within(app, *link).on_record(link_record(other.id)));
                }
                app.push_toast(ToastKind::Warning, "Aucun tracé en sens inverse trouvé.");
                return Task::none();
            },

            // Lines.
            [&](NewLine&) {
                close_stop_form(app);
                close_link_form(app);
                LineForm f;
                f.mode = "Bus";
                f.color = "#12D696";
                app.line_form = std::move(f);
                app.open_form(kLineForm);
                return Task::none();
            },
            [&](EditLine&) {
                if (const MapLineDto* l = loaded_line(app, app.selected_line)) {
                    app.line_form = line_form_of(*l);
                    app.open_form(kLineForm);
                }
                return Task::none();
            },
            [&](CloseLineForm&) {
                close_line_form(app);
                return Task::none();
            },
            [&](LineFieldChanged& x) {
                if (app.line_form)
                    if (std::string* f = line_field(*app.line_form, x.key)) {
                        *f = std::move(x.text);
                        app.line_form->edited.mark(x.key);
                    }
                return Task::none();
            },
            [&](LineModeChosen& x) {
                if (!app.line_form) return Task::none();
                app.line_form->mode = std::move(x.text);
                app.line_form->edited.mark("mode");
                return Task::none();
            },
            [&](ToggleLineFlag& x) {
                if (!app.line_form) return Task::none();
                if (x.key == "avls") app.line_form->avls = x.value;
                else if (x.key == "ticketing") app.line_form->ticketing = x.value;
                else if (x.key == "long_distance") app.line_form->long_distance = x.value;
                else return Task::none();
                app.line_form->edited.mark(x.key);
                return Task::none();
            },
            [&](SelectLineDepot& x) {
                if (!app.line_form) return Task::none();
                app.line_form->depot = x.id;
                app.line_form->edited.mark("depot");
                return Task::none();
            },
            [&](SaveLine& x) {
                if (!app.api || !app.selected_network) return Task::none();
                // Asked again once its line was free, after its form was left: the form open is not this save's.
                if (x.id && (!app.line_form || app.line_form->id != x.id)) {
                    const MapLineDto* l = loaded_line(app, x.id);
                    tell_left(app, named("Ligne", l ? l->code : std::string()));
                    return Task::none();
                }
                if (!app.line_form) return Task::none();
                LineInput in = line_input(*app.line_form);
                std::string record = app.line_form->id || !trim_unicode_whitespace(in.code).empty() ? named("Ligne", in.code)
                                                                                                   : std::string("Nouvelle ligne");
                const std::optional<Uuid> id = app.line_form->id;
                Within w = map_save_within(app, MapSave::Line, std::move(record));
                // A new line: the network's lines wait for it, and the map takes the line the server made.
                if (!id)
                    return app.start_write(task_save_line(app.api, *app.selected_network, id, std::move(in)), x.op(),
                                           confirming_new_line(), w.on_record(line_record(Uuid{})));
                Confirm confirm = confirming_line(*id, in);
                return app.start_write(task_save_line(app.api, *app.selected_network, id, std::move(in)), x.op(),
                                       std::move(confirm), w.on_record(line_record(*id)));
            },
            [&](DeleteLine& x) {
                if (!app.api) return Task::none();
                const Uuid id = x.id;
                enter_line(app, std::nullopt);
                close_line_form(app);
                return app.start_write(task_delete_line(app.api, id), x.op());
            },

            // Routes.
            [&](SelectRoute& x) {
                app.enter(Scope::MapRoute, x.id);
                app.map_screen->rename_edited = EditedFields{};
                if (const auto [line, route] = loaded_route(app, x.id); route) {
                    app.route_rename = route->name;
                    app.route_rename_direction = route->direction;
                }
                return Task::none();
            },
            [&](SelectVehicleGauge& x) {
                app.vehicle_gauge = std::move(x.text);
                return Task::none();
            },
            [&](SetIncludeLowBridges& x) {
                app.include_low_bridges = x.value;
                return Task::none();
            },
            [&](CreateRoute& x) {
                if (!app.api || !app.selected_line) {
                    app.push_toast(ToastKind::Warning, "Sélectionnez d'abord une ligne dans la liste de gauche.");
                    return Task::none();
                }
                if (app.route_draft_stops.size() < 2) {
                    app.push_toast(ToastKind::Warning, "Cliquez au moins 2 arrêts sur la carte.");
                    return Task::none();
                }
                RouteInput in;
                in.name = trim_unicode_whitespace(app.route_draft_name).empty() ? std::string("Nouvel itinéraire")
                                                                                 : app.route_draft_name;
                in.direction = app.route_draft_direction;
                in.stopIds = app.route_draft_stops;
                // The drawing is emptied once the server took it (`MapSaved`).
                if (const std::optional<Uuid> source = app.read(app.route_draft_source)) {
                    if (const auto [line, route] = loaded_route(app, source); route)
                        in.code = map_trimmed_or_none(route->code);
                    // A redraw is a write of its route: a rename or a tracing of it waits for it.
                    Confirm confirm = confirming_route(*source, in);
                    return app.start_write(task_update_route(app.api, *source, std::move(in), false), Confirms::of(x.op().text()),
                                           std::move(confirm), map_save_within(app, MapSave::Route).on_record(route_record(*source)));
                }
                return app.start_write(task_create_route(app.api, *app.selected_line, std::move(in)), x.op(),
                                       map_save_within(app, MapSave::Route));
            },
            [&](RouteRenameChanged& x) {
                app.route_rename = std::move(x.text);
                app.map_screen->rename_edited.mark("name");
                return Task::none();
            },
            [&](RouteRenameDirectionChanged& x) {
                app.route_rename_direction = x.direction;
                app.map_screen->rename_edited.mark("direction");
                return Task::none();
            },
            [&](RenameRoute& x) {
                if (!app.api) return Task::none();
                const auto [line, route] = loaded_route(app, app.selected_route);
                // Asked again once a redraw of its route landed, after another route was chosen.
                if (x.id && (!route || *x.id != route->id)) {
                    const auto [l, r] = loaded_route(app, x.id);
                    tell_left(app, named("Itinéraire", r ? r->name : std::string()));
                    return Task::none();
                }
                if (!route) return Task::none();
                std::string name(trim_unicode_whitespace(app.route_rename));
                if (name.empty()) {
                    app.push_toast(ToastKind::Warning, "Le nom de l'itinéraire ne peut pas être vide.");
                    return Task::none();
                }
                // The stops, and what the user did not retype, as accepted last: a redraw still out is waited for.
                RouteInput in{map_trimmed_or_none(route->code), std::move(name), app.route_rename_direction, 0, route->stopIds};
                Confirm confirm = confirming_route(route->id, in);
                const Uuid id = route->id;
                return app.start_write(task_update_route(app.api, id, std::move(in), true), x.op(), std::move(confirm),
                                       map_save_within(app, MapSave::RouteRename, named("Itinéraire", route->name))
                                           .on_record(route_record(id)));
            },
            [&](EditRouteStops& x) {
                const auto [line, route] = loaded_route(app, x.id);
                if (!route) return Task::none();
                enter_line(app, line->id);
                app.enter(Scope::MapRoute, route->id);
                app.open_form(kRouteDraftForm);
                app.put(app.route_draft_source, route->id);
                app.route_draft_name = route->name;
                app.route_draft_direction = route->direction;
                app.route_draft_stops = route->stopIds;
                app.map_tool = MapTool::DrawRoute;
                return Task::none();
            },
            [&](StartRouteVariant&) {
                const MapLineDto* line = loaded_line(app, app.selected_line);
                if (!line) return Task::none();
                for (const MapRouteDto& r : line->routes) {
                    if (!app.selected_route || r.id != *app.selected_route) continue;
                    app.open_form(kRouteDraftForm);
                    app.map_tool = MapTool::DrawRoute;
                    app.drop(app.route_draft_source);
                    app.route_draft_direction = r.direction;
                    app.route_draft_name = r.name + " (variante)";
                    app.route_draft_stops = r.stopIds;
                }
                return Task::none();
            },
            [&](DeleteRoute& x) {
                if (!app.api) return Task::none();
                app.enter(Scope::MapRoute, std::nullopt);
                return app.start_write(task_delete_route(app.api, x.id), x.op());
            },
            [&](AnalyzeRoute&) {
                const MapLineDto* line = loaded_line(app, app.selected_line);
                if (!app.api || !line) return Task::none();
                std::optional<Uuid> route = app.selected_route;
                if (!route && !line->routes.empty()) route = line->routes.front().id;
                if (!route) return Task::none();
                // The analysis is listed for the line and route it was asked on only.
                return app.within(task_route_analysis(app.api, *route, app.vehicle_gauge, app.include_low_bridges),
                                  Within{}.in(Scope::Network | Scope::MapLine | Scope::MapRoute));
            },
            [&](RouteAnalysisLoaded& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                app.push_toast(ToastKind::Info, x.result->summary);
                app.put(app.route_risks, std::move(x.result->risks));
                return Task::none();
            },
            [&](RouteByRoad& x) {
                const MapLineDto* line = loaded_line(app, x.id ? x.id : app.selected_line.get());
                if (!app.api || !line || line->routes.empty() || app.writing(x.op())) return Task::none();
                Task t = trace_line(app, *line, x.op(), true, std::string());
                if (!t.is_none()) app.push_toast(ToastKind::Info, "Calcul du tracé routier en cours…");
                return t;
            },
            [&](TraceRouteByRoad& x) {
                const auto [line, route] = loaded_route(app, x.id ? x.id : app.selected_route.get());
                if (!app.api || !route || app.writing(x.op())) return Task::none();
                Task t = app.start_write(task_trace_route(app.api, route->id, x.value, app.vehicle_gauge), x.op(),
                                         confirming_traced(), tracing_within(app, {route}));
                if (!t.is_none()) app.push_toast(ToastKind::Info, "Tracé routier de l'itinéraire en cours…");
                return t;
            },
            [&](TraceLineRoutesByRoad& x) {
                const MapLineDto* line = loaded_line(app, x.id ? x.id : app.selected_line.get());
                if (!app.api || !line || line->routes.empty() || app.writing(x.op())) return Task::none();
                Task t = trace_line(app, *line, x.op(), x.value, app.vehicle_gauge);
                if (!t.is_none()) app.push_toast(ToastKind::Info, "Tracé routier de tous les itinéraires de la ligne…");
                return t;
            },
            [&](RouteByRoadDone& x) {
                // The report's toast and the reload came with its outcome; the issues and risks show
                // here, on the line (and route) it was traced for.
                if (!x.result) return Task::none();
                RoutingReportDto& report = *x.result;
                app.put(app.routing_issues, report.issues.value_or(std::vector<RoutingIssueDto>{}));
                if (report.risks) app.put(app.route_risks, std::move(*report.risks));
                return Task::none();
            },

            // Travel-time rules.
            [&](SelectTravelTimeMode& x) {
                app.edit(app.travel_time_form).mode = std::move(x.text);
                app.edit(app.travel_time_form).edited.mark("mode");
                return Task::none();
            },
            [&](TravelTimeRuleFieldChanged& x) {
                if (x.key == "percent") app.edit(app.travel_time_form).percent = std::move(x.text);
                else if (x.key == "avg_speed") app.edit(app.travel_time_form).avg_speed = std::move(x.text);
                else if (x.key == "max_speed") app.edit(app.travel_time_form).max_speed = std::move(x.text);
                else return Task::none();
                app.edit(app.travel_time_form).edited.mark(x.key);
                return Task::none();
            },
            [&](SetOverwriteImportedTimes& x) {
                app.edit(app.travel_time_form).overwrite_imported_times = x.value;
                return Task::none();
            },
            [&](SaveTravelTimeRules& x) {
                if (!app.api || !app.selected_network || !rules_loaded(app)) return Task::none();
                FormReader r;
                TravelTimeRulesDto rules = typed_rules(app, r);
                if (r.refuse(app, "Valeur illisible, règles non enregistrées")) return Task::none();
                Confirm confirm = confirming_rules(rules);
                const std::string record = travel_rules_record(*app.selected_network);
                return app.start_write(task_save_travel_time_rules(app.api, *app.selected_network, std::move(rules)), x.op(),
                                       std::move(confirm), map_save_within(app, MapSave::TravelTimeRules).on_record(record));
            },
            [&](RecomputeTravelTimes& x) {
                if (!app.api || !app.selected_network || !rules_loaded(app)) return Task::none();
                FormReader r;
                TravelTimeRulesDto rules = typed_rules(app, r);
                if (r.refuse(app, "Valeur illisible, règles non enregistrées")) return Task::none();
                Confirm confirm = confirming_rules(rules);
                const bool overwrite = app.edit(app.travel_time_form).overwrite_imported_times;
                const std::string record = travel_rules_record(*app.selected_network);
                return app.start_write(task_recompute_travel_times(app.api, *app.selected_network, std::move(rules), overwrite),
                                       x.op(), std::move(confirm), map_save_within(app, MapSave::TravelTimeRules).on_record(record));
            },
            [&](MapSaved& x) {
                // The toast and the reload came with its outcome; on a refusal what was typed stays
                // for another try.
                if (!x.result) return Task::none();
                switch (x.what) {
                    // The form closes unless something was typed in it since the save went.
                    case MapSave::Line:
                        if (app.line_form && x.record) {
                            app.line_form->id = x.record;
                            settle_sent(app.line_form->edited, m);
                            if (app.line_form->edited.any()) break;
                        }
                        app.line_form.reset();
                        break;
                    case MapSave::Route:
                        app.drop(app.route_draft_source);
                        app.route_draft_stops.clear();
                        app.route_draft_name.clear();
                        if (app.map_tool == MapTool::DrawRoute) app.map_tool = MapTool::Select;
                        break;
                    case MapSave::RouteRename: settle_sent(app.map_screen->rename_edited, m); break;
                    // What the save sent settles; what was typed since stays.
                    case MapSave::TravelTimeRules: settle_sent(app.edit(app.travel_time_form).edited, m); break;
                    case MapSave::Stop: settle_sent(app.stop_form_edited, m); break;
                    // A link's saves settle their own fields; the others stay as typed.
                    case MapSave::LinkTime:
                    case MapSave::LinkLength:
                    case MapSave::LinkTracks: settle_sent(app.link_form_edited, m); break;
                }
                return Task::none();
            },

            // Drafts, adoption, revisions.
            [&](LoadOfferDiff&) {
                if (!app.api || !app.selected_network) return Task::none();
                return app.within(task_offer_diff(app.api, *app.selected_network), Within{}.in(Scope::Network));
            },
            [&](OfferDiffLoaded& x) {
                store(app, x.result, app.edit(app.offer_diff), OnError::Report);
                return Task::none();
            },
            [&](LoadOfferCompare&) {
                if (!app.api || !app.selected_network) return Task::none();
                return app.within(task_offer_compare(app.api, *app.selected_network), Within{}.in(Scope::Network));
            },
            [&](OfferCompareLoaded& x) {
                store(app, x.result, app.edit(app.offer_compare), OnError::Report);
                return Task::none();
            },
            [&](ApplyDraft& x) {
                if (!app.api || !app.selected_network) return Task::none();
                return app.start_write(task_apply_draft(app.api, *app.selected_network, x.value), x.op(),
                                       Within{}.in(Scope::Network));
            },
            [&](AdoptionDateChanged& x) {
                app.adoption_date_text = std::move(x.text);
                return Task::none();
            },
            [&](PreviewAdoption&) {
                if (!app.api || !app.selected_network) return Task::none();
                const auto from = effective_adoption_date(app.adoption_date_text, app.selected_date);
                if (!from) {
                    app.push_toast(ToastKind::Warning, "Date d'entrée en service illisible : saisissez JJ/MM/AAAA.");
                    return Task::none();
                }
                return app.within(task_preview_adoption(app.api, *app.selected_network, *from), Within{}.in(Scope::Network));
            },
            [&](AdoptionPreviewLoaded& x) {
                store(app, x.result, app.edit(app.adoption_preview), OnError::Report);
                return Task::none();
            },
            [&](AdoptAtDate& x) {
                if (!app.api || !app.selected_network) return Task::none();
                const auto from = effective_adoption_date(app.adoption_date_text, app.selected_date);
                if (!from) {
                    app.push_toast(ToastKind::Warning, "Date d'entrée en service illisible : saisissez JJ/MM/AAAA.");
                    return Task::none();
                }
                return app.start_write(task_schedule_adoption(app.api, *app.selected_network, *from), x.op(),
                                       Within{}.in(Scope::Network));
            },
            [&](CancelAdoption& x) {
                if (!app.api || !app.selected_network) return Task::none();
                return app.start_write(task_cancel_adoption(app.api, *app.selected_network), x.op(), Within{}.in(Scope::Network));
            },
            [&](LoadNetworkHistory&) {
                if (!app.api || !app.selected_network) return Task::none();
                return app.within(task_network_history(app.api, *app.selected_network), Within{}.in(Scope::Network));
            },
            [&](NetworkHistoryLoaded& x) {
                store(app, x.result, app.edit(app.network_history), OnError::Report);
                return Task::none();
            },
            [&](UndoRevision& x) {
                if (!app.api) return Task::none();
                // What the network goes back to only the server knows: every record of the loaded
                // map waits for the map read after it.
                Within w = Within{}.in(Scope::Network);
                if (app.network_map) {
                    for (const MapStopDto& s : app.network_map->stops) w = w.on_record(stop_record(s.id));
                    for (const MapLinkDto& l : app.network_map->links) w = w.on_record(link_record(l.id));
                    for (const MapLineDto& l : app.network_map->lines) {
                        w = w.on_record(line_record(l.id));
                        for (const MapRouteDto& r : l.routes) w = w.on_record(route_record(r.id));
                    }
                }
                return app.start_write(task_undo_revision(app.api, x.id), x.op(),
                                       Confirm::after_read({Message::channel_of<NetworkLoaded>()}), std::move(w));
            },

            // Import and export.
            [&](ImportNetwork& x) {
                if (!app.api) return Task::none();
                return app.start_write(task_import_network(app.api), x.op());
            },
            [&](ExportGtfs&) {
                if (!app.api || !app.selected_network) return Task::none();
                return task_export_gtfs(app.api, *app.selected_network);
            },
            [&](ExportNetwork& x) {
                if (!app.api || !app.selected_network) return Task::none();
                if (x.text == "gtfs") return app.update(Message{ExportGtfs{}});
                std::string name = export_name(x.text);
                return task_export_network(app.api, *app.selected_network, std::move(x.text), std::move(name));
            },
            [&](ExportStopsCsv&) {
                if (!app.network_map) return Task::none();
                const std::string csv = stops_csv(*app.network_map);
                return app.update(Message{FileDownloaded{
                    DownloadedFile{"arrets-reseau.csv", std::vector<std::uint8_t>(csv.begin(), csv.end())}}});
            },
            no_arm,
        });
}

}  // namespace melvora::app
