// Network map: stops.
#include "app/update/map/stops.hpp"

#include "app/chrome/map_tiles.hpp"
#include "app/state/map_state.hpp"
#include "app/tasks/map_tasks.hpp"
#include "app/update/form_text.hpp"
#include "app/update/record_writes.hpp"
#include "app/update/selection.hpp"
#include "app/chrome/form_fields.hpp"
#include "text/trip_times.hpp"

#include <charconv>
#include <unordered_set>

namespace melvora::app::map_update {

namespace {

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

std::string padded(std::size_t n, int width) {
    std::string digits = std::to_string(n);
    if (digits.size() < std::size_t(width)) digits.insert(0, std::size_t(width) - digits.size(), '0');
    return digits;
}

/// The number of the next stop: the stops of the loaded map plus one.
/// The number of the next new stop or depot (`prefix` "ARR-" padded to 3, "DEP-" to 2): after the
/// loaded stops, skipping a code the map holds or a creation of this network sent already.
std::size_t next_stop_number(const App& app, std::string_view prefix, int width) {
    std::size_t n = app.network_map ? app.network_map->stops.size() + 1 : 1;
    std::set<std::string> taken;
    if (app.network_map)
        for (const MapStopDto& s : app.network_map->stops) taken.insert(s.code);
    if (app.selected_network)
        if (const auto it = app.map_screen->created_stop_codes.find(*app.selected_network);
            it != app.map_screen->created_stop_codes.end())
            taken.insert(it->second.begin(), it->second.end());
    while (taken.count(std::string(prefix) + padded(n, width))) ++n;
    return n;
}

/// A new stop's code is taken from now on in its network.
void note_created_code(App& app, const std::string& code) {
    if (app.selected_network) app.map_screen->created_stop_codes[*app.selected_network].insert(code);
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

/// The form `f` with its edited fields `edited`, over the stop as loaded now: what the user did
/// not edit, the place and the position go back as loaded.
StopInput stop_input(const App& app, const StopFormValues& f, const EditedFields& edited, FormReader& r) {
    StopInput in;
    const MapStopDto* s = stop_base(app, f.id);
    // The form does not show the place: the loaded one goes back.
    if (s) in = loaded_stop_input(*s);
    r = s ? FormReader(edited, true) : FormReader();
    // A loaded stop without a position keeps none: the form's 0 is no place. The position shown
    // follows the loaded stop (a drag accepted since the press included).
    if (!s) {
        in.lon = f.lon;
        in.lat = f.lat;
    }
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

MapStopDto* stop_in(NetworkMapDto& map, const Uuid& id) { return by_id(map.stops, id); }

/// The stop's place as a drag sent it; the rest of the stop stays as loaded (a save waits for the
/// drag, a reload landed meanwhile is kept).
Confirm confirming_place(const Uuid& id, double lon, double lat, std::function<void(App&)> refused) {
    return confirming_record<MapStopDto>(
        id, stop_record(id), stop_in, stop_base,
        [lon, lat](MapStopDto& s, const Message&) {
            s.lon = lon;
            s.lat = lat;
        },
        std::move(refused));
}

/// The stop as its form's save sent it.
Confirm confirming_stop(const Uuid& id, const StopInput& in) {
    return confirming_record<MapStopDto>(id, stop_record(id), stop_in, stop_base, [in](MapStopDto& s, const Message&) {
        s.code = in.code;
        s.name = in.name;
        s.kind = in.kind;
        s.lon = in.lon;
        s.lat = in.lat;
        s.placeId = in.placeId;
        s.isReliefPoint = in.isReliefPoint.value_or(false);
        s.chargerKw = in.chargerKw;
        s.dwellSeconds = in.dwellSeconds;
        s.platforms = in.platforms;
        s.platformLength = in.platformLength;
        s.directionTag = in.directionTag.value_or(0);
        s.referenceName = in.referenceName;
        s.wheelchairAccessible = in.wheelchairAccessible.value_or(false);
        s.hasAmenities = in.hasAmenities.value_or(false);
        s.isRegulationPoint = in.isRegulationPoint.value_or(false);
        s.maxLayoverMinutes = in.maxLayoverMinutes;
    });
}

/// A new stop as the server made it joins the loaded map, and a map read started before it.
Confirm confirming_new_stop() {
    const auto made_stop = [](const Message& m) -> const MapStopDto* {
        const auto* saved = m.get_if<MapSaved>();
        return saved && saved->stop && !saved->stop->id.is_nil() ? &*saved->stop : nullptr;
    };
    Confirm confirm = confirming_map([made_stop](NetworkMapDto& map, const Message& m) {
        const MapStopDto* made = made_stop(m);
        if (!made || by_id(map.stops, made->id)) return false;
        map.stops.push_back(*made);
        return true;
    });
    confirm.made = [made_stop](const Message& m) {
        RecordCopies out;
        if (const MapStopDto* made = made_stop(m)) out.emplace_back(stop_record(made->id), RecordMade{*made, {}});
        return out;
    };
    return confirm;
}

/// The stop gone, and the links from or to it: the server takes them away with it.
Confirm confirming_stop_gone(const App& app, const Uuid& id) {
    std::vector<Uuid> links;
    if (app.network_map)
        for (const MapLinkDto& l : app.network_map->links)
            if (l.from == id || l.to == id) links.push_back(l.id);
    Confirm confirm = confirming_map([id](NetworkMapDto& map, const Message&) {
        std::erase_if(map.links, [&](const MapLinkDto& l) { return l.from == id || l.to == id; });
        return std::erase_if(map.stops, [&](const MapStopDto& s) { return s.id == id; }) > 0;
    });
    confirm.made = [id, links](const Message&) {
        RecordCopies out{{stop_record(id), RecordGone{}}};
        for (const Uuid& l : links) out.emplace_back(link_record(l), RecordGone{});
        return out;
    };
    return confirm;
}

}  // namespace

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

namespace {
/// What the placing tool makes, as a toast names it.
std::string_view depot_tool_text(MapTool tool) { return tool == MapTool::AddDepot ? "Dépôt" : "Arrêt"; }
}  // namespace

Task map_clicked(App& app, MapClicked& x) {
    const MapTool tool = app.map_tool;
    if (tool != MapTool::AddStop && tool != MapTool::AddDepot) return Task::none();
    if (!app.api || !app.selected_network) return Task::none();
    // One creation at a time (the next one's code follows the stop it makes): the tool stays for
    // another click, and the click is said not taken.
    if (app.writing(x.op())) {
        app.push_toast(ToastKind::Warning, std::string(depot_tool_text(tool)) +
                                               " non créé : une création est en cours. Cliquez de nouveau après la réponse du serveur.");
        return Task::none();
    }
    const bool depot = tool == MapTool::AddDepot;
    const std::size_t n = depot ? next_stop_number(app, "DEP-", 2) : next_stop_number(app, "ARR-", 3);
    StopInput in = depot ? new_stop("DEP-" + padded(n, 2), "Dépôt " + std::to_string(n), 2, x.lon, x.lat)
                         : new_stop("ARR-" + padded(n, 3), "Nouvel arrêt " + std::to_string(n), 0, x.lon, x.lat);
    app.map_tool = MapTool::Select;
    const std::string code = in.code;
    Task t = app.start_write(task_create_stop(app.api, *app.selected_network, std::move(in)), x.op(),
                             Within{}.in(Scope::Network).confirming(confirming_new_stop()));
    if (!t.is_none()) note_created_code(app, code);
    return t;
}

Task create_stop_at_geocode(App& app, CreateStopAtGeocode& x) {
    // The address stays chosen while another creation is in flight.
    if (app.writing(x.op())) return Task::none();
    std::optional<GeocodeResultDto> choice = std::move(app.geocode_choice);
    app.geocode_choice.reset();
    if (!choice || !app.api || !app.selected_network) return Task::none();
    const std::string_view label = choice->label;
    std::string name(trim_unicode_whitespace(label.substr(0, label.find(','))));
    StopInput in = new_stop("ARR-" + padded(next_stop_number(app, "ARR-", 3), 3), std::move(name), 0, choice->lon, choice->lat);
    const std::string code = in.code;
    Task t = app.start_write(task_create_stop_at_address(app.api, *app.selected_network, std::move(in)), x.op(),
                             Within{}.in(Scope::Network).confirming(confirming_new_stop()));
    if (!t.is_none()) note_created_code(app, code);
    return t;
}

Task move_stop(App& app, MoveStop& x) {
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
    // The stop as loaded when the move goes (after a write of the map it waits for), only its
    // place changed: a move keeps all the rest. The stop's form saved meanwhile waits for the
    // drag, then sends the new place.
    WriteBuild build = [id, lon = x.x, lat = x.y, confirm = std::move(confirm)](App& a) -> std::optional<BuiltWrite> {
        const MapStopDto* now = stop_base(a, id);
        if (!now) {
            a.map_screen->moving.erase(id);
            a.push_toast(ToastKind::Warning, "Arrêt non déplacé : il n'est plus dans la carte chargée.");
            return std::nullopt;
        }
        StopInput in = loaded_stop_input(*now);
        in.lon = lon;
        in.lat = lat;
        return BuiltWrite{task_move_stop(a.api, id, std::move(in)), confirm};
    };
    return app.start_write(std::move(build), x.op(), Within{}.on_record(stop_record(id)));
}

Task stop_field_changed(App& app, StopFieldChanged& x) {
    if (app.stop_form)
        if (std::string* f = stop_field(*app.stop_form, x.key)) {
            *f = std::move(x.text);
            app.stop_form_edited.mark(x.key);
        }
    return Task::none();
}

Task stop_kind_chosen(App& app, StopKindChosen& x) {
    if (!app.stop_form) return Task::none();
    app.stop_form->kind = code_of(x.value);
    app.stop_form_edited.mark("kind");
    return Task::none();
}

Task set_stop_direction_tag(App& app, SetStopDirectionTag& x) {
    if (!app.stop_form) return Task::none();
    app.stop_form->direction_tag = unsigned_code(x.value);
    app.stop_form_edited.mark("direction_tag");
    return Task::none();
}

Task toggle_stop_relief_point(App& app, ToggleStopReliefPoint& x) {
    if (!app.stop_form) return Task::none();
    app.stop_form->relief_point = x.value;
    app.stop_form_edited.mark("relief_point");
    return Task::none();
}

Task toggle_stop_flag(App& app, ToggleStopFlag& x) {
    if (!app.stop_form) return Task::none();
    if (x.key == "pmr") app.stop_form->pmr = x.value;
    else if (x.key == "amenities") app.stop_form->amenities = x.value;
    else if (x.key == "regulation") app.stop_form->regulation = x.value;
    else return Task::none();
    app.stop_form_edited.mark(x.key);
    return Task::none();
}

Task save_stop(App& app, SaveStop& x) {
    if (!app.api) return Task::none();
    // Asked again once its drag landed, after its form was left: the form open is not this save's.
    if (!x.id.is_nil() && (!app.stop_form || x.id != app.stop_form->id)) {
        const MapStopDto* s = loaded_stop(app, x.id);
        tell_left(app, named("Arrêt", s ? s->name : std::string()));
        return Task::none();
    }
    if (!app.stop_form) return Task::none();
    FormReader r;
    StopInput in = stop_input(app, *app.stop_form, app.stop_form_edited, r);
    if (r.refuse(app, "Valeur illisible, arrêt non enregistré")) return Task::none();
    // The edits stay marked until the server took them: a refusal, then a reload, keeps them.
    const Uuid id = app.stop_form->id;
    Within w = map_save_within(app, MapSave::Stop, named("Arrêt", in.name)).on_record(stop_record(id));
    // The form as pressed, read over the stop as loaded when the save goes (a drag accepted
    // since included), whatever form is open by then.
    WriteBuild build = [form = *app.stop_form, edited = app.stop_form_edited, id](App& a) -> std::optional<BuiltWrite> {
        FormReader in_form;
        StopInput body = stop_input(a, form, edited, in_form);
        if (in_form.refuse(a, "Valeur illisible, arrêt non enregistré")) return std::nullopt;
        Confirm confirm = confirming_stop(id, body);
        return BuiltWrite{task_save_stop(a.api, id, std::move(body)), std::move(confirm)};
    };
    // One save at a time per stop: the key is the open form's stop.
    return app.start_write(std::move(build), SaveStop{id}.op(), std::move(w));
}

Task delete_stop(App& app, DeleteStop& x) {
    if (!app.api) return Task::none();
    close_stop_form(app);
    // After a save of the stop still out; accepted, the stop leaves the map shown at once, and a
    // map read started before it.
    return app.start_write(task_delete_stop(app.api, x.id), x.op(),
                           Within{}.in(Scope::Network).on_record(stop_record(x.id)).confirming(confirming_stop_gone(app, x.id)));
}

Task load_stop_usage(App& app, LoadStopUsage& x) {
    if (!app.api) return Task::none();
    return app.within(task_stop_usage(app.api, x.id), Within{}.in(Scope::Network));
}

Task stop_usage_loaded(App& app, StopUsageLoaded& x) {
    if (!x.result) {
        app.handle_api_error(std::move(x.result).error());
        return Task::none();
    }
    app.edit(app.stop_usage).insert_or_assign(x.stop_id, std::move(*x.result));
    return Task::none();
}

Task focus_stop(App& app, FocusStop& x) {
    select_stop(app, x.id);
    const auto it = app.map_scene.point_index.find(x.id);
    if (it == app.map_scene.point_index.end()) return Task::none();
    app.map_camera.center_x = app.map_scene.points[it->second].x;
    app.map_camera.center_y = app.map_scene.points[it->second].y;
    app.map_camera.zoom = std::max(app.map_camera.zoom, 15.0);
    app.map_screen->frame_on_size = false;
    return request_visible_tiles(app);
}

Task load_stop_merges(App& app) {
    if (!app.api || !app.selected_network) return Task::none();
    return app.within(task_stop_merges(app.api, *app.selected_network), Within{}.in(Scope::Network));
}

Task stop_merges_loaded(App& app, StopMergesLoaded& x) {
    if (!x.result) {
        app.handle_api_error(std::move(x.result).error());
        return Task::none();
    }
    app.put(app.stop_merge_proposals, std::move(*x.result));
    if (app.edit(app.stop_merge_proposals).empty())
        app.push_toast(ToastKind::Info, "Aucun doublon détecté à moins de 35 m.");
    return Task::none();
}

Task merge_stops(App& app, MergeStops& x) {
    if (!app.api || !app.selected_network) return Task::none();
    std::vector<StopMergeGroupDto> proposals = std::move(app.edit(app.stop_merge_proposals));
    app.drop(app.stop_merge_proposals);
    std::vector<StopMergeGroupInput> groups;
    groups.reserve(proposals.size());
    // What the merge made of its stops and routes only the server knows: their next
    // writes wait for the map read after it. Named in one pass, each stop once.
    std::vector<std::string> records;
    std::unordered_set<Uuid> named;
    const auto name = [&](const Uuid& id) {
        if (named.insert(id).second) records.push_back(stop_record(id));
    };
    for (const StopMergeGroupDto& g : proposals) {
        StopMergeGroupInput in{g.keep.id, {}};
        name(g.keep.id);
        in.absorbIds.reserve(g.absorb.size());
        for (const StopMergeMemberDto& a : g.absorb) {
            in.absorbIds.push_back(a.id);
            name(a.id);
        }
        groups.push_back(std::move(in));
    }
    if (groups.empty()) return Task::none();
    return app.start_write(task_merge_stops(app.api, *app.selected_network, std::move(groups)), x.op(),
                           Confirm::after_read({Message::channel_of<NetworkLoaded>()}),
                           Within{}.in(Scope::Network).on_records(std::move(records)));
}

}  // namespace melvora::app::map_update
