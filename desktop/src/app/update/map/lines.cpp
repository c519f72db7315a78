// Network map: lines and routes.
#include "app/update/map/lines.hpp"

#include "app/update/map/tracings.hpp"
#include "app/state/map_state.hpp"
#include "app/tasks/map_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/update/record_writes.hpp"
#include "app/chrome/form_fields.hpp"

namespace melvora::app::map_update {

namespace {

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
    // A line stored without a colour shows none (the field's placeholder), and is saved without one.
    f.color = l.color.value_or("");
    if (!f.color.empty() && !f.color.starts_with('#')) f.color.insert(0, 1, '#');
    f.text_color = l.textColor.value_or("");
    f.external_code = l.externalCode.value_or("");
    f.sector = l.sector.value_or("");
    f.depot = l.depotStopId;
    f.long_distance = l.longDistance;
    f.ticketing = l.hasTicketing;
    f.avls = l.hasAvls;
    return f;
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

MapRouteDto* route_by_id(NetworkMapDto& map, const Uuid& id) {
    for (MapLineDto& l : map.lines)
        if (MapRouteDto* r = by_id(l.routes, id)) return r;
    return nullptr;
}

/// The route as a redraw or a rename sent it, with what the server derives of it (its length and
/// time) when its reply holds the route.
Confirm confirming_route(const Uuid& id, const RouteInput& in) {
    return confirming_record<MapRouteDto>(id, route_record(id), route_by_id, route_base, [in](MapRouteDto& r, const Message& m) {
        r.code = in.code.value_or(r.code);
        r.name = in.name;
        r.direction = in.direction;
        r.stopIds = in.stopIds;
        if (const auto* saved = m.get_if<MapSaved>(); saved && saved->route && saved->route->id == r.id) {
            r.code = saved->route->code;
            r.lengthMeters = saved->route->lengthMeters;
            r.travelTimeSeconds = saved->route->travelTimeSeconds;
        }
    });
}

/// The line a save builds on: its newest copy, as loaded or as its last accepted save left it.
const MapLineDto* line_base(const App& app, const Uuid& id) { return app.record_base(line_record(id), loaded_line(app, id)); }

void put_line_body(MapLineDto& l, const LineInput& in) {
    l.code = in.code;
    l.shortName = in.shortName;
    l.longName = in.longName;
    l.mode = in.mode;
    l.color = in.color;
    l.textColor = in.textColor;
    l.externalCode = in.externalCode;
    l.sector = in.sector;
    l.depotStopId = in.depotStopId;
    l.longDistance = in.longDistance;
    l.hasTicketing = in.hasTicketing;
    l.hasAvls = in.hasAvls;
}

Confirm confirming_line(const Uuid& id, const LineInput& in) {
    Confirm confirm = confirming_map([id, in](NetworkMapDto& map, const Message&) {
        MapLineDto* l = by_id(map.lines, id);
        if (!l) return false;
        put_line_body(*l, in);
        return true;
    });
    // The line as sent, from its base when it goes: the copy an older map read is laid with.
    return std::move(confirm).sending<MapLineDto>([id, in](const App& a) {
        std::vector<std::pair<std::string, MapLineDto>> sent;
        if (const MapLineDto* base = line_base(a, id)) {
            sent.emplace_back(line_record(id), *base);
            put_line_body(sent.back().second, in);
        }
        return sent;
    });
}

/// A new line as the server made it joins the loaded map, and a map read started before it.
Confirm confirming_new_line() {
    const auto made_line = [](const Message& m) -> const MapLineDto* {
        const auto* saved = m.get_if<MapSaved>();
        return saved && saved->line && !saved->line->id.is_nil() ? &*saved->line : nullptr;
    };
    Confirm confirm = confirming_map([made_line](NetworkMapDto& map, const Message& m) {
        const MapLineDto* made = made_line(m);
        if (!made || by_id(map.lines, made->id)) return false;
        map.lines.push_back(*made);
        return true;
    });
    confirm.made = [made_line](const Message& m) {
        RecordCopies out;
        if (const MapLineDto* made = made_line(m)) out.emplace_back(line_record(made->id), RecordMade{*made, {}});
        return out;
    };
    return confirm;
}

/// A new route as the server made it joins its line on the loaded map, and on a map read started
/// before it.
Confirm confirming_new_route(const Uuid& line) {
    const auto made_route = [](const Message& m) -> const MapRouteDto* {
        const auto* saved = m.get_if<MapSaved>();
        return saved && saved->route && !saved->route->id.is_nil() ? &*saved->route : nullptr;
    };
    Confirm confirm = confirming_map([line, made_route](NetworkMapDto& map, const Message& m) {
        const MapRouteDto* made = made_route(m);
        MapLineDto* on = by_id(map.lines, line);
        if (!made || !on || by_id(on->routes, made->id)) return false;
        on->routes.push_back(*made);
        return true;
    });
    confirm.made = [line, made_route](const Message& m) {
        RecordCopies out;
        if (const MapRouteDto* made = made_route(m)) out.emplace_back(route_record(made->id), RecordMade{*made, line_record(line)});
        return out;
    };
    return confirm;
}

}  // namespace

const std::vector<MapLineDto>* LineCreate::list(App& app, const SentCreate& c) {
    if (!app.network_map || app.network_map->networkId != c.parent) return nullptr;
    return &app.network_map->lines;
}

bool LineCreate::moved_on(App& app, const SentCreate&) { return !app.line_form || app.line_form->id.has_value(); }

void LineCreate::adopt(App& app, const MapLineDto& made, const SentCreate& c) {
    app.line_form->id = made.id;
    app.line_form->edited.settle(c.edits);
}

std::vector<std::string> LineCreate::channels() { return {Message::channel_of<NetworkLoaded>()}; }

Task LineCreate::load(App& app, const SentCreate&) {
    if (!app.api || !app.selected_network) return Task::none();
    return app.within(task_load_network_map(app.api, *app.selected_network), Within{}.in(Scope::Network));
}

const std::vector<MapRouteDto>* RouteCreate::list(App& app, const SentCreate& c) {
    const MapLineDto* line = loaded_line(app, c.parent);
    return line ? &line->routes : nullptr;
}

bool RouteCreate::moved_on(App& app, const SentCreate&) { return app.read(app.route_draft_source).has_value(); }

void RouteCreate::adopt(App& app, const MapRouteDto& made, const SentCreate&) { app.put(app.route_draft_source, made.id); }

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

void refresh_rename(App& app) {
    if (const auto [line, route] = loaded_route(app, app.selected_route); route) {
        const Refill put(app.map_screen->rename_edited);
        put("name", app.route_rename, route->name);
        put("direction", app.route_rename_direction, route->direction);
    }
    // A redraw shows its route's name and direction as loaded, but for what was typed in it.
    if (const auto [line, route] = loaded_route(app, app.read(app.route_draft_source)); route) {
        const Refill put(app.map_screen->draft_edited);
        put("name", app.route_draft_name, route->name);
        put("direction", app.route_draft_direction, route->direction);
    }
}

Task route_draft_stop_clicked(App& app, RouteDraftStopClicked& x) {
    // Clicking the last stop again takes it back.
    if (!app.route_draft_stops.empty() && app.route_draft_stops.back() == x.id) app.route_draft_stops.pop_back();
    else app.route_draft_stops.push_back(x.id);
    return Task::none();
}

Task clear_route_draft(App& app) {
    // Another drawing: the answer of a save of the one emptied leaves it alone.
    app.open_form(kRouteDraftForm);
    app.drop(app.route_draft_source);
    app.map_screen->draft_edited = EditedFields{};
    app.route_draft_stops.clear();
    app.route_draft_name.clear();
    return Task::none();
}

Task new_line(App& app) {
    close_stop_form(app);
    close_link_form(app);
    LineForm f;
    f.mode = "Bus";
    f.color = "#12D696";
    app.line_form = std::move(f);
    app.open_form(kLineForm);
    return Task::none();
}

Task edit_line(App& app) {
    if (const MapLineDto* l = loaded_line(app, app.selected_line)) {
        app.line_form = line_form_of(*l);
        app.open_form(kLineForm);
    }
    return Task::none();
}

Task line_field_changed(App& app, LineFieldChanged& x) {
    if (app.line_form)
        if (std::string* f = line_field(*app.line_form, x.key)) {
            *f = std::move(x.text);
            app.line_form->edited.mark(x.key);
        }
    return Task::none();
}

Task line_mode_chosen(App& app, LineModeChosen& x) {
    if (!app.line_form) return Task::none();
    app.line_form->mode = std::move(x.text);
    app.line_form->edited.mark("mode");
    return Task::none();
}

Task toggle_line_flag(App& app, ToggleLineFlag& x) {
    if (!app.line_form) return Task::none();
    if (x.key == "avls") app.line_form->avls = x.value;
    else if (x.key == "ticketing") app.line_form->ticketing = x.value;
    else if (x.key == "long_distance") app.line_form->long_distance = x.value;
    else return Task::none();
    app.line_form->edited.mark(x.key);
    return Task::none();
}

Task select_line_depot(App& app, SelectLineDepot& x) {
    if (!app.line_form) return Task::none();
    app.line_form->depot = x.id;
    app.line_form->edited.mark("depot");
    return Task::none();
}

Task save_line(App& app, SaveLine& x) {
    if (!app.api || !app.selected_network) return Task::none();
    // Asked again once its line was free, after its form was left: the form open is not this save's.
    if (x.id && (!app.line_form || app.line_form->id != x.id)) {
        const MapLineDto* l = loaded_line(app, x.id);
        tell_left(app, named("Ligne", l ? l->code : std::string()));
        return Task::none();
    }
    if (!app.line_form) return Task::none();
    LineInput in = line_input(*app.line_form);
    // A colour not retyped goes back as stored: shown with its "#", sent without when stored so.
    if (app.line_form->id && !app.line_form->edited.edited("color"))
        if (const MapLineDto* stored = loaded_line(app, app.line_form->id)) in.color = stored->color;
    std::string record = app.line_form->id || !trim_unicode_whitespace(in.code).empty() ? named("Ligne", in.code)
                                                                                       : std::string("Nouvelle ligne");
    const std::optional<Uuid> id = app.line_form->id;
    Within w = map_save_within(app, MapSave::Line, std::move(record));
    // A new line: the network's lines wait for it, and the map takes the line the server made;
    // the line an earlier session's create made is written as pressed.
    if (!id) {
        SentCreate create{.body = json_value_of(in), .parent = app.selected_network, .edits = app.line_form->edited.sent(), .what = w.what};
        CreateBuild build = [in, create, network = *app.selected_network, op = OpKey(x.op()),
                             instance = create_form_instance<LineCreate>(app)](App& a, const std::optional<Uuid>& made) mutable
            -> std::optional<BuiltWrite> {
            if (made) return BuiltWrite{task_save_line(a.api, network, made, in), confirming_line(*made, in)};
            if (a.network_map) create.listed = listed_ids(a.network_map->lines);
            return kept_as_create<LineCreate>(BuiltWrite{task_save_line(a.api, network, std::nullopt, in), confirming_new_line()}, op,
                                              std::move(create), instance);
        };
        return start_create<LineCreate>(app, x.op(), std::move(build), w.on_record(line_record(Uuid{})));
    }
    // The fields typed, over the line's newest copy when it goes: a write it waits for (a revision
    // undone) is not undone by what the form showed at the press.
    WriteBuild build = [network = *app.selected_network, id = *id, pressed = *app.line_form](App& a) -> std::optional<BuiltWrite> {
        const MapLineDto* now = line_base(a, id);
        if (!now) {
            a.push_toast(ToastKind::Warning, "Ligne non enregistrée : elle n'est plus dans la carte chargée.");
            return std::nullopt;
        }
        LineForm f = line_form_of(*now);
        LineForm typed_form = pressed;
        const EditedFields& typed = pressed.edited;
        for (std::string_view key : FieldKeys<LineFieldChanged>::keys)
            if (typed.edited(key))
                if (std::string* field = line_field(f, key)) *field = *line_field(typed_form, key);
        if (typed.edited("mode")) f.mode = pressed.mode;
        if (typed.edited("text_color")) f.text_color = pressed.text_color;
        if (typed.edited("depot")) f.depot = pressed.depot;
        if (typed.edited("long_distance")) f.long_distance = pressed.long_distance;
        if (typed.edited("ticketing")) f.ticketing = pressed.ticketing;
        if (typed.edited("avls")) f.avls = pressed.avls;
        LineInput body = line_input(f);
        // A colour not retyped goes back as stored: shown with its "#", sent without when stored so.
        if (!typed.edited("color")) body.color = now->color;
        Confirm confirm = confirming_line(id, body);
        return BuiltWrite{task_save_line(a.api, network, id, std::move(body)), std::move(confirm)};
    };
    return app.start_write(std::move(build), SaveLine{id}.op(), w.on_record(line_record(*id)));
}

Task delete_line(App& app, DeleteLine& x) {
    if (!app.api) return Task::none();
    const Uuid id = x.id;
    enter_line(app, std::nullopt);
    close_line_form(app);
    // Accepted, the line leaves the map shown at once, and a map read started before it; after a
    // write of it still out.
    Confirm gone = confirming_map([id](NetworkMapDto& map, const Message&) {
        return std::erase_if(map.lines, [&](const MapLineDto& l) { return l.id == id; }) > 0;
    });
    gone.made = [id](const Message&) { return RecordCopies{{line_record(id), RecordGone{}}}; };
    return app.start_write(task_delete_line(app.api, id), x.op(),
                           Within{}.on_record(line_record(id)).confirming(std::move(gone)));
}

Task select_route(App& app, SelectRoute& x) {
    app.enter(Scope::MapRoute, x.id);
    app.map_screen->rename_edited = EditedFields{};
    if (const auto [line, route] = loaded_route(app, x.id); route) {
        app.route_rename = route->name;
        app.route_rename_direction = route->direction;
    }
    show_route_analysis(app);
    return Task::none();
}

Task create_route(App& app, CreateRoute& x) {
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
        // The stops drawn, and the name and direction only when typed: the rest is the route as
        // accepted last when it goes (a rename still out is waited for, not undone).
        const EditedFields& typed = app.map_screen->draft_edited;
        std::optional<std::string> name = typed.edited("name") ? std::optional(in.name) : std::nullopt;
        std::optional<std::int32_t> direction = typed.edited("direction") ? std::optional(in.direction) : std::nullopt;
        WriteBuild build = [id = *source, stops = std::move(in.stopIds), name = std::move(name),
                            direction](App& a) -> std::optional<BuiltWrite> {
            const MapRouteDto* now = route_base(a, id);
            if (!now) {
                a.push_toast(ToastKind::Warning, "Itinéraire non enregistré : il n'est plus dans la carte chargée.");
                return std::nullopt;
            }
            RouteInput body{map_trimmed_or_none(now->code), name.value_or(now->name), direction.value_or(now->direction), 0, stops};
            Confirm confirm = confirming_route(id, body);
            return BuiltWrite{task_update_route(a.api, id, std::move(body), false), std::move(confirm)};
        };
        // A redraw is a write of its route: a rename or a tracing of it waits for it.
        return app.start_write(std::move(build), Confirms::of(x.op().text()),
                               map_save_within(app, MapSave::Route).on_record(route_record(*source)));
    }
    SentCreate create{.body = json_value_of(in), .parent = app.selected_line.get(), .what = named("Itinéraire", in.name)};
    // The drawing as pressed, on its line; the route an earlier session's create made is redrawn so.
    CreateBuild build = [in, create, line = *app.selected_line, op = OpKey(x.op()),
                         instance = create_form_instance<RouteCreate>(app)](App& a, const std::optional<Uuid>& made) mutable
        -> std::optional<BuiltWrite> {
        if (made) return BuiltWrite{task_update_route(a.api, *made, in, false), confirming_route(*made, in)};
        if (const MapLineDto* l = loaded_line(a, line)) create.listed = listed_ids(l->routes);
        return kept_as_create<RouteCreate>(BuiltWrite{task_create_route(a.api, line, in), confirming_new_route(line)}, op,
                                           std::move(create), instance);
    };
    return start_create<RouteCreate>(app, x.op(), std::move(build), map_save_within(app, MapSave::Route));
}

