// Timetable graph: imports and exports.
#include "app/update/graph/files.hpp"

#include "api/endpoints/paths.hpp"
#include "app/tasks/graph_tasks.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/message/results.hpp"
#include "bem/census.hpp"
#include "bem/costing.hpp"

namespace melvora::app::graph_update {

namespace {

// Turns the loaded graph and the costing figures into CSV files, and starts the census import, the
// timetable import and the PDF download. The exports build their text in memory and hand it to
// offer_file, which sends it through the app's update as a finished download. The imports run as
// write tasks instead; a census import comes back as a message whose report becomes warnings.
// Handlers that lack what they need return without starting a task, with a toast in the cases
// where the user has something to select or correct.
Task offer_file(App& app, std::string name, const std::string& bytes) {
    return app.update(Message{FileDownloaded{DownloadedFile{std::move(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end())}}});
}

// Takes the first route of the direction in graph order. The picked route stands in whatever its
// own direction, so the result is empty only when the direction has no route and none is picked.
std::optional<Uuid> first_route(const TimeDistanceGraphDto& g, std::int32_t direction, const GraphRouteDto* picked) {
    for (const GraphRouteDto& r : g.routes)
        if (r.direction == direction) return r.id;
    if (picked) return picked->id;
    return std::nullopt;
}

/// The warnings of a finished census import; its refusal or its count came with its outcome.
Task report_census(App& app, const CensusImportReport& r) {
    if (r.cancelled) return Task::none();
    const std::int32_t created = r.outbound_created + r.return_created;
    // An error can come after some trips were made. With 8 outbound and 3 return created, the
    // toast says 11 and the screen reloads to show them; with none created there is nothing to
    // reload.
    if (r.error) {
        if (created > 0 && app.api)
            app.push_toast(ToastKind::Warning, std::to_string(created) + " course(s) BEM déjà créée(s) avant l'erreur (" +
                                                   std::to_string(r.outbound_created) + " aller, " +
                                                   std::to_string(r.return_created) + " retour).");
        return created > 0 && app.api ? app.reload_screen() : Task::none();
    }
    // The two directions are reported separately, so one import can raise both warnings.
    if (r.outbound_unrouted > 0)
        app.push_toast(ToastKind::Warning, std::to_string(r.outbound_unrouted) +
                                               " départ(s) aller non importé(s) : la ligne n'a pas d'itinéraire aller.");
    if (r.return_unrouted > 0)
        app.push_toast(ToastKind::Warning, std::to_string(r.return_unrouted) +
                                               " départ(s) retour non importé(s) : la ligne n'a pas d'itinéraire retour.");
    // Warns only if the other direction did create trips: 12 outbound and 0 return raise the
    // return warning alone. When both are 0 neither shows, since the total already says so.
    if (r.outbound_sent && r.outbound_created == 0 && created > 0)
        app.push_toast(ToastKind::Warning, "Aucune course aller créée par le serveur.");
    if (r.return_sent && r.return_created == 0 && created > 0)
        app.push_toast(ToastKind::Warning, "Aucune course retour créée par le serveur.");
    return Task::none();
}

}  // namespace

Task export_census_csv(App& app) {
    // The file is built from the graph in memory, so no server connection is asked for.
    if (!app.line_graph) {
        app.push_toast(ToastKind::Warning, "Sélectionnez d'abord une ligne.");
        return Task::none();
    }
    return offer_file(app, "recensement-bem-" + app.line_graph->line.shortName + ".csv",
                      bem::export_trips_csv(*app.line_graph));
}

Task export_timetable_grid_csv(App& app) {
    if (!app.line_graph) {
        app.push_toast(ToastKind::Warning, "Sélectionnez d'abord une ligne.");
        return Task::none();
    }
    return offer_file(app, "fiche-horaire-" + app.line_graph->line.shortName + ".csv",
                      bem::export_timetable_grid_csv(*app.line_graph));
}

Task import_census_csv(App& app, ImportCensusCsv& x) {
    if (!app.api || !app.line_graph) {
        app.push_toast(ToastKind::Warning, "Sélectionnez d'abord une ligne et un régime.");
        return Task::none();
    }
    const TimeDistanceGraphDto& g = *app.line_graph;
    // A regime is required, whereas the picked route below may be null, which first_route accepts.
    const ServicePatternDto* regime = generator_pattern_of(app);
    if (!regime) {
        app.push_toast(ToastKind::Warning, "Sélectionnez un régime de circulation.");
        return Task::none();
    }
    const GraphRouteDto* picked = generator_route_of(app);
    CensusRoutes routes{regime->id, first_route(g, 0, picked), first_route(g, 1, picked)};
    return app.start_write(task_import_census(app.api, routes), x.op());
}

Task export_costing_csv(App& app) {
    FormReader r;
    // The check comes before the parsing, so text that cannot be read stops the export instead of
    // reaching the calculation.
    check_costing_hypotheses(r, app);
    if (r.refuse(app, "Valeur illisible, chiffrage non exporté")) return Task::none();
    const bem::CostingHypotheses h = bem::parse_costing_hypotheses(
        app.costing_comm_km, app.costing_hlp_km, app.costing_driver_h, app.costing_veh_year,
        app.costing_tolls_day);
    // Nothing is loaded here: the summary covers the audit, blocks and duties the app holds at
    // this moment.
    const bem::AnnualCostingSummary s =
        bem::compute_annual_costing(app.read(app.offer_audit), app.read(app.graph_screen->costing_blocks),
                                    app.read(app.graph_screen->costing_duties), h);
    // This name stays when no network is selected or the selected one is not in the list, as an
    // empty optional equals no id.
    std::string network = "Reseau";
    for (const NetworkSummaryDto& n : app.networks)
        if (app.selected_network == n.id) network = n.name;
    const std::string year = std::to_string(app.period_year);
    return offer_file(app, "chiffrage-aom-" + year + ".csv", bem::export_costing_csv(network, app.period_year, s, h));
}

Task census_imported(App& app, CensusImported& x) {
    // A failed import carries no report, so there are no warnings to give.
    if (!x.result) return Task::none();
    return report_census(app, *x.result);
}

Task import_timetable_csv(App& app, ImportTimetableCsv& x) {
    // Only a network is required; the short name of the line shown goes along when a graph is
    // loaded.
    if (!app.api || !app.selected_network) return Task::none();
    return app.start_write(task_import_timetable_grid(app.api, *app.selected_network,
                                                      app.line_graph ? app.line_graph->line.shortName
                                                                     : std::string(),
                                                      app.selected_date),
                           x.op());
}

Task download_line_timetable_pdf(App& app) {
    // This relies on the line's id and not on its graph, so the download works before the graph
    // has been loaded.
    if (!app.api || !app.graph_line) return Task::none();
    return task_download(app.api, api::line_timetable_pdf_path(*app.graph_line, app.selected_date),
                         "fiche-horaire.pdf");
}

}  // namespace melvora::app::graph_update
