// Network map: drafts, adoption, revisions, imports and exports.
#include "app/update/map/revisions.hpp"

#include "app/message/day_planning.hpp"
#include "app/tasks/map_tasks.hpp"
#include "app/tasks/session_tasks.hpp"
#include "app/update/create_forms.hpp"
#include "app/message/results.hpp"
#include "app/update/form_text.hpp"
#include "app/update/record_writes.hpp"

namespace melvora::app::map_update {

namespace {

// The one place where a draft's label is built. create_draft stores it with the sent create and
// moved_on builds it again from the field, so both must come from here to be comparable.
std::string draft_named(std::string_view name) { return named("Brouillon", trimmed(name)); }

}  // namespace

// True once the field names another draft than the one sent: after sending "Hiver", typing "Hiver
// 2" makes it true, while "Hiver" with a space behind it still counts as the same name.
bool DraftCreate::moved_on(App& app, const SentCreate& c) { return draft_named(app.draft_name) != c.what; }

// Only the form is touched; neither the draft made nor the sent create is needed. create_draft
// leaves the typed name in place, and it is cleared here.
void DraftCreate::adopt(App& app, const NetworkSummaryDto&, const SentCreate&) {
    app.draft_name.clear();
    app.open_form(kNewDraftForm);
}

// The channel must be that of the list which list() returns and load() asks for, the networks; a
// change to one of the three concerns the others.
std::vector<std::string> DraftCreate::channels() { return {Message::channel_of<NetworksLoaded>()}; }

Task DraftCreate::load(App& app, const SentCreate&) {
    return app.api ? app.within(task_load_networks(app.api), Within{}) : Task::none();
}

// Nothing is sent from here directly: the press is captured in a build, which start_create
// receives together with the operation's key and the form being created from.
Task create_draft(App& app, CreateDraft& x) {
    // A second press keeps the name for after the first answer.
    if (!app.api || !app.selected_network || app.writing(x.op())) return Task::none();
    // An owned copy, because the build outlives this call and the field can be edited before it
    // runs. A name made of whitespace alone ends up empty and is refused below.
    const std::string name(trim_unicode_whitespace(app.draft_name));
    if (name.empty()) {
        app.push_toast(ToastKind::Warning, "Donnez un nom au brouillon.");
        return Task::none();
    }
    SentCreate create{.body = json_value_of(DraftInput{name}), .parent = app.selected_network.get(), .what = draft_named(name)};
    // The draft as pressed, of the network of the press.
    CreateBuild build = [name, create, network = *app.selected_network, op = OpKey(x.op()),
                         instance = create_form_instance<DraftCreate>(app)](App& a, const std::optional<Uuid>&) mutable
        -> std::optional<BuiltWrite> {
        // The known networks are noted when the build runs, not at the press, so one that joined
        // the list in between is not taken for new. The lambda is mutable because it completes and
        // then moves its own copy of create.
        create.listed = listed_ids(a.networks);
        return kept_as_create<DraftCreate>(BuiltWrite{task_create_draft(a.api, network, name), std::nullopt}, op, std::move(create),
                                           instance);
    };
    // The name stays typed until the server took it.
    return start_create<DraftCreate>(app, x.op(), std::move(build), creating(app, kNewDraftForm));
}

// Like the other loads here, it does nothing without a connection or a selected network, which is
// dereferenced just below. Scope::Network ties the answer to that network.
Task load_offer_diff(App& app) {
    if (!app.api || !app.selected_network) return Task::none();
    return app.within(task_offer_diff(app.api, *app.selected_network), Within{}.in(Scope::Network));
}

Task load_offer_compare(App& app) {
    if (!app.api || !app.selected_network) return Task::none();
    return app.within(task_offer_compare(app.api, *app.selected_network), Within{}.in(Scope::Network));
}

Task apply_draft(App& app, ApplyDraft& x) {
    if (!app.api || !app.selected_network) return Task::none();
    return app.start_write(task_apply_draft(app.api, *app.selected_network, x.value), x.op(),
                           Within{}.in(Scope::Network));
}

Task preview_adoption(App& app) {
    if (!app.api || !app.selected_network) return Task::none();
    // Parsed by the same call as in adopt_at_date, so preview and adoption agree on the date as
    // long as the field and the selected date stay unchanged.
    const auto from = effective_adoption_date(app.adoption_date_text, app.selected_date);
    if (!from) {
        app.push_toast(ToastKind::Warning, "Date d'entrée en service illisible : saisissez JJ/MM/AAAA.");
        return Task::none();
    }
    return app.within(task_preview_adoption(app.api, *app.selected_network, *from), Within{}.in(Scope::Network));
}

Task adopt_at_date(App& app, AdoptAtDate& x) {
    if (!app.api || !app.selected_network) return Task::none();
    // The date is read afresh, not taken from the preview: if the text changed since, the new date
    // is scheduled. No preview is required first.
    const auto from = effective_adoption_date(app.adoption_date_text, app.selected_date);
    if (!from) {
        app.push_toast(ToastKind::Warning, "Date d'entrée en service illisible : saisissez JJ/MM/AAAA.");
        return Task::none();
    }
    return app.start_write(task_schedule_adoption(app.api, *app.selected_network, *from), x.op(),
                           Within{}.in(Scope::Network));
}

Task cancel_adoption(App& app, CancelAdoption& x) {
    if (!app.api || !app.selected_network) return Task::none();
    return app.start_write(task_cancel_adoption(app.api, *app.selected_network), x.op(), Within{}.in(Scope::Network));
}

Task load_network_history(App& app) {
    if (!app.api || !app.selected_network) return Task::none();
    return app.within(task_network_history(app.api, *app.selected_network), Within{}.in(Scope::Network));
}

Task undo_revision(App& app, UndoRevision& x) {
    if (!app.api) return Task::none();
    // What the network goes back to only the server knows: every record of the loaded
    // map waits for the map read after it.
    std::vector<std::string> records;
    // Without a loaded map the list stays empty. The reserve leaves out the routes, so the list
    // may still grow: 40 stops, 60 links and 3 lines of 2 routes reserve 103 places for 109
    // records.
    if (app.network_map) {
        const NetworkMapDto& map = *app.network_map;
        records.reserve(map.stops.size() + map.links.size() + map.lines.size());
        for (const MapStopDto& s : map.stops) records.push_back(stop_record(s.id));
        for (const MapLinkDto& l : map.links) records.push_back(link_record(l.id));
        for (const MapLineDto& l : map.lines) {
            records.push_back(line_record(l.id));
            for (const MapRouteDto& r : l.routes) records.push_back(route_record(r.id));
        }
    }
    // Named by its revision: waiting behind a write of one of them, it names no other record.
    std::string summary;
    // The summary stays empty when the history is not loaded or does not hold this revision; the
    // undo goes ahead all the same.
    if (const auto& history = app.read(app.network_history))
        for (const OfferRevisionDto& r : history->revisions)
            if (r.id == x.id) summary = r.summary;
    return app.start_write(task_undo_revision(app.api, x.id), x.op(),
                           Confirm::after_read({Message::channel_of<NetworkLoaded>()}),
                           Within{}.in(Scope::Network).naming(named("Révision", summary)).on_records(std::move(records)));
}

// No selected network is needed, so the write carries no network scope either.
Task import_network(App& app, ImportNetwork& x) {
    if (!app.api) return Task::none();
    return app.start_write(task_import_network(app.api), x.op());
}

Task export_gtfs(App& app) {
    if (!app.api || !app.selected_network) return Task::none();
    return task_export_gtfs(app.api, *app.selected_network);
}

Task export_network(App& app, ExportNetwork& x) {
    if (!app.api || !app.selected_network) return Task::none();
    // GTFS has its own message; sending it through app.update keeps one path for that export,
    // whichever way it was asked for.
    if (x.text == "gtfs") return app.update(Message{ExportGtfs{}});
    // The name is made before the call because the text is moved into it; built among the
    // arguments, whose order of evaluation is not fixed, it could be read from an emptied string.
    std::string name = export_name(x.text);
    return task_export_network(app.api, *app.selected_network, std::move(x.text), std::move(name));
}

// Needs the loaded map but no connection: the file is built locally from the stops as loaded, then
// passed on as a FileDownloaded message, like a file that was fetched.
Task export_stops_csv(App& app) {
    if (!app.network_map) return Task::none();
    const std::string csv = stops_csv(*app.network_map);
    return app.update(Message{FileDownloaded{
        DownloadedFile{"arrets-reseau.csv", std::vector<std::uint8_t>(csv.begin(), csv.end())}}});
}

}  // namespace melvora::app::map_update