Task rename_route(App& app, RenameRoute& x) {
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
    // The stops, and what the user did not retype (the name or the direction), as accepted last
    // when it goes: a redraw still out is waited for, not undone.
    const Uuid id = route->id;
    const EditedFields& typed = app.map_screen->rename_edited;
    std::optional<std::string> typed_name = typed.edited("name") ? std::optional(std::move(name)) : std::nullopt;
    std::optional<std::int32_t> typed_direction =
        typed.edited("direction") ? std::optional(app.route_rename_direction) : std::nullopt;
    WriteBuild build = [id, typed_name = std::move(typed_name), typed_direction](App& a) -> std::optional<BuiltWrite> {
        const MapRouteDto* now = route_base(a, id);
        if (!now) {
            a.push_toast(ToastKind::Warning, "Itinéraire non renommé : il n'est plus dans la carte chargée.");
            return std::nullopt;
        }
        RouteInput in{map_trimmed_or_none(now->code), typed_name.value_or(now->name), typed_direction.value_or(now->direction), 0,
                      now->stopIds};
        Confirm confirm = confirming_route(id, in);
        return BuiltWrite{task_update_route(a.api, id, std::move(in), true), std::move(confirm)};
    };
    return app.start_write(std::move(build), RenameRoute{id}.op(),
                           map_save_within(app, MapSave::RouteRename, named("Itinéraire", route->name)).on_record(route_record(id)));
}

