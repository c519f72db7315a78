/*
 * Builds the requests behind the roster and crew screens. Each function moves its arguments into a
 * lambda handed to `job` or `write_job` with the task's name, and the lambda turns the API result,
 * value or error, into one message. The day and the proposal go through `job`, while saves,
 * assignments and the import go through `write_job`. The import is the long path: dialog, file
 * read, request and decoding follow in that order, and the first step that fails ends it with its
 * own `NetworkChanged`.
 */
#include "app/tasks/roster_tasks.hpp"

#include "api/calls.hpp"
#include "api/endpoints/paths.hpp"
#include "api/endpoints/scheduling.hpp"
#include "app/message/map.hpp"
#include "app/message/rosters.hpp"
#include "app/tasks/task_log.hpp"
#include "records/crew.hpp"
#include "records/scheduling_replies.hpp"

namespace melvora::app {

namespace {

// Shared by the PUT of typed rows and, with "/import" appended, by the workbook upload.
std::string crew_path(const Uuid& network) { return "api/networks/" + network.to_string() + "/crew"; }

}  // namespace

Task task_roster_day(Client c, Uuid roster, Date day) {
    return job("task_roster_day", [c = std::move(c), roster, day]() -> Message {
        return RosterDayLoaded{roster, day, api::api_get_roster_day(*c, roster, day)};
    });
}

Task task_propose_roster(Client c, Uuid roster, RosterProposalInput body) {
    return job("task_propose_roster", [c = std::move(c), roster, body = std::move(body)]() -> Message {
        return RosterProposalLoaded{
            roster, api::post_json<RosterProposalDto>(*c, "api/rosters/" + roster.to_string() + "/propose", body)};
    });
}

WriteJob task_save_roster(Client c, Uuid roster, RosterInput body) {
    return write_job("task_save_roster", [c = std::move(c), roster, body = std::move(body)]() -> Message {
        // The id comes from the captured argument, so the message names its roster even when the
        // save fails; the name stays empty because only a creation reports one.
        return RosterSaved{api::api_save_roster(*c, body, roster), false, roster, {}};
    });
}

WriteJob task_create_roster(Client c, RosterInput body) {
    return write_job("task_create_roster", [c = std::move(c), body = std::move(body)]() -> Message {
        // No id exists before the reply, hence the nil one. `body` is const inside this
        // non-mutable lambda, so its name is still intact after the call that sends it.
        return RosterSaved{api::api_save_roster(*c, body, std::nullopt), true, Uuid{}, body.name};
    });
}

WriteJob task_assign_crew_services(Client c, Uuid network, std::vector<CrewServiceInput> rows) {
    return write_job("task_assign_crew_services", [c = std::move(c), network, rows = std::move(rows)]() -> Message {
        return AgentServicesAssigned{api::put_json<CrewReportDto>(*c, crew_path(network), rows)};
    });
}

platform::DialogOutcome choose_crew_workbook() {
    return platform::open_file_dialog("Importer un classeur de services agents", {{"Classeur Excel", {"xlsx"}}});
}

std::string workbook_file_name(const std::filesystem::path& path) {
    // `u8string` keeps the name in UTF-8 on every platform, where `string()` on Windows would use
    // the active code page. Its `char8_t` units do not convert to `std::string`, so they are
    // copied one by one: "a/été.xlsx" gives "été.xlsx", each "é" taking two bytes.
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

WriteJob task_import_crew(Client c, Uuid network, WorkbookChooser choose) {
    return write_job("task_import_crew", [c = std::move(c), network, choose = std::move(choose)]() -> Message {
        const platform::DialogOutcome picked = choose();
        // Closing the dialog is a success with an empty text, not an error, and ends the task
        // before any file or network access.
        if (picked.kind == platform::DialogOutcome::Kind::Cancelled) return NetworkChanged{std::string{}};
        if (picked.kind == platform::DialogOutcome::Kind::Failed)
            return NetworkChanged{failure(api::ApiError::of(
                api::ApiError::Server, "Impossible d'ouvrir le choix du classeur : " + picked.error))};
        const std::string name = workbook_file_name(picked.path);
        std::string why;
        // The whole workbook is in memory before a request is built, which is what lets the error
        // text promise that nothing was sent. `why` is used only when the read fails.
        const auto bytes = platform::read_whole_file(picked.path, &why);
        if (!bytes)
            return NetworkChanged{failure(api::ApiError::of(
                api::ApiError::Server, "Impossible de lire le classeur « " + name + " » : " + why +
                                           ". Aucun envoi n'a été fait."))};
        // The name travels in the query, so it is encoded: a raw "a&b.xlsx" would end the `file`
        // parameter at the "&".
        const std::string path = crew_path(network) + "/import?file=" + api::percent_encode(name);
        api::Request req = api::detail::prepare(*c, "POST", path);
        // The body is the workbook's raw bytes rather than JSON, so the request is assembled by
        // hand instead of through `put_json`. Header and body must be set before `authorize` takes
        // the request by move.
        req.headers.push_back({"Content-Type", "application/octet-stream"});
        req.body = std::string(bytes->begin(), bytes->end());
        auto reply = api::detail::send_checked(*c, c->authorize(std::move(req)));
        if (!reply) return NetworkChanged{failure(std::move(reply).error())};
        // A reply can pass the first check and still carry a body error, so this is tested before
        // the body is decoded.
        if (reply->body_error) return NetworkChanged{failure(api::ApiError::bad_json(*reply->body_error))};
        auto report = CrewReportDto::from_json(reply->body);
        if (!report) return NetworkChanged{failure(api::ApiError::bad_json(report.error().to_string()))};
        return NetworkChanged{std::to_string(report->assigned) + " courses affectées (" +
                              std::to_string(report->services) + " services)"};
    });
}

}  // namespace melvora::app
