// Network map: links.
#include "app/update/map/links.hpp"

#include "app/tasks/map_tasks.hpp"
#include "app/update/form_text.hpp"
#include "app/update/selection.hpp"

namespace melvora::app::map_update {

namespace {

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

std::vector<double> flat(const std::vector<LonLat>& points) {
    std::vector<double> out;
    out.reserve(points.size() * 2);
    for (const LonLat& p : points) {
        out.push_back(p.lon);
        out.push_back(p.lat);
    }
    return out;
}

/// The key of the press `x` on the link `id`: one write of each kind per link.
template <class M>
auto link_op(M x, const Uuid& id) {
    x.id = id;
    return x.op();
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

/// One link's loaded values as a write of it sent them.
MapLinkDto* link_in(NetworkMapDto& map, const Uuid& id) { return by_id(map.links, id); }

Confirm confirming_link(const Uuid& id, std::function<void(MapLinkDto&)> put) {
    return confirming_record<MapLinkDto>(id, link_record(id), link_in, link_base,
                                         [put = std::move(put)](MapLinkDto& l, const Message&) { put(l); });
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
    return confirming_record<MapLinkDto>(id, link_record(id), link_in, link_base, [in](MapLinkDto& l, const Message& m) {
        l.geometry = in.geometry;
        l.manualLength = in.manualLength;
        l.vias = in.vias;
        // Where its path comes from, as the server marks it once saved.
        if (const auto* saved = m.get_if<MapSaved>(); saved && saved->link && saved->link->id == l.id) l.source = saved->link->source;
    });
}

std::string map_fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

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

Task save_link_travel_time(App& app, SaveLinkTravelTime& x) {
    const MapLinkDto* link = app.api ? pressed_link(app, x.id, true) : nullptr;
    if (!link) return Task::none();
    FormReader r;
    std::optional<double> seconds;
    r.number("travel_time", "Temps imposé (secondes)", app.link_travel_time_text, seconds);
    if (r.refuse(app, "Valeur illisible, temps non enregistré")) return Task::none();
    return app.start_write(task_set_link_time(app.api, link->id, seconds), link_op(x, link->id),
                           confirming_link_time(link->id, seconds), link_form_within(app, *link, {"travel_time"}));
}

Task reset_link_travel_time(App& app, ResetLinkTravelTime& x) {
    const MapLinkDto* link = app.api && !app.writing(x.op()) ? pressed_link(app, x.id, true) : nullptr;
    if (!link) return Task::none();
    // Refilled once accepted, not at the press: a refusal, or a write it waits behind, leaves it.
    const Uuid id = link->id;
    const SentEdits typed = app.link_form_edited.sent({"travel_time"});
    Confirm confirm = confirming_link_time(id, std::nullopt);
    confirm.apply = [apply = std::move(confirm.apply), id, typed](App& a, const Message& m) {
        const bool applied = apply(a, m);
        const EditedFields& edited = a.link_form_edited;
        // The time the rules give it, as the server set it.
        if (a.selected_link == id && (!edited.edited("travel_time") || edited.sent_as_is(typed, "travel_time"))) {
            const MapLinkDto* now = loaded_link(a, id);
            a.link_travel_time_text = now ? number_text(now->travelTime) : std::string();
        }
        return applied;
    };
    return app.start_write(task_reset_link_time(app.api, id), link_op(x, id), std::move(confirm),
                           link_form_within(app, *link, {"travel_time"}));
}

Task save_link_length(App& app, SaveLinkLength& x) {
    const MapLinkDto* link = app.api ? pressed_link(app, x.id, true) : nullptr;
    if (!link) return Task::none();
    FormReader r;
    std::optional<double> length;
    r.number("length", "Longueur commerciale (m)", app.link_length_text, length);
    if (r.refuse(app, "Valeur illisible, longueur non enregistrée")) return Task::none();
    if (length && *length <= 0) length.reset();
    // The geometry as accepted last, when the save goes: a tracing or a reverse copy still out is
    // waited for.
    WriteBuild build = [id = link->id, length](App& a) -> std::optional<BuiltWrite> {
        const MapLinkDto* now = link_base(a, id);
        if (!now) {
            a.push_toast(ToastKind::Warning, "Longueur non enregistrée : le tronçon n'est plus dans la carte chargée.");
            return std::nullopt;
        }
        LinkGeometryInput in{now->geometry, length, now->vias};
        Confirm confirm = confirming_geometry(id, in);
        return BuiltWrite{task_save_commercial_length(a.api, id, std::move(in)), std::move(confirm)};
    };
    return app.start_write(std::move(build), link_op(x, link->id), link_form_within(app, *link, {"length"}));
}

Task link_track_field_changed(App& app, LinkTrackFieldChanged& x) {
    if (x.key == "tracks") app.link_tracks_text = std::move(x.text);
    else if (x.key == "headway") app.link_headway_text = std::move(x.text);
    else return Task::none();
    app.link_form_edited.mark(x.key);
    return Task::none();
}

Task save_link_tracks(App& app, SaveLinkTracks& x) {
    const MapLinkDto* link = app.api ? pressed_link(app, x.id, true) : nullptr;
    if (!link) return Task::none();
    FormReader r;
    LinkTracksInput in;
    r.whole("tracks", "Voies", app.link_tracks_text, in.tracks);
    r.whole("headway", "Espacement min (s)", app.link_headway_text, in.headwaySeconds);
    if (r.refuse(app, "Valeur illisible, voies non enregistrées")) return Task::none();
    // The fields typed, over the link as accepted last when it goes (a revision undone before it
    // is not undone again by what the panel showed at the press).
    WriteBuild build = [id = link->id, in, tracks = app.link_form_edited.edited("tracks"),
                        headway = app.link_form_edited.edited("headway")](App& a) -> std::optional<BuiltWrite> {
        const MapLinkDto* now = link_base(a, id);
        if (!now) {
            a.push_toast(ToastKind::Warning, "Voies non enregistrées : le tronçon n'est plus dans la carte chargée.");
            return std::nullopt;
        }
        LinkTracksInput body{tracks ? in.tracks : now->tracks, headway ? in.headwaySeconds : now->headwaySeconds};
        Confirm confirm = confirming_link(id, [body](MapLinkDto& l) {
            l.tracks = body.tracks;
            l.headwaySeconds = body.headwaySeconds;
        });
        return BuiltWrite{task_save_link_tracks(a.api, id, body), std::move(confirm)};
    };
    return app.start_write(std::move(build), link_op(x, link->id), link_form_within(app, *link, {"tracks", "headway"}));
}

Task route_link_by_road(App& app, RouteLinkByRoad& x) {
    const MapLinkDto* link = app.api && !app.writing(x.op()) ? pressed_link(app, x.id, false) : nullptr;
    if (!link) return Task::none();
    Task t = app.start_write(task_retrace_link(app.api, link->id), link_op(x, link->id), confirming_traced(),
                             link_within(app, *link).form(kLineReports));
    if (!t.is_none()) app.push_toast(ToastKind::Info, "Recalcul du tracé routier du tronçon…");
    return t;
}

Task add_street_retouch_point(App& app, AddStreetRetouchPoint& x) {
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
}

Task link_route_by_road_done(App& app, LinkRouteByRoadDone& x) {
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
}

Task apply_street_retouch(App& app, ApplyStreetRetouch& x) {
    // The passing points are the editor's: they go only while it shows their link.
    const MapLinkDto* link = app.api && !app.writing(x.op()) ? pressed_link(app, x.id, true) : nullptr;
    if (!link) return Task::none();
    app.drop(app.retouch_preview);
    app.retouch_deviation.clear();
    return app.start_write(
        task_apply_link_detour(app.api, link->id, app.vehicle_gauge, flat(app.edit(app.retouch_points))), link_op(x, link->id),
        confirming_traced(), link_within(app, *link).form(kLineReports));
}

Task trace_link_by_road(App& app, TraceLinkByRoad& x) {
    const MapLinkDto* link = app.api && !app.writing(x.op()) ? pressed_link(app, x.id, false) : nullptr;
    if (!link) return Task::none();
    if (link->id == app.selected_link) {
        app.drop(app.retouch_points);
        app.drop(app.retouch_preview);
        app.retouch_deviation.clear();
    }
    return app.start_write(task_trace_link(app.api, link->id, app.vehicle_gauge), link_op(x, link->id), confirming_traced(),
                           link_within(app, *link).form(kLineReports));
}

Task copy_reverse_geometry(App& app, CopyReverseGeometry& x) {
    const MapLinkDto* link = app.api ? pressed_link(app, x.id, false) : nullptr;
    if (!link) return Task::none();
    for (const MapLinkDto& other : app.network_map->links) {
        if (other.from != link->to || other.to != link->from || other.geometry.size() < 4) continue;
        // Both links as accepted last when it goes: the other way's path after a tracing still out,
        // this link's length after its save still out. The press copies nothing but their ids.
        WriteBuild build = [id = link->id, other_id = other.id](App& a) -> std::optional<BuiltWrite> {
            const MapLinkDto* now = link_base(a, id);
            const MapLinkDto* from = link_base(a, other_id);
            if (!now || !from || from->geometry.size() < 4) {
                a.push_toast(ToastKind::Warning, "Tracé non copié : le tronçon n'est plus dans la carte chargée.");
                return std::nullopt;
            }
            std::vector<double> reversed;
            reversed.reserve(from->geometry.size());
            for (std::size_t i = from->geometry.size() / 2; i-- > 0;) {
                reversed.push_back(from->geometry[2 * i]);
                reversed.push_back(from->geometry[2 * i + 1]);
            }
            LinkGeometryInput in{std::move(reversed), now->manualLength, std::nullopt};
            Confirm confirm = confirming_geometry(id, in);
            return BuiltWrite{task_copy_reverse_geometry(a.api, id, std::move(in)), std::move(confirm)};
        };
        // The copy reads the other way's accepted geometry: its writes are waited for too.
        return app.start_write(std::move(build), link_op(x, link->id), link_within(app, *link).on_record(link_record(other.id)));
    }
    app.push_toast(ToastKind::Warning, "Aucun tracé en sens inverse trouvé.");
    return Task::none();
}

}  // namespace melvora::app::map_update