Task edit_route_stops(App& app, EditRouteStops& x) {
    const auto [line, route] = loaded_route(app, x.id);
    if (!route) return Task::none();
    enter_line(app, line->id);
    app.enter(Scope::MapRoute, route->id);
    app.open_form(kRouteDraftForm);
    app.put(app.route_draft_source, route->id);
    app.map_screen->draft_edited = EditedFields{};
    app.route_draft_name = route->name;
    app.route_draft_direction = route->direction;
    app.route_draft_stops = route->stopIds;
    app.map_tool = MapTool::DrawRoute;
    return Task::none();
}

Task start_route_variant(App& app) {
    const MapLineDto* line = loaded_line(app, app.selected_line);
    if (!line) return Task::none();
    for (const MapRouteDto& r : line->routes) {
        if (!app.selected_route || r.id != *app.selected_route) continue;
        app.open_form(kRouteDraftForm);
        app.map_tool = MapTool::DrawRoute;
        app.drop(app.route_draft_source);
        app.map_screen->draft_edited = EditedFields{};
        app.route_draft_direction = r.direction;
        app.route_draft_name = r.name + " (variante)";
        app.route_draft_stops = r.stopIds;
    }
    return Task::none();
}

Task delete_route(App& app, DeleteRoute& x) {
    if (!app.api) return Task::none();
    app.enter(Scope::MapRoute, std::nullopt);
    // Accepted, the route leaves its line on the map shown at once; after a write of it still out.
    Confirm gone = confirming_map([id = x.id](NetworkMapDto& map, const Message&) {
        bool any = false;
        for (MapLineDto& l : map.lines) any = std::erase_if(l.routes, [&](const MapRouteDto& r) { return r.id == id; }) > 0 || any;
        return any;
    });
    // A map read started before it stays without it.
    gone.made = [id = x.id](const Message&) { return RecordCopies{{route_record(id), RecordGone{}}}; };
    return app.start_write(task_delete_route(app.api, x.id), x.op(),
                           Within{}.in(Scope::Network).on_record(route_record(x.id)).confirming(std::move(gone)));
}

}  // namespace melvora::app::map_update
