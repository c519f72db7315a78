// Network map: what the arms share, and the answer of the map's form saves.
#include "app/update/map/common.hpp"

#include "app/update/map/lines.hpp"
#include "app/update/map/links.hpp"
#include "app/update/map/stops.hpp"
#include "app/state/map_state.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/record_writes.hpp"

#include <unordered_map>

namespace melvora::app::map_update {

// Looks up records in the loaded network map, opens and closes the map's forms, and carries an
// accepted write back into both. A save leaves with the context from `map_save_within`, which
// holds the edit marks it sent. On acceptance the patch made by `confirming_map` changes the map
// in place, then rebuilds the scene and refills the open forms, while `map_saved` settles those
// marks and closes or empties forms. The lookups return pointers into `app.network_map`, so they
// must not be kept once its lists change.
const MapStopDto* loaded_stop(const App& app, const Uuid& id) {
    if (!app.network_map) return nullptr;
    for (const MapStopDto& s : app.network_map->stops)
        if (s.id == id) return &s;
    return nullptr;
}

// Takes an optional so a selection can be passed as it stands: no id, no loaded map and an id the
// map lacks all give null.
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

// Both pointers are set or both are null, so testing the route alone is enough.
std::pair<const MapLineDto*, const MapRouteDto*> loaded_route(const App& app, const std::optional<Uuid>& id) {
    if (!id || !app.network_map) return {nullptr, nullptr};
    for (const MapLineDto& l : app.network_map->lines)
        for (const MapRouteDto& r : l.routes)
            if (r.id == *id) return {&l, &r};
    return {nullptr, nullptr};
}

// Choosing the same line again must change nothing: a new instance of the reports would shut out a
// tracing still on its way for that line.
void enter_line(App& app, const std::optional<Uuid>& id) {
    if (app.selected_line.get() == id) return;
    app.enter(Scope::MapLine, id);
    app.open_form(kLineReports);
}

// The key is opened although the form is emptied: this starts a new instance, which the reply to
// an earlier save no longer matches.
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

void clear_for_line(App& app) {
    close_stop_form(app);
    close_link_form(app);
    close_line_form(app);
}

// "  A1 " gives "A1" and a text of blanks gives none, so an optional field left blank is sent as
// absent rather than as an empty string.
std::optional<std::string> map_trimmed_or_none(std::string_view s) {
    std::string t(trim_unicode_whitespace(s));
    if (t.empty()) return std::nullopt;
    return t;
}

// The prefix keeps the kinds of record apart. Writes wait for each other only under the same key,
// so a redraw and a rename of one route both use `route_record`.
std::string stop_record(const Uuid& id) { return "stop:" + id.to_string(); }

std::string link_record(const Uuid& id) { return "link:" + id.to_string(); }

std::string route_record(const Uuid& id) { return "route:" + id.to_string(); }

std::string line_record(const Uuid& id) { return "line:" + id.to_string(); }

const MapStopDto* stop_base(const App& app, const Uuid& id) { return app.record_base(stop_record(id), loaded_stop(app, id)); }

const MapLinkDto* link_base(const App& app, const Uuid& id) { return app.record_base(link_record(id), loaded_link(app, id)); }

const MapRouteDto* route_base(const App& app, const Uuid& id) {
    return app.record_base(route_record(id), loaded_route(app, id).second);
}

// The marks are taken here, at the press, so that the answer can tell what was sent from what was
// typed later. Link saves and a new stop get only the network scope and the record name.
Within map_save_within(App& app, MapSave what, std::string record) {
    Within w = Within{}.in(Scope::Network);
    // `line_form` is read without a test: a line save must have its form open when it calls this,
    // as `save_line` ensures.
    if (what == MapSave::Line) w = w.form(kLineForm).sending(app.line_form->edited.sent());
    if (what == MapSave::Route) w = w.form(kRouteDraftForm);
    if (what == MapSave::RouteRename) w = w.sending(app.map_screen->rename_edited.sent());
    if (what == MapSave::Stop) w = w.form(kStopForm).sending(app.stop_form_edited.sent());
    if (what == MapSave::TravelTimeRules) w = w.sending(app.read(app.travel_time_form).edited.sent());
    if (!record.empty()) w = w.naming(std::move(record));
    return w;
}

std::string link_name(const App& app, const MapLinkDto& link) {
    const auto stop_name = [&](const Uuid& id) {
        const MapStopDto* s = loaded_stop(app, id);
        // An end that is not among the loaded stops shows as "?", so the link still gets a name.
        return s ? s->name : std::string("?");
    };
    return named("Tronçon", stop_name(link.from) + " → " + stop_name(link.to));
}

void tell_left(App& app, const std::string& what) {
    app.push_toast(ToastKind::Warning, what + " : non enregistré, sa fiche a été quittée pendant l'enregistrement précédent.");
}

void refresh_map_forms(App& app, bool same_network) {
    refresh_stop_form(app, same_network);
    refresh_line_form(app);
    refresh_rename(app);
    // When the selected link is no longer in the map, its texts stay as they are.
    if (const MapLinkDto* link = loaded_link(app, app.selected_link)) fill_link_texts(app, *link);
}

Confirm confirming_map(std::function<bool(NetworkMapDto&, const Message&)> put, std::function<void(App&)> refused) {
    return Confirm::patch(
        {Message::channel_of<NetworkLoaded>()},
        [put = std::move(put)](App& app, const Message& m) {
            // When `put` changes nothing, the scene and the forms are left alone and false is
            // returned.
            if (!app.network_map || !put(*app.network_map, m)) return false;
            app.map_scene = vm::build_map_scene(*app.network_map);
            // Comes after `put`, since the forms are refilled from the map just changed; the
            // network is the same because the map was patched, not replaced.
            refresh_map_forms(app, true);
            return true;
        },
        std::move(refused));
}

Confirm confirming_traced() {
    return confirming_map([](NetworkMapDto& map, const Message& m) {
        const auto* done = m.get_if<RouteByRoadDone>();
        // Refused midway, the routes traced before the refusal.
        const RoutingReportDto* report = !done ? nullptr : done->result ? &*done->result : done->traced ? &*done->traced : nullptr;
        if (!report) return false;
        // One pass over the loaded links, whatever the number traced.
        std::unordered_map<Uuid, const MapLinkDto*> traced_by_id;
        traced_by_id.reserve(report->links.size());
        // The table points into the report held by the message, so it serves only during this
        // call. Should an id come twice, the last one counts.
        for (const MapLinkDto& traced : report->links) traced_by_id.insert_or_assign(traced.id, &traced);
        bool any = false;
        // With links A and B in the report and B and C in the map, only B changes and the result
        // is true; with no link in common it is false and no scene is rebuilt.
        for (MapLinkDto& l : map.links)
            if (const auto it = traced_by_id.find(l.id); it != traced_by_id.end()) {
                const MapLinkDto& traced = *it->second;
                l.geometry = traced.geometry;
                l.length = traced.length;
                l.vias = traced.vias;
                // Traced, no longer a straight line, with the time the server gave it.
                l.source = traced.source;
                l.travelTime = traced.travelTime;
                any = true;
            }
        return any;
    });
}

Task map_saved(App& app, MapSaved& x, const Message& m) {
    // The toast and the reload came with its outcome; on a refusal what was typed stays
    // for another try.
    if (!x.result) return Task::none();
    switch (x.what) {
        // The form closes unless something was typed in it since the save went.
        case MapSave::Line:
            // A new line answered without its id: read again with the map, no form takes it.
            if (app.line_form && !x.record && !app.line_form->id) {
                // Marks left after settling mean text typed since the save went, which the reset
                // below discards; hence the warning.
                settle_sent(app.line_form->edited, m);
                if (app.line_form->edited.any())
                    app.push_toast(ToastKind::Warning, "Ligne enregistrée sans son identifiant en retour : la carte est relue, "
                                                       "rouvrez la ligne pour la modifier.");
            }
            if (app.line_form && x.record) {
                // With its id the form now edits the line just created, so the next save updates
                // it instead of creating a second one.
                app.line_form->id = x.record;
                settle_sent(app.line_form->edited, m);
                // Keeps the form open with the marks of what was typed since.
                if (app.line_form->edited.any()) break;
            }
            app.line_form.reset();
            break;
        case MapSave::Route:
            // Without a source the next drawing is saved as a new route, not as a redraw of this
            // one.
            app.drop(app.route_draft_source);
            app.map_screen->draft_edited = EditedFields{};
            app.route_draft_stops.clear();
            app.route_draft_name.clear();
            // Another tool picked while the save was out stays chosen.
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
        case MapSave::LinkPath:
        case MapSave::NewStop: break;
    }
    return Task::none();
}

}  // namespace melvora::app::map_update
